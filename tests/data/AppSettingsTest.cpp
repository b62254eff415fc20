#include "data/AppLog.h"
#include "data/AppSettings.h"
#include "data/TemplateFile.h"
#include "data/TsrError.h"
#include "tests/support/TestMain.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cstdlib>
#include <cstring>

using testsupport::ReadFile;
using testsupport::WriteFile;

namespace {

std::uint32_t u32At(const std::string &b, std::size_t off)
{
    std::uint32_t v = 0;
    for (int i = 3; i >= 0; --i) v = (v << 8) | static_cast<std::uint8_t>(b[off + i]);
    return v;
}

std::string settingsPath() { return testsupport::AppDataFolder() + "/appdata.dat"; }

class AppSettingsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        gAppCmdLineOptions = 0;
        APPSETTINGS_SetCaptureHooks({});
        ASSERT_EQ(APPSETTINGS_Init(), TSR_ERR_NONE);
        QFile::remove(QString::fromStdString(settingsPath()));
        APPSETTINGS_SetDefaults();
    }
    void TearDown() override { APPSETTINGS_SetCaptureHooks({}); }

    // A saved image with every field set to a value of its own.
    std::string distinctImage()
    {
        AppSettings &s = gAppSettings;
        s.sMainWindow = {1001, 1002, 1003, 1004};
        s.sCompactView = {2001, 2002, 2003, 2004};
        s.sConnection = {1, 6, 7, 115200, 1, 1, 0x5A5A5A5A};
        s.ulGaugeOptions = 0x2681FE21;
        s.eUnits = 1;
        s.usVelocity = 2331;
        std::strcpy(s.acSurveyFolder, "/surveys");
        std::strcpy(s.sFileLocations.acPDFReportFolder, "/pdf");
        std::strcpy(s.sFileLocations.acExcelReportFolder, "/xls");
        std::strcpy(s.sFileLocations.acExcelTemplateFolder, "/xlt");
        s.sResultsOutput = {1, 2, 9600, 1, '$', ',', '\r', 0, 64, 8, 1, 1, 0, 1, 0, 1, 5};
        EXPECT_EQ(APPSETTINGS_SaveApplicationSettings(), TSR_ERR_NONE);
        return ReadFile(settingsPath());
    }
};

} // namespace

TEST_F(AppSettingsTest, DefaultsOfAFirstRun)
{
    const AppSettings &s = gAppSettings;
    EXPECT_EQ(s.sMainWindow.lWidth, 900);
    EXPECT_EQ(s.sMainWindow.lHeight, 600);
    EXPECT_EQ(s.sMainWindow.lLeft, 100);
    EXPECT_EQ(s.sMainWindow.lTop, 100);
    EXPECT_EQ(s.sCompactView.lWidth, 200);
    EXPECT_EQ(s.sCompactView.lHeight, 150);
    EXPECT_EQ(s.sCompactView.lLeft, 10);
    EXPECT_EQ(s.sCompactView.lTop, 20);
    EXPECT_EQ(s.eUnits, 0);
    EXPECT_EQ(s.usVelocity, 5920);
    EXPECT_EQ(s.sConnection.eGaugeType, 0);
    const std::string docs = testsupport::TempHome() + "/Documents";
    EXPECT_EQ(std::string(s.acSurveyFolder), docs);
    EXPECT_EQ(std::string(s.sFileLocations.acPDFReportFolder), docs);
    EXPECT_EQ(std::string(s.sFileLocations.acExcelReportFolder), docs);
    EXPECT_EQ(std::string(s.sFileLocations.acExcelTemplateFolder), docs);
    EXPECT_TRUE(QDir(QString::fromStdString(testsupport::AppDataFolder() + "/Templates")).exists());
}

