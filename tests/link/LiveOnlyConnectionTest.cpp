// The live-only gauges and a NERIT gauge in the emulator on a pseudo-terminal against the whole
// link: the program connects, the status stream (or the version-3 records, between bytes of line
// noise) reaches PanelData, and settings sent through the command layer reach the gauge and come
// back in its status.

#include "data/AppSettings.h"
#include "data/TextStrings.h"
#include "data/TsrError.h"
#include "data/convert.h"
#include "link/Connection.h"
#include "link/PanelData.h"
#include "link/RxMessageHandler.h"
#include "link/SendToGauge.h"
#include "link/SerialComsThread.h"
#include "link/TransferQueues.h"
#include "link/families/RegisterFamily_LiveOnly.h"
#include "link/families/RegisterFamily_NERIT.h"
#include "tests/emulator/GaugeEmulator.h"
#include "tests/emulator/families/LiveOnlyFamilies.h"
#include "tests/emulator/families/NeritFamily.h"
#include "tests/link/LinkTestUtil.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

using namespace std::chrono_literals;

namespace {

// The emulator's pseudo-terminal path is published under the environment variable TESSARA_COM44,
// and the same number goes into the connection settings, so both uses must take this one constant.
constexpr int kComPort = 44;

// SetUp registers the three live-only families and NERIT and creates the UI update queue. TearDown
// undoes this in reverse: it closes any open link and waits for it to go, drains posted events,
// discards the queue, clears the decoders and encoders for each gauge type in its list, restores
// the settings and stops the fixture's emulator.
class LiveOnlyConnection : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A copy of the global settings, restored in TearDown, so settings changed by one test do
        // not carry into the next.
        saved = gAppSettings;
        // A failed ASSERT in SetUp skips the test body, so no test runs against families that are
        // only half registered.
        ASSERT_EQ(APPSETTINGS_Init(), 0);
        ASSERT_EQ(ZELDRA_RegisterFamily(), TSR_ERR_NONE);
        ASSERT_EQ(ZELPIK_RegisterFamily(), TSR_ERR_NONE);
        ASSERT_EQ(TRV3_RegisterFamily(), TSR_ERR_NONE);
        ASSERT_EQ(NERIT_RegisterFamily(), TSR_ERR_NONE);
        ASSERT_EQ(UIUpdateTSQ_Create(), TSR_ERR_NONE);
        // The expected echo times and velocities below are worked out with these same metric units
        // and 5920 m/s.
        PANELDATA_Init(UNITS_METRIC, 5920);
    }
    void TearDown() override
    {
        // Disconnects only when a link is open, then waits up to the default 5 s for it to report
        // closed before anything it uses is torn down.
        if (Connection_GetIsConnected()) {
            Connection_DisconnectFromGauge();
            linktest::ProcessUntil([] { return !Connection_GetIsConnected(); });
        }
        // Callbacks that other threads have already posted are delivered before the queue they
        // update is discarded.
        linktest::ProcessPending();
        UIUpdateTSQ_Discard();
        for (std::int32_t t : {1, 3, 7, 8, 9, 11, 12, 15}) {
            RXMSGHANDLER_RegisterDecoder(t, nullptr);
            SENDTOGAUGE_RegisterEncoders(t, nullptr);
        }
        PANELDATA_SetConnected(CONNSTATE_DISCONNECTED);
        gAppSettings = saved;
        // The emulator is stopped last, after the program has released its end of the line.
        emulator.stop();
    }

    // Starts the emulated gauge and connects to it as the connect command does.
    void connect(std::unique_ptr<emu::Family> family, int gaugeType, int baud = 9600)
    {
        // The emulator must be open and started, and the environment variable set to its device
        // path, before Connection_ConnectToGauge runs.
        ASSERT_TRUE(emulator.open());
        emulator.setFamily(std::move(family));
        emulator.start();
        setenv(("TESSARA_COM" + std::to_string(kComPort)).c_str(), emulator.devicePath().c_str(), 1);
        APPSETTINGS_SetConnectionSettings(kComPort, baud, gaugeType);
        APPSETTINGS_SetGaugeOptions(gaugeType, &gAppSettings.ulGaugeOptions);
        ASSERT_EQ(Connection_ConnectToGauge(&gAppSettings.sConnection), TSR_ERR_NONE);
        // The test only sets PORT_OPEN. The wait below then needs CONNECTED, which the test never
        // sets itself, within 5 s.
        PANELDATA_SetConnected(CONNSTATE_PORT_OPEN);
        ASSERT_TRUE(linktest::ProcessUntil([] { return PANELDATA_GetConnected() == CONNSTATE_CONNECTED; }));
    }
    // Returns a snapshot copy of PanelData. Unlike the other fixture, it does not process events
    // itself; it relies on the surrounding ProcessUntil loop for that.
    static PanelData panel()
    {
        PanelData p;
        PANELDATA_Get(&p);
        return p;
    }

    emu::GaugeEmulator emulator;
    AppSettings saved{};
};

} // namespace

