// The Connect menu's popups: the connection settings dialog and the gauge scan popup.

#include "mainwindow/ConnectionPanels.h"

#include "data/AppSettings.h"
#include "link/AutoDetectGauge.h"
#include "link/PanelData.h"
#include "mainwindow/AppMain.h"
#include "mainwindow/MainPanel.h"
#include "panels/ConnectionUI.h"
#include "panels/MainPanelUI.h"
#include "platform/EventLoop.h"
#include "tests/emulator/GaugeEmulator.h"
#include "tests/emulator/families/ZelnorFamily.h"
#include "tests/support/ScriptedPopups.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAction>
#include <QElapsedTimer>
#include <QComboBox>
#include <QTimer>

#include <cstring>
#include <functional>

namespace {

using CS = ConnectionSettingsUI;

// Runs `act` on the dialog of type D once the popup's loop is running.
template <typename D> void whenShown(std::function<void(D &)> act)
{
    // A zero-delay timer fires only once the popup's modal loop runs; if no dialog of type D is
    // found, act is skipped.
    QTimer::singleShot(0, ghMainPanel, [act] {
        if (D *d = ghMainPanel->findChild<D *>()) act(*d);
    });
}

void pickType(CS &d, int type)
{
    // Selects the item whose data equals type, then emits activated by hand, because
    // setCurrentIndex alone does not emit it.
    auto *box = static_cast<QComboBox *>(d.control(CS::CTRL_GAUGE_TYPE));
    box->setCurrentIndex(box->findData(type));
    emit box->activated(box->currentIndex());
}

void click(QWidget *w) { static_cast<QAbstractButton *>(w)->click(); }

class ConnectionPanels : public ::testing::Test {
protected:
    // Each test starts with freshly loaded panels, and TearDown discards them again.
    void SetUp() override { ASSERT_TRUE(MAINPANEL_LoadPanels()); }
    void TearDown() override { MAINPANEL_DiscardPanels(); }
};

// A gauge type 7 on COM3 at 2400 baud, sending 3-byte status records; no other port.
class OneVersion3Gauge final : public AutoDetectPortIO {
public:
    // Clearing present makes every open fail, so the scan finds nothing.
    bool present = true;
    // Only port 3 opens; the result is kept so waiting and close can track it.
    bool open(int port, int) override { return m_open = present && port == 3; }
    void close() override { m_open = false; }
    // Reports three bytes waiting whenever the port is open, and -1 when it is closed.
    int waiting() override { return m_open ? 3 : -1; }
    int read(std::uint8_t *b, int n) override
    {
        // Every read returns the same record, cut short when the caller asks for fewer than three
        // bytes.
        const std::uint8_t rec[3] = {0x01, 0x00, 0x17};
        std::memcpy(b, rec, static_cast<std::size_t>(n < 3 ? n : 3));
        return n < 3 ? n : 3;
    }
    void flushInput() override {}

private:
    bool m_open = false;
};

} // namespace

TEST(ConnectionSettingsRules, DefaultBaudFollowsTheType)
{
    // Types 1, 3, 12 and 15 default to 115200 and 5, 6 and 10 to 460800; any other type, including
    // the unlisted 99, defaults to 2400.
    const std::pair<int, int> cases[] = {{1, 115200}, {3, 115200}, {12, 115200}, {15, 115200}, {5, 460800},
                                         {6, 460800}, {10, 460800}, {7, 2400},   {14, 2400},   {99, 2400}};
    for (const auto &[type, baud] : cases) EXPECT_EQ(ConnectionSettings_DefaultBaudForType(type), baud) << type;
}

TEST_F(ConnectionPanels, OkStoresTheTypesLinkSettings)
{
    struct Case {
        int type;
        int baud, handshake, transmit;
    };
    // -1: the type's rule is the settings' own, not looked at here.
    for (const Case c : {Case{5, 460800, -1, -1}, Case{6, 460800, 1, 1}, Case{7, 2400, 0, 0}}) {
        // Starts at 9600 baud so the check after OK shows the type's default baud replacing it,
        // while the com port of 4 survives.
        ConnectionSettings s{0, 8, 4, 9600, 0, 0, 0};
        whenShown<CS>([&](CS &d) {
            pickType(d, c.type);
            EXPECT_EQ(d.value(CS::CTRL_BAUD), c.baud) << c.type;
            click(d.control(CS::CTRL_OK));
        });
        // Blocks in the dialog until the scheduled OK click closes it; a return of 0 means OK.
        ASSERT_EQ(ConnectionSettings_DisplayPanel(&s), 0);
        EXPECT_EQ(s.eGaugeType, c.type);
        EXPECT_EQ(s.lBaudRate, c.baud);
        if (c.handshake >= 0) {
            EXPECT_EQ(s.lHardwareHandshake, c.handshake) << c.type;
            EXPECT_EQ(s.lTransmitEnable, c.transmit) << c.type;
        }
        EXPECT_EQ(s.lComPort, 4);
    }
}

