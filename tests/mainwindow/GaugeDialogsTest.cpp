// The small gauge dialogs: their rules as functions, and the calibration and file-location flows.

#include "mainwindow/GaugeDialogs.h"

#include "data/AppSettings.h"
#include "link/PanelData.h"
#include "mainwindow/MainPanel.h"
#include "panels/MainPanelUI.h"
#include "panels/NumberedPanel.h"
#include "tests/support/PanelInput.h"
#include "tests/support/ScriptedPopups.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QDoubleSpinBox>
#include <QKeyEvent>
#include <QTimer>

#include <cstring>
#include <functional>
#include <string>

namespace {

// The zero-delay timer fires only when an event loop next runs, so calling this just before a
// *_DisplayPanel call makes act run while that call's dialog is up; the dialog is found by object
// name among ghMainPanel's children, and if none matches, act is skipped.
void whenShown(const char *name, std::function<void(NumberedPanel &)> act)
{
    QTimer::singleShot(0, ghMainPanel, [name, act] {
        if (auto *d = ghMainPanel->findChild<NumberedPanel *>(QString::fromLatin1(name))) act(*d);
    });
}

// The static_cast checks nothing, so n must number a control that is a button.
void click(NumberedPanel &p, int n) { static_cast<QAbstractButton *>(p.control(n))->click(); }


// A valid reading with this echo time arriving from the gauge.
void reading(std::int32_t echoTimeNs, int units, std::uint16_t velocity, std::int32_t count)
{
    // Value-initialised, so every field not set below is zero; the tests pass counts 1 then 2 so
    // that each call carries a different message count.
    GaugeStatus s{};
    s.sMeasurement.valid = 1;
    s.sMeasurement.units = units;
    s.sMeasurement.velocity = velocity;
    s.sMeasurement.echoTime = echoTimeNs;
    s.lMessageCount = count;
    PANELDATA_UpdateFromStatus(&s);
}

class GaugeDialogs : public ::testing::Test {
protected:
    // Panels are loaded first so whenShown can find dialogs under ghMainPanel; gauge options start
    // at zero, so a test that needs one sets it itself.
    void SetUp() override
    {
        ASSERT_EQ(APPSETTINGS_Init(), 0);
        ASSERT_TRUE(MAINPANEL_LoadPanels());
        PANELDATA_Init(0, 5000);
        gAppSettings.ulGaugeOptions = 0;
        popups = testsupport::InstallScriptedPopups();
    }
    void TearDown() override { MAINPANEL_DiscardPanels(); }
    std::shared_ptr<testsupport::ScriptedPopups> popups;
};

} // namespace

TEST(GaugeDialogRules, CalibratedVelocityAndItsLimits)
{
    struct Case {
        double known, echo;
        int units;
        double velocity;
        int clamped;
    };
    // Each row holds known thickness, echo time in ns, units, expected velocity and clamp flag. 2
    // × 10 mm / 3378 ns gives 5920.663 m/s. 25000 ns gives 800, raised to 1000 with flag -1. 1000
    // ns gives 20000, cut to 9000 with flag 1. In inches, 2 × 0.5 / 4290 gives 0.23310, with
    // limits 0.039 and 0.3543.
    const Case cases[] = {
        {10, 3378, 0, 5920.663, 0},
        {10, 25000, 0, 1000, -1},
        {10, 1000, 0, 9000, 1},
        {0.5, 4290, 1, 0.23310, 0},
        {0.5, 40000, 1, 0.039, -1},
        {0.5, 1000, 1, 0.3543, 1},
    };
    for (const Case &c : cases) {
        // Starts outside -1..1, so a call that never writes the flag fails the check.
        int clamped = 99;
        EXPECT_NEAR(Calibration_Velocity(c.known, c.echo, c.units, &clamped), c.velocity, 1e-3) << c.echo;
        EXPECT_EQ(clamped, c.clamped) << c.echo;
    }
}

