#include "workspace/SurveyView.h"

#include "data/SurveyInsertThread.h"
#include "data/TextStrings.h"
#include "data/TsrError.h"
#include "data/convert.h"
#include "mainwindow/MainPanel.h"
#include "panels/MainPanelUI.h"
#include "platform/ByteIO.h"
#include "platform/CalTime.h"
#include "platform/DebugOut.h"
#include "platform/Popups.h"
#include "platform/TSQ.h"
#include "workspace/SurveyBScanView.h"
#include "workspace/SurveyGridView.h"

#include <algorithm>
#include <QAction>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QStyledItemDelegate>
#include <QTabWidget>
#include <QTimer>
#include <QTreeWidget>

#include <cstdio>
#include <memory>

namespace {

constexpr int kRoleValue = Qt::UserRole;

struct Column {
    const char *header;
    int width;
};
constexpr Column kGroupColumns[10] = {{"No.", 50},   {"Name", 90},  {"Points", 50}, {"Type", 60},  {"Date", 90},
                                      {"Notes", 100}, {"State", 60}, {"Gauge", 90},  {"S/No", 50}, {"Title", 90}};
constexpr Column kPointColumns[8] = {{"No.", 60},  {"Name", 60}, {"Thickness", 70}, {"Time", 45},
                                     {"Mode", 40}, {"Ref.", 45}, {"Min.", 45},      {"Comments", 100}};

std::unique_ptr<platform::TSQ<int>> gQueue;
std::unique_ptr<QObject> gQueueContext;
bool gRetryPosted = false;
SurveyViewHooks gHooks;
int gSortName = 0, gSortPoints = 0, gSortDate = 0;
// The records revision each tree's rows were built from: a command on a row built from older
// records would address whatever now sits at that position, so it is refused. The point tree is
// also rebuilt alone (on record selection), so it keeps its own.
std::uint64_t gRecordRowsRevision = 0;
std::uint64_t gPointRowsRevision = 0;

QAction *gGroupProperties = nullptr, *gGroupRename = nullptr, *gGroupDelete = nullptr;
QAction *gPointView = nullptr, *gPointProperties = nullptr, *gPointRename = nullptr, *gPointDelete = nullptr;

QTreeWidget *groupTree() { return ghMainPanel ? ghMainPanel->recordTree : nullptr; }
QTreeWidget *pointTree() { return ghMainPanel ? ghMainPanel->pointTree : nullptr; }

QString local(const char *s) { return QString::fromLocal8Bit(s); }

// Items in display order (parents before their children), as rows are counted.
QList<QTreeWidgetItem *> rows(QTreeWidget *tree)
{
    QList<QTreeWidgetItem *> out;
    for (QTreeWidgetItemIterator it(tree); *it; ++it) out.push_back(*it);
    return out;
}

int activeRow(QTreeWidget *tree)
{
    const auto all = rows(tree);
    const int i = static_cast<int>(all.indexOf(tree->currentItem()));
    return i < 0 ? 0 : i;
}

// Selects by mode; a row that does not exist gives row 0. Returns the row selected, -1 for none.
int selectRow(QTreeWidget *tree, int mode, int previous)
{
    const auto all = rows(tree);
    if (all.isEmpty()) return -1;
    int want = 0;
    if (mode == SURVEYVIEW_SELECT_CURRENT) want = previous;
    else if (mode != SURVEYVIEW_SELECT_FIRST) want = static_cast<int>(all.size()) - 1;
    if (want < 0 || want >= all.size()) want = 0;
    tree->setCurrentItem(all[want]);
    return want;
}

// A row of either tree: its texts in one colour on 0x101010 in every column. The colours are
// answered from the row rather than stored in each of its cells, and the row is built whole
// before it enters the tree: each change to a row already in a tree is announced to the view,
// and those announcements were most of the refresh of a long record.
class Row : public QTreeWidgetItem {
public:
    Row(const QStringList &texts, unsigned colour) : m_text(QBrush(QColor(static_cast<QRgb>(colour))))
    {
        // The last column first: the item's per-column storage then grows once, not once a column.
        for (qsizetype c = texts.size() - 1; c >= 0; --c) setText(static_cast<int>(c), texts[c]);
    }
    QVariant data(int column, int role) const override
    {
        static const QVariant background(QBrush(QColor(0x10, 0x10, 0x10)));
        if (role == Qt::ForegroundRole) return m_text;
        if (role == Qt::BackgroundRole) return background;
        return QTreeWidgetItem::data(column, role);
    }

private:
    QVariant m_text;
};

// A text that may make its row taller than one line of the tree's font: one that breaks a line,
// or one with characters beyond Latin-1, which another font with its own line height may draw.
bool mayStandTaller(const QString &text)
{
    for (const QChar c : text)
        if (c.unicode() > 0xFF || c == QLatin1Char('\n')) return true;
    return false;
}

// Row heights without measuring every text: a row is as high as its tallest cell, and a cell of
// one line of plain text is as high as any other in the same font, so only the texts that may
// stand taller are measured. Widths are wanted only when the user fits a column to its contents
// (a double click on a header divider); every text is measured then.
class RowDelegate : public QStyledItemDelegate {
public:
    explicit RowDelegate(QTreeWidget *tree) : QStyledItemDelegate(tree)
    {
        QObject::disconnect(tree->header(), SIGNAL(sectionHandleDoubleClicked(int)), tree, SLOT(resizeColumnToContents(int)));
        QObject::connect(tree->header(), &QHeaderView::sectionHandleDoubleClicked, tree,
                         [this, tree](int column) { fitToContents(tree, column); });
    }
    // Widens (or narrows) a column to the widest of its texts, measuring every one of them.
    void fitToContents(QTreeWidget *tree, int column)
    {
        m_measuring = true;
        tree->resizeColumnToContents(column);
        m_measuring = false;
    }
    // The width a column of a flat tree needs to show every text whole (and its heading), as
    // fitToContents finds it, without laying out every text: a line of Latin-1 text is no wider
    // than its characters' advances added up, so those come from a table and only the widest
    // text, and texts that may stand taller, are laid out by the style.
    int contentsWidth(QTreeWidget *tree, int column)
    {
        const QFont font = tree->font();
        const QFontMetrics metrics(font);
        if (m_advanceFont != font || m_advance.empty()) {
            m_advance.resize(256);
            for (int c = 0; c < 256; ++c) m_advance[static_cast<std::size_t>(c)] = metrics.horizontalAdvance(QChar(c));
            m_advanceFont = font;
        }
        const QAbstractItemModel *model = tree->model();
        int width = 0, widest = 0, widestRow = -1;
        m_measuring = true;
        for (int r = 0, rows = tree->topLevelItemCount(); r < rows; ++r) {
            const QString text = tree->topLevelItem(r)->text(column);
            if (text.isEmpty()) continue;
            if (mayStandTaller(text)) {
                width = std::max(width, tree->sizeHintForIndex(model->index(r, column)).width());
                continue;
            }
            int advance = 0;
            for (const QChar c : text) advance += m_advance[c.unicode()];
            if (advance > widest) {
                widest = advance;
                widestRow = r;
            }
        }
        if (widestRow >= 0) {
            // The style's margins around a text, from the layout of the widest one.
            const QModelIndex index = model->index(widestRow, column);
            const int laidOut = tree->sizeHintForIndex(index).width();
            width = std::max(width, laidOut - metrics.horizontalAdvance(index.data().toString()) + widest);
        }
        m_measuring = false;
        if (column == 0 && tree->rootIsDecorated()) width += tree->indentation();
        return std::max(width, tree->header()->isHidden() ? 0 : tree->header()->sectionSizeHint(column));
    }
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        const QString text = index.data(Qt::DisplayRole).toString();
        if (m_measuring || text.isEmpty() || mayStandTaller(text)) return QStyledItemDelegate::sizeHint(option, index);
        if (m_lineHeight < 0 || option.font != m_font) {
            m_font = option.font;
            m_lineHeight = QStyledItemDelegate::sizeHint(option, index).height();
        }
        return QSize(0, m_lineHeight);
    }

private:
    bool m_measuring = false;
    mutable QFont m_font;
    mutable int m_lineHeight = -1;
    QFont m_advanceFont;
    std::vector<int> m_advance;  // Latin-1 characters' advances in m_advanceFont
};

