#include "platform/SerialPortMap.h"

#include <QDir>

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace platform {

namespace {

// Devices named prefix<number> in /dev, sorted by number.
std::vector<std::string> devices(const char *prefix)
{
    QDir dev(QStringLiteral("/dev"));
    QStringList names = dev.entryList({QString::fromLatin1(prefix) + QLatin1Char('*')}, QDir::System);
    std::vector<std::pair<int, std::string>> found;
    for (const QString &n : names) {
        bool ok = false;
        int num = n.mid(static_cast<int>(std::strlen(prefix))).toInt(&ok);
        if (ok) found.emplace_back(num, "/dev/" + n.toStdString());
    }
    std::sort(found.begin(), found.end());
    std::vector<std::string> out;
    for (auto &f : found) out.push_back(f.second);
    return out;
}

} // namespace

std::string PLATFORM_ComPortDeviceFrom(int port, const std::vector<std::string> &usbDevices,
                                       const std::vector<std::string> &acmDevices)
{
    if (port < 1) return {};
    const std::string env = "TESSARA_COM" + std::to_string(port);
    if (const char *v = std::getenv(env.c_str()); v && *v) return v;
    if (port <= 2) return "/dev/ttyS" + std::to_string(port - 1);
    std::size_t index = static_cast<std::size_t>(port - 3);
    if (index < usbDevices.size()) return usbDevices[index];
    index -= usbDevices.size();
    if (index < acmDevices.size()) return acmDevices[index];
    index -= acmDevices.size();
    return "/dev/ttyS" + std::to_string(2 + index);
}

std::string PLATFORM_ComPortDevice(int port)
{
    return PLATFORM_ComPortDeviceFrom(port, devices("ttyUSB"), devices("ttyACM"));
}

} // namespace platform
