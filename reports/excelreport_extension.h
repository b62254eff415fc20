#pragma once
// A workbook started from a template workbook, the one workbook operation the report adds to
// the driver's.

#include "reports/ExcelReportDriver.h"

#include <cstdint>

// The status of an out pointer that is missing (invalid argument, as the driver reports it).
constexpr std::int32_t EXCELRPT_E_INVALIDARG = static_cast<std::int32_t>(0x80070057u);

// A new workbook in `app` from the template at `templatePath`, or a blank one when the path is
// null. 0 with *workbook set; a negative status otherwise (*workbook untouched).
int ExcelRpt_WorkbookNewFromTemplate(ExcelRptApplication *app, ExcelRptWorkbook **workbook,
                                     const char *templatePath);
