#include "panels/BScanUI.h"

#include <QFormLayout>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTableWidget>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

BScanFileListUI::BScanFileListUI(QWidget *parent)
    : GaugeFileListUI({0, CTRL_REFRESH, CTRL_TRANSFER, CTRL_CLOSE, CTRL_TREE, CTRL_COUNT, CTRL_TIMER,
                       CTRL_DELETE},
                      QStringLiteral("BScanFileList"), tr("B-Scan File List"),
                      tr("Delete from the gauge after transfer"), parent)
{
}

BScanTransferUI::BScanTransferUI(QWidget *parent)
    : GaugeTransferUI(QStringLiteral("BScanTransfer"), tr("B-Scan Transfer"), parent)
{
}

BScanNotesUI::BScanNotesUI(QWidget *parent) : EditorPanelUI(parent)
{
    setObjectName(QStringLiteral("BScanNotes"));
    setWindowTitle(tr("B-Scan Notes"));
    notesLabel = new QLabel(this);
    notesLabel->setObjectName(QStringLiteral("NotesLabel"));
    auto *main = new QVBoxLayout(this);
    main->addWidget(notesLabel);
    main->addWidget(addText(CTRL_NOTES, "Notes", 254));
    auto *row = new QHBoxLayout;
    row->addStretch(1);
    row->addWidget(addButton(CTRL_CLOSE, "CloseButton", tr("Done")));
    main->addLayout(row);
}

BScanPropertiesUI::BScanPropertiesUI(QWidget *parent) : EditorPanelUI(parent)
{
    setObjectName(QStringLiteral("BScanProperties"));
    setWindowTitle(tr("B-Scan Properties"));
    auto *form = new QFormLayout;
    form->addRow(tr("Name"), addLine(CTRL_NAME, "Name", 64));
    form->addRow(tr("Notes"), addText(CTRL_NOTES, "Notes", 254));
    table = addTable(CTRL_TABLE, "Properties");
    auto *columns = new QHBoxLayout;
    columns->addLayout(form, 1);
    columns->addWidget(table);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    // No default button: Enter commits the name and leaves the dialog open.
    buttons->addWidget(addButton(CTRL_OK, "OkButton", tr("OK")));
    buttons->addWidget(addButton(CTRL_CANCEL, "CancelButton", tr("Cancel")));
    auto *main = new QVBoxLayout(this);
    main->addLayout(columns);
    main->addLayout(buttons);
}
