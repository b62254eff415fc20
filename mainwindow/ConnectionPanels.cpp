#include "mainwindow/ConnectionPanels.h"

#include "data/TextStrings.h"
#include "link/AutoDetectGauge.h"
#include "panels/ConnectionUI.h"
#include "panels/MainPanelUI.h"
#include "mainwindow/MainPanel.h"
#include "platform/Dialogs.h"

#include <QElapsedTimer>
#include <QTimer>

namespace {

constexpr int kFoundShowMs = 2000;
constexpr int kScanStepMs = 10;

// The gauge types the dialog offers, in its order (2, 4, 13 and 14 are not offered).
constexpr int kOfferedTypes[] = {8, 7, 1, 9, 10, 6, 5, 11, 12, 15, 3};
constexpr int kOfferedBauds[] = {2400, 9600, 115200, 460800};

ConnectionSettings gCopy{};

using CS = ConnectionSettingsUI;

void ConnectionSettings_DimControls(ConnectionSettingsUI &p)
{
    const bool dim = gCopy.lAutoSelect == 1;
    for (int n : {CS::CTRL_GAUGE_TYPE, CS::CTRL_BAUD, CS::CTRL_COM_PORT}) p.setDimmed(n, dim);
}

void ConnectionSettings_FillPanel(ConnectionSettingsUI &p)
{
    std::vector<std::pair<QString, int>> types, bauds;
    for (int t : kOfferedTypes) types.emplace_back(QString::fromLatin1(TEXT_Get(apcTEXT_GaugeType, t)), t);
    for (int b : kOfferedBauds) bauds.emplace_back(QStringLiteral("%1 Baud").arg(b), b);
    p.setItems(CS::CTRL_GAUGE_TYPE, types);
    p.setItems(CS::CTRL_BAUD, bauds);
    p.setValue(CS::CTRL_GAUGE_TYPE, gCopy.eGaugeType);
    p.setValue(CS::CTRL_BAUD, gCopy.lBaudRate);
    p.setValue(CS::CTRL_AUTO, gCopy.lAutoSelect == 1);
    p.setValue(CS::CTRL_COM_PORT, gCopy.lComPort);
    ConnectionSettings_DimControls(p);
}

} // namespace

int ConnectionSettings_DefaultBaudForType(int t)
{
    switch (t) {
    case 1: case 3: case 9: case 11: case 12: case 15: return 115200;
    case 5: case 6: case 10: return 460800;
    default: return 2400;
    }
}

int ConnectionSettings_DisplayPanel(ConnectionSettings *settings)
{
    if (!settings) return 1;
    ConnectionSettingsUI panel(ghMainPanel);
    gCopy = *settings;
    ConnectionSettings_FillPanel(panel);
    panel.commitCallback = [p = &panel](int n) {
        switch (n) {
        case CS::CTRL_AUTO:
            gCopy.lAutoSelect = p->value(CS::CTRL_AUTO);
            ConnectionSettings_DimControls(*p);
            break;
        case CS::CTRL_COM_PORT: gCopy.lComPort = p->value(CS::CTRL_COM_PORT); break;
        case CS::CTRL_BAUD: gCopy.lBaudRate = p->value(CS::CTRL_BAUD); break;
        case CS::CTRL_GAUGE_TYPE:
            gCopy.eGaugeType = p->value(CS::CTRL_GAUGE_TYPE);
            gCopy.lBaudRate = ConnectionSettings_DefaultBaudForType(gCopy.eGaugeType);
            p->setValue(CS::CTRL_BAUD, gCopy.lBaudRate);
            break;
        case CS::CTRL_CANCEL: p->reject(); break;
        case CS::CTRL_OK: p->accept(); break;
        default: break;
        }
    };
    // Cancel, Escape and the close box leave the caller's settings untouched.
    if (platform::PLATFORM_ExecDialog(panel) != QDialog::Accepted) return 1;
    gCopy.lHardwareHandshake = APPSETTINGS_HandshakeForType(gCopy.eGaugeType);
    gCopy.lTransmitEnable = APPSETTINGS_TransmitEnableForType(gCopy.eGaugeType);
    *settings = gCopy;
    return 0;
}

int AutoDetectGauge(std::shared_ptr<AutoDetectPortIO> io)
{
    AutoDetectUI panel(ghMainPanel);
    // The scan is stepped by a timer while the popup's own loop runs. Once it has ended, a found
    // gauge stays on show for a while; when nothing was found (or the user stopped the scan) the
    // popup waits for the user to close it.
    enum class Phase { Scanning, ShowingFound, WaitingForUser } phase = Phase::Scanning;
    QTimer step;
    step.setInterval(kScanStepMs);
    QElapsedTimer shown;
    auto waitForUser = [&] {
        phase = Phase::WaitingForUser;
        step.stop();
        panel.control(AutoDetectUI::CTRL_CLOSE)->setEnabled(true);
        panel.control(AutoDetectUI::CTRL_STOP)->setEnabled(false);
        AUTODETECT_SetDone(false);
    };
    // A button, Escape or the close box: stops a scan, or ends the popup once the scan is over.
    auto userEnds = [&] {
        AUTODETECT_SetDone(true);
        if (phase != Phase::Scanning) panel.done(QDialog::Rejected);
    };
    panel.commitCallback = [&](int) { userEnds(); };
    panel.closeCallback = userEnds;
    QObject::connect(&step, &QTimer::timeout, &panel, [&] {
        if (phase == Phase::ShowingFound) {
            if (shown.elapsed() < kFoundShowMs) return;
            if (AutoDetectGauge_GetGaugeType() != 0)
                panel.done(QDialog::Accepted);
            else
                waitForUser();
            return;
        }
        if (!AUTODETECT_GetDone()) AutoDetectGaugeTask();
        if (!AUTODETECT_GetDone()) return;
        // A scan stopped by the user lets its port go too.
        AUTODETECT_End();
        if (AUTODETECT_GetState() == AUTODETECT_FOUND) {
            phase = Phase::ShowingFound;
            shown.start();
        } else {
            waitForUser();
        }
    });
    AUTODETECT_Begin(std::move(io),
                     {[p = &panel](const std::string &t) { p->resetText(QString::fromStdString(t)); },
                      [p = &panel](const std::string &t) { p->appendText(QString::fromStdString(t)); },
                      [p = &panel](int port, bool open) { p->showPort(port, open); }});
    AUTODETECT_SetDone(false);
    step.start();
    platform::PLATFORM_ExecDialog(panel);
    step.stop();
    // Closed before the scan had ended: the port it was listening on is let go.
    if (phase == Phase::Scanning) AUTODETECT_End();
    return 0;
}