void setHeaders(QTreeWidget *tree, const Column *cols, int n, int marked)
{
    QStringList headers;
    for (int i = 0; i < n; ++i) headers << QString::fromLatin1(cols[i].header) + (i == marked ? QStringLiteral("*") : QString());
    tree->setHeaderLabels(headers);
}

QAction *addEntry(QTreeWidget *tree, const char *label, void (*handler)(), const QKeySequence &shortcut, bool separator)
{
    if (separator) {
        auto *sep = new QAction(tree);
        sep->setSeparator(true);
        tree->addAction(sep);
    }
    auto *a = new QAction(QString::fromLatin1(label), tree);
    a->setShortcut(shortcut);
    a->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    a->setEnabled(false);
    QObject::connect(a, &QAction::triggered, [handler] { handler(); });
    tree->addAction(a);
    return a;
}

// A column keeps its width unless its entries (a date with its time) need more; free texts
// such as notes stop at 250 pixels and scroll sideways instead.
void fitColumns(QTreeWidget *tree, const Column *cols, int n)
{
    auto *delegate = dynamic_cast<RowDelegate *>(tree->itemDelegate());
    for (int i = 0; i < n; ++i) {
        int width = 0;
        if (delegate) {
            width = delegate->contentsWidth(tree, i);
        } else {
            tree->resizeColumnToContents(i);
            width = tree->columnWidth(i);
        }
        tree->setColumnWidth(i, std::clamp(width, cols[i].width, std::max(cols[i].width, 250)));
    }
}

