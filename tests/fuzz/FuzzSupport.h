#pragma once
// What the fuzz targets that reach files share: a private, throw-away home whose data folder is
// the program's application-data folder, so whatever a target writes stays inside it and is
// swept after each input.

#include "data/AppSettings.h"

#include <QCoreApplication>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <span>
#include <string>

namespace fuzzsupport {

inline std::string &home()
{
    static std::string h;
    return h;
}

// Call once from LLVMFuzzerInitialize: the private home, the application-data folder in it, and
// a Qt application for the code that needs one. The log file's name is taken by a folder, so
// log lines cost no disk and never pile up over millions of inputs.
inline void init()
{
    // In memory where the system has it: millions of inputs each write and remove files.
    char shm[] = "/dev/shm/tessara-fuzz-XXXXXX";
    char tmp[] = "/tmp/tessara-fuzz-XXXXXX";
    const char *tmpl = ::mkdtemp(shm) ? shm : ::mkdtemp(tmp);
    if (!tmpl) std::abort();
    home() = tmpl;
    ::setenv("HOME", tmpl, 1);
    ::setenv("XDG_DATA_HOME", (home() + "/data").c_str(), 1);
    ::setenv("XDG_CONFIG_HOME", (home() + "/config").c_str(), 1);
    ::setenv("XDG_DOCUMENTS_DIR", (home() + "/Documents").c_str(), 1);
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    static int argc = 1;
    static char name[] = "fuzz";
    static char *argv[] = {name, nullptr};
    static QCoreApplication app(argc, argv);
    if (APPSETTINGS_CreateAppDataFolderPath() != 0) std::abort();
    std::filesystem::create_directories(APPSETTINGS_GetLocalAppDataPath());
    std::filesystem::create_directories(std::string(APPSETTINGS_GetLocalAppDataPath()) + "/logfile.txt");
    std::atexit([] {
        std::error_code ec;
        std::filesystem::remove_all(home(), ec);
    });
}

inline std::string appDataFile(const char *name)
{
    return std::string(APPSETTINGS_GetLocalAppDataPath()) + "/" + name;
}

// Removes every file an input left in the application-data folder.
inline void sweepAppData()
{
    std::error_code ec;
    for (const auto &e : std::filesystem::directory_iterator(APPSETTINGS_GetLocalAppDataPath(), ec))
        if (!e.is_directory(ec)) std::filesystem::remove(e.path(), ec);
}

inline void writeFile(const std::string &path, std::span<const std::uint8_t> bytes)
{
    std::FILE *f = std::fopen(path.c_str(), "wb");
    if (!f) std::abort();
    if (!bytes.empty() && std::fwrite(bytes.data(), 1, bytes.size(), f) != bytes.size()) std::abort();
    std::fclose(f);
}

} // namespace fuzzsupport
