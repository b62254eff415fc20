// The file-based gauges end to end: the program's own start-up, an emulated ZELTA or ZELMO gauge
// on a pseudo-terminal, its record list (and ZELTA B-scan list) opened from the Gauge menu, each
// ticked file copied block by block into the data folder and imported into the survey; and a
// gauge that misbehaves: falls silent in the middle of a file, sends a duplicate or a first block
// that does not start its file, lists names that cannot be asked for, or keeps sending after an
// abort; and a connection closed in the middle of a file. Whatever happened, the next transfer
// gets every file whole.

#include "data/AppSettings.h"
#include "data/SurveyFile.h"
#include "data/SurveyInsertThread.h"
#include "data/Surveys.h"
#include "gaugefiles/GaugeFileHooks.h"
#include "gaugefiles/GaugeRecordExtract.h"
#include "link/Connection.h"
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

#include <algorithm>
#include <cstdio>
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
        // A transfer that went wrong is told by what the gauge received and by the program's log.
        if (HasFailure()) {
            for (const std::string &m : messages()) std::fprintf(stderr, "message: %s\n", m.c_str());
            for (const emu::Frame &f : gauge.received()) {
                std::fprintf(stderr, "gauge got %04X:", f.id);
                for (std::size_t i = 0; i < f.payload.size() && i < 24; ++i) std::fprintf(stderr, " %02X", f.payload[i]);
                std::fprintf(stderr, "\n");
            }
            std::fprintf(stderr, "--- program log ---\n%s--- end of log ---\n",
                         testsupport::ReadFile(testsupport::AppDataFolder() + "/logfile.txt").c_str());
        }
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
    std::string ext() const { return GetParam() == 5 ? ".dld" : ".dlr"; }
    // The messages the user saw, in order.
    std::vector<std::string> messages() const
    {
        std::vector<std::string> out;
        for (const auto &p : popups->seen)
            if (p.kind == "message") out.push_back(p.text);
        return out;
    }
    // Status of the last file data acknowledgement the gauge received.
    int lastAckStatus() const
    {
        int status = -1;
        for (const emu::Frame &f : gauge.received())
            if ((f.id == 0x8401 || f.id == 0x8501) && f.payload.size() > 12) status = f.payload[12];
        return status;
    }
    // A transfer of every listed file, to its end.
    void transferAll()
    {
        answerConfirmations(1);
        ghMainPanel->menuItem(42)->trigger();
        ASSERT_TRUE(processUntil(settled));
    }
    // After a transfer that went wrong: the next one brings every file still on the gauge (files
    // that reached the survey may have been deleted there), whole, none refused.
    void nextTransferGetsEveryFile()
    {
        const auto files = emulated->recordFiles();
        ASSERT_FALSE(files.empty());
        int filePoints = 0;
        for (const auto &f : files) filePoints += f.points;
        const int groups = SURVEY_GetNumberOfGroups();
        const int points = SURVEY_GetTotalMPointsInSurvey(SURVEY_Get());
        const int refusals = emulated->refusals();
        popups->seen.clear();
        transferAll();
        EXPECT_EQ(SURVEY_GetNumberOfGroups(), groups + static_cast<int>(files.size()));
        EXPECT_EQ(SURVEY_GetTotalMPointsInSurvey(SURVEY_Get()), points + filePoints);
        EXPECT_EQ(emulated->refusals(), refusals);
        EXPECT_TRUE(messages().empty());
    }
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

