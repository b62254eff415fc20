// The atomic writer on an ordinary disk; full and read-only file systems are tried for real in
// tests/fullfs.

#include "platform/AtomicFile.h"
#include "platform/AtomicFileSeam.h"
#include "tests/support/TestMain.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

#include <cerrno>
#include <chrono>
#include <climits>
#include <condition_variable>
#include <mutex>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

namespace seam = platform::atomicfile_seam;

// What the flushes of one save reached: the folder counted is `folder`; at each of its flushes
// the content of `target` is noted, to show the rename came first.
struct Flushes {
    std::string folder, target;
    int folderFlushes = 0, otherFolderFlushes = 0, fileFlushes = 0;
    std::vector<std::string> targetAtFolderFlush;
    int folderError = 0;  // errno the folder's flush fails with; 0 lets it through
};
Flushes gFlushes;

bool sameFile(const struct stat &a, const std::string &path)
{
    struct stat b{};
    return ::stat(path.c_str(), &b) == 0 && a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

int countingFsync(int fd)
{
    struct stat st{};
    if (::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) {
        if (!sameFile(st, gFlushes.folder)) {
            ++gFlushes.otherFolderFlushes;
        } else {
            ++gFlushes.folderFlushes;
            gFlushes.targetAtFolderFlush.push_back(testsupport::ReadFile(gFlushes.target));
            if (gFlushes.folderError) {
                errno = gFlushes.folderError;
                return -1;
            }
        }
    } else {
        ++gFlushes.fileFlushes;
    }
    return ::fsync(fd);
}

int refusingFchmod(int, mode_t)
{
    errno = EPERM;
    return -1;
}

// Closes of released files that wait until the test lets them go: a network folder that hangs.
struct StuckCloses {
    std::mutex mutex;
    std::condition_variable changed;
    int entered = 0;
    bool letGo = false;
};
StuckCloses gStuck;

int stuckClose(int fd)
{
    std::unique_lock lock(gStuck.mutex);
    ++gStuck.entered;
    gStuck.changed.notify_all();
    gStuck.changed.wait(lock, [] { return gStuck.letGo; });
    lock.unlock();
    return ::close(fd);
}

class AtomicFileTest : public ::testing::Test {
protected:
    void TearDown() override
    {
        seam::reset();
        gFlushes = {};
    }
    QTemporaryDir dir{QString::fromStdString(testsupport::TempHome() + "/atomic-XXXXXX")};
    std::string file(const std::string &name) const { return dir.path().toStdString() + "/" + name; }
    QStringList names() const { return QDir(dir.path()).entryList(QDir::Files | QDir::Hidden | QDir::System); }
};

TEST_F(AtomicFileTest, ReplacesWholeAndKeepsTheEarlierFilesMode)
{
    const std::string path = file("survey.dat");
    ASSERT_TRUE(testsupport::WriteFile(path, "old"));
    ASSERT_EQ(::chmod(path.c_str(), 0640), 0);
    platform::AtomicFile f(path);
    ASSERT_TRUE(f.open());
    // Small pieces and one larger than the buffer, in order.
    const std::string big(3 << 20, 'b');
    EXPECT_TRUE(f.write("a"));
    EXPECT_TRUE(f.write(big));
    EXPECT_TRUE(f.write("c"));
    EXPECT_EQ(testsupport::ReadFile(path), "old");  // nothing shows before the commit
    ASSERT_TRUE(f.commit());
    EXPECT_EQ(testsupport::ReadFile(path), "a" + big + "c");
    struct stat st{};
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0640u);
    EXPECT_EQ(names(), QStringList{"survey.dat"});
}

TEST_F(AtomicFileTest, DiscardedOrTruncatedWritesLeaveNoTrace)
{
    const std::string path = file("report.csv");
    {
        platform::AtomicFile f(path);
        ASSERT_TRUE(f.open());
        f.write("half a report");
    }  // never committed
    EXPECT_TRUE(names().isEmpty());

    platform::AtomicFile f(path);
    ASSERT_TRUE(f.open());
    f.write(std::string(2 << 20, 'x'));
    ASSERT_TRUE(f.truncate());
    f.write("fresh");
    ASSERT_TRUE(f.commit());
    EXPECT_EQ(testsupport::ReadFile(path), "fresh");
}

