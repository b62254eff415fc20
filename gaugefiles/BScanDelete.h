#pragma once
// Deletion of B-scan files on the gauge, one request per file.

#include "link/TransferQueues.h"

#include <vector>

// Sends one delete request for each SELECTED entry, in list order, pausing 0.1 s (processing
// events) after every entry; no answer is awaited. A file named "delete_all" is skipped with a
// log line: the gauge reads that name as every B-scan file. Returns 0.
int BScanDelete_DeleteFromGauge(const std::vector<GaugeFileEntry> &list);
