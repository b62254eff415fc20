// The atomic writer on an ordinary disk; full and read-only file systems are tried for real in
// tests/fullfs.

#include "platform/AtomicFile.h"
#include "tests/support/TestMain.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QTemporaryDir>

#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

class AtomicFileTest : public ::testing::Test {
protected:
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
