// A ZELNOR gauge in the emulator on a pseudo-terminal against the whole link: live statuses, a
// file list, a record streamed into the survey through the insert thread with every message
// acknowledged, the old status of out-of-date firmware, and a gauge falling silent mid-stream.

#include "data/AppSettings.h"
#include "data/SurveyInsertThread.h"
#include "data/Surveys.h"
#include "data/TextStrings.h"
#include "data/TsrError.h"
#include "link/Connection.h"
#include "link/PanelData.h"
#include "link/RxMessageHandler.h"
#include "link/SendToGauge.h"
#include "link/SerialComsThread.h"
#include "link/TransferQueues.h"
#include "link/TxCommandControl.h"
#include "link/families/RegisterFamily_ZELNOR.h"
#include "tests/emulator/GaugeEmulator.h"
#include "tests/emulator/families/ZelnorFamily.h"
#include "tests/link/LinkTestUtil.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

using namespace std::chrono_literals;

namespace {

// The port number only names the TESSARA_COM<n> variable that points at the emulator's device, and
// it is used in the connection settings.
constexpr int kComPort = 43;

// Atomic because the test advances it while the link may read it through the clock hook from
// another thread.
std::atomic<double> gNow{5000.0};
double fakeClock() { return gNow.load(); }

class ZelnorConnection : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(emulator.open());
        auto family = std::make_unique<emu::ZelnorFamily>(GAUGE_TYPE_ZEL_ORBI);
        // A raw observer kept before ownership of the family moves into the emulator; it stays
        // valid until the emulator is stopped.
        gauge = family.get();
        gauge->setStatusInterval(20ms);
        emulator.setFamily(std::move(family));
        emulator.start();
        setenv(("TESSARA_COM" + std::to_string(kComPort)).c_str(), emulator.devicePath().c_str(), 1);

