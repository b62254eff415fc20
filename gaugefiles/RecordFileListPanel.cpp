/*
 * Shows the record file list for the configured gauge. It fills the shared file-list dialog core
 * with the record strings, columns, requests and callbacks, built once in `kind()`. The core
 * drives the request, display and selection through those hooks. Transfer goes to the panel of the
 * gauge's family, and deletion goes to `RecordDelete_DeleteFromGauge`. All the callbacks work on
 * the one `gDialog`, so only one record list can be open at a time.
 */
#include "gaugefiles/RecordFileListPanel.h"

#include "data/AppSettings.h"
#include "data/TextStrings.h"
#include "gaugefiles/FileListPanelCore.h"
#include "gaugefiles/RecordDelete.h"
#include "gaugefiles/RecordTransferPanel_ZELNOR.h"
#include "gaugefiles/RecordTransferPanel_ZELTAMO.h"
#include "link/SendToGauge.h"
#include "panels/RecordXferUI.h"

#include <QApplication>

namespace {

// The single dialog state shared by `RecordFileList_DisplayPanel` and every callback below.
filelistpanel::Dialog gDialog;

// The transfer panel of the configured gauge's family.
int transferFiles(const filelistpanel::FileList &list, filelistpanel::FileList *inSurvey)
{
    // The gauge type is read at each transfer, so it follows the setting as it stands when
    // Transfer is pressed.
    switch (APPSETTINGS_GetCommsGaugeType()) {
    case GAUGE_TYPE_ZELTA:
    case GAUGE_TYPE_ZELMO:
        return RecordTransferZELTAMO_DisplayPanel(list, inSurvey);
    case GAUGE_TYPE_ZEL_ORBI:
    case GAUGE_TYPE_ZEL_QUAT:
        return RecordTransferZELFOR_DisplayPanel(list, inSurvey);
    // Any other gauge type has no record transfer panel, and the list core receives -1.
    default:
        return -1;
    }
}

const filelistpanel::Kind &kind()
{
    // The function-local static is built on the first call and then reused, so every callback sees
    // the same `Kind` object.
    static const filelistpanel::Kind k = [] {
        filelistpanel::Kind k;
        k.listKind = FILELIST_RECORD_FILES;
        k.timeoutTitle = "Record List";
        k.timeoutText = "Failed to get the Record List from the gauge!\rThe gauge did not respond.";
        k.listTitle = "Record File List";
        k.noneSelected = "No Records Selected!";
        k.confirmTitle = "Record Transfer";
        k.confirmFormat = "Confirm Transfer of %d Record Files from Gauge.";
        k.countFormat = "%d Record Files";
        k.what = "Record";
        k.treeTip = "Select the Record Files to transfer,\rthen click the [Transfer..] button";
        k.deleteTip = "Delete the selected Record Files from the \rGauges memory after they have been transferred to Tessara.";
        // The six labels and widths are matched by index, one per tree column, from the row number
        // to the point count.
        const char *labels[6] = {"No", "Select", "Name", "Type", "Date", "Points"};
        const int widths[6] = {40, 40, 150, 80, 100, 50};
        for (int c = 0; c < 6; ++c) {
            k.columnLabels[c] = labels[c];
            k.columnWidths[c] = widths[c];
        }
        // The type column and the records-folder check are switched on for this list.
        k.recordTypeColumn = true;
        k.checkRecordsFolder = true;
        k.requestList = SENDTOGAUGE_GetRecordList;
        k.transfer = transferFiles;
        k.deleteFiles = RecordDelete_DeleteFromGauge;
        // Each opening makes a new list UI, parented to the window active at that moment.
        k.makeUI = [] {
            return std::unique_ptr<GaugeFileListUI>(new RecordFileListUI(QApplication::activeWindow()));
        };
        // The dialog's callbacks point back to the wrappers below, which forward to the core with
        // `gDialog`.
        k.cbListTSQ = cbRecordListTSQ;
        k.cbControls = cbRecordListControls;
        k.cbTree = cbRecordListTree;
        k.cbPanel = cbRecordListPanel;
        k.cbTimer = cbRecordListTimer;
        return k;
    }();
    return k;
}

} // namespace

int RecordFileList_DisplayPanel() { return filelistpanel::DisplayPanel(gDialog, kind()); }

void cbRecordListTSQ() { filelistpanel::OnListMessage(gDialog, kind()); }

int cbRecordListControls(int control, int event)
{
    // The core's result is not passed on: every callback returns 0.
    filelistpanel::OnControl(gDialog, kind(), control, event);
    return 0;
}

int cbRecordListTree(int event, int row, int column)
{
    // Unlike the other handlers, the tree handler needs no `Kind`.
    filelistpanel::OnTree(gDialog, event, row, column);
    return 0;
}

int cbRecordListPanel(int event)
{
    filelistpanel::OnPanel(gDialog, event);
    return 0;
}

int cbRecordListTimer(int event)
{
    filelistpanel::OnTimer(gDialog, kind(), event);
    return 0;
}
