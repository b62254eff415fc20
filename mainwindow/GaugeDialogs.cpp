/*
 * Runs four modal dialogs on the main panel, each built by a GAUGEDIALOGSUI factory as a
 * NumberedPanel whose commitCallback gets the number of the touched control and accepts, rejects
 * or acts on it. The power-mode dialog sends its choice only after OK. The status dialog fills its
 * fields from the pure GaugeStatus_Texts and GaugeStatus_Enabled and can refill them on request.
 * The calibration dialog polls PanelData every 10 ms and applies velocities at once, putting the
 * opening velocity back unless OK ends it. The folders dialog edits a copy of the settings and
 * stores it only after OK.
 */
#include "mainwindow/GaugeDialogs.h"

#include "data/AppSettings.h"
#include "data/TextStrings.h"
#include "data/convert.h"
#include "link/SendToGauge.h"
#include "mainwindow/MainPanel.h"
#include "panels/GaugeDialogsUI.h"
#include "panels/MainPanelUI.h"
#include "platform/ByteIO.h"
#include "platform/Dialogs.h"
#include "platform/Popups.h"

#include <QDoubleSpinBox>
#include <QTimer>

#include <cstdio>
#include <memory>

namespace {

// Writes into a 64-byte buffer; snprintf cuts longer output short instead of overrunning, and the
// numeric texts built here stay well under that.
template <typename... A> std::string format(const char *f, A... a)
{
    char buf[64];
    std::snprintf(buf, sizeof buf, f, a...);
    return buf;
}

// Spin-box bounds for the known-thickness control and the velocity control, one set per unit
// system.
struct Limits {
    double knownMin, knownMax, knownStep, knownInitial;
    int knownDecimals;
    double velocityMin, velocityMax;
    int velocityDecimals;
};

const Limits &limitsFor(int units)
{
    // Metric: known thickness 1 to 500 mm in steps of 1, starting at 15 with 2 decimals; velocity
    // 1000 to 9000 m/s with no decimals.
    static const Limits mm{1, 500, 1, 15, 2, 1000, 9000, 0};
    static const Limits inch{0.04, 20, 0.001, 0.5, 3, 0.039, 0.3543, 4};
    // Only units 1 selects the inch limits; every other value gets the metric ones.
    return units == 1 ? inch : mm;
}

} // namespace

// --- gauge settings -------------------------------------------------------------------------

int GaugeSettings_DisplayPanel()
{
    std::unique_ptr<NumberedPanel> p(GAUGEDIALOGSUI_GaugeSettings(ghMainPanel));
    // The UI mode stays HELD while the dialog is open and goes back to LIVE afterwards, whatever
    // the outcome.
    PANELDATA_SetUIMode(UI_MODE_HELD);
    const bool hasOption = (*APPSETTINGS_GetGaugeOptions() & GO_POWER_MODE) != 0;
    if (hasOption) {
        p->setItems(2, {{"(not set)", -1}, {"Normal", 0}, {"ROV-Battery", 1}, {"ROV-PSU", 2}});
        // The list starts at -1 "(not set)", so the dialog does not imply a current mode, and
        // leaving it there sends nothing.
        p->setValue(2, -1);
    } else {
        p->setDimmed(2, true);
    }
    bool changed = false;
    // Capturing by reference is fine because the dialog runs synchronously, so changed and p
    // outlive every callback.
    p->commitCallback = [&](int n) {
        if (n == 2) changed = true;
        if (n == 3) p->accept();
        if (n == 4) p->reject();
    };
    // Cancel, Escape and the close box reject: nothing is sent.
    const bool accepted = platform::PLATFORM_ExecDialog(*p) == QDialog::Accepted;
    // All four conditions must hold: picking ROV-PSU and then OK sends 2, while switching back to
    // "(not set)" marks the control changed but sends nothing, because the value is -1.
    if (accepted && changed && hasOption && p->value(2) >= 0)
        SENDTOGAUGE_SetPowerMode(static_cast<std::int8_t>(p->value(2)));
    PANELDATA_SetUIMode(UI_MODE_LIVE);
    return 0;
}

