/*
 * Checks the survey CSV report: the one-file and per-record reports chosen in an options dialog;
 * the block writers for survey details, record details, measurement lists and grid or multipoint
 * tables; the quoting and cleaning of texts; default and per-record file names; and the handling
 * of failures. Helpers build a four-record survey whose expected output is kept as blocks of lines
 * ending in CR, and tests compare whole files with joins of those blocks. A fixture installs a
 * scripted popup responder. A seam lets tests set the worker count, cap how many workers can
 * start, and throw before a record is formatted; TearDown resets both.
 */
#include "reports/ReportCSV.h"

#include "data/TsrError.h"
#include "platform/ByteIO.h"
#include "platform/CalTime.h"
#include "reports/ReportCSVSeam.h"
#include "tests/reports/ReportTestSupport.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QDir>

#include <cstdio>
#include <map>
#include <new>
#include <regex>
#include <string>
#include <unistd.h>
#include <vector>

using reporttest::DialogHook;
using reporttest::Lines;
using reporttest::OutFolder;
using testsupport::ReadFile;

namespace {

constexpr std::uint32_t k20240301_1234 = 3918285240u; // 2024-03-01 12:34:00 UTC
// Reading time stamps; the list prints only their hour and minute, 13:05 and 13:06.
constexpr std::uint32_t k20240301_1305 = 3918287100u;
constexpr std::uint32_t k20240301_1306 = 3918287190u;
constexpr std::int32_t kTime10mm = 3378;  // ns at 5920 m/s: 10.00 mm
constexpr std::int32_t kTime15mm = 5067;  // 15.00 mm

// The fixed measurement fields fill the Units, Mode, Velocity, Ref., Min. and Probe columns of
// most expected list lines: mm, SE (mode 1), 5920, 12.50, 8.00 and PX-05. The axis indices place
// the point in a grid or multipoint table.
SurveyMPoint point(const char *name, int valueType, std::int32_t echoTime, int axis1 = 0,
                   int axis2 = 0, int axis3 = 0)
{
    SurveyMPoint p{};
    p.lSize = SURVEYMPOINT_LSIZE;
    platform::copyText(p.name, name);
    p.valueType = valueType;
    p.axis1Index = axis1;
    p.axis2Index = axis2;
    p.axis3Index = axis3;
    Measurement &m = p.measurement;
    m.units = 0;
    m.mode = 1;
    m.resolution = 1;
    m.valid = 1;
    m.velocity = 5920;
    m.echoTime = echoTime;
    m.refThickness = 12.5;
    m.minThickness = 8;
    m.timeStamp = k20240301_1305;
    platform::copyText(m.probeCode, "PX-05");
    return p;
}

// Gauge type 5, id 7 and serial 12345 fill every expected Gauge line. The user-field list is
// empty, not null. recordType 1, 2 and 4 print as Linear, Grid 2D and Multipoint.
SurveyGroup record(const char *name, int recordType, std::vector<SurveyMPoint> points)
{
    SurveyGroup g{};
    g.lSize = SURVEYGROUP_LSIZE;
    platform::copyText(g.name, name);
    g.recordType = recordType;
    g.createTime = k20240301_1234;
    g.gaugeInfo.gaugeType = 5;
    g.gaugeInfo.gaugeId = 7;
    g.gaugeInfo.serialNumber = 12345;
    g.mpoints = std::make_shared<std::vector<SurveyMPoint>>(std::move(points));
    g.userFields = std::make_shared<std::vector<SurveyUserField>>();
    return g;
}

// Four records: a Linear one with a user field, a Grid 2D one (a missing cell, a cell held by
// two points, texts for non-Valid points, an unknown value type), a Multipoint one and an empty
// Grid 2D one.
Survey smallSurvey()
{
    Survey s;
    SurveyInfo &i = s.info;
    platform::copyText(i.filename, "plant.svy");
    platform::copyText(i.title, "Tank 4");
    platform::copyText(i.client, "Acme");
    platform::copyText(i.location, "Bay 2");
    platform::copyText(i.assetReference, "T-4");
    platform::copyText(i.surveyCompany, "Inspect Ltd");
    platform::copyText(i.reportNumber, "R-17");
    platform::copyText(i.startDate, "01/03/24");
    platform::copyText(i.endDate, "02/03/24");
    // This text never appears in kSurveyDetails.
    platform::copyText(i.extraText, "not written");
    // The newline prints as a space, giving ",Notes,Line1 Line2".
    platform::copyText(i.notes, "Line1\nLine2");

    // valueType 2 makes P2's Thickness column read Obs.
    SurveyMPoint p2 = point("P2", 2, kTime10mm);
    p2.measurement.timeStamp = k20240301_1306;
    platform::copyText(p2.notes, "");
    SurveyMPoint p1 = point("P1", 1, kTime10mm);
    // The control character prints as a space, giving "pitting " in the list.
    platform::copyText(p1.notes, "pitting\x01");
    SurveyGroup shell = record("Shell", 1, {p1, p2});
    platform::copyText(shell.location, "North");
    platform::copyText(shell.surveyor, "JD");
    platform::copyText(shell.comments, "ok");
    shell.refThickness = 12.5;
    shell.minThickness = 8;
    SurveyUserField uf{};
    uf.lSize = SURVEYUSERFIELD_LSIZE;
    platform::copyText(uf.name, "Paint");
    platform::copyText(uf.value, "Red");
    shell.userFields->push_back(uf);
    s.groups.push_back(shell);

    // axis1 is the column and axis2 the row. A and C both sit in R1 C1, and A, listed first, keeps
    // the cell at 10.00. D (valueType 0) gives --, E (unknown type 9) gives ?, and B gives NoR at
    // R2 C3. The two cells no point reaches print 0.
    SurveyGroup floor = record("Floor", 2,
                               {point("A", 1, kTime10mm, 0, 0), point("B", 3, 0, 2, 1),
                                point("C", 1, kTime15mm, 0, 0), point("D", 0, 0, 1, 0),
                                point("E", 9, 0, 1, 1)});
    // Grid type 8 prints "RD,LD", quoted because of its comma.
    floor.gridType = 8;
    // dimension1 counts columns and dimension2 rows, giving "2 x 3 (Row x Col) = 6 Total".
    floor.dimension1 = 3;
    floor.dimension2 = 2;
    s.groups.push_back(floor);

    // Multipoint indices are row, level and column: N1 lands in LEV1 R1 Clock1 and N2 in LEV2 R1
    // Clock2. axisLabel3 names the columns, and dimension2 counts the levels.
    SurveyGroup nozzle = record("Nozzle", 4,
                                {point("N1", 1, kTime10mm, 0, 0, 0), point("N2", 1, kTime15mm, 0, 1, 1)});
    nozzle.dimension1 = 1;
    nozzle.dimension2 = 2;
    nozzle.dimension3 = 2;
    platform::copyText(nozzle.axisLabel3, "Clock");
    s.groups.push_back(nozzle);

    // With no points, the details shrink to "Empty Record!" and the table to its heading, while
    // the list keeps its two header lines.
    SurveyGroup roof = record("Roof", 2, {});
    roof.dimension1 = 2;
    roof.dimension2 = 2;
    s.groups.push_back(roof);
    return s;
}

// Number of Records counts all four groups, Roof included.
const std::string kSurveyDetails = Lines({
    "Survey Details",
    ",Title,Tank 4",
    ",Client,Acme",
    ",Location,Bay 2",
    ",Asset Reference,T-4",
    ",Survey Company,Inspect Ltd",
    ",Report Number,R-17",
    ",Start Date,01/03/24",
    ",End Date,02/03/24",
    ",Number of Records in Survey,4",
    ",Notes,Line1 Line2",
    ",,,Records",
});

// Dimensions is empty for a Linear record. Ref. and Min. Thickness come from the record's own
// fields, set in smallSurvey, not from its points.
const std::string kShellDetails = Lines({
    ",,,,Shell",
    ",,,,,Location,North",
    ",,,,,Surveyor,JD",
    ",,,,,Create Date,01/03/24 12:34",
    ",,,,,Gauge Type,Vorlane Alto",
    ",,,,,Gauge ID,7",
    ",,,,,Serial No.,12345",
    ",,,,,Record Type,Linear",
    ",,,,,Dimensions,",
    ",,,,,Number of Measurements,2",
    ",,,,,Units,mm",
    ",,,,,Ref. Thickness,12.50",
    ",,,,,Min. Thickness,8.00",
    ",,,,,Max Measurement,10.00",
    ",,,,,Min Measurement,10.00",
    ",,,,,Comments,ok",
    ",,,,,Number of UserFields,1",
    ",,,,,Paint,Red",
});

// Both lines head every list block, even an empty one.
const std::string kListHeader = Lines({
    ",,,,,,,Measurements",
    ",,,,,,,,Name,Thickness,Units,Time,Mode,Velocity,Ref.,Min.,Probe,Comments",
});

const std::string kShellList = kListHeader + Lines({
    ",,,,,,,,P1,10.00,mm,13:05,SE,5920,12.50,8.00,PX-05,pitting ",
    ",,,,,,,,P2,Obs,mm,13:06,SE,5920,12.50,8.00,PX-05,",
});

const std::string kFloorDetails = Lines({
    ",,,,Floor",
    ",,,,,Location,",
    ",,,,,Surveyor,",
    ",,,,,Create Date,01/03/24 12:34",
    ",,,,,Gauge Type,Vorlane Alto",
    ",,,,,Gauge ID,7",
    ",,,,,Serial No.,12345",
    ",,,,,Record Type,Grid 2D",
    ",,,,,Grid Type,\"RD,LD\"",
    ",,,,,Dimensions,2 x 3 (Row x Col) = 6 Total",
    ",,,,,Number of Measurements,5",
    ",,,,,Units,mm",
    ",,,,,Ref. Thickness,0.00",
    ",,,,,Min. Thickness,0.00",
    ",,,,,Max Measurement,15.00",
    ",,,,,Min Measurement,10.00",
    ",,,,,Comments,",
    ",,,,,Number of UserFields,0",
});

const std::string kFloorList = kListHeader + Lines({
    ",,,,,,,,A,10.00,mm,13:05,SE,5920,12.50,8.00,PX-05,",
    ",,,,,,,,B,NoR,mm,13:05,SE,5920,12.50,8.00,PX-05,",
    ",,,,,,,,C,15.00,mm,13:05,SE,5920,12.50,8.00,PX-05,",
    ",,,,,,,,D,--,mm,13:05,SE,5920,12.50,8.00,PX-05,",
    ",,,,,,,,E,?,mm,13:05,SE,5920,12.50,8.00,PX-05,",
});

// R1 holds A (10.00), D (--) and an unfilled cell (0); R2 holds an unfilled cell, E (?) and B
// (NoR).
const std::string kFloorTable = Lines({
    ",,,,,,,Measurements",
    ",,,,,,,,,C1,C2,C3",
    ",,,,,,,,R1,10.00,--,0",
    ",,,,,,,,R2,0,?,NoR",
});

const std::string kNozzleDetails = Lines({
    ",,,,Nozzle",
    ",,,,,Location,",
    ",,,,,Surveyor,",
    ",,,,,Create Date,01/03/24 12:34",
    ",,,,,Gauge Type,Vorlane Alto",
    ",,,,,Gauge ID,7",
    ",,,,,Serial No.,12345",
    ",,,,,Record Type,Multipoint",
    ",,,,,Dimensions,2 x 1 x 2 (Lev x Pos x Clock) = 4 Total",
    ",,,,,Number of Measurements,2",
    ",,,,,Units,mm",
    ",,,,,Ref. Thickness,0.00",
    ",,,,,Min. Thickness,0.00",
    ",,,,,Max Measurement,15.00",
    ",,,,,Min Measurement,10.00",
    ",,,,,Comments,",
    ",,,,,Number of UserFields,0",
});

const std::string kNozzleList = kListHeader + Lines({
    ",,,,,,,,N1,10.00,mm,13:05,SE,5920,12.50,8.00,PX-05,",
    ",,,,,,,,N2,15.00,mm,13:05,SE,5920,12.50,8.00,PX-05,",
});

// Each level repeats its column heading and ends with a line of commas alone.
const std::string kNozzleTable = Lines({
    ",,,,,,,Measurements",
    ",,,,,,,,LEV1",
    ",,,,,,,,,,Clock1,Clock2",
    ",,,,,,,,,R1,10.00,0",
    ",,,,,,,,,,",
    ",,,,,,,,LEV2",
    ",,,,,,,,,,Clock1,Clock2",
    ",,,,,,,,,R1,0,15.00",
    ",,,,,,,,,,",
});

const std::string kRoofDetails = Lines({",,,,Roof", ",,,,,Empty Record!"});
const std::string kRoofList = kListHeader;
const std::string kRoofTable = Lines({",,,,,,,Measurements"});

// Answers the options popup through its widgets.
std::function<int(QDialog &)> choose(bool perRecord, bool tables)
{
    // Widgets are found by object name. The per-record box is clicked only when its state differs,
    // so the dialog's initial state does not matter. TableLayout is clicked only for tables.
    return [perRecord, tables](QDialog &dlg) {
        auto *box = dlg.findChild<QAbstractButton *>(QStringLiteral("OneFilePerRecord"));
        if (box->isChecked() != perRecord) box->click();
        if (tables) dlg.findChild<QAbstractButton *>(QStringLiteral("TableLayout"))->click();
        dlg.findChild<QAbstractButton *>(QStringLiteral("OkButton"))->click();
        // Returns the result that OK set on the dialog, in place of what exec would return.
        return dlg.result();
    };
}

std::string documents() { return testsupport::TempHome() + "/Documents"; }

// The per-record files of a folder by record name, checking each file's name on the way.
std::map<std::string, std::string> filesByRecord(const std::string &folder, const std::string &stem)
{
    std::map<std::string, std::string> byRecord;
    // The capture is the record part of the name, between the survey stem and the six- and
    // four-digit stamp.
    const std::regex pattern("^" + stem + "_(.+)_[0-9]{6}_[0-9]{4}\\.csv$");
    const QDir dir(QString::fromStdString(folder));
    // Hidden files are listed too, so a temporary file left behind fails the name check.
    for (const QString &entry : dir.entryList(QDir::Files | QDir::Hidden)) {
        const std::string name = entry.toStdString();
        std::smatch m;
        EXPECT_TRUE(std::regex_match(name, m, pattern)) << name;
        // A file that does not match is reported by the check above and left out of the map.
        if (!m.empty()) byRecord[m[1]] = ReadFile(folder + "/" + name);
    }
    return byRecord;
}

class ReportCSV : public ::testing::Test {
protected:
    void SetUp() override { popups = reporttest::InstallPopups(); }
    void TearDown() override
    {
        platform::PLATFORM_SetPopupResponder(nullptr);
        // Without this, workers, startable workers and the before-record hook would carry into the
        // next test.
        reportcsv_seam::Reset();
    }
    std::shared_ptr<reporttest::Popups> popups;
};

} // namespace

