/*
 * Checks that the report generator writes one .xlsx workbook per survey record into the configured
 * report folder, starting either from a blank workbook or from a template, by opening each written
 * package again with XlsxPackage. Helpers build records with two measurement points, write
 * hand-made template packages with libzip, and use pugixml to pull single formula cells or defined
 * names out of part XML. The fixture points the report and template folders at temporary folders
 * and installs a popup recorder in SetUp, then restores the saved locations in TearDown, so each
 * test sees only its own files and messages. The later tests call the lower layers directly: the
 * driver's argument checks, text round trips through a package, the formula rewriting functions,
 * and shared formulas whose leading cell is overwritten.
 */
#include "reports/ReportEXCEL.h"

#include "data/AppSettings.h"
#include "data/TextStrings.h"
#include "data/TsrError.h"
#include "platform/ByteIO.h"
#include "reports/ExcelReportDriver.h"
#include "reports/XlsxFormula.h"
#include "reports/XlsxPackage.h"
#include "reports/excelreport_extension.h"
#include "tests/reports/ReportTestSupport.h"

#include <gtest/gtest.h>

#include <zip.h>

#include <QDir>
#include <QFile>

#include <pugixml.hpp>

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

// Builds a valid point at velocity 5920 whose echo time alone sets its thickness. The expected
// reports show half of velocity times time: 5920 m/s × 3378 ns ≈ 20.0 mm, shown as 10.00, and ×
// 5067 ns ≈ 30.0 mm, shown as 15.00.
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

// Builds a record with the fixed details that DetailsBlockOfEachRecordType expects row by row.
// Both shared vectors are always allocated, even when withPoints is false, so tests can push user
// fields straight into them.
SurveyGroup record(const char *name, int recordType, bool withPoints = true)
{
    SurveyGroup g{};
    g.lSize = SURVEYGROUP_LSIZE;
    platform::copyText(g.name, name);
    platform::copyText(g.location, "North");
    platform::copyText(g.surveyor, "JD");
    // The control byte in the comment is expected to come out as a space: the details block reads
    // "ok then".
    platform::copyText(g.comments, "ok\x01then");
    g.recordType = recordType;
    g.gridType = 1;
    // dimension1 appears as "Columns 3" and dimension2 as "Rows 2" in the Grid 2D block.
    g.dimension1 = 3;
    g.dimension2 = 2;
    g.createTime = k20240301_1234;
    // Shown with two decimals as "12.50".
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

// Backslash-escapes every regex metacharacter so that a literal name or path can sit inside a
// pattern, e.g. "a.b(1)" becomes "a\.b\(1\)"; "$&" in the replacement stands for the whole match.
std::string regexQuote(const std::string &text)
{
    return std::regex_replace(text, std::regex(R"([.^$|()\[\]{}*+?\\])"), R"(\$&)");
}

// Writes a zip of the parts given.
bool writeZip(const std::string &path, const std::map<std::string, std::string> &parts)
{
    int err = 0;
    // ZIP_TRUNCATE replaces any file already at the path rather than adding to it.
    zip_t *za = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &err);
    if (!za) return false;
    // The std::map iterates by name, so the entries are written in sorted order whatever order the
    // literal gives.
    for (const auto &[name, bytes] : parts) {
        // With freep 0 the source does not take ownership of the bytes, and libzip reads them only
        // at zip_close, so the caller's map must outlive this whole call, as the const reference
        // guarantees here.
        zip_source_t *s = zip_source_buffer(za, bytes.data(), bytes.size(), 0);
        if (!s || zip_file_add(za, name.c_str(), s, ZIP_FL_OVERWRITE) < 0) {
            // Drops the half-built archive without writing anything to disk.
            zip_discard(za);
            return false;
        }
    }
    // Any write error shows up only here, because the data is written when the archive is closed.
    return zip_close(za) == 0;
}

