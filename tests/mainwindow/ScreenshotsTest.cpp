// Every window and dialog the menus open, as a user meets them: the main window disconnected and
// live against the emulated gauges (normal and compact view), the settings and gauge dialogs, the
// editors and list editors, the transfer panels, the template dialogs and the report option
// popups. Each is saved as a picture in the artifacts folder for a person to look at; the test
// fails when one of them does not open, when a text in it is cut or covers another, or when a
// disabled caption cannot be read.

#include "data/AppSettings.h"
#include "data/Surveys.h"
#include "data/SurveyInsertThread.h"
#include "data/TemplateFile.h"
#include "gaugefiles/GaugeFileHooks.h"
#include "gaugefiles/Templates.h"
#include "link/LinkUiHooks.h"
#include "link/PanelData.h"
#include "mainwindow/AScanGraph.h"
#include "mainwindow/AppMain.h"
#include "mainwindow/BScanGraph.h"
#include "mainwindow/MainMenu.h"
#include "mainwindow/MainPanel.h"
#include "panels/GaugeDialogsUI.h"
#include "panels/GraphPagesUI.h"
#include "panels/NumberedPanel.h"
#include "panels/MainPanelUI.h"
#include "platform/Dialogs.h"
#include "reports/ReportOptionsPanel.h"
#include "reports/ReportOptionsPanelCSV.h"
#include "tests/emulator/GaugeEmulator.h"
#include "tests/emulator/families/NeritFamily.h"
#include "tests/emulator/families/ZelnorFamily.h"
#include "tests/gaugefiles/TransferUser.h"
#include "tests/support/ScriptedPopups.h"
#include "tests/support/TestMain.h"
#include "tests/support/WidgetFit.h"
#include "workspace/BScanDialogs.h"
#include "workspace/ListEditors.h"
#include "workspace/SurveyEditors.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QFormLayout>
#include <QPointer>
#include <QPushButton>
#include <QTabWidget>
#include <QTimer>
#include <QTreeWidget>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <set>

namespace {

constexpr int kComPort = 11;

bool waitFor(const std::function<bool()> &done, int ms = 15000) { return transferuser::processUntil(done, ms); }

// Takes the pictures and runs the checks on every window that opens.
class Camera {
public:
    Camera()
    {
        platform::PLATFORM_SetDialogHook([this](QDialog &d) { return modal(d); });
        // Windows that run their own loop (shown, then polled until done) are found by a watch.
        m_watch.setInterval(40);
        QObject::connect(&m_watch, &QTimer::timeout, [this] { watch(); });
        m_watch.start();
    }
    ~Camera() { platform::PLATFORM_SetDialogHook({}); }

    // The scene the next pictures belong to ("disconnected", "zelnor", ...).
    std::string scene = "start";
    // Dialogs of these names are left to the transfer user once pictured (lists and transfers).
    bool transfer = false;
    std::vector<std::string> opened;  // every window pictured, in order
    std::vector<std::string> faults;

    // Pictures one window (also the main window or a page) and checks it.
    void shoot(QWidget &w, const std::string &name)
    {
        for (int i = 0; i < 3; ++i) QApplication::processEvents();
        const std::string file = testsupport::ArtifactsFolder() + "/screen-" + twoDigits(++m_count) + "-" + scene + "-" + name + ".png";
        EXPECT_TRUE(w.grab().save(QString::fromStdString(file))) << file;
        opened.push_back(scene + "/" + name);
        for (const std::string &f : testsupport::TextFitFaults(w)) faults.push_back(scene + ": " + f);
        for (const std::string &f : testsupport::DisabledContrastFaults(w)) faults.push_back(scene + ": " + f);
    }

