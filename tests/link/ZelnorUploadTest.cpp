// The ZELNOR uploads: the material table, the comment list and templates, byte for byte
// (expected frames built with the emulator's codec), their limits and block splits, and each
// message waiting for the gauge's answer; then the same uploads against the emulated gauge:
// accepted one by one, a refusal that drops the rest, a lost answer that is resent.

#include "link/families/TxMessages_ZELNOR.h"

#include "data/AppSettings.h"
#include "data/Comments.h"
#include "data/MaterialList.h"
#include "data/TemplateFile.h"
#include "data/TextStrings.h"
#include "data/TsrError.h"
#include "link/Connection.h"
#include "link/PanelData.h"
#include "link/RxMessageHandler.h"
#include "link/SendToGauge.h"
#include "link/SerialComsThread.h"
#include "link/TransferQueues.h"
#include "link/TxCommandControl.h"
#include "link/families/RegisterFamily_ZELNOR.h"
#include "platform/ByteIO.h"
#include "tests/emulator/EmuFrame.h"
#include "tests/emulator/GaugeEmulator.h"
#include "tests/emulator/families/ZelnorFamily.h"
#include "tests/link/LinkTestUtil.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <string>
#include <vector>

using namespace std::chrono_literals;

namespace {

using Bytes = std::vector<std::uint8_t>;

// Frames that command control hands to captureSend, in order; sendAllAccepted swaps them out.
std::vector<Bytes> gSent;
int captureSend(const std::uint8_t *frame, std::uint16_t length)
{
    gSent.emplace_back(frame, frame + length);
    return 0;
}

// The message id sits in bytes 3 and 4 of a frame, low byte first, so the frame needs at least 5
// bytes.
std::uint16_t idOf(const Bytes &frame) { return static_cast<std::uint16_t>(frame[3] | frame[4] << 8); }

MaterialVelocityItem material(const char *name, float velocity)
{
    MaterialVelocityItem m;
    platform::copyText(m.acName, name);
    m.fVelocity = velocity;
    return m;
}

// Builds a 4 by 3 metric grid template at 5920 m/s with only cell references 0 and 2 set, so the
// header's other two are empty. Field 1 is a list field with three items and the rest are text
// fields, all at cell B2. The points are P1, P2, … with reference 10 and minimum 8 at cell C3.
TemplateData makeTemplate(const char *name, int fields, int points)
{
    TemplateData t;
    platform::copyText(t.acName, name);
    platform::copyText(t.acDescription, "Shell plates");
    platform::copyText(t.acExcelTemplate, "tank.xlsx");
    platform::copyText(t.acExcelText, "Shell");
    platform::copyText(t.acExcelCellRef[0], "A1");
    platform::copyText(t.acExcelCellRef[2], "AB123");
    t.eRecordType = RECORD_TYPE_GRID2D;
    t.eGridPattern = GRID_RD_LD;
    t.eUnits = UNITS_METRIC;
    t.dVelocity = 5920.0;
    t.lColumns = 4;
    t.lRows = 3;
    for (int i = 0; i < fields; ++i) {
        TemplateUserField f;
        f.eType = i == 0 ? USER_FIELD_LIST : USER_FIELD_TEXT;
        platform::copyText(f.acName, ("Field " + std::to_string(i + 1)).c_str());
        platform::copyText(f.acCellRef, "B2");
        if (i == 0)
            for (const char *text : {"Epoxy", "Bare", "Galvanised"}) {
                TemplateListItem item;
                platform::copyText(item.acText, text);
                f.hItems.push_back(item);
            }
        t.hUserFields.push_back(f);
    }
    for (int i = 0; i < points; ++i) {
        TemplateMPoint p;
        platform::copyText(p.acName, ("P" + std::to_string(i + 1)).c_str());
        platform::copyText(p.acCellRef, "C3");
        p.dReference = 10.0;
        p.dMinimum = 8.0;
        t.hMPoints.push_back(p);
    }
    return t;
}

// Sets up as the encoder tests do, plus APPSETTINGS_Init and the comment and material lists, so
// the uploads have defaults to send. TearDown destroys the lists and restores the settings.
class ZelnorUploads : public ::testing::Test {
protected:
    void SetUp() override
    {
        saved = gAppSettings;
        ASSERT_EQ(APPSETTINGS_Init(), TSR_ERR_NONE);
        APPSETTINGS_SetConnectionSettings(3, 115200, GAUGE_TYPE_ZEL_ORBI);
        APPSETTINGS_SetGaugeOptions(GAUGE_TYPE_ZEL_ORBI, &gAppSettings.ulGaugeOptions);
        ASSERT_EQ(ZELNOR_RegisterFamily(), TSR_ERR_NONE);
        ASSERT_EQ(COMMANDCTRL_Create(GAUGE_TYPE_ZEL_ORBI), TSR_ERR_NONE);
        COMMANDCTRL_SetSender(captureSend);
        ASSERT_EQ(COMMENTS_Init(), TSR_ERR_NONE);
        ASSERT_EQ(MATERIALLIST_Init(), TSR_ERR_NONE);
        gSent.clear();
    }
    void TearDown() override
    {
        COMMANDCTRL_Discard();
        COMMANDCTRL_SetSender(nullptr);
        for (std::int32_t t : {GAUGE_TYPE_ZEL_ORBI, GAUGE_TYPE_ZEL_QUAT}) {
            RXMSGHANDLER_RegisterDecoder(t, nullptr);
            SENDTOGAUGE_RegisterEncoders(t, nullptr);
        }
        COMMENTS_Destroy();
        MATERIALLIST_Destroy();
        gAppSettings = saved;
    }

