#pragma once
// The record download of the gauges without a record file list (the NERIT family): the user
// presses Start, the gauge streams every stored reading, the family decoder turns the stream into
// records and points for the survey insert thread, and the panel follows the progress until the
// gauge reports the end or has sent nothing for 5 s.

// Runs the modal panel. Waits first, for a bounded time, until the survey insert thread has
// finished any earlier transfer (else tells the user and shows no panel). Returns 0.
int RecordTransferNERIT_DisplayPanel();

// The panel's callbacks: the record-transfer event queue (main thread), its buttons, its close
// box and its inactivity timer.
void cbRecordTransferEventNERIT();
int cbRecordTransferControlsNERIT(int control, int event);
int cbRecordTransferPanelNERIT(int event);
int cbRecordTransferTimerNERIT(int event);
