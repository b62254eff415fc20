#pragma once
// The user's standard folders. Both return false (and leave `out` alone) when the system cannot
// name a usable folder: an empty, relative or root path is never offered as a place to write.

#include <string>

namespace platform {
// The folder under which the program keeps its own data (~/.local/share, or $XDG_DATA_HOME).
bool PLATFORM_GetLocalAppDataFolder(std::string &out);
// The user's documents folder (~/Documents, or the XDG documents folder).
bool PLATFORM_GetDocumentsFolder(std::string &out);
// True when `path` is absolute and not the file-system root.
bool PLATFORM_IsUsableBaseFolder(const std::string &path);
// Creates a folder with its parents; true when it exists afterwards.
bool PLATFORM_MakeFolder(const std::string &path);
}
