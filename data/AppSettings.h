#pragma once
// The program's settings record, kept in appdata.dat in the application-data folder, and the
// program's folders. appdata.dat is exactly 1176 bytes, little-endian, field by field as below.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

constexpr std::int32_t APPSETTINGS_SIZE = 1176;
constexpr std::int32_t APPSETTINGS_VERSION = 1;
constexpr std::size_t APPSETTINGS_PATH_LEN = 260;

struct WindowRect {
    std::int32_t lWidth;
    std::int32_t lHeight;
    std::int32_t lLeft;
    std::int32_t lTop;
};

struct ConnectionSettings {
    std::int32_t lAutoSelect;
    std::int32_t eGaugeType;
    std::int32_t lComPort;
    std::int32_t lBaudRate;
    std::int32_t lHardwareHandshake;
    std::int32_t lTransmitEnable;
    std::int32_t lSpare;
};

// Capability bits of a gauge type.
using GaugeOptions = std::uint32_t;
enum GaugeOptionBits : std::uint32_t {
    GO_GAUGE_STATUS = 0x00000001,
    GO_HUMIDITY_TEMPERATURE = 0x00000002,
    GO_OPERATING_HOURS = 0x00000004,
    GO_LIVE_THICKNESS = 0x00000008,
    GO_LIVE_ASCAN = 0x00000010,
    GO_BATTERY = 0x00000020,
    GO_VELOCITY = 0x00000040,
    GO_DEPTH = 0x00000080,
    GO_SETTINGS_COMMANDS = 0x00000100,
    GO_MATERIAL_TABLE = 0x00000200,
    GO_COMMENT_LIST = 0x00000400,
    GO_RECORD_TRANSFER = 0x00000800,
    GO_RECORD_FILE_LIST = 0x00001000,
    GO_TEMPLATES = 0x00002000,
    GO_BSCAN_FILES = 0x00004000,
    GO_DATE_TIME = 0x00008000,
    GO_ABORT_AND_ACK = 0x00010000,
    GO_PROBE_ZERO = 0x00020000,
    GO_SET_PROBE_GAIN = 0x00040000,
    GO_PROBE_TYPE = 0x00080000,
    GO_POWER_MODE = 0x00100000,
    GO_PROBE_SETTINGS = 0x00200000,
    GO_ASCAN_RANGE_COMMAND = 0x00400000,
    GO_BIT23 = 0x00800000,
    GO_LAYERPASS = 0x01000000,
    GO_MEASURE_MODE = 0x02000000,
    GO_ASCAN_RANGE_CONTROL = 0x04000000,
    GO_MANUAL_GAIN = 0x08000000,
    GO_BIT28 = 0x10000000,
    GO_PROBE_AUTODETECT = 0x20000000,
    GO_PC_UNITS_VELOCITY = 0x40000000,
};

struct FileLocations {
    char acPDFReportFolder[APPSETTINGS_PATH_LEN];
    char acExcelReportFolder[APPSETTINGS_PATH_LEN];
    char acExcelTemplateFolder[APPSETTINGS_PATH_LEN];
};

struct ResultsOutputSetup {
    std::int32_t lEnabled;
    std::int32_t lComPort;
    std::int32_t lBaudRate;
    std::int32_t lHardwareHandshake;
    char cStartChar;
    char cSeparatorChar;
    char cTerminatorChar;
    std::uint8_t ucAlign;  // kept as read
    std::int32_t lLineLength;
    std::int32_t lQueueDepth;
    std::int32_t lIncludeValidity;
    std::int32_t lIncludeThickness;
    std::int32_t lIncludeUnits;
    std::int32_t lIncludeVelocity;
    std::int32_t lIncludeMode;
    std::int32_t lReserved1;
    std::int32_t lReserved2;
};

