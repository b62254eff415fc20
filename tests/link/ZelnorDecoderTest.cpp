// The ZELNOR decoder fed with byte vectors: what each message turns into (live data, file lists,
// survey objects, progress events, acknowledgements) and how bad frames are refused without
// disturbing what is already held.

#include "link/families/UIMessageHandler_ZELNOR.h"

#include "data/AppLog.h"
#include "data/AppSettings.h"
#include "data/SurveyInsertThread.h"
#include "data/Surveys.h"
#include "data/TextStrings.h"
#include "data/TsrError.h"
#include "link/ConnectionQueues.h"
#include "link/PanelData.h"
#include "link/RxMessageHandler.h"
#include "link/SendToGauge.h"
#include "link/TransferQueues.h"
#include "link/TxCommandControl.h"
#include "link/families/RegisterFamily_ZELNOR.h"
#include "link/families/convert_ZELNOR.h"
#include "platform/CalTime.h"
#include "tests/link/LinkTestUtil.h"
#include "tests/link/ZelnorTestFrames.h"
#include "tests/support/TestMain.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

using namespace zelnortest;

namespace {

// Every time the gauge sends (file lists, record headers and points, B-scan headers) is expected
// back as the received value plus this offset. For example, 789000000 becomes 3944673600, which
// still fits in 32 bits.
constexpr std::uint32_t kGaugeEpoch = 3155673600u;  // 2000-01-01 in seconds from 1900

// Guards gSent. Every access in this file takes it, and captureSend locks it too, so no helper may
// hold it while the command queue sends.
std::mutex gSentMutex;
// Every frame handed to captureSend, in send order. SetUp clears it, and sent() swaps it out so
// each call returns only frames sent since the last call.
std::vector<Bytes> gSent;

// Installed with COMMANDCTRL_SetSender in place of a real port. It copies the length bytes into a
// new vector under the lock and always returns 0.
int captureSend(const std::uint8_t *frame, std::uint16_t length)
{
    std::lock_guard lock(gSentMutex);
    gSent.emplace_back(frame, frame + length);
    return 0;
}

// A RecXferEvent reduced to the four counters the expectations compare. The defaulted equality
// lets whole vectors of events be compared with one EXPECT_EQ.
struct Event {
    std::int32_t type, headers, points, lost;
    bool operator==(const Event &) const = default;
};

// Lets gtest print a mismatched event as {type,headers,points,lost} rather than as raw bytes.
std::ostream &operator<<(std::ostream &os, const Event &e)
{
    return os << "{" << e.type << "," << e.headers << "," << e.points << "," << e.lost << "}";
}

// The frame each acknowledged gauge message is expected to produce. Tests compare sent() against
// copies of it, one per acknowledged message.
const Bytes kAck = frame(0x8201, {'A', 0, 0});

// Builds the same settings, queues, survey and insert thread for every test and takes them down
// afterwards. The helpers feed frames into UIMH_ZELNOR_ProcessRxMessage and read back what came
// out of the command, event and file-list queues.
class ZelnorDecoder : public ::testing::Test {
protected:
    // The settings are copied before anything changes them so TearDown can restore them. The
    // family is registered and command control created before the capturing sender is installed.
    // The empty Start/Ended pair and the final events() leave the event queue holding nothing from
    // SetUp.
    void SetUp() override
    {
        saved = gAppSettings;
        // An ASSERT here only ends SetUp; gtest then skips the test body and still runs TearDown.
        ASSERT_EQ(APPSETTINGS_Init(), 0);
        APPSETTINGS_SetConnectionSettings(3, 115200, GAUGE_TYPE_ZEL_QUAT);
        APPSETTINGS_SetGaugeOptions(GAUGE_TYPE_ZEL_QUAT, &gAppSettings.ulGaugeOptions);
        ASSERT_EQ(ZELNOR_RegisterFamily(), TSR_ERR_NONE);
        ASSERT_EQ(COMMANDCTRL_Create(GAUGE_TYPE_ZEL_QUAT), TSR_ERR_NONE);
        COMMANDCTRL_SetSender(captureSend);
        {
            std::lock_guard lock(gSentMutex);
            gSent.clear();
        }
        ASSERT_EQ(UIUpdateTSQ_Create(), TSR_ERR_NONE);
        // Metric units and velocity 5920 are the panel defaults.
        // StatusReachesPanelDataFieldByField expects 5920 back, and the record point times below
        // are chosen for 5920 m/s.
        PANELDATA_Init(UNITS_METRIC, 5920);
        PANELDATA_SetConnected(CONNSTATE_PORT_OPEN);  // statuses are taken live
        ASSERT_EQ(RecXferEventTSQ_Create([] {}), TSR_ERR_NONE);
        ASSERT_EQ(FileListTransferTSQ_Create({}), TSR_ERR_NONE);
        SurveyInfo info{};
        SURVEY_SurveyCreate(&info);
        ASSERT_EQ(SURVEYINSERT_Init(), TSR_ERR_NONE);
        RXMSGHANDLER_RecordTransfer_Start();
        RXMSGHANDLER_RecordTransfer_Ended();
        // Drains whatever the empty transfer above put on the event queue.
        events();
    }
    // Takes things down roughly in the reverse order of SetUp. The simulated full queue is
    // switched off first, so a test that stopped midway leaves no refusal behind for the insert
    // thread.
    void TearDown() override
    {
        SURVEYINSERT_SimulateFullQueue(false);
        SURVEYINSERT_Destroy();
        SURVEY_SurveyDestroy();
        FileListTransferTSQ_Discard();
        RecXferEventTSQ_Discard();
        // Runs work still pending for the main thread before the panel and the command control are
        // taken down.
        linktest::ProcessPending();
        PANELDATA_SetConnected(CONNSTATE_DISCONNECTED);
        UIUpdateTSQ_Discard();
        COMMANDCTRL_Discard();
        COMMANDCTRL_SetSender(nullptr);
        // Clears the decoder and encoders for both gauge types the expectations touch, so no later
        // test finds this family still registered.
        for (std::int32_t t : {GAUGE_TYPE_ZEL_ORBI, GAUGE_TYPE_ZEL_QUAT}) {
            RXMSGHANDLER_RegisterDecoder(t, nullptr);
            SENDTOGAUGE_RegisterEncoders(t, nullptr);
        }
        // Restores the settings copied in SetUp, undoing the connection and gauge options set
        // there.
        gAppSettings = saved;
    }