void buildGroupTree(QTreeWidget *tree)
{
    tree->setToolTip(QStringLiteral("Right Click for Group Menu"));
    tree->setColumnCount(10);
    setHeaders(tree, kGroupColumns, 10, -1);
    for (int i = 0; i < 10; ++i) tree->setColumnWidth(i, kGroupColumns[i].width);
    tree->header()->setStyleSheet(QStringLiteral("QHeaderView::section { color: #ffffff; background-color: #404040; }"));
    tree->header()->setSectionsClickable(true);
    tree->setItemDelegate(new RowDelegate(tree));
    tree->setRootIsDecorated(false);
    tree->setContextMenuPolicy(Qt::ActionsContextMenu);
    gGroupProperties = addEntry(tree, "Properties", cbGroupContextMenu_Properties, QKeySequence(QStringLiteral("Ctrl+P")), false);
    gGroupRename = addEntry(tree, "Rename", cbGroupContextMenu_Rename, QKeySequence(QStringLiteral("Ctrl+R")), true);
    gGroupDelete = addEntry(tree, "Delete", cbGroupContextMenu_Delete, QKeySequence(QStringLiteral("Ctrl+D")), true);
    QObject::connect(tree->header(), &QHeaderView::sectionClicked, [](int column) { SURVEYVIEW_HeaderClicked(column); });
    QObject::connect(tree, &QTreeWidget::currentItemChanged, [](QTreeWidgetItem *now, QTreeWidgetItem *) {
        if (!now || !ghMainPanel || ghMainPanel->recordTree->signalsBlocked()) return;
        const int position = now->data(0, kRoleValue).toInt();
        SURVEYVIEW_MPointList_Populate(SURVEY_Get(), SURVEYVIEW_SELECT_CURRENT, position);
        if (gHooks.gridRefresh) gHooks.gridRefresh();
        SURVEYVIEW_UpdateLogToGroupLabel();
        if (gHooks.loggedAScanClear) gHooks.loggedAScanClear();
    });
}

void buildPointTree(QTreeWidget *tree)
{
    tree->setToolTip(QStringLiteral("Right Click for Points Menu\nDouble Click to view the A-Scan"));
    tree->setColumnCount(8);
    setHeaders(tree, kPointColumns, 8, -1);
    for (int i = 0; i < 8; ++i) tree->setColumnWidth(i, kPointColumns[i].width);
    tree->header()->setStyleSheet(QStringLiteral("QHeaderView::section { color: #ffffff; background-color: #404040; }"));
    tree->setItemDelegate(new RowDelegate(tree));
    tree->setContextMenuPolicy(Qt::ActionsContextMenu);
    gPointView = addEntry(tree, "View A-Scan", cbMPointContextMenu_View, QKeySequence(), true);
    gPointProperties = addEntry(tree, "Properties", cbMPointContextMenu_Properties, QKeySequence(QStringLiteral("Ctrl+E")), false);
    gPointRename = addEntry(tree, "Rename", cbMPointContextMenu_Rename, QKeySequence(QStringLiteral("Ctrl+R")), false);
    gPointDelete = addEntry(tree, "Delete Point", cbMPointContextMenu_Delete, QKeySequence(QStringLiteral("Ctrl+D")), true);
    QObject::connect(tree, &QTreeWidget::itemDoubleClicked, [](QTreeWidgetItem *, int) { cbMPointContextMenu_View(); });
}

