/*
 * Builds the Excel report as one workbook per record, all made through a single Excel application
 * handle that GenerateReport opens minimised and quits at the end. WriteAllRecords walks the
 * records in list order and passes each one to writeRecordWorkbook with its position and a set of
 * names already used, so each saved file gets its own name. fillWorkbook opens a blank or template
 * workbook and names its first worksheet. It then writes the rows from detailRows into columns A
 * and B, lists any user fields below them, and saves and closes the workbook in the Excel report
 * folder. The handle is file-level state, so the workbook writers rely on the one GenerateReport
 * creates.
 */
#include "reports/ReportEXCEL.h"

#include "data/AppSettings.h"
#include "data/MyFileUtils.h"
#include "data/StringUtils.h"
#include "data/TextStrings.h"
#include "data/TsrError.h"
#include "data/convert.h"
#include "platform/CalTime.h"
#include "platform/Popups.h"
#include "reports/ExcelReportDriver.h"
#include "reports/ReportFiles.h"
#include "reports/XlsxPackage.h"
#include "reports/excelreport_extension.h"

#include <cctype>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <set>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

namespace {

// Title of every popup this report shows.
constexpr const char *kReportTitle = "Create Excel Report";
// Width given to both columns A (labels) and B (values).
constexpr double kColumnWidth = 30.0;

// Set only while GenerateReport runs and null otherwise; every workbook call and error query goes
// through it.
ExcelRptApplication *gExcelApp = nullptr;

// Stops at the first NUL, or after N characters when the array has none, so an unterminated field
// is never read past its end.
template <std::size_t N> std::string field(const char (&f)[N]) { return std::string(f, strnlen(f, N)); }

// Copies at most 254 characters so the terminator still fits the 255-byte buffer, then replaces
// non-printable characters with spaces in the copy; the record itself is left unchanged.
std::string printable(const char (&src)[255])
{
    char buf[255];
    const std::size_t n = strnlen(src, 254);
    std::memcpy(buf, src, n);
    buf[n] = 0;
    STRING_RemoveAndReplaceNonPrintableChars(buf, static_cast<unsigned>(n), ' ');
    return std::string(buf, strnlen(buf, sizeof buf));
}

// folder + "/" + name, without doubling a separator the folder ends with.
std::string join(const char *folder, const std::string &name)
{
    std::string path(folder);
    // An empty folder yields the bare name.
    if (!path.empty() && path.back() != '/') path += '/';
    return path + name;
}

// Label and value pairs in the order they fill rows 1..n: 16 rows for most records, or 19 for a
// Grid 2D record, which adds Grid Type, Rows and Columns.
std::vector<std::pair<const char *, std::string>> detailRows(const SurveyGroup &g)
{
    SurveyGroupStats stats{};
    SURVEY_CalculateGroupStats(&g, &stats);
    // A null list counts as zero.
    const std::size_t nPoints = g.mpoints ? g.mpoints->size() : 0;
    const std::size_t nFields = g.userFields ? g.userFields->size() : 0;
    std::vector<std::pair<const char *, std::string>> rows = {
        {"Record Name", field(g.name)},
        {"Location", field(g.location)},
        {"Surveyor", field(g.surveyor)},
        {"Create Date", platform::CALTIME_Format(g.createTime, "%d/%m/%y %H:%M")},
        {"Gauge Type", TEXT_Get(apcTEXT_GaugeTypeName, g.gaugeInfo.gaugeType)},
        {"Gauge ID", std::to_string(g.gaugeInfo.gaugeId)},
        {"Serial No.", std::to_string(g.gaugeInfo.serialNumber)},
        {"Record Type", TEXT_Get(apcTEXT_RecordType, g.recordType)},
    };
    if (g.recordType == RECORD_TYPE_GRID2D) {
        rows.emplace_back("Grid Type", TEXT_Get(apcTEXT_GridType, g.gridType));
        // Rows come from dimension2 and columns from dimension1.
        rows.emplace_back("Rows", std::to_string(g.dimension2));
        rows.emplace_back("Columns", std::to_string(g.dimension1));
    }
    rows.emplace_back("Number of Measurements", std::to_string(nPoints));
    rows.emplace_back("Units", TEXT_Get(apcTEXT_Units, g.units));
    rows.emplace_back("Ref. Thickness", CONVERT_RefMinRealToString(g.refThickness, g.units));
    rows.emplace_back("Min. Thickness", CONVERT_RefMinRealToString(g.minThickness, g.units));
    rows.emplace_back("Max Measurement", CONVERT_RefMinRealToString(stats.max, g.units));
    rows.emplace_back("Min Measurement", CONVERT_RefMinRealToString(stats.min, g.units));
    rows.emplace_back("Comments", printable(g.comments));
    rows.emplace_back("Number of UserFields", std::to_string(nFields));
    return rows;
}

// The template workbook a Template record's title names in the template folder (and nothing
// outside it). The old binary .xlt cannot be read: an .xltx or .xlsx of the same name in the
// same folder stands in for it.
int templatePath(const SurveyGroup &g, std::string &path, ExcelRptErrorInfo &error)
{
    const std::string title = field(g.title);
    char plain[sizeof g.title] = {};
    // A title that cannot be made into a plain file name fails before any path is built.
    if (MYFILEUTILS_MakePlainFilename(title.c_str(), plain, sizeof plain) != 0) return XLSX_ERR_OPEN;
    path = join(APPSETTINGS_GetFileLocations()->acExcelTemplateFolder, plain);
    // Any name not ending in .xlt (in any case) goes to the workbook open unchanged.
    if (!STRING_EndsWithNoCase(path.c_str(), ".xlt")) return 0;
    const std::string base = path.substr(0, path.size() - 4);
    // Tried in this order. A check that errors counts as not found, because the error_code
    // swallows it.
    for (const char *ext : {".xltx", ".xlsx", ".XLTX", ".XLSX"}) {
        std::error_code ec;
        if (std::filesystem::is_regular_file(base + ext, ec)) {
            path = base + ext;
            return 0;
        }
    }
    std::error_code ec;
    if (!std::filesystem::exists(path, ec)) return 0;  // reported as a missing template
    const std::string name(plain);
    // For example, a title of "Plate.xlt" gives the advice "Save this template as Plate.xltx".
    error = {path, "Only .xltx and .xlsx templates can be used. Save this template as " +
                       name.substr(0, name.size() - 4) + ".xltx in the same folder."};
    return EXCELRPT_ERR_TEMPLATE_TYPE;
}

// The steps of one workbook; the first failing status ends them.
int fillWorkbook(const SurveyGroup &g, int position, std::set<std::string> &used, ExcelRptWorkbook *&wb,
                 bool &noPoints, ExcelRptErrorInfo &error)
{
    // A failing workbook operation leaves the file and the reason with the application.
    auto failed = [&error](int status) {
        ExcelRpt_GetErrorInfo(gExcelApp, &error);
        return status;
    };
    int status;
    if (g.recordType == RECORD_TYPE_TEMPLATE) {
        std::string path;
        // templatePath's failures return as they are, because no workbook exists yet for the
        // application to report on.
        if ((status = templatePath(g, path, error)) < 0) return status;
        status = ExcelRpt_WorkbookNewFromTemplate(gExcelApp, &wb, path.c_str());
    } else {
        status = ExcelRpt_WorkbookNew(gExcelApp, &wb);
    }
    if (status < 0) return failed(status);

    ExcelRptWorksheet *ws = nullptr;
    // Worksheets are counted from 1.
    if ((status = ExcelRpt_GetWorksheetFromIndex(wb, 1, &ws)) < 0) return failed(status);
    // A name a worksheet cannot have is made one it can; the record's own name is in B1.
    if ((status = ExcelRpt_SetWorksheetName(ws, ExcelRpt_LegalWorksheetName(ws, field(g.name)))) < 0) return failed(status);
    // With no points, the worksheet is named but nothing more is written, and the workbook stays
    // open unsaved.
    if (!g.mpoints || g.mpoints->empty()) {
        noPoints = true;
        return 0;
    }

    const auto rows = detailRows(g);
    const int n = static_cast<int>(rows.size());
    // The results of the individual cell writes are not checked; only the range formatting
    // statuses end the steps.
    for (int i = 0; i < n; ++i) ExcelRpt_SetCellValue(ws, RowColToExcelCell(i + 1, 1), rows[static_cast<std::size_t>(i)].first);
    // For example, 16 rows give "A1:A17".
    const std::string rangeA = "A1:A" + std::to_string(n + 1);
    if ((status = ExcelRpt_SetCellRangeAttribute(ws, rangeA, EXCELRPT_ATTR_HORIZONTAL_ALIGNMENT, EXCELRPT_HALIGN_LEFT)) < 0)
        return failed(status);
    if ((status = ExcelRpt_SetCellRangeAttribute(ws, rangeA, EXCELRPT_ATTR_COLUMN_WIDTH, kColumnWidth)) < 0)
        return failed(status);
    for (int i = 0; i < n; ++i) ExcelRpt_SetCellValue(ws, RowColToExcelCell(i + 1, 2), rows[static_cast<std::size_t>(i)].second);
    const std::string rangeB = "B1:B" + std::to_string(n + 1);
    if ((status = ExcelRpt_SetCellRangeAttribute(ws, rangeB, EXCELRPT_ATTR_HORIZONTAL_ALIGNMENT, EXCELRPT_HALIGN_LEFT)) < 0)
        return failed(status);
    if ((status = ExcelRpt_SetCellRangeAttribute(ws, rangeB, EXCELRPT_ATTR_COLUMN_WIDTH, kColumnWidth)) < 0)
        return failed(status);

    // Template records get no user fields. The others get a header at row n+3, leaving two empty
    // rows; with 16 detail rows the header is at row 19 and the first field at row 20.
    if (g.recordType != RECORD_TYPE_TEMPLATE && g.userFields && !g.userFields->empty()) {
        int row = n + 3;
        ExcelRpt_SetCellValue(ws, RowColToExcelCell(row, 1), "User Fields");
        for (const SurveyUserField &u : *g.userFields) {
            ++row;
            ExcelRpt_SetCellValue(ws, RowColToExcelCell(row, 1), field(u.name));
            ExcelRpt_SetCellValue(ws, RowColToExcelCell(row, 2), field(u.value));
        }
    }

    const char *folder = APPSETTINGS_GetFileLocations()->acExcelReportFolder;
    // With no folder set, the workbook is not saved and stays open, and error is left empty, so
    // the popup shows only the code.
    if (folder[0] == 0) return EXCELRPT_ERR_NOT_SAVED;
    // The record part is made distinct through `used` and followed by the time stamp; no extension
    // is added here.
    const std::string path = join(folder, reportfiles::RecordNamePart(field(g.name).c_str(), position, used) + platform::CALTIME_FormatNow("_%d%m%y_%H%M"));
    if ((status = ExcelRpt_WorkbookSave(wb, path)) < 0) return failed(status);
    // wb is cleared only after a successful close, so a workbook whose close fails is left to the
    // application's quit.
    status = ExcelRpt_WorkbookClose(wb, true);
    if (status < 0) return failed(status);
    wb = nullptr;
    return status;
}

// One record's workbook, at `position` in the survey, named apart from the `used` names.
int writeRecordWorkbook(const SurveyGroup &record, int position, std::set<std::string> &used)
{
    ExcelRptWorkbook *wb = nullptr;
    bool noPoints = false;
    ExcelRptErrorInfo error;
    const int status = fillWorkbook(record, position, used, wb, noPoints, error);
    // A workbook left open (no points, or a failure) goes when the application quits.
    if (noPoints) return 1;
    if (status < 0) {
        // The file and the reason, when known, follow on lines of their own.
        std::string text = "Error Creating Worksheet\rCode " + std::to_string(status) + "\r";
        if (!error.file.empty()) text += error.file + "\r" + error.reason;
        platform::MessagePopup(kReportTitle, text.c_str());
    }
    // Failures are shown but still return 0; callers can tell only the no-points case apart.
    return 0;
}

} // namespace

