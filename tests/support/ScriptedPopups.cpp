/*
 * Answers platform popups from a queue of scripted answers and records every popup in `seen` as
 * its kind, title, text and buttons. Each popup kind records itself first, then takes the next
 * answer through next(). When the queue is empty, confirm gives 0, generic gives the escape
 * button, prompt gives -1, file choices give none selected and folder gives 0.
 * InstallScriptedPopups makes one responder and registers it with the platform.
 */
#include "tests/support/ScriptedPopups.h"

namespace testsupport {

// The answer is removed before its whileShown callback runs, so a popup the callback opens takes
// the following answer.
bool ScriptedPopups::next(PopupAnswer &a)
{
    if (answers.empty()) return false;
    a = answers.front();
    answers.pop_front();
    if (a.whileShown) a.whileShown();
    return true;
}

void ScriptedPopups::message(const std::string &title, const std::string &text)
{
    seen.push_back({"message", title, text, {}});
    if (whileMessageShown) {
        const PopupRecord shown = seen.back();  // the callback may show further popups
        whileMessageShown(shown);
    }
}

int ScriptedPopups::confirm(const std::string &title, const std::string &text)
{
    seen.push_back({"confirm", title, text, {}});
    PopupAnswer a;
    return next(a) ? a.button : 0;
}

int ScriptedPopups::generic(const std::string &title, const std::string &text,
                            const std::vector<std::string> &buttons, int, int escapeButton)
{
    seen.push_back({"generic", title, text, buttons});
    PopupAnswer a;
    return next(a) ? a.button : escapeButton;
}

int ScriptedPopups::prompt(const std::string &title, const std::string &text, std::string &response, int)
{
    seen.push_back({"prompt", title, text, {}});
    PopupAnswer a;
    // Only an answer with button 0 counts as accepted; any other button cancels and leaves
    // `response` unchanged.
    if (!next(a) || a.button != 0) return -1;
    response = a.text;
    return 0;
}

platform::FileSelectResult ScriptedPopups::file(const platform::FilePopupRequest &request, std::string &path)
{
    seen.push_back({"file", request.title, request.defaultFolder, {}});
    PopupAnswer a;
    if (!next(a)) return platform::FILE_NONE_SELECTED;
    // A none-selected answer leaves `path` unchanged but is still returned.
    if (a.fileResult != platform::FILE_NONE_SELECTED) path = a.text;
    return a.fileResult;
}

platform::FileSelectResult ScriptedPopups::multiFile(const platform::FilePopupRequest &request,
                                                     std::vector<std::string> &paths)
{
    seen.push_back({"multiFile", request.title, request.defaultFolder, {}});
    PopupAnswer a;
    if (!next(a)) return platform::FILE_NONE_SELECTED;
    if (a.fileResult != platform::FILE_NONE_SELECTED) paths = a.paths;
    return a.fileResult;
}

int ScriptedPopups::folder(const std::string &defaultFolder, const std::string &title, std::string &path)
{
    seen.push_back({"folder", title, defaultFolder, {}});
    PopupAnswer a;
    // Button 1 is the accept here, unlike prompt's 0, which is why the report helper's
    // answerFolder queues button 1.
    if (!next(a) || a.button != 1) return 0;
    path = a.text;
    return 1;
}

std::shared_ptr<ScriptedPopups> InstallScriptedPopups()
{
    auto p = std::make_shared<ScriptedPopups>();
    platform::PLATFORM_SetPopupResponder(p);
    return p;
}

} // namespace testsupport
