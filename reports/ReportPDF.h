#pragma once
// The PDF report of the open survey: the survey details, every record with its measurements
// and, on request, A-scan and B-scan graphs. Runs on the main thread with a progress popup whose
// Cancel stops the report before any file is written.

#include "data/Surveys.h"

#include <functional>
#include <string>

class PDFReport;

// 0 done, cancelled by the user or the save dialog cancelled (also for a null survey);
// TSR_ERR_FAILED the options popup was cancelled; TSR_ERR_NO_RECORDS nothing to report.
int REPORTPDF_GenerateReport(const Survey *survey);

// The name offered by the save dialog: "*.pdf" when the survey's file name has 5 characters or
// fewer, else <file name without its extension>_ddmmyy_HHMM.pdf (local time now).
std::string REPORTPDF_MakeDefaultFileSpec(const Survey &survey);

// Receives each report's writer once the report is done with it (written, cancelled or
// failed), just before it is released. Empty to remove. For tests and diagnostics.
void REPORTPDF_SetReportObserver(std::function<void(const PDFReport &)> observer);