    // Sends what is queued, answering each frame "A" the way the gauge does; a second pacing
    // step without an answer must send nothing (each message holds the queue).
    std::vector<Bytes> sendAllAccepted()
    {
        std::vector<Bytes> out;
        int idle = 0;
        // Two steps in a row that send nothing end the loop, since the first step after an answer
        // only takes that answer. The cap of 1000 frames ends a queue that never stops sending.
        while (idle < 2 && gSent.size() < 1000) {
            const std::size_t before = gSent.size();
            COMMANDCTRL_UpdateAndSend();
            if (gSent.size() == before) {
                ++idle;  // a step that took the answer sends nothing
                continue;
            }
            idle = 0;
            // A second step, still without an answer, must add nothing, because the message just
            // sent holds the queue.
            COMMANDCTRL_UpdateAndSend();
            EXPECT_EQ(gSent.size(), before + 1) << "sent without waiting for the answer";
            // Answers the way the gauge accepts: 'A' with the id of the frame just sent, which
            // frees the queue for the next step.
            COMMANDCTRL_WriteCmdAckMessage('A', 0, idOf(gSent.back()));
        }
        out.swap(gSent);
        return out;
    }

    AppSettings saved{};
};

TEST_F(ZelnorUploads, MaterialTableByteForByte)
{
    // Five materials: an imperial velocity, one faster than four digits can carry and a
    // 40-character name, beside two plain ones.
    MaterialList list{material("Mild Steel", 5920), material("Brass (Naval)", 4330),
                      material("Imperial", 0.2331f), material("Too fast", 12000),
                      material("ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789ABCD", 5000)};
    ASSERT_EQ(MATERIALLIST_ReplaceList(&list), TSR_ERR_NONE);
    ASSERT_EQ(SENDTOGAUGE_SetMaterialVelocityTable(), TSR_ERR_NONE);
    const std::vector<Bytes> out = sendAllAccepted();
    ASSERT_EQ(out.size(), 1u);
    emu::Payload p;
    // The payload is the count, then each material as its name and its velocity in four ASCII
    // digits, each ending in a zero byte, so entries vary in length.
    p.u8(5);
    auto entry = [&](const std::string &name, const std::string &digits) {
        p.raw(Bytes(name.begin(), name.end())).u8(0).raw(Bytes(digits.begin(), digits.end())).u8(0);
    };
    entry("Mild Steel", "5920");
    entry("Brass (Naval)", "4330");
    // 0.2331 × 25400 = 5920.74, which rounds to 5921.
    entry("Imperial", "5921");  // 0.2331 in/us in m/s
    entry("Too fast", "9000");  // four digits carry no more than the gauge's range
    // The 40-character name keeps its first 31 characters.
    entry("ABCDEFGHIJKLMNOPQRSTUVWXYZ01234", "5000");
    EXPECT_EQ(out[0], emu::encode(0x8204, p.bytes));
}

TEST_F(ZelnorUploads, ListsAreCutToWhatTheGaugeHolds)
{
    MaterialList sixty;
    // Sixty materials go against a table that takes 50, and ten comments against a list that takes
    // 8.
    for (int i = 0; i < 60; ++i) sixty.push_back(material(("M" + std::to_string(i)).c_str(), 5000));
    ASSERT_EQ(MATERIALLIST_ReplaceList(&sixty), TSR_ERR_NONE);
    CommentList &comments = *COMMENTS_GetList();
    comments.clear();
    for (int i = 0; i < 10; ++i) {
        CommentItem c;
        c.lNumber = i;
        platform::copyText(c.acText, i == 0 ? "Corrosion under insulation" : ("C" + std::to_string(i)).c_str());
        comments.push_back(c);
    }
    ASSERT_EQ(SENDTOGAUGE_SetMaterialVelocityTable(), TSR_ERR_NONE);
    ASSERT_EQ(SENDTOGAUGE_SetCommentList(), TSR_ERR_NONE);
    const std::vector<Bytes> out = sendAllAccepted();
    ASSERT_EQ(out.size(), 2u);
    // Byte 7 is the payload's first byte, the count: 60 materials go out as 50, in a frame of at
    // most 2048 bytes.
    EXPECT_EQ(out[0][7], 50);
    EXPECT_LE(out[0].size(), 2048u);

    emu::Payload c;
    // The count is 8: the first comment cut to 24 characters, then C1 to C7. C8 and C9 are
    // dropped.
    c.u8(8);
    const std::string first = "Corrosion under insulati";  // 24 characters kept by the list
    c.raw(Bytes(first.begin(), first.end())).u8(0);
    for (int i = 1; i < 8; ++i) c.u8('C').u8(static_cast<std::uint8_t>('0' + i)).u8(0);
    EXPECT_EQ(out[1], emu::encode(0x820B, c.bytes));
}

TEST_F(ZelnorUploads, TemplateByteForByte)
{
    // Two fields and two points fit one block each, so the template goes as three frames: header
    // 0x8207, field block 0x8210 and point block 0x8211.
    TemplateData t = makeTemplate("TANK-A", 2, 2);
    ASSERT_EQ(SENDTOGAUGE_DataLoggerTemplate(&t), TSR_ERR_NONE);
    const std::vector<Bytes> out = sendAllAccepted();
    ASSERT_EQ(out.size(), 3u);

    emu::Payload h;
    // Header: text fields of 20, 64, 64 and 16 bytes (164), then units, velocity, record type,
    // grid pattern, columns and rows (9 bytes), four 6-byte cell references and the field count,
    // 198 bytes in all.
    h.text("TANK-A", 20).text("Shell plates", 64).text("tank.xlsx", 64).text("Shell", 16);
    h.u8(0).u16(5920).u8(RECORD_TYPE_GRID2D).u8(GRID_RD_LD).u16(4).u16(3);
    h.text("A1", 6).text("", 6).text("AB123", 6).text("", 6).u8(2);
    ASSERT_EQ(h.bytes.size(), 198u);
    EXPECT_EQ(out[0], emu::encode(0x8207, h.bytes));

    emu::Payload f;
    // The field block's head holds the template name, the field total, the number of fields in
    // this block, the index of the block's first field and the last-block flag. Each field then
    // has its type plus one, a 16-byte name, a 6-byte cell reference and its items as zero-ended
    // strings. The list field's 22 item bytes are followed by 17 zeros, and the text field's area
    // is 20 zeros.
    f.text("TANK-A", 20).u8(2).u8(2).u8(0).u8(1);
    f.u8(USER_FIELD_LIST + 1).text("Field 1", 16).text("B2", 6);
    for (const std::string item : {"Epoxy", "Bare", "Galvanised"}) f.raw(Bytes(item.begin(), item.end())).u8(0);
    f.raw(Bytes(17, 0));
    f.u8(USER_FIELD_TEXT + 1).text("Field 2", 16).text("B2", 6).raw(Bytes(20, 0));
    EXPECT_EQ(out[1], emu::encode(0x8210, f.bytes));

    emu::Payload p;
    // The point block's head (name, 16-bit total, count in block, first index, last-block flag)
    // takes 27 bytes, and each point then takes 34.
    p.text("TANK-A", 20).u16(2).u16(2).u16(0).u8(1);
    // 20 mm / 5920 m/s = 3.378 µs gives 3378; 16 mm gives 2.703 µs, so 2703.
    for (const char *name : {"P1", "P2"}) p.text(name, 20).u32(3378).u32(2703).text("C3", 6);  // 10 and 8 mm at 5920 m/s
    EXPECT_EQ(out[2], emu::encode(0x8211, p.bytes));
}

TEST_F(ZelnorUploads, ImperialTemplateSendsItsVelocityAndTimesInInches)
{
    TemplateData t = makeTemplate("INCH", 0, 1);
    // The units byte sits at payload offset 164, just after the four text fields. The next two
    // bytes carry the velocity as 0.2331 × 10000 = 2331.
    t.eUnits = UNITS_IMPERIAL;
    t.dVelocity = 0.2331;
    t.hMPoints[0].dReference = 0.5;
    t.hMPoints[0].dMinimum = 0;
    ASSERT_EQ(SENDTOGAUGE_DataLoggerTemplate(&t), TSR_ERR_NONE);
    const std::vector<Bytes> out = sendAllAccepted();
    ASSERT_EQ(out.size(), 3u);
    EXPECT_EQ(out[0][7 + 164], UNITS_IMPERIAL);
    EXPECT_EQ(out[0][7 + 165] | out[0][7 + 166] << 8, 2331);
    // Skips the 7-byte frame head, the 27-byte block head and the first point's 20-byte name to
    // reach its two times. 1 in / 0.2331 in/µs = 4.290 µs gives 4290, and a minimum of 0 gives 0.
    platform::ByteReader r(out[2].data() + 7 + 27 + 20, 8);
    EXPECT_EQ(r.u32(), 4290u);  // 1 in there and back at 0.2331 in/us
    EXPECT_EQ(r.u32(), 0u);
}

// A template goes out as its header, then user-field blocks of 5 and point blocks of 50, at
// least one of each; only the last block of each kind carries the flag.
TEST_F(ZelnorUploads, TemplateBlocks)
{
    // 12 fields and 120 points split into 5, 5, 2 and 50, 50, 20. An empty template still sends
    // one empty block of each kind, and exact multiples make one full block each. 25 fields and
    // 5003 points are cut to 20 and 5000, which makes four field blocks and 100 point blocks.
    const struct {
        int fields, points;
        std::vector<int> fieldBlocks, pointBlocks;
    } cases[] = {
        {12, 120, {5, 5, 2}, {50, 50, 20}},
        {0, 0, {0}, {0}},
        {5, 50, {5}, {50}},
        {25, 5003, {5, 5, 5, 5}, std::vector<int>(100, 50)},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << c.fields << " fields, " << c.points << " points");
        TemplateData t = makeTemplate("BLOCKS", c.fields, c.points);
        ASSERT_EQ(TXMESSAGE_ZELNOR_DataLoggerTemplate(&t), TSR_ERR_NONE);
        const std::vector<Bytes> out = sendAllAccepted();
        ASSERT_EQ(out.size(), 1 + c.fieldBlocks.size() + c.pointBlocks.size());
        EXPECT_EQ(idOf(out[0]), 0x8207);
        // The header's last payload byte is the field count, capped at 20.
        EXPECT_EQ(out[0][7 + 197], std::min(c.fields, 20));
        int first = 0;
        for (std::size_t b = 0; b < c.fieldBlocks.size(); ++b) {
            const Bytes &f = out[1 + b];
            EXPECT_EQ(idOf(f), 0x8210);
            // Bytes 27 to 30 follow the 7-byte frame head and the 20-byte name: field total,
            // fields in this block, the index of the block's first field and the last-block flag.
            EXPECT_EQ(f[27], std::min(c.fields, 20));
            EXPECT_EQ(f[28], c.fieldBlocks[b]);
            EXPECT_EQ(f[29], first);
            EXPECT_EQ(f[30], b + 1 == c.fieldBlocks.size() ? 1 : 0);
            EXPECT_LE(f.size(), 1848u);
            first += c.fieldBlocks[b];
        }
        first = 0;
        for (std::size_t b = 0; b < c.pointBlocks.size(); ++b) {
            const Bytes &p = out[1 + c.fieldBlocks.size() + b];
            platform::ByteReader r(p.data() + 27, 7);
            EXPECT_EQ(idOf(p), 0x8211);
            EXPECT_EQ(r.u16(), std::min(c.points, 5000));
            EXPECT_EQ(r.u16(), c.pointBlocks[b]);
            EXPECT_EQ(r.u16(), first);
            EXPECT_EQ(r.u8(), b + 1 == c.pointBlocks.size() ? 1 : 0);
            // 7-byte head and 2-byte trailer, the 27-byte block head and 34 bytes per point: 50
            // points make 1736 bytes and an empty block makes 36.
            EXPECT_EQ(p.size(), 9u + 27 + 34 * static_cast<std::size_t>(c.pointBlocks[b]));
            first += c.pointBlocks[b];
        }
    }
}

