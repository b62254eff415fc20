#include "mainwindow/MainPanelView.h"

#include "data/convert.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

PanelData connected(std::uint32_t probeFlags = PROBE_FLAG_PRESENT)
{
    PanelData pd;
    pd.eConnectionState = CONNSTATE_CONNECTED;
    pd.sProbe.ulProbeFlags = probeFlags;
    pd.sMeasurement.valid = 1;
    pd.sMeasurement.velocity = 5920;
    pd.sMeasurement.mode = 2;
    pd.sMeasurement.resolution = 2;
    pd.sMeasurement.echoTime = 3378;
    CONVERT_MeasurementToThicknessValueObj(&pd.sMeasurement, &pd.sThicknessValue);
    return pd;
}

constexpr GaugeOptions kLive = GO_LIVE_THICKNESS | GO_VELOCITY;

} // namespace

TEST(MainPanelView, ReadingFieldRulesInOrder)
{
    struct Case {
        const char *name;
        PanelData pd;
        GaugeOptions options;
        std::optional<std::string> text;
        bool flash;
    };
    PanelData frozen = connected();
    frozen.lAScanFreeze = 1;
    PanelData invalid = connected();
    invalid.sMeasurement.valid = 0;
    invalid.sMeasurement.noReadingIndicator = 2;
    PanelData disconnected = connected();
    disconnected.eConnectionState = CONNSTATE_DISCONNECTED;
    PanelData lost = connected();
    lost.eConnectionState = CONNSTATE_LOST;
    const Case cases[] = {
        {"valid reading", connected(), kLive, std::string("10.00"), false},
        {"no probe wins over fault", connected(PROBE_FLAG_FAULT), kLive, std::string("No Probe"), false},
        {"zero needed wins over fault", connected(PROBE_FLAG_PRESENT | PROBE_FLAG_ZERO_NEEDED | PROBE_FLAG_FAULT), kLive,
         std::string("Zero Probe"), false},
        {"fault", connected(PROBE_FLAG_PRESENT | PROBE_FLAG_FAULT), kLive, std::string("Probe Fault"), false},
        {"frozen keeps its text", frozen, kLive, std::nullopt, false},
        {"no valid reading flashes", invalid, kLive, std::nullopt, true},
        {"without live thickness", connected(), GO_VELOCITY, std::nullopt, false},
        {"disconnected", disconnected, kLive, std::string(""), false},
        {"lost", lost, kLive, std::string(""), false},
    };
    for (const Case &c : cases) {
        const ReadingView v = MAINPANEL_ComputeReading(c.pd, c.options, false);
        EXPECT_EQ(v.text, c.text) << c.name;
        EXPECT_EQ(v.flash, c.flash) << c.name;
    }
    const ReadingView flashing = MAINPANEL_ComputeReading(invalid, kLive, false);
    EXPECT_EQ(flashing.echoBars, 2);
    EXPECT_FALSE(MAINPANEL_ComputeReading(connected(), GO_VELOCITY, false).readingEnabled);
}

TEST(MainPanelView, Labels)
{
    PanelData pd = connected();
    pd.sMeasurement.units = 1;
    pd.sMeasurement.velocity = 2330;
    pd.sManualGain = {1, 42};
    ReadingView v = MAINPANEL_ComputeReading(pd, kLive | GO_MANUAL_GAIN | GO_LAYERPASS, false);
    EXPECT_EQ(v.velocity.text, "Velocity: 0.2330 in/us");
    EXPECT_EQ(v.units.text, "Units: Inch");
    EXPECT_EQ(v.mode.text, "Mode: EE");
    EXPECT_EQ(v.gain.text, "Gain: 42dB");
    pd.sManualGain = {1, -3};  // a gain below 0 dB reads as one, not as 65533
    EXPECT_EQ(MAINPANEL_ComputeReading(pd, kLive | GO_MANUAL_GAIN, false).gain.text, "Gain: -3dB");
    pd.sManualGain = {1, 42};
    EXPECT_EQ(v.layerpass.text, "Layerpass: Off");
    EXPECT_TRUE(v.logEnabled);

    pd.sMeasurement.units = 0;
    pd.sMeasurement.velocity = 5920;
    pd.sMeasurement.mode = 99;  // out of the table
    v = MAINPANEL_ComputeReading(pd, GO_LIVE_THICKNESS, false);
    EXPECT_EQ(v.velocity.text, "Velocity: N/A");
    EXPECT_FALSE(v.velocity.enabled);
    EXPECT_EQ(v.gain.text, "Gain: Auto");
    EXPECT_EQ(v.layerpass.text, "Layerpass: N/A");
    EXPECT_EQ(v.mode.text, "Mode: ?");
    pd.sMeasurement.units = 0;
    EXPECT_EQ(MAINPANEL_ComputeReading(pd, kLive, false).velocity.text, "Velocity: 5920 m/s");
}