    // Runs `open` and expects it to show at least one window; returns the names pictured.
    std::vector<std::string> expectWindow(const std::string &what, const std::function<void()> &open)
    {
        const std::size_t before = opened.size();
        open();
        // A window that runs no loop of its own is pictured by the watch a moment later.
        waitFor([&] { return opened.size() > before; }, 1500);
        EXPECT_GT(opened.size(), before) << what << " opened no window";
        return {opened.begin() + static_cast<std::ptrdiff_t>(before), opened.end()};
    }

private:
    static std::string twoDigits(int n) { return (n < 10 ? "0" : "") + std::to_string(n); }
    static std::string nameOf(QWidget &w)
    {
        return w.objectName().isEmpty() ? std::string(w.metaObject()->className()) : w.objectName().toStdString();
    }

    int modal(QDialog &d)
    {
        bool finished = false;
        QObject::connect(&d, &QDialog::finished, &d, [&] { finished = true; });
        d.setProperty("screenshotTaken", true);
        d.show();
        // Lists fill from the gauge; give them a moment.
        if (auto *tree = d.findChild<QTreeWidget *>(QStringLiteral("FileTree")))
            transferuser::processUntil([&] { return tree->topLevelItemCount() > 0; }, 5000);
        else
            transferuser::processUntil([] { return false; }, 150);
        shoot(d, nameOf(d));
        if (transfer && d.findChild<QTreeWidget *>(QStringLiteral("FileTree"))) return transferuser::user(d);
        if (transfer) {
            // A transfer panel closes itself when the files are in (perhaps while it was pictured).
            EXPECT_TRUE(waitFor([&] { return finished || !d.isVisible(); }, 30000)) << nameOf(d);
            return d.result();
        }
        d.hide();
        return QDialog::Rejected;
    }

    void watch()
    {
        for (QWidget *w : QApplication::topLevelWidgets()) {
            if (!w->isVisible() || w == ghMainPanel || w == ghCompactPanel || w->inherits("QMenu") ||
                w->property("screenshotTaken").toBool() || w->windowType() == Qt::ToolTip)
                continue;
            if (!m_seen.count(w)) {
                m_seen.insert(w);
                continue;  // the next tick, when it has drawn its contents
            }
            w->setProperty("screenshotTaken", true);
            // A window left for the user to close by hand is closed like the close box does.
            QPointer<QWidget> alive = w;
            m_watch.stop();
            shoot(*w, nameOf(*w));
            m_watch.start();
            if (alive) alive->close();
        }
    }

    QTimer m_watch;
    std::set<QWidget *> m_seen;
    int m_count = 0;
};

Measurement sampleMeasurement(int units, int velocity)
{
    Measurement m{};
    m.gaugeType = 1;
    std::strcpy(m.probeCode, "PX-07");
    m.mode = 3;
    m.units = units;
    m.resolution = 2;
    m.valid = 1;
    m.velocity = static_cast<std::uint16_t>(velocity);
    m.echoTime = 3378;
    m.ascanSpan = 10000;
    m.nSamples = 640;
    for (int i = 0; i < 640; ++i) {
        const double back = std::exp(-std::pow((i - 213) / 4.0, 2)) * 90 + std::exp(-std::pow((i - 426) / 5.0, 2)) * 45;
        m.samples[i] = static_cast<std::uint8_t>(back + 4 + (i * 7919 % 5));
    }
    m.markers[0].time = 3378;
    m.redLineTime = 3000;
    return m;
}


void connectTo(emu::GaugeEmulator &gauge, std::unique_ptr<emu::Family> family, int gaugeType)
{
    gauge.setFamily(std::move(family));
    gauge.start();
    setenv(("TESSARA_COM" + std::to_string(kComPort)).c_str(), gauge.devicePath().c_str(), 1);
    APPSETTINGS_SetConnectionSettings(kComPort, 115200, gaugeType);
    MAINMENU_Connect_UpdateMenuItemsByGaugeType(gaugeType);
    ghMainPanel->menuItem(23)->trigger();
    ASSERT_TRUE(waitFor([] { return PANELDATA_GetConnected() == CONNSTATE_CONNECTED; }));
    ASSERT_TRUE(waitFor([] {
        PanelData d;
        PANELDATA_Get(&d);
        return d.lMessageCount > 2;
    }));
}

void disconnect(emu::GaugeEmulator &gauge)
{
    ghMainPanel->menuItem(25)->trigger();
    ASSERT_TRUE(waitFor([] { return PANELDATA_GetConnected() == CONNSTATE_DISCONNECTED; }));
    gauge.stop();
}

// The menu items of one connection state that open a window, each expected to open one.
void walkMenu(Camera &cam, std::initializer_list<int> items)
{
    for (int n : items) {
        QAction *a = ghMainPanel->menuItem(n);
        ASSERT_NE(a, nullptr) << n;
        EXPECT_TRUE(a->isEnabled()) << cam.scene << ": menu item " << a->text().toStdString() << " is dimmed";
        if (!a->isEnabled()) continue;
        cam.expectWindow(cam.scene + ": " + a->text().toStdString(), [a] { a->trigger(); });
    }
}

void shootGraphPages(Camera &cam, const std::string &prefix)
{
    MainPanelUI &p = *ghMainPanel;
    for (int page = 0; page < p.graphTabs->count(); ++page) {
        p.graphTabs->setCurrentIndex(page);
        cam.shoot(*p.graphTabs, prefix + "-graph-page-" + std::to_string(page));
    }
    for (int page = 0; page < p.surveyTabs->count(); ++page) {
        p.surveyTabs->setCurrentIndex(page);
        cam.shoot(*p.surveyTabs, prefix + "-survey-page-" + std::to_string(page));
    }
    p.graphTabs->setCurrentIndex(0);
    p.surveyTabs->setCurrentIndex(0);
}

} // namespace

