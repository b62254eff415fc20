// The NERIT family fed with byte vectors: statuses with and without an A-scan, the A-scan request
// after each plain status, the streamed record points grouped into records by their record
// number, the fixed command frames, the routing of the command layer per gauge type, the range
// conversions, and malformed frames refused without disturbing what is held.

#include "link/families/RegisterFamily_NERIT.h"
#include "link/families/TxMessages_NERIT.h"
#include "link/families/UIMessageHandler_NERIT.h"
#include "link/families/convert_NERIT.h"

#include "data/AppLog.h"
#include "data/AppSettings.h"
#include "data/SurveyInsertThread.h"
#include "data/Surveys.h"
#include "data/TextStrings.h"
#include "data/TsrError.h"
#include "data/convert.h"
#include "link/ConnectionQueues.h"
#include "link/PanelData.h"
#include "link/RxMessageHandler.h"
#include "link/SendToGauge.h"
#include "link/TransferQueues.h"
#include "link/TxCommandControl.h"
#include "tests/emulator/EmuFrame.h"
#include "tests/link/LinkTestUtil.h"
#include "tests/support/TestMain.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;

Bytes frame(std::uint16_t id, const Bytes &payload) { return emu::encode(id, payload); }

// Frames handed to captureSend collect here until sent() takes them. The mutex is held around
// every access, so a capture and a drain never interleave.
std::mutex gSentMutex;
std::vector<Bytes> gSent;

// The sender installed through COMMANDCTRL_SetSender in useGaugeType. It copies each outgoing
// frame byte for byte into gSent and reports success with 0, so the command layer treats every
// send as delivered.
int captureSend(const std::uint8_t *f, std::uint16_t length)
{
    std::lock_guard lock(gSentMutex);
    gSent.emplace_back(f, f + length);
    return 0;
}

// Byte layouts of the gauge's messages, built field by field.
struct Status {
    bool typeA = true;
    // 0x04 | 0x10 gives 0x14. Tests that need another gauge type OR the type into bits 12 to 15,
    // so type 11 becomes 0xB014.
    std::uint16_t flags = 0x04 | 0x10;  // valid, time base 30
    std::uint32_t serial = 0x01020304;
    std::uint8_t id = 7;
    std::uint8_t battery = 200;
    std::uint16_t velocity = 5920;
    std::uint8_t noReading = 2;
    std::uint8_t probe = 0x05;
    std::int16_t stored = 42;
    std::uint16_t word2 = 0x2222;
    std::uint16_t word1 = 0x1111;
    std::string text = " 10.00";
    // With an A-scan:
    bool ascan = false;
    std::uint16_t n = 320;
    std::int16_t redLine = 60;  // counts
    std::uint8_t range = 0x83;
    std::int16_t markerCounts = 300;
    Bytes samples;
    // For example, n = 320 with extraSamples = -1 writes 319 sample bytes after the header, while
    // the header still announces 320.
    int extraSamples = 0;  // bytes fewer (negative) or more than n actually present

    Bytes bytes() const
    {
        emu::Payload p;
        if (typeA) {
            p.u8(static_cast<std::uint8_t>(flags));
            // Only a type A A-scan status gets this extra byte after the flags. The 16-bit flag
            // word of the other types has no counterpart.
            if (ascan) p.u8(0xEE);
        } else {
            p.u16(flags);
        }
        p.u32(serial).u8(id).u8(battery).u16(velocity).u8(noReading).u8(probe).u8(0xEE);
        p.u16(static_cast<std::uint16_t>(stored)).u16(word2).u16(word1).text(text, 6);
        // A plain status ends after the six thickness characters. Everything below belongs only to
        // the A-scan form.
        if (!ascan) return frame(typeA ? 0x0001 : 0x0005, p.bytes);
        p.u16(n).u16(static_cast<std::uint16_t>(redLine)).u8(range);
        // These are the two echo markers as counts and amplitudes, then an all-zero third marker.
        // At time base 30, 300 counts read back as 10000 ns and 600 counts as 20000 ns, with
        // amplitudes 201 and 99.
        p.u16(static_cast<std::uint16_t>(markerCounts)).u8(201).u16(600).u8(99).u16(0).u8(0);
        Bytes s = samples;
        // With no explicit samples, n + extraSamples bytes are generated as i * 7 kept to its low
        // byte. Sample 299 is therefore 2093 & 0xFF = 45, which is the value the A-scan test
        // checks.
        if (s.empty())
            for (int i = 0; i < n + extraSamples; ++i) s.push_back(static_cast<std::uint8_t>(i * 7));
        p.raw(s);
        return frame(typeA ? 0x0002 : 0x0006, p.bytes);
    }
};

// Builds one streamed record point: the record number, flags, probe, red line, echo time, velocity
// and range code, then one marker and NERIT_POINT_SAMPLES sample bytes. With time base 30, the red
// line of 30 counts reads back as 1000 ns and the marker of 150 counts as 5000 ns with amplitude
// 180.
struct Point {
    bool typeA = true;
    std::uint32_t record = 7;
    std::uint8_t flags = 0x10;  // metric, time base 30
    std::uint8_t probe = 0x05;
    std::int16_t redLine = 30;
    std::int32_t echo = 3378;
    std::uint16_t velocity = 5920;
    std::uint8_t range = 3;
    // When this is smaller than the encoded frame, bytes() cuts the frame to this many bytes.
    // broken.length = 400 uses that to produce a point the decoder must refuse.
    int length = NERIT_RECORD_POINT_FRAME;

    Bytes bytes() const
    {
        emu::Payload p;
        p.u8(1).u8(2).u8(3).u32(record).u8(flags).u8(probe).u16(static_cast<std::uint16_t>(redLine));
        p.i32(echo).u32(0xDEADBEEF).u16(velocity).u8(range);
        p.u16(150).u8(180).u16(0).u8(0).u16(0).u8(0);
        // Samples are the index kept to a byte. The last of 640 is 639 & 0xFF = 127, which the
        // grouping test checks as static_cast<uint8_t>(639).
        for (int i = 0; i < NERIT_POINT_SAMPLES; ++i) p.u8(static_cast<std::uint8_t>(i));
        Bytes f = frame(typeA ? 0x0003 : 0x0007, p.bytes);
        if (length < static_cast<int>(f.size())) f.resize(static_cast<std::size_t>(length));
        return f;
    }
};

