#pragma once
// The template panels: create (panel 1), edit (panel 2), user-field list items (panel 5).
// Widgets only; the behaviour lives in gaugefiles/Templates.

#include "panels/ListTableDialog.h"
#include "panels/NumberedPanel.h"

#include <QDialog>

#include <array>
#include <functional>

class QComboBox;
class QDoubleSpinBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTabWidget;
class QTableWidget;
class QTimer;

// Panel 1, Create Template: 2 name, 3 description, 4/5/6 layout radios (no points, Linear,
// Grid 2D), 7/8 units radios (metric, imperial), 9 Linear count, 10 Linear prefix, 11 rows,
// 12 row prefix, 13 columns, 14 column prefix, 15 minimum, 16 reference, 17 first cell, 18 OK,
// 19 Cancel, 22 grid pattern.
class TemplateCreateUI : public NumberedPanel {
    Q_OBJECT
public:
    enum Control {
        CTRL_NAME = 2, CTRL_DESCRIPTION = 3, CTRL_NO_POINTS = 4, CTRL_LINEAR = 5, CTRL_GRID = 6,
        CTRL_METRIC = 7, CTRL_IMPERIAL = 8, CTRL_LINEAR_COUNT = 9, CTRL_LINEAR_PREFIX = 10,
        CTRL_ROWS = 11, CTRL_ROW_PREFIX = 12, CTRL_COLUMNS = 13, CTRL_COLUMN_PREFIX = 14,
        CTRL_MINIMUM = 15, CTRL_REFERENCE = 16, CTRL_FIRST_CELL = 17, CTRL_OK = 18,
        CTRL_CANCEL = 19, CTRL_PATTERN = 22,
    };
    explicit TemplateCreateUI(QWidget *parent = nullptr);
};

// Panel 5, the item list of a List user field: 2 the table (one column), 3 Delete, 4 New,
// 5 Move up, 6 Move down, 7 Close; the table's context menu offers "New" and "Delete".
// `pollTimer` ticks while the dialog is shown, for the inactivity time-out.
class UserFieldListUI : public ListTableDialog {
    Q_OBJECT
public:
    enum Control { CTRL_DELETE = 3, CTRL_NEW = 4, CTRL_UP = 5, CTRL_DOWN = 6, CTRL_CLOSE = 7 };
    enum { EVENT_NEW_ENTRY = 5, EVENT_CELL_EDITED = 6, EVENT_TICK = 7 };
    explicit UserFieldListUI(QWidget *parent = nullptr);
    QTimer *pollTimer = nullptr;

protected:
    void showEvent(QShowEvent *event) override;
};

// Panel 2, Edit Template, on four tab pages. Controls are addressed as (page, control); page -1
// holds the panel's own controls: 2 OK, 3 Cancel, 4 the tab control.
//   page 0 details: 2 name, 3 velocity, 4 material drop-down, 5 minimum, 6 reference,
//     7 Apply Ref., 8 Apply Min., 11 units switch (0 metric), 12 material text
//   page 1 Excel: 2 workbook, 3 Excel text, 4..7 cell references, 9 browse
//   pages 2 points and 3 user fields: 2 table, 3 label, 4 move down, 5 delete, 6 new, 7 move up
// Table events: EVENT_CELL_EDITED for an edit, EVENT_NEW_ENTRY / EVENT_DELETE_ENTRY for the
// context entries, EVENT_LIST_BUTTON for the List button of a user-field row (row in the
// table's current cell).
class TemplateEditUI : public QDialog {
    Q_OBJECT
public:
    enum { PAGE_PANEL = -1, PAGE_DETAILS = 0, PAGE_EXCEL = 1, PAGE_POINTS = 2, PAGE_FIELDS = 3 };
    enum { EVENT_COMMIT = 1, EVENT_CLOSE = 3, EVENT_DELETE_ENTRY = 4, EVENT_NEW_ENTRY = 5,
           EVENT_CELL_EDITED = 6, EVENT_LIST_BUTTON = 8 };
    enum { CTRL_OK = 2, CTRL_CANCEL = 3, CTRL_TAB = 4 };
    enum { DET_NAME = 2, DET_VELOCITY = 3, DET_MATERIAL = 4, DET_MINIMUM = 5, DET_REFERENCE = 6,
           DET_APPLY_REF = 7, DET_APPLY_MIN = 8, DET_UNITS = 11, DET_MATERIAL_TEXT = 12 };
    enum { XL_WORKBOOK = 2, XL_TEXT = 3, XL_CELL1 = 4, XL_BROWSE = 9 };
    enum { LIST_TABLE = 2, LIST_LABEL = 3, LIST_DOWN = 4, LIST_DELETE = 5, LIST_NEW = 6, LIST_UP = 7 };

