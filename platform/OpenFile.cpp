#include "platform/OpenFile.h"

#include <QDesktopServices>
#include <QUrl>

namespace platform {

namespace {
std::function<bool(const std::string &)> gHook;
}

void PLATFORM_SetOpenFileHook(std::function<bool(const std::string &path)> hook) { gHook = std::move(hook); }

bool PLATFORM_OpenFileInViewer(const std::string &path)
{
    if (gHook) return gHook(path);
    return QDesktopServices::openUrl(QUrl::fromLocalFile(QString::fromLocal8Bit(path.c_str())));
}

} // namespace platform