// The gauge falls silent in the middle of a file: the watchdog tells the user, nothing is
// imported, and the read of that file ends, so when the gauge speaks again the next transfer
// gets every file (the first one's first block is not taken for the rest of the old read).
TEST_P(ZeltamoEndToEnd, AGaugeFallingSilentInTheMiddleOfAFileImportsNothing)
{
    emulated->setBlockData(600);
    emulated->goSilentAfterBlocks(3);  // the first file needs 7 blocks of 600 bytes
    emulated->giveUpUnansweredAfter(std::chrono::milliseconds(300));
    transferAll();
    EXPECT_EQ(messages(), std::vector<std::string>{"Failed to get the Record File(s) from the gauge!\rThe gauge did not respond."});
    EXPECT_EQ(SURVEY_GetNumberOfGroups(), 0);
    EXPECT_EQ(TESSARAFTC_GetIsFileTransferComplete(), 0);
    EXPECT_EQ(TESSARAFTC_GetIsReady(), 1);

    gauge.setSilent(false);
    ASSERT_TRUE(processUntil([] { return PANELDATA_GetConnected() == CONNSTATE_CONNECTED; }));
    nextTransferGetsEveryFile();
}

// A duplicated block ends its file (refused); the other file arrives, and the user is told
// which file did not.
TEST_P(ZeltamoEndToEnd, ADuplicatedBlockEndsThatFileAndTheRestStillArrives)
{
    emulated->setBlockData(1000);
    emulated->duplicateNextBlock();
    transferAll();
    EXPECT_EQ(emulated->refusals(), 1);
    // The refused file is not in the survey; the other arrived whole.
    ASSERT_EQ(SURVEY_GetNumberOfGroups(), 1);
    EXPECT_STREQ(SURVEY_Get()->groups[0].name, "LINE-01");
    EXPECT_EQ(messages(),
              std::vector<std::string>{"1 of the 2 Record Files did not arrive whole and are not in the survey:\rLINE-02"});
}

// The first block of a file that does not start at 0 is refused and ends that file at once: the
// batch goes on (no wait for the watchdog, nothing blamed on the gauge) and the other file
// arrives.
TEST_P(ZeltamoEndToEnd, AFirstBlockPastTheStartEndsThatFileAndTheBatchGoesOn)
{
    emulated->setBlockData(600);
    emulated->startNextFileAt(600);
    transferAll();
    EXPECT_EQ(emulated->refusals(), 1);
    EXPECT_EQ(emulated->readRequests(), (std::vector<std::string>{"LINE-02" + ext(), "LINE-01" + ext()}));
    ASSERT_EQ(SURVEY_GetNumberOfGroups(), 1);
    EXPECT_STREQ(SURVEY_Get()->groups[0].name, "LINE-01");
    EXPECT_EQ(messages(),
              std::vector<std::string>{"1 of the 2 Record Files did not arrive whole and are not in the survey:\rLINE-02"});
    nextTransferGetsEveryFile();
}

// Listed files whose names cannot be asked for (too long for the request, or nothing but dots)
// are left out with a message naming them; the others arrive at once.
TEST_P(ZeltamoEndToEnd, ListedNamesThatCannotBeAskedForAreSkippedAndNamed)
{
    auto files = emulated->recordFiles();
    const std::string longName = std::string(61, 'L');  // with ".dld" it fills the 65-byte field
    files.push_back({"..", 0, 1, 2, files[0].bytes, {}});
    if (GetParam() == 5) files.push_back({longName + ".dld", 0, 1, 2, files[0].bytes, {}});
    emulated->setRecordFiles(files);
    transferAll();
    EXPECT_EQ(emulated->readRequests(), (std::vector<std::string>{"LINE-02" + ext(), "LINE-01" + ext()}));
    EXPECT_EQ(SURVEY_GetNumberOfGroups(), 2);
    std::string expected = GetParam() == 5 ? "2 of the 4" : "1 of the 3";
    expected += " Record Files did not arrive whole and are not in the survey:\r.. (its name cannot be sent to the gauge)";
    if (GetParam() == 5) expected += "\r" + longName + " (its name cannot be sent to the gauge)";
    EXPECT_EQ(messages(), std::vector<std::string>{expected});
}

