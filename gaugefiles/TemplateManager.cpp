/*
 * Lists the files in the template folder that read as templates, shows them in a tree, and lets
 * the user tick, edit and delete them; in send mode it also sends the ticked ones to the gauge.
 * Each row i of the tree is built from `gMgr.entries[i]`, so row numbers from the tree index
 * straight into that vector. Sending opens a transfer panel with a queue of entries. It hands the
 * front template to `SENDTOGAUGE_DataLoggerTemplate` and then follows record-transfer events:
 * acknowledgements move the progress bars, a queue-empty event moves on to the next template, and
 * a failure aborts. Each panel keeps its state in a file-scope struct that is filled when the
 * panel opens and cleared or restored when it closes.
 */
#include "gaugefiles/TemplateManager.h"

#include "data/AppLog.h"
#include "data/AppSettings.h"
#include "data/TemplateFile.h"
#include "data/TextStrings.h"
#include "data/TsrError.h"
#include "gaugefiles/Templates.h"
#include "link/SendToGauge.h"
#include "link/TransferQueues.h"
#include "panels/TemplatesUI.h"
#include "platform/ByteIO.h"
#include "platform/Dialogs.h"
#include "platform/Popups.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTreeWidget>

#include <cstdio>
#include <deque>
#include <string>

namespace {

// These three ids are only compared with the id carried by an acknowledgement event. A header
// acknowledgement counts one finished template; a fields or points acknowledgement counts one
// block.
constexpr std::uint16_t kMsgTemplateHeader = 0x8207;
constexpr std::uint16_t kMsgTemplateFields = 0x8210;
constexpr std::uint16_t kMsgTemplatePoints = 0x8211;

// --- manager ------------------------------------------------------------------------------------

struct ManagerState {
    // Points at the dialog on `TemplateManager_DisplayPanel`'s stack. It is valid only while that
    // dialog runs, and the state is reset after it.
    TemplateManagerUI *panel = nullptr;
    // In mode 1 the Send button is shown and delete-selected and edit are disabled; any other
    // value means manage only.
    int sendMode = 0;
    // `entries[i]` belongs to tree row i, because `ScanFolder` builds both in the same order.
    // `activeEntry` and the tick callback index this vector with the tree row.
    std::vector<TemplateListEntry> entries;
};
ManagerState gMgr;

void TemplateManager_ScanFolder()
{
    TemplateManagerUI &p = *gMgr.panel;
    // Each rescan rebuilds every entry with `lSelected` 0. All ticks are therefore cleared after
    // an edit or a delete, together with the tree rows.
    gMgr.entries.clear();
    char folder[APPSETTINGS_PATH_LEN] = {};
    APPSETTINGS_GetTemplateFolderPath(folder);
    const QDir dir(QString::fromLocal8Bit(folder));
    // This takes only regular files matching *.dat, sorted by name. A file that fails to read is
    // skipped, so the count shown covers readable templates only.
    const QStringList files = dir.entryList({QStringLiteral("*.dat")}, QDir::Files, QDir::Name);
    for (const QString &file : files) {
        const std::string path = std::string(folder) + "/" + file.toLocal8Bit().toStdString();
        TemplateData t;
        if (TEMPLATEFILE_ReadFromFile(&t, path.c_str()) != 0) continue;  // not a template: left out
        TemplateListEntry e;
        platform::copyText(e.acName, t.acName);
        platform::copyText(e.acFullPath, path.c_str());
        platform::copyText(e.acDisplayName, t.acName);
        platform::copyText(e.acDescription, t.acDescription);
        platform::copyText(e.acExcelTemplate, t.acExcelTemplate);
        e.eRecordType = t.eRecordType;
        // The point count comes from the measurement-point list actually read from the file.
        e.lPointCount = static_cast<std::int32_t>(t.hMPoints.size());
        gMgr.entries.push_back(e);
    }
    p.count->setText(QStringLiteral("%1 Templates").arg(gMgr.entries.size()));
    // The send and delete/edit buttons are set on every rescan, so they keep matching the mode the
    // manager was opened in.
    const bool send = gMgr.sendMode == 1;
    p.button(TemplateManagerUI::CTRL_SEND)->setVisible(send);
    p.button(TemplateManagerUI::CTRL_DELETE_SELECTED)->setEnabled(!send);
    p.button(TemplateManagerUI::CTRL_EDIT)->setEnabled(!send);
    p.tree->clear();
    for (std::size_t i = 0; i < gMgr.entries.size(); ++i) {
        const TemplateListEntry &e = gMgr.entries[i];
        auto *item = new QTreeWidgetItem(p.tree);
        item->setText(0, QString::number(i + 1));
        // The tick follows the entry; Qt must not toggle it on its own as well.
        item->setFlags(item->flags() & ~Qt::ItemIsUserCheckable);
        // Every row starts unticked, which matches the entry's `lSelected` of 0.
        item->setCheckState(1, Qt::Unchecked);
        item->setText(2, QString::fromLatin1(e.acDisplayName));
        item->setText(3, QString::fromLatin1(e.acDescription));
        item->setText(4, QString::fromLatin1(e.acExcelTemplate));
        item->setText(5, QString::fromLatin1(TEXT_Get(apcTEXT_RecordType, e.eRecordType)));
        item->setText(6, QString::number(e.lPointCount));
    }
}

const TemplateListEntry *activeEntry()
{
    // With no current item the row is -1, and the function returns null; every caller then does
    // nothing.
    const int row = gMgr.panel->tree->indexOfTopLevelItem(gMgr.panel->tree->currentItem());
    if (row < 0 || row >= static_cast<int>(gMgr.entries.size())) return nullptr;
    return &gMgr.entries[static_cast<std::size_t>(row)];
}

void TemplateManager_EditActive()
{
    const TemplateListEntry *active = activeEntry();
    if (!active) return;
    const std::string path = active->acFullPath;
    TemplateData t;
    if (TEMPLATEFILE_ReadFromFile(&t, path.c_str()) != 0) {
        platform::MessagePopup("Edit Template", "Failed to load template file!");
        LogPrintf("Edit Template : Failed to load template file '%s'", path.c_str());
        return;
    }
    // A nonzero result from the editor leaves both the file and the list untouched.
    if (TemplateEditPanel_DisplayPanel(3, &t) != 0) return;
    if (TEMPLATEFILE_SaveToFile(&t, path.c_str()) != 0) {
        platform::MessagePopup("Edit Template", "Failed to save template file!");
        LogPrintf("Edit Template : Failed to save template file '%s'", path.c_str());
        return;
    }
    // The rescan shows the saved name, description and point count, and clears all ticks.
    TemplateManager_ScanFolder();
}

// The result is true only when the first button, Delete, is chosen.
bool askDelete(const char *text) { return platform::GenericMessagePopup("Template Manager", text, {"Delete", "Cancel"}, 1, 2) == 1; }

void TemplateManager_DeleteActive()
{
    const TemplateListEntry *active = activeEntry();
    if (!active) return;
    char text[320];
    std::snprintf(text, sizeof text, "Confirm Delete Template '%s'", active->acDisplayName);
    if (!askDelete(text)) return;
    // The result of the remove is not checked; the rescan that follows shows whichever files
    // remain.
    QFile::remove(QString::fromLocal8Bit(active->acFullPath));
    TemplateManager_ScanFolder();
}

void TemplateManager_DeleteSelected()
{
    int n = 0;
    // Counts the ticked entries; with none ticked nothing is asked or removed.
    for (const TemplateListEntry &e : gMgr.entries) n += e.lSelected ? 1 : 0;
    if (n == 0) return;
    char text[96];
    std::snprintf(text, sizeof text, "Confirm Delete of %d Template Files", n);
    if (!askDelete(text)) return;
    for (const TemplateListEntry &e : gMgr.entries)
        if (e.lSelected) QFile::remove(QString::fromLocal8Bit(e.acFullPath));
    TemplateManager_ScanFolder();
}

void TemplateManager_SendSelected()
{
    // Copies of the ticked entries, so the transfer works on its own list while the manager's
    // entries stay as they are.
    std::vector<TemplateListEntry> send;
    for (const TemplateListEntry &e : gMgr.entries)
        if (e.lSelected) send.push_back(e);
    if (send.empty()) return;
    char text[96];
    std::snprintf(text, sizeof text, "Confirm Send of %d Template to the Gauge", static_cast<int>(send.size()));
    if (platform::GenericMessagePopup("Template Manager", text, {"Send", "Cancel"}, 1, 2) != 1) return;
    // No rescan follows, so the ticks remain after the transfer panel closes.
    TemplateTransfer_DisplayPanel(send);
}

void cbTemplateManagerControls(int control, int event)
{
    using UI = TemplateManagerUI;
    if (event == UI::EVENT_CLOSE) {
        gMgr.panel->done(QDialog::Accepted);
        return;
    }
    switch (control) {
    case UI::CTRL_SEND: TemplateManager_SendSelected(); break;
    case UI::CTRL_DELETE_SELECTED:
    case UI::CTRL_MENU_DELETE_SELECTED: TemplateManager_DeleteSelected(); break;
    case UI::CTRL_EDIT:
    case UI::CTRL_MENU_EDIT: TemplateManager_EditActive(); break;
    case UI::CTRL_MENU_DELETE: TemplateManager_DeleteActive(); break;
    case UI::CTRL_CLOSE: gMgr.panel->done(QDialog::Accepted); break;
    default: break;
    }
}

void cbTemplateManagerTree(int row, int column)
{
    // Only clicks in column 1, the tick column, toggle an entry; other columns and rows outside
    // the list are ignored.
    if (column != 1 || row < 0 || row >= static_cast<int>(gMgr.entries.size())) return;
    TemplateListEntry &e = gMgr.entries[static_cast<std::size_t>(row)];
    // Flips between 0 and 1; the tick shown in the tree is then set to match the entry.
    e.lSelected = 1 - e.lSelected;
    gMgr.panel->setTick(row, e.lSelected != 0);
}

// --- transfer -----------------------------------------------------------------------------------

struct TransferState {
    TemplateTransferUI *panel = nullptr;
    // The front entry is the template being sent. It is removed only when its queue-empty event
    // arrives.
    std::deque<TemplateListEntry> work;
    // `templates` and `blocks` count the acknowledgements received, for the two progress bars.
    int templates = 0;
    int blocks = 0;
    // Once set, the event loop stops reading, and `DisplayPanel` does not open a dialog that is
    // already closed.
    bool closed = false;
};
TransferState gXfer;

// Events still waiting when the panel closes are not acted on.
void TemplateTransfer_Close()
{
    gXfer.closed = true;
    if (gXfer.panel) gXfer.panel->done(QDialog::Accepted);
}

void TemplateTransfer_SetupPanel(int entries)
{
    TemplateTransferUI &p = *gXfer.panel;
    // The template bar has one step per entry. The block bar's range is set again for each
    // template in `SendNextTemplate`.
    p.templates->setRange(0, entries);
    p.templates->setValue(0);
    p.blocks->setRange(0, 10);
    p.blocks->setValue(0);
}

void TemplateTransfer_SendNextTemplate()
{
    if (gXfer.work.empty()) {
        TemplateTransfer_Close();
        return;
    }
    const TemplateListEntry &e = gXfer.work.front();
    TemplateData t;
    // An unticked entry or an unreadable file stops here: nothing is sent, the entry stays at the
    // front, and no event arrives to move things on.
    if (!e.lSelected || TEMPLATEFILE_ReadFromFile(&t, e.acFullPath) != 0) {
        // Nothing goes; the panel stays for the user to close.
        LogPrintf("Template Transfer : Failed to load template file '%s'", e.acFullPath);
        return;
    }
    // The block bar's range is the number of block messages this template takes, as counted by
    // `TemplateTransfer_BlockCount`.
    gXfer.panel->blocks->setRange(0, TemplateTransfer_BlockCount(static_cast<int>(t.hUserFields.size()),
                                                                  static_cast<int>(t.hMPoints.size())));
    gXfer.blocks = 0;
    gXfer.panel->blocks->setValue(0);
    // Only starts the send; progress and the move to the next template come back later as events
    // through `cbTemplateTransferEvent`.
    SENDTOGAUGE_DataLoggerTemplate(&t);
}

void TemplateTransfer_RemoveFirst()
{
    // The check keeps a queue-empty event that arrives after a failure has cleared the list from
    // popping an empty deque.
    if (!gXfer.work.empty()) gXfer.work.pop_front();
}

void cbTemplateTransferEvent()
{
    RecXferEvent ev;
    // Each call drains every waiting event. It stops as soon as the panel is closed, so later
    // events stay unread until the queue is discarded.
    while (gXfer.panel && !gXfer.closed && RecXferEventTSQ_ReadMessage(&ev) == TSR_ERR_NONE) {
        switch (ev.eType) {
        case RECXFER_COMMAND_ACKED:
            if (ev.usMessageId == kMsgTemplateFields || ev.usMessageId == kMsgTemplatePoints) {
                gXfer.panel->blocks->setValue(++gXfer.blocks);
            } else if (ev.usMessageId == kMsgTemplateHeader) {
                gXfer.panel->templates->setValue(++gXfer.templates);
            }
            break;
        case RECXFER_COMMAND_QUEUE_EMPTY:
            // The front template is done. It is removed before the next send, so an empty list
            // reaches `SendNextTemplate`, which closes the panel.
            TemplateTransfer_RemoveFirst();
            TemplateTransfer_SendNextTemplate();
            break;
        case RECXFER_COMMAND_FAILED:
            // The transfer ends before the message shows: the message's own event loop runs this
            // callback again, and the queue-empty event that follows the failure must find nothing
            // left to send.
            gXfer.work.clear();
            TemplateTransfer_Close();
            platform::MessagePopup("Template Transfer",
                                   "The Templates failed to transfer the the gauge.\rThe transfer has been aborted.");
            return;
        default:
            break;
        }
    }
}

} // namespace