TEST_F(ReportCSV, OneFileReportInBothLayouts)
{
    const Survey survey = smallSurvey();
    struct Case {
        bool tables;
        std::string expected;
    };
    const std::vector<Case> cases = {
        {false, kSurveyDetails + kShellDetails + kShellList + kFloorDetails + kFloorList +
                    kNozzleDetails + kNozzleList + kRoofDetails + kRoofList},
        {true, kSurveyDetails + kShellDetails + kShellList + kFloorDetails + kFloorTable +
                   kNozzleDetails + kNozzleTable + kRoofDetails + kRoofTable},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.tables ? "tables" : "list");
        // A fresh folder for each case, so each case's file list holds only its own report.
        OutFolder out;
        DialogHook hook(choose(false, c.tables));
        popups->answerFile(out.file("report.csv"));
        EXPECT_EQ(REPORTCSV_GenerateReport(&survey), 0);
        EXPECT_EQ(ReadFile(out.file("report.csv")), c.expected);
        EXPECT_EQ(out.files(), std::vector<std::string>{"report.csv"});
    }
    // The save dialog: in My Documents, offering the survey's name with the time, .csv only.
    ASSERT_EQ(popups->fileRequests.size(), 2u);
    const platform::FilePopupRequest &r = popups->fileRequests[0];
    EXPECT_EQ(r.title, "Export Survey to CSV File");
    EXPECT_EQ(r.defaultFolder, documents());
    EXPECT_EQ(r.filter, "*.csv");
    EXPECT_TRUE(r.save);
    // The default name is the survey file name without .svy, then the stamp.
    EXPECT_TRUE(std::regex_match(r.defaultFile, std::regex("^plant_[0-9]{6}_[0-9]{4}\\.csv$")))
        << r.defaultFile;
}

