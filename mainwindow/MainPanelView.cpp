#include "mainwindow/MainPanelView.h"

#include "data/Probe.h"
#include "data/TextStrings.h"
#include "platform/ByteIO.h"

#include <cstdio>

namespace {

std::string velocityLabel(const PanelData &pd, GaugeOptions options)
{
    if (!(options & GO_VELOCITY)) return "Velocity: N/A";
    char text[48];
    if (pd.sMeasurement.units == 1)
        std::snprintf(text, sizeof text, "Velocity: 0.%04d in/us", pd.sMeasurement.velocity);
    else
        std::snprintf(text, sizeof text, "Velocity: %4d m/s", pd.sMeasurement.velocity);
    return text;
}

std::string gainLabel(const PanelData &pd, GaugeOptions options)
{
    char text[48];
    const char *label = apcTEXT_ManualGainCtrl[TEXT_MANUAL_GAIN_LABEL];
    if ((options & GO_MANUAL_GAIN) && pd.sManualGain.ucManual)
        std::snprintf(text, sizeof text, "%s: %ddB", label, static_cast<int>(pd.sManualGain.sGain));
    else
        std::snprintf(text, sizeof text, "%s: %s", label, apcTEXT_ManualGainCtrl[TEXT_MANUAL_GAIN_AUTO]);
    return text;
}

} // namespace

ReadingView MAINPANEL_ComputeReading(const PanelData &pd, GaugeOptions options, bool resultsOutputEnabled)
{
    ReadingView v;
    const Measurement &m = pd.sMeasurement;
    const bool connected = pd.eConnectionState == CONNSTATE_CONNECTED;
    if (connected && (options & GO_LIVE_THICKNESS)) {
        const std::uint32_t flags = pd.sProbe.ulProbeFlags;
        if (!(flags & PROBE_FLAG_PRESENT))
            v.text = TEXT_Get(apcTEXT_ProbeStatus, 2);
        else if (flags & PROBE_FLAG_ZERO_NEEDED)
            v.text = TEXT_Get(apcTEXT_ProbeStatus, 0);
        else if (flags & PROBE_FLAG_FAULT)
            v.text = TEXT_Get(apcTEXT_ProbeStatus, 1);
        else if (pd.lAScanFreeze)
            v.text.reset();
        else if (m.valid == 1)
            v.text = std::string(pd.sThicknessValue.acText, strnlen(pd.sThicknessValue.acText, sizeof pd.sThicknessValue.acText));
        else {
            v.flash = true;
            v.echoBars = m.noReadingIndicator;
        }
        v.readingEnabled = true;
    } else if (connected) {
        v.readingEnabled = false;
        v.text.reset();
    } else {
        v.text = "";
        v.probeZeroVisible = false;
    }
    if (connected && (options & GO_PROBE_ZERO)) {
        const ProbeConfigurationEnum config = PROBE_GetProbeConfiguration(pd.sProbe.eProbeType);
        v.probeZeroVisible = config == PROBE_CONFIG_TWIN_ELEMENT || config == PROBE_CONFIG_DELAY_LINE;
    }

    v.units = {std::string("Units: ") + TEXT_Get(apcTEXT_Units, m.units), true};
    v.velocity = {velocityLabel(pd, options), (options & GO_VELOCITY) != 0};
    v.mode = {std::string("Mode: ") + TEXT_Get(apcTEXT_MeasureModeShort, m.mode), true};
    v.gain = {gainLabel(pd, options), (options & GO_MANUAL_GAIN) != 0};
    v.layerpass = {std::string("Layerpass: ") +
                       ((options & GO_LAYERPASS) ? TEXT_Get(apcTEXT_LayerpassOnOff, m.layerpassMode) : "N/A"),
                   (options & GO_LAYERPASS) != 0};
    v.logEnabled = connected && (options & GO_LIVE_THICKNESS);

    if ((options & GO_LIVE_THICKNESS) && resultsOutputEnabled && connected) v.result = MAINPANEL_MakeResultsRecord(pd);
    return v;
}