// A gauge that answers some files asked for with blocks of other files (names of the program's
// own files, or a path out of its folder), at the start, in the middle and at the end of the
// batch, and that serves one request at a time: each such block is refused and answered before
// the next file is asked for, so no request goes unheard and no file waits for the watchdog;
// every plain file reaches the survey, and the user is told which files did not arrive. The
// batch runs several times over: what goes out on the wire must not depend on timing.
TEST_P(ZeltamoEndToEnd, BlocksOfOtherFilesEndTheirRequestAndTheBatchGoesOn)
{
    const auto plain = emulated->recordFiles();
    ASSERT_EQ(plain.size(), 2u);
    const std::string settings = testsupport::ReadFile(appData("appdata.dat"));
    const auto other = [&](int n, const char *hostile) {
        emu::ZeltamoFile f = plain[0];
        f.name = "EVIL-" + std::to_string(n) + ext();
        f.blockName = hostile;
        return f;
    };
    // Listed oldest first: EVIL-1, LINE-02, EVIL-2, LINE-01, EVIL-3.
    std::vector<emu::ZeltamoFile> files = {other(1, "appdata.dat"), plain[1], other(2, "../logfile.txt"), plain[0],
                                           other(3, "materiallist.dat")};
    for (std::size_t i = 0; i < files.size(); ++i)
        files[i].fatDateTime = (static_cast<std::uint32_t>((2024 - 1980) << 9 | 5 << 5 | 1) << 16) + static_cast<std::uint32_t>(i) * 32;
    emulated->setRecordFiles(files);
    // The fixture's 2 s watchdog can fire on a loaded machine before a refused block is even
    // read; here the time taken shows whether any file waited for it.
    GaugeFileTimings t = GAUGEFILES_GetTimings();
    t.transferWatchdog = 10.0;
    GAUGEFILES_SetTimings(t);
    const std::uint16_t readId = GetParam() == 5 ? 0x8408 : 0x8508;
    const std::uint16_t ackId = GetParam() == 5 ? 0x8401 : 0x8501;
    for (int round = 1; round <= 3; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        popups->seen.clear();
        const std::size_t framesBefore = gauge.received().size();
        QElapsedTimer took;
        took.start();
        transferAll();
        EXPECT_LT(took.elapsed(), 9500) << "no file waited for the watchdog";
        EXPECT_TRUE(emulated->ignoredRequests().empty()) << emulated->ignoredRequests().front();
        EXPECT_EQ(emulated->refusals(), 3 * round);
        EXPECT_EQ(emulated->readRequests().size(), files.size() * static_cast<std::size_t>(round));
        // On the wire: every request after the first follows the answer to the last block the
        // gauge sent.
        const std::vector<emu::Frame> wire = gauge.received();
        std::vector<std::string> order;
        for (std::size_t i = framesBefore; i < wire.size(); ++i) {
            if (wire[i].id == readId) order.push_back("request");
            if (wire[i].id == ackId && wire[i].payload.size() > 12) order.push_back(wire[i].payload[12] == 1 ? "refusal" : "ack");
        }
        ASSERT_FALSE(order.empty());
        EXPECT_EQ(order.front(), "request");
        for (std::size_t i = 1; i < order.size(); ++i) {
            if (order[i] == "request") {
                EXPECT_NE(order[i - 1], "request") << "request " << i << " overtook an answer";
            }
        }
        EXPECT_EQ(std::count(order.begin(), order.end(), "refusal"), 3);
        ASSERT_EQ(SURVEY_GetNumberOfGroups(), 2 * round);
        for (const SurveyGroup &g : SURVEY_Get()->groups)
            EXPECT_TRUE(std::string(g.name) == "LINE-01" || std::string(g.name) == "LINE-02") << g.name;
        const std::vector<std::string> seen = messages();
        ASSERT_EQ(seen.size(), 1u);
        EXPECT_EQ(seen[0].rfind("3 of the 5 Record Files did not arrive whole", 0), 0u) << seen[0];
        for (int i = 1; i <= 3; ++i) EXPECT_NE(seen[0].find("EVIL-" + std::to_string(i)), std::string::npos) << seen[0];
        EXPECT_EQ(testsupport::ReadFile(appData("appdata.dat")), settings);
    }
}