void dimGroupEntries(bool dim)
{
    for (QAction *a : {gGroupProperties, gGroupRename, gGroupDelete})
        if (a) a->setEnabled(!dim);
    // Editing a record needs its dialog.
    if (gGroupProperties && !gHooks.editGroup) gGroupProperties->setEnabled(false);
}

void dimPointEntries(bool dim)
{
    for (QAction *a : {gPointView, gPointProperties, gPointRename, gPointDelete})
        if (a) a->setEnabled(!dim);
    if (gPointProperties && !gHooks.editMPoint) gPointProperties->setEnabled(false);
}

void cbSURVEYVIEW_Update();

// While a transfer runs the survey is the insert thread's: requests wait in the queue, looked at
// again shortly, until its end (which asks for a refresh of its own).
bool waitForTransfer()
{
    if (!SURVEYINSERT_GetIsTransferRunning()) return false;
    if (!gRetryPosted && gQueueContext) {
        gRetryPosted = true;
        QTimer::singleShot(50, gQueueContext.get(), [] {
            gRetryPosted = false;
            while (gQueue && !gQueue->empty() && !SURVEYINSERT_GetIsTransferRunning()) cbSURVEYVIEW_Update();
            if (gQueue && !gQueue->empty()) waitForTransfer();
        });
    }
    return true;
}

void cbSURVEYVIEW_Update()
{
    if (waitForTransfer()) return;
    int kind = 0;
    if (!gQueue || !gQueue->tryRead(kind)) return;
    struct Plan {
        const char *name;
        int groupMode, pointMode, bscanMode, page;
    };
    static const Plan plans[5] = {
        {"", 0, 0, 0, 0},
        {"SURVEYVIEW_MSG_UPDATE_ALL", SURVEYVIEW_SELECT_LAST, SURVEYVIEW_SELECT_LAST, SURVEYVIEW_SELECT_LAST, 0},
        {"SURVEYVIEW_MSG_UPDATE_SELECT_CURRENT_GROUP", SURVEYVIEW_SELECT_CURRENT, SURVEYVIEW_SELECT_CURRENT, SURVEYVIEW_SELECT_CURRENT, 0},
        {"SURVEYVIEW_MSG_UPDATE_SELECT_NEW_GROUP", SURVEYVIEW_SELECT_LAST, SURVEYVIEW_SELECT_LAST, SURVEYVIEW_SELECT_CURRENT, 0},
        {"SURVEYVIEW_MSG_UPDATE_SELECT_NEW_BSCAN", SURVEYVIEW_SELECT_CURRENT, SURVEYVIEW_SELECT_CURRENT, SURVEYVIEW_SELECT_LAST, 2},
    };
    if (kind < 1 || kind > 4) return;
    const Plan &p = plans[kind];
    platform::PLATFORM_DebugPrintf("cbSURVEYVIEW_Update::%s\r\n", p.name);
    SURVEYVIEW_RefreshGroupAndMPointViews(p.groupMode, p.pointMode);
    if (gHooks.bscanListPopulate) gHooks.bscanListPopulate(SURVEY_Get(), p.bscanMode);
    MAINPANEL_SetVisibleMeasurementTab(p.page);
    if (kind == SURVEYVIEW_MSG_UPDATE_SELECT_NEW_GROUP && gHooks.loggedAScanClear) gHooks.loggedAScanClear();
}

// The record and point positions of the selected rows, when the trees still show the survey as
// it is. -1 for a row that cannot be read.
bool selectedPositions(int &record, int &point, bool needPoint)
{
    record = point = -1;
    if (!groupTree() || !SURVEY_Get()) return false;
    // A point is found through both trees: the record row gives its record.
    const std::uint64_t now = SURVEY_GetRecordsRevision();
    if (gRecordRowsRevision != now || (needPoint && gPointRowsRevision != now)) {
        // The records changed since these rows were built (a refresh still queued or dropped):
        // show them as they are and let the user choose again rather than act on whatever now
        // sits at that position. Changes to the B-scans or the survey details do not count.
        SURVEYVIEW_RefreshGroupAndMPointViews(SURVEYVIEW_SELECT_CURRENT, SURVEYVIEW_SELECT_CURRENT);
        return false;
    }
    QTreeWidgetItem *g = groupTree()->currentItem();
    if (!g) return false;
    record = g->data(0, kRoleValue).toInt();
    if (!needPoint) return true;
    QTreeWidgetItem *p = pointTree() ? pointTree()->currentItem() : nullptr;
    if (!p) return false;
    point = p->data(0, kRoleValue).toInt();
    return true;
}

