#pragma once
// The one survey held in memory: its details, its records (each with measurement points and user
// fields) and its B-scans (each with its readings). Every other module reads and changes the
// survey through the SURVEY_* operations; positions count from 1.
//
// Records value-initialised (`SurveyGroup g{};`) are all zeros with their lists not created.
// Lists are held by handle: a copy of a record or B-scan shares its lists with the survey, so a
// list changed through a copy changes the survey. A null handle is a list not created yet.

#include "data/Measurement.h"

#include <cstdint>
#include <memory>
#include <vector>

template <typename T> using ListHandle = std::shared_ptr<std::vector<T>>;

// Position 0 appends on insert and names the last item on a copy-out.
constexpr std::int32_t END_OF_LIST = 0;

constexpr std::int32_t SURVEYGROUP_LSIZE = 1401;
constexpr std::int32_t SURVEYMPOINT_LSIZE = 1122;
constexpr std::int32_t SURVEYUSERFIELD_LSIZE = 42;
constexpr std::int32_t SURVEYBSCAN_LSIZE = 411;
constexpr std::int32_t MEASUREMENT_ITEM_SIZE = 736;

struct SurveyInfo {
    char filename[260];
    char path[260];
    char title[255];
    char client[255];
    char location[255];
    char assetReference[255];
    char surveyCompany[255];
    char startDate[64];
    char endDate[64];
    char reportNumber[64];
    char extraText[255];
    char notes[255];
    std::int32_t nGroups;
    std::int32_t nBScans;
};

struct SurveyUserField {
    std::int32_t lSize;
    std::int32_t fieldByte;
    char name[17];
    char value[17];
};

struct SurveyMPoint {
    std::int32_t lSize;
    char name[65];
    char notes[255];
    std::int32_t logSource;
    std::int32_t valueType;
    std::int32_t mpointType;
    std::int32_t gaugeFlag;
    std::int32_t pointIndex;
    std::int32_t axis2Index;
    std::int32_t axis1Index;
    std::int32_t axis3Index;
    std::int32_t radialIndex;
    std::uint32_t commentMask;
    GaugeInfo gaugeInfo;
    Measurement measurement;
};

struct SurveyGroup {
    std::int32_t lSize;
    char name[65];
    char title[65];
    char extraText[65];
    char location[65];
    char surveyor[65];
    char comments[255];
    char axisLabel1[32];
    char axisLabel2[32];
    char axisLabel3[32];
    std::uint32_t createTime;  // seconds from 1900; beyond 2^31 today, so unsigned
    std::int32_t logSource;
    std::int32_t protect;
    std::int32_t units;
    std::int32_t recordType;
    std::int32_t gridType;
    std::int32_t dimension1;
    std::int32_t dimension2;
    std::int32_t dimension3;
    double refThickness;
    double minThickness;
    std::int32_t reservedInt;
    double reservedReal[3];
    GaugeInfo gaugeInfo;
    // 25 bytes each in files and frames, where a comment may fill its field; one more here
    // for the terminating zero.
    char gaugeComments[8][26];
    char pointNames[13][31];
    std::int32_t nUserFields;
    ListHandle<SurveyUserField> userFields;
    std::int32_t nMPoints;
    ListHandle<SurveyMPoint> mpoints;
};

struct SurveyBScan {
    std::int32_t lSize;
    char name[65];
    char notes[255];
    std::uint32_t createTime;
    GaugeInfo gaugeInfo;
    std::int32_t units;
    std::int32_t mode;
    char probeName[9];
    std::uint16_t velocity;
    std::int32_t tempComp;
    std::int16_t storedValue;
    std::int32_t minThicknessTime;
    std::int32_t nPoints;
    std::int32_t scanTime;
    std::int32_t scanInterval;
    double rangeThickness;
    double scanLength;
    ListHandle<Measurement> points;
};

struct Survey {
    std::int32_t notSaved = 0;
    std::vector<SurveyGroup> groups;
    std::vector<SurveyBScan> bscans;
    SurveyInfo info{};
};

struct SurveyGroupStats {
    std::int32_t nValid;
    std::int32_t nValidRadial;
    double min;
    double max;
    double mean;
    double range;
};

