#pragma once
// The comment list editor's panel.

#include "panels/ListTableDialog.h"

// Panel 1 of the comments file: 3 OK, 4 Cancel, 5 Load, 6 Save, 7 Defaults, 8 Move down,
// 9 Move up; the table holds 8 rows of one text column.
class CommentsPanelUI : public ListTableDialog {
    Q_OBJECT
public:
    enum Control { CTRL_OK = 3, CTRL_CANCEL = 4, CTRL_LOAD = 5, CTRL_SAVE = 6, CTRL_DEFAULTS = 7,
                   CTRL_MOVE_DOWN = 8, CTRL_MOVE_UP = 9 };
    explicit CommentsPanelUI(QWidget *parent = nullptr);
};

