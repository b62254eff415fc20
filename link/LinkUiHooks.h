#pragma once
// The calls the link layer makes into the main window and its menus (connection state, the live
// reading, the Log button, the live A-scan), through hooks the main window installs at start-up.
// A hook left empty does nothing, so the link layer runs alone in tests and tools. Every hook is
// called on the main thread.

#include <cstdint>
#include <functional>

struct PanelData;

struct LinkUiHooks {
    // The menus' connect items and the gauge-dependent items for a ConnectionState.
    std::function<void(std::int32_t connectionState)> menuConnectUpdateConnectionState;
    std::function<void(std::int32_t gaugeType, std::int32_t connectionState)> menuSetItemVisibility;
    // The main window's view of a ConnectionState.
    std::function<void(std::int32_t connectionState)> panelUpdateConnectionState;
    std::function<void(int dimmed)> panelSetLogButtonDimmedState;
    // Refreshes after a status was merged into the live PanelData, in this order.
    std::function<void(PanelData *live)> panelUpdateThicknessMeasurementControls;
    std::function<void(PanelData *live)> panelUpdateStatusBar;
    std::function<void(PanelData *live)> panelCheckForFirmwareUpdateRequired;
    std::function<void(PanelData *live)> ascanLiveUpdateGraph;
};

void LINKHOOKS_Install(LinkUiHooks hooks);
const LinkUiHooks &LINKHOOKS_Get();
