#pragma once
// The options popup of the PDF report (panel 3 of ReportUI), and what it shares with the CSV
// report's (ReportOptionsPanelCSV).

#include <cstdint>
#include <initializer_list>
#include <utility>

class ReportOptionsUI;
class ReportPDFOptionsUI;

// Bits of the PDFReportChoices byte.
constexpr std::uint8_t PDFREPORT_CHOICE_OK = 0x01;            // closed with OK
constexpr std::uint8_t PDFREPORT_CHOICE_ASCAN_GRAPHS = 0x02;
constexpr std::uint8_t PDFREPORT_CHOICE_BSCAN_GRAPHS = 0x04;

// Shows the popup, always starting with A-scan graphs ticked and B-scan graphs not. On OK sets
// the three bits in *choices (other bits untouched) and returns 0; on Cancel or the close box
// returns 1 with *choices untouched.
int ReportOptions_GetPDFReportChoices(std::uint8_t *choices);

// The popup's callbacks; both return 0.
int cbReportOptionsControls(ReportPDFOptionsUI &panel, int control, int event);
int cbReportOptionsPanel(ReportPDFOptionsUI &panel, int event);

// For both option popups: OK ends the popup accepted; Cancel and the close box end it rejected.
void ReportOptions_EndOnButton(ReportOptionsUI &panel, int control, int event);
void ReportOptions_EndOnClose(ReportOptionsUI &panel, int event);
// Runs a popup whose callbacks are installed. On OK sets, for each (control, bit), that bit of
// *choices to whether the control is ticked, then `okBit` (other bits untouched), and returns 0;
// on Cancel or the close box returns 1 with *choices untouched.
int ReportOptions_Run(ReportOptionsUI &panel, std::initializer_list<std::pair<int, std::uint8_t>> bits,
                      std::uint8_t okBit, std::uint8_t *choices);
