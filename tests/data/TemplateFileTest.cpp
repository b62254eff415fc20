// Template files: the byte layout, sizes at the limits, refused files that leave the caller's
// template alone, the path made from a template name; and the 16 grid walking patterns.

#include "data/AppSettings.h"
#include "data/TemplateFile.h"
#include "data/TemplateGrid.h"
#include "data/TextStrings.h"
#include "data/TsrError.h"
#include "platform/ByteIO.h"
#include "tests/support/TestMain.h"

#include <gtest/gtest.h>

#include <QFile>

#include <cstring>
#include <string>

using testsupport::ReadFile;
using testsupport::WriteFile;

namespace {

// Every file in these tests lives under the test support's temporary home folder.
std::string pathOf(const char *name) { return testsupport::TempHome() + "/" + name; }

// Builds a list user field in cell B7 with items "Item 1" to "Item n". lNumItems is set to match
// the vector, and the round-trip check expects the read-back count to equal its vector.
TemplateUserField listField(const char *name, int items)
{
    TemplateUserField f;
    f.eType = USER_FIELD_LIST;
    platform::copyText(f.acName, name);
    platform::copyText(f.acCellRef, "B7");
    for (int i = 0; i < items; ++i) {
        TemplateListItem item;
        platform::copyText(item.acText, ("Item " + std::to_string(i + 1)).c_str());
        f.hItems.push_back(item);
    }
    f.lNumItems = items;
    return f;
}

// Builds a point with a name, a reference and a minimum thickness, always in cell C9.
TemplateMPoint point(const char *name, double ref, double min)
{
    TemplateMPoint p;
    platform::copyText(p.acName, name);
    platform::copyText(p.acCellRef, "C9");
    p.dReference = ref;
    p.dMinimum = min;
    return p;
}

// A known-good template with every section filled: one list field with three items, two points and
// a 4 by 3 grid. Most tests start from it or compare against it.
TemplateData sample()
{
    TemplateData t;
    t.tCreated = 3900000000u;  // beyond 2^31: stored as unsigned
    platform::copyText(t.acName, "TANK-A");
    platform::copyText(t.acDescription, "Tank A shell plates");
    platform::copyText(t.acExcelTemplate, "tank.xlsx");
    platform::copyText(t.acExcelText, "Shell");
    platform::copyText(t.acExcelCellRef[0], "A1");
    // Only cell refs 0 and 3 are set. The layout test finds slot 3 at byte 180 + 21, that is three
    // 7-byte slots past the first.
    platform::copyText(t.acExcelCellRef[3], "AB123");
    t.eRecordType = RECORD_TYPE_GRID2D;
    t.eGridPattern = GRID_UR_DR;
    t.eUnits = UNITS_METRIC;
    t.dVelocity = 5920.0;
    platform::copyText(t.acMaterial, "Mild Steel");
    t.lColumns = 4;
    t.lRows = 3;
    t.dReference = 12.5;
    t.dMinimum = 9.75;
    t.hUserFields.push_back(listField("Coating", 3));
    t.hMPoints.push_back(point("P1", 12.5, 10));
    t.hMPoints.push_back(point("P2", 11, 9));
    t.lNumUserFields = 1;
    t.lNumMPoints = 2;
    return t;
}

std::int32_t i32At(const std::string &b, std::size_t off)
{
    std::uint32_t v = 0;
    // Little-endian decode: byte off + 3 goes in first and is shifted up, so byte off ends lowest,
    // and bytes 01 00 00 00 give 1. Values past 2^31 come back negative, hence the unsigned cast
    // where the create time is read.
    for (int i = 3; i >= 0; --i) v = (v << 8) | static_cast<std::uint8_t>(b[off + static_cast<std::size_t>(i)]);
    return static_cast<std::int32_t>(v);
}

void expectSameTemplate(const TemplateData &a, const TemplateData &b)
{
    EXPECT_EQ(a.tCreated, b.tCreated);
    EXPECT_STREQ(a.acName, b.acName);
    EXPECT_STREQ(a.acDescription, b.acDescription);
    EXPECT_STREQ(a.acExcelTemplate, b.acExcelTemplate);
    EXPECT_STREQ(a.acExcelText, b.acExcelText);
    for (std::size_t i = 0; i < TEMPLATE_EXCEL_CELLREFS; ++i) EXPECT_STREQ(a.acExcelCellRef[i], b.acExcelCellRef[i]);
    EXPECT_EQ(a.eRecordType, b.eRecordType);
    EXPECT_EQ(a.eGridPattern, b.eGridPattern);
    EXPECT_EQ(a.eUnits, b.eUnits);
    EXPECT_EQ(a.dVelocity, b.dVelocity);
    EXPECT_STREQ(a.acMaterial, b.acMaterial);
    EXPECT_EQ(a.lColumns, b.lColumns);
    EXPECT_EQ(a.lRows, b.lRows);
    EXPECT_EQ(a.dReference, b.dReference);
    EXPECT_EQ(a.dMinimum, b.dMinimum);
    ASSERT_EQ(a.hUserFields.size(), b.hUserFields.size());
    EXPECT_EQ(b.lNumUserFields, static_cast<std::int32_t>(b.hUserFields.size()));
    for (std::size_t i = 0; i < a.hUserFields.size(); ++i) {
        const TemplateUserField &fa = a.hUserFields[i];
        const TemplateUserField &fb = b.hUserFields[i];
        EXPECT_EQ(fa.eType, fb.eType);
        EXPECT_STREQ(fa.acName, fb.acName);
        EXPECT_STREQ(fa.acCellRef, fb.acCellRef);
        ASSERT_EQ(fa.hItems.size(), fb.hItems.size());
        EXPECT_EQ(fb.lNumItems, static_cast<std::int32_t>(fb.hItems.size()));
        for (std::size_t j = 0; j < fa.hItems.size(); ++j) EXPECT_STREQ(fa.hItems[j].acText, fb.hItems[j].acText);
    }
    ASSERT_EQ(a.hMPoints.size(), b.hMPoints.size());
    EXPECT_EQ(b.lNumMPoints, static_cast<std::int32_t>(b.hMPoints.size()));
    for (std::size_t i = 0; i < a.hMPoints.size(); ++i) {
        EXPECT_STREQ(a.hMPoints[i].acName, b.hMPoints[i].acName);
        EXPECT_STREQ(a.hMPoints[i].acCellRef, b.hMPoints[i].acCellRef);
        EXPECT_EQ(a.hMPoints[i].dReference, b.hMPoints[i].dReference);
        EXPECT_EQ(a.hMPoints[i].dMinimum, b.hMPoints[i].dMinimum);
    }
}

TEST(TemplateFile, WritesTheFixedLayoutAndReadsItBack)
{
    TemplateData t = sample();
    // Zeroed so the save is seen to fill in the size word (300) and the version (1) on the
    // caller's struct.
    t.lSize = 0;
    t.lVersion = 0;
    const std::string path = pathOf("layout.dat");
    ASSERT_EQ(TEMPLATEFILE_SaveToFile(&t, path.c_str()), TSR_ERR_NONE);
    EXPECT_EQ(t.lSize, 300);
    EXPECT_EQ(t.lVersion, 1);

    const std::string b = ReadFile(path);
    // 475 = 284 fixed bytes + 4-byte field count + 87-byte field (item count at 320, three 17-byte
    // items from 324) + 4-byte point count at 375 + 96 bytes for the two points from 379.
    ASSERT_EQ(b.size(), 475u);  // 284 + 4 + (40 + 3 x 17) ... see the field list
    EXPECT_EQ(i32At(b, 0), 1);    // version first in the file
    EXPECT_EQ(i32At(b, 4), 300);  // then the size
    EXPECT_EQ(static_cast<std::uint32_t>(i32At(b, 8)), 3900000000u);
    // The name starts at byte 12; the terminator test shows its slot is 21 bytes long.
    EXPECT_EQ(b.substr(12, 7), std::string("TANK-A\0", 7));
    EXPECT_EQ(b.substr(180 + 21, 6), std::string("AB123\0", 6));
    EXPECT_EQ(i32At(b, 208), RECORD_TYPE_GRID2D);
    EXPECT_EQ(i32At(b, 212), GRID_UR_DR);
    double v;
    // The velocity double is copied raw, so this compares against the host's byte layout of
    // 5920.0.
    std::memcpy(&v, b.data() + 220, 8);
    EXPECT_EQ(v, 5920.0);
    EXPECT_EQ(b.substr(228, 11), std::string("Mild Steel\0", 11));
    EXPECT_EQ(i32At(b, 260), 4);
    EXPECT_EQ(i32At(b, 264), 3);
    EXPECT_EQ(i32At(b, 284), 1);       // one user field
    EXPECT_EQ(i32At(b, 288), 40);      // its size word
    EXPECT_EQ(i32At(b, 292), USER_FIELD_LIST);
    EXPECT_EQ(i32At(b, 320), 3);       // its item count
    EXPECT_EQ(b.substr(324, 7), std::string("Item 1\0", 7));
    EXPECT_EQ(i32At(b, 375), 2);       // two points
    EXPECT_EQ(i32At(b, 379), 48);

    TemplateData back;
    ASSERT_EQ(TEMPLATEFILE_ReadFromFile(&back, path.c_str()), TSR_ERR_NONE);
    // The size word read from the file is kept on the template.
    EXPECT_EQ(back.lSize, 300);
    expectSameTemplate(t, back);
}

TEST(TemplateFile, EmptyTemplateIs292Bytes)
{
    TemplateData t;
    platform::copyText(t.acName, "EMPTY");
    const std::string path = pathOf("empty.dat");
    ASSERT_EQ(TEMPLATEFILE_SaveToFile(&t, path.c_str()), TSR_ERR_NONE);
    // 292 = 284 fixed bytes + a zero field count + a zero point count.
    EXPECT_EQ(ReadFile(path).size(), 292u);
    // Starts from a full template, so the read must clear its lists and counts rather than add to
    // them.
    TemplateData back = sample();
    ASSERT_EQ(TEMPLATEFILE_ReadFromFile(&back, path.c_str()), TSR_ERR_NONE);
    EXPECT_TRUE(back.hUserFields.empty());
    EXPECT_TRUE(back.hMPoints.empty());
    EXPECT_EQ(back.lNumUserFields, 0);
    EXPECT_EQ(back.lNumMPoints, 0);
}

TEST(TemplateFile, ListsAreCutAtTheirLimits)
{
    TemplateData t = sample();
    // 25 items and 5003 points are over the limits. The save still succeeds, and the reread holds
    // 20 items and 5000 points with matching counts.
    t.hUserFields[0] = listField("Many", 25);
    t.hMPoints.assign(5003, point("X", 1, 0.5));
    const std::string path = pathOf("limits.dat");
    ASSERT_EQ(TEMPLATEFILE_SaveToFile(&t, path.c_str()), TSR_ERR_NONE);
    TemplateData back;
    ASSERT_EQ(TEMPLATEFILE_ReadFromFile(&back, path.c_str()), TSR_ERR_NONE);
    ASSERT_EQ(back.hUserFields.size(), 1u);
    EXPECT_EQ(back.hUserFields[0].hItems.size(), 20u);
    EXPECT_EQ(back.hUserFields[0].lNumItems, 20);
    EXPECT_EQ(back.hMPoints.size(), 5000u);
    EXPECT_EQ(back.lNumMPoints, 5000);
}

TEST(TemplateFile, TextThatFillsItsFieldComesBackTerminated)
{
    const std::string b = [] {
        TemplateData t = sample();
        // Encode gives the file bytes in memory, so the name slot can be overwritten without
        // writing a file.
        std::vector<std::uint8_t> bytes = TEMPLATEFILE_Encode(t);
        std::memset(bytes.data() + 12, 'N', 21);  // a name without a terminator
        return std::string(bytes.begin(), bytes.end());
    }();
    TemplateData back;
    ASSERT_EQ(TEMPLATEFILE_ReadFromBytes(&back, reinterpret_cast<const std::uint8_t *>(b.data()), b.size()),
              TSR_ERR_NONE);
    // All 21 bytes of the name slot are filled; the read keeps 20 characters and terminates them,
    // and the description after the slot is untouched.
    EXPECT_EQ(std::strlen(back.acName), 20u);
    EXPECT_STREQ(back.acDescription, "Tank A shell plates");
}

// Every refused file leaves the caller's template exactly as it was.
TEST(TemplateFile, RefusedFilesKeepTheCallersTemplate)
{
    const std::vector<std::uint8_t> good = TEMPLATEFILE_Encode(sample());
    // Writes the value little-endian at byte offset at, the inverse of i32At.
    auto patched = [&](std::size_t at, std::int32_t value) {
        std::vector<std::uint8_t> b = good;
        for (int i = 0; i < 4; ++i) b[at + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(value >> (8 * i));
        return b;
    };
    // Keeps the first n bytes of the good file.
    auto cut = [&](std::size_t n) { return std::vector<std::uint8_t>(good.begin(), good.begin() + static_cast<long>(n)); };
    // The version must be 1 and the size 300, and fewer than 8 bytes or a short fixed part is a
    // read error. Each of these fails: a field size word other than 40, a point size word other
    // than 48, a file ending inside the items or inside a point, and a point count of 3 with only
    // two points present.
    const struct {
        const char *what;
        std::vector<std::uint8_t> bytes;
        int expected;
    } cases[] = {
        {"version 2", patched(0, 2), TSR_ERR_TEMPLATE_VERSION},
        {"size 301", patched(4, 301), TSR_ERR_TEMPLATE_SIZE},
        {"shorter than 8 bytes", cut(7), TSR_ERR_FREAD},
        {"fixed part short", cut(200), TSR_ERR_FREAD},
        {"user field size word", patched(288, 41), TSR_ERR_FAILED},
        {"point size word", patched(379, 47), TSR_ERR_FAILED},
        {"ends inside the items", cut(340), TSR_ERR_FAILED},
        {"ends inside a point", cut(good.size() - 10), TSR_ERR_FAILED},
        {"more points than present", patched(375, 3), TSR_ERR_FAILED},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        const std::string path = pathOf("refused.dat");
        ASSERT_TRUE(WriteFile(path, std::string(c.bytes.begin(), c.bytes.end())));
        // The held template starts with a distinct name, two points and one field; each refusal
        // must leave all three as they were.
        TemplateData held = sample();
        platform::copyText(held.acName, "HELD");
        EXPECT_EQ(TEMPLATEFILE_ReadFromFile(&held, path.c_str()), c.expected);
        EXPECT_STREQ(held.acName, "HELD");
        EXPECT_EQ(held.hMPoints.size(), 2u);
        EXPECT_EQ(held.hUserFields.size(), 1u);
    }
    TemplateData held = sample();
    // A missing file is an open error. With a null template the result is an invalid-object error
    // rather than an open error, even though the file is missing too.
    EXPECT_EQ(TEMPLATEFILE_ReadFromFile(&held, pathOf("missing.dat").c_str()), TSR_ERR_FOPEN);
    EXPECT_EQ(TEMPLATEFILE_ReadFromFile(nullptr, pathOf("missing.dat").c_str()), TSR_ERR_INVALID_OBJECT);
    EXPECT_EQ(TEMPLATEFILE_SaveToFile(nullptr, pathOf("x.dat").c_str()), TSR_ERR_INVALID_OBJECT);
}

TEST(TemplateFile, FileEndingAfterItsFixedPartIsAnEmptyTemplate)
{
    std::vector<std::uint8_t> b = TEMPLATEFILE_Encode(sample());
    // Cut to exactly the fixed part with no count words after it; the read accepts this and clears
    // the sample's lists.
    b.resize(TEMPLATE_FILE_FIXED_PART);
    TemplateData back = sample();
    ASSERT_EQ(TEMPLATEFILE_ReadFromBytes(&back, b.data(), b.size()), TSR_ERR_NONE);
    EXPECT_TRUE(back.hUserFields.empty());
    EXPECT_TRUE(back.hMPoints.empty());
}

TEST(TemplateFile, FailedSaveKeepsThePreviousFile)
{
    TemplateData t = sample();
    const std::string path = pathOf("kept.dat");
    ASSERT_EQ(TEMPLATEFILE_SaveToFile(&t, path.c_str()), TSR_ERR_NONE);
    const std::string before = ReadFile(path);
    // A folder that does not exist makes the save fail to open, and the file saved earlier reads
    // back byte for byte unchanged.
    EXPECT_EQ(TEMPLATEFILE_SaveToFile(&t, (testsupport::TempHome() + "/no/such/folder/t.dat").c_str()), TSR_ERR_FOPEN);
    EXPECT_EQ(ReadFile(path), before);
}

TEST(TemplateFile, PathOfANameStaysInTheTemplatesFolder)
{
    // Settings are initialised before the template folder is asked for.
    ASSERT_EQ(APPSETTINGS_Init(), TSR_ERR_NONE);
    char folder[APPSETTINGS_PATH_LEN];
    APPSETTINGS_GetTemplateFolderPath(folder);
    const std::string base = std::string(folder) + "/";
    // The cases expect slashes to become underscores and the result to stay in the folder:
    // ../../etc/passwd gives _.._etc_passwd, while .. and an empty name give an empty path.
    const struct {
        const char *name;
        std::string path;
    } cases[] = {
        {"TANK-A", base + "TANK-A.dat"},
        {"Pipe 3/4", base + "Pipe 3_4.dat"},
        {"../../etc/passwd", base + "_.._etc_passwd.dat"},
        {"..", ""},
        {"", ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(std::string(TEMPLATEFILE_GetFullFilenamePathAndExtension(c.name)), c.path);
    }
}

// --- grid arithmetic ------------------------------------------------------------------------------

TEST(TemplateGrid, PointsOfTheSpecifiedWalks)
{
    // Grids are 3 rows by 4 columns. RD_RD index 5 is row 1, column 1 (4 + 1). RD_LD runs row 1
    // right to left, so index 5 is column 2, and index 8 starts row 2 at column 0. UR_DR climbs
    // column 0 from the bottom (index 2 at row 0), then goes down column 1 (index 4 at row 1).
    const struct {
        int pattern, index, x, y, flags;
    } cases[] = {
        {GRID_RD_RD, 5, 1, 1, 5},  {GRID_LD_LD, 5, 2, 1, 6},  {GRID_RU_RU, 0, 0, 2, 9},
        {GRID_LU_LU, 0, 3, 2, 10}, {GRID_DR_DR, 4, 1, 1, 5},  {GRID_DL_DL, 0, 3, 0, 6},
        {GRID_UR_UR, 0, 0, 2, 9},  {GRID_UL_UL, 4, 2, 1, 10}, {GRID_RD_LD, 5, 2, 1, 6},
        {GRID_RD_LD, 8, 0, 2, 5},  {GRID_LD_RD, 4, 0, 1, 5},  {GRID_RU_LU, 4, 3, 1, 10},
        {GRID_LU_RU, 0, 3, 2, 10}, {GRID_UR_DR, 4, 1, 1, 5},  {GRID_UR_DR, 2, 0, 0, 9},
        {GRID_UL_DL, 3, 2, 0, 6},  {GRID_DR_UR, 3, 1, 2, 9},  {GRID_DL_UL, 5, 2, 0, 10},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << "pattern " << c.pattern << " index " << c.index);
        int x = -1, y = -1;
        char flags = 0;
        ASSERT_EQ(TEMPLATEGRID_ConvertLinearIndexToGridXY(c.pattern, 3, 4, c.index, &x, &y, &flags), 0);
        EXPECT_EQ(x, c.x);
        EXPECT_EQ(y, c.y);
        EXPECT_EQ(flags, c.flags);
    }
}

TEST(TemplateGrid, UnknownPatternLeavesOutputsAlone)
{
    int x = 7, y = 8;
    char flags = 9;
    // Patterns 16 and -1 lie outside the walks: the call returns 1 and writes none of the outputs.
    EXPECT_EQ(TEMPLATEGRID_ConvertLinearIndexToGridXY(16, 3, 4, 1, &x, &y, &flags), 1);
    EXPECT_EQ(TEMPLATEGRID_ConvertLinearIndexToGridXY(-1, 3, 4, 1, &x, &y, &flags), 1);
    EXPECT_EQ(x, 7);
    EXPECT_EQ(y, 8);
    EXPECT_EQ(flags, 9);
    // With a known pattern the output pointers may all be null and the call still returns 0.
    EXPECT_EQ(TEMPLATEGRID_ConvertLinearIndexToGridXY(0, 3, 4, 1, nullptr, nullptr, nullptr), 0);
    // The inverse returns 0 for an unknown pattern.
    EXPECT_EQ(TEMPLATEGRID_ConvertGridXYToLinearIndex(16, 3, 4, 1, 1), 0);
}

// Every walk visits every cell once, and the inverse gives back the index.
TEST(TemplateGrid, EveryWalkCoversTheGridAndInverts)
{
    // Each pattern is tried on 3x4, 4x3, single-row and single-column grids. seen counts visits
    // per cell, indexed y * cols + x, and every cell must end at exactly 1.
    for (int pattern = 0; pattern < GRID_TYPE_COUNT; ++pattern)
        for (const auto &[rows, cols] : {std::pair{3, 4}, std::pair{4, 3}, std::pair{1, 5}, std::pair{5, 1}}) {
            SCOPED_TRACE(testing::Message() << "pattern " << pattern << " " << rows << "x" << cols);
            std::vector<int> seen(static_cast<std::size_t>(rows * cols), 0);
            for (int i = 0; i < rows * cols; ++i) {
                int x = -1, y = -1;
                ASSERT_EQ(TEMPLATEGRID_ConvertLinearIndexToGridXY(pattern, rows, cols, i, &x, &y, nullptr), 0);
                ASSERT_TRUE(x >= 0 && x < cols && y >= 0 && y < rows);
                ++seen[static_cast<std::size_t>(y * cols + x)];
                // The inverse must map each visited cell back to the index that produced it.
                EXPECT_EQ(TEMPLATEGRID_ConvertGridXYToLinearIndex(pattern, rows, cols, x, y), i);
            }
            for (int s : seen) EXPECT_EQ(s, 1);
        }
    // Inverse checks for cells from the worked cases: RD_LD (2,1) is index 5 and UR_DR (0,0) is
    // index 2.
    EXPECT_EQ(TEMPLATEGRID_ConvertGridXYToLinearIndex(GRID_RD_LD, 3, 4, 2, 1), 5);
    EXPECT_EQ(TEMPLATEGRID_ConvertGridXYToLinearIndex(GRID_UR_DR, 3, 4, 0, 0), 2);
}

} // namespace
