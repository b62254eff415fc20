#pragma once
// Start-up, main loop and shut-down of the desktop program.

#include <cstdint>

// Start option bits of the arguments after argv[0], each compared by prefix, case-sensitive:
// "+ZELDRA-QV" sets bit 0, "rst" sets bit 1.
std::uint32_t APP_ParseCmdLineOptions(int argc, const char *const argv[]);
// The whole run of the program; the process's exit status.
int APP_Main(int argc, char *argv[]);

constexpr const char *APP_NAME = "Tessara v5";
constexpr const char *APP_VERSION = "5.1.11";
