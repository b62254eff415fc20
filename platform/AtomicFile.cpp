#include "platform/AtomicFile.h"

#include "platform/AtomicFileSeam.h"
#include "platform/Popups.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <condition_variable>
#include <fstream>
#include <mutex>
#include <set>
#include <system_error>
#include <thread>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

namespace {

constexpr std::size_t kBufferSize = 1u << 20;

std::string errnoText(int err)
{
    char buf[256];
    // The GNU strerror_r returns its text, which may not be `buf`.
    const char *text = strerror_r(err, buf, sizeof buf);
    return text ? text : "unknown error";
}

// Writes behind a symbolic link go to the file it names, as an editor's save does. A link that
// leads nowhere (no file at its end, a loop, a folder on the way that cannot be searched) is
// refused: renaming over it would put a plain file in place of the link. 0, or why not.
int resolveTarget(std::string &target)
{
    struct stat st{};
    if (::lstat(target.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return 0;
    char real[PATH_MAX];
    if (!::realpath(target.c_str(), real)) return errno ? errno : ENOENT;
    target = real;
    return 0;
}

// The process's file-creation mask, read without changing it (umask() would, for every thread).
mode_t currentUmask()
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("Umask:", 0) == 0) return static_cast<mode_t>(std::strtoul(line.c_str() + 6, nullptr, 8));
    }
    return 022;
}

thread_local std::string tLastError;

using Clock = std::chrono::steady_clock;

constexpr std::chrono::milliseconds kReleaseWait{2000};
// Releases that may be under way at once before a commit stops starting more.
constexpr int kMaxPendingReleases = 4;

int systemClose(int fd) { return ::close(fd); }

// Never destroyed, as the releases below.
atomicfile_seam::Calls &seamCalls()
{
    static auto *calls = new atomicfile_seam::Calls{{::fsync}, {::fchmod}, {systemClose}, {kReleaseWait}};
    return *calls;
}

// Earlier files being let go, by the time each began. Never destroyed: a releasing thread may
// outlive main().
struct Releases {
    std::mutex mutex;
    std::condition_variable done;
    std::multiset<Clock::time_point> started;
};
Releases &releases()
{
    static Releases *r = new Releases;
    return *r;
}

int pendingReleases()
{
    Releases &r = releases();
    std::lock_guard lock(r.mutex);
    return static_cast<int>(r.started.size());
}

