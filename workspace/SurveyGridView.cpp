/*
 * Shows the points of the selected Grid 2D or Multipoint record as a table on page 1 of the survey
 * tabs, with a one-column level table beside a Multipoint grid. SURVEYVIEW_GridView_Create
 * rebuilds both tables from the record's labels and dimensions, and SURVEYVIEW_GridView_Populate
 * fills the cells from its points. A level pick, a header drag or a command on the active cell
 * goes back through these. The file-scope state (shown record type, current level, the two tables
 * and a resize guard) is shared here, so Create must succeed before Populate, Layout or the cell
 * commands do anything.
 */
#include "workspace/SurveyGridView.h"

#include "data/TextStrings.h"
#include "data/convert.h"
#include "mainwindow/AScanGraph.h"
#include "mainwindow/MainPanel.h"
#include "panels/MainPanelUI.h"
#include "platform/Cursor.h"
#include "workspace/SurveyEditors.h"
#include "workspace/SurveyView.h"

#include <QAction>
#include <QHeaderView>
#include <QPointer>
#include <QTabWidget>
#include <QTableWidget>

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace {

// Set by Create only after the record has been read and the tab page found, so a failed Create
// leaves 0 and Layout, showTables and GetSelectedMPoint then act as if no grid is shown.
int gShownKind = 0;  // 0 none, else the record type of the shown grid
// 1-based Multipoint level: compared with axis2Index + 1 in Populate and set from the level
// table's row + 1.
int gLevel = 1;
// QPointer turns null once a table is destroyed, which is why each use checks it first.
QPointer<QTableWidget> gGrid;
QPointer<QTableWidget> gLevels;
// Guards rowResized and columnResized: setting sizes inside a sectionResized handler emits
// sectionResized again for each section, which would otherwise recurse.
bool gResizing = false;

constexpr QRgb kCellBack = 0x101010;

QWidget *gridPage() { return ghMainPanel ? ghMainPanel->surveyTabs->widget(1) : nullptr; }

// Axis labels are fixed 32-byte fields that need not end in a zero; strnlen stops at the field's
// end.
std::string label(const char (&l)[32]) { return std::string(l, strnlen(l, sizeof l)); }

std::string numbered(const std::string &prefix, int i)
{
    return prefix + std::to_string(i);
}

// Negative dimensions give no rows, columns or levels, and any above GRIDVIEW_MAX_DIMENSION are
// cut to it.
int clampDim(std::int32_t d) { return std::clamp<std::int32_t>(d, 0, GRIDVIEW_MAX_DIMENSION); }

// The tables go once control is back in the event loop: a refresh may come while one of their
// own commands (a dialog opened from the grid's menu) is still running.
void discardTables()
{
    // Hidden and disconnected at once so a table waiting for deletion neither shows nor fires
    // handlers; the pointers are cleared so the rest of this code treats it as gone.
    for (QPointer<QTableWidget> *t : {&gGrid, &gLevels}) {
        if (*t) {
            (*t)->hide();
            (*t)->disconnect();
            (*t)->deleteLater();
        }
        *t = nullptr;
    }
}

void styleTable(QTableWidget *t, bool grid)
{
    t->setStyleSheet(QStringLiteral("QTableWidget { background-color: #101010; color: #ffffff; gridline-color: #808080; }"
                                    "QHeaderView::section { color: #ffffff; background-color: #404040; }"
                                    "QTableCornerButton::section { background-color: #404040; }"));
    // Only the grid takes 12-point text; the level table keeps the widget's font.
    if (grid) {
        QFont f = t->font();
        f.setPointSize(12);
        t->setFont(f);
    }
    t->horizontalHeader()->setDefaultSectionSize(60);
    t->horizontalHeader()->setDefaultAlignment(Qt::AlignCenter);
    t->verticalHeader()->setDefaultSectionSize(18);
    t->verticalHeader()->setDefaultAlignment(Qt::AlignCenter);
    // Cells are display-only, which leaves double clicks free for the A-scan command.
    t->setEditTriggers(QAbstractItemView::NoEditTriggers);
}

void setCell(QTableWidget *t, int row, int col, const QString &text, QRgb fore, QRgb back)
{
    auto *item = t->item(row, col);
    // An existing item is reused, so a repeat Populate changes only text and colours; a cell
    // without one gets a new centred item.
    if (!item) {
        item = new QTableWidgetItem;
        item->setTextAlignment(Qt::AlignCenter);
        t->setItem(row, col, item);
    }
    item->setText(text);
    item->setForeground(QColor(fore));
    item->setBackground(QColor(back));
}

// Writes one Normal point into its cell; other point types are never shown here.
void setPointCell(QTableWidget *t, const SurveyMPoint &p, int col, int row)
{
    if (p.mpointType != MPOINT_TYPE_NORMAL) return;
    // col and row are 1-based; points whose indices fall outside the table, such as beyond the
    // clamped dimensions, are dropped.
    if (row < 1 || col < 1 || row > t->rowCount() || col > t->columnCount()) return;
    // A reading that is not valid shows its short value type name, white on the cell background.
    if (p.valueType != VALUE_TYPE_VALID) {
        setCell(t, row - 1, col - 1, QString::fromLatin1(TEXT_Get(apcTEXT_ValueTypeShort, p.valueType)), 0xFFFFFF, kCellBack);
        return;
    }
    ThicknessValueObj v;
    CONVERT_MeasurementToThicknessValueObj(&p.measurement, &v);
    // A valid reading inverts the colours: dark text on the colour picked from its thickness
    // against the point's own limits, e.g. a thickness under a positive minimum gives 0xFF6666.
    const unsigned back = SURVEYVIEW_ReadingColour(v.dThk, p.measurement.minThickness, p.measurement.refThickness);
    setCell(t, row - 1, col - 1, QString::fromLatin1(v.acText, static_cast<qsizetype>(strnlen(v.acText, sizeof v.acText))),
            kCellBack, back);
}

void showTables()
{
    // The level table is shown only for Multipoint; both stay hidden while gShownKind is 0.
    if (gGrid) gGrid->setVisible(gShownKind == RECORD_TYPE_GRID2D || gShownKind == RECORD_TYPE_MULTIPOINT);
    if (gLevels) gLevels->setVisible(gShownKind == RECORD_TYPE_MULTIPOINT);
}

// Every row of a table takes the height the user gave one of them.
void rowResized(QTableWidget *t, int row, int newSize)
{
    // Skips the re-entrant calls made by the setRowHeight loop below; the table is hidden while
    // every row changes and shown again once.
    if (gResizing || row < 0) return;
    gResizing = true;
    t->hide();
    // The default size makes rows added later match as well.
    t->verticalHeader()->setDefaultSectionSize(newSize);
    for (int r = 0; r < t->rowCount(); ++r) t->setRowHeight(r, newSize);
    t->show();
    gResizing = false;
}

void columnResized(QTableWidget *t, int column, int newSize)
{
    if (gResizing || column < 0) return;
    gResizing = true;
    t->hide();
    // Every column takes the dragged width, and text size and row height follow it: a column
    // dragged to 60 pixels gives text size 15 and row height 22.
    const GridViewMetrics m = SURVEYVIEW_GridView_MetricsForColumnWidth(newSize);
    for (int c = 0; c < t->columnCount(); ++c) t->setColumnWidth(c, newSize);
    QFont f = t->font();
    f.setPointSize(m.textSize);
    t->setFont(f);
    for (int r = 0; r < t->rowCount(); ++r) t->setRowHeight(r, m.rowHeight);
    t->show();
    gResizing = false;
}

QStringList toQt(const std::vector<std::string> &v)
{
    QStringList out;
    // Labels hold local 8-bit text, so they are decoded with the local encoding rather than as
    // Latin-1.
    for (const std::string &s : v) out << QString::fromLocal8Bit(s);
    return out;
}

} // namespace