// List layout: survey details and the list, no record details; table layout: record details
// and the table (or the list for a Linear record).
TEST_F(ReportCSV, OneFilePerRecordInBothLayouts)
{
    const Survey survey = smallSurvey();
    struct Case {
        bool tables;
        std::map<std::string, std::string> expected;
    };
    const std::vector<Case> cases = {
        {false,
         {{"Shell", kSurveyDetails + kShellList},
          {"Floor", kSurveyDetails + kFloorList},
          {"Nozzle", kSurveyDetails + kNozzleList},
          {"Roof", kSurveyDetails + kRoofList}}},
        {true,
         {{"Shell", kSurveyDetails + kShellDetails + kShellList},
          {"Floor", kSurveyDetails + kFloorDetails + kFloorTable},
          {"Nozzle", kSurveyDetails + kNozzleDetails + kNozzleTable},
          {"Roof", kSurveyDetails + kRoofDetails + kRoofTable}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.tables ? "tables" : "list");
        OutFolder out;
        DialogHook hook(choose(true, c.tables));
        // Per-record reports ask for a folder, not a file; each record gets
        // plant_<record>_<stamp>.csv inside it.
        popups->answerFolder(out.path());
        EXPECT_EQ(REPORTCSV_GenerateReport(&survey), 0);
        EXPECT_EQ(filesByRecord(out.path(), "plant"), c.expected);
    }
    ASSERT_EQ(popups->count("folder"), 2);
    EXPECT_EQ(popups->seen[0].title, "Export Survey to CSV File");
    EXPECT_EQ(popups->seen[0].text, documents());  // the folder the dialog starts in
}

TEST_F(ReportCSV, SurveyWithoutRecordsIsRefusedBeforeAnyFileDialog)
{
    Survey survey = smallSurvey();
    // In both modes the report is refused with a single message popup and TSR_ERR_NO_RECORDS; no
    // file or folder dialog appears.
    survey.groups.clear();
    for (bool perRecord : {false, true}) {
        popups->seen.clear();
        DialogHook hook(choose(perRecord, false));
        EXPECT_EQ(REPORTCSV_GenerateReport(&survey), TSR_ERR_NO_RECORDS);
        ASSERT_EQ(popups->seen.size(), 1u);
        EXPECT_EQ(popups->seen[0].kind, "message");
        EXPECT_EQ(popups->seen[0].title, "Export Survey to CSV File");
        EXPECT_EQ(popups->seen[0].text, "There are no Records in the Survey.\rReport cancelled.");
    }
}

TEST_F(ReportCSV, CancelledDialogsWriteNothing)
{
    const Survey survey = smallSurvey();
    OutFolder out;
    {
        // Null survey: no popup at all.
        DialogHook hook(choose(false, false));
        EXPECT_EQ(REPORTCSV_GenerateReport(nullptr), 0);
        EXPECT_EQ(hook.runs, 0);
    }
    {
        // Rejecting the options dialog is the only cancel here that returns TSR_ERR_FAILED; the
        // cancelled file and folder dialogs below return 0.
        DialogHook hook([](QDialog &) { return int(QDialog::Rejected); });
        EXPECT_EQ(REPORTCSV_GenerateReport(&survey), TSR_ERR_FAILED);
    }
    {
        DialogHook hook(choose(false, false));
        EXPECT_EQ(REPORTCSV_GenerateReport(&survey), 0);  // no scripted answer: file dialog cancelled
    }
    {
        DialogHook hook(choose(true, false));
        EXPECT_EQ(REPORTCSV_GenerateReport(&survey), 0);  // folder dialog cancelled
    }
    // Only the third block reached a file dialog and only the fourth a folder dialog, and no
    // cancel showed a message.
    EXPECT_EQ(popups->count("file"), 1);
    EXPECT_EQ(popups->count("folder"), 1);
    EXPECT_EQ(popups->count("message"), 0);
    EXPECT_TRUE(out.files().empty());
    // Documents is the dialogs' default folder, so nothing may land there either.
    EXPECT_TRUE(QDir(QString::fromStdString(documents())).entryList(QDir::Files).isEmpty());
}

TEST_F(ReportCSV, ChosenExistingFileIsReplacedAndGetsTheCsvExtension)
{
    const Survey survey = smallSurvey();
    OutFolder out;
    const std::string expected = kSurveyDetails + kShellDetails + kShellList + kFloorDetails +
                                 kFloorList + kNozzleDetails + kNozzleList + kRoofDetails + kRoofList;
    // The older file holds other text and more lines, so any of it surviving would show in the
    // comparison below.
    ASSERT_TRUE(testsupport::WriteFile(out.file("old.csv"), "an older report\rwith more lines\r"));
    DialogHook hook(choose(false, false));
    popups->answerFile(out.file("old.csv"));
    EXPECT_EQ(REPORTCSV_GenerateReport(&survey), 0);
    EXPECT_EQ(ReadFile(out.file("old.csv")), expected);
    // Running it again gives the same file, not two reports in one.
    popups->answerFile(out.file("old.csv"));
    EXPECT_EQ(REPORTCSV_GenerateReport(&survey), 0);
    EXPECT_EQ(ReadFile(out.file("old.csv")), expected);
    // A name typed without the extension gets it.
    popups->answerFile(out.file("typed"));
    EXPECT_EQ(REPORTCSV_GenerateReport(&survey), 0);
    // The typed name gained .csv, and the earlier file is still there.
    EXPECT_EQ(out.files(), (std::vector<std::string>{"old.csv", "typed.csv"}));
}

TEST_F(ReportCSV, FileThatCannotBeOpenedOrWrittenIsReported)
{
    const Survey survey = smallSurvey();
    OutFolder out;
    DialogHook hook(choose(false, false));
    // The chosen folder does not exist, so opening fails and nothing is created.
    popups->answerFile(out.file("missing-folder/report.csv"));
    EXPECT_EQ(REPORTCSV_GenerateReport(&survey), TSR_ERR_FOPEN);
    EXPECT_TRUE(out.files().empty());
    // The message names the file; a full disk is tried for real in the full-disk tests.
    ASSERT_EQ(popups->count("message"), 1);
    EXPECT_EQ(popups->seen.back().title, "Export Survey to CSV File");
    EXPECT_NE(popups->seen.back().text.find(out.file("missing-folder/report.csv")), std::string::npos);
}

// Values holding a comma, a double quote, a CR or a LF are quoted; everything else is not.
TEST_F(ReportCSV, ValuesThatWouldShiftColumnsAreQuoted)
{
    struct Case {
        const char *name;
        const char *line;
    };
    // A text with a comma, a quote, a CR or an LF is wrapped in quotes, with inner quotes doubled.
    // CR and LF in a record name stay inside the quotes, while single quotes and semicolons need
    // none.
    const std::vector<Case> cases = {
        {"plain name", ",,,,plain name\r"},
        {"a,b", ",,,,\"a,b\"\r"},
        {"say \"hi\"", ",,,,\"say \"\"hi\"\"\"\r"},
        {"cr\rhere", ",,,,\"cr\rhere\"\r"},
        {"lf\nhere", ",,,,\"lf\nhere\"\r"},
        {"'single' ;semi", ",,,,'single' ;semi\r"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        OutFolder out;
        SurveyGroup g = record(c.name, 1, {});
        ASSERT_EQ(REPORTCSV_WriteRecordDetails(out.file("r.csv"), g), 0);
        EXPECT_EQ(ReadFile(out.file("r.csv")), std::string(c.line) + ",,,,,Empty Record!\r");
    }

    // Every kind of text value: survey details, user fields, point names, notes, axis labels.
    OutFolder out;
    Survey survey = smallSurvey();
    platform::copyText(survey.info.title, "Tank 4, north");
    // In survey notes CR and LF each print as a space, giving two spaces after the comma. The
    // comma and the quotes still force quoting.
    platform::copyText(survey.info.notes, "said \"fine\",\r\nthen left");
    SurveyGroup &floor = survey.groups[1];
    // axisLabel1 names the grid columns, so it shows both in the Dimensions text and in each
    // column heading, C,1 to C,3.
    platform::copyText(floor.axisLabel1, "C,");
    (*floor.mpoints)[0].name[0] = '"';
    platform::copyText((*floor.mpoints)[0].notes, "x,y");
    SurveyUserField uf{};
    platform::copyText(uf.name, "a,b");
    platform::copyText(uf.value, "1\"2");
    floor.userFields->push_back(uf);
    // Each block writer appends to the file at this path, so the four calls below build one file.
    const std::string path = out.file("q.csv");
    ASSERT_EQ(REPORTCSV_WriteSurveyDetails(path, survey), 0);
    ASSERT_EQ(REPORTCSV_WriteRecordDetails(path, floor), 0);
    ASSERT_EQ(REPORTCSV_WriteGridTable(path, floor), 0);
    ASSERT_EQ(REPORTCSV_WriteMeasurementList(path, floor), 0);
    const std::string text = ReadFile(path);
    for (const char *line : {
             "\r,Title,\"Tank 4, north\"\r",
             "\r,Notes,\"said \"\"fine\"\",  then left\"\r",
             "\r,,,,,Dimensions,\"2 x 3 (Row x C,) = 6 Total\"\r",
             "\r,,,,,\"a,b\",\"1\"\"2\"\r",
             "\r,,,,,,,,,\"C,1\",\"C,2\",\"C,3\"\r",
             "\r,,,,,,,,\"\"\"\",10.00,mm,13:05,SE,5920,12.50,8.00,PX-05,\"x,y\"\r",
         })
        EXPECT_NE(text.find(line), std::string::npos) << line;
}

// Every column of a list line in both units and every resolution, with the texts that must be
// quoted or cleaned, and the record's Max and Min taken from the same points.
TEST_F(ReportCSV, ListLinesShowEveryColumnInBothUnits)
{
    struct Case {
        const char *name;
        std::int32_t units, resolution, mode, valueType;
        std::uint16_t velocity;
        std::int32_t echoTime;
        double ref, min;
        const char *probe, *notes;
        std::uint32_t stamp;
        const char *line;
    };
    // Metric resolution 0 gives one decimal, and 1 and 2 give two; inch thickness shows three
    // decimals, and inch velocity, Ref. and Min. show four. Thickness is velocity × echo time / 2:
    // H is 5920 × 3390 ns / 2 = 10.03 mm, V is 10.1 and slow is 0.8. Modes 1 to 4 print SE, EE,
    // ME, AU, 0 prints --, and other modes print ?. A metric velocity is padded to four places, as
    // " 500".
    const std::vector<Case> cases = {
        {"L", 0, 0, 1, 1, 5920, 3378, 12.5, 8, "PX-05", "", k20240301_1305,
         ",,,,,,,,L,10.0,mm,13:05,SE,5920,12.50,8.00,PX-05,"},
        {"M", 0, 1, 1, 1, 5920, 3378, 12.5, 8, "PX-05", "", k20240301_1305,
         ",,,,,,,,M,10.00,mm,13:05,SE,5920,12.50,8.00,PX-05,"},
        {"H", 0, 2, 2, 1, 5920, 3390, 0, -1.5, "PX-05", "", k20240301_1306,
         ",,,,,,,,H,10.03,mm,13:06,EE,5920,0.00,-1.50,PX-05,"},
        {"I1", 1, 0, 3, 1, 2330, 4292, 0.5, 0.25, "D7", "", k20240301_1305,
         ",,,,,,,,I1,0.500,Inch,13:05,ME,0.2330,0.5000,0.2500,D7,"},
        {"I2", 1, 2, 4, 1, 2330, 4301, 0.5, 0.25, "D7", "", 0,
         ",,,,,,,,I2,0.501,Inch,,AU,0.2330,0.5000,0.2500,D7,"},
        {"far", 0, 0, 1, 1, 5920, 400000, 0, 0, "", "", k20240301_1305,
         ",,,,,,,,far,?,mm,13:05,SE,5920,0.00,0.00,,"},
        {"back", 0, 0, 1, 1, 5920, -100, 0, 0, "", "", k20240301_1305,
         ",,,,,,,,back,?,mm,13:05,SE,5920,0.00,0.00,,"},
        {"V", 0, 0, 9, 1, 6000, 3378, 0, 0, "a,b", "rust, \"deep\"", k20240301_1305,
         ",,,,,,,,V,10.1,mm,13:05,?,6000,0.00,0.00,\"a,b\",\"rust, \"\"deep\"\"\""},
        {"slow", 0, 0, 1, 1, 500, 3378, 0, 0, "", "tab\there", k20240301_1305,
         ",,,,,,,,slow,0.8,mm,13:05,SE, 500,0.00,0.00,,tab here"},
        {"", 0, 0, 0, 0, 5920, 0, 0, 0, "", "", k20240301_1305, ",,,,,,,,,--,mm,13:05,--,5920,0.00,0.00,,"},
        {"O", 7, 0, 1, 2, 5920, 0, 0, 0, "", "", k20240301_1305, ",,,,,,,,O,Obs,?,13:05,SE,5920,0.00,0.00,,"},
        {"N", 0, 0, 1, 3, 5920, 0, 0, 0, "", "", k20240301_1305, ",,,,,,,,N,NoR,mm,13:05,SE,5920,0.00,0.00,,"},
        {"Q", 0, 0, 1, 9, 5920, 0, 0, 0, "", "", k20240301_1305, ",,,,,,,,Q,?,mm,13:05,SE,5920,0.00,0.00,,"},
    };
    std::vector<SurveyMPoint> points;
    std::vector<std::string> lines = {",,,,,,,Measurements",
                                      ",,,,,,,,Name,Thickness,Units,Time,Mode,Velocity,Ref.,Min.,Probe,Comments"};
    for (const Case &c : cases) {
        SurveyMPoint p = point(c.name, c.valueType, c.echoTime);
        Measurement &m = p.measurement;
        m.units = c.units;
        m.resolution = c.resolution;
        m.mode = c.mode;
        m.velocity = c.velocity;
        m.refThickness = c.ref;
        m.minThickness = c.min;
        m.timeStamp = c.stamp;
        platform::copyText(m.probeCode, c.probe);
        platform::copyText(p.notes, c.notes);
        points.push_back(p);
        lines.push_back(c.line);
    }
    Survey survey = smallSurvey();
    // Only Shell remains, and its points are replaced by the cases.
    survey.groups.resize(1);
    SurveyGroup &g = survey.groups[0];
    g.mpoints = std::make_shared<std::vector<SurveyMPoint>>(points);

    OutFolder out;
    ASSERT_EQ(REPORTCSV_WriteMeasurementList(out.file("list.csv"), g), 0);
    const std::string list = ReadFile(out.file("list.csv"));
    std::string expected;
    for (const std::string &l : lines) expected += l + "\r";
    EXPECT_EQ(list, expected);

    // The report writes each record in one pass; its details (Max and Min of the Valid points:
    // 400000 ns is 1184 mm, -100 ns is -0.2 mm) read as the block writers' do.
    ASSERT_EQ(REPORTCSV_WriteReport(out.file("report.csv"), survey, false), 0);
    const std::string report = ReadFile(out.file("report.csv"));
    ASSERT_EQ(REPORTCSV_WriteSurveyDetails(out.file("blocks.csv"), survey), 0);
    ASSERT_EQ(REPORTCSV_WriteRecordDetails(out.file("blocks.csv"), g), 0);
    ASSERT_EQ(REPORTCSV_WriteMeasurementList(out.file("blocks.csv"), g), 0);
    // The one-pass report must equal the block writers' output byte for byte.
    EXPECT_EQ(report, ReadFile(out.file("blocks.csv")));
    EXPECT_NE(report.find("\r,,,,,Max Measurement,1184.00\r,,,,,Min Measurement,-0.20\r"), std::string::npos);
    EXPECT_NE(report.find(list), std::string::npos);
}

// A report larger than the writer's megabyte buffer reads the same as its blocks written one by
// one, in both layouts: one record larger than the buffer, and hundreds of records of every kind
// (formatted in runs by one thread or several) in their survey order, each with its own Max and
// Min.
TEST_F(ReportCSV, LargeReportIsWrittenWhole)
{
    Survey survey = smallSurvey();
    std::vector<SurveyMPoint> points;
    // 24000 points over a 40 × 30 grid: the indices wrap, so about twenty points share each cell
    // and the first keeps it. Every seventh point has a note that needs quoting.
    for (int i = 0; i < 24000; ++i) {
        points.push_back(point(("P" + std::to_string(i)).c_str(), 1 + i % 3, kTime10mm + i % 500, i % 40, i / 40 % 30));
        platform::copyText(points.back().notes, i % 7 ? "" : "seen, twice");
    }
    SurveyGroup big = record("Big", 2, points);
    big.dimension1 = 40;
    big.dimension2 = 30;
    // Inserted as the second record, so the oversized record sits among ordinary ones.
    survey.groups.insert(survey.groups.begin() + 1, big);
    const Survey small = smallSurvey();
    // 400 copies cycle through the four small records, renamed R0 to R399. Each has 0 to 96 extra
    // points (k % 97), and the extra points alternate between mm and inch by record.
    for (int k = 0; k < 400; ++k) {
        SurveyGroup g = small.groups[static_cast<std::size_t>(k % 4)];
        platform::copyText(g.name, ("R" + std::to_string(k)).c_str());
        std::vector<SurveyMPoint> more = *g.mpoints;
        for (int i = 0; i < k % 97; ++i) {
            more.push_back(point(("Q" + std::to_string(i)).c_str(), 1 + i % 4, kTime10mm + k * 3 + i, i % 3, i % 2, i % 2));
            more.back().measurement.units = k % 2;
        }
        g.mpoints = std::make_shared<std::vector<SurveyMPoint>>(std::move(more));
        survey.groups.push_back(g);
    }
    for (bool tables : {false, true}) {
        SCOPED_TRACE(tables ? "tables" : "list");
        OutFolder out;
        const std::string blocks = out.file("blocks.csv");
        ASSERT_EQ(REPORTCSV_WriteSurveyDetails(blocks, survey), 0);
        // The block choice mirrors the report's: in the table layout Grid 2D records get a grid
        // table, Multipoint records a multipoint table and other types a list; in the list layout
        // every record gets a list.
        for (const SurveyGroup &g : survey.groups) {
            ASSERT_EQ(REPORTCSV_WriteRecordDetails(blocks, g), 0);
            if (tables && g.recordType == 2)
                ASSERT_EQ(REPORTCSV_WriteGridTable(blocks, g), 0);
            else if (tables && g.recordType == 4)
                ASSERT_EQ(REPORTCSV_WriteMultipointTable(blocks, g), 0);
            else
                ASSERT_EQ(REPORTCSV_WriteMeasurementList(blocks, g), 0);
        }
        const std::string expected = ReadFile(blocks);
        if (!tables) {
            // Only the list layout is checked to pass 1 MiB (1 << 20 bytes).
            EXPECT_GT(expected.size(), 1u << 20);
        }
        // The calling thread alone, and worker threads whatever the processors of this machine.
        for (int workers : {1, 3, 8}) {
            SCOPED_TRACE(workers);
            reportcsv_seam::SetWorkers(workers);
            ASSERT_EQ(REPORTCSV_WriteReport(out.file("report.csv"), survey, tables), 0);
            // One worker means the calling thread formats alone, so no thread is started.
            EXPECT_EQ(reportcsv_seam::WorkersStarted(), workers > 1 ? workers : 0);
            // Compared with == so that a mismatch does not print megabytes of text.
            EXPECT_TRUE(ReadFile(out.file("report.csv")) == expected) << "the report differs from its blocks";
        }
    }
}

// A survey of `records` Linear records of `points` points each, named R0, R1, ...
Survey manyRecords(int records, int points)
{
    // Only the survey info of smallSurvey is kept.
    Survey survey = smallSurvey();
    survey.groups.clear();
    for (int r = 0; r < records; ++r) {
        std::vector<SurveyMPoint> ps;
        for (int i = 0; i < points; ++i) ps.push_back(point(("P" + std::to_string(i)).c_str(), 1, kTime10mm + i));
        survey.groups.push_back(record(("R" + std::to_string(r)).c_str(), 1, std::move(ps)));
    }
    return survey;
}

// The one-file report in every way its records may be formatted: by the calling thread, by
// workers, by fewer workers than asked for or none (the calling thread then formats them). A
// report is written whole in each; when one record cannot be formatted (out of memory), the
// earlier report stays as it was, nothing else is left in its folder and the user is told.
TEST_F(ReportCSV, EveryWayOfFormattingGivesTheWholeReportOrLeavesTheEarlierOne)
{
    const Survey survey = manyRecords(80, 250);  // several runs of records for the workers
    struct Case {
        int workers, startable;
        const char *failingRecord;  // nullptr: every record formats
        int started;
    };
    // With startable -1, every worker asked for starts, as the started counts show; with 0 none
    // start, and the calling thread formats every record. R79 is the last of the 80 records, so
    // that failure comes after all others were formatted.
    const Case cases[] = {
        {1, -1, nullptr, 0}, {4, -1, nullptr, 4}, {4, 2, nullptr, 2}, {4, 0, nullptr, 0},
        {1, -1, "R17", 0},   {4, -1, "R17", 4},   {4, 2, "R17", 2},   {4, 0, "R17", 0},
        {4, -1, "R79", 4},
    };
    OutFolder whole;
    reportcsv_seam::SetWorkers(1);
    // The reference report is formatted by the calling thread alone.
    ASSERT_EQ(REPORTCSV_WriteReport(whole.file("expected.csv"), survey, false), 0);
    const std::string expected = ReadFile(whole.file("expected.csv"));
    const std::string earlier = "an earlier report\r";
    for (const Case &c : cases) {
        SCOPED_TRACE(::testing::Message() << c.workers << " workers, " << c.startable << " can start, failing "
                                          << (c.failingRecord ? c.failingRecord : "none"));
        reportcsv_seam::SetWorkers(c.workers);
        reportcsv_seam::SetStartableWorkers(c.startable);
        const std::string failing = c.failingRecord ? c.failingRecord : "";
        // Runs before each record is formatted. Throwing std::bad_alloc for the chosen name makes
        // that record fail, and the report then returns TSR_ERR_FWRITE.
        reportcsv_seam::SetBeforeRecord([failing](const SurveyGroup &g) {
            if (g.name == failing) throw std::bad_alloc();
        });
        OutFolder out;
        const std::string path = out.file("report.csv");
        ASSERT_TRUE(testsupport::WriteFile(path, earlier));
        popups->seen.clear();
        DialogHook hook(choose(false, false));
        popups->answerFile(path);
        if (failing.empty()) {
            EXPECT_EQ(REPORTCSV_GenerateReport(&survey), 0);
            EXPECT_TRUE(ReadFile(path) == expected) << "the report differs from the one-thread report";
            EXPECT_EQ(popups->count("message"), 0);
        } else {
            EXPECT_EQ(REPORTCSV_GenerateReport(&survey), TSR_ERR_FWRITE);
            // The earlier file is left as it was, and the check at the end of the loop shows no
            // partial or temporary file beside it.
            EXPECT_EQ(ReadFile(path), earlier);
            ASSERT_EQ(popups->count("message"), 1);
            EXPECT_EQ(popups->seen.back().title, "Export Survey to CSV File");
            EXPECT_NE(popups->seen.back().text.find(path), std::string::npos) << popups->seen.back().text;
            EXPECT_NE(popups->seen.back().text.find("not enough memory"), std::string::npos);
        }
        EXPECT_EQ(reportcsv_seam::WorkersStarted(), c.started);
        EXPECT_EQ(out.files(), std::vector<std::string>{"report.csv"});
    }
}

// One file per record: the record that cannot be formatted gets no file and is named to the
// user; every other record's file is written.
TEST_F(ReportCSV, ARecordThatCannotBeFormattedIsNamedAndTheOthersWritten)
{
    const Survey survey = manyRecords(5, 3);
    reportcsv_seam::SetBeforeRecord([](const SurveyGroup &g) {
        if (std::string_view(g.name) == "R2") throw std::bad_alloc();
    });
    OutFolder out;
    DialogHook hook(choose(true, false));
    popups->answerFolder(out.path());
    // Returns TSR_ERR_FWRITE even though four files were written.
    EXPECT_EQ(REPORTCSV_GenerateReport(&survey), TSR_ERR_FWRITE);
    const auto files = filesByRecord(out.path(), "plant");
    std::vector<std::string> names;
    for (const auto &[name, text] : files) {
        names.push_back(name);
        // Each written file is complete down to its third point, P2.
        EXPECT_NE(text.find(",,,,,,,,P2,10.00,"), std::string::npos) << name;
    }
    EXPECT_EQ(names, (std::vector<std::string>{"R0", "R1", "R3", "R4"}));
    ASSERT_EQ(popups->count("message"), 1);
    // The message names the missing file's full path on a line ending in CR.
    EXPECT_TRUE(std::regex_search(popups->seen.back().text, std::regex("/plant_R2_[0-9]{6}_[0-9]{4}\\.csv\r")))
        << popups->seen.back().text;
    EXPECT_NE(popups->seen.back().text.find("not enough memory"), std::string::npos);
}

// A reading without a time stamp (0; every NERIT record point) has an empty Time, and a record
// without a creation time an empty Create Date: never a moment of 1900.
TEST_F(ReportCSV, UnknownTimesAreLeftEmpty)
{
    const std::pair<const char *, std::uint32_t> stamps[] = {{"A", 0u}, {"B", k20240301_1305}, {"C", 0u}};
    std::vector<SurveyMPoint> points;
    for (const auto &[name, stamp] : stamps) {
        points.push_back(point(name, 1, kTime10mm));
        points.back().measurement.timeStamp = stamp;
    }
    SurveyGroup g = record("Nerit", 1, points);
    // A creation time of 0 leaves Create Date empty.
    g.createTime = 0;
    OutFolder out;
    const std::string path = out.file("t.csv");
    ASSERT_EQ(REPORTCSV_WriteRecordDetails(path, g), 0);
    ASSERT_EQ(REPORTCSV_WriteMeasurementList(path, g), 0);
    const std::string text = ReadFile(path);
    for (const char *line : {
             "\r,,,,,Create Date,\r",
             "\r,,,,,,,,A,10.00,mm,,SE,5920,12.50,8.00,PX-05,\r",
             "\r,,,,,,,,B,10.00,mm,13:05,SE,5920,12.50,8.00,PX-05,\r",
             "\r,,,,,,,,C,10.00,mm,,SE,5920,12.50,8.00,PX-05,\r",
         })
        EXPECT_NE(text.find(line), std::string::npos) << line << "\n" << text;
}

// Each record's file is named by the record's whole name, filtered as a file name (separators
// go like any other punctuation), inside the chosen folder; a name that filters to nothing, or
// to a name this report used already (in any case of its letters), still gets a file of its own.
TEST_F(ReportCSV, RecordFilesKeepTheWholeNameInsideTheChosenFolder)
{
    struct Case {
        const char *name, *file;
    };
    // The expected names show what the filter keeps: separators and : ? * [ ] are removed, while -
    // and inner dots stay. Names that filter to nothing become Record plus the record's 1-based
    // position. A clash, compared without regard to case, adds _ and the position: AB (8th)
    // clashes with a/b's ab, and x (9th) with ../../x.
    const Case cases[] = {
        {"Tank:North\\Shell/Course?2*Pit[A]-Weld-01", "TankNorthShellCourse2PitA-Weld-01"},
        {"../../x", "x"},
        {"a/b", "ab"},
        {"..", "Record4"},
        {"", "Record5"},
        {"/etc/passwd", "etcpasswd"},
        {"ok\\..\\y", "ok..y"},
        {"AB", "AB_8"},  // "ab" is taken, and a memory stick would not tell the two apart
        {"x", "x_9"},
    };
    OutFolder parent;
    const std::string folder = parent.file("chosen");
    ASSERT_TRUE(QDir().mkpath(QString::fromStdString(folder)));
    Survey survey = smallSurvey();
    survey.groups.clear();
    for (std::size_t i = 0; i < std::size(cases); ++i)
        survey.groups.push_back(record(cases[i].name, 1, {point(("p" + std::to_string(i + 1)).c_str(), 1, kTime10mm)}));

    DialogHook hook(choose(true, false));
    popups->answerFolder(folder);
    EXPECT_EQ(REPORTCSV_GenerateReport(&survey), 0);

    // Nothing beside the chosen folder, and each record's file inside it.
    EXPECT_EQ(parent.files(), std::vector<std::string>{});
    EXPECT_EQ(QDir(QString::fromStdString(parent.path())).entryList(QDir::Dirs | QDir::NoDotAndDotDot),
              QStringList{"chosen"});
    const auto files = filesByRecord(folder, "plant");
    EXPECT_EQ(files.size(), std::size(cases));
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].name);
        ASSERT_TRUE(files.count(cases[i].file)) << cases[i].file;
        EXPECT_NE(files.at(cases[i].file).find(",,,,,,,,p" + std::to_string(i + 1) + ",10.00,"), std::string::npos);
    }

    std::string path;
    // The index is 1-based: 1 names the first record, matching the file the report wrote.
    ASSERT_EQ(REPORTCSV_MakeRecordFileName(survey, 1, folder, path), 0);
    EXPECT_EQ(path.rfind(folder + "/plant_TankNorthShellCourse2PitA-Weld-01_", 0), 0u) << path;
}

