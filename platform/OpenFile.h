#pragma once
// Opens a file in the desktop's viewer for its type, or a web address in the desktop's browser,
// without any shell command line.

#include <functional>
#include <string>

namespace platform {
bool PLATFORM_OpenFileInViewer(const std::string &path);
// Tests see the request instead of a viewer starting.
void PLATFORM_SetOpenFileHook(std::function<bool(const std::string &path)> hook);

// Only http and https addresses are handed on; anything else is refused (false).
bool PLATFORM_OpenUrl(const std::string &url);
// Tests see the request instead of a browser starting.
void PLATFORM_SetOpenUrlHook(std::function<bool(const std::string &url)> hook);
} // namespace platform