GridViewLabels SURVEYVIEW_GridView_Labels(const SurveyGroup &g)
{
    GridViewLabels out;
    const std::string a1 = label(g.axisLabel1), a2 = label(g.axisLabel2), a3 = label(g.axisLabel3);
    // Multipoint: columns count dimension3, rows dimension1 and levels dimension2; an empty axis
    // label gives the default prefixes C, POS and L (C1, POS1, L1).
    if (g.recordType == RECORD_TYPE_MULTIPOINT) {
        for (int i = 1; i <= clampDim(g.dimension3); ++i) {
            // Only 13 point names are read; column 14 onward, and any empty name, fall back to the
            // numbered label.
            const char *name = i <= 13 ? g.pointNames[i - 1] : nullptr;
            if (name && name[0]) out.columns.emplace_back(name, strnlen(name, sizeof g.pointNames[0]));
            else out.columns.push_back(a3.empty() ? numbered("C", i) : numbered(a3, i));
        }
        for (int i = 1; i <= clampDim(g.dimension1); ++i) out.rows.push_back(a1.empty() ? numbered("POS", i) : numbered(a1, i));
        out.levelHeader = a2.empty() ? "LEV" : a2;
        for (int j = 1; j <= clampDim(g.dimension2); ++j) out.levels.push_back(a2.empty() ? numbered("L", j) : numbered(a2, j));
    } else if (g.recordType == RECORD_TYPE_GRID2D) {
        for (int i = 1; i <= clampDim(g.dimension1); ++i) out.columns.push_back(a1.empty() ? numbered("C", i) : numbered(a1, i));
        for (int i = 1; i <= clampDim(g.dimension2); ++i) out.rows.push_back(a2.empty() ? numbered("R", i) : numbered(a2, i));
    }
    return out;
}

