#pragma once
// The part of a per-record report file's name that comes from the record's name.

#include <set>
#include <string>

// The record's whole name made usable in a file name (MYFILEUTILS_MakeFilenameFromName), or
// "Record<position>" when nothing of it is; made distinct from the parts already in `used` by
// appending "_<position>" as often as it takes. Parts that differ only in the case of letters
// count as the same: the folder may be on a file system that does not tell them apart (a memory
// stick, a Windows share), where one record's file would replace another's. The part is added
// to `used`.
std::string REPORTFILES_RecordNamePart(const char *recordName, int position, std::set<std::string> &used);