ResultsOutputRecord MAINPANEL_MakeResultsRecord(const PanelData &pd)
{
    ResultsOutputRecord r{};
    const Measurement &m = pd.sMeasurement;
    const bool valid = m.valid == 1;
    r.flags = valid ? 1u : 0u;
    if (valid)
        std::snprintf(r.thickness, sizeof r.thickness, m.units == 1 ? "%06.3f" : "%06.2f", pd.sThicknessValue.dThk);
    else
        platform::copyText(r.thickness, "      ");
    platform::copyText(r.units, TEXT_Get(apcTEXT_UnitsShort, m.units));
    if (m.units == 1)
        std::snprintf(r.velocity, sizeof r.velocity, "0.%04d", m.velocity);
    else
        std::snprintf(r.velocity, sizeof r.velocity, "%4d", m.velocity);
    platform::copyText(r.mode, TEXT_Get(apcTEXT_MeasureModeShort, m.mode));
    return r;
}

CompactReadingView COMPACTVIEW_ComputeReading(const PanelData &pd)
{
    CompactReadingView v;
    if (pd.eConnectionState == CONNSTATE_CONNECTED) {
        if (pd.sMeasurement.valid == 1) {
            v.text = std::string(pd.sThicknessValue.acText, strnlen(pd.sThicknessValue.acText, sizeof pd.sThicknessValue.acText));
        } else {
            v.flash = true;
            v.echoBars = pd.sMeasurement.noReadingIndicator;
        }
    } else {
        v.text = "discon";
    }
    return v;
}

StatusBarView MAINPANEL_ComputeStatusBar(const PanelData &pd, GaugeOptions options)
{
    StatusBarView v;
    if (pd.eConnectionState == CONNSTATE_CONNECTED) {
        const GaugeInfo &gi = pd.sGaugeInfo;
        v.count = std::to_string(pd.lMessageCount);
        v.model = TEXT_Get(apcTEXT_GaugeTypeName, gi.gaugeType);
        v.serial = gi.serialNumber > 0 ? std::to_string(gi.serialNumber) : "";
        v.probe = std::string(pd.sMeasurement.probeCode, strnlen(pd.sMeasurement.probeCode, sizeof pd.sMeasurement.probeCode));
        v.mode = TEXT_Get(apcTEXT_MeasureModeShort, pd.sMeasurement.mode);
        char text[32];
        if (options & GO_BATTERY) {
            std::snprintf(text, sizeof text, "B %3.0f%%", gi.battery / 2.55);
            v.batteryOrHumidity = text;
        } else if (options & GO_HUMIDITY_TEMPERATURE) {
            std::snprintf(text, sizeof text, "%02d RH", pd.sHumidity);
            v.batteryOrHumidity = text;
            v.humidityAlarm = pd.sHumidity > 60;
        }
        const std::uint32_t flags = pd.sProbe.ulProbeFlags;
        if (!(flags & PROBE_FLAG_PRESENT)) v.status = "Connected - NO PROBE";
        else if (flags & PROBE_FLAG_FAULT) v.status = "Connected - PROBE FAULT";
        else if (flags & PROBE_FLAG_ZERO_NEEDED) v.status = "Connected - Waiting for PROBE ZERO";
        else if (gi.flags & GAUGEINFO_FLAG_FIRMWARE_UPDATE) v.status = "Connected - Requires Firmware Update";
        else v.status = "Connected";
    } else if (pd.eConnectionState == CONNSTATE_LOST) {
        v.keepFields = true;
        v.status = "Lost Connection";
    } else {
        v.count = "0";
        v.status = "Disconnected";
    }
    return v;
}

const char *MAINPANEL_EchoBarText(int echoBars, int phase)
{
    switch (echoBars) {
    case 3: return phase ? "----" : "---";
    case 2: return phase ? "---" : "--";
    case 1: return phase ? "--" : "-";
    default: return phase ? "-" : "";
    }
}
