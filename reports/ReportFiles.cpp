#include "reports/ReportFiles.h"

#include "data/AppSettings.h"
#include "data/MyFileUtils.h"
#include "data/TsrError.h"
#include "platform/Popups.h"

#include <algorithm>
#include <cctype>

namespace reportfiles {

namespace {

// Whether `path` ends in `ending`, whatever the case of its ASCII letters.
bool endsWith(const std::string &path, const std::string &ending)
{
    auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    return path.size() >= ending.size() &&
           std::equal(ending.begin(), ending.end(), path.end() - static_cast<std::ptrdiff_t>(ending.size()),
                      [&](char a, char b) { return lower(a) == lower(b); });
}

} // namespace

std::string DocumentsFolder()
{
    char docs[APPSETTINGS_PATH_LEN] = {};
    if (APPSETTINGS_GetMyDocumentsPath(docs) != TSR_ERR_NONE) docs[0] = 0;
    return docs;
}

std::string ChooseSaveFile(const char *title, const char *extension, const std::string &defaultFile)
{
    const std::string ending = std::string(".") + extension;
    platform::FilePopupRequest request;
    request.defaultFolder = DocumentsFolder();
    request.defaultFile = defaultFile;
    request.filter = "*" + ending;
    request.title = title;
    request.save = true;
    std::string path;
    if (platform::FileSelectPopup(request, path) == platform::FILE_NONE_SELECTED || path.empty()) return {};
    // The dialog offers only files of this ending.
    if (!endsWith(path, ending)) path += ending;
    return path;
}

std::string RecordNamePart(const char *recordName, int position, std::set<std::string> &used)
{
    char plain[260];
    std::string part = MYFILEUTILS_MakeFilenameFromName(recordName, plain, sizeof plain) == 0
                           ? std::string(plain)
                           : "Record" + std::to_string(position);
    const std::string suffix = "_" + std::to_string(position);
    auto folded = [](std::string s) {
        std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
        return s;
    };
    while (!used.insert(folded(part)).second) part += suffix;
    return part;
}

} // namespace reportfiles