// One record-transfer event, reduced to its type and running header and point counts, so a whole
// download can be compared as one vector. The stream operator lets gtest print a failed comparison
// readably.
struct Event {
    std::int32_t type, headers, points;
    bool operator==(const Event &) const = default;
};
std::ostream &operator<<(std::ostream &os, const Event &e)
{
    return os << "{" << e.type << "," << e.headers << "," << e.points << "}";
}

class NeritDecoder : public ::testing::Test {
protected:
    // Saves the settings for TearDown to restore. It then brings up the NERIT family as a type A
    // gauge, the UI and record-transfer queues, an empty survey and the insert thread. One
    // start/end transfer cycle runs, and the queued events are drained, so each test sees only the
    // events it causes.
    void SetUp() override
    {
        saved = gAppSettings;
        ASSERT_EQ(APPSETTINGS_Init(), 0);
        ASSERT_EQ(NERIT_RegisterFamily(), TSR_ERR_NONE);
        useGaugeType(GAUGE_TYPE_NERIT_A);
        ASSERT_EQ(UIUpdateTSQ_Create(), TSR_ERR_NONE);
        PANELDATA_Init(UNITS_METRIC, 5920);
        PANELDATA_SetConnected(CONNSTATE_PORT_OPEN);
        ASSERT_EQ(RecXferEventTSQ_Create([] {}), TSR_ERR_NONE);
        SurveyInfo info{};
        SURVEY_SurveyCreate(&info);
        ASSERT_EQ(SURVEYINSERT_Init(), TSR_ERR_NONE);
        RXMSGHANDLER_RecordTransfer_Start();
        RXMSGHANDLER_RecordTransfer_Ended();
        events();
    }
    // Tears down the insert thread first, then the survey and the event queue. It then processes
    // leftover main-thread work before the panel and command queues go. Clearing the decoders and
    // encoders of types 1, 3, 9 and 11 leaves nothing registered for the next SetUp.
    void TearDown() override
    {
        SURVEYINSERT_SimulateFullQueue(false);
        SURVEYINSERT_Destroy();
        SURVEY_SurveyDestroy();
        RecXferEventTSQ_Discard();
        linktest::ProcessPending();
        PANELDATA_SetConnected(CONNSTATE_DISCONNECTED);
        UIUpdateTSQ_Discard();
        COMMANDCTRL_Discard();
        COMMANDCTRL_SetSender(nullptr);
        for (std::int32_t t : {1, 3, 9, 11}) {
            RXMSGHANDLER_RegisterDecoder(t, nullptr);
            SENDTOGAUGE_RegisterEncoders(t, nullptr);
        }
        gAppSettings = saved;
    }

    // Switches the configured gauge type and rebuilds command control for it with captureSend as
    // its sender. Calling sent() right away drops any frame queued by the switch, so the next
    // assertion sees only what the test itself sends. The receive sequence restarts at 0.
    void useGaugeType(std::int32_t type)
    {
        APPSETTINGS_SetConnectionSettings(3, 9600, type);
        APPSETTINGS_SetGaugeOptions(type, &gAppSettings.ulGaugeOptions);
        COMMANDCTRL_Discard();
        ASSERT_EQ(COMMANDCTRL_Create(type), TSR_ERR_NONE);
        COMMANDCTRL_SetSender(captureSend);
        sent();
        gaugeType = type;
        sequence = 0;
    }

    // Wraps the bytes as a received message with the next sequence number and hands it to the type
    // A handler for GAUGE_TYPE_NERIT_A, or to the B handler for every other type. An empty vector
    // still gets a zero-length buffer; only the copy is skipped.
    void feed(const Bytes &bytes)
    {
        RxMessage m;
        m.pucFrame = std::make_unique<std::uint8_t[]>(bytes.size());
        if (!bytes.empty()) std::memcpy(m.pucFrame.get(), bytes.data(), bytes.size());
        m.lLength = static_cast<std::int32_t>(bytes.size());
        m.lSequence = sequence++;
        if (gaugeType == GAUGE_TYPE_NERIT_A)
            UIMH_NERITA_ProcessRxMessage(&m, gaugeType);
        else
            UIMH_NERITB_ProcessRxMessage(&m, gaugeType);
    }

    // Pumps COMMANDCTRL_UpdateAndSend until one round adds no frame, up to 64 rounds, so commands
    // that are released one per round all go out. It then returns everything captured and leaves
    // gSent empty.
    static std::vector<Bytes> sent()
    {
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
        out.swap(gSent);
        return out;
    }
    // Drains the record-transfer event queue, skipping RECXFER_COMMAND_QUEUE_EMPTY entries so
    // expectations list only header, point and end events.
    static std::vector<Event> events()
    {
        std::vector<Event> out;
        RecXferEvent e;
        while (RecXferEventTSQ_ReadMessage(&e) == TSR_ERR_NONE)
            if (e.eType != RECXFER_COMMAND_QUEUE_EMPTY) out.push_back({e.eType, e.lHeaderCount, e.lPointCount});
        return out;
    }
    // Pending main-thread work is processed first, so the snapshot includes the panel updates
    // queued by the decoder.
    static PanelData panel()
    {
        linktest::ProcessPending();
        PanelData p;
        PANELDATA_Get(&p);
        return p;
    }
    // A download as the panel runs it around the decoder.
    void download(const std::vector<Bytes> &messages, bool endWithStatus = true)
    {
        ASSERT_TRUE(SURVEYINSERT_WaitUntilReady(5.0));
        ASSERT_EQ(SURVEYINSERT_WriteTransferMessage(SURVEYINSERT_MSG_RECORD_STARTED), TSR_ERR_NONE);
        RXMSGHANDLER_RecordTransfer_Start();
        for (const Bytes &m : messages) feed(m);
        if (endWithStatus) {
            Status s;
            s.typeA = gaugeType == GAUGE_TYPE_NERIT_A;
            s.flags = static_cast<std::uint16_t>(s.flags | (s.typeA ? 0 : gaugeType << 12));
            feed(s.bytes());
        }
        ASSERT_EQ(SURVEYINSERT_WriteTransferMessage(SURVEYINSERT_MSG_RECORD_STOPPED), TSR_ERR_NONE);
        ASSERT_TRUE(SURVEYINSERT_WaitUntilReady(5.0));
    }

