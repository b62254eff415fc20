// The measurement and probe settings dialogs: their rings as functions, and the dialog flows.

#include "mainwindow/SettingsDialogs.h"

#include "data/AppSettings.h"
#include "data/Probe.h"
#include "data/convert.h"
#include "link/PanelData.h"
#include "link/TxCommandControl.h"
#include "mainwindow/MainPanel.h"
#include "panels/MainPanelUI.h"
#include "panels/NumberedPanel.h"
#include "tests/link/FakeFamily.h"
#include "tests/support/PanelInput.h"
#include "tests/support/ScriptedPopups.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QComboBox>
#include <QApplication>
#include <QDoubleSpinBox>
#include <QKeyEvent>
#include <QSpinBox>
#include <QTimer>

#include <functional>

namespace {

// Queues `act` with a zero-delay timer, so it runs on the next turn of the event loop. In these
// tests that turn comes inside the `*_DisplayPanel` call, which is why each test calls `whenShown`
// first and checks the results only after `DisplayPanel` returns.
void whenShown(const char *name, std::function<void(NumberedPanel &)> act)
{
    QTimer::singleShot(0, ghMainPanel, [name, act] {
        // The panel is found by object name. If no such child exists, `act` never runs, and the
        // expectations inside it are skipped without failing.
        if (auto *d = ghMainPanel->findChild<NumberedPanel *>(QString::fromLatin1(name))) act(*d);
    });
}

// The cast assumes control `n` is a button; nothing checks that it is.
void click(NumberedPanel &p, int n) { static_cast<QAbstractButton *>(p.control(n))->click(); }
void choose(NumberedPanel &p, int n, int value)
{
    auto *c = static_cast<QComboBox *>(p.control(n));
    // `findData` gives -1 for a value the combo lacks, so the selection is cleared rather than
    // left as it was.
    c->setCurrentIndex(c->findData(value));
    // `setCurrentIndex` alone does not emit `activated`, which Qt sends only for user choices, so
    // it is emitted by hand to reach the dialog's handler as a real pick would.
    emit c->activated(c->currentIndex());
}
void typeSpin(NumberedPanel &p, int n, int value)
{
    auto *s = static_cast<QSpinBox *>(p.control(n));
    s->setValue(value);
    // `setValue` does not emit `editingFinished`; emitting it here mimics the user leaving the
    // field.
    emit s->editingFinished();
}

class SettingsDialogs : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_EQ(APPSETTINGS_Init(), 0);
        ASSERT_TRUE(MAINPANEL_LoadPanels());
        // Starts every test in units 0 with a velocity of 5920 in stored form.
        PANELDATA_Init(0, 5920);
        // All gauge options are cleared so each test turns on only the controls it needs.
        gAppSettings.ulGaugeOptions = 0;
        // Popups are answered from `popups->answers` and recorded in `popups->seen`, so no real
        // message box blocks the test.
        popups = testsupport::InstallScriptedPopups();
    }
    void TearDown() override
    {
        // Clears the material source so one test's list does not leak into the next.
        MeasurementSettings_SetMaterialSource({});
        MAINPANEL_DiscardPanels();
    }
    std::shared_ptr<testsupport::ScriptedPopups> popups;
};

} // namespace

TEST(SettingsDialogRules, ModesRangesAndProbesByGaugeType)
{
    EXPECT_EQ(MeasurementSettings_ModeItems(3, PROBE_CONFIG_TWIN_ELEMENT), (std::vector<int>{1, 2}));
    EXPECT_EQ(MeasurementSettings_ModeItems(15, PROBE_CONFIG_SINGLE_ELEMENT), (std::vector<int>{3}));
    EXPECT_EQ(MeasurementSettings_ModeItems(12, PROBE_CONFIG_DELAY_LINE), (std::vector<int>{1, 2, 3, 4}));
    EXPECT_EQ(MeasurementSettings_ModeItems(5, PROBE_CONFIG_TWIN_ELEMENT), (std::vector<int>{3}));

    const auto three = MeasurementSettings_AScanRangeItems(12, 0, false);
    ASSERT_EQ(three.size(), 4u);
    // The list holds (label, value) pairs; here the fourth entry is "Auto." with value 6.
    EXPECT_EQ(three[3], (std::pair<std::string, int>{"Auto.", 6}));
    const auto five = MeasurementSettings_AScanRangeItems(12, 1, true);
    ASSERT_EQ(five.size(), 6u);
    EXPECT_EQ(five[4], (std::pair<std::string, int>{"8.0 Inch", 4}));
    EXPECT_EQ(MeasurementSettings_AScanRangeItems(6, 0, false).size(), 6u);

    EXPECT_EQ(MeasurementSettings_ProbeTypeItems(15), (std::vector<int>{2, 15, 16}));
    // Gauge type 6 offers no probe types.
    EXPECT_TRUE(MeasurementSettings_ProbeTypeItems(6).empty());
}