// A template workbook as another program might write it: a template's content type, the main
// namespace under a prefix, rows and cells without references, a formula with its calculation
// chain, a column range covering A to C, and a second sheet.
std::map<std::string, std::string> templateParts()
{
    // The relationships list rIdB before rIdA, so finding the sheet named Form depends on
    // workbook.xml and not on relationship order. The root relationship uses an absolute target,
    // and the first row's cells have no r attribute, which places them at A1 and B1 by position;
    // B1 is the formula cell that the calc chain lists. Column range 1–3 at width 12 lets tests
    // check that columns 1 and 2 are widened while column 3 keeps 12.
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

// A template whose first sheet ("Form") is named elsewhere: a print area and a named cell on it,
// a formula on it naming it, formulas on a second sheet reading it (one through the name), a
// shared formula whose leading cell (B16) is one the report writes, and a third sheet that reads
// nothing of it. The cached results are those of the template as it was saved: "Points: 0".
std::map<std::string, std::string> linkedTemplateParts()
{
    // B9 (PointCount) is where a template record's "Number of Measurements" lands, and B16 is its
    // "Number of UserFields". The shared formula caches 1*10+16 = 26 in B16, and as shifted copies
    // 2*10+16 = 36 in C16 and 46 in D16. calcPr is present so tests can check for a full
    // recalculation flag on it.
    const std::string main = R"(xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main")";
    const std::string sheetType = "application/vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml";
    // Wraps the given rows in a worksheet with the default main namespace; it captures main by
    // reference and is used only inside this function.
    auto sheet = [&](const std::string &rows) {
        return R"(<?xml version="1.0" encoding="UTF-8"?><worksheet )" + main + "><sheetData>" + rows +
               "</sheetData></worksheet>";
    };
    return {
        {"[Content_Types].xml",
         R"(<?xml version="1.0" encoding="UTF-8"?><Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types">)"
         R"(<Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/><Default Extension="xml" ContentType="application/xml"/>)"
         R"(<Override PartName="/xl/workbook.xml" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.template.main+xml"/>)"
         R"(<Override PartName="/xl/worksheets/sheet1.xml" ContentType=")" + sheetType + R"("/>)"
         R"(<Override PartName="/xl/worksheets/sheet2.xml" ContentType=")" + sheetType + R"("/>)"
         R"(<Override PartName="/xl/worksheets/sheet3.xml" ContentType=")" + sheetType + R"("/>)"
         R"(<Override PartName="/xl/calcChain.xml" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.calcChain+xml"/>)"
         R"(</Types>)"},
        {"_rels/.rels",
         R"(<?xml version="1.0"?><Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">)"
         R"(<Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument" Target="xl/workbook.xml"/></Relationships>)"},
        {"xl/workbook.xml",
         R"(<?xml version="1.0" encoding="UTF-8"?><workbook )" + main +
             R"( xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships">)"
             R"(<sheets><sheet name="Form" sheetId="1" r:id="rId1"/><sheet name="Summary" sheetId="2" r:id="rId2"/>)"
             R"(<sheet name="Notes" sheetId="3" r:id="rId3"/></sheets>)"
             R"(<definedNames><definedName name="_xlnm.Print_Area" localSheetId="0">Form!$A$1:$D$20</definedName>)"
             R"(<definedName name="PointCount">Form!$B$9</definedName><definedName name="NoteCell">Notes!$A$2</definedName>)"
             R"(</definedNames><calcPr calcId="191029"/></workbook>)"},
        {"xl/_rels/workbook.xml.rels",
         R"(<?xml version="1.0"?><Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">)"
         R"(<Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet" Target="worksheets/sheet1.xml"/>)"
         R"(<Relationship Id="rId2" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet" Target="worksheets/sheet2.xml"/>)"
         R"(<Relationship Id="rId3" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet" Target="worksheets/sheet3.xml"/>)"
         R"(<Relationship Id="rId4" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/calcChain" Target="calcChain.xml"/>)"
         R"(</Relationships>)"},
        {"xl/worksheets/sheet1.xml",
         sheet(R"(<row r="1"><c r="D1" t="str"><f>"Points: "&amp;PointCount</f><v>Points: 0</v></c>)"
               R"(<c r="F1" t="inlineStr"><is><t>Outside the print area</t></is></c></row>)"
               R"(<row r="3"><c r="D3" t="str"><f>"Sheet of "&amp;Form!B1</f><v>Sheet of </v></c></row>)"
               R"(<row r="16"><c r="B16"><f t="shared" ref="B16:D16" si="0">COLUMN(A16)*10+ROW(A16)</f><v>26</v></c>)"
               R"(<c r="C16"><f t="shared" si="0"/><v>36</v></c><c r="D16"><f t="shared" si="0"/><v>46</v></c></row>)")},
        {"xl/worksheets/sheet2.xml",
         sheet(R"(<row r="1"><c r="A1" t="str"><f>"Points: "&amp;Form!B9</f><v>Points: 0</v></c></row>)"
               R"(<row r="2"><c r="A2" t="str"><f>'Form'!B1</f><v></v></c></row>)"
               R"(<row r="3"><c r="A3" t="str"><f>"Named: "&amp;PointCount</f><v>Named: 0</v></c></row>)")},
        {"xl/worksheets/sheet3.xml",
         sheet(R"(<row r="1"><c r="A1"><f>2*3</f><v>6</v></c></row>)"
               R"(<row r="2"><c r="A2" t="inlineStr"><is><t>note</t></is></c></row>)")},
        {"xl/calcChain.xml",
         R"(<?xml version="1.0"?><calcChain )" + main + R"(><c r="D1" i="1"/><c r="A1" i="2"/></calcChain>)"},
    };
}

// The formula of a cell and whether it still has a cached result.
struct FormulaCell {
    // Values of the cell's <f> child; each is empty when the element or attribute is missing.
    std::string formula, t, si, ref;
    // True when the cell has a <v> child at all, even an empty one such as Summary!A2's <v></v>.
    bool cached = false;
    // False when no cell with the reference exists; the other fields then stay empty.
    bool found = false;
};
// Finds a cell by its r attribute and reports its formula text, the t, si and ref attributes, and
// whether a cached value is present.
FormulaCell formulaCell(const std::string &sheetXml, const std::string &ref)
{
    pugi::xml_document doc;
    doc.load_string(sheetXml.c_str());
    FormulaCell out;
    // local-name() matches both prefixed (x:c) and default-namespace cells. The reference is
    // spliced into the XPath unquoted, so callers pass plain references like "C16".
    const pugi::xml_node c = doc.select_node(("//*[local-name()='c'][@r='" + ref + "']").c_str()).node();
    if (!c) return out;
    out.found = true;
    const pugi::xml_node f = c.child("f");
    // A missing <f> is a null node in pugixml, whose text and attributes read as empty strings, so
    // formula-free cells give "".
    out.formula = f.text().get();
    out.t = f.attribute("t").value();
    out.si = f.attribute("si").value();
    out.ref = f.attribute("ref").value();
    out.cached = static_cast<bool>(c.child("v"));
    return out;
}

// Returns the text of the defined name with that name attribute, or "" when the workbook has none.
std::string definedName(const std::string &workbookXml, const std::string &name)
{
    pugi::xml_document doc;
    doc.load_string(workbookXml.c_str());
    return doc.select_node(("//*[local-name()='definedName'][@name='" + name + "']").c_str()).node().text().get();
}

