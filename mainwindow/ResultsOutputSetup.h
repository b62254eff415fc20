#pragma once
// The results output setup dialog: a non-modal child of the main window working on its own copy
// of the stored settings; OK stores and saves them and restarts the output.

class ResultsOutputUI;

// Opens the dialog, or does nothing when it is open already.
void ResultsOutputSetup_LoadPanel();
void ResultsOutputSetup_RefreshControls();
void ResultsOutputSetup_ClosePanel();
void ResultsOutputSetup_TestPort();
// The open dialog, or null.
ResultsOutputUI *ResultsOutputSetup_Panel();

struct ResultsOutputSetup;
// Stops the output and, when `setup` is enabled, starts it with it. A port that cannot be used
// is told to the user. 0 when the output runs (or is meant to be off), else nonzero.
int ResultsOutputSetup_StartOutput(const ResultsOutputSetup &setup);
