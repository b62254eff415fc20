/*
 * Tests command pacing. Frames queued with COMMANDCTRL_WriteCommandToQueue or WriteAnswerToQueue
 * go out through an injected sender, at most one per COMMANDCTRL_UpdateAndSend call, which the
 * tests treat as one received message. A fake clock and a 2 s acknowledgement timeout make
 * deadlines exact. recordSend logs each sent frame's message id from bytes 3 and 4, and sent() and
 * events() drain that log and the record-transfer event queue, so each check sees only what
 * happened since the last one. A command queued with the acknowledgement flag holds everything
 * behind it until WriteCmdAckMessage brings a matching answer or its resends run out.
 */
#include "link/TxCommandControl.h"

#include "data/TsrError.h"
#include "link/TransferQueues.h"

#include <gtest/gtest.h>

#include <memory>
#include <mutex>
#include <vector>

namespace {

// Seconds on the fake clock; SetUp puts it back to 1000 for every test.
double gNow = 1000.0;
double fakeClock() { return gNow; }

std::mutex gSentMutex;
std::vector<std::uint16_t> gSent;  // message ids, in the order written to the gauge

// Logs the id held little-endian in bytes 3 and 4, skipping frames too short to hold one, and
// always reports a successful send; the log is kept under the same lock that sent() takes to drain
// it.
int recordSend(const std::uint8_t *frame, std::uint16_t length)
{
    std::lock_guard lock(gSentMutex);
    if (frame && length >= 5) gSent.push_back(static_cast<std::uint16_t>(frame[3] | frame[4] << 8));
    return TSR_ERR_NONE;
}

// Builds a frame with 0x02, 0x55, 0x55 and the id at bytes 3 and 4, all other bytes zero from
// make_unique's value-initialisation. A length under 5 leaves out the id so that the queue's
// rejection can be tested.
int queueCommand(std::uint16_t id, bool ack, std::uint16_t length = 9)
{
    auto frame = std::make_unique<std::uint8_t[]>(length);
    frame[0] = 0x02;
    frame[1] = frame[2] = 0x55;
    if (length >= 5) {
        frame[3] = static_cast<std::uint8_t>(id);
        frame[4] = static_cast<std::uint8_t>(id >> 8);
    }
    // An ack flag of 1 makes the pacing wait for an answer to this command before anything else is
    // sent.
    return COMMANDCTRL_WriteCommandToQueue(std::move(frame), length, ack ? 1 : 0);
}

struct Ev {
    std::int32_t type;
    std::uint16_t id;
    bool operator==(const Ev &) const = default;
};

class Pacing : public ::testing::Test {
protected:
    // Clock, timeout and sender are set before Create, and the final sent() clears ids left by an
    // earlier test.
    void SetUp() override
    {
        gNow = 1000.0;
        COMMANDCTRL_SetClock(fakeClock);
        COMMANDCTRL_SetAckTimeout(2.0);
        COMMANDCTRL_SetSender(recordSend);
        ASSERT_EQ(COMMANDCTRL_Create(0), TSR_ERR_NONE);
        ASSERT_EQ(RecXferEventTSQ_Create([] {}), TSR_ERR_NONE);
        sent();
    }
    // Restores the default timeout, sender and clock so later tests get the normal settings.
    void TearDown() override
    {
        COMMANDCTRL_Discard();
        RecXferEventTSQ_Discard();
        COMMANDCTRL_SetSender(nullptr);
        COMMANDCTRL_SetClock(nullptr);
        COMMANDCTRL_SetAckTimeout(COMMANDCTRL_ACK_TIMEOUT_SECONDS);
    }

