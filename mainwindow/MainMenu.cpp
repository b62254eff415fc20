/*
 * Connects the menu's numbered items to six callbacks, keeps each item's enabled state, and
 * carries out the chosen command. Every enabled state set here is combined with
 * MAINMENU_CommandAvailable, so an item outside that list stays dimmed whatever its caller asks.
 * kGaugeItems ties the gauge-dependent items to option bits, and MAINMENU_SetMenuItemVisibility
 * enables them from the saved gauge options and the connection state. The Connect functions keep
 * Connect, auto-detect, Disconnect and the connection settings item in step with the connection.
 * While there is no main panel, item gives null and none of this has any effect.
 */
#include "mainwindow/MainMenu.h"
#include "mainwindow/ResultsOutputSetup.h"
#include "mainwindow/ConnectionPanels.h"
#include "mainwindow/GaugeDialogs.h"
#include "mainwindow/SettingsDialogs.h"
#include "link/AutoDetectGauge.h"

#include "data/AppLog.h"
#include "data/TsrError.h"
#include "data/SurveyFileMenu.h"
#include "data/SurveyInsertThread.h"
#include "data/Surveys.h"
#include "data/TextStrings.h"
#include "data/BScanFile.h"
#include "gaugefiles/BScanFileListPanel.h"
#include "gaugefiles/GaugeFileHooks.h"
#include "gaugefiles/RecordFileListPanel.h"
#include "gaugefiles/RecordTransferPanel_NERIT.h"
#include "link/Connection.h"
#include "link/SendToGauge.h"
#include "platform/Popups.h"
#include "link/PanelData.h"
#include "platform/CalTime.h"
#include "mainwindow/AScanGraph.h"
#include "mainwindow/BScanGraph.h"
#include "mainwindow/MainPanel.h"
#include "mainwindow/ProbeProcedures.h"
#include "panels/MainPanelUI.h"
#include "platform/Dialogs.h"
#include "platform/EventLoop.h"
#include "platform/OpenFile.h"
#include "gaugefiles/TemplateManager.h"
#include "gaugefiles/Templates.h"
#include "reports/ReportCSV.h"
#include "workspace/ListEditors.h"
#include "workspace/SurveyEditors.h"
#include "reports/ReportEXCEL.h"
#include "reports/ReportPDF.h"
#include "workspace/SurveyView.h"

#include <QAction>
#include <QDialog>
#include <QDialogButtonBox>
#include <QLabel>
#include <QRegularExpression>
#include <QVBoxLayout>

#include <array>
#include <utility>
#include <cstdio>

#ifndef TESSARA_BUILD_REVISION
// These are fallbacks used when the build defines none of its own; showAbout puts the revision and
// date into its text and the two addresses into its links.
#define TESSARA_BUILD_REVISION "0"
#endif
#ifndef TESSARA_BUILD_DATE
#define TESSARA_BUILD_DATE "0"
#endif
#ifndef TESSARA_WEB_SITE_URL
#define TESSARA_WEB_SITE_URL "https://www.tessara.example/"
#endif
#ifndef TESSARA_DOWNLOADS_URL
#define TESSARA_DOWNLOADS_URL "https://www.tessara.example/downloads/"
#endif

