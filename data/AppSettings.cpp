/*
 * Keeps the program's one settings record in memory, finds the data folder it lives in, and
 * converts the record to and from its fixed appdata.dat image. Start-up goes through Init: the
 * data-folder path is found and length-checked first, because every file read or write and the log
 * depend on it. Defaults are then set, and a saved record replaces them when it is readable and
 * has the right size and version. Saving asks the installed hooks for live values, then writes the
 * file atomically. The gauge-type table supplies each type's options word, handshake and transmit
 * enable.
 */
#include "data/AppSettings.h"
#include "data/AppLog.h"
#include "data/TemplateFile.h"
#include "data/TsrError.h"

#include "platform/AtomicFile.h"
#include "platform/ByteIO.h"
#include "platform/Folders.h"

#include <QFile>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>

// The live record that every getter hands out by pointer; loads and saves copy whole images into
// and out of it.
AppSettings gAppSettings;
std::uint32_t gAppCmdLineOptions = 0;

namespace {

// Empty until the data-folder path is accepted; loading, saving, the folder check and the log all
// treat an empty first byte as no folder.
char gAppDataFolder[APPSETTINGS_PATH_LEN];
AppSettingsCaptureHooks gHooks;

struct GaugeTypeRule {
    GaugeOptions options;
    int handshake;
    int transmit;
};

// Indexed by gauge type 0 to 15; any other type has no options, no handshake, no transmit.
constexpr GaugeTypeRule kGaugeTypes[16] = {
    {0x00000000, 0, 0}, // 0 none
    {0x35400979, 0, 1}, // 1
    {0x00000000, 0, 0}, // 2
    {0x174E0159, 0, 1}, // 3
    {0x00000000, 0, 0}, // 4
    {0x2601DE21, 0, 1}, // 5
    {0x2681FE21, 1, 1}, // 6
    {0x00000008, 0, 0}, // 7
    {0x40000048, 0, 0}, // 8
    {0x375A0979, 0, 1}, // 9
    {0x2681BE21, 1, 1}, // 10
    {0x375A0979, 0, 1}, // 11
    {0x1F6A0159, 0, 1}, // 12
    {0x00000000, 0, 0}, // 13
    {0x37419BFD, 0, 1}, // 14
    {0x7F4E015F, 0, 1}, // 15
};

// Null for types outside 0 to 15, which each caller turns into 0.
const GaugeTypeRule *ruleFor(int gaugeType)
{
    if (gaugeType < 0 || gaugeType >= 16) return nullptr;
    return &kGaugeTypes[gaugeType];
}

std::string settingsFilePath() { return std::string(gAppDataFolder) + "/appdata.dat"; }

// The longest name the program puts under its data folder and keeps, with the folder, in a
// path of 260 bytes: a template file of the longest template name. The folder is refused when
// that would not fit with its zero, rather than letting files land in a folder cut short.
constexpr std::size_t kTemplateFileName =
    std::string_view("/Templates/").size() + (TEMPLATE_NAME_LEN - 1) + std::string_view(".dat").size();
constexpr std::string_view kFixedNames[] = {
    "/appdata.dat",     "/test.tmp",          "/logfile.txt",       "/logfile_ddmmyy_HHMMSS.txt",
    "/commentlist.dat", "/materiallist.dat",  "/Records/temp.dat",  "/material_table.txt",
    "/tessara.lock",    "/material_list.txt", "/dlcomments.txt",
};
// Of the fixed names, the rotated log name is the longest at 26 bytes; the template file name may
// be longer still.
constexpr std::size_t longestNameInDataFolder()
{
    std::size_t n = kTemplateFileName;
    for (std::string_view name : kFixedNames) n = std::max(n, name.size());
    return n;
}

void encodeRect(platform::ByteWriter &w, const WindowRect &r)
{
    w.i32(r.lWidth);
    w.i32(r.lHeight);
    w.i32(r.lLeft);
    w.i32(r.lTop);
}

void decodeRect(platform::ByteReader &r, WindowRect &out)
{
    out.lWidth = r.i32();
    out.lHeight = r.i32();
    out.lLeft = r.i32();
    out.lTop = r.i32();
}

} // namespace