std::string prompt(const char *title, const std::string &current)
{
    std::string response = current;
    char message[128];
    std::snprintf(message, sizeof message, "Rename %s", current.c_str());
    if (platform::PromptPopup(title, message, response, 64) != 0) return std::string("\x01");
    return response;
}

} // namespace

void SURVEYVIEW_SetHooks(const SurveyViewHooks &hooks)
{
    gHooks = hooks;
    const bool haveRecords = groupTree() && groupTree()->topLevelItemCount() > 0;
    if (gGroupProperties) gGroupProperties->setEnabled(haveRecords && gHooks.editGroup);
    const bool havePoints = pointTree() && pointTree()->topLevelItemCount() > 0;
    if (gPointProperties) gPointProperties->setEnabled(havePoints && gHooks.editMPoint);
}

unsigned SURVEYVIEW_ReadingColour(double t, double min, double ref)
{
    if (min > 0 && t < min) return 0xFF6666;
    if (ref > 0 && t > ref) return 0xCCCCFF;
    if (min > 0 && ref > 0 && t >= min && t <= ref) return 0xCCFF99;
    return 0xFFFFFF;
}

int SURVEYVIEW_Init()
{
    gSortName = gSortPoints = gSortDate = 0;
    if (QTreeWidget *t = groupTree()) buildGroupTree(t);
    if (QTreeWidget *t = pointTree()) buildPointTree(t);
    SURVEYBSCANVIEW_CreateBScanListTreeView();
    SURVEYVIEW_GridView_Reset();
    gQueueContext = std::make_unique<QObject>();
    gQueue = std::make_unique<platform::TSQ<int>>(2, platform::TSQBehaviour::Fixed);
    gQueue->installCallback(gQueueContext.get(), cbSURVEYVIEW_Update);
    return TSR_ERR_NONE;
}

int SURVEYVIEW_Discard()
{
    platform::PLATFORM_DebugPrintf("SURVEYVIEW_Discard\r\n");
    if (gQueue) gQueue->uninstallCallback();
    gQueue.reset();
    gQueueContext.reset();  // takes a pending retry with it
    gRetryPosted = false;
    return TSR_ERR_NONE;
}

int SURVEYVIEW_Resize()
{
    SURVEYVIEW_GridView_Layout();
    return TSR_ERR_NONE;
}

int SURVEYVIEW_WriteMessage(int kind)
{
    if (!gQueue) {
        platform::PLATFORM_DebugPrintf("SURVEYVIEW_WriteMessage No Queue\r\n");
        return TSR_ERR_QUEUE_FULL;
    }
    if (!gQueue->write(kind)) {
        platform::PLATFORM_DebugPrintf("SURVEYVIEW_WriteMessage Queue Full\r\n");
        return TSR_ERR_QUEUE_FULL;
    }
    return TSR_ERR_NONE;
}

