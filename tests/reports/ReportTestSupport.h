#pragma once
// Helpers shared by the report tests: a dialog hook installed for one test, a popup responder
// that also keeps the file requests, a fresh output folder per test and CSV text building.

#include "platform/Dialogs.h"
#include "tests/support/DialogHook.h"
#include "tests/support/ScriptedPopups.h"
#include "tests/support/TestMain.h"

#include <QDialog>
#include <QDir>
#include <QTemporaryDir>

#include <algorithm>
#include <functional>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

namespace reporttest {

using testsupport::DialogHook;

// The scripted responder, keeping each file request whole.
class Popups : public testsupport::ScriptedPopups {
public:
    std::vector<platform::FilePopupRequest> fileRequests;
    platform::FileSelectResult file(const platform::FilePopupRequest &request,
                                    std::string &path) override
    {
        fileRequests.push_back(request);
        return ScriptedPopups::file(request, path);
    }
    void answerFile(const std::string &path)
    {
        testsupport::PopupAnswer a;
        a.fileResult = platform::FILE_NEW_SELECTED;
        a.text = path;
        answers.push_back(a);
    }
    void answerFolder(const std::string &folder)
    {
        testsupport::PopupAnswer a;
        a.button = 1;
        a.text = folder;
        answers.push_back(a);
    }
    int count(const std::string &kind) const
    {
        return static_cast<int>(std::count_if(seen.begin(), seen.end(),
                                              [&](const auto &r) { return r.kind == kind; }));
    }
};

inline std::shared_ptr<Popups> InstallPopups()
{
    auto p = std::make_shared<Popups>();
    platform::PLATFORM_SetPopupResponder(p);
    return p;
}

// A fresh folder inside the test's temporary home, removed afterwards.
class OutFolder {
public:
    OutFolder() : dir_(QString::fromStdString(testsupport::TempHome() + "/out-XXXXXX")) {}
    std::string path() const { return dir_.path().toStdString(); }
    std::string file(const std::string &name) const { return path() + "/" + name; }
    // Names of the files in the folder, sorted.
    std::vector<std::string> files() const
    {
        std::vector<std::string> names;
        for (const QString &n : QDir(dir_.path()).entryList(QDir::Files | QDir::Hidden))
            names.push_back(n.toStdString());
        std::sort(names.begin(), names.end());
        return names;
    }

private:
    QTemporaryDir dir_;
};

// The lines given, each ended by a bare CR as the reports end them.
inline std::string Lines(std::initializer_list<std::string> lines)
{
    std::string out;
    for (const std::string &l : lines) out += l + "\r";
    return out;
}

} // namespace reporttest