// Fields go out in declaration order: 78 bytes of numbers, four 260-byte text fields, 2 alignment
// bytes and 56 bytes of results-output setup add up to 1176, provided each text field takes its
// full 260 bytes.
void APPSETTINGS_Encode(const AppSettings &s, std::uint8_t (&out)[APPSETTINGS_SIZE])
{
    std::vector<std::uint8_t> bytes;
    bytes.reserve(APPSETTINGS_SIZE);
    platform::ByteWriter w(bytes);
    w.i32(s.lSize);
    w.i32(s.lVersion);
    encodeRect(w, s.sMainWindow);
    encodeRect(w, s.sCompactView);
    const ConnectionSettings &c = s.sConnection;
    w.i32(c.lAutoSelect);
    w.i32(c.eGaugeType);
    w.i32(c.lComPort);
    w.i32(c.lBaudRate);
    w.i32(c.lHardwareHandshake);
    w.i32(c.lTransmitEnable);
    w.i32(c.lSpare);
    w.u32(s.ulGaugeOptions);
    w.i32(s.eUnits);
    w.u16(s.usVelocity);
    w.text(s.acSurveyFolder);
    w.text(s.sFileLocations.acPDFReportFolder);
    w.text(s.sFileLocations.acExcelReportFolder);
    w.text(s.sFileLocations.acExcelTemplateFolder);
    w.bytes(s.aucAlign, 2);
    const ResultsOutputSetup &o = s.sResultsOutput;
    w.i32(o.lEnabled);
    w.i32(o.lComPort);
    w.i32(o.lBaudRate);
    w.i32(o.lHardwareHandshake);
    w.i8(o.cStartChar);
    w.i8(o.cSeparatorChar);
    w.i8(o.cTerminatorChar);
    w.u8(o.ucAlign);
    w.i32(o.lLineLength);
    w.i32(o.lQueueDepth);
    w.i32(o.lIncludeValidity);
    w.i32(o.lIncludeThickness);
    w.i32(o.lIncludeUnits);
    w.i32(o.lIncludeVelocity);
    w.i32(o.lIncludeMode);
    w.i32(o.lReserved1);
    w.i32(o.lReserved2);
    std::memcpy(out, bytes.data(), APPSETTINGS_SIZE);
}

// Reads in exactly the order Encode writes, so a change to either must be made in both and in
// APPSETTINGS_SIZE.
void APPSETTINGS_Decode(const std::uint8_t (&in)[APPSETTINGS_SIZE], AppSettings &s)
{
    platform::ByteReader r(in, APPSETTINGS_SIZE);
    s.lSize = r.i32();
    s.lVersion = r.i32();
    decodeRect(r, s.sMainWindow);
    decodeRect(r, s.sCompactView);
    ConnectionSettings &c = s.sConnection;
    c.lAutoSelect = r.i32();
    c.eGaugeType = r.i32();
    c.lComPort = r.i32();
    c.lBaudRate = r.i32();
    c.lHardwareHandshake = r.i32();
    c.lTransmitEnable = r.i32();
    c.lSpare = r.i32();
    s.ulGaugeOptions = r.u32();
    s.eUnits = r.i32();
    s.usVelocity = r.u16();
    r.text(s.acSurveyFolder);
    r.text(s.sFileLocations.acPDFReportFolder);
    r.text(s.sFileLocations.acExcelReportFolder);
    r.text(s.sFileLocations.acExcelTemplateFolder);
    r.bytes(s.aucAlign, 2);
    ResultsOutputSetup &o = s.sResultsOutput;
    o.lEnabled = r.i32();
    o.lComPort = r.i32();
    o.lBaudRate = r.i32();
    o.lHardwareHandshake = r.i32();
    o.cStartChar = static_cast<char>(r.i8());
    o.cSeparatorChar = static_cast<char>(r.i8());
    o.cTerminatorChar = static_cast<char>(r.i8());
    o.ucAlign = r.u8();
    o.lLineLength = r.i32();
    o.lQueueDepth = r.i32();
    o.lIncludeValidity = r.i32();
    o.lIncludeThickness = r.i32();
    o.lIncludeUnits = r.i32();
    o.lIncludeVelocity = r.i32();
    o.lIncludeMode = r.i32();
    o.lReserved1 = r.i32();
    o.lReserved2 = r.i32();
}