// A user field at its limits fills the block's largest frame exactly.
TEST_F(ZelnorUploads, FullUserFieldBlockFitsItsFrame)
{
    // Five fields, one full block, each given 25 list items of 16 characters, bring the field
    // block to exactly 1848 bytes, the bound that TemplateBlocks checks.
    TemplateData t = makeTemplate("FULL", 5, 0);
    for (TemplateUserField &f : t.hUserFields) {
        f.hItems.assign(25, TemplateListItem{});
        for (TemplateListItem &item : f.hItems) platform::copyText(item.acText, "ABCDEFGHIJKLMNOP");
    }
    ASSERT_EQ(TXMESSAGE_ZELNOR_DataLoggerTemplate(&t), TSR_ERR_NONE);
    const std::vector<Bytes> out = sendAllAccepted();
    // Header, one field block of five and one empty point block.
    ASSERT_EQ(out.size(), 3u);
    EXPECT_EQ(out[1].size(), 1848u);
}

TEST_F(ZelnorUploads, WithoutListsOrOptionsNothingIsSent)
{
    // With the lists destroyed, both list uploads report TSR_ERR_INVALID_OBJECT. A null template
    // is an invalid argument, and once GO_TEMPLATES is cleared from the options templates are
    // refused; none of these calls queues anything.
    COMMENTS_Destroy();
    MATERIALLIST_Destroy();
    EXPECT_EQ(SENDTOGAUGE_SetCommentList(), TSR_ERR_INVALID_OBJECT);
    EXPECT_EQ(SENDTOGAUGE_SetMaterialVelocityTable(), TSR_ERR_INVALID_OBJECT);
    EXPECT_EQ(SENDTOGAUGE_DataLoggerTemplate(nullptr), TSR_ERR_INVALID_ARG);
    gAppSettings.ulGaugeOptions &= ~static_cast<std::uint32_t>(GO_TEMPLATES);
    TemplateData t = makeTemplate("T", 1, 1);
    EXPECT_EQ(SENDTOGAUGE_DataLoggerTemplate(&t), TSR_ERR_NOT_SUPPORTED);
    EXPECT_TRUE(sendAllAccepted().empty());
}