TEST(Screenshots, EveryWindowAndDialogOpensAndShowsItsTextsWhole)
{
    ASSERT_EQ(APP_StartUp(), 0);
    auto popups = testsupport::InstallScriptedPopups();
    Camera cam;
    MainPanelUI &p = *ghMainPanel;
    EXPECT_EQ(p.width(), 900);

    // --- disconnected, an empty survey ---
    cam.scene = "disconnected";
    cam.shoot(p, "MainPanel");
    shootGraphPages(cam, "empty");
    walkMenu(cam, {8, 14, 16, 17, 27, 35, 36, 38, 40, 65});

    // --- a ZELNOR gauge: its files come into the survey through the transfer panels ---
    {
        emu::GaugeEmulator gauge;
        ASSERT_TRUE(gauge.open());
        connectTo(gauge, std::make_unique<emu::ZelnorFamily>(6), 6);
        cam.scene = "zelnor";
        cam.shoot(p, "MainPanel");
        cam.transfer = true;
        for (int n : {42, 45}) {
            popups->answers.push_back(testsupport::PopupAnswer{1});
            cam.expectWindow("zelnor transfer", [&] { p.menuItem(n)->trigger(); });
            ASSERT_TRUE(waitFor([] { return SURVEYINSERT_GetIsReady() && SURVEYINSERT_GetIsQueueEmpty(); }));
        }
        cam.transfer = false;
        ASSERT_GT(SURVEY_GetNumberOfGroups(), 0);
        // A template to send.
        TemplateCreateSettings ts;
        std::strcpy(ts.acName, "Tank-North");
        std::strcpy(ts.acDescription, "North tank shell, 10 points");
        TemplateData made;
        ASSERT_EQ(TemplateCreatePanel_BuildTemplate(&made, &ts), 0);
        ASSERT_EQ(TEMPLATEFILE_SaveToFile(&made, TEMPLATEFILE_GetFullFilenamePathAndExtension(made.acName)), 0);
        walkMenu(cam, {29, 36, 48, 59});
        for (int i = 0; i < 4; ++i) QApplication::processEvents();
        cam.shoot(p, "MainPanel-with-survey");
        disconnect(gauge);
    }

    // --- the survey's graph pages, editors and property tables ---
    cam.scene = "survey";
    SurveyMPoint point{};
    ASSERT_EQ(SURVEY_GetGroupMPointByIndex(&point, 0, 0), 0);
    point.measurement = sampleMeasurement(0, 5920);
    ASSERT_EQ(SURVEY_ReplaceGroupMPointByIndex(&point, 0, 0), 0);
    ASSERT_EQ(ASCAN_Logged_UpdateAScanGraph(&point), 0);
    SurveyBScan bscan{};
    ASSERT_EQ(SURVEY_GetBScanByIndex(&bscan, 0), 0);
    ASSERT_EQ(BSCANGRAPH_UpdateGraph(&bscan), 0);
    shootGraphPages(cam, "filled");
    SurveyGroup record{};
    ASSERT_EQ(SURVEY_GetGroupByIndex(&record, 0), 0);
    cam.expectWindow("record editor", [&] { SurveyGroupEdit_DisplayPanel(&record); });
    cam.expectWindow("point editor", [&] { SurveyMPointEdit_DisplayPanel(&point, 0); });
    cam.expectWindow("B-scan notes", [&] { BScanNotes_DisplayPanel(&bscan); });
    cam.expectWindow("B-scan properties", [&] { BScanProperties_DisplayPanel(&bscan); });
    char comment[64] = {};
    cam.expectWindow("comment picker", [&] { CommentSelect_DisplayPanel(comment, sizeof comment); });
    TemplateData t;
    TemplateCreateSettings ts;
    std::strcpy(ts.acName, "Pipe-Run-7");
    ts.eLayout = 2;
    ASSERT_EQ(TemplateCreatePanel_BuildTemplate(&t, &ts), 0);
    cam.expectWindow("template editor", [&] { TemplateEditPanel_DisplayPanel(0, &t); });
    std::vector<TemplateListItem> items(3);
    std::strcpy(items[0].acText, "Coating intact");
    std::strcpy(items[1].acText, "Pitting");
    std::strcpy(items[2].acText, "Under insulation");
    cam.expectWindow("user-field list items", [&] { UserFieldList_DisplayPanel(0, &items); });
    std::uint8_t choices[32] = {};
    cam.expectWindow("PDF report options", [&] { ReportOptions_GetPDFReportChoices(choices); });
    cam.expectWindow("CSV report options", [&] { ReportOptions_GetCSVReportChoices(choices); });

    // --- a NERIT gauge live: reading, A-scan, compact view and its settings ---
    {
        emu::GaugeEmulator gauge;
        ASSERT_TRUE(gauge.open());
        connectTo(gauge, std::make_unique<emu::NeritFamily>(1), 1);
        cam.scene = "live";
        ASSERT_TRUE(waitFor([&] { return p.logButton->isEnabled(); }));
        cam.shoot(p, "MainPanel");
        shootGraphPages(cam, "live");
        walkMenu(cam, {29, 33, 42});
        PANELDATA_SetViewMode(1);
        COMPACTVIEW_ShowCompactViewPanel();
        ASSERT_TRUE(waitFor([] { return ghCompactPanel->isVisible(); }));
        transferuser::processUntil([] { return false; }, 300);
        cam.shoot(*ghCompactPanel, "CompactPanel");
        ghCompactPanel->close();
        ASSERT_TRUE(waitFor([&] { return p.isVisible(); }));
        disconnect(gauge);
    }
    cam.scene = "after";
    cam.shoot(p, "MainPanel-disconnected");

    for (const std::string &f : cam.faults) ADD_FAILURE() << f;
    APP_ShutDown();
}

