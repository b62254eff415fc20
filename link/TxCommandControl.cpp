#include "link/TxCommandControl.h"

#include "data/AppLog.h"
#include "data/TsrError.h"
#include "link/LinkQueue.h"
#include "link/SerialComsThread.h"
#include "link/TransferQueues.h"
#include "platform/DebugOut.h"

#include <atomic>
#include <cctype>
#include <chrono>
#include <mutex>
#include <optional>

using platform::PLATFORM_DebugPrintf;

namespace {

linkq::LinkQueue<CommandEntry> gCommandQueue;
// Answers to what the gauge has just sent (a file data block): the gauge sends nothing more until
// it has its answer, so an answer goes out at the next step, before the commands waiting.
linkq::LinkQueue<CommandEntry> gAnswerQueue;
linkq::LinkQueue<CmdAckMessage> gAckQueue;

// The pacing state. The receive-dispatch thread alone paces; the lock keeps a tear-down (main
// thread) from freeing the command in flight under it.
std::mutex gPacingMutex;
CommandEntry gInFlight;
bool gQueueEmptyReported = false;

std::atomic<double (*)()> gClock{nullptr};
std::atomic<double> gAckTimeout{COMMANDCTRL_ACK_TIMEOUT_SECONDS};
std::atomic<int (*)(const std::uint8_t *, std::uint16_t)> gSender{nullptr};

double now()
{
    if (auto clock = gClock.load()) return clock();
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

void writeCommandEvent(std::int32_t type, std::uint16_t messageId)
{
    RecXferEvent ev;
    ev.eType = type;
    ev.usMessageId = messageId;
    RecXferEventTSQ_WriteMessage(&ev);  // lost when no transfer panel is open
}

void send(CommandEntry &cmd)
{
    // The clock starts before the write: an answer can come back before the write returns.
    cmd.dDeadline = now() + gAckTimeout.load();
    auto sender = gSender.load();
    (sender ? sender : SERIALCOMSTHREAD_SendCommand)(cmd.pucFrame.get(), cmd.usLength);
}

// A refused or unanswered command: what was queued behind it was meant to follow it (the rest
// of a template, a list), so it all goes.
void failInFlight(const char *why)
{
    std::size_t dropped = 0;
    if (auto q = gCommandQueue.get()) dropped = q->flush();
    if (auto q = gAnswerQueue.get()) dropped += q->flush();
    LogPrintf("Command %04X to Gauge failed (%s); %zu queued commands dropped",
              gInFlight.usMessageId, why, dropped);
    writeCommandEvent(RECXFER_COMMAND_FAILED, gInFlight.usMessageId);
    gInFlight = CommandEntry{};
}

} // namespace

int COMMANDCTRL_Create(std::int32_t /*gaugeType*/)
{
    COMMANDCTRL_Discard();
    if (gCommandQueue.create(COMMANDCTRL_QUEUE_ITEMS, platform::TSQBehaviour::Growing) !=
            TSR_ERR_NONE ||
        gAnswerQueue.create(COMMANDCTRL_QUEUE_ITEMS, platform::TSQBehaviour::Growing) != TSR_ERR_NONE ||
        gAckQueue.create(COMMANDCTRL_ACKQUEUE_ITEMS, platform::TSQBehaviour::Fixed) !=
            TSR_ERR_NONE) {
        COMMANDCTRL_Discard();
        return TSR_ERR_QUEUE_CREATE;
    }
    return TSR_ERR_NONE;
}

int COMMANDCTRL_Discard()
{
    {
        std::lock_guard lock(gPacingMutex);
        gInFlight = CommandEntry{};
        gQueueEmptyReported = false;
    }
    gCommandQueue.discard();
    gAnswerQueue.discard();
    gAckQueue.discard();
    return TSR_ERR_NONE;
}

bool COMMANDCTRL_GetIsCreated() { return gCommandQueue.exists(); }

namespace {

int writeToQueue(linkq::LinkQueue<CommandEntry> &queue, std::unique_ptr<std::uint8_t[]> frame, std::uint16_t length,
                 std::int32_t ackRequired, const char *caller)
{
    if (!frame || length < COMMANDCTRL_MIN_FRAME) {
        PLATFORM_DebugPrintf("%s Bad Frame (%u bytes)\r\n", caller, length);
        return TSR_ERR_INVALID_ARG;
    }
    auto q = queue.get();
    if (!q) {
        PLATFORM_DebugPrintf("%s No Queue\r\n", caller);
        return TSR_ERR_QUEUE_FULL;
    }
    CommandEntry cmd;
    cmd.usMessageId = static_cast<std::uint16_t>(frame[3] | (frame[4] << 8));
    cmd.pucFrame = std::move(frame);
    cmd.usLength = length;
    cmd.lAckRequired = ackRequired;
    if (!q->write(std::move(cmd))) {
        PLATFORM_DebugPrintf("%s Queue Full\r\n", caller);
        return TSR_ERR_QUEUE_FULL;
    }
    return TSR_ERR_NONE;
}

} // namespace

int COMMANDCTRL_WriteCommandToQueue(std::unique_ptr<std::uint8_t[]> frame, std::uint16_t length,
                                    std::int32_t ackRequired)
{
    return writeToQueue(gCommandQueue, std::move(frame), length, ackRequired, "COMMANDCTRL_WriteCommandToQueue");
}

int COMMANDCTRL_WriteAnswerToQueue(std::unique_ptr<std::uint8_t[]> frame, std::uint16_t length)
{
    return writeToQueue(gAnswerQueue, std::move(frame), length, 0, "COMMANDCTRL_WriteAnswerToQueue");
}

int COMMANDCTRL_WriteCmdAckMessage(std::uint8_t result, std::uint16_t errorCode,
                                   std::uint16_t messageId)
{
    auto q = gAckQueue.get();
    if (!q || !q->write(CmdAckMessage{result, errorCode, messageId})) {
        PLATFORM_DebugPrintf("COMMANDCTRL_WriteCmdAckMessage Queue Full\r\n");
        return TSR_ERR_QUEUE_FULL;
    }
    return TSR_ERR_NONE;
}

int COMMANDCTRL_UpdateAndSend()
{
    std::lock_guard lock(gPacingMutex);
    std::optional<CmdAckMessage> ack;
    if (auto q = gAckQueue.get()) {
        CmdAckMessage a;
        if (q->tryRead(a)) ack = a;
    }

    if (gInFlight.pucFrame && gInFlight.lAckRequired) {
        // Nothing else goes out until this command is answered; an answer to another command
        // is dropped.
        if (ack && ack->usMessageId == gInFlight.usMessageId) {
            if (std::toupper(ack->ucResult) == 'A') {
                writeCommandEvent(RECXFER_COMMAND_ACKED, gInFlight.usMessageId);
                gInFlight = CommandEntry{};
            } else {
                failInFlight("refused");
            }
        } else if (now() > gInFlight.dDeadline) {
            if (gInFlight.lRetries < COMMANDCTRL_MAX_RESENDS) {
                ++gInFlight.lRetries;
                send(gInFlight);
            } else {
                failInFlight("no answer");
            }
        }
        return TSR_ERR_NONE;
    }

    gInFlight = CommandEntry{};  // sent at the previous step, needs no answer
    CommandEntry next;
    auto answers = gAnswerQueue.get();
    auto q = gCommandQueue.get();
    if ((answers && answers->tryRead(next)) || (q && q->tryRead(next))) {
        gInFlight = std::move(next);
        gInFlight.lRetries = 0;
        gQueueEmptyReported = false;
        send(gInFlight);
    } else if (!gQueueEmptyReported) {
        gQueueEmptyReported = true;
        writeCommandEvent(RECXFER_COMMAND_QUEUE_EMPTY, 0);
    }
    return TSR_ERR_NONE;
}

COMMANDCTRL_Group::COMMANDCTRL_Group() { gPacingMutex.lock(); }
COMMANDCTRL_Group::~COMMANDCTRL_Group() { gPacingMutex.unlock(); }

void COMMANDCTRL_SetClock(double (*clock)()) { gClock = clock; }

void COMMANDCTRL_SetAckTimeout(double seconds)
{
    gAckTimeout = seconds > 0.0 ? seconds : COMMANDCTRL_ACK_TIMEOUT_SECONDS;
}

void COMMANDCTRL_SetSender(int (*send)(const std::uint8_t *frame, std::uint16_t length))
{
    gSender = send;
}
