/*
 * Provides editors for the comment list and the material velocity list, plus a picker that appends
 * chosen comments to a caller's buffer. Each editor copies the live list into an editor struct,
 * fills a table from that copy, and routes button commits through one control callback. OK reads
 * the table into the copy, replaces the live list and writes it to its list file; Cancel or
 * closing the window discard the copy. Load and Defaults replace the copy and refill the table,
 * while Save first reads the table and then writes the copy to a chosen file. The picker works on
 * its own copy with every selection cleared.
 */
#include "workspace/ListEditors.h"

#include "data/AppSettings.h"
#include "data/Comments.h"
#include "data/MaterialList.h"
#include "data/StringUtils.h"
#include "data/TextStrings.h"
#include "data/TsrError.h"
#include "data/convert.h"
#include "link/PanelData.h"
#include "panels/CommentsUI.h"
#include "panels/MaterialListUI.h"
#include "platform/AtomicFile.h"
#include "platform/ByteIO.h"
#include "platform/Dialogs.h"
#include "platform/Popups.h"

#include <QApplication>
#include <QLabel>
#include <QTableWidget>
#include <QTreeWidget>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <utility>

namespace {

// The comments table always has this many rows, whatever the list size. Reading the table always
// yields exactly this many comments.
constexpr int kCommentRows = 8;
// Name given to each added material. A row still holding it when the table is read is dropped.
constexpr const char *kNewMaterialName = "(new)";

// A "*.dat" file chosen by the user; empty when none was chosen.
std::string chooseListFile(const char *title, bool save)
{
    platform::FilePopupRequest request;
    request.defaultFolder = APPSETTINGS_MyDocumentsFolder();
    request.defaultFile = "*.dat";
    request.filter = "*.dat";
    request.title = title;
    request.save = save;
    // Opening requires an existing file; saving does not.
    request.mustExist = !save;
    std::string path;
    // An empty path tells every caller that the user chose nothing.
    if (platform::FileSelectPopup(request, path) == platform::FILE_NONE_SELECTED) return {};
    return path;
}

bool askDefaults(const char *title, const char *text)
{
    // True only when the popup returns 1, which is treated as Ok; any other result counts as
    // Cancel.
    return platform::GenericMessagePopup(title, text, {"Ok", "Cancel"}, 1, 2) == 1;
}

QString cellText(const QTableWidget *table, int row, int column)
{
    // A cell that was never set reads as an empty string, so it behaves like a blank row.
    const QTableWidgetItem *item = table->item(row, column);
    return item ? item->text() : QString();
}

void setCell(QTableWidget *table, int row, int column, const QString &text)
{
    auto *item = new QTableWidgetItem(text);
    // The table takes ownership of the new item and replaces any item already in that cell.
    table->setItem(row, column, item);
}

// A table text as the list keeps it: bounded by the field and reduced to file-name characters.
template <std::size_t N> void filteredText(char (&field)[N], const QString &text)
{
    // The field is zeroed first, so no bytes from before remain after the copied text.
    std::memset(field, 0, N);
    platform::copyText(field, text.toLatin1().constData());
    STRING_RemoveNonFilenameChars(field, N);
}

// Moves the element at `row` (from 1) one place down (+1) or up (-1); each place keeps its
// number. False at the end of the list.
template <typename Item, typename Number>
bool moveItem(std::vector<Item> &list, int row, int step, Number Item::*number)
{
    // Example: with 3 items, row 3 with step +1 gives other = 4, which is past the end, so it
    // returns false. With row 2 and step -1, elements 1 and 0 are swapped, and then their number
    // fields are swapped back so that place 1 still holds number 1.
    const int other = row + step;
    if (row < 1 || row > static_cast<int>(list.size()) || other < 1 || other > static_cast<int>(list.size()))
        return false;
    Item &a = list[static_cast<std::size_t>(row - 1)];
    Item &b = list[static_cast<std::size_t>(other - 1)];
    std::swap(a, b);
    std::swap(a.*number, b.*number);
    return true;
}

// --- comments -------------------------------------------------------------------------------------

// The comment editor works on a copy: the live list is what the gauges are sent, and it changes
// only on OK. The table's first rows show the copy; what the user types there stays in the
// table until OK or Save reads it.
struct CommentsEditor {
    CommentsPanelUI &panel;
    // Refreshed from the table only by CommentsPanel_ReadTable. After Load or Defaults it can hold
    // more entries than the table shows.
    CommentList copy;
};

void CommentsPanel_PopulateTable(CommentsEditor &ed)
{
    // The count shown is the copy's size, which can exceed the table's rows.
    ed.panel.label->setText(QStringLiteral("Comments List (%1 items)").arg(ed.copy.size()));
    // Rows past the end of the copy are blanked, and entries past the eighth are not shown.
    for (int row = 0; row < kCommentRows; ++row)
        setCell(ed.panel.table, row, 0,
                row < static_cast<int>(ed.copy.size()) ? QString::fromLatin1(ed.copy[static_cast<std::size_t>(row)].acText)
                                                       : QString());
}

void CommentsPanel_SetupTable(CommentsPanelUI &panel)
{
    // Set once when the dialog opens; CommentsPanel_PopulateTable and CommentsPanel_ReadTable both
    // depend on this row count.
    panel.table->setRowCount(kCommentRows);
}

// The table's rows become the copy: 8 comments, empty rows included.
void CommentsPanel_ReadTable(CommentsEditor &ed)
{
    // A cell still being edited is committed first so its text is read too. Because the copy is
    // cleared, any entries past the eighth are discarded.
    ed.panel.commitOpenEdit();
    ed.copy.clear();
    for (int row = 0; row < kCommentRows; ++row) {
        CommentItem c;
        filteredText(c.acText, cellText(ed.panel.table, row, 0));
        ed.copy.push_back(c);
    }
}

// Exchanges comments `row` and `row + step` (from 1) of the copy, each place keeping its number,
// and their texts as the table shows them, typed or not. False at an end of the list.
bool CommentsPanel_MoveItem(CommentsEditor &ed, int row, int step)
{
    // A cell still being edited is committed so its typed text moves with the row.
    ed.panel.commitOpenEdit();
    const int other = row + step;
    // A comment beyond the table's rows is only in the copy.
    auto text = [&ed](int r) {
        // Rows 1 to 8 are read from the table, and later rows from the copy.
        return r <= kCommentRows ? cellText(ed.panel.table, r - 1, 0) : QString::fromLatin1(ed.copy[static_cast<std::size_t>(r - 1)].acText);
    };
    auto setText = [&ed](int r, const QString &t) {
        if (r <= kCommentRows) setCell(ed.panel.table, r - 1, 0, t);
        else filteredText(ed.copy[static_cast<std::size_t>(r - 1)].acText, t);
    };
    // Bounds are checked before either lambda indexes the table or the copy.
    if (row < 1 || other < 1 || row > static_cast<int>(ed.copy.size()) || other > static_cast<int>(ed.copy.size())) return false;
    // Both texts are read before the swap. Example: moving row 8 down reads a from table row 8 and
    // b from copy[8]. After the swap, b goes into table row 8, and a, which may be typed text, is
    // filtered into copy[8].
    const QString a = text(row), b = text(other);
    moveItem(ed.copy, row, step, &CommentItem::lNumber);
    setText(row, b);
    setText(other, a);
    return true;
}

void cbCommentsControls(CommentsEditor &ed, int control, int event)
{
    using UI = CommentsPanelUI;
    CommentsPanelUI &panel = ed.panel;
    // The delete key clears one comment in place; the number of rows never changes.
    if (control == UI::CTRL_TABLE && event == UI::EVENT_DELETE_ENTRY) {
        // The comment stays, emptied; the other rows keep what was typed into them.
        panel.commitOpenEdit();
        const int row = panel.activeRow();
        // The active row counts from 1; the copy entry is emptied only if it exists.
        if (row >= 1 && row <= static_cast<int>(ed.copy.size())) ed.copy[static_cast<std::size_t>(row - 1)].acText[0] = 0;
        if (row >= 1) setCell(panel.table, row - 1, 0, QString());
        return;
    }
    if (event != UI::EVENT_COMMIT) return;
    switch (control) {
    case UI::CTRL_OK:
        // The live list becomes exactly the eight table rows.
        CommentsPanel_ReadTable(ed);
        *COMMENTS_GetList() = ed.copy;
        // A failed save is reported, but the live list is already replaced and the dialog still
        // closes as accepted.
        if (COMMENTS_SaveCommentList() != TSR_ERR_NONE)
            platform::ShowFileNotWritten("Comments", COMMENTS_GetListFilePath());
        panel.done(QDialog::Accepted);
        break;
    case UI::CTRL_CANCEL:
        panel.done(QDialog::Rejected);
        break;
    case UI::CTRL_LOAD: {
        const std::string path = chooseListFile("Open Comments List", false);
        if (path.empty()) break;
        // On failure the table is not refilled.
        if (COMMENTS_ReadListFile(&ed.copy, path.c_str()) != TSR_ERR_NONE)
            platform::MessagePopup("Comments", "Could not load Comment List.\rThis is not a Comment List file.");
        else
            CommentsPanel_PopulateTable(ed);
        break;
    }
    case UI::CTRL_SAVE: {
        // The table is read before the file is chosen, so typed text is saved; this also happens
        // when no file is chosen.
        CommentsPanel_ReadTable(ed);
        const std::string path = chooseListFile("Save Comments List", true);
        if (path.empty()) break;
        if (COMMENTS_WriteListFile(&ed.copy, path.c_str()) != TSR_ERR_NONE)
            platform::MessagePopup("Comments", "Could not save Comments List");
        else
            CommentsPanel_PopulateTable(ed);
        break;
    }
    case UI::CTRL_DEFAULTS:
        if (askDefaults("Comments List", "Load default Comments list?")) {
            // Defaults replace the copy, so text typed in the table and not yet read is
            // overwritten.
            COMMENTS_CreateDefaultList(&ed.copy);
            CommentsPanel_PopulateTable(ed);
        }
        break;
    case UI::CTRL_MOVE_DOWN:
    case UI::CTRL_MOVE_UP: {
        const int row = panel.activeRow();
        const int step = control == UI::CTRL_MOVE_DOWN ? 1 : -1;
        // The selection follows the moved comment.
        if (CommentsPanel_MoveItem(ed, row, step)) panel.setActiveRow(row + step);
        break;
    }
    default:
        break;
    }
}

// --- materials ------------------------------------------------------------------------------------

struct MaterialEditor {
    MaterialListUI &panel;
    MaterialList copy;
    std::int32_t units;  // display units
};

// Each stored velocity's units are inferred from its value, and the velocity is converted only
// when they differ from the display units.
double displayedVelocity(float stored, std::int32_t units)
{
    const int own = CONVERT_GetVelocityUnits(stored);
    return own != units ? CONVERT_VelocityUnitsDbl(stored, own, units) : stored;
}

void MaterialVelocityList_PopulateTable(MaterialEditor &ed)
{
    const bool imperial = ed.units == UNITS_IMPERIAL;
    ed.panel.label->setText(QStringLiteral("Material Velocity List (%1 items) Units are %2")
                                .arg(ed.copy.size())
                                .arg(imperial ? QStringLiteral("in/\u00b5s") : QStringLiteral("m/s")));
    // Unlike the comments table, this table has exactly one row per material.
    ed.panel.table->setRowCount(static_cast<int>(ed.copy.size()));
    for (int row = 0; row < static_cast<int>(ed.copy.size()); ++row) {
        const MaterialVelocityItem &m = ed.copy[static_cast<std::size_t>(row)];
        setCell(ed.panel.table, row, 0, QString::fromLatin1(m.acName));
        // Imperial velocities show four decimals and metric ones none.
        setCell(ed.panel.table, row, 1, QString::number(displayedVelocity(m.fVelocity, ed.units), 'f', imperial ? 4 : 0));
    }
}

// The velocity column is numeric: a value outside the display units' range is brought into it.
float velocityCell(const QString &text, std::int32_t units)
{
    bool ok = false;
    // Examples: metric "12000" becomes 9000, and unparsable text becomes 0 and then 1000. Imperial
    // "0.5" becomes 0.3543, and "0.12341" rounds to 0.1234.
    double v = text.trimmed().toDouble(&ok);
    if (units == UNITS_IMPERIAL) {
        v = std::clamp(ok ? v : 0.0, 0.039, 0.3543);
        v = std::round(v * 10000.0) / 10000.0;
    } else {
        v = std::round(std::clamp(ok ? v : 0.0, 1000.0, 9000.0));
    }
    return static_cast<float>(v);
}

void MaterialVelocityList_ReadTable(MaterialEditor &ed)
{
    // The copy is rebuilt from the table, so dropped rows lose their velocities as well.
    ed.copy.clear();
    for (int row = 0; row < ed.panel.table->rowCount(); ++row) {
        // A row left as added is dropped (its name would lose its brackets to the filter).
        const QString name = cellText(ed.panel.table, row, 0);
        if (name == QLatin1String(kNewMaterialName)) continue;
        MaterialVelocityItem m;
        filteredText(m.acName, name);
        // Names shorter than 3 characters after filtering are skipped.
        if (std::strlen(m.acName) < 3) continue;
        m.fVelocity = velocityCell(cellText(ed.panel.table, row, 1), ed.units);
        ed.copy.push_back(m);
    }
}

void deleteActiveMaterial(MaterialEditor &ed)
{
    // The table is refilled from the copy, which replaces any table edits not yet read.
    const int row = ed.panel.activeRow();
    if (row >= 1 && row <= static_cast<int>(ed.copy.size())) ed.copy.erase(ed.copy.begin() + (row - 1));
    MaterialVelocityList_PopulateTable(ed);
}

void cbMaterialListControls(MaterialEditor &ed, int control, int event)
{
    using UI = MaterialListUI;
    // The table's delete key and the Delete button share the same path.
    if (control == UI::CTRL_TABLE && event == UI::EVENT_DELETE_ENTRY) return deleteActiveMaterial(ed);
    if (event != UI::EVENT_COMMIT) return;
    switch (control) {
    case UI::CTRL_OK:
        // OK reads the table, replaces the live list and saves it. A failed save is reported, but
        // the dialog still closes as accepted.
        MaterialVelocityList_ReadTable(ed);
        MATERIALLIST_ReplaceList(&ed.copy);
        if (MATERIALLIST_SaveMaterialList() != TSR_ERR_NONE)
            platform::ShowFileNotWritten("Save Material List", MATERIALLIST_GetListFilePath());
        ed.panel.done(QDialog::Accepted);
        break;
    case UI::CTRL_CANCEL:
        ed.panel.done(QDialog::Rejected);
        break;
    case UI::CTRL_LOAD: {
        const std::string path = chooseListFile("Open Material Velocity List", false);
        if (path.empty()) break;
        if (MATERIALLIST_LoadMaterialListFromFile(&ed.copy, path.c_str()) != TSR_ERR_NONE)
            platform::MessagePopup("Open Material List",
                                   "Could not load Material Velocity List.\rThis is not a Material Velocity List file.");
        else
            MaterialVelocityList_PopulateTable(ed);
        break;
    }
    case UI::CTRL_SAVE: {
        MaterialVelocityList_ReadTable(ed);
        const std::string path = chooseListFile("Save Material Velocity List", true);
        if (path.empty()) break;
        if (MATERIALLIST_SaveMaterialListToFile(&ed.copy, path.c_str()) != TSR_ERR_NONE)
            platform::MessagePopup("Save Material List", "Could not save Material Velocity List");
        else
            MaterialVelocityList_PopulateTable(ed);
        break;
    }
    case UI::CTRL_DEFAULTS:
        if (askDefaults("Material Velocity List", "Load default material velocity list?")) {
            MATERIALLIST_CreateDefaultList(&ed.copy);
            MaterialVelocityList_PopulateTable(ed);
        }
        break;
    case UI::CTRL_DELETE:
        deleteActiveMaterial(ed);
        break;
    case UI::CTRL_ADD:
        // At MATERIALLIST_MAX_ITEMS, Add does nothing. Otherwise the refill replaces table edits
        // not yet read, as every refill does.
        if (ed.copy.size() < MATERIALLIST_MAX_ITEMS) {
            MaterialVelocityItem m;
            platform::copyText(m.acName, kNewMaterialName);
            ed.copy.push_back(m);
            MaterialVelocityList_PopulateTable(ed);
        }
        break;
    case UI::CTRL_MOVE_DOWN:
    case UI::CTRL_MOVE_UP: {
        const int row = ed.panel.activeRow();
        const int step = control == UI::CTRL_MOVE_DOWN ? 1 : -1;
        // The move is made on the copy, not the table, so typed edits are replaced by the refill.
        // Each place keeps its lIndex.
        if (moveItem(ed.copy, row, step, &MaterialVelocityItem::lIndex)) {
            MaterialVelocityList_PopulateTable(ed);
            ed.panel.setActiveRow(row + step);
        }
        break;
    }
    default:
        break;
    }
}

// --- comment picker -----------------------------------------------------------------------------

void CommentSelect_PopulateTree(CommentSelectUI &panel, const CommentList &copy)
{
    panel.tree->clear();
    for (std::size_t i = 0; i < copy.size(); ++i) {
        auto *item = new QTreeWidgetItem(panel.tree);
        // Column 0 shows the number counting from 1, column 1 holds the mark, and column 2 holds
        // the text.
        item->setText(0, QString::number(i + 1));
        item->setText(2, QString::fromLatin1(copy[i].acText));
        panel.setMark(static_cast<int>(i), copy[i].lSelected != 0);
    }
}

// The selected texts, "\r\n" between two.
std::string CommentSelect_GetSelectedText(const CommentList &copy)
{
    std::string text;
    for (const CommentItem &c : copy) {
        if (!c.lSelected) continue;
        if (!text.empty()) text += "\r\n";
        text += c.acText;
    }
    return text;
}

} // namespace

