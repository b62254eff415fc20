#include "data/MyFileUtils.h"
#include "data/StringUtils.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {
// Runs a filter over a fixed-width field holding `in` (zero-padded to `width`).
template <typename F> std::pair<std::string, int> filtered(const std::string &in, unsigned width, F f)
{
    std::string buf(width, '\0');
    std::memcpy(buf.data(), in.data(), std::min<std::size_t>(in.size(), width));
    int kept = f(buf.data(), width);
    return {std::string(buf.c_str()), kept};
}
} // namespace

TEST(StringFilters, KeepTheirCharacterClasses)
{
    struct Case {
        const char *name;
        std::string in;
        std::string out;
        int (*fn)(char *, unsigned);
    };
    const Case cases[] = {
        {"filename", "my file?.dat", "my file.dat", STRING_RemoveNonFilenameChars},
        {"filename keeps _-.", "a_b-c.d/e\\f:g", "a_b-c.defg", STRING_RemoveNonFilenameChars},
        {"date", "12 / 05 / 2024", "12/05/2024", STRING_RemoveNonDateTimeChars},
        {"date and time", "t=10:20.5-x", "10:20.5-", STRING_RemoveNonDateTimeChars},
        {"alphanumeric", " b 07x!", "b07x", STRING_RemoveNonAlphanumericChars},
    };
    for (const Case &c : cases) EXPECT_EQ(filtered(c.in, 16, c.fn).first, c.out) << c.name;
}

TEST(StringFilters, WorkOnTheWholeRangeKeepingZerosAndZeroFillingTheRest)
{
    // Bytes after the first zero are filtered too, and zeros count as kept.
    char buf[8] = {'a', '?', 0, 'b', '!', 'c', '#', '#'};
    EXPECT_EQ(STRING_RemoveNonAlphanumericChars(buf, 8), 4);  // a, 0, b, c
    const char expected[8] = {'a', 0, 'b', 'c', 0, 0, 0, 0};
    EXPECT_EQ(std::memcmp(buf, expected, 8), 0);
}

TEST(StringFilters, NonPrintableBytesAreReplacedOrDropped)
{
    char a[6] = {'x', '\t', 'y', static_cast<char>(0xE9), 'z', 0};
    EXPECT_EQ(STRING_RemoveAndReplaceNonPrintableChars(a, 6, '_'), 6);
    EXPECT_STREQ(a, "x_y_z");
    char b[6] = {'x', '\t', 'y', static_cast<char>(0xE9), 'z', 0};
    EXPECT_EQ(STRING_RemoveAndReplaceNonPrintableChars(b, 6, 0), 4);
    EXPECT_STREQ(b, "xyz");
    char c[4] = {'a', 'b', 'c', 'd'};
    EXPECT_EQ(STRING_ToUppercase(c, 3), 3u);
    EXPECT_EQ(std::string(c, 4), "ABCd");
}

TEST(StringFilters, EndingsMatchWhateverTheCase)
{
    struct Case {
        const char *text, *ending;
        bool ends;
    };
    for (const Case c : {Case{"Tank.CSV", ".csv", true}, Case{"tank.xlsx", ".XLSX", true}, Case{".csv", ".csv", true},
                         Case{"csv", ".csv", false}, Case{"Tank.csv.bak", ".csv", false}, Case{"", ".csv", false},
                         Case{"Tank", "", true}})
        EXPECT_EQ(STRING_EndsWithNoCase(c.text, c.ending), c.ends) << c.text << " / " << c.ending;
}

TEST(CellReferences, Validity)
{
    for (const char *ok : {"A1", "AZ999", "BC2000", "xfd1"}) EXPECT_EQ(STRING_IsValidSpreadsheetCellRef(ok), 0) << ok;
    for (const char *bad : {"AB", "1A", "ABCD1", "A12345", "A1B", "A", ""})
        EXPECT_EQ(STRING_IsValidSpreadsheetCellRef(bad), 1) << bad;
}

TEST(CellReferences, ParseToCoordinates)
{
    struct Case {
        const char *ref;
        int status, row, col;
    };
    const Case cases[] = {
        {"A1", 0, 1, 1},     {"Z26", 0, 26, 26}, {"AA1", 0, 1, 27},   {"AZ999", 0, 999, 52},
        {"BC55", 0, 55, 55}, {"ZZ1", 0, 1, 702}, {"AAA7", 0, 7, 703}, {"A1X", 0, 1, 1},
        {"B0007", 0, 7, 2},  {"A0", 0, 0, 1},    {"A", 1, -1, -1},    {"1A", 1, -1, -1},
        {"ABCD1", 1, -1, -1}, {"A12345", 1, -1, -1}, {"AB", 1, -1, -1},
    };
    for (const Case &c : cases) {
        int row = -1, col = -1;
        EXPECT_EQ(STRING_ExcelCellRefToCoords(c.ref, &row, &col), c.status) << c.ref;
        EXPECT_EQ(row, c.row) << c.ref;
        EXPECT_EQ(col, c.col) << c.ref;
    }
}

