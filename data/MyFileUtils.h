#pragma once
// Folder and file-name parts of paths, and plain file names made safe from outside input.

#include <cstddef>

// The text before the last '/' (no trailing separator); empty for a path without one or shorter
// than 4 characters. The result stays valid until the next call.
const char *MYFILEUTILS_ExtractPath(const char *fullPath);
// The text after the last '/'; empty under the same rule.
const char *MYFILEUTILS_ExtractFilename(const char *fullPath);
// For names that come from a gauge or a file written elsewhere: the part after the last '/' or
// '\'. The result stays valid until the next call.
const char *MYFILEUTILS_ExtractFilenameAnySep(const char *name);
// Reduces a file name from outside (a gauge's file, a template's workbook) to a plain file name:
// the part after the last '/' or '\', then as MYFILEUTILS_MakeFilenameFromName. Returns 0 with
// the result in dst (always zero-terminated), or 1 when nothing usable remains (dst then empty).
int MYFILEUTILS_MakePlainFilename(const char *name, char *dst, std::size_t dstSize);
// Makes a name (a record's, a B-scan's) usable in a file name, keeping all of it: only letters,
// digits, space, '.', '_' and '-' stay (a separator goes like any other punctuation, so
// "Tank/North" gives "TankNorth" and no folder part can remain), then no leading dots or blanks
// and no trailing blanks. Returns 0 with the result in dst (always zero-terminated), or 1 when
// nothing usable remains (dst then empty).
int MYFILEUTILS_MakeFilenameFromName(const char *name, char *dst, std::size_t dstSize);
