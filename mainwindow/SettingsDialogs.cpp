#include "mainwindow/SettingsDialogs.h"

#include "data/AppSettings.h"
#include "data/Probe.h"
#include "data/TextStrings.h"
#include "data/convert.h"
#include "link/PanelData.h"
#include "mainwindow/MainPanel.h"
#include "panels/GaugeDialogsUI.h"
#include "panels/MainPanelUI.h"
#include "platform/Dialogs.h"
#include "platform/Popups.h"

#include <QDoubleSpinBox>

#include <memory>

namespace {

// m/s per in/us, as the gauges have always converted it (not 25400).
constexpr double kVelocityFactor = 25399.999618530273;

MaterialSource gMaterials;

enum ChangeBit : unsigned {
    CHANGE_UNITS = 1u << 0,
    CHANGE_VELOCITY = 1u << 1,
    CHANGE_LAYERPASS = 1u << 2,
    CHANGE_MODE = 1u << 3,
    CHANGE_RANGE = 1u << 4,
    CHANGE_PROBE = 1u << 5,
    CHANGE_GAIN_MODE = 1u << 6,
    CHANGE_GAIN = 1u << 7,
};

std::vector<std::pair<QString, int>> ring(const std::vector<int> &values, const char *const *table, int count)
{
    std::vector<std::pair<QString, int>> items;
    for (int v : values) items.emplace_back(QString::fromLatin1(v >= 0 && v < count ? table[v] : "?"), v);
    return items;
}

void setVelocityFormat(QDoubleSpinBox *v, int units)
{
    v->setDecimals(units == 1 ? 4 : 0);
    v->setSingleStep(units == 1 ? 0.001 : 1.0);
}

} // namespace

void MeasurementSettings_SetMaterialSource(MaterialSource source) { gMaterials = std::move(source); }

std::vector<int> MeasurementSettings_ModeItems(int gaugeType, int configuration)
{
    switch (gaugeType) {
    case 3: case 9: case 12: case 14: case 15:
        if (configuration == PROBE_CONFIG_TWIN_ELEMENT) return {1, 2};
        if (configuration == PROBE_CONFIG_SINGLE_ELEMENT) return {3};
        return {1, 2, 3, 4};
    default:
        return {3};
    }
}

std::vector<std::pair<std::string, int>> MeasurementSettings_AScanRangeItems(int gaugeType, int units, bool startBit0)
{
    const bool three = gaugeType == 12 && !startBit0;
    std::vector<std::pair<std::string, int>> items;
    const char *mm[] = {"15 mm", "30 mm", "60 mm", "100 mm", "200 mm"};
    const char *in[] = {"0.6 Inch", "1.2 Inch", "2.4 Inch", "4.0 Inch", "8.0 Inch"};
    for (int i = 0; i < (three ? 3 : 5); ++i) items.emplace_back(units == 1 ? in[i] : mm[i], i);
    items.emplace_back("Auto.", 6);
    return items;
}

std::vector<int> MeasurementSettings_ProbeTypeItems(int type)
{
    switch (type) {
    case 1: case 3: case 9: case 11: return {2, 4, 5, 6, 7, 8};
    case 12: return {14};
    case 15: return {2, 15, 16};
    default: return {};
    }
}

double MeasurementSettings_ConvertVelocity(double v, int toUnits)
{
    return toUnits == 1 ? v / kVelocityFactor : v * kVelocityFactor;
}

const char *MeasurementSettings_VelocityRangeText(int units)
{
    return units == 1 ? "The velocity must be between 0.0390 and 0.3543 in/us."
                      : "The velocity must be between 1000 and 9000 m/s.";
}

