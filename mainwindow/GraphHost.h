#pragma once
// What the graphs read from and report to the rest of the program: the live panel data's units,
// view mode and freeze flag, the flags that say which graph page is showing, and the probe
// zero. The main window installs these at start-up; until then the graphs see metric units,
// the main-window view and no freeze, and report nothing.

#include <functional>

struct GraphHostHooks {
    std::function<int()> getUnits;                      // PANELDATA_GetUnits
    std::function<int()> getViewMode;                   // PANELDATA_GetViewMode (1 = compact)
    std::function<int()> getAScanFreeze;                // PANELDATA_GetAScanFreeze
    std::function<void(int)> setAScanFreeze;            // PANELDATA_SetAScanFreeze
    std::function<void(int)> setLoggedAScanActive;      // PANELDATA_SetLoggedAScanActive
    std::function<void(int)> setBScanActive;            // PANELDATA_SetBScanActive
    std::function<void()> doProbeZero;                  // PROBE_DoProbeZero, without its question
};

void GRAPHHOST_Install(GraphHostHooks hooks);

int GRAPHHOST_GetUnits();
int GRAPHHOST_GetViewMode();
int GRAPHHOST_GetAScanFreeze();
void GRAPHHOST_SetAScanFreeze(int freeze);
void GRAPHHOST_SetLoggedAScanActive(int active);
void GRAPHHOST_SetBScanActive(int active);
void GRAPHHOST_DoProbeZero();
