#include "panels/CommentsUI.h"
#include "panels/ColumnFit.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QPushButton>
#include <QTableWidget>
#include <QTreeWidget>
#include <QVBoxLayout>

CommentsPanelUI::CommentsPanelUI(QWidget *parent)
    : ListTableDialog(QStringLiteral("CommentsPanel"), tr("Comments List"), parent)
{
    table->setColumnCount(1);
    table->setHorizontalHeaderLabels({tr("Comment")});
    table->setColumnWidth(0, 200);
    addButton(CTRL_OK, tr("OK"), QStringLiteral("OkButton"));
    addButton(CTRL_CANCEL, tr("Cancel"), QStringLiteral("CancelButton"));
    addButton(CTRL_LOAD, tr("Load..."), QStringLiteral("LoadButton"));
    addButton(CTRL_SAVE, tr("Save..."), QStringLiteral("SaveButton"));
    addButton(CTRL_DEFAULTS, tr("Defaults"), QStringLiteral("DefaultsButton"));
    addButton(CTRL_MOVE_DOWN, tr("Move Down"), QStringLiteral("MoveDownButton"));
    addButton(CTRL_MOVE_UP, tr("Move Up"), QStringLiteral("MoveUpButton"));
}

CommentSelectUI::CommentSelectUI(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("CommentSelectPanel"));
    setWindowTitle(tr("Select Comments"));
    setModal(true);
    tree = new QTreeWidget(this);
    tree->setObjectName(QStringLiteral("CommentTree"));
    tree->setColumnCount(3);
    tree->setHeaderLabels({tr("No"), tr("Select"), tr("Comment")});
    tree->setColumnWidth(0, 40);
    tree->setColumnWidth(1, 40);
    tree->setColumnWidth(2, 200);
    COLUMNFIT_Keep(tree, {40, 40, 200});
    tree->setRootIsDecorated(false);
    okButton = new QPushButton(tr("OK"), this);
    okButton->setObjectName(QStringLiteral("OkButton"));
    cancelButton = new QPushButton(tr("Cancel"), this);
    cancelButton->setObjectName(QStringLiteral("CancelButton"));
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(okButton);
    buttons->addWidget(cancelButton);
    auto *main = new QVBoxLayout(this);
    main->addWidget(tree);
    main->addLayout(buttons);
    connect(okButton, &QPushButton::clicked, this, [this] {
        if (controlCallback) controlCallback(CTRL_OK, EVENT_COMMIT);
    });
    connect(cancelButton, &QPushButton::clicked, this, [this] {
        if (controlCallback) controlCallback(CTRL_CANCEL, EVENT_COMMIT);
    });
    connect(tree, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem *item, int column) {
        if (clicked && item) clicked(tree->indexOfTopLevelItem(item), column);
    });
}

void CommentSelectUI::setMark(int row, bool on)
{
    if (QTreeWidgetItem *item = tree->topLevelItem(row)) item->setCheckState(1, on ? Qt::Checked : Qt::Unchecked);
}

bool CommentSelectUI::mark(int row) const
{
    const QTreeWidgetItem *item = tree->topLevelItem(row);
    return item && item->checkState(1) == Qt::Checked;
}

void CommentSelectUI::closeEvent(QCloseEvent *event)
{
    event->ignore();
    if (panelCallback) panelCallback(EVENT_CLOSE);
    else reject();
}

void CommentSelectUI::reject()
{
    if (panelCallback)
        panelCallback(EVENT_CLOSE);
    else
        QDialog::reject();
}