TEST(SettingsDialogRules, VelocityBetweenUnitsUsesTheGaugesFactor)
{
    const double inch = MeasurementSettings_ConvertVelocity(5920, 1);
    // 5920 m/s is 5.92 mm/us, and 5.92 / 25.4 ≈ 0.2331 in/us.
    EXPECT_NEAR(inch, 0.2331, 1e-4);
    // The round trip comes back within 1e-6, so the conversion itself does not round to four
    // places.
    EXPECT_NEAR(MeasurementSettings_ConvertVelocity(inch, 0), 5920.0, 1e-6);
}

TEST_F(SettingsDialogs, DisconnectedOnlyUnitsAreUsableAndAUnitsChangeIsStored)
{
    gAppSettings.ulGaugeOptions = GO_VELOCITY | GO_SETTINGS_COMMANDS | GO_MEASURE_MODE | GO_ASCAN_RANGE_CONTROL;
    MeasurementSettings_SetMaterialSource([] { return std::vector<std::pair<std::string, double>>{{"Steel", 5920}}; });
    double shownInch = 0;
    whenShown("MeasurementSettings", [&](NumberedPanel &p) {
        // While disconnected, only the units control (2) is enabled.
        for (int n : {3, 5, 6, 7, 8}) EXPECT_FALSE(p.control(n)->isEnabled()) << n;
        EXPECT_TRUE(p.control(2)->isEnabled());
        choose(p, 2, 1);
        shownInch = p.doubleValue(5);
        click(p, 10);
    });
    MeasurementSettings_DisplayPanel();
    EXPECT_NEAR(shownInch, 0.2331, 1e-4);
    EXPECT_EQ(PANELDATA_GetUnits(), 1);
    // In inch units the velocity is stored in ten-thousandths: 0.2331 is kept as 2331.
    EXPECT_EQ(PANELDATA_Get(nullptr)->sMeasurement.velocity, 2331);
    EXPECT_EQ(PANELDATA_GetUIMode(), UI_MODE_LIVE);
}

TEST_F(SettingsDialogs, MaterialsFillTheVelocityAndTypingResetsTheMaterial)
{
    gAppSettings.ulGaugeOptions = GO_VELOCITY;
    PANELDATA_SetConnected(CONNSTATE_CONNECTED);
    MeasurementSettings_SetMaterialSource([] {
        return std::vector<std::pair<std::string, double>>{{"Steel", 5920}, {"Aluminium", 6320}};
    });
    whenShown("MeasurementSettings", [](NumberedPanel &p) {
        choose(p, 2, 1);     // inch
        // Value 1 is the first material (Steel); value 0 is "(not set)".
        choose(p, 6, 1);     // Steel, stored in m/s: shown in in/us
        EXPECT_NEAR(p.doubleValue(5), 0.2331, 1e-4);
        auto *v = static_cast<QDoubleSpinBox *>(p.control(5));
        v->setValue(0.25);
        emit v->editingFinished();
        EXPECT_EQ(p.value(6), 0) << "typing a velocity resets the material to (not set)";
        // Control 11 is Cancel, so everything typed above is discarded.
        click(p, 11);
    });
    MeasurementSettings_DisplayPanel();
    EXPECT_EQ(PANELDATA_GetUnits(), 0) << "Cancel applies nothing";
    EXPECT_EQ(PANELDATA_Get(nullptr)->sMeasurement.velocity, 5920);
    // Disconnects here because the base fixture's `TearDown` does not.
    PANELDATA_SetConnected(CONNSTATE_DISCONNECTED);
}

