/*
 * Creates, lays out, colours and closes the main window and the compact view, which are held in
 * ghMainPanel and ghCompactPanel. MAINPANEL_LoadPanels builds both windows and installs the
 * callbacks that turn close, move, size and splitter events into layout work or an exit.
 * MAINPANEL_AdjustControlsToPanelSize places every control from MAINLAYOUT_Compute, and
 * MAINPANEL_PlaceReadingLabels then re-divides the label row by the width of each text.
 * MAINPANEL_ExitApp asks about unsaved data, stops the connection, sets giExitApp and wakes the
 * main loop. The public functions that touch a window do nothing while its pointer is null.
 */
#include "mainwindow/MainPanel.h"

#include "mainwindow/MainLayout.h"
#include "mainwindow/AScanGraph.h"
#include "mainwindow/BScanGraph.h"
#include "panels/GraphPagesUI.h"
#include "link/Connection.h"
#include "link/PanelData.h"
#include "panels/MainPanelUI.h"
#include "data/SurveyFileMenu.h"
#include "data/SurveyInsertThread.h"
#include "data/Surveys.h"
#include "platform/EventLoop.h"
#include "platform/Popups.h"
#include "workspace/SurveyView.h"

#include <QAction>
#include <QApplication>
#include <QFontMetrics>
#include <QPalette>
#include <QVBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTabWidget>
#include <QTreeWidget>
#include <QTabBar>

#include <cstdio>

// Both windows are owned through these pointers: MAINPANEL_LoadPanels creates them, and
// MAINPANEL_DiscardPanels deletes them and sets them back to null.
MainPanelUI *ghMainPanel = nullptr;
CompactPanelUI *ghCompactPanel = nullptr;
// This becomes 1 only at the end of MAINPANEL_ExitApp, once no new data is waiting; nothing here
// resets it.
std::atomic<int> giExitApp{0};

namespace {

void place(QWidget *w, const LayoutRect &r)
{
    // A null widget is skipped.
    if (w) w->setGeometry(r.x, r.y, r.w, r.h);
}

void onMainPanelSize()
{
    // The window cannot get below its minimum (the content's minimum size); keep the splitter
    // within the middle third of what it now is.
    const int W = ghMainPanel->content->width();
    // The current splitter x is pulled into the middle third of the new width: in a window 1000
    // wide, a splitter at 700 moves to 666.
    const int S = MAINLAYOUT_ClampSplitter(ghMainPanel->splitter->x(), W);
    MAINPANEL_AdjustControlsToPanelSize(S);
}

void cbMainPanel(PanelEvent event)
{
    if (event == EVENT_CLOSE) MAINPANEL_ExitApp();
    else if (event == EVENT_PANEL_SIZE) onMainPanelSize();
}

bool cbMainPanelSplitter(int newX)
{
    const int W = ghMainPanel->content->width();
    // A refused drop returns false and leaves every control where it was.
    if (!MAINLAYOUT_SplitterDropAccepted(newX, W)) return false;
    MAINPANEL_AdjustControlsToPanelSize(newX);
    return true;
}

void cbCompactPanel(PanelEvent event)
{
    if (!ghCompactPanel) return;
    if (event == EVENT_CLOSE) {
        // Closing the compact view hands the view back to the main window rather than ending the
        // program.
        PANELDATA_SetViewMode(VIEW_MODE_MAIN);
        COMPACTVIEW_HideCompactViewPanel();
    } else if (event == EVENT_PANEL_MOVE) {
        const QRect g = ghCompactPanel->geometry();
        // A move stores only the position; the size is not written here.
        gAppSettings.sCompactView.lLeft = g.x();
        gAppSettings.sCompactView.lTop = g.y();
    } else if (event == EVENT_PANEL_SIZE) {
        int W = ghCompactPanel->width(), H = ghCompactPanel->height();
        // The clamped size only feeds the layout; the window itself keeps whatever size it has.
        COMPACTLAYOUT_ClampSize(W, H);
        const CompactLayout L = COMPACTLAYOUT_Compute(W, H);
        place(ghCompactPanel->reading, L.reading);
        place(ghCompactPanel->graphHost, L.graph);
        QFont f = ghCompactPanel->reading->font();
        // The size counts pixels, as the reading's height does; the digits keep inside it.
        int size = std::max(1, L.readingPointSize);
        // The size starts at 90 % of the reading's height and drops one pixel at a time until a
        // line fits, stopping at 6. For example, a reading 33 high starts at 29.
        f.setPixelSize(size);
        while (size > 6 && QFontMetrics(f).height() > L.reading.h) f.setPixelSize(--size);
        ghCompactPanel->reading->setFont(f);
    }
}

void applyRect(QWidget *w, const WindowRect &r)
{
    if (!w) return;
    // Applies a stored window rectangle to the widget; a null widget is ignored.
    w->setGeometry(r.lLeft, r.lTop, r.lWidth, r.lHeight);
}

bool readRect(const QWidget *w, WindowRect &r)
{
    if (!w) return false;
    // Copies the widget's geometry into r; it returns false and leaves r untouched when there is
    // no widget.
    const QRect g = w->geometry();
    r = {g.width(), g.height(), g.x(), g.y()};
    return true;
}

// Gives six zero-padded hex digits: 0x333333 becomes #333333 and 0xFF becomes #0000ff.
QString colour(unsigned rgb) { return QStringLiteral("#%1").arg(rgb, 6, 16, QLatin1Char('0')); }

QString textOn(unsigned fg, unsigned bg)
{
    return QStringLiteral("color: %1; background-color: %2;").arg(colour(fg), colour(bg));
}

// For a label that changes with every status (the reading, the message count): the colours of
// `textOn` from a palette, in every state, and the label fills its own background. Qt then
// repaints it alone instead of the window and the panel beneath it first (a label under a style
// sheet of its own is never taken as opaque).
void fillsOwnBackground(QLabel *label, unsigned fg, unsigned bg)
{
    QPalette pal = label->palette();
    for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        pal.setColor(group, QPalette::Window, QColor::fromRgb(static_cast<QRgb>(bg)));
        pal.setColor(group, QPalette::WindowText, QColor::fromRgb(static_cast<QRgb>(fg)));
    }
    // Clearing any style sheet the label had lets the palette and the filled background below
    // decide how it looks.
    label->setStyleSheet(QString());
    label->setPalette(pal);
    label->setAutoFillBackground(true);
}

} // namespace

