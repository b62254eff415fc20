// A whole connection against the gauge emulator on a pseudo-terminal: a fake gauge family on
// both sides (its decoder registered in the dispatcher's table, its gauge in the emulator).

#include "link/Connection.h"

#include "data/AppSettings.h"
#include "data/TextStrings.h"
#include "data/TsrError.h"
#include "link/ConnectionQueues.h"
#include "link/PanelData.h"
#include "link/RxMessageHandler.h"
#include "link/SerialComsThread.h"
#include "link/TransferQueues.h"
#include "link/TxCommandControl.h"
#include "tests/emulator/GaugeEmulator.h"
#include "tests/link/LinkTestUtil.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QThread>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

using namespace std::chrono_literals;

namespace {

// Only a key for the line: SetUp points the environment variable TESSARA_COM42 at the emulator's
// device path, and the first test sets it to a path that does not exist.
constexpr int kComPort = 42;
constexpr std::int32_t kGaugeType = GAUGE_TYPE_NERIT_B;  // framed link, transmits, no handshake
constexpr std::uint16_t kStatusId = 0x0201;
// FakeGauge sends the letter and the two id bytes, which fakeDecoder reads at bytes 7, 8 and 9 of
// the frame.
constexpr std::uint16_t kAckId = 0x0299;  // payload: result letter, message id (LE)

// What the fake decoder saw, in the receive-dispatch thread.
struct Decoded {
    std::uint16_t id;
    // The frame's receive sequence, which the tests expect to run 0, 1, 2 and to start at 0 again
    // after a reconnect.
    std::int32_t sequence;
    // Whole frame length: a status with 3 payload bytes arrives as 12.
    std::int32_t length;
};
std::mutex gDecodedMutex;
std::vector<Decoded> gDecoded;
// Starts true, is cleared by any decode on the application's main thread, and is not set back in
// SetUp, so one such call fails the check for every later test.
std::atomic<bool> gDecodeOnOtherThread{true};

// Registered for kGaugeType in SetUp. It records each frame of at least 9 bytes, then turns an
// acknowledgement into a command answer and a status into a GaugeStatus for the UI queue; frames
// of other gauge types are ignored.
void fakeDecoder(const RxMessage *m, std::int32_t gaugeType)
{
    // The thread check comes before the type filter, so every call counts, ignored ones included.
    if (QThread::currentThread() == QCoreApplication::instance()->thread()) gDecodeOnOtherThread = false;
    if (gaugeType != kGaugeType || m->lLength < 9) return;
    const std::uint8_t *f = m->pucFrame.get();
    // Little-endian id from bytes 3 and 4: 0x0299 arrives as 0x99 then 0x02.
    const std::uint16_t id = static_cast<std::uint16_t>(f[3] | f[4] << 8);
    {
        std::lock_guard lock(gDecodedMutex);
        gDecoded.push_back({id, m->lSequence, m->lLength});
    }
    // At least 12 bytes ensures bytes 7 to 9 exist before they are read.
    if (id == kAckId && m->lLength >= 12) {
        COMMANDCTRL_WriteCmdAckMessage(f[7], 0, static_cast<std::uint16_t>(f[8] | f[9] << 8));
    } else if (id == kStatusId) {
        GaugeStatus s;
        // The message count is the receive sequence, so after three statuses on a fresh connection
        // the panel shows 2.
        s.lMessageCount = m->lSequence;
        UIUpdateTSQ_WriteMessage(&s);
    }
}

// Locked reads let the test thread poll while the dispatch thread appends.
std::size_t decodedCount()
{
    std::lock_guard lock(gDecodedMutex);
    return gDecoded.size();
}

std::uint16_t lastDecodedId()
{
    std::lock_guard lock(gDecodedMutex);
    // 0 when nothing is decoded yet; it matches neither kStatusId nor kAckId, so a wait for an
    // acknowledgement keeps waiting.
    return gDecoded.empty() ? 0 : gDecoded.back().id;
}

// The far side: sends a status frame when told, and answers the commands that need an
// acknowledgement (ids with bit 0x40) with the configured letter, or not at all.
class FakeGauge : public emu::Family {
public:
    // Atomic because the test changes it between cases while the emulator is running.
    std::atomic<std::uint8_t> ackLetter{'A'};  // 0: never answers
    const char *name() const override { return "fake"; }
    void tick(emu::GaugeEmulator &, std::chrono::steady_clock::time_point) override {}
    void onFrame(emu::GaugeEmulator &e, const emu::Frame &f) override
    {
        // Bit 0x40 marks commands that need an answer: 0x8241 has it, while 0x8001, 0x8002 and
        // 0x8003 do not.
        if (!(f.id & 0x40) || !ackLetter) return;
        // The command id goes back little-endian after the letter, matching what fakeDecoder
        // passes on as the acknowledged id.
        e.send(kAckId, {ackLetter, static_cast<std::uint8_t>(f.id), static_cast<std::uint8_t>(f.id >> 8)});
    }
};

// Shared through the SetClock hooks by the command controller and the serial thread; tests move it
// by hand to pass deadlines without waiting, and it is atomic because those threads read it.
std::atomic<double> gNow{1000.0};
double fakeClock() { return gNow.load(); }

// Encodes a frame with two payload bytes and copies it into an owned buffer that is moved into the
// command queue. The answer flag uses the same bit 0x40 that FakeGauge answers. Returns the
// queue's error code, which some callers ignore.
int queueCommand(std::uint16_t id)
{
    const std::vector<std::uint8_t> bytes = emu::encode(id, {0x11, 0x22});
    auto frame = std::make_unique<std::uint8_t[]>(bytes.size());
    std::memcpy(frame.get(), bytes.data(), bytes.size());
    return COMMANDCTRL_WriteCommandToQueue(std::move(frame), static_cast<std::uint16_t>(bytes.size()),
                                           (id & 0x40) ? 1 : 0);
}

class ConnectionTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The emulator must be open before its device path can be exported, and the family is set
        // before start so the first frame already has a handler.
        ASSERT_TRUE(emulator.open());
        auto family = std::make_unique<FakeGauge>();
        gauge = family.get();
        emulator.setFamily(std::move(family));
        emulator.start();
        setenv(("TESSARA_COM" + std::to_string(kComPort)).c_str(), emulator.devicePath().c_str(), 1);

