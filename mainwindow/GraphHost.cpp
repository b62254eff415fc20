/*
 * Keeps one installed set of hooks. Each accessor calls its hook when one is set, and otherwise
 * returns 0 or does nothing.
 */
#include "mainwindow/GraphHost.h"

#include <utility>

namespace {
GraphHostHooks gHooks;
}

// Replaces the whole set at once, so a hook left empty falls back to the default.
void GRAPHHOST_Install(GraphHostHooks hooks) { gHooks = std::move(hooks); }

int GRAPHHOST_GetUnits() { return gHooks.getUnits ? gHooks.getUnits() : 0; }
int GRAPHHOST_GetViewMode() { return gHooks.getViewMode ? gHooks.getViewMode() : 0; }
int GRAPHHOST_GetAScanFreeze() { return gHooks.getAScanFreeze ? gHooks.getAScanFreeze() : 0; }

void GRAPHHOST_SetAScanFreeze(int freeze)
{
    if (gHooks.setAScanFreeze) gHooks.setAScanFreeze(freeze);
}

void GRAPHHOST_SetLoggedAScanActive(int active)
{
    if (gHooks.setLoggedAScanActive) gHooks.setLoggedAScanActive(active);
}

void GRAPHHOST_SetBScanActive(int active)
{
    if (gHooks.setBScanActive) gHooks.setBScanActive(active);
}

void GRAPHHOST_DoProbeZero()
{
    if (gHooks.doProbeZero) gHooks.doProbeZero();
}
