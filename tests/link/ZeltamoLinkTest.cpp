// The block file transfer and the ZELTA / ZELMO decoders and encoders fed with byte vectors:
// blocks stored, refused and acknowledged; files written and paced; statuses and file lists.

#include "link/TessaraFTC.h"

#include "data/AppLog.h"
#include "data/AppSettings.h"
#include "data/TextStrings.h"
#include "data/TsrError.h"
#include "link/ConnectionQueues.h"
#include "link/PanelData.h"
#include "link/RxMessageHandler.h"
#include "link/SendToGauge.h"
#include "link/TransferQueues.h"
#include "link/TxCommandControl.h"
#include "link/families/RegisterFamily_ZELTAMO.h"
#include "link/families/TxMessages_ZELTAMO.h"
#include "link/families/UIMessageHandler_ZELTAMO.h"
#include "link/families/convert_ZELTAMO.h"
#include "platform/CalTime.h"
#include "tests/emulator/EmuFrame.h"
#include "tests/link/LinkTestUtil.h"
#include "tests/support/TestMain.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <functional>
#include <thread>
#include <mutex>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;

std::mutex gSentMutex;
std::vector<Bytes> gSent;
int captureSend(const std::uint8_t *frame, std::uint16_t length)
{
    std::lock_guard lock(gSentMutex);
    gSent.emplace_back(frame, frame + length);
    return 0;
}

std::uint32_t u32(const Bytes &b, std::size_t at)
{
    return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | static_cast<std::uint32_t>(b[at + 3]) << 24;
}
std::uint16_t idOf(const Bytes &b) { return static_cast<std::uint16_t>(b[3] | b[4] << 8); }

struct Ack {
    std::uint32_t id, count, offset;
    std::uint8_t status, code;
    bool operator==(const Ack &) const = default;
};
std::ostream &operator<<(std::ostream &os, const Ack &a)
{
    return os << "{" << a.id << "," << a.count << "," << a.offset << "," << int(a.status) << "," << int(a.code) << "}";
}

Bytes content(std::size_t n)
{
    Bytes b(n);
    for (std::size_t i = 0; i < n; ++i) b[i] = static_cast<std::uint8_t>(i * 7 + 3);
    return b;
}

// A file data block from the gauge; `name` is written in full up to the field's width.
Bytes block(bool zelta, std::uint32_t id, const std::string &name, std::uint32_t size, const Bytes &data,
            std::uint32_t offset, std::uint32_t claimedCount = 0xFFFFFFFF)
{
    const std::size_t width = zelta ? 65 : 23;
    emu::Payload p;
    p.u32(id).u8(2).text(name, width).u32(size);
    p.u32(claimedCount == 0xFFFFFFFF ? static_cast<std::uint32_t>(data.size()) : claimedCount).u32(offset);
    p.raw(data);
    p.bytes.resize(2048 - 9, 0);
    return emu::encode(zelta ? 0x0403 : 0x0503, p.bytes);
}

class ZeltamoLink : public ::testing::Test {
protected:
    void SetUp() override
    {
        saved = gAppSettings;
        ASSERT_EQ(APPSETTINGS_Init(), 0);
        APPSETTINGS_SetConnectionSettings(3, 115200, GAUGE_TYPE_ZELTA);
        APPSETTINGS_SetGaugeOptions(GAUGE_TYPE_ZELTA, &gAppSettings.ulGaugeOptions);
        ASSERT_EQ(ZELTAMO_RegisterFamilies(), TSR_ERR_NONE);
        ASSERT_EQ(COMMANDCTRL_Create(GAUGE_TYPE_ZELTA), TSR_ERR_NONE);
        COMMANDCTRL_SetSender(captureSend);
        ASSERT_EQ(UIUpdateTSQ_Create(), TSR_ERR_NONE);
        ASSERT_EQ(RecXferEventTSQ_Create([] {}), TSR_ERR_NONE);
        ASSERT_EQ(FileListTransferTSQ_Create({}), TSR_ERR_NONE);
        TESSARAFTC_Reset();
        RXMSGHANDLER_RecordTransfer_Start();
        RXMSGHANDLER_RecordTransfer_Ended();
        sent();
        events();
    }
    void TearDown() override
    {
        TESSARAFTC_Reset();
        FileListTransferTSQ_Discard();
        RecXferEventTSQ_Discard();
        UIUpdateTSQ_Discard();
        linktest::ProcessPending();
        COMMANDCTRL_Discard();
        COMMANDCTRL_SetSender(nullptr);
        for (std::int32_t t : {GAUGE_TYPE_ZELTA, GAUGE_TYPE_ZELMO}) {
            RXMSGHANDLER_RegisterDecoder(t, nullptr);
            SENDTOGAUGE_RegisterEncoders(t, nullptr);
        }
        gAppSettings = saved;
    }

    void feed(bool zelta, const Bytes &bytes)
    {
        RxMessage m;
        m.pucFrame = std::make_unique<std::uint8_t[]>(bytes.size());
        std::memcpy(m.pucFrame.get(), bytes.data(), bytes.size());
        m.lLength = static_cast<std::int32_t>(bytes.size());
        m.lSequence = sequence++;
        if (zelta)
            UIMH_ZELTA_ProcessRxMessage(&m, GAUGE_TYPE_ZELTA);
        else
            UIMH_ZELMO_ProcessRxMessage(&m, GAUGE_TYPE_ZELMO);
    }
    static std::vector<Bytes> sent()
    {
        for (int i = 0; i < 256; ++i) {
            std::size_t before;
            {
                std::lock_guard lock(gSentMutex);
                before = gSent.size();
            }
            COMMANDCTRL_UpdateAndSend();
            std::lock_guard lock(gSentMutex);
            if (gSent.size() == before) break;
        }
        std::lock_guard lock(gSentMutex);
        std::vector<Bytes> out;
        out.swap(gSent);
        return out;
    }
    static std::vector<Ack> acks()
    {
        std::vector<Ack> out;
        for (const Bytes &f : sent()) {
            if (idOf(f) != 0x8401 && idOf(f) != 0x8501) continue;
            out.push_back({u32(f, 7), u32(f, 11), u32(f, 15), f[19], f[20]});
        }
        return out;
    }
    static std::vector<RecXferEvent> events()
    {
        std::vector<RecXferEvent> out;
        RecXferEvent e;
        while (RecXferEventTSQ_ReadMessage(&e) == TSR_ERR_NONE)
            if (e.eType != RECXFER_COMMAND_QUEUE_EMPTY) out.push_back(e);
        return out;
    }
    static std::vector<std::int32_t> eventTypes()
    {
        std::vector<std::int32_t> out;
        for (const RecXferEvent &e : events()) out.push_back(e.eType);
        return out;
    }
    static std::string appData(const std::string &name) { return std::string(APPSETTINGS_GetLocalAppDataPath()) + "/" + name; }
    static std::string Log() { return testsupport::ReadFile(APPLOG_GetFilenameIncPath()); }
    // The program asks the gauge for a file, as the transfer panels do.
    static void request(bool zelta, const std::string &name)
    {
        ASSERT_EQ(zelta ? TXMESSAGE_ZELTA_FileRead(name.c_str(), 2) : TXMESSAGE_ZELMO_ReadFile(name.c_str(), 2),
                  TSR_ERR_NONE)
            << name;
        sent();
    }

