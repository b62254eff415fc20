// The file-based gauges end to end: the program's own start-up, an emulated ZELTA or ZELMO gauge
// on a pseudo-terminal, its record list (and ZELTA B-scan list) opened from the Gauge menu, each
// ticked file copied block by block into the data folder and imported into the survey; and a
// gauge that falls silent in the middle of a file.

#include "data/AppSettings.h"
#include "data/SurveyFile.h"
#include "data/SurveyInsertThread.h"
#include "data/Surveys.h"
#include "gaugefiles/GaugeFileHooks.h"
#include "gaugefiles/GaugeRecordExtract.h"
#include "link/PanelData.h"
#include "link/TessaraFTC.h"
#include "mainwindow/AppMain.h"
#include "mainwindow/MainMenu.h"
#include "mainwindow/MainPanel.h"
#include "panels/MainPanelUI.h"
#include "platform/Dialogs.h"
#include "tests/emulator/GaugeEmulator.h"
#include "tests/gaugefiles/TransferUser.h"
#include "tests/emulator/families/ZeltamoFamily.h"
#include "tests/support/ScriptedPopups.h"
#include "tests/support/TestMain.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QPushButton>
#include <QTreeWidget>

#include <cstdlib>
#include <filesystem>

namespace {

constexpr int kComPort = 11;

using transferuser::gAbortWhen;
using transferuser::processUntil;
using transferuser::user;

class ZeltamoEndToEnd : public ::testing::TestWithParam<int> {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(gauge.open());
        auto family = std::make_unique<emu::ZeltamoFamily>(GetParam());
        emulated = family.get();
        gauge.setFamily(std::move(family));
        gauge.start();
        setenv(("TESSARA_COM" + std::to_string(kComPort)).c_str(), gauge.devicePath().c_str(), 1);
        ASSERT_EQ(APP_StartUp(), 0);
        popups = testsupport::InstallScriptedPopups();
        platform::PLATFORM_SetDialogHook(user);
        GaugeFileTimings t = GAUGEFILES_GetTimings();
        t.transferWatchdog = 2.0;  // the silent gauge need not take 20 s
        GAUGEFILES_SetTimings(t);
        GAUGERECORDEXTRACT_SetWaitStep(0.05);
        APPSETTINGS_SetConnectionSettings(kComPort, 115200, GetParam());
        MAINMENU_Connect_UpdateMenuItemsByGaugeType(GetParam());
        ghMainPanel->menuItem(23)->trigger();
        ASSERT_TRUE(processUntil([] { return PANELDATA_GetConnected() == CONNSTATE_CONNECTED; }));
    }
    void TearDown() override
    {
        gAbortWhen = nullptr;
        platform::PLATFORM_SetDialogHook({});
        GAUGERECORDEXTRACT_SetWaitStep(0.5);
        APP_ShutDown();
        gauge.stop();
    }
    void answerConfirmations(int n)
    {
        for (int i = 0; i < n; ++i) popups->answers.push_back(testsupport::PopupAnswer{1});
    }
    static bool settled() { return SURVEYINSERT_GetIsReady() && SURVEYINSERT_GetIsQueueEmpty(); }
    static std::string appData(const std::string &name) { return std::string(APPSETTINGS_GetLocalAppDataPath()) + "/" + name; }

    emu::GaugeEmulator gauge;
    emu::ZeltamoFamily *emulated = nullptr;
    std::shared_ptr<testsupport::ScriptedPopups> popups;
};

} // namespace

TEST_P(ZeltamoEndToEnd, RecordFilesFromTheGaugeMenuIntoTheSurvey)
{
    const auto files = emulated->recordFiles();
    ASSERT_EQ(files.size(), 2u);
    answerConfirmations(1);
    ghMainPanel->menuItem(42)->trigger();  // transfer records
    ASSERT_TRUE(processUntil(settled));
    ASSERT_EQ(SURVEY_GetNumberOfGroups(), 2);
    EXPECT_EQ(SURVEY_GetTotalMPointsInSurvey(SURVEY_Get()), 5 + 3);
    // Oldest file first, as the list shows them.
    EXPECT_STREQ(SURVEY_Get()->groups[0].name, "LINE-02");
    EXPECT_STREQ(SURVEY_Get()->groups[1].name, "LINE-01");
    const SurveyGroup &g = SURVEY_Get()->groups[1];
    EXPECT_EQ(g.gaugeInfo.gaugeType, GetParam());
    EXPECT_EQ(g.gaugeInfo.serialNumber, 50123u);
    EXPECT_EQ((*g.mpoints)[0].measurement.gaugeType, GetParam());
    EXPECT_EQ((*g.mpoints)[0].measurement.echoTime, 3388);
    EXPECT_EQ(emulated->readRequests().size(), 2u);
    EXPECT_EQ(emulated->refusals(), 0);
    // The copies are gone once imported.
    for (const auto &f : files) EXPECT_FALSE(std::filesystem::exists(appData(f.name))) << f.name;

    // Saved and opened again, everything is still there.
    const std::string path = testsupport::TempHome() + "/zeltamo.dat";
    ASSERT_EQ(SURVEYFILE_SaveToFile(SURVEY_Get(), path.c_str()), 0);
    ASSERT_EQ(SURVEYFILE_ReadFromFile(path.c_str()), 0);
    EXPECT_EQ(SURVEY_GetTotalMPointsInSurvey(SURVEY_Get()), 8);
}