// --- against the emulated gauge ---------------------------------------------------------------

constexpr int kComPort = 44;

// Fake time for command control and the serial layer. Tests move it forward by hand to pass answer
// deadlines; it is atomic because it is written here and read by the link.
std::atomic<double> gNow{5000.0};
double fakeClock() { return gNow.load(); }

// Runs the real link against an emulated ORBI gauge. SetUp starts the emulator, points the port at
// it, sets up the settings, lists, fake clocks and event queues, then connects and waits until the
// panel shows connected.
class ZelnorUploadLink : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(emulator.open());
        auto family = std::make_unique<emu::ZelnorFamily>(GAUGE_TYPE_ZEL_ORBI);
        // The raw pointer is taken before ownership moves into the emulator and stays valid as
        // long as the emulator does.
        gauge = family.get();
        gauge->setStatusInterval(10ms);
        emulator.setFamily(std::move(family));
        emulator.start();
        // The link finds port 44's device through an environment variable named after the port
        // number, set here to the emulator's device path.
        setenv(("TESSARA_COM" + std::to_string(kComPort)).c_str(), emulator.devicePath().c_str(), 1);

        saved = gAppSettings;
        ASSERT_EQ(APPSETTINGS_Init(), TSR_ERR_NONE);
        APPSETTINGS_SetConnectionSettings(kComPort, 115200, GAUGE_TYPE_ZEL_ORBI);
        ASSERT_EQ(ZELNOR_RegisterFamily(), TSR_ERR_NONE);
        ASSERT_EQ(COMMENTS_Init(), TSR_ERR_NONE);
        ASSERT_EQ(MATERIALLIST_Init(), TSR_ERR_NONE);
        // Reset here because tests move the clock forward.
        gNow = 5000.0;
        COMMANDCTRL_SetClock(fakeClock);
        SERIALCOMSTHREAD_SetClock(fakeClock);
        ASSERT_EQ(UIUpdateTSQ_Create(), TSR_ERR_NONE);
        // count() reads record-transfer events from this queue by polling, so the callback is
        // empty.
        ASSERT_EQ(RecXferEventTSQ_Create([] {}), TSR_ERR_NONE);
        PANELDATA_Init(UNITS_METRIC, 5920);

        APPSETTINGS_SetGaugeOptions(GAUGE_TYPE_ZEL_ORBI, &gAppSettings.ulGaugeOptions);
        ASSERT_EQ(Connection_ConnectToGauge(&gAppSettings.sConnection), TSR_ERR_NONE);
        PANELDATA_SetConnected(CONNSTATE_PORT_OPEN);
        ASSERT_TRUE(linktest::ProcessUntil([] { return PANELDATA_GetConnected() == CONNSTATE_CONNECTED; }));
    }
    void TearDown() override
    {
        // Disconnects only a live connection and waits until it is down before the queues it may
        // still write to are discarded.
        if (Connection_GetIsConnected()) {
            Connection_DisconnectFromGauge();
            linktest::ProcessUntil([] { return !Connection_GetIsConnected(); });
        }
        linktest::ProcessPending();
        RecXferEventTSQ_Discard();
        UIUpdateTSQ_Discard();
        COMMANDCTRL_SetClock(nullptr);
        SERIALCOMSTHREAD_SetClock(nullptr);
        for (std::int32_t t : {GAUGE_TYPE_ZEL_ORBI, GAUGE_TYPE_ZEL_QUAT}) {
            RXMSGHANDLER_RegisterDecoder(t, nullptr);
            SENDTOGAUGE_RegisterEncoders(t, nullptr);
        }
        PANELDATA_SetConnected(CONNSTATE_DISCONNECTED);
        COMMENTS_Destroy();
        MATERIALLIST_Destroy();
        gAppSettings = saved;
        emulator.stop();
    }

    // Events read so far. They build up over the test, so counts cover everything since SetUp.
    std::vector<RecXferEvent> events;
    void readEvents()
    {
        RecXferEvent e;
        while (RecXferEventTSQ_ReadMessage(&e) == TSR_ERR_NONE) events.push_back(e);
    }
    // Reads any new events, then counts those of the given type; id 0 matches any message id.
    int count(std::int32_t type, std::uint16_t id = 0)
    {
        readEvents();
        return static_cast<int>(std::count_if(events.begin(), events.end(), [&](const RecXferEvent &e) {
            return e.eType == type && (id == 0 || e.usMessageId == id);
        }));
    }
    // Counts the frames of this id that the emulator received, resends included, unlike count(),
    // which counts link events.
    std::size_t framesAtGauge(std::uint16_t id) const
    {
        const std::vector<emu::Frame> frames = emulator.received();
        return static_cast<std::size_t>(std::count_if(frames.begin(), frames.end(), [&](const emu::Frame &f) { return f.id == id; }));
    }

    emu::GaugeEmulator emulator;
    emu::ZelnorFamily *gauge = nullptr;
    AppSettings saved{};
};