namespace {

// An item number, and the option bits of which any single one is enough to enable the item.
struct GaugeItem {
    int item;
    GaugeOptions mask;
};
// Items that need a connection and a gauge type with one of these options.
constexpr std::array<GaugeItem, 16> kGaugeItems = {{
    {33, GO_PC_UNITS_VELOCITY | GO_SETTINGS_COMMANDS},
    {30, GO_PROBE_SETTINGS},
    {31, GO_SET_PROBE_GAIN},
    {45, GO_BSCAN_FILES},
    {46, GO_BSCAN_FILES},
    {42, GO_RECORD_TRANSFER},
    {43, GO_RECORD_TRANSFER},
    {48, GO_TEMPLATES},
    {49, GO_TEMPLATES},
    {51, GO_MATERIAL_TABLE},
    {52, GO_COMMENT_LIST},
    {56, GO_DATE_TIME},
    {59, GO_GAUGE_STATUS},
    {54, GO_PROBE_ZERO},
    {57, GO_POWER_MODE},
    {62, GO_LIVE_THICKNESS},
}};

// This is null while there is no main panel; every caller here skips a null action.
QAction *item(int n) { return ghMainPanel ? ghMainPanel->menuItem(n) : nullptr; }

void enable(int n, bool on)
{
    // The requested state counts only for an available command, because on is ANDed with
    // MAINMENU_CommandAvailable.
    if (QAction *a = item(n)) a->setEnabled(on && MAINMENU_CommandAvailable(n));
}


void resetGraphs()
{
    BSCANGRAPH_InitGraph();
    ASCAN_InitAScanGraphs();
}

// Saves first; the report is made only from a survey that is on disk.
void reportAfterSave(int (*report)(const Survey *), const char *what)
{
    // Any save result other than SURVEY_SAVE_DONE ends here, and no report is made.
    if (SURVEY_SaveSurvey() != SURVEY_SAVE_DONE) return;
    // The report has told the user what it could not write; the log keeps it too.
    const int status = report(SURVEY_Get());
    if (status == TSR_ERR_FOPEN || status == TSR_ERR_FWRITE) LogPrintf("%s report not written (%d)", what, status);
}

void showAbout()
{
    // A modal box on the stack; the layout, labels and button box are its children, so they are
    // destroyed with it.
    QDialog box(ghMainPanel);
    box.setObjectName(QStringLiteral("AboutPanel"));
    box.setWindowTitle(QStringLiteral("About Tessara v5"));
    auto *layout = new QVBoxLayout(&box);
    auto *text = new QLabel(&box);
    text->setObjectName(QStringLiteral("AboutText"));
    text->setText(QStringLiteral("%1\nVersion: %2  Build: %3.%4  Date: %5")
                      .arg(QStringLiteral("Tessara v5"), QStringLiteral("5.1.11"), QStringLiteral(TESSARA_BUILD_REVISION),
                           QStringLiteral(TESSARA_BUILD_DATE), QStringLiteral("April 2023")));
    layout->addWidget(text);
    // The two links go to the desktop's browser through the platform, never a shell.
    const std::pair<const char *, const char *> links[] = {{"AboutWebSite", TESSARA_WEB_SITE_URL},
                                                           {"AboutDownloads", TESSARA_DOWNLOADS_URL}};
    for (const auto &[name, url] : links) {
        const QString address = QString::fromUtf8(url);
        QString shown = address;
        // The link's visible text drops the http or https scheme, while the href keeps the full
        // address; both are HTML-escaped before they go into the anchor.
        shown.remove(QRegularExpression(QStringLiteral("^https?://")));
        auto *link = new QLabel(&box);
        link->setObjectName(QString::fromLatin1(name));
        link->setTextFormat(Qt::RichText);
        link->setText(QStringLiteral("<a href=\"%1\">%2</a>").arg(address.toHtmlEscaped(), shown.toHtmlEscaped()));
        link->setTextInteractionFlags(Qt::TextBrowserInteraction);
        // Qt itself opens nothing; only the linkActivated handler below passes the address on.
        link->setOpenExternalLinks(false);
        link->setToolTip(address);
        QObject::connect(link, &QLabel::linkActivated,
                         [](const QString &href) { platform::PLATFORM_OpenUrl(href.toStdString()); });
        layout->addWidget(link);
    }
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok, &box);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &box, &QDialog::accept);
    layout->addWidget(buttons);
    platform::PLATFORM_ExecDialog(box);
}

} // namespace

// Numbers inside the installed ranges that are missing from this list, such as 7, 9 or 13, return
// false, so those items stay disabled.
bool MAINMENU_CommandAvailable(int n)
{
    switch (n) {
    case 3: case 4: case 5: case 6: case 8: case 10: case 11: case 12: case 14:   // File
    case 16: case 17: case 19: case 21:
    case 23: case 24: case 25: case 27:                                           // Connect
    case 29: case 30: case 31: case 33: case 35: case 36: case 38: case 40:       // Setup
    case 42: case 43: case 45: case 46: case 48: case 49: case 51: case 52:       // Gauge
    case 54: case 56: case 57: case 59:
    case 61: case 62:                                           // View
    case 64: case 65:                                  // Help
        return true;
    default:
        return false;
    }
}

