#pragma once
// For tests only: how many threads format the one-file CSV report, and the failures a machine
// rarely shows on its own (a worker thread that cannot start, a record that runs out of memory
// while it is formatted). A test that sets them calls Reset() before it ends.

#include "data/Surveys.h"

#include <functional>

namespace reportcsv_seam {

// Formatting threads of the one-file report: 0 (the default) as many as the processors the
// program may use, at most 8; n > 0 exactly n (never more than the report has runs of records),
// 1 meaning the calling thread alone.
void SetWorkers(int n);
// How many worker threads start before starting another fails as the system's would
// (std::system_error); -1 (the default) no limit.
void SetStartableWorkers(int n);
// Called as each record's text is formatted, on the thread that formats it; it may throw
// std::bad_alloc for a record whose formatting runs out of memory.
void SetBeforeRecord(std::function<void(const SurveyGroup &)> hook);
// Workers the last one-file report started.
int WorkersStarted();
void Reset();

} // namespace reportcsv_seam
