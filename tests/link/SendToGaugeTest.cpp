/*
 * Tests the layer that sends commands to the gauge. Each command checks its option bit in the
 * global settings, the encoder slot in the row registered for the connected type, and the presence
 * of a command queue. It then hands its arguments to that encoder and returns the encoder's
 * result. Further tests cover settings that fall back on the set-up message, value rules of the
 * probe and power commands, delete-all falling back to a single delete by name, the
 * record-transfer state, and a template reaching the sender through the real command queue. run()
 * registers a row, drains the record and returns the call's result together with what the encoders
 * received.
 */
#include "link/SendToGauge.h"

#include "data/AppSettings.h"
#include "data/TextStrings.h"
#include "data/TsrError.h"
#include "link/PanelData.h"
#include "link/TransferQueues.h"
#include "link/TxCommandControl.h"
#include "tests/link/FakeFamily.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <vector>

using fakefamily::Sent;
using Sents = std::vector<Sent>;

namespace {

constexpr std::int32_t kType = GAUGE_TYPE_ZELMO;
// Every option bit set. Tests clear one bit at a time from this.
constexpr GaugeOptions kAll = 0xFFFFFFFFu;

// The encoders only pass the template on; none of these tests looks inside it.
const TemplateData *someTemplate()
{
    // Any stable address will do, since the encoders only pass the pointer on.
    static const int storage = 0;
    return reinterpret_cast<const TemplateData *>(&storage);
}

class SendToGaugeTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        saved = gAppSettings;
        gAppSettings.sConnection.eGaugeType = kType;
        gAppSettings.ulGaugeOptions = kAll;
        // Kept in the fixture so the registered row stays valid until TearDown unregisters it.
        full = fakefamily::FullRow();
        SENDTOGAUGE_RegisterEncoders(kType, &full);
        fakefamily::reset();
        ASSERT_EQ(COMMANDCTRL_Create(kType), TSR_ERR_NONE);
    }
    void TearDown() override
    {
        COMMANDCTRL_Discard();
        SENDTOGAUGE_RegisterEncoders(kType, nullptr);
        gAppSettings = saved;
        fakefamily::reset();
    }
    // Runs a command against a row of the table.
    static std::pair<int, Sents> run(const SendToGaugeEncoders &row, const std::function<int()> &call)
    {
        // The row stays registered after the call, so the next run, or TearDown, is what replaces
        // it.
        SENDTOGAUGE_RegisterEncoders(kType, &row);
        fakefamily::take();
        const int rc = call();
        return {rc, fakefamily::take()};
    }

    AppSettings saved{};
    SendToGaugeEncoders full;
};

// A bit of 0 means the command has no option bit, so the bit-clear check is skipped for it.
struct Command {
    const char *name;
    GaugeOptions bit;  // 0: none
    std::function<int()> call;
    Sent handed;
};