    std::int32_t sequence = 0;
    AppSettings saved{};
};

// --- reading a file -----------------------------------------------------------------------------

TEST_F(ZeltamoLink, FilesArriveWholeInAsManyBlocksAsTheirSizeNeeds)
{
    struct Case {
        bool zelta;
        std::size_t size;
        std::vector<std::uint32_t> counts;
    };
    for (const Case &c : {Case{true, 1957, {1957}}, Case{true, 1958, {1957, 1}}, Case{false, 5000, {1957, 1957, 1086}}}) {
        SCOPED_TRACE(c.size);
        const Bytes data = content(c.size);
        const std::string name = c.zelta ? "LINE-07.dld" : "L7.dlr";
        std::filesystem::remove(appData(name));
        RXMSGHANDLER_RecordTransfer_Start();
        request(c.zelta, name);
        std::uint32_t offset = 0;
        std::vector<Ack> expected;
        for (std::uint32_t n : c.counts) {
            feed(c.zelta, block(c.zelta, 41, name, static_cast<std::uint32_t>(c.size),
                                Bytes(data.begin() + offset, data.begin() + offset + n), offset));
            expected.push_back({41, n, offset, 2, 0});
            offset += n;
        }
        EXPECT_EQ(acks(), expected);
        EXPECT_EQ(testsupport::ReadFile(appData(name)), std::string(data.begin(), data.end()));
        EXPECT_FALSE(std::filesystem::exists(appData("_rxtemp.dat")));
        EXPECT_EQ(TESSARAFTC_GetIsFileTransferComplete(), 1);
        EXPECT_EQ(TESSARAFTC_GetIsReady(), 1);
        EXPECT_EQ(TESSARAFTC_GetIsReadRequested(), 0);
        // Header, per-block percents, then 100 and the end: once, so a later status ends nothing.
        const std::vector<std::int32_t> types = eventTypes();
        ASSERT_GE(types.size(), 3u);
        EXPECT_EQ(types.front(), RECXFER_ADDED_HEADER);
        EXPECT_EQ(types.back(), RECXFER_ENDED);
        RXMSGHANDLER_CheckForEndOfRecordTransfer();
        EXPECT_TRUE(eventTypes().empty());
    }
}

