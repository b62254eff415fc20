#pragma once
// Record transfer from the ZELNOR gauges (types 6 and 10): the gauge streams each requested
// record file as messages, which the family decoder turns into survey objects for the survey
// insert thread (acknowledging each message) while the panel follows the progress.

#include "gaugefiles/TransferPanelCore.h"
#include "link/TransferQueues.h"

#include <vector>

// Runs the modal transfer panel over its own copy of `list` (entries ticked SELECTED). Waits
// first, for a bounded time, until the survey insert thread has finished any earlier transfer
// (else tells the user and returns 1), then brackets the transfer with the record-transfer
// started and stopped messages. 0 every file done, 1 not all done, TSR_ERR_RECORD_TIMEOUT when
// the gauge stopped answering. `filesInSurvey`, when given, receives the entries whose header
// and every listed point reached the survey with nothing lost.
int RecordTransferZELFOR_DisplayPanel(const std::vector<GaugeFileEntry> &list,
                                      std::vector<GaugeFileEntry> *filesInSurvey = nullptr);
// The record panel's shared callbacks: abort and watchdog, each acting only while this panel is
// open.
void RecordTransferZELFOR_ClosePanel();
void RecordTransferZELFOR_Timeout();

// The message at the end of a streamed transfer (records, and the ZELNOR B-scans) that names the
// files that did not arrive whole, of `total`. Their part that arrived stays in the survey, so
// each name says how much of it came.
void ZELFOR_ReportFilesNotWhole(const xferpanel::Variant &v, const std::vector<xferpanel::FileNotWhole> &files,
                                std::size_t total);