TEST_F(ZelnorUploadLink, ListsAndATemplateReachTheGauge)
{
    // Sends the default lists from SetUp: 25 materials and 8 comments, both within the caps.
    ASSERT_EQ(SENDTOGAUGE_SetMaterialVelocityTable(), TSR_ERR_NONE);
    ASSERT_EQ(SENDTOGAUGE_SetCommentList(), TSR_ERR_NONE);
    // Seven fields and 60 points go as field blocks of 5 and 2 and point blocks of 50 and 10.
    TemplateData t = makeTemplate("TANK-B", 7, 60);
    ASSERT_EQ(SENDTOGAUGE_DataLoggerTemplate(&t), TSR_ERR_NONE);
    // Two lists, a header, two user-field blocks and two point blocks, each accepted.
    ASSERT_TRUE(linktest::ProcessUntil([&] { return count(RECXFER_COMMAND_QUEUE_EMPTY) > 0 && count(RECXFER_COMMAND_ACKED) == 7; }, 10000));
    EXPECT_EQ(count(RECXFER_COMMAND_FAILED), 0);
    // The emulator saw seven upload messages, which matches the seven acknowledgements.
    EXPECT_EQ(gauge->uploadMessages(), 7);

    const std::vector<emu::ZelnorMaterial> materials = gauge->materials();
    ASSERT_EQ(materials.size(), 25u);
    EXPECT_EQ(materials[0].name, "Mild Steel");
    EXPECT_EQ(materials[0].velocity, "5920");
    EXPECT_EQ(materials[24].name, "Phosphor Bronze");
    const std::vector<std::string> comments = gauge->comments();
    ASSERT_EQ(comments.size(), 8u);
    EXPECT_EQ(comments[7], "Plated (repaired)");

    const std::vector<emu::ZelnorTemplate> templates = gauge->templates();
    ASSERT_EQ(templates.size(), 1u);
    const emu::ZelnorTemplate &g = templates[0];
    EXPECT_EQ(g.name, "TANK-B");
    EXPECT_EQ(g.velocity, 5920);
    EXPECT_EQ(g.cellRefs[2], "AB123");
    ASSERT_EQ(g.fields.size(), 7u);
    EXPECT_EQ(g.fields[0].items, (std::vector<std::string>{"Epoxy", "Bare", "Galvanised"}));
    EXPECT_EQ(g.fields[6].name, "Field 7");
    ASSERT_EQ(g.points.size(), 60u);
    EXPECT_EQ(g.points[59].name, "P60");
    // 3378 is 10 mm there and back at 5920 m/s, as in TemplateByteForByte.
    EXPECT_EQ(g.points[59].refTime, 3378u);
}