GridViewMetrics SURVEYVIEW_GridView_MetricsForColumnWidth(int width)
{
    // Text size is a quarter of the width and row height one and a half times the text size, each
    // clamped to 10..40: width 200 gives 50, so 40 and 40; width 20 gives 5, so 10 and 15.
    const int s = std::clamp(width * 10 / 40, 10, 40);
    return {s, std::clamp(s * 15 / 10, 10, 40)};
}

void SURVEYVIEW_GridView_Reset()
{
    discardTables();
    gShownKind = 0;
    gLevel = 1;
}

QTableWidget *SURVEYVIEW_GridView_Table() { return gGrid.data(); }
QTableWidget *SURVEYVIEW_GridView_LevelTable() { return gLevels.data(); }
int SURVEYVIEW_GridView_CurrentLevel() { return gLevel; }

int SURVEYVIEW_GridView_Create()
{
    // State is cleared before the record is read, so any early return below leaves no grid shown
    // and no old tables.
    gShownKind = 0;
    gLevel = 1;
    discardTables();
    SurveyGroup g{};
    const int status = SURVEYVIEW_GroupList_GetSelected(&g, nullptr);
    if (status != 0) return status;
    // A record of any other type returns 1 with gShownKind still 0.
    if (g.recordType != RECORD_TYPE_GRID2D && g.recordType != RECORD_TYPE_MULTIPOINT) return 1;
    QWidget *page = gridPage();
    if (!page) return 1;
    gShownKind = g.recordType;

    gGrid = new QTableWidget(page);
    gGrid->setObjectName(QStringLiteral("GridTable"));
    gLevels = new QTableWidget(page);
    gLevels->setObjectName(QStringLiteral("LevelSelect"));
    // Both tables are built for either grid type, since Populate needs both, and stay hidden until
    // showTables picks which to show.
    gGrid->hide();
    gLevels->hide();
    styleTable(gGrid, true);
    styleTable(gLevels, false);

    // Only headers are set here; cells stay empty until SURVEYVIEW_GridView_Populate runs.
    const GridViewLabels labels = SURVEYVIEW_GridView_Labels(g);
    gGrid->setColumnCount(static_cast<int>(labels.columns.size()));
    gGrid->setHorizontalHeaderLabels(toQt(labels.columns));
    gGrid->setRowCount(static_cast<int>(labels.rows.size()));
    gGrid->setVerticalHeaderLabels(toQt(labels.rows));
    if (gShownKind == RECORD_TYPE_MULTIPOINT) {
        gLevels->setColumnCount(1);
        gLevels->setHorizontalHeaderLabels({QString::fromLocal8Bit(labels.levelHeader)});
        gLevels->setRowCount(static_cast<int>(labels.levels.size()));
        for (int j = 0; j < static_cast<int>(labels.levels.size()); ++j)
            setCell(gLevels, j, 0, QString::fromLocal8Bit(labels.levels[static_cast<std::size_t>(j)]), 0xFFFFFF, kCellBack);
        // Each connection has its table as context, so it goes with the table; picking a level row
        // repopulates the grid with level row + 1.
        QObject::connect(gLevels, &QTableWidget::currentCellChanged, gLevels, [](int row, int, int, int) {
            if (row >= 0) SURVEYVIEW_GridView_SelectLevel(row + 1);
        });
        QObject::connect(gLevels->verticalHeader(), &QHeaderView::sectionResized, gLevels,
                         [t = gLevels.data()](int row, int, int size) { rowResized(t, row, size); });
    }
    QObject::connect(gGrid->verticalHeader(), &QHeaderView::sectionResized, gGrid,
                     [t = gGrid.data()](int row, int, int size) { rowResized(t, row, size); });
    QObject::connect(gGrid->horizontalHeader(), &QHeaderView::sectionResized, gGrid,
                     [t = gGrid.data()](int column, int, int size) { columnResized(t, column, size); });
    // A double click shows the logged A-scan of the active cell.
    QObject::connect(gGrid, &QTableWidget::cellDoubleClicked, gGrid, [](int, int) { SURVEYVIEW_GridView_ViewAScan(); });

    gGrid->setContextMenuPolicy(Qt::ActionsContextMenu);
    auto *properties = new QAction(QStringLiteral("Properties"), gGrid);
    properties->setShortcut(QKeySequence(QStringLiteral("Ctrl+E")));
    // Ctrl+E acts only while focus is within the grid, so it does not collide with the point
    // tree's own Ctrl+E.
    properties->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    QObject::connect(properties, &QAction::triggered, [] { cbGridView_ContextMenu_Properties(); });
    gGrid->addAction(properties);

    SURVEYVIEW_GridView_Layout();
    showTables();
    return 0;
}

