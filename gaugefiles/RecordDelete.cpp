/*
 * Deletes the given record files on the gauge by passing the record delete command and the
 * "Record" label to the shared file-list delete.
 */
#include "gaugefiles/RecordDelete.h"

#include "gaugefiles/FileListPanelCore.h"
#include "link/SendToGauge.h"

int RecordDelete_DeleteFromGauge(const std::vector<GaugeFileEntry> &list)
{
    return filelistpanel::DeleteFromGauge(list, SENDTOGAUGE_DeleteRecord, "Record");
}
