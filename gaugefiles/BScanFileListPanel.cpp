/*
 * Configures the shared file-list dialog for B-scan files and routes its callbacks into it. One
 * file-local Dialog holds the state of the open dialog. kind() builds the B-scan description once,
 * and every function here passes it, where needed, with that Dialog to the matching filelistpanel
 * handler. The description ties in the gauge list request, the B-scan transfer panel, the delete
 * step and the BScanFileListUI window. It also names this file's own callbacks, so the dialog
 * calls back through them.
 */
#include "gaugefiles/BScanFileListPanel.h"

#include "gaugefiles/BScanDelete.h"
#include "gaugefiles/BScanTransferPanel.h"
#include "gaugefiles/FileListPanelCore.h"
#include "link/SendToGauge.h"
#include "panels/BScanUI.h"

#include <QApplication>

namespace {

// State of the one B-scan list dialog, shared by the opening call and every callback below.
filelistpanel::Dialog gDialog;

const filelistpanel::Kind &kind()
{
    // A function-local static is built by the lambda once, on first use; later calls return the
    // same object.
    static const filelistpanel::Kind k = [] {
        filelistpanel::Kind k;
        k.listKind = FILELIST_BSCAN_FILES;
        k.timeoutTitle = "B-Scan List";
        k.timeoutText = "Failed to get the B-Scan List from the gauge!\rThe gauge did not respond.";
        k.listTitle = "B-Scan File List";
        k.noneSelected = "No B-Scans Selected!";
        k.confirmTitle = "B-Scan Transfer";
        k.confirmFormat = "Confirm Transfer of %d B-Scan Files from Gauge.";
        k.countFormat = "%d B-Scan Files";
        k.what = "B-Scan";
        k.treeTip = "Select the B-Scan Files to transfer,\rthen click the [Transfer..] button";
        k.deleteTip = "Delete the selected B-Scan Files from the \rGauges memory after they have been transferred to Tessara.";
        // Column c takes label c and width c, so both arrays must keep the six entries the loop
        // reads.
        const char *labels[6] = {"No", "Select", "Filename", "Title", "Date", "Points"};
        const int widths[6] = {40, 40, 150, 150, 100, 50};
        for (int c = 0; c < 6; ++c) {
            k.columnLabels[c] = labels[c];
            k.columnWidths[c] = widths[c];
        }
        // B-scan lists show no record-type column.
        k.recordTypeColumn = false;
        k.requestList = SENDTOGAUGE_GetBScanFileList;
        // Adapts the transfer panel to the Kind's signature and passes its result back unchanged.
        k.transfer = [](const filelistpanel::FileList &list, filelistpanel::FileList *inSurvey) {
            return BScanTransfer_DisplayPanel(list, inSurvey);
        };
        k.deleteFiles = BScanDelete_DeleteFromGauge;
        k.makeUI = [] {
            return std::unique_ptr<GaugeFileListUI>(new BScanFileListUI(QApplication::activeWindow()));
        };
        k.cbListTSQ = cbBScanListTSQ;
        k.cbControls = cbBScanListControls;
        k.cbTree = cbBScanListTree;
        k.cbPanel = cbBScanListPanel;
        k.cbTimer = cbBScanListTimer;
        return k;
    }();
    return k;
}

} // namespace

int BScanFileList_DisplayPanel() { return filelistpanel::DisplayPanel(gDialog, kind()); }

void cbBScanListTSQ() { filelistpanel::OnListMessage(gDialog, kind()); }

// The handler's outcome is not passed on; each callback here returns 0.
int cbBScanListControls(int control, int event)
{
    filelistpanel::OnControl(gDialog, kind(), control, event);
    return 0;
}

int cbBScanListTree(int event, int row, int column)
{
    filelistpanel::OnTree(gDialog, event, row, column);
    return 0;
}

int cbBScanListPanel(int event)
{
    filelistpanel::OnPanel(gDialog, event);
    return 0;
}

int cbBScanListTimer(int event)
{
    filelistpanel::OnTimer(gDialog, kind(), event);
    return 0;
}
