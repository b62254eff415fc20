#pragma once
// Opens a file in the desktop's viewer for its type, without any shell command line.

#include <functional>
#include <string>

namespace platform {
bool PLATFORM_OpenFileInViewer(const std::string &path);
// Tests see the request instead of a viewer starting.
void PLATFORM_SetOpenFileHook(std::function<bool(const std::string &path)> hook);
} // namespace platform
