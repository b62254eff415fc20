#pragma once
// The progress popup of the PDF report (panel 1 of ReportUI): a bar whose label names the
// stage, and a Cancel button. The report runs on the main thread and processes events at each
// step, so the window stays responsive and a press of Cancel is seen at the next step.

#include <cstdint>

class ReportProgressUI;

// Shows the popup, clears the cancel flag and the running total, and processes events for
// 0.1 s so the popup is drawn. Returns the popup (owned by this module).
ReportProgressUI *ReportProgress_DisplayPanel();
// Bar range 0..maximum; the bar shows the running total.
void ReportProgress_SetMaximum(std::int32_t maximum);
// total += increment; the bar shows the total and, when `stage` is given, the label the stage.
// Processes pending events.
void ReportProgress_UpdateProgress(std::int32_t increment, const char *stage);
// 1 once Cancel was pressed since the popup was shown, else 0.
std::int32_t ReportProgress_GetUserCancelled();
// Discards the popup when it is shown.
void ReportProgress_RemovePanel();

// The popup's callbacks; both return 0. Closing the popup has no effect.
int cbReportProgressControls(ReportProgressUI &panel, int control, int event);
int cbReportProgressPanel(ReportProgressUI &panel, int event);