TEST_P(ZeltamoEndToEnd, AnAbortInTheMiddleOfAFileImportsNothing)
{
    emulated->setBlockData(300);
    answerConfirmations(1);
    gAbortWhen = [this] { return emulated->blockAcks() >= 3; };
    ghMainPanel->menuItem(42)->trigger();
    ASSERT_TRUE(processUntil(settled));
    EXPECT_EQ(SURVEY_GetNumberOfGroups(), 0);
    // The ZELTA gauge is told to stop; the ZELMO message set has no abort, so that gauge is
    // stopped by the refusal of its next block. Either way no read is left open for the next
    // transfer. (Blocks are acknowledged on the link's own thread, so a loaded machine may see
    // the first file finish before the press lands: the check is on the program's side.)
    EXPECT_TRUE(processUntil([this] { return !emulated->sendingFile(); }, 10000));
    EXPECT_EQ(TESSARAFTC_GetIsReady(), 1) << TESSARAFTC_GetNumBytesTransferred() << " of " << TESSARAFTC_GetFilesize();
    gAbortWhen = nullptr;
    nextTransferGetsEveryFile();
}

// Abort just after the next file was asked for, while its first block is already on its way: that
// block opens no read, and the next transfer's first file is not refused.
TEST_P(ZeltamoEndToEnd, AnAbortJustAfterTheNextRequestLeavesNoReadOpen)
{
    emulated->setBlockData(300);
    emulated->holdFile("LINE-01" + ext());  // the second file asked for
    answerConfirmations(1);
    gAbortWhen = [this] { return emulated->readRequests().size() >= 2; };
    ghMainPanel->menuItem(42)->trigger();
    ASSERT_TRUE(processUntil(settled));
    gAbortWhen = nullptr;
    EXPECT_EQ(SURVEY_GetNumberOfGroups(), 0);
    if (GetParam() == 5) {
        EXPECT_TRUE(processUntil([this] { return emulated->aborts() == 1; }));
    }

    const int acks = emulated->acksReceived();
    emulated->releaseHeldFile();
    ASSERT_TRUE(processUntil([&] { return emulated->acksReceived() > acks; }));
    EXPECT_EQ(lastAckStatus(), 1);  // refused
    EXPECT_EQ(TESSARAFTC_GetIsReady(), 1) << TESSARAFTC_GetNumBytesTransferred() << " of " << TESSARAFTC_GetFilesize();

    emulated->holdFile("");
    nextTransferGetsEveryFile();
}

// The connection closes in the middle of a file: the read ends with it; connected again, the next
// transfer gets every file.
TEST_P(ZeltamoEndToEnd, AConnectionClosedInTheMiddleOfAFileLeavesNoReadOpen)
{
    emulated->setBlockData(600);
    // The third block is lost with the line: the first file is part read when the port closes.
    emulated->goSilentAfterBlocks(2);
    emulated->giveUpUnansweredAfter(std::chrono::milliseconds(300));
    bool readEnded = false;
    platform::PLATFORM_SetDialogHook([&](QDialog &dlg) {
        if (dlg.objectName() != QStringLiteral("RecordTransfer")) return user(dlg);
        EXPECT_TRUE(processUntil([this] { return emulated->blocksSent() >= 3; }));
        EXPECT_EQ(TESSARAFTC_GetNumBytesTransferred(), 1200u);
        ghMainPanel->menuItem(25)->trigger();  // disconnect
        EXPECT_TRUE(processUntil([] { return Connection_GetIsConnected() == 0; }));
        readEnded = TESSARAFTC_GetIsReady() == 1 && TESSARAFTC_GetIsReadRequested() == 0;
        return user(dlg);  // the watchdog closes the panel
    });
    transferAll();
    EXPECT_TRUE(readEnded);
    EXPECT_EQ(SURVEY_GetNumberOfGroups(), 0);

    platform::PLATFORM_SetDialogHook(user);
    gauge.setSilent(false);
    ghMainPanel->menuItem(23)->trigger();
    ASSERT_TRUE(processUntil([] { return PANELDATA_GetConnected() == CONNSTATE_CONNECTED; }));
    nextTransferGetsEveryFile();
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
