/*
 * Stores the one installed hook set and hands out references to it.
 */
#include "link/LinkUiHooks.h"

namespace {
LinkUiHooks gHooks;
}

void LINKHOOKS_Install(LinkUiHooks hooks) { gHooks = std::move(hooks); }
const LinkUiHooks &LINKHOOKS_Get() { return gHooks; }
