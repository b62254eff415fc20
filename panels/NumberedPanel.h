#pragma once
// A dialog whose controls are addressed by their panel numbers, as the program's dialogs always
// have been: the behaviour modules read and set controls by number and receive one commit
// callback per user action. Widgets get the object name "Control<n>" for tests.
//
// Kinds of control and what value() means: check box 1/0; spin box its integer; double spin
// box its value (doubleValue); combo box the current item's integer data; line edit / plain text
// its text (text). Commits: a button click, a check box click, a combo box choice, the end of an
// edit of a spin box or line edit.

#include <QDialog>

#include <functional>
#include <map>
#include <utility>
#include <vector>

class NumberedPanel : public QDialog {
    Q_OBJECT
public:
    explicit NumberedPanel(QWidget *parent = nullptr);
    ~NumberedPanel() override;

    std::function<void(int control)> commitCallback;
    // The close box and Escape, one path for both; without it either rejects the dialog, as its
    // Cancel button would.
    std::function<void()> closeCallback;
    // Focus of a control gained (true) or lost (false).
    std::function<void(int control, bool in)> focusCallback;

    // Registers a widget as control n and connects its commit.
    template <typename W> W *add(int n, W *w)
    {
        registerControl(n, w);
        return w;
    }
    QWidget *control(int n) const;

    int value(int n) const;
    void setValue(int n, int value);
    double doubleValue(int n) const;
    void setDoubleValue(int n, double value);
    QString text(int n) const;
    void setText(int n, const QString &text);
    // Combo boxes: (label, value) items.
    void setItems(int n, const std::vector<std::pair<QString, int>> &items);
    void setDimmed(int n, bool dimmed);
    // Whether a choice's value is offered; setValue adds a missing one with its number as label.
    bool addMissingChoices = true;
    // The label setValue gives a missing choice of control n; without one, its number.
    std::map<int, std::function<QString(int value)>> missingChoiceLabel;

    // Escape: what the close box does.
    void reject() override;

protected:
    void closeEvent(QCloseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void registerControl(int n, QWidget *w);
    std::map<int, QWidget *> m_controls;
};
