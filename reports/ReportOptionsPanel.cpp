/*
 * Runs the PDF report's options popup and holds what the CSV popup reuses: handlers that end the
 * dialog accepted or rejected, and a runner that turns ticked controls into bits of a choices byte
 * once the dialog is accepted. Each popup installs callbacks that forward to these handlers, and
 * the runner reads the controls only after the dialog returns.
 */
#include "reports/ReportOptionsPanel.h"

#include "data/TsrError.h"
#include "panels/ReportUI.h"
#include "platform/Dialogs.h"

#include <QApplication>

void ReportOptions_EndOnButton(ReportOptionsUI &panel, int control, int event)
{
    // Only commit events end the dialog; other events from OK or Cancel are ignored.
    if (event != ReportOptionsUI::EVENT_COMMIT) return;
    if (control == ReportOptionsUI::CTRL_OK) panel.done(QDialog::Accepted);
    else if (control == ReportOptionsUI::CTRL_CANCEL) panel.done(QDialog::Rejected);
}

void ReportOptions_EndOnClose(ReportOptionsUI &panel, int event)
{
    if (event == ReportOptionsUI::EVENT_CLOSE) panel.done(QDialog::Rejected);
}

int ReportOptions_Run(ReportOptionsUI &panel, std::initializer_list<std::pair<int, std::uint8_t>> bits,
                      std::uint8_t okBit, std::uint8_t *choices)
{
    // A rejected dialog returns before anything is written to *choices.
    if (platform::PLATFORM_ExecDialog(panel) != QDialog::Accepted) return TSR_ERR_FAILED;
    auto assign = [choices](std::uint8_t bit, bool on) {
        *choices = static_cast<std::uint8_t>(on ? (*choices | bit) : (*choices & ~bit));
    };
    // The pairs are read in list order, so a later pair that shares a bit with an earlier one
    // wins.
    for (const auto &[control, bit] : bits) assign(bit, panel.value(control) != 0);
    assign(okBit, true);
    return TSR_ERR_NONE;
}

int cbReportOptionsControls(ReportPDFOptionsUI &panel, int control, int event)
{
    ReportOptions_EndOnButton(panel, control, event);
    return 0;
}

int cbReportOptionsPanel(ReportPDFOptionsUI &panel, int event)
{
    ReportOptions_EndOnClose(panel, event);
    return 0;
}

int ReportOptions_GetPDFReportChoices(std::uint8_t *choices)
{
    using UI = ReportPDFOptionsUI;
    // A null pointer returns before the panel is built.
    if (!choices) return TSR_ERR_INVALID_ARG;
    UI panel(QApplication::activeWindow());
    // Nothing is remembered between reports.
    panel.setValue(UI::CTRL_ASCAN_GRAPHS, 1);
    panel.setValue(UI::CTRL_BSCAN_GRAPHS, 0);
    // The lambdas capture the panel by reference, which holds because the panel outlives the
    // dialog's run.
    panel.controlCallback = [&panel](int control, int event) { cbReportOptionsControls(panel, control, event); };
    panel.panelCallback = [&panel](int event) { cbReportOptionsPanel(panel, event); };
    return ReportOptions_Run(panel,
                             {{UI::CTRL_BSCAN_GRAPHS, PDFREPORT_CHOICE_BSCAN_GRAPHS},
                              {UI::CTRL_ASCAN_GRAPHS, PDFREPORT_CHOICE_ASCAN_GRAPHS}},
                             PDFREPORT_CHOICE_OK, choices);
}