TEST_F(ZeltamoLink, BlocksThatDoNotFitTheOpenReadAreRefusedAndResetIt)
{
    const Bytes data = content(3000);
    const Bytes first(data.begin(), data.begin() + 1957);
    const Bytes rest(data.begin() + 1957, data.end());
    struct Case {
        const char *what;
        bool requested;  // A.dld was asked for
        std::vector<Bytes> blocks;
        std::vector<Ack> acks;
        bool ended = true;  // the file ends in the transfer counters (the panel moves on)
    };
    const std::vector<Case> cases = {
        // The first block of the file asked for cannot start it: refused, and the file ends.
        {"first block not at 0", true, {block(true, 5, "A.dld", 3000, rest, 1957)}, {{5, 1043, 1957, 1, 1}}},
        // A leftover of an ended read: it must not end the file requested next.
        {"block of no file asked for", false, {block(true, 5, "A.dld", 3000, rest, 1957)}, {{5, 1043, 1957, 1, 1}}, false},
        {"duplicate of the stored block", true,
         {block(true, 5, "A.dld", 3000, first, 0), block(true, 5, "A.dld", 3000, first, 0)},
         {{5, 1957, 0, 2, 0}, {5, 1957, 0, 1, 1}}},
        {"other file id", true,
         {block(true, 5, "A.dld", 3000, first, 0), block(true, 6, "A.dld", 3000, rest, 1957)},
         {{5, 1957, 0, 2, 0}, {6, 1043, 1957, 1, 1}}},
        {"other size", true,
         {block(true, 5, "A.dld", 3000, first, 0), block(true, 5, "A.dld", 3001, rest, 1957)},
         {{5, 1957, 0, 2, 0}, {5, 1043, 1957, 1, 1}}},
        {"count beyond the frame", true, {block(true, 5, "A.dld", 3000, first, 0, 2000)}, {{5, 2000, 0, 1, 1}}},
        {"size 0 opens nothing", true, {block(true, 5, "A.dld", 0, {}, 0)}, {{5, 0, 0, 0, 2}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        TESSARAFTC_Reset();
        RXMSGHANDLER_RecordTransfer_Start();
        // A copy left by an earlier transfer must not pass for the file that did not arrive.
        if (c.requested) testsupport::WriteFile(appData("A.dld"), "an older copy");
        if (c.requested) request(true, "A.dld");
        for (const Bytes &b : c.blocks) feed(true, b);
        EXPECT_EQ(acks(), c.acks);
        EXPECT_FALSE(std::filesystem::exists(appData("A.dld")));
        EXPECT_EQ(TESSARAFTC_GetIsReady(), 1);
        EXPECT_EQ(TESSARAFTC_GetIsFileTransferComplete(), 0);
        const std::vector<std::int32_t> types = eventTypes();
        if (c.ended) {
            ASSERT_FALSE(types.empty());
            EXPECT_EQ(types.back(), RECXFER_ENDED);  // the panel moves on instead of waiting
        } else {
            EXPECT_TRUE(types.empty());
        }
        // Once the file has ended, what else comes of it opens nothing and ends nothing.
        EXPECT_EQ(TESSARAFTC_GetIsReadRequested(), 0);
        feed(true, block(true, 5, "A.dld", 3000, first, 0));
        EXPECT_EQ(acks(), (std::vector<Ack>{{5, 1957, 0, 1, 1}}));
        EXPECT_EQ(TESSARAFTC_GetIsReady(), 1);
        EXPECT_TRUE(eventTypes().empty());
    }
}

// Whatever ends a transfer (a new request, an abort, the panel's watchdog, a closed connection)
// ends the read: blocks of the old file that come later are refused without opening a read or
// ending anything, and the next file asked for arrives whole from its first block on.
TEST_F(ZeltamoLink, AnEndedTransferLeavesNoReadForTheNextOne)
{
    struct Case {
        const char *what;
        bool zelta;
        bool blockFirst;              // a block of the file arrived before the end
        std::function<void()> end;
    };
    const std::vector<Case> cases = {
        {"ZELTA abort", true, true, [] { TXMESSAGE_ZELTA_AbortRecordTransfer(); }},
        {"ZELTA abort just after the request", true, false, [] { TXMESSAGE_ZELTA_AbortRecordTransfer(); }},
        {"ZELMO abort", false, true, [] { ASSERT_EQ(TXMESSAGE_ZELMO_AbortRecordTransfer(), TSR_ERR_NONE); }},
        {"ZELMO abort just after the request", false, false, [] { TXMESSAGE_ZELMO_AbortRecordTransfer(); }},
        {"connection closed", true, true, [] { TESSARAFTC_ConnectionClosed(); }},
        {"connection closed just after the request", false, false, [] { TESSARAFTC_ConnectionClosed(); }},
        {"another file asked for", true, true, [] { request(true, "NEXT.dld"); }},
    };
    const Bytes data = content(4836);
    const auto part = [&](std::uint32_t from, std::uint32_t n) { return Bytes(data.begin() + from, data.begin() + from + n); };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const std::string name = c.zelta ? "OLD.dld" : "OLD.dlr";
        const std::string next = c.zelta ? "NEXT.dld" : "NEXT.dlr";
        TESSARAFTC_Reset();
        RXMSGHANDLER_RecordTransfer_Start();
        request(c.zelta, name);
        if (c.blockFirst) feed(c.zelta, block(c.zelta, 7, name, 4836, part(0, 300), 0));
        acks();
        eventTypes();
        c.end();
        sent();
        EXPECT_EQ(TESSARAFTC_GetIsReady(), 1);
        // What the gauge still sends of the old file.
        feed(c.zelta, block(c.zelta, 7, name, 4836, part(0, 300), 0));
        feed(c.zelta, block(c.zelta, 7, name, 4836, part(300, 300), 300));
        EXPECT_EQ(acks(), (std::vector<Ack>{{7, 300, 0, 1, 1}, {7, 300, 300, 1, 1}}));
        EXPECT_EQ(TESSARAFTC_GetIsReady(), 1);
        EXPECT_TRUE(eventTypes().empty());
        EXPECT_FALSE(std::filesystem::exists(appData(name)));

        // The next transfer: its first file arrives whole.
        RXMSGHANDLER_RecordTransfer_Start();
        if (!TESSARAFTC_GetIsReadRequested()) request(c.zelta, next);
        std::filesystem::remove(appData(next));
        feed(c.zelta, block(c.zelta, 8, next, 2000, part(0, 1957), 0));
        feed(c.zelta, block(c.zelta, 8, next, 2000, part(1957, 43), 1957));
        EXPECT_EQ(acks(), (std::vector<Ack>{{8, 1957, 0, 2, 0}, {8, 43, 1957, 2, 0}}));
        EXPECT_EQ(testsupport::ReadFile(appData(next)), std::string(data.begin(), data.begin() + 2000));
        const std::vector<std::int32_t> types = eventTypes();
        ASSERT_FALSE(types.empty());
        EXPECT_EQ(types.front(), RECXFER_ADDED_HEADER);
        EXPECT_EQ(types.back(), RECXFER_ENDED);
        std::filesystem::remove(appData(next));
    }
    // The ZELMO message set has no abort: nothing goes to that gauge.
    request(false, "OLD.dlr");
    TXMESSAGE_ZELMO_AbortRecordTransfer();
    EXPECT_TRUE(sent().empty());
}

TEST_F(ZeltamoLink, ZelmoNameFillingItsFieldEndsAtTheFieldsEnd)
{
    const std::string name = "ABCDEFGHIJKLMNOPQRS.dlr";  // 23 characters, no zero
    ASSERT_EQ(name.size(), 23u);
    std::filesystem::remove(appData(name));
    request(false, name);
    feed(false, block(false, 9, name, 10, content(10), 0));
    EXPECT_EQ(acks(), (std::vector<Ack>{{9, 10, 0, 2, 0}}));
    EXPECT_TRUE(std::filesystem::exists(appData(name)));
}

// A gauge's block names a file; the program writes only the file it asked for, under the name it
// asked for, in its data folder. A block of any other name is refused as blocks that fit nothing
// are ({1, 1}), opens no read, touches none of the program's files and is named in the log; as
// the gauge's answer to the request, it ends the file asked for, so the transfer goes on with
// the next.
TEST_F(ZeltamoLink, BlocksOfFilesNotAskedForTouchNothingOfTheProgram)
{
    // The program's own files and folders, with contents to compare.
    const std::vector<std::string> own = {"appdata.dat",   "materiallist.dat",   "commentlist.dat",
                                          "tessara.lock",  "material_table.txt", "material_list.txt",
                                          "dlcomments.txt", "_rxtemp.dat",       "test.tmp",
                                          "Templates/Tank.dat", "Records/keep.dat"};
    std::filesystem::create_directories(appData("Templates"));
    std::filesystem::create_directories(appData("Records"));
    for (const std::string &f : own) testsupport::WriteFile(appData(f), "the program's own " + f);
    LogPrintf("log before the hostile blocks");
    const std::string logBefore = Log();
    const auto listing = [this] {
        std::vector<std::string> names;
        for (const auto &e : std::filesystem::recursive_directory_iterator(APPSETTINGS_GetLocalAppDataPath()))
            if (e.path().filename() != "logfile.txt") names.push_back(e.path().string());
        std::sort(names.begin(), names.end());
        return names;
    };
    // (An older copy of the file asked for goes when it is asked for again.)
    for (const char *f : {"LINE-07.dld", "LINE-07.dlr"}) std::filesystem::remove(appData(f));
    const std::vector<std::string> before = listing();

    const std::vector<std::string> hostile = {
        "appdata.dat", "materiallist.dat", "commentlist.dat", "logfile.txt", "tessara.lock", "material_table.txt",
        "material_list.txt", "dlcomments.txt", "_rxtemp.dat", "Templates", "Records", "Records/keep.dat",
        "../x", "a/b", "C:\\x", "", ".", "..", std::string(65, 'L'), "OTHER.dld", "LINE-07.dat", "LINE-07.dld.dat",
        "LINE-07\n.dld",
    };
    for (const bool zelta : {true, false}) {
        const std::string asked = zelta ? "LINE-07.dld" : "LINE-07.dlr";
        for (const std::string &name : hostile) {
            SCOPED_TRACE((zelta ? "ZELTA " : "ZELMO ") + name);
            RXMSGHANDLER_RecordTransfer_Start();
            request(zelta, asked);
            const Bytes data(40, 0xEE);
            feed(zelta, block(zelta, 21, name, 40, data, 0));
            EXPECT_EQ(acks(), (std::vector<Ack>{{21, 40, 0, 1, 1}}));
            EXPECT_EQ(TESSARAFTC_GetIsReady(), 1);
            EXPECT_EQ(TESSARAFTC_GetIsReadRequested(), 0);
            EXPECT_EQ(eventTypes(), std::vector<int>{RECXFER_ENDED});
            EXPECT_EQ(TESSARAFTC_GetIsFileTransferComplete(), 0) << "the file asked for did not arrive";
        }
    }
    EXPECT_EQ(listing(), before);
    for (const std::string &f : own) EXPECT_EQ(testsupport::ReadFile(appData(f)), "the program's own " + f) << f;
    const std::string log = Log();
    EXPECT_EQ(log.rfind(logBefore, 0), 0u);  // the log only grew
    for (const char *line : {"ZELTA file data block of [appdata.dat] at 0 refused: not the file asked for",
                             "ZELMO file data block of [materiallist.dat] at 0 refused: not the file asked for",
                             "ZELTA file data block of [../x] at 0 refused", "ZELTA file data block of [] at 0 refused",
                             "ZELTA file data block of [LINE-07?.dld] at 0 refused"})
        EXPECT_NE(log.find(line), std::string::npos) << line;

    // Asked for once more, the file arrives under its name; a late block of the file asked for
    // before it, or the rest of another file, does not end it.
    for (const bool zelta : {true, false}) {
        const std::string asked = zelta ? "LINE-07.dld" : "LINE-07.dlr";
        const std::string before = zelta ? "LINE-06.dld" : "LINE-06.dlr";
        RXMSGHANDLER_RecordTransfer_Start();
        request(zelta, before);
        request(zelta, asked);
        feed(zelta, block(zelta, 22, before, 10, content(10), 0));
        feed(zelta, block(zelta, 22, "NOT-ASKED.dld", 10, content(10), 1957));
        EXPECT_EQ(TESSARAFTC_GetIsReadRequested(), 1);
        feed(zelta, block(zelta, 22, asked, 10, content(10), 0));
        EXPECT_EQ(acks(), (std::vector<Ack>{{22, 10, 0, 1, 1}, {22, 10, 1957, 1, 1}, {22, 10, 0, 2, 0}}));
        eventTypes();
        const Bytes got = content(10);
        EXPECT_EQ(testsupport::ReadFile(appData(asked)), std::string(got.begin(), got.end()));
        std::filesystem::remove(appData(asked));
    }

    // A folder the gauge puts in front of the name asked for is dropped: the copy stays in the
    // data folder.
    request(true, "escape.dld");
    feed(true, block(true, 3, "../../escape.dld", 4, content(4), 0));
    EXPECT_EQ(acks(), (std::vector<Ack>{{3, 4, 0, 2, 0}}));
    EXPECT_FALSE(std::filesystem::exists(appData("../../escape.dld")));
    EXPECT_TRUE(std::filesystem::exists(appData("escape.dld")));
}

// While a read is open, a block of another file (one asked for earlier, or one never asked for)
// is refused and the read goes on; with no read open, a late block of an earlier file leaves the
// file asked for awaited, and a block of an unknown file answers (and ends) the request.
TEST_F(ZeltamoLink, BlocksOfOtherFilesLeaveTheFileBeingReadAlone)
{
    const Bytes data = content(2500);
    const Bytes first(data.begin(), data.begin() + 1957);
    const Bytes rest(data.begin() + 1957, data.end());
    // C: the file asked for now, in two blocks; E: asked for before it; U: never asked for.
    enum Step { C0, C1, E0, E1, U0, U1 };
    const auto blockOf = [&](bool zelta, Step s) {
        const std::string ext = zelta ? ".dld" : ".dlr";
        switch (s) {
        case C0: return block(zelta, 31, "CUR" + ext, 2500, first, 0);
        case C1: return block(zelta, 31, "CUR" + ext, 2500, rest, 1957);
        case E0: return block(zelta, 30, "EARLIER" + ext, 2500, first, 0);
        case E1: return block(zelta, 30, "EARLIER" + ext, 2500, rest, 1957);
        case U0: return block(zelta, 29, "UNKNOWN" + ext, 2500, first, 0);
        case U1: return block(zelta, 29, "UNKNOWN" + ext, 2500, rest, 1957);
        }
        return Bytes{};
    };
    const Ack storedC0{31, 1957, 0, 2, 0}, storedC1{31, 543, 1957, 2, 0};
    const Ack refusedE0{30, 1957, 0, 1, 1}, refusedE1{30, 543, 1957, 1, 1};
    const Ack refusedU0{29, 1957, 0, 1, 1}, refusedU1{29, 543, 1957, 1, 1};
    struct Case {
        const char *order;
        std::vector<Step> steps;
        std::vector<Ack> acks;
        bool arrives;  // the file asked for arrives whole
    };
    const std::vector<Case> cases = {
        {"C0 E1 C1: a late block of the earlier file", {C0, E1, C1}, {storedC0, refusedE1, storedC1}, true},
        {"C0 E0 C1: the earlier file starting over", {C0, E0, C1}, {storedC0, refusedE0, storedC1}, true},
        {"C0 U0 C1", {C0, U0, C1}, {storedC0, refusedU0, storedC1}, true},
        {"C0 U1 E1 C1", {C0, U1, E1, C1}, {storedC0, refusedU1, refusedE1, storedC1}, true},
        {"E1 C0 C1: before the read opens", {E1, C0, C1}, {refusedE1, storedC0, storedC1}, true},
        {"E0 C0 C1", {E0, C0, C1}, {refusedE0, storedC0, storedC1}, true},
        {"U1 C0 C1", {U1, C0, C1}, {refusedU1, storedC0, storedC1}, true},
        {"U0 C0 C1: the gauge answers with another file", {U0, C0, C1}, {refusedU0, {31, 1957, 0, 1, 1}, {31, 543, 1957, 1, 1}}, false},
    };
    for (const bool zelta : {true, false}) {
        const std::string ext = zelta ? ".dld" : ".dlr";
        for (const Case &c : cases) {
            SCOPED_TRACE(std::string(zelta ? "ZELTA " : "ZELMO ") + c.order);
            TESSARAFTC_Reset();
            std::filesystem::remove(appData("CUR" + ext));
            RXMSGHANDLER_RecordTransfer_Start();
            request(zelta, "EARLIER" + ext);
            request(zelta, "CUR" + ext);
            eventTypes();
            std::vector<std::int32_t> types;
            for (const Step s : c.steps) {
                feed(zelta, blockOf(zelta, s));
                const std::vector<std::int32_t> now = eventTypes();
                types.insert(types.end(), now.begin(), now.end());
            }
            EXPECT_EQ(acks(), c.acks);
            EXPECT_EQ(TESSARAFTC_GetIsReady(), 1);
            EXPECT_EQ(TESSARAFTC_GetIsFileTransferComplete(), c.arrives ? 1 : 0);
            // The file ends once, at its own end (or at the other file that answered it).
            EXPECT_EQ(std::count(types.begin(), types.end(), RECXFER_ENDED), 1);
            if (c.arrives) {
                EXPECT_EQ(types.back(), RECXFER_ENDED);
                EXPECT_TRUE(testsupport::ReadFile(appData("CUR" + ext)) == std::string(data.begin(), data.end()))
                    << "the file is not whole";
            } else {
                EXPECT_FALSE(std::filesystem::exists(appData("CUR" + ext)));
            }
            std::filesystem::remove(appData("CUR" + ext));
        }
    }
}

// The answer to a block goes to the gauge before anything that follows from it: a gauge waits
// for that answer and ignores a request that comes first. Here a reader on another thread plays
// the transfer panel, which asks for the next file the moment the file asked for has ended.
TEST_F(ZeltamoLink, ABlocksAnswerGoesOutBeforeTheEndOfItsFileIsReported)
{
    const Bytes data = content(3000);
    const Bytes first(data.begin(), data.begin() + 1957);
    struct Case {
        const char *what;
        std::vector<Bytes> blocks;  // the last one ends the file
        Ack last;
    };
    const std::vector<Case> cases = {
        {"another file answers the request", {block(true, 5, "appdata.dat", 3000, first, 0)}, {5, 1957, 0, 1, 1}},
        {"a first block past the start", {block(true, 5, "A.dld", 3000, first, 1957)}, {5, 1957, 1957, 1, 1}},
        {"a file of size 0", {block(true, 5, "A.dld", 0, {}, 0)}, {5, 0, 0, 0, 2}},
        {"a duplicate block", {block(true, 5, "A.dld", 3000, first, 0), block(true, 5, "A.dld", 3000, first, 0)},
         {5, 1957, 0, 1, 1}},
        {"the last block", {block(true, 5, "A.dld", 1957, first, 0)}, {5, 1957, 0, 2, 0}},
    };
    constexpr std::uint16_t kNextRequest = 0x840A;  // stands for what the panel sends next
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        for (int round = 0; round < 20; ++round) {
            TESSARAFTC_Reset();
            RXMSGHANDLER_RecordTransfer_Start();
            request(true, "A.dld");
            for (std::size_t i = 0; i + 1 < c.blocks.size(); ++i) feed(true, c.blocks[i]);
            acks();
            eventTypes();
            std::atomic<bool> ready{false};
            std::thread panel([&] {
                auto next = std::make_unique<std::uint8_t[]>(17);
                const Bytes f = emu::encode(kNextRequest, Bytes(8, 0));
                std::memcpy(next.get(), f.data(), f.size());
                ready = true;
                const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
                for (RecXferEvent ev; std::chrono::steady_clock::now() < until;) {
                    if (RecXferEventTSQ_ReadMessage(&ev) != TSR_ERR_NONE || ev.eType != RECXFER_ENDED) continue;
                    ASSERT_EQ(COMMANDCTRL_WriteCommandToQueue(std::move(next), 17, 0), TSR_ERR_NONE);
                    return;
                }
            });
            while (!ready) std::this_thread::yield();
            feed(true, c.blocks.back());
            panel.join();
            std::vector<std::uint16_t> ids;
            Ack last{};
            for (const Bytes &f : sent()) {
                ids.push_back(idOf(f));
                if (idOf(f) == 0x8401) last = {u32(f, 7), u32(f, 11), u32(f, 15), f[19], f[20]};
            }
            ASSERT_EQ(ids, (std::vector<std::uint16_t>{0x8401, kNextRequest})) << "round " << round;
            EXPECT_EQ(last, c.last);
        }
    }
}

