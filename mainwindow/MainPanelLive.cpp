// The main window and the compact view following the live data and the connection.

#include "mainwindow/AScanGraph.h"
#include "mainwindow/GraphHost.h"
#include "mainwindow/MainMenu.h"
#include "mainwindow/MainPanel.h"
#include "mainwindow/MainPanelView.h"
#include "mainwindow/ProbeProcedures.h"
#include "data/AppSettings.h"
#include "data/TextStrings.h"
#include "link/Connection.h"
#include "link/LinkUiHooks.h"
#include "link/PanelData.h"
#include "panels/MainPanelUI.h"
#include "platform/Popups.h"
#include "workspace/SurveyLogging.h"

#include <QElapsedTimer>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTabWidget>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace {

int giFlashEchoBars = 0;
int giNumEchoBars = 0;
int gFlashPhase = 0;
int (*gResultsSink)(const ResultsOutputRecord *) = nullptr;

// The timer ticks on its beat only while the echo bars flash: otherwise it would wake the program
// three times a second for nothing. Started again, it keeps the beat it had from the start.
QElapsedTimer gFlashBeat;
int gFlashIntervalMs = 0;

QTimer *flashTimer() { return ghMainPanel ? ghMainPanel->flashTimer : nullptr; }

void setFlashing(bool on, int echoBars = 0)
{
    giFlashEchoBars = on ? 1 : 0;
    if (!on) return;  // the next tick stops the timer
    giNumEchoBars = echoBars;
    QTimer *timer = flashTimer();
    if (!timer || timer->isActive() || !gFlashBeat.isValid() || gFlashIntervalMs <= 0) return;
    timer->start(gFlashIntervalMs - static_cast<int>(gFlashBeat.elapsed() % gFlashIntervalMs));
}

// Texts in the local 8-bit encoding. Nearly all are plain ASCII, which every such encoding
// reads alike: those take the short way, a dozen times per status.
QString qs(const std::string &s)
{
    const char *text = s.c_str();
    const bool ascii = std::all_of(text, text + std::strlen(text), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
    return ascii ? QString::fromLatin1(text) : QString::fromLocal8Bit(text);
}

// Statuses come ten times a second and mostly repeat what the window shows: a text or a style
// is set only when it changes, as each one set lays its label out and repaints it (a style
// sheet re-polishes it too).
bool setText(QLabel *l, const QString &text)
{
    if (l->text() == text) return false;
    l->setText(text);
    return true;
}

void setStyle(QLabel *l, const QString &sheet)
{
    if (l->styleSheet() != sheet) l->setStyleSheet(sheet);
}

// True when the text changed.
bool setLabel(QLabel *l, const LabelView &v)
{
    l->setEnabled(v.enabled);
    return setText(l, qs(v.text));
}

QPushButton *probeZeroButton()
{
    // Looked up by name once per main window, not with every status.
    static QPointer<QPushButton> button;
    if (!ghMainPanel) return nullptr;
    if (!button || button->window() != ghMainPanel)
        button = ghMainPanel->graphTabs->findChild<QPushButton *>(QStringLiteral("LiveProbeZeroButton"));
    return button;
}

void emptyLabels()
{
    MainPanelUI &p = *ghMainPanel;
    for (QLabel *l : {p.modeLabel, p.layerpassLabel, p.unitsLabel, p.velocityLabel, p.gainLabel}) {
        l->setText(QString());
        l->setEnabled(false);
    }
    MAINPANEL_PlaceReadingLabels();
}

void dimLog(bool dim)
{
    ghMainPanel->logButton->setEnabled(!dim);
    ghMainPanel->logToLabel->setEnabled(!dim);
}

} // namespace

void MAINPANEL_SetResultsSink(int (*sink)(const ResultsOutputRecord *)) { gResultsSink = sink; }