// --- gauge status ---------------------------------------------------------------------------

GaugeStatusTexts GaugeStatus_Texts(const PanelData &pd, unsigned options)
{
    GaugeStatusTexts t;
    const GaugeInfo &g = pd.sGaugeInfo;
    // Each index is the control number. The serial is zero-padded to 6 digits, so 42 gives
    // "000042".
    t.field[13] = format("%06u", static_cast<unsigned>(g.serialNumber));
    t.field[12] = format("V%u", static_cast<unsigned>(g.firmwareVersion));
    t.field[11] = format("%u", static_cast<unsigned>(pd.usGaugeWord2));
    // Shown as 4 hex digits: 255 gives "00FF".
    t.field[10] = format("%04X", static_cast<unsigned>(pd.usGaugeWord1));
    t.field[9] = format("%02u", static_cast<unsigned>(g.gaugeId));
    t.field[8] = TEXT_Get(apcTEXT_GaugeType, g.gaugeType);
    if (options & GO_HUMIDITY_TEMPERATURE) {
        // A negative humidity is shown as 0.
        t.field[7] = format("%02u RH", static_cast<unsigned>(pd.sHumidity < 0 ? 0 : pd.sHumidity));
        // Below freezing the sign is shown (a subsea gauge can be that cold).
        t.field[6] = format("%02d C", static_cast<int>(pd.sTemperature));
    }
    if (options & GO_OPERATING_HOURS) {
        // The operating time counts minutes, and a negative count is shown as 0; 125 gives "2:05
        // h:m".
        const long minutes = pd.lOperatingTime < 0 ? 0 : pd.lOperatingTime;
        t.field[5] = format("%lu:%02ld h:m", static_cast<unsigned long>(minutes / 60), minutes % 60);
    }
    // The depth is in hundredths of a metre: 1234 gives "012.3 m". Fields whose option is off stay
    // empty, so the control keeps its text.
    if (options & GO_DEPTH) t.field[4] = format("%05.1f m", pd.lDepth / 100.0);
    return t;
}

GaugeStatusEnabled GaugeStatus_Enabled(int type, unsigned options)
{
    GaugeStatusEnabled e;
    // Types 1, 3, 9 and 11 enable every identity field except the firmware version (12). Types 6,
    // 10, 12, 14 and 15 enable all of 8 to 13. Any other type shows only the type name.
    switch (type) {
    case 1: case 3: case 9: case 11:
        for (int n : {13, 11, 10, 9, 8}) e.field[n] = true;
        break;
    case 6: case 10: case 12: case 14: case 15:
        for (int n = 8; n <= 13; ++n) e.field[n] = true;
        break;
    default:
        e.field[8] = true;
        break;
    }
    // The option fields depend only on the option bits, not on the type.
    e.field[7] = e.field[6] = (options & GO_HUMIDITY_TEMPERATURE) != 0;
    e.field[5] = (options & GO_OPERATING_HOURS) != 0;
    e.field[4] = (options & GO_DEPTH) != 0;
    return e;
}

int GaugeStatus_DisplayPanel()
{
    std::unique_ptr<NumberedPanel> p(GAUGEDIALOGSUI_GaugeStatus(ghMainPanel));
    const unsigned options = *APPSETTINGS_GetGaugeOptions();
    const GaugeStatusEnabled enabled = GaugeStatus_Enabled(APPSETTINGS_GetCommsGaugeType(), options);
    // Dimming is decided once, from the configured gauge type, not from the type the gauge
    // reports.
    for (int n = 4; n <= 13; ++n) p->setDimmed(n, !enabled.field[n]);
    // Takes a fresh PanelData snapshot on each call; control 2 calls it again to refresh the
    // fields.
    auto fill = [&] {
        PanelData pd;
        PANELDATA_Get(&pd);
        const GaugeStatusTexts t = GaugeStatus_Texts(pd, options);
        for (int n = 4; n <= 13; ++n)
            if (!t.field[n].empty()) p->setText(n, QString::fromStdString(t.field[n]));
    };
    fill();
    p->commitCallback = [&](int n) {
        if (n == 2) fill();
        if (n == 3) p->accept();
    };
    platform::PLATFORM_ExecDialog(*p);
    return 0;
}