        // Restored in TearDown, since this setup and several tests change the global connection
        // settings.
        savedSettings = gAppSettings;
        APPSETTINGS_SetConnectionSettings(kComPort, 115200, kGaugeType);
        RXMSGHANDLER_RegisterDecoder(kGaugeType, fakeDecoder);
        {
            std::lock_guard lock(gDecodedMutex);
            gDecoded.clear();
        }
        // The clock is reset before it is handed to the controller and the serial thread, so no
        // deadline is measured from a previous test's time.
        gNow = 1000.0;
        COMMANDCTRL_SetClock(fakeClock);
        SERIALCOMSTHREAD_SetClock(fakeClock);
        // Both queues are created per test and discarded in TearDown once the connection has
        // ended.
        ASSERT_EQ(UIUpdateTSQ_Create(), TSR_ERR_NONE);
        ASSERT_EQ(RecXferEventTSQ_Create([] {}), TSR_ERR_NONE);
        PANELDATA_Init(UNITS_METRIC, 5920);
    }
    void TearDown() override
    {
        // Disconnect returns before the connection has fully ended, so TearDown polls until it
        // has.
        if (Connection_GetIsConnected()) {
            Connection_DisconnectFromGauge();
            linktest::ProcessUntil([] { return !Connection_GetIsConnected(); });
        }
        // Events still pending are handled before the queues they may use are discarded.
        linktest::ProcessPending();
        RecXferEventTSQ_Discard();
        UIUpdateTSQ_Discard();
        COMMANDCTRL_SetClock(nullptr);
        SERIALCOMSTHREAD_SetClock(nullptr);
        RXMSGHANDLER_RegisterDecoder(kGaugeType, nullptr);
        PANELDATA_SetConnected(CONNSTATE_DISCONNECTED);
        gAppSettings = savedSettings;
        emulator.stop();
    }

    // What the connect menu command does.
    void connect()
    {
        // Like the menu command, it marks the port as open; the panel moves on to connected only
        // when a status arrives.
        ASSERT_EQ(Connection_ConnectToGauge(&gAppSettings.sConnection), TSR_ERR_NONE);
        PANELDATA_SetConnected(CONNSTATE_PORT_OPEN);
        ASSERT_TRUE(Connection_GetIsConnected());
    }
    void disconnect()
    {
        ASSERT_EQ(Connection_DisconnectFromGauge(), TSR_ERR_NONE);
        ASSERT_TRUE(linktest::ProcessUntil([] { return !Connection_GetIsConnected(); }));
    }
    // One status frame from the gauge, handled completely by the dispatcher.
    void statusFrame()
    {
        const std::size_t before = decodedCount();
        emulator.send(kStatusId, {1, 2, 3});
        // Waits until the decoder has seen the frame, so later checks see the frame's effects.
        ASSERT_TRUE(linktest::ProcessUntil([&] { return decodedCount() > before; }));
    }
    std::vector<std::uint16_t> commandsAtGauge() const
    {
        std::vector<std::uint16_t> ids;
        for (const emu::Frame &f : emulator.received()) ids.push_back(f.id);
        return ids;
    }
    static std::vector<std::int32_t> events()
    {
        // Drains the event queue; calling it and dropping the result clears older events before a
        // check.
        std::vector<std::int32_t> out;
        RecXferEvent e;
        while (RecXferEventTSQ_ReadMessage(&e) == TSR_ERR_NONE) out.push_back(e.eType);
        return out;
    }

    emu::GaugeEmulator emulator;
    FakeGauge *gauge = nullptr;
    AppSettings savedSettings{};
};

