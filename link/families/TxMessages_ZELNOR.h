#pragma once
// Commands to the ZELNOR gauges (gauge types 6 and 10): file lists and files, the acknowledgement
// of each streamed message, abort, deletes, the clock, and the uploads of the material table, the
// comment list and data-logger templates. Each encoder builds one frame, queues it
// on the connection's command queue and returns 0, or TSR_ERR_MALLOC, TSR_ERR_INVALID_ARG, or the
// queue's refusal (the frame is then dropped). The commands marked "answered" hold the queue
// until the gauge accepts them.

#include "link/TxCommandControl.h"

#include <cstdint>
#include <ctime>

constexpr std::uint16_t ZELNOR_CMD_MESSAGE_ACK = MESSAGEID_Command(MSGFAMILY_ZELNOR, 0x01);
constexpr std::uint16_t ZELNOR_CMD_SET_DATE_TIME = MESSAGEID_Command(MSGFAMILY_ZELNOR, 0x03);
constexpr std::uint16_t ZELNOR_CMD_SET_MATERIALS = MESSAGEID_Command(MSGFAMILY_ZELNOR, 0x04);
constexpr std::uint16_t ZELNOR_CMD_TEMPLATE_HEADER = MESSAGEID_Command(MSGFAMILY_ZELNOR, 0x07);
constexpr std::uint16_t ZELNOR_CMD_DELETE = MESSAGEID_Command(MSGFAMILY_ZELNOR, 0x0A);
constexpr std::uint16_t ZELNOR_CMD_SET_COMMENTS = MESSAGEID_Command(MSGFAMILY_ZELNOR, 0x0B);
constexpr std::uint16_t ZELNOR_CMD_GET_BSCAN_LIST = MESSAGEID_Command(MSGFAMILY_ZELNOR, 0x0C);
constexpr std::uint16_t ZELNOR_CMD_GET_BSCAN_FILE = MESSAGEID_Command(MSGFAMILY_ZELNOR, 0x0D);
constexpr std::uint16_t ZELNOR_CMD_DELETE_BSCAN = MESSAGEID_Command(MSGFAMILY_ZELNOR, 0x0E);
constexpr std::uint16_t ZELNOR_CMD_TEMPLATE_USERFIELDS = MESSAGEID_Command(MSGFAMILY_ZELNOR, 0x10);
constexpr std::uint16_t ZELNOR_CMD_TEMPLATE_MPOINTS = MESSAGEID_Command(MSGFAMILY_ZELNOR, 0x11);
constexpr std::uint16_t ZELNOR_CMD_GET_RECORD_LIST = MESSAGEID_Command(MSGFAMILY_ZELNOR, 0x12);
constexpr std::uint16_t ZELNOR_CMD_GET_RECORD_FILE = MESSAGEID_Command(MSGFAMILY_ZELNOR, 0x13);

// File names on these gauges: at most 30 bytes, zero-padded, no terminator when full.
constexpr std::uint16_t ZELNOR_FILE_NAME_LEN = 30;
// The gauge deletes nothing without this word in front of a delete message (the same word as
// the delete-all-records command of the NERIT gauges).
constexpr std::uint16_t ZELNOR_DELETE_GUARD = 0x55AA;
// Delete kinds.
constexpr std::uint8_t ZELNOR_DELETE_RECORDS = 'R';
constexpr std::uint8_t ZELNOR_DELETE_TEMPLATES = 'T';

int TXMESSAGE_ZELNOR_GetDataLoggerRecordFileList();
int TXMESSAGE_ZELNOR_GetRecordFile(const char *fileName);
int TXMESSAGE_ZELNOR_GetBScanFileList();
int TXMESSAGE_ZELNOR_GetBScanFile(const char *fileName);

// Acknowledges a streamed message ("A", 0, 0); the gauge sends its next one after it.
int TXMESSAGE_ZELNOR_SetMessageAck(std::uint8_t letter, std::uint8_t value1, std::uint8_t value2);
// "A", 0, 1: the gauge stops the stream it is sending.
int TXMESSAGE_ZELNOR_AbortRecordTransfer();

// The gauge reads the name "delete_all" as every file of the kind, so a gauge file that happens
// to carry that name must never be sent for itself: the single-file deletes refuse it
// (TSR_ERR_INVALID_ARG) and only the delete-all commands send it.
int TXMESSAGE_ZELNOR_DeleteRecords(const char *fileName);      // answered
int TXMESSAGE_ZELNOR_DeleteAllRecords();                       // answered
int TXMESSAGE_ZELNOR_DeleteTemplates(const char *templateName);
int TXMESSAGE_ZELNOR_DeleteAllTemplates();
int TXMESSAGE_ZELNOR_DeleteBScanFile(const char *fileName);    // answered
int TXMESSAGE_ZELNOR_DeleteAllBScanFiles();                    // answered

// The PC's local date and time.
int TXMESSAGE_ZELNOR_SetDateTime();
// The same for a given local time.
int TXMESSAGE_ZELNOR_SetDateTimeAt(const std::tm &local);

// --- uploads (every message answered) ---------------------------------------------------------
// Largest frames of the uploads (none is ever exceeded at the limits below).
constexpr std::uint16_t ZELNOR_MATERIALS_FRAME_MAX = 2048;
constexpr std::uint16_t ZELNOR_COMMENTS_FRAME_MAX = 240;
constexpr std::uint16_t ZELNOR_USERFIELDS_FRAME_MAX = 1848;
constexpr std::uint16_t ZELNOR_MPOINTS_FRAME_MAX = 1736;
constexpr std::size_t ZELNOR_MAX_MATERIALS = 50;
constexpr std::size_t ZELNOR_MAX_COMMENTS = 8;
constexpr std::size_t ZELNOR_MATERIAL_NAME_CHARS = 31;
constexpr std::size_t ZELNOR_COMMENT_CHARS = 24;
constexpr std::size_t ZELNOR_TEMPLATE_HEADER_BYTES = 198;
constexpr std::size_t ZELNOR_USERFIELDS_PER_BLOCK = 5;
constexpr std::size_t ZELNOR_MPOINTS_PER_BLOCK = 50;
constexpr std::size_t ZELNOR_MAX_USERFIELDS = 20;
constexpr std::size_t ZELNOR_MAX_LIST_ITEMS = 20;
constexpr std::size_t ZELNOR_MAX_MPOINTS = 5000;

struct TemplateData;

// The live material list (MATERIALLIST_GetList): count, then per material its name and a zero,
// the velocity in m/s as four digits and a zero. TSR_ERR_INVALID_OBJECT without a list.
int TXMESSAGE_ZELNOR_SetMaterialVelocityTable();
// The live comment list (COMMENTS_GetList): count, then per comment its text and a zero.
int TXMESSAGE_ZELNOR_SetCommentList();
// A template: its header, then its user fields 5 to a block, then its points 50 to a block (at
// least one block of each, even when empty). All go into the queue at once; the gauge accepts
// them one by one. Stops at the first message that cannot be queued.
int TXMESSAGE_ZELNOR_DataLoggerTemplate(const TemplateData *t);
// The single messages of a template upload.
int TXMESSAGE_ZELNOR_DataLoggerTemplateHeader(const TemplateData &t);
int TXMESSAGE_ZELNOR_TemplateUserFieldBlock(const TemplateData &t, std::size_t first, std::size_t count);
int TXMESSAGE_ZELNOR_TemplateMPointsBlock(const TemplateData &t, std::size_t first, std::size_t count);