    // One received message; sequence 0 begins a new connection.
    void feed(const Bytes &bytes)
    {
        // RxMessage owns its frame through a unique_ptr, so the bytes are copied into a new buffer
        // rather than pointing into the caller's vector.
        RxMessage m;
        m.pucFrame = std::make_unique<std::uint8_t[]>(bytes.size());
        std::memcpy(m.pucFrame.get(), bytes.data(), bytes.size());
        m.lLength = static_cast<std::int32_t>(bytes.size());
        // Post-increment: the first feed of a test, or the first after newConnection(), gets
        // sequence 0 and so begins a connection.
        m.lSequence = sequence++;
        UIMH_ZELNOR_ProcessRxMessage(&m, GAUGE_TYPE_ZEL_QUAT);
    }
    void newConnection() { sequence = 0; }

    // What the command queue sends, one pacing step after another.
    static std::vector<Bytes> sent()
    {
        // Runs up to 64 pacing steps and stops at the first step that sends nothing, so a queue
        // that keeps sending cannot hang the test. The lock is released around
        // COMMANDCTRL_UpdateAndSend because captureSend takes the same non-recursive mutex.
        for (int i = 0; i < 64; ++i) {
            std::size_t before;
            {
                std::lock_guard lock(gSentMutex);
                before = gSent.size();
            }
            COMMANDCTRL_UpdateAndSend();
            std::lock_guard lock(gSentMutex);
            if (gSent.size() == before) break;
        }
        std::lock_guard lock(gSentMutex);
        std::vector<Bytes> out;
        // Swapping hands back the frames and leaves gSent empty. Calling sent() and ignoring the
        // result therefore just discards earlier acknowledgements.
        out.swap(gSent);
        return out;
    }
    // Reads the event queue until it reports no message. RECXFER_COMMAND_QUEUE_EMPTY events are
    // dropped, so the expected lists hold only transfer events, and calling events() without using
    // the result empties the queue.
    static std::vector<Event> events()
    {
        std::vector<Event> out;
        RecXferEvent e;
        while (RecXferEventTSQ_ReadMessage(&e) == TSR_ERR_NONE)
            if (e.eType != RECXFER_COMMAND_QUEUE_EMPTY)
                out.push_back({e.eType, e.lHeaderCount, e.lPointCount, e.lLostCount});
        return out;
    }
    // Processes pending main-thread work first, so anything queued from the decoded frames is
    // applied before PANELDATA_Get copies the panel.
    static PanelData panel()
    {
        linktest::ProcessPending();
        PanelData p;
        PANELDATA_Get(&p);
        return p;
    }
    // Drains the file-list queue, moving each message out so its list handle goes with it.
    static std::vector<FileListTransferMessage> lists()
    {
        std::vector<FileListTransferMessage> out;
        FileListTransferMessage m;
        while (FileListTransferTSQ_ReadMessage(&m) == TSR_ERR_NONE) out.push_back(std::move(m));
        return out;
    }
    // Runs a record or B-scan transfer as the transfer panel does around the decoder.
    void transfer(int started, const std::vector<Bytes> &messages)
    {
        // A previous transfer may still be inserting; starting a new one before that finishes
        // could mix the two.
        ASSERT_TRUE(SURVEYINSERT_WaitUntilReady(5.0));
        ASSERT_EQ(SURVEYINSERT_WriteTransferMessage(started), TSR_ERR_NONE);
        RXMSGHANDLER_RecordTransfer_Start();
        for (const Bytes &m : messages) feed(m);
        feed(Status{}.bytes());  // the gauge is back to its status stream
        // started + 1 is used as the stop message of the same kind; the record case matches
        // SURVEYINSERT_MSG_RECORD_STOPPED, which is written directly elsewhere here.
        ASSERT_EQ(SURVEYINSERT_WriteTransferMessage(started + 1), TSR_ERR_NONE);
        ASSERT_TRUE(SURVEYINSERT_WaitUntilReady(5.0));
    }
    // Returns the whole application log file, which tests search for an expected line.
    static std::string log() { return testsupport::ReadFile(APPLOG_GetFilenameIncPath()); }

    // The lSequence given to the next fed message. A new fixture is built for each test, so each
    // test starts at 0.
    std::int32_t sequence = 0;
    AppSettings saved{};
};

} // namespace

// Only an exact code maps to a probe type. A trailing space, lower case, a shortened code, the
// empty string and nullptr all give 0. "X-10" gives 10 while "PX-10" gives 0.
TEST(ZelnorProbeCodes, DisplayAndPartCodesGiveTheirTypeAndNothingElseDoes)
{
    struct Case {
        const char *code;
        std::int32_t type;
    };
    const Case cases[] = {
        {"PX-07", 7}, {"QN-07", 7}, {"PX-08", 8}, {"QN-08", 8}, {"PX-11", 11}, {"QN-11", 11},
        {"PX-09", 9}, {"QN-09", 9}, {"X-10", 10}, {"QN-10", 10}, {"PX-12", 12}, {"QN-12", 12},
        {"PX-02", 2}, {"QN-02", 2}, {"PX-03", 3}, {"QN-03", 3}, {"PX-04", 4}, {"QN-04", 4},
        {"PX-05", 5}, {"QN-05", 5}, {"PX-06", 6}, {"QN-06", 6},
        // Whole-text comparison only.
        {"PX-10", 0}, {"PX-01", 0}, {"QN-03 ", 0}, {"qn-03", 0}, {"QN-0", 0}, {"", 0}, {nullptr, 0},
    };
    // SCOPED_TRACE is given "(null)" for the nullptr case because streaming a null char pointer is
    // undefined.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.code ? c.code : "(null)");
        EXPECT_EQ(CONVERT_ZELFOR_ToTessaraProbeType(c.code), c.type);
    }
}

