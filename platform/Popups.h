#pragma once
// Every popup the program shows goes through this interface: Qt dialogs in the program, a
// scripted responder in tests (which records each popup and returns the scripted answer).
// The header holds no widget types, so the data and link layers can show popups too.

#include <memory>
#include <string>
#include <vector>

namespace platform {

// Results of the file and folder popups.
enum FileSelectResult { FILE_NONE_SELECTED = 0, FILE_EXISTING_SELECTED = 1, FILE_NEW_SELECTED = 2 };

struct FilePopupRequest {
    std::string defaultFolder;
    std::string defaultFile;   // default file name, or a filter pattern such as "*.svy"
    std::string filter;        // e.g. "*.svy;*.txt"
    std::string title;
    bool save = false;         // a save dialog: the chosen file may not exist yet
    bool mustExist = false;
};

class PopupResponder {
public:
    virtual ~PopupResponder() = default;
    virtual void message(const std::string &title, const std::string &text) = 0;
    // 1 for yes, 0 for no.
    virtual int confirm(const std::string &title, const std::string &text) = 0;
    // Up to three buttons; returns 1, 2 or 3 for the button chosen. Escape picks `escapeButton`.
    virtual int generic(const std::string &title, const std::string &text,
                        const std::vector<std::string> &buttons, int enterButton,
                        int escapeButton) = 0;
    // 0 with `response` set on OK, -1 on cancel.
    virtual int prompt(const std::string &title, const std::string &text, std::string &response,
                       int maxLength) = 0;
    virtual FileSelectResult file(const FilePopupRequest &request, std::string &path) = 0;
    virtual FileSelectResult multiFile(const FilePopupRequest &request,
                                       std::vector<std::string> &paths) = 0;
    // 1 with `path` set when a folder was chosen, 0 on cancel.
    virtual int folder(const std::string &defaultFolder, const std::string &title,
                       std::string &path) = 0;
};

// The responder in use; replaces the previous one. Without one, popups are written to the
// debug output and answered as cancelled.
void PLATFORM_SetPopupResponder(std::shared_ptr<PopupResponder> responder);
std::shared_ptr<PopupResponder> PLATFORM_GetPopupResponder();
// A responder showing real Qt dialogs; needs a QApplication.
std::shared_ptr<PopupResponder> PLATFORM_CreateQtPopupResponder();

// Convenience wrappers used throughout the program. A "\r" in a text starts a new line.
void MessagePopup(const std::string &title, const std::string &text);
int ConfirmPopup(const std::string &title, const std::string &text);
int GenericMessagePopup(const std::string &title, const std::string &text,
                        const std::vector<std::string> &buttons, int enterButton,
                        int escapeButton);
int PromptPopup(const std::string &title, const std::string &text, std::string &response,
                int maxLength);
FileSelectResult FileSelectPopup(const FilePopupRequest &request, std::string &path);
FileSelectResult MultiFileSelectPopup(const FilePopupRequest &request,
                                      std::vector<std::string> &paths);
int DirSelectPopup(const std::string &defaultFolder, const std::string &title, std::string &path);

// The name a save dialog writes for the name the user chose: it ends in the ending of the
// filter's first pattern ("*.csv" gives ".csv"), added unless it is there already (in any case).
// A filter with no plain ending leaves the name as it is.
std::string PLATFORM_WithSaveEnding(const std::string &path, const std::string &filter);

} // namespace platform