        // The settings are saved before Init so that TearDown can restore them for the next test.
        saved = gAppSettings;
        ASSERT_EQ(APPSETTINGS_Init(), 0);
        APPSETTINGS_SetConnectionSettings(kComPort, 115200, GAUGE_TYPE_ZEL_ORBI);
        ASSERT_EQ(ZELNOR_RegisterFamily(), TSR_ERR_NONE);
        gNow = 5000.0;
        SERIALCOMSTHREAD_SetClock(fakeClock);
        ASSERT_EQ(UIUpdateTSQ_Create(), TSR_ERR_NONE);
        // The counters outlive connections: no transfer of an earlier test may end in this one.
        RXMSGHANDLER_RecordTransfer_Start();
        RXMSGHANDLER_RecordTransfer_Ended();
        ASSERT_EQ(RecXferEventTSQ_Create([] {}), TSR_ERR_NONE);
        // No callback: the tests read file lists from the queue directly.
        ASSERT_EQ(FileListTransferTSQ_Create({}), TSR_ERR_NONE);
        // 5920 is the sound velocity in m/s behind the 10 mm thickness expected below.
        PANELDATA_Init(UNITS_METRIC, 5920);
        SurveyInfo info{};
        SURVEY_SurveyCreate(&info);
        ASSERT_EQ(SURVEYINSERT_Init(), TSR_ERR_NONE);
    }
    void TearDown() override
    {
        // Disconnects only if a test left the link open, then pumps events until the link reports
        // it closed, before the queues it writes to are discarded.
        if (Connection_GetIsConnected()) {
            Connection_DisconnectFromGauge();
            linktest::ProcessUntil([] { return !Connection_GetIsConnected(); });
        }
        linktest::ProcessPending();
        SURVEYINSERT_Destroy();
        SURVEY_SurveyDestroy();
        FileListTransferTSQ_Discard();
        RecXferEventTSQ_Discard();
        UIUpdateTSQ_Discard();
        SERIALCOMSTHREAD_SetClock(nullptr);
        // Unregisters the decoders and encoders for both ZELNOR types so the next test registers
        // them afresh.
        for (std::int32_t t : {GAUGE_TYPE_ZEL_ORBI, GAUGE_TYPE_ZEL_QUAT}) {
            RXMSGHANDLER_RegisterDecoder(t, nullptr);
            SENDTOGAUGE_RegisterEncoders(t, nullptr);
        }
        PANELDATA_SetConnected(CONNSTATE_DISCONNECTED);
        gAppSettings = saved;
        emulator.stop();
    }

    // What the connect menu command does.
    void connect()
    {
        APPSETTINGS_SetGaugeOptions(GAUGE_TYPE_ZEL_ORBI, &gAppSettings.ulGaugeOptions);
        ASSERT_EQ(Connection_ConnectToGauge(&gAppSettings.sConnection), TSR_ERR_NONE);
        PANELDATA_SetConnected(CONNSTATE_PORT_OPEN);
        // The test marks the port open itself, then waits for the connection state to become
        // CONNECTED.
        ASSERT_TRUE(linktest::ProcessUntil([] { return PANELDATA_GetConnected() == CONNSTATE_CONNECTED; }));
    }
    void disconnect()
    {
        ASSERT_EQ(Connection_DisconnectFromGauge(), TSR_ERR_NONE);
        ASSERT_TRUE(linktest::ProcessUntil([] { return !Connection_GetIsConnected(); }));
    }

    // The transfer panel's part: wait for the insert thread, announce, ask for the file.
    void requestRecord(const char *name)
    {
        // The order matters: the insert thread must be ready and told a record has started, and
        // the counters started, before the file is requested, so the first header is counted.
        ASSERT_TRUE(SURVEYINSERT_WaitUntilReady(5.0));
        ASSERT_EQ(SURVEYINSERT_WriteTransferMessage(SURVEYINSERT_MSG_RECORD_STARTED), TSR_ERR_NONE);
        RXMSGHANDLER_RecordTransfer_Start();
        ASSERT_EQ(SENDTOGAUGE_GetRecordFile(name), TSR_ERR_NONE);
    }
    void endTransfer()
    {
        ASSERT_EQ(SURVEYINSERT_WriteTransferMessage(SURVEYINSERT_MSG_RECORD_STOPPED), TSR_ERR_NONE);
        // Waiting after RECORD_STOPPED ensures the survey holds everything that arrived before it
        // is inspected.
        ASSERT_TRUE(SURVEYINSERT_WaitUntilReady(5.0));
    }

    // Record-transfer events as the panel's callback would read them.
    std::vector<RecXferEvent> eventsSeen;
    void readEvents()
    {
        RecXferEvent e;
        while (RecXferEventTSQ_ReadMessage(&e) == TSR_ERR_NONE) eventsSeen.push_back(e);
    }
    bool sawEvent(std::int32_t type)
    {
        // Events pile up in eventsSeen, so once seen an event keeps returning true until the
        // vector is cleared.
        readEvents();
        for (const RecXferEvent &s : eventsSeen)
            if (s.eType == type) return true;
        return false;
    }
    std::size_t acksAtGauge() const
    {
        std::size_t n = 0;
        for (const emu::Frame &f : emulator.received())
            if (f.id == 0x8201 && f.payload == std::vector<std::uint8_t>{'A', 0, 0}) ++n;
        return n;
    }

    emu::GaugeEmulator emulator;
    emu::ZelnorFamily *gauge = nullptr;
    AppSettings saved{};
};

} // namespace

