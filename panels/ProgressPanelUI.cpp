/*
 * Builds modal progress dialogs as a vertical list whose last row holds the buttons behind a
 * stretch. Subclasses call addBar, addButton and addTimer in their constructors, passing each
 * item's control number. Button clicks and timer ticks carry that number to controlCallback. Only
 * bars are kept in the map, so setMaximum and setValue can find them by number. Timers are created
 * stopped, and the caller starts them.
 */
#include "panels/ProgressPanelUI.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

ProgressPanelUI::ProgressPanelUI(const QString &objectName, const QString &title, QWidget *parent) : QDialog(parent)
{
    setObjectName(objectName);
    setWindowTitle(title);
    setModal(true);
    m_rows = new QVBoxLayout(this);
    m_buttons = new QHBoxLayout;
    // Adding the stretch first pushes every button to the right end of the row.
    m_buttons->addStretch(1);
    m_rows->addLayout(m_buttons);
}

QProgressBar *ProgressPanelUI::addBar(int control, const QString &label, const QString &objectName)
{
    auto *b = new QProgressBar(this);
    b->setObjectName(objectName);
    // Above the row of buttons, which stays last.
    m_rows->insertWidget(m_rows->count() - 1, new QLabel(label, this));
    m_rows->insertWidget(m_rows->count() - 1, b);
    // A second bar with the same number takes over the map entry; the first bar still shows.
    m_bars[control] = b;
    return b;
}

QPushButton *ProgressPanelUI::addButton(int control, const QString &text, const QString &objectName)
{
    auto *b = new QPushButton(text, this);
    b->setObjectName(objectName);
    m_buttons->addWidget(b);
    connect(b, &QPushButton::clicked, this, [this, control] {
        if (controlCallback) controlCallback(control, EVENT_COMMIT);
    });
    return b;
}

QTimer *ProgressPanelUI::addTimer(int control, const QString &objectName)
{
    auto *t = new QTimer(this);
    t->setObjectName(objectName);
    connect(t, &QTimer::timeout, this, [this, control] {
        if (controlCallback) controlCallback(control, EVENT_TIMER_TICK);
    });
    return t;
}

QProgressBar *ProgressPanelUI::bar(int control) const
{
    const auto it = m_bars.find(control);
    return it == m_bars.end() ? nullptr : it->second;
}

// For example, setMaximum(c, 0) gives a range of 0..1, so a value of 0 shows an empty bar rather
// than a busy indicator.
void ProgressPanelUI::setMaximum(int control, int maximum)
{
    // A bar of range 0..0 would turn into a busy indicator.
    if (QProgressBar *b = bar(control)) b->setRange(0, std::max(maximum, 1));
}

void ProgressPanelUI::setValue(int control, int value)
{
    // With a maximum of 10, a value of 12 shows 10 and a value of -3 shows 0; an unknown number is
    // ignored.
    if (QProgressBar *b = bar(control)) b->setValue(std::clamp(value, b->minimum(), b->maximum()));
}

int ProgressPanelUI::value(int control) const
{
    const QProgressBar *b = bar(control);
    return b ? b->value() : 0;
}

int ProgressPanelUI::maximum(int control) const
{
    const QProgressBar *b = bar(control);
    return b ? b->maximum() : 0;
}

void ProgressPanelUI::closeEvent(QCloseEvent *event)
{
    if (!panelCallback) {
        QDialog::closeEvent(event);
        return;
    }
    // With a panel callback, the close box is reported instead of closing, and the callback
    // decides.
    event->ignore();
    panelCallback(EVENT_CLOSE);
}