// The gauge sends nothing until its block is answered, and the program sends one frame per
// message it receives. A duplicated block ends file A; the panel asks for B at once, and the next
// block of A, sent before the gauge heard of the refusal, arrives while that request still waits.
// The late block's answer goes first; had it queued behind the request, the gauge's first block
// of B would have sent the refusal, and B's own answer would have waited for a message that
// never comes.
TEST_F(ZeltamoLink, ABlocksAnswerGoesBeforeARequestWaitingInTheQueue)
{
    const Bytes data = content(3000);
    const Bytes first(data.begin(), data.begin() + 1000), second(data.begin() + 1000, data.begin() + 2000);
    TESSARAFTC_Reset();
    RXMSGHANDLER_RecordTransfer_Start();
    request(true, "A.dld");
    feed(true, block(true, 7, "A.dld", 3000, first, 0));
    feed(true, block(true, 7, "A.dld", 3000, first, 0));
    EXPECT_EQ(acks(), (std::vector<Ack>{{7, 1000, 0, 2, 0}, {7, 1000, 0, 1, 1}}));
    ASSERT_EQ(TXMESSAGE_ZELTA_FileRead("B.dld", 2), TSR_ERR_NONE);

    // One message received, one frame out: the answer to the late block, then the request.
    feed(true, block(true, 7, "A.dld", 3000, second, 1000));
    std::vector<std::uint16_t> ids;
    for (int message = 0; message < 2; ++message) {
        COMMANDCTRL_UpdateAndSend();
        std::lock_guard lock(gSentMutex);
        ASSERT_EQ(gSent.size(), 1u) << "message " << message;
        ids.push_back(idOf(gSent.front()));
        gSent.clear();
    }
    EXPECT_EQ(ids, (std::vector<std::uint16_t>{0x8401, 0x8408}));

    // B's first block is answered at the very next step.
    feed(true, block(true, 8, "B.dld", 1000, first, 0));
    COMMANDCTRL_UpdateAndSend();
    std::lock_guard lock(gSentMutex);
    ASSERT_EQ(gSent.size(), 1u);
    EXPECT_EQ(idOf(gSent.front()), 0x8401);
    EXPECT_EQ(u32(gSent.front(), 7), 8u);
    EXPECT_EQ(gSent.front()[19], 2) << "stored";
}

