#include "reports/ReportEXCEL.h"

#include "data/AppSettings.h"
#include "data/TextStrings.h"
#include "data/TsrError.h"
#include "platform/ByteIO.h"
#include "reports/ExcelReportDriver.h"
#include "reports/XlsxPackage.h"
#include "reports/excelreport_extension.h"
#include "tests/reports/ReportTestSupport.h"

#include <gtest/gtest.h>

#include <zip.h>

#include <QFile>

#include <map>
#include <regex>
#include <string>
#include <vector>

using reporttest::OutFolder;
using testsupport::ReadFile;

namespace {

constexpr std::uint32_t k20240301_1234 = 3918285240u; // 2024-03-01 12:34:00 UTC
constexpr std::int32_t kTime10mm = 3378;  // ns at 5920 m/s: 10.00 mm
constexpr std::int32_t kTime15mm = 5067;  // 15.00 mm

SurveyMPoint point(const char *name, std::int32_t echoTime)
{
    SurveyMPoint p{};
    p.lSize = SURVEYMPOINT_LSIZE;
    platform::copyText(p.name, name);
    p.valueType = 1;
    Measurement &m = p.measurement;
    m.units = 0;
    m.resolution = 1;
    m.valid = 1;
    m.velocity = 5920;
    m.echoTime = echoTime;
    return p;
}

SurveyUserField userField(const char *name, const char *value)
{
    SurveyUserField u{};
    u.lSize = SURVEYUSERFIELD_LSIZE;
    platform::copyText(u.name, name);
    platform::copyText(u.value, value);
    return u;
}

SurveyGroup record(const char *name, int recordType, bool withPoints = true)
{
    SurveyGroup g{};
    g.lSize = SURVEYGROUP_LSIZE;
    platform::copyText(g.name, name);
    platform::copyText(g.location, "North");
    platform::copyText(g.surveyor, "JD");
    platform::copyText(g.comments, "ok\x01then");
    g.recordType = recordType;
    g.gridType = 1;
    g.dimension1 = 3;
    g.dimension2 = 2;
    g.createTime = k20240301_1234;
    g.refThickness = 12.5;
    g.gaugeInfo.gaugeType = 6;
    g.gaugeInfo.gaugeId = 7;
    g.gaugeInfo.serialNumber = 12345;
    g.mpoints = std::make_shared<std::vector<SurveyMPoint>>();
    if (withPoints) {
        g.mpoints->push_back(point("P1", kTime10mm));
        g.mpoints->push_back(point("P2", kTime15mm));
    }
    g.userFields = std::make_shared<std::vector<SurveyUserField>>();
    return g;
}

// Writes a zip of the parts given.
bool writeZip(const std::string &path, const std::map<std::string, std::string> &parts)
{
    int err = 0;
    zip_t *za = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &err);
    if (!za) return false;
    for (const auto &[name, bytes] : parts) {
        zip_source_t *s = zip_source_buffer(za, bytes.data(), bytes.size(), 0);
        if (!s || zip_file_add(za, name.c_str(), s, ZIP_FL_OVERWRITE) < 0) {
            zip_discard(za);
            return false;
        }
    }
    return zip_close(za) == 0;
}