// A fresh set and position 1, so the name is not checked against other records' files.
int REPORTEXCEL_WriteRecordWorkbook(const SurveyGroup &record)
{
    std::set<std::string> used;
    return writeRecordWorkbook(record, 1, used);
}

int REPORTEXCEL_WriteAllRecords(const Survey *survey)
{
    if (!survey) return 0;
    // One workbook per record: a name written earlier in this report is never written over.
    std::set<std::string> used;
    for (std::size_t i = 0; i < survey->groups.size(); ++i) {
        // The position counts from 1 and supplies the suffix that sets apart records whose names
        // clash.
        const SurveyGroup g = survey->groups[i];
        writeRecordWorkbook(g, static_cast<int>(i + 1), used);
    }
    return 0;
}

int REPORTEXCEL_GenerateReport(const Survey *survey)
{
    // Returns before any application is created.
    if (!survey) return TSR_ERR_NONE;
    if (survey->groups.empty()) {
        platform::MessagePopup(kReportTitle, "There are no Records in the Survey.\rReport cancelled.");
        return TSR_ERR_NO_RECORDS;
    }
    // A failure to create the application or to minimise it skips every workbook and shows only
    // the status code.
    int status = ExcelRpt_ApplicationNew(true, &gExcelApp);
    if (status >= 0) status = ExcelRpt_SetApplicationWindowState(gExcelApp, EXCELRPT_WINDOW_MINIMISED);
    if (status >= 0) {
        REPORTEXCEL_WriteAllRecords(survey);
    } else {
        char text[80];
        std::snprintf(text, sizeof text, "Error Opening Excel\rCode %d\r", status);
        platform::MessagePopup(kReportTitle, text);
    }
    // Quits whenever a handle exists, also after a failed minimise, and clears it so the next
    // report starts anew; the result is 0 whatever happened.
    if (gExcelApp) ExcelRpt_ApplicationQuit(gExcelApp);
    gExcelApp = nullptr;
    return TSR_ERR_NONE;
}