// Record sort orders.
enum SurveyGroupSortOrder : std::int32_t {
    SURVEY_SORT_DATE_NEWEST_FIRST = 0,
    SURVEY_SORT_DATE_OLDEST_FIRST = 1,
    SURVEY_SORT_RECORD_TYPE = 2,
    SURVEY_SORT_MPOINT_COUNT_ASC = 3,
    SURVEY_SORT_MPOINT_COUNT_DESC = 4,
    SURVEY_SORT_NAME_ASC = 5,
    SURVEY_SORT_NAME_DESC = 6,
};

// The survey as a whole.
int SURVEY_SurveyCreate(const SurveyInfo *info);
int SURVEY_SurveyDestroy();
void SURVEY_CreateDefaultBlankSurvey();
Survey *SURVEY_Get();
// A number that changes whenever the survey's records, points or B-scans may have moved or
// changed (any insert, delete, replace, sort, or a new survey), or its details were replaced.
std::uint64_t SURVEY_GetRevision();
// The revision of the last change to the records (with their points and user fields), and of
// the last change to the B-scans; both move with a new survey. Views that address objects by
// position keep the one their rows were built from and compare it before acting on a row, so a
// change to the B-scans does not stop a command on the records, nor the other way round.
std::uint64_t SURVEY_GetRecordsRevision();
std::uint64_t SURVEY_GetBScansRevision();
// Installs a survey built elsewhere (an opened file) as the current one; the previous one goes.
void SURVEY_Adopt(std::unique_ptr<Survey> survey);
int SURVEY_SetNotSaved(int flag);
int SURVEY_GetNotSaved();
int SURVEY_SetFilenameAndPath(const char *filename, const char *path);
int SURVEY_GetSurveyInfoCopy(SurveyInfo *dst);
int SURVEY_SetSurveyInfo(const SurveyInfo *src);
int SURVEY_GetNumberOfGroups();
int SURVEY_GetTotalMPointsInSurvey(const Survey *survey);

// Records.
int SURVEY_GroupInsert(SurveyGroup *record);
int SURVEY_GetGroupByIndex(SurveyGroup *dst, int index);
int SURVEY_GetLastGroup(SurveyGroup *dst);
int SURVEY_GetLastGroupIndex(int *index);
int SURVEY_ReplaceGroupByIndex(const SurveyGroup *src, int index);
int SURVEY_DeleteGroupByIndex(int index);
int SURVEY_UserFieldInsert(SurveyUserField *field);
int SURVEY_GroupSpecificUserFieldInsert(int recordIndex, SurveyUserField *field);

// Points of records.
int SURVEY_GroupMPointInsert(SurveyMPoint *point);
int SURVEY_GroupSpecificMPointInsert(int recordIndex, SurveyMPoint *point);
int SURVEY_GetGroupMPointByIndex(SurveyMPoint *dst, int recordIndex, int mpointIndex);
int SURVEY_ReplaceGroupMPointByIndex(const SurveyMPoint *src, int recordIndex, int mpointIndex);
int SURVEY_DeleteGroupMPointByIndex(int recordIndex, int mpointIndex);
int SURVEY_MPoint_Sort(Survey *survey, int recordIndex);
int SURVEY_SortMPointsInAllGroups(Survey *survey);
int SURVEY_CalculateGroupStats(const SurveyGroup *record, SurveyGroupStats *out);
int SURVEY_SortByGroup(int order);

// Point comparisons (-1, 0, 1) and record comparisons, by record type and sort order.
int SURVEY_CompareMPointLinear(const SurveyMPoint &a, const SurveyMPoint &b);
int SURVEY_CompareMPointGrid2D(const SurveyMPoint &a, const SurveyMPoint &b);
int SURVEY_CompareMPointMultipoint(const SurveyMPoint &a, const SurveyMPoint &b);

// B-scans.
int SURVEY_BScanInsert(SurveyBScan *bscan);
int SURVEY_GetBScanByIndex(SurveyBScan *dst, int index);
int SURVEY_GetLastBScan(SurveyBScan *dst);
int SURVEY_ReplaceBScanByIndex(const SurveyBScan *src, int index);
int SURVEY_DeleteBScanByIndex(int index);
int SURVEY_BScanMPointInsert(const ListHandle<Measurement> &points, const Measurement *m);