    std::int32_t gaugeType = GAUGE_TYPE_NERIT_A;
    std::int32_t sequence = 0;
    AppSettings saved{};
};

} // namespace

// --- conversions ------------------------------------------------------------------------------------

TEST(NeritConvert, RangeCodesToRangeAndSpan)
{
    struct Case {
        std::uint8_t code;
        std::int32_t units;
        std::uint16_t velocity;
        std::int32_t mode;
        std::int32_t range;
        std::int32_t span;
    };
    // The span appears to be range × 2000000 / velocity. For example, code 3 is 100 mm and 100 ×
    // 2000000 / 5920 = 33783. EE doubles it and ME quadruples it, and MEASURE_MODE_NONE is
    // expected to quadruple it as well. Bit 7 (0x83) reports Auto but is sized as code 3. Code 6
    // gives a span of 0. Codes 5, 9 and 0x7F give 135135, which is the 400 mm span.
    const Case cases[] = {
        {0x00, UNITS_METRIC, 5920, MEASURE_MODE_SE, ASCAN_RANGE_15MM, 15 * 2000000 / 5920},
        {0x03, UNITS_METRIC, 5920, MEASURE_MODE_SE, ASCAN_RANGE_100MM, 33783},
        {0x83, UNITS_METRIC, 5920, MEASURE_MODE_SE, ASCAN_RANGE_AUTO, 33783},  // Auto, sized as code 3
        {0x04, UNITS_METRIC, 5920, MEASURE_MODE_AUTO, ASCAN_RANGE_200MM, 67567},
        {0x02, UNITS_METRIC, 5920, MEASURE_MODE_EE, ASCAN_RANGE_60MM, 20270 * 2},
        {0x01, UNITS_METRIC, 5920, MEASURE_MODE_ME, ASCAN_RANGE_30MM, 10135 * 4},
        {0x01, UNITS_METRIC, 5920, MEASURE_MODE_NONE, ASCAN_RANGE_30MM, 10135 * 4},
        {0x05, UNITS_METRIC, 5920, MEASURE_MODE_SE, ASCAN_RANGE_AUTO, 135135},
        {0x06, UNITS_METRIC, 5920, MEASURE_MODE_SE, ASCAN_RANGE_AUTO, 0},
        {0x09, UNITS_METRIC, 5920, MEASURE_MODE_SE, ASCAN_RANGE_AUTO, 135135},  // counts as 400 mm
        {0x7F, UNITS_METRIC, 5920, MEASURE_MODE_SE, ASCAN_RANGE_AUTO, 135135},
        {0x03, UNITS_IMPERIAL, 2331, MEASURE_MODE_SE, ASCAN_RANGE_100MM, 40 * 2000000 / 2331},
        {0x03, UNITS_METRIC, 0, MEASURE_MODE_ME, ASCAN_RANGE_100MM, 2},
    };
    // Each case checks both the range enum and the span in nanoseconds, and the trace names the
    // code and mode of a failing case.
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << "code " << int(c.code) << " mode " << c.mode);
        EXPECT_EQ(CONVERT_NERIT_ToTessaraAScanRangeEnum(c.code), c.range);
        EXPECT_EQ(CONVERT_NERIT_ToTessaraAScanRangens(c.code, c.units, c.velocity, c.mode), c.span);
    }
}

TEST(NeritConvert, SpanBackToTheSmallestCoveringRange)
{
    struct Case {
        double thickness;
        std::int32_t units;
        std::int32_t mode;
        std::int32_t code;
    };
    // The expected codes are not a strict covering rule. 16 mm still gives code 0 although code 0
    // is 15 mm, 61 mm gives code 2 (60 mm), and 350 mm gives code 4 (200 mm). The table pins these
    // values as they are.
    const Case cases[] = {
        {10.0, UNITS_METRIC, MEASURE_MODE_SE, 0},  {16.0, UNITS_METRIC, MEASURE_MODE_SE, 0},
        {25.0, UNITS_METRIC, MEASURE_MODE_SE, 1},  {61.0, UNITS_METRIC, MEASURE_MODE_SE, 2},
        {90.0, UNITS_METRIC, MEASURE_MODE_SE, 3},  {350.0, UNITS_METRIC, MEASURE_MODE_SE, 4},
        {0.5, UNITS_IMPERIAL, MEASURE_MODE_SE, 0}, {2.0, UNITS_IMPERIAL, MEASURE_MODE_SE, 2},
        {9.0, UNITS_IMPERIAL, MEASURE_MODE_SE, 4},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.thickness);
        // The velocity matches the units, as in the forward table: 5920 for metric and 2331 for
        // imperial.
        const std::uint16_t v = c.units == UNITS_METRIC ? 5920 : 2331;
        const std::int32_t t = CONVERT_ThicknesstoNsTime(c.thickness, c.units, v);
        EXPECT_EQ(CONVERT_NERIT_FromTessaraAScanRangens(t, c.units, v, c.mode), c.code);
    }
    // The mode's factor is taken out first: four times the time in ME is the same range.
    const std::int32_t t = CONVERT_ThicknesstoNsTime(25.0, UNITS_METRIC, 5920);
    // ME quadruples the span on the way out, so the reverse conversion divides by four before
    // choosing. The ME time for 25 mm therefore gives the same code 1 as the SE time.
    EXPECT_EQ(CONVERT_NERIT_FromTessaraAScanRangens(t * 4, UNITS_METRIC, 5920, MEASURE_MODE_ME), 1);
}

// --- commands ----------------------------------------------------------------------------------

