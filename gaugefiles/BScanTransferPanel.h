#pragma once
// B-scan transfer: from a ZELTA gauge (type 5) each ticked B-scan file is copied whole and, after
// the last one, imported into the survey; from a ZELNOR gauge (types 6 and 10) the gauge streams
// each B-scan and the family decoder queues it for the survey insert thread.

#include "link/TransferQueues.h"

#include <vector>

// Runs the modal transfer panel over its own copy of `list` for the configured gauge type:
// 0 every file done, 1 not all done, TSR_ERR_BSCAN_TIMEOUT when the gauge stopped answering.
// Sends the B-scan-transfer-stopped message to the insert thread whatever the outcome.
// `filesInSurvey`, when given, receives the entries that reached the survey whole.
int BScanTransfer_DisplayPanel(const std::vector<GaugeFileEntry> &list,
                               std::vector<GaugeFileEntry> *filesInSurvey = nullptr);

// The panel's user-interface callbacks; each returns 0.
int cbBScanTransferControls(int control, int event);
int cbBScanTransferPanel(int event);
int cbBScanTransferTimer(int event);
