#pragma once
// What the reports and exports share about their files: the save dialog they offer, the folder
// their dialogs start in, and the part of a per-record report file's name that comes from the
// record's name.

#include <set>
#include <string>

namespace reportfiles {

// A save dialog titled `title` in the documents folder, offering `defaultFile` and showing only
// files ending in "." + `extension` ("csv", "pdf"); a name typed without that ending gets it.
// Empty when the dialog was cancelled.
std::string ChooseSaveFile(const char *title, const char *extension, const std::string &defaultFile);

// The record's whole name made usable in a file name (MYFILEUTILS_MakeFilenameFromName), or
// "Record<position>" when nothing of it is; made distinct from the parts already in `used` by
// appending "_<position>" as often as it takes. Parts that differ only in the case of letters
// count as the same: the folder may be on a file system that does not tell them apart (a memory
// stick, a Windows share), where one record's file would replace another's. The part is added
// to `used`.
std::string RecordNamePart(const char *recordName, int position, std::set<std::string> &used);

} // namespace reportfiles