int CommentSelect_DisplayPanel(char *out, std::size_t outSize)
{
    // Without a live list the picker opens empty.
    CommentList copy = COMMENTS_GetList() ? *COMMENTS_GetList() : CommentList{};
    // Selections are cleared only in the copy, so each picker starts with nothing marked and the
    // live list's flags stay untouched.
    for (CommentItem &c : copy) c.lSelected = 0;
    CommentSelectUI panel(QApplication::activeWindow());
    CommentSelect_PopulateTree(panel, copy);
    panel.clicked = [&](int row, int column) {
        // Only clicks in the mark column toggle, and rows count from 0 here.
        if (column != 1 || row < 0 || row >= static_cast<int>(copy.size())) return;
        CommentItem &c = copy[static_cast<std::size_t>(row)];
        c.lSelected = !c.lSelected;
        panel.setMark(row, c.lSelected != 0);
    };
    panel.controlCallback = [&panel](int control, int event) {
        if (event != CommentSelectUI::EVENT_COMMIT) return;
        if (control == CommentSelectUI::CTRL_OK) panel.done(QDialog::Accepted);
        else if (control == CommentSelectUI::CTRL_CANCEL) panel.done(QDialog::Rejected);
    };
    panel.panelCallback = [&panel](int event) {
        if (event == CommentSelectUI::EVENT_CLOSE) panel.done(QDialog::Rejected);
    };
    // Cancel, a null buffer or a zero size return 1 and leave out unchanged.
    if (platform::PLATFORM_ExecDialog(panel) != QDialog::Accepted || !out || outSize == 0) return 1;
    const std::string text = CommentSelect_GetSelectedText(copy);
    // The text is appended after what out already holds and truncated to fit. Example: outSize 10
    // with "abc" gives used = 3, so 6 characters are copied and out[9] = 0. If out has no
    // terminator within outSize - 1 bytes, nothing is copied and the last byte becomes 0.
    const std::size_t used = strnlen(out, outSize - 1);
    const std::size_t n = std::min(text.size(), outSize - 1 - used);
    std::memcpy(out + used, text.data(), n);
    out[used + n] = 0;
    return 0;
}