int MAINMENU_GaugeItemEnabled(int n, GaugeOptions options, int connectionState)
{
    // A listed item gives 1 or 0: it needs a non-zero connection state and at least one of its
    // mask's bits. Item 33 with only GO_SETTINGS_COMMANDS set gives 1 at state 1 and 0 at state 0.
    for (const GaugeItem &g : kGaugeItems)
        if (g.item == n) return connectionState != 0 && (options & g.mask) ? 1 : 0;
    return -1;
}

void MAINMENU_Install()
{
    if (!ghMainPanel) return;
    struct Range {
        int first, last;
        void (*callback)(int);
    };
    // Together the ranges cover items 3 to 65. Each action's lambda keeps its callback and its own
    // number, so the callback learns which item fired.
    const Range ranges[] = {{3, 21, cbMenuFile},  {23, 27, cbMenuConnect}, {29, 40, cbMenuSetup},
                            {42, 59, cbMenuGauge}, {61, 62, cbMenuView},    {64, 65, cbMenuHelp}};
    for (const Range &r : ranges)
        for (int n = r.first; n <= r.last; ++n)
            if (QAction *a = item(n)) {
                QObject::connect(a, &QAction::triggered, [cb = r.callback, n] { cb(n); });
                a->setEnabled(MAINMENU_CommandAvailable(n));
            }
}

void MAINMENU_Connect_UpdateMenuItemsByGaugeType(int gaugeType)
{
    if (QAction *connect = item(23)) {
        // Type 0 means no gauge has been chosen: the Connect item says so and is dimmed. Otherwise
        // the type's name from the text table goes into its caption. In both cases auto-detect is
        // enabled and Disconnect is dimmed.
        if (gaugeType == 0) {
            connect->setText(QStringLiteral("&Connect to Gauge"));
            enable(23, false);
        } else {
            connect->setText(QStringLiteral("&Connect to %1 Gauge").arg(QString::fromLatin1(TEXT_Get(apcTEXT_GaugeTypeName, gaugeType))));
            enable(23, true);
        }
    }
    enable(24, true);
    enable(25, false);
}

void MAINMENU_SetMenuItemVisibility(int, int connectionState)
{
    // Each item of kGaugeItems is set from the saved gauge options; a connection state of 0 dims
    // them all.
    const GaugeOptions options = *APPSETTINGS_GetGaugeOptions();
    for (const GaugeItem &g : kGaugeItems) enable(g.item, MAINMENU_GaugeItemEnabled(g.item, options, connectionState) == 1);
}

void MAINMENU_Connect_UpdateConnectionState(int connectionState)
{
    // States 1 to 3 count as open. Then Connect is checked, and of these four items only
    // Disconnect is enabled; any other state reverses that.
    const bool open = connectionState >= 1 && connectionState <= 3;
    if (QAction *connect = item(23)) connect->setChecked(open);
    enable(23, !open);
    enable(24, !open);
    enable(25, open);
    enable(27, !open);
}

