#include "mainwindow/AppMain.h"

#include "data/AppLog.h"
#include "data/AppSettings.h"
#include "data/Comments.h"
#include "data/convert.h"
#include "data/MaterialList.h"
#include "data/SurveyInsertThread.h"
#include "data/Surveys.h"
#include "data/TsrError.h"
#include "data/UiHooks.h"
#include "gaugefiles/GaugeRecordExtract.h"
#include "link/Connection.h"
#include "link/LinkUiHooks.h"
#include "link/PanelData.h"
#include "link/ZELMOFileTransfer.h"
#include "link/ResultsOutput.h"
#include "mainwindow/SettingsDialogs.h"
#include "link/families/RegisterFamily_ZELNOR.h"
#include "link/families/RegisterFamily_LiveOnly.h"
#include "link/families/RegisterFamily_NERIT.h"
#include "link/families/RegisterFamily_ZELTAMO.h"
#include "link/families/TxMessages_ZELTAMO.h"
#include "mainwindow/AScanGraph.h"
#include "mainwindow/BScanGraph.h"
#include "mainwindow/MainMenu.h"
#include "mainwindow/MainPanel.h"
#include "mainwindow/ResultsOutputSetup.h"
#include "reports/BScanExport.h"
#include "workspace/SurveyBScanView.h"
#include "workspace/SurveyEditors.h"
#include "workspace/SurveyGridView.h"
#include "workspace/ListEditors.h"
#include "workspace/SurveyView.h"
#include "platform/DebugOut.h"
#include "platform/EventLoop.h"
#include "platform/Folders.h"
#include "platform/Popups.h"
#include "platform/SingleInstance.h"

#include <QApplication>
#include <QSocketNotifier>

#include <clocale>
#include <cstdio>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <string>
#include <unistd.h>

namespace {

struct StartOption {
    const char *text;
    std::uint32_t bit;
};
constexpr StartOption kStartOptions[] = {
    {"+ZELDRA-QV", APP_OPTION_ZELDRA_QV},
    {"rst", APP_OPTION_RESET},
};

// A termination request from the desktop (SIGTERM, or Ctrl+C in a terminal) runs the exit
// command on the main thread, the same as closing the window.
int gSignalPipe[2] = {-1, -1};

void onTerminationSignal(int)
{
    char c = 1;
    [[maybe_unused]] ssize_t n = ::write(gSignalPipe[1], &c, 1);
}

std::unique_ptr<QSocketNotifier> installTerminationHandler()
{
    if (::pipe2(gSignalPipe, O_CLOEXEC | O_NONBLOCK) != 0) return nullptr;
    auto notifier = std::make_unique<QSocketNotifier>(gSignalPipe[0], QSocketNotifier::Read);
    QObject::connect(notifier.get(), &QSocketNotifier::activated, [] {
        char buf[16];
        while (::read(gSignalPipe[0], buf, sizeof buf) > 0) {
        }
        MAINPANEL_ExitApp();
    });
    struct sigaction sa {};
    sa.sa_handler = onTerminationSignal;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_RESTART;
    sigaction(SIGTERM, &sa, nullptr);
    sigaction(SIGINT, &sa, nullptr);
    return notifier;
}

void traceArguments(int argc, char *argv[])
{
    platform::PLATFORM_DebugPrintf("Start Args : %d ", argc);
    if (argc >= 1) platform::PLATFORM_DebugPrintf("[0] %s", argv[0]);
    for (int i = 1; i < argc; ++i) platform::PLATFORM_DebugPrintf("[%d] %s", i, argv[i]);
}

// Said on the terminal always, and in a popup where somebody can see one.
void reportNoDataFolder()
{
    const char *text = "Tessara v5 cannot find a folder for its data.\r"
                       "Check that HOME (or XDG_DATA_HOME) names a folder of yours.";
    std::fprintf(stderr, "tessara: cannot find a folder for its data; check HOME and XDG_DATA_HOME\n");
    const QString platformName = QGuiApplication::platformName();
    if (platformName != QLatin1String("offscreen") && platformName != QLatin1String("minimal"))
        platform::MessagePopup(APP_NAME, text);
}

// Shut-down, in order. `settingsLoaded` is false after a failed window load: then nothing was
// started and appdata.dat is left alone.
void shutDown(bool settingsLoaded)
{
    if (settingsLoaded) {
        Connection_DisconnectAndWait();
        RESULTSOUTPUT_Shutdown();
        UIUpdateTSQ_Discard();
        SURVEYVIEW_Discard();
        SURVEYINSERT_SetGaugeInputFlush({});
        SURVEYINSERT_Destroy();
        APPSETTINGS_SaveApplicationSettings();
    }
    MAINPANEL_SetResultsSink(nullptr);
    COMMENTS_Destroy();
    MATERIALLIST_Destroy();
    LINKHOOKS_Install({});
    APPSETTINGS_SetCaptureHooks({});
    DATAHOOKS_Install({});
    MAINPANEL_DiscardPanels();
}

} // namespace