using Ids = std::vector<std::uint16_t>;

} // namespace

TEST_F(ConnectionTest, GaugeTypesWithoutALinkAndPortsThatDoNotOpenEndDisconnected)
{
    struct Case {
        std::int32_t gaugeType;
        const char *device;  // null: the emulator's line
    };
    const Case cases[] = {
        {GAUGE_TYPE_ZEL_VOSK, nullptr},
        {GAUGE_TYPE_ZEL_VARN, nullptr},
        {GAUGE_TYPE_WENZO_A, nullptr},
        {kGaugeType, "/dev/tessara-no-such-port"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.gaugeType);
        // Only the last case changes the device path; it is set back to the emulator after the
        // loop.
        if (c.device) setenv(("TESSARA_COM" + std::to_string(kComPort)).c_str(), c.device, 1);
        APPSETTINGS_SetConnectionSettings(kComPort, 115200, c.gaugeType);
        EXPECT_EQ(Connection_ConnectToGauge(&gAppSettings.sConnection), TSR_ERR_NOT_RUNNING);
        linktest::ProcessPending();
        EXPECT_FALSE(Connection_GetIsConnected());
        EXPECT_FALSE(COMMANDCTRL_GetIsCreated());
        EXPECT_EQ(SERIALCOMSTHREAD_GetThreadID(nullptr), 0);
        // With no connection left, disconnect answers TSR_ERR_QUEUE_FULL, which shows no event
        // queue remains.
        EXPECT_EQ(Connection_DisconnectFromGauge(), TSR_ERR_QUEUE_FULL) << "no queue left behind";
        EXPECT_EQ(PANELDATA_GetConnected(), CONNSTATE_DISCONNECTED);
    }
    // The line is free for a proper connection afterwards.
    setenv(("TESSARA_COM" + std::to_string(kComPort)).c_str(), emulator.devicePath().c_str(), 1);
    APPSETTINGS_SetConnectionSettings(kComPort, 115200, kGaugeType);
    connect();
    statusFrame();
}

TEST_F(ConnectionTest, FailedReceiveQueueFailsTheConnectAndUndoesIt)
{
    // Someone else's receive queue is in the way.
    ASSERT_EQ(Connection_CreateRxQueue(nullptr, {}), TSR_ERR_NONE);
    // The existing receive queue makes the connect fail with TSR_ERR_QUEUE_CREATE, and nothing it
    // started stays running.
    EXPECT_EQ(Connection_ConnectToGauge(&gAppSettings.sConnection), TSR_ERR_QUEUE_CREATE);
    EXPECT_FALSE(Connection_GetIsConnected());
    EXPECT_FALSE(COMMANDCTRL_GetIsCreated());
    EXPECT_EQ(SERIALCOMSTHREAD_GetThreadID(nullptr), 0);
    EXPECT_EQ(Connection_RxMessageQueue_WriteMessage(std::make_unique<std::uint8_t[]>(9), 9), TSR_ERR_NONE)
        << "the queue the connect did not create is left alone";
    // Once the other queue is gone, a normal connect succeeds.
    Connection_DiscardRxQueue();
    connect();
}