TEST(CellReferences, CoordinatesToLettersAndBack)
{
    struct Case {
        int col;
        const char *letters;
    };
    const Case cases[] = {{1, "A"},    {26, "Z"},    {27, "AA"},     {28, "AB"},
                          {702, "ZZ"}, {703, "AAA"}, {1379, "BAA"}, {16384, "XFD"}};
    for (const Case &c : cases) {
        char letters[8] = "unset";
        EXPECT_EQ(STRING_ColumnNumberToLetter(letters, c.col), 0);
        EXPECT_STREQ(letters, c.letters);
        char ref[16];
        EXPECT_EQ(STRING_CoordsToExcelCellRef(ref, 7, c.col), 0);
        EXPECT_EQ(std::string(ref), std::string(c.letters) + "7");
        EXPECT_STREQ(RowColToExcelCell(7, c.col), ref);
        int row = 0, col = 0;
        ASSERT_EQ(STRING_ExcelCellRefToCoords(ref, &row, &col), 0);
        EXPECT_EQ(col, c.col);
    }
    for (int bad : {0, 16385, -3}) {
        char letters[8] = "unset";
        EXPECT_EQ(STRING_ColumnNumberToLetter(letters, bad), 1);
        EXPECT_STREQ(letters, "unset");
    }
    char ref[16];
    STRING_CoordsToExcelCellRef(ref, 4, 0);
    EXPECT_STREQ(ref, "4");  // no letters for column 0
}

TEST(CellReferences, TypedReferencesAreNormalised)
{
    struct Case {
        const char *typed;
        int status;
        const char *result;
    };
    const Case cases[] = {{" b 07x", 0, "B7"}, {"aa10", 0, "AA10"}, {"--", 1, nullptr}, {"12", 1, nullptr}};
    for (const Case &c : cases) {
        char buf[10] = {};
        std::strncpy(buf, c.typed, sizeof buf - 1);
        EXPECT_EQ(STRING_ParseExcelCellRef(buf, sizeof buf), c.status) << c.typed;
        if (c.result) {
            EXPECT_STREQ(buf, c.result);
        }
    }
    char full[4] = {'z', 'z', '9', '9'};  // fills its field, no terminator
    EXPECT_EQ(STRING_ParseExcelCellRef(full, 4), 1);  // ZZ99 does not fit 4 bytes with its zero
}

TEST(PathParts, FolderAndFileName)
{
    struct Case {
        const char *path, *folder, *name;
    };
    const Case cases[] = {
        {"/home/u/a.svy", "/home/u", "a.svy"},
        {"/ab/c", "/ab", "c"},
        {"/abc", "", ""},          // the first character is never a split point
        {"a/b", "", ""},           // shorter than 4 characters
        {"noseparator", "", ""},
        {"C:\\x\\a.dat", "", ""},  // a backslash is part of a Linux file name
    };
    for (const Case &c : cases) {
        EXPECT_STREQ(MYFILEUTILS_ExtractPath(c.path), c.folder) << c.path;
        EXPECT_STREQ(MYFILEUTILS_ExtractFilename(c.path), c.name) << c.path;
    }
    EXPECT_STREQ(MYFILEUTILS_ExtractFilenameAnySep("C:\\x\\a.dat"), "a.dat");
    EXPECT_STREQ(MYFILEUTILS_ExtractFilenameAnySep("dir/sub\\rec.dlr"), "rec.dlr");
    EXPECT_STREQ(MYFILEUTILS_ExtractFilenameAnySep("plain"), "plain");
}

TEST(PathParts, NamesFromOutsideBecomePlainFileNames)
{
    // A file name from outside keeps only its last part; a name keeps all of itself, its
    // separators dropped like any other punctuation. Empty: nothing usable (status 1).
    struct Case {
        const char *in;
        const char *plain;     // MYFILEUTILS_MakePlainFilename
        const char *fromName;  // MYFILEUTILS_MakeFilenameFromName
    };
    const Case cases[] = {
        {"Record 1", "Record 1", "Record 1"},
        {"Tank:North\\Shell/Course?2*Pit[A]-Weld-01", "Course2PitA-Weld-01", "TankNorthShellCourse2PitA-Weld-01"},
        {"../../etc/passwd", "passwd", "etcpasswd"},
        {"..\\..\\appdata.dat", "appdata.dat", "appdata.dat"},
        {"a:b*c?.csv", "abc.csv", "abc.csv"},
        {"a / b", "b", "a  b"},
        {"dir/", "", "dir"},
        {"...hidden", "hidden", "hidden"},
        {"..", "", ""},
        {".", "", ""},
        {"", "", ""},
        {"??", "", ""},
        {"/:*?\"<>|", "", ""},
    };
    for (const Case &c : cases) {
        char out[64] = "junk";
        EXPECT_EQ(MYFILEUTILS_MakePlainFilename(c.in, out, sizeof out), c.plain[0] ? 0 : 1) << c.in;
        EXPECT_STREQ(out, c.plain) << c.in;
        std::strcpy(out, "junk");
        EXPECT_EQ(MYFILEUTILS_MakeFilenameFromName(c.in, out, sizeof out), c.fromName[0] ? 0 : 1) << c.in;
        EXPECT_STREQ(out, c.fromName) << c.in;
    }
    EXPECT_EQ(MYFILEUTILS_MakeFilenameFromName(nullptr, nullptr, 0), 1);
    char tiny[4];
    EXPECT_EQ(MYFILEUTILS_MakePlainFilename("abcdef", tiny, sizeof tiny), 0);
    EXPECT_STREQ(tiny, "abc");
}
