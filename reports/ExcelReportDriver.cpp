/*
 * Provides a small application, workbook and worksheet API over XlsxPackage. An application owns
 * its workbooks, each workbook owns one package and exactly one worksheet handle, and callers hold
 * raw pointers into these structures. Each call checks its handles and clears the application's
 * last error; a failed open or save then records the path and a reason that ExcelRpt_GetErrorInfo
 * copies out. Successful edits mark the workbook dirty, a save clears that and remembers the path,
 * and a close with saveChanges writes back to that path.
 */
#include "reports/ExcelReportDriver.h"

#include "data/StringUtils.h"
#include "reports/XlsxPackage.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <memory>
#include <system_error>
#include <vector>

// The back pointer lets sheet calls reach both the package and the application's error record.
struct ExcelRptWorksheet {
    ExcelRptWorkbook *workbook = nullptr;
};

struct ExcelRptWorkbook {
    ExcelRptApplication *app = nullptr;
    XlsxPackage package;
    // The only worksheet; ExcelRpt_GetWorksheetFromIndex hands it out for index 1.
    ExcelRptWorksheet sheet1;
    std::string savedPath;
    bool dirty = false;
};

struct ExcelRptApplication {
    bool visible = false;
    int windowState = 0;
    // Held through unique_ptr so workbook and sheet handles stay valid while the vector grows.
    std::vector<std::unique_ptr<ExcelRptWorkbook>> workbooks;
    ExcelRptErrorInfo error;
};

namespace {

// Back pointers are set before the handle is returned; the result is always 0.
int addWorkbook(ExcelRptApplication *app, std::unique_ptr<ExcelRptWorkbook> wb, ExcelRptWorkbook **out)
{
    wb->app = app;
    wb->sheet1.workbook = wb.get();
    *out = wb.get();
    app->workbooks.push_back(std::move(wb));
    return 0;
}

// Each operation starts with no error of its own.
void resetError(ExcelRptApplication *app)
{
    if (app) app->error = {};
}

ExcelRptApplication *appOf(ExcelRptWorksheet *sheet)
{
    return sheet && sheet->workbook ? sheet->workbook->app : nullptr;
}

std::string readFailureReason(const std::string &path, int status)
{
    std::error_code ec;
    // The error_code keeps exists() from throwing; an open failure is told apart by whether the
    // path exists, and any other status is reported as a wrong or damaged file.
    if (status == XLSX_ERR_OPEN)
        return std::filesystem::exists(path, ec) ? "The file cannot be read." : "The file does not exist.";
    return "The file is not an .xltx or .xlsx workbook, or it is damaged.";
}

// Why a workbook could not be written ("cannot write: No space left on device").
std::string writeFailureReason(const XlsxPackage &package)
{
    // Uses the package's own last error text when it has one.
    return package.LastError().empty() ? "The file could not be written." : package.LastError();
}

} // namespace

int ExcelRpt_ApplicationNew(bool visible, ExcelRptApplication **app)
{
    if (!app) return EXCELRPT_ERR_HANDLE;
    *app = new ExcelRptApplication;
    (*app)->visible = visible;
    return 0;
}

int ExcelRpt_SetApplicationWindowState(ExcelRptApplication *app, int state)
{
    if (!app) return EXCELRPT_ERR_HANDLE;
    app->windowState = state;
    return 0;
}

int ExcelRpt_WorkbookNew(ExcelRptApplication *app, ExcelRptWorkbook **workbook)
{
    if (!app || !workbook) return EXCELRPT_ERR_HANDLE;
    resetError(app);
    auto wb = std::make_unique<ExcelRptWorkbook>();
    const int status = wb->package.CreateBlank();
    // A blank package that cannot be created discards the workbook without adding it and sets no
    // error info.
    if (status != 0) return status;
    return addWorkbook(app, std::move(wb), workbook);
}

int ExcelRpt_WorkbookOpenPackage(ExcelRptApplication *app, const std::string &path, ExcelRptWorkbook **workbook)
{
    if (!app || !workbook) return EXCELRPT_ERR_HANDLE;
    resetError(app);
    auto wb = std::make_unique<ExcelRptWorkbook>();
    const int status = wb->package.OpenFile(path);
    if (status != 0) {
        app->error = {path, readFailureReason(path, status)};
        return status;
    }
    return addWorkbook(app, std::move(wb), workbook);
}

int ExcelRpt_GetWorksheetFromIndex(ExcelRptWorkbook *workbook, int index, ExcelRptWorksheet **sheet)
{
    if (!workbook || !sheet) return EXCELRPT_ERR_HANDLE;
    resetError(workbook->app);
    // One-based: only 1 is accepted, and nothing is written to sheet otherwise.
    if (index != 1) return EXCELRPT_ERR_INDEX;
    *sheet = &workbook->sheet1;
    return 0;
}