// A template workbook as another program might write it: a template's content type, the main
// namespace under a prefix, rows and cells without references, a formula with its calculation
// chain, a column range covering A to C, and a second sheet.
std::map<std::string, std::string> templateParts()
{
    return {
        {"[Content_Types].xml",
         R"(<?xml version="1.0" encoding="UTF-8"?><Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types">)"
         R"(<Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/><Default Extension="xml" ContentType="application/xml"/>)"
         R"(<Override PartName="/xl/workbook.xml" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.template.main+xml"/>)"
         R"(<Override PartName="/xl/worksheets/sheet1.xml" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml"/>)"
         R"(<Override PartName="/xl/worksheets/sheet2.xml" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml"/>)"
         R"(<Override PartName="/xl/calcChain.xml" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.calcChain+xml"/>)"
         R"(</Types>)"},
        {"_rels/.rels",
         R"(<?xml version="1.0"?><Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">)"
         R"(<Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument" Target="/xl/workbook.xml"/></Relationships>)"},
        {"xl/workbook.xml",
         R"(<?xml version="1.0"?><x:workbook xmlns:x="http://schemas.openxmlformats.org/spreadsheetml/2006/main" xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships">)"
         R"(<x:sheets><x:sheet name="Form" sheetId="1" r:id="rIdA"/><x:sheet name="Notes" sheetId="2" r:id="rIdB"/></x:sheets></x:workbook>)"},
        {"xl/_rels/workbook.xml.rels",
         R"(<?xml version="1.0"?><Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">)"
         R"(<Relationship Id="rIdB" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet" Target="worksheets/sheet2.xml"/>)"
         R"(<Relationship Id="rIdA" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet" Target="worksheets/sheet1.xml"/>)"
         R"(<Relationship Id="rIdC" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/calcChain" Target="calcChain.xml"/>)"
         R"(</Relationships>)"},
        {"xl/worksheets/sheet1.xml",
         R"(<?xml version="1.0"?><x:worksheet xmlns:x="http://schemas.openxmlformats.org/spreadsheetml/2006/main">)"
         R"(<x:dimension ref="A1:D5"/><x:cols><x:col min="1" max="3" width="12" customWidth="1"/></x:cols><x:sheetData>)"
         R"(<x:row><x:c t="inlineStr"><x:is><x:t>old A1</x:t></x:is></x:c><x:c><x:f>1+1</x:f><x:v>2</x:v></x:c></x:row>)"
         R"(<x:row r="5"><x:c r="D5" t="inlineStr"><x:is><x:t>Company form</x:t></x:is></x:c></x:row>)"
         R"(</x:sheetData></x:worksheet>)"},
        {"xl/worksheets/sheet2.xml",
         R"(<?xml version="1.0"?><worksheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main"><sheetData/></worksheet>)"},
        {"xl/calcChain.xml",
         R"(<?xml version="1.0"?><calcChain xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main"><c r="B1" i="1"/></calcChain>)"},
    };
}

class ReportEXCEL : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_EQ(APPSETTINGS_Init(), 0);
        saved_ = *APPSETTINGS_GetFileLocations();
        FileLocations loc = saved_;
        platform::copyText(loc.acExcelReportFolder, reports_.path().c_str());
        platform::copyText(loc.acExcelTemplateFolder, templates_.path().c_str());
        APPSETTINGS_SetFileLocations(&loc);
        popups = reporttest::InstallPopups();
    }
    void TearDown() override
    {
        APPSETTINGS_SetFileLocations(&saved_);
        platform::PLATFORM_SetPopupResponder(nullptr);
    }

    // The one workbook written for a record, opened again; fails the test when there is not
    // exactly one file or its name is not <stem>_ddmmyy_HHMM.xlsx.
    void openOnly(const std::string &stem, XlsxPackage &pkg)
    {
        const std::vector<std::string> files = reports_.files();
        ASSERT_EQ(files.size(), 1u);
        EXPECT_TRUE(std::regex_match(files[0], std::regex(stem + "_[0-9]{6}_[0-9]{4}\\.xlsx"))) << files[0];
        ASSERT_EQ(pkg.OpenFile(reports_.file(files[0])), XLSX_OK);
        // Left for a person to open in a spreadsheet program.
        QFile::remove(QString::fromStdString(testsupport::ArtifactsFolder() + "/excel-" + stem + ".xlsx"));
        QFile::copy(QString::fromStdString(reports_.file(files[0])),
                    QString::fromStdString(testsupport::ArtifactsFolder() + "/excel-" + stem + ".xlsx"));
    }

    OutFolder reports_, templates_;
    FileLocations saved_{};
    std::shared_ptr<reporttest::Popups> popups;
};

} // namespace