TEST_F(ZelnorConnection, StatusListAndOneRecordIntoTheSurvey)
{
    gauge->setProbeCode("X-10");
    gauge->setSerialNumber(60777);
    connect();
    // Waits until a status carrying the set serial number has been applied to the panel data.
    ASSERT_TRUE(linktest::ProcessUntil([] { return PANELDATA_Get(nullptr)->sGaugeInfo.serialNumber == 60777; }));
    const PanelData *live = PANELDATA_Get(nullptr);
    EXPECT_EQ(live->sGaugeInfo.gaugeType, GAUGE_TYPE_ZEL_ORBI);
    EXPECT_EQ(live->sProbe.eProbeType, PROBE_TYPE_PX10);
    EXPECT_STREQ(live->sMeasurement.probeCode, "PX-10");
    EXPECT_EQ(live->sMeasurement.nSamples, 640);
    // 10 mm expressed in thousandths.
    EXPECT_EQ(live->sThicknessValue.lThkx1000, 10000) << "10 mm at 5920 m/s";

    // The record list dialog asks; the list comes whole through the file-list queue.
    ASSERT_EQ(SENDTOGAUGE_GetRecordList(), TSR_ERR_NONE);
    FileListTransferMessage list;
    bool arrived = false;
    ASSERT_TRUE(linktest::ProcessUntil([&] {
        // Latched so that a list read on one poll is not lost when a later poll finds the queue
        // empty.
        return arrived = arrived || FileListTransferTSQ_ReadMessage(&list) == TSR_ERR_NONE;
    }));
    EXPECT_EQ(list.eListKind, FILELIST_RECORD_FILES);
    ASSERT_EQ(list.hList->size(), 2u);
    EXPECT_STREQ((*list.hList)[0].acFileName, "LINE-01");
    EXPECT_EQ((*list.hList)[0].lPoints, 5);
    EXPECT_STREQ((*list.hList)[1].acFileName, "GRID-01");
    ASSERT_TRUE(linktest::ProcessUntil([&] { return !gauge->streaming(); })) << "the list was acknowledged";

    // One record: header, user fields and five points, each acknowledged before the next.
    const std::size_t acksBefore = acksAtGauge();
    const int streamedBefore = gauge->streamMessagesSent();
    requestRecord("LINE-01");
    // A longer wait, 10000, than the default, for the whole streamed record.
    ASSERT_TRUE(linktest::ProcessUntil([&] { return sawEvent(RECXFER_ENDED); }, 10000));
    endTransfer();
    EXPECT_EQ(gauge->streamMessagesSent() - streamedBefore, 7);
    // Exactly one acknowledgement reached the gauge for each streamed message.
    EXPECT_EQ(acksAtGauge() - acksBefore, 7u);

    const Survey *s = SURVEY_Get();
    ASSERT_EQ(s->groups.size(), 1u);
    const SurveyGroup &g = s->groups[0];
    EXPECT_STREQ(g.name, "LINE-01");
    EXPECT_STREQ(g.title, "Tank 3 shell");
    EXPECT_EQ(g.gaugeInfo.gaugeType, GAUGE_TYPE_ZEL_ORBI);
    ASSERT_EQ(g.userFields->size(), 2u);
    EXPECT_STREQ((*g.userFields)[1].value, "Epoxy");
    ASSERT_EQ(g.mpoints->size(), 5u);
    EXPECT_STREQ((*g.mpoints)[1].name, "P2");
    EXPECT_STREQ((*g.mpoints)[1].notes, "Pitting, \rCoating");
    EXPECT_EQ((*g.mpoints)[4].measurement.echoTime, 3378 + 100);
    const auto ended = std::find_if(eventsSeen.begin(), eventsSeen.end(),
                                    [](const RecXferEvent &e) { return e.eType == RECXFER_ENDED; });
    ASSERT_NE(ended, eventsSeen.end());
    EXPECT_EQ(ended->lHeaderCount, 1);
    EXPECT_EQ(ended->lPointCount, 5);
    // No message of the record was counted as lost.
    EXPECT_EQ(ended->lLostCount, 0);
}

TEST_F(ZelnorConnection, OldFirmwareIsFlaggedForItsConnectionOnly)
{
    gauge->setOldStatus(true);
    connect();
    ASSERT_TRUE(linktest::ProcessUntil([] {
        return (PANELDATA_Get(nullptr)->sGaugeInfo.flags & GAUGEINFO_FLAG_FIRMWARE_UPDATE) != 0;
    }));
    disconnect();

    // The gauge got its new firmware.
    gauge->setOldStatus(false);
    connect();
    // Waits for a status from the second connection before checking that the flag did not carry
    // over.
    ASSERT_TRUE(linktest::ProcessUntil([] { return PANELDATA_Get(nullptr)->sMeasurement.nSamples == 640; }));
    EXPECT_EQ(PANELDATA_Get(nullptr)->sGaugeInfo.flags & GAUGEINFO_FLAG_FIRMWARE_UPDATE, 0u);
}