void APPSETTINGS_SetCaptureHooks(AppSettingsCaptureHooks hooks) { gHooks = std::move(hooks); }

// With the 26-byte rotated log name as the longest, this is 260 − 1 − 26 = 233; a longer template
// file name lowers it.
std::size_t APPSETTINGS_MaxDataFolderLength() { return APPSETTINGS_PATH_LEN - 1 - longestNameInDataFolder(); }

int APPSETTINGS_CreateLocalAppDataPath(char *dst, const char *name)
{
    std::string base;
    if (!platform::PLATFORM_GetLocalAppDataFolder(base)) return TSR_ERR_DOTNET;
    const std::string path = base + "/" + name;
    // A 259-character path still fits with its zero; 260 or more is refused.
    if (path.size() >= APPSETTINGS_PATH_LEN) return TSR_ERR_INVALID_ARG;  // would be cut short
    platform::copyText(dst, APPSETTINGS_PATH_LEN, path.c_str());
    return TSR_ERR_NONE;
}

int APPSETTINGS_GetMyDocumentsPath(char *dst)
{
    std::string docs;
    if (!platform::PLATFORM_GetDocumentsFolder(docs)) return TSR_ERR_DOTNET;
    platform::copyText(dst, APPSETTINGS_PATH_LEN, docs.c_str());
    return TSR_ERR_NONE;
}

// A failure gives an empty string rather than an error code.
std::string APPSETTINGS_MyDocumentsFolder()
{
    char docs[APPSETTINGS_PATH_LEN] = {};
    if (APPSETTINGS_GetMyDocumentsPath(docs) != TSR_ERR_NONE) docs[0] = 0;
    return docs;
}

int APPSETTINGS_CreateAppDataFolderPath()
{
    char path[APPSETTINGS_PATH_LEN] = {};
    int status = APPSETTINGS_CreateLocalAppDataPath(path, "TessaraV5");
    // The folder may fit on its own yet leave no room for the names placed under it, so it is held
    // to the smaller limit.
    if (status == TSR_ERR_NONE && std::strlen(path) > APPSETTINGS_MaxDataFolderLength())
        status = TSR_ERR_INVALID_ARG;
    // Any failure leaves the folder empty. That turns off loading, saving and logging rather than
    // letting them use a partial path.
    if (status != TSR_ERR_NONE) {
        gAppDataFolder[0] = 0;
        return status;
    }
    platform::copyText(gAppDataFolder, path);
    return TSR_ERR_NONE;
}

const char *APPSETTINGS_GetLocalAppDataPath() { return gAppDataFolder; }

void APPSETTINGS_GetTemplateFolderPath(char *dst)
{
    const std::string path = std::string(gAppDataFolder) + "/Templates";
    platform::copyText(dst, APPSETTINGS_PATH_LEN, path.c_str());
}

int APPSETTINGS_CheckAppDataFolder()
{
    if (!gAppDataFolder[0]) return 1;
    // The folder may already exist without its Templates subfolder (the instance lock lives in
    // it), so both are made whenever missing, before the write test.
    if (!platform::PLATFORM_MakeFolder(gAppDataFolder)) return 1;
    char templates[APPSETTINGS_PATH_LEN];
    APPSETTINGS_GetTemplateFolderPath(templates);
    if (!platform::PLATFORM_MakeFolder(templates)) return 2;
    const std::string testFile = std::string(gAppDataFolder) + "/test.tmp";
    // Creating and removing a scratch file proves the folder is writable. 1 means the folder is
    // missing, cannot be made or cannot be written; 2 means Templates cannot be made.
    if (std::FILE *f = std::fopen(testFile.c_str(), "w")) {
        std::fclose(f);
        std::remove(testFile.c_str());
        return 0;
    }
    return 1;
}