const std::vector<Command> &allCommands()
{
    // Each `handed` entry is what the recorded encoder must receive: its name, its integer
    // arguments and its string argument.
    static const std::vector<Command> commands = {
        {"SetSendAScan", GO_SETTINGS_COMMANDS, [] { return SENDTOGAUGE_SetSendAScan(1); }, {"SetSendAScan", {1}, ""}},
        {"SetLayerpass", GO_SETTINGS_COMMANDS, [] { return SENDTOGAUGE_SetLayerpass(2); }, {"SetLayerpass", {2}, ""}},
        {"SetMeasureMode", GO_SETTINGS_COMMANDS, [] { return SENDTOGAUGE_SetMeasureMode(3); }, {"SetMeasureMode", {3}, ""}},
        {"SetVelocity", GO_SETTINGS_COMMANDS, [] { return SENDTOGAUGE_SetVelocity(5920); }, {"SetVelocity", {5920}, ""}},
        {"SetUnits", GO_SETTINGS_COMMANDS, [] { return SENDTOGAUGE_SetUnits(1); }, {"SetUnits", {1}, ""}},
        {"SetAScanRange", GO_ASCAN_RANGE_COMMAND, [] { return SENDTOGAUGE_SetAScanRange(4); }, {"SetAScanRange", {4}, ""}},
        {"StartRecordTransfer", GO_RECORD_TRANSFER, [] { return SENDTOGAUGE_StartRecordTransfer(); }, {"StartRecordTransfer", {}, ""}},
        {"GetRecordList", GO_RECORD_TRANSFER, [] { return SENDTOGAUGE_GetRecordList(); }, {"GetRecordList", {}, ""}},
        {"GetRecordFile", GO_RECORD_TRANSFER, [] { return SENDTOGAUGE_GetRecordFile("R001"); }, {"GetRecordFile", {}, "R001"}},
        {"AbortRecordTransfer", GO_ABORT_AND_ACK, [] { return SENDTOGAUGE_AbortRecordTransfer(); }, {"AbortRecordTransfer", {}, ""}},
        {"SetMessageAck", GO_ABORT_AND_ACK, [] { return SENDTOGAUGE_SetMessageAck('A', 1, 2); }, {"SetMessageAck", {'A', 1, 2}, ""}},
        {"SetMaterialVelocityTable", GO_MATERIAL_TABLE, [] { return SENDTOGAUGE_SetMaterialVelocityTable(); }, {"SetMaterialVelocityTable", {}, ""}},
        {"SetCommentList", GO_COMMENT_LIST, [] { return SENDTOGAUGE_SetCommentList(); }, {"SetCommentList", {}, ""}},
        {"DeleteAllRecords", GO_RECORD_TRANSFER, [] { return SENDTOGAUGE_DeleteAllRecords(); }, {"DeleteAllRecords", {}, ""}},
        {"DeleteRecord", GO_RECORD_TRANSFER, [] { return SENDTOGAUGE_DeleteRecord("R002"); }, {"DeleteRecord", {}, "R002"}},
        {"DeleteAllTemplates", GO_TEMPLATES, [] { return SENDTOGAUGE_DeleteAllTemplates(); }, {"DeleteAllTemplates", {}, ""}},
        {"SetDateTime", GO_DATE_TIME, [] { return SENDTOGAUGE_SetDateTime(); }, {"SetDateTime", {}, ""}},
        {"DataLoggerTemplate", GO_TEMPLATES, [] { return SENDTOGAUGE_DataLoggerTemplate(someTemplate()); }, {"DataLoggerTemplate", {1}, ""}},
        {"GetBScanFileList", GO_BSCAN_FILES, [] { return SENDTOGAUGE_GetBScanFileList(); }, {"GetBScanFileList", {}, ""}},
        {"GetBScanFile", GO_BSCAN_FILES, [] { return SENDTOGAUGE_GetBScanFile("B001"); }, {"GetBScanFile", {}, "B001"}},
        {"DeleteBScanFile", GO_BSCAN_FILES, [] { return SENDTOGAUGE_DeleteBScanFile("B002"); }, {"DeleteBScanFile", {}, "B002"}},
        {"StartProbeZero", GO_PROBE_ZERO, [] { return SENDTOGAUGE_StartProbeZero(); }, {"StartProbeZero", {}, ""}},
        {"StartSetProbeGain", GO_SET_PROBE_GAIN, [] { return SENDTOGAUGE_StartSetProbeGain(); }, {"StartSetProbeGain", {}, ""}},
        {"SetProbeType", GO_PROBE_TYPE, [] { return SENDTOGAUGE_SetProbeType(4, 1); }, {"SetProbeType", {4, 1}, ""}},
        {"SetPowerMode", GO_POWER_MODE, [] { return SENDTOGAUGE_SetPowerMode(2); }, {"SetPowerMode", {2}, ""}},
        {"SetManualGain", GO_MANUAL_GAIN, [] { return SENDTOGAUGE_SetManualGain(1, 30); }, {"SetManualGain", {1, 30}, ""}},
        {"SetProbeGains", 0, [] { return SENDTOGAUGE_SetProbeGains(1, 2, 30, 31); }, {"SetProbeGains", {1, 2, 30, 31}, ""}},
    };
    return commands;
}