// The blocks of a replaced file are given back when its last reference goes, and for a large file
// that takes milliseconds (its pages dropped, its blocks freed), which the rename would spend
// before it returns. Holding the earlier file open across the rename lets a thread of its own do
// that work afterwards. While earlier releases are stuck (a hung network folder), no more are
// started: the rename then lets the file go itself.
int holdEarlierFile(const std::string &target)
{
    struct stat st{};
    if (::stat(target.c_str(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_size < (1 << 20)) return -1;
    if (pendingReleases() >= kMaxPendingReleases) return -1;
    return ::open(target.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
}

void releaseLater(int fd)
{
    if (fd < 0) return;
    Releases &r = releases();
    const Clock::time_point began = Clock::now();
    {
        std::lock_guard lock(r.mutex);
        r.started.insert(began);
    }
    auto release = [fd, began, &r] {
        seamCalls().releaseClose.load()(fd);
        std::lock_guard lock(r.mutex);
        r.started.erase(r.started.find(began));
        r.done.notify_all();
    };
    try {
        std::thread(release).detach();
    } catch (const std::system_error &) {
        release();
    }
}

// The next file waits until the files it replaced before are let go, so their space is free;
// but for each no longer than the bound after it began.
void waitForReleases()
{
    Releases &r = releases();
    const auto bound = seamCalls().releaseWait.load();
    std::unique_lock lock(r.mutex);
    for (;;) {
        // The oldest release still within its bound; those past it are not waited for again.
        const auto waiting = r.started.lower_bound(Clock::now() - bound);
        if (waiting == r.started.end()) return;
        r.done.wait_until(lock, *waiting + bound);
    }
}

} // namespace

namespace atomicfile_seam {
Calls &calls() { return seamCalls(); }
void reset()
{
    Calls &c = seamCalls();
    c.fsync = ::fsync;
    c.fchmod = ::fchmod;
    c.releaseClose = systemClose;
    c.releaseWait = kReleaseWait;
}
int pendingReleases() { return platform::pendingReleases(); }
} // namespace atomicfile_seam

const std::string &LastWriteError() { return tLastError; }

void ShowFileNotWritten(const std::string &title, const std::string &path)
{
    std::string text = "Unable to write the file\r" + path;
    if (!tLastError.empty()) text += "\r(" + tLastError + ")";
    MessagePopup(title, text);
}

AtomicFile::AtomicFile(std::string target, Durability durability)
    : path_(target), target_(std::move(target)), durability_(durability)
{
}

AtomicFile::~AtomicFile() { discard(); }

void AtomicFile::fail(const char *what, int err)
{
    if (!failed_) {
        error_ = err ? std::string(what) + ": " + errnoText(err) : std::string(what);
        tLastError = error_;
    }
    failed_ = true;
}

bool AtomicFile::open()
{
    discard();
    waitForReleases();
    failed_ = false;
    error_.clear();
    target_ = path_;
    if (target_.empty()) {
        fail("no file name", ENOENT);
        return false;
    }
    if (const int err = resolveTarget(target_)) {
        fail("cannot follow the link to its file", err);
        return false;
    }
    const std::size_t slash = target_.rfind('/');
    const std::string folder = slash == std::string::npos ? std::string(".") : target_.substr(0, slash + 1);
    std::string base = slash == std::string::npos ? target_ : target_.substr(slash + 1);
    if (base.empty()) {
        fail("no file name", EISDIR);
        return false;
    }
    // A device, a pipe or a folder is never replaced by a file of ours.
    struct stat existing{};
    if (::stat(target_.c_str(), &existing) == 0 && !S_ISREG(existing.st_mode)) {
        fail(S_ISDIR(existing.st_mode) ? "it is a folder" : "it is not a plain file", 0);
        return false;
    }
    // Leave room in the folder entry for the dot and the random suffix.
    if (base.size() > 200) base.resize(200);
    std::string name = (slash == std::string::npos ? std::string() : folder) + "." + base + ".XXXXXX";
    const int fd = ::mkostemp(name.data(), O_CLOEXEC);
    if (fd < 0) {
        fail("cannot create a file in the folder", errno);
        return false;
    }
    fd_ = fd;
    temp_ = std::move(name);
    // The rename is an entry of the folder: it reaches the disk when the folder is flushed. The
    // folder is opened now, so a save that could not be flushed writes nothing.
    if (durability_ == Durability::Flushed) {
        folderFd_ = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (folderFd_ < 0) {
            fail("cannot open the folder to flush it", errno);
            discard();
            return false;
        }
    }
    // mkostemp makes the file private; give it the mode the earlier file had, or a new file's.
    // A file system that keeps no modes of its own may refuse the change and still show the
    // mode asked for; otherwise the new file would be more private than the one it replaces.
    const bool exists = existing.st_mode != 0;
    const mode_t mode = exists ? (existing.st_mode & 07777) : (0666 & ~currentUmask());
    if (seamCalls().fchmod.load()(fd_, mode) != 0) {
        const int err = errno;
        struct stat now{};
        if (::fstat(fd_, &now) != 0 || (now.st_mode & 07777) != mode) {
            fail("cannot give the file its permissions", err);
            discard();
            return false;
        }
    }
    buffer_.reserve(kBufferSize);
    return true;
}

bool AtomicFile::writeRaw(const char *p, std::size_t left)
{
    while (left > 0 && !failed_) {
        const ssize_t n = ::write(fd_, p, left);
        if (n < 0) {
            if (errno == EINTR) continue;
            fail("cannot write", errno);
            break;
        }
        if (n == 0) {
            fail("cannot write", ENOSPC);
            break;
        }
        p += n;
        left -= static_cast<std::size_t>(n);
    }
    return !failed_;
}

bool AtomicFile::flushBuffer()
{
    writeRaw(buffer_.data(), buffer_.size());
    buffer_.clear();
    return !failed_;
}

bool AtomicFile::write(const void *data, std::size_t size)
{
    if (fd_ < 0) {
        if (!failed_) fail("file not open", EBADF);
        return false;
    }
    if (failed_) return false;
    if (buffer_.size() + size <= kBufferSize) {
        buffer_.append(static_cast<const char *>(data), size);
        return true;
    }
    if (!flushBuffer()) return false;
    // Large pieces go straight to the file, without a copy.
    if (size >= kBufferSize) return writeRaw(static_cast<const char *>(data), size);
    buffer_.append(static_cast<const char *>(data), size);
    return true;
}

bool AtomicFile::truncate()
{
    if (fd_ < 0 || failed_) return false;
    buffer_.clear();
    if (::ftruncate(fd_, 0) != 0 || ::lseek(fd_, 0, SEEK_SET) != 0) {
        fail("cannot truncate", errno);
        return false;
    }
    return true;
}

bool AtomicFile::commit()
{
    if (fd_ < 0) {
        if (!failed_) fail("file not open", EBADF);
        return false;
    }
    if (!failed_) flushBuffer();
    if (!failed_ && durability_ == Durability::Flushed && seamCalls().fsync.load()(fd_) != 0)
        fail("cannot flush to disk", errno);
    const int fd = fd_;
    fd_ = -1;
    if (::close(fd) != 0 && !failed_) fail("cannot close", errno);
    const int earlier = failed_ ? -1 : holdEarlierFile(target_);
    if (!failed_ && ::rename(temp_.c_str(), target_.c_str()) != 0) fail("cannot replace the file", errno);
    releaseLater(earlier);
    if (failed_) {
        ::unlink(temp_.c_str());
        temp_.clear();
        closeFolder();
        return false;
    }
    temp_.clear();
    // Until the folder is on the disk a crash can bring the earlier file back under the name. A
    // file system that cannot flush a folder at all (EINVAL) has nothing more to give.
    if (folderFd_ >= 0 && seamCalls().fsync.load()(folderFd_) != 0 && errno != EINVAL)
        fail("cannot flush the folder to disk", errno);
    closeFolder();
    return !failed_;
}

void AtomicFile::closeFolder()
{
    if (folderFd_ >= 0) ::close(folderFd_);
    folderFd_ = -1;
}

void AtomicFile::discard()
{
    if (fd_ >= 0) {
        ::close(fd_);
        fd_ = -1;
    }
    if (!temp_.empty()) {
        ::unlink(temp_.c_str());
        temp_.clear();
    }
    closeFolder();
    buffer_.clear();
}

AtomicWrite WriteFileAtomicallyStatus(const std::string &path, const void *data, std::size_t size,
                                      std::string *error, Durability durability)
{
    AtomicFile file(path, durability);
    AtomicWrite result = AtomicWrite::Done;
    if (!file.open())
        result = AtomicWrite::CannotCreate;
    else if (!file.write(data, size) || !file.commit())
        result = AtomicWrite::CannotWrite;
    if (result != AtomicWrite::Done && error) *error = file.errorString();
    return result;
}

bool WriteFileAtomically(const std::string &path, const void *data, std::size_t size, std::string *error,
                         Durability durability)
{
    return WriteFileAtomicallyStatus(path, data, size, error, durability) == AtomicWrite::Done;
}

} // namespace platform