// The program asks only for the files it reads (records and B-scans of the family), under names
// that stay in its data folder; any other read request is not sent.
TEST_F(ZeltamoLink, FileReadsOfNamesTheProgramDoesNotStoreAreNotSent)
{
    struct Case {
        bool zelta;
        std::string name;
    };
    for (const Case &c : {Case{true, "appdata.dat"}, Case{true, "logfile.txt"}, Case{true, "_rxtemp.dat"},
                          Case{true, "Templates"}, Case{true, ".."}, Case{true, ".dld"}, Case{true, "...dld"},
                          Case{true, "x.dlr"}, Case{false, "x.dld"}, Case{false, "x.bsd"}, Case{false, "a/"}}) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.zelta ? TXMESSAGE_ZELTA_FileRead(c.name.c_str(), 2) : TXMESSAGE_ZELMO_ReadFile(c.name.c_str(), 2),
                  TSR_ERR_INVALID_ARG);
        EXPECT_TRUE(sent().empty());
        EXPECT_EQ(TESSARAFTC_GetIsReadRequested(), 0);
    }
    // A listed name of dots asks for nothing either.
    EXPECT_EQ(TXMESSAGE_ZELTA_GetRecordFile(".."), TSR_ERR_INVALID_ARG);
    EXPECT_EQ(TXMESSAGE_ZELMO_GetRecordFile("."), TSR_ERR_INVALID_ARG);
    EXPECT_TRUE(sent().empty());
    EXPECT_NE(Log().find("ZELTA file read of [appdata.dat] not sent"), std::string::npos);
}