bool MAINPANEL_LoadPanels()
{
    // Both windows exist before any callback or graph is wired to them. The compact view starts
    // hidden, and the function returns true in every case.
    ghMainPanel = new MainPanelUI();
    ghCompactPanel = new CompactPanelUI();
    ghMainPanel->callback = cbMainPanel;
    ghMainPanel->splitter->dropRequested = cbMainPanelSplitter;
    ghCompactPanel->callback = cbCompactPanel;
    // The graph pages, and the compact view's graph filling its graph area.
    const GraphPages pages = GRAPHPAGES_AddToTabControl(ghMainPanel->graphTabs);
    GraphPlotUI *compactGraph = GRAPHPAGES_CreateCompactGraph(ghCompactPanel->graphHost);
    // A layout without margins makes the compact graph fill its host at whatever size the host
    // gets.
    auto *fill = new QVBoxLayout(ghCompactPanel->graphHost);
    fill->setContentsMargins(0, 0, 0, 0);
    fill->addWidget(compactGraph);
    ASCAN_AttachWidgets(ghMainPanel->graphTabs, pages.live, pages.logged, compactGraph);
    BSCANGRAPH_AttachWidgets(ghMainPanel->graphTabs, pages.bscan);
    ghCompactPanel->hide();
    return true;
}

void MAINPANEL_DiscardPanels()
{
    // The graph modules are given nulls before the widgets they were attached to are deleted; the
    // compact view is deleted first, then the main window.
    ASCAN_AttachWidgets(nullptr, nullptr, nullptr, nullptr);
    BSCANGRAPH_AttachWidgets(nullptr, nullptr);
    delete ghCompactPanel;
    ghCompactPanel = nullptr;
    delete ghMainPanel;
    ghMainPanel = nullptr;
}

void MAINPANEL_SetTitleBarText(const char *surveyName)
{
    char title[200];
    // The buffer holds 199 characters, so snprintf cuts a longer survey name; without a name the
    // fixed title is shown alone.
    if (surveyName)
        std::snprintf(title, sizeof title, "Tessara v5 - %s", surveyName);
    else
        std::snprintf(title, sizeof title, "Tessara v5");
    if (ghMainPanel) ghMainPanel->setWindowTitle(QString::fromLocal8Bit(title));
}

void MAINPANEL_Resize(const WindowRect &rect)
{
    if (!ghMainPanel) return;
    applyRect(ghMainPanel, rect);
    // A resize from a stored rectangle puts the splitter at half the new width, for example 600
    // for a rectangle 1200 wide.
    MAINPANEL_AdjustControlsToPanelSize(rect.lWidth / 2);
}