// Each test gets fresh report and template folders and a popup recorder. TearDown puts the
// application's file locations back as they were before SetUp.
class ReportEXCEL : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_EQ(APPSETTINGS_Init(), 0);
        // Copied before any change so that TearDown can restore the locations the other tests
        // expect.
        saved_ = *APPSETTINGS_GetFileLocations();
        FileLocations loc = saved_;
        platform::copyText(loc.acExcelReportFolder, reports_.path().c_str());
        platform::copyText(loc.acExcelTemplateFolder, templates_.path().c_str());
        APPSETTINGS_SetFileLocations(&loc);
        // Popups raised during a test are collected in popups->seen with their title and text, so
        // tests compare messages instead of showing them.
        popups = reporttest::InstallPopups();
    }
    void TearDown() override
    {
        APPSETTINGS_SetFileLocations(&saved_);
        // Clears the platform's popup responder before the recorder held by this fixture goes
        // away.
        platform::PLATFORM_SetPopupResponder(nullptr);
    }

    // The one workbook written for a record, opened again; fails the test when there is not
    // exactly one file or its name is not <stem>_ddmmyy_HHMM.xlsx.
    void openOnly(const std::string &stem, XlsxPackage &pkg)
    {
        // ASSERT_* inside a void helper returns only from the helper, which is why callers wrap it
        // in ASSERT_NO_FATAL_FAILURE. The stem is not regex-quoted, so it must hold no
        // metacharacters; "Tank", "Shell", "Vessel 3" and "Tank 1" all qualify.
        const std::vector<std::string> files = reports_.files();
        ASSERT_EQ(files.size(), 1u);
        EXPECT_TRUE(std::regex_match(files[0], std::regex(stem + "_[0-9]{6}_[0-9]{4}\\.xlsx"))) << files[0];
        ASSERT_EQ(pkg.OpenFile(reports_.file(files[0])), XLSX_OK);
        // Left for a person to open in a spreadsheet program.
        QFile::remove(QString::fromStdString(testsupport::ArtifactsFolder() + "/excel-" + stem + ".xlsx"));
        QFile::copy(QString::fromStdString(reports_.file(files[0])),
                    QString::fromStdString(testsupport::ArtifactsFolder() + "/excel-" + stem + ".xlsx"));
    }

    // The workbook written for a record whose file name starts with `part` (then the time).
    std::string fileFor(const std::string &part) const
    {
        // The pattern must match the whole name, so "Tank" finds Tank_010324_1234.xlsx but not
        // Tank_2_010324_1234.xlsx, because six digits must follow "Tank_". Returns the full path
        // of the first match, or "" when none matches.
        for (const std::string &f : reports_.files())
            if (std::regex_match(f, std::regex(regexQuote(part) + "_[0-9]{6}_[0-9]{4}\\.xlsx")))
                return reports_.file(f);
        return {};
    }
    // Keeps the report's workbooks for a person to open in a spreadsheet program.
    void keepForLooking(const std::string &folderName) const
    {
        const QString dest = QString::fromStdString(testsupport::ArtifactsFolder() + "/" + folderName);
        // Empties the folder first so that workbooks from earlier runs do not mix with this
        // report's.
        QDir(dest).removeRecursively();
        QDir().mkpath(dest);
        for (const std::string &f : reports_.files())
            QFile::copy(QString::fromStdString(reports_.file(f)), dest + "/" + QString::fromStdString(f));
    }

    // Temporary folders the report writes into and reads templates from; saved_ holds the file
    // locations as they were before the test.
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
    // Rows shared by every record type, before the type-specific middle rows.
    const std::vector<std::pair<std::string, std::string>> head = {
        {"Record Name", "Tank"}, {"Location", "North"},         {"Surveyor", "JD"},
        {"Create Date", "01/03/24 12:34"}, {"Gauge Type", "Vorlane Orbi"}, {"Gauge ID", "7"},
        {"Serial No.", "12345"}};
    // Rows after the middle; the points give a max of 15.00 and a min of 10.00, and the reference
    // thickness of 12.50 shows its two decimals.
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
    // Seven head rows plus eight tail rows plus one middle row give 16 rows; Grid 2D's four middle
    // rows give 19.
    const Case cases[] = {
        {RECORD_TYPE_LINEAR, rowsOf({{"Record Type", "Linear"}})},
        {RECORD_TYPE_GRID2D, rowsOf({{"Record Type", "Grid 2D"}, {"Grid Type", "LD,LD"}, {"Rows", "2"}, {"Columns", "3"}})},
        {RECORD_TYPE_MULTIPOINT, rowsOf({{"Record Type", "Multipoint"}})},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.recordType);
        // Removes the previous case's workbook, because openOnly requires exactly one file and
        // every case writes one named Tank.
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
            // Only the leading characters are compared, so a cell may carry more text after the
            // expected value.
            EXPECT_EQ(got.substr(0, value.size()), value) << label;
        }
        // The ranges run one row past the last label: A1:A17 (A1:A20 for Grid 2D).
        for (const char *col : {"A", "B"}) {
            // Row 1 and row n+1 are left-aligned, while row n+2 has no alignment, which pins both
            // ends of the formatted range.
            EXPECT_EQ(pkg.CellAlignment(col + std::to_string(1)), "left");
            EXPECT_EQ(pkg.CellAlignment(col + std::to_string(n + 1)), "left");
            EXPECT_EQ(pkg.CellAlignment(col + std::to_string(n + 2)), "");
        }
        EXPECT_EQ(pkg.ColumnWidth(1), 30.0);
        EXPECT_EQ(pkg.ColumnWidth(2), 30.0);
        // A width of 0 means column C has no width set on a workbook built from nothing.
        EXPECT_EQ(pkg.ColumnWidth(3), 0.0);
        // User fields would start here: for a linear record n is 16, and the next test finds the
        // "User Fields" heading at A19.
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
    // Row 16 is "Number of UserFields", the last details row of a linear record.
    EXPECT_EQ(pkg.CellText("B16"), "2");
    EXPECT_EQ(pkg.CellText("A18"), "");
    // One blank row follows the details, then the heading, then one row per field in the order
    // they were added.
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
    // title names the template file, looked up in the template folder.
    platform::copyText(g.title, "form.xltx");
    g.userFields->push_back(userField("Paint", "Red"));
    survey.groups.push_back(g);
    ASSERT_EQ(REPORTEXCEL_GenerateReport(&survey), 0);
    EXPECT_TRUE(popups->seen.empty());

    XlsxPackage pkg;
    ASSERT_NO_FATAL_FAILURE(openOnly("Vessel 3", pkg));
    EXPECT_EQ(pkg.SheetName(), "Vessel 3");
    EXPECT_EQ(pkg.CellText("A1"), "Record Name");
    // The template's formula in B1 (1+1) is replaced by the record name as plain text.
    EXPECT_EQ(pkg.CellText("B1"), "Vessel 3");       // the formula cell, now text
    EXPECT_EQ(pkg.CellText("D5"), "Company form");  // the template's own content stays
    EXPECT_EQ(pkg.CellText("A19"), "");              // no user fields on templates
    EXPECT_EQ(pkg.ColumnWidth(1), 30.0);
    EXPECT_EQ(pkg.ColumnWidth(2), 30.0);
    // Only columns 1 and 2 are widened to 30, so column 3 keeps the 12 of the template's 1–3
    // range.
    EXPECT_EQ(pkg.ColumnWidth(3), 12.0);             // the rest of the template's column range
    // The calc chain is dropped from the package along with its content-type entry, since it
    // listed the overwritten B1.
    EXPECT_EQ(pkg.Part("xl/calcChain.xml"), "");
    const std::string types = pkg.Part("[Content_Types].xml");
    // The main content type is switched from template to ordinary workbook so the result opens as
    // an .xlsx.
    EXPECT_EQ(types.find("template.main"), std::string::npos);
    EXPECT_EQ(types.find("calcChain"), std::string::npos);
    EXPECT_NE(types.find("sheet.main+xml"), std::string::npos);
    // No formula is left in the prefixed first sheet, because B1 held its only one.
    EXPECT_EQ(pkg.Part("xl/worksheets/sheet1.xml").find("<x:f>"), std::string::npos);
    EXPECT_NE(pkg.Part("xl/workbook.xml").find("Notes"), std::string::npos);
}