void cbMenuFile(int n)
{
    switch (n) {
    case 3:
        // The graphs are cleared only when the new-survey or open call returns 0, and the same
        // holds for opening below.
        if (SURVEY_NewSurvey() == 0) resetGraphs();
        break;
    case 4:
        if (SURVEY_OpenSurvey() == 0) resetGraphs();
        break;
    case 5:
        SURVEY_SaveSurvey();
        break;
    case 6:
        SURVEY_SaveSurveyAs();
        break;
    case 10:
        reportAfterSave(REPORTPDF_GenerateReport, "PDF");
        break;
    case 11:
        reportAfterSave(REPORTCSV_GenerateReport, "CSV");
        break;
    case 8: {
        SurveyInfo info{};
        // The copy is edited and written back only when both the copy call and the edit panel
        // return 0.
        if (SURVEY_GetSurveyInfoCopy(&info) == 0 && SurveyInfoEdit_DisplayPanel(&info) == 0) SURVEY_SetSurveyInfo(&info);
        break;
    }
    case 12:
        reportAfterSave(REPORTEXCEL_GenerateReport, "Excel");
        break;
    case 14: {
        SurveyGroup g{};
        g.createTime = platform::CALTIME_Now();
        g.logSource = LOG_SOURCE_PROGRAM;
        g.units = PANELDATA_GetUnits();
        g.recordType = RECORD_TYPE_LINEAR;
        PANELDATA_GetGaugeInfo(&g.gaugeInfo);
        // The default name counts on from the current number of groups, so with two groups it is
        // Record-3; snprintf keeps it within the name field.
        std::snprintf(g.name, sizeof g.name, "Record-%d", SURVEY_GetNumberOfGroups() + 1);
        // A non-zero result from the panel means nothing is inserted.
        if (SurveyGroupEdit_DisplayPanel(&g) != 0) break;
        // Only an insert that returns 0 refreshes the views, which then select the last group and
        // its last point.
        if (SURVEY_GroupInsert(&g) == 0)
            SURVEYVIEW_RefreshGroupAndMPointViews(SURVEYVIEW_SELECT_LAST, SURVEYVIEW_SELECT_LAST);
        break;
    }
    case 16:
        MaterialVelocityList_DisplayPanel();
        break;
    case 17:
        CommentsPanel_DisplayPanel();
        break;
    case 19:
        BSCANFILE_OpenAndImport();
        break;
    case 21:
        MAINPANEL_ExitApp();
        break;
    default:
        break;
    }
}

void cbMenuConnect(int n)
{
    ConnectionSettings &cs = gAppSettings.sConnection;
    if (n == 23) {
        // There is nothing to connect to until a gauge type has been set.
        if (cs.eGaugeType == 0) return;
        // Before the connection's threads start: they read the options from its first message on.
        APPSETTINGS_SetGaugeOptions(cs.eGaugeType, APPSETTINGS_GetGaugeOptions());
        // Only a connection call that returns 0 marks the port open; otherwise the state stays as
        // it was.
        if (Connection_ConnectToGauge(&cs) == 0) PANELDATA_SetConnected(CONNSTATE_PORT_OPEN);
    } else if (n == 24) {
        AutoDetectGauge();
        const int type = AutoDetectGauge_GetGaugeType();
        // Type 0 means no gauge was found, and the settings and menus are left unchanged.
        if (type == 0) return;
        // Automatic selection is switched off, and the detected port, baud rate and type replace
        // the connection settings. All of this is saved before the connection is made.
        cs.lAutoSelect = 0;
        APPSETTINGS_SetConnectionSettings(AutoDetectGauge_GetComPort(), AutoDetectGauge_GetBaudRate(), type);
        APPSETTINGS_SetGaugeOptions(type, APPSETTINGS_GetGaugeOptions());
        APPSETTINGS_SaveApplicationSettings();
        MAINMENU_Connect_UpdateMenuItemsByGaugeType(type);
        if (Connection_ConnectToGauge(&cs) == 0) PANELDATA_SetConnected(CONNSTATE_PORT_OPEN);
    } else if (n == 25) {
        if (Connection_DisconnectFromGauge() == 0) PANELDATA_SetConnected(CONNSTATE_DISCONNECTED);
    } else if (n == 27) {
        // A non-zero result from the settings panel leaves everything as it was.
        if (ConnectionSettings_DisplayPanel(&cs) != 0) return;
        // An open connection is closed before the new settings take over, which is why the menus
        // below are set for the disconnected state.
        if (PANELDATA_GetConnected() != CONNSTATE_DISCONNECTED) {
            Connection_DisconnectFromGauge();
            PANELDATA_SetConnected(CONNSTATE_DISCONNECTED);
        }
        APPSETTINGS_SetGaugeOptions(cs.eGaugeType, APPSETTINGS_GetGaugeOptions());
        APPSETTINGS_SaveApplicationSettings();
        MAINMENU_Connect_UpdateMenuItemsByGaugeType(cs.eGaugeType);
        MAINMENU_Connect_UpdateConnectionState(CONNSTATE_DISCONNECTED);
    }
}
void cbMenuSetup(int n)
{
    // Each number matches at most one test, so a listed item runs exactly one panel or action.
    if (n == 31) PROBE_StartSetProbeGain(0);
    if (n == 29) MeasurementSettings_DisplayPanel();
    if (n == 30) ProbeSettings_DisplayPanel();
    if (n == 33) Calibration_DisplayPanel();
    if (n == 35) TEMPLATES_CreateNewTemplate();
    if (n == 36) TemplateManager_DisplayPanel(0);
    if (n == 38) SetFileLocations_DisplayPanel();
    if (n == 40) ResultsOutputSetup_LoadPanel();
}
// The three "delete everything" questions: Enter deletes, Escape cancels.
static bool confirmDeleteAll(const char *title, const char *text)
{
    // The result is true only for the first button, Delete.
    return platform::GenericMessagePopup(title, text, {"Delete", "Cancel"}, 1, 2) == 1;
}

