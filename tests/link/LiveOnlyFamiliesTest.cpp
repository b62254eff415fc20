// The families that only show live readings, fed with byte vectors: the ZELDRA and ZELPIK
// statuses and the version-3 records into PanelData, their command frames, the routing of the
// command layer for gauge types 12 and 15, the value conversions, and malformed input refused
// without disturbing what is held.

#include "link/families/RegisterFamily_LiveOnly.h"
#include "link/families/TxMessages_ZELDRA.h"
#include "link/families/TxMessages_ZELPIK.h"
#include "link/families/UIMessageHandler_TRV3.h"
#include "link/families/UIMessageHandler_ZELDRA.h"
#include "link/families/UIMessageHandler_ZELPIK.h"
#include "link/families/convert_ZELDRA.h"
#include "link/families/convert_ZELPIK.h"

#include "data/AppLog.h"
#include "data/AppSettings.h"
#include "data/TextStrings.h"
#include "data/TsrError.h"
#include "data/convert.h"
#include "link/ConnectionQueues.h"
#include "link/PanelData.h"
#include "link/RxMessageHandler.h"
#include "link/SendToGauge.h"
#include "link/TxCommandControl.h"
#include "tests/emulator/EmuFrame.h"
#include "tests/link/LinkTestUtil.h"
#include "tests/support/TestMain.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;

// Frames here are built by the emulator's encoder, so decoders are fed the same bytes the emulated
// gauges send.
Bytes frame(std::uint16_t id, const Bytes &payload) { return emu::encode(id, payload); }

// captureSend copies each frame into gSent; every access to gSent takes this mutex.
std::mutex gSentMutex;
std::vector<Bytes> gSent;

// Installed as the command layer's sender. It copies length bytes and returns 0, so every frame
// counts as sent.
int captureSend(const std::uint8_t *f, std::uint16_t length)
{
    std::lock_guard lock(gSentMutex);
    gSent.emplace_back(f, f + length);
    return 0;
}

// Default values make a valid status that ZeldraStatusFieldByField checks field by field. Tests
// change one field to make a variant.
struct ZeldraStatus {
    std::uint16_t flags = 0x04 | 0x10 | (1 << 6) | (2 << 8);  // valid, time base 30, Med, EE
    std::uint16_t velocity = 5920;
    std::uint8_t probe = 0x42;  // code 2, zero needed
    std::uint16_t gainA = 35, gainB = 12;
    std::uint8_t gainMode = 1;
    // The six-character reading text; the tests expect it to show as 10.0 mm at 5920 m/s.
    std::string text = " 10.00";
    // n is the sample count written into the frame. extraSamples changes how many sample bytes
    // follow it, so -1 leaves the frame one byte short of what n claims.
    std::uint16_t n = 256;
    // The conversion table maps 0x85 to Auto with a 135135 ns span; the test later uses 0x02,
    // which maps to 60 mm.
    std::uint8_t range = 0x85;
    int extraSamples = 0;

    Bytes bytes() const
    {
        emu::Payload p;
        // The two leading words show up as usGaugeWord2 and usGaugeWord1. After the serial 120034
        // and firmware 0x0215, the byte 3 is expected back as noReadingIndicator.
        p.u16(0x0B0B).u16(0x0A0A).u32(120034).u16(0x0215).u16(flags).u16(velocity).u8(3).u8(probe);
        // The probe word reaches sProbe.ulProbeWord and the gain mode reaches
        // sManualGain.ucManual. The reading text is padded or cut to 6 characters.
        p.u32(0xCAFEF00D).u16(gainA).u16(gainB).u8(gainMode).text(text, 6);
        p.u16(n).u16(90).u8(range).u16(300).u8(200).u16(0).u8(0).u16(0).u8(0);
        // Samples count down from 255, so samples[0] is 255. With n = 700 the cast wraps after 255
        // steps.
        for (int i = 0; i < n + extraSamples; ++i) p.u8(static_cast<std::uint8_t>(255 - i));
        return frame(0x0401, p.bytes);
    }
};

// Default values make a full-length valid ZELPIK status. length below the frame size cuts the
// encoded frame to that many bytes.
struct ZelpikStatus {
    std::uint8_t gaugeType = 15;
    // ZelpikStatusFieldByField expects this to show as firmware version 183.
    std::uint16_t firmware = 0x0312;
    std::uint16_t probeStatus = 0x0010 | 0x0004 | 0x0100 | 0x0040;  // present, fault, auto-detect, manual
    std::int8_t range = 0;
    std::uint16_t flags = 0x0002 | 0x0008 | (2 << 4) | (1 << 6);  // valid, Layerpass, ME, Med
    // The first two samples are -100 and 50, which give 255 and 127 as in ZelpikConvert; the zero
    // padding gives 0.
    std::int8_t firstSample = -100;
    int length = ZELPIK_STATUS_FRAME;

