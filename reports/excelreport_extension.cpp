#include "reports/excelreport_extension.h"

int ExcelRpt_WorkbookNewFromTemplate(ExcelRptApplication *app, ExcelRptWorkbook **workbook,
                                     const char *templatePath)
{
    if (!workbook) return EXCELRPT_E_INVALIDARG;
    if (!app) return EXCELRPT_ERR_HANDLE;
    ExcelRptWorkbook *made = nullptr;
    const int status = templatePath ? ExcelRpt_WorkbookOpenPackage(app, templatePath, &made)
                                    : ExcelRpt_WorkbookNew(app, &made);
    if (status == 0) *workbook = made;
    return status;
}