    static std::vector<std::uint16_t> sent()
    {
        std::lock_guard lock(gSentMutex);
        std::vector<std::uint16_t> out;
        out.swap(gSent);
        return out;
    }
    static std::vector<Ev> events()
    {
        std::vector<Ev> out;
        RecXferEvent e;
        while (RecXferEventTSQ_ReadMessage(&e) == TSR_ERR_NONE) out.push_back({e.eType, e.usMessageId});
        return out;
    }
    // One received message.
    static void step() { COMMANDCTRL_UpdateAndSend(); }
    // A message arriving after the acknowledgement deadline has passed.
    static void stepLate()
    {
        // 2.5 s is past the 2.0 s timeout set in SetUp.
        gNow += 2.5;
        COMMANDCTRL_UpdateAndSend();
    }
};

using Ids = std::vector<std::uint16_t>;

} // namespace

TEST_F(Pacing, OneCommandPerMessageInQueueOrderThenQueueEmptyOnce)
{
    // Commands without the ack flag go out one per step in the order they were queued.
    for (std::uint16_t id : {0x8001, 0x8002, 0x8003}) ASSERT_EQ(queueCommand(id, false), TSR_ERR_NONE);
    for (Ids expected : {Ids{0x8001}, Ids{0x8002}, Ids{0x8003}}) {
        step();
        EXPECT_EQ(sent(), expected);
    }
    EXPECT_TRUE(events().empty());
    step();
    step();
    step();
    EXPECT_TRUE(sent().empty());
    // Three idle steps report an empty queue only once.
    EXPECT_EQ(events(), (std::vector<Ev>{{RECXFER_COMMAND_QUEUE_EMPTY, 0}})) << "reported once";

    // The report comes again once another command has gone.
    queueCommand(0x8004, false);
    step();
    step();
    EXPECT_EQ(sent(), Ids{0x8004});
    EXPECT_EQ(events(), (std::vector<Ev>{{RECXFER_COMMAND_QUEUE_EMPTY, 0}}));
}

TEST_F(Pacing, AcknowledgementLetterDecidesBetweenNextCommandAndDroppingTheQueue)
{
    struct Case {
        std::uint8_t letter;
        bool accepted;
    };
    const Case cases[] = {{'A', true}, {'a', true}, {'E', false}, {'e', false}, {'N', false}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.letter);
        // Create is called again for every case to start with fresh queues and no command waiting.
        ASSERT_EQ(COMMANDCTRL_Create(0), TSR_ERR_NONE);
        events();
        queueCommand(0x8201, true);
        queueCommand(0x8202, false);
        queueCommand(0x8203, false);
        step();
        EXPECT_EQ(sent(), Ids{0x8201});
        step();  // still waiting: nothing else leaves
        EXPECT_TRUE(sent().empty());

        // The middle argument is not used by these checks; only the letter and the matching id
        // matter.
        ASSERT_EQ(COMMANDCTRL_WriteCmdAckMessage(c.letter, 7, 0x8201), TSR_ERR_NONE);
        step();
        EXPECT_TRUE(sent().empty()) << "the answer's step sends nothing";
        EXPECT_EQ(events(), (std::vector<Ev>{{c.accepted ? RECXFER_COMMAND_ACKED : RECXFER_COMMAND_FAILED,
                                              0x8201}}));
        step();
        step();
        step();
        // After acceptance the remaining two commands go one per step and then the empty queue is
        // reported; after a failure both are dropped, yet the empty report still comes.
        EXPECT_EQ(sent(), c.accepted ? (Ids{0x8202, 0x8203}) : Ids{});
        EXPECT_EQ(events(), (std::vector<Ev>{{RECXFER_COMMAND_QUEUE_EMPTY, 0}}));
    }
}

TEST_F(Pacing, AcknowledgementOfAnotherCommandIsDropped)
{
    queueCommand(0x8210, true);
    step();
    sent();
    // An answer for an id that is not waiting is consumed with no event, and the command stays on
    // hold.
    COMMANDCTRL_WriteCmdAckMessage('A', 0, 0x8299);
    step();
    EXPECT_TRUE(sent().empty());
    EXPECT_TRUE(events().empty());
    COMMANDCTRL_WriteCmdAckMessage('A', 0, 0x8210);
    step();
    EXPECT_EQ(events(), (std::vector<Ev>{{RECXFER_COMMAND_ACKED, 0x8210}}));
}