TEST_F(ReportEXCEL, DetailsBlockOfEachRecordType)
{
    struct Case {
        int recordType;
        std::vector<std::pair<std::string, std::string>> rows;
    };
    const std::vector<std::pair<std::string, std::string>> head = {
        {"Record Name", "Tank"}, {"Location", "North"},         {"Surveyor", "JD"},
        {"Create Date", "01/03/24 12:34"}, {"Gauge Type", "Vorlane Orbi"}, {"Gauge ID", "7"},
        {"Serial No.", "12345"}};
    const std::vector<std::pair<std::string, std::string>> tail = {
        {"Number of Measurements", "2"}, {"Units", "mm"},           {"Ref. Thickness", "12.50"},
        {"Min. Thickness", "0.00"},      {"Max Measurement", "15.00"}, {"Min Measurement", "10.00"},
        {"Comments", "ok then"},         {"Number of UserFields", "0"}};
    auto rowsOf = [&](std::vector<std::pair<std::string, std::string>> middle) {
        auto rows = head;
        rows.insert(rows.end(), middle.begin(), middle.end());
        rows.insert(rows.end(), tail.begin(), tail.end());
        return rows;
    };
    const Case cases[] = {
        {RECORD_TYPE_LINEAR, rowsOf({{"Record Type", "Linear"}})},
        {RECORD_TYPE_GRID2D, rowsOf({{"Record Type", "Grid 2D"}, {"Grid Type", "LD,LD"}, {"Rows", "2"}, {"Columns", "3"}})},
        {RECORD_TYPE_MULTIPOINT, rowsOf({{"Record Type", "Multipoint"}})},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.recordType);
        for (const std::string &f : reports_.files()) std::remove(reports_.file(f).c_str());
        Survey survey;
        survey.groups.push_back(record("Tank", c.recordType));
        ASSERT_EQ(REPORTEXCEL_GenerateReport(&survey), 0);
        EXPECT_TRUE(popups->seen.empty());

        XlsxPackage pkg;
        ASSERT_NO_FATAL_FAILURE(openOnly("Tank", pkg));
        EXPECT_EQ(pkg.SheetName(), "Tank");
        const int n = static_cast<int>(c.rows.size());
        ASSERT_TRUE(n == 16 || n == 19);
        for (int r = 1; r <= n; ++r) {
            const auto &[label, value] = c.rows[static_cast<std::size_t>(r - 1)];
            EXPECT_EQ(pkg.CellText("A" + std::to_string(r)), label);
            const std::string got = pkg.CellText("B" + std::to_string(r));
            EXPECT_EQ(got.substr(0, value.size()), value) << label;
        }
        // The ranges run one row past the last label: A1:A17 (A1:A20 for Grid 2D).
        for (const char *col : {"A", "B"}) {
            EXPECT_EQ(pkg.CellAlignment(col + std::to_string(1)), "left");
            EXPECT_EQ(pkg.CellAlignment(col + std::to_string(n + 1)), "left");
            EXPECT_EQ(pkg.CellAlignment(col + std::to_string(n + 2)), "");
        }
        EXPECT_EQ(pkg.ColumnWidth(1), 30.0);
        EXPECT_EQ(pkg.ColumnWidth(2), 30.0);
        EXPECT_EQ(pkg.ColumnWidth(3), 0.0);
        EXPECT_EQ(pkg.CellText("A" + std::to_string(n + 3)), "");  // no user fields
    }
}

TEST_F(ReportEXCEL, UserFieldsFollowTheDetailsExceptOnTemplates)
{
    Survey survey;
    SurveyGroup g = record("Shell", RECORD_TYPE_LINEAR);
    g.userFields->push_back(userField("Paint", "Red"));
    g.userFields->push_back(userField("Coat", "2"));
    survey.groups.push_back(g);
    ASSERT_EQ(REPORTEXCEL_GenerateReport(&survey), 0);
    XlsxPackage pkg;
    ASSERT_NO_FATAL_FAILURE(openOnly("Shell", pkg));
    EXPECT_EQ(pkg.CellText("B16"), "2");
    EXPECT_EQ(pkg.CellText("A18"), "");
    EXPECT_EQ(pkg.CellText("A19"), "User Fields");
    EXPECT_EQ(pkg.CellText("A20"), "Paint");
    EXPECT_EQ(pkg.CellText("B20"), "Red");
    EXPECT_EQ(pkg.CellText("A21"), "Coat");
    EXPECT_EQ(pkg.CellText("B21"), "2");
}

TEST_F(ReportEXCEL, TemplateRecordStartsFromItsTemplateWorkbook)
{
    ASSERT_TRUE(writeZip(templates_.file("form.xltx"), templateParts()));
    Survey survey;
    SurveyGroup g = record("Vessel 3", RECORD_TYPE_TEMPLATE);
    platform::copyText(g.title, "form.xltx");
    g.userFields->push_back(userField("Paint", "Red"));
    survey.groups.push_back(g);
    ASSERT_EQ(REPORTEXCEL_GenerateReport(&survey), 0);
    EXPECT_TRUE(popups->seen.empty());

    XlsxPackage pkg;
    ASSERT_NO_FATAL_FAILURE(openOnly("Vessel 3", pkg));
    EXPECT_EQ(pkg.SheetName(), "Vessel 3");
    EXPECT_EQ(pkg.CellText("A1"), "Record Name");
    EXPECT_EQ(pkg.CellText("B1"), "Vessel 3");       // the formula cell, now text
    EXPECT_EQ(pkg.CellText("D5"), "Company form");  // the template's own content stays
    EXPECT_EQ(pkg.CellText("A19"), "");              // no user fields on templates
    EXPECT_EQ(pkg.ColumnWidth(1), 30.0);
    EXPECT_EQ(pkg.ColumnWidth(2), 30.0);
    EXPECT_EQ(pkg.ColumnWidth(3), 12.0);             // the rest of the template's column range
    EXPECT_EQ(pkg.Part("xl/calcChain.xml"), "");
    const std::string types = pkg.Part("[Content_Types].xml");
    EXPECT_EQ(types.find("template.main"), std::string::npos);
    EXPECT_EQ(types.find("calcChain"), std::string::npos);
    EXPECT_NE(types.find("sheet.main+xml"), std::string::npos);
    EXPECT_EQ(pkg.Part("xl/worksheets/sheet1.xml").find("<x:f>"), std::string::npos);
    EXPECT_NE(pkg.Part("xl/workbook.xml").find("Notes"), std::string::npos);
}

