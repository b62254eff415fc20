#pragma once
// Where the points of a Grid 2D template lie: the 16 walking patterns (GridTypeEnum) turn a
// point number into a column and a row and back.

// Direction bits of the line a point lies on.
constexpr char TEMPLATEGRID_DIR_RIGHT = 1;
constexpr char TEMPLATEGRID_DIR_LEFT = 2;
constexpr char TEMPLATEGRID_DIR_DOWN = 4;
constexpr char TEMPLATEGRID_DIR_UP = 8;

// The index-th point (from 0) of a rows x cols grid walked in the pattern: column x (from the
// left) and row y (from the top), both from 0, and the direction bits of its line. 0, or 1 for a
// pattern outside 0..15 or an empty grid (outputs untouched). Any output may be null.
int TEMPLATEGRID_ConvertLinearIndexToGridXY(int gridPattern, int rows, int cols, int index, int *x,
                                            int *y, char *dirFlags);
// The index of the point at column x and row y in the pattern's walk: the exact inverse of the
// above. 0 for a pattern outside 0..15.
int TEMPLATEGRID_ConvertGridXYToLinearIndex(int gridPattern, int rows, int cols, int x, int y);