void cbMenuGauge(int n)
{
    switch (n) {
    case 42:
        // Gauges with a record file list get that panel; all others get the record transfer panel.
        if (*APPSETTINGS_GetGaugeOptions() & GO_RECORD_FILE_LIST)
            RecordFileList_DisplayPanel();
        else
            RecordTransferNERIT_DisplayPanel();
        break;
    case 43:
        if (confirmDeleteAll("Delete all Records",
                             "Confirm you want to Delete all the Data Logger Records from the gauges memory?\r"
                             "This can not be un-done."))
            SENDTOGAUGE_DeleteAllRecords();
        break;
    case 45:
        if (BScanFileList_DisplayPanel() == 0) {
            // The survey views refresh once the insert thread has taken the transfer in, and that
            // refresh shows the records page: let it come first, then bring the B-scan list up.
            SURVEYINSERT_WaitUntilReady(GAUGEFILES_GetTimings().insertReadyLimit);
            // This gives 0.05 seconds of event processing, so the queued refresh runs before the
            // tab is switched.
            platform::PLATFORM_DelayProcessingEvents(0.05);
            MAINPANEL_SetVisibleMeasurementTab(2);
        }
        break;
    case 46:
        if (confirmDeleteAll("Delete all B-Scan Files",
                             "Confirm you want to Delete all the B-Scan Files from the gauges memory?\r"))
            SENDTOGAUGE_DeleteBScanFile("delete_all");
        break;
    case 48:
        TemplateManager_DisplayPanel(1);
        break;
    case 49:
        if (confirmDeleteAll("Delete all Templates",
                             "Confirm you want to Delete all the Data Logger Templates from the gauges memory?\r"))
            SENDTOGAUGE_DeleteAllTemplates();
        break;
    case 51:
        SENDTOGAUGE_SetMaterialVelocityTable();
        break;
    case 52:
        SENDTOGAUGE_SetCommentList();
        break;
    case 54:
        PROBE_DoProbeZero(0);
        break;
    case 56:
        SENDTOGAUGE_SetDateTime();
        break;
    case 57:
        // Nothing happens when the saved options lack GO_POWER_MODE.
        if (*APPSETTINGS_GetGaugeOptions() & GO_POWER_MODE) GaugeSettings_DisplayPanel();
        break;
    case 59:
        GaugeStatus_DisplayPanel();
        break;
    default:
        break;
    }
}

void cbMenuView(int n)
{
    if (n == 61) {
        SURVEYVIEW_WriteMessage(SURVEYVIEW_MSG_UPDATE_ALL);
    } else if (n == 62) {
        PANELDATA_SetViewMode(VIEW_MODE_COMPACT);
        COMPACTVIEW_ShowCompactViewPanel();
    }
}

void cbMenuHelp(int n)
{
    if (n == 64) {
        // The desktop's text viewer, started directly on the file: no shell is involved.
        platform::PLATFORM_OpenFileInViewer(APPLOG_GetFilenameIncPath());
    } else if (n == 65) {
        showAbout();
    }
}