    Bytes bytes() const
    {
        emu::Payload p;
        // Serial 150001 and operating time 7200 follow the two leading words and the gauge type.
        p.u16(0x2020).u16(0x1010).u8(gaugeType).u8(0).u32(150001).u16(0).i32(7200);
        // Humidity -12 and temperature 41 go in as bytes. The final 44 is expected back as the
        // measurement gain.
        p.u8(static_cast<std::uint8_t>(-12)).u8(41).u16(firmware).u16(0).u16(0).u16(0).u16(44);
        // Probe status, then echo time 3378 ns, then 5920 m/s, then the range code that the tests
        // switch between 0 (Auto) and 3 (60 mm).
        p.u16(probeStatus).i32(3378).u16(5920).u8(static_cast<std::uint8_t>(range)).u8(1).u32(0);
        p.i32(25000).i32(1500).i32(3378).i32(6756).i32(0);
        p.u8(static_cast<std::uint8_t>(firstSample)).u8(50);
        for (int i = 2; i < ZELPIK_STATUS_SAMPLES; ++i) p.u8(0);
        // The flags word comes after the full sample block, so a frame cut short loses it first.
        p.u16(flags);
        Bytes f = frame(0x0601, p.bytes);
        // resize only ever shortens the frame; a length above the encoded size leaves it whole.
        if (length < static_cast<int>(f.size())) f.resize(static_cast<std::size_t>(length));
        return f;
    }
};

// A version-3 record is 0x01, one flag byte, the reading characters and 0x17. Four characters make
// 7 bytes. The tests also use a 3-byte record with no reading and refuse a 5-byte one.
Bytes v3(std::uint8_t b, const std::string &chars)
{
    Bytes r{0x01, b};
    for (char c : chars) r.push_back(static_cast<std::uint8_t>(c));
    r.push_back(0x17);
    return r;
}

// No serial link is used. Decoders are called directly on byte vectors, and commands are caught by
// captureSend once COMMANDCTRL_UpdateAndSend runs.
class LiveOnlyFamilies : public ::testing::Test {
protected:
    void SetUp() override
    {
        saved = gAppSettings;
        ASSERT_EQ(APPSETTINGS_Init(), 0);
        ASSERT_EQ(ZELDRA_RegisterFamily(), TSR_ERR_NONE);
        ASSERT_EQ(ZELPIK_RegisterFamily(), TSR_ERR_NONE);
        ASSERT_EQ(TRV3_RegisterFamily(), TSR_ERR_NONE);
        ASSERT_EQ(UIUpdateTSQ_Create(), TSR_ERR_NONE);
        PANELDATA_Init(UNITS_METRIC, 5920);
        PANELDATA_SetConnected(CONNSTATE_PORT_OPEN);
        // ZELDRA is the starting gauge type; tests switch it with useGaugeType.
        useGaugeType(GAUGE_TYPE_ZELDRA);
    }
    void TearDown() override
    {
        PANELDATA_SetConnected(CONNSTATE_DISCONNECTED);
        linktest::ProcessPending();
        UIUpdateTSQ_Discard();
        COMMANDCTRL_Discard();
        COMMANDCTRL_SetSender(nullptr);
        for (std::int32_t t : {7, 8, 12, 15}) {
            RXMSGHANDLER_RegisterDecoder(t, nullptr);
            SENDTOGAUGE_RegisterEncoders(t, nullptr);
        }
        gAppSettings = saved;
    }
    // Rebuilds the command layer for the type with captureSend as sender. It then calls sent() and
    // drops the result, so frames from earlier steps are not seen later.
    void useGaugeType(std::int32_t type)
    {
        APPSETTINGS_SetConnectionSettings(3, 9600, type);
        APPSETTINGS_SetGaugeOptions(type, &gAppSettings.ulGaugeOptions);
        COMMANDCTRL_Discard();
        ASSERT_EQ(COMMANDCTRL_Create(type), TSR_ERR_NONE);
        COMMANDCTRL_SetSender(captureSend);
        sent();
        gaugeType = type;
    }
    // Wraps the bytes in an RxMessage with a rising sequence number and calls the decoder
    // registered for the current gauge type, on this thread. Empty input skips the copy.
    void feed(const Bytes &bytes)
    {
        RxMessage m;
        m.pucFrame = std::make_unique<std::uint8_t[]>(bytes.size());
        if (!bytes.empty()) std::memcpy(m.pucFrame.get(), bytes.data(), bytes.size());
        m.lLength = static_cast<std::int32_t>(bytes.size());
        m.lSequence = sequence++;
        RXMSGHANDLER_GetDecoder(gaugeType)(&m, gaugeType);
    }
    // Calls COMMANDCTRL_UpdateAndSend until a call adds no frame, at most 64 times, then takes
    // every captured frame and leaves gSent empty.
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
    // Delivers the updates the decoder posted before taking the snapshot; without this, PanelData
    // could still hold older values.
    static PanelData panel()
    {
        linktest::ProcessPending();
        PanelData p;
        PANELDATA_Get(&p);
        return p;
    }