// Blocks are handled on the receive-dispatch thread while the main thread asks for files and
// aborts: the state stays whole (one lock), and once the requests stop the last file arrives.
TEST_F(ZeltamoLink, RequestsAndAbortsRaceWithArrivingBlocks)
{
    std::atomic<bool> stop{false};
    std::thread gauge([&] {
        std::uint32_t id = 0;
        while (!stop.load()) {
            ++id;
            for (std::uint32_t off = 0; off < 600 && !stop.load(); off += 200)
                feed(true, block(true, id, "RACE.dld", 600, content(200), off));
        }
    });
    for (int i = 0; i < 300; ++i) {
        if (i % 3 == 2)
            TXMESSAGE_ZELTA_AbortRecordTransfer();
        else
            request(true, "RACE.dld");
    }
    stop = true;
    gauge.join();
    TXMESSAGE_ZELTA_AbortRecordTransfer();
    EXPECT_EQ(TESSARAFTC_GetIsReady(), 1);
    EXPECT_EQ(TESSARAFTC_GetIsReadRequested(), 0);
    request(true, "RACE.dld");
    for (std::uint32_t off = 0; off < 600; off += 200) feed(true, block(true, 90, "RACE.dld", 600, content(200), off));
    EXPECT_EQ(TESSARAFTC_GetIsFileTransferComplete(), 1);
    EXPECT_EQ(testsupport::ReadFile(appData("RACE.dld")).size(), 600u);
    std::filesystem::remove(appData("RACE.dld"));
}

TEST_F(ZeltamoLink, AbortCarriesTheLastReadFileIdAfterTheReadEnded)
{
    request(true, "X.dld");
    feed(true, block(true, 77, "X.dld", 4, content(4), 0));
    acks();
    ASSERT_EQ(TESSARAFTC_GetIsReady(), 1);
    ASSERT_EQ(SENDTOGAUGE_AbortRecordTransfer(), TSR_ERR_NONE);
    EXPECT_EQ(acks(), (std::vector<Ack>{{77, 0, 0, 0, 0}}));
}

// --- writing a file -------------------------------------------------------------------------------

Bytes writeAck(std::uint8_t result) { return emu::encode(0x0401, emu::Payload().u32(0).u16(0).u8(result).u8(0).bytes); }
Bytes zeltaStatus() { return emu::encode(0x0402, Bytes(50, 0)); }

TEST_F(ZeltamoLink, ZeltaWriteSendsOneBlockPerAcceptanceAndEndsAcknowledged)
{
    const Bytes data = content(4000);
    const std::string path = appData("upload.bin");
    testsupport::WriteFile(path, std::string(data.begin(), data.end()));
    const std::uint32_t idBefore = TESSARAFTC_GetFileIDForWrite();
    ASSERT_EQ(TXMESSAGE_ZELTA_FileWrite(path.c_str(), 4000, 2), TSR_ERR_NONE);
    Bytes received;
    for (int i = 0; i < 3; ++i) {
        const std::vector<Bytes> frames = sent();
        ASSERT_EQ(frames.size(), 1u) << i;
        const Bytes &f = frames[0];
        EXPECT_EQ(idOf(f), 0x8407);
        EXPECT_EQ(f.size(), 2048u);
        EXPECT_EQ(u32(f, 7), idBefore + 1);
        EXPECT_EQ(std::string(reinterpret_cast<const char *>(&f[12])), "upload.bin");
        EXPECT_EQ(u32(f, 77), 4000u);
        EXPECT_EQ(u32(f, 85), received.size());
        received.insert(received.end(), f.begin() + 89, f.begin() + 89 + u32(f, 81));
        feed(true, writeAck(2));
    }
    EXPECT_EQ(received, data);
    EXPECT_TRUE(sent().empty());
    const std::vector<RecXferEvent> ev = events();
    ASSERT_EQ(ev.size(), 1u);
    EXPECT_EQ(ev[0].eType, RECXFER_COMMAND_ACKED);
    EXPECT_EQ(ev[0].usMessageId, 0x8407);
}

TEST_F(ZeltamoLink, ResendsStopAtTheFourthUnlessAStatusComesBetween)
{
    const std::string path = appData("upload.bin");
    testsupport::WriteFile(path, std::string(3000, 'x'));
    struct Case {
        bool statusBetween;
        std::int32_t outcome;  // event after four resend answers; 0 none
    };
    for (const Case &c : {Case{false, RECXFER_COMMAND_FAILED}, Case{true, 0}}) {
        SCOPED_TRACE(c.statusBetween);
        ASSERT_EQ(TXMESSAGE_ZELTA_FileWrite(path.c_str(), 3000, 2), TSR_ERR_NONE);
        sent();
        for (int i = 0; i < 4; ++i) {
            if (c.statusBetween) feed(true, zeltaStatus());
            feed(true, writeAck(1));
        }
        const std::vector<std::int32_t> types = eventTypes();
        if (c.outcome) {
            EXPECT_EQ(types, std::vector<std::int32_t>{c.outcome});
            EXPECT_EQ(TESSARAFTC_GetIsReady(), 1);
        } else {
            EXPECT_TRUE(types.empty());
            EXPECT_EQ(TESSARAFTC_GetIsReady(), 0);
            // Each resend is the same block again.
            for (const Bytes &f : sent()) EXPECT_EQ(u32(f, 85), 0u);
        }
        TESSARAFTC_Reset();
    }
}