TEST_F(ReportEXCEL, BadTemplatesAreReportedPerRecordAndWriteNothing)
{
    // A valid package, cut short: its central directory is gone.
    ASSERT_TRUE(writeZip(templates_.file("good.xltx"), templateParts()));
    // Half the bytes of a valid package keep the local headers but lose the central directory,
    // which sits at the end.
    const std::string good = ReadFile(templates_.file("good.xltx"));
    ASSERT_TRUE(testsupport::WriteFile(templates_.file("cut.xltx"), good.substr(0, good.size() / 2)));
    ASSERT_TRUE(testsupport::WriteFile(templates_.file("text.xltx"), "just some text, not a zip"));
    auto partsWithout = [](const char *name) {
        auto parts = templateParts();
        parts.erase(name);
        return parts;
    };
    // nosheet.xltx names a first sheet whose part is missing, and notworkbook.zip lacks the root
    // relationships that lead to the workbook.
    ASSERT_TRUE(writeZip(templates_.file("nosheet.xltx"), partsWithout("xl/worksheets/sheet1.xml")));
    ASSERT_TRUE(writeZip(templates_.file("notworkbook.zip"), partsWithout("_rels/.rels")));

    const std::string damaged = "The file is not an .xltx or .xlsx workbook, or it is damaged.";
    struct Case {
        const char *name, *title;
        int code;
        std::string tail;  // the file and the reason
    };
    // A missing file is XLSX_ERR_OPEN, and every unreadable package is XLSX_ERR_FORMAT with the
    // same reason. R6's empty title gives XLSX_ERR_OPEN with no path or reason after the code.
    const Case cases[] = {
        {"R1", "missing.xltx", XLSX_ERR_OPEN, templates_.file("missing.xltx") + "\rThe file does not exist."},
        {"R2", "cut.xltx", XLSX_ERR_FORMAT, templates_.file("cut.xltx") + "\r" + damaged},
        {"R3", "text.xltx", XLSX_ERR_FORMAT, templates_.file("text.xltx") + "\r" + damaged},
        {"R4", "nosheet.xltx", XLSX_ERR_FORMAT, templates_.file("nosheet.xltx") + "\r" + damaged},
        {"R5", "notworkbook.zip", XLSX_ERR_FORMAT, templates_.file("notworkbook.zip") + "\r" + damaged},
        {"R6", "", XLSX_ERR_OPEN, ""},
    };
    Survey survey;
    for (const Case &c : cases) {
        SurveyGroup g = record(c.name, RECORD_TYPE_TEMPLATE);
        platform::copyText(g.title, c.title);
        survey.groups.push_back(g);
    }
    // A good record after the bad ones is still written.
    survey.groups.push_back(record("Fine", RECORD_TYPE_LINEAR));
    // Template failures are reported but do not fail the report as a whole: the call still returns
    // 0.
    ASSERT_EQ(REPORTEXCEL_GenerateReport(&survey), 0);

    // One popup per bad record, in the order of the records.
    ASSERT_EQ(popups->seen.size(), std::size(cases));
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        EXPECT_EQ(popups->seen[i].title, "Create Excel Report");
        EXPECT_EQ(popups->seen[i].text,
                  "Error Creating Worksheet\rCode " + std::to_string(cases[i].code) + "\r" + cases[i].tail)
            << cases[i].name;
    }
    const std::vector<std::string> files = reports_.files();
    ASSERT_EQ(files.size(), 1u);
    // rfind at position 0 acts as a starts-with test: only the good record's workbook exists.
    EXPECT_EQ(files[0].rfind("Fine_", 0), 0u);
}

TEST_F(ReportEXCEL, RecordsWithoutPointsAndSurveysWithoutRecords)
{
    // A null survey returns 0 and raises no popup, since only one popup is counted after both
    // calls.
    EXPECT_EQ(REPORTEXCEL_GenerateReport(nullptr), 0);
    Survey empty;
    // An empty survey fails with TSR_ERR_NO_RECORDS and one cancelling popup.
    EXPECT_EQ(REPORTEXCEL_GenerateReport(&empty), TSR_ERR_NO_RECORDS);
    ASSERT_EQ(popups->seen.size(), 1u);
    EXPECT_EQ(popups->seen[0].title, "Create Excel Report");
    EXPECT_EQ(popups->seen[0].text, "There are no Records in the Survey.\rReport cancelled.");

    popups->seen.clear();
    Survey survey;
    survey.groups.push_back(record("Empty", RECORD_TYPE_LINEAR, false));
    // A record without points is skipped quietly: no popup and no workbook.
    EXPECT_EQ(REPORTEXCEL_GenerateReport(&survey), 0);
    EXPECT_TRUE(popups->seen.empty());
    EXPECT_TRUE(reports_.files().empty());
}

// The message names the workbook that could not be written and says why, after the code.
TEST_F(ReportEXCEL, WorkbookThatCannotBeWrittenIsReportedWithItsPath)
{
    // A regular file used as the report folder yields "Not a directory", and a folder that does
    // not exist yields "No such file or directory".
    ASSERT_TRUE(testsupport::WriteFile(reports_.file("plain-file"), "x"));
    struct Case {
        std::string folder, reason;
    };
    const Case cases[] = {
        {reports_.file("gone"), "cannot create a file in the folder: No such file or directory"},
        {reports_.file("plain-file"), "cannot create a file in the folder: Not a directory"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.folder);
        popups->seen.clear();
        FileLocations loc = *APPSETTINGS_GetFileLocations();
        platform::copyText(loc.acExcelReportFolder, c.folder.c_str());
        APPSETTINGS_SetFileLocations(&loc);
        Survey survey;
        survey.groups.push_back(record("Tank", RECORD_TYPE_LINEAR));
        ASSERT_EQ(REPORTEXCEL_GenerateReport(&survey), 0);
        ASSERT_EQ(popups->seen.size(), 1u);
        const std::string lead = "Error Creating Worksheet\rCode " + std::to_string(XLSX_ERR_WRITE) + "\r";
        const std::string &text = popups->seen[0].text;
        // The message is lead, the full path of the workbook it tried (folder, '/', then the dated
        // file name), "\r", and the system's reason.
        EXPECT_TRUE(std::regex_match(text, std::regex(lead + regexQuote(c.folder) +
                                                      "/Tank_[0-9]{6}_[0-9]{4}[.]xlsx\r" + c.reason)))
            << text;
    }
    // Nothing else appears in the reports folder: neither the missing folder nor any partial
    // workbook is created.
    EXPECT_EQ(reports_.files(), std::vector<std::string>{"plain-file"});
}

