/*
 * Tests the panel data store. A setting the user changes is stored at once and sent through the
 * encoders registered for the connected gauge type. The field is then shielded from older gauge
 * statuses for a few merges. The tests also cover what a merged status brings in, what init and
 * disconnect reset, how a typed velocity is converted, and how the status queue callback delivers
 * only the newest status to the UI hooks. The fixture sets the global settings to one gauge type
 * and installs hooks that log each UI refresh as a string in `calls`. Tests compare that log, and
 * the encoder calls read with `fakefamily::take()`, against the expected values.
 */
#include "link/PanelData.h"

#include "data/AppSettings.h"
#include "data/TextStrings.h"
#include "data/TsrError.h"
#include "link/LinkUiHooks.h"
#include "link/SendToGauge.h"
#include "link/TxCommandControl.h"
#include "tests/link/FakeFamily.h"
#include "tests/link/LinkTestUtil.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <thread>
#include <vector>

namespace {

// The type the fixture makes the connected one. Its encoder row is registered, and its number
// appears in the expected "menuItems" strings.
constexpr std::int32_t kType = GAUGE_TYPE_NERIT_B;

// Every capability but "units and velocity come from the PC".
constexpr GaugeOptions kAllOptions = 0xFFFFFFFFu & ~GO_PC_UNITS_VELOCITY;

// The fixture state is global: gAppSettings, the registered encoder row, the command queue and the
// installed hooks. Every test therefore starts from SetUp's connected state with an empty `calls`
// log.
class PanelDataTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Kept so that TearDown can put back the global settings that this fixture and the tests
        // overwrite.
        saved = gAppSettings;
        gAppSettings.sConnection.eGaugeType = kType;
        gAppSettings.ulGaugeOptions = kAllOptions;
        // A static local keeps the row at one address for as long as it stays registered, which
        // outlasts this function.
        static const SendToGaugeEncoders row = fakefamily::FullRow();
        SENDTOGAUGE_RegisterEncoders(kType, &row);
        // Clears the record of encoder calls and sets the encoders' result back to the default.
        fakefamily::reset();
        ASSERT_EQ(COMMANDCTRL_Create(kType), TSR_ERR_NONE);  // commands have a queue to go to
        calls.clear();
        // Each hook appends a short string to `calls`, so tests can check both which UI refreshes
        // ran and in what order. The status bar entry carries lMessageCount, so a test can tell
        // which status was merged.
        LinkUiHooks hooks;
        hooks.menuConnectUpdateConnectionState = [this](std::int32_t s) {
            calls.push_back("menuConnect " + std::to_string(s));
        };
        hooks.menuSetItemVisibility = [this](std::int32_t t, std::int32_t s) {
            calls.push_back("menuItems " + std::to_string(t) + " " + std::to_string(s));
        };
        hooks.panelUpdateConnectionState = [this](std::int32_t s) {
            calls.push_back("panelState " + std::to_string(s));
        };
        hooks.panelSetLogButtonDimmedState = [this](int d) {
            calls.push_back("logButton " + std::to_string(d));
        };
        hooks.panelUpdateThicknessMeasurementControls = [this](PanelData *) { calls.push_back("reading"); };
        hooks.panelUpdateStatusBar = [this](PanelData *p) {
            calls.push_back("statusBar " + std::to_string(p->lMessageCount));
        };
        hooks.panelCheckForFirmwareUpdateRequired = [this](PanelData *) { calls.push_back("firmware"); };
        hooks.ascanLiveUpdateGraph = [this](PanelData *) { calls.push_back("ascan"); };
        LINKHOOKS_Install(hooks);

