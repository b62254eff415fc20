// appdata.dat under arbitrary bytes: the file is read at every start, so a damaged one must give
// a status or settings whose texts are terminated, never a crash or a read past the data.
// The input is the file; its first APPSETTINGS_SIZE bytes (zero-padded) are also decoded alone.

#include "data/AppSettings.h"
#include "data/TsrError.h"
#include "tests/fuzz/FuzzSupport.h"

#include <cstring>
#include <span>

namespace {

[[noreturn]] void fail(const char *what)
{
    std::fprintf(stderr, "fuzz_app_settings: %s\n", what);
    std::abort();
}

template <std::size_t N> void terminated(const char (&text)[N], const char *what)
{
    if (strnlen(text, N) == N) fail(what);
}

void check(const AppSettings &s)
{
    terminated(s.acSurveyFolder, "survey folder not terminated");
    terminated(s.sFileLocations.acPDFReportFolder, "PDF folder not terminated");
    terminated(s.sFileLocations.acExcelReportFolder, "Excel folder not terminated");
    terminated(s.sFileLocations.acExcelTemplateFolder, "Excel template folder not terminated");
    // What start-up reads from the settings right away.
    char path[APPSETTINGS_PATH_LEN];
    APPSETTINGS_GetSurveyPath(path);
    terminated(path, "survey path not terminated");
    APPSETTINGS_GetTemplateFolderPath(path);
    terminated(path, "template folder not terminated");
    (void)APPSETTINGS_GaugeOptionsForType(s.sConnection.eGaugeType);
    (void)APPSETTINGS_HandshakeForType(s.sConnection.eGaugeType);
    (void)APPSETTINGS_TransmitEnableForType(s.sConnection.eGaugeType);
}

} // namespace

// The defaults, made once: making them asks Qt for the documents folder, which cost a third of
// every input.
static AppSettings gDefaults;

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    fuzzsupport::init();
    APPSETTINGS_SetDefaults();
    gDefaults = gAppSettings;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    static const std::string path = fuzzsupport::appDataFile("appdata.dat");
    fuzzsupport::writeFile(path, std::span(data, size));
    gAppSettings = gDefaults;
    if (APPSETTINGS_LoadApplicationSettings() == TSR_ERR_NONE) check(gAppSettings);

    std::uint8_t image[APPSETTINGS_SIZE] = {};
    std::memcpy(image, data, size < APPSETTINGS_SIZE ? size : APPSETTINGS_SIZE);
    AppSettings s;
    APPSETTINGS_Decode(image, s);
    gAppSettings = s;
    check(s);
    gAppSettings = gDefaults;
    return 0;
}