TEST_F(NeritDecoder, EveryCommandIsOneFixedFrame)
{
    struct Case {
        const char *what;
        std::function<int()> send;
        std::uint16_t id;
        Bytes payload;
    };
    // Multi-byte fields go out low byte first. Velocity 5920 is 0x1720, sent as 0x20 0x17, and
    // gain 0x0123 is sent as 0x23 0x01. SetProbeType puts a flag byte before the type: 1 when its
    // second argument is nonzero (5 here) and 0 when it is 0. Range Auto becomes 0x80.
    const Case cases[] = {
        {"send A-scan", [] { return TXMESSAGE_NERIT_SetSendAScan(255); }, 0x8001, {0x40, 0x01, 0xFF}},
        {"velocity", [] { return TXMESSAGE_NERIT_SetVelocity(5920); }, 0x8002, {0x20, 0x17}},
        {"Layerpass", [] { return TXMESSAGE_NERIT_SetLayerpass(1); }, 0x8003, {1}},
        {"units", [] { return TXMESSAGE_NERIT_SetUnits(1); }, 0x8004, {1}},
        {"range 3", [] { return TXMESSAGE_NERIT_SetAScanRange(3); }, 0x8005, {3}},
        {"range Auto", [] { return TXMESSAGE_NERIT_SetAScanRange(ASCAN_RANGE_AUTO); }, 0x8005, {0x80}},
        {"download", [] { return TXMESSAGE_NERIT_StartRecordTransfer(); }, 0x8008, {0x5A, 0xA5}},
        {"delete all", [] { return TXMESSAGE_NERIT_DeleteAllRecords(); }, 0x8009, {0xAA, 0x55}},
        {"measure mode", [] { return TXMESSAGE_NERIT_SetMeasureMode(MEASURE_MODE_EE); }, 0x800E, {2}},
        {"probe zero", [] { return TXMESSAGE_NERIT_StartProbeZero(); }, 0x8010, {1}},
        {"power", [] { return TXMESSAGE_NERIT_SetPowerMode(2); }, 0x8011, {2}},
        {"probe type", [] { return TXMESSAGE_NERIT_SetProbeType(6, 5); }, 0x8012, {1, 6}},
        {"probe type, no flag", [] { return TXMESSAGE_NERIT_SetProbeType(4, 0); }, 0x8012, {0, 4}},
        {"manual gain", [] { return TXMESSAGE_NERIT_SetManualGainCtrl(1, 0x0123); }, 0x8013, {1, 0x23, 0x01}},
        {"probe gain", [] { return TXMESSAGE_NERIT_StartSetProbeGain(); }, 0x8014, {1}},
    };
    // Each command must produce exactly one frame, and that frame must equal the encoded id and
    // payload, so an extra or reordered frame fails the case.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_EQ(c.send(), TSR_ERR_NONE);
        EXPECT_EQ(sent(), std::vector<Bytes>{frame(c.id, c.payload)});
    }
    // No code for a range outside the table: nothing goes out.
    EXPECT_EQ(TXMESSAGE_NERIT_SetAScanRange(7), TSR_ERR_INVALID_ARG);
    EXPECT_EQ(TXMESSAGE_NERIT_SetAScanRange(-1), TSR_ERR_INVALID_ARG);
    EXPECT_TRUE(sent().empty());
}

TEST_F(NeritDecoder, CommandLayerRoutesByGaugeType)
{
    struct Case {
        std::int32_t type;
        const char *what;
        std::function<int()> send;
        int rc;
        std::uint16_t id;  // 0: nothing sent
    };
    // Each gauge type supports its own set of commands. An unsupported command returns
    // TSR_ERR_NOT_SUPPORTED and sends nothing. For type 9, probe type 0 and power mode -1 are also
    // refused, so the arguments matter as well as the command.
    const Case cases[] = {
        {1, "units", [] { return SENDTOGAUGE_SetUnits(1); }, 0, 0x8004},
        {1, "measure mode", [] { return SENDTOGAUGE_SetMeasureMode(1); }, TSR_ERR_NOT_SUPPORTED, 0},
        {1, "download", [] { return SENDTOGAUGE_StartRecordTransfer(); }, 0, 0x8008},
        {1, "delete all", [] { return SENDTOGAUGE_DeleteAllRecords(); }, 0, 0x8009},
        {1, "probe zero", [] { return SENDTOGAUGE_StartProbeZero(); }, TSR_ERR_NOT_SUPPORTED, 0},
        {1, "range", [] { return SENDTOGAUGE_SetAScanRange(ASCAN_RANGE_AUTO); }, 0, 0x8005},
        {3, "measure mode", [] { return SENDTOGAUGE_SetMeasureMode(2); }, 0, 0x800E},
        {3, "download", [] { return SENDTOGAUGE_StartRecordTransfer(); }, TSR_ERR_NOT_SUPPORTED, 0},
        {3, "probe gain", [] { return SENDTOGAUGE_StartSetProbeGain(); }, 0, 0x8014},
        {3, "power", [] { return SENDTOGAUGE_SetPowerMode(1); }, TSR_ERR_NOT_SUPPORTED, 0},
        {9, "download", [] { return SENDTOGAUGE_StartRecordTransfer(); }, 0, 0x8008},
        {9, "probe zero", [] { return SENDTOGAUGE_StartProbeZero(); }, 0, 0x8010},
        {9, "probe type", [] { return SENDTOGAUGE_SetProbeType(5, 1); }, 0, 0x8012},
        {9, "probe type 0", [] { return SENDTOGAUGE_SetProbeType(0, 0); }, TSR_ERR_NOT_SUPPORTED, 0},
        {9, "power", [] { return SENDTOGAUGE_SetPowerMode(2); }, 0, 0x8011},
        {9, "power not set", [] { return SENDTOGAUGE_SetPowerMode(-1); }, TSR_ERR_NOT_SUPPORTED, 0},
        {11, "velocity", [] { return SENDTOGAUGE_SetVelocity(6000); }, 0, 0x8002},
        {11, "manual gain", [] { return SENDTOGAUGE_SetManualGain(1, 30); }, TSR_ERR_NOT_SUPPORTED, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << "type " << c.type << " " << c.what);
        // Switching type per case rebuilds command control, so every case starts with an empty
        // send queue.
        useGaugeType(c.type);
        EXPECT_EQ(c.send(), c.rc);
        const std::vector<Bytes> out = sent();
        if (c.id == 0) {
            EXPECT_TRUE(out.empty());
        } else {
            ASSERT_EQ(out.size(), 1u);
            // The message id sits in bytes 3 and 4 of the encoded frame, low byte first. Only the
            // id is compared here; the payloads are covered by the fixed-frame test.
            EXPECT_EQ(out[0][3] | out[0][4] << 8, c.id);
        }
    }
}