TEST_F(Pacing, UnansweredCommandIsResentThreeTimesThenFails)
{
    // The answer arrives after `resends` resends; -1: never.
    struct Case {
        int resends;
        Ids sends;
        std::vector<Ev> outcome;
    };
    // Trace: the first send comes at the first step, and the second step is before the deadline.
    // Each late step then resends, up to three resends and four sends in all. With -1 the fourth
    // late step sends nothing and reports FAILED. With 0 the answer comes on an ordinary step
    // before any resend.
    const Case cases[] = {
        {0, {0x8220}, {{RECXFER_COMMAND_ACKED, 0x8220}}},
        {1, {0x8220, 0x8220}, {{RECXFER_COMMAND_ACKED, 0x8220}}},
        {3, {0x8220, 0x8220, 0x8220, 0x8220}, {{RECXFER_COMMAND_ACKED, 0x8220}}},
        {-1, {0x8220, 0x8220, 0x8220, 0x8220}, {{RECXFER_COMMAND_FAILED, 0x8220}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.resends);
        ASSERT_EQ(COMMANDCTRL_Create(0), TSR_ERR_NONE);
        events();
        queueCommand(0x8220, true);
        queueCommand(0x8221, false);
        step();
        step();  // before the deadline: no resend
        const int lateSteps = c.resends < 0 ? 4 : c.resends;
        for (int i = 0; i < lateSteps; ++i) stepLate();
        if (c.resends >= 0) {
            COMMANDCTRL_WriteCmdAckMessage('A', 0, 0x8220);
            step();
        }
        EXPECT_EQ(sent(), c.sends);
        EXPECT_EQ(events(), c.outcome);
        step();
        // After an acknowledgement the queued 0x8221 follows on the next step; after a failure it
        // has been dropped.
        EXPECT_EQ(sent(), c.resends < 0 ? Ids{} : Ids{0x8221}) << "a failure drops the queue";
    }
}

TEST_F(Pacing, DiscardForgetsTheCommandInFlightAndEveryQueuedFrame)
{
    queueCommand(0x8230, true);
    queueCommand(0x8231, false);
    step();
    EXPECT_EQ(sent(), Ids{0x8230});

    // The connection ends while 0x8230 waits for its answer; the next one starts clean.
    COMMANDCTRL_Discard();
    EXPECT_FALSE(COMMANDCTRL_GetIsCreated());
    ASSERT_EQ(COMMANDCTRL_Create(0), TSR_ERR_NONE);
    events();
    for (int i = 0; i < 5; ++i) stepLate();
    EXPECT_TRUE(sent().empty()) << "nothing of the old connection is sent to the new gauge";
    EXPECT_EQ(events(), (std::vector<Ev>{{RECXFER_COMMAND_QUEUE_EMPTY, 0}}));
}

TEST_F(Pacing, WritesThatCannotBeQueued)
{
    // A frame of 4 bytes cannot hold the id at bytes 3 and 4.
    EXPECT_EQ(queueCommand(0x8001, false, 4), TSR_ERR_INVALID_ARG) << "too short for a message id";
    EXPECT_EQ(COMMANDCTRL_WriteCommandToQueue(nullptr, 9, 0), TSR_ERR_INVALID_ARG);

    EXPECT_EQ(COMMANDCTRL_WriteCmdAckMessage('A', 0, 1), TSR_ERR_NONE);
    EXPECT_EQ(COMMANDCTRL_WriteCmdAckMessage('A', 0, 2), TSR_ERR_NONE);
    // These answers go to a separate queue that holds two, while the command queue below takes 100
    // frames without refusing any.
    EXPECT_EQ(COMMANDCTRL_WriteCmdAckMessage('A', 0, 3), TSR_ERR_QUEUE_FULL) << "two answers wait at most";

    // The command queue grows: a long upload is queued at once.
    for (int i = 0; i < 100; ++i) ASSERT_EQ(queueCommand(static_cast<std::uint16_t>(0x8100 + i), false), TSR_ERR_NONE);

    COMMANDCTRL_Discard();
    // With the queues gone, writes to either queue report TSR_ERR_QUEUE_FULL.
    EXPECT_EQ(queueCommand(0x8001, false), TSR_ERR_QUEUE_FULL);
    EXPECT_EQ(COMMANDCTRL_WriteCmdAckMessage('A', 0, 1), TSR_ERR_QUEUE_FULL);
    step();  // no queues at all: nothing to send, nothing breaks
    EXPECT_TRUE(sent().empty());
}

// The gauge waits for the answer to the block it has just sent and sends nothing meanwhile: an
// answer queued behind another command would wait for ever, so answers go first, in their order,
// still one frame per received message.
TEST_F(Pacing, AnswersGoBeforeTheCommandsWaiting)
{
    // Same frame layout as queueCommand, but sent through the answer queue, which takes no ack
    // flag.
    auto answer = [](std::uint16_t id) {
        auto frame = std::make_unique<std::uint8_t[]>(9);
        frame[0] = 0x02;
        frame[1] = frame[2] = 0x55;
        frame[3] = static_cast<std::uint8_t>(id);
        frame[4] = static_cast<std::uint8_t>(id >> 8);
        return COMMANDCTRL_WriteAnswerToQueue(std::move(frame), 9);
    };
    ASSERT_EQ(queueCommand(0x8408, false), TSR_ERR_NONE);  // the request for the next file
    ASSERT_EQ(answer(0x8401), TSR_ERR_NONE);               // the answer to a late block
    ASSERT_EQ(queueCommand(0x8409, false), TSR_ERR_NONE);
    ASSERT_EQ(answer(0x8501), TSR_ERR_NONE);
    // Both answers leave first, in their order, then both commands, still one frame per step.
    for (Ids expected : {Ids{0x8401}, Ids{0x8501}, Ids{0x8408}, Ids{0x8409}}) {
        step();
        EXPECT_EQ(sent(), expected);
    }

    // A command waiting for its acknowledgement still holds everything, answers too; when it
    // fails, the answers waiting go with the rest of the queue.
    ASSERT_EQ(queueCommand(0x8230, true), TSR_ERR_NONE);
    step();
    EXPECT_EQ(sent(), Ids{0x8230});
    events();
    // Queued while 0x8230 waits, so this answer is held with 0x8231.
    ASSERT_EQ(answer(0x8401), TSR_ERR_NONE);
    ASSERT_EQ(queueCommand(0x8231, false), TSR_ERR_NONE);
    step();
    EXPECT_TRUE(sent().empty());
    // The 'E' answer fails 0x8230 and drops the waiting answer and 0x8231 together, so the FAILED
    // report is followed by the empty-queue report.
    COMMANDCTRL_WriteCmdAckMessage('E', 1, 0x8230);
    step();
    step();
    EXPECT_TRUE(sent().empty());
    EXPECT_EQ(events(), (std::vector<Ev>{{RECXFER_COMMAND_FAILED, 0x8230}, {RECXFER_COMMAND_QUEUE_EMPTY, 0}}));

    // Like commands, answers of one connection never reach the next.
    ASSERT_EQ(answer(0x8401), TSR_ERR_NONE);
    COMMANDCTRL_Discard();
    // Discard dropped the queued answer, and with no queue the write is refused; the new
    // connection then has nothing to send.
    EXPECT_EQ(answer(0x8401), TSR_ERR_QUEUE_FULL);
    ASSERT_EQ(COMMANDCTRL_Create(0), TSR_ERR_NONE);
    step();
    EXPECT_TRUE(sent().empty());
}