TEST_F(ZeltamoLink, RefusedWriteAndBlockDuringAWriteEndTheWrite)
{
    const std::string path = appData("upload.bin");
    testsupport::WriteFile(path, std::string(3000, 'x'));
    ASSERT_EQ(TXMESSAGE_ZELTA_FileWrite(path.c_str(), 3000, 2), TSR_ERR_NONE);
    sent();
    feed(true, writeAck(0));
    EXPECT_EQ(eventTypes(), std::vector<std::int32_t>{RECXFER_COMMAND_FAILED});
    EXPECT_EQ(TESSARAFTC_GetIsReady(), 1);

    ASSERT_EQ(TXMESSAGE_ZELTA_FileWrite(path.c_str(), 3000, 2), TSR_ERR_NONE);
    sent();
    feed(true, block(true, 1, "A.dld", 10, content(10), 0));
    EXPECT_EQ(acks(), (std::vector<Ack>{{1, 10, 0, 1, 1}}));
    EXPECT_EQ(TESSARAFTC_GetIsReady(), 1);
}

TEST_F(ZeltamoLink, ALocalFileThatVanishesStopsTheWriteWithoutSending)
{
    const std::string path = appData("gone.bin");
    testsupport::WriteFile(path, std::string(3000, 'x'));
    ASSERT_EQ(TXMESSAGE_ZELTA_FileWrite(path.c_str(), 3000, 2), TSR_ERR_NONE);
    sent();
    std::filesystem::remove(path);
    feed(true, writeAck(2));
    EXPECT_TRUE(sent().empty());
    EXPECT_EQ(TESSARAFTC_GetIsReady(), 1);
    EXPECT_EQ(eventTypes(), std::vector<std::int32_t>{RECXFER_COMMAND_FAILED});
}

TEST_F(ZeltamoLink, ZelmoWriteQueuesEveryBlockInTurn)
{
    const Bytes data = content(2500);
    const std::string path = appData("material_list.txt");
    testsupport::WriteFile(path, std::string(data.begin(), data.end()));
    ASSERT_EQ(TXMESSAGE_ZELMO_WriteFile(path.c_str(), 2500, 2), TSR_ERR_NONE);
    const std::vector<Bytes> frames = sent();
    ASSERT_EQ(frames.size(), 2u);
    Bytes got;
    for (const Bytes &f : frames) {
        EXPECT_EQ(idOf(f), 0x8507);
        EXPECT_EQ(u32(f, 43), got.size());
        got.insert(got.end(), f.begin() + 47, f.begin() + 47 + u32(f, 39));
    }
    EXPECT_EQ(got, data);
    EXPECT_EQ(TESSARAFTC_GetIsFileTransferComplete(), 1);
}

// --- statuses, lists, commands ----------------------------------------------------------------------

TEST_F(ZeltamoLink, ZelmoStatusFirmwareAndRangeCodes)
{
    struct Case {
        std::uint8_t a, b, c;
        std::int8_t range;
        std::uint16_t firmware;
        std::int32_t eRange;
        bool autoFlag;
    };
    for (const Case &k : {Case{1, 12, 3, 0, 11203, ASCAN_RANGE_AUTO, true}, Case{1, 2, 3, 7, 1203, ASCAN_RANGE_AUTO, false},
                          Case{1, 2, 3, 2, 1203, ASCAN_RANGE_30MM, false}}) {
        Bytes p(399, 0);
        p[4] = 14;
        p[32] = k.a, p[33] = k.b, p[34] = k.c;
        p[42] = static_cast<std::uint8_t>(k.range);
        p[74] = static_cast<std::uint8_t>(-50);  // first sample -50 %
        p[394] = 0x01 | 0x02;                   // valid, imperial
        feed(false, emu::encode(0x0502, p));
        GaugeStatus s{};
        UIMH_ZELMO_GetGaugeStatus(&s);
        EXPECT_EQ(s.sGaugeInfo.gaugeType, GAUGE_TYPE_ZELMO);
        EXPECT_EQ(s.sGaugeInfo.firmwareVersion, k.firmware);
        EXPECT_EQ(s.eAScanRange, k.eRange);
        EXPECT_EQ((s.sGaugeInfo.flags & GAUGEINFO_FLAG_ASCAN_RANGE_AUTO) != 0, k.autoFlag);
        EXPECT_EQ(s.sMeasurement.samples[0], 127);
        EXPECT_EQ(s.sMeasurement.nSamples, 320);
        EXPECT_EQ(s.sMeasurement.units, UNITS_IMPERIAL);
    }
    // A short status changes nothing held.
    GaugeStatus before{};
    UIMH_ZELMO_GetGaugeStatus(&before);
    feed(false, emu::encode(0x0502, Bytes(100, 0xFF)));
    GaugeStatus after{};
    UIMH_ZELMO_GetGaugeStatus(&after);
    EXPECT_EQ(after.sGaugeInfo, before.sGaugeInfo);
}

emu::Payload &zeltaEntry(emu::Payload &p, const std::string &name, std::uint32_t dt, std::uint8_t type, std::uint16_t points)
{
    return p.text(name, 65).u32(0).u32(dt).u16(0).u8(type).u16(points);
}

TEST_F(ZeltamoLink, ZeltaListsAreShortenedDatedAndSortedOldestFirst)
{
    const std::uint32_t dated = (0u << 9 | 1u << 5 | 1u) << 16 | 1u;  // 1980-01-01 00:00:02
    emu::Payload p;
    p.u8(0).u16(3);
    zeltaEntry(p, "NEWER.dld", 0, 2, 9);            // no time: the time of arrival
    zeltaEntry(p, "OLD1.dld", dated, 3, 4);
    zeltaEntry(p, "AB.d", dated + 1, 7, 1);          // 4 characters stay whole
    const std::uint32_t before = platform::CALTIME_Now();
    feed(true, emu::encode(0x0405, p.bytes));
    FileListTransferMessage m;
    ASSERT_EQ(FileListTransferTSQ_ReadMessage(&m), TSR_ERR_NONE);
    ASSERT_EQ(m.eListKind, FILELIST_RECORD_FILES);
    const auto &l = *m.hList;
    ASSERT_EQ(l.size(), 3u);
    EXPECT_STREQ(l[0].acFileName, "OLD1");
    EXPECT_EQ(l[0].eRecordType, RECORD_TYPE_MULTIPOINT);
    std::tm t{};
    ASSERT_TRUE(platform::CALTIME_ToLocal(l[0].ulTime, t));
    EXPECT_EQ(t.tm_year + 1900, 1980);
    EXPECT_EQ(t.tm_sec, 2);
    EXPECT_STREQ(l[1].acFileName, "AB.d");
    EXPECT_EQ(l[1].eRecordType, RECORD_TYPE_NONE);
    EXPECT_STREQ(l[2].acFileName, "NEWER");
    EXPECT_GE(l[2].ulTime, before);
    EXPECT_EQ(l[2].ucFlags, GAUGEFILE_NO_TIME);
    EXPECT_EQ(l[0].ucFlags, 0);
    EXPECT_EQ(l[2].lPoints, 9);
    for (const GaugeFileEntry &e : l) EXPECT_EQ(e.eGaugeType, GAUGE_TYPE_ZELTA);

    // A count running past the frame sends no list.
    emu::Payload bad;
    bad.u8(0).u16(5);
    zeltaEntry(bad, "ONE.dld", 0, 1, 1);
    feed(true, emu::encode(0x0407, bad.bytes));
    EXPECT_EQ(FileListTransferTSQ_ReadMessage(&m), TSR_ERR_QUEUE_EMPTY);
}