    std::int32_t gaugeType = GAUGE_TYPE_ZELDRA;
    std::int32_t sequence = 0;
    AppSettings saved{};
};

} // namespace

// --- conversions ------------------------------------------------------------------------------

TEST(ZeldraConvert, RangeCodesToRangeAndSpanWhateverTheMode)
{
    struct Case {
        std::uint8_t code;
        std::int32_t units;
        std::uint16_t velocity;
        std::int32_t range;
        std::int32_t span;
    };
    // Range code 0x85 and 0x0A both give Auto with the 400 mm span, while 0x06 gives Auto with
    // span 0. With velocity 0 the span is 2, so no division by zero takes place.
    const Case cases[] = {
        {0x00, UNITS_METRIC, 5920, ASCAN_RANGE_15MM, 5067},
        {0x03, UNITS_METRIC, 5920, ASCAN_RANGE_100MM, 33783},
        {0x85, UNITS_METRIC, 5920, ASCAN_RANGE_AUTO, 135135},
        {0x06, UNITS_METRIC, 5920, ASCAN_RANGE_AUTO, 0},
        {0x0A, UNITS_METRIC, 5920, ASCAN_RANGE_AUTO, 135135},
        {0x02, UNITS_IMPERIAL, 2331, ASCAN_RANGE_60MM, 24 * 2000000 / 2331},
        {0x02, UNITS_METRIC, 0, ASCAN_RANGE_60MM, 2},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(int(c.code));
        EXPECT_EQ(CONVERT_ZELDRA_ToTessaraAScanRangeEnum(c.code), c.range);
        // The span is the same for SE, EE and ME, so none of the modes doubles it.
        for (std::int32_t mode : {MEASURE_MODE_SE, MEASURE_MODE_EE, MEASURE_MODE_ME})
            EXPECT_EQ(CONVERT_ZELDRA_ToTessaraAScanRangens(c.code, c.units, c.velocity, mode), c.span);
    }
    // The reverse direction: 25 mm in ME gives enum 1, and 3.0 in at 2331 in SE gives enum 3.
    EXPECT_EQ(CONVERT_ZELDRA_AScanRangensToRangeEnum(CONVERT_ThicknesstoNsTime(25, UNITS_METRIC, 5920),
                                                     UNITS_METRIC, 5920, MEASURE_MODE_ME), 1);
    EXPECT_EQ(CONVERT_ZELDRA_AScanRangensToRangeEnum(CONVERT_ThicknesstoNsTime(3.0, UNITS_IMPERIAL, 2331),
                                                     UNITS_IMPERIAL, 2331, MEASURE_MODE_SE), 3);
}

