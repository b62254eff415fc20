// The dialog runner: Enter in an input commits it and leaves the dialog open, even with a default
// button; Enter on a focused button still presses it; Escape still rejects.

#include "platform/Dialogs.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QDoubleSpinBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace {

void key(QWidget *w, int k)
{
    QKeyEvent press(QEvent::KeyPress, k, Qt::NoModifier);
    QApplication::sendEvent(w, &press);
}

} // namespace

TEST(DialogRunner, EnterStaysInTheInputsAndEscapeStillRejects)
{
    enum Target { LINE, SPIN, OK };
    struct Case {
        const char *what;
        Target enterIn;
        bool closes;  // Enter there ends the dialog, Accepted
    };
    const Case cases[] = {{"line edit", LINE, false}, {"spin box", SPIN, false}, {"OK button", OK, true}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        QDialog dlg;
        auto *line = new QLineEdit(&dlg);
        auto *spin = new QDoubleSpinBox(&dlg);
        auto *ok = new QPushButton(QStringLiteral("OK"), &dlg);
        ok->setDefault(true);  // what would take Enter from the inputs
        auto *layout = new QVBoxLayout(&dlg);
        layout->addWidget(line);
        layout->addWidget(spin);
        layout->addWidget(ok);
        QObject::connect(ok, &QPushButton::clicked, &dlg, &QDialog::accept);
        int commits = 0;
        QObject::connect(line, &QLineEdit::editingFinished, [&] { ++commits; });
        QObject::connect(spin, &QDoubleSpinBox::editingFinished, [&] { ++commits; });

        bool openAfterEnter = false;
        QTimer::singleShot(0, &dlg, [&] {
            QWidget *target = c.enterIn == LINE ? static_cast<QWidget *>(line)
                              : c.enterIn == SPIN ? static_cast<QWidget *>(spin)
                                                  : static_cast<QWidget *>(ok);
            target->setFocus();
            key(target, Qt::Key_Return);
            openAfterEnter = dlg.isVisible();
            if (openAfterEnter) key(target, Qt::Key_Escape);
        });
        // A dialog that Escape did not end fails here instead of hanging the run.
        QTimer::singleShot(10000, &dlg, [&] { dlg.done(99); });
        const int result = platform::PLATFORM_ExecDialog(dlg);
        EXPECT_EQ(openAfterEnter, !c.closes);
        EXPECT_EQ(result, c.closes ? QDialog::Accepted : QDialog::Rejected);
        if (c.enterIn != OK) EXPECT_GE(commits, 1) << "Enter commits the input";
    }
}