TEST(GaugeDialogRules, StatusTextsFollowTheirFormats)
{
    PanelData pd{};
    pd.sGaugeInfo.serialNumber = 42;
    pd.sGaugeInfo.firmwareVersion = 7;
    pd.sGaugeInfo.gaugeId = 3;
    pd.sGaugeInfo.gaugeType = 6;
    pd.usGaugeWord1 = 0xBEEF;
    pd.usGaugeWord2 = 513;
    pd.sHumidity = 5;
    pd.sTemperature = -3;
    pd.lOperatingTime = 125;
    pd.lDepth = 1234;
    // With all three options on, fields 4 to 13 all get text; 125 minutes becomes 2:05, and the
    // serial is padded to six digits.
    const GaugeStatusTexts all = GaugeStatus_Texts(pd, GO_HUMIDITY_TEMPERATURE | GO_OPERATING_HOURS | GO_DEPTH);
    const std::pair<int, const char *> expected[] = {
        {13, "000042"}, {12, "V7"},    {11, "513"},       {10, "BEEF"},     {9, "03"},
        {8, "ZEL-ORBI"}, {7, "05 RH"}, {6, "-3 C"},       {5, "2:05 h:m"}, {4, "012.3 m"},
    };
    for (const auto &[n, text] : expected) EXPECT_EQ(all.field[n], text) << n;
    const GaugeStatusTexts none = GaugeStatus_Texts(pd, 0);
    for (int n : {4, 5, 6, 7}) EXPECT_TRUE(none.field[n].empty()) << "without its option field " << n << " stays";
}

TEST(GaugeDialogRules, IdentityFieldsByGaugeType)
{
    struct Case {
        int type;
        std::vector<int> enabled;
    };
    const Case cases[] = {
        {1, {8, 9, 10, 11, 13}}, {6, {8, 9, 10, 11, 12, 13}}, {5, {8}}, {0, {8}}, {14, {8, 9, 10, 11, 12, 13}},
    };
    // With GO_DEPTH alone, field 4 is on and fields 5 to 7 are off for every type listed. Which of
    // the identity fields 8 to 13 are on depends on the type.
    for (const Case &c : cases) {
        const GaugeStatusEnabled e = GaugeStatus_Enabled(c.type, GO_DEPTH);
        std::vector<int> got;
        for (int n = 8; n <= 13; ++n)
            if (e.field[n]) got.push_back(n);
        EXPECT_EQ(got, c.enabled) << c.type;
        EXPECT_TRUE(e.field[4]);
        EXPECT_FALSE(e.field[5] || e.field[6] || e.field[7]);
    }
}

TEST_F(GaugeDialogs, CalibrateAppliesAtOnceAndCancelPutsTheVelocityBack)
{
    reading(3378, 0, 5000, 1);
    // The first reading came before the dialog; this one arrives while it is up, and the 100 ms
    // delay lets field 2 show it before the checks.
    whenShown("Calibration", [](NumberedPanel &p) {
        reading(3378, 0, 5000, 2);  // the next reading reaches the dialog
        QTimer::singleShot(100, &p, [&p] {
            EXPECT_FALSE(p.text(2).isEmpty());
            static_cast<QDoubleSpinBox *>(p.control(3))->setValue(10.0);
            // Button 4 applies the computed velocity at once; 2 × 10 mm / 3378 ns is 5920, within
            // limits, so message field 8 stays empty.
            click(p, 4);
            EXPECT_EQ(PANELDATA_Get(nullptr)->sMeasurement.velocity, 5920);
            EXPECT_TRUE(p.text(8).isEmpty());
            click(p, 7);
        });
    });
    EXPECT_EQ(Calibration_DisplayPanel(), 0);
    EXPECT_EQ(PANELDATA_Get(nullptr)->sMeasurement.velocity, 5000);
}

TEST_F(GaugeDialogs, CalibrationOutOfRangeIsClampedAndKeptOnOk)
{
    // 10 mm over 25000 ns computes 800 m/s, below the limit, so the velocity becomes 1000 and
    // field 8 says so; button 6 keeps it after the dialog ends.
    reading(25000, 0, 5000, 1);
    whenShown("Calibration", [](NumberedPanel &p) {
        reading(25000, 0, 5000, 2);
        QTimer::singleShot(100, &p, [&p] {
            static_cast<QDoubleSpinBox *>(p.control(3))->setValue(10.0);
            click(p, 4);
            EXPECT_TRUE(p.text(8).contains("below minimum limit")) << p.text(8).toStdString();
            click(p, 6);
        });
    });
    Calibration_DisplayPanel();
    EXPECT_EQ(PANELDATA_Get(nullptr)->sMeasurement.velocity, 1000);
}