int SURVEYVIEW_GroupList_Populate(Survey *survey, int mode, int *selected)
{
    QTreeWidget *tree = groupTree();
    if (!survey || !tree) return TSR_ERR_INVALID_OBJECT;
    const int previous = activeRow(tree);
    const QSignalBlocker block(tree);
    tree->clear();
    // Taken before the records are read: a change while they are read leaves the rows stale.
    gRecordRowsRevision = SURVEY_GetRecordsRevision();
    const int n = static_cast<int>(survey->groups.size());
    if (ghMainPanel)
        ghMainPanel->treeHeading->setText(QStringLiteral("Survey Records (%1 %2)").arg(n).arg(n == 1 ? "Record" : "Records"));
    if (n == 0) {
        dimGroupEntries(true);
        return 1;
    }
    dimGroupEntries(false);
    QList<QTreeWidgetItem *> items;
    items.reserve(n);
    bool tall = false;
    for (int p = 1; p <= n; ++p) {
        const SurveyGroup &g = survey->groups[static_cast<std::size_t>(p - 1)];
        QStringList texts{
            QString::number(p),
            local(g.name),
            QString::number(g.mpoints ? g.mpoints->size() : 0),
            QString::fromLatin1(TEXT_Get(apcTEXT_RecordType, g.recordType)),
            QString::fromStdString(platform::CALTIME_Format(g.createTime, "%d-%b-%y %H:%M")),
            local(g.comments),
            QString::fromLatin1(TEXT_LockedState(g.protect)),
            QString::fromLatin1(TEXT_Get(apcTEXT_GaugeTypeName, g.gaugeInfo.gaugeType)),
            QString::number(g.gaugeInfo.serialNumber),
            local(g.title),
        };
        tall = tall || mayStandTaller(texts[1]) || mayStandTaller(texts[5]) || mayStandTaller(texts[9]);
        auto *item = new Row(texts, 0xFFFFFF);
        item->setData(0, kRoleValue, p);
        items.push_back(item);
    }
    tree->setUniformRowHeights(!tall);
    tree->addTopLevelItems(items);
    fitColumns(tree, kGroupColumns, 10);
    const int row = selectRow(tree, mode, previous);
    if (selected) *selected = row + 1;
    return TSR_ERR_NONE;
}

int SURVEYVIEW_MPointList_Populate(Survey *survey, int mode, int recordIndex)
{
    QTreeWidget *tree = pointTree();
    if (!survey || !tree) return TSR_ERR_INVALID_OBJECT;
    const int previous = activeRow(tree);
    tree->setUpdatesEnabled(false);
    tree->clear();
    gPointRowsRevision = SURVEY_GetRecordsRevision();
    auto caption = [](int m) {
        if (ghMainPanel) ghMainPanel->surveyTabs->setTabText(0, QStringLiteral("Measurements (%1)").arg(m));
    };
    SurveyGroup g{};
    if (survey->groups.empty() || SURVEY_GetGroupByIndex(&g, recordIndex) != TSR_ERR_NONE || !g.mpoints) {
        caption(0);
        dimPointEntries(true);
        tree->setUpdatesEnabled(true);
        return 1;
    }
    const int m = static_cast<int>(g.mpoints->size());
    caption(m);
    if (m == 0) {
        dimPointEntries(true);
        tree->setUpdatesEnabled(true);
        return 1;
    }
    dimPointEntries(false);
    QList<QTreeWidgetItem *> top;
    top.reserve(m);
    // The points of a record mostly share their limits: each distinct limit is formatted once.
    struct Limit {
        double value = -1.0;
        std::int32_t units = -1;
        QString text;
    } limits[2];
    auto limitText = [](Limit &l, double value, std::int32_t units) -> const QString & {
        if (value != l.value || units != l.units) {
            l = {value, units, local(CONVERT_RefMinRealToString(value, units))};
        }
        return l.text;
    };
    bool tall = false;
    int c = 0;
    QTreeWidgetItem *lastTop = nullptr;
    bool previousNormal = false;
    for (int q = 1; q <= m; ++q) {
        const SurveyMPoint &p = (*g.mpoints)[static_cast<std::size_t>(q - 1)];
        platform::PLATFORM_DebugPrintf("SURVEYVIEW_MPointList_Populate (%s)\r\n", p.name);
        QString label;
        bool child = false;
        if (p.mpointType == 1) {
            // A radial repeat hangs under the Normal point it belongs to.
            const char letter = static_cast<char>('a' + p.radialIndex - 1);
            child = lastTop && (previousNormal || lastTop->childCount() > 0);
            label = QStringLiteral("%1%2").arg(c).arg(QChar::fromLatin1(letter));
            previousNormal = false;
        } else {
            ++c;
            label = QString::number(c);
            previousNormal = true;
        }
        ThicknessValueObj t;
        CONVERT_MeasurementToThicknessValueObj(&p.measurement, &t);
        // White; a Valid reading takes the colour of where it stands against its limits.
        const unsigned text =
            p.valueType == 1 ? SURVEYVIEW_ReadingColour(t.dThk, p.measurement.minThickness, p.measurement.refThickness) : 0xFFFFFF;
        QStringList texts{
            label,
            local(p.name),
            p.valueType == 1 ? local(t.acText) : QString::fromLatin1(TEXT_Get(apcTEXT_ValueTypeShort, p.valueType)),
            p.measurement.timeStamp == 0 ? QStringLiteral("--:--")
                                         : QString::fromStdString(platform::CALTIME_Format(p.measurement.timeStamp, "%H:%M")),
            QString::fromLatin1(TEXT_Get(apcTEXT_MeasureModeShort, p.measurement.mode)),
            limitText(limits[0], p.measurement.refThickness, p.measurement.units),
            limitText(limits[1], p.measurement.minThickness, p.measurement.units),
            local(p.notes),
        };
        tall = tall || mayStandTaller(texts[1]) || mayStandTaller(texts[7]);
        auto *item = new Row(texts, text);
        item->setData(0, kRoleValue, q);
        if (child) {
            lastTop->addChild(item);
        } else {
            top.push_back(item);
            lastTop = item;
        }
    }
    tree->setUniformRowHeights(!tall);
    tree->addTopLevelItems(top);
    tree->expandAll();
    tree->setUpdatesEnabled(true);
    selectRow(tree, mode, previous);
    return TSR_ERR_NONE;
}

