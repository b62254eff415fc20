#include "platform/OpenFile.h"

#include <QDesktopServices>
#include <QUrl>

namespace platform {

namespace {
std::function<bool(const std::string &)> gHook;
std::function<bool(const std::string &)> gUrlHook;
}

void PLATFORM_SetOpenFileHook(std::function<bool(const std::string &path)> hook) { gHook = std::move(hook); }

bool PLATFORM_OpenFileInViewer(const std::string &path)
{
    if (gHook) return gHook(path);
    return QDesktopServices::openUrl(QUrl::fromLocalFile(QString::fromLocal8Bit(path.c_str())));
}

void PLATFORM_SetOpenUrlHook(std::function<bool(const std::string &url)> hook) { gUrlHook = std::move(hook); }

bool PLATFORM_OpenUrl(const std::string &url)
{
    const QUrl u(QString::fromStdString(url), QUrl::StrictMode);
    if (!u.isValid() || (u.scheme() != QLatin1String("https") && u.scheme() != QLatin1String("http"))) return false;
    if (gUrlHook) return gUrlHook(url);
    return QDesktopServices::openUrl(u);
}

} // namespace platform
