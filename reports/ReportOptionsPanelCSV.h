#pragma once
// The options popup of the survey CSV report (panel 2 of ReportUI).

#include <cstdint>

class ReportCSVOptionsUI;

// Bits of the CSVReportChoices byte.
constexpr std::uint8_t CSVREPORT_CHOICE_OK = 0x01;               // closed with OK
constexpr std::uint8_t CSVREPORT_CHOICE_ONE_FILE_PER_RECORD = 0x08;
constexpr std::uint8_t CSVREPORT_CHOICE_LIST_LAYOUT = 0x10;      // not read by the report
constexpr std::uint8_t CSVREPORT_CHOICE_TABLE_LAYOUT = 0x20;     // Grid 2D and Multipoint as tables

// Shows the popup, always starting with one file per record and the list layout. On OK sets
// the four bits in *choices (other bits untouched) and returns 0; on Cancel or the close box
// returns 1 with *choices untouched.
int ReportOptions_GetCSVReportChoices(std::uint8_t *choices);

// The popup's callbacks; both return 0.
int cbReportOptionsCSVControls(ReportCSVOptionsUI &panel, int control, int event);
int cbReportOptionsCSVPanel(ReportCSVOptionsUI &panel, int event);
