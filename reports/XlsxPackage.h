#pragma once
// An .xlsx workbook held in memory as the parts of its zip package, with the few edits the
// Excel report makes on its first worksheet: the sheet's name, text cells, left alignment and
// column widths. A package comes from a blank workbook built here or from a template workbook
// read whole (a file that is not a complete workbook package is refused before anything is
// changed), and is written as a new file that replaces the target only once it is complete.

#include <map>
#include <string>
#include <vector>

namespace pugi {
class xml_document;
class xml_node;
}

// Statuses: 0, or negative on failure.
constexpr int XLSX_OK = 0;
constexpr int XLSX_ERR_OPEN = -1;        // the template cannot be opened or read
constexpr int XLSX_ERR_FORMAT = -2;      // not a zip, truncated, or not a workbook package
constexpr int XLSX_ERR_SHEET_NAME = -3;  // a name a worksheet cannot have
constexpr int XLSX_ERR_CELL_REF = -4;    // a cell or range reference that is not A1 form
constexpr int XLSX_ERR_WRITE = -5;       // the file cannot be written

class XlsxPackage {
public:
    XlsxPackage();
    ~XlsxPackage();
    XlsxPackage(const XlsxPackage &) = delete;
    XlsxPackage &operator=(const XlsxPackage &) = delete;

    // A workbook with one empty worksheet named "Sheet1".
    int CreateBlank();
    // Reads a workbook or workbook template (.xlsx, .xltx) whole. On failure the package is
    // left empty.
    int OpenFile(const std::string &path);

    // The first worksheet (in the workbook's order) is the one edited. Renaming it carries the
    // new name into every reference to it: defined names (the print area among them), cell
    // formulas, validations and links of every worksheet, and chart series.
    int SetSheetName(const std::string &name);
    // `wanted` (8-bit, Latin-1) made a name the first worksheet can take: characters a sheet
    // name cannot hold become '_', it is cut to 31 characters, it neither starts nor ends with
    // an apostrophe, and it differs from the other sheets' names and from "History".
    std::string LegalSheetName(const std::string &wanted) const;
    std::string SheetName() const;
    // Writes a text cell; 8-bit text, taken as Latin-1. Replaces what the cell held, formula
    // included, and keeps its style. A cell that carries the formula of a shared-formula group
    // hands it on to another cell of the group first.
    int SetCellText(const std::string &ref, const std::string &text);
    // The text of a cell written as text (inline or shared); empty otherwise.
    std::string CellText(const std::string &ref) const;
    // Every cell of the range ("A1:A17" or "B3") gets left horizontal alignment.
    int SetRangeAlignLeft(const std::string &range);
    // The columns of the range get the width (in characters).
    int SetRangeColumnWidth(const std::string &range, double width);
    // Horizontal alignment of a cell ("" when none) and width of a column (0 when not set).
    std::string CellAlignment(const std::string &ref) const;
    double ColumnWidth(int column) const;

    // Writes the package as a .xlsx workbook (a template becomes a workbook). After any edit,
    // formulas that may depend on what was written lose their cached results and the workbook
    // asks to be recalculated when it is opened.
    int Save(const std::string &path);
    // Why the last Save could not write its file ("No space left on device").
    const std::string &LastError() const { return lastError_; }

    bool IsOpen() const { return !parts_.empty(); }
    // The stored bytes of a part ("xl/workbook.xml"), for tests; empty when absent.
    std::string Part(const std::string &name) const;

private:
    int load();  // parses the parts the edits need
    int flush(); // serialises the edited parts back into parts_
    void clear();
    void renameReferences(const std::string &from, const std::string &to);
    void handOffSharedFormula(pugi::xml_node sheetData, pugi::xml_node cell);
    void markForRecalculation();

    std::map<std::string, std::string> parts_;
    std::map<int, int> leftAligned_;  // style of a cell -> the same style aligned left
    std::string workbookPath_, sheetPath_, stylesPath_, sharedStringsPath_;
    std::map<std::string, std::string> worksheetTargets_;  // relationship id -> worksheet part
    bool edited_ = false;
    std::string lastError_;
    pugi::xml_document *workbook_ = nullptr;
    pugi::xml_document *sheet_ = nullptr;
    pugi::xml_document *styles_ = nullptr;
};
