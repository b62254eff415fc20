/*
 * Forwards to the shared file-list deleter with the B-scan delete request and the label "B-Scan".
 */
#include "gaugefiles/BScanDelete.h"

#include "gaugefiles/FileListPanelCore.h"
#include "link/SendToGauge.h"

int BScanDelete_DeleteFromGauge(const std::vector<GaugeFileEntry> &list)
{
    return filelistpanel::DeleteFromGauge(list, SENDTOGAUGE_DeleteBScanFile, "B-Scan");
}
