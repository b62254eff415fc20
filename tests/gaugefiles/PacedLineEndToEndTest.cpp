// The whole program against gauges on slow and converted lines: frames that come in 5-byte pieces
// 4 ms apart (a converter or multiplexer on a subsea line), and bytes no faster than a 2400-baud
// line carries them. The gauge connects, its live readings and A-scans arrive, and its records
// come whole through the transfer panels.

#include "data/AppSettings.h"
#include "data/SurveyInsertThread.h"
#include "data/Surveys.h"
#include "gaugefiles/GaugeFileHooks.h"
#include "link/PanelData.h"
#include "mainwindow/AppMain.h"
#include "mainwindow/MainMenu.h"
#include "mainwindow/MainPanel.h"
#include "panels/MainPanelUI.h"
#include "platform/Dialogs.h"
#include "tests/emulator/GaugeEmulator.h"
#include "tests/emulator/families/NeritFamily.h"
#include "tests/emulator/families/ZelnorFamily.h"
#include "tests/emulator/families/ZeltamoFamily.h"
#include "tests/gaugefiles/TransferUser.h"
#include "tests/support/ScriptedPopups.h"
#include "tests/support/TestMain.h"

#include <gtest/gtest.h>

#include <QAction>

#include <cstdlib>
#include <string>

namespace {

constexpr int kComPort = 12;

using transferuser::processUntil;

class PacedLine : public ::testing::Test {
protected:
    // Starts the program with the gauge on a line paced as asked, and connects.
    void start(std::unique_ptr<emu::Family> family, int gaugeType, int baud)
    {
        ASSERT_TRUE(transferuser::plugIn(gauge, std::move(family), kComPort));
        ASSERT_EQ(APP_StartUp(), 0);
        popups = testsupport::InstallScriptedPopups();
        platform::PLATFORM_SetDialogHook(transferuser::user);
        ASSERT_TRUE(transferuser::connectThroughMenu(kComPort, baud, gaugeType, 20000));
        connectionStates.clear();
    }
    void TearDown() override
    {
        platform::PLATFORM_SetDialogHook({});
        APP_ShutDown();
        gauge.stop();
    }
    // Runs the transfer of every listed record, watching the connection state meanwhile.
    void transferRecords()
    {
        popups->answers.push_back(testsupport::PopupAnswer{1});
        ghMainPanel->menuItem(42)->trigger();
        ASSERT_TRUE(processUntil([this] {
            connectionStates.push_back(PANELDATA_GetConnected());
            return SURVEYINSERT_GetIsReady() && SURVEYINSERT_GetIsQueueEmpty();
        }));
    }
    std::vector<std::string> messages() const
    {
        std::vector<std::string> out;
        for (const auto &p : popups->seen)
            if (p.kind == "message") out.push_back(p.text);
        return out;
    }
    bool everConnectionState(int state) const
    {
        return std::find(connectionStates.begin(), connectionStates.end(), state) != connectionStates.end();
    }

    emu::GaugeEmulator gauge;
    std::shared_ptr<testsupport::ScriptedPopups> popups;
    std::vector<int> connectionStates;
};

} // namespace

// A ZELNOR gauge whose 729-byte statuses take 0.6 s in pieces connects, and a record transfer
// (466-byte headers, each waiting for its acknowledgement) brings every record whole.
TEST_F(PacedLine, ZelnorInPiecesConnectsAndTransfersEveryRecord)
{
    auto family = std::make_unique<emu::ZelnorFamily>(6);
    emu::ZelnorFamily *zelnor = family.get();
    gauge.pacePieces(5, 4.0);
    start(std::move(family), 6, 460800);
    const auto records = zelnor->records();
    transferRecords();
    EXPECT_TRUE(messages().empty()) << messages().front();
    ASSERT_EQ(SURVEY_GetNumberOfGroups(), static_cast<int>(records.size()));
    std::size_t points = 0;
    for (const auto &r : records) points += r.points.size();
    EXPECT_EQ(static_cast<std::size_t>(SURVEY_GetTotalMPointsInSurvey(SURVEY_Get())), points);
    EXPECT_EQ(zelnor->acknowledgements(), zelnor->streamMessagesSent());
    EXPECT_FALSE(everConnectionState(CONNSTATE_LOST));
}

// A NERIT-B gauge's statuses with a 320-sample A-scan (368 bytes, 0.3 s in pieces) all arrive.
TEST_F(PacedLine, NeritAScansInPiecesArrive)
{
    auto family = std::make_unique<emu::NeritFamily>(9);
    emu::NeritFamily *nerit = family.get();
    gauge.pacePieces(5, 4.0);
    start(std::move(family), 9, 115200);
    const int before = nerit->ascanStatusesSent();
    ASSERT_TRUE(processUntil([&] { return nerit->ascanStatusesSent() >= before + 5; }));
    EXPECT_TRUE(processUntil([] { return PANELDATA_Get(nullptr)->sMeasurement.nSamples == 320; }));
    EXPECT_EQ(PANELDATA_GetConnected(), CONNSTATE_CONNECTED);
}

// A ZELTA gauge on a 2400-baud line: each 2048-byte file block takes 8.5 s. The file arrives
// whole, and the link never counts as lost while a block is on its way.
TEST_F(PacedLine, ZeltaFileBlocksAt2400BaudArriveWhole)
{
    auto family = std::make_unique<emu::ZeltamoFamily>(5);
    emu::ZeltamoFamily *zelta = family.get();
    zelta->setRecordFiles({zelta->recordFiles()[1]});  // LINE-02: two blocks
    gauge.paceLine(2400);
    start(std::move(family), 5, 2400);
    transferRecords();
    EXPECT_TRUE(messages().empty()) << messages().front();
    ASSERT_EQ(SURVEY_GetNumberOfGroups(), 1);
    EXPECT_STREQ(SURVEY_Get()->groups[0].name, "LINE-02");
    EXPECT_EQ(SURVEY_Get()->groups[0].mpoints->size(), 3u);
    EXPECT_EQ(zelta->refusals(), 0);
    EXPECT_FALSE(everConnectionState(CONNSTATE_LOST));
}