TEST_F(ConnectionTest, FramesReachTheFamilyDecoderInOrderAndStatusesConnect)
{
    connect();
    for (int i = 0; i < 3; ++i) statusFrame();
    {
        std::lock_guard lock(gDecodedMutex);
        ASSERT_EQ(gDecoded.size(), 3u);
        for (std::int32_t i = 0; i < 3; ++i) {
            EXPECT_EQ(gDecoded[i].id, kStatusId);
            EXPECT_EQ(gDecoded[i].sequence, i);
            // 3 payload bytes plus 9 of framing give 12.
            EXPECT_EQ(gDecoded[i].length, 12);
        }
    }
    EXPECT_TRUE(gDecodeOnOtherThread.load()) << "decoding runs in the receive-dispatch thread";
    ASSERT_TRUE(linktest::ProcessUntil([] { return PANELDATA_GetConnected() == CONNSTATE_CONNECTED; }));
    // The third status has sequence 2, so the panel's count reaches 2.
    EXPECT_TRUE(linktest::ProcessUntil([] { return PANELDATA_Get(nullptr)->lMessageCount == 2; }));

    // A new connection counts its messages from 0 again.
    disconnect();
    connect();
    statusFrame();
    std::lock_guard lock(gDecodedMutex);
    EXPECT_EQ(gDecoded.back().sequence, 0);
}

TEST_F(ConnectionTest, OneQueuedCommandLeavesPerReceivedFrame)
{
    connect();
    for (std::uint16_t id : {0x8001, 0x8002, 0x8003}) ASSERT_EQ(queueCommand(id), TSR_ERR_NONE);
    // Each received status lets exactly one queued command out; the sleep gives a second command
    // time to show up, and the check shows none did.
    for (Ids expected : {Ids{0x8001}, Ids{0x8001, 0x8002}, Ids{0x8001, 0x8002, 0x8003}}) {
        statusFrame();
        ASSERT_TRUE(linktest::ProcessUntil([&] { return emulator.receivedCount() >= expected.size(); }));
        std::this_thread::sleep_for(50ms);  // a second command would have arrived by now
        EXPECT_EQ(commandsAtGauge(), expected);
    }
    events();
    statusFrame();
    statusFrame();
    // Two statuses with an empty queue raise the empty-queue event only once and send nothing
    // more.
    EXPECT_EQ(events(), std::vector<std::int32_t>{RECXFER_COMMAND_QUEUE_EMPTY});
    EXPECT_EQ(emulator.receivedCount(), 3u);
}

TEST_F(ConnectionTest, AcknowledgedRefusedAndUnansweredCommands)
{
    struct Case {
        std::uint8_t letter;  // the gauge's answer; 0 none
        Ids atGauge;
        std::int32_t outcome;
    };
    // The lower-case 'a' counts as an acknowledgement, and the next command then goes out. 'E'
    // fails the command, and 0x8002 does not reach the gauge. With no answer, 0x8241 is sent four
    // times, once plus three resends, then fails.
    const Case cases[] = {
        {'a', {0x8241, 0x8002}, RECXFER_COMMAND_ACKED},
        {'E', {0x8241}, RECXFER_COMMAND_FAILED},
        {0, {0x8241, 0x8241, 0x8241, 0x8241}, RECXFER_COMMAND_FAILED},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.letter);
        gauge->ackLetter = c.letter;
        connect();
        events();
        const std::size_t before = emulator.receivedCount();
        queueCommand(0x8241);
        queueCommand(0x8002);
        statusFrame();  // sends 0x8241; an answering gauge answers it at once
        ASSERT_TRUE(linktest::ProcessUntil([&] { return emulator.receivedCount() >= before + 1; }));
        if (c.letter) {
            ASSERT_TRUE(linktest::ProcessUntil([&] { return lastDecodedId() == kAckId; }));
        } else {
            for (std::size_t resend = 1; resend <= 4; ++resend) {
                // Each step adds 3 s. The silence test shows 6 s without a frame already marks the
                // link lost.
                gNow = gNow + 3.0;  // past the deadline, but not long enough for the line to fall silent
                statusFrame();
                // The step is done once its resend has arrived (the fourth late step sends none).
                if (resend < 4) {
                    ASSERT_TRUE(linktest::ProcessUntil([&] { return emulator.receivedCount() == before + 1 + resend; }));
                }
            }
        }
        statusFrame();
        statusFrame();
        ASSERT_TRUE(linktest::ProcessUntil([&] { return emulator.receivedCount() >= before + c.atGauge.size(); }));
        std::this_thread::sleep_for(50ms);
        const Ids all = commandsAtGauge();
        // Only frames that arrived after this case started are compared, because the emulator
        // keeps frames from earlier cases.
        EXPECT_EQ(Ids(all.begin() + static_cast<long>(before), all.end()), c.atGauge);
        const std::vector<std::int32_t> ev = events();
        ASSERT_FALSE(ev.empty());
        // Events were cleared just after connecting, so the first one is this command's outcome.
        EXPECT_EQ(ev.front(), c.outcome);
        disconnect();
    }
}