// Every slot of a row but one.
SendToGaugeEncoders without(SendToGaugeEncoders row, const char *name)
{
    const std::string n = name;
    if (n == "SetSendAScan") row.SetSendAScan = nullptr;
    if (n == "StartRecordTransfer") row.StartRecordTransfer = nullptr;
    if (n == "GetRecordList") row.GetRecordList = nullptr;
    if (n == "GetRecordFile") row.GetRecordFile = nullptr;
    if (n == "AbortRecordTransfer") row.AbortRecordTransfer = nullptr;
    if (n == "SetMessageAck") row.SetMessageAck = nullptr;
    if (n == "SetMaterialVelocityTable") row.SetMaterialVelocityTable = nullptr;
    if (n == "SetCommentList") row.SetCommentList = nullptr;
    if (n == "DeleteRecord") row.DeleteRecord = nullptr;
    if (n == "SetDateTime") row.SetDateTime = nullptr;
    if (n == "DataLoggerTemplate") row.DataLoggerTemplate = nullptr;
    if (n == "GetBScanFileList") row.GetBScanFileList = nullptr;
    if (n == "GetBScanFile") row.GetBScanFile = nullptr;
    if (n == "DeleteBScanFile") row.DeleteBScanFile = nullptr;
    if (n == "StartProbeZero") row.StartProbeZero = nullptr;
    if (n == "StartSetProbeGain") row.StartSetProbeGain = nullptr;
    if (n == "SetProbeType") row.SetProbeType = nullptr;
    if (n == "SetPowerMode") row.SetPowerMode = nullptr;
    if (n == "SetManualGain") row.SetManualGain = nullptr;
    if (n == "SetProbeGains") row.SetProbeGains = nullptr;
    // Settings fall back on the set-up message, and the delete-alls on the single delete: a type
    // lacks the command only without both.
    if (n == "SetUnits") row.SetUnits = nullptr, row.ucMSetupSettings &= ~MSETUP_UNITS;
    if (n == "SetMeasureMode") row.SetMeasureMode = nullptr, row.ucMSetupSettings &= ~MSETUP_MEASURE_MODE;
    if (n == "SetVelocity") row.SetVelocity = nullptr, row.ucMSetupSettings &= ~MSETUP_VELOCITY;
    if (n == "SetLayerpass") row.SetLayerpass = nullptr, row.ucMSetupSettings &= ~MSETUP_LAYERPASS;
    if (n == "SetAScanRange") row.SetAScanRange = nullptr, row.ucMSetupSettings &= ~MSETUP_ASCAN_RANGE;
    if (n == "DeleteAllRecords") row.DeleteAllRecords = nullptr, row.DeleteRecord = nullptr;
    if (n == "DeleteAllTemplates") row.DeleteAllTemplates = nullptr, row.DeleteTemplates = nullptr;
    return row;
}

} // namespace

TEST_F(SendToGaugeTest, EveryCommandChecksItsBitItsEncoderAndTheConnection)
{
    for (const Command &c : allCommands()) {
        SCOPED_TRACE(c.name);
        // Handed over: exactly the family's encoder, with the arguments.
        EXPECT_EQ(run(full, c.call), (std::pair<int, Sents>{TSR_ERR_NONE, {c.handed}}));

        if (c.bit) {
            gAppSettings.ulGaugeOptions = kAll & ~c.bit;
            // With its bit clear, the command is refused and the encoder is never reached.
            EXPECT_EQ(run(full, c.call), (std::pair<int, Sents>{TSR_ERR_NOT_SUPPORTED, {}})) << "bit clear";
            gAppSettings.ulGaugeOptions = kAll;
        }

        const SendToGaugeEncoders lacking = without(full, c.name);
        EXPECT_EQ(run(lacking, c.call), (std::pair<int, Sents>{TSR_ERR_NOT_SUPPORTED, {}})) << "no encoder";

        // The encoder's failure comes back to the caller unchanged.
        fakefamily::reset(TSR_ERR_QUEUE_FULL);
        EXPECT_EQ(run(full, c.call).first, TSR_ERR_QUEUE_FULL) << "the encoder's failure is returned";
        fakefamily::reset();

        // Without a command queue, the command is refused before any encoder runs. The queue is
        // re-created for the next command.
        COMMANDCTRL_Discard();
        EXPECT_EQ(run(full, c.call), (std::pair<int, Sents>{TSR_ERR_NOT_RUNNING, {}})) << "no connection";
        ASSERT_EQ(COMMANDCTRL_Create(kType), TSR_ERR_NONE);
    }
}

