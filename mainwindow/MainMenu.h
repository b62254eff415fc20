#pragma once
// The menu bar's commands and the enabled state of its items.

#include "data/AppSettings.h"

// Whether a gauge-dependent item is enabled for these options and this connection state;
// -1 for an item the connection never dims.
int MAINMENU_GaugeItemEnabled(int item, GaugeOptions options, int connectionState);

void MAINMENU_Install();
void MAINMENU_Connect_UpdateMenuItemsByGaugeType(int gaugeType);
void MAINMENU_SetMenuItemVisibility(int gaugeType, int connectionState);
void MAINMENU_Connect_UpdateConnectionState(int connectionState);

// The menus' callbacks, by item number.
void cbMenuFile(int item);
void cbMenuConnect(int item);
void cbMenuSetup(int item);
void cbMenuGauge(int item);
void cbMenuView(int item);
void cbMenuHelp(int item);

// A command of an item that is not built yet cannot be chosen: such items stay dimmed.
bool MAINMENU_CommandAvailable(int item);