TEST(MainPanelView, ResultLineForEveryRefreshWhenEnabled)
{
    PanelData pd = connected();
    pd.lAScanFreeze = 1;  // frozen readings still send their line
    const ReadingView v = MAINPANEL_ComputeReading(pd, kLive, true);
    ASSERT_TRUE(v.result.has_value());
    EXPECT_STREQ(v.result->thickness, "010.00");
    EXPECT_STREQ(v.result->units, "mm");
    EXPECT_STREQ(v.result->velocity, "5920");
    EXPECT_STREQ(v.result->mode, "EE");
    EXPECT_EQ(v.result->flags, 1u);
    EXPECT_FALSE(MAINPANEL_ComputeReading(pd, kLive, false).result.has_value());
    EXPECT_FALSE(MAINPANEL_ComputeReading(pd, GO_VELOCITY, true).result.has_value());

    pd.sMeasurement.valid = 0;
    pd.sMeasurement.units = 1;
    pd.sMeasurement.velocity = 2330;
    const ResultsOutputRecord r = MAINPANEL_MakeResultsRecord(pd);
    EXPECT_STREQ(r.thickness, "      ");
    EXPECT_STREQ(r.velocity, "0.2330");
    EXPECT_EQ(r.flags, 0u);
}

TEST(MainPanelView, StatusBar)
{
    PanelData pd = connected(PROBE_FLAG_PRESENT | PROBE_FLAG_ZERO_NEEDED | PROBE_FLAG_FAULT);
    pd.lMessageCount = 17;
    pd.sGaugeInfo.gaugeType = 6;
    pd.sGaugeInfo.serialNumber = 0;
    pd.sGaugeInfo.battery = 0;
    std::strcpy(pd.sMeasurement.probeCode, "PX-07");
    StatusBarView v = MAINPANEL_ComputeStatusBar(pd, GO_BATTERY);
    EXPECT_EQ(v.status, "Connected - PROBE FAULT");  // fault before zero here
    EXPECT_EQ(v.count, "17");
    EXPECT_EQ(v.model, "Vorlane Orbi");
    EXPECT_EQ(v.serial, "");
    EXPECT_EQ(v.probe, "PX-07");
    EXPECT_EQ(v.batteryOrHumidity, "B   0%");
    pd.sGaugeInfo.battery = 255;
    EXPECT_EQ(MAINPANEL_ComputeStatusBar(pd, GO_BATTERY).batteryOrHumidity, "B 100%");

    struct Humidity {
        std::int16_t rh;
        bool alarm;
    };
    for (const Humidity h : {Humidity{60, false}, Humidity{61, true}, Humidity{5, false}}) {
        pd.sHumidity = h.rh;
        v = MAINPANEL_ComputeStatusBar(pd, GO_HUMIDITY_TEMPERATURE);
        EXPECT_EQ(v.humidityAlarm, h.alarm) << h.rh;
    }
    EXPECT_EQ(v.batteryOrHumidity, "05 RH");

    pd.sProbe.ulProbeFlags = PROBE_FLAG_PRESENT;
    pd.sGaugeInfo.flags = GAUGEINFO_FLAG_FIRMWARE_UPDATE;
    EXPECT_EQ(MAINPANEL_ComputeStatusBar(pd, 0).status, "Connected - Requires Firmware Update");
    pd.sProbe.ulProbeFlags = 0;
    EXPECT_EQ(MAINPANEL_ComputeStatusBar(pd, 0).status, "Connected - NO PROBE");

    pd.eConnectionState = CONNSTATE_LOST;
    v = MAINPANEL_ComputeStatusBar(pd, 0);
    EXPECT_TRUE(v.keepFields);
    EXPECT_EQ(v.status, "Lost Connection");
    pd.eConnectionState = CONNSTATE_PORT_OPEN;
    v = MAINPANEL_ComputeStatusBar(pd, 0);
    EXPECT_EQ(v.status, "Disconnected");
    EXPECT_EQ(v.count, "0");
    EXPECT_EQ(v.model, "");
}

TEST(MainPanelView, EchoBarsAndTheCompactReading)
{
    struct Case {
        int bars;
        const char *on, *off;
    };
    for (const Case c : {Case{3, "----", "---"}, Case{2, "---", "--"}, Case{1, "--", "-"}, Case{0, "-", ""}, Case{9, "-", ""}}) {
        EXPECT_STREQ(MAINPANEL_EchoBarText(c.bars, 1), c.on);
        EXPECT_STREQ(MAINPANEL_EchoBarText(c.bars, 0), c.off);
    }
    PanelData pd = connected(0);  // the compact view ignores the probe state
    EXPECT_EQ(COMPACTVIEW_ComputeReading(pd).text, std::optional<std::string>("10.00"));
    pd.eConnectionState = CONNSTATE_DISCONNECTED;
    EXPECT_EQ(COMPACTVIEW_ComputeReading(pd).text, std::optional<std::string>("discon"));
}