// Records whose names give the same file name get distinct files: nothing is overwritten.
TEST_F(ReportCSV, RecordsWithTheSameNameGetTheirOwnFiles)
{
    Survey survey = smallSurvey();
    survey.groups.clear();
    survey.groups.push_back(record("Tank", 1, {point("first", 1, kTime10mm)}));
    survey.groups.push_back(record("Tank", 1, {point("second", 1, kTime10mm)}));
    survey.groups.push_back(record("Tank_2", 1, {point("third", 1, kTime10mm)}));
    survey.groups.push_back(record("Tank?", 1, {point("fourth", 1, kTime10mm)}));

    OutFolder out;
    DialogHook hook(choose(true, false));
    popups->answerFolder(out.path());
    EXPECT_EQ(REPORTCSV_GenerateReport(&survey), 0);

    const auto files = filesByRecord(out.path(), "plant");
    // The second Tank takes Tank_2 (its position), so the real Tank_2 clashes and becomes
    // Tank_2_3. Tank? filters to the taken Tank and becomes Tank_4.
    const std::map<std::string, std::string> expectedPoint = {
        {"Tank", "first"}, {"Tank_2", "second"}, {"Tank_2_3", "third"}, {"Tank_4", "fourth"}};
    ASSERT_EQ(files.size(), expectedPoint.size());
    for (const auto &[name, pointName] : expectedPoint) {
        ASSERT_TRUE(files.count(name)) << name;
        EXPECT_NE(files.at(name).find(",,,,,,,," + pointName + ",10.00,"), std::string::npos) << name;
    }
    // The file name function agrees with the report.
    std::string path;
    ASSERT_EQ(REPORTCSV_MakeRecordFileName(survey, 3, out.path(), path), 0);
    EXPECT_TRUE(std::regex_match(path, std::regex(".*/plant_Tank_2_3_[0-9]{6}_[0-9]{4}\\.csv$"))) << path;
    // Index 5 is past the four records and 0 is before the first; an empty survey fails with
    // TSR_ERR_FAILED instead.
    EXPECT_EQ(REPORTCSV_MakeRecordFileName(survey, 5, out.path(), path), TSR_ERR_INVALID_ARG);
    EXPECT_EQ(REPORTCSV_MakeRecordFileName(survey, 0, out.path(), path), TSR_ERR_INVALID_ARG);
    survey.groups.clear();
    EXPECT_EQ(REPORTCSV_MakeRecordFileName(survey, 1, out.path(), path), TSR_ERR_FAILED);
}

