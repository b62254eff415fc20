#pragma once
// The main window and the compact view: their handles, title, geometry, layout, colours, tool
// tips and the exit command.

#include "data/AppSettings.h"

#include <atomic>

class MainPanelUI;
class CompactPanelUI;

extern MainPanelUI *ghMainPanel;
extern CompactPanelUI *ghCompactPanel;
// The main loop ends when this is nonzero; only the exit command sets it.
extern std::atomic<int> giExitApp;

// Creates both windows (the compact view hidden); false when either cannot be made.
bool MAINPANEL_LoadPanels();
void MAINPANEL_DiscardPanels();
// "Tessara v5" without a survey (null), else "Tessara v5 - <name>" (also for an empty name, a
// survey never saved); the title is cut to 200 characters.
void MAINPANEL_SetTitleBarText(const char *surveyName);
// Places the window, puts the splitter in the middle and lays the controls out.
void MAINPANEL_Resize(const WindowRect &rect);
// Lays every control out for the splitter at `splitterX` (0: where the splitter is now).
void MAINPANEL_AdjustControlsToPanelSize(int splitterX, int reserved = 0);
// Dimmed controls in every dialog: a grey caption that still reads on the light ground.
void MAINPANEL_SetApplicationPalette();
// Shares the label row under the reading among the five labels by their texts' widths.
void MAINPANEL_PlaceReadingLabels();
void COMPACTVIEW_ResizePanel(const WindowRect &rect);
void MAINPANEL_SetColourScheme();
void MAINPANEL_SetToolTipText();
// Current geometry of each window (width, height, left, top).
bool MAINPANEL_GetWindowRect(WindowRect &rect);
bool COMPACTVIEW_GetWindowRect(WindowRect &rect);
void MAINPANEL_Display();
// "Log to: " followed by the record's name.
void MAINPANEL_SetLogToLabel(const char *recordName);
// Active page of the survey tabs (0 points, 1 grid, 2 B-scans) and of the graph tabs.
void MAINPANEL_SetVisibleMeasurementTab(int page);
void MAINPANEL_SetVisibleGraphTab(int page);
// The exit command of File > Exit and the close box.
void MAINPANEL_ExitApp();

struct PanelData;
struct ResultsOutputRecord;

// The live reading, labels, Log button, probe-zero button, flashing and result line.
void MAINPANEL_UpdateThicknessMeasurementControls(PanelData *pd);
void MAINPANEL_UpdateStatusBar(PanelData *pd);
void MAINPANEL_UpdateConnectionState(int connectionState);
// A gauge that needs new firmware is disconnected once, with a message.
void MAINPANEL_CheckForFirmwareUpdateRequired(PanelData *pd);
void MAINPANEL_SetLogButtonDimmedState(int dimmed);
int COMPACTVIEW_ShowCompactViewPanel();
int COMPACTVIEW_HideCompactViewPanel();
// One tick of the echo-bar flashing.
void cbMainPanelTimers();
// Where each result line goes (the results output); none: the line is not built.
void MAINPANEL_SetResultsSink(int (*sink)(const ResultsOutputRecord *record));
// Installs the link layer's and the graphs' hooks into this window.
void MAINPANEL_InstallLiveHooks();
