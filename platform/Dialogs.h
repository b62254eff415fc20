#pragma once
// Runs the program's modal dialogs. In the program a dialog runs its own event loop
// (QDialog::exec), which keeps queue callbacks and timers working while it is open and ends when
// the dialog finishes, however the user ended it (a button, Escape or the close box). Tests
// install a hook instead: it sets the dialog's controls through its widgets and answers
// Accepted or Rejected, or runs the dialog's own loop itself.
//
// Every dialog run here keeps Enter to its inputs: Enter commits a spin box or a text input and
// never closes the dialog through a default button.

#include <functional>

class QDialog;

namespace platform {

// QDialog::Accepted or QDialog::Rejected (or whatever the dialog passed to done()). With a hook
// installed, the hook runs instead of the event loop and its answer becomes the dialog's result.
int PLATFORM_ExecDialog(QDialog &dlg);

// Keeps Enter to the dialog's inputs (see above); for a dialog shown without PLATFORM_ExecDialog.
// The dialog owns what is installed; installing twice is harmless.
void PLATFORM_KeepEnterInInputs(QDialog &dlg);

// Installs the hook used by PLATFORM_ExecDialog; an empty function removes it. Main thread only.
void PLATFORM_SetDialogHook(std::function<int(QDialog &)> hook);

} // namespace platform
