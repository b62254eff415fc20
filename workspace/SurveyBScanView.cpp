#include "workspace/SurveyBScanView.h"
#include "panels/ColumnFit.h"

#include "data/AppLog.h"
#include "data/TsrError.h"
#include "mainwindow/BScanGraph.h"
#include "mainwindow/MainPanel.h"
#include "panels/MainPanelUI.h"
#include "platform/ByteIO.h"
#include "platform/CalTime.h"
#include "platform/Popups.h"
#include "workspace/BScanDialogs.h"
#include "workspace/SurveyView.h"

#include <QAction>
#include <QHeaderView>
#include <QTabWidget>
#include <QTreeWidget>

#include <cstdio>
#include <cstring>

namespace {

constexpr int kRoleValue = Qt::UserRole;

struct Column {
    const char *header;
    int width;
};
constexpr Column kColumns[5] = {{"No.", 60}, {"Name", 130}, {"Date", 100}, {"Points", 40}, {"Notes", 90}};

QAction *gEntries[6] = {};
int (*gExport)(const SurveyBScan *) = nullptr;
// The B-scans revision the rows were built from: a command on a row built from older B-scans
// would act on whatever now sits at that position.
std::uint64_t gRowsRevision = 0;

QTreeWidget *tree() { return ghMainPanel ? ghMainPanel->bscanTree : nullptr; }

QString field(const char *f, std::size_t n) { return QString::fromLocal8Bit(f, static_cast<qsizetype>(strnlen(f, n))); }

void dimEntries(bool dim)
{
    for (QAction *a : gEntries)
        if (a) a->setEnabled(!dim);
}

QAction *addEntry(QTreeWidget *t, const char *label, void (*handler)(), const char *shortcut, bool separator)
{
    if (separator) {
        auto *sep = new QAction(t);
        sep->setSeparator(true);
        t->addAction(sep);
    }
    auto *a = new QAction(QString::fromLatin1(label), t);
    if (shortcut) a->setShortcut(QKeySequence(QString::fromLatin1(shortcut)));
    a->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    a->setEnabled(false);
    QObject::connect(a, &QAction::triggered, [handler] { handler(); });
    t->addAction(a);
    return a;
}

// The selected row's B-scan and its position, when the list still shows the survey as it is.
bool selected(SurveyBScan &b, int &position)
{
    QTreeWidget *t = tree();
    if (!t || !SURVEY_Get()) return false;
    // Only a change to the B-scans makes these rows stale; edits of records do not.
    if (gRowsRevision != SURVEY_GetBScansRevision()) {
        SURVEYBSCANVIEW_PopulateBScanList(SURVEY_Get(), SURVEYVIEW_SELECT_CURRENT);
        return false;
    }
    if (!t->currentItem()) return false;
    position = t->currentItem()->data(0, kRoleValue).toInt();
    return position > 0 && SURVEY_GetBScanByIndex(&b, position) == TSR_ERR_NONE;
}

void storeAndRefill(const SurveyBScan &b, int position)
{
    SURVEY_ReplaceBScanByIndex(&b, position);
    SURVEYBSCANVIEW_PopulateBScanList(SURVEY_Get(), SURVEYVIEW_SELECT_CURRENT);
}

} // namespace

void SURVEYBSCANVIEW_SetExportHook(int (*exportToCsv)(const SurveyBScan *)) { gExport = exportToCsv; }

void SURVEYBSCANVIEW_CreateBScanListTreeView()
{
    QTreeWidget *t = tree();
    if (!t) return;
    for (QAction *a : t->actions()) {
        t->removeAction(a);
        delete a;
    }
    t->setToolTip(QStringLiteral("Right Click for Menu\nDouble Click to view the B-Scan"));
    t->setColumnCount(5);
    QStringList headers;
    for (const Column &c : kColumns) headers << QString::fromLatin1(c.header);
    t->setHeaderLabels(headers);
    for (int i = 0; i < 5; ++i) t->setColumnWidth(i, kColumns[i].width);
    std::vector<int> widths;
    for (const Column &c : kColumns) widths.push_back(c.width);
    COLUMNFIT_Keep(t, widths);
    t->header()->setStyleSheet(QStringLiteral("QHeaderView::section { color: #ffffff; background-color: #404040; }"));
    t->setRootIsDecorated(false);
    t->setContextMenuPolicy(Qt::ActionsContextMenu);
    gEntries[0] = addEntry(t, "View B-Scan", cbBScanContextMenu_View, nullptr, true);
    gEntries[1] = addEntry(t, "Notes", cbBScanContextMenu_Notes, "Ctrl+N", true);
    gEntries[2] = addEntry(t, "Rename", cbBScanContextMenu_Rename, "Ctrl+R", false);
    gEntries[3] = addEntry(t, "Properties", cbBScanContextMenu_Properties, "Ctrl+P", false);
    gEntries[4] = addEntry(t, "Delete B-Scan", cbBScanContextMenu_Delete, "Ctrl+D", true);
    gEntries[5] = addEntry(t, "Export to CSV", cbBScanContextMenu_Export, nullptr, true);
    QObject::disconnect(t, &QTreeWidget::itemDoubleClicked, nullptr, nullptr);
    QObject::connect(t, &QTreeWidget::itemDoubleClicked, [](QTreeWidgetItem *, int) { cbBScanContextMenu_View(); });
}