        // Starts metric at 5920 and then connected. The `calls` log is cleared afterwards so the
        // refreshes caused by connecting never show in a test.
        PANELDATA_Init(UNITS_METRIC, 5920);
        PANELDATA_SetConnected(CONNSTATE_CONNECTED);
        calls.clear();
    }
    void TearDown() override
    {
        // Undoes SetUp and the queue tests in reverse order: queues first, then hooks and
        // encoders, and the saved settings last.
        UIUpdateTSQ_Discard();
        COMMANDCTRL_Discard();
        LINKHOOKS_Install({});
        SENDTOGAUGE_RegisterEncoders(kType, nullptr);
        gAppSettings = saved;
    }

    // A status as the gauge would send it, carrying its own (older) settings.
    static GaugeStatus gaugeStatus(std::int32_t seq = 0)
    {
        // Every value here differs from the one the tests set (mode 0 against 2, velocity 5920
        // against 6100, range 1 against 3, probe type 2 against 5, gains 10/11 against 30/31,
        // manual {0,20} against {1,44}). So a check for the program's value fails exactly when
        // this status overwrites it.
        GaugeStatus s;
        s.sMeasurement.units = UNITS_METRIC;
        s.sMeasurement.mode = 0;
        s.sMeasurement.velocity = 5920;
        s.sMeasurement.layerpassMode = 0;
        s.sMeasurement.gain = 40;
        s.eAScanRange = 1;
        s.sProbe.eProbeType = 2;
        s.sProbe.sGainA = 10;
        s.sProbe.sGainB = 11;
        s.sManualGain = {0, 20};
        s.lMessageCount = seq;
        return s;
    }

    AppSettings saved{};
    std::vector<std::string> calls;
};

} // namespace