TEST(ZelpikConvert, ValueCodesBothWays)
{
    // Values outside ±100, and even -128, are capped at 255; 1 gives 2.
    const std::pair<int, int> samples[] = {{-100, 255}, {50, 127}, {0, 0}, {-128, 255}, {127, 255}, {1, 2}};
    for (auto [in, out] : samples) EXPECT_EQ(CONVERT_ZELPIK_ToTessaraAScanValue(static_cast<std::int8_t>(in)), out) << in;
    // Unmapped inputs on each side fall to one value: gauge range codes 0, 6 and -1 all give 6,
    // and Tessara ranges 5 and 6 both give 0.
    const std::pair<int, int> toRange[] = {{1, 0}, {5, 4}, {0, 6}, {6, 6}, {-1, 6}};
    for (auto [in, out] : toRange) EXPECT_EQ(CONVERT_ZELPIK_ToTessaraAScanRangeEnum(in), out) << in;
    const std::pair<int, int> fromRange[] = {{0, 1}, {4, 5}, {5, 0}, {6, 0}};
    for (auto [in, out] : fromRange) EXPECT_EQ(CONVERT_ZELPIK_FromTessaraAScanRangeEnum(in), out) << in;
    // The gauge's mode codes 0..3 map to 1..4 and code 4 to 0. In the other direction, 0 gives 3.
    const std::pair<int, int> toMode[] = {{0, 1}, {1, 2}, {2, 3}, {3, 4}, {4, 0}};
    for (auto [in, out] : toMode) EXPECT_EQ(CONVERT_ZELPIK_ToMeasureModeEnum(in), out) << in;
    const std::pair<int, int> fromMode[] = {{1, 0}, {2, 1}, {3, 2}, {4, 3}, {0, 3}};
    for (auto [in, out] : fromMode) EXPECT_EQ(CONVERT_ZELPIK_FromTessaraMeasureModeEnum(in), out) << in;
    // Resolution codes above 2 fall back to 0.
    const std::pair<int, int> resolution[] = {{0, 0}, {1, 1}, {2, 2}, {3, 0}, {7, 0}};
    for (auto [in, out] : resolution) EXPECT_EQ(CONVERT_ZELPIK_ToResolutionEnum(in), out) << in;
}

// --- commands ---------------------------------------------------------------------------------

TEST_F(LiveOnlyFamilies, EveryCommandIsOneFixedFrame)
{
    struct Case {
        const char *what;
        std::function<int()> send;
        Bytes frame;
    };
    MSetup range400;
    range400.ucChangeMask = MSETUP_ASCAN_RANGE;
    range400.eAScanRange = ASCAN_RANGE_400MM;
    MSetup layerpass;
    layerpass.ucChangeMask = MSETUP_LAYERPASS;
    layerpass.eLayerpassMode = LAYERPASS_ON;
    layerpass.eMeasureMode = MEASURE_MODE_EE;
    MSetup imperialVelocity;
    imperialVelocity.ucChangeMask = MSETUP_VELOCITY;
    imperialVelocity.eUnits = UNITS_IMPERIAL;
    imperialVelocity.usVelocity = 2331;
    const std::uint16_t metric = CONVERT_VelocityUnits(2331, UNITS_IMPERIAL, UNITS_METRIC);
    const auto lo = [](std::uint16_t v) { return static_cast<std::uint8_t>(v); };
    const auto hi = [](std::uint16_t v) { return static_cast<std::uint8_t>(v >> 8); };
    // Multi-byte values go low byte first: 5920 is 0x1720, sent as 0x20 0x17, and a gain of 300 is
    // 0x012C, sent as 0x2C 0x01.
    const Case cases[] = {
        {"ZELDRA velocity", [] { return TXMESSAGE_ZELDRA_SetVelocity(5920); }, frame(0x8401, {0x20, 0x17})},
        {"ZELDRA Layerpass", [] { return TXMESSAGE_ZELDRA_SetLayerpass(1); }, frame(0x8402, {1})},
        {"ZELDRA units", [] { return TXMESSAGE_ZELDRA_SetUnits(1); }, frame(0x8403, {1})},
        {"ZELDRA range", [] { return TXMESSAGE_ZELDRA_SetAScanRange(2); }, frame(0x8404, {2})},
        {"ZELDRA range Auto", [] { return TXMESSAGE_ZELDRA_SetAScanRange(6); }, frame(0x8404, {0x80})},
        {"ZELDRA mode", [] { return TXMESSAGE_ZELDRA_SetMeasureMode(3); }, frame(0x8405, {3})},
        {"ZELDRA zero", [] { return TXMESSAGE_ZELDRA_SetProbeZero(); }, frame(0x8406, {1})},
        {"ZELDRA probe", [] { return TXMESSAGE_ZELDRA_SetProbeType(14, 1); }, frame(0x8407, {0, 14})},
        {"ZELDRA gain", [] { return TXMESSAGE_ZELDRA_SetGainMode(1, 300); }, frame(0x8408, {1, 0x2C, 0x01})},
        {"ZELDRA gains", [] { return TXMESSAGE_ZELDRA_SetProbeGain(1, 2, 0x0304, 0x0506); },
         frame(0x8409, {1, 2, 4, 3, 6, 5})},
        {"ZELPIK range 400", [&] { return TXMESSAGE_ZELPIK_SetMSetup(&range400); },
         frame(0x8601, {0x10, 0, 3, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0})},
        {"ZELPIK Layerpass", [&] { return TXMESSAGE_ZELPIK_SetMSetup(&layerpass); },
         frame(0x8601, {0x08, 0, 1, 0, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0})},
        {"ZELPIK inch velocity", [&] { return TXMESSAGE_ZELPIK_SetMSetup(&imperialVelocity); },
         frame(0x8601, {0x20, 0, 3, 0, 0, 1, lo(metric), hi(metric), 0, 0, 0, 0, 0, 0, 0})},
        {"ZELPIK zero", [] { return TXMESSAGE_ZELPIK_SetProbeZero(); }, frame(0x8602, {1, 0, 0, 0, 0, 0})},
        {"ZELPIK gain", [] { return TXMESSAGE_ZELPIK_SetGainMode(7, 40); }, frame(0x8606, {1, 40, 0, 0, 0, 0, 0})},
        {"ZELPIK probe gain", [] { return TXMESSAGE_ZELPIK_StartSetProbeGain(); }, frame(0x8607, {1, 0, 0, 0, 0, 0, 0})},
        {"ZELPIK probe", [] { return TXMESSAGE_ZELPIK_SetProbeType(5, 2); }, frame(0x8608, {1, 5, 0, 0, 0, 0, 0})},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_EQ(c.send(), TSR_ERR_NONE);
        // Each command must yield exactly one frame, equal to the expected bytes.
        EXPECT_EQ(sent(), std::vector<Bytes>{c.frame});
    }
    // Rejected arguments return TSR_ERR_INVALID_ARG and queue nothing, as the empty sent() below
    // confirms.
    EXPECT_EQ(TXMESSAGE_ZELDRA_SetAScanRange(7), TSR_ERR_INVALID_ARG);
    EXPECT_EQ(TXMESSAGE_ZELPIK_SetMSetup(nullptr), TSR_ERR_INVALID_ARG);
    EXPECT_TRUE(sent().empty());
}

