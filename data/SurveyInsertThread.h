#pragma once
// The survey insert thread: the one place where records, points, user fields and B-scans that
// arrive from a gauge (or a gauge file) enter the survey, in arrival order, followed at the end
// of each transfer by the sorts and a refresh of the survey views.

#include "data/Surveys.h"

#include <cstdint>
#include <variant>

enum SurveyInsertType : std::int32_t {
    SURVEYINSERT_GROUP = 1,
    SURVEYINSERT_MPOINT = 2,
    SURVEYINSERT_USERFIELD = 3,
    SURVEYINSERT_BSCAN = 4,
    SURVEYINSERT_BSCAN_MPOINT = 5,
};

enum SurveyInsertTransferMsg : std::int32_t {
    SURVEYINSERT_MSG_NONE = 0,
    SURVEYINSERT_MSG_RECORD_STARTED = 1,
    SURVEYINSERT_MSG_RECORD_STOPPED = 2,
    SURVEYINSERT_MSG_BSCAN_STARTED = 3,
    SURVEYINSERT_MSG_BSCAN_STOPPED = 4,
};

// One object on its way into the survey, carried by value: once written it belongs to the
// insert thread.
struct SurveyInsertItem {
    std::int32_t eType = 0;
    std::variant<std::monostate, SurveyGroup, SurveyMPoint, SurveyUserField, SurveyBScan, Measurement> object;
    std::int32_t size = 0;
};
SurveyInsertItem SURVEYINSERT_MakeItem(const SurveyGroup &g);
SurveyInsertItem SURVEYINSERT_MakeItem(const SurveyMPoint &p);
SurveyInsertItem SURVEYINSERT_MakeItem(const SurveyUserField &f);
SurveyInsertItem SURVEYINSERT_MakeItem(const SurveyBScan &b);
SurveyInsertItem SURVEYINSERT_MakeItem(const Measurement &m);

// Creates the queues and starts the thread: 0, or TSR_ERR_QUEUE_CREATE (logged) when either
// cannot be made; then every write fails and no transfer can start.
int SURVEYINSERT_Init();
int SURVEYINSERT_Destroy();
// 0, or TSR_ERR_QUEUE_FULL. A point or user field is refused while the record it belongs to
// could not be written (and a B-scan reading while its B-scan could not), so it never lands in
// an earlier, unrelated record.
int SURVEYINSERT_WriteObject(const SurveyInsertItem *item);
int SURVEYINSERT_WriteTransferMessage(int message);
int SURVEYINSERT_GetIsQueueEmpty();
// 1 when no transfer is running or announced; 0 also when the thread is not running.
int SURVEYINSERT_GetIsReady();
int SURVEYINSERT_GetState();
const char *SURVEYINSERT_TransferMessageName(int message);
// Waits, processing events, until the queue is empty and the thread ready: true, or false after
// `timeoutSeconds` (the caller tells the user and does not start its transfer).
bool SURVEYINSERT_WaitUntilReady(double timeoutSeconds);
// Objects that never reached the survey since the program started: writes refused (their
// producer frees them) and objects the thread could not place. It only grows; a transfer reads it
// before and after a file to know whether anything of that file was lost.
std::uint32_t SURVEYINSERT_GetLostCount();
// Makes every object write fail as if the queue were full (tests of the producers' paths).
void SURVEYINSERT_SimulateFullQueue(bool full);
