#pragma once
// Every command the program sends to a gauge goes through one SENDTOGAUGE_* function. Each checks
// the capability bit of the configured gauge type (gAppSettings) and hands the command to the
// encoder that the gauge's family registered for that type; callers never know the family.
//
// Results: 0 when the command's frames were queued for the gauge; TSR_ERR_NOT_SUPPORTED when the
// GaugeOptions bit is clear, the type has no encoder for the command or the value cannot be sent
// to that type; TSR_ERR_NOT_RUNNING when there is no connection to send it on; otherwise the
// encoder's failure. 0 means handed over, not accepted: acceptance of the commands that need an
// acknowledgement arrives later as a record-transfer event.

#include <cstdint>

struct TemplateData;

// The measurement set-up message of the families that change all their measurement settings with
// one message. The command layer sends exactly one change bit with its value, zeros elsewhere.
enum MSetupChangeBits : std::uint8_t {
    MSETUP_UNITS = 0x01,
    MSETUP_MEASURE_MODE = 0x02,
    MSETUP_LAYERPASS = 0x08,
    MSETUP_ASCAN_RANGE = 0x10,
    MSETUP_VELOCITY = 0x20,
};

struct MSetup {
    std::uint8_t ucChangeMask = 0;  // MSetupChangeBits
    std::int32_t eUnits = 0;
    std::int32_t eLayerpassMode = 0;
    std::int32_t eMeasureMode = 0;
    std::int32_t eAScanRange = 0;
    std::uint16_t usVelocity = 0;
};

// One row of the routing table: the encoders of one gauge type, filled in by the gauge's family
// at start-up. A null entry means the type has no such command (TSR_ERR_NOT_SUPPORTED). Each
// encoder builds its frames, queues them (COMMANDCTRL_WriteCommandToQueue) and returns 0, or the
// status of the first frame it could not build or queue.
struct SendToGaugeEncoders {
    // Measurement settings, each through its own message...
    int (*SetSendAScan)(std::int32_t on) = nullptr;
    int (*SetUnits)(std::int32_t units) = nullptr;
    int (*SetMeasureMode)(std::int32_t mode) = nullptr;
    int (*SetVelocity)(std::uint16_t velocity) = nullptr;
    int (*SetLayerpass)(std::int32_t mode) = nullptr;
    int (*SetAScanRange)(std::int32_t range) = nullptr;
    // ...or through the set-up message, for the settings named in ucMSetupSettings (a setting
    // with its own encoder above uses that one).
    int (*SetMSetup)(const MSetup *setup) = nullptr;
    std::uint8_t ucMSetupSettings = 0;       // MSetupChangeBits
    bool bMSetupVelocityWithUnits = false;   // a velocity change also carries the current units

    // Data logger.
    int (*StartRecordTransfer)() = nullptr;  // the gauge streams every stored record
    int (*GetRecordList)() = nullptr;
    int (*GetRecordFile)(const char *fileName) = nullptr;
    int (*AbortRecordTransfer)() = nullptr;
    int (*SetMessageAck)(std::uint8_t letter, std::uint8_t value1, std::uint8_t value2) = nullptr;
    // Null when DeleteRecord takes the name "delete_all" for every record.
    int (*DeleteAllRecords)() = nullptr;
    int (*DeleteRecord)(const char *fileName) = nullptr;
    // Null when DeleteTemplates takes the name "delete_all" for every template.
    int (*DeleteAllTemplates)() = nullptr;
    int (*DeleteTemplates)(const char *name) = nullptr;
    int (*DataLoggerTemplate)(const TemplateData *templateData) = nullptr;
    int (*GetBScanFileList)() = nullptr;
    int (*GetBScanFile)(const char *fileName) = nullptr;
    // Null when DeleteBScanFile takes the name "delete_all" for every B-scan file.
    int (*DeleteAllBScanFiles)() = nullptr;
    int (*DeleteBScanFile)(const char *fileName) = nullptr;

    // Lists and clock.
    int (*SetMaterialVelocityTable)() = nullptr;
    int (*SetCommentList)() = nullptr;
    int (*SetDateTime)() = nullptr;

