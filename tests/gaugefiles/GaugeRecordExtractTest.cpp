// The importers of gauge record and B-scan files, and of B-scan files picked on disk: files built
// byte by byte (the emulator's builders, then single bytes changed), imported through the survey
// insert thread, and the survey looked at.

#include "gaugefiles/GaugeRecordExtract.h"

#include "data/AppLog.h"
#include "data/AppSettings.h"
#include "data/BScanFile.h"
#include "data/SurveyInsertThread.h"
#include "data/Surveys.h"
#include "data/TextStrings.h"
#include "data/TsrError.h"
#include "gaugefiles/GaugeFileHooks.h"
#include "tests/emulator/families/ZeltamoFamily.h"
#include "tests/support/ScriptedPopups.h"
#include "tests/support/TestMain.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;

// Each test starts from initialised settings, a blank survey and a running insert thread, with the
// importers' wait step cut to 0.02 s so their waits pass quickly; TearDown puts the step back to
// 0.5 s and takes the insert thread down before the survey it fills.
class GaugeRecordExtract : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_EQ(APPSETTINGS_Init(), 0);
        SurveyInfo info{};
        SURVEY_SurveyCreate(&info);
        ASSERT_EQ(SURVEYINSERT_Init(), 0);
        GAUGERECORDEXTRACT_SetWaitStep(0.02);
    }
    void TearDown() override
    {
        GAUGERECORDEXTRACT_SetWaitStep(0.5);
        // Turned off before the thread is destroyed, in case a test left the insert queue refusing
        // objects.
        SURVEYINSERT_SimulateFullQueue(false);
        SURVEYINSERT_Destroy();
        SURVEY_SurveyDestroy();
    }
    // The importers are called with a bare name such as "REC-A" and look for "REC-A.dld" here, so
    // test files are written to the same folder.
    static std::string appData(const std::string &name) { return std::string(APPSETTINGS_GetLocalAppDataPath()) + "/" + name; }
    static void put(const std::string &name, const Bytes &b) { testsupport::WriteFile(appData(name), std::string(b.begin(), b.end())); }
    // Asserts that the insert thread is ready within 5 s, so the checks that follow see every item
    // the import queued, not a partial survey.
    static void settle() { ASSERT_TRUE(SURVEYINSERT_WaitUntilReady(5.0)); }
    // Both helpers use at(), so a missing group or point throws instead of reading past the end.
    static const SurveyGroup &group(int i) { return SURVEY_Get()->groups.at(static_cast<std::size_t>(i)); }
    static const SurveyMPoint &point(int g, int p) { return group(g).mpoints->at(static_cast<std::size_t>(p)); }
    static std::string log() { return testsupport::ReadFile(APPLOG_GetFilenameIncPath()); }
};

// A record named "REC-A" with dimensions 4, 3 and 2 and three comments; point i is named "P<i>"
// with axis indices i+1, 2 and 3. The type code is passed through unchecked, so a test can also
// give an unknown code such as 0.
emu::ZeltamoRecord record(std::uint8_t type, int points)
{
    emu::ZeltamoRecord r;
    r.name = "REC-A";
    r.recordType = type;
    r.dim1 = 4;
    r.dim2 = 3;
    r.dim3 = 2;
    r.comments = {"Pitting", "Coating", "Weld", "", "", "", "", ""};
    for (int i = 0; i < points; ++i) {
        emu::ZeltamoPoint p;
        p.name = "P" + std::to_string(i);
        p.axis1 = static_cast<std::uint16_t>(i + 1);
        p.axis2 = 2;
        p.axis3 = 3;
        r.points.push_back(p);
    }
    return r;
}

// Byte offset of point 0 in a file from makeZeltaRecordFile; the tests step 765 bytes from one
// point to the next.
constexpr std::size_t kZeltaPoint0 = 1011;