TEST_F(PanelDataTest, EachSettingKeepsTheProgramsValueForFourStatuses)
{
    // Each case pairs a setter, a check that the panel still shows the value that setter stored,
    // and the single encoder call the setter must produce.
    struct Case {
        const char *name;
        void (*userSet)();
        bool (*showsProgramValue)(const PanelData &);
        fakefamily::Sent command;
    };
    const Case cases[] = {
        {"units", [] { PANELDATA_SetUnits(UNITS_IMPERIAL); },
         [](const PanelData &p) { return p.sMeasurement.units == UNITS_IMPERIAL; },
         {"SetUnits", {UNITS_IMPERIAL}, ""}},
        {"measure mode", [] { PANELDATA_SetMeasureMode(2); },
         [](const PanelData &p) { return p.sMeasurement.mode == 2; }, {"SetMeasureMode", {2}, ""}},
        {"velocity", [] { PANELDATA_SetVelocity(6100); },
         [](const PanelData &p) { return p.sMeasurement.velocity == 6100; },
         {"SetVelocity", {6100}, ""}},
        {"layerpass", [] { PANELDATA_SetLayerpass(1); },
         [](const PanelData &p) { return p.sMeasurement.layerpassMode == 1; },
         {"SetLayerpass", {1}, ""}},
        {"A-scan range", [] { PANELDATA_SetAScanXRange(3); },
         [](const PanelData &p) { return p.eAScanRange == 3; }, {"SetAScanRange", {3}, ""}},
        {"probe type", [] { PANELDATA_SetProbeType(5, 0); },
         [](const PanelData &p) { return p.sProbe.eProbeType == 5; }, {"SetProbeType", {5, 0}, ""}},
        {"probe gains", [] { PANELDATA_SetProbeGain(0, 0, 30, 31); },
         [](const PanelData &p) { return p.sProbe.sGainA == 30 && p.sProbe.sGainB == 31; },
         {"SetProbeGains", {0, 0, 30, 31}, ""}},
        {"manual gain",
         [] {
             const ManualGainSetting g{1, 44};
             PANELDATA_SetManualGainMode(&g);
         },
         [](const PanelData &p) { return p.sManualGain.ucManual == 1 && p.sManualGain.sGain == 44; },
         {"SetManualGain", {1, 44}, ""}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        PANELDATA_SetConnected(CONNSTATE_DISCONNECTED);  // clears every hold-off
        PANELDATA_SetConnected(CONNSTATE_CONNECTED);
        // The gauge's own values are merged first and the encoder record is drained, so the setter
        // starts from the status's values and `take()` returns only its own command.
        const GaugeStatus old = gaugeStatus();
        PANELDATA_UpdateFromStatus(&old);
        fakefamily::take();

        c.userSet();
        EXPECT_TRUE(c.showsProgramValue(*PANELDATA_Get(nullptr))) << "stored at once";
        EXPECT_EQ(fakefamily::take(), std::vector<fakefamily::Sent>{c.command});
        // The hold-off lasts four statuses. Statuses 1 to 4 leave the program's value in place,
        // and status 5 overwrites it with the old value, so the check is expected true for i up to
        // 4 and false at 5.
        for (int i = 1; i <= 5; ++i) {
            PANELDATA_UpdateFromStatus(&old);
            EXPECT_EQ(c.showsProgramValue(*PANELDATA_Get(nullptr)), i <= 4) << "status " << i;
        }
    }
}

TEST_F(PanelDataTest, SettingIsSentOnlyWhenConnectedAndHoldsOffOnlyWhenHandedOver)
{
    // encoderCalls is 1 whenever the encoder was reached, even when it failed. holdOff is 4 only
    // when the command was actually handed over, and 0 in every other case.
    struct Case {
        const char *name;
        std::int32_t state;
        bool commandQueue;
        bool supported;
        int encoderResult;
        std::size_t encoderCalls;
        std::int16_t holdOff;
    };
    const Case cases[] = {
        {"connected, handed over", CONNSTATE_CONNECTED, true, true, TSR_ERR_NONE, 1, 4},
        {"connected, gauge lacks the command", CONNSTATE_CONNECTED, true, false, TSR_ERR_NONE, 0, 0},
        {"connected, encoder could not queue it", CONNSTATE_CONNECTED, true, true, TSR_ERR_QUEUE_FULL, 1, 0},
        {"connected, but the command queue is gone", CONNSTATE_CONNECTED, false, true, TSR_ERR_NONE, 0, 0},
        {"port open", CONNSTATE_PORT_OPEN, true, true, TSR_ERR_NONE, 0, 0},
        {"lost", CONNSTATE_LOST, true, true, TSR_ERR_NONE, 0, 0},
        {"disconnected", CONNSTATE_DISCONNECTED, true, true, TSR_ERR_NONE, 0, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Disconnecting first clears any hold-off left by the previous case before the state under
        // test is set.
        PANELDATA_SetConnected(CONNSTATE_DISCONNECTED);
        PANELDATA_SetConnected(c.state);
        if (c.commandQueue)
            COMMANDCTRL_Create(kType);
        else
            COMMANDCTRL_Discard();
        fakefamily::reset(c.encoderResult);
        // Clearing GO_SETTINGS_COMMANDS makes the gauge lack the command, so the encoder is never
        // called.
        gAppSettings.ulGaugeOptions = c.supported ? kAllOptions : kAllOptions & ~GO_SETTINGS_COMMANDS;
        PANELDATA_SetUnits(UNITS_IMPERIAL);
        // The value is stored locally in every case, whether or not anything is sent.
        EXPECT_EQ(PANELDATA_GetUnits(), UNITS_IMPERIAL);
        EXPECT_EQ(fakefamily::take().size(), c.encoderCalls);
        EXPECT_EQ(PANELDATA_Get(nullptr)->asHoldOff[HOLDOFF_UNITS], c.holdOff);
        // Switching back may hand over another command. The reset below drops it from the record
        // and restores the default encoder result for the next case.
        PANELDATA_SetUnits(UNITS_METRIC);
        fakefamily::reset();
    }
}

TEST_F(PanelDataTest, UnitsAndVelocityFromThePcAreNeverOverridden)
{
    // With GO_PC_UNITS_VELOCITY set, units and velocity belong to the program, whatever a status
    // carries.
    gAppSettings.ulGaugeOptions = kAllOptions | GO_PC_UNITS_VELOCITY;
    PANELDATA_SetUnits(UNITS_IMPERIAL);
    PANELDATA_SetVelocity(2330);
    const std::int16_t unitsHoldOff = PANELDATA_Get(nullptr)->asHoldOff[HOLDOFF_UNITS];
    GaugeStatus s = gaugeStatus();
    s.sMeasurement.mode = 3;
    // Six statuses are more than the four-status hold-off, so values that survive show the option
    // at work rather than the counter.
    for (int i = 0; i < 6; ++i) PANELDATA_UpdateFromStatus(&s);
    const PanelData *p = PANELDATA_Get(nullptr);
    EXPECT_EQ(p->sMeasurement.units, UNITS_IMPERIAL);
    EXPECT_EQ(p->sMeasurement.velocity, 2330);
    EXPECT_EQ(p->sMeasurement.mode, 3) << "the rest of the status is taken";
    EXPECT_EQ(p->asHoldOff[HOLDOFF_UNITS], unitsHoldOff) << "the counter is left alone";
}

TEST_F(PanelDataTest, ProbeTypeHoldOffKeepsOnlyTheAutoDetectBitOfTheFlags)
{
    GaugeStatus s = gaugeStatus();
    s.sProbe.ulProbeFlags = PROBE_FLAG_PRESENT;
    PANELDATA_UpdateFromStatus(&s);
    // While the probe type is held off, the flags come from the status with only the auto-detect
    // bit taken from the program's setting. Here the status brings PRESENT|ZERO_NEEDED, the setter
    // adds AUTODETECT, and the result is all three.
    PANELDATA_SetProbeType(5, 1);
    s.sProbe.ulProbeFlags = PROBE_FLAG_PRESENT | PROBE_FLAG_ZERO_NEEDED;  // auto-detect still off
    PANELDATA_UpdateFromStatus(&s);
    const PanelData *p = PANELDATA_Get(nullptr);
    EXPECT_EQ(p->sProbe.eProbeType, 5);
    EXPECT_EQ(p->sProbe.ulProbeFlags,
              std::uint32_t{PROBE_FLAG_PRESENT | PROBE_FLAG_ZERO_NEEDED | PROBE_FLAG_AUTODETECT});
}

TEST_F(PanelDataTest, ZeroGainShowsManualGainOrProbeGainA)
{
    struct Case {
        std::uint16_t statusGain;
        ManualGainSetting manual;
        std::int16_t probeGainA;
        std::uint16_t shown;
    };
    // A status gain of 0 shows the manual gain when manual mode is on (33), otherwise probe gain A
    // (12). A nonzero status gain is shown as it is (50).
    const Case cases[] = {
        {0, {1, 33}, 12, 33},
        {0, {0, 33}, 12, 12},
        {50, {1, 33}, 12, 50},
    };
    for (const Case &c : cases) {
        GaugeStatus s = gaugeStatus();
        s.sMeasurement.gain = c.statusGain;
        s.sManualGain = c.manual;
        s.sProbe.sGainA = c.probeGainA;
        PANELDATA_UpdateFromStatus(&s);
        EXPECT_EQ(PANELDATA_GetMeasurement(nullptr)->gain, c.shown);
    }
}

TEST_F(PanelDataTest, InvalidReadingKeepsTheLastThickness)
{
    GaugeStatus s = gaugeStatus();
    s.sMeasurement.valid = MEASUREMENT_VALID;
    s.sMeasurement.echoTime = 2000;
    PANELDATA_UpdateFromStatus(&s);
    ThicknessValueObj expected;
    // The expected text and value come from the same conversion applied to the valid measurement.
    CONVERT_MeasurementToThicknessValueObj(&s.sMeasurement, &expected);
    // A zero thickness would make the later equality prove nothing.
    ASSERT_NE(expected.lThkx1000, 0);

    s.sMeasurement.valid = MEASUREMENT_NOT_VALID;
    s.sMeasurement.echoTime = 900;
    PANELDATA_UpdateFromStatus(&s);
    const PanelData *p = PANELDATA_Get(nullptr);
    EXPECT_EQ(p->sThicknessValue.lThkx1000, expected.lThkx1000);
    EXPECT_STREQ(p->sThicknessValue.acText, expected.acText);
    EXPECT_EQ(p->sMeasurement.echoTime, 900) << "the measurement itself is replaced";
}

TEST_F(PanelDataTest, MergeMarksTheReadingNotLoggedAndEnablesLog)
{
    PANELDATA_SetMeasurementHasBeenLogged(1);
    const GaugeStatus s = gaugeStatus();
    PANELDATA_UpdateFromStatus(&s);
    EXPECT_EQ(PANELDATA_GetMeasurementHasBeenLogged(), 0);
    // A merge by itself calls only the log-button hook. The reading, status bar, firmware and
    // A-scan refreshes seen in the queue test come from the queue callback.
    EXPECT_EQ(calls, std::vector<std::string>{"logButton 0"});
}

TEST_F(PanelDataTest, DisconnectClearsAllButUnitsAndVelocity)
{
    PANELDATA_SetUnits(UNITS_IMPERIAL);
    PANELDATA_SetVelocity(2330);
    PANELDATA_SetViewMode(VIEW_MODE_COMPACT);
    PANELDATA_SetAScanFreeze(5);
    PANELDATA_SetFirmwareUpdateMessageAcknowledged(1);
    GaugeStatus s = gaugeStatus();
    s.sGaugeInfo.serialNumber = 1234;
    s.sManualGain = {1, 30};
    PANELDATA_UpdateFromStatus(&s);
    // The freeze value set before the merge is not the one read back after it.
    EXPECT_EQ(PANELDATA_GetAScanFreeze(), 1);
    calls.clear();

    PANELDATA_SetConnected(CONNSTATE_DISCONNECTED);
    const PanelData *p = PANELDATA_Get(nullptr);
    EXPECT_EQ(p->eConnectionState, CONNSTATE_DISCONNECTED);
    EXPECT_EQ(p->eUIMode, UI_MODE_OFF);
    EXPECT_EQ(p->sMeasurement.units, UNITS_IMPERIAL);
    EXPECT_EQ(p->sMeasurement.velocity, 2330);
    EXPECT_EQ(p->sGaugeInfo.serialNumber, 0u);
    EXPECT_EQ(p->eViewMode, VIEW_MODE_MAIN);
    EXPECT_EQ(p->ucFlags, 0);
    EXPECT_EQ(p->sManualGain.ucManual, 0);
    EXPECT_EQ(p->sManualGain.sGain, 0);
    EXPECT_EQ(p->lAScanFreeze, 0);
    for (std::int16_t h : p->asHoldOff) EXPECT_EQ(h, 0);
    const std::string type = std::to_string(kType);
    // A real change of state refreshes the connect menu, the menu items for the gauge type and the
    // panel state, in that order, each with state value 0.
    EXPECT_EQ(calls, (std::vector<std::string>{"menuConnect 0", "menuItems " + type + " 0", "panelState 0"}));

    calls.clear();
    PANELDATA_SetConnected(CONNSTATE_DISCONNECTED);
    EXPECT_TRUE(calls.empty()) << "no change, no refresh";
    PANELDATA_SetConnected(CONNSTATE_LOST);
    // Going from disconnected to lost puts the UI mode back to live.
    EXPECT_EQ(PANELDATA_GetUIMode(), UI_MODE_LIVE);
}

TEST_F(PanelDataTest, InitStartsWithSavedUnitsVelocityAndAutomaticGain)
{
    PANELDATA_Init(UNITS_IMPERIAL, 2330);
    const PanelData *p = PANELDATA_Get(nullptr);
    EXPECT_EQ(p->sMeasurement.units, UNITS_IMPERIAL);
    EXPECT_EQ(p->sMeasurement.velocity, 2330);
    EXPECT_EQ(p->sManualGain.ucManual, 0);
    // Init starts in automatic gain with a stored gain of 20.
    EXPECT_EQ(p->sManualGain.sGain, 20);
    EXPECT_EQ(p->eConnectionState, CONNSTATE_DISCONNECTED);
}

TEST_F(PanelDataTest, TypedVelocityIsTruncatedWithoutLosingAStep)
{
    struct Case {
        std::int32_t units;
        double typed;
        std::uint16_t stored;
    };
    // Imperial velocities are typed in inches per microsecond and stored in ten-thousandths, so
    // 0.2330 becomes 2330. 0.23309 truncates to 2330, metric 5920.7 to 5920, negatives and NaN
    // become 0, and 1e9 is clamped to 65535. 0.2040 × 10000 can land just below 2040 in a double,
    // and it must still store 2040, not 2039.
    const Case cases[] = {
        {UNITS_IMPERIAL, 0.2330, 2330}, {UNITS_IMPERIAL, 0.2040, 2040},
        {UNITS_IMPERIAL, 0.23309, 2330}, {UNITS_METRIC, 5920.7, 5920},
        {UNITS_METRIC, 5920.0, 5920},    {UNITS_METRIC, -5.0, 0},
        {UNITS_METRIC, 1e9, 65535},      {UNITS_METRIC, std::nan(""), 0},
    };
    // As the connection-state test shows, setting while disconnected hands nothing to an encoder,
    // so only the conversion is exercised.
    PANELDATA_SetConnected(CONNSTATE_DISCONNECTED);
    for (const Case &c : cases) {
        PANELDATA_Init(c.units, 1);
        PANELDATA_SetVelocityDouble(c.typed);
        EXPECT_EQ(PANELDATA_GetMeasurement(nullptr)->velocity, c.stored) << c.typed;
    }
    // Every four-decimal velocity in inches/us that a gauge accepts is stored as typed.
    PANELDATA_Init(UNITS_IMPERIAL, 1);
    // Covers 0.0390 to 0.3543 in steps of 0.0001. ASSERT stops at the first miss rather than
    // reporting thousands.
    for (int v = 390; v <= 3543; ++v) {
        PANELDATA_SetVelocityDouble(v / 10000.0);
        ASSERT_EQ(PANELDATA_GetMeasurement(nullptr)->velocity, v) << v / 10000.0;
    }
}

TEST_F(PanelDataTest, QueueCallbackMergesTheNewestStatusAndRefreshesInOrder)
{
    ASSERT_EQ(UIUpdateTSQ_Create(), TSR_ERR_NONE);
    PANELDATA_SetConnected(CONNSTATE_DISCONNECTED);
    // Port open, so the merge of the first status is what makes the panel connected, as the state
    // 2 in the hook strings and the final check show.
    PANELDATA_SetConnected(CONNSTATE_PORT_OPEN);
    calls.clear();
    // The decoder outruns the main thread: three statuses wait, only the newest is merged.
    std::thread decoder([] {
        for (int seq = 1; seq <= 3; ++seq) {
            const GaugeStatus s = gaugeStatus(seq);
            EXPECT_EQ(UIUpdateTSQ_WriteMessage(&s), TSR_ERR_NONE);
        }
    });
    decoder.join();
    // Waits for the first refresh, then drains anything still pending, so a second merge would
    // show up as extra entries.
    linktest::ProcessUntil([&] { return !calls.empty(); });
    linktest::ProcessPending();
    const std::string type = std::to_string(kType);
    // "statusBar 3" shows that only the status with sequence 3 was merged, and only once.
    EXPECT_EQ(calls, (std::vector<std::string>{"menuConnect 2", "menuItems " + type + " 2",
                                               "panelState 2", "logButton 0", "reading",
                                               "statusBar 3", "firmware", "ascan"}));
    EXPECT_EQ(PANELDATA_GetConnected(), CONNSTATE_CONNECTED);
}

TEST_F(PanelDataTest, QueueCallbackDropsStatusesWhileNotLive)
{
    ASSERT_EQ(UIUpdateTSQ_Create(), TSR_ERR_NONE);
    struct Case {
        const char *name;
        std::int32_t state;
        std::int32_t uiMode;
    };
    const Case cases[] = {
        {"held while port open", CONNSTATE_PORT_OPEN, UI_MODE_HELD},
        {"held while lost", CONNSTATE_LOST, UI_MODE_HELD},
        {"off", CONNSTATE_DISCONNECTED, UI_MODE_OFF},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        PANELDATA_SetConnected(CONNSTATE_DISCONNECTED);
        PANELDATA_SetConnected(c.state);
        // The UI mode is set after the state, because changing the state sets the UI mode.
        PANELDATA_SetUIMode(c.uiMode);
        calls.clear();
        GaugeStatus s = gaugeStatus(7);
        s.sMeasurement.echoTime = 1234;
        ASSERT_EQ(UIUpdateTSQ_WriteMessage(&s), TSR_ERR_NONE);
        linktest::ProcessPending();
        EXPECT_TRUE(calls.empty());
        EXPECT_EQ(PANELDATA_GetConnected(), c.state);
        // An unchanged echo time shows the status was dropped, not merged.
        EXPECT_NE(PANELDATA_GetMeasurement(nullptr)->echoTime, 1234);
    }
}

TEST_F(PanelDataTest, WriteWithoutQueueFails)
{
    const GaugeStatus s = gaugeStatus();
    // No UIUpdateTSQ_Create was called, and the write then reports QUEUE_FULL.
    EXPECT_EQ(UIUpdateTSQ_WriteMessage(&s), TSR_ERR_QUEUE_FULL);
}