// --- statuses ----------------------------------------------------------------------------------

TEST_F(NeritDecoder, PlainStatusOfType1FillsTheReadingAndAsksForOneAScan)
{
    Status s;
    // 0x01 | 0x04 | 0x08 | 0x40 | 0x80 gives 0xCD. The expectations below read it as imperial,
    // valid, Layerpass on, time base 60, Medium resolution and SE mode.
    s.flags = 0x01 | 0x04 | 0x08 | 0x40 | 0x80;  // imperial, valid, Layerpass, time base 60, Med, SE
    s.velocity = 2331;
    s.text = " 0.394";
    feed(s.bytes());
    // A plain status is answered by exactly one A-scan request, id 0x8001 with payload 0x40 0x01
    // 0xFF, which is the same frame SetSendAScan(255) builds.
    EXPECT_EQ(sent(), std::vector<Bytes>{frame(0x8001, {0x40, 0x01, 0xFF})});

    const PanelData p = panel();
    EXPECT_EQ(p.sGaugeInfo.gaugeType, GAUGE_TYPE_NERIT_A);
    EXPECT_EQ(p.sGaugeInfo.serialNumber, 0x01020304u);
    EXPECT_EQ(p.sGaugeInfo.gaugeId, 7);
    EXPECT_EQ(p.sGaugeInfo.battery, 200);
    EXPECT_EQ(p.sStoredReadings, 42);
    EXPECT_EQ(p.usGaugeWord1, 0x1111);
    EXPECT_EQ(p.usGaugeWord2, 0x2222);
    // A status decoded outside a download leaves the message count at 0. The malformed and
    // truncation tests rely on this count staying unchanged.
    EXPECT_EQ(p.lMessageCount, 0);
    const Measurement &m = p.sMeasurement;
    EXPECT_EQ(m.gaugeType, GAUGE_TYPE_NERIT_A);
    EXPECT_EQ(m.units, UNITS_IMPERIAL);
    EXPECT_EQ(m.valid, MEASUREMENT_VALID);
    EXPECT_EQ(m.layerpassMode, LAYERPASS_ON);
    EXPECT_EQ(m.timeBase, 60);
    EXPECT_EQ(m.resolution, RESOLUTION_MED);
    EXPECT_EQ(m.mode, MEASURE_MODE_SE);
    EXPECT_EQ(m.velocity, 2331);
    EXPECT_EQ(m.noReadingIndicator, 2);
    // The echo time comes from parsing the thickness text " 0.394" and converting it with the
    // reported units and velocity.
    EXPECT_EQ(m.echoTime, CONVERT_ThicknesstoNsTime(0.394f, UNITS_IMPERIAL, 2331));
    EXPECT_EQ(p.sProbe.eProbeType, PROBE_TYPE_PX06);

    // The A-scan status that answers asks for nothing more.
    s.ascan = true;
    feed(s.bytes());
    // The A-scan status answers the request, so no further request goes out after it.
    EXPECT_TRUE(sent().empty());
}

TEST_F(NeritDecoder, StatusFlagsOfTheOtherTypes)
{
    struct Case {
        std::uint16_t flags;
        std::int32_t type, units, resolution, mode, timeBase;
    };
    // The gauge type comes from the top nibble of each status, not from the configured type 9:
    // 0xB000 reports type 11 and 0x3000 reports type 3. Resolution code 0x0300 falls back to Low,
    // the same as 0x0000.
    const Case cases[] = {
        {0x9000 | 0x0000 | 0x10, 9, UNITS_METRIC, RESOLUTION_LOW, MEASURE_MODE_AUTO, 30},
        {0xB000 | 0x0100 | 0x40 | 0x01, 11, UNITS_IMPERIAL, RESOLUTION_MED, MEASURE_MODE_SE, 60},
        {0x3000 | 0x0200 | 0x80, 3, UNITS_METRIC, RESOLUTION_HIGH, MEASURE_MODE_EE, 60},
        {0x9000 | 0x0300 | 0xC0, 9, UNITS_METRIC, RESOLUTION_LOW, MEASURE_MODE_ME, 60},  // code 3 is Low
    };
    useGaugeType(9);
    for (const Case &c : cases) {
        // The flags are printed in hex so a failing case can be matched to its row.
        SCOPED_TRACE(testing::Message() << std::hex << c.flags);
        Status s;
        s.typeA = false;
        s.flags = c.flags;
        feed(s.bytes());
        const PanelData p = panel();
        EXPECT_EQ(p.sGaugeInfo.gaugeType, c.type);
        EXPECT_EQ(p.sMeasurement.gaugeType, c.type);
        EXPECT_EQ(p.sMeasurement.units, c.units);
        EXPECT_EQ(p.sMeasurement.resolution, c.resolution);
        EXPECT_EQ(p.sMeasurement.mode, c.mode);
        EXPECT_EQ(p.sMeasurement.timeBase, c.timeBase);
        EXPECT_STREQ(p.sMeasurement.probeCode, "PX-06");
    }
}