// The main window's labels with the longest texts they show (inch units, manual gain), at the
// smallest window: each label shows its whole text, and a dimmed Log button still reads.
TEST(Screenshots, MainWindowLabelsFitInInchUnits)
{
    ASSERT_EQ(APP_StartUp(), 0);
    Camera cam;
    cam.scene = "inch";
    APPSETTINGS_SetConnectionSettings(3, 115200, 15);  // every label of the row in use
    // The gauge's own units and velocity show, whatever an earlier test connected to.
    APPSETTINGS_SetGaugeOptions(15, APPSETTINGS_GetGaugeOptions());
    *APPSETTINGS_GetGaugeOptions() &= ~static_cast<GaugeOptions>(GO_PC_UNITS_VELOCITY);
    PANELDATA_SetConnected(CONNSTATE_PORT_OPEN);
    PANELDATA_SetUIMode(UI_MODE_LIVE);
    GaugeStatus s;
    s.sGaugeInfo.gaugeType = 15;
    s.sGaugeInfo.serialNumber = 4012345;
    s.sGaugeInfo.battery = 255;
    s.sMeasurement = sampleMeasurement(1, 2331);
    s.sMeasurement.gaugeType = 15;
    s.sMeasurement.mode = 4;
    s.sManualGain.ucManual = 1;
    s.sManualGain.sGain = 110;
    s.sProbe.ulProbeFlags = PROBE_FLAG_PRESENT;
    s.lMessageCount = 123456;
    ASSERT_EQ(UIUpdateTSQ_WriteMessage(&s), 0);
    ASSERT_TRUE(waitFor([] { return PANELDATA_GetConnected() == CONNSTATE_CONNECTED; }));
    for (int i = 0; i < 5; ++i) QApplication::processEvents();
    MainPanelUI &p = *ghMainPanel;
    waitFor([&] { return p.velocityLabel->text() == QStringLiteral("Velocity: 0.2331 in/us"); });
    EXPECT_EQ(p.velocityLabel->text().toStdString(), "Velocity: 0.2331 in/us");
    // The live page's buttons say what they do.
    for (const char *name : {"LiveFreezeButton", "LiveCursorsButton", "LiveLogCursorButton"}) {
        auto *b = p.graphTabs->findChild<QPushButton *>(QString::fromLatin1(name));
        ASSERT_NE(b, nullptr) << name;
        EXPECT_FALSE(b->toolTip().isEmpty()) << name;
    }
    cam.shoot(p, "MainPanel");

    // Logged: the button dims, and its caption still reads against the button.
    MAINPANEL_SetLogButtonDimmedState(0);
    const double enabled = testsupport::TextContrast(*p.logButton);
    MAINPANEL_SetLogButtonDimmedState(1);
    cam.shoot(p, "MainPanel-log-dimmed");
    EXPECT_FALSE(p.logButton->isEnabled());
    const QImage dimmed = p.logButton->grab().toImage();
    MAINPANEL_SetLogButtonDimmedState(0);
    EXPECT_NE(dimmed, p.logButton->grab().toImage()) << "a dimmed Log button looks like an enabled one";
    EXPECT_GE(enabled, 4.5);
    for (const std::string &f : cam.faults) ADD_FAILURE() << f;
    PANELDATA_SetConnected(CONNSTATE_DISCONNECTED);
    APP_ShutDown();
}

// A mode the gauge reports but the ring does not offer shows by its name, never as a bare
// number; a control hidden for the gauge type takes its caption with it.
TEST(Screenshots, MeasurementSettingsShowNoBareNumberAndNoLoneCaption)
{
    std::unique_ptr<NumberedPanel> p(GAUGEDIALOGSUI_MeasurementSettings(nullptr));
    p->setItems(3, {{QStringLiteral("Multiple Echo"), 3}});
    p->setValue(3, 1);
    EXPECT_EQ(qobject_cast<QComboBox *>(p->control(3))->currentText().toStdString(), "Single Echo");
    EXPECT_EQ(p->value(3), 1);
    p->show();
    auto caption = [&](int n) { return p->findChild<QFormLayout *>()->labelForField(p->control(n)); };
    for (int n : {9, 4}) {
        ASSERT_NE(caption(n), nullptr) << n;
        p->control(n)->hide();
        EXPECT_FALSE(caption(n)->isVisible()) << n;
        p->control(n)->show();
        EXPECT_TRUE(caption(n)->isVisible()) << n;
    }
}