struct AppSettings {
    std::int32_t lSize;
    std::int32_t lVersion;
    WindowRect sMainWindow;
    WindowRect sCompactView;
    ConnectionSettings sConnection;
    GaugeOptions ulGaugeOptions;
    std::int32_t eUnits;
    std::uint16_t usVelocity;
    char acSurveyFolder[APPSETTINGS_PATH_LEN];
    FileLocations sFileLocations;
    std::uint8_t aucAlign[2];  // kept as read
    ResultsOutputSetup sResultsOutput;
};

extern AppSettings gAppSettings;

// The byte image of appdata.dat.
void APPSETTINGS_Encode(const AppSettings &s, std::uint8_t (&out)[APPSETTINGS_SIZE]);
// Decodes a full image; every text field comes back zero-terminated.
void APPSETTINGS_Decode(const std::uint8_t (&in)[APPSETTINGS_SIZE], AppSettings &s);

// What a save captures from the user interface: the windows' geometry and the live display's
// units and velocity. The main window installs these once it exists; a hook left empty keeps
// the value already held.
struct AppSettingsCaptureHooks {
    std::function<bool(WindowRect &)> mainWindow;
    std::function<bool(WindowRect &)> compactView;
    std::function<bool(std::int32_t &units, std::uint16_t &velocity)> liveUnitsVelocity;
};
void APPSETTINGS_SetCaptureHooks(AppSettingsCaptureHooks hooks);

// Start-up: folders, defaults, the reset option, appdata.dat. Returns 0, or TSR_ERR_DOTNET when
// the system names no usable data folder (the program must not run on then: it would write
// its files at the file-system root), or TSR_ERR_INVALID_ARG when the data folder's path is too
// long for the program's 260-byte paths (its files would land in a folder cut short).
int APPSETTINGS_Init();
// The longest data-folder path accepted: the folder with the longest name the program keeps
// under it must fit a 260-byte path with its zero.
std::size_t APPSETTINGS_MaxDataFolderLength();
int APPSETTINGS_SaveApplicationSettings();
int APPSETTINGS_LoadApplicationSettings();
void APPSETTINGS_SetDefaults();
int APPSETTINGS_CreateAppDataFolderPath();
int APPSETTINGS_CheckAppDataFolder();
// dst = the system's data folder + "/" + name: 0; TSR_ERR_DOTNET when there is none;
// TSR_ERR_INVALID_ARG when the path would not fit 260 bytes (dst untouched either way).
int APPSETTINGS_CreateLocalAppDataPath(char *dst, const char *name);
int APPSETTINGS_GetMyDocumentsPath(char *dst);
// The same folder, where file dialogs start; empty when there is none.
std::string APPSETTINGS_MyDocumentsFolder();
const char *APPSETTINGS_GetLocalAppDataPath();
void APPSETTINGS_GetTemplateFolderPath(char *dst);
AppSettings *APPSETTINGS_Get();
int APPSETTINGS_GetCommsGaugeType();
GaugeOptions *APPSETTINGS_GetGaugeOptions();
ResultsOutputSetup *APPSETTINGS_GetResultsOutputSetup();
int APPSETTINGS_SetConnectionSettings(int comPort, int baudRate, int gaugeType);
int APPSETTINGS_SetGaugeOptions(int gaugeType, GaugeOptions *dst);
// The GaugeOptions word of a gauge type; 0 for a type without one.
GaugeOptions APPSETTINGS_GaugeOptionsForType(int gaugeType);
// Hardware handshake and transmit enable that follow from a gauge type.
int APPSETTINGS_HandshakeForType(int gaugeType);
int APPSETTINGS_TransmitEnableForType(int gaugeType);
void APPSETTINGS_SaveSurveyPath(const char *folder);
void APPSETTINGS_GetSurveyPath(char *dst);
FileLocations *APPSETTINGS_GetFileLocations();
void APPSETTINGS_SetFileLocations(const FileLocations *src);

// Start option bits, set by the start-up from the command line.
constexpr std::uint32_t APP_OPTION_ZELDRA_QV = 0x1;  // extended A-scan ranges for gauge type 12
constexpr std::uint32_t APP_OPTION_RESET = 0x2;      // reset the settings before loading them
extern std::uint32_t gAppCmdLineOptions;