TEST_F(AppSettingsTest, SavedImageHasEveryFieldAtItsOffset)
{
    const std::string b = distinctImage();
    ASSERT_EQ(b.size(), 1176u);
    struct Field {
        std::size_t offset;
        std::uint32_t value;
    };
    const Field fields[] = {
        {0, 1176}, {4, 1},
        {8, 1001}, {12, 1002}, {16, 1003}, {20, 1004},
        {24, 2001}, {28, 2002}, {32, 2003}, {36, 2004},
        {40, 1}, {44, 6}, {48, 7}, {52, 115200}, {56, 1}, {60, 1}, {64, 0x5A5A5A5A},
        {68, 0x2681FE21}, {72, 1},
        {1120, 1}, {1124, 2}, {1128, 9600}, {1132, 1},
        {1140, 64}, {1144, 8}, {1148, 1}, {1152, 1}, {1156, 0}, {1160, 1}, {1164, 0},
        {1168, 1}, {1172, 5},
    };
    for (const Field &f : fields) EXPECT_EQ(u32At(b, f.offset), f.value) << "offset " << f.offset;
    EXPECT_EQ(static_cast<std::uint8_t>(b[76]) | static_cast<std::uint8_t>(b[77]) << 8, 2331);
    EXPECT_EQ(b.substr(78, 9), std::string("/surveys\0", 9));
    EXPECT_EQ(b.substr(338, 5), std::string("/pdf\0", 5));
    EXPECT_EQ(b.substr(598, 5), std::string("/xls\0", 5));
    EXPECT_EQ(b.substr(858, 5), std::string("/xlt\0", 5));
    EXPECT_EQ(b.substr(1136, 4), std::string("$,\r\0", 4));
}

TEST_F(AppSettingsTest, LoadAcceptsOnlyAFullImageOfTheRightSizeAndVersion)
{
    const std::string good = distinctImage();
    struct Case {
        const char *name;
        std::string bytes;
        int status;
    };
    std::string wrongVersion = good;
    wrongVersion[4] = 2;
    std::string wrongSize = good;
    wrongSize[0] = static_cast<char>(0x97);  // 1175
    const Case cases[] = {
        {"1175 bytes", good.substr(0, 1175), TSR_ERR_FREAD},
        {"empty", "", TSR_ERR_FREAD},
        {"1177 bytes", good + "X", TSR_ERR_NONE},
        {"version 2", wrongVersion, TSR_ERR_FAILED},
        {"size 1175", wrongSize, TSR_ERR_FAILED},
    };
    for (const Case &c : cases) {
        ASSERT_TRUE(WriteFile(settingsPath(), c.bytes));
        APPSETTINGS_SetDefaults();
        EXPECT_EQ(APPSETTINGS_LoadApplicationSettings(), c.status) << c.name;
        // A refused file leaves the defaults in place.
        EXPECT_EQ(gAppSettings.usVelocity, c.status == TSR_ERR_NONE ? 2331 : 5920) << c.name;
    }
    QFile::remove(QString::fromStdString(settingsPath()));
    EXPECT_EQ(APPSETTINGS_LoadApplicationSettings(), TSR_ERR_FOPEN);
}

TEST_F(AppSettingsTest, PaddingBytesSurviveALoadAndSave)
{
    std::string b = distinctImage();
    b[1118] = static_cast<char>(0xAA);
    b[1119] = static_cast<char>(0xBB);
    b[1139] = static_cast<char>(0xCC);
    ASSERT_TRUE(WriteFile(settingsPath(), b));
    ASSERT_EQ(APPSETTINGS_LoadApplicationSettings(), TSR_ERR_NONE);
    ASSERT_EQ(APPSETTINGS_SaveApplicationSettings(), TSR_ERR_NONE);
    EXPECT_EQ(ReadFile(settingsPath()), b);
}

TEST_F(AppSettingsTest, TextFieldsWithoutTerminatorAreCutAtTheirWidth)
{
    std::string b = distinctImage();
    for (std::size_t i = 78; i < 1118; ++i) b[i] = 'x';  // every folder field full, no zero
    ASSERT_TRUE(WriteFile(settingsPath(), b));
    ASSERT_EQ(APPSETTINGS_LoadApplicationSettings(), TSR_ERR_NONE);
    EXPECT_EQ(std::strlen(gAppSettings.acSurveyFolder), 259u);
    EXPECT_EQ(std::strlen(gAppSettings.sFileLocations.acPDFReportFolder), 259u);
    EXPECT_EQ(std::strlen(gAppSettings.sFileLocations.acExcelReportFolder), 259u);
    EXPECT_EQ(std::strlen(gAppSettings.sFileLocations.acExcelTemplateFolder), 259u);
    char survey[APPSETTINGS_PATH_LEN];
    APPSETTINGS_GetSurveyPath(survey);
    EXPECT_EQ(std::strlen(survey), 259u);
}