int CommentsPanel_DisplayPanel()
{
    // Without a live list, returns 1 and opens no dialog.
    if (!COMMENTS_GetList()) return 1;
    CommentsPanelUI panel(QApplication::activeWindow());
    CommentsEditor ed{panel, *COMMENTS_GetList()};
    CommentsPanel_SetupTable(panel);
    CommentsPanel_PopulateTable(ed);
    panel.controlCallback = [&ed](int control, int event) { cbCommentsControls(ed, control, event); };
    panel.panelCallback = [&panel](int event) {
        if (event == ListTableDialog::EVENT_CLOSE) panel.done(QDialog::Rejected);
    };
    return platform::PLATFORM_ExecDialog(panel) == QDialog::Accepted ? 0 : 1;
}

int MaterialVelocityList_DisplayPanel()
{
    MaterialListUI panel(QApplication::activeWindow());
    // The display units are taken once when the dialog opens and stay fixed for all reading and
    // display.
    MaterialEditor ed{panel, MATERIALLIST_GetList() ? *MATERIALLIST_GetList() : MaterialList{}, PANELDATA_GetUnits()};
    MaterialVelocityList_PopulateTable(ed);
    panel.controlCallback = [&ed](int control, int event) { cbMaterialListControls(ed, control, event); };
    panel.panelCallback = [&panel](int event) {
        if (event == ListTableDialog::EVENT_CLOSE) panel.done(QDialog::Rejected);
    };
    // Returns 0 after OK, whether or not the list file was written.
    return platform::PLATFORM_ExecDialog(panel) == QDialog::Accepted ? 0 : 1;
}