std::uint32_t APP_ParseCmdLineOptions(int argc, const char *const argv[])
{
    std::uint32_t options = 0;
    for (int i = 1; i < argc; ++i) {
        if (!argv[i]) continue;
        for (const StartOption &opt : kStartOptions)
            if (std::strncmp(argv[i], opt.text, std::strlen(opt.text)) == 0) options |= opt.bit;
    }
    return options;
}

int APP_Main(int argc, char *argv[])
{
    traceArguments(argc, argv);
    // Read before QApplication takes its own options out of argv.
    gAppCmdLineOptions = APP_ParseCmdLineOptions(argc, argv);

    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("TessaraV5"));
    QApplication::setQuitOnLastWindowClosed(false);
    // Every number the program prints or parses (gauge texts, reports) uses a decimal point.
    std::setlocale(LC_NUMERIC, "C");
    platform::PLATFORM_SetPopupResponder(platform::PLATFORM_CreateQtPopupResponder());
    // From here a termination request is an exit command, seen as soon as the loop runs.
    auto terminationHandler = installTerminationHandler();

    // The data folder is needed for the instance lock; without one the program cannot run
    // safely (it would scatter its files at the root of the file system, or, with a path too
    // long for its file names, in a folder cut short).
    if (APPSETTINGS_CreateAppDataFolderPath() != TSR_ERR_NONE) {
        reportNoDataFolder();
        return 1;
    }
    platform::SingleInstance instance;
    if (instance.acquire(std::string(APPSETTINGS_GetLocalAppDataPath()) + "/tessara.lock") !=
        platform::InstanceCheck::First)
        return -1;

    const int status = APP_StartUp();
    if (status != 0) return status;

    platform::PLATFORM_RunMainLoop(giExitApp);

    APP_ShutDown();
    return 0;
}

