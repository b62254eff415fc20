#pragma once
// Commands to the ZELNOR gauges (gauge types 6 and 10): file lists and files, the acknowledgement
// of each streamed message, abort, deletes and the clock. Each encoder builds one frame, queues it
// on the connection's command queue and returns 0, or TSR_ERR_MALLOC, TSR_ERR_INVALID_ARG, or the
// queue's refusal (the frame is then dropped). The commands marked "answered" hold the queue
// until the gauge accepts them.

#include "link/TxCommandControl.h"

#include <cstdint>
#include <ctime>

constexpr std::uint16_t ZELNOR_CMD_MESSAGE_ACK = MESSAGEID_Command(MSGFAMILY_ZELNOR, 0x01);
constexpr std::uint16_t ZELNOR_CMD_SET_DATE_TIME = MESSAGEID_Command(MSGFAMILY_ZELNOR, 0x03);
constexpr std::uint16_t ZELNOR_CMD_DELETE = MESSAGEID_Command(MSGFAMILY_ZELNOR, 0x0A);
constexpr std::uint16_t ZELNOR_CMD_GET_BSCAN_LIST = MESSAGEID_Command(MSGFAMILY_ZELNOR, 0x0C);
constexpr std::uint16_t ZELNOR_CMD_GET_BSCAN_FILE = MESSAGEID_Command(MSGFAMILY_ZELNOR, 0x0D);
constexpr std::uint16_t ZELNOR_CMD_DELETE_BSCAN = MESSAGEID_Command(MSGFAMILY_ZELNOR, 0x0E);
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
