#include "platform/Popups.h"
#include "platform/DebugOut.h"

#include <QApplication>
#include <QFileDialog>
#include <QFileInfo>
#include <QInputDialog>
#include <QMessageBox>
#include <QPushButton>
#include <QThread>

#include <algorithm>
#include <cctype>
#include <functional>
#include <mutex>

namespace platform {

namespace {

std::mutex gResponderMutex;
std::shared_ptr<PopupResponder> gResponder;

QString toQt(const std::string &s)
{
    // Popup texts use "\r" for a new line.
    QString q = QString::fromLocal8Bit(s.c_str());
    q.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    q.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return q;
}

// Qt's file dialog takes filters as "Files (*.a *.b)"; the program passes "*.a;*.b".
QString qtFilter(const std::string &filter)
{
    if (filter.empty()) return QStringLiteral("All files (*)");
    QString f = QString::fromLocal8Bit(filter.c_str());
    f.replace(QLatin1Char(';'), QLatin1Char(' '));
    return QStringLiteral("Files (%1);;All files (*)").arg(f);
}

// The ending of the filter's first pattern ("*.dat" gives ".dat"); empty when it has no plain
// ending.
std::string saveEnding(const std::string &filter)
{
    const std::string first = filter.substr(0, filter.find(';'));
    if (first.size() < 3 || first.compare(0, 2, "*.") != 0) return {};
    const std::string ext = first.substr(1);
    if (ext.find_first_of("*?[") != std::string::npos) return {};
    return ext;
}

QString startPath(const FilePopupRequest &r)
{
    // A folder that is not there (no Documents folder in this home, a survey folder since
    // removed) would leave the dialog nowhere: it starts in the nearest folder above it instead.
    QString dir = QString::fromLocal8Bit(r.defaultFolder.c_str());
    while (!dir.isEmpty() && !QFileInfo(dir).isDir()) {
        const QString up = QFileInfo(dir).path();
        dir = up == dir ? QString() : up;
    }
    if (!r.defaultFile.empty() && r.defaultFile.find('*') == std::string::npos)
        return dir.isEmpty() ? QString::fromLocal8Bit(r.defaultFile.c_str())
                             : dir + QLatin1Char('/') + QString::fromLocal8Bit(r.defaultFile.c_str());
    return dir;
}

// A save dialog. The name it returns ends in the filter's ending, and a file of that name is
// asked about before it is replaced: Qt's dialog adds its default ending only to names with no
// dot in them ("Tank 1.5" stays as typed) and asks about the name as typed, so both are done
// here, for the name that will be written. "No" opens the dialog again on the name typed.
QString chooseSaveFile(const FilePopupRequest &request)
{
    QString start = startPath(request);
    for (;;) {
        QFileDialog dialog(QApplication::activeWindow(), toQt(request.title), start, qtFilter(request.filter));
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        dialog.setOption(QFileDialog::DontConfirmOverwrite);
        if (dialog.exec() != QDialog::Accepted) return {};
        const QString typed = dialog.selectedFiles().value(0);
        if (typed.isEmpty()) return {};
        const QString final = QString::fromLocal8Bit(
            PLATFORM_WithSaveEnding(typed.toLocal8Bit().toStdString(), request.filter).c_str());
        if (!QFileInfo::exists(final)) return final;
        const auto answer = QMessageBox::warning(
            QApplication::activeWindow(), toQt(request.title),
            QStringLiteral("%1 already exists.\nDo you want to replace it?").arg(QFileInfo(final).fileName()),
            QMessageBox::Yes | QMessageBox::No, QMessageBox::No);
        if (answer == QMessageBox::Yes) return final;
        start = typed;
    }
}

// Dialogs must run on the main thread; a call from another thread waits for it there.
void onMainThread(const std::function<void()> &fn)
{
    QCoreApplication *app = QCoreApplication::instance();
    if (!app || QThread::currentThread() == app->thread()) {
        fn();
        return;
    }
    QMetaObject::invokeMethod(app, fn, Qt::BlockingQueuedConnection);
}

class QtPopupResponder final : public PopupResponder {
public:
    void message(const std::string &title, const std::string &text) override
    {
        onMainThread([&] { QMessageBox::information(QApplication::activeWindow(), toQt(title), toQt(text)); });
    }
    int confirm(const std::string &title, const std::string &text) override
    {
        int r = 0;
        onMainThread([&] {
            r = QMessageBox::question(QApplication::activeWindow(), toQt(title), toQt(text),
                                      QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes;
        });
        return r;
    }
    int generic(const std::string &title, const std::string &text,
                const std::vector<std::string> &buttons, int enterButton,
                int escapeButton) override
    {
        int r = escapeButton;
        onMainThread([&] {
            QMessageBox box(QMessageBox::Question, toQt(title), toQt(text), QMessageBox::NoButton,
                            QApplication::activeWindow());
            std::vector<QPushButton *> pbs;
            for (const auto &b : buttons)
                pbs.push_back(box.addButton(toQt(b), QMessageBox::ActionRole));
            if (enterButton >= 1 && enterButton <= static_cast<int>(pbs.size()))
                box.setDefaultButton(pbs[enterButton - 1]);
            if (escapeButton >= 1 && escapeButton <= static_cast<int>(pbs.size()))
                box.setEscapeButton(pbs[escapeButton - 1]);
            box.exec();
            for (std::size_t i = 0; i < pbs.size(); ++i)
                if (box.clickedButton() == pbs[i]) r = static_cast<int>(i) + 1;
        });
        return r;
    }
    int prompt(const std::string &title, const std::string &text, std::string &response,
               int maxLength) override
    {
        int r = -1;
        onMainThread([&] {
            bool ok = false;
            QString s = QInputDialog::getText(QApplication::activeWindow(), toQt(title), toQt(text),
                                              QLineEdit::Normal, toQt(response), &ok);
            if (ok) {
                QByteArray b = s.toLocal8Bit();
                if (maxLength > 0 && b.size() > maxLength) b.truncate(maxLength);
                response = b.toStdString();
                r = 0;
            }
        });
        return r;
    }
    FileSelectResult file(const FilePopupRequest &request, std::string &path) override
    {
        FileSelectResult r = FILE_NONE_SELECTED;
        onMainThread([&] {
            QString chosen = request.save ? chooseSaveFile(request)
                                          : QFileDialog::getOpenFileName(QApplication::activeWindow(),
                                                                         toQt(request.title), startPath(request),
                                                                         qtFilter(request.filter));
            if (chosen.isEmpty()) return;
            path = chosen.toLocal8Bit().toStdString();
            r = QFileInfo::exists(chosen) ? FILE_EXISTING_SELECTED : FILE_NEW_SELECTED;
        });
        return r;
    }
    FileSelectResult multiFile(const FilePopupRequest &request,
                               std::vector<std::string> &paths) override
    {
        FileSelectResult r = FILE_NONE_SELECTED;
        onMainThread([&] {
            QStringList chosen = QFileDialog::getOpenFileNames(
                QApplication::activeWindow(), toQt(request.title), startPath(request),
                qtFilter(request.filter));
            if (chosen.isEmpty()) return;
            paths.clear();
            for (const auto &c : chosen) paths.push_back(c.toLocal8Bit().toStdString());
            r = FILE_EXISTING_SELECTED;
        });
        return r;
    }
    int folder(const std::string &defaultFolder, const std::string &title,
               std::string &path) override
    {
        int r = 0;
        onMainThread([&] {
            QString chosen = QFileDialog::getExistingDirectory(QApplication::activeWindow(),
                                                               toQt(title), toQt(defaultFolder));
            if (chosen.isEmpty()) return;
            path = chosen.toLocal8Bit().toStdString();
            r = 1;
        });
        return r;
    }
};

// Used before a responder is installed: nobody can answer, so everything is cancelled.
class SilentResponder final : public PopupResponder {
public:
    void message(const std::string &title, const std::string &text) override
    {
        PLATFORM_DebugPrintf("Popup [%s] %s\n", title.c_str(), text.c_str());
    }
    int confirm(const std::string &title, const std::string &text) override
    {
        message(title, text);
        return 0;
    }
    int generic(const std::string &title, const std::string &text,
                const std::vector<std::string> &, int, int escapeButton) override
    {
        message(title, text);
        return escapeButton;
    }
    int prompt(const std::string &title, const std::string &text, std::string &, int) override
    {
        message(title, text);
        return -1;
    }
    FileSelectResult file(const FilePopupRequest &r, std::string &) override
    {
        message(r.title, "file popup");
        return FILE_NONE_SELECTED;
    }
    FileSelectResult multiFile(const FilePopupRequest &r, std::vector<std::string> &) override
    {
        message(r.title, "multi-file popup");
        return FILE_NONE_SELECTED;
    }
    int folder(const std::string &, const std::string &title, std::string &) override
    {
        message(title, "folder popup");
        return 0;
    }
};

std::shared_ptr<PopupResponder> current()
{
    std::lock_guard lock(gResponderMutex);
    if (!gResponder) gResponder = std::make_shared<SilentResponder>();
    return gResponder;
}

} // namespace

void PLATFORM_SetPopupResponder(std::shared_ptr<PopupResponder> responder)
{
    std::lock_guard lock(gResponderMutex);
    gResponder = std::move(responder);
}

std::shared_ptr<PopupResponder> PLATFORM_GetPopupResponder() { return current(); }

std::shared_ptr<PopupResponder> PLATFORM_CreateQtPopupResponder()
{
    return std::make_shared<QtPopupResponder>();
}

void MessagePopup(const std::string &title, const std::string &text) { current()->message(title, text); }
int ConfirmPopup(const std::string &title, const std::string &text) { return current()->confirm(title, text); }
int GenericMessagePopup(const std::string &title, const std::string &text,
                        const std::vector<std::string> &buttons, int enterButton, int escapeButton)
{
    return current()->generic(title, text, buttons, enterButton, escapeButton);
}
int PromptPopup(const std::string &title, const std::string &text, std::string &response,
                int maxLength)
{
    return current()->prompt(title, text, response, maxLength);
}
FileSelectResult FileSelectPopup(const FilePopupRequest &request, std::string &path)
{
    return current()->file(request, path);
}
FileSelectResult MultiFileSelectPopup(const FilePopupRequest &request, std::vector<std::string> &paths)
{
    return current()->multiFile(request, paths);
}
int DirSelectPopup(const std::string &defaultFolder, const std::string &title, std::string &path)
{
    return current()->folder(defaultFolder, title, path);
}

std::string PLATFORM_WithSaveEnding(const std::string &path, const std::string &filter)
{
    const std::string ending = saveEnding(filter);
    if (ending.empty()) return path;
    const bool has = path.size() >= ending.size() &&
                     std::equal(ending.begin(), ending.end(), path.end() - static_cast<std::ptrdiff_t>(ending.size()),
                                [](char a, char b) {
                                    return std::tolower(static_cast<unsigned char>(a)) ==
                                           std::tolower(static_cast<unsigned char>(b));
                                });
    return has ? path : path + ending;
}

} // namespace platform
