#pragma once
// The save dialog the reports and exports offer, and the folder their dialogs start in.

#include <string>

namespace reportfiles {

// The user's documents folder; empty when it cannot be found.
std::string DocumentsFolder();

// A save dialog titled `title` in the documents folder, offering `defaultFile` and showing only
// files ending in "." + `extension` ("csv", "pdf"); a name typed without that ending gets it.
// Empty when the dialog was cancelled.
std::string ChooseSaveFile(const char *title, const char *extension, const std::string &defaultFile);

} // namespace reportfiles
