#include "panels/GraphPagesUI.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QPushButton>
#include <QTabWidget>

#include <algorithm>
#include <memory>

namespace {

GraphPageControlRect find(const std::vector<GraphPageControlRect> &rects, int control)
{
    const auto it = std::find_if(rects.begin(), rects.end(),
                                 [control](const GraphPageControlRect &r) { return r.control == control; });
    return it == rects.end() ? GraphPageControlRect{-1, 0, 0, 0, 0} : *it;
}

} // namespace

TEST(GraphPages, LayoutFollowsTheTabControlSize)
{
    // The smallest main window (900 x 600, splitter at 450) gives a 430 x 373 tab control.
    const int LW = 430, TH = 373;
    struct Case {
        int page;
        GraphPageControlRect rect;
    };
    const Case cases[] = {
        {GRAPH_PAGE_LIVE, {LIVE_ASCAN_GRAPH, 20, 20, 390, 273}},
        {GRAPH_PAGE_LIVE, {LIVE_ASCAN_FREEZE, 20, 310, 50, 23}},
        {GRAPH_PAGE_LIVE, {LIVE_ASCAN_CURSORS, 90, 310, 50, 23}},
        {GRAPH_PAGE_LIVE, {LIVE_ASCAN_CURSOR_READOUT, 160, 300, 70, 41}},
        {GRAPH_PAGE_LIVE, {LIVE_ASCAN_LOG_CURSOR, 250, 310, 50, 23}},
        {GRAPH_PAGE_LIVE, {LIVE_ASCAN_PROBE_ZERO, 340, 310, 70, 23}},
        {GRAPH_PAGE_LOGGED, {LOGGED_ASCAN_GRAPH, 20, 20, 390, 273}},
        {GRAPH_PAGE_LOGGED, {LOGGED_ASCAN_POINT_READOUT, 20, 300, 150, 41}},
        {GRAPH_PAGE_LOGGED, {LOGGED_ASCAN_CURSORS, 190, 310, 50, 23}},
        {GRAPH_PAGE_LOGGED, {LOGGED_ASCAN_CURSOR_READOUT, 260, 300, 70, 41}},
        {GRAPH_PAGE_BSCAN, {BSCAN_GRAPH, 20, 20, 390, 273}},
        {GRAPH_PAGE_BSCAN, {BSCAN_READOUT, 20, 300, 150, 41}},
        {GRAPH_PAGE_BSCAN, {BSCAN_CURSORS, 190, 296, 50, 20}},
        {GRAPH_PAGE_BSCAN, {BSCAN_RESET_ZOOM, 190, 323, 50, 20}},
        {GRAPH_PAGE_BSCAN, {BSCAN_CURSOR_READOUT, 260, 300, 130, 41}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(find(GRAPHPAGES_Layout(c.page, LW, TH), c.rect.control), c.rect)
            << "page " << c.page << " control " << c.rect.control;
    EXPECT_EQ(GRAPHPAGES_Layout(GRAPH_PAGE_LIVE, LW, TH).size(), 6u);
    EXPECT_EQ(GRAPHPAGES_Layout(GRAPH_PAGE_LOGGED, LW, TH).size(), 4u);
    EXPECT_EQ(GRAPHPAGES_Layout(GRAPH_PAGE_BSCAN, LW, TH).size(), 5u);
    EXPECT_TRUE(GRAPHPAGES_Layout(3, LW, TH).empty());
}

TEST(GraphPages, PagesLayThemselvesOutWhenTheTabControlIsResized)
{
    QTabWidget tabs;
    const GraphPages pages = GRAPHPAGES_AddToTabControl(&tabs);
    ASSERT_EQ(tabs.count(), 3);
    EXPECT_EQ(tabs.widget(GRAPH_PAGE_LIVE), pages.live);
    EXPECT_EQ(tabs.widget(GRAPH_PAGE_LOGGED), pages.logged);
    EXPECT_EQ(tabs.widget(GRAPH_PAGE_BSCAN), pages.bscan);
    tabs.resize(430, 373);
    tabs.show();
    for (int page = 0; page < tabs.count(); ++page) {
        tabs.setCurrentIndex(page);
        auto *p = static_cast<GraphPageUI *>(tabs.widget(page));
        for (const GraphPageControlRect &r : GRAPHPAGES_Layout(page, 430, 373))
            EXPECT_EQ(p->control(r.control)->geometry(), QRect(r.x, r.y, r.width, r.height))
                << "page " << page << " control " << r.control;
    }
    tabs.resize(700, 500);
    tabs.setCurrentIndex(GRAPH_PAGE_LIVE);
    EXPECT_EQ(pages.live->graph->geometry(), QRect(20, 20, 660, 400));
    EXPECT_EQ(pages.live->probeZeroButton->geometry(), QRect(610, 437, 70, 23));
}

TEST(GraphPages, ControlsCarryTheirNamesAndStartState)
{
    QTabWidget tabs;
    const GraphPages pages = GRAPHPAGES_AddToTabControl(&tabs);
    struct Case {
        QWidget *page;
        int control;
        const char *name;
    };
    const Case cases[] = {
        {pages.live, LIVE_ASCAN_GRAPH, "LiveAScanGraph"},
        {pages.live, LIVE_ASCAN_PROBE_ZERO, "LiveProbeZeroButton"},
        {pages.live, LIVE_ASCAN_LOG_CURSOR, "LiveLogCursorButton"},
        {pages.live, LIVE_ASCAN_CURSORS, "LiveCursorsButton"},
        {pages.live, LIVE_ASCAN_FREEZE, "LiveFreezeButton"},
        {pages.live, LIVE_ASCAN_CURSOR_READOUT, "LiveCursorReadout"},
        {pages.logged, LOGGED_ASCAN_GRAPH, "LoggedAScanGraph"},
        {pages.logged, LOGGED_ASCAN_CURSORS, "LoggedCursorsButton"},
        {pages.logged, LOGGED_ASCAN_POINT_READOUT, "LoggedPointReadout"},
        {pages.logged, LOGGED_ASCAN_CURSOR_READOUT, "LoggedCursorReadout"},
        {pages.bscan, BSCAN_GRAPH, "BScanGraph"},
        {pages.bscan, BSCAN_CURSORS, "BScanCursorsButton"},
        {pages.bscan, BSCAN_RESET_ZOOM, "BScanResetZoomButton"},
        {pages.bscan, BSCAN_READOUT, "BScanReadout"},
        {pages.bscan, BSCAN_CURSOR_READOUT, "BScanCursorReadout"},
    };
    for (const Case &c : cases) {
        QWidget *w = static_cast<GraphPageUI *>(c.page)->control(c.control);
        ASSERT_NE(w, nullptr) << c.name;
        EXPECT_EQ(w->objectName(), QString::fromLatin1(c.name));
        EXPECT_EQ(c.page->findChild<QWidget *>(QString::fromLatin1(c.name)), w);
        if (auto *b = qobject_cast<QPushButton *>(w)) {
            EXPECT_EQ(GRAPHPAGES_ButtonColour(b), 0xB0B0B0u) << c.name;
        }
    }
    // The log-cursor button and the read-outs start hidden.
    EXPECT_TRUE(pages.live->logCursorButton->isHidden());
    EXPECT_TRUE(pages.live->cursorReadout->isHidden());
    EXPECT_TRUE(pages.logged->pointReadout->isHidden());
    EXPECT_TRUE(pages.bscan->bscanReadout->isHidden());

    QWidget compactView;
    EXPECT_EQ(GRAPHPAGES_CreateCompactGraph(&compactView)->objectName(), QStringLiteral("CompactAScanGraph"));
}

TEST(GraphPages, ReadoutsBreakLinesAtCarriageReturns)
{
    QLabel label;
    GRAPHPAGES_SetReadoutText(&label, "Point Name : P\rThickness : 1.00");
    EXPECT_EQ(label.text(), QStringLiteral("Point Name : P\nThickness : 1.00"));
    GRAPHPAGES_SetReadoutText(&label, "c1 = 1\nc2 = 2\r\n d = 1");
    EXPECT_EQ(label.text(), QStringLiteral("c1 = 1\nc2 = 2\n d = 1"));
}