TEST_F(SettingsDialogs, ProbeAutoDetectionOffNeedsAYes)
{
    gAppSettings.ulGaugeOptions = GO_PROBE_TYPE | GO_PROBE_AUTODETECT;
    GaugeStatus s{};
    s.sGaugeInfo.gaugeType = 15;
    s.sProbe.eProbeType = 15;
    s.sProbe.ulProbeFlags = PROBE_FLAG_AUTODETECT;
    PANELDATA_SetUIMode(UI_MODE_LIVE);
    PANELDATA_UpdateFromStatus(&s);
    // The first confirmation is answered 0 (refused) and the second 1 (accepted), matching the two
    // clicks below.
    popups->answers = {testsupport::PopupAnswer{0}, testsupport::PopupAnswer{1}};
    whenShown("MeasurementSettings", [](NumberedPanel &p) {
        // The probe type (control 9) is locked while auto-detection (control 12) is on.
        EXPECT_FALSE(p.control(9)->isEnabled());
        click(p, 12);  // off, refused
        EXPECT_EQ(p.value(12), 1);
        EXPECT_FALSE(p.control(9)->isEnabled());
        click(p, 12);  // off, confirmed
        EXPECT_EQ(p.value(12), 0);
        EXPECT_TRUE(p.control(9)->isEnabled());
        choose(p, 9, 16);
        click(p, 10);
    });
    MeasurementSettings_DisplayPanel();
    ASSERT_EQ(popups->seen.size(), 2u);
    EXPECT_EQ(popups->seen[0].text, "Confirm Auto Probe Detect OFF?");
    EXPECT_EQ(PANELDATA_GetProbeType(), 16);
}

TEST_F(SettingsDialogs, ProbeGainAStaysBelowB)
{
    GaugeStatus s{};
    s.sProbe.sGainA = 10;
    s.sProbe.sGainB = 20;
    PANELDATA_SetUIMode(UI_MODE_LIVE);
    PANELDATA_UpdateFromStatus(&s);
    whenShown("ProbeSettings", [](NumberedPanel &p) {
        typeSpin(p, 4, 25);
        // Gain A is held one below B: 25 becomes 19 while B is 20.
        EXPECT_EQ(p.value(4), 19);
        typeSpin(p, 5, 5);
        // Gain B is held one above the new A of 19, so 5 becomes 20.
        EXPECT_EQ(p.value(5), 20);
        click(p, 7);
    });
    ProbeSettings_DisplayPanel();
    EXPECT_EQ(PANELDATA_Get(nullptr)->sProbe.sGainA, 19);
    EXPECT_EQ(PANELDATA_Get(nullptr)->sProbe.sGainB, 20);
    EXPECT_EQ(PANELDATA_GetUIMode(), UI_MODE_LIVE);
}

