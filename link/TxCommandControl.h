#pragma once
// The command queue of a connection and its pacing. Encoders queue whole frames from any thread;
// the receive-dispatch thread sends at most one per received message, so commands follow the
// gauge's own message stream and nothing is sent while the gauge is silent. A command that needs
// an acknowledgement holds the queue until the gauge answers "A" (or "a"); it is resent up to 3
// times after its deadline, and a refusal or a fourth silence drops every queued command. The
// outcome reaches the open transfer panel as a record-transfer event.

#include <cstdint>
#include <memory>

// Message ids (frame bytes 3 and 4): a command from the PC is 0x8000 | family << 8 | n, a message
// from the gauge family << 8 | n, with n from 1.
enum MessageFamily : std::uint16_t {
    MSGFAMILY_NERIT = 0,
    MSGFAMILY_ZELNOR = 2,
    MSGFAMILY_ZELTA_ZELDRA = 4,  // the connected gauge type tells them apart
    MSGFAMILY_ZELMO = 5,
    MSGFAMILY_ZELPIK = 6,
};
constexpr std::uint16_t MESSAGEID_FROM_PC = 0x8000;
constexpr std::uint16_t MESSAGEID_Gauge(std::uint16_t family, std::uint16_t n)
{
    return static_cast<std::uint16_t>((family << 8) | (n & 0xFF));
}
constexpr std::uint16_t MESSAGEID_Command(std::uint16_t family, std::uint16_t n)
{
    return static_cast<std::uint16_t>(MESSAGEID_FROM_PC | MESSAGEID_Gauge(family, n));
}

// One queued command.
struct CommandEntry {
    std::unique_ptr<std::uint8_t[]> pucFrame;  // one whole frame; owned by the entry
    std::uint16_t usLength = 0;
    std::uint16_t usMessageId = 0;  // copied from frame bytes 3 and 4
    double dDeadline = 0.0;         // clock seconds after which an unanswered command is resent
    std::int32_t lRetries = 0;      // resends made so far
    std::int32_t lAckRequired = 0;  // nonzero: the gauge answers with an acknowledgement
};

// The gauge's answer to a command that needs one.
struct CmdAckMessage {
    std::uint8_t ucResult = 0;      // 'A' accepted (either case), anything else refused
    std::uint16_t usErrorCode = 0;  // the gauge's error code
    std::uint16_t usMessageId = 0;  // the command answered
};

constexpr std::size_t COMMANDCTRL_QUEUE_ITEMS = 32;  // grows beyond
constexpr std::size_t COMMANDCTRL_ACKQUEUE_ITEMS = 2;
constexpr std::int32_t COMMANDCTRL_MAX_RESENDS = 3;
// The deadline is only looked at when a message arrives, so the real wait is at least one
// message interval longer.
constexpr double COMMANDCTRL_ACK_TIMEOUT_SECONDS = 2.0;
// The shortest frame (start, sync, id, length, CRC): anything shorter has no message id.
constexpr std::uint16_t COMMANDCTRL_MIN_FRAME = 9;

// Creates the command, answer and acknowledgement queues (replacing, and emptying, any left): 0, or
// TSR_ERR_QUEUE_CREATE.
int COMMANDCTRL_Create(std::int32_t gaugeType);
// Discards the queues with every frame in them, and the command in flight, so nothing of one
// connection is ever sent on the next.
int COMMANDCTRL_Discard();
// True while the command queue exists (a connection is up).
bool COMMANDCTRL_GetIsCreated();
// From any thread: 0; TSR_ERR_QUEUE_FULL when the queue is missing or the write fails;
// TSR_ERR_INVALID_ARG for a frame too short to carry a message id. The frame is freed on failure.
int COMMANDCTRL_WriteCommandToQueue(std::unique_ptr<std::uint8_t[]> frame, std::uint16_t length,
                                    std::int32_t ackRequired);
// An answer to a message the gauge has just sent and waits on (a file data block): queued like a
// command that needs no acknowledgement, but sent before every command still waiting. Otherwise
// an answer queued behind another command would wait for a message the gauge never sends, as it
// sends nothing more until it is answered.
int COMMANDCTRL_WriteAnswerToQueue(std::unique_ptr<std::uint8_t[]> frame, std::uint16_t length);
// From the decoders: 0, or TSR_ERR_QUEUE_FULL when the queue is missing or full (the command then
// runs into its deadline).
int COMMANDCTRL_WriteCmdAckMessage(std::uint8_t result, std::uint16_t errorCode,
                                   std::uint16_t messageId);
// One pacing step, after each received message (receive-dispatch thread). Returns 0.
int COMMANDCTRL_UpdateAndSend();

// For tests: the clock (seconds) the deadlines use (nullptr: the steady clock), the
// acknowledgement time-out, and what writes a frame to the gauge (nullptr: the serial thread's
// SERIALCOMSTHREAD_SendCommand). Set them while no connection runs.
void COMMANDCTRL_SetClock(double (*clock)());
void COMMANDCTRL_SetAckTimeout(double seconds);
void COMMANDCTRL_SetSender(int (*send)(const std::uint8_t *frame, std::uint16_t length));

// Held while one caller queues the messages of one upload (a template's header and blocks): the
// pacing waits meanwhile, so a refusal of the first message, which drops everything queued
// behind it, cannot come before the rest is queued and leave the tail to go out alone.
class COMMANDCTRL_Group {
public:
    COMMANDCTRL_Group();
    ~COMMANDCTRL_Group();
    COMMANDCTRL_Group(const COMMANDCTRL_Group &) = delete;
    COMMANDCTRL_Group &operator=(const COMMANDCTRL_Group &) = delete;
};
