// The main window as a user sees it with a gauge sending statuses.

#include "data/AppSettings.h"
#include "link/LinkUiHooks.h"
#include "link/PanelData.h"
#include "mainwindow/AScanGraph.h"
#include "mainwindow/MainPanel.h"
#include "panels/MainPanelUI.h"
#include "tests/support/TestMain.h"
#include "workspace/SurveyView.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QTimer>

#include <cmath>
#include <cstring>
#include <set>
#include <string>
#include <vector>

namespace {

GaugeStatus liveStatus()
{
    GaugeStatus s;
    s.sGaugeInfo.gaugeType = 1;
    s.sGaugeInfo.serialNumber = 40123;
    s.sGaugeInfo.battery = 200;
    s.lMessageCount = 42;
    Measurement &m = s.sMeasurement;
    m.gaugeType = 1;
    std::strcpy(m.probeCode, "PX-07");
    m.mode = 2;
    m.resolution = 2;
    m.valid = 1;
    m.velocity = 5920;
    m.echoTime = 3378;
    m.ascanSpan = 10000;  // about 30 mm
    m.gain = 30;
    m.nSamples = 640;
    for (int i = 0; i < 640; ++i) {
        const double back = std::exp(-std::pow((i - 213) / 4.0, 2)) * 90 + std::exp(-std::pow((i - 426) / 5.0, 2)) * 45;
        m.samples[i] = static_cast<std::uint8_t>(back + 4 + (i * 7919 % 5));
    }
    m.markers[0].time = 3378;
    s.sProbe.ulProbeFlags = PROBE_FLAG_PRESENT;
    s.sProbe.eProbeType = 7;
    return s;
}

// The main window loaded, shown and live for a connected gauge of this type, ready for statuses.
void showLiveWindow(int gaugeType)
{
    ASSERT_TRUE(MAINPANEL_LoadPanels());
    APPSETTINGS_SetDefaults();
    APPSETTINGS_SetConnectionSettings(3, 115200, gaugeType);
    APPSETTINGS_SetGaugeOptions(gaugeType, APPSETTINGS_GetGaugeOptions());
    MAINPANEL_SetColourScheme();
    MAINPANEL_Resize({900, 600, 0, 0});
    MAINPANEL_InstallLiveHooks();
    ASCAN_InitAScanGraphs();
    SURVEY_CreateDefaultBlankSurvey();
    SURVEYVIEW_Init();
    PANELDATA_Init(0, 5920);
    ASSERT_EQ(UIUpdateTSQ_Create(), 0);
    MAINPANEL_Display();
    PANELDATA_SetConnected(CONNSTATE_PORT_OPEN);
    PANELDATA_SetUIMode(UI_MODE_LIVE);
}

void closeLiveWindow()
{
    UIUpdateTSQ_Discard();
    SURVEYVIEW_Discard();
    SURVEY_SurveyDestroy();
    LINKHOOKS_Install({});
    MAINPANEL_DiscardPanels();
}

} // namespace

TEST(LiveWindow, AStatusShowsTheReadingAndTheAScan)
{
    // A gauge type whose options show the live thickness and A-scan.
    ASSERT_NO_FATAL_FAILURE(showLiveWindow(1));
    const GaugeStatus status = liveStatus();
    ASSERT_EQ(UIUpdateTSQ_WriteMessage(&status), 0);
    for (int i = 0; i < 5; ++i) QApplication::processEvents();

    MainPanelUI &p = *ghMainPanel;
    EXPECT_EQ(PANELDATA_GetConnected(), CONNSTATE_CONNECTED);
    EXPECT_EQ(p.reading->text().toStdString(), "10.00");
    EXPECT_EQ(p.statusText->text().toStdString(), "Connected");
    EXPECT_EQ(p.statusModel->text().toStdString(), "NERIT");
    EXPECT_EQ(p.statusSerial->text().toStdString(), "40123");
    EXPECT_TRUE(p.logButton->isEnabled());

    const std::string path = testsupport::ArtifactsFolder() + "/main_window_live.png";
    EXPECT_TRUE(ghMainPanel->grab().save(QString::fromStdString(path)));

    // The gauge goes away: the window says so and dims the Log button.
    PANELDATA_SetConnected(CONNSTATE_DISCONNECTED);
    EXPECT_EQ(p.statusText->text().toStdString(), "Disconnected");
    EXPECT_EQ(p.reading->text().toStdString(), "-");
    EXPECT_FALSE(p.logButton->isEnabled());

    closeLiveWindow();
}