TEST_F(LiveOnlyConnection, ZeldraReadingAndSettingsRoundTrip)
{
    // A raw pointer is kept so the test can query the gauge after the emulator takes ownership of
    // the family.
    auto family = std::make_unique<emu::ZeldraFamily>();
    emu::ZeldraFamily *gauge = family.get();
    connect(std::move(family), GAUGE_TYPE_ZELDRA);
    // Waits for a decoded status with 200 samples, which shows that the status stream has reached
    // PanelData.
    ASSERT_TRUE(linktest::ProcessUntil([] { return panel().sMeasurement.nSamples == 200; }));
    EXPECT_EQ(panel().sGaugeInfo.serialNumber, 120777u);
    // 10.0 mm converted at the fixture's metric units and 5920 m/s, using the program's own
    // conversion.
    EXPECT_EQ(panel().sMeasurement.echoTime, CONVERT_ThicknesstoNsTime(10.0, UNITS_METRIC, 5920));

    ASSERT_EQ(SENDTOGAUGE_SetMeasureMode(MEASURE_MODE_EE), TSR_ERR_NONE);
    ASSERT_EQ(SENDTOGAUGE_SetVelocity(6000), TSR_ERR_NONE);
    ASSERT_EQ(SENDTOGAUGE_StartProbeZero(), TSR_ERR_NONE);
    // The mode and velocity are checked only after waiting for the probe zero, the last of the
    // three commands sent.
    ASSERT_TRUE(linktest::ProcessUntil([&] { return gauge->probeZeros() == 1; }));
    // The emulator holds the gauge's own mode code, which is 2 for EE.
    EXPECT_EQ(gauge->measureMode(), 2);
    EXPECT_EQ(gauge->velocity(), 6000);
    // The new velocity reaches PanelData only through a later status from the gauge, which
    // completes the round trip.
    ASSERT_TRUE(linktest::ProcessUntil([] { return panel().sMeasurement.velocity == 6000; }));
    EXPECT_EQ(panel().sMeasurement.mode, MEASURE_MODE_EE);
}

TEST_F(LiveOnlyConnection, ZelpikReadingAndMeasurementSetUp)
{
    auto family = std::make_unique<emu::ZelpikFamily>();
    emu::ZelpikFamily *gauge = family.get();
    connect(std::move(family), GAUGE_TYPE_ZELPIK);
    ASSERT_TRUE(linktest::ProcessUntil([] { return panel().sMeasurement.nSamples == 320; }));
    const PanelData p = panel();
    // The firmware version expected here is 174, written as 17 * 10 + 4.
    EXPECT_EQ(p.sGaugeInfo.firmwareVersion, 17 * 10 + 4);
    // The magnitude is scaled to 0..255, as in ZelpikConvert where -100 gives 255. So -90 gives
    // 229.
    EXPECT_EQ(p.sMeasurement.samples[54], 229);  // -90 %
    EXPECT_EQ(p.sMeasurement.mode, MEASURE_MODE_SE);

    ASSERT_EQ(SENDTOGAUGE_SetMeasureMode(MEASURE_MODE_ME), TSR_ERR_NONE);
    ASSERT_TRUE(linktest::ProcessUntil([&] { return gauge->measureMode() == 2; }));
    ASSERT_TRUE(linktest::ProcessUntil([] { return panel().sMeasurement.mode == MEASURE_MODE_ME; }));
}

TEST_F(LiveOnlyConnection, DamagedLengthFieldDoesNotStopTheLiveReadings)
{
    // A status of 270 bytes every 0.4 s at 115200 baud. One flipped bit makes a status claim
    // 4366 bytes: waiting for them would swallow the next fifteen statuses (6 s, past the 5 s
    // after which the link shows silent). It is dropped after 1 s and the statuses held behind
    // it are read.
    auto family = std::make_unique<emu::ZeldraFamily>();
    emu::ZeldraFamily *gauge = family.get();
    // One status every 400 ms makes the fifteen swallowed statuses add up to the 6 s in the
    // comment above.
    gauge->setStatusInterval(400ms);
    connect(std::move(family), GAUGE_TYPE_ZELDRA, 115200);
    // Waits until the link is up and statuses are arriving before any length is damaged.
    ASSERT_TRUE(linktest::ProcessUntil([] { return panel().sMeasurement.velocity == 5920; }));

    // Sets bit 0x1000 in the next length field: 270 + 4096 = 4366, the wrong length described
    // above.
    emulator.damageNextLength(0x1000);
    gauge->setVelocity(6100);  // only statuses behind the damaged one carry it
    bool stayedConnected = true;
    EXPECT_TRUE(linktest::ProcessUntil(
        [&] {
            // Checked at every poll, and once false it stays false, so a brief drop to another
            // state is caught.
            stayedConnected = stayedConnected && PANELDATA_GetConnected() == CONNSTATE_CONNECTED;
            return panel().sMeasurement.velocity == 6100;
        },
        4000));
    EXPECT_TRUE(stayedConnected);
    // Checks the connection layer itself, not only the state held in PanelData.
    EXPECT_TRUE(Connection_GetIsConnected());
}