TEST_F(ReportEXCEL, RecordNamesBecomePlainFileNamesInTheReportFolder)
{
    Survey survey;
    survey.groups.push_back(record("..Tank 1", RECORD_TYPE_LINEAR));
    ASSERT_EQ(REPORTEXCEL_GenerateReport(&survey), 0);
    XlsxPackage pkg;
    // The leading ".." is dropped from the file name only; the sheet keeps the whole record name.
    ASSERT_NO_FATAL_FAILURE(openOnly("Tank 1", pkg));
    EXPECT_EQ(pkg.SheetName(), "..Tank 1");
    // Twice within a minute: one file of that name.
    ASSERT_EQ(REPORTEXCEL_GenerateReport(&survey), 0);
    // Both runs use the same file name within one minute, so the second overwrites the first; two
    // files appear only if the minute rolls over between calls.
    EXPECT_LE(reports_.files().size(), 2u);
}

// Records of one name each get their own workbook in one report, named by the record's whole
// name; the records of a report of awkward names, a template among them, are kept for a person
// to open.
TEST_F(ReportEXCEL, EveryRecordOfAReportGetsItsOwnWorkbook)
{
    ASSERT_TRUE(writeZip(templates_.file("linked.xltx"), linkedTemplateParts()));
    const std::string longName = "Boiler feed line/section A: elbow 90 deg";  // 40 characters
    ASSERT_EQ(longName.size(), 40u);
    struct Case {
        std::string name, location, file, sheet;
        bool isTemplate = false;
    };
    // A file name already used gets "_" and the record's 1-based position in the survey: the
    // second "Tank" becomes Tank_2, and the third record, "Tank_2", finds that taken and becomes
    // Tank_2_3. Sheet names swap '/' and ':' for '_' and stop at 31 characters, as in "Boiler feed
    // line_section A_ elb", while file names drop the punctuation and keep full length.
    const Case cases[] = {
        {"Tank", "first", "Tank", "Tank"},
        {"Tank", "second", "Tank_2", "Tank"},
        {"Tank_2", "third", "Tank_2_3", "Tank_2"},
        {longName, "fourth", "Boiler feed linesection A elbow 90 deg", "Boiler feed line_section A_ elb"},
        {"Tank", "fifth", "Tank_5", "Tank", true},
        // The whole name, its separators dropped like any other punctuation.
        {"Tank:North\\Shell/Course?2*Pit[A]-Weld-01", "sixth", "TankNorthShellCourse2PitA-Weld-01",
         "Tank_North_Shell_Course_2_Pit_A"},
        // Not told apart from "Tank" where the folder ignores case.
        {"TANK", "seventh", "TANK_7", "TANK"},
    };
    Survey survey;
    for (const Case &c : cases) {
        // The template record uses linked.xltx, whose own sheets (Summary, Notes) do not clash
        // with "Tank".
        SurveyGroup g = record(c.name.c_str(), c.isTemplate ? RECORD_TYPE_TEMPLATE : RECORD_TYPE_LINEAR);
        platform::copyText(g.location, c.location.c_str());
        if (c.isTemplate) platform::copyText(g.title, "linked.xltx");
        survey.groups.push_back(g);
    }
    ASSERT_EQ(REPORTEXCEL_GenerateReport(&survey), 0);
    EXPECT_TRUE(popups->seen.empty());
    keepForLooking("excel-report");
    // Seven records give seven workbooks, with no name reused.
    EXPECT_EQ(reports_.files().size(), std::size(cases));
    for (const Case &c : cases) {
        SCOPED_TRACE(c.location);
        XlsxPackage pkg;
        ASSERT_EQ(pkg.OpenFile(fileFor(c.file)), XLSX_OK);
        EXPECT_EQ(pkg.SheetName(), c.sheet);
        // B1 holds the record's name unchanged and B2 its location, whatever name the file or
        // sheet took.
        EXPECT_EQ(pkg.CellText("B1"), c.name);
        EXPECT_EQ(pkg.CellText("B2"), c.location);
    }
}

// A name no worksheet can have still gets its workbook: the sheet takes a name it can have,
// and the record's own name stays in B1.
TEST_F(ReportEXCEL, RecordNamesNoWorksheetCanHave)
{
    struct Case {
        std::string name, sheet, file;
    };
    // Characters a sheet cannot hold become '_', a quote at the start or end becomes '_', and the
    // result is cut to 31 characters. "History" in any case becomes "<name> (2)", and an empty
    // name gives sheet "Sheet1" and file "Record9" (the ninth record). Files drop those characters
    // and are not cut; "BadName_2" and "history_8" carry suffixes because names differing only in
    // case count as taken.
    const Case cases[] = {
        {"Bad/Name", "Bad_Name", "BadName"},
        {"Bad:Name", "Bad_Name", "BadName_2"},
        {"a[1]*?\\b", "a_1____b", "a1b"},
        {"A name longer than thirty-one characters", "A name longer than thirty-one c", "A name longer than thirty-one characters"},
        {"'quoted'", "_quoted_", "quoted"},
        {"123456789012345678901234567890'x", "123456789012345678901234567890_", "123456789012345678901234567890x"},
        {"History", "History (2)", "History"},
        {"history", "history (2)", "history_8"},
        {"", "Sheet1", "Record9"},
        {"Tab\there", "Tab_here", "Tabhere"},
    };
    Survey survey;
    for (const Case &c : cases) survey.groups.push_back(record(c.name.c_str(), RECORD_TYPE_LINEAR));
    ASSERT_EQ(REPORTEXCEL_GenerateReport(&survey), 0);
    EXPECT_TRUE(popups->seen.empty());
    EXPECT_EQ(reports_.files().size(), std::size(cases));
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        XlsxPackage pkg;
        ASSERT_EQ(pkg.OpenFile(fileFor(c.file)), XLSX_OK);
        EXPECT_EQ(pkg.SheetName(), c.sheet);
        EXPECT_EQ(pkg.CellText("B1"), c.name);
    }
}