    // Probe, gain and power.
    int (*StartProbeZero)() = nullptr;
    int (*StartSetProbeGain)() = nullptr;
    int (*SetProbeType)(std::int32_t probeType, std::int32_t autoDetect) = nullptr;
    bool bProbeTypeNeedsProbe = false;       // the gauge cannot be set to probe type 0
    int (*SetPowerMode)(std::uint8_t mode) = nullptr;
    int (*SetManualGain)(std::uint8_t manual, std::uint16_t gainDb) = nullptr;
    int (*SetProbeGains)(std::uint8_t value1, std::uint8_t value2, std::uint16_t gainA,
                         std::uint16_t gainB) = nullptr;
};

// The name that stands for every file of a kind in the delete commands.
constexpr const char *SENDTOGAUGE_DELETE_ALL = "delete_all";

// Installs the row of a gauge type (1 to 15); null removes it. The row is used in place, so it
// must outlive its registration (a family's static constant). Families register at start-up,
// before any connection. 0, or TSR_ERR_GAUGE_TYPE for a type outside the table.
int SENDTOGAUGE_RegisterEncoders(std::int32_t gaugeType, const SendToGaugeEncoders *encoders);

// Measurement settings (GaugeOptions bit 8; the A-scan range bit 22).
int SENDTOGAUGE_SetSendAScan(std::int32_t on);
int SENDTOGAUGE_SetLayerpass(std::int32_t mode);
int SENDTOGAUGE_SetMeasureMode(std::int32_t mode);
int SENDTOGAUGE_SetVelocity(std::uint16_t velocity);
int SENDTOGAUGE_SetUnits(std::int32_t units);
int SENDTOGAUGE_SetAScanRange(std::int32_t range);

// Data logger: records (bit 11), transfer abort and acknowledge (bit 16), templates (bit 13),
// B-scan files (bit 14). A null file name is refused with TSR_ERR_INVALID_ARG.
// The gauge streams every stored record; the record-transfer counters start when it was sent.
int SENDTOGAUGE_StartRecordTransfer();
int SENDTOGAUGE_GetRecordList();
int SENDTOGAUGE_GetRecordFile(const char *fileName);
int SENDTOGAUGE_AbortRecordTransfer();
int SENDTOGAUGE_SetMessageAck(std::uint8_t letter, std::uint8_t value1, std::uint8_t value2);
int SENDTOGAUGE_DeleteAllRecords();
int SENDTOGAUGE_DeleteRecord(const char *fileName);
int SENDTOGAUGE_DeleteAllTemplates();
int SENDTOGAUGE_DataLoggerTemplate(const TemplateData *templateData);
int SENDTOGAUGE_GetBScanFileList();
int SENDTOGAUGE_GetBScanFile(const char *fileName);
// SENDTOGAUGE_DELETE_ALL deletes every B-scan file.
int SENDTOGAUGE_DeleteBScanFile(const char *fileName);

// Lists and clock: material table (bit 9), comment list (bit 10), date and time (bit 15).
int SENDTOGAUGE_SetMaterialVelocityTable();
int SENDTOGAUGE_SetCommentList();
int SENDTOGAUGE_SetDateTime();

// Probe, gain and power: probe zero (bit 17), probe gain (bit 18), probe type (bit 19; the
// auto-detect flag goes out only with bit 29, else 0), power mode (bit 20; PowerModeEnum 0 to 2,
// the "not set" -1 is never sent), manual gain (bit 27). The probe gains have no bit.
int SENDTOGAUGE_StartProbeZero();
int SENDTOGAUGE_StartSetProbeGain();
int SENDTOGAUGE_SetProbeType(std::int32_t probeType, std::int32_t autoDetect);
int SENDTOGAUGE_SetPowerMode(std::int8_t powerMode);
int SENDTOGAUGE_SetManualGain(std::uint8_t manual, std::uint16_t gainDb);
int SENDTOGAUGE_SetProbeGains(std::uint8_t value1, std::uint8_t value2, std::uint16_t gainA,
                              std::uint16_t gainB);
