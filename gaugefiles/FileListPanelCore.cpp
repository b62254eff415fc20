/*
 * Drives the gauge file-list dialog that the record and B-scan modules share, with the Kind
 * supplying its texts, columns and operations. DisplayPanel builds the UI, routes its three
 * callbacks, opens the file-list queue, asks the gauge for a list and runs the dialog modally. An
 * arriving list replaces Dialog::kept and rebuilds the tree; a click in column 1 flips SELECTED on
 * the matching kept entry. Transfer hands copies of the ticked entries to Kind::transfer and, when
 * deleting is on, deletes only what the transfer reported as in the survey. The Dialog holds all
 * state between callbacks, and ui is non-null only while DisplayPanel runs.
 */
#include "gaugefiles/FileListPanelCore.h"

#include "data/AppLog.h"
#include "data/AppSettings.h"
#include "data/TextStrings.h"
#include "data/TsrError.h"
#include "gaugefiles/GaugeFileHooks.h"
#include "gaugefiles/TransferPanelCore.h"
#include "link/SendToGauge.h"
#include "link/ZELMOFileTransfer.h"
#include "panels/RecordXferUI.h"
#include "platform/CalTime.h"
#include "platform/Dialogs.h"
#include "platform/EventLoop.h"
#include "platform/Popups.h"

#include <algorithm>
#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QTreeWidget>

#include <strings.h>

#include <cstdio>
#include <string>