TEST_F(LiveOnlyFamilies, CommandLayerRoutesTypes12And15)
{
    struct Case {
        std::int32_t type;
        const char *what;
        std::function<int()> send;
        int rc;
        std::uint16_t id;
    };
    const Case cases[] = {
        {12, "units", [] { return SENDTOGAUGE_SetUnits(1); }, 0, 0x8403},
        {12, "probe type 0", [] { return SENDTOGAUGE_SetProbeType(0, 0); }, TSR_ERR_NOT_SUPPORTED, 0},
        {12, "gains", [] { return SENDTOGAUGE_SetProbeGains(1, 1, 20, 20); }, 0, 0x8409},
        {12, "manual gain", [] { return SENDTOGAUGE_SetManualGain(1, 20); }, 0, 0x8408},
        {12, "download", [] { return SENDTOGAUGE_StartRecordTransfer(); }, TSR_ERR_NOT_SUPPORTED, 0},
        {15, "units", [] { return SENDTOGAUGE_SetUnits(1); }, TSR_ERR_NOT_SUPPORTED, 0},
        {15, "mode", [] { return SENDTOGAUGE_SetMeasureMode(MEASURE_MODE_ME); }, 0, 0x8601},
        {15, "probe gain", [] { return SENDTOGAUGE_StartSetProbeGain(); }, 0, 0x8607},
        {15, "probe type 0", [] { return SENDTOGAUGE_SetProbeType(0, 1); }, 0, 0x8608},
        {7, "units", [] { return SENDTOGAUGE_SetUnits(1); }, TSR_ERR_NOT_SUPPORTED, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << "type " << c.type << " " << c.what);
        // Each case rebuilds the command layer for its gauge type, so the same SENDTOGAUGE call is
        // routed to a different family.
        useGaugeType(c.type);
        EXPECT_EQ(c.send(), c.rc);
        const std::vector<Bytes> out = sent();
        if (c.id == 0) {
            EXPECT_TRUE(out.empty());
        } else {
            ASSERT_EQ(out.size(), 1u);
            // The message id is read low byte first from frame bytes 3 and 4.
            EXPECT_EQ(out[0][3] | out[0][4] << 8, c.id);
        }
    }
    // The ZELPIK velocity goes with the units shown, and reaches the gauge in m/s.
    useGaugeType(15);
    // With PanelData in imperial units, the 2331 passed to SetVelocity is read as an imperial
    // velocity.
    PANELDATA_Init(UNITS_IMPERIAL, 2331);
    ASSERT_EQ(SENDTOGAUGE_SetVelocity(2331), 0);
    const std::vector<Bytes> out = sent();
    ASSERT_EQ(out.size(), 1u);
    const std::uint16_t metric = CONVERT_VelocityUnits(2331, UNITS_IMPERIAL, UNITS_METRIC);
    // The gauge receives the value converted to m/s in frame bytes 13 and 14, low byte first.
    EXPECT_EQ(out[0][13] | out[0][14] << 8, metric);
}