int APP_StartUp()
{
    MAINPANEL_SetApplicationPalette();
    if (!MAINPANEL_LoadPanels()) {
        shutDown(false);
        return 1;
    }

    if (APPSETTINGS_Init() != TSR_ERR_NONE) {
        reportNoDataFolder();
        shutDown(false);
        return 1;
    }
    // The log lives in the data folder, known from here on: a log grown past its limit is set
    // aside before this run writes its first line, so the start line opens a fresh one.
    APPLOG_CheckFileSize();
    PANELDATA_Init(gAppSettings.eUnits, gAppSettings.usVelocity);
    MATERIALLIST_Init();
    COMMENTS_Init();
    MeasurementSettings_SetMaterialSource([] {
        std::vector<std::pair<std::string, double>> out;
        if (const MaterialList *list = MATERIALLIST_GetList())
            for (const MaterialVelocityItem &m : *list)
                out.emplace_back(std::string(m.acName, strnlen(m.acName, sizeof m.acName)), m.fVelocity);
        return out;
    });
    // Each gauge family plugs its decoder and commands into the link's tables.
    NERIT_RegisterFamily();
    ZELDRA_RegisterFamily();
    ZELPIK_RegisterFamily();
    TRV3_RegisterFamily();
    ZELNOR_RegisterFamily();
    ZELTAMO_RegisterFamilies();
    // The file-based gauges take the lists as text, velocities in whole m/s: a material kept in
    // in/us would go out as 0, so it is converted first.
    ZELTAMO_SetListSources({
        [] {
            std::vector<ZeltamoMaterial> out;
            if (const MaterialList *list = MATERIALLIST_GetList())
                for (const MaterialVelocityItem &m : *list) {
                    double v = m.fVelocity;
                    if (CONVERT_GetVelocityUnits(v) == 1) v = CONVERT_VelocityUnitsDbl(v, 1, 0);
                    out.push_back({std::string(m.acName, strnlen(m.acName, sizeof m.acName)), v});
                }
            return out;
        },
        [] {
            std::vector<std::string> out;
            if (const CommentList *list = COMMENTS_GetList())
                for (const CommentItem &c : *list) out.emplace_back(c.acText, strnlen(c.acText, sizeof c.acText));
            return out;
        },
    });
    GAUGERECORDEXTRACT_InstallHooks();
    ZELMO_FILETRANSFER_Initialise();

    LogPrintf("App Start. [%s Ver %s][CLO=%lX]", APP_NAME, APP_VERSION,
              static_cast<unsigned long>(gAppCmdLineOptions));

    DATAHOOKS_Install({
        [](const char *name) { MAINPANEL_SetTitleBarText(name); },
        [](int kind) { return SURVEYVIEW_WriteMessage(kind); },
        [](SurveyInfo &info) { return SurveyInfoEdit_DisplayPanel(&info); },
    });
    APPSETTINGS_SetCaptureHooks({
        [](WindowRect &r) { return MAINPANEL_GetWindowRect(r); },
        [](WindowRect &r) { return COMPACTVIEW_GetWindowRect(r); },
        [](std::int32_t &units, std::uint16_t &velocity) {
            const Measurement *m = &PANELDATA_Get(nullptr)->sMeasurement;
            units = m->units;
            velocity = m->velocity;
            return true;
        },
    });
    MAINPANEL_SetColourScheme();
    MAINPANEL_Resize(gAppSettings.sMainWindow);
    MAINPANEL_SetTitleBarText(nullptr);
    MAINPANEL_SetToolTipText();
    MAINPANEL_InstallLiveHooks();
    MAINPANEL_UpdateThicknessMeasurementControls(PANELDATA_Get(nullptr));
    MAINPANEL_SetVisibleMeasurementTab(0);
    MAINPANEL_UpdateConnectionState(CONNSTATE_DISCONNECTED);
    COMPACTVIEW_ResizePanel(gAppSettings.sCompactView);
    MAINMENU_Install();
    MAINMENU_Connect_UpdateMenuItemsByGaugeType(APPSETTINGS_GetCommsGaugeType());
    MAINMENU_SetMenuItemVisibility(APPSETTINGS_GetCommsGaugeType(), 0);
    ASCAN_InitAScanGraphs();
    BSCANGRAPH_InitGraph();
    MAINPANEL_SetResultsSink(RESULTSOUTPUT_SendResults);
    ResultsOutputSetup_StartOutput(gAppSettings.sResultsOutput);
    SURVEYINSERT_Init();
    // Before the survey is written or replaced, the frames already received are decoded, so
    // their readings go into it.
    SURVEYINSERT_SetGaugeInputFlush([] { Connection_WaitUntilReceivedDecoded(1000); });
    SURVEY_CreateDefaultBlankSurvey();
    SURVEYVIEW_Init();
    SURVEYVIEW_SetHooks({[](SurveyGroup &g) { return SurveyGroupEdit_DisplayPanel(&g); },
                         [](SurveyMPoint &p, int readOnly) { return SurveyMPointEdit_DisplayPanel(&p, readOnly); },
                         [] { ASCAN_Logged_ClearGraph(); },
                         [](const SurveyMPoint &p) { ASCAN_Logged_UpdateAScanGraph(&p); },
                         [] {
                             SURVEYVIEW_GridView_Create();
                             SURVEYVIEW_GridView_Populate();
                         },
                         [](Survey *survey, int mode) { SURVEYBSCANVIEW_PopulateBScanList(survey, mode); }});
    SURVEYBSCANVIEW_SetExportHook(BSCANEXPORT_ExportToCSV);
    SURVEYEDIT_SetCommentPicker(CommentSelect_DisplayPanel);
    UIUpdateTSQ_Create();
    MAINPANEL_Display();

    return 0;
}

void APP_ShutDown() { shutDown(true); }
