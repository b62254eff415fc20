/*
 * Builds the two popups for moving records off a gauge. The file list dialog is configured by a
 * Controls set of numbers. Each of its buttons, its check box and its timer reports its own number
 * to controlCallback. Clicks in the tree go to treeCallback with the row. The transfer dialog is a
 * ProgressPanelUI with two bars, an Abort button and a watchdog timer. In both dialogs, Escape and
 * the close box reach panelCallback as EVENT_CLOSE when one is set.
 */
#include "panels/RecordXferUI.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QTreeWidget>
#include <QVBoxLayout>

// --- file list -----------------------------------------------------------------------------------

GaugeFileListUI::GaugeFileListUI(const Controls &c, const QString &objectName, const QString &title,
                                 const QString &deleteText, QWidget *parent)
    : QDialog(parent), controls(c)
{
    setObjectName(objectName);
    setWindowTitle(title);
    setModal(true);
    resize(640, 420);

    // A Controls whose selectAll number is 0 gets no Select All button, so the layout and
    // connection below test the pointer.
    if (controls.selectAll) {
        selectAllButton = new QPushButton(tr("Select All"), this);
        selectAllButton->setObjectName(QStringLiteral("SelectAllButton"));
    }
    refreshButton = new QPushButton(tr("Refresh"), this);
    refreshButton->setObjectName(QStringLiteral("RefreshButton"));
    transferButton = new QPushButton(tr("Transfer.."), this);
    transferButton->setObjectName(QStringLiteral("TransferButton"));
    closeButton = new QPushButton(tr("Close"), this);
    closeButton->setObjectName(QStringLiteral("CloseButton"));

    tree = new QTreeWidget(this);
    tree->setObjectName(QStringLiteral("FileTree"));
    tree->setRootIsDecorated(false);
    tree->setUniformRowHeights(true);
    tree->setSelectionMode(QAbstractItemView::SingleSelection);
    // With a custom policy, a right-click arrives as customContextMenuRequested, which is handled
    // below.
    tree->setContextMenuPolicy(Qt::CustomContextMenu);
    tree->header()->setStretchLastSection(false);

    countText = new QLabel(this);
    countText->setObjectName(QStringLiteral("FileCountText"));
    deleteBox = new QCheckBox(deleteText, this);
    deleteBox->setObjectName(QStringLiteral("DeleteAfterTransferBox"));

    // The timer is created stopped; its ticks are reported only after it has been started.
    timer = new QTimer(this);
    timer->setObjectName(QStringLiteral("ListTimeoutTimer"));

    auto *top = new QHBoxLayout;
    if (selectAllButton) top->addWidget(selectAllButton);
    top->addWidget(refreshButton);
    top->addStretch(1);
    top->addWidget(countText);

    auto *bottom = new QHBoxLayout;
    bottom->addWidget(deleteBox);
    bottom->addStretch(1);
    bottom->addWidget(transferButton);
    bottom->addWidget(closeButton);

    auto *main = new QVBoxLayout(this);
    main->addLayout(top);
    // The stretch factor of 1 gives the tree all the spare height.
    main->addWidget(tree, 1);
    main->addLayout(bottom);

    if (selectAllButton)
        connect(selectAllButton, &QPushButton::clicked, this,
                [this] { report(controls.selectAll, EVENT_COMMIT); });
    connect(refreshButton, &QPushButton::clicked, this, [this] { report(controls.refresh, EVENT_COMMIT); });
    connect(transferButton, &QPushButton::clicked, this,
            [this] { report(controls.transfer, EVENT_COMMIT); });
    // Close is reported as a commit of controls.close; the dialog does not close by itself.
    connect(closeButton, &QPushButton::clicked, this, [this] { report(controls.close, EVENT_COMMIT); });
    // Only the user's click is an event: the program sets the box without one.
    connect(deleteBox, &QCheckBox::clicked, this, [this] { report(controls.deleteBox, EVENT_COMMIT); });
    connect(timer, &QTimer::timeout, this, [this] { report(controls.timer, EVENT_TIMER_TICK); });
    // Rows are counted among top-level items only, so an item without a top-level index reports
    // -1.
    connect(tree, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem *item, int column) {
        if (treeCallback) treeCallback(EVENT_LEFT_CLICK, item ? tree->indexOfTopLevelItem(item) : -1, column);
    });
    connect(tree, &QTreeWidget::customContextMenuRequested, this, [this](const QPoint &pos) {
        // A right-click on empty space gives an invalid index, which reports a row of -1 and a
        // column of -1.
        const QModelIndex index = tree->indexAt(pos);
        if (treeCallback) treeCallback(EVENT_RIGHT_CLICK, index.isValid() ? index.row() : -1, index.column());
    });
}

void GaugeFileListUI::report(int control, int event)
{
    // Events are dropped while no control callback is set.
    if (controlCallback) controlCallback(control, event);
}

void GaugeFileListUI::closeEvent(QCloseEvent *event)
{
    if (!panelCallback) {
        QDialog::closeEvent(event);
        return;
    }
    // The close box is reported and not acted on; the callback decides whether the dialog goes
    // away.
    event->ignore();
    panelCallback(EVENT_CLOSE);
}

void GaugeFileListUI::reject()
{
    // Escape reports the same EVENT_CLOSE as the close box, so one handler covers both.
    if (panelCallback)
        panelCallback(EVENT_CLOSE);
    else
        QDialog::reject();
}

// The record file list passes its own control numbers, object name, title and delete caption; the
// base class builds everything else.
RecordFileListUI::RecordFileListUI(QWidget *parent)
    : GaugeFileListUI({CTRL_SELECT_ALL, CTRL_REFRESH, CTRL_TRANSFER, CTRL_CLOSE, CTRL_TREE, CTRL_COUNT,
                       CTRL_TIMER, CTRL_DELETE},
                      QStringLiteral("RecordFileList"), tr("Record File List"),
                      tr("Delete from the gauge after transfer"), parent)
{
}

// --- transfer progress ------------------------------------------------------------------------

GaugeTransferUI::GaugeTransferUI(const QString &objectName, const QString &title, QWidget *parent)
    : ProgressPanelUI(objectName, title, parent)
{
    // The bars appear top to bottom, File above Files, with Abort alone in the button row; the
    // watchdog starts stopped.
    fileProgress = addBar(CTRL_FILE_PROGRESS, tr("File"), QStringLiteral("FileProgress"));
    filesProgress = addBar(CTRL_FILES_PROGRESS, tr("Files"), QStringLiteral("FilesProgress"));
    abortButton = addButton(CTRL_ABORT, tr("Abort"), QStringLiteral("AbortButton"));
    watchdog = addTimer(CTRL_WATCHDOG, QStringLiteral("WatchdogTimer"));
}

void GaugeTransferUI::reject()
{
    // Escape joins the close box that ProgressPanelUI::closeEvent reports, as one EVENT_CLOSE.
    if (panelCallback)
        panelCallback(EVENT_CLOSE);
    else
        QDialog::reject();
}

// The record transfer adds only its object name and title to the shared transfer panel.
RecordTransferUI::RecordTransferUI(QWidget *parent)
    : GaugeTransferUI(QStringLiteral("RecordTransfer"), tr("Record Transfer"), parent)
{
}
