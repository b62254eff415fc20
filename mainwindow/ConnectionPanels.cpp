#include "mainwindow/ConnectionPanels.h"

#include "data/TextStrings.h"
#include "link/AutoDetectGauge.h"
#include "panels/ConnectionUI.h"
#include "panels/MainPanelUI.h"
#include "mainwindow/MainPanel.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QPointer>

#include <thread>

namespace {

constexpr double kFoundShowSeconds = 2.0;

// One pass of a popup's polling loop: the events, then 10 ms.
void pollPass()
{
    QCoreApplication::processEvents(QEventLoop::AllEvents);
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
}

// The gauge types the dialog offers, in its order (2, 4, 13 and 14 are not offered).
constexpr int kOfferedTypes[] = {8, 7, 1, 9, 10, 6, 5, 11, 12, 15, 3};
constexpr int kOfferedBauds[] = {2400, 9600, 115200, 460800};

ConnectionSettings gCopy{};
bool gDone = false;
int gResult = 1;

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
    QPointer<ConnectionSettingsUI> panel = new ConnectionSettingsUI(ghMainPanel);
    gCopy = *settings;
    gDone = false;
    gResult = 1;
    ConnectionSettings_FillPanel(*panel);
    panel->commitCallback = [p = panel.data()](int n) {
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
        case CS::CTRL_CANCEL: gDone = true; break;
        case CS::CTRL_OK:
            gResult = 0;
            gDone = true;
            break;
        default: break;
        }
    };
    panel->closeCallback = [] { gDone = true; };
    panel->show();
    while (!gDone && panel) pollPass();
    if (gResult == 0) {
        gCopy.lHardwareHandshake = APPSETTINGS_HandshakeForType(gCopy.eGaugeType);
        gCopy.lTransmitEnable = APPSETTINGS_TransmitEnableForType(gCopy.eGaugeType);
        *settings = gCopy;
    }
    delete panel.data();
    return gResult;
}

int AutoDetectGauge(std::shared_ptr<AutoDetectPortIO> io)
{
    QPointer<AutoDetectUI> panel = new AutoDetectUI(ghMainPanel);
    AutoDetectUI *p = panel.data();
    panel->commitCallback = [](int) { AUTODETECT_SetDone(true); };
    panel->closeCallback = [] { AUTODETECT_SetDone(true); };
    AUTODETECT_Begin(std::move(io),
                     {[p](const std::string &t) { p->resetText(QString::fromStdString(t)); },
                      [p](const std::string &t) { p->appendText(QString::fromStdString(t)); },
                      [p](int port, bool open) { p->showPort(port, open); }});
    panel->show();
    AUTODETECT_SetDone(false);
    while (!AUTODETECT_GetDone() && panel) {
        AutoDetectGaugeTask();
        pollPass();
    }
    // A scan stopped by the user lets its port go too.
    AUTODETECT_End();
    if (panel && AUTODETECT_GetState() == AUTODETECT_FOUND) {
        QElapsedTimer shown;
        shown.start();
        while (panel && shown.elapsed() < static_cast<qint64>(kFoundShowSeconds * 1000)) pollPass();
    }
    if (panel && AutoDetectGauge_GetGaugeType() == 0) {
        panel->control(AutoDetectUI::CTRL_CLOSE)->setEnabled(true);
        panel->control(AutoDetectUI::CTRL_STOP)->setEnabled(false);
        AUTODETECT_SetDone(false);
        while (!AUTODETECT_GetDone() && panel) pollPass();
    }
    delete panel.data();
    return 0;
}