// Each type code decides which dimensions and axis indices are kept. Code 1 keeps only dimension 4
// and axis 1; code 2 keeps two of each, and the point's axis-3 value of 3 shows up as its radial
// index; code 0 falls back to linear with every field 0 and no axis label.
TEST_F(GaugeRecordExtract, ZeltaRecordIndexFieldsFollowTheRecordType)
{
    struct Case {
        std::uint8_t code;
        std::int32_t type, dim1, dim2, dim3;
        std::int32_t axis1, axis2, axis3, radial;
        const char *label1;
    };
    for (const Case &c : {Case{1, RECORD_TYPE_LINEAR, 4, 0, 0, 1, 0, 0, 0, "Column"},
                          Case{2, RECORD_TYPE_GRID2D, 4, 3, 0, 1, 2, 0, 3, "Column"},
                          Case{3, RECORD_TYPE_MULTIPOINT, 4, 3, 2, 1, 2, 3, 0, "Column"},
                          Case{0, RECORD_TYPE_LINEAR, 0, 0, 0, 0, 0, 0, 0, ""}}) {
        SCOPED_TRACE(int(c.code));
        // A new survey for each case, so the single-group assertion holds whatever the earlier
        // case inserted.
        SURVEY_SurveyDestroy();
        SurveyInfo info{};
        SURVEY_SurveyCreate(&info);
        put("REC-A.dld", emu::makeZeltaRecordFile(record(c.code, 2)));
        EXPECT_EQ(ZELTARECORDEXTRACT_Record_OpenExtractIntoSurvey("REC-A"), TSR_ERR_NONE);
        settle();
        ASSERT_EQ(SURVEY_GetNumberOfGroups(), 1);
        const SurveyGroup &g = group(0);
        EXPECT_EQ(g.recordType, c.type);
        EXPECT_EQ(g.dimension1, c.dim1);
        EXPECT_EQ(g.dimension2, c.dim2);
        EXPECT_EQ(g.dimension3, c.dim3);
        EXPECT_STREQ(g.axisLabel1, c.label1);
        EXPECT_EQ(g.refThickness, 12.0);
        ASSERT_EQ(g.mpoints->size(), 2u);
        const SurveyMPoint &p = point(0, 0);
        EXPECT_EQ(p.axis1Index, c.axis1);
        EXPECT_EQ(p.axis2Index, c.axis2);
        EXPECT_EQ(p.axis3Index, c.axis3);
        EXPECT_EQ(p.radialIndex, c.radial);
        EXPECT_EQ(p.measurement.gaugeType, GAUGE_TYPE_ZELTA);
        EXPECT_EQ(p.measurement.refThickness, 12.0);
        // A successful import deletes its source file.
        EXPECT_FALSE(std::filesystem::exists(appData("REC-A.dld")));
    }
}

TEST_F(GaugeRecordExtract, ZeltaPointFlagsCommentsAndGain)
{
    Bytes f = emu::makeZeltaRecordFile(record(1, 3));
    // Point 0: both flag bits, comments 0 and 2, gain -1.5 dB. Point 1: radial. Point 2: not a reading.
    f[kZeltaPoint0 + 3] = 0x03;
    f[kZeltaPoint0 + 8] = 9;
    f[kZeltaPoint0 + 13] = 0x05;
    // The gain is a little-endian int16 in tenths of a dB: -15 is written as 0xF1 then 0xFF. The
    // int16 cast in the check truncates -1.5 to -1.
    f[kZeltaPoint0 + 64] = static_cast<std::uint8_t>(-15 & 0xFF);
    f[kZeltaPoint0 + 65] = static_cast<std::uint8_t>((-15 >> 8) & 0xFF);
    f[kZeltaPoint0 + 765 + 3] = 0x02;
    f[kZeltaPoint0 + 765 + 8] = 4;
    // A non-zero byte +2 in the third point means it is not a reading, so only two points arrive.
    f[kZeltaPoint0 + 2 * 765 + 2] = 7;
    put("REC-A.dld", f);
    EXPECT_EQ(ZELTARECORDEXTRACT_Record_OpenExtractIntoSurvey("REC-A"), TSR_ERR_NONE);
    settle();
    ASSERT_EQ(group(0).mpoints->size(), 2u);
    const SurveyMPoint &p0 = point(0, 0);
    EXPECT_EQ(p0.mpointType, MPOINT_TYPE_NORMAL);
    EXPECT_EQ(p0.radialIndex, 9);
    // Chosen comments are joined in mask order, each followed by ". ".
    EXPECT_STREQ(p0.notes, "Pitting. Weld. ");
    EXPECT_EQ(static_cast<std::int16_t>(p0.measurement.gain), -1);
    const SurveyMPoint &p1 = point(0, 1);
    EXPECT_EQ(p1.mpointType, MPOINT_TYPE_RADIAL);
    EXPECT_EQ(p1.radialIndex, 4);
    EXPECT_EQ(p1.pointIndex, 1);
}