// Every field of a status frame is checked where it lands in PanelData, along with the probe it
// names and the absence of any acknowledgement.
TEST_F(ZelnorDecoder, StatusReachesPanelDataFieldByField)
{
    Status s;
    s.flags = 0x0D;  // imperial, valid, Layerpass
    // A default status goes first and takes sequence 0, so the checked status arrives as sequence
    // 1 on an open connection.
    feed(Status{}.bytes());
    feed(s.bytes());
    const PanelData p = panel();
    // SetUp left the panel at CONNSTATE_PORT_OPEN; a received status moves it to connected.
    EXPECT_EQ(p.eConnectionState, CONNSTATE_CONNECTED);
    EXPECT_EQ(p.usGaugeWord2, 0x1234);
    EXPECT_EQ(p.usGaugeWord1, 0xBEEF);
    EXPECT_EQ(p.sGaugeInfo.gaugeType, GAUGE_TYPE_ZEL_QUAT);
    EXPECT_EQ(p.sGaugeInfo.serialNumber, 0xC0FFEE01u);
    EXPECT_EQ(p.sGaugeInfo.gaugeId, 9);
    EXPECT_EQ(p.sGaugeInfo.firmwareVersion, 0x0315);
    EXPECT_EQ(p.sGaugeInfo.gaugeWords[0], 11);
    EXPECT_EQ(p.sGaugeInfo.gaugeWords[2], 33);
    EXPECT_EQ(p.sGaugeInfo.battery, 180);
    EXPECT_EQ(p.sGaugeInfo.flags, 0u);
    EXPECT_EQ(p.sStoredReadings, 321);
    EXPECT_EQ(p.lMessageCount, 1);
    const Measurement &m = p.sMeasurement;
    EXPECT_EQ(m.gaugeType, GAUGE_TYPE_ZEL_QUAT);
    EXPECT_STREQ(m.probeCode, "PX-03");
    EXPECT_EQ(m.mode, MEASURE_MODE_EE);
    EXPECT_EQ(m.resolution, RESOLUTION_HIGH);
    EXPECT_EQ(m.rectifyMode, RECTIFY_POSITIVE_HALF);
    EXPECT_EQ(m.timeBase, 25);
    EXPECT_EQ(m.velocity, 5920);
    EXPECT_EQ(m.units, UNITS_IMPERIAL);
    EXPECT_EQ(m.valid, MEASUREMENT_VALID);
    EXPECT_EQ(m.layerpassMode, LAYERPASS_ON);
    EXPECT_EQ(m.noReadingIndicator, 4);
    EXPECT_EQ(m.echoTime, 3378);
    EXPECT_EQ(m.markers[0], (EchoMarker{3378, 201}));
    EXPECT_EQ(m.markers[1], (EchoMarker{6756, 99}));
    EXPECT_EQ(m.redLineTime, 1500);
    EXPECT_EQ(m.gain, 33);
    EXPECT_EQ(m.ascanSpan, 25000);
    EXPECT_EQ(m.nSamples, 640);
    // All 640 A-scan samples are compared byte for byte with what the frame carried.
    EXPECT_EQ(Bytes(m.samples, m.samples + 640), s.samples);
    EXPECT_EQ(p.sProbe.eProbeType, PROBE_TYPE_PX03);
    EXPECT_EQ(p.sProbe.ulProbeFlags & PROBE_FLAG_PRESENT, PROBE_FLAG_PRESENT);
    EXPECT_TRUE(sent().empty()) << "statuses are not acknowledged";
}

// Each code is fed as its own status on one connection, so every case replaces the probe left by
// the one before.
TEST_F(ZelnorDecoder, StatusProbeCodeGivesTypeNameAndPresence)
{
    struct Case {
        const char *code;
        std::int32_t type;
        const char *shown;
    };
    const Case cases[] = {
        {"QN-03", PROBE_TYPE_PX03, "PX-03"},
        {"PX-12", PROBE_TYPE_PX12, "PX-12"},
        // The type found from the received code stays, though its name is not a code.
        {"X-10", PROBE_TYPE_PX10, "PX-10"},
        {"QN-10", PROBE_TYPE_PX10, "PX-10"},
        {"ZZ-99", PROBE_TYPE_NONE, "---"},
        {"QN-03XYZ", PROBE_TYPE_NONE, "---"},  // fills the field, no terminator
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.code);
        Status s;
        s.probe = c.code;
        feed(s.bytes());
        const PanelData p = panel();
        EXPECT_EQ(p.sProbe.eProbeType, c.type);
        EXPECT_STREQ(p.sMeasurement.probeCode, c.shown);
        // The present flag must follow the type: set for any recognised type, clear for
        // PROBE_TYPE_NONE.
        EXPECT_EQ((p.sProbe.ulProbeFlags & PROBE_FLAG_PRESENT) != 0, c.type != PROBE_TYPE_NONE);
    }
}

// Values outside their enums do not reject the status; each field falls back on its own.
TEST_F(ZelnorDecoder, OutOfRangeStatusValuesBecomeNone)
{
    Status s;
    s.gaugeType = 200;
    s.mode = 99;
    s.resolution = 7;
    s.rectify = 77;
    feed(s.bytes());
    const PanelData p = panel();
    EXPECT_EQ(p.sGaugeInfo.gaugeType, GAUGE_TYPE_NONE);
    EXPECT_EQ(p.sMeasurement.mode, MEASURE_MODE_NONE);
    // An unknown resolution falls back to RESOLUTION_LOW rather than to a NONE value.
    EXPECT_EQ(p.sMeasurement.resolution, RESOLUTION_LOW);
    EXPECT_EQ(p.sMeasurement.rectifyMode, RECTIFY_NONE);
    EXPECT_EQ(p.sMeasurement.echoTime, 3378) << "the rest of the status is taken";
}