TEST_F(SendToGaugeTest, TypesWithoutARowSupportNothing)
{
    SENDTOGAUGE_RegisterEncoders(kType, nullptr);
    // The type with no row, GAUGE_TYPE_NONE and values outside the table are all treated alike:
    // every command is refused and nothing is recorded.
    for (std::int32_t type : {kType, std::int32_t{GAUGE_TYPE_NONE}, std::int32_t{-3}, std::int32_t{99}}) {
        gAppSettings.sConnection.eGaugeType = type;
        for (const Command &c : allCommands()) EXPECT_EQ(c.call(), TSR_ERR_NOT_SUPPORTED) << c.name << " " << type;
    }
    EXPECT_TRUE(fakefamily::take().empty());
    for (std::int32_t type : {0, 16, -1})
        EXPECT_EQ(SENDTOGAUGE_RegisterEncoders(type, &full), TSR_ERR_GAUGE_TYPE) << type;
}

TEST_F(SendToGaugeTest, SettingsThroughTheSetUpMessageCarryOneChangeBit)
{
    // A family that changes its settings with the set-up message only, as two gauge models of it
    // do: one takes the units that way, the other does not but reads a velocity in the units.
    SendToGaugeEncoders withUnits;
    // A row that has only the set-up encoder and the mask of settings it can carry.
    withUnits.SetMSetup = fakefamily::FullRow().SetMSetup;
    withUnits.ucMSetupSettings = MSETUP_UNITS | MSETUP_MEASURE_MODE | MSETUP_LAYERPASS |
                                 MSETUP_ASCAN_RANGE | MSETUP_VELOCITY;
    SendToGaugeEncoders velocityWithUnits = withUnits;
    velocityWithUnits.ucMSetupSettings &= ~MSETUP_UNITS;
    // This model lacks the units bit, but its velocity is sent together with the units.
    velocityWithUnits.bMSetupVelocityWithUnits = true;

    // Makes imperial the displayed units, which the last case expects in its velocity message.
    PANELDATA_Init(UNITS_IMPERIAL, 2330);
    struct Case {
        const char *name;
        const SendToGaugeEncoders *row;
        std::function<int()> call;
        int rc;
        Sents handed;  // SetMSetup: mask, units, Layerpass, measure mode, A-scan range, velocity
    };
    // As expected here, each setting sets its own mask bit (units 0x01, measure mode 0x02,
    // Layerpass 0x08, A-scan range 0x10, velocity 0x20) and leaves the other fields 0.
    const Case cases[] = {
        {"units", &withUnits, [] { return SENDTOGAUGE_SetUnits(1); }, 0, {{"SetMSetup", {0x01, 1, 0, 0, 0, 0}, ""}}},
        {"measure mode", &withUnits, [] { return SENDTOGAUGE_SetMeasureMode(2); }, 0, {{"SetMSetup", {0x02, 0, 0, 2, 0, 0}, ""}}},
        {"layerpass", &withUnits, [] { return SENDTOGAUGE_SetLayerpass(1); }, 0, {{"SetMSetup", {0x08, 0, 1, 0, 0, 0}, ""}}},
        {"A-scan range", &withUnits, [] { return SENDTOGAUGE_SetAScanRange(3); }, 0, {{"SetMSetup", {0x10, 0, 0, 0, 3, 0}, ""}}},
        {"velocity", &withUnits, [] { return SENDTOGAUGE_SetVelocity(2330); }, 0, {{"SetMSetup", {0x20, 0, 0, 0, 0, 2330}, ""}}},
        {"units refused", &velocityWithUnits, [] { return SENDTOGAUGE_SetUnits(1); }, TSR_ERR_NOT_SUPPORTED, {}},
        {"velocity with the displayed units", &velocityWithUnits, [] { return SENDTOGAUGE_SetVelocity(2330); }, 0,
         {{"SetMSetup", {0x20, UNITS_IMPERIAL, 0, 0, 0, 2330}, ""}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(run(*c.row, c.call), (std::pair<int, Sents>{c.rc, c.handed}));
    }
}

TEST_F(SendToGaugeTest, ValueRulesOfTheProbeAndPowerCommands)
{
    SendToGaugeEncoders needsProbe = full;
    // This row refuses probe type 0. The plain full row allows it.
    needsProbe.bProbeTypeNeedsProbe = true;
    struct Case {
        const char *name;
        const SendToGaugeEncoders *row;
        GaugeOptions options;
        std::function<int()> call;
        int rc;
        Sents handed;
    };
    // When GO_PROBE_AUTODETECT is clear, the auto-detect argument is sent as 0 rather than
    // refusing the command. Power mode -1 and 3 are refused while 0 is sent, and a null file name
    // gives INVALID_ARG.
    const Case cases[] = {
        {"probe type 0 refused", &needsProbe, kAll, [] { return SENDTOGAUGE_SetProbeType(0, 0); }, TSR_ERR_NOT_SUPPORTED, {}},
        {"probe type 3 sent", &needsProbe, kAll, [] { return SENDTOGAUGE_SetProbeType(3, 0); }, 0, {{"SetProbeType", {3, 0}, ""}}},
        {"probe type 0 where allowed", &full, kAll, [] { return SENDTOGAUGE_SetProbeType(0, 1); }, 0, {{"SetProbeType", {0, 1}, ""}}},
        {"auto-detect flag needs its bit", &full, kAll & ~GO_PROBE_AUTODETECT,
         [] { return SENDTOGAUGE_SetProbeType(5, 1); }, 0, {{"SetProbeType", {5, 0}, ""}}},
        {"power mode not set", &full, kAll, [] { return SENDTOGAUGE_SetPowerMode(-1); }, TSR_ERR_NOT_SUPPORTED, {}},
        {"power mode out of range", &full, kAll, [] { return SENDTOGAUGE_SetPowerMode(3); }, TSR_ERR_NOT_SUPPORTED, {}},
        {"power mode 0", &full, kAll, [] { return SENDTOGAUGE_SetPowerMode(0); }, 0, {{"SetPowerMode", {0}, ""}}},
        {"no file name", &full, kAll, [] { return SENDTOGAUGE_GetRecordFile(nullptr); }, TSR_ERR_INVALID_ARG, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        gAppSettings.ulGaugeOptions = c.options;
        EXPECT_EQ(run(*c.row, c.call), (std::pair<int, Sents>{c.rc, c.handed}));
    }
}

TEST_F(SendToGaugeTest, DeleteAllGoesToTheFamilysDeleteAllOrItsSingleDelete)
{
    SendToGaugeEncoders singleOnly = full;
    singleOnly.DeleteAllRecords = nullptr;
    singleOnly.DeleteAllTemplates = nullptr;
    singleOnly.DeleteAllBScanFiles = nullptr;
    struct Case {
        const char *name;
        const SendToGaugeEncoders *row;
        std::function<int()> call;
        Sent handed;
    };
    // The name "delete_all" is sent as a delete-all message when the row has one, and otherwise
    // passes unchanged to the single delete. Records and templates fall back the same way.
    const Case cases[] = {
        {"B-scans, delete-all message", &full, [] { return SENDTOGAUGE_DeleteBScanFile("delete_all"); }, {"DeleteAllBScanFiles", {}, ""}},
        {"B-scans, one file", &full, [] { return SENDTOGAUGE_DeleteBScanFile("B7"); }, {"DeleteBScanFile", {}, "B7"}},
        {"B-scans, by name", &singleOnly, [] { return SENDTOGAUGE_DeleteBScanFile("delete_all"); }, {"DeleteBScanFile", {}, "delete_all"}},
        {"records, delete-all message", &full, [] { return SENDTOGAUGE_DeleteAllRecords(); }, {"DeleteAllRecords", {}, ""}},
        {"records, by name", &singleOnly, [] { return SENDTOGAUGE_DeleteAllRecords(); }, {"DeleteRecord", {}, "delete_all"}},
        {"templates, delete-all message", &full, [] { return SENDTOGAUGE_DeleteAllTemplates(); }, {"DeleteAllTemplates", {}, ""}},
        {"templates, by name", &singleOnly, [] { return SENDTOGAUGE_DeleteAllTemplates(); }, {"DeleteTemplates", {}, "delete_all"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(run(*c.row, c.call), (std::pair<int, Sents>{TSR_ERR_NONE, {c.handed}}));
    }
}

TEST_F(SendToGaugeTest, RecordTransferCountersStartOnlyWhenTheCommandLeft)
{
    // Clears any transfer state left by earlier tests before checking that a refused start leaves
    // it idle.
    RXMSGHANDLER_RecordTransfer_Ended();
    COMMANDCTRL_Discard();
    EXPECT_EQ(SENDTOGAUGE_StartRecordTransfer(), TSR_ERR_NOT_RUNNING);
    EXPECT_EQ(RXMSGHANDLER_RecordTransfer_GetState(), RECORD_TRANSFER_IDLE);
    ASSERT_EQ(COMMANDCTRL_Create(kType), TSR_ERR_NONE);
    EXPECT_EQ(SENDTOGAUGE_StartRecordTransfer(), TSR_ERR_NONE);
    // The state moves to started only once the command has been handed over.
    EXPECT_EQ(RXMSGHANDLER_RecordTransfer_GetState(), RECORD_TRANSFER_STARTED);
    RXMSGHANDLER_RecordTransfer_Ended();
}

namespace {
std::vector<std::uint16_t> gWire;
int recordWire(const std::uint8_t *f, std::uint16_t n)
{
    // Reads bytes 3 and 4 as a little-endian 16-bit message id and skips frames shorter than 5
    // bytes. It reports success, so every frame counts as sent.
    if (n >= 5) gWire.push_back(static_cast<std::uint16_t>(f[3] | f[4] << 8));
    return 0;
}
// A template goes out as several messages, each needing no answer in this fake.
int queueTemplate(const TemplateData *)
{
    // Writes each id into bytes 3 and 4 in the order recordWire reads them, and stops at the first
    // queueing error, returning it.
    for (std::uint16_t id : {0x8231, 0x8232, 0x8233}) {
        auto frame = std::make_unique<std::uint8_t[]>(9);
        frame[3] = static_cast<std::uint8_t>(id);
        frame[4] = static_cast<std::uint8_t>(id >> 8);
        if (const int rc = COMMANDCTRL_WriteCommandToQueue(std::move(frame), 9, 0)) return rc;
    }
    return 0;
}
} // namespace

TEST_F(SendToGaugeTest, TemplateIsQueuedForATypeWithTemplatesOnly)
{
    SendToGaugeEncoders templates;
    templates.DataLoggerTemplate = queueTemplate;
    const SendToGaugeEncoders none;
    // Sent frames go to recordWire instead of the link, so the wire order can be checked.
    COMMANDCTRL_SetSender(recordWire);
    struct Case {
        const SendToGaugeEncoders *row;
        int rc;
        std::vector<std::uint16_t> wire;
    };
    const Case cases[] = {{&templates, 0, {0x8231, 0x8232, 0x8233}}, {&none, TSR_ERR_NOT_SUPPORTED, {}}};
    for (const Case &c : cases) {
        // A fresh queue per case, so nothing from the first case is left to reach the wire in the
        // second.
        ASSERT_EQ(COMMANDCTRL_Create(kType), TSR_ERR_NONE);
        gWire.clear();
        EXPECT_EQ(run(*c.row, [] { return SENDTOGAUGE_DataLoggerTemplate(someTemplate()); }).first, c.rc);
        // After five rounds of update-and-send, the expected list shows the three template
        // messages leaving in queue order, and nothing for the row without templates.
        for (int i = 0; i < 5; ++i) COMMANDCTRL_UpdateAndSend();
        EXPECT_EQ(gWire, c.wire);
    }
    COMMANDCTRL_SetSender(nullptr);
}
