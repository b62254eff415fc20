// The ZELNOR commands byte for byte (expected frames built with the emulator's codec), which of
// them hold the queue for the gauge's answer, and the delete-all name kept out of single deletes.

#include "link/families/TxMessages_ZELNOR.h"

#include "data/AppSettings.h"
#include "data/TextStrings.h"
#include "data/TsrError.h"
#include "link/RxMessageHandler.h"
#include "link/SendToGauge.h"
#include "link/TxCommandControl.h"
#include "link/families/RegisterFamily_ZELNOR.h"
#include "tests/emulator/EmuFrame.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;

// Every frame handed to captureSend, in send order; sendWithFollower swaps it out, which also
// empties it for the next case.
std::vector<Bytes> gSent;
// SetUp installs this as command control's sender: it copies the length bytes of each frame and
// returns 0, so the queue treats every send as done.
int captureSend(const std::uint8_t *frame, std::uint16_t length)
{
    gSent.emplace_back(frame, frame + length);
    return 0;
}

// Payload of a request that carries only a name: the name in a 30-byte text field of the
// emulator's codec.
Bytes named(const std::string &name) { return emu::Payload().text(name, 30).bytes; }
// Payload of a delete request: the word 0x55AA, then the kind letter ('R' for records and 'T' for
// templates in the cases below), then the name in a 30-byte text field.
Bytes deletion(char kind, const std::string &name)
{
    return emu::Payload().u16(0x55AA).u8(static_cast<std::uint8_t>(kind)).text(name, 30).bytes;
}

// Each test starts with an ORBI gauge selected on port 3 at 115200, the ZELNOR family registered
// and command control sending into gSent; TearDown undoes this and puts the saved settings back.
class ZelnorEncoders : public ::testing::Test {
protected:
    void SetUp() override
    {
        saved = gAppSettings;
        APPSETTINGS_SetConnectionSettings(3, 115200, GAUGE_TYPE_ZEL_ORBI);
        APPSETTINGS_SetGaugeOptions(GAUGE_TYPE_ZEL_ORBI, &gAppSettings.ulGaugeOptions);
        ASSERT_EQ(ZELNOR_RegisterFamily(), TSR_ERR_NONE);
        ASSERT_EQ(COMMANDCTRL_Create(GAUGE_TYPE_ZEL_ORBI), TSR_ERR_NONE);
        COMMANDCTRL_SetSender(captureSend);
        gSent.clear();
    }
    void TearDown() override
    {
        COMMANDCTRL_Discard();
        COMMANDCTRL_SetSender(nullptr);
        // Clears the decoders and encoders of both ZELNOR gauge types, so no later test finds this
        // family still registered.
        for (std::int32_t t : {GAUGE_TYPE_ZEL_ORBI, GAUGE_TYPE_ZEL_QUAT}) {
            RXMSGHANDLER_RegisterDecoder(t, nullptr);
            SENDTOGAUGE_RegisterEncoders(t, nullptr);
        }
        gAppSettings = saved;
    }
    // Queues the command and a list request behind it, then makes two pacing steps: a command
    // that waits for the gauge's answer keeps the second from going.
    static std::vector<Bytes> sendWithFollower(const std::function<int()> &command, int *rc)
    {
        *rc = command();
        TXMESSAGE_ZELNOR_GetBScanFileList();
        // The first step sends the command. No answer is ever written, so the second step sends
        // the follower only when the command does not hold the queue; a refused command queued
        // nothing, and the follower then goes on the first step.
        COMMANDCTRL_UpdateAndSend();
        COMMANDCTRL_UpdateAndSend();
        std::vector<Bytes> out;
        out.swap(gSent);
        // Discarding and recreating command control drops the unsent follower and any wait for an
        // answer, so every case starts from an empty queue.
        COMMANDCTRL_Discard();
        COMMANDCTRL_Create(GAUGE_TYPE_ZEL_ORBI);
        return out;
    }

    AppSettings saved{};
};

// The follower's frame: id 0x820C with two zero bytes, the same frame the B-scan list case
// expects.
const Bytes kFollower = emu::encode(0x820C, {0, 0});

} // namespace