int MeasurementSettings_DisplayPanel()
{
    std::unique_ptr<NumberedPanel> p(GAUGEDIALOGSUI_MeasurementSettings(ghMainPanel));
    PANELDATA_SetUIMode(UI_MODE_HELD);
    PanelData pd;
    PANELDATA_Get(&pd);
    const unsigned options = *APPSETTINGS_GetGaugeOptions();
    const int configuredType = APPSETTINGS_GetCommsGaugeType();
    const bool connected = pd.eConnectionState == CONNSTATE_CONNECTED;
    const bool settings = (options & GO_SETTINGS_COMMANDS) != 0;
    auto *velocity = p->findChild<QDoubleSpinBox *>(QStringLiteral("Control5"));

    // Material ring: "(not set)" then the list, when the list has entries; the ring's values are
    // indexes into this table of velocities (m/s).
    std::vector<double> materialVelocity;
    if (gMaterials) {
        const auto list = gMaterials();
        if (!list.empty()) {
            std::vector<std::pair<QString, int>> items{{QStringLiteral("(not set)"), 0}};
            materialVelocity.push_back(0.0);
            for (const auto &[name, v] : list) {
                items.emplace_back(QString::fromStdString(name), static_cast<int>(materialVelocity.size()));
                materialVelocity.push_back(v);
            }
            p->setItems(6, items);
        }
    }

    // Units and velocity.
    const int units = pd.sMeasurement.units;
    p->setValue(2, units);
    const bool velocityOn = connected && (options & GO_VELOCITY);
    setVelocityFormat(velocity, units);
    p->setDoubleValue(5, units == 1 ? pd.sMeasurement.velocity / 10000.0 : pd.sMeasurement.velocity);
    p->setDimmed(5, !velocityOn);
    // Layerpass: decided once, when the dialog opens.
    const bool layerpassOn = connected && settings && (options & GO_LAYERPASS) && pd.sMeasurement.mode == 3;
    p->setValue(7, layerpassOn ? pd.sMeasurement.layerpassMode : 0);
    p->setDimmed(7, !layerpassOn);
    // Measure mode.
    const int probeType = PROBE_GetTessaraProbeTypeFromProbeName(pd.sMeasurement.probeCode);
    p->setItems(3, ring(MeasurementSettings_ModeItems(configuredType, PROBE_GetProbeConfiguration(probeType)),
                        apcTEXT_MeasureMode, MEASURE_MODE_COUNT));
    p->setValue(3, pd.sMeasurement.mode);
    p->setDimmed(3, !(connected && settings && (options & GO_MEASURE_MODE)));
    // Material.
    p->setDimmed(6, !(velocityOn && !materialVelocity.empty()));
    // A-scan range.
    auto fillRange = [&](int u) {
        std::vector<std::pair<QString, int>> items;
        for (const auto &[label, v] : MeasurementSettings_AScanRangeItems(configuredType, u, gAppCmdLineOptions & 1))
            items.emplace_back(QString::fromStdString(label), v);
        p->setItems(8, items);
    };
    fillRange(units);
    p->setValue(8, (pd.sGaugeInfo.flags & GAUGEINFO_FLAG_ASCAN_RANGE_AUTO) ? 6 : pd.eAScanRange);
    p->setDimmed(8, !(connected && settings && (options & GO_ASCAN_RANGE_CONTROL)));
    // Probe type and its auto-detection.
    const std::vector<int> probes = (options & GO_PROBE_TYPE) ? MeasurementSettings_ProbeTypeItems(pd.sGaugeInfo.gaugeType)
                                                              : std::vector<int>{};
    p->setItems(9, ring(probes, apcTEXT_ProbeType, PROBE_TYPE_COUNT));
    p->control(9)->setVisible(!probes.empty());
    p->control(12)->setVisible(!probes.empty());
    const bool autoDetect = (pd.sProbe.ulProbeFlags & PROBE_FLAG_AUTODETECT) != 0;
    if (options & GO_PROBE_TYPE) {
        p->setValue(9, pd.sProbe.eProbeType);
        p->setDimmed(9, autoDetect);
        p->setValue(12, autoDetect);
        p->setDimmed(12, !(options & GO_PROBE_AUTODETECT));
    } else {
        p->setDimmed(9, true);
        p->setDimmed(12, true);
    }
    // Gain.
    const bool gainOn = (options & GO_MANUAL_GAIN) != 0;
    p->setValue(13, gainOn ? pd.sManualGain.ucManual : 0);
    p->setValue(4, gainOn ? pd.sManualGain.sGain : 0);
    p->control(13)->setVisible(gainOn);
    p->control(4)->setVisible(gainOn && pd.sManualGain.ucManual != 0);

    unsigned changes = 0;
    p->commitCallback = [&](int n) {
        switch (n) {
        case 2: {
            changes |= CHANGE_UNITS | CHANGE_VELOCITY;
            const int u = p->value(2);
            setVelocityFormat(velocity, u);
            p->setDoubleValue(5, MeasurementSettings_ConvertVelocity(p->doubleValue(5), u));
            fillRange(u);
            p->setValue(8, 0);
            break;
        }
        case 3: changes |= CHANGE_MODE; break;
        case 7: changes |= CHANGE_LAYERPASS; break;
        case 8: changes |= CHANGE_RANGE; break;
        case 9: changes |= CHANGE_PROBE; break;
        case 4: changes |= CHANGE_GAIN; break;
        case 5:
            changes |= CHANGE_VELOCITY;
            if (!materialVelocity.empty()) p->setValue(6, 0);
            break;
        case 6: {
            const int i = p->value(6);
            if (i <= 0 || i >= static_cast<int>(materialVelocity.size())) break;
            double v = materialVelocity[static_cast<std::size_t>(i)];
            const int u = p->value(2);
            if (u == 1 && CONVERT_GetVelocityUnits(v) == 0) v = CONVERT_VelocityUnitsDbl(v, 0, 1);
            if (u == 0 && CONVERT_GetVelocityUnits(v) == 1) v = CONVERT_VelocityUnitsDbl(v, 1, 0);
            p->setDoubleValue(5, v);
            changes |= CHANGE_VELOCITY;
            break;
        }
        case 12:
            if (p->value(12)) {
                p->setDimmed(9, true);
                changes |= CHANGE_PROBE;
            } else if (platform::ConfirmPopup("Measurement Settings", "Confirm Auto Probe Detect OFF?") == 1) {
                p->setDimmed(9, false);
                changes |= CHANGE_PROBE;
            } else {
                p->setValue(12, 1);
            }
            break;
        case 13:
            changes |= CHANGE_GAIN_MODE;
            p->control(4)->setVisible(p->value(13) != 0);
            break;
        case 10:
            // A velocity no gauge takes is refused here, before anything is applied or sent;
            // the dialog stays open for the user to correct it.
            if ((changes & CHANGE_VELOCITY) && p->control(5)->isEnabled() &&
                !CONVERT_VelocityInRange(p->doubleValue(5), p->value(2))) {
                platform::MessagePopup("Measurement Settings", MeasurementSettings_VelocityRangeText(p->value(2)));
                p->control(5)->setFocus();
                break;
            }
            p->accept();
            break;
        case 11: p->reject(); break;
        default: break;
        }
    };
    // Cancel, Escape and the close box all reject the dialog: nothing is applied.
    const bool accepted = platform::PLATFORM_ExecDialog(*p) == QDialog::Accepted;

    if (accepted) {
        if (changes & CHANGE_UNITS) PANELDATA_SetUnits(p->value(2));
        if (changes & CHANGE_MODE) PANELDATA_SetMeasureMode(p->value(3));
        if (changes & CHANGE_LAYERPASS) PANELDATA_SetLayerpass(p->value(7));
        if (changes & CHANGE_VELOCITY) PANELDATA_SetVelocityDouble(p->doubleValue(5));
        if (changes & CHANGE_RANGE) PANELDATA_SetAScanXRange(p->value(8));
        if (changes & CHANGE_PROBE) PANELDATA_SetProbeType(p->value(9), p->value(12));
        if (changes & (CHANGE_GAIN_MODE | CHANGE_GAIN)) {
            ManualGainSetting g;
            g.ucManual = static_cast<std::uint8_t>(p->value(13) & 1);
            g.sGain = static_cast<std::int16_t>(static_cast<std::uint16_t>(p->value(4)));
            PANELDATA_SetManualGainMode(&g);
        }
    }
    PANELDATA_SetUIMode(UI_MODE_LIVE);
    MAINPANEL_UpdateThicknessMeasurementControls(PANELDATA_Get(nullptr));
    return 0;
}