// After the first sheet of a template takes the record's name, everything that named it still
// finds it, and what was calculated from the cells the report writes is calculated again.
TEST_F(ReportEXCEL, TemplateStaysConsistentWhenItsSheetIsRenamed)
{
    ASSERT_TRUE(writeZip(templates_.file("linked.xltx"), linkedTemplateParts()));
    Survey survey;
    // "Summary" collides with the template's own second sheet, and "O'Brien's tank" needs quoting
    // in references.
    for (const char *name : {"O'Brien's tank", "Summary"}) {
        SurveyGroup g = record(name, RECORD_TYPE_TEMPLATE);
        platform::copyText(g.title, "linked.xltx");
        survey.groups.push_back(g);
    }
    ASSERT_EQ(REPORTEXCEL_GenerateReport(&survey), 0);
    EXPECT_TRUE(popups->seen.empty());
    keepForLooking("excel-template");
    QFile::copy(QString::fromStdString(templates_.file("linked.xltx")),
                QString::fromStdString(testsupport::ArtifactsFolder() + "/excel-template/linked.xltx"));

    struct Case {
        std::string file, sheet, quoted;
    };
    const Case cases[] = {
        {"OBriens tank", "O'Brien's tank", "'O''Brien''s tank'"},
        {"Summary", "Summary (2)", "'Summary (2)'"},  // the template has a sheet of that name
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.sheet);
        XlsxPackage pkg;
        ASSERT_EQ(pkg.OpenFile(fileFor(c.file)), XLSX_OK);
        EXPECT_EQ(pkg.SheetName(), c.sheet);
        const std::string wb = pkg.Part("xl/workbook.xml");
        // Defined names on the renamed sheet follow it, while NoteCell on Notes stays as written.
        EXPECT_EQ(definedName(wb, "_xlnm.Print_Area"), c.quoted + "!$A$1:$D$20");
        EXPECT_EQ(definedName(wb, "PointCount"), c.quoted + "!$B$9");
        EXPECT_EQ(definedName(wb, "NoteCell"), "Notes!$A$2");
        // Cached results are no longer valid, so the workbook asks for a full recalculation on
        // load and the calc chain is gone.
        EXPECT_NE(wb.find(R"(fullCalcOnLoad="1")"), std::string::npos);
        EXPECT_EQ(pkg.Part("xl/calcChain.xml"), "");

        const std::string form = pkg.Part("xl/worksheets/sheet1.xml");
        const std::string summary = pkg.Part("xl/worksheets/sheet2.xml");
        const std::string notes = pkg.Part("xl/worksheets/sheet3.xml");
        struct Expect {
            const std::string &xml;
            std::string ref, formula;
            bool cached;
        };
        // Every formula that reads the renamed sheet, directly or through PointCount, loses its
        // cached value; Notes!A1 reads nothing the report wrote and keeps its 6. D1 keeps its text
        // because it refers to the name, not the sheet.
        const Expect expects[] = {
            {form, "D1", R"("Points: "&PointCount)", false},
            {form, "D3", R"("Sheet of "&)" + c.quoted + "!B1", false},
            {summary, "A1", R"("Points: "&)" + c.quoted + "!B9", false},
            {summary, "A2", c.quoted + "!B1", false},
            {summary, "A3", R"("Named: "&PointCount)", false},
            {notes, "A1", "2*3", true},  // reads nothing the report wrote
        };
        for (const Expect &e : expects) {
            const FormulaCell f = formulaCell(e.xml, e.ref);
            EXPECT_EQ(f.formula, e.formula) << e.ref;
            EXPECT_EQ(f.cached, e.cached) << e.ref;
        }
        // B16 led the shared formula B16:D16 and now holds text: C16 leads what is left.
        EXPECT_EQ(pkg.CellText("B16"), "0");
        const FormulaCell c16 = formulaCell(form, "C16"), d16 = formulaCell(form, "D16");
        // The formula is shifted one column to C16's position, and the group's range shrinks to
        // C16:D16 with the same si.
        EXPECT_EQ(c16.formula, "COLUMN(B16)*10+ROW(B16)");
        EXPECT_EQ(c16.t, "shared");
        EXPECT_EQ(c16.ref, "C16:D16");
        EXPECT_EQ(d16.t, "shared");
        EXPECT_EQ(d16.si, c16.si);
        EXPECT_EQ(pkg.CellText("B9"), "2");  // Number of Measurements
        // F1, outside the print area, keeps its text.
        EXPECT_EQ(pkg.CellText("F1"), "Outside the print area");
    }
}

// A template named as an old binary .xlt is taken from the .xltx or .xlsx of the same name
// beside it; without one the record says which file and what to do, and the report goes on.
TEST_F(ReportEXCEL, XltTemplatesUseTheirOpenXmlNamesakes)
{
    // form and both have .xltx namesakes and plan has an .xlsx one; old.xlt exists only in its own
    // name, and gone.xlt has no file at all.
    for (const char *file : {"form.xltx", "plan.xlsx", "both.xltx"})
        ASSERT_TRUE(writeZip(templates_.file(file), templateParts()));
    auto partsNamed = [](const char *sheet) {
        auto parts = templateParts();
        const std::string wb = parts["xl/workbook.xml"];
        // both.xlsx names its second sheet FromXlsx, so the test can tell which namesake was used.
        parts["xl/workbook.xml"] = std::regex_replace(wb, std::regex("Notes"), sheet);
        return parts;
    };
    ASSERT_TRUE(writeZip(templates_.file("both.xlsx"), partsNamed("FromXlsx")));
    // Eleven bytes that are not a zip package, written under the .xlt name.
    ASSERT_TRUE(testsupport::WriteFile(templates_.file("old.xlt"), std::string("\xD0\xCF\x11\xE0 binary", 11)));
    struct Case {
        const char *name, *title;
        bool written;
        const char *otherSheet;  // the second sheet of the template used
    };
    // The extension matches without case (plan.XLT finds plan.xlsx), and .xltx is tried before
    // .xlsx. old.xlt gets the type error with advice, while gone.xlt gets the ordinary
    // missing-file error naming the .xlt path.
    const Case cases[] = {
        {"R1", "form.xlt", true, "Notes"},
        {"R2", "plan.XLT", true, "Notes"},
        {"R3", "both.xlt", true, "Notes"},  // .xltx before .xlsx
        {"R4", "old.xlt", false, nullptr},
        {"R5", "gone.xlt", false, nullptr},
    };
    Survey survey;
    for (const Case &c : cases) {
        SurveyGroup g = record(c.name, RECORD_TYPE_TEMPLATE);
        platform::copyText(g.title, c.title);
        survey.groups.push_back(g);
    }
    ASSERT_EQ(REPORTEXCEL_GenerateReport(&survey), 0);
    const std::string lead = "Error Creating Worksheet\rCode " + std::to_string(EXCELRPT_ERR_TEMPLATE_TYPE) + "\r";
    const std::vector<std::string> expectedPopups = {
        lead + templates_.file("old.xlt") +
            "\rOnly .xltx and .xlsx templates can be used. Save this template as old.xltx in the same folder.",
        "Error Creating Worksheet\rCode " + std::to_string(XLSX_ERR_OPEN) + "\r" + templates_.file("gone.xlt") +
            "\rThe file does not exist.",
    };
    ASSERT_EQ(popups->seen.size(), expectedPopups.size());
    for (std::size_t i = 0; i < expectedPopups.size(); ++i) EXPECT_EQ(popups->seen[i].text, expectedPopups[i]);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Records R1 to R5 give plain file names, so fileFor finds each workbook by the record
        // name.
        const std::string path = fileFor(c.name);
        EXPECT_EQ(!path.empty(), c.written);
        if (!c.written) continue;
        XlsxPackage pkg;
        ASSERT_EQ(pkg.OpenFile(path), XLSX_OK);
        EXPECT_EQ(pkg.CellText("D5"), "Company form");
        EXPECT_NE(pkg.Part("xl/workbook.xml").find(c.otherSheet), std::string::npos);
        // No workbook came from both.xlsx, since both.xltx won.
        EXPECT_EQ(pkg.Part("xl/workbook.xml").find("FromXlsx"), std::string::npos);
    }
}

