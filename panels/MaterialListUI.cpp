/*
 * Builds the material velocity list panel: a two-column table for a material name and its
 * velocity, and nine buttons, each added under its number from the Control enum.
 */
#include "panels/MaterialListUI.h"

#include <QTableWidget>

MaterialListUI::MaterialListUI(QWidget *parent)
    : ListTableDialog(QStringLiteral("MaterialListPanel"), tr("Material Velocity List"), parent)
{
    table->setColumnCount(2);
    table->setHorizontalHeaderLabels({tr("Material"), tr("Velocity")});
    table->setColumnWidth(0, 200);
    table->setColumnWidth(1, 100);
    // Buttons are added in this order, each under its Control number, and each object name is a
    // fixed string that translation does not change.
    addButton(CTRL_OK, tr("OK"), QStringLiteral("OkButton"));
    addButton(CTRL_CANCEL, tr("Cancel"), QStringLiteral("CancelButton"));
    addButton(CTRL_LOAD, tr("Load..."), QStringLiteral("LoadButton"));
    addButton(CTRL_SAVE, tr("Save..."), QStringLiteral("SaveButton"));
    addButton(CTRL_DEFAULTS, tr("Defaults"), QStringLiteral("DefaultsButton"));
    addButton(CTRL_DELETE, tr("Delete"), QStringLiteral("DeleteButton"));
    addButton(CTRL_ADD, tr("Add"), QStringLiteral("AddButton"));
    addButton(CTRL_MOVE_DOWN, tr("Move Down"), QStringLiteral("MoveDownButton"));
    addButton(CTRL_MOVE_UP, tr("Move Up"), QStringLiteral("MoveUpButton"));
}
