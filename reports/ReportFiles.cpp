#include "reports/ReportFiles.h"

#include "data/MyFileUtils.h"

#include <algorithm>
#include <cctype>

std::string REPORTFILES_RecordNamePart(const char *recordName, int position, std::set<std::string> &used)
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
