/*
 * Runs the template dialogs: a create panel whose settings `TemplateCreatePanel_BuildTemplate`
 * turns into a template with generated measurement points, an editor, and a list editor for the
 * items of a list-type user field, which closes itself after a period with no activity. Each
 * dialog keeps its state in a file-scope struct: `gUfl`, `gCreate` or `gEdit`. That state is set
 * when the dialog opens, and callbacks read it while the dialog runs. The editor works on a copy
 * of the header in `gEdit.work` and edits the caller's point and field lists in place.
 * `TEMPLATES_CreateNewTemplate` chains create, edit and save. A clock and a locale can be injected
 * for tests.
 */
#include "gaugefiles/Templates.h"

#include "data/AppLog.h"
#include "data/AppSettings.h"
#include "data/MaterialList.h"
#include "data/MyFileUtils.h"
#include "data/StringUtils.h"
#include "data/TemplateGrid.h"
#include "data/TextStrings.h"
#include "data/convert.h"
#include "link/PanelData.h"
#include "panels/TemplatesUI.h"
#include "platform/ByteIO.h"
#include "platform/CalTime.h"
#include "platform/Dialogs.h"
#include "platform/Popups.h"

#include <QApplication>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QTabWidget>
#include <QTableWidget>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

namespace {

// --- shared helpers ---------------------------------------------------------------------------

std::function<double()> gSecondsTimer;

double secondsNow()
{
    // A timer set through `TEMPLATES_SetSecondsTimer` replaces the steady clock. Only differences
    // between readings are used, as deadlines, so the clock's starting point does not matter.
    if (gSecondsTimer) return gSecondsTimer();
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

QWidget *mainWindow() { return QApplication::activeWindow(); }

QString latin(const char *text, std::size_t width)
{
    // Reads at most `width` bytes, so a fixed field filled to the end without a terminator is not
    // read past.
    return QString::fromLatin1(text, static_cast<int>(strnlen(text, width)));
}

// A text as a fixed-width field holds it: bounded, zero-filled, terminated.
template <std::size_t N> void setField(char (&field)[N], const QString &text)
{
    std::memset(field, 0, N);
    platform::copyText(field, text.toLatin1().constData());
}

QString cellText(const QTableWidget *table, int row, int column)
{
    const QTableWidgetItem *item = table->item(row, column);
    return item ? item->text() : QString();
}

// Refills reuse the cells' items: an edit's own item is still on the call stack when the table
// is refilled from its change notice.
void setCell(QTableWidget *table, int row, int column, const QString &text)
{
    if (QTableWidgetItem *item = table->item(row, column)) item->setText(text);
    else table->setItem(row, column, new QTableWidgetItem(text));
}

// Swaps list entries r and r - 1 (up) or r and r + 1 (down), rows from 1. False without a
// neighbour.
template <typename T> bool swapNeighbour(std::vector<T> &list, int r, bool up)
{
    // For example, r = 3 up swaps list indices 2 and 1. Row 1 up, or the last row down, has no
    // neighbour.
    const int count = static_cast<int>(list.size());
    if (up ? (r <= 1 || r > count) : (r < 1 || r >= count)) return false;
    const int other = up ? r - 1 : r + 1;
    std::swap(list[static_cast<std::size_t>(r - 1)], list[static_cast<std::size_t>(other - 1)]);
    return true;
}

// --- user-field list items --------------------------------------------------------------------

struct UserFieldListState {
    UserFieldListUI *panel = nullptr;
    std::vector<TemplateListItem> *items = nullptr;
    // An absolute time in `secondsNow()` seconds, pushed forward by every action; a tick event
    // after it closes the list dialog as Rejected.
    double deadline = 0;
    // Set only by the Close button or by closing the panel; it makes `UserFieldList_DisplayPanel`
    // return 0.
    bool ok = false;
    // Set after a cell edit; the next button commit is then ignored once and the flag cleared.
    bool ignoreNextButton = false;
};
UserFieldListState gUfl;

void UserFieldList_ResetTimeout() { gUfl.deadline = secondsNow() + USERFIELDLIST_TIMEOUT_S; }

void UserFieldList_SetupTable()
{
    QTableWidget *t = gUfl.panel->table;
    t->setColumnCount(1);
    t->setHorizontalHeaderLabels({QStringLiteral("Item")});
    t->setColumnWidth(0, 200);
}

void UserFieldList_FillTable()
{
    QTableWidget *t = gUfl.panel->table;
    // Signals are blocked so that refilling the cells does not raise edit events that would come
    // back into `cbUserFieldListEditTable`.
    const QSignalBlocker block(t);
    t->hide();
    t->setRowCount(static_cast<int>(gUfl.items->size()));
    for (std::size_t i = 0; i < gUfl.items->size(); ++i)
        setCell(t, static_cast<int>(i), 0, latin((*gUfl.items)[i].acText, TEMPLATE_LIST_ITEM_LEN));
    t->show();
}

void UserFieldList_NewItem()
{
    // At the limit the item is refused with a message, but the timeout is still pushed forward.
    if (static_cast<int>(gUfl.items->size()) >= TEMPLATE_MAX_LIST_ITEMS) {
        platform::MessagePopup("User Field List", "Maximum number of items in list reached.");
    } else {
        TemplateListItem item;
        platform::copyText(item.acText, "new");
        gUfl.items->push_back(item);
        UserFieldList_FillTable();
    }
    UserFieldList_ResetTimeout();
}

void UserFieldList_DeleteItem()
{
    // `activeRow` counts from 1 here. Outside 1 to size nothing is erased, though the table is
    // still refilled.
    const int row = gUfl.panel->activeRow();
    if (row >= 1 && row <= static_cast<int>(gUfl.items->size()))
        gUfl.items->erase(gUfl.items->begin() + (row - 1));
    UserFieldList_FillTable();
    UserFieldList_ResetTimeout();
}

int UserFieldList_MoveItem(int row, int up)
{
    // Returns 1 when there is no neighbour to swap with, and 0 after a move.
    if (!swapNeighbour(*gUfl.items, row, up != 0)) return 1;
    UserFieldList_FillTable();
    UserFieldList_ResetTimeout();
    return 0;
}

void cbUserFieldListEditTable()
{
    const int row = gUfl.panel->activeRow();
    if (row < 1 || row > static_cast<int>(gUfl.items->size())) return;
    TemplateListItem item;
    setField(item.acText, cellText(gUfl.panel->table, row - 1, 0));
    // The cell text is cut to the field width, reduced to letters and digits, and forced to end
    // within the field. A blank result becomes "new", so an item is never empty.
    STRING_RemoveNonAlphanumericChars(item.acText, TEMPLATE_LIST_ITEM_LEN);
    item.acText[TEMPLATE_LIST_ITEM_LEN - 1] = 0;
    if (!item.acText[0]) platform::copyText(item.acText, "new");
    (*gUfl.items)[static_cast<std::size_t>(row - 1)] = item;
    UserFieldList_FillTable();
    gUfl.ignoreNextButton = true;
    UserFieldList_ResetTimeout();
}

void cbUserFieldListEditControls(int control, int event)
{
    using UI = UserFieldListUI;
    UserFieldListUI &p = *gUfl.panel;
    if (event == UI::EVENT_TICK) {
        if (secondsNow() > gUfl.deadline) p.done(QDialog::Rejected);
        return;
    }
    if (control == UI::CTRL_TABLE) {
        if (event == UI::EVENT_NEW_ENTRY) UserFieldList_NewItem();
        else if (event == UI::EVENT_DELETE_ENTRY) UserFieldList_DeleteItem();
        else if (event == UI::EVENT_CELL_EDITED) cbUserFieldListEditTable();
        return;
    }
    if (event != UI::EVENT_COMMIT) return;
    if (gUfl.ignoreNextButton) {
        gUfl.ignoreNextButton = false;
        return;
    }
    switch (control) {
    case UI::CTRL_DELETE: UserFieldList_DeleteItem(); break;
    case UI::CTRL_NEW: UserFieldList_NewItem(); break;
    case UI::CTRL_UP:
    case UI::CTRL_DOWN: {
        const int r = p.activeRow();
        // A value below 1 means no row is active, so there is nothing to move.
        if (r < 1) break;
        const bool up = control == UI::CTRL_UP;
        // Only after a successful move does the active row follow the item to its new place.
        if (UserFieldList_MoveItem(r, up ? 1 : 0) == 0) p.setActiveRow(up ? r - 1 : r + 1);
        break;
    }
    case UI::CTRL_CLOSE:
        gUfl.ok = true;
        p.done(QDialog::Accepted);
        break;
    default:
        break;
    }
}

// --- create -----------------------------------------------------------------------------------

TemplateCreateSettings gCreate;

void TemplateCreatePanel_SetLayoutRadios(TemplateCreateUI &p, int layout)
{
    using UI = TemplateCreateUI;
    // Layout 1 is linear and 2 is grid; any other value ticks No Points. Exactly one radio ends up
    // set.
    p.setValue(UI::CTRL_LINEAR, layout == 1);
    p.setValue(UI::CTRL_GRID, layout == 2);
    p.setValue(UI::CTRL_NO_POINTS, layout != 1 && layout != 2);
}

void setDecimals(QWidget *w, int decimals)
{
    if (auto *s = qobject_cast<QDoubleSpinBox *>(w)) {
        const QSignalBlocker block(s);
        s->setDecimals(decimals);
    }
}

void TemplateCreatePanel_SetUnitsRadios(TemplateCreateUI &p, int units)
{
    using UI = TemplateCreateUI;
    // Units 1 is imperial, with 3 decimals on Min. and Ref.; anything else is metric, with 2.
    const bool imperial = units == 1;
    p.setValue(UI::CTRL_IMPERIAL, imperial);
    p.setValue(UI::CTRL_METRIC, !imperial);
    setDecimals(p.control(UI::CTRL_MINIMUM), imperial ? 3 : 2);
    setDecimals(p.control(UI::CTRL_REFERENCE), imperial ? 3 : 2);
}

void TemplateCreatePanel_DimByLayout(TemplateCreateUI &p, int layout)
{
    using UI = TemplateCreateUI;
    const bool linear = layout == 1, grid = layout == 2;
    for (int n : {UI::CTRL_LINEAR_COUNT, UI::CTRL_LINEAR_PREFIX}) p.setDimmed(n, !linear);
    // Controls that do not apply to the chosen layout are dimmed rather than hidden.
    for (int n : {UI::CTRL_ROWS, UI::CTRL_ROW_PREFIX, UI::CTRL_COLUMNS, UI::CTRL_COLUMN_PREFIX, UI::CTRL_PATTERN})
        p.setDimmed(n, !grid);
}

void setMaxLength(QWidget *w, int n)
{
    if (auto *e = qobject_cast<QLineEdit *>(w)) e->setMaxLength(n);
}

void setMaximum(QWidget *w, int n)
{
    if (auto *s = qobject_cast<QSpinBox *>(w)) s->setMaximum(n);
}

void TemplateCreatePanel_ShowSettings(TemplateCreateUI &p, const TemplateCreateSettings &s)
{
    using UI = TemplateCreateUI;
    p.setText(UI::CTRL_NAME, latin(s.acName, sizeof s.acName));
    // The text limits used here are 20 for the name, 64 for the description, 6 for each prefix and
    // 8 for the first cell.
    setMaxLength(p.control(UI::CTRL_NAME), 20);
    p.setText(UI::CTRL_DESCRIPTION, latin(s.acDescription, sizeof s.acDescription));
    setMaxLength(p.control(UI::CTRL_DESCRIPTION), 64);
    setMaximum(p.control(UI::CTRL_COLUMNS), TEMPLATECREATE_MAX_COLUMNS);
    setMaximum(p.control(UI::CTRL_ROWS), TEMPLATECREATE_MAX_ROWS);
    setMaximum(p.control(UI::CTRL_LINEAR_COUNT), TEMPLATECREATE_MAX_LINEAR);
    p.setValue(UI::CTRL_LINEAR_COUNT, s.lLinearCount);
    p.setValue(UI::CTRL_ROWS, s.lRows);
    p.setValue(UI::CTRL_COLUMNS, s.lColumns);
    TemplateCreatePanel_SetLayoutRadios(p, s.eLayout);
    TemplateCreatePanel_SetUnitsRadios(p, s.eUnits);
    p.setDoubleValue(UI::CTRL_REFERENCE, s.dReference);
    p.setDoubleValue(UI::CTRL_MINIMUM, s.dMinimum);
    p.setText(UI::CTRL_LINEAR_PREFIX, latin(s.acLinearPrefix, sizeof s.acLinearPrefix));
    p.setText(UI::CTRL_ROW_PREFIX, latin(s.acRowPrefix, sizeof s.acRowPrefix));
    p.setText(UI::CTRL_COLUMN_PREFIX, latin(s.acColumnPrefix, sizeof s.acColumnPrefix));
    p.setText(UI::CTRL_FIRST_CELL, latin(s.acFirstCell, sizeof s.acFirstCell));
    for (int n : {UI::CTRL_LINEAR_PREFIX, UI::CTRL_ROW_PREFIX, UI::CTRL_COLUMN_PREFIX}) setMaxLength(p.control(n), 6);
    setMaxLength(p.control(UI::CTRL_FIRST_CELL), 8);
    std::vector<std::pair<QString, int>> patterns;
    // Each pattern item carries its index, which is what the OK check stores as `eGridPattern`.
    for (int i = 0; i < GRID_TYPE_COUNT; ++i) patterns.emplace_back(QString::fromLatin1(apcTEXT_GridTypeLong[i]), i);
    p.setItems(UI::CTRL_PATTERN, patterns);
}

// Reads a text control through a filter of the field's width and writes the result back.
template <std::size_t N>
void filterControl(TemplateCreateUI &p, int control, char (&field)[N], int (*filter)(char *, unsigned))
{
    setField(field, p.text(control));
    // The filter runs with the field's width. Writing the result back shows the user the cleaned
    // text.
    filter(field, N);
    field[N - 1] = 0;
    p.setText(control, latin(field, N));
}

void cbTemplateCreateControls(TemplateCreateUI &p, int control)
{
    using UI = TemplateCreateUI;
    switch (control) {
    case UI::CTRL_NAME: {
        // An empty name is not checked here; the OK check refuses it.
        if (p.text(control).isEmpty()) break;
        char name[TEMPLATE_NAME_LEN];
        setField(name, p.text(control));
        STRING_RemoveNonFilenameChars(name, sizeof name);
        name[sizeof name - 1] = 0;
        // The existence check uses the cleaned name. When that file already exists the name is
        // blanked, so OK cannot proceed until another name is typed.
        const char *path = TEMPLATEFILE_GetFullFilenamePathAndExtension(name);
        if (path && path[0] && QFile::exists(QString::fromLocal8Bit(path))) {
            char text[160];
            std::snprintf(text, sizeof text, "The file (%s) already exists!\r\nPlease choose another name.", name);
            platform::MessagePopup("Create Template", text);
            p.setText(control, QString());
        } else {
            p.setText(control, latin(name, sizeof name));
        }
        break;
    }
    case UI::CTRL_DESCRIPTION: {
        char text[TEMPLATE_DESCRIPTION_LEN];
        filterControl(p, control, text, STRING_RemoveNonFilenameChars);
        break;
    }
    case UI::CTRL_LINEAR_PREFIX:
    case UI::CTRL_ROW_PREFIX:
    case UI::CTRL_COLUMN_PREFIX: {
        // Six characters plus the terminator, matching the limit of 6 set on the prefix controls.
        char text[7];
        filterControl(p, control, text, STRING_RemoveNonAlphanumericChars);
        break;
    }
    case UI::CTRL_FIRST_CELL: {
        const QByteArray cell = p.text(control).toLatin1();
        // A nonzero result means the reference is invalid; it is then replaced with A1.
        if (STRING_IsValidSpreadsheetCellRef(cell.constData()) != 0) {
            platform::MessagePopup("Error", "Invalid Spreadsheet Cell Reference\rMust be like A1, AZ999, BC2000.");
            p.setText(control, QStringLiteral("A1"));
        }
        break;
    }
    case UI::CTRL_ROWS:
    case UI::CTRL_COLUMNS: {
        const int rows = p.value(UI::CTRL_ROWS), columns = p.value(UI::CTRL_COLUMNS);
        // For example, with 10 columns, rows that make the product too large are set to
        // `TEMPLATE_MAX_MPOINTS`/10, rounded down. `max(…, 1)` avoids dividing by zero when the
        // other count is 0.
        if (rows * columns > TEMPLATE_MAX_MPOINTS) {
            char text[96];
            std::snprintf(text, sizeof text, "The Maximum number of measurements in a Template is %d", TEMPLATE_MAX_MPOINTS);
            platform::MessagePopup("Create Template", text);
            if (control == UI::CTRL_ROWS) p.setValue(UI::CTRL_ROWS, TEMPLATE_MAX_MPOINTS / std::max(columns, 1));
            else p.setValue(UI::CTRL_COLUMNS, TEMPLATE_MAX_MPOINTS / std::max(rows, 1));
        }
        break;
    }
    case UI::CTRL_NO_POINTS:
    case UI::CTRL_LINEAR:
    case UI::CTRL_GRID:
        if (p.value(control)) {
            // Relies on the ids running No Points, Linear, Grid in order, which gives layouts 0, 1
            // and 2 to match `SetLayoutRadios`.
            gCreate.eLayout = control - UI::CTRL_NO_POINTS;
            TemplateCreatePanel_SetLayoutRadios(p, gCreate.eLayout);
            TemplateCreatePanel_DimByLayout(p, gCreate.eLayout);
        } else {
            TemplateCreatePanel_SetLayoutRadios(p, gCreate.eLayout);  // one always stays ticked
        }
        break;
    case UI::CTRL_METRIC:
    case UI::CTRL_IMPERIAL:
        // Unticking a units radio keeps the current units; the radios are then set again from
        // `gCreate.eUnits`.
        if (p.value(control)) gCreate.eUnits = control == UI::CTRL_IMPERIAL ? 1 : 0;
        TemplateCreatePanel_SetUnitsRadios(p, gCreate.eUnits);
        break;
    case UI::CTRL_OK: {
        // The OK check: the controls become the settings; a blank name keeps the dialog open.
        setField(gCreate.acName, p.text(UI::CTRL_NAME));
        setField(gCreate.acDescription, p.text(UI::CTRL_DESCRIPTION));
        gCreate.lLinearCount = p.value(UI::CTRL_LINEAR_COUNT);
        gCreate.lRows = p.value(UI::CTRL_ROWS);
        gCreate.lColumns = p.value(UI::CTRL_COLUMNS);
        gCreate.dReference = p.doubleValue(UI::CTRL_REFERENCE);
        gCreate.dMinimum = p.doubleValue(UI::CTRL_MINIMUM);
        setField(gCreate.acLinearPrefix, p.text(UI::CTRL_LINEAR_PREFIX));
        setField(gCreate.acRowPrefix, p.text(UI::CTRL_ROW_PREFIX));
        setField(gCreate.acColumnPrefix, p.text(UI::CTRL_COLUMN_PREFIX));
        setField(gCreate.acFirstCell, p.text(UI::CTRL_FIRST_CELL));
        if (auto *ring = qobject_cast<QComboBox *>(p.control(UI::CTRL_PATTERN)))
            gCreate.eGridPattern = std::max(ring->currentIndex(), 0);
        // The other settings are already copied, so a blank name keeps them, and the dialog stays
        // open with the name field focused.
        if (!gCreate.acName[0]) {
            platform::MessagePopup("Error", "Template Name can not be blank.");
            p.control(UI::CTRL_NAME)->setFocus();
            break;
        }
        p.done(QDialog::Accepted);
        break;
    }
    case UI::CTRL_CANCEL:
        p.done(QDialog::Rejected);
        break;
    default:
        break;
    }
}

// --- editor -----------------------------------------------------------------------------------

constexpr double kInchMicrons = 25399.999618530273;

struct TemplateEditState {
    TemplateEditUI *panel = nullptr;
    // The point and field vectors of this object are edited directly by the table callbacks.
    TemplateData *caller = nullptr;  // owns the lists being edited
    // A copy of the caller's template with both lists cleared. The Details and Excel tabs write
    // here, and it goes back to the caller only on OK.
    TemplateData work;               // the header being edited
};
TemplateEditState gEdit;

bool editImperial() { return gEdit.work.eUnits != 0; }

void TemplateEditPanel_ShowDetails()
{
    TemplateEditUI &p = *gEdit.panel;
    const TemplateData &w = gEdit.work;
    const bool imperial = editImperial();
    // Blocking keeps the value setters from raising commits that would write the rounded display
    // back into `work`.
    const QSignalBlocker b1(p.units), b2(p.minimum), b3(p.reference), b4(p.velocity);
    p.name->setText(latin(w.acName, sizeof w.acName));
    p.units->setCurrentIndex(imperial ? 1 : 0);
    p.minimum->setDecimals(imperial ? 3 : 2);
    p.reference->setDecimals(imperial ? 3 : 2);
    p.minimum->setValue(w.dMinimum);
    p.reference->setValue(w.dReference);
    // Velocity shows 4 decimals in imperial units and 0 in metric.
    p.velocity->setDecimals(imperial ? 4 : 0);
    p.velocity->setValue(w.dVelocity);
    p.materialText->setText(latin(w.acMaterial, sizeof w.acMaterial));
    p.workbook->setText(latin(w.acExcelTemplate, sizeof w.acExcelTemplate));
    p.workbook->setMaxLength(64);
    p.excelText->setText(latin(w.acExcelText, sizeof w.acExcelText));
    p.excelText->setMaxLength(16);
    for (std::size_t i = 0; i < TEMPLATE_EXCEL_CELLREFS; ++i) {
        p.cellRefs[i]->setText(latin(w.acExcelCellRef[i], TEMPLATE_CELLREF_LEN));
        p.cellRefs[i]->setMaxLength(6);
    }
}

std::optional<QLocale> gUserLocale;  // tests only; otherwise the desktop's

QLocale userLocale() { return gUserLocale ? *gUserLocale : QLocale::system(); }

// A Ref. or Min. value as the table shows it: the desktop's decimal sign, the units' decimals.
// (The process runs with LC_NUMERIC "C"; that is for files and gauges, not for the user.)
QString thickness(double v)
{
    QLocale l = userLocale();
    l.setNumberOptions(QLocale::OmitGroupSeparator);
    // For example, 2.5 in metric on a desktop with a decimal comma shows as "2,50"; 0.1 in
    // imperial shows as "0.100".
    return l.toString(v, 'f', editImperial() ? 3 : 2);
}

// A typed Ref. or Min. as a number: written the desktop's way, or with a decimal point where that
// cannot be read as grouping. Thicknesses never need thousands separators, so none is read: "2,5"
// on a desktop that writes 2.5 is not a number rather than 25.
std::optional<double> typedThickness(const QString &text)
{
    const QString t = text.trimmed();
    QLocale user = userLocale();
    std::vector<QLocale> readers{user};
    // The C locale is tried second unless the user's group separator is '.'. On a desktop whose
    // separator is a space, "2.5" is then read through C as 2.5.
    if (user.groupSeparator() != QLatin1String(".")) readers.push_back(QLocale::c());
    for (QLocale &l : readers) {
        l.setNumberOptions(QLocale::RejectGroupSeparator);
        bool ok = false;
        const double v = l.toDouble(t, &ok);
        // Infinities and NaN are refused along with text that does not parse.
        if (ok && std::isfinite(v)) return v;
    }
    return std::nullopt;
}

void TemplateEditPanel_FillMPointTable()
{
    TemplateEditUI &p = *gEdit.panel;
    // `tables[0]` is the measurement-point page and `tables[1]` the user-field page.
    QTableWidget *t = p.tables[0];
    const std::vector<TemplateMPoint> &points = gEdit.caller->hMPoints;
    {
        const QSignalBlocker block(t);
        t->setRowCount(static_cast<int>(points.size()));
        for (std::size_t i = 0; i < points.size(); ++i) {
            const int row = static_cast<int>(i);
            setCell(t, row, 0, latin(points[i].acName, TEMPLATE_MPOINT_NAME_LEN));
            setCell(t, row, 1, thickness(points[i].dReference));
            setCell(t, row, 2, thickness(points[i].dMinimum));
            setCell(t, row, 3, latin(points[i].acCellRef, TEMPLATE_CELLREF_LEN));
        }
    }
    QString label = QStringLiteral("%1 Measurement Points").arg(points.size());
    // Only grid templates show their pattern name after the count.
    if (gEdit.work.eRecordType == RECORD_TYPE_GRID2D)
        label += QStringLiteral("    Grid Pattern = '%1'").arg(QString::fromLatin1(TEXT_Get(apcTEXT_GridTypeLong, gEdit.work.eGridPattern)));
    p.labels[0]->setText(label);
}

void emitFieldEdit(int row, int event)
{
    TemplateEditUI &p = *gEdit.panel;
    // The current cell is set first because the field-table handler finds its row through
    // `currentRow()`. Column 3 is for the List button and column 1 for the type selector.
    p.tables[1]->setCurrentCell(row, event == TemplateEditUI::EVENT_LIST_BUTTON ? 3 : 1);
    if (p.callback) p.callback(TemplateEditUI::PAGE_FIELDS, TemplateEditUI::LIST_TABLE, event);
}

void TemplateEditPanel_SetUserFieldTypeCell(int row)
{
    QTableWidget *t = gEdit.panel->tables[1];
    // Widgets are created only where missing, so a refill keeps the existing selectors, buttons
    // and their connections.
    if (!qobject_cast<QComboBox *>(t->cellWidget(row, 1))) {
        auto *ring = new QComboBox;
        for (int i = 0; i < USER_FIELD_TYPE_COUNT; ++i) ring->addItem(QString::fromLatin1(apcTEXT_UserFieldType[i]));
        t->setCellWidget(row, 1, ring);
        QObject::connect(ring, &QComboBox::activated, t, [t, ring] {
            // The row is looked up when the choice is made: rows move under the widgets.
            for (int r = 0; r < t->rowCount(); ++r)
                if (t->cellWidget(r, 1) == ring) return emitFieldEdit(r, TemplateEditUI::EVENT_CELL_EDITED);
        });
    }
    if (!qobject_cast<QPushButton *>(t->cellWidget(row, 3))) {
        auto *button = new QPushButton(QStringLiteral("List"));
        t->setCellWidget(row, 3, button);
        QObject::connect(button, &QPushButton::clicked, t, [t, button] {
            for (int r = 0; r < t->rowCount(); ++r)
                if (t->cellWidget(r, 3) == button) return emitFieldEdit(r, TemplateEditUI::EVENT_LIST_BUTTON);
        });
    }
}

void TemplateEditPanel_FillUserFieldTable()
{
    TemplateEditUI &p = *gEdit.panel;
    QTableWidget *t = p.tables[1];
    const std::vector<TemplateUserField> &fields = gEdit.caller->hUserFields;
    {
        const QSignalBlocker block(t);
        t->setRowCount(static_cast<int>(fields.size()));
        for (std::size_t i = 0; i < fields.size(); ++i) {
            const int row = static_cast<int>(i);
            TemplateEditPanel_SetUserFieldTypeCell(row);
            setCell(t, row, 0, latin(fields[i].acName, TEMPLATE_USERFIELD_NAME_LEN));
            auto *ring = qobject_cast<QComboBox *>(t->cellWidget(row, 1));
            const QSignalBlocker blockRing(ring);
            const int type = fields[i].eType;
            // A stored type outside the known range shows as the first type.
            ring->setCurrentIndex(type >= 0 && type < USER_FIELD_TYPE_COUNT ? type : 0);
            setCell(t, row, 2, latin(fields[i].acCellRef, TEMPLATE_CELLREF_LEN));
        }
    }
    p.labels[1]->setText(QStringLiteral("%1 User Fields").arg(fields.size()));
    // New is enabled only below `TEMPLATE_MAX_USERFIELDS`, and delete only while there is at least
    // one field.
    p.fieldEntries[0]->setEnabled(static_cast<int>(fields.size()) < TEMPLATE_MAX_USERFIELDS);
    p.fieldEntries[1]->setEnabled(!fields.empty());
}

void TemplateEditPanel_FillMaterialRing()
{
    QComboBox *ring = gEdit.panel->material;
    const QSignalBlocker block(ring);
    ring->clear();
    const MaterialList *list = MATERIALLIST_GetList();
    // With no material list the ring stays empty and disabled, so the material cannot be picked.
    if (!list || list->empty()) {
        ring->setEnabled(false);
        return;
    }
    ring->setEnabled(true);
    // Item 0 is "(not set)" with velocity 0.0; every other item carries its material's velocity as
    // data.
    ring->addItem(QStringLiteral("(not set)"), 0.0);
    for (const MaterialVelocityItem &m : *list)
        ring->addItem(latin(m.acName, sizeof m.acName), static_cast<double>(m.fVelocity));
    ring->setCurrentIndex(0);
}

// A typed cell reference as a table keeps it: the rewritten form when valid, otherwise the
// cleaned, upper-cased text.
template <std::size_t N> void tableCellRef(char (&field)[N], const QString &text)
{
    setField(field, text);
    STRING_ParseExcelCellRef(field, static_cast<int>(N));
    field[N - 1] = 0;
}

template <std::size_t N> void nameField(char (&field)[N], const QString &text)
{
    setField(field, text);
    STRING_RemoveNonFilenameChars(field, N);
    field[N - 1] = 0;
    // A name reduced to nothing by the filename filter becomes "new".
    if (!field[0]) platform::copyText(field, "new");
}

// The value of a Ref. or Min. cell. While the cell shows the stored value that value stands
// (the shown one is rounded); a typed number within the units' range is taken; anything else is
// refused with a message and the stored value stays (text read as 0 would switch the check off).
double thicknessCell(const QString &text, double stored, const char *column)
{
    // For example, a stored 2.456 in metric shows as "2.46". While the cell still reads "2.46",
    // the value 2.456 is kept rather than rounded.
    if (text == thickness(stored)) return stored;
    // Accepted values run from 0 to 20 in imperial units and from 0 to 500 in metric.
    const double max = editImperial() ? 20.0 : 500.0;
    if (const std::optional<double> v = typedThickness(text); v && *v >= 0.0 && *v <= max) return *v;
    const QLocale l = userLocale();
    const std::string message = QStringLiteral("'%1' is not a valid %2 value.\rEnter a number from %3 to %4.")
                                    .arg(text.trimmed(), QLatin1String(column), l.toString(0), l.toString(static_cast<int>(max)))
                                    .toStdString();
    // Told once the table has finished the edit: a popup's own event loop must not run while
    // the cell's editor is still handing its text over.
    QTimer::singleShot(0, gEdit.panel, [message] { platform::MessagePopup("Edit Template", message); });
    return stored;
}

void cbTemplateEditMPointTable()
{
    QTableWidget *t = gEdit.panel->tables[0];
    std::vector<TemplateMPoint> &points = gEdit.caller->hMPoints;
    const int row = t->currentRow();
    if (row < 0 || row >= static_cast<int>(points.size())) return;
    // The whole row is read back from its cells on every edit, and the edited copy replaces the
    // stored point.
    TemplateMPoint pt = points[static_cast<std::size_t>(row)];
    nameField(pt.acName, cellText(t, row, 0));
    pt.dReference = thicknessCell(cellText(t, row, 1), pt.dReference, "Ref.");
    pt.dMinimum = thicknessCell(cellText(t, row, 2), pt.dMinimum, "Min.");
    tableCellRef(pt.acCellRef, cellText(t, row, 3));
    pt.lSize = TEMPLATE_MPOINT_SIZE;
    points[static_cast<std::size_t>(row)] = pt;
    TemplateEditPanel_FillMPointTable();
}

void cbTemplateEditUserFieldTable(int event)
{
    QTableWidget *t = gEdit.panel->tables[1];
    std::vector<TemplateUserField> &fields = gEdit.caller->hUserFields;
    const int row = t->currentRow();
    if (row < 0 || row >= static_cast<int>(fields.size())) return;
    const auto *ring = qobject_cast<QComboBox *>(t->cellWidget(row, 1));
    // With no selection, `currentIndex` gives -1, which is taken as type 0.
    const int type = ring ? std::max(ring->currentIndex(), 0) : 0;
    TemplateUserField &f = fields[static_cast<std::size_t>(row)];
    if (event == TemplateEditUI::EVENT_LIST_BUTTON) {
        // The List button does nothing unless the field's type is the list type.
        if (type != USER_FIELD_LIST) return;
        // Items are edited in place through the pointer and the list dialog's result is not
        // checked, so edits stay even when it times out.
        UserFieldList_DisplayPanel(0, &f.hItems);
        f.lNumItems = static_cast<std::int32_t>(f.hItems.size());
        f.lSize = TEMPLATE_USERFIELD_SIZE;
        TemplateEditPanel_FillUserFieldTable();
        return;
    }
    nameField(f.acName, cellText(t, row, 0));
    f.eType = type;
    tableCellRef(f.acCellRef, cellText(t, row, 2));
    f.lSize = TEMPLATE_USERFIELD_SIZE;
    TemplateEditPanel_FillUserFieldTable();
}

void TemplateEditPanel_NewMPoint()
{
    std::vector<TemplateMPoint> &points = gEdit.caller->hMPoints;
    if (static_cast<int>(points.size()) >= TEMPLATE_MAX_MPOINTS) {
        platform::MessagePopup("Edit Template", "Maximum number of Measurement Points reached");
    } else {
        TemplateMPoint pt;
        platform::copyText(pt.acName, "new");
        // A new point takes the header's current Ref. and Min. values.
        pt.dReference = gEdit.work.dReference;
        pt.dMinimum = gEdit.work.dMinimum;
        points.push_back(pt);
    }
    TemplateEditPanel_FillMPointTable();
}

void TemplateEditPanel_NewUserField()
{
    std::vector<TemplateUserField> &fields = gEdit.caller->hUserFields;
    if (static_cast<int>(fields.size()) >= TEMPLATE_MAX_USERFIELDS) {
        platform::MessagePopup("Edit Template", "Maximum number of User Fields reached");
    } else {
        TemplateUserField f;
        platform::copyText(f.acName, "new");
        platform::copyText(f.acCellRef, "A1");
        fields.push_back(f);
    }
    TemplateEditPanel_FillUserFieldTable();
}

template <typename T> void deleteActive(std::vector<T> &list, QTableWidget *t)
{
    const int row = t->currentRow();
    // Rows count from 0 here, unlike the 1-based rows of the user-field list dialog.
    if (row >= 0 && row < static_cast<int>(list.size())) list.erase(list.begin() + row);
}

void moveActive(int page, bool up)
{
    const bool points = page == TemplateEditUI::PAGE_POINTS;
    QTableWidget *t = gEdit.panel->tables[points ? 0 : 1];
    // Converted to the 1-based row `swapNeighbour` expects; no current row gives 0, and the
    // function returns.
    const int r = t->currentRow() + 1;
    if (r < 1) return;
    const int column = std::max(t->currentColumn(), 0);
    const bool moved = points ? swapNeighbour(gEdit.caller->hMPoints, r, up) : swapNeighbour(gEdit.caller->hUserFields, r, up);
    if (!moved) return;
    if (points) TemplateEditPanel_FillMPointTable();
    else TemplateEditPanel_FillUserFieldTable();
    const QSignalBlocker block(t);
    // Selection follows the moved entry. For example, r = 3 up moves it to row index 1.
    t->setCurrentCell(up ? r - 2 : r, column);
}

void applyToPoints(bool reference)
{
    TemplateEditUI &p = *gEdit.panel;
    const double v = reference ? p.reference->value() : p.minimum->value();
    char text[96];
    // The prompt shows three decimals whatever the units are.
    std::snprintf(text, sizeof text, reference ? "Apply Ref. value of %1.3f to all the Measurement Points?"
                                               : "Apply Min. value of %1.3f to all the Measurement Points?", v);
    if (platform::ConfirmPopup("Edit Template", text) == 1)
        for (TemplateMPoint &pt : gEdit.caller->hMPoints) (reference ? pt.dReference : pt.dMinimum) = v;
    // The table is refilled whether or not the user confirmed.
    TemplateEditPanel_FillMPointTable();
}

// A spin box shows its value rounded to its decimals; while it still shows the stored value, the
// stored value stands (leaving the box must not round it).
double storedIfShown(const QDoubleSpinBox *box, double stored)
{
    // For example, a box with 2 decimals and a stored value of 2.456 shows 2.46. `value()` equals
    // `valueFromText("2.46")`, so 2.456 is kept; a typed 2.47 is taken as it stands.
    return box->value() == box->valueFromText(box->textFromValue(stored)) ? stored : box->value();
}

void cbTemplateEditControlsDetailsTab(int control)
{
    using UI = TemplateEditUI;
    TemplateEditUI &p = *gEdit.panel;
    TemplateData &w = gEdit.work;
    switch (control) {
    case UI::DET_UNITS: {
        w.eUnits = p.units->currentData().toInt() != 0 ? 1 : 0;
        // The stored value, not the rounded display: a round trip gives the velocity back.
        double v = storedIfShown(p.velocity, w.dVelocity);
        // Only the velocity is converted. Ref., Min. and the points keep their numbers and are
        // shown again with the new decimals. For example, metric 5920 becomes about 0.23307, and
        // multiplying back gives 5920.
        v = w.eUnits ? v / kInchMicrons : v * kInchMicrons;
        w.dVelocity = v;
        // `ShowDetails` reapplies the decimals for the new units. Refilling the point table
        // redraws Ref. and Min. with those decimals.
        TemplateEditPanel_ShowDetails();
        TemplateEditPanel_FillMPointTable();
        break;
    }
    case UI::DET_VELOCITY: w.dVelocity = storedIfShown(p.velocity, w.dVelocity); break;
    case UI::DET_MINIMUM: w.dMinimum = storedIfShown(p.minimum, w.dMinimum); break;
    case UI::DET_REFERENCE: w.dReference = storedIfShown(p.reference, w.dReference); break;
    case UI::DET_APPLY_REF: applyToPoints(true); break;
    case UI::DET_APPLY_MIN: applyToPoints(false); break;
    case UI::DET_MATERIAL: {
        const int i = p.material->currentIndex();
        if (i < 0) break;
        // Choosing "(not set)" leaves the velocity unchanged, but the material name becomes "(not
        // set)".
        if (i > 0) {
            double v = p.material->itemData(i).toDouble();
            const int own = CONVERT_GetVelocityUnits(v);
            const int units = p.units->currentData().toInt() != 0 ? UNITS_IMPERIAL : UNITS_METRIC;
            // A material's velocity is converted only when its own units differ from those
            // selected on the panel.
            if (own != units) v = CONVERT_VelocityUnitsDbl(v, own, units);
            // Blocked so that setting the box does not raise a velocity commit that would round
            // the value.
            const QSignalBlocker block(p.velocity);
            p.velocity->setValue(v);
            w.dVelocity = v;
        }
        setField(w.acMaterial, p.material->itemText(i));
        p.materialText->setText(latin(w.acMaterial, sizeof w.acMaterial));
        break;
    }
    default:
        break;
    }
}

void cbTemplateEditControlsExcelTab(int control)
{
    using UI = TemplateEditUI;
    TemplateEditUI &p = *gEdit.panel;
    TemplateData &w = gEdit.work;
    if (control == UI::XL_WORKBOOK) {
        setField(w.acExcelTemplate, p.workbook->text());
        STRING_RemoveNonFilenameChars(w.acExcelTemplate, sizeof w.acExcelTemplate);
        w.acExcelTemplate[sizeof w.acExcelTemplate - 1] = 0;
        p.workbook->setText(latin(w.acExcelTemplate, sizeof w.acExcelTemplate));
    } else if (control == UI::XL_TEXT) {
        setField(w.acExcelText, p.excelText->text());
    } else if (control >= UI::XL_CELL1 && control < UI::XL_CELL1 + 4) {
        // Relies on the four cell-reference controls having consecutive ids starting at
        // `XL_CELL1`.
        const std::size_t i = static_cast<std::size_t>(control - UI::XL_CELL1);
        char *field = w.acExcelCellRef[i];
        char buf[TEMPLATE_CELLREF_LEN];
        setField(buf, p.cellRefs[i]->text());
        // A nonblank reference that does not parse is cleared; a blank one stays blank.
        if (buf[0] && STRING_ParseExcelCellRef(buf, static_cast<int>(sizeof buf)) != 0) buf[0] = 0;
        buf[sizeof buf - 1] = 0;
        std::memset(field, 0, TEMPLATE_CELLREF_LEN);
        std::memcpy(field, buf, sizeof buf);
        p.cellRefs[i]->setText(latin(field, TEMPLATE_CELLREF_LEN));
    } else if (control == UI::XL_BROWSE) {
        platform::FilePopupRequest request;
        request.defaultFolder = APPSETTINGS_MyDocumentsFolder();
        request.defaultFile = "*.xlt";
        request.filter = "*.xlt;*.xltx";
        request.title = "Find Excel Template File";
        request.mustExist = true;
        std::string path;
        // Cancelling, or getting back an empty path, leaves the workbook name as it was.
        if (platform::FileSelectPopup(request, path) == platform::FILE_NONE_SELECTED || path.empty()) return;
        // A longer name than the field holds is cut to its 64 characters.
        setField(w.acExcelTemplate, QString::fromLocal8Bit(MYFILEUTILS_ExtractFilename(path.c_str())));
        p.workbook->setText(latin(w.acExcelTemplate, sizeof w.acExcelTemplate));
    }
}

void cbTemplateEditList(int page, int control, int event)
{
    using UI = TemplateEditUI;
    const bool points = page == UI::PAGE_POINTS;
    if (control == UI::LIST_TABLE) {
        if (event == UI::EVENT_CELL_EDITED || event == UI::EVENT_LIST_BUTTON) {
            if (points) cbTemplateEditMPointTable();
            else cbTemplateEditUserFieldTable(event);
            return;
        }
        // New and delete events from the table are handled like the matching buttons.
        if (event == UI::EVENT_NEW_ENTRY) control = UI::LIST_NEW;
        else if (event == UI::EVENT_DELETE_ENTRY) control = UI::LIST_DELETE;
        else return;
    } else if (event != UI::EVENT_COMMIT) {
        return;
    }
    switch (control) {
    case UI::LIST_NEW:
        if (points) TemplateEditPanel_NewMPoint();
        else TemplateEditPanel_NewUserField();
        break;
    case UI::LIST_DELETE:
        if (points) {
            deleteActive(gEdit.caller->hMPoints, gEdit.panel->tables[0]);
            TemplateEditPanel_FillMPointTable();
        } else {
            deleteActive(gEdit.caller->hUserFields, gEdit.panel->tables[1]);
            TemplateEditPanel_FillUserFieldTable();
        }
        break;
    case UI::LIST_UP: moveActive(page, true); break;
    case UI::LIST_DOWN: moveActive(page, false); break;
    default: break;
    }
}

void cbTemplateEdit(int page, int control, int event)
{
    using UI = TemplateEditUI;
    TemplateEditUI &p = *gEdit.panel;
    switch (page) {
    case UI::PAGE_PANEL:
        // Closing the panel and pressing Cancel both reject, so the header edits in `gEdit.work`
        // are dropped.
        if (event == UI::EVENT_CLOSE || (event == UI::EVENT_COMMIT && control == UI::CTRL_CANCEL)) p.done(QDialog::Rejected);
        else if (event == UI::EVENT_COMMIT && control == UI::CTRL_OK) p.done(QDialog::Accepted);
        break;
    case UI::PAGE_DETAILS:
        if (event == UI::EVENT_COMMIT) cbTemplateEditControlsDetailsTab(control);
        break;
    case UI::PAGE_EXCEL:
        if (event == UI::EVENT_COMMIT) cbTemplateEditControlsExcelTab(control);
        break;
    case UI::PAGE_POINTS:
    case UI::PAGE_FIELDS:
        cbTemplateEditList(page, control, event);
        break;
    default:
        break;
    }
}

} // namespace

void TEMPLATES_SetSecondsTimer(std::function<double()> timer) { gSecondsTimer = std::move(timer); }

void TEMPLATES_SetUserLocale(const QLocale *locale)
{
    // A null pointer goes back to the desktop's locale.
    if (locale) gUserLocale = *locale;
    else gUserLocale.reset();
}

int UserFieldList_DisplayPanel(int, std::vector<TemplateListItem> *items)
{
    // A null list is refused with 1 and no dialog opens.
    if (!items) return 1;
    UserFieldListUI panel(mainWindow());
    const UserFieldListState saved = gUfl;  // reentry safety: restore on the way out
    gUfl = UserFieldListState{&panel, items, 0, false, false};
    UserFieldList_SetupTable();
    UserFieldList_FillTable();
    UserFieldList_ResetTimeout();
    panel.controlCallback = [](int control, int event) { cbUserFieldListEditControls(control, event); };
    panel.panelCallback = [&panel](int event) {
        // Closing the panel counts as accepting, like the Close button; only the timeout gives 1.
        if (event != ListTableDialog::EVENT_CLOSE) return;
        gUfl.ok = true;
        panel.done(QDialog::Accepted);
    };
    platform::PLATFORM_ExecDialog(panel);
    // `ok` is read before `gUfl` is restored, because the restore would overwrite it.
    const int result = gUfl.ok ? 0 : 1;
    gUfl = saved;
    return result;
}

int TemplateCreatePanel_BuildTemplate(TemplateData *out, const TemplateCreateSettings *s)
{
    // Returns 0 in every case; with a null pointer nothing is written.
    if (!out || !s) return 0;
    TemplateData t;
    t.lSize = TEMPLATE_DATA_SIZE;
    t.lVersion = 0;
    t.tCreated = platform::CALTIME_Now();
    std::memcpy(t.acName, s->acName, TEMPLATE_NAME_LEN);
    t.acName[TEMPLATE_NAME_LEN - 1] = 0;
    std::memcpy(t.acDescription, s->acDescription, TEMPLATE_DESCRIPTION_LEN);
    t.acDescription[TEMPLATE_DESCRIPTION_LEN - 1] = 0;
    t.eRecordType = s->eLayout;
    t.eGridPattern = s->eGridPattern;
    t.eUnits = s->eUnits;
    t.dReference = s->dReference;
    t.dMinimum = s->dMinimum;
    // The default velocity depends only on the units: one value for metric, another for imperial.
    t.dVelocity = s->eUnits == 0 ? 5920.0 : static_cast<double>(0.233f);
    int count = 0;
    if (s->eLayout == RECORD_TYPE_LINEAR) {
        // A linear layout is one column of `count` rows, with `count` clamped to 0 through
        // `TEMPLATE_MAX_MPOINTS`.
        count = std::clamp(s->lLinearCount, 0, TEMPLATE_MAX_MPOINTS);
        t.lColumns = 1;
        t.lRows = count;
    } else if (s->eLayout == RECORD_TYPE_GRID2D) {
        t.lRows = std::max(s->lRows, 0);
        t.lColumns = std::max(s->lColumns, 0);
        count = t.lRows * t.lColumns;
        // Negative sizes become 0. Points stop at the maximum even though `lRows` × `lColumns` may
        // be larger; for example, 3 × 4 gives 12 points.
        if (count > TEMPLATE_MAX_MPOINTS) count = TEMPLATE_MAX_MPOINTS;
    }

    int row0 = 0, col0 = 0;
    // One extra zero byte ensures the copied first cell is terminated even when the field is full.
    char first[sizeof s->acFirstCell + 1] = {};
    std::memcpy(first, s->acFirstCell, sizeof s->acFirstCell);
    STRING_ToUppercase(first, sizeof s->acFirstCell);
    if (std::strlen(first) >= 2) STRING_ExcelCellRefToCoords(first, &row0, &col0);
    // Cell references are written only when both coordinates came out nonzero. A text shorter than
    // 2 characters leaves both at 0, so none are written.
    const bool cells = row0 != 0 && col0 != 0;

    char prefixA[8] = {}, prefixB[8] = {};
    // `pt` is reused for every point. The name is cleared each time, and `acCellRef` changes only
    // when cell references are written.
    TemplateMPoint pt;
    pt.dReference = s->dReference;
    pt.dMinimum = s->dMinimum;
    auto setCellRef = [&](int row, int col) {
        char ref[16];
        STRING_CoordsToExcelCellRef(ref, row, col);
        std::memset(pt.acCellRef, 0, sizeof pt.acCellRef);
        // A reference that does not fit the field leaves it blank rather than cut short.
        if (std::strlen(ref) < sizeof pt.acCellRef) std::memcpy(pt.acCellRef, ref, std::strlen(ref));
    };
    t.hMPoints.reserve(static_cast<std::size_t>(count));
    if (s->eLayout == RECORD_TYPE_GRID2D) {
        std::memcpy(prefixA, s->acRowPrefix, sizeof s->acRowPrefix);
        std::memcpy(prefixB, s->acColumnPrefix, sizeof s->acColumnPrefix);
        for (int i = 0; i < count; ++i) {
            int x = 0, y = 0;
            // The pattern maps index i to column x and row y. For example, row prefix "R" and
            // column prefix "C" with y = 0 and x = 2 give the name "R1C3" and the cell (row0, col0
            // + 2).
            TEMPLATEGRID_ConvertLinearIndexToGridXY(s->eGridPattern, t.lRows, t.lColumns, i, &x, &y, nullptr);
            std::memset(pt.acName, 0, sizeof pt.acName);
            std::snprintf(pt.acName, sizeof pt.acName, "%s%d%s%d", prefixA, y + 1, prefixB, x + 1);
            if (cells) setCellRef(row0 + y, col0 + x);
            t.hMPoints.push_back(pt);
        }
    } else if (s->eLayout == RECORD_TYPE_LINEAR) {
        std::memcpy(prefixA, s->acLinearPrefix, sizeof s->acLinearPrefix);
        for (int i = 0; i < count; ++i) {
            std::memset(pt.acName, 0, sizeof pt.acName);
            std::snprintf(pt.acName, sizeof pt.acName, "%s%d", prefixA, i + 1);
            // Linear points run down one column from the first cell: point k (from 1) gets row
            // row0 + k − 1.
            if (cells) setCellRef(row0++, col0);
            t.hMPoints.push_back(pt);
        }
    }
    *out = std::move(t);
    return 0;
}

int TemplateCreatePanel_DisplayPanel(int, TemplateData *out)
{
    TemplateCreateUI panel(mainWindow());
    gCreate = TemplateCreateSettings{};
    // New templates start in the units the panel data is set to.
    gCreate.eUnits = PANELDATA_GetUnits() == UNITS_IMPERIAL ? 1 : 0;
    using UI = TemplateCreateUI;
    panel.control(UI::CTRL_REFERENCE)->setToolTip(QStringLiteral("Set a Reference thickness value or set to zero to ignore."));
    panel.control(UI::CTRL_MINIMUM)->setToolTip(QStringLiteral("Set a Minimum thickness value or set to zero to ignore."));
    panel.control(UI::CTRL_FIRST_CELL)->setToolTip(QStringLiteral("Sets the first cell position in the spreadsheet (optional)"));
    TemplateCreatePanel_ShowSettings(panel, gCreate);
    TemplateCreatePanel_DimByLayout(panel, gCreate.eLayout);
    panel.control(UI::CTRL_NAME)->setFocus();
    panel.commitCallback = [&panel](int control) { cbTemplateCreateControls(panel, control); };
    panel.closeCallback = [&panel] { panel.done(QDialog::Rejected); };
    // Returns 1 for a rejected dialog or a blank name; otherwise the template is built into `out`.
    if (platform::PLATFORM_ExecDialog(panel) != QDialog::Accepted || !gCreate.acName[0]) return 1;
    if (out) TemplateCreatePanel_BuildTemplate(out, &gCreate);
    return 0;
}

int TemplateEditPanel_DisplayPanel(int, TemplateData *t)
{
    if (!t) return 1;
    TemplateEditUI panel(mainWindow());
    gEdit.panel = &panel;
    gEdit.caller = t;
    gEdit.work = *t;
    // Clearing the lists makes `work` hold only the header, so the assignment back on OK cannot
    // replace the lists edited in place.
    gEdit.work.hMPoints.clear();
    gEdit.work.hUserFields.clear();
    TemplateEditPanel_ShowDetails();
    TemplateEditPanel_FillMPointTable();
    TemplateEditPanel_FillUserFieldTable();
    TemplateEditPanel_FillMaterialRing();
    panel.tabs->setCurrentIndex(0);
    panel.ok->setFocus();
    panel.callback = [](int page, int control, int event) { cbTemplateEdit(page, control, event); };
    const int rc = platform::PLATFORM_ExecDialog(panel);
    // The callback is removed before `gEdit` is reset, so no late event reaches a cleared state.
    panel.callback = nullptr;
    int result = 1;
    // On OK the header comes back from `work`. Either way, the list edits made through `t` stay in
    // `t`.
    if (rc == QDialog::Accepted) {
        // The header comes back; the lists were edited in place.
        std::vector<TemplateUserField> fields = std::move(t->hUserFields);
        std::vector<TemplateMPoint> points = std::move(t->hMPoints);
        *t = gEdit.work;
        t->hUserFields = std::move(fields);
        t->hMPoints = std::move(points);
        result = 0;
    }
    // Reset so that `gEdit` keeps no pointer to the dialog or the caller's template after return.
    gEdit = TemplateEditState{};
    return result;
}

void TEMPLATES_CreateNewTemplate()
{
    TemplateData t;
    // Cancelling either the create or the edit step saves nothing.
    if (TemplateCreatePanel_DisplayPanel(0, &t) != 0) return;
    if (TemplateEditPanel_DisplayPanel(0, &t) != 0) return;
    const std::string path = TEMPLATEFILE_GetFullFilenamePathAndExtension(t.acName);
    // An empty path is reported as a failed save.
    if (path.empty() || TEMPLATEFILE_SaveToFile(&t, path.c_str()) != 0) {
        platform::MessagePopup("Create Template", "Failed to save template file!");
        LogPrintf("Create New Template : Failed to save template file '%s'", path.c_str());
    }
}
