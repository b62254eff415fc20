/*
 * Checks the B-scan CSV export in two ways: the text written for one scan record, in metric and in
 * imperial units and with out-of-range fields, and the save flow, which asks for a file through a
 * scripted popup responder, writes the file and reports failures. A fixture installs the responder
 * before each test and removes it after. Helpers build a three-reading scan record and capture the
 * writer's text in memory. Expected output is compared whole or by fragments delimited by CR.
 */
#include "reports/BScanExport.h"

#include "data/TsrError.h"
#include "platform/ByteIO.h"
#include "tests/reports/ReportTestSupport.h"

#include <gtest/gtest.h>

#include <QBuffer>

#include <climits>
#include <regex>
#include <string>
#include <vector>

using reporttest::Lines;
using reporttest::OutFolder;
using testsupport::ReadFile;

namespace {

constexpr std::uint32_t k20240301_1234 = 3918285240u; // 2024-03-01 12:34:00 UTC

// Sets units, velocity, resolution and echo time and marks the reading valid; every other field
// stays zero.
Measurement reading(std::int32_t units, std::uint16_t velocity, std::int32_t resolution,
                    std::int32_t echoTime)
{
    Measurement m{};
    m.units = units;
    m.velocity = velocity;
    m.resolution = resolution;
    m.echoTime = echoTime;
    m.valid = 1;
    return m;
}

SurveyBScan bscan(const char *name)
{
    SurveyBScan b{};
    b.lSize = SURVEYBSCAN_LSIZE;
    platform::copyText(b.name, name);
    platform::copyText(b.notes, "weld, east side");
    b.createTime = k20240301_1234;
    b.units = 0;
    b.mode = 2;
    platform::copyText(b.probeName, "PX-05");
    b.velocity = 5920;
    // The Minimum line is derived from this time and the velocity: 5920 m/s × 3378 ns / 2 prints
    // as 10.00 mm.
    b.minThicknessTime = 3378;
    b.nPoints = 5;  // stored count; the list below holds three
    b.scanInterval = 250;
    b.scanLength = 250.0;
    // Rows come from this list, not from nPoints: kMetric shows ",Points,5" but only three rows.
    // Each row's thickness is velocity × echo time / 2, so the second reading, 5920 × 5067 ns / 2,
    // prints 15.00.
    b.points = std::make_shared<std::vector<Measurement>>(std::vector<Measurement>{
        reading(0, 5920, 1, 3378), reading(0, 5920, 1, 5067), reading(0, 5920, 2, 3378)});
    return b;
}

// Runs the writer into an in-memory buffer, so content tests need no popup or file. A nonzero
// status fails the calling test, but the text is still returned.
std::string text(const SurveyBScan &b)
{
    QBuffer buf;
    buf.open(QIODevice::WriteOnly);
    EXPECT_EQ(BSCANEXPORT_WriteBScanFile(buf, b), 0);
    return buf.data().toStdString();
}

const std::string kMetric = Lines({
    "B-Scan Details",
    ",Name,Pipe 7",
    ",Notes,\"weld, east side\"",
    ",Date,01-Mar-24 12:34",
    ",Points,5",
    ",Units,mm",
    ",Probe,PX-05",
    ",Mode,EE",
    ",Scan Length,250.0",
    ",Velocity,5920.000000",
    ",Minimum,10.00",
    ",,,Scan Points",
    ",,,No,Time(s),Thickness",
    ",,,1,0.00,10.00",
    ",,,2,0.25,15.00",
    ",,,3,0.50,10.00",
    ",End",
});

class BScanExport : public ::testing::Test {
protected:
    // Each test gets a fresh scripted responder that records every popup. TearDown unhooks it so
    // that no later test answers through it.
    void SetUp() override { popups = reporttest::InstallPopups(); }
    void TearDown() override { platform::PLATFORM_SetPopupResponder(nullptr); }
    std::shared_ptr<reporttest::Popups> popups;
};

} // namespace

TEST_F(BScanExport, WritesTheDetailsAndOneRowPerStoredReading)
{
    OutFolder out;
    // An existing file is replaced, not appended to.
    ASSERT_TRUE(testsupport::WriteFile(out.file("pipe.csv"), "older export\r"));
    // The save dialog is answered with this path; a dialog with no scripted answer counts as
    // cancelled.
    popups->answerFile(out.file("pipe.csv"));
    const SurveyBScan b = bscan("Pipe 7");
    EXPECT_EQ(BSCANEXPORT_ExportToCSV(&b), 0);
    EXPECT_EQ(ReadFile(out.file("pipe.csv")), kMetric);

    ASSERT_EQ(popups->fileRequests.size(), 1u);
    const platform::FilePopupRequest &r = popups->fileRequests[0];
    EXPECT_EQ(r.title, "Export B-Scan to CSV File");
    EXPECT_EQ(r.defaultFolder, testsupport::TempHome() + "/Documents");
    EXPECT_EQ(r.filter, "*.csv");
    EXPECT_TRUE(r.save);
    // The offered name is the record name, an underscore, a six-digit and a four-digit stamp, then
    // .csv. The stamp follows the clock, so only its shape is checked.
    EXPECT_TRUE(std::regex_match(r.defaultFile, std::regex("^Pipe 7_[0-9]{6}_[0-9]{4}\\.csv$")))
        << r.defaultFile;
}