// --- statuses ---------------------------------------------------------------------------------

TEST_F(LiveOnlyFamilies, ZeldraStatusFieldByField)
{
    ZeldraStatus z;
    feed(z.bytes());
    const PanelData p = panel();
    EXPECT_EQ(p.sGaugeInfo.gaugeType, GAUGE_TYPE_ZELDRA);
    EXPECT_EQ(p.sGaugeInfo.serialNumber, 120034u);
    EXPECT_EQ(p.sGaugeInfo.firmwareVersion, 0x0215);
    EXPECT_EQ(p.usGaugeWord2, 0x0B0B);
    EXPECT_EQ(p.usGaugeWord1, 0x0A0A);
    EXPECT_NE(p.sGaugeInfo.flags & GAUGEINFO_FLAG_ASCAN_RANGE_AUTO, 0u);
    EXPECT_EQ(p.eAScanRange, ASCAN_RANGE_AUTO);
    const Measurement &m = p.sMeasurement;
    EXPECT_EQ(m.gaugeType, GAUGE_TYPE_ZELDRA);
    EXPECT_EQ(m.mode, MEASURE_MODE_EE);
    EXPECT_EQ(m.resolution, RESOLUTION_MED);
    EXPECT_EQ(m.valid, MEASUREMENT_VALID);
    EXPECT_EQ(m.noReadingIndicator, 3);
    EXPECT_EQ(m.echoTime, CONVERT_ThicknesstoNsTime(10.0f, UNITS_METRIC, 5920));
    EXPECT_EQ(m.ascanSpan, 135135) << "400 mm, not doubled for EE";
    EXPECT_EQ(m.redLineTime, 3000);
    EXPECT_EQ(m.markers[0], (EchoMarker{10000, 200}));
    EXPECT_EQ(m.nSamples, 256);
    EXPECT_EQ(m.samples[0], 255);
    EXPECT_EQ(m.gain, 35);
    EXPECT_EQ(p.sProbe.sGainB, 12);
    EXPECT_EQ(p.sProbe.ulProbeWord, 0xCAFEF00Du);
    EXPECT_EQ(p.sProbe.eProbeType, PROBE_TYPE_PX14);
    // Only the bits in mask 0x0D are compared.
    EXPECT_EQ(p.sProbe.ulProbeFlags & 0x0D, PROBE_FLAG_PRESENT | PROBE_FLAG_ZERO_NEEDED);
    EXPECT_EQ(p.sManualGain.ucManual, 1);

    // A range the user chose clears the Auto flag again.
    z.range = 0x02;
    feed(z.bytes());
    EXPECT_EQ(panel().sGaugeInfo.flags & GAUGEINFO_FLAG_ASCAN_RANGE_AUTO, 0u);
    EXPECT_EQ(panel().eAScanRange, ASCAN_RANGE_60MM);
}

TEST_F(LiveOnlyFamilies, MalformedZeldraStatusesAreRefused)
{
    // A valid status sets the baseline that none of the refused frames may change.
    feed(ZeldraStatus{}.bytes());
    const PanelData before = panel();
    ZeldraStatus fewer;
    fewer.extraSamples = -1;
    fewer.velocity = 1234;
    ZeldraStatus tooMany;
    tooMany.n = 700;
    tooMany.velocity = 1234;
    Bytes cut = ZeldraStatus{}.bytes();
    cut.resize(40);
    // fewer and tooMany carry velocity 1234, so any partial decode would show up in the velocity.
    // The 40-byte cut ends inside the header fields.
    for (const Bytes &b : {fewer.bytes(), tooMany.bytes(), cut}) feed(b);
    const PanelData after = panel();
    EXPECT_EQ(after.sMeasurement.velocity, before.sMeasurement.velocity);
    // An unchanged message count shows that none of the three frames was counted.
    EXPECT_EQ(after.lMessageCount, before.lMessageCount);
    EXPECT_NE(testsupport::ReadFile(APPLOG_GetFilenameIncPath()).find("Gauge message 0401 rejected"),
              std::string::npos);
}

