/*
 * Builds the three graph pages and positions their controls with absolute geometry, not layouts.
 * GRAPHPAGES_Layout turns a tab-control size into rectangles: one for the graph, plus the kLayout
 * rows for the page. Each page's resizeEvent finds the QTabWidget around it and calls
 * placeControls, which maps each rectangle's control number to a widget through the virtual
 * control(). Button colours are kept in a dynamic property, so the style sheet is rewritten only
 * when the colour changes, and the property is read back to report it. Read-out text has its CR
 * line breaks turned into newlines.
 */
#include "panels/GraphPagesUI.h"

#include <QFontDatabase>
#include <QLabel>
#include <QPushButton>
#include <QStackedWidget>
#include <QTabBar>
#include <QTabWidget>

#include <algorithm>

namespace {

// Colours are written 0xRRGGBB. The rgb helper ignores the unused alpha byte, so both come out
// opaque.
constexpr std::uint32_t kButtonColour = 0xB0B0B0;
constexpr std::uint32_t kPageBackground = 0x333333;
// The name of the dynamic property on each button that holds its last colour.
const char *const kButtonColourProperty = "tessaraButtonColour";

QColor rgb(std::uint32_t v) { return QColor::fromRgb(static_cast<QRgb>(v)); }

// The page's graph, then its buttons and read-outs, as the tab control's size places them.
struct LayoutRow {
    int page;
    int control;
    // For example, the probe-zero row has x 90 with fromRight, giving 600 - 90 = 510 on a 600-wide
    // tab control.
    int x;       // from the left, or from the tab control's right edge when fromRight
    bool fromRight;
    // The control's top edge is tabHeight minus this value, which pins the controls to the bottom
    // as the height changes.
    int yFromBottom;
    int width, height;
};

// On a 400-high tab control, the B-scan cursors button spans y 323 to 343 and the reset button
// spans 350 to 370, stacked in one column at x 190.
constexpr LayoutRow kLayout[] = {
    {GRAPH_PAGE_LIVE, LIVE_ASCAN_FREEZE, 20, false, 63, 50, 23},
    {GRAPH_PAGE_LIVE, LIVE_ASCAN_CURSORS, 90, false, 63, 50, 23},
    {GRAPH_PAGE_LIVE, LIVE_ASCAN_CURSOR_READOUT, 160, false, 73, 70, 41},
    {GRAPH_PAGE_LIVE, LIVE_ASCAN_LOG_CURSOR, 250, false, 63, 50, 23},
    {GRAPH_PAGE_LIVE, LIVE_ASCAN_PROBE_ZERO, 90, true, 63, 70, 23},
    {GRAPH_PAGE_LOGGED, LOGGED_ASCAN_POINT_READOUT, 20, false, 73, 150, 41},
    {GRAPH_PAGE_LOGGED, LOGGED_ASCAN_CURSORS, 190, false, 63, 50, 23},
    {GRAPH_PAGE_LOGGED, LOGGED_ASCAN_CURSOR_READOUT, 260, false, 73, 70, 41},
    {GRAPH_PAGE_BSCAN, BSCAN_READOUT, 20, false, 73, 150, 41},
    {GRAPH_PAGE_BSCAN, BSCAN_CURSORS, 190, false, 77, 50, 20},
    {GRAPH_PAGE_BSCAN, BSCAN_RESET_ZOOM, 190, false, 50, 50, 20},
    {GRAPH_PAGE_BSCAN, BSCAN_CURSOR_READOUT, 260, false, 73, 130, 41},
};

void setDarkBackground(QWidget *w)
{
    QPalette pal = w->palette();
    pal.setColor(QPalette::Window, rgb(kPageBackground));
    pal.setColor(QPalette::WindowText, Qt::white);
    w->setPalette(pal);
    // Without auto-fill, the palette's Window colour would not be painted behind the widget.
    w->setAutoFillBackground(true);
}

GraphPlotUI *makeGraph(QWidget *parent, const char *objectName)
{
    auto *graph = new GraphPlotUI(parent);
    graph->setObjectName(QString::fromLatin1(objectName));
    return graph;
}

} // namespace

std::vector<GraphPageControlRect> GRAPHPAGES_Layout(int page, int tabWidth, int tabHeight)
{
    std::vector<GraphPageControlRect> rects;
    // Any page number outside 0 to 2 gives an empty vector.
    if (page < GRAPH_PAGE_LIVE || page > GRAPH_PAGE_BSCAN) return rects;
    // Control 2, the graph, on every page.
    rects.push_back({2, 20, 20, tabWidth - 40, tabHeight - 100});
    for (const LayoutRow &row : kLayout) {
        if (row.page != page) continue;
        // On a 600 by 400 tab control, the live page's freeze button lands at (20, 337, 50, 23)
        // and the graph at (20, 20, 560, 300).
        const int x = row.fromRight ? tabWidth - row.x : row.x;
        rects.push_back({row.control, x, tabHeight - row.yFromBottom, row.width, row.height});
    }
    return rects;
}

