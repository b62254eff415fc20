#include "reports/ReportOptionsPanel.h"

#include "data/TsrError.h"
#include "panels/ReportUI.h"
#include "platform/Dialogs.h"

#include <QApplication>

int cbReportOptionsControls(ReportPDFOptionsUI &panel, int control, int event)
{
    using UI = ReportPDFOptionsUI;
    if (event != UI::EVENT_COMMIT) return 0;
    if (control == UI::CTRL_OK) panel.done(QDialog::Accepted);
    else if (control == UI::CTRL_CANCEL) panel.done(QDialog::Rejected);
    return 0;
}

int cbReportOptionsPanel(ReportPDFOptionsUI &panel, int event)
{
    if (event == ReportPDFOptionsUI::EVENT_CLOSE) panel.done(QDialog::Rejected);
    return 0;
}

int ReportOptions_GetPDFReportChoices(std::uint8_t *choices)
{
    using UI = ReportPDFOptionsUI;
    if (!choices) return TSR_ERR_INVALID_ARG;
    UI panel(QApplication::activeWindow());
    // Nothing is remembered between reports.
    panel.setValue(UI::CTRL_ASCAN_GRAPHS, 1);
    panel.setValue(UI::CTRL_BSCAN_GRAPHS, 0);
    panel.controlCallback = [&panel](int control, int event) {
        cbReportOptionsControls(panel, control, event);
    };
    panel.panelCallback = [&panel](int event) { cbReportOptionsPanel(panel, event); };

    if (platform::PLATFORM_ExecDialog(panel) != QDialog::Accepted) return TSR_ERR_FAILED;

    auto assign = [choices](std::uint8_t bit, bool on) {
        *choices = static_cast<std::uint8_t>(on ? (*choices | bit) : (*choices & ~bit));
    };
    assign(PDFREPORT_CHOICE_BSCAN_GRAPHS, panel.value(UI::CTRL_BSCAN_GRAPHS) != 0);
    assign(PDFREPORT_CHOICE_ASCAN_GRAPHS, panel.value(UI::CTRL_ASCAN_GRAPHS) != 0);
    assign(PDFREPORT_CHOICE_OK, true);
    return TSR_ERR_NONE;
}