TEST_F(AppSettingsTest, SaveCapturesWindowsAndLiveDisplay)
{
    APPSETTINGS_SetCaptureHooks({
        [](WindowRect &r) { r = {640, 480, 5, 6}; return true; },
        [](WindowRect &) { return false; },  // a failed query keeps the value held
        [](std::int32_t &units, std::uint16_t &velocity) { units = 1; velocity = 2331; return true; },
    });
    ASSERT_EQ(APPSETTINGS_SaveApplicationSettings(), TSR_ERR_NONE);
    const std::string b = ReadFile(settingsPath());
    EXPECT_EQ(u32At(b, 8), 640u);
    EXPECT_EQ(u32At(b, 20), 6u);
    EXPECT_EQ(u32At(b, 24), 200u);
    EXPECT_EQ(u32At(b, 72), 1u);
    EXPECT_EQ(static_cast<std::uint8_t>(b[76]) | static_cast<std::uint8_t>(b[77]) << 8, 2331);
}

TEST_F(AppSettingsTest, ResetOptionWritesDefaultsBeforeLoadingAndClearsItsBit)
{
    distinctImage();  // a saved file that is not the defaults
    gAppCmdLineOptions = APP_OPTION_RESET | APP_OPTION_ZELDRA_QV;
    ASSERT_EQ(APPSETTINGS_Init(), TSR_ERR_NONE);
    EXPECT_EQ(gAppCmdLineOptions, APP_OPTION_ZELDRA_QV);
    EXPECT_EQ(gAppSettings.usVelocity, 5920);
    EXPECT_EQ(gAppSettings.sConnection.eGaugeType, 0);
    const std::string b = ReadFile(settingsPath());
    ASSERT_EQ(b.size(), 1176u);
    EXPECT_EQ(u32At(b, 0), 1176u);
    EXPECT_EQ(u32At(b, 4), 1u);
    EXPECT_EQ(u32At(b, 8), 900u);
    EXPECT_EQ(u32At(b, 72), 0u);
    EXPECT_EQ(static_cast<std::uint8_t>(b[76]) | static_cast<std::uint8_t>(b[77]) << 8, 5920);
}

TEST_F(AppSettingsTest, FailedSaveIsReportedAndLogged)
{
    // A folder where the file should be: the save cannot replace it.
    ASSERT_TRUE(QDir().mkpath(QString::fromStdString(settingsPath())));
    EXPECT_NE(APPSETTINGS_SaveApplicationSettings(), TSR_ERR_NONE);
    EXPECT_TRUE(QFileInfo(QString::fromStdString(settingsPath())).isDir());
    EXPECT_NE(ReadFile(APPLOG_GetFilenameIncPath()).find("Settings not saved"), std::string::npos);
    QDir(QString::fromStdString(settingsPath())).removeRecursively();
}

