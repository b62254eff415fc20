#pragma once
// The comment list editor's panel.

#include "panels/ListTableDialog.h"

class QPushButton;

// Panel 1 of the comments file: 3 OK, 4 Cancel, 5 Load, 6 Save, 7 Defaults, 8 Move down,
// 9 Move up; the table holds 8 rows of one text column.
class CommentsPanelUI : public ListTableDialog {
    Q_OBJECT
public:
    enum Control { CTRL_OK = 3, CTRL_CANCEL = 4, CTRL_LOAD = 5, CTRL_SAVE = 6, CTRL_DEFAULTS = 7,
                   CTRL_MOVE_DOWN = 8, CTRL_MOVE_UP = 9 };
    explicit CommentsPanelUI(QWidget *parent = nullptr);
};


class QTreeWidget;
class QTreeWidgetItem;

// Panel 2 of the comments file, the comment picker: 2 OK, 3 Cancel, 4 the tree with the columns
// "No", "Select" (a mark) and "Comment".
class CommentSelectUI : public QDialog {
    Q_OBJECT
public:
    enum Control { CTRL_OK = 2, CTRL_CANCEL = 3, CTRL_TREE = 4 };
    enum Event { EVENT_COMMIT = 1, EVENT_CLOSE = 3, EVENT_CELL_CLICKED = 5 };
    explicit CommentSelectUI(QWidget *parent = nullptr);
    // Escape: what the close box does.
    void reject() override;

    // Button commits; tree clicks report the row (from 0) and column through `clicked`.
    std::function<void(int control, int event)> controlCallback;
    std::function<void(int row, int column)> clicked;
    std::function<void(int event)> panelCallback;

    void setMark(int row, bool on);
    bool mark(int row) const;

    QTreeWidget *tree = nullptr;
    QPushButton *okButton = nullptr;
    QPushButton *cancelButton = nullptr;

protected:
    void closeEvent(QCloseEvent *event) override;
};
