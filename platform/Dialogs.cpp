#include "platform/Dialogs.h"

#include <QDialog>

namespace platform {

namespace {
std::function<int(QDialog &)> gDialogHook;
}

int PLATFORM_ExecDialog(QDialog &dlg)
{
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
