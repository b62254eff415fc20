#pragma once
// The one design the three transfer panels share (records from file-based gauges, streamed
// records, B-scans): fetch the ticked files from the gauge one at a time, show the progress,
// watch for a gauge that stops answering, let the user abort, and bring the result into the
// survey. Each panel module keeps one Panel and describes itself with a Variant.
//
// A file counts as in the survey only when it arrived whole and nothing of it was lost on its
// way in: for a streamed file, its header and all the points its list entry names, with no object
// refused by (or dropped in) the survey insert thread; for a copied file, the block transfer's
// complete mark and an import that succeeded, again with nothing lost. Only such files may be
// deleted from the gauge afterwards.

#include "link/TransferQueues.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class GaugeTransferUI;

using GaugeFileList = std::vector<GaugeFileEntry>;

namespace xferpanel {

// A file of the list that did not arrive whole (or could not even be asked for).
struct FileNotWhole {
    std::string name;
    bool notRequested = false;  // its name cannot be sent to the gauge
    // Streamed files, whose part that arrived stays in the survey: the points that came of the
    // ones the gauge listed, and whether objects were lost on their way into the survey.
    std::int32_t pointsArrived = 0;
    std::int32_t pointsListed = 0;
    bool objectsLost = false;
};

// One message for the files of a batch that did not arrive whole: "<n> of the <total> <kind>
// Files did not arrive whole" followed by `verdict`, then a line per file from `describe` (the
// first ten; the rest are counted and left to the log).
void ShowFilesNotWhole(const char *title, bool bscan, const std::vector<FileNotWhole> &files, std::size_t total,
                       const char *verdict, std::string (*describe)(const FileNotWhole &));

struct Variant {
    bool record = true;              // record panel: wait cursor, record texts
    bool bscan = false;              // B-scan files: importer and delete kind
    bool handlesPoints = false;      // RECXFER_ADDED_MPOINT drives the per-file bar
    bool handlesPercent = false;     // RECXFER_FILE_PERCENT drives the per-file bar
    bool marksReceived = false;      // RECXFER_ENDED marks the requested files received
    bool allDoneNeedsReceived = false;  // all done only once every file is marked received
    bool logsRequest = false;        // "Record Transfer Get [%s]"
    bool announcesTransfer = false;  // transfer started and stopped messages to the insert thread around it
    std::int32_t stopMessageAfter = 0;  // a transfer message sent once the panel has closed
    bool copiesFiles = false;        // files are copied whole, then imported after the last one
    bool perFilePercent = false;     // the per-file bar counts percent, else the entry's points
    std::int32_t gaugeType = 0;      // the configured gauge type (B-scan importer)
    int timeoutCode = 0;
    const char *title = "";          // popups' title
    const char *timeoutText = "";
    int (*request)(const char *fileName) = nullptr;
    std::unique_ptr<GaugeTransferUI> (*makeUI)() = nullptr;
    // The panel's event-queue callback (calls OnEvents on its panel) and user-interface callbacks.
    void (*cbEvent)() = nullptr;
    int (*cbControls)(int control, int event) = nullptr;
    int (*cbPanel)(int event) = nullptr;
    int (*cbTimer)(int event) = nullptr;
    // When the watchdog fires, before its message: stops what the gauge was still sending.
    void (*onWatchdog)() = nullptr;
    // Once every file has had its turn and the panel has closed: tells the user which files did
    // not arrive whole, of `total`.
    void (*reportNotWhole)(const Variant &v, const std::vector<FileNotWhole> &files, std::size_t total) = nullptr;
};

struct FileState {
    std::uint32_t lostAtRequest = 0;  // SURVEYINSERT_GetLostCount when requested
    bool whole = false;               // arrived whole
    bool imported = false;            // copied files: imported with status 0
    bool settled = false;             // copied files: the insert thread finished its objects
    std::uint32_t lostBeforeImport = 0;
    std::uint32_t lostAfterImport = 0;
    bool notRequested = false;        // the request could not be sent: left out
    std::int32_t pointsArrived = 0;   // streamed files: points received since the header
    bool objectsLost = false;         // streamed files: the survey refused some of its objects
};

struct Panel {
    std::unique_ptr<GaugeTransferUI> ui;  // null while the panel is closed
    Variant v;
    GaugeFileList list;                   // the panel's own copy
    std::vector<FileState> files;
    int current = -1;                     // the entry being fetched
    bool fetching = false;                // between the first request and the end of the loop
    bool abort = false;
    bool allDone = false;
    bool timedOut = false;
    int filesCounter = 0;
    std::uint32_t lostAtLastEnd = 0;
};

// Runs the panel over its own copy of `list`: 0 every file done, 1 not all done (aborted, or the
// transfer could not start), v.timeoutCode when the watchdog fired. `filesInSurvey`, when given,
// receives the entries that reached the survey whole.
int Run(Panel &p, const Variant &v, const GaugeFileList &list, GaugeFileList *filesInSurvey);

// The panel's event-queue callback: handles every waiting event.
void OnEvents(Panel &p);
// Abort (button or close box): sets the abort flag while the panel is open.
void ClosePanel(Panel &p);
// Watchdog tick, acting only while the panel is open and fetching.
void Timeout(Panel &p);

// The file name of an entry, bounded by its field.
std::string FileName(const GaugeFileEntry &e);

} // namespace xferpanel
