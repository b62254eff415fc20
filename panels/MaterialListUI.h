#pragma once
// The material velocity list editor's panel.

#include "panels/ListTableDialog.h"

// Panel 1 of the material list file: 3 OK, 4 Cancel, 5 Load, 6 Save, 7 Defaults, 8 Delete,
// 9 Add, 10 Move down, 11 Move up; the table has a name and a velocity column.
class MaterialListUI : public ListTableDialog {
    Q_OBJECT
public:
    enum Control { CTRL_OK = 3, CTRL_CANCEL = 4, CTRL_LOAD = 5, CTRL_SAVE = 6, CTRL_DEFAULTS = 7,
                   CTRL_DELETE = 8, CTRL_ADD = 9, CTRL_MOVE_DOWN = 10, CTRL_MOVE_UP = 11 };
    explicit MaterialListUI(QWidget *parent = nullptr);
};
