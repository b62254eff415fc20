#pragma once
// The one design of the two gauge file list dialogs (record files, B-scan files): request the
// list from the gauge, show it with a tick box per file, hand the ticked files to the transfer
// panel of the gauge's family and, when the user chose so, delete the files that reached the
// survey whole from the gauge. Each dialog module keeps one Dialog and describes itself with a
// Kind.

#include "link/TransferQueues.h"

#include <cstdint>
#include <memory>
#include <vector>

class GaugeFileListUI;

namespace filelistpanel {

using FileList = std::vector<GaugeFileEntry>;

struct Kind {
    std::int32_t listKind = FILELIST_RECORD_FILES;
    const char *timeoutTitle = "";      // "Record List"
    const char *timeoutText = "";
    const char *listTitle = "";         // "Record File List"
    const char *noneSelected = "";      // "No Records Selected!"
    const char *confirmTitle = "";      // "Record Transfer"
    const char *confirmFormat = "";     // "Confirm Transfer of %d Record Files from Gauge."
    const char *countFormat = "";       // "%d Record Files"
    const char *what = "";              // "Record", in log lines
    const char *treeTip = "";
    const char *deleteTip = "";
    const char *columnLabels[6] = {};
    int columnWidths[6] = {};
    bool recordTypeColumn = true;       // column 3: the record type text, else the entry's label
    bool checkRecordsFolder = false;    // the ZELMO gauge keeps copied files in the Records folder
    int (*requestList)() = nullptr;
    // Runs the transfer panel of the configured gauge; -1 when the gauge has none.
    int (*transfer)(const FileList &list, FileList *filesInSurvey) = nullptr;
    int (*deleteFiles)(const FileList &list) = nullptr;
    std::unique_ptr<GaugeFileListUI> (*makeUI)() = nullptr;
    // The dialog's callbacks, bound to its module.
    void (*cbListTSQ)() = nullptr;
    int (*cbControls)(int control, int event) = nullptr;
    int (*cbTree)(int event, int row, int column) = nullptr;
    int (*cbPanel)(int event) = nullptr;
    int (*cbTimer)(int event) = nullptr;
};

struct Dialog {
    std::unique_ptr<GaugeFileListUI> ui;  // null while the dialog is closed
    FileList kept;                        // the last list of this kind that arrived
    bool waiting = false;
    bool done = false;
    bool transferChosen = false;
    int selectAll = 0;                    // records: the Select All / Clear All toggle
    bool deleteAfterTransfer = false;     // kept for the rest of the run
};

// 0 when Transfer was pressed during this opening, else 1.
int DisplayPanel(Dialog &d, const Kind &k);

void SetupTree(Dialog &d, const Kind &k);
void RequestList(Dialog &d, const Kind &k);
void OnListMessage(Dialog &d, const Kind &k);
void FillTree(Dialog &d, const Kind &k);
int CountSelected(const Dialog &d);
void TransferSelected(Dialog &d, const Kind &k);
void SelectAll(Dialog &d, const Kind &k);
void OnControl(Dialog &d, const Kind &k, int control, int event);
void OnTree(Dialog &d, int event, int row, int column);
void OnPanel(Dialog &d, int event);
void OnTimer(Dialog &d, const Kind &k, int event);

// Deletes on the gauge each SELECTED entry of `list`, one request per file and a pause after
// every entry. A file that carries the reserved name standing for every file is never sent (its
// request would delete everything on the gauge). Returns 0.
int DeleteFromGauge(const FileList &list, int (*deleteOne)(const char *fileName), const char *what);

} // namespace filelistpanel
