/*
 * Helpers the reports share for their files: a save dialog that returns a path with the wanted
 * ending, and the record part of a per-record file name, kept distinct across one report through
 * the caller's set of used names.
 */
#include "reports/ReportFiles.h"

#include "data/AppSettings.h"
#include "data/MyFileUtils.h"
#include "data/TsrError.h"
#include "platform/Popups.h"

#include <algorithm>
#include <cctype>

namespace reportfiles {

std::string ChooseSaveFile(const char *title, const char *extension, const std::string &defaultFile)
{
    // For example, "csv" gives the ending ".csv" and the filter "*.csv".
    const std::string ending = std::string(".") + extension;
    platform::FilePopupRequest request;
    request.defaultFolder = APPSETTINGS_MyDocumentsFolder();
    request.defaultFile = defaultFile;
    request.filter = "*" + ending;
    request.title = title;
    request.save = true;
    std::string path;
    // A cancelled dialog or an empty path returns an empty string.
    if (platform::FileSelectPopup(request, path) == platform::FILE_NONE_SELECTED || path.empty()) return {};
    // The dialog offers only files of this ending.
    return platform::PLATFORM_WithSaveEnding(path, request.filter);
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
