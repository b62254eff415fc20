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