// A refusal drops everything still queued: the gauge never sees the rest of the template.
TEST_F(ZelnorUploadLink, ARefusedBlockDropsTheRestOfTheUpload)
{
    // The gauge refuses the first upload it gets, which is the template header.
    gauge->refuseNextUploads(1);
    TemplateData t = makeTemplate("TANK-C", 3, 120);
    ASSERT_EQ(SENDTOGAUGE_DataLoggerTemplate(&t), TSR_ERR_NONE);
    // The refusal shows as a failure event for the header's id, 0x8207.
    ASSERT_TRUE(linktest::ProcessUntil([&] { return count(RECXFER_COMMAND_FAILED, 0x8207) == 1; }, 10000));
    linktest::ProcessUntil([&] { return count(RECXFER_COMMAND_QUEUE_EMPTY) > 0; }, 2000);
    // Only the header reached the gauge: the refusal dropped the queued field block and all three
    // point blocks.
    EXPECT_EQ(framesAtGauge(0x8207), 1u);
    EXPECT_EQ(framesAtGauge(0x8210), 0u);
    EXPECT_EQ(framesAtGauge(0x8211), 0u);
    EXPECT_TRUE(gauge->templates().empty());

    // The next upload starts afresh.
    gauge->refuseNextUploads(0);
    // With refusals off again, the comment list is accepted, because the failure left nothing
    // holding the queue.
    ASSERT_EQ(SENDTOGAUGE_SetCommentList(), TSR_ERR_NONE);
    ASSERT_TRUE(linktest::ProcessUntil([&] { return count(RECXFER_COMMAND_ACKED, 0x820B) == 1; }, 10000));
    EXPECT_EQ(gauge->comments().size(), 8u);
}

