#include "data/TemplateGrid.h"

namespace {

// One pattern: whether it walks columns, which way the lines follow each other, and which way
// the first line and (for serpentines) the second line run.
struct Walk {
    bool byColumn;     // lines are columns (else rows)
    bool reverseLines; // columns right to left, or rows bottom to top
    bool reverseFirst; // the first line runs right to left, or bottom to top
    bool serpentine;   // every other line runs the other way
};

constexpr Walk kWalks[16] = {
    {false, false, false, false},  // 0 RD,RD
    {false, false, true, false},   // 1 LD,LD
    {false, true, false, false},   // 2 RU,RU
    {false, true, true, false},    // 3 LU,LU
    {true, false, false, false},   // 4 DR,DR
    {true, true, false, false},    // 5 DL,DL
    {true, false, true, false},    // 6 UR,UR
    {true, true, true, false},     // 7 UL,UL
    {false, false, false, true},   // 8 RD,LD
    {false, false, true, true},    // 9 LD,RD
    {false, true, false, true},    // 10 RU,LU
    {false, true, true, true},     // 11 LU,RU
    {true, false, true, true},     // 12 UR,DR
    {true, true, true, true},      // 13 UL,DL
    {true, false, false, true},    // 14 DR,UR
    {true, true, false, true},     // 15 DL,UL
};

bool reversedAlong(const Walk &w, int line) { return w.reverseFirst != (w.serpentine && line % 2 != 0); }

} // namespace

int TEMPLATEGRID_ConvertLinearIndexToGridXY(int gridPattern, int rows, int cols, int index, int *x,
                                            int *y, char *dirFlags)
{
    if (gridPattern < 0 || gridPattern > 15 || rows < 1 || cols < 1) return 1;
    const Walk &w = kWalks[gridPattern];
    const int lineLength = w.byColumn ? rows : cols;
    const int lines = w.byColumn ? cols : rows;
    const int q = index / lineLength;
    const int r = index % lineLength;
    const bool back = reversedAlong(w, q);
    const int across = w.reverseLines ? lines - 1 - q : q;
    const int along = back ? lineLength - 1 - r : r;
    // A row's direction says right or left and that the rows go down; a column's says down or
    // up and that the columns go right. The pattern's line order never changes these bits.
    char flags;
    if (w.byColumn)
        flags = static_cast<char>((back ? TEMPLATEGRID_DIR_UP : TEMPLATEGRID_DIR_DOWN) |
                                  (w.reverseLines ? TEMPLATEGRID_DIR_LEFT : TEMPLATEGRID_DIR_RIGHT));
    else
        flags = static_cast<char>((back ? TEMPLATEGRID_DIR_LEFT : TEMPLATEGRID_DIR_RIGHT) |
                                  (w.reverseLines ? TEMPLATEGRID_DIR_UP : TEMPLATEGRID_DIR_DOWN));
    if (x) *x = w.byColumn ? across : along;
    if (y) *y = w.byColumn ? along : across;
    if (dirFlags) *dirFlags = flags;
    return 0;
}

int TEMPLATEGRID_ConvertGridXYToLinearIndex(int gridPattern, int rows, int cols, int x, int y)
{
    if (gridPattern < 0 || gridPattern > 15) return 0;
    const Walk &w = kWalks[gridPattern];
    const int lineLength = w.byColumn ? rows : cols;
    const int lines = w.byColumn ? cols : rows;
    const int across = w.byColumn ? x : y;
    const int along = w.byColumn ? y : x;
    const int q = w.reverseLines ? lines - 1 - across : across;
    const int r = reversedAlong(w, q) ? lineLength - 1 - along : along;
    return q * lineLength + r;
}
