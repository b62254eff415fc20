// B-scan files the user picks on disk (".bsd"), imported into the survey under arbitrary bytes:
// a status, or a B-scan in the survey whose points all came from the file, never a crash or a
// read past the data. The survey is emptied after each input.

#include "data/BScanFile.h"
#include "data/Surveys.h"
#include "data/TsrError.h"
#include "tests/fuzz/FuzzSupport.h"

#include <cstring>
#include <span>

namespace {

[[noreturn]] void fail(const char *what)
{
    std::fprintf(stderr, "fuzz_bscan_file: %s\n", what);
    std::abort();
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    fuzzsupport::init();
    SURVEY_CreateDefaultBlankSurvey();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    static const std::string path = fuzzsupport::appDataFile("scan.bsd");
    fuzzsupport::writeFile(path, std::span(data, size));
    const int rc = BSCANFILE_OpenBScanDirectlyFromGaugeFile(path.c_str());
    SurveyBScan b{};
    const bool inserted = SURVEY_GetLastBScan(&b) == TSR_ERR_NONE;
    if (rc == TSR_ERR_NONE) {
        if (!inserted) fail("imported B-scan not in the survey");
        if (strnlen(b.name, sizeof b.name) == sizeof b.name) fail("B-scan name not terminated");
        if (strnlen(b.probeName, sizeof b.probeName) == sizeof b.probeName) fail("probe name not terminated");
        const std::size_t most = size > BSCANFILE_HEADER_SIZE ? (size - BSCANFILE_HEADER_SIZE) / BSCANFILE_POINT_SIZE : 0;
        if (!b.points || b.points->empty() || b.points->size() > most) fail("B-scan points not from the file");
    } else if (inserted) {
        fail("refused B-scan file left a B-scan in the survey");
    }
    while (SURVEY_DeleteBScanByIndex(0) == TSR_ERR_NONE) {
    }
    return 0;
}