// A data folder whose path leaves no room for the longest name kept under it (a template file
// of the longest template name) is refused, and nothing is created; one that just fits is used
// and its files keep their whole names.
TEST(AppSettingsDataFolder, PathTooLongForTheProgramsFileNamesIsRefused)
{
    const std::size_t max = APPSETTINGS_MaxDataFolderLength();
    EXPECT_EQ(max, 260u - 1 - std::string("/Templates/").size() - (TEMPLATE_NAME_LEN - 1) - std::string(".dat").size());
    const std::string savedXdg = testsupport::DataHome();
    const std::string root = testsupport::TempHome() + "/long";
    // A data home that makes the data folder (data home + "/TessaraV5") `length` characters long,
    // in components of at most 100 characters.
    auto dataHomeFor = [&root](std::size_t length) {
        std::string home = root;
        const std::size_t want = length - std::string("/TessaraV5").size();
        while (home.size() < want) {
            const std::size_t left = want - home.size() - 1;  // after the separator
            const std::size_t part = left <= 100 ? left : (left - 100 >= 2 ? 100 : 90);
            home += "/" + std::string(part, 'd');
        }
        return home;
    };
    const struct {
        std::size_t length;
        int status;
    } cases[] = {{max, TSR_ERR_NONE}, {max + 1, TSR_ERR_INVALID_ARG}, {255, TSR_ERR_INVALID_ARG},
                 {400, TSR_ERR_INVALID_ARG}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.length);
        QDir(QString::fromStdString(root)).removeRecursively();
        const std::string home = dataHomeFor(c.length);
        ASSERT_EQ(home.size() + 10, c.length);
        ::setenv("XDG_DATA_HOME", home.c_str(), 1);
        EXPECT_EQ(APPSETTINGS_Init(), c.status);
        if (c.status == TSR_ERR_NONE) {
            EXPECT_EQ(std::string(APPSETTINGS_GetLocalAppDataPath()), home + "/TessaraV5");
            EXPECT_TRUE(QFileInfo(QString::fromStdString(home + "/TessaraV5/Templates")).isDir());
            const std::string name(TEMPLATE_NAME_LEN - 1, 'T');
            EXPECT_EQ(std::string(TEMPLATEFILE_GetFullFilenamePathAndExtension(name.c_str())),
                      home + "/TessaraV5/Templates/" + name + ".dat");
        } else {
            EXPECT_STREQ(APPSETTINGS_GetLocalAppDataPath(), "");
            EXPECT_FALSE(QFileInfo::exists(QString::fromStdString(home + "/TessaraV5")));
            char dst[APPSETTINGS_PATH_LEN] = "untouched";
            if (c.length >= APPSETTINGS_PATH_LEN) {
                EXPECT_EQ(APPSETTINGS_CreateLocalAppDataPath(dst, "TessaraV5"), TSR_ERR_INVALID_ARG);
                EXPECT_STREQ(dst, "untouched");
            }
        }
    }
    ::setenv("XDG_DATA_HOME", savedXdg.c_str(), 1);
    ASSERT_EQ(APPSETTINGS_Init(), TSR_ERR_NONE);
    EXPECT_EQ(std::string(APPSETTINGS_GetLocalAppDataPath()), testsupport::AppDataFolder());
    QDir(QString::fromStdString(root)).removeRecursively();
}

TEST(AppSettingsRules, GaugeOptionsHandshakeAndTransmitPerGaugeType)
{
    struct Case {
        int type;
        GaugeOptions options;
        int handshake;
        int transmit;
    };
    const Case cases[] = {
        {-1, 0, 0, 0},          {0, 0, 0, 0},           {1, 0x35400979, 0, 1},
        {2, 0, 0, 0},           {3, 0x174E0159, 0, 1},  {4, 0, 0, 0},
        {5, 0x2601DE21, 0, 1},  {6, 0x2681FE21, 1, 1},  {7, 0x00000008, 0, 0},
        {8, 0x40000048, 0, 0},  {9, 0x375A0979, 0, 1},  {10, 0x2681BE21, 1, 1},
        {11, 0x375A0979, 0, 1}, {12, 0x1F6A0159, 0, 1}, {13, 0, 0, 0},
        {14, 0x37419BFD, 0, 1}, {15, 0x7F4E015F, 0, 1}, {16, 0, 0, 0},
    };
    for (const Case &c : cases) {
        GaugeOptions word = 0xFFFFFFFF;
        EXPECT_EQ(APPSETTINGS_SetGaugeOptions(c.type, &word), 0);
        EXPECT_EQ(word, c.options) << "type " << c.type;

        gAppSettings.sConnection.lAutoSelect = 1;
        gAppSettings.sConnection.lSpare = 77;
        EXPECT_EQ(APPSETTINGS_SetConnectionSettings(4, 9600, c.type), 0);
        const ConnectionSettings &cs = gAppSettings.sConnection;
        EXPECT_EQ(cs.lHardwareHandshake, c.handshake) << "type " << c.type;
        EXPECT_EQ(cs.lTransmitEnable, c.transmit) << "type " << c.type;
        EXPECT_EQ(cs.eGaugeType, c.type);
        EXPECT_EQ(cs.lComPort, 4);
        EXPECT_EQ(cs.lBaudRate, 9600);
        EXPECT_EQ(cs.lAutoSelect, 1);  // untouched
        EXPECT_EQ(cs.lSpare, 77);
    }
}
