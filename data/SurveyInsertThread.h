#pragma once
// The survey insert thread: the one place where records, points, user fields and B-scans that
// arrive from a gauge (or a gauge file) enter the survey, in arrival order, followed at the end
// of each transfer by the sorts and a refresh of the survey views.
//
// The survey has no lock. The thread changes it only inside a transfer: between a started
// message and its stopped message, for the objects written in between. While a transfer runs
// (SURVEYINSERT_GetIsTransferRunning) the main thread leaves the survey alone: the producer holds
// the user interface in its modal panel, and the views wait for the refresh that the end of the
// transfer asks for.
//
// Objects written with no transfer running (a gauge streaming stored readings unasked, the rest of
// a stream after its panel timed out) are kept: the main thread adds them once it is at rest (no
// dialog or report open), or the next transfer adds them before its own objects, or the survey
// file commands add them before the survey is written, asked about or replaced. The views refresh
// and the log says how many came.
//
// Points and user fields belong to the record whose header came before them, and B-scan readings
// to their B-scan: a producer tags the record (or B-scan) it writes with a key and its points with
// the same key, and they follow that record wherever a sort by date has put it. Untagged ones go
// into the last record (last B-scan), or into a new record when the survey has none.

#include "data/Surveys.h"

#include <cstdint>
#include <functional>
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
    // The gauge's number of the record a point belongs to (0: none given): it names the record
    // made for points that arrive with no transfer running and find no record in the survey.
    std::uint32_t gaugeRecordNumber = 0;
    // On a record or B-scan: the key it is known by (0: none). On a point, user field or B-scan
    // reading: the key of the record or B-scan it belongs to (0: the last one).
    std::uint64_t ownerKey = 0;
};
// A key no record or B-scan has had before.
std::uint64_t SURVEYINSERT_NewOwnerKey();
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
// 0, or TSR_ERR_QUEUE_FULL when two messages are already waiting. A stopped message ends the
// transfer once every object written before it is in; with no transfer running it does nothing.
int SURVEYINSERT_WriteTransferMessage(int message);
// 1 when nothing (object or message) waits in the queue.
int SURVEYINSERT_GetIsQueueEmpty();
// 1 when no transfer is running or announced; 0 also when the thread is not running.
int SURVEYINSERT_GetIsReady();
// 1 while a transfer is announced or running: the survey is the insert thread's until it ends.
// 0 when the thread is not running (then nothing but the main thread changes the survey).
int SURVEYINSERT_GetIsTransferRunning();
// 0 idle, SURVEYINSERT_MSG_RECORD_STARTED or SURVEYINSERT_MSG_BSCAN_STARTED while one runs.
int SURVEYINSERT_GetState();
const char *SURVEYINSERT_TransferMessageName(int message);
// Waits, processing events but holding back user input, until the queue is empty and the thread
// ready: true, or false after `timeoutSeconds` (the caller tells the user and does not start its
// transfer).
bool SURVEYINSERT_WaitUntilReady(double timeoutSeconds);
// Objects of transfers that never reached the survey since the program started: writes refused
// (their producer frees them) and objects the thread could not place (not those that arrived with
// no transfer running). It only grows; a transfer reads it before and after a file to know
// whether anything of that file was lost.
std::uint32_t SURVEYINSERT_GetLostCount();
// Makes every object write fail as if the queue were full (tests of the producers' paths).
void SURVEYINSERT_SimulateFullQueue(bool full);

// Main thread, before the survey is written, asked about or replaced: brings in everything the
// gauge has sent so far that no transfer is placing (frames received and not yet decoded first,
// through the flush below). Does nothing while a transfer runs or a dialog holds the survey.
// Returns the number of objects placed.
int SURVEYINSERT_PlaceWaitingNow();
// How many objects the gauge sent with no transfer running have been placed since the program
// started. A flow that asked the user about the survey compares it before it replaces the
// survey: a change means readings came after the answer.
std::uint64_t SURVEYINSERT_GetPlacedCount();
// Installed by the program: waits until the frames received so far are decoded (their objects
// written here). Without one, only objects already written are brought in.
void SURVEYINSERT_SetGaugeInputFlush(std::function<void()> flush);