// A file kept durable is flushed before the rename and its folder after it; a report is neither.
// Through a link, the folder flushed is the one the link leads to.
TEST_F(AtomicFileTest, EachDurabilityFlushesWhatItPromises)
{
    ASSERT_TRUE(QDir().mkpath(dir.path() + "/files"));
    const std::string real = file("files/survey.dat"), link = file("survey-link.dat");
    ASSERT_EQ(::symlink("files/survey.dat", link.c_str()), 0);
    struct Case {
        platform::Durability durability;
        bool viaLink;
        int fileFlushes, folderFlushes;
    };
    const Case cases[] = {
        {platform::Durability::Flushed, false, 1, 1},
        {platform::Durability::Flushed, true, 1, 1},
        {platform::Durability::Written, false, 0, 0},
        {platform::Durability::Written, true, 0, 0},
    };
    seam::calls().fsync = countingFsync;
    int n = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(::testing::Message() << (c.durability == platform::Durability::Flushed ? "Flushed" : "Written")
                                          << (c.viaLink ? " via link" : ""));
        const std::string bytes = "save " + std::to_string(++n);
        gFlushes = {};
        gFlushes.folder = file("files");
        gFlushes.target = real;
        ASSERT_TRUE(testsupport::WriteFile(real, "old"));
        platform::AtomicFile f(c.viaLink ? link : real, c.durability);
        ASSERT_TRUE(f.open());
        EXPECT_EQ(f.target(), real);
        f.write(bytes);
        ASSERT_TRUE(f.commit()) << f.errorString();
        EXPECT_EQ(testsupport::ReadFile(real), bytes);
        EXPECT_EQ(gFlushes.fileFlushes, c.fileFlushes);
        EXPECT_EQ(gFlushes.folderFlushes, c.folderFlushes);
        EXPECT_EQ(gFlushes.otherFolderFlushes, 0);
        if (c.folderFlushes) {
            EXPECT_EQ(gFlushes.targetAtFolderFlush, std::vector<std::string>{bytes});
        }
        struct stat st{};
        ASSERT_EQ(::lstat(link.c_str(), &st), 0);
        EXPECT_TRUE(S_ISLNK(st.st_mode));
    }
    EXPECT_EQ(names(), QStringList{"survey-link.dat"});
    EXPECT_EQ(QDir(dir.path() + "/files").entryList(QDir::Files | QDir::Hidden), QStringList{"survey.dat"});
}

// A folder that cannot be flushed fails the save: the new file is already in place but might not
// survive a crash. A file system that has no flush for folders (EINVAL) is taken at its word.
TEST_F(AtomicFileTest, AFolderThatCannotBeFlushedFailsTheSave)
{
    struct Case {
        int error;
        platform::AtomicWrite expected;
    };
    const Case cases[] = {
        {EIO, platform::AtomicWrite::CannotWrite},
        {ENOSPC, platform::AtomicWrite::CannotWrite},
        {EINVAL, platform::AtomicWrite::Done},
    };
    seam::calls().fsync = countingFsync;
    const std::string path = file("settings.dat");
    for (const Case &c : cases) {
        SCOPED_TRACE(c.error);
        gFlushes = {};
        gFlushes.folder = dir.path().toStdString();
        gFlushes.target = path;
        gFlushes.folderError = c.error;
        std::string error;
        EXPECT_EQ(platform::WriteFileAtomicallyStatus(path, "new", 3, &error), c.expected);
        EXPECT_EQ(gFlushes.folderFlushes, 1);
        if (c.expected != platform::AtomicWrite::Done) {
            EXPECT_NE(error.find("cannot flush the folder"), std::string::npos) << error;
        }
        EXPECT_EQ(names(), QStringList{"settings.dat"});
    }
}

TEST_F(AtomicFileTest, ThroughALinkTheLinkedFileIsWritten)
{
    const std::string real = file("real.dat"), link = file("link.dat");
    ASSERT_TRUE(testsupport::WriteFile(real, "old"));
    ASSERT_EQ(::symlink(real.c_str(), link.c_str()), 0);
    ASSERT_TRUE(platform::WriteFileAtomically(link, std::string("new")));
    struct stat st{};
    ASSERT_EQ(::lstat(link.c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode));
    EXPECT_EQ(testsupport::ReadFile(real), "new");
}

// A link that leads to no file is refused with a reason, in both durabilities: the link stays
// as it was and nothing is created, neither beside it nor where it points.
TEST_F(AtomicFileTest, ALinkThatLeadsNowhereIsRefused)
{
    ASSERT_EQ(::symlink("missing.dat", file("dangling.dat").c_str()), 0);
    ASSERT_EQ(::symlink("no-folder/survey.dat", file("into-nothing.dat").c_str()), 0);
    ASSERT_EQ(::symlink("loop-b.dat", file("loop-a.dat").c_str()), 0);
    ASSERT_EQ(::symlink("loop-a.dat", file("loop-b.dat").c_str()), 0);
    const QStringList before = names();
    for (const char *name : {"dangling.dat", "into-nothing.dat", "loop-a.dat"}) {
        for (platform::Durability d : {platform::Durability::Flushed, platform::Durability::Written}) {
            SCOPED_TRACE(name);
            const std::string link = file(name);
            char pointsTo[PATH_MAX] = {};
            ASSERT_GT(::readlink(link.c_str(), pointsTo, sizeof pointsTo - 1), 0);
            std::string error;
            EXPECT_EQ(platform::WriteFileAtomicallyStatus(link, "new", 3, &error, d), platform::AtomicWrite::CannotCreate);
            EXPECT_NE(error.find("cannot follow the link"), std::string::npos) << error;
            char after[PATH_MAX] = {};
            ASSERT_GT(::readlink(link.c_str(), after, sizeof after - 1), 0) << "the link was replaced";
            EXPECT_STREQ(after, pointsTo);
        }
    }
    EXPECT_EQ(names(), before);
    EXPECT_FALSE(QFileInfo::exists(dir.path() + "/missing.dat"));
}