TEST_F(ReportCSV, RecordsWithAWrongSizeAreSkipped)
{
    Survey survey = smallSurvey();
    // lSize 0 marks Floor as the wrong size, so the one-file report writes no block for it.
    survey.groups[1].lSize = 0;   // Floor
    survey.groups.resize(2);
    survey.groups.push_back(smallSurvey().groups[0]);
    std::string details = kSurveyDetails;
    // Three groups remain, and the count includes the skipped one: "Survey,4" (eight characters)
    // becomes "Survey,3".
    details.replace(details.find("Survey,4"), 8, "Survey,3");

    OutFolder one;
    {
        DialogHook hook(choose(false, true));
        popups->answerFile(one.file("r.csv"));
        EXPECT_EQ(REPORTCSV_GenerateReport(&survey), 0);
    }
    // Shell appears twice, the second time as the third record's copy.
    EXPECT_EQ(ReadFile(one.file("r.csv")),
              details + kShellDetails + kShellList + kShellDetails + kShellList);

    // One file per record: the skipped record's file holds the survey details alone.
    survey.groups[2].name[0] = 'X';
    OutFolder per;
    {
        DialogHook hook(choose(true, true));
        popups->answerFolder(per.path());
        EXPECT_EQ(REPORTCSV_GenerateReport(&survey), 0);
    }
    const auto files = filesByRecord(per.path(), "plant");
    ASSERT_EQ(files.size(), 3u);
    EXPECT_EQ(files.at("Floor"), details);
    EXPECT_EQ(files.at("Shell"), details + kShellDetails + kShellList);
}

