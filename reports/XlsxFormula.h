#pragma once
// Formulas as a workbook stores them (A1 style, no leading '='), read only as far as a workbook
// edit needs: which sheets and names a formula refers to, renaming a sheet in its references,
// and moving it to another cell as a shared formula moves. References into other workbooks
// ("[1]Sheet1!A1") are never touched; strings and structured references are copied as they are.

#include <string>
#include <string_view>
#include <vector>

namespace xlsxformula {

// `name` as it stands before the '!' of a reference: as it is when it can stand bare, else in
// apostrophes with its own apostrophes doubled ('My Tank', 'O''Brien').
std::string QuoteSheetName(std::string_view name);

// The formula with every reference to the sheet `from` (compared without case) naming `to`.
std::string RenameSheet(std::string_view formula, std::string_view from, std::string_view to);

// The formula as it reads `rows` further down and `cols` further right: relative rows and
// columns move, absolute ones ($) stay; a reference moved off the sheet becomes #REF!.
std::string Shift(std::string_view formula, int rows, int cols);

struct Dependencies {
    std::vector<std::string> sheets; // sheets named in references, as written (unquoted)
    std::vector<std::string> names;  // names that may be defined names
    bool dynamic = false;            // INDIRECT, OFFSET or a 3-D reference: anything may count
};
Dependencies DependenciesOf(std::string_view formula);

} // namespace xlsxformula