TEST_F(ZelnorConnection, GaugeFallingSilentMidStreamLeavesTheSurveyWhole)
{
    connect();
    requestRecord("LINE-01");
    ASSERT_TRUE(linktest::ProcessUntil([&] { return sawEvent(RECXFER_ENDED); }, 10000));
    endTransfer();
    eventsSeen.clear();

    // The header and two points, then nothing.
    gauge->goSilentAfterStreamMessages(3);
    requestRecord("GRID-01");
    ASSERT_TRUE(linktest::ProcessUntil([&] {
        readEvents();
        return std::any_of(eventsSeen.begin(), eventsSeen.end(), [](const RecXferEvent &e) {
            return e.eType == RECXFER_ADDED_MPOINT && e.lPointCount == 2;
        });
    }));
    std::this_thread::sleep_for(50ms);  // no status will come to end the transfer
    EXPECT_FALSE(sawEvent(RECXFER_ENDED));
    // The transfer is still receiving, since nothing has ended it.
    EXPECT_EQ(RXMSGHANDLER_RecordTransfer_GetState(), RECORD_TRANSFER_RECEIVING);

    // 5 s without a frame: the link shows lost; the panel's watchdog gives up and stops.
    gNow = gNow + 6.0;
    ASSERT_TRUE(linktest::ProcessUntil([] { return PANELDATA_GetConnected() == CONNSTATE_LOST; }));
    endTransfer();
    const Survey *s = SURVEY_Get();
    ASSERT_EQ(s->groups.size(), 2u);
    // Group order in the survey is not relied on; the groups are told apart by record type.
    const SurveyGroup &line = s->groups[0].recordType == RECORD_TYPE_LINEAR ? s->groups[0] : s->groups[1];
    const SurveyGroup &grid = s->groups[0].recordType == RECORD_TYPE_LINEAR ? s->groups[1] : s->groups[0];
    EXPECT_STREQ(line.name, "LINE-01");
    EXPECT_EQ(line.mpoints->size(), 5u) << "the record before is untouched";
    EXPECT_STREQ(grid.name, "GRID-01");
    EXPECT_EQ(grid.mpoints->size(), 2u) << "what arrived is kept";
}

TEST_F(ZelnorConnection, BScanTransferDeleteAndAbort)
{
    connect();
    ASSERT_TRUE(SURVEYINSERT_WaitUntilReady(5.0));
    ASSERT_EQ(SURVEYINSERT_WriteTransferMessage(SURVEYINSERT_MSG_BSCAN_STARTED), TSR_ERR_NONE);
    // Counters are started before the request, as in requestRecord.
    RXMSGHANDLER_RecordTransfer_Start();
    const std::size_t acksBefore = acksAtGauge();
    ASSERT_EQ(SENDTOGAUGE_GetBScanFile("BSCAN-01"), TSR_ERR_NONE);
    ASSERT_TRUE(linktest::ProcessUntil([&] { return sawEvent(RECXFER_ENDED); }, 10000));
    ASSERT_EQ(SURVEYINSERT_WriteTransferMessage(SURVEYINSERT_MSG_BSCAN_STOPPED), TSR_ERR_NONE);
    ASSERT_TRUE(SURVEYINSERT_WaitUntilReady(5.0));
    EXPECT_EQ(acksAtGauge() - acksBefore, 4u) << "the header and three messages of 10 points";
    ASSERT_EQ(SURVEY_Get()->bscans.size(), 1u);
    EXPECT_STREQ(SURVEY_Get()->bscans[0].name, "BSCAN-01");
    EXPECT_EQ(SURVEY_Get()->bscans[0].points->size(), 30u);

    // A delete waits for the gauge's answer, which the decoder hands to the pacing.
    eventsSeen.clear();
    ASSERT_EQ(SENDTOGAUGE_DeleteBScanFile("BSCAN-01"), TSR_ERR_NONE);
    ASSERT_TRUE(linktest::ProcessUntil([&] { return sawEvent(RECXFER_COMMAND_ACKED); }));
    EXPECT_TRUE(gauge->bscans().empty());

    // An abort stops the stream at once and the gauge goes back to its statuses.
    const int streamed = gauge->streamMessagesSent();
    requestRecord("LINE-01");
    ASSERT_EQ(SENDTOGAUGE_AbortRecordTransfer(), TSR_ERR_NONE);
    ASSERT_TRUE(linktest::ProcessUntil([&] { return gauge->aborts() == 1; }));
    const std::int32_t count = PANELDATA_Get(nullptr)->lMessageCount;
    // More than two new messages after the abort show that statuses are flowing again.
    ASSERT_TRUE(linktest::ProcessUntil([&] { return PANELDATA_Get(nullptr)->lMessageCount > count + 2; }));
    EXPECT_FALSE(gauge->streaming());
    // At most one stream message went out between the request and the abort.
    EXPECT_LE(gauge->streamMessagesSent() - streamed, 1);
    endTransfer();
}
