#pragma once
// A popup responder for tests: records every popup (kind, title, text) and answers from a script
// of queued answers; a popup with no scripted answer is answered as cancelled.

#include "platform/Popups.h"

#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace testsupport {

struct PopupRecord {
    std::string kind;  // "message", "confirm", "generic", "prompt", "file", "multiFile", "folder"
    std::string title;
    std::string text;
    std::vector<std::string> buttons;  // generic popups: the button labels, in order
};

struct PopupAnswer {
    int button = 0;                   // confirm (1 yes / 0 no), generic (1..3), prompt (0 / -1)
    std::string text;                 // prompt response, file or folder path
    std::vector<std::string> paths;   // multi-file selection
    platform::FileSelectResult fileResult = platform::FILE_NONE_SELECTED;
    // Runs while the popup is up, before it is answered: the time the user takes.
    std::function<void()> whileShown;
};

class ScriptedPopups : public platform::PopupResponder {
public:
    std::vector<PopupRecord> seen;
    std::deque<PopupAnswer> answers;
    // Runs while a message is shown, once it has been recorded: a real message box runs an
    // event loop of its own until the user closes it, and this plays that time.
    std::function<void(const PopupRecord &)> whileMessageShown;

    void message(const std::string &title, const std::string &text) override;
    int confirm(const std::string &title, const std::string &text) override;
    int generic(const std::string &title, const std::string &text,
                const std::vector<std::string> &buttons, int enterButton, int escapeButton) override;
    int prompt(const std::string &title, const std::string &text, std::string &response,
               int maxLength) override;
    platform::FileSelectResult file(const platform::FilePopupRequest &request, std::string &path) override;
    platform::FileSelectResult multiFile(const platform::FilePopupRequest &request,
                                         std::vector<std::string> &paths) override;
    int folder(const std::string &defaultFolder, const std::string &title, std::string &path) override;

private:
    bool next(PopupAnswer &a);
};

// Installs a fresh scripted responder for the current test and returns it.
std::shared_ptr<ScriptedPopups> InstallScriptedPopups();

} // namespace testsupport