void APPSETTINGS_SetDefaults()
{
    // Zeroing first leaves every field not set below at 0, including the connection and the
    // results-output setup.
    std::memset(&gAppSettings, 0, sizeof gAppSettings);
    gAppSettings.sMainWindow = {900, 600, 100, 100};
    gAppSettings.sCompactView = {200, 150, 10, 20};
    gAppSettings.eUnits = 0;
    gAppSettings.usVelocity = 5920;
    char docs[APPSETTINGS_PATH_LEN] = {};
    // Without a documents folder, the four folders stay empty.
    if (APPSETTINGS_GetMyDocumentsPath(docs) == TSR_ERR_NONE) {
        platform::copyText(gAppSettings.acSurveyFolder, docs);
        platform::copyText(gAppSettings.sFileLocations.acPDFReportFolder, docs);
        platform::copyText(gAppSettings.sFileLocations.acExcelReportFolder, docs);
        platform::copyText(gAppSettings.sFileLocations.acExcelTemplateFolder, docs);
    }
}

// Writes the record as it stands; through a temporary file, so a failed save leaves the
// previous appdata.dat intact.
static int writeSettingsFile()
{
    if (!gAppDataFolder[0]) return TSR_ERR_FOPEN;
    // Stamped before encoding so that the image passes the load's size and version check.
    gAppSettings.lSize = APPSETTINGS_SIZE;
    gAppSettings.lVersion = APPSETTINGS_VERSION;
    std::uint8_t image[APPSETTINGS_SIZE];
    APPSETTINGS_Encode(gAppSettings, image);

    const std::string path = settingsFilePath();
    std::string error;
    if (!platform::WriteFileAtomically(path, image, APPSETTINGS_SIZE, &error)) {
        LogPrintf("Settings not saved: cannot write %s (%s)", path.c_str(), error.c_str());
        platform::ShowFileNotWritten("Settings", path);
        return TSR_ERR_FWRITE;
    }
    return TSR_ERR_NONE;
}

int APPSETTINGS_SaveApplicationSettings()
{
    // Each hook edits a copy, and its value is kept only when the hook returns true, so a hook
    // that cannot read its window leaves the previous value.
    if (gHooks.mainWindow) {
        WindowRect r = gAppSettings.sMainWindow;
        if (gHooks.mainWindow(r)) gAppSettings.sMainWindow = r;
    }
    if (gHooks.compactView) {
        WindowRect r = gAppSettings.sCompactView;
        if (gHooks.compactView(r)) gAppSettings.sCompactView = r;
    }
    if (gHooks.liveUnitsVelocity) {
        std::int32_t units = gAppSettings.eUnits;
        std::uint16_t velocity = gAppSettings.usVelocity;
        if (gHooks.liveUnitsVelocity(units, velocity)) {
            gAppSettings.eUnits = units;
            gAppSettings.usVelocity = velocity;
        }
    }
    return writeSettingsFile();
}

int APPSETTINGS_LoadApplicationSettings()
{
    if (!gAppDataFolder[0]) return TSR_ERR_FOPEN;
    // The file is read through Qt, with the path converted from the local 8-bit encoding.
    QFile file(QString::fromLocal8Bit(settingsFilePath().c_str()));
    if (!file.open(QIODevice::ReadOnly)) return TSR_ERR_FOPEN;
    std::uint8_t image[APPSETTINGS_SIZE];
    qint64 got = file.read(reinterpret_cast<char *>(image), APPSETTINGS_SIZE);
    // A short or failed read is refused.
    if (got != APPSETTINGS_SIZE) return TSR_ERR_FREAD;
    // Decoded into a local, so a record with the wrong size or version leaves the defaults already
    // in gAppSettings.
    AppSettings loaded;
    APPSETTINGS_Decode(image, loaded);
    if (loaded.lSize != APPSETTINGS_SIZE || loaded.lVersion != APPSETTINGS_VERSION)
        return TSR_ERR_FAILED;
    gAppSettings = loaded;
    return TSR_ERR_NONE;
}