// --- calibration ----------------------------------------------------------------------------

double Calibration_Velocity(double known, double echoTimeNs, int units, int *clamped)
{
    const Limits &l = limitsFor(units);
    // The echo time is the round trip in ns. Metric: 10 mm and 3390 ns give 10 × 2,000,000 / 3390
    // ≈ 5900 m/s. Inch: 0.5 in and 4356 ns give 0.5 × 2000 / 4356 ≈ 0.2296 in/us.
    double v = units == 1 ? known * 2000.0 / echoTimeNs : known * 2000000.0 / echoTimeNs;
    int c = 0;
    if (v < l.velocityMin) {
        v = l.velocityMin;
        c = -1;
    } else if (v > l.velocityMax) {
        v = l.velocityMax;
        c = 1;
    }
    // clamped is optional; with null only the velocity comes back.
    if (clamped) *clamped = c;
    return v;
}

int Calibration_DisplayPanel()
{
    std::unique_ptr<NumberedPanel> p(GAUGEDIALOGSUI_Calibration(ghMainPanel));
    PanelData pd;
    PANELDATA_Get(&pd);
    // The raw opening velocity is kept so that Cancel can restore it exactly.
    const std::uint16_t openingVelocity = pd.sMeasurement.velocity;
    const int units = pd.sMeasurement.units;
    double storedThickness = 0.0, storedEchoTime = 0.0;
    bool editingVelocity = false;
    // Starting from the opening reading's count means the poll only shows readings that arrive
    // after the dialog opened.
    std::int32_t lastCount = pd.lMessageCount;

    // Numeric limits by the reading's units.
    const Limits &l = limitsFor(units);
    auto *known = p->findChild<QDoubleSpinBox *>(QStringLiteral("Control3"));
    auto *velocity = p->findChild<QDoubleSpinBox *>(QStringLiteral("Control5"));
    known->setRange(l.knownMin, l.knownMax);
    known->setDecimals(l.knownDecimals);
    known->setSingleStep(l.knownStep);
    known->setValue(l.knownInitial);
    // The decimals are set before the range because the spin box rounds its limits to its
    // decimals; at Qt's default of 2, the inch maximum 0.3543 would become 0.35.
    velocity->setDecimals(l.velocityDecimals);
    velocity->setRange(l.velocityMin, l.velocityMax);
    p->setDoubleValue(5, CONVERT_VelocityToDouble(pd.sMeasurement.velocity, units));

    // Only a valid reading (valid == 1) stores a thickness and echo time; otherwise both are
    // zeroed, so Calibrate does nothing until a valid reading arrives.
    auto update = [&](const PanelData &d) {
        if (d.sMeasurement.valid == 1) {
            p->setText(2, QString::fromLatin1(d.sThicknessValue.acText));
            storedThickness = d.sThicknessValue.dThk;
            storedEchoTime = d.sThicknessValue.lTime;
        } else {
            p->setText(2, QStringLiteral("-"));
            storedThickness = storedEchoTime = 0.0;
        }
        // While control 5 has focus the user's typing is not overwritten.
        if (!editingVelocity) p->setDoubleValue(5, CONVERT_VelocityToDouble(d.sMeasurement.velocity, units));
    };

    p->commitCallback = [&](int n) {
        switch (n) {
        // Editing the known thickness clears the last calibration message.
        case 3: p->setText(8, QString()); break;
        case 4: {
            const double t = p->doubleValue(3);
            // A zero known thickness or no valid current reading makes Calibrate silently do
            // nothing.
            if (t <= 0.0 || storedThickness <= 0.0 || storedEchoTime <= 0.0) break;
            int clamped = 0;
            const double v = Calibration_Velocity(t, storedEchoTime, units, &clamped);
            p->setText(8, clamped < 0   ? QStringLiteral("Unable to Calibrate\nVelocity would be below minimum limit.")
                          : clamped > 0 ? QStringLiteral("Unable to Calibrate\nVelocity would be above maximum limit.")
                                        : QString());
            // A clamped velocity is still shown and applied, next to its message.
            p->setDoubleValue(5, v);
            PANELDATA_SetVelocityDouble(v);
            break;
        }
        // A typed velocity takes effect at once, not only on OK.
        case 5: PANELDATA_SetVelocityDouble(p->doubleValue(5)); break;
        case 6: p->accept(); break;
        case 7: p->reject(); break;
        default: break;
        }
    };
    p->focusCallback = [&](int n, bool in) {
        if (n == 5) editingVelocity = in;
    };
    // Every 10 ms the dialog looks for a reading newer than the last one it showed.
    QTimer poll;
    poll.setInterval(10);
    // The timer fires inside the dialog's event loop. Using p as the context ties the connection
    // to the panel, and poll is stopped before the captured locals go out of scope.
    QObject::connect(&poll, &QTimer::timeout, p.get(), [&] {
        PanelData d;
        PANELDATA_Get(&d);
        // An equal count means no new reading, so nothing is redrawn.
        if (d.lMessageCount > lastCount) {
            lastCount = d.lMessageCount;
            update(d);
        }
    });
    poll.start();
    // Only OK keeps what was calibrated; Cancel, Escape and the close box put the opening
    // velocity back.
    const bool keep = platform::PLATFORM_ExecDialog(*p) == QDialog::Accepted;
    poll.stop();
    // Restores through the same units the opening value was read in.
    if (!keep) PANELDATA_SetVelocityDouble(CONVERT_VelocityToDouble(openingVelocity, units));
    return 0;
}