    explicit TemplateEditUI(QWidget *parent = nullptr);
    // Escape: what the close box does.
    void reject() override;
    std::function<void(int page, int control, int event)> callback;

    QTabWidget *tabs = nullptr;
    QPushButton *ok = nullptr;
    QPushButton *cancel = nullptr;
    // details
    QLabel *name = nullptr;
    QDoubleSpinBox *velocity = nullptr;
    QComboBox *material = nullptr;
    QDoubleSpinBox *minimum = nullptr;
    QDoubleSpinBox *reference = nullptr;
    QPushButton *applyRef = nullptr;
    QPushButton *applyMin = nullptr;
    QComboBox *units = nullptr;
    QLabel *materialText = nullptr;
    // Excel
    QLineEdit *workbook = nullptr;
    QLineEdit *excelText = nullptr;
    std::array<QLineEdit *, 4> cellRefs{};
    QPushButton *browse = nullptr;
    // tables, [0] points, [1] user fields
    std::array<QTableWidget *, 2> tables{};
    std::array<QLabel *, 2> labels{};
    std::array<std::array<QPushButton *, 4>, 2> listButtons{};  // down, delete, new, up
    std::array<QAction *, 2> fieldEntries{};                    // user fields: New, Delete

    QPushButton *listButton(int page, int control) const;

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    void emitCallback(int page, int control, int event);
    QWidget *makeListPage(int page);
};

class QProgressBar;
class QTreeWidget;

// Panel 3, the template manager: 2 Send Selected, 3 Delete Selected, 4 Edit, 5 Close, 6 the tree
// ("No", "Select", "Name", "Title", "XLT File", "Type", "Points"), 7 the count label. The tree's
// context menu: "Edit Template", "Delete Template", "Delete Selected Templates" (controls 8, 9,
// 10 in the callbacks). Tree clicks report the row (from 0) and column.
class TemplateManagerUI : public QDialog {
    Q_OBJECT
public:
    enum Control { CTRL_SEND = 2, CTRL_DELETE_SELECTED = 3, CTRL_EDIT = 4, CTRL_CLOSE = 5, CTRL_TREE = 6,
                   CTRL_COUNT = 7, CTRL_MENU_EDIT = 8, CTRL_MENU_DELETE = 9, CTRL_MENU_DELETE_SELECTED = 10 };
    enum { EVENT_COMMIT = 1, EVENT_CLOSE = 3 };
    explicit TemplateManagerUI(QWidget *parent = nullptr);
    // Escape: what the close box does.
    void reject() override;
    std::function<void(int control, int event)> controlCallback;
    std::function<void(int row, int column)> clicked;
    QPushButton *button(int control) const;
    void setTick(int row, bool on);
    bool tick(int row) const;

    QTreeWidget *tree = nullptr;
    QLabel *count = nullptr;

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    std::array<QPushButton *, 4> m_buttons{};
};

// Panel 4, the template transfer: 2 blocks progress, 3 templates progress, 4 Close.
class TemplateTransferUI : public QDialog {
    Q_OBJECT
public:
    enum Control { CTRL_BLOCKS = 2, CTRL_TEMPLATES = 3, CTRL_CLOSE = 4 };
    explicit TemplateTransferUI(QWidget *parent = nullptr);
    // Escape: what the close box does.
    void reject() override;
    std::function<void()> closeCallback;
    QProgressBar *blocks = nullptr;
    QProgressBar *templates = nullptr;
    QPushButton *close = nullptr;

protected:
    void closeEvent(QCloseEvent *event) override;
};
