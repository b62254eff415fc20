#pragma once
// The workbook operations the Excel report drives, in the shape of a spreadsheet application:
// an application holds workbooks, a workbook its first worksheet, and cells are addressed by A1
// references. Workbooks are .xlsx packages edited in memory (XlsxPackage) and written when
// saved; nothing outside the program is started. Every operation returns 0 or a negative status
// (the XLSX_ERR_* values, or EXCELRPT_ERR_* below).

#include <cstdint>
#include <string>

struct ExcelRptApplication;
struct ExcelRptWorkbook;
struct ExcelRptWorksheet;

constexpr int EXCELRPT_ERR_HANDLE = -100;          // a null or closed handle
constexpr int EXCELRPT_ERR_INDEX = -101;           // no worksheet of that index
constexpr int EXCELRPT_ERR_ATTRIBUTE = -102;       // an attribute or value not supported
constexpr int EXCELRPT_ERR_NOT_SAVED = -103;       // no path to save under
constexpr int EXCELRPT_ERR_TEMPLATE_TYPE = -104;   // a template in a format that cannot be read

// Window states and alignments, with the spreadsheet application's own numbers.
constexpr int EXCELRPT_WINDOW_MINIMISED = -4140;
constexpr int EXCELRPT_HALIGN_LEFT = -4131;

enum ExcelRptRangeAttribute { EXCELRPT_ATTR_HORIZONTAL_ALIGNMENT = 1, EXCELRPT_ATTR_COLUMN_WIDTH = 2 };

int ExcelRpt_ApplicationNew(bool visible, ExcelRptApplication **app);
int ExcelRpt_SetApplicationWindowState(ExcelRptApplication *app, int state);
// A blank workbook with one worksheet.
int ExcelRpt_WorkbookNew(ExcelRptApplication *app, ExcelRptWorkbook **workbook);
// A workbook read from a workbook or template file.
int ExcelRpt_WorkbookOpenPackage(ExcelRptApplication *app, const std::string &path,
                                 ExcelRptWorkbook **workbook);
// Index 1 is the first worksheet, the only one the report edits.
int ExcelRpt_GetWorksheetFromIndex(ExcelRptWorkbook *workbook, int index, ExcelRptWorksheet **sheet);
int ExcelRpt_SetWorksheetName(ExcelRptWorksheet *sheet, const std::string &name);
// `wanted` made a name the worksheet can take (see XlsxPackage::LegalSheetName); `wanted` itself
// when it can. Empty for a bad handle.
std::string ExcelRpt_LegalWorksheetName(ExcelRptWorksheet *sheet, const std::string &wanted);
int ExcelRpt_SetCellValue(ExcelRptWorksheet *sheet, const std::string &cellRef, const std::string &text);
// EXCELRPT_ATTR_HORIZONTAL_ALIGNMENT takes EXCELRPT_HALIGN_LEFT; EXCELRPT_ATTR_COLUMN_WIDTH a
// width in characters.
int ExcelRpt_SetCellRangeAttribute(ExcelRptWorksheet *sheet, const std::string &range, int attribute,
                                   double value);
// Saves under `path` in the default format: ".xlsx" is added unless the path ends with it.
int ExcelRpt_WorkbookSave(ExcelRptWorkbook *workbook, const std::string &path);
// Closes the workbook (saving changes made since its last save when asked); its handles go.
int ExcelRpt_WorkbookClose(ExcelRptWorkbook *workbook, bool saveChanges);
// Discards every open workbook unsaved and the application; its handles go.
int ExcelRpt_ApplicationQuit(ExcelRptApplication *app);

// What the application knows of its last failed workbook operation: the file it could not read
// or write, and why, in words for the user. Both empty when the failure had no file, or the last
// operation did not fail.
struct ExcelRptErrorInfo {
    std::string file;
    std::string reason;
};
int ExcelRpt_GetErrorInfo(const ExcelRptApplication *app, ExcelRptErrorInfo *info);

// The package behind a workbook, for tests; null for a bad handle.
class XlsxPackage;
const XlsxPackage *ExcelRpt_WorkbookPackage(const ExcelRptWorkbook *workbook);