int SURVEYVIEW_GridView_Populate()
{
    SurveyGroup g{};
    const int status = SURVEYVIEW_GroupList_GetSelected(&g, nullptr);
    if (status != 0) return status;
    // Needs the tables from Create; the shown kind from Create, not the record just read, decides
    // how cells are filled.
    if ((g.recordType != RECORD_TYPE_GRID2D && g.recordType != RECORD_TYPE_MULTIPOINT) || !gGrid || !gLevels) return 1;
    // The busy cursor lasts until return; both tables stay hidden during the fill and showTables
    // shows them again at the end.
    platform::BusyCursor busy;
    gGrid->hide();
    gLevels->hide();
    const std::vector<SurveyMPoint> none;
    // A record without a point vector fills from an empty list.
    const std::vector<SurveyMPoint> &points = g.mpoints ? *g.mpoints : none;
    if (gShownKind == RECORD_TYPE_MULTIPOINT) {
        // Every cell is reset to "-" first because the same items serve every level and would
        // otherwise keep the previous level's readings; then only points of gLevel are written,
        // column from axis3Index and row from axis1Index.
        for (int r = 0; r < gGrid->rowCount(); ++r)
            for (int c = 0; c < gGrid->columnCount(); ++c) setCell(gGrid, r, c, QStringLiteral("-"), 0xFFFFFF, kCellBack);
        for (const SurveyMPoint &p : points)
            if (p.valueType != VALUE_TYPE_NONE && p.axis2Index + 1 == gLevel)
                setPointCell(gGrid, p, p.axis3Index + 1, p.axis1Index + 1);
    } else if (gShownKind == RECORD_TYPE_GRID2D) {
        // Grid 2D cells are not reset; column comes from axis1Index and row from axis2Index, and
        // points marked VALUE_TYPE_NONE leave their cell unchanged.
        for (const SurveyMPoint &p : points)
            if (p.valueType != VALUE_TYPE_NONE) setPointCell(gGrid, p, p.axis1Index + 1, p.axis2Index + 1);
    }
    showTables();
    return 0;
}

