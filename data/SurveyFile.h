#pragma once
// The survey file: survey details, then each record with its points and user fields, then each
// B-scan with its readings, as packed little-endian blocks. Version 2 is written; versions 1
// and 2 are read.

#include "data/Surveys.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

constexpr std::int32_t SURVEYFILE_V1_INFO_SIZE = 2525;
constexpr std::int32_t SURVEYFILE_V2_INFO_SIZE = 2513;
constexpr std::size_t SURVEYFILE_INFO_BLOCK = 2513;
constexpr std::size_t SURVEYFILE_V2_GROUP_BLOCK = 1380;
constexpr std::size_t SURVEYFILE_V1_GROUP_BLOCK = 877;
constexpr std::size_t SURVEYFILE_V2_MPOINT_BLOCK = 1109;
constexpr std::size_t SURVEYFILE_V1_MPOINT_BLOCK = 1105;
constexpr std::size_t SURVEYFILE_USERFIELD_BLOCK = 42;
constexpr std::size_t SURVEYFILE_BSCAN_BLOCK = 394;
constexpr std::size_t SURVEYFILE_BSCANPOINT_BLOCK = 736;

class SurveyFileIn;
class SurveyFileOut;

// The record functions of one file version. Read functions fill the record only when the whole
// block was read and is sound; write functions append one block.
struct SurveyFileApi {
    int (*ReadSurveyInfo)(SurveyFileIn &, Survey *);
    int (*ReadGroup)(SurveyFileIn &, SurveyGroup *);
    int (*ReadMPoint)(SurveyFileIn &, SurveyMPoint *);
    int (*ReadUserField)(SurveyFileIn &, SurveyUserField *);
    int (*ReadBScan)(SurveyFileIn &, SurveyBScan *);
    int (*ReadBScanPoint)(SurveyFileIn &, Measurement *);
    int (*WriteSurveyInfo)(SurveyFileOut &, const Survey *);
    int (*WriteGroup)(SurveyFileOut &, const SurveyGroup *);
    int (*WriteMPoint)(SurveyFileOut &, const SurveyMPoint *);
    int (*WriteUserField)(SurveyFileOut &, const SurveyUserField *);
    int (*WriteBScan)(SurveyFileOut &, const SurveyBScan *);
    int (*WriteBScanPoint)(SurveyFileOut &, const Measurement *);
};

const SurveyFileApi *SURVEYFILEV1_GetAPI();
const SurveyFileApi *SURVEYFILEV2_GetAPI();

// Writes `survey` to `path` as version 2, through a temporary file: a failed save leaves the
// previous file as it was. 0 (the survey is then marked saved), 13 without a survey, 25 when the
// file cannot be created, 24 when it cannot be written.
int SURVEYFILE_SaveToFile(Survey *survey, const char *path);
// Reads `path` and, when the whole file reads soundly, makes it the current survey (marked
// saved). On any error the current survey is left untouched. 0; 15, 16, 23 or 25 from the
// version check; 25 when the file cannot be opened; 23 for a short details block or B-scan
// reading; 1 for a short or unsound record, point, user-field or B-scan block.
int SURVEYFILE_ReadFromFile(const char *path);
// The same reading into a survey of the caller's (for tools and tests); the current survey is
// not touched.
int SURVEYFILE_ReadSurvey(const char *path, std::unique_ptr<Survey> &out);
// Reads from bytes in memory (the fuzz target uses it).
int SURVEYFILE_ReadSurveyFromBytes(const std::uint8_t *data, std::size_t size,
                                   std::unique_ptr<Survey> &out);
// 0 with the version; 15 unknown version; 16 size word wrong for the version; 23 too short to
// tell; 25 the file cannot be opened.
int SURVEYFILE_ReadSurveyFileVersion(const char *path, std::int32_t *version);