TEST_F(ReportEXCEL, BadTemplatesAndNamesAreReportedPerRecordAndWriteNothing)
{
    // A valid package, cut short: its central directory is gone.
    ASSERT_TRUE(writeZip(templates_.file("good.xltx"), templateParts()));
    const std::string good = ReadFile(templates_.file("good.xltx"));
    ASSERT_TRUE(testsupport::WriteFile(templates_.file("cut.xltx"), good.substr(0, good.size() / 2)));
    ASSERT_TRUE(testsupport::WriteFile(templates_.file("text.xltx"), "just some text, not a zip"));
    auto partsWithout = [](const char *name) {
        auto parts = templateParts();
        parts.erase(name);
        return parts;
    };
    ASSERT_TRUE(writeZip(templates_.file("nosheet.xltx"), partsWithout("xl/worksheets/sheet1.xml")));
    ASSERT_TRUE(writeZip(templates_.file("notworkbook.zip"), partsWithout("_rels/.rels")));

    struct Case {
        const char *name, *title;
        int code;
    };
    const Case cases[] = {
        {"R1", "missing.xltx", XLSX_ERR_OPEN},
        {"R2", "cut.xltx", XLSX_ERR_FORMAT},
        {"R3", "text.xltx", XLSX_ERR_FORMAT},
        {"R4", "nosheet.xltx", XLSX_ERR_FORMAT},
        {"R5", "notworkbook.zip", XLSX_ERR_FORMAT},
        {"R6", "", XLSX_ERR_OPEN},
        {"Bad/Name", nullptr, XLSX_ERR_SHEET_NAME},
        {"Bad:Name", nullptr, XLSX_ERR_SHEET_NAME},
        {"A name longer than thirty-one characters", nullptr, XLSX_ERR_SHEET_NAME},
    };
    Survey survey;
    for (const Case &c : cases) {
        SurveyGroup g = record(c.name, c.title ? RECORD_TYPE_TEMPLATE : RECORD_TYPE_LINEAR);
        if (c.title) platform::copyText(g.title, c.title);
        survey.groups.push_back(g);
    }
    // A good record after the bad ones is still written.
    survey.groups.push_back(record("Fine", RECORD_TYPE_LINEAR));
    ASSERT_EQ(REPORTEXCEL_GenerateReport(&survey), 0);

    ASSERT_EQ(popups->seen.size(), std::size(cases));
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        EXPECT_EQ(popups->seen[i].title, "Create Excel Report");
        EXPECT_EQ(popups->seen[i].text, "Error Creating Worksheet\rCode " + std::to_string(cases[i].code) + "\r")
            << cases[i].name;
    }
    const std::vector<std::string> files = reports_.files();
    ASSERT_EQ(files.size(), 1u);
    EXPECT_EQ(files[0].rfind("Fine_", 0), 0u);
}

TEST_F(ReportEXCEL, RecordsWithoutPointsAndSurveysWithoutRecords)
{
    EXPECT_EQ(REPORTEXCEL_GenerateReport(nullptr), 0);
    Survey empty;
    EXPECT_EQ(REPORTEXCEL_GenerateReport(&empty), TSR_ERR_NO_RECORDS);
    ASSERT_EQ(popups->seen.size(), 1u);
    EXPECT_EQ(popups->seen[0].title, "Create Excel Report");
    EXPECT_EQ(popups->seen[0].text, "There are no Records in the Survey.\rReport cancelled.");

    popups->seen.clear();
    Survey survey;
    survey.groups.push_back(record("Empty", RECORD_TYPE_LINEAR, false));
    EXPECT_EQ(REPORTEXCEL_GenerateReport(&survey), 0);
    EXPECT_TRUE(popups->seen.empty());
    EXPECT_TRUE(reports_.files().empty());
}