int SURVEYVIEW_RefreshGroupAndMPointViews(int groupMode, int pointMode)
{
    int selected = 0;
    SURVEYVIEW_GroupList_Populate(SURVEY_Get(), groupMode, &selected);
    SURVEYVIEW_MPointList_Populate(SURVEY_Get(), pointMode, selected);
    if (gHooks.gridRefresh) gHooks.gridRefresh();
    SURVEYVIEW_UpdateLogToGroupLabel();
    return TSR_ERR_NONE;
}

void SURVEYVIEW_UpdateLogToGroupLabel()
{
    SurveyGroup g{};
    if (SURVEYVIEW_GroupList_GetSelected(&g, nullptr) == TSR_ERR_NONE)
        MAINPANEL_SetLogToLabel(g.name);
    else
        MAINPANEL_SetLogToLabel("");
}

int SURVEYVIEW_GroupList_GetSelected(SurveyGroup *out, int *index)
{
    QTreeWidget *tree = groupTree();
    int row = 0;
    if (tree && tree->currentItem()) row = tree->indexOfTopLevelItem(tree->currentItem());
    if (row < 0) row = 0;
    if (index) *index = row + 1;
    return SURVEY_GetGroupByIndex(out, row + 1);
}

void SURVEYVIEW_HeaderClicked(int column)
{
    int order;
    int *toggle = nullptr;
    switch (column) {
    case 1:
        toggle = &gSortName;
        order = *toggle ? SURVEY_SORT_NAME_DESC : SURVEY_SORT_NAME_ASC;
        break;
    case 2:
        toggle = &gSortPoints;
        order = *toggle ? SURVEY_SORT_MPOINT_COUNT_DESC : SURVEY_SORT_MPOINT_COUNT_ASC;
        break;
    case 3:
        order = SURVEY_SORT_RECORD_TYPE;
        break;
    case 4:
        toggle = &gSortDate;
        order = *toggle ? SURVEY_SORT_DATE_NEWEST_FIRST : SURVEY_SORT_DATE_OLDEST_FIRST;
        break;
    default:
        return;
    }
    const int status = SURVEY_SortByGroup(order);
    if (toggle) *toggle = !*toggle;
    if (status >= 0) {
        if (groupTree()) setHeaders(groupTree(), kGroupColumns, 10, column);
        SURVEYVIEW_RefreshGroupAndMPointViews(SURVEYVIEW_SELECT_CURRENT, SURVEYVIEW_SELECT_CURRENT);
    }
}

void cbGroupContextMenu_Properties()
{
    int record, point;
    SurveyGroup g{};
    if (!gHooks.editGroup || !selectedPositions(record, point, false) || SURVEY_GetGroupByIndex(&g, record) != 0) return;
    if (gHooks.editGroup(g) == 0) {
        SURVEY_ReplaceGroupByIndex(&g, record);
        SURVEYVIEW_RefreshGroupAndMPointViews(SURVEYVIEW_SELECT_CURRENT, SURVEYVIEW_SELECT_CURRENT);
    }
}

void cbGroupContextMenu_Rename()
{
    int record, point;
    SurveyGroup g{};
    if (!selectedPositions(record, point, false) || SURVEY_GetGroupByIndex(&g, record) != 0) return;
    const std::string name = prompt("Rename Record", g.name);
    if (name == "\x01") return;
    platform::copyText(g.name, name.c_str());
    SURVEY_ReplaceGroupByIndex(&g, record);
    SURVEYVIEW_RefreshGroupAndMPointViews(SURVEYVIEW_SELECT_CURRENT, SURVEYVIEW_SELECT_CURRENT);
}