TEST_F(ZeltamoLink, CommandsByteForByte)
{
    APPSETTINGS_SetConnectionSettings(3, 115200, GAUGE_TYPE_ZELMO);
    APPSETTINGS_SetGaugeOptions(GAUGE_TYPE_ZELMO, &gAppSettings.ulGaugeOptions);
    struct Case {
        const char *what;
        int rc;
        std::vector<Bytes> frames;
    };
    const std::string twenty(20, 'R');
    const std::vector<Case> cases = {
        {"ZELMO record request", TXMESSAGE_ZELMO_GetRecordFile("REC1"),
         {emu::encode(0x8508, emu::Payload().u8(2).text("REC1.dlr", 23).raw(Bytes(7, 0)).bytes)}},
        {"ZELMO record name of 20 characters", TXMESSAGE_ZELMO_GetRecordFile(twenty.c_str()), {}},
        {"ZELMO delete of 20 characters", TXMESSAGE_ZELMO_DeleteRecord(twenty.c_str()), {}},
        {"ZELMO delete all", TXMESSAGE_ZELMO_DeleteAllRecords(),
         {emu::encode(0x8509, emu::Payload().u32(1).u8(2).text("*.dlr", 23).raw(Bytes(3, 0)).bytes)}},
        {"ZELTA B-scan delete", TXMESSAGE_ZELTA_DeleteBScanFile("B1"),
         {emu::encode(0x8409, emu::Payload().u32(0).u8(2).text("B1.bsd", 65).bytes)}},
        {"ZELTA B-scan delete all", TXMESSAGE_ZELTA_DeleteBScanFile("delete_all"),
         {emu::encode(0x8409, emu::Payload().u32(1).u8(2).text("*.bsd", 65).bytes)}},
        {"ZELTA record list", TXMESSAGE_ZELTA_GetDataLoggerRecordFileList(),
         {emu::encode(0x840A, emu::Payload().u32(0).u32(8).bytes)}},
        {"ZELTA name without room for its zero", TXMESSAGE_ZELTA_GetRecordFile(std::string(61, 'n').c_str()), {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(c.rc == TSR_ERR_NONE, !c.frames.empty());
    }
    // The frames went out in the order the cases queued them.
    std::vector<Bytes> expected;
    for (const Case &c : cases) expected.insert(expected.end(), c.frames.begin(), c.frames.end());
    EXPECT_EQ(sent(), expected);

    MSetup m;
    m.ucChangeMask = MSETUP_ASCAN_RANGE;
    m.eAScanRange = ASCAN_RANGE_60MM;
    m.eMeasureMode = MEASURE_MODE_EE;
    m.usVelocity = 5920;
    ASSERT_EQ(TXMESSAGE_ZELMO_SetMSetup(&m), TSR_ERR_NONE);
    EXPECT_EQ(sent(), std::vector<Bytes>{emu::encode(
                          0x850D, emu::Payload().u8(0x10).u8(0).u8(1).u8(0).u8(0).u8(0).u8(3).u16(5920).raw(Bytes(7, 0)).bytes)});
}

TEST_F(ZeltamoLink, ListFilesHoldTheirLimitsAndTheirLayout)
{
    std::vector<ZeltamoMaterial> materials;
    for (int i = 0; i < 60; ++i) materials.push_back({"M" + std::to_string(i), 5920.9});
    const std::string text = ZELTAMO_MaterialFileText(materials);
    EXPECT_EQ(text.rfind("[MaterialList]\t\r\nM0\t5920\r\n", 0), 0u);
    EXPECT_NE(text.find("M49\t5920\r\n"), std::string::npos);
    EXPECT_EQ(text.find("M50\t"), std::string::npos);
    std::vector<std::string> comments;
    for (int i = 0; i < 10; ++i) comments.push_back("C" + std::to_string(i));
    EXPECT_EQ(ZELTAMO_CommentFileText(comments), "C0\r\nC1\r\nC2\r\nC3\r\nC4\r\nC5\r\nC6\r\nC7\r\n");
}

TEST(ZeltamoConvert, TablesAndTimes)
{
    EXPECT_EQ(CONVERT_ZELTA_ToTessaraAScanValue(-100), 255);
    EXPECT_EQ(CONVERT_ZELTA_ToTessaraAScanValue(127), 255);
    EXPECT_EQ(CONVERT_ZELMO_ToTessaraAScanValue(10), 25);
    EXPECT_EQ(CONVERT_ZELMO_ToTessaraAScanRangeEnum(0), ASCAN_RANGE_AUTO);
    EXPECT_EQ(CONVERT_ZELMO_ToTessaraAScanRangeEnum(6), ASCAN_RANGE_400MM);
    EXPECT_EQ(CONVERT_ZELMO_FromTessaraAScanRangeEnum(ASCAN_RANGE_AUTO), 0);
    EXPECT_EQ(CONVERT_ZELMO_FromTessaraMeasureModeEnum(MEASURE_MODE_AUTO), 3);
    EXPECT_EQ(CONVERT_ZELTA_ToTessaraRecordTypeEnum(3), RECORD_TYPE_MULTIPOINT);
    EXPECT_EQ(CONVERT_ZELMO_ToTessaraRecordTypeEnum(3), RECORD_TYPE_NONE);
    EXPECT_EQ(CONVERT_ZELTA_ToTessaraGridPatternEnum(16), 0);
    // TZ=UTC in the tests: no daylight-saving hour is taken off.
    EXPECT_EQ(CONVERT_ZELTA_TimespampToANSICTime(100), 3155673700u);
}

} // namespace