TEST_F(LiveOnlyFamilies, ZelpikStatusFieldByField)
{
    useGaugeType(15);
    ZelpikStatus z;
    feed(z.bytes());
    PanelData p = panel();
    EXPECT_EQ(p.sGaugeInfo.gaugeType, GAUGE_TYPE_ZELPIK);
    EXPECT_EQ(p.sGaugeInfo.serialNumber, 150001u);
    EXPECT_EQ(p.sGaugeInfo.firmwareVersion, 183);
    EXPECT_EQ(p.sGaugeInfo.gaugeWords[2], 2);
    EXPECT_EQ(p.lOperatingTime, 7200);
    EXPECT_EQ(p.sHumidity, -12);
    EXPECT_EQ(p.sTemperature, 41);
    EXPECT_NE(p.sGaugeInfo.flags & GAUGEINFO_FLAG_ASCAN_RANGE_AUTO, 0u);
    EXPECT_EQ(p.eAScanRange, ASCAN_RANGE_AUTO);
    const Measurement &m = p.sMeasurement;
    EXPECT_EQ(m.units, UNITS_METRIC);
    EXPECT_EQ(m.echoTime, 3378);
    EXPECT_EQ(m.velocity, 5920);
    EXPECT_EQ(m.ascanSpan, 25000);
    EXPECT_EQ(m.redLineTime, 1500);
    EXPECT_EQ(m.markers[1].time, 6756);
    EXPECT_EQ(m.nSamples, 320);
    EXPECT_EQ(m.samples[0], 255);
    EXPECT_EQ(m.samples[1], 127);
    EXPECT_EQ(m.samples[2], 0);
    EXPECT_EQ(m.valid, MEASUREMENT_VALID);
    EXPECT_EQ(m.layerpassMode, LAYERPASS_ON);
    EXPECT_EQ(m.mode, MEASURE_MODE_ME);
    EXPECT_EQ(m.resolution, RESOLUTION_MED);
    EXPECT_EQ(m.gain, 44);
    EXPECT_EQ(p.sProbe.ulProbeFlags & 0x0F, PROBE_FLAG_PRESENT | PROBE_FLAG_FAULT | PROBE_FLAG_AUTODETECT);
    EXPECT_EQ(p.sManualGain.ucManual, 1);
    GaugeStatus copy;
    // The family's own copy of the status holds the same serial number as PanelData.
    UIMH_ZELPIK_GetGaugeStatus(&copy);
    EXPECT_EQ(copy.sGaugeInfo.serialNumber, 150001u);

    // A short status changes nothing.
    ZelpikStatus cut;
    // One byte short takes the flags word off the end. The range 3 it carries must not replace
    // Auto.
    cut.length = ZELPIK_STATUS_FRAME - 1;
    cut.range = 3;
    feed(cut.bytes());
    p = panel();
    EXPECT_EQ(p.eAScanRange, ASCAN_RANGE_AUTO);
    z.range = 3;
    // The same range in a full frame does take effect: 60 mm, with the Auto flag cleared.
    feed(z.bytes());
    EXPECT_EQ(panel().eAScanRange, ASCAN_RANGE_60MM);
    EXPECT_EQ(panel().sGaugeInfo.flags & GAUGEINFO_FLAG_ASCAN_RANGE_AUTO, 0u);
}

