#include "data/AppLog.h"
#include "data/AppSettings.h"
#include "data/SurveyFile.h"
#include "data/TsrError.h"
#include "platform/ByteIO.h"
#include "tests/support/TestMain.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include <cstring>
#include <string>
#include <vector>

using platform::ByteWriter;
using testsupport::ReadFile;
using testsupport::WriteFile;

namespace {

std::string tempPath(const char *name) { return testsupport::TempHome() + "/" + name; }

Measurement sampleMeasurement(int seed)
{
    Measurement m{};
    m.gaugeType = 6;
    std::strcpy(m.probeCode, "PX-07");
    m.units = seed % 2;
    m.mode = 2;
    m.resolution = 1;
    m.valid = 1;
    m.velocity = static_cast<std::uint16_t>(5000 + seed);
    m.echoTime = 3378 + seed;
    m.refThickness = 12.5;
    m.minThickness = 8.25;
    m.timeStamp = 3'990'000'000u + static_cast<std::uint32_t>(seed);  // past 2^31
    const std::uint8_t samples[4] = {1, 2, 3, static_cast<std::uint8_t>(seed)};
    MEASUREMENT_SetSamples(m, samples, 4);
    m.markers[0].time = 100 + seed;
    return m;
}

// A survey with every kind of block and a value of its own in each field worth checking.
std::unique_ptr<Survey> richSurvey()
{
    auto s = std::make_unique<Survey>();
    std::strcpy(s->info.filename, "site.dat");
    std::strcpy(s->info.path, "/srv");
    std::strcpy(s->info.title, "Title");
    std::strcpy(s->info.client, "Client");
    std::strcpy(s->info.notes, "Notes, with comma");
    std::strcpy(s->info.endDate, "31/12/26");
    for (int r = 0; r < 2; ++r) {
        SurveyGroup g{};
        g.lSize = SURVEYGROUP_LSIZE;
        std::snprintf(g.name, sizeof g.name, "Record %d", r + 1);
        std::strcpy(g.axisLabel3, "Point");
        g.createTime = 3'900'000'000u + static_cast<std::uint32_t>(r);
        g.recordType = 4;
        g.dimension3 = 7;
        g.refThickness = 10.5;
        g.gaugeInfo = {6, 123456u, 9, 200, 77, {1, 2, 3}, 1};
        std::strcpy(g.gaugeComments[7], "last comment");
        std::strcpy(g.gaugeComments[3], "a comment of 25 chars....");  // fills its field
        std::strcpy(g.pointNames[12], "last name");
        g.mpoints = std::make_shared<std::vector<SurveyMPoint>>();
        g.userFields = std::make_shared<std::vector<SurveyUserField>>();
        for (int p = 0; p < 2; ++p) {
            SurveyMPoint mp{};
            mp.lSize = SURVEYMPOINT_LSIZE;
            std::snprintf(mp.name, sizeof mp.name, "P%d", p);
            mp.axis3Index = p + 1;
            mp.commentMask = 0x80;
            mp.valueType = 1;
            mp.gaugeInfo.serialNumber = 4000000000u;
            mp.gaugeInfo.gaugeId = 3;
            mp.measurement = sampleMeasurement(p);
            g.mpoints->push_back(mp);
        }
        SurveyUserField f{SURVEYUSERFIELD_LSIZE, -3, "Operator", "J. Smith"};
        g.userFields->push_back(f);
        s->groups.push_back(g);
    }
    SurveyBScan b{};
    b.lSize = SURVEYBSCAN_LSIZE;
    std::strcpy(b.name, "Scan 1");
    b.gaugeInfo.gaugeId = 0x42;
    b.gaugeInfo.serialNumber = 0x01020304;
    std::strcpy(b.probeName, "PX-01");
    b.storedValue = -12;
    b.scanLength = 250.5;
    b.points = std::make_shared<std::vector<Measurement>>();
    for (int i = 0; i < 3; ++i) b.points->push_back(sampleMeasurement(i));
    s->bscans.push_back(b);
    s->notSaved = 1;
    return s;
}

// What a file keeps of a GaugeInfo.
GaugeInfo stored(GaugeInfo g) { return GaugeInfo{g.gaugeType, g.serialNumber, g.gaugeId, 0, 0, {0, 0, 0}, 0}; }

void expectSame(const Survey &a, const Survey &b)
{
    EXPECT_STREQ(a.info.title, b.info.title);
    EXPECT_STREQ(a.info.notes, b.info.notes);
    EXPECT_STREQ(a.info.endDate, b.info.endDate);
    ASSERT_EQ(a.groups.size(), b.groups.size());
    for (std::size_t i = 0; i < a.groups.size(); ++i) {
        const SurveyGroup &x = a.groups[i], &y = b.groups[i];
        EXPECT_STREQ(x.name, y.name);
        EXPECT_STREQ(x.axisLabel3, y.axisLabel3);
        EXPECT_EQ(x.createTime, y.createTime);
        EXPECT_EQ(x.recordType, y.recordType);
        EXPECT_EQ(x.dimension3, y.dimension3);
        EXPECT_EQ(x.refThickness, y.refThickness);
        EXPECT_EQ(stored(x.gaugeInfo), y.gaugeInfo);
        EXPECT_STREQ(x.gaugeComments[7], y.gaugeComments[7]);
        EXPECT_STREQ(x.gaugeComments[3], y.gaugeComments[3]);
        EXPECT_STREQ(x.pointNames[12], y.pointNames[12]);
        ASSERT_EQ(x.mpoints->size(), y.mpoints->size());
        for (std::size_t p = 0; p < x.mpoints->size(); ++p) {
            const SurveyMPoint &m = (*x.mpoints)[p], &n = (*y.mpoints)[p];
            EXPECT_STREQ(m.name, n.name);
            EXPECT_EQ(m.axis3Index, n.axis3Index);
            EXPECT_EQ(m.commentMask, n.commentMask);
            EXPECT_EQ(stored(m.gaugeInfo), n.gaugeInfo);
            EXPECT_EQ(m.measurement, n.measurement);
        }
        ASSERT_EQ(x.userFields->size(), y.userFields->size());
        EXPECT_EQ((*x.userFields)[0].fieldByte, (*y.userFields)[0].fieldByte);
        EXPECT_STREQ((*x.userFields)[0].value, (*y.userFields)[0].value);
    }
    ASSERT_EQ(a.bscans.size(), b.bscans.size());
    const SurveyBScan &s = a.bscans[0], &t = b.bscans[0];
    EXPECT_STREQ(s.name, t.name);
    EXPECT_EQ(stored(s.gaugeInfo), t.gaugeInfo);
    EXPECT_EQ(s.storedValue, t.storedValue);
    EXPECT_EQ(s.scanLength, t.scanLength);
    EXPECT_STREQ(s.probeName, t.probeName);
    ASSERT_EQ(s.points->size(), t.points->size());
    for (std::size_t i = 0; i < s.points->size(); ++i) EXPECT_EQ((*s.points)[i], (*t.points)[i]);
}

std::uint32_t u32At(const std::string &b, std::size_t off)
{
    std::uint32_t v = 0;
    for (int i = 3; i >= 0; --i) v = (v << 8) | static_cast<std::uint8_t>(b[off + i]);
    return v;
}

class SurveyFileTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        SurveyInfo info{};
        std::strcpy(info.title, "current");
        SURVEY_SurveyCreate(&info);
    }
    void TearDown() override { SURVEY_SurveyDestroy(); }
    static std::string currentTitle() { return SURVEY_Get() ? SURVEY_Get()->info.title : ""; }
};

} // namespace