void GRAPHPAGES_SetButtonColour(QPushButton *button, std::uint32_t colour)
{
    if (!button) return;
    // Masking to 24 bits makes a value with a high byte compare equal to the stored one.
    colour &= 0xFFFFFF;
    // The live page gives its freeze button a colour with every status. A style sheet set again
    // re-polishes the button under a new palette, and each repaint then leaves one more picture
    // of it in the pixmap cache: only a change of colour is set.
    const QVariant now = button->property(kButtonColourProperty);
    // On the first call the property is invalid, so the style sheet is always set then.
    if (now.isValid() && now.toUInt() == colour) return;
    button->setProperty(kButtonColourProperty, static_cast<uint>(colour));
    // name() gives "#rrggbb". Disabled buttons keep the background colour but show grey text and a
    // grey border.
    button->setStyleSheet(QStringLiteral("QPushButton { background-color: %1; color: black; border: 1px solid #808080;"
                                         " border-radius: 2px; padding: 1px 2px; }"
                                         "QPushButton:disabled { color: #5c5c5c; border-color: #9a9a9a; }")
                              .arg(rgb(colour).name()));
}

std::uint32_t GRAPHPAGES_ButtonColour(const QPushButton *button)
{
    // A button whose colour was never set has no property; toUInt on it gives 0, the same as a
    // null button.
    if (!button) return 0;
    return button->property(kButtonColourProperty).toUInt();
}

QString GRAPHPAGES_DisplayText(const std::string &text)
{
    // The explicit size converts the whole string, including any embedded NUL bytes.
    QString s = QString::fromLocal8Bit(text.data(), static_cast<qsizetype>(text.size()));
    // "\r\n" is replaced first so it becomes one newline, not two. For example, "a\r\nb\rc"
    // becomes "a\nb\nc".
    s.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    s.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return s;
}

void GRAPHPAGES_SetReadoutText(QLabel *label, const std::string &text)
{
    if (label) label->setText(GRAPHPAGES_DisplayText(text));
}

// --- pages ------------------------------------------------------------------------------------

GraphPageUI::GraphPageUI(int page, QWidget *parent) : QWidget(parent), m_page(page)
{
    setDarkBackground(this);
}

void GraphPageUI::placeControls(int tabWidth, int tabHeight)
{
    for (const GraphPageControlRect &r : GRAPHPAGES_Layout(m_page, tabWidth, tabHeight)) {
        // A rectangle for a control the page lacks finds null and is skipped. On a very small tab
        // control the derived sizes can go negative; a tab control 30 wide gives the graph width
        // -10, which is clamped to 0.
        if (QWidget *w = control(r.control))
            w->setGeometry(r.x, r.y, std::max(r.width, 0), std::max(r.height, 0));
    }
}

void GraphPageUI::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // The layout is counted from the tab control's size, as the main window sizes that.
    auto *stack = qobject_cast<QStackedWidget *>(parentWidget());
    auto *tabs = stack ? qobject_cast<QTabWidget *>(stack->parentWidget()) : nullptr;
    if (tabs)
        placeControls(tabs->width(), tabs->height());
    else
        placeControls(width(), height());
}

QPushButton *GraphPageUI::makeButton(const char *objectName, const QString &caption)
{
    auto *button = new QPushButton(caption, this);
    button->setObjectName(QString::fromLatin1(objectName));
    // Clicking a page button leaves keyboard focus where it was.
    button->setFocusPolicy(Qt::NoFocus);
    // The page buttons are 50 pixels wide: a slightly smaller caption keeps "Cursors" whole.
    QFont font = button->font();
    font.setPointSize(8);
    button->setFont(font);
    // Setting the colour here also creates the colour property, so GRAPHPAGES_ButtonColour reports
    // kButtonColour before any other colour is set.
    GRAPHPAGES_SetButtonColour(button, kButtonColour);
    return button;
}

QLabel *GraphPageUI::makeReadout(const char *objectName)
{
    auto *label = new QLabel(this);
    label->setObjectName(QString::fromLatin1(objectName));
    // Plain text stops a read-out containing '<' from being taken as rich text.
    label->setTextFormat(Qt::PlainText);
    label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    // The read-outs align their numbers in fixed-width fields.
    QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    font.setPixelSize(10);
    label->setFont(font);
    QPalette pal = label->palette();
    pal.setColor(QPalette::WindowText, Qt::white);
    pal.setColor(QPalette::Window, rgb(kPageBackground));
    label->setPalette(pal);
    label->setAutoFillBackground(true);
    return label;
}