// Values outside their tables, missing lists and odd dimensions give clear texts and whole
// lines, never a crash.
TEST_F(ReportCSV, BadRecordContentGivesClearText)
{
    OutFolder out;
    const std::string path = out.file("bad.csv");

    SurveyGroup g = record("Odd", 2, {point("P", 1, kTime10mm, 0, 0)});
    // Units 7, grid type 99 and gauge type -3 lie outside their tables and print ?. With no
    // columns, Dimensions reads 2 x 0 = 0, and a null user-field list counts 0.
    g.units = 7;
    g.gridType = 99;
    g.gaugeInfo.gaugeType = -3;
    g.dimension1 = 0;
    g.dimension2 = 2;
    g.userFields = nullptr;
    Measurement &m = (*g.mpoints)[0].measurement;
    m.units = 5;
    m.mode = 42;
    m.timeStamp = 0;
    ASSERT_EQ(REPORTCSV_WriteRecordDetails(path, g), 0);
    ASSERT_EQ(REPORTCSV_WriteGridTable(path, g), 0);
    ASSERT_EQ(REPORTCSV_WriteMeasurementList(path, g), 0);
    const std::string text = ReadFile(path);
    for (const char *line : {"\r,,,,,Gauge Type,?\r", "\r,,,,,Grid Type,?\r", "\r,,,,,Units,?\r",
                             "\r,,,,,Dimensions,2 x 0 (Row x Col) = 0 Total\r",
                             "\r,,,,,Number of UserFields,0\r",
                             // a table without columns still ends each line
                             "\r,,,,,,,,,\r,,,,,,,,R1,\r,,,,,,,,R2,\r",
                             ",?,,?,"})  // no time stamp: an empty Time
        EXPECT_NE(text.find(line), std::string::npos) << line;

    // Points outside the table have no cell; the first point of a cell wins wherever it lies.
    SurveyGroup t = record("Out", 2,
                           {point("left", 1, kTime15mm, -1, 0), point("in", 1, kTime10mm, 1, 0),
                            point("right", 1, kTime15mm, 2, 0), point("below", 1, kTime15mm, 0, 1),
                            point("first", 3, 0, 0, 0), point("second", 1, kTime15mm, 1, 0)});
    t.dimension1 = 2;
    t.dimension2 = 1;
    const std::string tablePath = out.file("table.csv");
    ASSERT_EQ(REPORTCSV_WriteGridTable(tablePath, t), 0);
    EXPECT_EQ(ReadFile(tablePath),
              Lines({",,,,,,,Measurements", ",,,,,,,,,C1,C2", ",,,,,,,,R1,NoR,10.00"}));

    // Huge dimensions do not overflow the dimensions text; no points means no table body.
    SurveyGroup h = record("Huge", 4, {});
    h.mpoints = nullptr;
    h.userFields = nullptr;
    // 2000000000³ = 8 × 10²⁷, far beyond 64 bits, and it is printed in full as 8 followed by 27
    // zeros.
    h.dimension1 = h.dimension2 = h.dimension3 = 2000000000;
    // An unknown record type with no points gives "Empty Record!", tables with only their heading,
    // and the bare list header.
    h.recordType = 99;
    const std::string hugePath = out.file("huge.csv");
    ASSERT_EQ(REPORTCSV_WriteRecordDetails(hugePath, h), 0);
    ASSERT_EQ(REPORTCSV_WriteMultipointTable(hugePath, h), 0);
    ASSERT_EQ(REPORTCSV_WriteGridTable(hugePath, h), 0);
    ASSERT_EQ(REPORTCSV_WriteMeasurementList(hugePath, h), 0);
    EXPECT_EQ(ReadFile(hugePath), Lines({",,,,Huge", ",,,,,Empty Record!", ",,,,,,,Measurements",
                                         ",,,,,,,Measurements"}) + kListHeader);
    // Back to Multipoint with one point, so the full details and Dimensions are written; an empty
    // axisLabel3 shows as Pnt.
    h.recordType = 4;
    h.mpoints = std::make_shared<std::vector<SurveyMPoint>>(1, point("P", 1, kTime10mm));
    ASSERT_EQ(REPORTCSV_WriteRecordDetails(out.file("huge2.csv"), h), 0);
    const std::string dims = ",,,,,Dimensions,2000000000 x 2000000000 x 2000000000 (Lev x Pos x Pnt) = 8" +
                             std::string(27, '0') + " Total\r";
    EXPECT_NE(ReadFile(out.file("huge2.csv")).find(dims), std::string::npos);
}

