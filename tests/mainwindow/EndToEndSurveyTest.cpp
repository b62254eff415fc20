// The program's own start-up, a gauge on a pseudo-terminal sending statuses, readings logged
// from the live stream into a record, the survey saved and opened again.

#include "data/AppSettings.h"
#include "data/Surveys.h"
#include "link/Connection.h"
#include "link/ConnectionQueues.h"
#include "link/PanelData.h"
#include "link/RxMessageHandler.h"
#include "mainwindow/AppMain.h"
#include "mainwindow/MainMenu.h"
#include "mainwindow/MainPanel.h"
#include "panels/MainPanelUI.h"
#include "tests/emulator/GaugeEmulator.h"
#include "tests/support/DialogHook.h"
#include "tests/support/ScriptedPopups.h"
#include "tests/support/TestMain.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QPushButton>
#include <QTreeWidget>

#include <cstdlib>

namespace {

constexpr int kGaugeType = 1;  // a type whose options show and log the live thickness
constexpr int kComPort = 7;

// A stand-in gauge: one status frame every 50 ms carrying an echo time and a validity byte.
class StatusStream : public emu::Family {
public:
    const char *name() const override { return "status-stream"; }
    void tick(emu::GaugeEmulator &e, std::chrono::steady_clock::time_point now) override
    {
        if (now < m_next) return;
        m_next = now + std::chrono::milliseconds(50);
        e.send(0x0101, emu::Payload().u32(3378 + 10 * (m_count++ % 5)).u8(1).bytes);
    }
    void onFrame(emu::GaugeEmulator &, const emu::Frame &) override {}

private:
    std::chrono::steady_clock::time_point m_next{};
    std::uint32_t m_count = 0;
};

// The program's side of the stand-in: its frames become statuses of the UI update queue.
void decodeStatus(const RxMessage *message, std::int32_t gaugeType)
{
    if (!message || message->lLength < 7 + 5 + 2) return;
    const std::uint8_t *p = message->pucFrame.get() + 7;
    GaugeStatus s;
    s.sGaugeInfo.gaugeType = gaugeType;
    s.sProbe.ulProbeFlags = PROBE_FLAG_PRESENT;
    Measurement &m = s.sMeasurement;
    m.gaugeType = gaugeType;
    m.velocity = 5920;
    m.resolution = 2;
    m.mode = 1;
    m.echoTime = static_cast<std::int32_t>(p[0] | p[1] << 8 | p[2] << 16 | p[3] << 24);
    m.valid = p[4];
    UIUpdateTSQ_WriteMessage(&s);
}

bool processUntil(const std::function<bool()> &done, int ms = 10000)
{
    QElapsedTimer t;
    t.start();
    while (!done()) {
        if (t.elapsed() > ms) return false;
        QApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return true;
}

// The emulated gauge streaming statuses on kComPort, and the program started with its popups
// scripted and that port chosen for the gauge.
void startWithStreamingGauge(emu::GaugeEmulator &gauge, std::shared_ptr<testsupport::ScriptedPopups> &popups)
{
    ASSERT_TRUE(gauge.open());
    gauge.setFamily(std::make_unique<StatusStream>());
    gauge.start();
    setenv(("TESSARA_COM" + std::to_string(kComPort)).c_str(), gauge.devicePath().c_str(), 1);
    ASSERT_EQ(APP_StartUp(), 0);
    popups = testsupport::InstallScriptedPopups();
    RXMSGHANDLER_RegisterDecoder(kGaugeType, decodeStatus);
    APPSETTINGS_SetConnectionSettings(kComPort, 115200, kGaugeType);
}

std::vector<std::string> column(QTreeWidget &tree, int col)
{
    std::vector<std::string> out;
    for (QTreeWidgetItemIterator it(&tree); *it; ++it) out.push_back((*it)->text(col).toStdString());
    return out;
}

} // namespace

TEST(EndToEnd, LogReadingsFromALiveGaugeSaveAndOpenAgain)
{
    emu::GaugeEmulator gauge;
    std::shared_ptr<testsupport::ScriptedPopups> popups;
    ASSERT_NO_FATAL_FAILURE(startWithStreamingGauge(gauge, popups));
    MAINMENU_Connect_UpdateMenuItemsByGaugeType(kGaugeType);
    MainPanelUI &p = *ghMainPanel;
    // The new record's dialog is accepted as offered; the new survey's details are cancelled.
    testsupport::DialogHook dialogs([](QDialog &d) {
        return d.objectName() == QLatin1String("SurveyGroupEdit") ? QDialog::Accepted : QDialog::Rejected;
    });

    p.menuItem(14)->trigger();  // a new record
    ASSERT_EQ(SURVEY_GetNumberOfGroups(), 1);

    ASSERT_TRUE(p.menuItem(23)->isEnabled());
    p.menuItem(23)->trigger();  // connect
    ASSERT_TRUE(processUntil([] { return PANELDATA_GetConnected() == CONNSTATE_CONNECTED; }));

    for (int i = 0; i < 3; ++i) {
        // Each status may be logged once: wait for a fresh one, then press Log.
        ASSERT_TRUE(processUntil([&] { return p.logButton->isEnabled() && !PANELDATA_GetMeasurementHasBeenLogged(); }));
        p.logButton->click();
        ASSERT_TRUE(processUntil([&] { return column(*p.pointTree, 1).size() == static_cast<std::size_t>(i + 1); }));
    }
    EXPECT_EQ(column(*p.pointTree, 1), (std::vector<std::string>{"P1", "P2", "P3"}));

    const std::string path = testsupport::TempHome() + "/site.dat";
    popups->answers = {testsupport::PopupAnswer{0, path, {}, platform::FILE_NEW_SELECTED}};
    p.menuItem(6)->trigger();  // save as
    ASSERT_EQ(SURVEY_GetNotSaved(), 0);

    p.menuItem(25)->trigger();  // disconnect
    ASSERT_TRUE(processUntil([] { return PANELDATA_GetConnected() == CONNSTATE_DISCONNECTED; }));

    p.menuItem(3)->trigger();  // a new, empty survey (its details dialog cancelled)
    ASSERT_EQ(SURVEY_GetNumberOfGroups(), 0);
    popups->answers = {testsupport::PopupAnswer{0, path, {}, platform::FILE_EXISTING_SELECTED}};
    p.menuItem(4)->trigger();  // open
    ASSERT_TRUE(processUntil([&] { return column(*p.recordTree, 1) == std::vector<std::string>{"Record-1"}; }));
    EXPECT_EQ(column(*p.pointTree, 1), (std::vector<std::string>{"P1", "P2", "P3"}));
    EXPECT_EQ(column(*p.pointTree, 2)[0].substr(0, 2), "10");  // about 10 mm
    EXPECT_EQ(p.windowTitle().toStdString(), "Tessara v5 - site.dat");

    // The shut-down finishes the disconnect still under way and leaves no link thread behind.
    APP_ShutDown();
    EXPECT_EQ(Connection_GetIsConnected(), 0);
    gauge.stop();
}

TEST(EndToEnd, CompactViewKeepsFollowingTheGaugeAfterAReconnect)
{
    emu::GaugeEmulator gauge;
    std::shared_ptr<testsupport::ScriptedPopups> popups;
    ASSERT_NO_FATAL_FAILURE(startWithStreamingGauge(gauge, popups));
    APPSETTINGS_SetGaugeOptions(kGaugeType, APPSETTINGS_GetGaugeOptions());
    MAINMENU_Connect_UpdateMenuItemsByGaugeType(kGaugeType);
    MainPanelUI &p = *ghMainPanel;
    QLabel &compact = *ghCompactPanel->reading;
    // A reading of the stand-in gauge: about 10 mm.
    auto showsReading = [](const QLabel &l) { return l.text().startsWith(QStringLiteral("10.")); };

    p.menuItem(23)->trigger();  // connect
    ASSERT_TRUE(processUntil([] { return PANELDATA_GetConnected() == CONNSTATE_CONNECTED; }));
    ASSERT_TRUE(p.menuItem(62)->isEnabled());
    p.menuItem(62)->trigger();  // compact view
    ASSERT_TRUE(ghCompactPanel->isVisible());
    ASSERT_FALSE(p.isVisible());
    ASSERT_TRUE(processUntil([&] { return showsReading(compact); }));

    p.menuItem(25)->trigger();  // disconnect: the compact view stays and says so
    ASSERT_TRUE(processUntil([] { return PANELDATA_GetConnected() == CONNSTATE_DISCONNECTED && !Connection_GetIsConnected(); }));
    EXPECT_EQ(compact.text().toStdString(), "discon");
    EXPECT_EQ(PANELDATA_GetViewMode(), VIEW_MODE_COMPACT);

    p.menuItem(23)->trigger();  // connect again: the readings go on arriving where the user looks
    ASSERT_TRUE(processUntil([] { return PANELDATA_GetConnected() == CONNSTATE_CONNECTED; }));
    ASSERT_TRUE(processUntil([&] { return showsReading(compact); })) << compact.text().toStdString();
    compact.clear();
    ASSERT_TRUE(processUntil([&] { return showsReading(compact); }));
    EXPECT_EQ(p.reading->text().toStdString(), "-") << "the hidden main window is not the one refreshed";

    // Closing the compact view brings the main window back, and the readings with it.
    ghCompactPanel->close();
    ASSERT_TRUE(p.isVisible());
    ASSERT_TRUE(processUntil([&] { return showsReading(*p.reading); }));

    APP_ShutDown();
    gauge.stop();
}
