#include "data/MyFileUtils.h"
#include "data/StringUtils.h"

#include <cstring>
#include <string>

namespace {

char gPathPart[260];
char gNamePart[260];
char gAnySepName[260];

// Finds the last separator from the end back to index 1 (index 0 is never examined, so a
// leading separator is not a split point); -1 when there is none or the path is too short.
int lastSeparator(const char *path, bool backslashToo)
{
    if (!path) return -1;
    int len = static_cast<int>(strnlen(path, 4096));
    if (len < 4) return -1;
    for (int i = len - 1; i >= 1; --i)
        if (path[i] == '/' || (backslashToo && path[i] == '\\')) return i;
    return -1;
}

void copyBounded(char *dst, std::size_t dstSize, const char *src, std::size_t n)
{
    if (n >= dstSize) n = dstSize - 1;
    std::memcpy(dst, src, n);
    dst[n] = 0;
}

} // namespace

const char *MYFILEUTILS_ExtractPath(const char *fullPath)
{
    gPathPart[0] = 0;
    int i = lastSeparator(fullPath, false);
    if (i >= 0) copyBounded(gPathPart, sizeof gPathPart, fullPath, static_cast<std::size_t>(i));
    return gPathPart;
}

const char *MYFILEUTILS_ExtractFilename(const char *fullPath)
{
    gNamePart[0] = 0;
    int i = lastSeparator(fullPath, false);
    if (i >= 0) {
        const char *name = fullPath + i + 1;
        copyBounded(gNamePart, sizeof gNamePart, name, std::strlen(name));
    }
    return gNamePart;
}

const char *MYFILEUTILS_ExtractFilenameAnySep(const char *name)
{
    gAnySepName[0] = 0;
    if (!name) return gAnySepName;
    const char *start = name;
    for (const char *p = name; *p; ++p)
        if (*p == '/' || *p == '\\') start = p + 1;
    copyBounded(gAnySepName, sizeof gAnySepName, start, std::strlen(start));
    return gAnySepName;
}

int MYFILEUTILS_MakePlainFilename(const char *name, char *dst, std::size_t dstSize)
{
    if (!name) return MYFILEUTILS_MakeFilenameFromName(name, dst, dstSize);
    const char *start = name;
    for (const char *p = name; *p; ++p)
        if (*p == '/' || *p == '\\') start = p + 1;
    return MYFILEUTILS_MakeFilenameFromName(start, dst, dstSize);
}

int MYFILEUTILS_MakeFilenameFromName(const char *name, char *dst, std::size_t dstSize)
{
    if (!dst || dstSize == 0) return 1;
    dst[0] = 0;
    if (!name) return 1;
    std::string s(name);
    STRING_RemoveNonFilenameChars(s.data(), static_cast<unsigned>(s.size()));
    s.resize(std::strlen(s.c_str()));
    // Leading dots would make a hidden file, "." or ".."; trailing blanks are invisible.
    std::size_t b = s.find_first_not_of(". ");
    if (b == std::string::npos) return 1;
    s.erase(0, b);
    while (!s.empty() && s.back() == ' ') s.pop_back();
    if (s.empty()) return 1;
    copyBounded(dst, dstSize, s.data(), s.size());
    return 0;
}