int APPSETTINGS_Init()
{
    // Only a data-folder failure stops start-up. The folder check, the reset save and the load may
    // each fail, and the defaults then stand.
    int status = APPSETTINGS_CreateAppDataFolderPath();
    if (status != TSR_ERR_NONE) return status;
    APPSETTINGS_CheckAppDataFolder();
    APPSETTINGS_SetDefaults();
    // With the reset option, the defaults are saved over appdata.dat before the load so the load
    // reads them back. The bit is cleared so it acts only once.
    if (gAppCmdLineOptions & APP_OPTION_RESET) {
        writeSettingsFile();
        gAppCmdLineOptions &= ~APP_OPTION_RESET;
    }
    APPSETTINGS_LoadApplicationSettings();
    // A loaded record with no survey folder falls back to the documents folder.
    if (!gAppSettings.acSurveyFolder[0]) {
        char docs[APPSETTINGS_PATH_LEN] = {};
        if (APPSETTINGS_GetMyDocumentsPath(docs) == TSR_ERR_NONE)
            platform::copyText(gAppSettings.acSurveyFolder, docs);
    }
    return TSR_ERR_NONE;
}

AppSettings *APPSETTINGS_Get() { return &gAppSettings; }
int APPSETTINGS_GetCommsGaugeType() { return gAppSettings.sConnection.eGaugeType; }
GaugeOptions *APPSETTINGS_GetGaugeOptions() { return &gAppSettings.ulGaugeOptions; }
ResultsOutputSetup *APPSETTINGS_GetResultsOutputSetup() { return &gAppSettings.sResultsOutput; }

GaugeOptions APPSETTINGS_GaugeOptionsForType(int gaugeType)
{
    const GaugeTypeRule *rule = ruleFor(gaugeType);
    return rule ? rule->options : 0;
}

int APPSETTINGS_HandshakeForType(int gaugeType)
{
    const GaugeTypeRule *rule = ruleFor(gaugeType);
    return rule ? rule->handshake : 0;
}

int APPSETTINGS_TransmitEnableForType(int gaugeType)
{
    const GaugeTypeRule *rule = ruleFor(gaugeType);
    return rule ? rule->transmit : 0;
}

// Handshake and transmit enable follow from the gauge type, not from the caller, and a type
// outside the table gets 0 for both. Auto-select and the options word are left as they were.
int APPSETTINGS_SetConnectionSettings(int comPort, int baudRate, int gaugeType)
{
    ConnectionSettings &c = gAppSettings.sConnection;
    c.lComPort = comPort;
    c.lBaudRate = baudRate;
    c.eGaugeType = gaugeType;
    c.lHardwareHandshake = APPSETTINGS_HandshakeForType(gaugeType);
    c.lTransmitEnable = APPSETTINGS_TransmitEnableForType(gaugeType);
    return TSR_ERR_NONE;
}

int APPSETTINGS_SetGaugeOptions(int gaugeType, GaugeOptions *dst)
{
    // A null destination is ignored, and success is still reported.
    if (dst) *dst = APPSETTINGS_GaugeOptionsForType(gaugeType);
    return TSR_ERR_NONE;
}

void APPSETTINGS_SaveSurveyPath(const char *folder)
{
    platform::copyText(gAppSettings.acSurveyFolder, folder);
}

// The caller's buffer must hold APPSETTINGS_PATH_LEN bytes.
void APPSETTINGS_GetSurveyPath(char *dst)
{
    platform::copyText(dst, APPSETTINGS_PATH_LEN, gAppSettings.acSurveyFolder);
}

FileLocations *APPSETTINGS_GetFileLocations() { return &gAppSettings.sFileLocations; }

void APPSETTINGS_SetFileLocations(const FileLocations *src)
{
    if (!src) return;
    gAppSettings.sFileLocations = *src;
    // The folders come from dialogs; keep each one terminated.
    gAppSettings.sFileLocations.acPDFReportFolder[APPSETTINGS_PATH_LEN - 1] = 0;
    gAppSettings.sFileLocations.acExcelReportFolder[APPSETTINGS_PATH_LEN - 1] = 0;
    gAppSettings.sFileLocations.acExcelTemplateFolder[APPSETTINGS_PATH_LEN - 1] = 0;
}
