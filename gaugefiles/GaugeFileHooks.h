#pragma once
// What the gauge-file panels need from the modules that come with the file-based gauge families
// (ZELTA, ZELMO): the block file transfer and the gauge-file import. Those modules install their
// functions here at start-up; until they do, the panels that need them tell the user that the
// transfer is not available and send nothing to the gauge.
//
// Also the panels' timings, which tests shorten.

#include <cstdint>

struct GaugeFileHooks {
    // The block file transfer: 1 once the last byte of the file being read has arrived and been
    // stored, 0 while it is open or after it was refused or reset.
    int (*TESSARAFTC_GetIsFileTransferComplete)() = nullptr;
    // The gauge-file import: reads a record (or B-scan) file copied from the gauge into the
    // application-data folder, by its name without extension, into the survey and deletes the
    // file. 0 when it was imported whole, else a status code.
    int (*ZELTARECORDEXTRACT_Record_OpenExtractIntoSurvey)(const char *fileName) = nullptr;
    int (*ZELTARECORDEXTRACT_BScan_OpenExtractIntoSurvey)(const char *fileName) = nullptr;
    int (*ZELMORECORDEXTRACT_Record_OpenExtractIntoSurvey)(const char *fileName) = nullptr;
};

// Replaces the whole table; a null entry means the operation is not available.
void GAUGEFILES_SetHooks(const GaugeFileHooks &hooks);
const GaugeFileHooks &GAUGEFILES_GetHooks();

// The importer of a record file (bscan 0) or B-scan file (bscan 1) from a gauge of this type;
// null when there is none.
int (*GAUGEFILES_ImporterFor(std::int32_t gaugeType, int bscan))(const char *fileName);

// Seconds. The defaults are the program's; tests shorten them.
struct GaugeFileTimings {
    double listTimeout = 5.0;          // no file list after the request
    double transferWatchdog = 20.0;    // no progress while a file is being fetched
    double insertReadyLimit = 30.0;    // the survey insert thread still busy with an earlier transfer
    double settleAfterTransfer = 1.0;  // events still processed once the last file has ended
    double pauseAfterImport = 0.2;
    double pauseBetweenDeletes = 0.1;
    double downloadInactivity = 5.0;   // no data from a gauge streaming its whole logger
};
void GAUGEFILES_SetTimings(const GaugeFileTimings &timings);
const GaugeFileTimings &GAUGEFILES_GetTimings();