// An answer that never comes: the message goes again after its deadline and the upload goes on.
TEST_F(ZelnorUploadLink, ALostAnswerIsResent)
{
    // The gauge gives no answer to the first upload, which is the material table.
    gauge->ignoreNextUploads(1);
    ASSERT_EQ(SENDTOGAUGE_SetMaterialVelocityTable(), TSR_ERR_NONE);
    ASSERT_EQ(SENDTOGAUGE_SetCommentList(), TSR_ERR_NONE);
    ASSERT_TRUE(emulator.waitForFrame(0x8204, 5000ms));
    // Runs the link for a while with the fake clock standing still, so the answer deadline cannot
    // pass and the comments must stay queued.
    linktest::ProcessUntil([] { return false; }, 100);
    EXPECT_EQ(framesAtGauge(0x820B), 0u) << "the comments wait behind the unanswered table";
    // Moving the clock one second past COMMANDCTRL_ACK_TIMEOUT_SECONDS passes the deadline, and
    // the table is sent again.
    gNow = gNow + COMMANDCTRL_ACK_TIMEOUT_SECONDS + 1.0;
    ASSERT_TRUE(linktest::ProcessUntil([&] { return count(RECXFER_COMMAND_ACKED, 0x820B) == 1; }, 10000));
    // The gauge saw the table twice but it was acknowledged once, when the resend was answered.
    EXPECT_EQ(framesAtGauge(0x8204), 2u);
    EXPECT_EQ(count(RECXFER_COMMAND_ACKED, 0x8204), 1);
    EXPECT_EQ(gauge->materials().size(), 25u);
    EXPECT_EQ(gauge->comments().size(), 8u);
}

} // namespace