TEST_F(NeritDecoder, AScanStatusGivesRangeSpanMarkersAndSamples)
{
    for (const std::int32_t type : {1, 9}) {
        SCOPED_TRACE(type);
        useGaugeType(type);
        Status s;
        s.typeA = type == 1;
        // Type 1 sets 0x80 in its flag byte. Type 9 sets resolution bits 0x0100 and its type in
        // the top nibble.
        s.flags = static_cast<std::uint16_t>(0x04 | 0x10 | (s.typeA ? 0x80 : (1 << 8) | (type << 12)));
        s.ascan = true;
        s.n = 300;
        feed(s.bytes());
        const PanelData p = panel();
        const Measurement &m = p.sMeasurement;
        EXPECT_EQ(p.eAScanRange, ASCAN_RANGE_AUTO);
        // Range byte 0x83 is reported as Auto and sized as code 3 at 5920 m/s, giving 33783 ns.
        EXPECT_EQ(m.ascanSpan, 33783);
        // Only the types with the flag word report Auto through GaugeInfo.
        EXPECT_EQ((p.sGaugeInfo.flags & GAUGEINFO_FLAG_ASCAN_RANGE_AUTO) != 0, type != 1);
        EXPECT_EQ(m.redLineTime, 2000);  // 60 counts at 30 per us
        EXPECT_EQ(m.markers[0], (EchoMarker{10000, 201}));
        EXPECT_EQ(m.markers[1], (EchoMarker{20000, 99}));
        EXPECT_EQ(m.nSamples, 300);
        EXPECT_EQ(m.samples[299], static_cast<std::uint8_t>(299 * 7));
        // Only n = 300 samples arrive, and the slot after the last one stays 0, so nothing beyond
        // the announced count is copied.
        EXPECT_EQ(m.samples[300], 0);
    }
}

TEST_F(NeritDecoder, ThicknessTextThatIsNoNumberGivesNoEchoTime)
{
    struct Case {
        const char *text;
        bool number;
    };
    // Dashes, blanks, nan, inf, a value too large to convert and a negative value all give an echo
    // time of 0. Only a plain positive number gives a nonzero time.
    const Case cases[] = {{" 12.34", true}, {"  ----", false}, {"      ", false},
                          {"nan   ", false}, {"inf   ", false}, {"9e99  ", false}, {"-1.0  ", false}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        Status s;
        s.text = c.text;
        feed(s.bytes());
        const std::int32_t echo = panel().sMeasurement.echoTime;
        if (c.number)
            EXPECT_EQ(echo, CONVERT_ThicknesstoNsTime(12.34f, UNITS_METRIC, 5920));
        else
            EXPECT_EQ(echo, 0);
    }
}