TEST(ExcelDriver, WorkbookFromTemplateArguments)
{
    ExcelRptApplication *app = nullptr;
    ASSERT_EQ(ExcelRpt_ApplicationNew(true, &app), 0);
    // A null out-pointer is rejected before any workbook is made.
    EXPECT_EQ(ExcelRpt_WorkbookNewFromTemplate(app, nullptr, nullptr), EXCELRPT_E_INVALIDARG);
    ExcelRptWorkbook *wb = nullptr;
    // A null template path yields a blank workbook whose single sheet is "Sheet1".
    ASSERT_EQ(ExcelRpt_WorkbookNewFromTemplate(app, &wb, nullptr), 0);
    ASSERT_NE(wb, nullptr);
    EXPECT_EQ(ExcelRpt_WorkbookPackage(wb)->SheetName(), "Sheet1");
    ExcelRptWorkbook *untouched = wb;
    // A failed open returns a negative code and leaves the caller's pointer as it was.
    EXPECT_LT(ExcelRpt_WorkbookNewFromTemplate(app, &wb, "/nonexistent/t.xltx"), 0);
    EXPECT_EQ(wb, untouched);
    ExcelRptWorksheet *ws = nullptr;
    // Sheet indexes start at 1: index 2 fails on a one-sheet workbook.
    EXPECT_EQ(ExcelRpt_GetWorksheetFromIndex(wb, 2, &ws), EXCELRPT_ERR_INDEX);
    ASSERT_EQ(ExcelRpt_GetWorksheetFromIndex(wb, 1, &ws), 0);
    EXPECT_EQ(ExcelRpt_SetCellValue(ws, "1A", "x"), XLSX_ERR_CELL_REF);
    // 7 is not accepted as a horizontal alignment value, so the range is left unchanged and an
    // attribute error is returned.
    EXPECT_EQ(ExcelRpt_SetCellRangeAttribute(ws, "A1:A3", EXCELRPT_ATTR_HORIZONTAL_ALIGNMENT, 7), EXCELRPT_ERR_ATTRIBUTE);
    EXPECT_EQ(ExcelRpt_ApplicationQuit(app), 0);
}

// Text the workbook's XML cannot hold directly still makes a valid workbook.
TEST(XlsxPackageText, AwkwardTextsRoundTrip)
{
    struct Case {
        std::string in, out;
    };
    // Markup characters are escaped and come back unchanged, edge spaces are kept, and the control
    // byte 0x01 becomes a space.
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
    // The cases go into C1 to C5 in order, and the same pre-increment reads them back.
    for (const Case &c : cases) ASSERT_EQ(pkg.SetCellText("C" + std::to_string(++row), c.in), XLSX_OK);
    ASSERT_EQ(pkg.Save(out.file("t.xlsx")), XLSX_OK);
    XlsxPackage back;
    ASSERT_EQ(back.OpenFile(out.file("t.xlsx")), XLSX_OK);
    row = 0;
    for (const Case &c : cases) EXPECT_EQ(back.CellText("C" + std::to_string(++row)), c.out) << c.in;
}

// References to a renamed sheet, in every form a stored formula writes them; what only looks
// like one (strings, other workbooks, functions, names) stays.
TEST(XlsxFormulaText, RenamingASheetInReferences)
{
    struct Case {
        const char *formula, *to, *out;
    };
    // Only a whole sheet name matches, without regard to case. The new name is quoted when it has
    // spaces, quotes, non-ASCII text or could read as a cell, an R1C1 reference, a boolean or a
    // number. A 3D range is quoted as a whole ('Tank 2:Last') and loses its quotes when no longer
    // needed (First:Tank). Strings, external [n] references, longer names, function calls and
    // structured references stay.
    const Case cases[] = {
        {"Form!$A$1:$D$20", "Tank", "Tank!$A$1:$D$20"},
        {"form!B2", "Tank", "Tank!B2"},  // sheet names match without case
        {"'Form'!B2+Form!C3", "My Tank", "'My Tank'!B2+'My Tank'!C3"},
        {"SUM(Form!A:A,Form!2:2)", "O'Brien", "SUM('O''Brien'!A:A,'O''Brien'!2:2)"},
        {"Form:Last!A1", "Tank 2", "'Tank 2:Last'!A1"},
        {"'First:Form'!A1", "Tank", "First:Tank!A1"},
        {"\"Form!A1\"&Form!A1", "T", "\"Form!A1\"&T!A1"},  // a string is text, not a reference
        {"[1]Form!A1+'[2]Form'!A1", "Tank", "[1]Form!A1+'[2]Form'!A1"},  // other workbooks
        {"Forms!A1+Form2!A1+Form(1)", "Tank", "Forms!A1+Form2!A1+Form(1)"},
        {"#REF!+Form!#REF!", "Tank", "#REF!+Tank!#REF!"},
        {"Form!A1", "AB12", "'AB12'!A1"},  // names that read as a cell, an R1C1 reference or a value
        {"Form!A1", "R2C3", "'R2C3'!A1"},
        {"Form!A1", "TRUE", "'TRUE'!A1"},
        {"Form!A1", "2024", "'2024'!A1"},
        {"Form!A1", "Tank_1", "Tank_1!A1"},
        {"Form!A1", "Caf\xC3\xA9", "'Caf\xC3\xA9'!A1"},
        {"Table1[[#This Row],[Form]]+Form!A1", "T", "Table1[[#This Row],[Form]]+T!A1"},
    };
    // RenameSheet takes the formula, the old sheet name and the new one.
    for (const Case &c : cases) EXPECT_EQ(xlsxformula::RenameSheet(c.formula, "Form", c.to), c.out) << c.formula;
}

