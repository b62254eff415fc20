#pragma once
// What the benchmarks that run the whole program against a gauge share: their settings from the
// environment, a wait that keeps the event loop running, and the start-up connected to a gauge
// on a given device, as the Connect command makes it.

#include "data/AppSettings.h"
#include "link/Connection.h"
#include "link/PanelData.h"
#include "mainwindow/AppMain.h"
#include "mainwindow/MainMenu.h"

#include <QEventLoop>
#include <QTimer>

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

} // namespace benchlive
