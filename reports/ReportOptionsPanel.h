#pragma once
// The options popup of the PDF report (panel 3 of ReportUI).

#include <cstdint>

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