TEST_P(ZeltamoEndToEnd, AGaugeFallingSilentInTheMiddleOfAFileImportsNothing)
{
    emulated->setBlockData(600);
    emulated->goSilentAfterBlocks(3);  // the first file needs 7 blocks of 600 bytes
    answerConfirmations(1);
    ghMainPanel->menuItem(42)->trigger();
    bool watchdog = false;
    for (const auto &p : popups->seen)
        if (p.kind == "message") watchdog = true;
    EXPECT_TRUE(watchdog);
    ASSERT_TRUE(processUntil(settled));
    EXPECT_EQ(SURVEY_GetNumberOfGroups(), 0);
    EXPECT_EQ(TESSARAFTC_GetIsFileTransferComplete(), 0);
}

TEST_P(ZeltamoEndToEnd, ADuplicatedBlockEndsThatFileAndTheRestStillArrives)
{
    emulated->setBlockData(1000);
    emulated->duplicateNextBlock();
    answerConfirmations(1);
    ghMainPanel->menuItem(42)->trigger();
    ASSERT_TRUE(processUntil(settled));
    EXPECT_EQ(emulated->refusals(), 1);
    // The refused file failed its import; the other arrived whole.
    EXPECT_EQ(SURVEY_GetNumberOfGroups(), 1);
}

TEST_P(ZeltamoEndToEnd, AnAbortInTheMiddleOfAFileImportsNothing)
{
    emulated->setBlockData(300);
    answerConfirmations(1);
    gAbortWhen = [this] { return emulated->blockAcks() >= 3; };
    ghMainPanel->menuItem(42)->trigger();
    ASSERT_TRUE(processUntil(settled));
    EXPECT_EQ(SURVEY_GetNumberOfGroups(), 0);
    // The ZELTA gauge is told to stop (a block already on its way is refused); the ZELMO message
    // set has no abort, so that gauge finishes its file. Either way no read is left open for the
    // next transfer. (Blocks are acknowledged on the link's own thread, so a loaded machine may
    // see the first file finish before the press lands: the check is on the program's side.)
    EXPECT_TRUE(processUntil([this] { return !emulated->sendingFile() && TESSARAFTC_GetIsReady() == 1; }, 10000))
        << TESSARAFTC_GetNumBytesTransferred() << " of " << TESSARAFTC_GetFilesize();
}

INSTANTIATE_TEST_SUITE_P(Gauges, ZeltamoEndToEnd, ::testing::Values(5, 14),
                         [](const auto &info) { return info.param == 5 ? std::string("ZELTA") : std::string("ZELMO"); });

TEST(ZeltaEndToEnd, BScanFilesFromTheGaugeMenuIntoTheSurvey)
{
    emu::GaugeEmulator gauge;
    ASSERT_TRUE(gauge.open());
    auto family = std::make_unique<emu::ZeltamoFamily>(5);
    emu::ZeltamoFamily *zelta = family.get();
    gauge.setFamily(std::move(family));
    gauge.start();
    setenv(("TESSARA_COM" + std::to_string(kComPort)).c_str(), gauge.devicePath().c_str(), 1);
    ASSERT_EQ(APP_StartUp(), 0);
    auto popups = testsupport::InstallScriptedPopups();
    platform::PLATFORM_SetDialogHook(user);
    GAUGERECORDEXTRACT_SetWaitStep(0.05);
    APPSETTINGS_SetConnectionSettings(kComPort, 115200, 5);
    MAINMENU_Connect_UpdateMenuItemsByGaugeType(5);
    ghMainPanel->menuItem(23)->trigger();
    ASSERT_TRUE(processUntil([] { return PANELDATA_GetConnected() == CONNSTATE_CONNECTED; }));

    popups->answers.push_back(testsupport::PopupAnswer{1});
    ghMainPanel->menuItem(45)->trigger();  // B-scan files
    EXPECT_TRUE(processUntil([] { return SURVEYINSERT_GetIsReady() && SURVEYINSERT_GetIsQueueEmpty(); }));
    ASSERT_EQ(SURVEY_Get()->bscans.size(), 1u);
    const SurveyBScan &b = SURVEY_Get()->bscans[0];
    EXPECT_STREQ(b.name, "BSCAN-01");
    ASSERT_TRUE(b.points);
    EXPECT_EQ(b.points->size(), 40u);
    EXPECT_EQ(b.gaugeInfo.serialNumber, 50123u);
    EXPECT_EQ(zelta->readRequests(), std::vector<std::string>{"BSCAN-01.bsd"});

    platform::PLATFORM_SetDialogHook({});
    GAUGERECORDEXTRACT_SetWaitStep(0.5);
    APP_ShutDown();
    gauge.stop();
}