void cbGroupContextMenu_Delete()
{
    int record, point;
    SurveyGroup g{};
    if (!selectedPositions(record, point, false) || SURVEY_GetGroupByIndex(&g, record) != 0) return;
    char text[160];
    if (g.protect == GROUP_PROTECTED) {
        std::snprintf(text, sizeof text, "Record '%s' is Protected\rUnable to Delete", g.name);
        platform::MessagePopup("Delete Record", text);
        return;
    }
    std::snprintf(text, sizeof text, "Confirm delete of Record '%s'", g.name);
    if (platform::GenericMessagePopup("Delete Record", text, {"Delete", "Cancel"}, 1, 2) != 1) return;
    SURVEY_DeleteGroupByIndex(record);
    SURVEYVIEW_RefreshGroupAndMPointViews(SURVEYVIEW_SELECT_FIRST, SURVEYVIEW_SELECT_FIRST);
}

void cbMPointContextMenu_View()
{
    int record, point;
    SurveyMPoint p{};
    if (!selectedPositions(record, point, true) || SURVEY_GetGroupMPointByIndex(&p, record, point) != 0) return;
    if (MEASUREMENT_SampleCount(p.measurement) == 0) {
        if (gHooks.loggedAScanClear) gHooks.loggedAScanClear();
    } else if (gHooks.loggedAScanShow) {
        gHooks.loggedAScanShow(p);
    }
}

void cbMPointContextMenu_Properties()
{
    int record, point;
    SurveyGroup g{};
    SurveyMPoint p{};
    if (!gHooks.editMPoint || !selectedPositions(record, point, true) || SURVEY_GetGroupByIndex(&g, record) != 0 ||
        SURVEY_GetGroupMPointByIndex(&p, record, point) != 0)
        return;
    const int readOnly = g.protect == GROUP_PROTECTED;
    if (gHooks.editMPoint(p, readOnly) == 0 && !readOnly) {
        SURVEY_ReplaceGroupMPointByIndex(&p, record, point);
        SURVEYVIEW_RefreshGroupAndMPointViews(SURVEYVIEW_SELECT_CURRENT, SURVEYVIEW_SELECT_CURRENT);
    }
}

// The selected point and its record, when the record may be changed; a Protected record gets
// the refusal under `title` ("Unable to Rename", "Unable to Delete") and false.
static bool changeablePoint(const char *title, const char *refusal, int &record, int &point, SurveyMPoint &p)
{
    SurveyGroup g{};
    if (!selectedPositions(record, point, true) || SURVEY_GetGroupByIndex(&g, record) != 0 ||
        SURVEY_GetGroupMPointByIndex(&p, record, point) != 0)
        return false;
    if (g.protect != GROUP_PROTECTED) return true;
    char text[160];
    std::snprintf(text, sizeof text, "Record '%s' is Protected\r%s", g.name, refusal);
    platform::MessagePopup(title, text);
    return false;
}

void cbMPointContextMenu_Rename()
{
    int record, point;
    SurveyMPoint p{};
    if (!changeablePoint("Rename Measurement Point", "Unable to Rename", record, point, p)) return;
    const std::string name = prompt("Rename Measurement Point", p.name);
    if (name == "\x01" || name.empty()) return;
    platform::copyText(p.name, name.c_str());
    SURVEY_ReplaceGroupMPointByIndex(&p, record, point);
    SURVEYVIEW_RefreshGroupAndMPointViews(SURVEYVIEW_SELECT_CURRENT, SURVEYVIEW_SELECT_CURRENT);
}

void cbMPointContextMenu_Delete()
{
    int record, point;
    SurveyMPoint p{};
    if (!changeablePoint("Delete Measurement Point", "Unable to Delete", record, point, p)) return;
    char text[160];
    std::snprintf(text, sizeof text, "Confirm delete of Point '%s'", p.name);
    if (platform::GenericMessagePopup("Delete Measurement Point", text, {"Delete", "Cancel"}, 1, 2) != 1) return;
    SURVEY_DeleteGroupMPointByIndex(record, point);
    SURVEYVIEW_RefreshGroupAndMPointViews(SURVEYVIEW_SELECT_CURRENT, SURVEYVIEW_SELECT_CURRENT);
}
