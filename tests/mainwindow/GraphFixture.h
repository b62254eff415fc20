#pragma once
// The graph pages in a tab control of their own, attached to AScanGraph and BScanGraph, with a
// stand-in for the live panel data the graphs read through their host hooks.

#include "data/AppSettings.h"
#include "mainwindow/AScanGraph.h"
#include "mainwindow/BScanGraph.h"
#include "mainwindow/GraphHost.h"
#include "panels/GraphPagesUI.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QMouseEvent>
#include <QTabWidget>

#include <memory>

namespace graphtest {

struct FakePanelData {
    int units = 0;
    int viewMode = 0;
    int freeze = 0;
    int loggedAScanActive = 0;
    int bscanActive = 0;
    int probeZeroCalls = 0;
};

class GraphFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_savedOptions = gAppSettings.ulGaugeOptions;
        gAppSettings.ulGaugeOptions = GO_LIVE_ASCAN;
        GRAPHHOST_Install({
            [this] { return pd.units; },
            [this] { return pd.viewMode; },
            [this] { return pd.freeze; },
            [this](int f) { pd.freeze = f; },
            [this](int a) { pd.loggedAScanActive = a; },
            [this](int a) { pd.bscanActive = a; },
            [this] { ++pd.probeZeroCalls; },
        });
        tabs = std::make_unique<QTabWidget>();
        pages = GRAPHPAGES_AddToTabControl(tabs.get());
        compactView = std::make_unique<QWidget>();
        compact = GRAPHPAGES_CreateCompactGraph(compactView.get());
        compact->setGeometry(0, 50, 200, 100);
        tabs->resize(640, 440);
        tabs->show();
        compactView->resize(200, 150);
        QApplication::processEvents();
        ASCAN_AttachWidgets(tabs.get(), pages.live, pages.logged, compact);
        BSCANGRAPH_AttachWidgets(tabs.get(), pages.bscan);
        ASCAN_InitAScanGraphs();
        BSCANGRAPH_InitGraph();
    }

    void TearDown() override
    {
        ASCAN_AttachWidgets(nullptr, nullptr, nullptr, nullptr);
        BSCANGRAPH_AttachWidgets(nullptr, nullptr);
        GRAPHHOST_Install({});
        gAppSettings.ulGaugeOptions = m_savedOptions;
    }

    // Shows a page and lets it lay itself out, so its graph has pixels to click on.
    void showPage(int page)
    {
        tabs->setCurrentIndex(page);
        QApplication::processEvents();
        static_cast<GraphPageUI *>(tabs->widget(page))->control(2)->repaint();
    }

    static void mouse(QWidget *w, QEvent::Type type, QPointF pos, Qt::MouseButton button,
                      Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        const Qt::MouseButtons held = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::MouseButtons(Qt::LeftButton);
        QMouseEvent event(type, pos, w->mapToGlobal(pos), button, held, modifiers);
        QApplication::sendEvent(w, &event);
    }

    // A left-button drag from one pixel to another.
    static void drag(QWidget *w, QPointF from, QPointF to, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        mouse(w, QEvent::MouseButtonPress, from, Qt::LeftButton, modifiers);
        mouse(w, QEvent::MouseMove, (from + to) / 2, Qt::NoButton, modifiers);
        mouse(w, QEvent::MouseMove, to, Qt::NoButton, modifiers);
        mouse(w, QEvent::MouseButtonRelease, to, Qt::LeftButton, modifiers);
    }

    static QPointF pixelOf(GraphPlotUI *g, double x, double y)
    {
        return {g->xAxis->coordToPixel(x), g->yAxis->coordToPixel(y)};
    }

    FakePanelData pd;
    std::unique_ptr<QTabWidget> tabs;
    GraphPages pages;
    std::unique_ptr<QWidget> compactView;
    GraphPlotUI *compact = nullptr;

private:
    GaugeOptions m_savedOptions = 0;
};

} // namespace graphtest