// How each kind of broken file is treated. A missing file gives TSR_ERR_FOPEN. A 500-byte header
// gives TSR_ERR_FREAD with nothing inserted. A changed byte 4 (another gauge type) gives
// TSR_ERR_FAILED. A record with no points keeps its group but fails. A file that ends 100 bytes
// into its second point keeps the first point and reports TSR_ERR_FREAD.
TEST_F(GaugeRecordExtract, BadOrShortFilesInsertNothingOrKeepWhatWasRead)
{
    const Bytes good = emu::makeZeltaRecordFile(record(1, 3));
    Bytes wrongType = good;
    wrongType[4] = 14;
    Bytes noPoints = emu::makeZeltaRecordFile(record(1, 0));
    const Bytes cut(good.begin(), good.begin() + static_cast<long>(kZeltaPoint0 + 765 + 100));
    struct Case {
        const char *what;
        Bytes file;
        bool present;
        int rc;
        int groups;
        std::size_t points;
    };
    const std::vector<Case> cases = {
        {"missing", {}, false, TSR_ERR_FOPEN, 0, 0},
        {"short header", Bytes(good.begin(), good.begin() + 500), true, TSR_ERR_FREAD, 0, 0},
        {"other gauge type", wrongType, true, TSR_ERR_FAILED, 0, 0},
        {"no points", noPoints, true, TSR_ERR_FAILED, 1, 0},
        {"ends in the second point", cut, true, TSR_ERR_FREAD, 1, 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        SURVEY_SurveyDestroy();
        SurveyInfo info{};
        SURVEY_SurveyCreate(&info);
        // Cleared first so the "missing" case really has no file.
        std::filesystem::remove(appData("REC-A.dld"));
        if (c.present) put("REC-A.dld", c.file);
        EXPECT_EQ(ZELTARECORDEXTRACT_Record_OpenExtractIntoSurvey("REC-A"), c.rc);
        settle();
        EXPECT_EQ(SURVEY_GetNumberOfGroups(), c.groups);
        if (c.groups) {
            EXPECT_EQ(group(0).mpoints->size(), c.points);
        }
        // The file is deleted whether the import succeeded or failed.
        EXPECT_FALSE(std::filesystem::exists(appData("REC-A.dld")));
        EXPECT_EQ(SURVEYINSERT_GetIsReady(), 1);  // the transfer was closed whatever happened
    }
    // At least one of these failures writes this error line to the log.
    EXPECT_NE(log().find("RecordTransferZELTA_OpenRecordExtractIntoSurvey::Error=23"), std::string::npos);
}

// A name with parent-directory steps is refused, and the file it would reach outside the data
// folder is still there afterwards.
TEST_F(GaugeRecordExtract, ANameFromTheGaugeStaysInTheDataFolder)
{
    const std::string outside = testsupport::TempHome() + "/victim.dld";
    testsupport::WriteFile(outside, "keep me");
    EXPECT_NE(ZELTARECORDEXTRACT_Record_OpenExtractIntoSurvey("../../victim"), TSR_ERR_NONE);
    EXPECT_TRUE(std::filesystem::exists(outside));
}

// Zelmo records come from ".dlr" files. Code 3 maps to RECORD_TYPE_NONE with zero dimensions and
// indices. Every group is marked uploaded, and each point carries 640 samples.
TEST_F(GaugeRecordExtract, ZelmoRecordTypes)
{
    struct Case {
        std::uint8_t code;
        std::int32_t type, dim1, dim2, axis1, axis2;
    };
    for (const Case &c : {Case{1, RECORD_TYPE_LINEAR, 4, 0, 1, 0}, Case{2, RECORD_TYPE_GRID2D, 4, 3, 1, 2},
                          Case{3, RECORD_TYPE_NONE, 0, 0, 0, 0}}) {
        SCOPED_TRACE(int(c.code));
        SURVEY_SurveyDestroy();
        SurveyInfo info{};
        SURVEY_SurveyCreate(&info);
        put("REC-A.dlr", emu::makeZelmoRecordFile(record(c.code, 2)));
        EXPECT_EQ(ZELMORECORDEXTRACT_Record_OpenExtractIntoSurvey("REC-A"), TSR_ERR_NONE);
        settle();
        ASSERT_EQ(SURVEY_GetNumberOfGroups(), 1);
        EXPECT_EQ(group(0).recordType, c.type);
        EXPECT_EQ(group(0).dimension1, c.dim1);
        EXPECT_EQ(group(0).dimension2, c.dim2);
        EXPECT_EQ(group(0).protect, GROUP_UPLOADED);
        ASSERT_EQ(group(0).mpoints->size(), 2u);
        EXPECT_EQ(point(0, 0).axis1Index, c.axis1);
        EXPECT_EQ(point(0, 0).axis2Index, c.axis2);
        EXPECT_EQ(point(0, 0).measurement.gaugeType, GAUGE_TYPE_ZELMO);
        EXPECT_EQ(point(0, 0).measurement.nSamples, 640);
    }
}

// Units 1 gives the unit-0 values divided by 25.4 (25.0 / 25.4 = 0.984, 1500.0 / 25.4 = 59.055).
// The echo times come through unchanged and the velocity is 5920.
TEST_F(GaugeRecordExtract, ZeltaBScanTakesRangeAndLengthByItsUnits)
{
    struct Case {
        std::uint8_t units;
        double range, length;
    };
    for (const Case &c : {Case{0, 25.0, 1500.0}, Case{1, 0.984, 59.055}}) {
        SURVEY_SurveyDestroy();
        SurveyInfo info{};
        SURVEY_SurveyCreate(&info);
        put("B1.bsd", emu::makeZeltaBScanFile({3300, 3310, 3320}, c.units));
        EXPECT_EQ(ZELTARECORDEXTRACT_BScan_OpenExtractIntoSurvey("B1"), TSR_ERR_NONE);
        settle();
        ASSERT_EQ(SURVEY_Get()->bscans.size(), 1u);
        const SurveyBScan &b = SURVEY_Get()->bscans[0];
        EXPECT_STREQ(b.name, "B1");
        EXPECT_DOUBLE_EQ(b.rangeThickness, c.range);
        EXPECT_DOUBLE_EQ(b.scanLength, c.length);
        EXPECT_EQ(b.storedValue, 10);
        ASSERT_EQ(b.points->size(), 3u);
        EXPECT_EQ((*b.points)[2].echoTime, 3320);
        EXPECT_EQ((*b.points)[2].velocity, 5920);
        EXPECT_FALSE(std::filesystem::exists(appData("B1.bsd")));
    }
}

// A version-1 B-scan file as picked on disk.
Bytes bscanV1(std::uint8_t probeIndex, std::uint32_t points, std::uint16_t version = 1)
{
    // A 72-byte header followed by 377 bytes per point. Byte 0 holds the header size, byte 2 the
    // version, byte 10 the probe index and byte 21 the point count, of which only the low byte is
    // written. Point i has echo time 100+i at byte 30 and first sample 77 at byte 57.
    Bytes b(72 + 377 * points, 0);
    b[0] = 72;
    b[2] = static_cast<std::uint8_t>(version);
    b[10] = probeIndex;
    // Little-endian: 0x20 + 0x17 × 256 = 5920.
    b[11] = 0x20, b[12] = 0x17;  // 5920
    b[21] = static_cast<std::uint8_t>(points);
    for (std::uint32_t i = 0; i < points; ++i) {
        std::uint8_t *p = &b[72 + 377 * i];
        p[30] = static_cast<std::uint8_t>(100 + i);
        p[57] = 77;  // first sample
    }
    return b;
}

// Of the chosen files, "a" (two points) and "c" (claims three, cut 10 bytes into its second) are
// kept. The rest are refused: "b" has version 2, "none" does not exist, "d" is cut inside its
// first point, "e" claims no points and "f" is text.
TEST_F(GaugeRecordExtract, ChosenBScanFilesGoStraightIntoTheSurvey)
{
    const std::string dir = testsupport::TempHome();
    testsupport::WriteFile(dir + "/a.bsd", std::string(reinterpret_cast<const char *>(bscanV1(9, 2).data()), 72 + 377 * 2));
    const Bytes v2 = bscanV1(0, 1, 2);
    testsupport::WriteFile(dir + "/b.bsd", std::string(v2.begin(), v2.end()));
    Bytes shortFile = bscanV1(2, 3);
    shortFile.resize(72 + 377 + 10);
    testsupport::WriteFile(dir + "/c.bsd", std::string(shortFile.begin(), shortFile.end()));
    // A good header whose first point is cut short, and one that claims no points: no reading.
    Bytes cutFirst = bscanV1(2, 3);
    cutFirst.resize(72 + 100);
    testsupport::WriteFile(dir + "/d.bsd", std::string(cutFirst.begin(), cutFirst.end()));
    const Bytes empty = bscanV1(2, 0);
    testsupport::WriteFile(dir + "/e.bsd", std::string(empty.begin(), empty.end()));
    testsupport::WriteFile(dir + "/f.bsd", "text, not a B-scan");
    auto popups = testsupport::InstallScriptedPopups();
    testsupport::PopupAnswer chosen;
    chosen.fileResult = platform::FILE_EXISTING_SELECTED;
    chosen.paths = {dir + "/a.bsd", dir + "/b.bsd", dir + "/c.bsd", dir + "/none.bsd",
                    dir + "/d.bsd", dir + "/e.bsd", dir + "/f.bsd"};
    popups->answers.push_back(chosen);
    SURVEY_SetNotSaved(0);
    EXPECT_EQ(BSCANFILE_OpenAndImport(), 0);
    // Only the B-scans that have points are in the survey.
    ASSERT_EQ(SURVEY_Get()->bscans.size(), 2u);
    for (const SurveyBScan &b : SURVEY_Get()->bscans) EXPECT_FALSE(b.points->empty()) << b.name;
    // Every file left out is named in one message after the import.
    ASSERT_EQ(popups->seen.size(), 2u);
    // seen[0] is the file choice; the second popup names the refused files in the order they were
    // chosen, separated by "\r".
    EXPECT_EQ(popups->seen[1].kind, "message");
    EXPECT_EQ(popups->seen[1].title, "Import B-Scan Files to Survey");
    EXPECT_EQ(popups->seen[1].text,
              "These files were not imported: they are not B-Scan files, or hold no readable B-Scan point.\r"
              "\rb.bsd\rnone.bsd\rd.bsd\re.bsd\rf.bsd");
    const SurveyBScan &a = SURVEY_Get()->bscans[0];
    EXPECT_STREQ(a.name, "a.bsd");
    // Probe index 9 has no name and shows as "---"; index 2 in file "c" gives "PX-05".
    EXPECT_STREQ(a.probeName, "---");
    ASSERT_EQ(a.points->size(), 2u);
    EXPECT_EQ((*a.points)[1].echoTime, 101);
    EXPECT_EQ((*a.points)[1].samples[0], 77);
    EXPECT_EQ((*a.points)[1].nSamples, 320);
    const SurveyBScan &c = SURVEY_Get()->bscans[1];
    EXPECT_STREQ(c.probeName, "PX-05");
    EXPECT_EQ(c.points->size(), 1u);  // the file ended in its second point

    // With no answer queued, the file choice comes back cancelled and returns 1, and no message
    // follows it.
    EXPECT_EQ(BSCANFILE_OpenAndImport(), 1);  // cancelled
    EXPECT_EQ(popups->seen.back().title, "Import B-Scan Files to Survey");
    EXPECT_EQ(popups->seen.size(), 3u);  // no message after a cancelled choice

    // Only bad files: the survey is unchanged, still saved, and the one file is named.
    popups->seen.clear();
    chosen.paths = {dir + "/f.bsd"};
    popups->answers.push_back(chosen);
    SURVEY_SetNotSaved(0);
    EXPECT_EQ(BSCANFILE_OpenAndImport(), 0);
    EXPECT_EQ(SURVEY_Get()->bscans.size(), 2u);
    EXPECT_EQ(SURVEY_GetNotSaved(), 0);
    ASSERT_EQ(popups->seen.size(), 2u);
    EXPECT_EQ(popups->seen[1].text,
              "This file was not imported: it is not a B-Scan file, or holds no readable B-Scan point.\r\rf.bsd");
}

// Of 23 refused names, only the first 20 are listed and the rest are counted as "... and 3 more".
TEST(BScanFileImport, LongListsOfBadFilesAreCut)
{
    std::vector<std::string> names;
    for (int i = 1; i <= 23; ++i) names.push_back("bad" + std::to_string(i) + ".bsd");
    const std::string text = BSCANFILE_FailedImportText(names);
    EXPECT_NE(text.find("\rbad20.bsd\r... and 3 more"), std::string::npos) << text;
    EXPECT_EQ(text.find("bad21.bsd"), std::string::npos);
}

} // namespace
