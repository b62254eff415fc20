/*
 * Turns the window's width, height and splitter x into pixel rectangles for every control of the
 * main window and the compact view, and keeps window sizes and splitter positions within bounds.
 * MAINLAYOUT_Compute splits the content at the splitter: reading, labels, Log button and graph
 * tabs go to its left, and the record tree and survey tabs to its right. MAINLAYOUT_LabelRow then
 * re-divides the label row that Compute gives as equal fifths. Everything is integer arithmetic on
 * the arguments, with no shared state.
 */
#include "mainwindow/MainLayout.h"

#include <algorithm>

namespace {
constexpr int kMargin = 10;
constexpr int kContentTop = 30;
constexpr int kHeading = 20;
constexpr int kReadingTop = 55;
constexpr int kReadingHeight = 121;
constexpr int kLabelTop = 176;
constexpr int kLabelHeight = 15;
} // namespace

MainLayout MAINLAYOUT_Compute(int W, int H, int S)
{
    MainLayout L;
    // Worked for a 600-high window: the usable height is 560 and the upper part 168 (30 %
    // truncated). The lower tabs run from 198 down to 570, so they are 373 high counting both
    // ends.
    const int H1 = H - 40;
    const int U = H1 * 30 / 100;
    const int LW = S - 20;
    const int RX = S + 15;
    const int RW = W - S - 25;
    const int YL = U + 30;
    const int YB = H - 30;
    const int TH = YB - YL + 1;
    L.usableHeight = H1;
    L.upperHeight = U;
    L.lowerTop = YL;
    L.lowerHeight = TH;

    L.splitter = {S, kContentTop, 0, H - 59};
    L.readingHeading = {kMargin, kContentTop, LW, kHeading};
    L.reading = {kMargin, kReadingTop, LW, kReadingHeight};
    for (int i = 0; i < 5; ++i) L.labels[i] = {kMargin + i * (LW / 5), kLabelTop, LW / 5, kLabelHeight};
    L.logButton = {S - 90, 201, 80, 26};
    L.logToLabel = {S - 160, 232, 150, 20};

    L.treeHeading = {RX, kContentTop, RW, kHeading};
    L.recordTree = {RX, kReadingTop, RW, U - 44};
    L.surveyTabs = {RX, YL, RW, TH};
    L.surveyPageControl = {10, 10, RW - 20, TH - 40};

    // In a short window the upper part of the right column leaves the graph tabs starting above
    // the Log button and its label; only the left column moves down to clear them, by as little
    // as it takes.
    const int clear = L.logToLabel.y + L.logToLabel.h + 5;
    // clear is 257 (232 + 20 + 5). lowerTop reaches it only once the upper part is 227, which
    // needs a usable height of 757. At H = 600 the graph tabs start at 257 and are 314 high.
    const int GY = std::max(YL, clear);
    const int GTH = YB - GY + 1;
    L.graphTabs = {kMargin, GY, LW, GTH};
    L.graphTabsContent = {0, 0, LW, GTH};
    L.graph = {20, 20, LW - 40, GTH - 100};
    L.livePage = {LayoutRect{20, GTH - 63, 50, 23}, LayoutRect{90, GTH - 63, 50, 23},
                  LayoutRect{160, GTH - 73, 70, 41}, LayoutRect{250, GTH - 63, 50, 23},
                  LayoutRect{LW - 90, GTH - 63, 70, 23}};
    L.loggedPage = {LayoutRect{20, GTH - 73, 150, 41}, LayoutRect{190, GTH - 63, 50, 23},
                    LayoutRect{260, GTH - 73, 70, 41}};
    L.bscanPage = {LayoutRect{20, GTH - 73, 150, 41}, LayoutRect{190, GTH - 77, 50, 20},
                   LayoutRect{190, GTH - 50, 50, 20}, LayoutRect{260, GTH - 73, 130, 41}};

    const int sy = H - 20;
    L.status = {LayoutRect{10, sy, 40, 17},  LayoutRect{50, sy, 100, 17}, LayoutRect{150, sy, 50, 17},
                LayoutRect{200, sy, 50, 17}, LayoutRect{250, sy, 50, 17}, LayoutRect{300, sy, W - 360, 17},
                LayoutRect{W - 60, sy, 50, 17}};
    return L;
}

std::array<LayoutRect, 5> MAINLAYOUT_LabelRow(const LayoutRect &row, const std::array<int, 5> &needs)
{
    // Example: a row 430 wide (fifths of 86) with needs 30, 40, 50, 120, 40. The 120 does not fit
    // its fifth, but the sum of 280 fits the row, so the spare 150 adds 30 to each, giving 60, 70,
    // 80, 150, 70. Negative needs count as zero.
    std::array<int, 5> widths{};
    const int fifth = row.w / 5;
    int sum = 0;
    bool allFit = true;
    for (int i = 0; i < 5; ++i) {
        const int need = std::max(needs[i], 0);
        sum += need;
        allFit = allFit && need <= fifth;
    }
    if (allFit) {
        widths.fill(fifth);
    } else if (sum <= row.w) {
        const int spare = row.w - sum;
        for (int i = 0; i < 5; ++i) widths[i] = std::max(needs[i], 0) + spare / 5;
        widths[4] += spare % 5;
    } else {
        int given = 0;
        // The product is widened so that a large need times the row width cannot overflow.
        // Truncation leaves a few pixels, and they go to the last label: a row of 100 with needs
        // 10, 10, 10, 10, 70 gives four widths of 9 and one of 63, plus 1.
        for (int i = 0; i < 5; ++i) given += widths[i] = static_cast<int>(static_cast<long long>(std::max(needs[i], 0)) * row.w / sum);
        widths[4] += row.w - given;
    }
    std::array<LayoutRect, 5> rects;
    int x = row.x;
    for (int i = 0; i < 5; ++i) {
        rects[i] = {x, row.y, widths[i], row.h};
        x += widths[i];
    }
    return rects;
}

void MAINLAYOUT_ClampWindowSize(int &W, int &H)
{
    W = std::max(W, 900);
    H = std::max(H, 600);
}

int MAINLAYOUT_ClampSplitter(int S, int W)
{
    // With W = 1000 the splitter stays within 333..666. Both bounds are built from W / 3 exactly
    // as in MAINLAYOUT_SplitterDropAccepted, so a clamped value is always accepted there.
    S = std::min(S, 2 * (W / 3));
    return std::max(S, W / 3);
}

bool MAINLAYOUT_SplitterDropAccepted(int S, int W) { return S >= W / 3 && S <= 2 * (W / 3); }

void COMPACTLAYOUT_ClampSize(int &W, int &H)
{
    W = std::clamp(W, 100, 200);
    H = std::clamp(H, 75, 150);
}

CompactLayout COMPACTLAYOUT_Compute(int W, int H)
{
    CompactLayout L;
    // A height of 100 gives a reading 33 high with a size of 29 and a graph 67 high. The graph
    // takes H - H / 3, so the two always fill H.
    L.reading = {0, 0, W, H / 3};
    L.readingPointSize = (H / 3) * 90 / 100;
    L.graph = {0, H / 3, W, H - H / 3};
    return L;
}