int SURVEYVIEW_GridView_Layout()
{
    if (!ghMainPanel) return 0;
    const int W = ghMainPanel->surveyTabs->width();
    const int H = ghMainPanel->surveyTabs->height();
    if (gShownKind == RECORD_TYPE_MULTIPOINT) {
        // A 77-pixel level column at x 10, then the grid from x 97 with a 10-pixel right margin;
        // heights lose 38 pixels, so an 800x600 tab gives a 693x562 grid.
        if (gLevels) gLevels->setGeometry(10, 10, 77, std::max(0, H - 38));
        if (gGrid) gGrid->setGeometry(97, 10, std::max(0, W - 107), std::max(0, H - 38));
    } else if (gShownKind == RECORD_TYPE_GRID2D) {
        if (gGrid) gGrid->setGeometry(10, 10, std::max(0, W - 20), std::max(0, H - 38));
    }
    return 0;
}

int SURVEYVIEW_GridView_GetSelectedMPoint(SurveyMPoint *out)
{
    SurveyGroup g{};
    // 1 for a null out, no readable selected record or no grid shown; every other path returns 0.
    if (!out || SURVEYVIEW_GroupList_GetSelected(&g, nullptr) != 0) return 1;
    if (gShownKind != RECORD_TYPE_GRID2D && gShownKind != RECORD_TYPE_MULTIPOINT) return 1;
    *out = SurveyMPoint{};
    // Without tables or points the zeroed point is returned, still with 0.
    if (!gGrid || !g.mpoints) return 0;
    const int c = gGrid->currentColumn() + 1, r = gGrid->currentRow() + 1;
    // The first point in record order with matching indices is taken, under the same axis mapping
    // Populate uses.
    for (const SurveyMPoint &p : *g.mpoints) {
        const bool match = gShownKind == RECORD_TYPE_GRID2D
                               ? p.axis1Index == c - 1 && p.axis2Index == r - 1
                               : p.axis2Index == gLevel - 1 && p.axis1Index == r - 1 && p.axis3Index == c - 1;
        if (match) {
            *out = p;
            break;
        }
    }
    return 0;
}

void SURVEYVIEW_GridView_ViewAScan()
{
    SurveyMPoint p{};
    if (SURVEYVIEW_GridView_GetSelectedMPoint(&p) != 0) return;
    // A point without samples clears the graph instead of drawing it.
    if (MEASUREMENT_SampleCount(p.measurement) == 0) ASCAN_Logged_ClearGraph();
    else ASCAN_Logged_UpdateAScanGraph(&p);
}

void cbGridView_ContextMenu_Properties()
{
    SurveyMPoint p{};
    if (SURVEYVIEW_GridView_GetSelectedMPoint(&p) != 0) return;
    // Points are edited in the point tree; here they are only shown.
    SurveyMPointEdit_DisplayPanel(&p, 1);
}

void SURVEYVIEW_GridView_SelectLevel(int level)
{
    // Levels below 1 are ignored; a level that no point carries shows every cell as "-".
    if (level < 1) return;
    gLevel = level;
    SURVEYVIEW_GridView_Populate();
}
