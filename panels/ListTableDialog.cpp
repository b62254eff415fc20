/*
 * Builds a modal dialog from a caption label, a single-selection table and a row of buttons, and
 * turns each button click, the table's Delete entry, the close box and Escape into calls to the
 * two callbacks. Buttons are keyed by their control number, and rows are counted from 1 outside
 * the class.
 */
#include "panels/ListTableDialog.h"

#include <QAbstractItemDelegate>
#include <QAction>
#include <algorithm>
#include <QCloseEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

ListTableDialog::ListTableDialog(const QString &objectName, const QString &title, QWidget *parent)
    : QDialog(parent)
{
    setObjectName(objectName);
    setWindowTitle(title);
    setModal(true);
    label = new QLabel(this);
    label->setObjectName(QStringLiteral("TableLabel"));
    table = new QTableWidget(this);
    table->setObjectName(QStringLiteral("Table"));
    table->setSelectionMode(QAbstractItemView::SingleSelection);
    // The list fills the dialog: the last column takes the width the button row gives, and
    // the table is tall enough for a dozen rows before it scrolls.
    table->horizontalHeader()->setStretchLastSection(true);
    table->verticalHeader()->setDefaultSectionSize(22);
    // A dozen rows of 22 pixels plus 30 gives a minimum height of 12 * 22 + 30 = 294 pixels.
    table->setMinimumHeight(12 * 22 + 30);
    // The table's own entries are not offered; only Delete.
    table->setContextMenuPolicy(Qt::ActionsContextMenu);
    auto *del = new QAction(tr("Delete"), table);
    del->setObjectName(QStringLiteral("DeleteEntry"));
    table->addAction(del);
    connect(del, &QAction::triggered, this, [this] {
        if (controlCallback) controlCallback(CTRL_TABLE, EVENT_DELETE_ENTRY);
    });
    m_buttonRow = new QHBoxLayout;
    auto *main = new QVBoxLayout(this);
    main->addWidget(label);
    main->addWidget(table);
    main->addLayout(m_buttonRow);
}

void ListTableDialog::addButton(int control, const QString &text, const QString &objectName)
{
    auto *b = new QPushButton(text, this);
    b->setObjectName(objectName);
    b->setAutoDefault(false);
    // Adding a second button with the same control number replaces the map entry, so button()
    // returns the later one, while both stay in the row and both report that control.
    m_buttons[control] = b;
    m_buttonRow->addWidget(b);
    connect(b, &QPushButton::clicked, this, [this, control] {
        if (controlCallback) controlCallback(control, EVENT_COMMIT);
    });
}

QPushButton *ListTableDialog::button(int control) const
{
    const auto it = m_buttons.find(control);
    return it == m_buttons.end() ? nullptr : it->second;
}

void ListTableDialog::commitOpenEdit()
{
    const QModelIndex index = table->currentIndex();
    // These tables hold no cell widgets: a widget on a cell is its open editor.
    QWidget *editor = index.isValid() ? table->indexWidget(index) : nullptr;
    if (!editor) return;
    QAbstractItemDelegate *delegate = table->itemDelegateForIndex(index);
    // The data is committed before the editor is closed, so the typed text reaches the item before
    // the editor goes away.
    emit delegate->commitData(editor);
    emit delegate->closeEditor(editor, QAbstractItemDelegate::NoHint);
}

// currentRow() is -1 when no cell is current, which gives 0 here.
int ListTableDialog::activeRow() const { return table->currentRow() + 1; }

void ListTableDialog::setActiveRow(int row)
{
    // Rows outside 1..rowCount are ignored. With no current column (-1), column 0 is used, so row
    // 3 selects cell (2, 0).
    if (row >= 1 && row <= table->rowCount()) table->setCurrentCell(row - 1, std::max(table->currentColumn(), 0));
}

void ListTableDialog::closeEvent(QCloseEvent *event)
{
    // The event is ignored, so the window stays open unless the panel callback closes it.
    event->ignore();
    if (panelCallback) panelCallback(EVENT_CLOSE);
    else reject();
}

void ListTableDialog::reject()
{
    if (panelCallback)
        panelCallback(EVENT_CLOSE);
    else
        QDialog::reject();
}
