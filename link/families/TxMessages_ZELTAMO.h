#pragma once
// Commands to the file-based gauges: ZELTA (gauge type 5, message family 4) and ZELMO (gauge
// type 14, family 5). File lists, file read and delete requests, the clock, the ZELMO measurement
// set-up, and the list files sent as block file writes. Each encoder builds one frame, queues it
// without the command queue's acknowledgement and returns 0, or TSR_ERR_MALLOC,
// TSR_ERR_INVALID_ARG (a name that does not fit its field, or a file read of a name that is no
// record or B-scan file), or the queue's refusal.

#include "link/TxCommandControl.h"

#include <cstdint>
#include <ctime>
#include <string>
#include <vector>

struct MSetup;

constexpr std::uint16_t ZELTA_CMD_FILE_DATA_ACK = MESSAGEID_Command(MSGFAMILY_ZELTA_ZELDRA, 0x01);
constexpr std::uint16_t ZELTA_CMD_SET_DATE_TIME = MESSAGEID_Command(MSGFAMILY_ZELTA_ZELDRA, 0x02);
constexpr std::uint16_t ZELTA_CMD_FILE_BLOCK = MESSAGEID_Command(MSGFAMILY_ZELTA_ZELDRA, 0x07);
constexpr std::uint16_t ZELTA_CMD_FILE_READ = MESSAGEID_Command(MSGFAMILY_ZELTA_ZELDRA, 0x08);
constexpr std::uint16_t ZELTA_CMD_FILE_DELETE = MESSAGEID_Command(MSGFAMILY_ZELTA_ZELDRA, 0x09);
constexpr std::uint16_t ZELTA_CMD_GET_RECORD_LIST = MESSAGEID_Command(MSGFAMILY_ZELTA_ZELDRA, 0x0A);
constexpr std::uint16_t ZELTA_CMD_GET_BSCAN_LIST = MESSAGEID_Command(MSGFAMILY_ZELTA_ZELDRA, 0x0D);

constexpr std::uint16_t ZELMO_CMD_FILE_DATA_ACK = MESSAGEID_Command(MSGFAMILY_ZELMO, 0x01);
constexpr std::uint16_t ZELMO_CMD_SET_DATE_TIME = MESSAGEID_Command(MSGFAMILY_ZELMO, 0x02);
constexpr std::uint16_t ZELMO_CMD_FILE_BLOCK = MESSAGEID_Command(MSGFAMILY_ZELMO, 0x07);
constexpr std::uint16_t ZELMO_CMD_FILE_READ = MESSAGEID_Command(MSGFAMILY_ZELMO, 0x08);
constexpr std::uint16_t ZELMO_CMD_FILE_DELETE = MESSAGEID_Command(MSGFAMILY_ZELMO, 0x09);
constexpr std::uint16_t ZELMO_CMD_GET_RECORD_LIST = MESSAGEID_Command(MSGFAMILY_ZELMO, 0x0A);
constexpr std::uint16_t ZELMO_CMD_SET_MSETUP = MESSAGEID_Command(MSGFAMILY_ZELMO, 0x0D);

constexpr std::size_t ZELTA_FILE_NAME_LEN = 65;  // with extension and a terminating zero
constexpr std::size_t ZELMO_FILE_NAME_LEN = 23;
constexpr std::size_t ZELMO_MAX_RECORD_NAME = 19;  // without ".dlr"

// Delete modes.
constexpr std::uint32_t ZELTAMO_DELETE_ONE = 0;
constexpr std::uint32_t ZELTAMO_DELETE_PATTERN = 1;

// List files sent to the gauges, in the application-data folder.
constexpr const char *ZELTA_MATERIAL_FILE = "material_table.txt";
constexpr const char *ZELMO_MATERIAL_FILE = "material_list.txt";
constexpr const char *ZELTA_COMMENT_FILE = "dlcomments.txt";
constexpr std::size_t ZELTAMO_MAX_MATERIALS = 50;
constexpr std::size_t ZELTAMO_MAX_COMMENTS = 8;