TEST_F(LiveOnlyConnection, Version3RecordsArriveBetweenLineNoise)
{
    // Type 7 runs on the fixture's emulator. Type 8 runs on a local one, which the loop stops
    // itself because TearDown only stops the fixture's emulator.
    for (const int type : {7, 8}) {
        SCOPED_TRACE(type);
        auto family = std::make_unique<emu::Trv3Family>(type);
        family->setReading("0987", 0x40);  // 9.87 mm
        family->setNoise(true);
        emu::GaugeEmulator local;
        if (type == 8) {
            // A second gauge on its own line after the first one has gone.
            Connection_DisconnectFromGauge();
            ASSERT_TRUE(linktest::ProcessUntil([] { return !Connection_GetIsConnected(); }));
            PANELDATA_SetConnected(CONNSTATE_DISCONNECTED);
            emulator.stop();
        }
        emu::GaugeEmulator &e = type == 7 ? emulator : local;
        ASSERT_TRUE(e.open());
        e.setFamily(std::move(family));
        e.start();
        // Points the same port number at the new gauge's device path.
        setenv(("TESSARA_COM" + std::to_string(kComPort)).c_str(), e.devicePath().c_str(), 1);
        APPSETTINGS_SetConnectionSettings(kComPort, 9600, type);
        APPSETTINGS_SetGaugeOptions(type, &gAppSettings.ulGaugeOptions);
        ASSERT_EQ(Connection_ConnectToGauge(&gAppSettings.sConnection), TSR_ERR_NONE);
        PANELDATA_SetConnected(CONNSTATE_PORT_OPEN);
        ASSERT_TRUE(linktest::ProcessUntil([] { return PANELDATA_GetConnected() == CONNSTATE_CONNECTED; }));
        // Waits for a valid reading, which must be found between the noise bytes the emulator
        // sends.
        ASSERT_TRUE(linktest::ProcessUntil([] { return panel().sMeasurement.valid == MEASUREMENT_VALID; }));
        const PanelData p = panel();
        EXPECT_EQ(p.sGaugeInfo.gaugeType, type);
        EXPECT_EQ(p.sMeasurement.resolution, RESOLUTION_MED);
        // The reading is the gauge's, at its own velocity (type 8 then shows the PC's velocity).
        EXPECT_EQ(p.sMeasurement.echoTime, CONVERT_ThicknesstoNsTime(9.87, UNITS_METRIC, type == 8 ? 6400 : 5920));
        // The link is closed while the local emulator still exists; the emulator is destroyed at
        // the end of this iteration.
        if (type == 8) {
            Connection_DisconnectFromGauge();
            ASSERT_TRUE(linktest::ProcessUntil([] { return !Connection_GetIsConnected(); }));
            local.stop();
        }
    }
}

TEST_F(LiveOnlyConnection, NeritStatusesAlternateWithAScans)
{
    auto family = std::make_unique<emu::NeritFamily>(GAUGE_TYPE_NERIT_B);
    emu::NeritFamily *gauge = family.get();
    // A 30 ms status interval lets several statuses, and the A-scans between them, arrive within
    // the wait.
    gauge->setStatusInterval(30ms);
    connect(std::move(family), GAUGE_TYPE_NERIT_B);
    ASSERT_TRUE(linktest::ProcessUntil([&] { return gauge->ascanStatusesSent() >= 3; }));
    ASSERT_TRUE(linktest::ProcessUntil([] { return panel().sMeasurement.nSamples == 320; }));
    const PanelData p = panel();
    EXPECT_EQ(p.sGaugeInfo.gaugeType, GAUGE_TYPE_NERIT_B);
    EXPECT_EQ(p.eAScanRange, ASCAN_RANGE_AUTO);
    // This is the span the ZELDRA table gives for 100 mm at 5920 m/s.
    EXPECT_EQ(p.sMeasurement.ascanSpan, 33783);
    // One request per plain status, never more.
    EXPECT_LE(gauge->ascanRequests(), gauge->ascanStatusesSent() + 1);

    ASSERT_EQ(SENDTOGAUGE_DeleteAllRecords(), TSR_ERR_NONE);
    // The delete is counted by the gauge, which must have refused no guarded command on the way.
    ASSERT_TRUE(linktest::ProcessUntil([&] { return gauge->deletes() == 1; }));
    EXPECT_EQ(gauge->refusedGuards(), 0);
    // The stored reading count in PanelData follows the delete.
    ASSERT_TRUE(linktest::ProcessUntil([] { return panel().sStoredReadings == 0; }));
}