void MAINPANEL_UpdateThicknessMeasurementControls(PanelData *pd)
{
    if (!ghMainPanel || !pd) return;
    MainPanelUI &p = *ghMainPanel;
    const GaugeOptions options = *APPSETTINGS_GetGaugeOptions();
    std::optional<ResultsOutputRecord> result;
    if (pd->eViewMode == VIEW_MODE_MAIN) {
        const ReadingView v = MAINPANEL_ComputeReading(*pd, options, gResultsSink && APPSETTINGS_GetResultsOutputSetup()->lEnabled);
        setFlashing(v.flash, v.echoBars);
        if (v.text) setText(p.reading, qs(*v.text));
        p.reading->setEnabled(v.readingEnabled);
        if (v.probeZeroVisible)
            if (QPushButton *b = probeZeroButton()) b->setVisible(*v.probeZeroVisible);
        bool changed = setLabel(p.unitsLabel, v.units);
        changed |= setLabel(p.velocityLabel, v.velocity);
        changed |= setLabel(p.modeLabel, v.mode);
        changed |= setLabel(p.gainLabel, v.gain);
        changed |= setLabel(p.layerpassLabel, v.layerpass);
        // The row shares its width by the texts (measured in the font): same texts, same places.
        if (changed) MAINPANEL_PlaceReadingLabels();
        dimLog(!v.logEnabled);
        result = v.result;
    } else {
        const CompactReadingView v = COMPACTVIEW_ComputeReading(*pd);
        setFlashing(v.flash, v.echoBars);
        if (v.text && ghCompactPanel) setText(ghCompactPanel->reading, qs(*v.text));
        if ((options & GO_LIVE_THICKNESS) && gResultsSink && APPSETTINGS_GetResultsOutputSetup()->lEnabled &&
            pd->eConnectionState == CONNSTATE_CONNECTED)
            result = MAINPANEL_MakeResultsRecord(*pd);
    }
    if (result && gResultsSink) gResultsSink(&*result);
}

void cbMainPanelTimers()
{
    if (QTimer *timer = flashTimer()) {
        if (!giFlashEchoBars) {
            timer->stop();
            return;
        }
        if (timer->interval() != gFlashIntervalMs) timer->setInterval(gFlashIntervalMs);
    }
    if (!giFlashEchoBars) return;
    const char *text = MAINPANEL_EchoBarText(giNumEchoBars, gFlashPhase);
    gFlashPhase = !gFlashPhase;
    if (PANELDATA_GetViewMode() == VIEW_MODE_COMPACT) {
        if (ghCompactPanel) ghCompactPanel->reading->setText(QString::fromLatin1(text));
    } else if (ghMainPanel) {
        ghMainPanel->reading->setText(QString::fromLatin1(text));
    }
}

void MAINPANEL_UpdateStatusBar(PanelData *pd)
{
    if (!ghMainPanel || !pd) return;
    MainPanelUI &p = *ghMainPanel;
    const StatusBarView v = MAINPANEL_ComputeStatusBar(*pd, *APPSETTINGS_GetGaugeOptions());
    setText(p.statusText, qs(v.status));
    if (v.keepFields) return;
    setText(p.statusCount, qs(v.count));
    setText(p.statusModel, qs(v.model));
    setText(p.statusSerial, qs(v.serial));
    setText(p.statusProbe, qs(v.probe));
    setText(p.statusMode, qs(v.mode));
    setText(p.statusBattery, qs(v.batteryOrHumidity));
    setStyle(p.statusBattery, v.humidityAlarm ? QStringLiteral("color: #ffffff; background-color: #ff0000;")
                                              : QStringLiteral("color: #ffffff; background-color: #333333;"));
}

void MAINPANEL_UpdateConnectionState(int state)
{
    if (!ghMainPanel) return;
    MainPanelUI &p = *ghMainPanel;
    PanelData *pd = PANELDATA_Get(nullptr);
    switch (state) {
    case CONNSTATE_PORT_OPEN:
        dimLog(true);
        p.reading->setText(QStringLiteral("-"));
        emptyLabels();
        MAINPANEL_UpdateStatusBar(pd);
        break;
    case CONNSTATE_CONNECTED:
        break;
    case CONNSTATE_LOST:
        MAINPANEL_UpdateThicknessMeasurementControls(pd);
        MAINPANEL_UpdateStatusBar(pd);
        ASCAN_Live_ClearGraph();
        dimLog(true);
        break;
    default:
        // Disconnecting clears the view mode with the rest of the live data, yet the compact
        // view stays open: the reading, the flashing and the live trace must keep going to the
        // window the user sees, now and after the next connect.
        if (ghCompactPanel && ghCompactPanel->isVisible()) PANELDATA_SetViewMode(VIEW_MODE_COMPACT);
        MAINPANEL_UpdateStatusBar(pd);
        p.reading->setText(QStringLiteral("-"));
        setFlashing(false);
        emptyLabels();
        dimLog(true);
        ASCAN_Live_ClearGraph();
        if (QPushButton *b = probeZeroButton()) b->hide();
        if (pd->eViewMode == VIEW_MODE_COMPACT) MAINPANEL_UpdateThicknessMeasurementControls(pd);  // "discon"
        break;
    }
}

