#pragma once
// Runs tests' modal dialogs through a hook instead of a nested event loop, for the lifetime of
// the guard, and counts the dialogs it ran.

#include "platform/Dialogs.h"

#include <QDialog>

#include <functional>

namespace testsupport {

class DialogHook {
public:
    explicit DialogHook(std::function<int(QDialog &)> hook) : hook_(std::move(hook))
    {
        platform::PLATFORM_SetDialogHook([this](QDialog &dlg) {
            ++runs;
            return hook_(dlg);
        });
    }
    ~DialogHook() { platform::PLATFORM_SetDialogHook({}); }
    DialogHook(const DialogHook &) = delete;
    DialogHook &operator=(const DialogHook &) = delete;
    int runs = 0;

private:
    std::function<int(QDialog &)> hook_;
};

} // namespace testsupport