// Enter in either numeric commits it (the message is cleared, the velocity applied at once) and
// the dialog stays open; Cancel then puts the opening velocity back.
TEST_F(GaugeDialogs, CalibrationEnterCommitsAndKeepsTheDialogOpen)
{
    reading(25000, 0, 5000, 1);
    bool openAfterKnown = false, openAfterVelocity = false;
    QString messageAfterKnown = QStringLiteral("?");
    int appliedVelocity = 0;
    whenShown("Calibration", [&](NumberedPanel &p) {
        reading(25000, 0, 5000, 2);
        // p is rebound through a copied pointer so the deferred lambda does not use the outer
        // lambda's parameter after that lambda returns; the other captures are test locals that
        // live until Calibration_DisplayPanel returns.
        QTimer::singleShot(100, &p, [&, pp = &p] {
            NumberedPanel &p = *pp;
            static_cast<QDoubleSpinBox *>(p.control(3))->setValue(10.0);
            click(p, 4);
            EXPECT_FALSE(p.text(8).isEmpty());
            // Enter after 12 commits the known thickness and clears the clamp message that 10
            // left; Enter in the velocity field then applies 6000 directly.
            testsupport::TypeAndEnter(p, 3, 12.0);
            openAfterKnown = p.isVisible();
            messageAfterKnown = p.text(8);
            testsupport::TypeAndEnter(p, 5, 6000);
            openAfterVelocity = p.isVisible();
            appliedVelocity = PANELDATA_Get(nullptr)->sMeasurement.velocity;
            click(p, 7);
        });
    });
    EXPECT_EQ(Calibration_DisplayPanel(), 0);
    EXPECT_TRUE(openAfterKnown) << "Enter in the known thickness closed the dialog";
    EXPECT_TRUE(messageAfterKnown.isEmpty());
    EXPECT_TRUE(openAfterVelocity);
    EXPECT_EQ(appliedVelocity, 6000);
    EXPECT_EQ(PANELDATA_Get(nullptr)->sMeasurement.velocity, 5000);
}

TEST_F(GaugeDialogs, FileLocationsChangeOnlyOnOk)
{
    const FileLocations before = *APPSETTINGS_GetFileLocations();
    // With the leading slash it is 301 characters, too long for the settings, so the Excel folder
    // stays unchanged.
    const std::string tooLong(300, 'x');
    for (bool ok : {false, true}) {
        popups->answers = {testsupport::PopupAnswer{1, "/tmp/pdf"}, testsupport::PopupAnswer{1, "/" + tooLong}};
        whenShown("FileLocations", [ok](NumberedPanel &p) {
            click(p, 4);
            EXPECT_EQ(p.text(2).toStdString(), "/tmp/pdf");
            click(p, 6);  // refused: too long for the settings
            // Button 8 cancels, so the call returns 1 and the PDF folder is kept; button 9 is OK,
            // returning 0 and storing it.
            click(p, ok ? 9 : 8);
        });
        EXPECT_EQ(SetFileLocations_DisplayPanel(), ok ? 0 : 1);
        const FileLocations &now = *APPSETTINGS_GetFileLocations();
        EXPECT_STREQ(now.acPDFReportFolder, ok ? "/tmp/pdf" : before.acPDFReportFolder);
        EXPECT_STREQ(now.acExcelReportFolder, before.acExcelReportFolder);
    }
    ASSERT_GE(popups->seen.size(), 3u);
    EXPECT_EQ(popups->seen[2].title, "Select Excel Report Folder");
}

TEST_F(GaugeDialogs, GaugeSettingsHoldsTheReadingsAndDimsWithoutTheOption)
{
    // Runs without and then with GO_POWER_MODE. While the dialog is up, the readings are held, and
    // control 2 is enabled only with the option. Once button 3 ends the dialog, the mode is live
    // again.
    for (bool option : {false, true}) {
        gAppSettings.ulGaugeOptions = option ? GO_POWER_MODE : 0;
        int uiMode = -1;
        bool ringEnabled = false;
        whenShown("GaugeSettings", [&](NumberedPanel &p) {
            uiMode = PANELDATA_GetUIMode();
            ringEnabled = p.control(2)->isEnabled();
            click(p, 3);
        });
        GaugeSettings_DisplayPanel();
        EXPECT_EQ(uiMode, UI_MODE_HELD);
        EXPECT_EQ(ringEnabled, option);
        EXPECT_EQ(PANELDATA_GetUIMode(), UI_MODE_LIVE);
    }
}