namespace filelistpanel {

namespace {

using UI = GaugeFileListUI;

// Formats one integer into a 128-byte buffer, so longer text is cut by snprintf; "%d Record Files"
// with 3 gives "3 Record Files".
std::string format(const char *fmt, int n)
{
    char text[128];
    std::snprintf(text, sizeof text, fmt, n);
    return text;
}

// Gauge names are fixed-width fields that may lack a terminator; strnlen stops at `width`, so the
// read never passes the field.
QString latin1(const char *text, std::size_t width)
{
    return QString::fromLatin1(text, static_cast<qsizetype>(strnlen(text, width)));
}

// A file the gauge listed without a date shows none (its entry carries the list's arrival time,
// which is not the file's).
QString dateText(const GaugeFileEntry &e)
{
    if (e.ulTime == platform::CALTIME_UNKNOWN || (e.ucFlags & GAUGEFILE_NO_TIME)) return QStringLiteral("-");
    return QString::fromStdString(platform::CALTIME_Format(e.ulTime, "%d-%b-%Y %H:%M"));
}

void setTick(QTreeWidgetItem *item, const GaugeFileEntry &e)
{
    // Shown, not user-checkable: the tree's click callback flips the entry and sets the mark.
    item->setData(1, Qt::CheckStateRole, (e.ucFlags & GAUGEFILE_SELECTED) ? Qt::Checked : Qt::Unchecked);
}

// The check box only mirrors d.deleteAfterTransfer; OnControl flips the flag itself and then calls
// this.
void showDeleteFlag(Dialog &d)
{
    d.ui->deleteBox->setChecked(d.deleteAfterTransfer);
}

// The comparison ignores case, so any capitalisation of the reserved name is caught.
bool isDeleteAll(const char *name) { return strcasecmp(name, SENDTOGAUGE_DELETE_ALL) == 0; }

} // namespace

int DisplayPanel(Dialog &d, const Kind &k)
{
    // A second call while the dialog is open returns at once and leaves the open dialog untouched.
    if (d.ui) return TSR_ERR_FAILED;  // already open
    d.ui = k.makeUI();
    d.selectAll = 0;
    d.transferChosen = false;
    d.done = false;
    d.waiting = false;
    // The timer and the buttons share one control callback: the timer id captured here routes to
    // cbTimer, everything else to cbControls, and a null callback is skipped.
    d.ui->controlCallback = [cb = k.cbControls, cbTimer = k.cbTimer, timer = d.ui->controls.timer](int control,
                                                                                                int event) {
        if (control == timer) {
            if (cbTimer) cbTimer(event);
        } else if (cb) {
            cb(control, event);
        }
    };
    d.ui->treeCallback = [cb = k.cbTree](int event, int row, int column) {
        if (cb) cb(event, row, column);
    };
    d.ui->panelCallback = [cb = k.cbPanel](int event) {
        if (cb) cb(event);
    };
    // A failed queue creation is only logged; the dialog still opens.
    if (FileListTransferTSQ_Create(k.cbListTSQ) != TSR_ERR_NONE)
        LogPrintf("%s File List: no file-list queue", k.what);

    if (k.checkRecordsFolder && APPSETTINGS_GetCommsGaugeType() == GAUGE_TYPE_ZELMO)
        ZELMO_FILETRANSFER_Initialise();

    SetupTree(d, k);
    RequestList(d, k);
    // All further work happens in the callbacks until one of them calls done() and ends the modal
    // loop.
    if (!d.done) platform::PLATFORM_ExecDialog(*d.ui);

    // The queue is discarded and the UI destroyed after the loop, so a message read later finds no
    // ui and OnListMessage drops it.
    FileListTransferTSQ_Discard();
    d.ui.reset();
    d.waiting = false;
    // transferChosen is set only by the Transfer button and whatever the transfer returned, so a
    // failed transfer still gives 0.
    return d.transferChosen ? TSR_ERR_NONE : TSR_ERR_FAILED;
}

void SetupTree(Dialog &d, const Kind &k)
{
    QTreeWidget *tree = d.ui->tree;
    tree->setColumnCount(6);
    QStringList labels;
    for (const char *label : k.columnLabels) labels << QString::fromLatin1(label);
    tree->setHeaderLabels(labels);
    // The Kind's widths are minimums; FillTree widens columns for their contents but never below
    // these.
    for (int c = 0; c < 6; ++c) tree->setColumnWidth(c, k.columnWidths[c]);
    // The tool-tip texts use '\r' as their line break and Qt needs '\n'.
    tree->setToolTip(QString::fromLatin1(k.treeTip).replace(QLatin1Char('\r'), QLatin1Char('\n')));
    d.ui->deleteBox->setToolTip(QString::fromLatin1(k.deleteTip).replace(QLatin1Char('\r'), QLatin1Char('\n')));
    showDeleteFlag(d);
}

void RequestList(Dialog &d, const Kind &k)
{
    // Lists already queued are flushed, so a reply to an earlier request cannot fill the fresh
    // tree; kept is left as it was until a new list arrives.
    FileListTransferTSQ_FlushAll();
    d.ui->transferButton->setEnabled(false);
    d.ui->countText->setText(QString::fromStdString(format(k.countFormat, 0)));
    d.ui->tree->clear();
    if (k.requestList) k.requestList();
    d.waiting = true;
    // The time-out is given in seconds and the timer takes milliseconds: 5.0 gives 5000.
    d.ui->timer->start(static_cast<int>(GAUGEFILES_GetTimings().listTimeout * 1000.0));
}

void OnListMessage(Dialog &d, const Kind &k)
{
    FileListTransferMessage msg;
    if (FileListTransferTSQ_ReadMessage(&msg) != TSR_ERR_NONE) return;
    if (!d.ui) return;
    if (msg.eListKind != k.listKind) {
        // Another dialog's list: drop it and keep waiting for ours, time-out included.
        LogPrintf("%s File List: a list of another kind (%d) was dropped", k.what, msg.eListKind);
        return;
    }
    // A null list handle counts as an empty list, giving a count of 0 and a disabled Transfer
    // button; replacing kept drops ticks made on the previous list.
    d.kept = msg.hList ? *msg.hList : FileList{};
    FillTree(d, k);
    d.waiting = false;
    d.ui->timer->stop();
}

// Rebuilds every row from kept, so row i always shows kept[i], which OnTree relies on when it maps
// a clicked row to an entry.
void FillTree(Dialog &d, const Kind &k)
{
    showDeleteFlag(d);
    const int n = static_cast<int>(d.kept.size());
    d.ui->countText->setText(QString::fromStdString(format(k.countFormat, n)));
    d.ui->transferButton->setEnabled(n > 0);
    if (d.ui->selectAllButton)
        d.ui->selectAllButton->setText(d.selectAll ? QStringLiteral("Clear All") : QStringLiteral("Select All"));

    QTreeWidget *tree = d.ui->tree;
    tree->setUpdatesEnabled(false);
    tree->clear();
    QList<QTreeWidgetItem *> rows;
    for (int i = 0; i < n; ++i) {
        const GaugeFileEntry &e = d.kept[static_cast<std::size_t>(i)];
        auto *item = new QTreeWidgetItem;
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
        item->setText(0, QString::number(i + 1));
        setTick(item, e);
        item->setText(2, latin1(e.acFileName, GAUGEFILE_NAME_LEN));
        item->setText(3, k.recordTypeColumn ? QString::fromLatin1(TEXT_Get(apcTEXT_RecordType, e.eRecordType))
                                            : latin1(e.acLabel, GAUGEFILE_NAME_LEN));
        item->setText(4, dateText(e));
        item->setText(5, QString::number(e.lPoints));
        rows << item;
    }
    tree->addTopLevelItems(rows);
    // A column keeps its width unless an entry (a date with its time) needs more.
    for (int c = 0; c < 6; ++c) {
        tree->resizeColumnToContents(c);
        tree->setColumnWidth(c, std::max(tree->columnWidth(c), k.columnWidths[c]));
    }
    tree->setUpdatesEnabled(true);
}

int CountSelected(const Dialog &d)
{
    int n = 0;
    for (const GaugeFileEntry &e : d.kept)
        if (e.ucFlags & GAUGEFILE_SELECTED) ++n;
    return n;
}

void TransferSelected(Dialog &d, const Kind &k)
{
    const int n = CountSelected(d);
    if (n == 0) {
        platform::MessagePopup(k.listTitle, k.noneSelected);
        return;
    }
    // Goes on only when the popup returns 1, the first button, Transfer.
    if (platform::GenericMessagePopup(k.confirmTitle, format(k.confirmFormat, n), {"Transfer", "Cancel"}, 1, 2) != 1)
        return;
    FileList selected;
    for (const GaugeFileEntry &e : d.kept)
        if (e.ucFlags & GAUGEFILE_SELECTED) selected.push_back(e);

    FileList inSurvey;
    // The survey list is asked for only when deleting, and a missing transfer function counts as
    // -1, which skips any deletion.
    const int rc = k.transfer ? k.transfer(selected, d.deleteAfterTransfer ? &inSurvey : nullptr) : -1;
    if (rc != TSR_ERR_NONE || !d.deleteAfterTransfer) return;
    // Only what is safely in the survey leaves the gauge.
    for (const GaugeFileEntry &e : selected) {
        bool in = false;
        // Entries match on their first GAUGEFILE_NAME_LEN name characters; an entry without a
        // match is only logged.
        for (const GaugeFileEntry &s : inSurvey)
            if (strncmp(s.acFileName, e.acFileName, GAUGEFILE_NAME_LEN) == 0) in = true;
        if (!in)
            LogPrintf("%s File [%s] kept on the gauge: it did not reach the survey whole", k.what,
                      xferpanel::FileName(e).c_str());
    }
    if (k.deleteFiles) k.deleteFiles(inSurvey);
}

void SelectAll(Dialog &d, const Kind &k)
{
    // Sets or clears every entry to the new state instead of inverting each: with 2 of 5 ticked
    // and the flag at 0, a press ticks all 5 and the button reads "Clear All".
    d.selectAll = !d.selectAll;
    for (GaugeFileEntry &e : d.kept) {
        if (d.selectAll)
            e.ucFlags |= GAUGEFILE_SELECTED;
        else
            e.ucFlags &= static_cast<std::uint8_t>(~GAUGEFILE_SELECTED);
    }
    FillTree(d, k);
}

void OnControl(Dialog &d, const Kind &k, int control, int event)
{
    // Only commit events act; other events from the same controls are ignored.
    if (!d.ui || event != UI::EVENT_COMMIT) return;
    const UI::Controls &c = d.ui->controls;
    // The Select All control is tested only when the dialog has one, so an id of 0 never matches.
    if (c.selectAll && control == c.selectAll) {
        SelectAll(d, k);
    } else if (control == c.refresh) {
        RequestList(d, k);
    } else if (control == c.transfer) {
        TransferSelected(d, k);
        // The dialog closes whatever the transfer's outcome.
        d.done = true;
        d.transferChosen = true;
        if (d.ui) d.ui->done(QDialog::Accepted);
    } else if (control == c.close) {
        d.done = true;
        d.ui->done(QDialog::Rejected);
    } else if (control == c.deleteBox) {
        d.deleteAfterTransfer = !d.deleteAfterTransfer;
        showDeleteFlag(d);
    }
}

void OnTree(Dialog &d, int event, int row, int column)
{
    if (!d.ui || row < 0) return;
    QTreeWidgetItem *item = d.ui->tree->topLevelItem(row);
    if (!item) return;
    if (event == UI::EVENT_RIGHT_CLICK) {
        d.ui->tree->setCurrentItem(item);
        return;
    }
    if (event != UI::EVENT_LEFT_CLICK) return;
    d.ui->tree->setCurrentItem(item);
    // Only column 1 flips the tick; the bounds check keeps a row past the end of kept from
    // indexing it.
    if (column != 1 || static_cast<std::size_t>(row) >= d.kept.size()) return;
    GaugeFileEntry &e = d.kept[static_cast<std::size_t>(row)];
    e.ucFlags ^= GAUGEFILE_SELECTED;
    setTick(item, e);
}

void OnPanel(Dialog &d, int event)
{
    if (!d.ui || event != UI::EVENT_CLOSE) return;
    d.done = true;
    d.ui->done(QDialog::Rejected);
}

void OnTimer(Dialog &d, const Kind &k, int event)
{
    if (!d.ui || event != UI::EVENT_TIMER_TICK) return;
    // Acts only while a list is awaited; stopping the timer and clearing waiting first makes the
    // time-out popup show once per request.
    if (!d.waiting) return;
    d.ui->timer->stop();
    d.waiting = false;
    platform::MessagePopup(k.timeoutTitle, k.timeoutText);
}

int DeleteFromGauge(const FileList &list, int (*deleteOne)(const char *fileName), const char *what)
{
    // deleteOne's result is ignored and the function always returns 0; with a null deleteOne the
    // loop only pauses.
    const double pause = GAUGEFILES_GetTimings().pauseBetweenDeletes;
    for (const GaugeFileEntry &e : list) {
        if (e.ucFlags & GAUGEFILE_SELECTED) {
            const std::string name = xferpanel::FileName(e);
            if (isDeleteAll(name.c_str()))
                LogPrintf("%s Delete [%s] skipped: the gauge takes that name for every file", what, name.c_str());
            else if (deleteOne)
                deleteOne(name.c_str());
        }
        platform::PLATFORM_DelayProcessingEvents(pause);
    }
    return TSR_ERR_NONE;
}

} // namespace filelistpanel
