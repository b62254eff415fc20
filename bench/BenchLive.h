#pragma once
// What the benchmarks that run the whole program against a gauge share: their settings from the
// environment, a wait that keeps the event loop running, the start-up connected to a gauge on a
// given device, as the Connect command makes it, the CPU time of the program's threads; and their
// main, which shows the program on an X display of its own, as users run it.

#include "data/AppSettings.h"
#include "link/Connection.h"
#include "link/PanelData.h"
#include "mainwindow/AppMain.h"
#include "mainwindow/MainMenu.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QEventLoop>
#include <QTemporaryDir>
#include <QTimer>

#include <QDir>
#include <QFile>

#include <csignal>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>

#include <sys/wait.h>
#include <unistd.h>

namespace benchlive {

inline int envNumber(const char *name, int fallback)
{
    const char *v = std::getenv(name);
    const int n = v ? std::atoi(v) : 0;
    return n > 0 ? n : fallback;
}

// Runs the event loop for `ms`.
inline void runFor(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

// Starts the program and connects it to the gauge of this type on `device` (COM `comPort`).
// Empty when connected; otherwise what went wrong (the program is shut down again).
inline std::string startConnected(int comPort, const std::string &device, int gaugeType)
{
    setenv(("TESSARA_COM" + std::to_string(comPort)).c_str(), device.c_str(), 1);
    if (APP_StartUp() != 0) return "the program did not start";
    APPSETTINGS_SetConnectionSettings(comPort, 115200, gaugeType);
    MAINMENU_Connect_UpdateMenuItemsByGaugeType(gaugeType);
    cbMenuConnect(23);  // Connect
    for (int i = 0; i < 200 && PANELDATA_GetConnected() != CONNSTATE_CONNECTED; ++i) runFor(50);
    if (PANELDATA_GetConnected() == CONNSTATE_CONNECTED) return {};
    APP_ShutDown();
    return "no connection";
}

// What one thread of this process has used: time on a CPU and the times it went to sleep (each
// one a wake-up to come), from /proc.
struct ThreadUse {
    QString name;
    double cpuSeconds = 0;
    long long sleeps = 0;
};

inline std::map<QString, ThreadUse> threadUse()
{
    std::map<QString, ThreadUse> out;
    const QDir tasks(QStringLiteral("/proc/self/task"));
    for (const QString &tid : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        const QString dir = tasks.filePath(tid) + QLatin1Char('/');
        const auto read = [&dir](const char *file) {
            QFile f(dir + QLatin1String(file));
            return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
        };
        ThreadUse use;
        use.name = QString::fromUtf8(read("comm").trimmed());
        use.cpuSeconds = read("schedstat").split(' ').value(0).toDouble() / 1e9;
        for (const QByteArray &line : read("status").split('\n'))
            if (line.startsWith("voluntary_ctxt_switches:")) use.sleeps = line.mid(24).trimmed().toLongLong();
        out[tid] = use;
    }
    return out;
}

// An X server of the benchmark's own (Xvfb), for as long as the benchmark runs.
class XDisplay {
public:
    // Starts one; empty when there is no Xvfb or it gave no display.
    std::string start()
    {
        int fds[2];
        if (::pipe(fds) != 0) return {};
        m_pid = ::fork();
        if (m_pid == 0) {
            ::close(fds[0]);
            const std::string fd = std::to_string(fds[1]);
            ::execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1280x800x24", "-nolisten", "tcp",
                     static_cast<char *>(nullptr));
            ::_exit(127);
        }
        ::close(fds[1]);
        std::string number;
        char c;
        while (m_pid > 0 && ::read(fds[0], &c, 1) == 1 && c != '\n') number += c;
        ::close(fds[0]);
        if (number.empty()) stop();
        return number.empty() ? std::string() : ":" + number;
    }
    void stop()
    {
        if (m_pid <= 0) return;
        ::kill(m_pid, SIGTERM);
        ::waitpid(m_pid, nullptr, 0);
        m_pid = -1;
    }
    ~XDisplay() { stop(); }

private:
    pid_t m_pid = -1;
};

// The whole of a live benchmark's main: the program's settings and logs in a temporary home, an X
// display of its own (Xvfb) unless a platform is chosen with QT_QPA_PLATFORM, then the benchmarks.
// What a user's display costs (the window's flush to the X server, text laid out in the real
// fonts) is part of every figure; without Xvfb the benchmark says so and runs offscreen.
inline int runBenchmarks(int argc, char **argv)
{
    QTemporaryDir home;
    setenv("XDG_DATA_HOME", home.path().toLocal8Bit().constData(), 1);
    setenv("HOME", home.path().toLocal8Bit().constData(), 1);
    XDisplay x;
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        const std::string display = x.start();
        if (!display.empty()) {
            setenv("DISPLAY", display.c_str(), 1);
            qputenv("QT_QPA_PLATFORM", "xcb");
        } else {
            std::fprintf(stderr, "No Xvfb: running offscreen, without the cost of a display\n");
            qputenv("QT_QPA_PLATFORM", "offscreen");
        }
    }
    {
        QApplication app(argc, argv);
        QApplication::setApplicationName(QStringLiteral("TessaraV5"));
        QApplication::setQuitOnLastWindowClosed(false);
        std::setlocale(LC_NUMERIC, "C");
        benchmark::Initialize(&argc, argv);
        benchmark::RunSpecifiedBenchmarks();
        benchmark::Shutdown();
    }
    return 0;
}

} // namespace benchlive
