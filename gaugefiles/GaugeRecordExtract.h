#pragma once
// Import of the record and B-scan files that the file-based gauges keep, once the block file
// transfer has copied them into the application-data folder: ZELTA records (".dld") and B-scans
// (".bsd"), ZELMO records (".dlr"). Each import turns one file into one record with its points
// (or one B-scan with its points), hands them to the survey insert thread, and deletes the file,
// whatever happened. Main thread.

#include <array>
#include <cstdint>

constexpr std::size_t ZELTA_RECORD_HEADER_SIZE = 1011;
constexpr std::size_t ZELTA_RECORD_POINT_SIZE = 765;
constexpr std::size_t ZELTA_BSCAN_HEADER_SIZE = 645;
constexpr std::size_t ZELTA_BSCAN_POINT_SIZE = 723;
constexpr std::size_t ZELMO_RECORD_HEADER_SIZE = 64;
constexpr std::size_t ZELMO_RECORD_POINT_SIZE = 724;

using ZeltaRecordHeader = std::array<std::uint8_t, ZELTA_RECORD_HEADER_SIZE>;
using ZeltaBScanHeader = std::array<std::uint8_t, ZELTA_BSCAN_HEADER_SIZE>;
using ZelmoRecordHeader = std::array<std::uint8_t, ZELMO_RECORD_HEADER_SIZE>;

// By the file's name on the gauge, without extension (only its part after the last separator
// is used, so the file is always looked for in the application-data folder): 0 when the file
// was imported whole, else a status code (logged).
int ZELTARECORDEXTRACT_Record_OpenExtractIntoSurvey(const char *fileName);
int ZELTARECORDEXTRACT_BScan_OpenExtractIntoSurvey(const char *fileName);
int ZELMORECORDEXTRACT_Record_OpenExtractIntoSurvey(const char *fileName);

// Reads and checks a header: 0, TSR_ERR_FAILED (a check failed), TSR_ERR_FREAD, TSR_ERR_FOPEN.
int ZELTARECORDEXTRACT_Record_ReadHeader(const char *path, ZeltaRecordHeader *header);
int ZELTARECORDEXTRACT_BScan_ReadHeader(const char *path, ZeltaBScanHeader *header);
int ZELMORECORDEXTRACT_Record_ReadHeader(const char *path, ZelmoRecordHeader *header);

// Reads the points after the header and queues them: 0, TSR_ERR_FAILED (no points announced),
// TSR_ERR_FOPEN, TSR_ERR_FSEEK, TSR_ERR_FREAD (the file ends early; the points read so far stay
// queued), TSR_ERR_QUEUE_FULL.
int ZELTARECORDEXTRACT_Record_ReadAndInsertMPoints(const char *path, const ZeltaRecordHeader &header);
int ZELTARECORDEXTRACT_BScan_ReadAndInsertMPoints(const char *path, const ZeltaBScanHeader &header);
int ZELMORECORDEXTRACT_Record_ReadAndInsertMPoints(const char *path, const ZelmoRecordHeader &header);

// How long an import waits for the insert thread to take the record before its points (seconds;
// tests shorten the check interval).
void GAUGERECORDEXTRACT_SetWaitStep(double seconds);

// Installs the block file transfer's completion check and these importers into the gauge-file
// panels' hooks (start-up).
void GAUGERECORDEXTRACT_InstallHooks();
