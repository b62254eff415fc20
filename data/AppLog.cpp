/*
 * Appends time-stamped lines to logfile.txt in the application-data folder, and sets the file
 * aside once it passes 1 MiB. One mutex guards the cached path, each append and the rename, so a
 * rename never falls between a line's open and its write.
 */
#include "data/AppLog.h"
#include "data/AppSettings.h"

#include "platform/CalTime.h"

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// One lock for the path and the file: the log is written from several threads.
std::mutex gLogMutex;
// The folder the cached path was built from; the path is rebuilt only when the settings' folder
// differs from it.
std::string gLogFolder;
char gLogPath[260];

// Builds the path when the application-data folder first becomes known (caller holds the lock).
const char *logPathLocked()
{
    const char *folder = APPSETTINGS_GetLocalAppDataPath();
    // An unknown folder clears the cache too, so the path is rebuilt once a folder appears.
    if (!folder || !*folder) {
        gLogPath[0] = 0;
        gLogFolder.clear();
        return gLogPath;
    }
    if (gLogFolder != folder) {
        gLogFolder = folder;
        std::snprintf(gLogPath, sizeof gLogPath, "%s/logfile.txt", folder);
    }
    return gLogPath;
}

} // namespace

const char *APPLOG_GetFilenameIncPath()
{
    std::lock_guard lock(gLogMutex);
    return logPathLocked();
}

int LogPrintf(const char *format, ...)
{
    std::string line = platform::CALTIME_FormatNow("> %x %X : ");
    va_list ap;
    va_start(ap, format);
    va_list ap2;
    va_copy(ap2, ap);
    // This pass only measures the message and uses up ap, hence the copy for the second pass; an
    // empty or failing format leaves just the time stamp.
    int n = std::vsnprintf(nullptr, 0, format, ap);
    va_end(ap);
    if (n > 0) {
        std::string msg(static_cast<std::size_t>(n) + 1, '\0');
        std::vsnprintf(msg.data(), msg.size(), format, ap2);
        msg.resize(static_cast<std::size_t>(n));
        line += msg;
    }
    va_end(ap2);
    line += '\n';

    std::lock_guard lock(gLogMutex);
    const char *path = logPathLocked();
    if (!*path) return 0;
    // One append of the whole line, with no stdio buffer in between.
    const int fd = ::open(path, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0666);
    if (fd >= 0) {
        for (std::size_t done = 0; done < line.size();) {
            const ssize_t n = ::write(fd, line.data() + done, line.size() - done);
            // An interrupted write is retried; any other failure, or a zero-byte write, drops the
            // rest of the line.
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) break;
            done += static_cast<std::size_t>(n);
        }
        ::close(fd);
    }
    return 0;
}

int APPLOG_CheckFileSize()
{
    std::lock_guard lock(gLogMutex);
    const char *path = logPathLocked();
    if (!*path) return 0;
    struct stat st {};
    if (stat(path, &st) != 0 || st.st_size <= 1048576) return 0;
    std::string renamed = gLogFolder + "/" + platform::CALTIME_FormatNow("logfile_%d%m%y_%H%M%S.txt");
    return std::rename(path, renamed.c_str()) == 0 ? 0 : 1;
}
