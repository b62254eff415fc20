#include "platform/Dialogs.h"

#include <QDialog>
#include <QKeyEvent>

namespace platform {

namespace {

std::function<int(QDialog &)> gDialogHook;

const QString kName = QStringLiteral("EnterStaysInTheDialog");

// A spin box or a line edit commits on Enter and then lets the key go on to its dialog, where
// QDialog would press the default button and close the dialog with a value the user has not yet
// seen. An Enter that reaches the dialog itself ends here. A focused button still takes Enter
// first, so Enter on OK or Cancel presses that button.
class EnterStaysInTheDialog final : public QObject {
public:
    explicit EnterStaysInTheDialog(QDialog &dlg) : QObject(&dlg), m_dlg(&dlg)
    {
        setObjectName(kName);
        dlg.installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched != m_dlg || event->type() != QEvent::KeyPress) return false;
        const int key = static_cast<QKeyEvent *>(event)->key();
        if (key != Qt::Key_Return && key != Qt::Key_Enter) return false;
        event->accept();
        return true;
    }

private:
    QDialog *m_dlg;
};

} // namespace

void PLATFORM_KeepEnterInInputs(QDialog &dlg)
{
    if (!dlg.findChild<QObject *>(kName, Qt::FindDirectChildrenOnly)) new EnterStaysInTheDialog(dlg);
}

int PLATFORM_ExecDialog(QDialog &dlg)
{
    PLATFORM_KeepEnterInInputs(dlg);
    if (gDialogHook) {
        // Copy first: the hook may install another hook for a dialog it opens in turn.
        const auto hook = gDialogHook;
        const int result = hook(dlg);
        dlg.setResult(result);
        return result;
    }
    return dlg.exec();
}

void PLATFORM_SetDialogHook(std::function<int(QDialog &)> hook) { gDialogHook = std::move(hook); }

} // namespace platform