// The older 0x0202 status sets the firmware-update flag. A later connection must start without
// that flag instead of carrying it over.
TEST_F(ZelnorDecoder, OldStatusAsksForFirmwareOnlyUntilTheNextConnection)
{
    feed(Status{}.bytes());
    emu::Payload old;
    // The payload is two zero words, gauge type byte 6, serial 777, gauge id 5 and 30 zero bytes.
    // Type 6 is expected back as GAUGE_TYPE_ZEL_ORBI.
    old.u16(0).u16(0).u8(6).u32(777).u8(5).raw(Bytes(30, 0));
    feed(frame(0x0202, old.bytes));
    PanelData p = panel();
    EXPECT_EQ(p.sGaugeInfo.flags & GAUGEINFO_FLAG_FIRMWARE_UPDATE, GAUGEINFO_FLAG_FIRMWARE_UPDATE);
    EXPECT_EQ(p.sGaugeInfo.gaugeType, GAUGE_TYPE_ZEL_ORBI);
    EXPECT_EQ(p.sGaugeInfo.serialNumber, 777u);
    EXPECT_EQ(p.sGaugeInfo.gaugeId, 5);
    EXPECT_EQ(p.sMeasurement.echoTime, 0) << "the old status clears the rest";

    // The gauge was updated and connects again: its statuses must not carry the old flag.
    newConnection();
    feed(Status{}.bytes());
    p = panel();
    EXPECT_EQ(p.sGaugeInfo.flags & GAUGEINFO_FLAG_FIRMWARE_UPDATE, 0u);
    EXPECT_EQ(p.sGaugeInfo.serialNumber, 0xC0FFEE01u);
}

// Each list frame is answered with kAck and becomes one FileListTransferMessage holding all its
// entries. The entries are {name, type, time, points}, plus a label for B-scans.
TEST_F(ZelnorDecoder, FileListsArriveWholeAndAreAcknowledged)
{
    feed(recordList({{"TANK-7", 2, 789000000, 50}, {"LINE-9", 9, 0, 3}}));
    feed(bscanList({{"BS-1", "Pipe run", 789000500, 120}}));
    EXPECT_EQ(sent(), (std::vector<Bytes>{kAck, kAck}));

    std::vector<FileListTransferMessage> got = lists();
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[0].eListKind, FILELIST_RECORD_FILES);
    ASSERT_EQ(got[0].hList->size(), 2u);
    const GaugeFileEntry &r0 = (*got[0].hList)[0];
    EXPECT_EQ(r0.eGaugeType, GAUGE_TYPE_ZEL_ORBI) << "both types list their files as type 6";
    EXPECT_STREQ(r0.acFileName, "TANK-7");
    // Type byte 2 gives RECORD_TYPE_GRID2D; the second entry's 9 gives RECORD_TYPE_NONE.
    EXPECT_EQ(r0.eRecordType, RECORD_TYPE_GRID2D);
    // 789000000 + 3155673600 = 3944673600, still within 32 bits.
    EXPECT_EQ(r0.ulTime, 789000000u + kGaugeEpoch);
    EXPECT_EQ(r0.lPoints, 50);
    EXPECT_EQ(r0.ucFlags, 0);
    const GaugeFileEntry &r1 = (*got[0].hList)[1];
    EXPECT_EQ(r1.eRecordType, RECORD_TYPE_NONE);
    // A time of 0 is taken as no stamp; the check allows five seconds between arrival and now.
    EXPECT_NEAR(static_cast<double>(r1.ulTime), static_cast<double>(platform::CALTIME_Now()), 5.0)
        << "no time stamp: the time of arrival";
    EXPECT_EQ(r1.ucFlags, GAUGEFILE_NO_TIME) << "and marked as undated, so the list shows no date";

    EXPECT_EQ(got[1].eListKind, FILELIST_BSCAN_FILES);
    ASSERT_EQ(got[1].hList->size(), 1u);
    const GaugeFileEntry &b0 = (*got[1].hList)[0];
    // B-scan list entries carry no gauge type.
    EXPECT_EQ(b0.eGaugeType, GAUGE_TYPE_NONE);
    EXPECT_STREQ(b0.acFileName, "BS-1");
    EXPECT_STREQ(b0.acLabel, "Pipe run");
    EXPECT_EQ(b0.ulTime, 789000500u + kGaugeEpoch);
    EXPECT_EQ(b0.lPoints, 120);
    EXPECT_EQ(b0.ucFlags, 0);

    // A name that fills its 30 bytes comes out whole and terminated.
    const std::string full(30, 'N');
    // A 30-character name has no room for a terminator in the frame, so the decoder must terminate
    // its copy itself.
    feed(recordList({{full, 1, 1, 1}}));
    got = lists();
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(std::string((*got[0].hList)[0].acFileName), full);
}