int SURVEYBSCANVIEW_PopulateBScanList(Survey *survey, int mode)
{
    QTreeWidget *t = tree();
    if (!survey || !t) return 1;
    int previous = t->currentItem() ? t->indexOfTopLevelItem(t->currentItem()) : 0;
    if (previous < 0) previous = 0;
    t->hide();
    t->clear();
    gRowsRevision = SURVEY_GetBScansRevision();
    const int n = static_cast<int>(survey->bscans.size());
    if (ghMainPanel) ghMainPanel->surveyTabs->setTabText(2, QStringLiteral("B-Scans (%1)").arg(n));
    if (n == 0) {
        dimEntries(true);
        t->show();
        return 1;
    }
    dimEntries(false);
    for (int p = 1; p <= n; ++p) {
        const SurveyBScan &b = survey->bscans[static_cast<std::size_t>(p - 1)];
        auto *item = new QTreeWidgetItem(t);
        item->setData(0, kRoleValue, p);
        item->setText(0, QString::number(p));
        item->setText(1, field(b.name, sizeof b.name));
        item->setText(2, QString::fromStdString(platform::CALTIME_Format(b.createTime, "%d-%b-%y %H:%M")));
        item->setText(3, QString::number(b.nPoints));
        item->setText(4, field(b.notes, sizeof b.notes));
        for (int c = 0; c < 5; ++c) {
            item->setForeground(c, QColor(0xFF, 0xFF, 0xFF));
            item->setBackground(c, QColor(0x10, 0x10, 0x10));
        }
    }
    int want = 0;
    if (mode == SURVEYVIEW_SELECT_CURRENT) want = previous;
    else if (mode != SURVEYVIEW_SELECT_FIRST) want = n - 1;
    if (want < 0 || want >= n) want = 0;
    t->setCurrentItem(t->topLevelItem(want));
    t->show();
    return 0;
}

void cbBScanContextMenu_View()
{
    SurveyBScan b{};
    int position = 0;
    if (selected(b, position)) BSCANGRAPH_UpdateGraph(&b);
}

void cbBScanContextMenu_Notes()
{
    SurveyBScan b{};
    int position = 0;
    if (selected(b, position) && BScanNotes_DisplayPanel(&b) == 0) storeAndRefill(b, position);
}

void cbBScanContextMenu_Rename()
{
    SurveyBScan b{};
    int position = 0;
    if (!selected(b, position)) return;
    std::string name(b.name, strnlen(b.name, sizeof b.name));
    const std::string message = "Rename " + name;
    if (platform::PromptPopup("Rename B-Scan", message, name, 64) != 0) return;
    platform::copyText(b.name, name.c_str());
    storeAndRefill(b, position);
}

void cbBScanContextMenu_Properties()
{
    SurveyBScan b{};
    int position = 0;
    if (selected(b, position) && BScanProperties_DisplayPanel(&b) == 0) storeAndRefill(b, position);
}

void cbBScanContextMenu_Delete()
{
    SurveyBScan b{};
    int position = 0;
    if (!selected(b, position)) return;
    const std::string text = "Confirm delete of B-Scan '" + std::string(b.name, strnlen(b.name, sizeof b.name)) + "'";
    if (platform::GenericMessagePopup("Delete B-Scan", text, {"Delete", "Cancel"}, 1, 2) != 1) return;
    SURVEY_DeleteBScanByIndex(position);
    SURVEYBSCANVIEW_PopulateBScanList(SURVEY_Get(), SURVEYVIEW_SELECT_FIRST);
}

void cbBScanContextMenu_Export()
{
    SurveyBScan b{};
    int position = 0;
    // The export tells the user itself what it could not write.
    if (selected(b, position) && gExport) {
        if (const int status = gExport(&b); status != 0) LogPrintf("B-scan export ended with status %d", status);
    }
}
