/*
 * Runs the CSV report's options popup. It reuses the shared button, close and run helpers and adds
 * a pairing of the list and table layout boxes, so on OK the choices byte gets the
 * one-file-per-record, list, table and OK bits.
 */
#include "reports/ReportOptionsPanelCSV.h"

#include "data/TsrError.h"
#include "panels/ReportUI.h"
#include "reports/ReportOptionsPanel.h"

#include <QApplication>

int cbReportOptionsCSVControls(ReportCSVOptionsUI &panel, int control, int event)
{
    using UI = ReportCSVOptionsUI;
    // OK and Cancel are handled first; a value change never ends the dialog.
    ReportOptions_EndOnButton(panel, control, event);
    if (event == UI::EVENT_VALUE_CHANGED) {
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
    ReportOptions_EndOnClose(panel, event);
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

    // Both layout bits are written from their boxes, so after OK the byte carries exactly one of
    // them, as the pairing keeps the boxes opposite.
    return ReportOptions_Run(panel,
                             {{UI::CTRL_ONE_FILE_PER_RECORD, CSVREPORT_CHOICE_ONE_FILE_PER_RECORD},
                              {UI::CTRL_LIST_LAYOUT, CSVREPORT_CHOICE_LIST_LAYOUT},
                              {UI::CTRL_TABLE_LAYOUT, CSVREPORT_CHOICE_TABLE_LAYOUT}},
                             CSVREPORT_CHOICE_OK, choices);
}