TEST_F(ReportCSV, DefaultFileSpecFollowsTheSurveyName)
{
    struct Case {
        const char *filename;
        const char *folder;
        const char *pattern;
    };
    // An empty folder leaves the bare name, and any other folder is joined with /. The first two
    // cases expect the bare filter instead of a name.
    const std::vector<Case> cases = {
        {"", "", "\\*\\.csv"},
        {"a.svy", "/docs", "\\*\\.csv"},
        {"ab.svy", "", "ab_[0-9]{6}_[0-9]{4}\\.csv"},
        {"plant.svy", "/docs", "/docs/plant_[0-9]{6}_[0-9]{4}\\.csv"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.filename);
        Survey survey;
        platform::copyText(survey.info.filename, c.filename);
        std::string fileSpec;
        // Stamps taken before and after the call allow for the minute changing in between; their
        // format is the same one the name's stamp shows.
        const std::string before = platform::CALTIME_FormatNow("%d%m%y_%H%M");
        EXPECT_EQ(REPORTCSV_MakeDefaultFileSpec(survey, c.folder, fileSpec), 0);
        const std::string after = platform::CALTIME_FormatNow("%d%m%y_%H%M");
        EXPECT_TRUE(std::regex_match(fileSpec, std::regex(c.pattern))) << fileSpec;
        if (fileSpec != "*.csv") {
            EXPECT_TRUE(fileSpec.find(before) != std::string::npos || fileSpec.find(after) != std::string::npos)
                << fileSpec;
        }
    }
}