TEST_F(ZelnorEncoders, FramesByteForByteAndWhichWaitForTheAnswer)
{
    // The expected date payload {14, 7, 9, 24, 2, 5} is hour, minute and second, then tm_year 124
    // written as 24, tm_mon 2 as given (zero-based, so March) and day 5.
    std::tm when{};
    when.tm_year = 2024 - 1900;
    when.tm_mon = 2;
    when.tm_mday = 5;
    when.tm_hour = 14;
    when.tm_min = 7;
    when.tm_sec = 9;
    const std::string longName = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";  // 36 characters
    struct Case {
        const char *name;
        std::function<int()> command;
        Bytes frame;
        bool answered;
    };
    // answered marks the commands that hold the queue: deleting records, singly or all, and
    // deleting B-scan files. Template deletes and all requests let the follower go.
    const Case cases[] = {
        {"record list", [] { return SENDTOGAUGE_GetRecordList(); }, emu::encode(0x8212, {0, 0}), false},
        {"record file", [] { return SENDTOGAUGE_GetRecordFile("TANK-7"); }, emu::encode(0x8213, named("TANK-7")), false},
        {"record file, long name", [&] { return TXMESSAGE_ZELNOR_GetRecordFile(longName.c_str()); },
         emu::encode(0x8213, named(longName.substr(0, 30))), false},
        {"B-scan list", [] { return SENDTOGAUGE_GetBScanFileList(); }, kFollower, false},
        {"B-scan file", [] { return SENDTOGAUGE_GetBScanFile("BS-1"); }, emu::encode(0x820D, named("BS-1")), false},
        {"acknowledge", [] { return SENDTOGAUGE_SetMessageAck('A', 0, 0); }, emu::encode(0x8201, {'A', 0, 0}), false},
        {"abort", [] { return SENDTOGAUGE_AbortRecordTransfer(); }, emu::encode(0x8201, {'A', 0, 1}), false},
        {"date and time", [&] { return TXMESSAGE_ZELNOR_SetDateTimeAt(when); }, emu::encode(0x8203, {14, 7, 9, 24, 2, 5}), false},
        {"delete record", [] { return SENDTOGAUGE_DeleteRecord("TANK-7"); }, emu::encode(0x820A, deletion('R', "TANK-7")), true},
        {"delete all records", [] { return SENDTOGAUGE_DeleteAllRecords(); }, emu::encode(0x820A, deletion('R', "delete_all")), true},
        {"delete template", [] { return TXMESSAGE_ZELNOR_DeleteTemplates("T1"); }, emu::encode(0x820A, deletion('T', "T1")), false},
        {"delete all templates", [] { return SENDTOGAUGE_DeleteAllTemplates(); }, emu::encode(0x820A, deletion('T', "delete_all")), false},
        {"delete B-scan file", [] { return SENDTOGAUGE_DeleteBScanFile("BS-1"); }, emu::encode(0x820E, named("BS-1")), true},
        // The menu's Delete all B-Scan Files.
        {"delete all B-scan files", [] { return SENDTOGAUGE_DeleteBScanFile("delete_all"); }, emu::encode(0x820E, named("delete_all")), true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        int rc = -1;
        const std::vector<Bytes> out = sendWithFollower(c.command, &rc);
        EXPECT_EQ(rc, TSR_ERR_NONE);
        ASSERT_FALSE(out.empty());
        EXPECT_EQ(out[0], c.frame);
        // One frame means the command held the queue; two mean the follower went on the second
        // step.
        EXPECT_EQ(out.size(), c.answered ? 1u : 2u);
    }
}

// SENDTOGAUGE_DeleteBScanFile passes the delete_all name through, as in the menu case above, while
// TXMESSAGE_ZELNOR_DeleteBScanFile refuses it here. Records and templates reach delete_all only
// through their own delete-all commands, and a null name is refused too.
TEST_F(ZelnorEncoders, SingleDeletesRefuseTheDeleteAllNameAndSendNothing)
{
    struct Case {
        const char *name;
        std::function<int()> command;
    };
    const Case cases[] = {
        {"record through the command layer", [] { return SENDTOGAUGE_DeleteRecord("delete_all"); }},
        {"record", [] { return TXMESSAGE_ZELNOR_DeleteRecords("delete_all"); }},
        {"template", [] { return TXMESSAGE_ZELNOR_DeleteTemplates("delete_all"); }},
        {"B-scan file", [] { return TXMESSAGE_ZELNOR_DeleteBScanFile("delete_all"); }},
        {"record, no name", [] { return TXMESSAGE_ZELNOR_DeleteRecords(nullptr); }},
        {"B-scan file, no name", [] { return TXMESSAGE_ZELNOR_DeleteBScanFile(nullptr); }},
        {"record file, no name", [] { return TXMESSAGE_ZELNOR_GetRecordFile(nullptr); }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        int rc = -1;
        const std::vector<Bytes> out = sendWithFollower(c.command, &rc);
        EXPECT_NE(rc, TSR_ERR_NONE);
        // Only the follower went out, on the first pacing step, which shows that the refused call
        // queued nothing.
        EXPECT_EQ(out, std::vector<Bytes>{kFollower});
    }
}