TEST_F(BScanExport, ImperialUsesInchesAndThreeDecimals)
{
    SurveyBScan b = bscan("Pipe 7");
    // In imperial units velocity 2330 prints as 0.233000, and 0.2330 × 8.584 µs / 2 gives a
    // Minimum of 1.000 in. With scanInterval 1000 the second row's time is 1.00.
    b.units = 1;
    b.velocity = 2330;
    b.minThicknessTime = 8584;
    b.scanInterval = 1000;
    b.points = std::make_shared<std::vector<Measurement>>(
        std::vector<Measurement>{reading(1, 2330, 2, 8584), reading(1, 2330, 2, 4292)});
    const std::string t = text(b);
    for (const char *line : {"\r,Units,Inch\r", "\r,Velocity,0.233000\r", "\r,Minimum,1.000\r",
                             "\r,,,1,0.00,1.000\r,,,2,1.00,0.500\r,End\r"})
        EXPECT_NE(t.find(line), std::string::npos) << line;
}

TEST_F(BScanExport, NameIsOfferedAsAPlainFileName)
{
    struct Case {
        const char *name;
        const char *pattern;
    };
    // An empty name, or one of dots alone, falls back to the bare filter. Separators and dot runs
    // are dropped, so no offered name points outside the chosen folder.
    const std::vector<Case> cases = {
        {"", "\\*\\.csv"},
        {"..", "\\*\\.csv"},
        {"../../etc/scan", "etcscan_[0-9]{6}_[0-9]{4}\\.csv"},
        {"Line 3/North", "Line 3North_[0-9]{6}_[0-9]{4}\\.csv"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Cleared for each case so that index 0 is this case's request.
        popups->fileRequests.clear();
        const SurveyBScan b = bscan(c.name);
        EXPECT_EQ(BSCANEXPORT_ExportToCSV(&b), 0);  // cancelled: no scripted answer
        ASSERT_EQ(popups->fileRequests.size(), 1u);
        EXPECT_TRUE(std::regex_match(popups->fileRequests[0].defaultFile, std::regex(c.pattern)))
            << popups->fileRequests[0].defaultFile;
    }
}

TEST_F(BScanExport, CancelNullAndUnwritableFile)
{
    // A null record returns 0 before any popup is raised.
    EXPECT_EQ(BSCANEXPORT_ExportToCSV(nullptr), 0);
    EXPECT_TRUE(popups->seen.empty());

    OutFolder out;
    const SurveyBScan b = bscan("Pipe 7");
    EXPECT_EQ(BSCANEXPORT_ExportToCSV(&b), 0);  // dialog cancelled
    EXPECT_TRUE(out.files().empty());

    // The folder does not exist, so opening the file fails and the export returns TSR_ERR_FOPEN.
    popups->answerFile(out.file("no-such-folder/x.csv"));
    EXPECT_EQ(BSCANEXPORT_ExportToCSV(&b), TSR_ERR_FOPEN);

    // Typed without the extension: the file gets it.
    popups->answerFile(out.file("typed"));
    EXPECT_EQ(BSCANEXPORT_ExportToCSV(&b), 0);
    EXPECT_EQ(out.files(), std::vector<std::string>{"typed.csv"});
}

TEST_F(BScanExport, BadContentGivesClearText)
{
    SurveyBScan b = bscan("Odd");
    b.units = 9;
    b.mode = -1;
    b.nPoints = -4;
    b.scanInterval = INT_MAX;  // times far beyond 32 bits of milliseconds
    const std::string t = text(b);
    // With INT_MAX ms per point, row 2 is 2147483647 ms = 2147483.65 s and row 3 is 4294967294 ms
    // = 4294967.29 s. Unknown units and mode print ?, and a negative count prints as it is.
    for (const char *line : {"\r,Points,-4\r", "\r,Units,?\r", "\r,Mode,?\r",
                             "\r,,,1,0.00,10.00\r,,,2,2147483.65,15.00\r,,,3,4294967.29,10.00\r"})
        EXPECT_NE(t.find(line), std::string::npos) << line;

    // With no point list, the column header is followed directly by End.
    b.points = nullptr;
    const std::string empty = text(b);
    EXPECT_NE(empty.find(",,,No,Time(s),Thickness\r,End\r"), std::string::npos);
}
