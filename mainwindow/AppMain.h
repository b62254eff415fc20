#pragma once
// Start-up, main loop and shut-down of the desktop program.

#include <cstdint>

// Start option bits of the arguments after argv[0], each compared by prefix, case-sensitive:
// "+ZELDRA-QV" sets bit 0, "rst" sets bit 1.
std::uint32_t APP_ParseCmdLineOptions(int argc, const char *const argv[]);
// The whole run of the program; the process's exit status.
int APP_Main(int argc, char *argv[]);
// Everything between the instance check and the main loop: windows, settings, log, live data,
// menus, graphs, survey and its views. 0, or the process's exit status when it cannot start.
int APP_StartUp();
// Everything after the main loop: disconnect, stop the threads, save the settings.
void APP_ShutDown();

constexpr const char *APP_NAME = "Tessara v5";
constexpr const char *APP_VERSION = "5.1.11";
