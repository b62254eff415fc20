#include "reports/ReportOptionsPanelCSV.h"

#include "data/TsrError.h"
#include "panels/ReportUI.h"
#include "platform/Dialogs.h"

#include <QApplication>

int cbReportOptionsCSVControls(ReportCSVOptionsUI &panel, int control, int event)
{
    using UI = ReportCSVOptionsUI;
    if (event == UI::EVENT_COMMIT) {
        if (control == UI::CTRL_OK) panel.done(QDialog::Accepted);
        else if (control == UI::CTRL_CANCEL) panel.done(QDialog::Rejected);
    } else if (event == UI::EVENT_VALUE_CHANGED) {
        // The two layouts behave as a radio pair: exactly one of them is chosen.
        if (control == UI::CTRL_LIST_LAYOUT)
            panel.setValue(UI::CTRL_TABLE_LAYOUT, !panel.value(UI::CTRL_LIST_LAYOUT));
        else if (control == UI::CTRL_TABLE_LAYOUT)
            panel.setValue(UI::CTRL_LIST_LAYOUT, !panel.value(UI::CTRL_TABLE_LAYOUT));
    }
    return 0;
}

int cbReportOptionsCSVPanel(ReportCSVOptionsUI &panel, int event)
{
    if (event == ReportCSVOptionsUI::EVENT_CLOSE) panel.done(QDialog::Rejected);
    return 0;
}

int ReportOptions_GetCSVReportChoices(std::uint8_t *choices)
{
    using UI = ReportCSVOptionsUI;
    if (!choices) return TSR_ERR_INVALID_ARG;
    UI panel(QApplication::activeWindow());
    // Nothing is remembered between reports.
    panel.setValue(UI::CTRL_ONE_FILE_PER_RECORD, 1);
    panel.setValue(UI::CTRL_LIST_LAYOUT, 1);
    panel.setValue(UI::CTRL_TABLE_LAYOUT, 0);
    panel.controlCallback = [&panel](int control, int event) {
        cbReportOptionsCSVControls(panel, control, event);
    };
    panel.panelCallback = [&panel](int event) { cbReportOptionsCSVPanel(panel, event); };

    if (platform::PLATFORM_ExecDialog(panel) != QDialog::Accepted) return TSR_ERR_FAILED;

    auto assign = [choices](std::uint8_t bit, bool on) {
        *choices = static_cast<std::uint8_t>(on ? (*choices | bit) : (*choices & ~bit));
    };
    assign(CSVREPORT_CHOICE_ONE_FILE_PER_RECORD, panel.value(UI::CTRL_ONE_FILE_PER_RECORD) != 0);
    assign(CSVREPORT_CHOICE_LIST_LAYOUT, panel.value(UI::CTRL_LIST_LAYOUT) != 0);
    assign(CSVREPORT_CHOICE_TABLE_LAYOUT, panel.value(UI::CTRL_TABLE_LAYOUT) != 0);
    assign(CSVREPORT_CHOICE_OK, true);
    return TSR_ERR_NONE;
}
