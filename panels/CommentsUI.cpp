#include "panels/CommentsUI.h"

#include <QTableWidget>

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