int ExcelRpt_SetWorksheetName(ExcelRptWorksheet *sheet, const std::string &name)
{
    if (!sheet || !sheet->workbook) return EXCELRPT_ERR_HANDLE;
    resetError(appOf(sheet));
    const int status = sheet->workbook->package.SetSheetName(name);
    if (status == 0) sheet->workbook->dirty = true;
    return status;
}

std::string ExcelRpt_LegalWorksheetName(ExcelRptWorksheet *sheet, const std::string &wanted)
{
    // Unlike the other calls, this leaves the last error untouched and returns an empty name for a
    // bad handle.
    if (!sheet || !sheet->workbook) return {};
    return sheet->workbook->package.LegalSheetName(wanted);
}

int ExcelRpt_SetCellValue(ExcelRptWorksheet *sheet, const std::string &cellRef, const std::string &text)
{
    if (!sheet || !sheet->workbook) return EXCELRPT_ERR_HANDLE;
    resetError(appOf(sheet));
    const int status = sheet->workbook->package.SetCellText(cellRef, text);
    if (status == 0) sheet->workbook->dirty = true;
    return status;
}

int ExcelRpt_SetCellRangeAttribute(ExcelRptWorksheet *sheet, const std::string &range, int attribute, double value)
{
    if (!sheet || !sheet->workbook) return EXCELRPT_ERR_HANDLE;
    resetError(appOf(sheet));
    XlsxPackage &p = sheet->workbook->package;
    int status = EXCELRPT_ERR_ATTRIBUTE;
    // Only left horizontal alignment and column width are handled; any other attribute or
    // alignment value gives EXCELRPT_ERR_ATTRIBUTE and leaves the workbook clean.
    if (attribute == EXCELRPT_ATTR_HORIZONTAL_ALIGNMENT && value == EXCELRPT_HALIGN_LEFT)
        status = p.SetRangeAlignLeft(range);
    else if (attribute == EXCELRPT_ATTR_COLUMN_WIDTH)
        status = p.SetRangeColumnWidth(range, value);
    if (status == 0) sheet->workbook->dirty = true;
    return status;
}

int ExcelRpt_WorkbookSave(ExcelRptWorkbook *workbook, const std::string &path)
{
    if (!workbook) return EXCELRPT_ERR_HANDLE;
    resetError(workbook->app);
    if (path.empty()) return EXCELRPT_ERR_NOT_SAVED;
    // ".xlsx" is appended unless the path already ends with it in any case: "report" becomes
    // "report.xlsx", "A.XLSX" stays as it is.
    const std::string full = STRING_EndsWithNoCase(path.c_str(), ".xlsx") ? path : path + ".xlsx";
    const int status = workbook->package.Save(full);
    if (status != 0) {
        // A workbook without an application still returns the status but records no error.
        if (workbook->app) workbook->app->error = {full, writeFailureReason(workbook->package)};
        return status;
    }
    workbook->savedPath = full;
    workbook->dirty = false;
    return 0;
}

int ExcelRpt_WorkbookClose(ExcelRptWorkbook *workbook, bool saveChanges)
{
    if (!workbook || !workbook->app) return EXCELRPT_ERR_HANDLE;
    resetError(workbook->app);
    int status = 0;
    // Only a dirty workbook is saved, and only to its last saved path; one never saved returns
    // EXCELRPT_ERR_NOT_SAVED, and any failure leaves the workbook open.
    if (saveChanges && workbook->dirty) {
        status = workbook->savedPath.empty() ? EXCELRPT_ERR_NOT_SAVED
                                             : workbook->package.Save(workbook->savedPath);
        if (status != 0) {
            if (!workbook->savedPath.empty())
                workbook->app->error = {workbook->savedPath, writeFailureReason(workbook->package)};
            return status;
        }
    }
    auto &books = workbook->app->workbooks;
    // Erasing destroys the workbook, so its handle and its worksheet handle are dangling
    // afterwards.
    books.erase(std::remove_if(books.begin(), books.end(), [workbook](const auto &b) { return b.get() == workbook; }),
                books.end());
    return 0;
}

int ExcelRpt_ApplicationQuit(ExcelRptApplication *app)
{
    if (!app) return EXCELRPT_ERR_HANDLE;
    // Deleting the application destroys every workbook it still holds, invalidating all their
    // handles.
    delete app;
    return 0;
}

const XlsxPackage *ExcelRpt_WorkbookPackage(const ExcelRptWorkbook *workbook)
{
    // The pointer does not own the package and lasts only while the workbook stays open.
    return workbook ? &workbook->package : nullptr;
}

int ExcelRpt_GetErrorInfo(const ExcelRptApplication *app, ExcelRptErrorInfo *info)
{
    if (!app || !info) return EXCELRPT_ERR_HANDLE;
    *info = app->error;
    return 0;
}