int ProbeSettings_DisplayPanel()
{
    std::unique_ptr<NumberedPanel> p(GAUGEDIALOGSUI_ProbeSettings(ghMainPanel));
    PANELDATA_SetUIMode(UI_MODE_HELD);
    PanelData pd;
    PANELDATA_Get(&pd);
    if (APPSETTINGS_GetCommsGaugeType() == 12) {
        p->setItems(3, {{QStringLiteral("Single Echo"), 1},
                        {QStringLiteral("Echo-Echo"), 2},
                        {QStringLiteral("Multiple Echo"), 3},
                        {QStringLiteral("All Modes"), 0}});
    }
    p->setValue(4, pd.sProbe.sGainA);
    p->setValue(5, pd.sProbe.sGainB);
    p->setText(6, QString::number(pd.sProbe.ulProbeWord / 1000.0));
    p->setDimmed(2, true);
    p->setDimmed(3, true);
    bool changed = false;
    p->commitCallback = [&](int n) {
        const int a = p->value(4), b = p->value(5);
        if (n == 4) {
            if (a > b - 1) p->setValue(4, b - 1);
            changed = true;
        } else if (n == 5) {
            if (b < a + 1) p->setValue(5, a + 1);
            changed = true;
        } else if (n == 7) {
            p->accept();
        } else if (n == 8) {
            p->reject();
        }
    };
    const bool accepted = platform::PLATFORM_ExecDialog(*p) == QDialog::Accepted;
    if (changed && accepted)
        PANELDATA_SetProbeGain(0, 0, static_cast<std::uint16_t>(p->value(4)), static_cast<std::uint16_t>(p->value(5)));
    PANELDATA_SetUIMode(UI_MODE_LIVE);
    return 0;
}