// The default header is Linear 10 x 5, so 50 points are announced before anything is added. The
// header, the user fields and both points are each acknowledged, and the counts rise in the events
// as each object reaches the survey.
TEST_F(ZelnorDecoder, RecordStreamBecomesSurveyObjectsWithProgressAndAnAckPerMessage)
{
    RecordHeader h;  // Linear, 10 x 5
    RecordPoint p1;
    p1.commentMask = 0x06;
    p1.refTime = 3378;  // 10.00 mm at 5920 m/s
    p1.minTime = 1689;
    RecordPoint p2;
    p2.name = "P2";
    p2.pointIndex = 5;
    p2.commentMask = 0x01;
    p2.radial = 3;
    p2.stamp = 0;
    // The second user field has field byte -2, checked below to come through signed.
    transfer(SURVEYINSERT_MSG_RECORD_STARTED,
             {h.bytes(), userFields({{1, "Plate", "A4"}, {-2, "Coat", "Epoxy"}}), p1.bytes(), p2.bytes()});

    EXPECT_EQ(sent(), std::vector<Bytes>(4, kAck)) << "header, user fields and each point";
    EXPECT_EQ(events(), (std::vector<Event>{{RECXFER_SET_NUM_MPOINTS, 0, 50, 0},
                                            {RECXFER_ADDED_HEADER, 1, 0, 0},
                                            {RECXFER_ADDED_MPOINT, 1, 1, 0},
                                            {RECXFER_ADDED_MPOINT, 1, 2, 0},
                                            {RECXFER_ENDED, 1, 2, 0}}));

    const Survey *s = SURVEY_Get();
    ASSERT_EQ(s->groups.size(), 1u);
    const SurveyGroup &g = s->groups[0];
    EXPECT_EQ(g.lSize, SURVEYGROUP_LSIZE);
    EXPECT_STREQ(g.name, "TANK-7");
    EXPECT_STREQ(g.title, "Tank seven");
    EXPECT_STREQ(g.extraText, "further text");
    EXPECT_STREQ(g.location, "North yard");
    EXPECT_STREQ(g.surveyor, "J. Doe");
    EXPECT_STREQ(g.gaugeComments[1], "Coating");
    EXPECT_STREQ(g.gaugeComments[7], "Last");
    EXPECT_EQ(g.units, UNITS_METRIC);
    EXPECT_EQ(g.recordType, RECORD_TYPE_LINEAR);
    EXPECT_EQ(g.gridType, GRID_RD_LD);
    EXPECT_EQ(g.dimension1, 10);
    EXPECT_EQ(g.dimension2, 5);
    EXPECT_EQ(g.createTime, 789000000u + kGaugeEpoch);
    EXPECT_EQ(g.logSource, LOG_SOURCE_GAUGE);
    EXPECT_EQ(g.protect, GROUP_UPLOADED);
    EXPECT_EQ(g.gaugeInfo.serialNumber, 4711u);
    EXPECT_EQ(g.gaugeInfo.gaugeId, 3);
    EXPECT_EQ(g.gaugeInfo.gaugeType, GAUGE_TYPE_ZEL_QUAT);

    ASSERT_TRUE(g.userFields);
    ASSERT_EQ(g.userFields->size(), 2u);
    EXPECT_EQ((*g.userFields)[1].fieldByte, -2);
    EXPECT_STREQ((*g.userFields)[1].name, "Coat");
    EXPECT_STREQ((*g.userFields)[1].value, "Epoxy");
    EXPECT_EQ((*g.userFields)[1].lSize, SURVEYUSERFIELD_LSIZE);

    ASSERT_TRUE(g.mpoints);
    ASSERT_EQ(g.mpoints->size(), 2u);
    const SurveyMPoint &a = (*g.mpoints)[0];
    EXPECT_STREQ(a.name, "P1");
    EXPECT_EQ(a.pointIndex, 4);
    EXPECT_EQ(a.axis1Index, 4) << "a Linear record's point takes its index as first axis";
    EXPECT_EQ(a.axis2Index, 2);
    EXPECT_EQ(a.mpointType, MPOINT_TYPE_NORMAL);
    EXPECT_EQ(a.commentMask, 0x06u);
    // Mask 0x06 selects two comments, and each is expected with a leading ", \r". Point b's mask
    // 0x01 is expected as "Pitting" with no separator.
    EXPECT_STREQ(a.notes, ", \rCoating, \rWeld");
    EXPECT_EQ(a.valueType, VALUE_TYPE_VALID);
    EXPECT_EQ(a.logSource, LOG_SOURCE_GAUGE);
    EXPECT_EQ(a.gaugeInfo.gaugeType, GAUGE_TYPE_ZEL_QUAT);
    const Measurement &m = a.measurement;
    EXPECT_EQ(m.valid, MEASUREMENT_VALID);
    EXPECT_EQ(m.units, UNITS_METRIC);
    EXPECT_EQ(m.gaugeType, GAUGE_TYPE_ZEL_QUAT);
    EXPECT_EQ(m.timeStamp, 789000100u + kGaugeEpoch);
    EXPECT_EQ(m.mode, MEASURE_MODE_SE);
    EXPECT_EQ(m.resolution, RESOLUTION_HIGH);
    EXPECT_EQ(m.timeBase, 10);
    EXPECT_EQ(m.layerpassMode, LAYERPASS_ON);
    EXPECT_EQ(m.velocity, 5920);
    EXPECT_STREQ(m.probeCode, "PX-07");
    EXPECT_EQ(m.tempComp, -5);
    EXPECT_EQ(m.markers[0], (EchoMarker{3378, 150}));
    // -1200 must come out negative, so the field is read as a signed value rather than
    // zero-extended.
    EXPECT_EQ(m.redLineTime, -1200) << "sign-extended";
    EXPECT_EQ(m.rectifyMode, RECTIFY_FULL_WAVE);
    EXPECT_EQ(m.gain, 40);
    EXPECT_EQ(m.ascanSpan, 10000);
    EXPECT_EQ(m.echoTime, 3378);
    // 3378 at 5920 m/s gives 10.0 mm, and minTime 1689 is half of that, giving 5.0.
    EXPECT_DOUBLE_EQ(m.refThickness, 10.0);
    EXPECT_DOUBLE_EQ(m.minThickness, 5.0);
    EXPECT_EQ(m.nSamples, 320);
    EXPECT_EQ(Bytes(m.samples, m.samples + 320), p1.samples);
    // The byte after the last copied sample is expected to be zero.
    EXPECT_EQ(m.samples[320], 0);

    const SurveyMPoint &b = (*g.mpoints)[1];
    EXPECT_STREQ(b.notes, "Pitting");
    EXPECT_EQ(b.mpointType, MPOINT_TYPE_RADIAL);
    EXPECT_EQ(b.radialIndex, 3);
    EXPECT_DOUBLE_EQ(b.measurement.refThickness, 0.0);
    // p2's stamp of 0 means no stamp, so its time stamp is the time of arrival, within five
    // seconds.
    EXPECT_NEAR(static_cast<double>(b.measurement.timeStamp), static_cast<double>(platform::CALTIME_Now()), 5.0);
}

// A comment that fills its 25 bytes keeps all 25 characters, in the record as in its points.
TEST_F(ZelnorDecoder, ACommentFillingItsFieldIsKeptWhole)
{
    // The comment fills the field exactly, with no terminator in the frame. Both the header
    // comment and the point notes must keep all 25 characters.
    const std::string full = "Weld seam heat zone B-12X";
    ASSERT_EQ(full.size(), 25u);
    RecordHeader h;
    h.comments[2] = full;
    RecordPoint p;
    p.commentMask = 0x04;
    transfer(SURVEYINSERT_MSG_RECORD_STARTED, {h.bytes(), p.bytes()});
    const Survey *s = SURVEY_Get();
    ASSERT_EQ(s->groups.size(), 1u);
    EXPECT_EQ(std::string(s->groups[0].gaugeComments[2]), full);
    ASSERT_EQ(s->groups[0].mpoints->size(), 1u);
    EXPECT_EQ(std::string((*s->groups[0].mpoints)[0].notes), ", \r" + full);
}

