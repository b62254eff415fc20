#pragma once
// Record transfer from the ZELTA and ZELMO gauges (types 5 and 14): each ticked file is copied
// whole from the gauge into the application-data folder by the block file transfer; after the
// last one the files are imported into the survey one by one.

#include "gaugefiles/TransferPanelCore.h"
#include "link/TransferQueues.h"

#include <vector>

// Runs the modal transfer panel over its own copy of `list` (entries ticked SELECTED): 0 every
// file done, 1 not all done (aborted, or the transfer is not available), TSR_ERR_RECORD_TIMEOUT
// when the gauge stopped answering. `filesInSurvey`, when given, receives the entries that were
// copied whole and imported with nothing lost: the only ones that may be deleted on the gauge.
int RecordTransferZELTAMO_DisplayPanel(const std::vector<GaugeFileEntry> &list,
                                       std::vector<GaugeFileEntry> *filesInSurvey = nullptr);
// The record panel's shared callbacks: abort and watchdog, each acting only while this panel is
// open.
void RecordTransferZELTAMO_ClosePanel();
void RecordTransferZELTAMO_Timeout();

// The message at the end of a transfer of copied files (records, and the ZELTA B-scans) that
// names the files that did not arrive whole, of `total`.
void ZELTAMO_ReportFilesNotWhole(const xferpanel::Variant &v, const std::vector<xferpanel::FileNotWhole> &files,
                                 std::size_t total);