TEST_F(NeritDecoder, ProbeByteGivesTypeAndFlags)
{
    struct Case {
        std::uint8_t probe;
        std::int32_t type;
        std::uint32_t flags;
    };
    // The low bits select the probe type: 5 is PX06 and 6 is PX05, while 0x00 and 0x1F give no
    // probe. 0x40 alone still reports zero-needed, and 0xC5 reports present, zero-needed and fault
    // together.
    const Case cases[] = {
        {0xC5, PROBE_TYPE_PX06, PROBE_FLAG_PRESENT | PROBE_FLAG_ZERO_NEEDED | PROBE_FLAG_FAULT},
        {0x06, PROBE_TYPE_PX05, PROBE_FLAG_PRESENT},
        {0x40, PROBE_TYPE_NONE, PROBE_FLAG_ZERO_NEEDED},
        {0x1F, PROBE_TYPE_NONE, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(int(c.probe));
        Status s;
        s.probe = c.probe;
        feed(s.bytes());
        const PanelData p = panel();
        EXPECT_EQ(p.sProbe.eProbeType, c.type);
        // Only the flag bits within 0x0D are compared, so any other bits the decoder sets do not
        // affect the result.
        EXPECT_EQ(p.sProbe.ulProbeFlags & 0x0D, c.flags);
    }
}

TEST_F(NeritDecoder, MalformedStatusesAreRefusedAndTheLastGoodOneStays)
{
    Status good;
    feed(good.bytes());
    // The A-scan request answering the good status is drained here, so the final sent() check sees
    // only what the bad frames would cause.
    sent();
    const PanelData before = panel();

    Status shortAScan;
    shortAScan.ascan = true;
    // A different serial means any of the bad frames that got accepted would visibly change the
    // panel.
    shortAScan.serial = 99;
    shortAScan.extraSamples = -1;  // one sample fewer than announced
    Status tooMany = shortAScan;
    // The announced count of 641 samples has 641 bytes behind it. It must be refused for its size
    // alone, not for a length mismatch.
    tooMany.n = 641;
    tooMany.extraSamples = 0;
    Bytes truncated = Status{}.bytes();
    truncated.resize(20);
    // This covers a short A-scan, an A-scan with too many samples, and a plain status cut to 20
    // bytes. None of them may update the panel or trigger a request.
    for (const Bytes &b : {shortAScan.bytes(), tooMany.bytes(), truncated}) feed(b);

    const PanelData after = panel();
    EXPECT_EQ(after.sGaugeInfo.serialNumber, before.sGaugeInfo.serialNumber);
    EXPECT_EQ(after.sMeasurement.nSamples, before.sMeasurement.nSamples);
    EXPECT_EQ(after.lMessageCount, before.lMessageCount);
    EXPECT_TRUE(sent().empty());
    const std::string log = testsupport::ReadFile(APPLOG_GetFilenameIncPath());
    // Both refused A-scan frames log under id 0002 and the truncated plain status under 0001. The
    // log is read from the file the application writes.
    EXPECT_NE(log.find("Gauge message 0002 rejected"), std::string::npos);
    EXPECT_NE(log.find("Gauge message 0001 rejected"), std::string::npos);
}

// --- record download ---------------------------------------------------------------------------

TEST_F(NeritDecoder, PointsAreGroupedIntoRecordsByTheirNumber)
{
    for (const std::int32_t type : {1, 11}) {
        SCOPED_TRACE(type);
        useGaugeType(type);
        SurveyInfo info{};
        // A fresh survey per gauge type keeps the group indexes below starting at 0.
        SURVEY_SurveyCreate(&info);
        // Gauge types 3, 9 and 11 take the gauge type of their points from the status.
        Status st;
        st.typeA = type == 1;
        // 0x14 is valid with time base 30. For types other than A, the gauge type goes in the top
        // nibble, so the points decoded later report that type.
        st.flags = static_cast<std::uint16_t>(0x14 | (st.typeA ? 0 : type << 12));
        feed(st.bytes());
        sent();
        // The status's A-scan request and any leftover events are dropped before the download
        // starts.
        events();

        Point p;
        p.typeA = type == 1;
        Point a = p, b = p, c = p;
        a.record = 7;
        a.echo = 3000;
        b.record = 7;
        b.echo = 3100;
        c.record = 8;
        c.echo = 3200;
        c.flags = 0x10 | 0x01;  // imperial
        download({a.bytes(), b.bytes(), c.bytes()});

        // A new record number opens a new header. Each event carries the running totals: the third
        // point is the first of header 2, so it reads {2, 1}. The end event repeats the last
        // totals.
        EXPECT_EQ(events(), (std::vector<Event>{{RECXFER_ADDED_HEADER, 1, 0},
                                                {RECXFER_ADDED_MPOINT, 1, 1},
                                                {RECXFER_ADDED_MPOINT, 1, 2},
                                                {RECXFER_ADDED_HEADER, 2, 0},
                                                {RECXFER_ADDED_MPOINT, 2, 1},
                                                {RECXFER_ENDED, 2, 1}}));
        const Survey *s = SURVEY_Get();
        ASSERT_EQ(s->groups.size(), 2u);
        const SurveyGroup &g7 = s->groups[0];
        const SurveyGroup &g8 = s->groups[1];
        EXPECT_STREQ(g7.name, "Record-7");
        EXPECT_STREQ(g8.name, "Record-8");
        EXPECT_EQ(g7.logSource, LOG_SOURCE_GAUGE);
        EXPECT_EQ(g7.protect, GROUP_UPLOADED);
        // Downloaded groups are named Record-<number>, come from the gauge, are marked uploaded
        // and use the linear record type. The units of each group follow its first point, so group
        // 8 is imperial.
        EXPECT_EQ(g7.recordType, RECORD_TYPE_LINEAR);
        EXPECT_EQ(g7.units, UNITS_METRIC);
        EXPECT_EQ(g8.units, UNITS_IMPERIAL);
        EXPECT_EQ(g7.gaugeInfo.gaugeType, type);
        EXPECT_EQ(g7.gaugeInfo.serialNumber, 0x01020304u);
        EXPECT_EQ(g7.gaugeInfo.gaugeId, 7);
        EXPECT_NE(g7.createTime, 0u);
        ASSERT_EQ(g7.mpoints->size(), 2u);
        ASSERT_EQ(g8.mpoints->size(), 1u);
        const SurveyMPoint &p1 = (*g7.mpoints)[0];
        const SurveyMPoint &p2 = (*g7.mpoints)[1];
        // Point names restart at P1 in each record, and the point index and first axis index count
        // from 0 in arrival order.
        EXPECT_STREQ(p1.name, "P1");
        EXPECT_STREQ(p2.name, "P2");
        EXPECT_STREQ((*g8.mpoints)[0].name, "P1");
        EXPECT_EQ(p1.pointIndex, 0);
        EXPECT_EQ(p2.pointIndex, 1);
        EXPECT_EQ(p2.axis1Index, 1);
        EXPECT_EQ(p2.axis2Index, 0);
        EXPECT_EQ(p1.logSource, LOG_SOURCE_GAUGE);
        EXPECT_EQ(p1.valueType, VALUE_TYPE_VALID);
        EXPECT_EQ(p1.gaugeInfo.gaugeType, type);
        const Measurement &m = p1.measurement;
        EXPECT_EQ(m.gaugeType, type);
        EXPECT_EQ(m.echoTime, 3000);
        EXPECT_EQ(p2.measurement.echoTime, 3100);
        EXPECT_EQ(m.valid, MEASUREMENT_VALID);
        // Streamed points carry no time stamp of their own, so it stays 0.
        EXPECT_EQ(m.timeStamp, 0u);
        EXPECT_EQ(m.velocity, 5920);
        EXPECT_EQ(m.timeBase, 30);
        EXPECT_EQ(m.redLineTime, 1000);
        EXPECT_EQ(m.markers[0], (EchoMarker{5000, 180}));
        // Range code 3 is scaled by the mode. For type 1, flag byte 0x10 with bit 7 clear reads as
        // ME, so the span is four times 33783. For type 11 the mode is Auto and the span is
        // unscaled.
        EXPECT_EQ(m.ascanSpan, 33783 * (type == 1 ? 4 : 1));  // type 1: ME without bit 7
        EXPECT_EQ(m.mode, type == 1 ? MEASURE_MODE_ME : MEASURE_MODE_AUTO);
        EXPECT_EQ(m.resolution, type == 1 ? RESOLUTION_MED : RESOLUTION_LOW);
        EXPECT_STREQ(m.probeCode, "PX-06");
        EXPECT_EQ(m.nSamples, 640);
        EXPECT_EQ(m.samples[639], static_cast<std::uint8_t>(639));
    }
}

TEST_F(NeritDecoder, ABrokenOrRefusedPointIsLostAndTheDownloadGoesOn)
{
    Point good;
    Point broken;
    // Cut to 400 bytes, this point is shorter than a whole point frame and must be dropped while
    // the download continues.
    broken.length = 400;
    Point next;
    next.echo = 3500;
    download({good.bytes(), broken.bytes(), next.bytes()});
    const Survey *s = SURVEY_Get();
    ASSERT_EQ(s->groups.size(), 1u);
    ASSERT_EQ(s->groups[0].mpoints->size(), 2u);
    EXPECT_EQ((*s->groups[0].mpoints)[1].measurement.echoTime, 3500);
    // Only the broken point counts as lost; the good points on either side of it are kept.
    EXPECT_EQ(RXMSGHANDLER_RecordTransfer_GetLostCount(), 1);

    // A record the insert queue refuses takes its points with it, and the loss is logged.
    SURVEYINSERT_SimulateFullQueue(true);
    Point other;
    other.record = 9;
    download({other.bytes(), other.bytes()});
    SURVEYINSERT_SimulateFullQueue(false);
    EXPECT_EQ(SURVEY_Get()->groups.size(), 1u);
    EXPECT_NE(testsupport::ReadFile(APPLOG_GetFilenameIncPath()).find("record 9 did not reach the survey"),
              std::string::npos);
}

// A gauge that streams stored readings nobody asked for (no download running) while the user
// looks at a record: the readings are kept, and added once the main thread is back at rest, the
// first into the survey's last record and each change of record number opening a new one, as in
// a download. The record the main thread reads meanwhile is never changed under it.
TEST_F(NeritDecoder, PointsOutsideADownloadLandOnceTheMainThreadIsAtRest)
{
    for (const std::int32_t type : {1, 11}) {
        SCOPED_TRACE(type);
        useGaugeType(type);
        SurveyInfo info{};
        SURVEY_SurveyCreate(&info);
        Point shown;
        shown.typeA = type == 1;
        // Two points of record 7 become the record on screen that the main thread reads below.
        download({shown.bytes(), shown.bytes()});
        ASSERT_EQ(SURVEY_Get()->groups.size(), 1u);
        events();

        // The receive-dispatch thread decodes the stream; the main thread reads the last point
        // of the record on screen, over and over, as the views and editors do.
        std::atomic<bool> streaming{true};
        std::thread dispatch([&] {
            Point unasked = shown;
            for (int i = 0; i < 300; ++i) {
                // The record number changes every 100 points: i = 0..99 gives 7, 100..199 gives 8
                // and 200..299 gives 9.
                unasked.record = 7 + static_cast<std::uint32_t>(i / 100);
                feed(unasked.bytes());
            }
            // This is set only after the last feed, so the reading loop covers the whole stream.
            streaming = false;
        });
        int failedReads = 0;
        SurveyMPoint p{};
        while (streaming)
            if (SURVEY_GetGroupMPointByIndex(&p, 1, END_OF_LIST) != TSR_ERR_NONE) ++failedReads;
        dispatch.join();
        EXPECT_EQ(failedReads, 0);

        // Back at rest, all 300 land: 100 more in the record on screen (same record number),
        // then the gauge's records 8 and 9.
        const Survey *s = SURVEY_Get();
        // Points decoded outside a download land only when main-thread work is processed.
        // ProcessUntil keeps processing until record 9 holds all 100 of its points.
        ASSERT_TRUE(linktest::ProcessUntil([&] {
            return s->groups.size() == 3 && s->groups[2].mpoints->size() == 100;
        }));
        // Record 7's 100 streamed points join the two downloaded ones (2 + 100), because their
        // record number matches the survey's last record.
        EXPECT_EQ(s->groups[0].mpoints->size(), 102u);
        EXPECT_STREQ(s->groups[1].name, "Record-8");
        EXPECT_EQ(s->groups[1].mpoints->size(), 100u);
        EXPECT_STREQ(s->groups[2].name, "Record-9");
        EXPECT_NE(testsupport::ReadFile(APPLOG_GetFilenameIncPath()).find("the gauge sent with no transfer running"),
                  std::string::npos);
        // The gauge back at its statuses ends the run.
        Status status;
        status.typeA = shown.typeA;
        status.flags = static_cast<std::uint16_t>(status.flags | (status.typeA ? 0 : type << 12));
        // A status after the stream must return the transfer state to idle, so the following
        // download starts clean.
        feed(status.bytes());
        EXPECT_EQ(RXMSGHANDLER_RecordTransfer_GetState(), RECORD_TRANSFER_IDLE);

        // A download afterwards takes every point it asked for.
        Point next = shown;
        next.record = 12;
        download({next.bytes()});
        // The download adds a fourth group, so none of its points were treated as unrequested or
        // lost.
        ASSERT_EQ(s->groups.size(), 4u);
        EXPECT_STREQ(s->groups[3].name, "Record-12");
        EXPECT_EQ(s->groups[3].mpoints->size(), 1u);
    }
}

// With an empty survey, readings nobody asked for make the record they belong to.
TEST_F(NeritDecoder, PointsOutsideADownloadIntoAnEmptySurveyMakeTheirRecord)
{
    useGaugeType(11);
    Point p;
    p.typeA = false;
    p.record = 21;
    // No download is running and the survey is empty, so these five points must create record 21
    // themselves once main-thread work runs.
    for (int i = 0; i < 5; ++i) feed(p.bytes());
    const Survey *s = SURVEY_Get();
    ASSERT_TRUE(linktest::ProcessUntil([&] { return !s->groups.empty() && s->groups[0].mpoints->size() == 5; }));
    ASSERT_EQ(s->groups.size(), 1u);
    EXPECT_STREQ(s->groups[0].name, "Record-21");
    EXPECT_EQ(s->groups[0].logSource, LOG_SOURCE_GAUGE);
}

TEST_F(NeritDecoder, NoTruncationOfAnyMessageIsTakenOrReadPastItsEnd)
{
    for (const std::int32_t type : {1, 9}) {
        SCOPED_TRACE(type);
        useGaugeType(type);
        Status plain;
        plain.typeA = type == 1;
        plain.flags = static_cast<std::uint16_t>(0x14 | (plain.typeA ? 0 : type << 12));
        feed(plain.bytes());  // the last good status
        sent();
        const std::int32_t count = panel().lMessageCount;
        Status ascan = plain;
        ascan.ascan = true;
        Point point;
        point.typeA = type == 1;
        ASSERT_TRUE(SURVEYINSERT_WaitUntilReady(5.0));
        // The prefixes are fed inside an open download, so truncated points reach the record path
        // rather than being handled as unrequested points.
        ASSERT_EQ(SURVEYINSERT_WriteTransferMessage(SURVEYINSERT_MSG_RECORD_STARTED), TSR_ERR_NONE);
        RXMSGHANDLER_RecordTransfer_Start();
        for (const Bytes &whole : {plain.bytes(), ascan.bytes(), point.bytes()})
            for (std::size_t n = 0; n < whole.size(); ++n) {
                const std::int32_t seq = sequence;
                feed(Bytes(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(n)));
                sequence = seq + 1;
            }
        ASSERT_EQ(SURVEYINSERT_WriteTransferMessage(SURVEYINSERT_MSG_RECORD_STOPPED), TSR_ERR_NONE);
        ASSERT_TRUE(SURVEYINSERT_WaitUntilReady(5.0));
        // The unchanged message count, the empty send list and the survey with no groups together
        // show that no prefix was taken as a status, a request trigger or a point.
        EXPECT_EQ(panel().lMessageCount, count);
        EXPECT_TRUE(sent().empty());
        EXPECT_EQ(SURVEY_GetNumberOfGroups(), 0);
    }
}