void MAINPANEL_AdjustControlsToPanelSize(int splitterX, int)
{
    if (!ghMainPanel) return;
    MainPanelUI &p = *ghMainPanel;
    // A splitterX of 0 keeps the splitter where it is.
    const int S = splitterX != 0 ? splitterX : p.splitter->x();
    const MainLayout L = MAINLAYOUT_Compute(p.content->width(), p.content->height(), S);
    // The splitter keeps its own width; only its x, top and height come from the layout.
    p.splitter->setGeometry(S, L.splitter.y, p.splitter->width(), L.splitter.h);
    place(p.readingHeading, L.readingHeading);
    place(p.reading, L.reading);
    QLabel *labels[5] = {p.unitsLabel, p.modeLabel, p.layerpassLabel, p.velocityLabel, p.gainLabel};
    for (int i = 0; i < 5; ++i) place(labels[i], L.labels[i]);
    // The labels are first placed as equal fifths and then re-divided by their texts.
    // MAINPANEL_PlaceReadingLabels reads the row from the first label's new place, so this order
    // is needed.
    MAINPANEL_PlaceReadingLabels();
    place(p.logButton, L.logButton);
    place(p.logToLabel, L.logToLabel);
    place(p.treeHeading, L.treeHeading);
    place(p.recordTree, L.recordTree);
    place(p.surveyTabs, L.surveyTabs);
    // Both survey trees share one rectangle, relative to their tab pages.
    place(p.pointTree, L.surveyPageControl);
    place(p.bscanTree, L.surveyPageControl);
    place(p.graphTabs, L.graphTabs);
    QLabel *status[7] = {p.statusCount, p.statusModel, p.statusSerial, p.statusProbe,
                         p.statusMode,  p.statusText,  p.statusBattery};
    for (int i = 0; i < 7; ++i) place(status[i], L.status[i]);
    // The survey views are resized last, after every container here has its new geometry.
    SURVEYVIEW_Resize();
}