// The lists these gauges are sent. The comment and material lists live elsewhere; they install
// their readers here at start-up. Without a reader the list commands return TSR_ERR_NOT_SUPPORTED.
struct ZeltamoMaterial {
    std::string name;
    double velocity = 0;
};
struct ZeltamoListSources {
    std::vector<ZeltamoMaterial> (*materials)() = nullptr;
    std::vector<std::string> (*comments)() = nullptr;
};
void ZELTAMO_SetListSources(const ZeltamoListSources &sources);
// The list files' contents.
std::string ZELTAMO_MaterialFileText(const std::vector<ZeltamoMaterial> &materials);
std::string ZELTAMO_CommentFileText(const std::vector<std::string> &comments);

// --- ZELTA ---
int TXMESSAGE_ZELTA_FileDataAck(std::uint32_t fileId, std::uint32_t count, std::uint32_t offset,
                                std::uint8_t status, std::uint8_t code);
int TXMESSAGE_ZELTA_SetDateTime();
int TXMESSAGE_ZELTA_SetDateTimeAt(const std::tm &local);
int TXMESSAGE_ZELTA_FileWriteSendNextBlock();
int TXMESSAGE_ZELTA_FileWrite(const char *path, std::uint32_t size, std::int32_t directory);
int TXMESSAGE_ZELTA_FileRead(const char *name, std::int32_t directory);
int TXMESSAGE_ZELTA_FileDelete(const char *name, std::int32_t directory, std::uint32_t mode);
int TXMESSAGE_ZELTA_GetDataLoggerRecordFileList();
int TXMESSAGE_ZELTA_GetBScanFileList();
int TXMESSAGE_ZELTA_GetRecordFile(const char *name);   // name + ".dld"
int TXMESSAGE_ZELTA_GetBScanFile(const char *name);    // name + ".bsd"
int TXMESSAGE_ZELTA_DeleteRecord(const char *name);    // name + ".dld"
int TXMESSAGE_ZELTA_DeleteAllRecords();
int TXMESSAGE_ZELTA_DeleteAllTemplates();
int TXMESSAGE_ZELTA_DeleteAllBScanFiles();
int TXMESSAGE_ZELTA_DeleteBScanFile(const char *name);  // name + ".bsd"
int TXMESSAGE_ZELTA_SetMaterialVelocityTable();
int TXMESSAGE_ZELTA_SetCommentList();
int TXMESSAGE_ZELTA_AbortRecordTransfer();

// --- ZELMO ---
int TXMESSAGE_ZELMO_FileDataAck(std::uint32_t fileId, std::uint32_t count, std::uint32_t offset,
                                std::uint8_t status, std::uint8_t code);
int TXMESSAGE_ZELMO_SetDateTime();
int TXMESSAGE_ZELMO_SetDateTimeAt(const std::tm &local);
int TXMESSAGE_ZELMO_FileWriteSendNextBlock();
int TXMESSAGE_ZELMO_WriteFile(const char *path, std::uint32_t size, std::int32_t directory);
int TXMESSAGE_ZELMO_ReadFile(const char *name, std::int32_t directory);
int TXMESSAGE_ZELMO_DeleteFile(const char *name, std::int32_t directory, std::uint32_t mode);
int TXMESSAGE_ZELMO_GetDataLoggerRecordFileList();
int TXMESSAGE_ZELMO_GetRecordFile(const char *name);   // name + ".dlr"; at most 19 characters
int TXMESSAGE_ZELMO_DeleteRecord(const char *name);    // the same
int TXMESSAGE_ZELMO_DeleteAllRecords();
int TXMESSAGE_ZELMO_SetMaterialVelocityTable();
// Ends the read on the program's side; nothing is sent (the family has no abort message).
int TXMESSAGE_ZELMO_AbortRecordTransfer();
int TXMESSAGE_ZELMO_SetMSetup(const MSetup *setup);