// Statuses come ten times a second and mostly repeat what the window shows. Each one lit and
// dimmed the Log button again (a gauge without live thickness) or set a style sheet again, and
// every such repaint left another picture of a button in the pixmap cache: memory grew by the
// hour. A repeated status changes no control's state or style.
// Nor is anything painted but the message count: not the A-scan the status repeats, not the
// window beneath the count.
TEST(LiveWindow, RepeatedStatusesLeaveTheControlsAsTheyAre)
{
    struct Changes : QObject {
        std::vector<std::string> seen;
        std::set<std::string> painted;
        bool eventFilter(QObject *o, QEvent *e) override
        {
            if (e->type() == QEvent::EnabledChange || e->type() == QEvent::StyleChange ||
                e->type() == QEvent::PaletteChange)
                seen.push_back(o->objectName().toStdString() + " " + std::to_string(e->type()));
            if (e->type() == QEvent::Paint) painted.insert(o->objectName().toStdString());
            return false;
        }
    };
    for (const int gaugeType : {1, 6}) {  // with and without live thickness
        SCOPED_TRACE(gaugeType);
        ASSERT_NO_FATAL_FAILURE(showLiveWindow(gaugeType));

        GaugeStatus status = liveStatus();
        status.sGaugeInfo.gaugeType = gaugeType;
        ASSERT_EQ(UIUpdateTSQ_WriteMessage(&status), 0);
        for (int i = 0; i < 5; ++i) QApplication::processEvents();
        const bool logLit = ghMainPanel->logButton->isEnabled();
        EXPECT_EQ(logLit, gaugeType == 1);

        Changes changes;
        qApp->installEventFilter(&changes);
        for (int n = 0; n < 3; ++n) {
            ++status.lMessageCount;  // the count on the status bar moves on
            ASSERT_EQ(UIUpdateTSQ_WriteMessage(&status), 0);
            for (int i = 0; i < 5; ++i) QApplication::processEvents();
        }
        qApp->removeEventFilter(&changes);
        EXPECT_EQ(changes.seen, std::vector<std::string>{});
        EXPECT_EQ(changes.painted, std::set<std::string>{"StatusCount"});
        EXPECT_EQ(ghMainPanel->logButton->isEnabled(), logLit);
        EXPECT_EQ(ghMainPanel->statusCount->text().toStdString(), "45");
        // In the status bar's colours: white on its dark grey.
        const QImage count = ghMainPanel->statusCount->grab().toImage();
        EXPECT_EQ(QColor(count.pixel(1, 1)), QColor(0x33, 0x33, 0x33));
        int white = 0;
        for (int y = 0; y < count.height(); ++y)
            for (int x = 0; x < count.width(); ++x) white += QColor(count.pixel(x, y)).lightness() > 200;
        EXPECT_GT(white, 5);

        closeLiveWindow();
    }
}

// The echo bars of a reading the gauge could not take flash on the timer's beat; while nothing
// flashes the timer rests, so an idle program is not woken three times a second for nothing.
TEST(LiveWindow, EchoBarsFlashOnTheTimerWhichRestsOtherwise)
{
    ASSERT_NO_FATAL_FAILURE(showLiveWindow(1));
    MainPanelUI &p = *ghMainPanel;
    const auto show = [](const GaugeStatus &s) {
        ASSERT_EQ(UIUpdateTSQ_WriteMessage(&s), 0);
        for (int i = 0; i < 5; ++i) QApplication::processEvents();
    };
    GaugeStatus status = liveStatus();
    show(status);
    EXPECT_EQ(p.reading->text().toStdString(), "10.00");
    EXPECT_FALSE(p.flashTimer->isActive());

    // No reading, two echo bars: the timer draws them, alternating, on its own.
    status.sMeasurement.valid = 0;
    status.sMeasurement.noReadingIndicator = 2;
    show(status);
    ASSERT_TRUE(p.flashTimer->isActive());
    std::vector<std::string> drawn;
    QObject::connect(p.flashTimer, &QTimer::timeout, &p, [&] { drawn.push_back(p.reading->text().toStdString()); });
    QElapsedTimer waited;
    waited.start();
    while (drawn.size() < 3 && waited.elapsed() < 10000) QApplication::processEvents(QEventLoop::WaitForMoreEvents, 100);
    ASSERT_GE(drawn.size(), 3u);
    for (std::size_t i = 0; i < drawn.size(); ++i) {
        EXPECT_TRUE(drawn[i] == "--" || drawn[i] == "---") << drawn[i];
        if (i > 0) {
            EXPECT_NE(drawn[i], drawn[i - 1]);
        }
    }

    // A reading again: its text stays, and the timer's next tick is its last.
    status.sMeasurement.valid = 1;
    show(status);
    EXPECT_EQ(p.reading->text().toStdString(), "10.00");
    cbMainPanelTimers();
    EXPECT_EQ(p.reading->text().toStdString(), "10.00");
    EXPECT_FALSE(p.flashTimer->isActive());

    closeLiveWindow();
}
