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
#include <QLabel>
#include <QPixmap>
#include <QPushButton>

#include <cmath>
#include <cstring>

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

} // namespace

TEST(LiveWindow, AStatusShowsTheReadingAndTheAScan)
{
    ASSERT_TRUE(MAINPANEL_LoadPanels());
    APPSETTINGS_SetDefaults();
    // A gauge type whose options show the live thickness and A-scan.
    APPSETTINGS_SetConnectionSettings(3, 115200, 1);
    APPSETTINGS_SetGaugeOptions(1, APPSETTINGS_GetGaugeOptions());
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

    UIUpdateTSQ_Discard();
    SURVEYVIEW_Discard();
    SURVEY_SurveyDestroy();
    LINKHOOKS_Install({});
    MAINPANEL_DiscardPanels();
}
