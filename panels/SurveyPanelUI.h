#pragma once
// Panels of the survey editors: widgets only; the behaviour lives in workspace/.
//
// Panel 1 the record properties, panel 2 the measurement point, panel 3 the survey information.
// Controls keep their panel numbers so the editors address them by number; every widget has an
// object name for tests. Text inputs report a commit (Enter, or leaving the input after a
// change), buttons a commit when pressed, the check box a commit when it changes.

#include <QDialog>

#include <functional>
#include <map>

class QCheckBox;
class QDoubleSpinBox;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTableWidget;
class QWidget;

// A modal editor: its controls and close box report through the two callbacks.
class EditorPanelUI : public QDialog {
    Q_OBJECT
public:
    enum Event {
        EVENT_COMMIT = 1,
        EVENT_LOST_FOCUS = 2,
        EVENT_CLOSE = 3,
    };
    explicit EditorPanelUI(QWidget *parent = nullptr);
    // Escape: what the close box does.
    void reject() override;

    std::function<void(int control, int event)> controlCallback;
    // Without a panel callback the close box rejects the dialog.
    std::function<void(int event)> panelCallback;

    // The widget of a control number; null for a number the panel does not have.
    QWidget *control(int number) const;
    // Text of a line or text box; empty for other controls.
    QString text(int number) const;
    void setText(int number, const QString &text);
    // Value of a number input or check box (1 ticked, 0 not).
    double value(int number) const;
    void setValue(int number, double value);
    // Makes a text or number input display-only, or dims a button.
    void setReadOnly(int number, bool readOnly);

    // Fills a two-column table of labels and values.
    static void fillTable(QTableWidget *table, const std::vector<std::pair<QString, QString>> &rows);
    // Notes as their fields store them: every line break as CR LF, in the local 8-bit encoding.
    // A notes box counts its limit in these bytes.
    static QByteArray storedNotes(const QString &text);

protected:
    void closeEvent(QCloseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void report(int control, int event);
    QLineEdit *addLine(int number, const char *name, int maxLength);
    // A multi-line notes box holding at most `maxBytes` stored bytes (storedNotes).
    QPlainTextEdit *addText(int number, const char *name, int maxBytes);
    QDoubleSpinBox *addNumber(int number, const char *name);
    QPushButton *addButton(int number, const char *name, const QString &caption);
    QTableWidget *addTable(int number, const char *name);
    void registerCheckBox(int number, QCheckBox *box);

private:
    std::map<int, QWidget *> m_controls;
};

class SurveyGroupEditUI : public EditorPanelUI {
    Q_OBJECT
public:
    enum Control {
        CTRL_NAME = 2,
        CTRL_REF = 3,
        CTRL_MIN = 4,
        CTRL_TITLE = 5,
        CTRL_EXTRA_TEXT = 6,
        CTRL_LOCATION = 7,
        CTRL_SURVEYOR = 8,
        CTRL_NOTES = 9,
        CTRL_CANCEL = 10,
        CTRL_OK = 11,
        CTRL_TABLE = 12,
        CTRL_PROTECTED = 13,
        CTRL_APPLY_MIN = 14,
        CTRL_APPLY_REF = 15,
    };
    explicit SurveyGroupEditUI(QWidget *parent = nullptr);
    QTableWidget *table = nullptr;
    QCheckBox *protectedBox = nullptr;
};

class SurveyMPointEditUI : public EditorPanelUI {
    Q_OBJECT
public:
    enum Control {
        CTRL_NAME = 2,
        CTRL_REF = 3,
        CTRL_MIN = 4,
        CTRL_NOTES = 5,
        CTRL_TABLE = 6,
        CTRL_OK = 7,
        CTRL_CANCEL = 8,
        CTRL_PICK_COMMENT = 9,
    };
    explicit SurveyMPointEditUI(QWidget *parent = nullptr);
    QTableWidget *table = nullptr;
};

class SurveyInfoEditUI : public EditorPanelUI {
    Q_OBJECT
public:
    enum Control {
        CTRL_TITLE = 2,
        CTRL_CLIENT = 3,
        CTRL_LOCATION = 4,
        CTRL_ASSET_REFERENCE = 5,
        CTRL_SURVEY_COMPANY = 6,
        CTRL_EXTRA_TEXT = 7,
        CTRL_REPORT_NUMBER = 8,
        CTRL_START_DATE = 9,
        CTRL_END_DATE = 10,
        CTRL_NOTES = 11,
        CTRL_OK = 12,
        CTRL_CANCEL = 13,
    };
    explicit SurveyInfoEditUI(QWidget *parent = nullptr);
};