int TemplateTransfer_BlockCount(int userFields, int points)
{
    // For example, 12 user fields give (12+4)/5 = 3 field blocks and 120 points give (120+49)/50 =
    // 3 point blocks, 6 in all; with 0 fields and 0 points the count is 1 + 1 = 2.
    const int fieldBlocks = userFields <= 0 ? 1 : (userFields + 4) / 5;
    const int pointBlocks = points <= 0 ? 1 : (points + 49) / 50;
    return fieldBlocks + pointBlocks;
}

int TemplateTransfer_DisplayPanel(const std::vector<TemplateListEntry> &entries)
{
    TemplateTransferUI panel(QApplication::activeWindow());
    // The outer transfer state is kept here and put back at the end, so a transfer started while
    // another's state is set leaves that state as it was.
    const TransferState saved = std::move(gXfer);
    gXfer = TransferState{};
    gXfer.panel = &panel;
    gXfer.work.assign(entries.begin(), entries.end());
    // The event queue exists before the first send, so no acknowledgement for it can be missed.
    RecXferEventTSQ_Create(cbTemplateTransferEvent);
    TemplateTransfer_SetupPanel(static_cast<int>(entries.size()));
    panel.closeCallback = TemplateTransfer_Close;
    TemplateTransfer_SendNextTemplate();
    // An empty list has closed the panel already.
    if (!gXfer.closed) platform::PLATFORM_ExecDialog(panel);
    // The queue is discarded only after the dialog ends, including when an empty list closed it at
    // once.
    RecXferEventTSQ_Discard();
    gXfer = saved;
    return 0;
}

int TemplateManager_DisplayPanel(int sendMode)
{
    TemplateManagerUI panel(QApplication::activeWindow());
    gMgr.panel = &panel;
    const GaugeOptions *options = APPSETTINGS_GetGaugeOptions();
    // Send mode is kept only when the gauge options include `GAUGEOPTION_TEMPLATES`; with no
    // options, or without that bit, the manager opens in mode 0.
    gMgr.sendMode = (options && (*options & GAUGEOPTION_TEMPLATES)) ? sendMode : 0;
    gMgr.entries.clear();
    panel.controlCallback = cbTemplateManagerControls;
    panel.clicked = cbTemplateManagerTree;
    TemplateManager_ScanFolder();
    platform::PLATFORM_ExecDialog(panel);
    // Clears the panel pointer and the entries so nothing refers to the destroyed dialog.
    gMgr = ManagerState{};
    return 1;
}
