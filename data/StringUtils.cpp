/*
 * Cleans fixed-width char fields in place and converts between A1 spreadsheet cell references and
 * row and column numbers. Every character filter is one template, filter, given a different keep
 * test. Column letters are built by columnLetters and read back by STRING_ExcelCellRefToCoords.
 * STRING_ParseExcelCellRef chains these: filter, upper-case, parse, then rewrite the field in
 * canonical form.
 */
#include "data/StringUtils.h"

#include "platform/DebugOut.h"

#include <cstdio>
#include <cstring>
#include <string>

#include <strings.h>

namespace {

bool isLetter(unsigned char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
bool isDigit(unsigned char c) { return c >= '0' && c <= '9'; }
bool isPrintable(unsigned char c) { return c >= 0x20 && c <= 0x7E; }

// Keeps the bytes `keep` accepts (zeros always), replacing the others by `replacement` when it
// is nonzero; compacts to the front and zero-fills the rest of the range.
template <typename Keep> int filter(char *buf, unsigned len, Keep keep, char replacement = 0)
{
    // A null buffer keeps nothing and returns 0 without touching anything.
    if (!buf) return 0;
    unsigned out = 0;
    for (unsigned i = 0; i < len; ++i) {
        unsigned char c = static_cast<unsigned char>(buf[i]);
        // With the alphanumeric test, "a-b\0" (len 4) keeps a, b and the zero: out is 3, the
        // buffer becomes "ab\0\0" and 3 is returned. The count includes kept zero bytes.
        if (c == 0 || keep(c))
            buf[out++] = static_cast<char>(c);
        else if (replacement != 0)
            buf[out++] = replacement;
    }
    // out never exceeds len, because each input byte adds at most one output byte, so this fills
    // exactly the tail.
    std::memset(buf + out, 0, len - out);
    return static_cast<int>(out);
}

// Column letters in bijective base 26 (A = 1); nothing for a column below 1.
std::string columnLetters(int col)
{
    std::string letters;
    // Column 28: r = 27 % 26 = 1 gives 'B', col = 27 / 26 = 1; then r = 0 gives 'A', so "AB". At
    // most 5 letters are produced.
    while (col > 0 && letters.size() < 5) {
        int r = (col - 1) % 26;
        letters.insert(letters.begin(), static_cast<char>('A' + r));
        col = (col - r) / 26;
    }
    return letters;
}

// Shared by every RowColToExcelCell call, so each call overwrites the text an earlier caller
// holds.
char gCellRef[32];

} // namespace

int STRING_RemoveNonAlphanumericChars(char *buf, unsigned len)
{
    return filter(buf, len, [](unsigned char c) { return isLetter(c) || isDigit(c); });
}

int STRING_RemoveNonFilenameChars(char *buf, unsigned len)
{
    return filter(buf, len, [](unsigned char c) {
        return isLetter(c) || isDigit(c) || c == ' ' || c == '.' || c == '_' || c == '-';
    });
}

int STRING_RemoveAndReplaceNonPrintableChars(char *buf, unsigned len, char replacement)
{
    return filter(buf, len, isPrintable, replacement);
}

int STRING_RemoveNonDateTimeChars(char *buf, unsigned len)
{
    return filter(buf, len, [](unsigned char c) {
        return isDigit(c) || c == ':' || c == '.' || c == '-' || c == '/';
    });
}

unsigned STRING_ToUppercase(char *buf, unsigned len)
{
    if (!buf) return 0;
    for (unsigned i = 0; i < len; ++i)
        if (buf[i] >= 'a' && buf[i] <= 'z') buf[i] = static_cast<char>(buf[i] - 'a' + 'A');
    return len;
}

int STRING_IsValidSpreadsheetCellRef(const char *ref)
{
    // A null or one-character text is invalid, since a reference needs at least one letter and one
    // digit.
    if (!ref || std::strlen(ref) < 2) return 1;
    const unsigned char *p = reinterpret_cast<const unsigned char *>(ref);
    int letters = 0, digits = 0;
    while (isLetter(*p)) { ++letters; ++p; }
    while (isDigit(*p)) { ++digits; ++p; }
    if (*p != 0) return 1;
    return (letters >= 1 && letters <= 3 && digits >= 1 && digits <= 4) ? 0 : 1;
}

int STRING_ExcelCellRefToCoords(const char *ref, int *row, int *col)
{
    // Digits are read only up to the first other character, so a trailing remainder is left
    // unread.
    if (!ref || std::strlen(ref) < 2 || !isLetter(static_cast<unsigned char>(ref[0]))) return 1;
    const char *p = ref;
    const char *letters = p;
    while (isLetter(static_cast<unsigned char>(*p))) ++p;
    int nLetters = static_cast<int>(p - letters);
    const char *digits = p;
    while (isDigit(static_cast<unsigned char>(*p))) ++p;
    int nDigits = static_cast<int>(p - digits);
    if (nLetters < 1 || nLetters > 3 || nDigits < 1 || nDigits > 4) return 1;
    // Callers upper-case first; a lower-case letter is read as its capital rather than as a
    // column far beyond the sheet.
    auto letter = [&](int i) {
        char ch = letters[i];
        return (ch >= 'a' && ch <= 'z') ? ch - 'a' : ch - 'A';
    };
    // Columns count from 1. "XFD": 1 + (23+1)*676 + (5+1)*26 + 3 = 16384; "AB": 1 + (0+1)*26 + 1 =
    // 28.
    int c = 1;
    if (nLetters == 3) c += (letter(0) + 1) * 676;
    if (nLetters >= 2) c += (letter(nLetters - 2) + 1) * 26;
    c += letter(nLetters - 1);

    int r = 0;
    // At most 4 digits, so the row stays within 0 to 9999 and cannot overflow.
    for (int i = 0; i < nDigits; ++i) r = r * 10 + (digits[i] - '0');

    if (row) *row = r;
    if (col) *col = c;
    return 0;
}

int STRING_CoordsToExcelCellRef(char *dst, int row, int col)
{
    if (!dst) return 0;
    std::snprintf(dst, 16, "%s%d", columnLetters(col).c_str(), row);
    return 0;
}

const char *RowColToExcelCell(int row, int col)
{
    STRING_CoordsToExcelCellRef(gCellRef, row, col);
    return gCellRef;
}

int STRING_ColumnNumberToLetter(char *dst, int col)
{
    if (col < 1 || col > 16384) {
        platform::PLATFORM_DebugPrintf("STRING_ColumnNumberToLetter : col must be >= 1 and <= 16384");
        return 1;
    }
    if (dst) std::snprintf(dst, 8, "%s", columnLetters(col).c_str());
    return 0;
}

int STRING_ParseExcelCellRef(char *buf, int len)
{
    if (!buf || len <= 0) return 1;
    unsigned n = static_cast<unsigned>(len);
    // Trace of " b 07x": filtering gives "b07x", upper-casing "B07X". Parsing stops at X, giving
    // row 7 and column 2, and the rewrite is "B7".
    STRING_RemoveNonAlphanumericChars(buf, n);
    if (buf[0] == 0) return 1;
    STRING_ToUppercase(buf, n);
    // The filtered range may fill `len` bytes without a terminator: parse a bounded copy.
    std::string text(buf, strnlen(buf, n));
    int row = 0, col = 0;
    if (STRING_ExcelCellRefToCoords(text.c_str(), &row, &col) != 0) return 1;
    char ref[16];
    STRING_CoordsToExcelCellRef(ref, row, col);
    // "B7" needs 3 bytes with its zero, so a field with len 2 is rejected here and left in its
    // filtered, upper-cased state.
    if (std::strlen(ref) >= n) return 1;  // would not fit the field with its terminator
    std::memset(buf, 0, n);
    std::snprintf(buf, n, "%s", ref);
    return 0;
}

bool STRING_EndsWithNoCase(const char *text, const char *ending)
{
    const std::size_t n = std::strlen(text), e = std::strlen(ending);
    // strcasecmp compares from the position where the ending would start: "A.XLSX" with ".xlsx"
    // compares ".XLSX" to ".xlsx".
    return n >= e && strcasecmp(text + n - e, ending) == 0;
}