// --- file locations -------------------------------------------------------------------------

int SetFileLocations_DisplayPanel()
{
    std::unique_ptr<NumberedPanel> p(GAUGEDIALOGSUI_FileLocations(ghMainPanel));
    FileLocations copy = *APPSETTINGS_GetFileLocations();
    struct Folder {
        int text, browse;
        char *path;
        const char *title;
    };
    // Each row gives its text control, its browse button, its buffer inside copy and its popup
    // title.
    const Folder folders[] = {
        {2, 4, copy.acPDFReportFolder, "Select PDF Report Folder"},
        {3, 6, copy.acExcelReportFolder, "Select Excel Report Folder"},
        {5, 7, copy.acExcelTemplateFolder, "Select Excel Template Folder"},
    };
    for (const Folder &f : folders) p->setText(f.text, QString::fromLocal8Bit(f.path));
    p->commitCallback = [&](int n) {
        for (const Folder &f : folders) {
            if (n != f.browse) continue;
            std::string chosen;
            // The popup starts at the row's current folder; only a result of 1 takes the chosen
            // folder.
            if (platform::DirSelectPopup(f.path, f.title, chosen) != 1) continue;
            // The settings hold 259 characters; a longer path cut short would name another
            // folder, so it is refused.
            if (chosen.size() >= APPSETTINGS_PATH_LEN) {
                platform::MessagePopup(f.title, "The folder path is too long to be kept in the settings.");
            } else {
                platform::copyText(f.path, APPSETTINGS_PATH_LEN, chosen.c_str());
                p->setText(f.text, QString::fromLocal8Bit(f.path));
            }
        }
        // 9 is OK and 8 is Cancel.
        if (n == 9) p->accept();
        if (n == 8) p->reject();
    };
    // Cancel, Escape and the close box leave the settings as they were.
    if (platform::PLATFORM_ExecDialog(*p) != QDialog::Accepted) return 1;
    APPSETTINGS_SetFileLocations(&copy);
    return 0;
}