void MAINPANEL_CheckForFirmwareUpdateRequired(PanelData *pd)
{
    if (!pd || !(pd->sGaugeInfo.flags & GAUGEINFO_FLAG_FIRMWARE_UPDATE) || (pd->ucFlags & PANELDATA_FLAG_FIRMWARE_MSG_SHOWN))
        return;
    const int gaugeType = pd->sGaugeInfo.gaugeType;
    PANELDATA_SetFirmwareUpdateMessageAcknowledged(1);
    Connection_DisconnectFromGauge();
    PANELDATA_SetConnected(CONNSTATE_DISCONNECTED);
    char text[200];
    std::snprintf(text, sizeof text,
                  "The %s Gauge requires a firmware update.\r\rThe gauge has been disconnected from Tessara.",
                  TEXT_Get(apcTEXT_GaugeType, gaugeType));
    platform::MessagePopup("Gauge Update", text);
    PANELDATA_SetFirmwareUpdateMessageAcknowledged(1);
}

void MAINPANEL_SetLogButtonDimmedState(int dimmed)
{
    if (ghMainPanel) ghMainPanel->logButton->setEnabled(dimmed != 1);
}

int COMPACTVIEW_ShowCompactViewPanel()
{
    if (ghMainPanel) ghMainPanel->hide();
    if (ghCompactPanel) ghCompactPanel->show();
    return 0;
}

int COMPACTVIEW_HideCompactViewPanel()
{
    if (ghCompactPanel) ghCompactPanel->hide();
    if (ghMainPanel) ghMainPanel->show();
    return 0;
}

void MAINPANEL_InstallLiveHooks()
{
    LinkUiHooks hooks;
    hooks.menuConnectUpdateConnectionState = [](std::int32_t s) { MAINMENU_Connect_UpdateConnectionState(s); };
    hooks.menuSetItemVisibility = [](std::int32_t type, std::int32_t s) { MAINMENU_SetMenuItemVisibility(type, s); };
    hooks.panelUpdateConnectionState = [](std::int32_t s) { MAINPANEL_UpdateConnectionState(s); };
    hooks.panelSetLogButtonDimmedState = [](int d) {
        // Every status un-dims the button after a logged reading, and the reading's update that
        // follows dims it again while live thickness is off. Lit and dimmed again, the button was
        // repainted with every status, and each repaint of a button under the window's style sheet
        // left one more picture of it in the pixmap cache: it is only un-dimmed where it stays lit.
        if (d == 0 && !(*APPSETTINGS_GetGaugeOptions() & GO_LIVE_THICKNESS)) return;
        MAINPANEL_SetLogButtonDimmedState(d);
    };
    hooks.panelUpdateThicknessMeasurementControls = [](PanelData *pd) { MAINPANEL_UpdateThicknessMeasurementControls(pd); };
    hooks.panelUpdateStatusBar = [](PanelData *pd) { MAINPANEL_UpdateStatusBar(pd); };
    hooks.panelCheckForFirmwareUpdateRequired = [](PanelData *pd) { MAINPANEL_CheckForFirmwareUpdateRequired(pd); };
    hooks.ascanLiveUpdateGraph = [](PanelData *pd) {
        LiveAScanData d{&pd->sMeasurement, pd->lAScanFreeze, pd->sProbe.ulProbeFlags};
        ASCAN_Live_UpdateAScanGraph(&d);
    };
    LINKHOOKS_Install(std::move(hooks));

    GraphHostHooks graph;
    graph.getUnits = [] { return static_cast<int>(PANELDATA_GetUnits()); };
    graph.getViewMode = [] { return static_cast<int>(PANELDATA_GetViewMode()); };
    graph.getAScanFreeze = [] { return static_cast<int>(PANELDATA_GetAScanFreeze()); };
    graph.setAScanFreeze = [](int on) { PANELDATA_SetAScanFreeze(on); };
    graph.setLoggedAScanActive = [](int on) { PANELDATA_SetLoggedAScanActive(on); };
    graph.setBScanActive = [](int on) { PANELDATA_SetBScanActive(on); };
    graph.doProbeZero = [] { PROBE_DoProbeZero(1); };
    GRAPHHOST_Install(std::move(graph));

    if (!ghMainPanel) return;
    QObject::connect(ghMainPanel->flashTimer, &QTimer::timeout, [] { cbMainPanelTimers(); });
    gFlashIntervalMs = ghMainPanel->flashTimer->interval();
    gFlashBeat.start();
    if (giFlashEchoBars) setFlashing(true, giNumEchoBars);
    QObject::connect(ghMainPanel->logButton, &QPushButton::clicked, [] {
        if (SURVEYLOGGING_LogThicknessMeasurement() == 0) MAINPANEL_SetVisibleMeasurementTab(0);
    });
    QObject::connect(ghMainPanel->graphTabs, &QTabWidget::currentChanged,
                     [](int page) { PANELDATA_SetLoggedAScanActive(page == 1 ? 1 : 0); });
}
