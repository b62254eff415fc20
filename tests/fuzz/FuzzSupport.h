#pragma once
// What the fuzz targets that reach files share: a private, throw-away home whose data folder is
// the program's application-data folder, so whatever a target writes stays inside it and is
// swept after each input.

#include "data/AppSettings.h"
#include "link/Crc16.h"
#include "link/FrameFormat.h"

#include <QCoreApplication>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <span>
#include <string>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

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

// Removes every file an input left in the application-data folder. Read with getdents64 into a
// buffer on the stack: opendir's 32 KB buffer, allocated and filled by AddressSanitizer for
// every input, made the sweep a third of a run.
inline void sweepAppData()
{
    static const std::string folder = APPSETTINGS_GetLocalAppDataPath();
    const int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir < 0) std::abort();
    alignas(8) char buf[4096];
    for (;;) {
        const long n = ::syscall(SYS_getdents64, dir, buf, sizeof buf);
        if (n < 0) std::abort();
        if (n == 0) break;
        for (long off = 0; off < n;) {
            struct Entry { std::uint64_t ino; std::int64_t off; unsigned short reclen; unsigned char type; char name[1]; };
            const auto *e = reinterpret_cast<const Entry *>(buf + off);
            off += e->reclen;
            if (e->type == DT_DIR) continue;
            if (e->type == DT_UNKNOWN) {
                struct stat st;
                if (::fstatat(dir, e->name, &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(st.st_mode)) continue;
            }
            ::unlinkat(dir, e->name, 0);
        }
    }
    ::close(dir);
}

// Plain system calls: no FILE and no stdio buffer allocated per input.
inline void writeFile(const std::string &path, std::span<const std::uint8_t> bytes)
{
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) std::abort();
    for (std::size_t done = 0; done < bytes.size();) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n <= 0) std::abort();
        done += static_cast<std::size_t>(n);
    }
    ::close(fd);
}

// A whole TessaraV4 frame (start, sync, id, length, payload, CRC) built straight into a block of
// its exact size, as the frame assembler delivers it: no vector grown byte by byte and copied,
// which was the largest cost of the decoder targets.
inline std::unique_ptr<std::uint8_t[]> v4Frame(std::uint16_t id, const std::uint8_t *payload, std::size_t n,
                                               std::size_t &length)
{
    length = n + 9;
    std::unique_ptr<std::uint8_t[]> f(new std::uint8_t[length]);
    f[0] = TESSARAV4_START_BYTE;
    f[1] = TESSARAV4_SYNC_BYTE;
    f[2] = TESSARAV4_SYNC_BYTE;
    f[3] = static_cast<std::uint8_t>(id);
    f[4] = static_cast<std::uint8_t>(id >> 8);
    f[5] = static_cast<std::uint8_t>(length);
    f[6] = static_cast<std::uint8_t>(length >> 8);
    if (n) std::memcpy(f.get() + 7, payload, n);
    const std::uint16_t crc = CRC16_ComputeChecksum(f.get(), static_cast<std::uint16_t>(length - 2));
    f[length - 2] = static_cast<std::uint8_t>(crc);
    f[length - 1] = static_cast<std::uint8_t>(crc >> 8);
    return f;
}

} // namespace fuzzsupport
