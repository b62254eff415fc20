#include "mainwindow/MainLayout.h"

#include <gtest/gtest.h>

TEST(MainLayout, MinimumWindowWithSplitterInTheMiddle)
{
    const MainLayout L = MAINLAYOUT_Compute(900, 600, 450);
    EXPECT_EQ(L.upperHeight, 168);
    EXPECT_EQ(L.reading, (LayoutRect{10, 55, 430, 121}));
    const int labelX[5] = {10, 96, 182, 268, 354};
    for (int i = 0; i < 5; ++i) EXPECT_EQ(L.labels[i], (LayoutRect{labelX[i], 176, 86, 15})) << i;
    EXPECT_EQ(L.logButton, (LayoutRect{360, 201, 80, 26}));
    EXPECT_EQ(L.logToLabel, (LayoutRect{290, 232, 150, 20}));
    EXPECT_EQ(L.recordTree, (LayoutRect{465, 55, 425, 124}));
    EXPECT_EQ(L.surveyTabs, (LayoutRect{465, 198, 425, 373}));
    EXPECT_EQ(L.surveyPageControl, (LayoutRect{10, 10, 405, 333}));
    EXPECT_EQ(L.status[5], (LayoutRect{300, 580, 540, 17}));  // status text takes the rest
    EXPECT_EQ(L.status[6], (LayoutRect{840, 580, 50, 17}));
    EXPECT_EQ(L.splitter, (LayoutRect{450, 30, 0, 541}));
}

TEST(MainLayout, GraphTabsClearTheLogButtonAndLabel)
{
    struct Case {
        int W, H, S;
    };
    for (const Case c : {Case{900, 600, 450}, Case{1200, 700, 600}, Case{1600, 1000, 700}}) {
        const MainLayout L = MAINLAYOUT_Compute(c.W, c.H, c.S);
        const int bottomOfLogTo = L.logToLabel.y + L.logToLabel.h;
        EXPECT_GT(L.graphTabs.y, bottomOfLogTo) << c.W << "x" << c.H;
        EXPECT_GT(L.graphTabs.y, L.logButton.y + L.logButton.h);
        // The tab control still ends where the right column's does.
        EXPECT_EQ(L.graphTabs.y + L.graphTabs.h, L.surveyTabs.y + L.surveyTabs.h);
        EXPECT_EQ(L.graph.h, L.graphTabs.h - 100);
        EXPECT_EQ(L.livePage[4].x, L.graphTabs.w - 90);  // probe zero keeps its place on the right
    }
    // Where the upper part is tall enough the arithmetic is untouched.
    const MainLayout tall = MAINLAYOUT_Compute(1600, 1000, 700);
    EXPECT_EQ(tall.graphTabs, (LayoutRect{10, tall.lowerTop, 680, tall.lowerHeight}));
}

TEST(MainLayout, SizeAndSplitterLimits)
{
    int W = 800, H = 500;
    MAINLAYOUT_ClampWindowSize(W, H);
    EXPECT_EQ(W, 900);
    EXPECT_EQ(H, 600);
    W = 901;
    H = 600;
    MAINLAYOUT_ClampWindowSize(W, H);
    EXPECT_EQ(W, 901);

    struct Case {
        int S, clamped;
        bool dropAccepted;
    };
    const Case cases[] = {{100, 400, false}, {399, 400, false}, {400, 400, true},
                          {600, 600, true},  {800, 800, true},  {801, 800, false}, {1100, 800, false}};
    for (const Case &c : cases) {
        EXPECT_EQ(MAINLAYOUT_ClampSplitter(c.S, 1200), c.clamped) << c.S;
        EXPECT_EQ(MAINLAYOUT_SplitterDropAccepted(c.S, 1200), c.dropAccepted) << c.S;
    }
}

TEST(CompactLayout, ClampedSizeAndControls)
{
    int W = 300, H = 40;
    COMPACTLAYOUT_ClampSize(W, H);
    EXPECT_EQ(W, 200);
    EXPECT_EQ(H, 75);
    const CompactLayout L = COMPACTLAYOUT_Compute(W, H);
    EXPECT_EQ(L.reading, (LayoutRect{0, 0, 200, 25}));
    EXPECT_EQ(L.readingPointSize, 22);
    EXPECT_EQ(L.graph, (LayoutRect{0, 25, 200, 50}));
}

TEST(MainLayout, LabelRowSharesTheReadingWidthByWhatTheTextsNeed)
{
    const LayoutRect row{10, 176, 430, 15};
    struct Case {
        const char *what;
        std::array<int, 5> needs;
        std::array<int, 5> widths;
    };
    const Case cases[] = {
        {"every text fits its fifth: equal fifths", {50, 60, 70, 86, 40}, {86, 86, 86, 86, 86}},
        {"nothing shown: equal fifths", {0, 0, 0, 0, 0}, {86, 86, 86, 86, 86}},
        // Inch units: the velocity needs more than a fifth, the rest share what is left over.
        {"a long velocity", {60, 60, 80, 120, 60}, {70, 70, 90, 130, 70}},
        {"more than the row", {200, 200, 200, 200, 200}, {86, 86, 86, 86, 86}},
    };
    for (const Case &c : cases) {
        const std::array<LayoutRect, 5> r = MAINLAYOUT_LabelRow(row, c.needs);
        int x = row.x;
        for (int i = 0; i < 5; ++i) {
            EXPECT_EQ(r[i], (LayoutRect{x, 176, c.widths[i], 15})) << c.what << " label " << i;
            EXPECT_GE(r[i].w, std::min(c.needs[i], row.w / 5)) << c.what << " label " << i;
            x += r[i].w;
        }
        EXPECT_EQ(x, row.x + row.w) << c.what << ": the row keeps its width";
    }
}
