#pragma once
// The main window and the compact view: their handles, title, geometry and the exit command.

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
void MAINPANEL_Resize(const WindowRect &rect);
void COMPACTVIEW_ResizePanel(const WindowRect &rect);
// Current geometry of each window (client area: width, height, left, top).
bool MAINPANEL_GetWindowRect(WindowRect &rect);
bool COMPACTVIEW_GetWindowRect(WindowRect &rect);
void MAINPANEL_Display();
// The exit command of File > Exit and the close box.
void MAINPANEL_ExitApp();
