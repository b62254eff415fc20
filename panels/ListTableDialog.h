#pragma once
// A modal dialog holding one editable table, a caption above it and a row of buttons: the
// common body of the comment and material list editors. Widgets only; the behaviour lives in
// workspace/. Controls are addressed by their panel numbers; every widget has an object name
// for tests.

#include <QDialog>

#include <functional>
#include <map>

class QLabel;
class QPushButton;
class QTableWidget;

class ListTableDialog : public QDialog {
    Q_OBJECT
public:
    enum Event {
        EVENT_COMMIT = 1,        // a button was pressed
        EVENT_CLOSE = 3,         // the window's close box
        EVENT_DELETE_ENTRY = 4,  // the table's context-menu entry "Delete"
    };
    static constexpr int CTRL_TABLE = 2;

    ListTableDialog(const QString &objectName, const QString &title, QWidget *parent);
    // Escape: what the close box does.
    void reject() override;

    // Receive the panel's events. Without a panel callback the close box rejects the dialog.
    std::function<void(int control, int event)> controlCallback;
    std::function<void(int event)> panelCallback;

    // Puts the text of a cell still being edited into the table and ends the edit, so that an
    // action on the rows takes what the user typed along.
    void commitOpenEdit();
    // The row of the active cell, from 1; 0 when there is none.
    int activeRow() const;
    void setActiveRow(int row);
    QPushButton *button(int control) const;

    QLabel *label = nullptr;
    QTableWidget *table = nullptr;

protected:
    void addButton(int control, const QString &text, const QString &objectName);
    void closeEvent(QCloseEvent *event) override;

private:
    std::map<int, QPushButton *> m_buttons;
    class QHBoxLayout *m_buttonRow = nullptr;
};