TEST(XlsxFormulaText, ShiftingAFormulaToAnotherCell)
{
    struct Case {
        const char *formula;
        int rows, cols;
        const char *out;
    };
    // Shift takes rows then columns, and '$' parts never move. Moving past XFD or above row 1
    // gives #REF!. The string "A1", the function LOG10, the name Tax and a quoted sheet name that
    // looks like a cell are left alone.
    const Case cases[] = {
        {"COLUMN(A16)*10+ROW(A16)", 0, 1, "COLUMN(B16)*10+ROW(B16)"},
        {"$A1+A$1+$A$1+A1", 2, 3, "$A3+D$1+$A$1+D3"},
        {"SUM(Form!B2:B9)", 1, 0, "SUM(Form!B3:B10)"},
        {"SUM(A:A)+SUM(2:3)+SUM($C:C)", 1, 1, "SUM(B:B)+SUM(3:4)+SUM($C:D)"},
        {"Z1+XFD1", 0, 1, "AA1+#REF!"},
        {"A1", -1, 0, "#REF!"},
        {"\"A1\"&LOG10(A1)&Tax", 1, 0, "\"A1\"&LOG10(A2)&Tax"},
        {"'Sheet A1'!A1", 1, 0, "'Sheet A1'!A2"},
    };
    for (const Case &c : cases) EXPECT_EQ(xlsxformula::Shift(c.formula, c.rows, c.cols), c.out) << c.formula;
}

TEST(XlsxFormulaText, WhatAFormulaReads)
{
    // Quoted sheet names come back without quotes, in the order they appear. TRUE is not a name,
    // and the [1] external reference adds nothing.
    const auto d = xlsxformula::DependenciesOf("SUM(Form!A1,'My Tank'!B2)+Rate*2+TRUE+[1]Other!A1");
    EXPECT_EQ(d.sheets, (std::vector<std::string>{"Form", "My Tank"}));
    EXPECT_EQ(d.names, std::vector<std::string>{"Rate"});
    EXPECT_FALSE(d.dynamic);
    // INDIRECT, OFFSET and a range across sheets read cells that the text alone cannot list, so
    // these formulas are flagged as dynamic.
    for (const char *f : {"INDIRECT(\"A\"&B1)", "OFFSET(A1,1,1)", "SUM(Form:Last!A1)"})
        EXPECT_TRUE(xlsxformula::DependenciesOf(f).dynamic) << f;
}

// A shared formula whose leading cell is written over lives on in the rest of its group: led by
// the group's next cell when that cell is its top-left corner, else as a formula in each cell.
TEST(XlsxPackageFormulas, SharedFormulaOutlivesItsLeadingCell)
{
    // REF and CELL are placeholders the lambda below fills in; $C$1 is absolute, so it stays
    // unchanged when the formula is shifted.
    const std::string lead = R"(<c r="A1"><f t="shared" ref="REF" si="0">ROW(A1)+$C$1</f><v>1</v></c>)";
    const std::string member = R"(<c r="CELL"><f t="shared" si="0"/><v>0</v></c>)";
    auto cell = [](std::string xml, const char *ref) { return std::regex_replace(xml, std::regex("CELL|REF"), ref); };
    struct Case {
        std::string rows;
        std::vector<std::pair<std::string, std::string>> after;  // cell -> its own formula
        bool stillShared;
    };
    // In a column group, A2 becomes the new leader with ROW(A2) and range A2:A3, and A3 stays a
    // plain member with empty text. In the 2×2 group the cells left (B1, A2) have no top-left
    // corner at B1, so each gets its own shifted formula and no t attribute.
    const Case cases[] = {
        // A1:A3, led by A2 afterwards
        {"<row r=\"1\">" + cell(lead, "A1:A3") + "</row><row r=\"2\">" + cell(member, "A2") + "</row><row r=\"3\">" +
             cell(member, "A3") + "</row>",
         {{"A2", "ROW(A2)+$C$1"}, {"A3", ""}}, true},
        // A1, B1 and A2 of A1:B2: B1 is not the corner of what is left
        {"<row r=\"1\">" + cell(lead, "A1:B2") + cell(member, "B1") + "</row><row r=\"2\">" + cell(member, "A2") + "</row>",
         {{"B1", "ROW(B1)+$C$1"}, {"A2", "ROW(A2)+$C$1"}}, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.rows);
        auto parts = templateParts();
        const std::string &rows = c.rows;
        // Only sheet1 is replaced; the rest of templateParts, calc chain included, stays as it is.
        parts["xl/worksheets/sheet1.xml"] =
            R"(<?xml version="1.0"?><worksheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main"><sheetData>)" +
            rows + "</sheetData></worksheet>";
        OutFolder out;
        ASSERT_TRUE(writeZip(out.file("t.xltx"), parts));
        XlsxPackage pkg;
        ASSERT_EQ(pkg.OpenFile(out.file("t.xltx")), XLSX_OK);
        // Overwriting A1 removes the group's leading formula, which forces the rewrite under test.
        ASSERT_EQ(pkg.SetCellText("A1", "text"), XLSX_OK);
        ASSERT_EQ(pkg.Save(out.file("t.xlsx")), XLSX_OK);
        XlsxPackage back;
        ASSERT_EQ(back.OpenFile(out.file("t.xlsx")), XLSX_OK);
        const std::string sheet = back.Part("xl/worksheets/sheet1.xml");
        EXPECT_EQ(back.CellText("A1"), "text");
        for (const auto &[cell, formula] : c.after) {
            const FormulaCell f = formulaCell(sheet, cell);
            EXPECT_EQ(f.formula, formula) << cell;
            EXPECT_EQ(f.t, c.stillShared ? "shared" : "") << cell;
            // Every surviving formula loses its cached value, because the cell it depended on
            // changed.
            EXPECT_FALSE(f.cached) << cell;
        }
        if (c.stillShared) {
            EXPECT_EQ(formulaCell(sheet, "A2").ref, "A2:A3");
        }
    }
}