TEST_F(ConnectionPanels, CancelAndTheCloseBoxChangeNothing)
{
    for (bool closeBox : {false, true}) {
        const ConnectionSettings before{1, 6, 5, 460800, 1, 1, 0};
        ConnectionSettings s = before;
        whenShown<CS>([&](CS &d) {
            // The dialog opens with the type choice disabled, and clicking auto enables it.
            EXPECT_FALSE(d.control(CS::CTRL_GAUGE_TYPE)->isEnabled()) << "auto on dims the choices";
            click(d.control(CS::CTRL_AUTO));
            EXPECT_TRUE(d.control(CS::CTRL_GAUGE_TYPE)->isEnabled());
            pickType(d, 8);
            if (closeBox)
                d.close();
            else
                click(d.control(CS::CTRL_CANCEL));
        });
        EXPECT_EQ(ConnectionSettings_DisplayPanel(&s), 1);
        // Both ways out return 1, and memcmp confirms that no byte of the settings changed.
        EXPECT_EQ(std::memcmp(&s, &before, sizeof s), 0) << closeBox;
    }
}

TEST_F(ConnectionPanels, ScanPopupShowsWhatItFound)
{
    auto gauge = std::make_shared<OneVersion3Gauge>();
    QString text;
    // The found gauge stays on show for 2 s; read the text box meanwhile.
    QTimer::singleShot(500, ghMainPanel, [&] {
        if (auto *d = ghMainPanel->findChild<AutoDetectUI *>()) text = d->text();
    });
    EXPECT_EQ(AutoDetectGauge(gauge), 0);
    EXPECT_EQ(AutoDetectGauge_GetGaugeType(), 7);
    EXPECT_EQ(AutoDetectGauge_GetComPort(), 3);
    EXPECT_EQ(AutoDetectGauge_GetBaudRate(), 2400);
    EXPECT_TRUE(text.startsWith("Searching Ports..\nListening on COM3 - ")) << text.toStdString();
    // The popup is gone once the scan returns.
    EXPECT_EQ(ghMainPanel->findChild<AutoDetectUI *>(), nullptr);
}

TEST_F(ConnectionPanels, StoppedScanWaitsForTheUserAndFindsNothing)
{
    auto gauge = std::make_shared<OneVersion3Gauge>();
    gauge->present = false;
    // Stop at once; the popup then stays until Close.
    whenShown<AutoDetectUI>([](AutoDetectUI &d) {
        // After Stop the popup stays open; 50 ms later Stop must be disabled, and Close ends the
        // popup.
        click(d.control(AutoDetectUI::CTRL_STOP));
        QTimer::singleShot(50, ghMainPanel, [] {
            auto *p = ghMainPanel->findChild<AutoDetectUI *>();
            ASSERT_NE(p, nullptr);
            EXPECT_FALSE(p->control(AutoDetectUI::CTRL_STOP)->isEnabled());
            click(p->control(AutoDetectUI::CTRL_CLOSE));
        });
    });
    EXPECT_EQ(AutoDetectGauge(gauge), 0);
    // A scan that found nothing reports gauge type 0.
    EXPECT_EQ(AutoDetectGauge_GetGaugeType(), 0);
}


TEST(AutoDetectEndToEnd, FindsTheEmulatedGaugeOnItsPortAndConnects)
{
    emu::GaugeEmulator gauge;
    ASSERT_TRUE(gauge.open());
    gauge.setFamily(std::make_unique<emu::ZelnorFamily>(6));
    gauge.start();
    // Points COM3 at the emulator's device, so the scan can open it as port 3.
    setenv("TESSARA_COM3", gauge.devicePath().c_str(), 1);
    ASSERT_EQ(APP_StartUp(), 0);
    auto popups = testsupport::InstallScriptedPopups();
    APPSETTINGS_SetConnectionSettings(9, 2400, 7);  // what the scan must replace

    // Triggering the menu item runs the scan; the checks after it show the found type, port and
    // baud stored, with auto select turned off.
    ghMainPanel->menuItem(24)->trigger();
    const ConnectionSettings &cs = gAppSettings.sConnection;
    EXPECT_EQ(cs.eGaugeType, 6);
    EXPECT_EQ(cs.lComPort, 3);
    EXPECT_EQ(cs.lBaudRate, 115200);
    EXPECT_EQ(cs.lAutoSelect, 0);
    QElapsedTimer t;
    t.start();
    // Polls for up to 10 s, processing events every 20 ms, until the link reports connected.
    while (PANELDATA_GetConnected() != CONNSTATE_CONNECTED && t.elapsed() < 10000)
        platform::PLATFORM_DelayProcessingEvents(0.02);
    EXPECT_EQ(PANELDATA_GetConnected(), CONNSTATE_CONNECTED);
    // The app shuts down before the emulator stops, so the link is closed first.
    APP_ShutDown();
    gauge.stop();
    unsetenv("TESSARA_COM3");
}