TEST_F(SurveyFileTest, EmptySurveyIsOneDetailsBlock)
{
    Survey empty;
    std::strcpy(empty.info.title, "T");
    const std::string path = tempPath("empty.dat");
    ASSERT_EQ(SURVEYFILE_SaveToFile(&empty, path.c_str()), 0);
    const std::string b = ReadFile(path);
    ASSERT_EQ(b.size(), 2513u);
    EXPECT_EQ(u32At(b, 0), 2u);
    EXPECT_EQ(u32At(b, 4), 2513u);
    EXPECT_EQ(b[528], 'T');
    EXPECT_EQ(u32At(b, 2505), 0u);
    EXPECT_EQ(u32At(b, 2509), 0u);
}

TEST_F(SurveyFileTest, BlocksFollowInOrderWithCountsFromTheLists)
{
    auto s = richSurvey();
    s->groups.resize(1);
    s->bscans.clear();
    s->groups[0].nMPoints = 99;  // stale count fields are not written
    const std::string path = tempPath("one.dat");
    ASSERT_EQ(SURVEYFILE_SaveToFile(s.get(), path.c_str()), 0);
    EXPECT_EQ(s->notSaved, 0);
    EXPECT_EQ(s->info.nGroups, 1);
    const std::string b = ReadFile(path);
    ASSERT_EQ(b.size(), 2513u + 1380 + 2 * 1109 + 42);
    EXPECT_EQ(u32At(b, 2505), 1u);
    const std::size_t rec = 2513;
    EXPECT_EQ(u32At(b, rec), 1401u);
    EXPECT_EQ(u32At(b, rec + 1372), 1u);  // user fields first...
    EXPECT_EQ(u32At(b, rec + 1376), 2u);  // ...then points
    EXPECT_EQ(u32At(b, rec + 680), 3'900'000'000u);
    EXPECT_EQ(u32At(b, rec + 1380), 1122u);
    EXPECT_EQ(u32At(b, rec + 1380 + 352), 1u);  // axis3Index of the first point
    EXPECT_EQ(u32At(b, rec + 1380 + 2 * 1109), 42u);
}

TEST_F(SurveyFileTest, BScanBlockStoresIdBeforeSerial)
{
    auto s = richSurvey();
    s->groups.clear();
    const std::string path = tempPath("bscan.dat");
    ASSERT_EQ(SURVEYFILE_SaveToFile(s.get(), path.c_str()), 0);
    const std::string b = ReadFile(path);
    ASSERT_EQ(b.size(), 2513u + 394 + 3 * 736);
    EXPECT_EQ(static_cast<std::uint8_t>(b[2513 + 332]), 0x42);
    EXPECT_EQ(u32At(b, 2513 + 333), 0x01020304u);
    EXPECT_EQ(u32At(b, 2513 + 366), 3u);
}

TEST_F(SurveyFileTest, RoundTripKeepsEveryRecordPointFieldAndBScan)
{
    auto s = richSurvey();
    const std::string path = tempPath("rich.dat");
    ASSERT_EQ(SURVEYFILE_SaveToFile(s.get(), path.c_str()), 0);
    SURVEY_SetNotSaved(1);
    ASSERT_EQ(SURVEYFILE_ReadFromFile(path.c_str()), 0);
    Survey *read = SURVEY_Get();
    EXPECT_EQ(read->notSaved, 0);
    expectSame(*s, *read);
    EXPECT_EQ(read->groups[0].lSize, SURVEYGROUP_LSIZE);
    // The reopened survey writes the same bytes again.
    const std::string again = tempPath("again.dat");
    ASSERT_EQ(SURVEYFILE_SaveToFile(read, again.c_str()), 0);
    EXPECT_EQ(ReadFile(again), ReadFile(path));
}

TEST_F(SurveyFileTest, VersionAndSizeWords)
{
    struct Case {
        std::int32_t version, size;
        int status;
    };
    const Case cases[] = {
        {2, 2513, 0}, {1, 2525, 0}, {1, 2513, TSR_ERR_SURVEY_SIZE},
        {2, 2525, TSR_ERR_SURVEY_SIZE}, {3, 2513, TSR_ERR_SURVEY_VERSION}, {0, 0, TSR_ERR_SURVEY_VERSION},
    };
    const std::string path = tempPath("version.dat");
    for (const Case &c : cases) {
        std::vector<std::uint8_t> bytes;
        ByteWriter w(bytes);
        w.i32(c.version);
        w.i32(c.size);
        ASSERT_TRUE(WriteFile(path, std::string(bytes.begin(), bytes.end())));
        std::int32_t v = -1;
        EXPECT_EQ(SURVEYFILE_ReadSurveyFileVersion(path.c_str(), &v), c.status) << c.version << "/" << c.size;
        if (c.status == 0) {
            EXPECT_EQ(v, c.version);
        }
    }
    ASSERT_TRUE(WriteFile(path, "abc"));
    EXPECT_EQ(SURVEYFILE_ReadSurveyFileVersion(path.c_str(), nullptr), TSR_ERR_FREAD);
    EXPECT_EQ(SURVEYFILE_ReadSurveyFileVersion(tempPath("missing.dat").c_str(), nullptr), TSR_ERR_FOPEN);
    EXPECT_EQ(SURVEYFILE_ReadFromFile(path.c_str()), TSR_ERR_FREAD);
    EXPECT_EQ(currentTitle(), "current");
}

TEST_F(SurveyFileTest, VersionOneFileReadsIntoCurrentRecords)
{
    std::vector<std::uint8_t> bytes;
    ByteWriter w(bytes);
    w.i32(1);
    w.i32(2525);
    w.zeros(520);
    w.text("Old survey", 255);
    w.zeros(2513 - 8 - 520 - 255 - 8);
    w.i32(1);  // records
    w.i32(0);  // B-scans
    // Record, version 1: no axis labels, dimension3 or point names.
    w.i32(1401);
    w.text("Old record", 65);
    w.zeros(65 * 4 + 255);
    w.u32(3'800'000'000u);  // createTime
    for (int v : {1, 0, 0, 4, 3, 5, 6}) w.i32(v);  // logSource .. dimension2
    w.f64(9.5);
    w.f64(4.5);
    w.zeros(4 + 24);
    w.i32(6);
    w.u32(777);
    w.u8(5);
    w.text("comment zero", 25);
    w.zeros(25 * 7);
    w.i32(0);  // user fields
    w.i32(1);  // points
    ASSERT_EQ(bytes.size(), 2513u + 877);
    // Point, version 1: no axis3Index.
    w.i32(1122);
    w.text("Old point", 65);
    w.zeros(255);
    for (int v : {0, 1, 0, 0, 7, 2, 3, 4}) w.i32(v);  // logSource .. radialIndex
    w.u32(1);
    w.i32(6);
    w.u32(777);
    w.u8(5);
    MEASUREMENT_Encode(w, sampleMeasurement(1));
    ASSERT_EQ(bytes.size(), 2513u + 877 + 1105);

    const std::string path = tempPath("v1.dat");
    ASSERT_TRUE(WriteFile(path, std::string(bytes.begin(), bytes.end())));
    ASSERT_EQ(SURVEYFILE_ReadFromFile(path.c_str()), 0);
    const SurveyGroup &g = SURVEY_Get()->groups.at(0);
    EXPECT_STREQ(SURVEY_Get()->info.title, "Old survey");
    EXPECT_STREQ(g.name, "Old record");
    EXPECT_EQ(g.createTime, 3'800'000'000u);
    EXPECT_EQ(g.recordType, 4);
    EXPECT_EQ(g.dimension1, 5);
    EXPECT_EQ(g.dimension2, 6);
    EXPECT_EQ(g.dimension3, 0);
    EXPECT_EQ(g.minThickness, 4.5);
    EXPECT_STREQ(g.axisLabel1, "");
    EXPECT_STREQ(g.pointNames[0], "");
    EXPECT_STREQ(g.gaugeComments[0], "comment zero");
    EXPECT_EQ(g.gaugeInfo, stored(GaugeInfo{6, 777, 5, 0, 0, {0, 0, 0}, 0}));
    const SurveyMPoint &p = g.mpoints->at(0);
    EXPECT_STREQ(p.name, "Old point");
    EXPECT_EQ(p.pointIndex, 7);
    EXPECT_EQ(p.axis2Index, 2);
    EXPECT_EQ(p.axis1Index, 3);
    EXPECT_EQ(p.axis3Index, 0);
    EXPECT_EQ(p.radialIndex, 4);
    EXPECT_EQ(p.measurement, sampleMeasurement(1));
}

TEST_F(SurveyFileTest, DamagedFilesLeaveTheCurrentSurveyUntouched)
{
    auto s = richSurvey();
    const std::string good = tempPath("good.dat");
    ASSERT_EQ(SURVEYFILE_SaveToFile(s.get(), good.c_str()), 0);
    const std::string bytes = ReadFile(good);
    const std::size_t rec2Points = 2513 + 1380 + 2 * 1109 + 42 + 1380;
    const std::size_t bscanPoints = bytes.size() - 3 * 736;

    auto patched = [&](std::size_t off, std::uint32_t v) {
        std::string b = bytes;
        for (int i = 0; i < 4; ++i) b[off + i] = static_cast<char>(v >> (8 * i));
        return b;
    };
    struct Case {
        const char *name;
        std::string bytes;
        int status;
    };
    const Case cases[] = {
        {"cut inside the second record's points", bytes.substr(0, rec2Points + 500), TSR_ERR_FAILED},
        {"cut inside the details", bytes.substr(0, 2000), TSR_ERR_FREAD},
        {"cut inside a B-scan reading", bytes.substr(0, bscanPoints + 100), TSR_ERR_FREAD},
        {"record count beyond the data", patched(2505, 1000000), TSR_ERR_FAILED},
        {"point count beyond the data", patched(2513 + 1376, 0x7FFFFFFF), TSR_ERR_FAILED},
        {"B-scan reading count beyond the data", patched(bscanPoints - 394 + 366, 4), TSR_ERR_FREAD},
    };
    const std::string path = tempPath("damaged.dat");
    for (const Case &c : cases) {
        ASSERT_TRUE(WriteFile(path, c.bytes));
        EXPECT_EQ(SURVEYFILE_ReadFromFile(path.c_str()), c.status) << c.name;
        EXPECT_EQ(currentTitle(), "current") << c.name;
    }
}

// One damaged reading does not lock the user out of the survey: a sample count above the 640 a
// reading holds is read as 640, the repair is logged by record and point, and the survey opens.
TEST_F(SurveyFileTest, ReadingClaimingMoreThan640SamplesIsCutAndLogged)
{
    ASSERT_EQ(APPSETTINGS_Init(), 0);
    QFile::remove(QString::fromLocal8Bit(APPLOG_GetFilenameIncPath()));
    auto s = richSurvey();
    const std::string path = tempPath("samples.dat");
    ASSERT_EQ(SURVEYFILE_SaveToFile(s.get(), path.c_str()), 0);
    std::string b = ReadFile(path);
    auto setCount = [&b](std::size_t measurementAt, std::uint16_t n) {
        b[measurementAt + 65] = static_cast<char>(n & 0xFF);
        b[measurementAt + 66] = static_cast<char>(n >> 8);
    };
    // Record 2's second point (its Measurement at 373 in the point block) and B-scan 1's
    // third point; each count at 65 in the Measurement.
    const std::size_t record2 = 2513 + 1380 + 2 * 1109 + 42;
    setCount(record2 + 1380 + 1109 + 373, 641);
    setCount(b.size() - 736, 0xFFFF);
    ASSERT_TRUE(WriteFile(path, b));
    QFile::remove(QString::fromLocal8Bit(APPLOG_GetFilenameIncPath()));

    ASSERT_EQ(SURVEYFILE_ReadFromFile(path.c_str()), 0);
    const Survey *read = SURVEY_Get();
    ASSERT_EQ(read->groups.size(), 2u);
    const Measurement &cut = (*read->groups[1].mpoints)[1].measurement;
    EXPECT_EQ(cut.nSamples, 640);
    EXPECT_EQ(cut.echoTime, sampleMeasurement(1).echoTime);  // the rest of the reading is kept
    EXPECT_EQ((*read->groups[1].mpoints)[0].measurement.nSamples, 4);
    ASSERT_EQ(read->bscans[0].points->size(), 3u);
    EXPECT_EQ((*read->bscans[0].points)[2].nSamples, 640);
    EXPECT_EQ((*read->bscans[0].points)[1].nSamples, 4);

    const std::string log = ReadFile(APPLOG_GetFilenameIncPath());
    EXPECT_NE(log.find("record 2 [Record 2] point 2 [P1] claimed 641 A-scan samples; read as 640"),
              std::string::npos) << log;
    EXPECT_NE(log.find("B-scan 1 [Scan 1] point 3 claimed 65535 A-scan samples; read as 640"), std::string::npos)
        << log;

    // Saved again, the file holds the repaired count.
    const std::string again = tempPath("samples2.dat");
    ASSERT_EQ(SURVEYFILE_SaveToFile(SURVEY_Get(), again.c_str()), 0);
    const std::string saved = ReadFile(again);
    EXPECT_EQ(static_cast<std::uint8_t>(saved[record2 + 1380 + 1109 + 373 + 65]) |
                  static_cast<std::uint8_t>(saved[record2 + 1380 + 1109 + 373 + 66]) << 8,
              640);
}

TEST_F(SurveyFileTest, OddButCompleteBlocksStillRead)
{
    auto s = richSurvey();
    const std::string path = tempPath("odd.dat");
    ASSERT_EQ(SURVEYFILE_SaveToFile(s.get(), path.c_str()), 0);
    std::string b = ReadFile(path);
    b[2513] = 7;  // a wrong stored lSize is ignored
    for (std::size_t i = 0; i < 65; ++i) b[2513 + 4 + i] = 'N';  // name without a terminator
    b[2505] = static_cast<char>(0xFF);  // a negative record count reads no records
    b[2506] = b[2507] = b[2508] = static_cast<char>(0xFF);
    ASSERT_TRUE(WriteFile(path, b));
    ASSERT_EQ(SURVEYFILE_ReadFromFile(path.c_str()), 0);
    EXPECT_EQ(SURVEY_Get()->groups.size(), 0u);

    b[2505] = 2;
    b[2506] = b[2507] = b[2508] = 0;
    ASSERT_TRUE(WriteFile(path, b));
    ASSERT_EQ(SURVEYFILE_ReadFromFile(path.c_str()), 0);
    EXPECT_EQ(SURVEY_Get()->groups[0].lSize, SURVEYGROUP_LSIZE);
    EXPECT_EQ(std::string(SURVEY_Get()->groups[0].name), std::string(64, 'N'));
}

TEST_F(SurveyFileTest, FailedSaveKeepsThePreviousFileAndTheUnsavedMark)
{
    auto s = richSurvey();
    const std::string path = tempPath("keep.dat");
    ASSERT_EQ(SURVEYFILE_SaveToFile(s.get(), path.c_str()), 0);
    const std::string before = ReadFile(path);

    s->notSaved = 1;
    const std::string noFolder = tempPath("no/such/folder/x.dat");
    EXPECT_EQ(SURVEYFILE_SaveToFile(s.get(), noFolder.c_str()), TSR_ERR_FOPEN);
    EXPECT_EQ(s->notSaved, 1);
    EXPECT_EQ(SURVEYFILE_SaveToFile(nullptr, path.c_str()), TSR_ERR_INVALID_OBJECT);
    EXPECT_EQ(ReadFile(path), before);
}