// Record type 2 and units 1 are a grid record in imperial units. A negative first dimension
// announces 0 points instead of a negative count, and the point still decodes.
TEST_F(ZelnorDecoder, GridRecordKeepsItsAxesAndTakesItsUnits)
{
    RecordHeader h;
    h.recordType = 2;
    h.units = 1;
    h.dim1 = -3;  // nonsense dimensions announce no points
    RecordPoint p;
    transfer(SURVEYINSERT_MSG_RECORD_STARTED, {h.bytes(), p.bytes()});
    const std::vector<Event> ev = events();
    ASSERT_FALSE(ev.empty());
    EXPECT_EQ(ev[0], (Event{RECXFER_SET_NUM_MPOINTS, 0, 0, 0}));
    const SurveyGroup &g = SURVEY_Get()->groups.at(0);
    const SurveyMPoint &pt = g.mpoints->at(0);
    EXPECT_EQ(pt.axis1Index, 17);
    EXPECT_EQ(pt.measurement.units, UNITS_IMPERIAL);
}

// A B-scan header followed by two points messages, holding two points and one point, becomes one
// SurveyBScan with three points. Each of the three messages is acknowledged.
TEST_F(ZelnorDecoder, BScanStreamBecomesSurveyBScanWithItsPoints)
{
    feed(Status{}.bytes());  // the B-scan takes the gauge information of the status
    BScanHeader h;
    transfer(SURVEYINSERT_MSG_BSCAN_STARTED,
             {h.bytes(), bscanPoints({{3000, 20000, 1}, {3100, 20000, 2}}), bscanPoints({{3200, 20000, 3}})});
    EXPECT_EQ(sent(), std::vector<Bytes>(3, kAck)) << "the header and each points message";
    EXPECT_EQ(events(), (std::vector<Event>{{RECXFER_SET_NUM_MPOINTS, 0, 3, 0},
                                            {RECXFER_ADDED_HEADER, 1, 0, 0},
                                            {RECXFER_ADDED_MPOINT, 1, 1, 0},
                                            {RECXFER_ADDED_MPOINT, 1, 2, 0},
                                            {RECXFER_ADDED_MPOINT, 1, 3, 0},
                                            {RECXFER_ENDED, 1, 3, 0}}));

    const Survey *s = SURVEY_Get();
    ASSERT_EQ(s->bscans.size(), 1u);
    const SurveyBScan &b = s->bscans[0];
    EXPECT_EQ(b.lSize, SURVEYBSCAN_LSIZE);
    EXPECT_STREQ(b.name, "BS-PIPE");
    EXPECT_EQ(b.createTime, 789000500u + kGaugeEpoch);
    EXPECT_EQ(b.units, UNITS_IMPERIAL);
    EXPECT_EQ(b.mode, MEASURE_MODE_ME);
    EXPECT_STREQ(b.probeName, "PX-05");
    EXPECT_EQ(b.velocity, 2330);
    EXPECT_EQ(b.tempComp, 12);
    EXPECT_EQ(b.storedValue, -12) << "divided by 10 towards zero";
    EXPECT_EQ(b.minThicknessTime, 2700);
    EXPECT_EQ(b.nPoints, 3);
    EXPECT_EQ(b.scanTime, 4500);
    EXPECT_EQ(b.scanInterval, 150);
    EXPECT_DOUBLE_EQ(b.rangeThickness, 25.4);
    EXPECT_DOUBLE_EQ(b.scanLength, 1.5);
    EXPECT_EQ(b.gaugeInfo.serialNumber, 0xC0FFEE01u);
    EXPECT_EQ(b.gaugeInfo.gaugeType, GAUGE_TYPE_ZEL_QUAT);

    ASSERT_TRUE(b.points);
    ASSERT_EQ(b.points->size(), 3u);
    const Measurement &m = (*b.points)[1];
    EXPECT_EQ(m.valid, MEASUREMENT_VALID);
    EXPECT_EQ(m.units, UNITS_IMPERIAL);
    EXPECT_EQ(m.mode, MEASURE_MODE_ME);
    EXPECT_EQ(m.velocity, 2330);
    EXPECT_STREQ(m.probeCode, "PX-05");
    EXPECT_EQ(m.echoTime, 3100);
    EXPECT_EQ(m.ascanSpan, 20000);
    EXPECT_EQ(m.nSamples, 320);
    // Each bscanPoints entry is {echo time, span, pattern seed}; the second point's samples are
    // expected to be pattern(320, 2).
    EXPECT_EQ(Bytes(m.samples, m.samples + 320), pattern(320, 2));
    EXPECT_EQ(m.markers[0], (EchoMarker{3100, 180}));
    // B-scan points carry no gauge type or time stamp; both stay 0.
    EXPECT_EQ(m.gaugeType, 0);
    EXPECT_EQ(m.timeStamp, 0u);
}