LiveAScanPageUI::LiveAScanPageUI(QWidget *parent) : GraphPageUI(GRAPH_PAGE_LIVE, parent)
{
    setObjectName(QStringLiteral("LiveAScanPage"));
    graph = makeGraph(this, "LiveAScanGraph");
    probeZeroButton = makeButton("LiveProbeZeroButton", tr("Probe Zero"));
    logCursorButton = makeButton("LiveLogCursorButton", tr("Log"));
    cursorsButton = makeButton("LiveCursorsButton", tr("Cursors"));
    freezeButton = makeButton("LiveFreezeButton", tr("Freeze"));
    cursorReadout = makeReadout("LiveCursorReadout");
    // The log button and the cursor read-out start hidden.
    logCursorButton->hide();
    cursorReadout->hide();
}

QWidget *LiveAScanPageUI::control(int number) const
{
    switch (number) {
    case LIVE_ASCAN_GRAPH: return graph;
    case LIVE_ASCAN_PROBE_ZERO: return probeZeroButton;
    case LIVE_ASCAN_LOG_CURSOR: return logCursorButton;
    case LIVE_ASCAN_CURSORS: return cursorsButton;
    case LIVE_ASCAN_FREEZE: return freezeButton;
    case LIVE_ASCAN_CURSOR_READOUT: return cursorReadout;
    // control() returns null for any number the page does not have, which placeControls relies on.
    default: return nullptr;
    }
}

LoggedAScanPageUI::LoggedAScanPageUI(QWidget *parent) : GraphPageUI(GRAPH_PAGE_LOGGED, parent)
{
    setObjectName(QStringLiteral("LoggedAScanPage"));
    graph = makeGraph(this, "LoggedAScanGraph");
    cursorsButton = makeButton("LoggedCursorsButton", tr("Cursors"));
    pointReadout = makeReadout("LoggedPointReadout");
    cursorReadout = makeReadout("LoggedCursorReadout");
    // Both read-outs start hidden.
    pointReadout->hide();
    cursorReadout->hide();
}

QWidget *LoggedAScanPageUI::control(int number) const
{
    switch (number) {
    case LOGGED_ASCAN_GRAPH: return graph;
    case LOGGED_ASCAN_CURSORS: return cursorsButton;
    case LOGGED_ASCAN_POINT_READOUT: return pointReadout;
    case LOGGED_ASCAN_CURSOR_READOUT: return cursorReadout;
    default: return nullptr;
    }
}

BScanPageUI::BScanPageUI(QWidget *parent) : GraphPageUI(GRAPH_PAGE_BSCAN, parent)
{
    setObjectName(QStringLiteral("BScanPage"));
    graph = makeGraph(this, "BScanGraph");
    cursorsButton = makeButton("BScanCursorsButton", tr("Cursors"));
    resetZoomButton = makeButton("BScanResetZoomButton", tr("Reset"));
    bscanReadout = makeReadout("BScanReadout");
    cursorReadout = makeReadout("BScanCursorReadout");
    // Both read-outs start hidden, like those on the other pages.
    bscanReadout->hide();
    cursorReadout->hide();
    // The B-scan grid is drawn in white, over the same dark plot area.
    graph->setColourScheme(QColor(0x40, 0x40, 0x40), rgb(kPageBackground), Qt::white, Qt::white);
}

QWidget *BScanPageUI::control(int number) const
{
    switch (number) {
    case BSCAN_GRAPH: return graph;
    case BSCAN_CURSORS: return cursorsButton;
    case BSCAN_RESET_ZOOM: return resetZoomButton;
    case BSCAN_READOUT: return bscanReadout;
    case BSCAN_CURSOR_READOUT: return cursorReadout;
    default: return nullptr;
    }
}

GraphPages GRAPHPAGES_AddToTabControl(QTabWidget *tabs)
{
    GraphPages pages;
    // A null tab control gives a struct whose three pointers are null.
    if (!tabs) return pages;
    pages.live = new LiveAScanPageUI(tabs);
    pages.logged = new LoggedAScanPageUI(tabs);
    pages.bscan = new BScanPageUI(tabs);
    // Inserting in ascending index order puts each page at its own number even when the tab
    // control already holds pages, which are pushed after them. The tab text colours below use the
    // same indices.
    tabs->insertTab(GRAPH_PAGE_LIVE, pages.live, QObject::tr("Live A-Scan"));
    tabs->insertTab(GRAPH_PAGE_LOGGED, pages.logged, QObject::tr("Logged A-Scan"));
    tabs->insertTab(GRAPH_PAGE_BSCAN, pages.bscan, QObject::tr("B-Scan"));
    // Each page's label in the colour of its trace.
    tabs->tabBar()->setTabTextColor(GRAPH_PAGE_LIVE, rgb(0x00FF00));
    tabs->tabBar()->setTabTextColor(GRAPH_PAGE_LOGGED, rgb(0x3399FF));
    tabs->tabBar()->setTabTextColor(GRAPH_PAGE_BSCAN, rgb(0xFF9933));
    return pages;
}

GraphPlotUI *GRAPHPAGES_CreateCompactGraph(QWidget *parent)
{
    // Makes a graph like the pages' graphs but with its own object name and no page or layout
    // around it.
    return makeGraph(parent, "CompactAScanGraph");
}
