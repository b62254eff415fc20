#include "platform/Folders.h"

#include <QDir>
#include <QStandardPaths>

namespace platform {

bool PLATFORM_IsUsableBaseFolder(const std::string &path)
{
    if (path.empty() || path.front() != '/') return false;
    return QDir::cleanPath(QString::fromLocal8Bit(path.c_str())) != QLatin1String("/");
}

static bool located(QStandardPaths::StandardLocation where, std::string &out)
{
    QString p = QStandardPaths::writableLocation(where);
    std::string s = QDir::cleanPath(p).toLocal8Bit().toStdString();
    if (p.isEmpty() || !PLATFORM_IsUsableBaseFolder(s)) return false;
    out = s;
    return true;
}

bool PLATFORM_GetLocalAppDataFolder(std::string &out)
{
    return located(QStandardPaths::GenericDataLocation, out);
}

bool PLATFORM_GetDocumentsFolder(std::string &out)
{
    return located(QStandardPaths::DocumentsLocation, out);
}

bool PLATFORM_MakeFolder(const std::string &path)
{
    if (path.empty()) return false;
    return QDir().mkpath(QString::fromLocal8Bit(path.c_str()));
}

} // namespace platform