TEST_F(LiveOnlyFamilies, Version3RecordsGiveTheReadingAsTheGaugeShowsIt)
{
    // Echo times worked out by hand: 2 x thickness / velocity, metric 2e6 x mm / (m/s) ns,
    // imperial 2e7 x in / (0.0001 in/us) ns, rounded to the nearest ns. Type 7 measures at
    // 5920 m/s or 0.2331 in/us, type 8 at 6400 m/s, which is 0.2520 in/us.
    struct Case {
        std::uint8_t b;
        const char *chars;
        std::int32_t type, units, resolution;
        std::uint16_t velocity;
        std::int32_t echoNs;  // the thickness it stands for in the comment
    };
    // Worked example for the first row: 2e6 × 12.34 / 5920 = 4168.9, so 4169 ns.
    const Case cases[] = {
        {0x40, "1234", 7, UNITS_METRIC, RESOLUTION_MED, 5920, 4169},        // 12.34 mm
        {0x50, "1234", 7, UNITS_METRIC, RESOLUTION_LOW, 5920, 41689},       // 123.4 mm
        {0x00, "1234", 7, UNITS_METRIC, RESOLUTION_LOW, 5920, 41689},       // 123.4 mm
        {0x00, " 123", 7, UNITS_METRIC, RESOLUTION_LOW, 5920, 4155},        // 12.3 mm
        {0x00, "1x3 ", 7, UNITS_METRIC, RESOLUTION_LOW, 5920, 34797},       // 103.0 mm
        {0x20, "1234", 7, UNITS_IMPERIAL, RESOLUTION_LOW, 2331, 10588},     // 1.234 in
        {0x70, "1234", 7, UNITS_IMPERIAL, RESOLUTION_MED, 2331, 105877},    // 12.34 in
        {0x42, "1234", 8, UNITS_METRIC, RESOLUTION_MED, 6400, 3856},        // 12.34 mm
        {0x02, "0987", 8, UNITS_METRIC, RESOLUTION_LOW, 6400, 30844},       // 98.7 mm
        {0x72, "1234", 8, UNITS_IMPERIAL, RESOLUTION_MED, 2520, 97937},     // 12.34 in
        {0x22, "0987", 8, UNITS_IMPERIAL, RESOLUTION_LOW, 2520, 7833},      // 0.987 in
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << int(c.b) << " " << c.chars);
        useGaugeType(c.type);
        // Type 8 shows the PC's units and velocity; here the decoder's own are wanted.
        gAppSettings.ulGaugeOptions &= ~static_cast<GaugeOptions>(GO_PC_UNITS_VELOCITY);
        feed(v3(c.b, c.chars));
        const PanelData p = panel();
        const Measurement &m = p.sMeasurement;
        EXPECT_EQ(p.sGaugeInfo.gaugeType, c.type);
        EXPECT_EQ(m.units, c.units);
        EXPECT_EQ(m.resolution, c.resolution);
        EXPECT_EQ(m.velocity, c.velocity);
        EXPECT_EQ(m.valid, MEASUREMENT_VALID);
        EXPECT_EQ(m.mode, MEASURE_MODE_ME);
        EXPECT_EQ(m.echoTime, c.echoNs);
        EXPECT_STREQ(m.probeCode, "PX-02");
        EXPECT_EQ(p.sProbe.eProbeType, PROBE_TYPE_PX02);
        EXPECT_EQ(p.sProbe.ulProbeFlags & (PROBE_FLAG_PRESENT | PROBE_FLAG_FAULT), PROBE_FLAG_PRESENT);
    }
    // Type 8 as it runs, with the PC's units and velocity (6400 m/s): a reading of 12.34 in
    // shows as 313.44 mm, never as the 222.90 mm of an inch reading timed at the mm velocity.
    useGaugeType(8);
    // Type 8 turns the PC units and velocity option on by default, and the loop above turned it
    // off.
    ASSERT_NE(gAppSettings.ulGaugeOptions & GO_PC_UNITS_VELOCITY, 0u);
    PANELDATA_SetUnits(UNITS_METRIC);
    PANELDATA_SetVelocity(6400);
    feed(v3(0x32, "1234"));  // 12.34 in, resolution Low
    // 12.34 in × 25.4 = 313.436 mm, within 0.05 of 313.4.
    EXPECT_NEAR(panel().sThicknessValue.dThk, 313.4, 0.05);
    // The short record has no reading; its bars are in bits 2 and 3.
    useGaugeType(7);
    // A 3-byte record: 0x0C sets bits 2 and 3, which gives indicator 3 with no valid reading and
    // an echo time of 0.
    feed(Bytes{0x01, 0x0C, 0x17});
    PanelData p = panel();
    EXPECT_EQ(p.sMeasurement.valid, MEASUREMENT_NOT_VALID);
    EXPECT_EQ(p.sMeasurement.noReadingIndicator, 3);
    EXPECT_EQ(p.sMeasurement.echoTime, 0);
    // Any other length is not a record.
    const std::int32_t count = p.lMessageCount;
    feed(Bytes{0x01, 0x40, '1', '2', 0x17});
    EXPECT_EQ(panel().lMessageCount, count);
}

TEST_F(LiveOnlyFamilies, NoTruncationOfAStatusIsTakenOrReadPastItsEnd)
{
    for (const std::int32_t type : {12, 15}) {
        SCOPED_TRACE(type);
        useGaugeType(type);
        // The full status sets the count that no shorter feed may change.
        const Bytes whole = type == 12 ? ZeldraStatus{}.bytes() : ZelpikStatus{}.bytes();
        feed(whole);
        const std::int32_t count = panel().lMessageCount;
        // Every prefix, from empty up to one byte short of the full frame, is fed and must be
        // refused without being counted.
        for (std::size_t n = 0; n < whole.size(); ++n)
            feed(Bytes(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(n)));
        EXPECT_EQ(panel().lMessageCount, count);
    }
}