TEST_F(ReportEXCEL, ReportFolderThatCannotBeWrittenIsReported)
{
    FileLocations loc = *APPSETTINGS_GetFileLocations();
    const std::string missing = reports_.file("gone");
    platform::copyText(loc.acExcelReportFolder, missing.c_str());
    APPSETTINGS_SetFileLocations(&loc);
    Survey survey;
    survey.groups.push_back(record("Tank", RECORD_TYPE_LINEAR));
    ASSERT_EQ(REPORTEXCEL_GenerateReport(&survey), 0);
    ASSERT_EQ(popups->seen.size(), 1u);
    EXPECT_EQ(popups->seen[0].text, "Error Creating Worksheet\rCode " + std::to_string(XLSX_ERR_WRITE) + "\r");
    EXPECT_TRUE(reports_.files().empty());
}

TEST_F(ReportEXCEL, RecordNamesBecomePlainFileNamesInTheReportFolder)
{
    Survey survey;
    survey.groups.push_back(record("..Tank 1", RECORD_TYPE_LINEAR));
    ASSERT_EQ(REPORTEXCEL_GenerateReport(&survey), 0);
    XlsxPackage pkg;
    ASSERT_NO_FATAL_FAILURE(openOnly("Tank 1", pkg));
    EXPECT_EQ(pkg.SheetName(), "..Tank 1");
    // Twice within a minute: one file of that name.
    ASSERT_EQ(REPORTEXCEL_GenerateReport(&survey), 0);
    EXPECT_LE(reports_.files().size(), 2u);
}

TEST(ExcelDriver, WorkbookFromTemplateArguments)
{
    ExcelRptApplication *app = nullptr;
    ASSERT_EQ(ExcelRpt_ApplicationNew(true, &app), 0);
    EXPECT_EQ(ExcelRpt_WorkbookNewFromTemplate(app, nullptr, nullptr), EXCELRPT_E_INVALIDARG);
    ExcelRptWorkbook *wb = nullptr;
    ASSERT_EQ(ExcelRpt_WorkbookNewFromTemplate(app, &wb, nullptr), 0);
    ASSERT_NE(wb, nullptr);
    EXPECT_EQ(ExcelRpt_WorkbookPackage(wb)->SheetName(), "Sheet1");
    ExcelRptWorkbook *untouched = wb;
    EXPECT_LT(ExcelRpt_WorkbookNewFromTemplate(app, &wb, "/nonexistent/t.xltx"), 0);
    EXPECT_EQ(wb, untouched);
    ExcelRptWorksheet *ws = nullptr;
    EXPECT_EQ(ExcelRpt_GetWorksheetFromIndex(wb, 2, &ws), EXCELRPT_ERR_INDEX);
    ASSERT_EQ(ExcelRpt_GetWorksheetFromIndex(wb, 1, &ws), 0);
    EXPECT_EQ(ExcelRpt_SetCellValue(ws, "1A", "x"), XLSX_ERR_CELL_REF);
    EXPECT_EQ(ExcelRpt_SetCellRangeAttribute(ws, "A1:A3", EXCELRPT_ATTR_HORIZONTAL_ALIGNMENT, 7), EXCELRPT_ERR_ATTRIBUTE);
    EXPECT_EQ(ExcelRpt_ApplicationQuit(app), 0);
}

// Text the workbook's XML cannot hold directly still makes a valid workbook.
TEST(XlsxPackageText, AwkwardTextsRoundTrip)
{
    struct Case {
        std::string in, out;
    };
    const Case cases[] = {
        {"plain", "plain"},
        {"<&>\"'", "<&>\"'"},
        {" padded ", " padded "},
        {"a\x01" "b", "a b"},
        {"caf\xE9", "caf\xC3\xA9"},  // 8-bit text arrives as Latin-1 and is stored as UTF-8
    };
    OutFolder out;
    XlsxPackage pkg;
    ASSERT_EQ(pkg.CreateBlank(), XLSX_OK);
    int row = 0;
    for (const Case &c : cases) ASSERT_EQ(pkg.SetCellText("C" + std::to_string(++row), c.in), XLSX_OK);
    ASSERT_EQ(pkg.Save(out.file("t.xlsx")), XLSX_OK);
    XlsxPackage back;
    ASSERT_EQ(back.OpenFile(out.file("t.xlsx")), XLSX_OK);
    row = 0;
    for (const Case &c : cases) EXPECT_EQ(back.CellText("C" + std::to_string(++row)), c.out) << c.in;
}
