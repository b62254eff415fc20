#pragma once
// In-place clean-up of fixed-width text fields, upper-casing and A1 spreadsheet cell references.
//
// Each filter works on exactly `len` bytes of `buf` (not stopping at the first zero): the bytes
// it keeps move to the front in their order, zero bytes inside the range are always kept, the
// rest of the range is zero-filled, and the result is the number of bytes kept. Character
// classes are plain ASCII, independent of the locale.

int STRING_RemoveNonAlphanumericChars(char *buf, unsigned len);
// Keeps letters, digits, the space, '.', '_' and '-'.
int STRING_RemoveNonFilenameChars(char *buf, unsigned len);
// Keeps printable ASCII; any other byte becomes `replacement`, or is dropped when that is 0.
int STRING_RemoveAndReplaceNonPrintableChars(char *buf, unsigned len, char replacement);
// Keeps digits and ':', '.', '-', '/'.
int STRING_RemoveNonDateTimeChars(char *buf, unsigned len);
unsigned STRING_ToUppercase(char *buf, unsigned len);

// 0 when `ref` is one to three letters followed by one to four digits and nothing else, else 1.
int STRING_IsValidSpreadsheetCellRef(const char *ref);
// Parses an upper-case A1 reference; 0 with both outputs set, or 1 with neither touched.
int STRING_ExcelCellRefToCoords(const char *ref, int *row, int *col);
// Writes the column letters and the decimal row ("AB7"); `dst` needs 16 bytes. Returns 0.
int STRING_CoordsToExcelCellRef(char *dst, int row, int col);
// The same text in a buffer that stays valid until the next call.
const char *RowColToExcelCell(int row, int col);
// Column letters alone for columns 1 to 16384 ("XFD"); 1 and `dst` untouched outside that range.
int STRING_ColumnNumberToLetter(char *dst, int col);
// Normalises a typed reference in place (" b 07x" becomes "B7"); 0 valid, 1 invalid.
int STRING_ParseExcelCellRef(char *buf, int len);
// Whether `text` ends in `ending`, whatever the case of their ASCII letters ("A.XLSX", ".xlsx").
bool STRING_EndsWithNoCase(const char *text, const char *ending);