TEST(SettingsDialogRules, VelocityRangeInBothUnits)
{
    struct Case {
        int units;
        double velocity;
        bool accepted;
    };
    // Bounds are inclusive: 1000–9000 in units 0 and 0.0390–0.3543 in units 1, and a value valid
    // in one unit is refused in the other.
    const Case cases[] = {
        {0, 999, false}, {0, 1000, true}, {0, 5920, true}, {0, 9000, true}, {0, 9001, false}, {0, 0, false},
        {0, 20000, false}, {1, 0.0389, false}, {1, 0.0390, true}, {1, 0.2331, true}, {1, 0.3543, true},
        {1, 0.3544, false}, {1, 0, false}, {1, 5920, false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(CONVERT_VelocityInRange(c.velocity, c.units), c.accepted) << c.units << " " << c.velocity;
}

namespace {

// A connected gauge whose commands are recorded instead of sent.
class MeasurementVelocity : public SettingsDialogs {
protected:
    void SetUp() override
    {
        SettingsDialogs::SetUp();
        row = fakefamily::FullRow();
        // The encoders must be registered before `COMMANDCTRL_Create` builds the command control
        // for `kType`; `TearDown` undoes these steps in reverse order.
        ASSERT_EQ(SENDTOGAUGE_RegisterEncoders(kType, &row), 0);
        gAppSettings.sConnection.eGaugeType = kType;
        gAppSettings.ulGaugeOptions = GO_VELOCITY | GO_SETTINGS_COMMANDS;
        ASSERT_EQ(COMMANDCTRL_Create(kType), 0);
        // Clears the fake's record so only this test's commands are counted.
        fakefamily::reset();
    }
    void TearDown() override
    {
        PANELDATA_SetConnected(CONNSTATE_DISCONNECTED);
        COMMANDCTRL_Discard();
        SENDTOGAUGE_RegisterEncoders(kType, nullptr);
        SettingsDialogs::TearDown();
    }
    static std::vector<long long> velocitiesSent()
    {
        std::vector<long long> out;
        for (const fakefamily::Sent &s : fakefamily::take())
            if (s.name == "SetVelocity") out.push_back(s.args.at(0));
        return out;
    }
    static constexpr int kType = 9;
    SendToGaugeEncoders row;
};

} // namespace

// A velocity no gauge takes is refused on OK with a message, the dialog stays open and nothing is
// sent; at the bounds it goes to the gauge. Enter in the velocity commits it without closing.
TEST_F(MeasurementVelocity, OutsideTheGaugesRangeIsRefusedBeforeAnythingIsSent)
{
    struct Case {
        int units;
        // In stored form, 2331 is 0.2331 in inch units.
        std::uint16_t opening;  // stored form
        double typed;
        int stored;  // -1: refused
    };
    const Case cases[] = {
        {0, 5920, 1000, 1000}, {0, 5920, 9000, 9000}, {0, 5920, 999, -1},   {0, 5920, 9001, -1},
        {0, 5920, 0, -1},      {0, 5920, 20000, -1},  {1, 2331, 0.0390, 390}, {1, 2331, 0.3543, 3543},
        {1, 2331, 0.0389, -1}, {1, 2331, 0.3544, -1}, {1, 2331, 0, -1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << "units " << c.units << ", " << c.typed);
        // Each case starts again from its own units and opening velocity.
        PANELDATA_Init(c.units, c.opening);
        PANELDATA_SetConnected(CONNSTATE_CONNECTED);
        // Clears earlier cases' popups so exactly one refusal message can be counted.
        popups->seen.clear();
        bool openAfterEnter = false, openAfterOk = false;
        whenShown("MeasurementSettings", [&](NumberedPanel &p) {
            // Enter must leave the dialog open; that is checked after `DisplayPanel` returns.
            testsupport::TypeAndEnter(p, 5, c.typed);
            openAfterEnter = p.isVisible();
            click(p, 10);
            openAfterOk = p.isVisible();
            // A refused velocity keeps the dialog open, so Cancel is needed here for
            // `DisplayPanel` to return.
            if (openAfterOk) click(p, 11);
        });
        MeasurementSettings_DisplayPanel();
        EXPECT_TRUE(openAfterEnter);
        const std::vector<long long> sent = velocitiesSent();
        if (c.stored < 0) {
            EXPECT_TRUE(openAfterOk) << "OK closed the dialog";
            ASSERT_EQ(popups->seen.size(), 1u);
            EXPECT_EQ(popups->seen[0].title, "Measurement Settings");
            // The refusal text depends on the units, so it is compared with the dialog's own text
            // for those units.
            EXPECT_EQ(popups->seen[0].text, MeasurementSettings_VelocityRangeText(c.units));
            EXPECT_TRUE(sent.empty());
            EXPECT_EQ(PANELDATA_Get(nullptr)->sMeasurement.velocity, c.opening);
        } else {
            EXPECT_FALSE(openAfterOk);
            EXPECT_TRUE(popups->seen.empty());
            // An accepted velocity is sent once, in stored form: 0.0390 is sent as 390.
            EXPECT_EQ(sent, std::vector<long long>{c.stored});
            EXPECT_EQ(PANELDATA_Get(nullptr)->sMeasurement.velocity, c.stored);
        }
        EXPECT_EQ(PANELDATA_GetUIMode(), UI_MODE_LIVE);
        PANELDATA_SetConnected(CONNSTATE_DISCONNECTED);
    }
}