// Each bad frame is fed after a good record and a good status. The panel, the survey and the lists
// must come through unchanged. The acknowledged flag and the lost count show which frames still
// get an answer and which count as a lost object.
TEST_F(ZelnorDecoder, MalformedFramesAreRefusedWholeAndNothingHeldIsDisturbed)
{
    // A good record and a good status to be kept safe.
    transfer(SURVEYINSERT_MSG_RECORD_STARTED, {RecordHeader{}.bytes(), RecordPoint{}.bytes()});
    Status good;
    good.echoTime = 4444;
    feed(good.bytes());
    ASSERT_EQ(panel().sMeasurement.echoTime, 4444);
    // Drains the acknowledgements and events of the good frames, so each case counts only its own.
    sent();
    events();

    struct Case {
        const char *name;
        Bytes frame;
        bool acknowledged;  // the gauge still gets its answer and goes on
        std::int32_t lost;  // loss events
    };
    // A different echo time and gauge type make any accepted part of a bad status visible on the
    // panel.
    Status other;
    other.echoTime = 9999;
    other.gaugeType = 6;
    const Case cases[] = {
        {"short status", shortened(other.bytes(), 1), false, 0},
        {"status without payload", frame(0x020A, {}), false, 0},
        {"short old status", frame(0x0202, {0, 0, 6, 1}), false, 0},
        {"short acknowledgement", frame(0x0201, {'A', 0}), false, 0},
        {"record list count beyond its bytes", recordList({{"A", 1, 1, 1}}, 2), true, 0},
        {"negative record list count", recordList({{"A", 1, 1, 1}}, 0xFFFF), true, 0},
        {"B-scan list count beyond its bytes", bscanList({{"B", "", 1, 1}}, 200), true, 0},
        {"empty list frame", frame(0x020C, {}), true, 0},
        {"user-field count beyond its bytes", userFields({{1, "A", "B"}}, 200), true, 1},
        {"B-scan point count beyond its bytes", bscanPoints({{3000}}, 2), true, 1},
        {"negative B-scan point count", bscanPoints({{3000}}, 0xFFFF), true, 1},
        {"short record point", shortened(RecordPoint{}.bytes(), 1), true, 1},
        {"unknown id", frame(0x0203, Bytes(700, 1)), false, 0},
        {"other family's id", frame(0x040A, Status{}.payload()), false, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        feed(c.frame);
        // List and record-stream frames are answered even when refused, so the gauge can go on.
        // Statuses, acknowledgements and unknown ids get no answer.
        EXPECT_EQ(sent().size(), c.acknowledged ? 1u : 0u);
        EXPECT_TRUE(lists().empty());
        const std::vector<Event> ev = events();
        EXPECT_EQ(static_cast<std::int32_t>(std::count_if(ev.begin(), ev.end(), [](const Event &e) {
                      return e.type == RECXFER_OBJECT_LOST;
                  })),
                  c.lost);
        const PanelData p = panel();
        // The good status's echo time, gauge type and clear flags must survive every case.
        EXPECT_EQ(p.sMeasurement.echoTime, 4444);
        EXPECT_EQ(p.sGaugeInfo.gaugeType, GAUGE_TYPE_ZEL_QUAT);
        EXPECT_EQ(p.sGaugeInfo.flags, 0u);
    }
    // Waits for the insert thread before reading the survey. The survey must still hold only the
    // first record with its one point, no user fields and no B-scan.
    ASSERT_TRUE(SURVEYINSERT_WaitUntilReady(5.0));
    const Survey *s = SURVEY_Get();
    ASSERT_EQ(s->groups.size(), 1u);
    EXPECT_EQ(s->groups[0].mpoints->size(), 1u);
    EXPECT_EQ(s->groups[0].userFields->size(), 0u);
    EXPECT_TRUE(s->bscans.empty());
    EXPECT_NE(log().find("Gauge message 020A rejected: short status (728 bytes)"), std::string::npos);
}

// When the header of a second record is refused, its user fields and point must not attach to the
// record already in the survey. Each becomes a lost object, and the lost count climbs 1, 2, 3 with
// no header counted.
TEST_F(ZelnorDecoder, PointsAfterABrokenHeaderAreLostNotAddedToTheRecordBefore)
{
    transfer(SURVEYINSERT_MSG_RECORD_STARTED, {RecordHeader{}.bytes(), RecordPoint{}.bytes()});
    events();
    sent();
    RecordHeader second;
    second.name = "SECOND";
    transfer(SURVEYINSERT_MSG_RECORD_STARTED,
             {shortened(second.bytes(), 1), userFields({{1, "A", "B"}}), RecordPoint{}.bytes()});
    EXPECT_EQ(sent().size(), 3u) << "the gauge is answered and can finish its stream";
    EXPECT_EQ(events(), (std::vector<Event>{{RECXFER_OBJECT_LOST, 0, 0, 1},
                                            {RECXFER_OBJECT_LOST, 0, 0, 2},
                                            {RECXFER_OBJECT_LOST, 0, 0, 3},
                                            {RECXFER_ENDED, 0, 0, 3}}));
    const Survey *s = SURVEY_Get();
    ASSERT_EQ(s->groups.size(), 1u);
    EXPECT_EQ(s->groups[0].mpoints->size(), 1u);
    EXPECT_EQ(s->groups[0].userFields->size(), 0u);

    // Nor do B-scan points without their header.
    sent();
    // Points with no B-scan header before them are also lost, one event each, and no B-scan is
    // created.
    transfer(SURVEYINSERT_MSG_BSCAN_STARTED, {bscanPoints({{3000}, {3100}})});
    EXPECT_EQ(events(), (std::vector<Event>{{RECXFER_OBJECT_LOST, 0, 0, 1},
                                            {RECXFER_OBJECT_LOST, 0, 0, 2},
                                            {RECXFER_ENDED, 0, 0, 2}}));
    EXPECT_TRUE(SURVEY_Get()->bscans.empty());
}

// A full insert queue is simulated for one message at a time. The refused object is counted lost
// and logged, and it is still acknowledged, while the messages before and after it go in normally.
TEST_F(ZelnorDecoder, ObjectsTheInsertQueueRefusesAreReportedLostAndLogged)
{
    RecordPoint p2;
    p2.name = "P2";
    RecordPoint p3;
    p3.name = "P3";
    ASSERT_TRUE(SURVEYINSERT_WaitUntilReady(5.0));
    ASSERT_EQ(SURVEYINSERT_WriteTransferMessage(SURVEYINSERT_MSG_RECORD_STARTED), TSR_ERR_NONE);
    RXMSGHANDLER_RecordTransfer_Start();
    feed(RecordHeader{}.bytes());
    feed(RecordPoint{}.bytes());
    // Only p2 meets the full queue; p3 arrives after it is switched off and is inserted.
    SURVEYINSERT_SimulateFullQueue(true);
    feed(p2.bytes());
    SURVEYINSERT_SimulateFullQueue(false);
    feed(p3.bytes());
    feed(Status{}.bytes());
    ASSERT_EQ(SURVEYINSERT_WriteTransferMessage(SURVEYINSERT_MSG_RECORD_STOPPED), TSR_ERR_NONE);
    ASSERT_TRUE(SURVEYINSERT_WaitUntilReady(5.0));

    EXPECT_EQ(sent().size(), 4u) << "the lost point is acknowledged too, so the stream goes on";
    EXPECT_EQ(events(), (std::vector<Event>{{RECXFER_SET_NUM_MPOINTS, 0, 50, 0},
                                            {RECXFER_ADDED_HEADER, 1, 0, 0},
                                            {RECXFER_ADDED_MPOINT, 1, 1, 0},
                                            {RECXFER_OBJECT_LOST, 1, 1, 1},
                                            {RECXFER_ADDED_MPOINT, 1, 2, 0},
                                            {RECXFER_ENDED, 1, 2, 1}}));
    // The decoder's own lost count matches the single lost event.
    EXPECT_EQ(RXMSGHANDLER_RecordTransfer_GetLostCount(), 1);
    EXPECT_NE(log().find("point of [TANK-7] did not reach the survey"), std::string::npos);
    const Survey *s = SURVEY_Get();
    ASSERT_EQ(s->groups.size(), 1u);
    ASSERT_EQ(s->groups[0].mpoints->size(), 2u);

    // A refused record takes its points with it; none of them lands in the record before.
    events();
    RecordHeader second;
    second.name = "SECOND";
    ASSERT_EQ(SURVEYINSERT_WriteTransferMessage(SURVEYINSERT_MSG_RECORD_STARTED), TSR_ERR_NONE);
    RXMSGHANDLER_RecordTransfer_Start();
    // Only the header meets the full queue. The user fields and point that follow have no record
    // to join and are counted lost, giving 3 at the end with no header.
    SURVEYINSERT_SimulateFullQueue(true);
    feed(second.bytes());
    SURVEYINSERT_SimulateFullQueue(false);
    feed(userFields({{1, "A", "B"}}));
    feed(RecordPoint{}.bytes());
    feed(Status{}.bytes());
    ASSERT_EQ(SURVEYINSERT_WriteTransferMessage(SURVEYINSERT_MSG_RECORD_STOPPED), TSR_ERR_NONE);
    ASSERT_TRUE(SURVEYINSERT_WaitUntilReady(5.0));
    const std::vector<Event> ev = events();
    ASSERT_FALSE(ev.empty());
    EXPECT_EQ(ev.back(), (Event{RECXFER_ENDED, 0, 0, 3}));
    EXPECT_EQ(SURVEY_Get()->groups.size(), 1u);
    EXPECT_EQ(SURVEY_Get()->groups[0].mpoints->size(), 2u);
    EXPECT_NE(log().find("record [SECOND] did not reach the survey"), std::string::npos);
}

// A gauge that streams a record or a B-scan nobody asked for (no transfer running): each message
// is answered, so the gauge is never left waiting, and all of it reaches the survey once the main
// thread is at rest; the next transfer still takes its record whole.
TEST_F(ZelnorDecoder, StreamsNobodyAskedForAreAnsweredAndKept)
{
    // A finished transfer first, so the unasked record lands as the second group.
    transfer(SURVEYINSERT_MSG_RECORD_STARTED, {RecordHeader{}.bytes(), RecordPoint{}.bytes()});
    sent();
    events();

    RecordHeader unasked;
    unasked.name = "UNASKED";
    // A whole record of header, fields and two points, followed by a B-scan header and one point.
    // The six messages are fed with no transfer started.
    const std::vector<Bytes> stream = {unasked.bytes(), userFields({{1, "A", "B"}}), RecordPoint{}.bytes(),
                                       RecordPoint{}.bytes(), BScanHeader{}.bytes(), bscanPoints({{3000, 20000, 1}})};
    for (const Bytes &m : stream) feed(m);
    // Every unasked message gets its kAck, one per message in stream order.
    EXPECT_EQ(sent(), std::vector<Bytes>(stream.size(), kAck));
    const Survey *s = SURVEY_Get();
    // The insert thread may still be taking the last objects when the main thread places the
    // first ones: wait for all of them.
    ASSERT_TRUE(linktest::ProcessUntil([&] {
        return s->groups.size() == 2 && s->groups[1].mpoints->size() == 2 && s->bscans.size() == 1 &&
               s->bscans[0].points->size() == 1;
    }));
    const SurveyGroup &u = s->groups[1];
    EXPECT_STREQ(u.name, "UNASKED");
    EXPECT_EQ(u.userFields->size(), 1u);
    EXPECT_EQ(u.mpoints->size(), 2u);
    EXPECT_EQ(s->bscans[0].points->size(), 1u);
    EXPECT_NE(log().find("the gauge sent with no transfer running"),
              std::string::npos);

    // The next transfer takes its record whole.
    RecordHeader asked;
    asked.name = "ASKED";
    // After the unasked stream, a normal transfer must still produce a complete third group.
    transfer(SURVEYINSERT_MSG_RECORD_STARTED, {asked.bytes(), RecordPoint{}.bytes()});
    ASSERT_EQ(s->groups.size(), 3u);
    EXPECT_STREQ(s->groups[2].name, "ASKED");
    EXPECT_EQ(s->groups[2].mpoints->size(), 1u);
}

// SENDTOGAUGE_DeleteRecord and SENDTOGAUGE_GetRecordList are queued, and one pacing step sends the
// delete. An "E" answer naming 0x820A must report RECXFER_COMMAND_FAILED and drop the list request
// queued behind it.
TEST_F(ZelnorDecoder, CommandAcknowledgementReachesThePacing)
{
    // A delete waits for the gauge's answer; "E" drops it and what was queued behind it.
    ASSERT_EQ(SENDTOGAUGE_DeleteRecord("TANK-7"), TSR_ERR_NONE);
    ASSERT_EQ(SENDTOGAUGE_GetRecordList(), TSR_ERR_NONE);
    COMMANDCTRL_UpdateAndSend();
    // Drains events from the queued commands, so the next read gets the failure itself.
    events();
    // The error payload is 'E', a word 3 and the failed message id 0x820A.
    feed(frame(0x0201, emu::Payload().u8('E').u16(3).u16(0x820A).bytes));
    COMMANDCTRL_UpdateAndSend();
    RecXferEvent e;
    ASSERT_EQ(RecXferEventTSQ_ReadMessage(&e), TSR_ERR_NONE);
    EXPECT_EQ(e.eType, RECXFER_COMMAND_FAILED);
    EXPECT_EQ(e.usMessageId, 0x820A);
    // gSent is read directly under the lock rather than through sent(), which would run more
    // pacing steps and could send the dropped request after all.
    std::lock_guard lock(gSentMutex);
    EXPECT_EQ(gSent.size(), 1u) << "the list request was dropped with it";
}