TEST_F(ConnectionTest, DisconnectJoinsThreadsAndNothingIsResentToTheNextGauge)
{
    connect();
    queueCommand(0x8241);  // needs an answer
    queueCommand(0x8002);
    gauge->ackLetter = 0;
    statusFrame();
    ASSERT_TRUE(linktest::ProcessUntil([&] { return emulator.receivedCount() == 1; }));

    disconnect();
    EXPECT_EQ(SERIALCOMSTHREAD_GetThreadID(nullptr), 0);
    EXPECT_FALSE(COMMANDCTRL_GetIsCreated());
    const ConnectionEvent ev{};
    // After disconnect, both the event queue and the receive queue refuse writes.
    EXPECT_EQ(Connection_EventQueue_WriteMessage(&ev), TSR_ERR_QUEUE_FULL);
    EXPECT_EQ(Connection_RxMessageQueue_WriteMessage(std::make_unique<std::uint8_t[]>(9), 9), TSR_ERR_QUEUE_FULL);
    EXPECT_EQ(PANELDATA_GetConnected(), CONNSTATE_DISCONNECTED);

    connect();
    events();
    // Five late statuses would be enough to resend the unanswered command and release the queued
    // one if either had survived.
    for (int i = 0; i < 5; ++i) {
        gNow = gNow + 3.0;
        statusFrame();
    }
    std::this_thread::sleep_for(50ms);
    EXPECT_EQ(emulator.receivedCount(), 1u) << "neither the command in flight nor the queued one";
    EXPECT_EQ(events(), std::vector<std::int32_t>{RECXFER_COMMAND_QUEUE_EMPTY});
}

TEST_F(ConnectionTest, SecondConnectIsRefusedAndLeavesTheFirstRunning)
{
    connect();
    // The running connection is kept, and the check that follows shows its frames are still
    // handled.
    EXPECT_EQ(Connection_ConnectToGauge(&gAppSettings.sConnection), TSR_ERR_NOT_RUNNING);
    EXPECT_TRUE(Connection_GetIsConnected());
    EXPECT_TRUE(COMMANDCTRL_GetIsCreated());
    statusFrame();
}

TEST_F(ConnectionTest, SilenceShowsLostThenEndsTheConnection)
{
    // The serial thread notes a frame's time just after queueing it: let it, before the clock
    // moves on.
    auto settle = [] { std::this_thread::sleep_for(20ms); };
    connect();
    statusFrame();
    ASSERT_TRUE(linktest::ProcessUntil([] { return PANELDATA_GetConnected() == CONNSTATE_CONNECTED; }));

    settle();
    // 6 s without a frame is enough to show the link as lost.
    gNow = gNow + 6.0;
    ASSERT_TRUE(linktest::ProcessUntil([] { return PANELDATA_GetConnected() == CONNSTATE_LOST; }));
    statusFrame();
    ASSERT_TRUE(linktest::ProcessUntil([] { return PANELDATA_GetConnected() == CONNSTATE_CONNECTED; }));

    // 10 s without a frame close the port; the connection ends by itself.
    settle();
    gNow = gNow + 6.0;
    ASSERT_TRUE(linktest::ProcessUntil([] { return PANELDATA_GetConnected() == CONNSTATE_LOST; })) << "state " << PANELDATA_GetConnected() << " link " << SERIALCOMSTHREAD_GetLinkStatus();
    // 6 s plus 5 s makes 11 s since the last frame, past the 10 s that close the port.
    gNow = gNow + 5.0;
    ASSERT_TRUE(linktest::ProcessUntil([] { return !Connection_GetIsConnected(); }));
    EXPECT_EQ(PANELDATA_GetConnected(), CONNSTATE_DISCONNECTED);
    EXPECT_FALSE(COMMANDCTRL_GetIsCreated());
}
