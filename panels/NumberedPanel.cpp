/*
 * Keeps a map from panel number to widget and routes user actions on those widgets to one commit
 * callback, their focus changes to a focus callback, and the close box and Escape to a close
 * callback. Reads and writes go through the number: each accessor looks the widget up and acts by
 * its kind. An unknown number or a widget of another kind does nothing, or reads as 0 or empty.
 * The value and item setters block the widget's signals while writing. The destructor cuts the
 * connections and filters before the controls are destroyed.
 */
#include "panels/NumberedPanel.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QEvent>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSignalBlocker>
#include <QSpinBox>

NumberedPanel::NumberedPanel(QWidget *parent) : QDialog(parent) {}

NumberedPanel::~NumberedPanel()
{
    // The controls die after this object's members: a spin box losing its focus on the way out
    // must not reach a callback that is already gone.
    for (const auto &[n, w] : m_controls) {
        QObject::disconnect(w, nullptr, this, nullptr);
        w->removeEventFilter(this);
    }
}

void NumberedPanel::registerControl(int n, QWidget *w)
{
    // Registering a number again replaces the map entry, but the earlier widget keeps its filter
    // and its connection, which still commits the same number.
    m_controls[n] = w;
    w->setObjectName(QStringLiteral("Control%1").arg(n));
    // The filter is how eventFilter below sees this control's show, hide and focus events.
    w->installEventFilter(this);
    // The lambda captures the number, not the widget, so the callback learns which control acted;
    // it does nothing while no commit callback is set.
    auto commit = [this, n] {
        if (commitCallback) commitCallback(n);
    };
    // The casts are tried in order and the first match wins, so a check box commits on its click
    // as a button; labels and plain text edits get no commit.
    if (auto *b = qobject_cast<QAbstractButton *>(w))
        connect(b, &QAbstractButton::clicked, this, commit);
    else if (auto *c = qobject_cast<QComboBox *>(w))
        connect(c, &QComboBox::activated, this, commit);
    else if (auto *s = qobject_cast<QAbstractSpinBox *>(w))
        connect(s, &QAbstractSpinBox::editingFinished, this, commit);
    else if (auto *e = qobject_cast<QLineEdit *>(w))
        connect(e, &QLineEdit::editingFinished, this, commit);
}

QWidget *NumberedPanel::control(int n) const
{
    auto it = m_controls.find(n);
    return it == m_controls.end() ? nullptr : it->second;
}

int NumberedPanel::value(int n) const
{
    // A double spin box is not a QSpinBox and reads 0 here; a combo box with the item ("Steel",
    // 5900) selected reads 5900, not its index.
    QWidget *w = control(n);
    if (auto *b = qobject_cast<QAbstractButton *>(w)) return b->isChecked() ? 1 : 0;
    if (auto *s = qobject_cast<QSpinBox *>(w)) return s->value();
    if (auto *c = qobject_cast<QComboBox *>(w)) return c->currentData().toInt();
    return 0;
}

void NumberedPanel::setValue(int n, int v)
{
    QWidget *w = control(n);
    const QSignalBlocker block(w);
    if (auto *b = qobject_cast<QAbstractButton *>(w)) b->setChecked(v != 0);
    if (auto *s = qobject_cast<QSpinBox *>(w)) s->setValue(v);
    if (auto *c = qobject_cast<QComboBox *>(w)) {
        // For a value with no item, a new item is appended (setting 7 adds "7", or
        // missingChoiceLabel's text for n) and selected; with addMissingChoices off, index -1
        // leaves the box with no current item.
        int i = c->findData(v);
        if (i < 0 && addMissingChoices) {
            auto label = missingChoiceLabel.find(n);
            c->addItem(label != missingChoiceLabel.end() ? label->second(v) : QString::number(v), v);
            i = c->count() - 1;
        }
        c->setCurrentIndex(i);
    }
}

double NumberedPanel::doubleValue(int n) const
{
    if (auto *s = qobject_cast<QDoubleSpinBox *>(control(n))) return s->value();
    return value(n);
}

void NumberedPanel::setDoubleValue(int n, double v)
{
    if (auto *s = qobject_cast<QDoubleSpinBox *>(control(n))) {
        const QSignalBlocker block(s);
        s->setValue(v);
    } else {
        // Other kinds take the value truncated toward zero: 2.9 sets 2, and -2.9 sets -2.
        setValue(n, static_cast<int>(v));
    }
}

QString NumberedPanel::text(int n) const
{
    QWidget *w = control(n);
    if (auto *e = qobject_cast<QLineEdit *>(w)) return e->text();
    if (auto *p = qobject_cast<QPlainTextEdit *>(w)) return p->toPlainText();
    if (auto *l = qobject_cast<QLabel *>(w)) return l->text();
    return {};
}

void NumberedPanel::setText(int n, const QString &t)
{
    QWidget *w = control(n);
    // Signals are not blocked here, but QLineEdit::setText does not emit editingFinished, so a
    // line edit does not commit.
    if (auto *e = qobject_cast<QLineEdit *>(w)) e->setText(t);
    if (auto *p = qobject_cast<QPlainTextEdit *>(w)) p->setPlainText(t);
    if (auto *l = qobject_cast<QLabel *>(w)) l->setText(t);
}

void NumberedPanel::setItems(int n, const std::vector<std::pair<QString, int>> &items)
{
    if (auto *c = qobject_cast<QComboBox *>(control(n))) {
        const QSignalBlocker block(c);
        // The signals stay blocked while the box is cleared and refilled, so the new current item
        // is not reported.
        c->clear();
        for (const auto &[label, value] : items) c->addItem(label, value);
    }
}

void NumberedPanel::setDimmed(int n, bool dimmed)
{
    if (QWidget *w = control(n)) w->setEnabled(!dimmed);
}

void NumberedPanel::closeEvent(QCloseEvent *event)
{
    // The window is not closed here; the close box takes the same path as Escape.
    event->ignore();
    reject();
}

void NumberedPanel::reject()
{
    // Without a close callback, the dialog is rejected and hidden like any QDialog.
    if (closeCallback)
        closeCallback();
    else
        QDialog::reject();
}

bool NumberedPanel::eventFilter(QObject *watched, QEvent *event)
{
    // A control hidden in a form takes its caption with it, so no caption stands alone.
    if (event->type() == QEvent::ShowToParent || event->type() == QEvent::HideToParent) {
        // Every form layout in the panel is asked for this control's caption; a control that sits
        // in no form has none, and nothing changes.
        auto *w = qobject_cast<QWidget *>(watched);
        for (QFormLayout *form : findChildren<QFormLayout *>())
            if (QWidget *caption = w ? form->labelForField(w) : nullptr)
                caption->setVisible(event->type() == QEvent::ShowToParent);
    }
    if (focusCallback && (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut)) {
        // The watched widget is turned back into its number by a scan of the map.
        for (const auto &[n, w] : m_controls)
            if (w == watched) focusCallback(n, event->type() == QEvent::FocusIn);
    }
    // The base result is returned, so the control still receives the event.
    return QDialog::eventFilter(watched, event);
}
