#pragma once
// What the benchmarks that run the whole program against a gauge share: their settings from the
// environment, a wait that keeps the event loop running, and the start-up connected to a gauge
// on a given device, as the Connect command makes it; and their main.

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

#include <clocale>
#include <cstdlib>
#include <string>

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

// The whole of a live benchmark's main: the program's settings and logs in a temporary home, an
// off-screen display unless one is chosen, then the benchmarks.
inline int runBenchmarks(int argc, char **argv)
{
    QTemporaryDir home;
    setenv("XDG_DATA_HOME", home.path().toLocal8Bit().constData(), 1);
    setenv("HOME", home.path().toLocal8Bit().constData(), 1);
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("TessaraV5"));
    QApplication::setQuitOnLastWindowClosed(false);
    std::setlocale(LC_NUMERIC, "C");
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

} // namespace benchlive