void MAINPANEL_SetApplicationPalette()
{
    QPalette pal = QApplication::palette();
    // Disabled text in every widget turns mid grey, 0x60 in each channel.
    const QColor dimmed(0x60, 0x60, 0x60);
    for (QPalette::ColorRole role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        pal.setColor(QPalette::Disabled, role, dimmed);
    QApplication::setPalette(pal);
}

void MAINPANEL_PlaceReadingLabels()
{
    if (!ghMainPanel) return;
    MainPanelUI &p = *ghMainPanel;
    QLabel *labels[5] = {p.unitsLabel, p.modeLabel, p.layerpassLabel, p.velocityLabel, p.gainLabel};
    // The row keeps its place under the reading; the five share it by what their texts need.
    const LayoutRect row{labels[0]->x(), labels[0]->y(), p.reading->width(), labels[0]->height()};
    std::array<int, 5> needs{};
    // Each text needs its pixel advance plus 4. An empty text needs nothing, so the other labels
    // can take its room.
    for (int i = 0; i < 5; ++i)
        needs[i] = labels[i]->text().isEmpty() ? 0 : labels[i]->fontMetrics().horizontalAdvance(labels[i]->text()) + 4;
    // The row takes the reading's width, which is the same left-column width the layout gave the
    // labels.
    const std::array<LayoutRect, 5> rects = MAINLAYOUT_LabelRow(row, needs);
    for (int i = 0; i < 5; ++i) place(labels[i], rects[i]);
}

void COMPACTVIEW_ResizePanel(const WindowRect &rect)
{
    if (!ghCompactPanel) return;
    applyRect(ghCompactPanel, rect);
    // Unlike a size event, this path does not clamp the stored rectangle before the layout is
    // computed.
    const CompactLayout L = COMPACTLAYOUT_Compute(rect.lWidth, rect.lHeight);
    place(ghCompactPanel->reading, L.reading);
    place(ghCompactPanel->graphHost, L.graph);
}

void MAINPANEL_SetColourScheme()
{
    if (!ghMainPanel) return;
    MainPanelUI &p = *ghMainPanel;
    p.content->setAutoFillBackground(true);
    // A single sheet on the content reaches every descendant through its selectors, so buttons,
    // trees, scroll bars and tab panes all get these greys.
    p.content->setStyleSheet(
        QStringLiteral("#MainPanelContent { background-color: #333333; }"
                       "#Splitter { background-color: #404040; }"
                       "QPushButton { background-color: #b0b0b0; color: #000000; border: 1px solid #808080;"
                       " border-radius: 2px; padding: 2px 4px; }"
                       "QPushButton:pressed { background-color: #909090; }"
                       // Dimmed: the caption greys out but stays readable on the grey button.
                       "QPushButton:disabled { color: #5c5c5c; border-color: #9a9a9a; }"
                       "QTreeWidget { background-color: #101010; color: #ffffff; }"
                       "QTreeWidget:disabled { color: #a0a0a0; }"
                       // Scroll bars of the dark trees and tables in the same greys.
                       "QScrollBar:vertical { background: #333333; width: 12px; margin: 0; }"
                       "QScrollBar:horizontal { background: #333333; height: 12px; margin: 0; }"
                       "QScrollBar::handle { background: #707070; border-radius: 3px; }"
                       "QScrollBar::handle:hover { background: #8a8a8a; }"
                       "QScrollBar::handle:vertical { min-height: 20px; margin: 2px; }"
                       "QScrollBar::handle:horizontal { min-width: 20px; margin: 2px; }"
                       "QScrollBar::add-line, QScrollBar::sub-line { width: 0; height: 0; }"
                       "QScrollBar::add-page, QScrollBar::sub-page { background: none; }"
                       "QAbstractScrollArea::corner { background: #333333; }"
                       "QHeaderView { background-color: #404040; }"
                       "QTabWidget::pane { background-color: #333333; border: 1px solid #404040; }"
                       "QTabWidget > QWidget > QWidget { background-color: #333333; }"
                       // Every page of both tab controls, the graph pages too, on the same grey.
                       "#GraphTabs > QStackedWidget > QWidget, #SurveyTabs > QStackedWidget > QWidget"
                       " { background-color: #333333; }"));
    // The fixed labels are white on the window's grey. The message count gets the same colours
    // through its palette instead, as the reading does below in green on black.
    for (QLabel *l : {p.readingHeading, p.treeHeading, p.logToLabel, p.statusModel, p.statusSerial,
                      p.statusProbe, p.statusMode, p.statusText, p.statusBattery})
        l->setStyleSheet(textOn(0xFFFFFF, 0x333333));
    fillsOwnBackground(p.statusCount, 0xFFFFFF, 0x333333);
    for (QLabel *l : {p.unitsLabel, p.modeLabel, p.layerpassLabel, p.velocityLabel, p.gainLabel})
        l->setStyleSheet(textOn(0x00FF00, 0x000000));
    fillsOwnBackground(p.reading, 0x00FF00, 0x000000);
    // Tab pages on the window's dark grey, with white labels.
    for (QTabWidget *tabs : {p.graphTabs, p.surveyTabs})
        for (int i = 0; i < tabs->count(); ++i) {
            QWidget *page = tabs->widget(i);
            // Each page of both tab controls fills its background from its own palette.
            page->setAutoFillBackground(true);
            QPalette pal = page->palette();
            pal.setColor(QPalette::Window, QColor(0x33, 0x33, 0x33));
            pal.setColor(QPalette::WindowText, Qt::white);
            page->setPalette(pal);
        }
    // The graph page labels carry their traces' colours.
    const unsigned tabColours[3] = {0x00FF00, 0x3399FF, 0xFF9933};
    // Only the first three graph tabs are coloured; with fewer tabs the loop stops at the tab
    // count.
    for (int i = 0; i < p.graphTabs->count() && i < 3; ++i)
        p.graphTabs->tabBar()->setTabTextColor(i, QColor(static_cast<QRgb>(tabColours[i])));
    // The compact reading gets the same colours as the main reading.
    if (ghCompactPanel) fillsOwnBackground(ghCompactPanel->reading, 0x00FF00, 0x000000);
}

void MAINPANEL_SetToolTipText()
{
    if (!ghMainPanel) return;
    MainPanelUI &p = *ghMainPanel;
    p.reading->setToolTip(QStringLiteral("Current thickness measurement from the connected remote gauge."));
    p.unitsLabel->setToolTip(QStringLiteral("Units of measurement mm or inch"));
    p.modeLabel->setToolTip(QStringLiteral("Measurement Mode"));
    p.layerpassLabel->setToolTip(QStringLiteral("Layerpass feature for ME mode"));
    p.velocityLabel->setToolTip(QStringLiteral("Velocity of Sound"));
    p.logButton->setToolTip(QStringLiteral("Click to Log the current thickness measurement into a Survey Record."));
    p.statusCount->setToolTip(QStringLiteral("Received Message Count"));
    p.statusModel->setToolTip(QStringLiteral("Gauge Model"));
    p.statusSerial->setToolTip(QStringLiteral("Gauge Serial Number"));
    p.statusProbe->setToolTip(QStringLiteral("Probe Type"));
    p.statusMode->setToolTip(QStringLiteral("Gauge Measurement Mode"));
    p.statusText->setToolTip(QString());
    p.statusBattery->setToolTip(QStringLiteral("Gauge Battery Level"));
    const std::pair<const char *, const char *> pageButtons[] = {
        {"LiveFreezeButton", "Freeze the live A-Scan graph"},
        {"LiveCursorsButton", "Display measurement cursors on the A-Scan Graph."},
        {"LiveLogCursorButton", "Log a thickness measurement taken with the measurement cursors."},
    };
    // Buttons are looked up by object name among the graph tabs' children; a button that is not
    // found gets no tip.
    for (const auto &[name, tip] : pageButtons)
        if (auto *b = p.graphTabs->findChild<QPushButton *>(QString::fromLatin1(name))) b->setToolTip(QString::fromLatin1(tip));
    // A duration of -1 lets Qt base each status tip's time on screen on the length of its text.
    for (QLabel *l : {p.statusCount, p.statusModel, p.statusSerial, p.statusProbe, p.statusMode,
                      p.statusText, p.statusBattery})
        l->setToolTipDuration(-1);
}

void MAINPANEL_SetLogToLabel(const char *recordName)
{
    if (!ghMainPanel) return;
    // A null name shows only the prefix.
    ghMainPanel->logToLabel->setText(QStringLiteral("Log to: ") + QString::fromLocal8Bit(recordName ? recordName : ""));
}

void MAINPANEL_SetVisibleMeasurementTab(int page)
{
    // A page outside the tab range is ignored, here and in MAINPANEL_SetVisibleGraphTab.
    if (ghMainPanel && page >= 0 && page < ghMainPanel->surveyTabs->count()) ghMainPanel->surveyTabs->setCurrentIndex(page);
}

void MAINPANEL_SetVisibleGraphTab(int page)
{
    if (ghMainPanel && page >= 0 && page < ghMainPanel->graphTabs->count()) ghMainPanel->graphTabs->setCurrentIndex(page);
}

bool MAINPANEL_GetWindowRect(WindowRect &rect) { return readRect(ghMainPanel, rect); }
bool COMPACTVIEW_GetWindowRect(WindowRect &rect) { return readRect(ghCompactPanel, rect); }

void MAINPANEL_Display()
{
    if (ghMainPanel) ghMainPanel->show();
}

void MAINPANEL_ExitApp()
{
    // The close box, the menu and a termination request can each come while the question below
    // is up; one exit at a time.
    static bool exiting = false;
    // A nested call returns at once without asking anything.
    if (exiting) return;
    exiting = true;
    for (;;) {
        // The question is about everything the gauge has sent so far.
        SURVEYINSERT_PlaceWaitingNow();
        if (SURVEY_GetNotSaved()) {
            const int choice = platform::GenericMessagePopup("Exit Tessara", "The Survey has not been saved!",
                                                             {"Save", "Don't Save", "Cancel"}, 1, 3);
            // Only a survey that was written, or one the user chose to drop, lets the program end.
            const bool goOn = choice == 2 || (choice == 1 && SURVEY_SaveSurvey() == SURVEY_SAVE_DONE);
            // Choice 1 is Save, 2 is Don't Save and 3 is Cancel. Cancel, or a save that did not
            // complete, clears the guard and returns with the program still running.
            if (!goOn) {
                exiting = false;
                return;
            }
        }
        // The program stops listening before it ends: what the gauge sent until then, and after
        // the answer, goes into the survey and is asked about again.
        const std::uint64_t answered = SURVEYINSERT_GetPlacedCount();
        // If the placed count rose between here and the flush after the disconnect, the loop runs
        // again; with a saved survey, that pass asks again only if the new data left it unsaved.
        Connection_DisconnectAndWait();
        SURVEYINSERT_PlaceWaitingNow();
        if (SURVEYINSERT_GetPlacedCount() == answered) break;
    }
    exiting = false;
    // Only here does the program agree to end: the flag is set, and the main loop is woken so that
    // it sees it.
    giExitApp = 1;
    platform::PLATFORM_WakeMainLoop();
}