// The new file gets the permissions of the one it replaces. Where they cannot be given, the
// save is refused rather than leave a file its readers can no longer open, unless the file
// system shows the asked-for permissions all the same.
TEST_F(AtomicFileTest, PermissionsThatCannotBeGivenRefuseTheSave)
{
    struct Case {
        mode_t earlier;
        platform::AtomicWrite expected;
    };
    const Case cases[] = {
        {0644, platform::AtomicWrite::CannotCreate},
        {0600, platform::AtomicWrite::Done},  // the temporary file's own mode
    };
    seam::calls().fchmod = refusingFchmod;
    const std::string path = file("list.dat");
    for (const Case &c : cases) {
        SCOPED_TRACE(c.earlier);
        ASSERT_TRUE(testsupport::WriteFile(path, "old"));
        ASSERT_EQ(::chmod(path.c_str(), c.earlier), 0);
        std::string error;
        EXPECT_EQ(platform::WriteFileAtomicallyStatus(path, "new", 3, &error), c.expected);
        const bool done = c.expected == platform::AtomicWrite::Done;
        EXPECT_EQ(testsupport::ReadFile(path), done ? "new" : "old");
        if (!done) {
            EXPECT_NE(error.find("permissions"), std::string::npos) << error;
        }
        struct stat st{};
        ASSERT_EQ(::stat(path.c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 07777, c.earlier);
        EXPECT_EQ(names(), QStringList{"list.dat"});
    }
}

// Releases of replaced files that hang (a network folder that stopped answering) hold no later
// save: each is waited for only up to the bound, the saves go on and say they are done, and
// while a few hang no more release threads are started.
TEST_F(AtomicFileTest, AStuckReleaseHoldsNoLaterSave)
{
    seam::calls().releaseClose = stuckClose;
    seam::calls().releaseWait = std::chrono::milliseconds(50);
    const std::string big = file("survey.dat"), small = file("appdata.dat");
    ASSERT_TRUE(platform::WriteFileAtomically(big, std::string(2 << 20, 'a')));
    ASSERT_TRUE(platform::WriteFileAtomically(big, std::string(2 << 20, 'b')));  // the first release
    {
        std::unique_lock lock(gStuck.mutex);
        ASSERT_TRUE(gStuck.changed.wait_for(lock, std::chrono::seconds(30), [] { return gStuck.entered == 1; }));
    }
    // Settings at shut-down, and more survey saves behind the stuck release.
    EXPECT_TRUE(platform::WriteFileAtomically(small, std::string("settings")));
    for (char fill : {'c', 'd', 'e', 'f', 'g', 'h'})
        ASSERT_TRUE(platform::WriteFileAtomically(big, std::string(2 << 20, fill))) << fill;
    EXPECT_EQ(testsupport::ReadFile(small), "settings");
    EXPECT_TRUE(testsupport::ReadFile(big) == std::string(2 << 20, 'h'));
    EXPECT_EQ(seam::pendingReleases(), 4);
    {
        std::unique_lock lock(gStuck.mutex);
        gStuck.letGo = true;
        gStuck.changed.notify_all();
    }
    for (int i = 0; i < 3000 && seam::pendingReleases() > 0; ++i) ::usleep(10000);
    EXPECT_EQ(seam::pendingReleases(), 0);
    EXPECT_EQ(names(), (QStringList{"appdata.dat", "survey.dat"}));
}

// A device, a pipe or a folder under the chosen name is refused, never replaced by a file.
TEST_F(AtomicFileTest, OnlyPlainFilesAreReplaced)
{
    const std::string fifo = file("pipe"), folder = file("folder");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    ASSERT_TRUE(QDir().mkpath(QString::fromStdString(folder)));
    struct Case {
        std::string path;
        platform::AtomicWrite expected;
    };
    const Case cases[] = {
        {fifo, platform::AtomicWrite::CannotCreate},
        {folder, platform::AtomicWrite::CannotCreate},
        {file("no/such/folder/x.dat"), platform::AtomicWrite::CannotCreate},
        {"", platform::AtomicWrite::CannotCreate},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.path);
        std::string error;
        EXPECT_EQ(platform::WriteFileAtomicallyStatus(c.path, "x", 1, &error), c.expected);
        EXPECT_FALSE(error.empty());
        EXPECT_EQ(platform::LastWriteError(), error);
    }
    struct stat st{};
    ASSERT_EQ(::stat(fifo.c_str(), &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode));
    EXPECT_EQ(names(), QStringList{"pipe"});
}

} // namespace
