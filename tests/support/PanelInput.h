#pragma once
// Typing into a settings panel the way the user does.

#include "panels/NumberedPanel.h"

#include <QApplication>
#include <QDoubleSpinBox>
#include <QKeyEvent>

namespace testsupport {

// Types a value into control `n` and presses Enter.
inline void TypeAndEnter(NumberedPanel &p, int n, double value)
{
    auto *s = static_cast<QDoubleSpinBox *>(p.control(n));
    s->setFocus();
    s->setValue(value);
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QApplication::sendEvent(s, &enter);
}

} // namespace testsupport
