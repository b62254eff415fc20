#include "data/AppSettings.h"
#include "mainwindow/AppMain.h"
#include "tests/support/TestMain.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <QThread>

#include <csignal>
#include <regex>
#include <vector>

TEST(StartOptions, PrefixMatchedCaseSensitiveAfterArgv0)
{
    struct Case {
        std::vector<const char *> args;
        std::uint32_t options;
    };
    const Case cases[] = {
        {{"tessara"}, 0},
        {{"tessara", "rst"}, 2},
        {{"tessara", "rstXYZ"}, 2},
        {{"tessara", "RST"}, 0},
        {{"tessara", "rs"}, 0},
        {{"tessara", "-rst"}, 0},
        {{"tessara", "+ZELDRA-QV"}, 1},
        {{"tessara", "+ZELDRA-QVextra"}, 1},
        {{"tessara", "+ZELDRA"}, 0},
        {{"tessara", "+zeldra-qv"}, 0},
        {{"tessara", "+ZELDRA-QV", "rst"}, 3},
        {{"tessara", "other", "rst"}, 2},
        {{"rst"}, 0},  // argv[0] is never an option
    };
    for (const Case &c : cases) {
        EXPECT_EQ(APP_ParseCmdLineOptions(static_cast<int>(c.args.size()), c.args.data()), c.options)
            << c.args.back();
    }
}

namespace {

// Runs the real program offscreen in a home folder of its own.
class ProgramRun : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_home.isValid());
        m_env = QProcessEnvironment::systemEnvironment();
        m_env.insert("HOME", m_home.path());
        m_env.insert("XDG_DATA_HOME", m_home.path() + "/.local/share");
        m_env.insert("XDG_CONFIG_HOME", m_home.path() + "/.config");
        m_env.insert("XDG_RUNTIME_DIR", m_home.path());
        m_env.insert("QT_QPA_PLATFORM", "offscreen");
        QDir().mkpath(m_home.path() + "/Documents");
    }

    std::unique_ptr<QProcess> start(const QStringList &args = {})
    {
        auto p = std::make_unique<QProcess>();
        p->setProcessEnvironment(m_env);
        p->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        p->start(QStringLiteral(TESSARA_EXE), args);
        EXPECT_TRUE(p->waitForStarted(10000));
        return p;
    }

    std::string appData() const { return m_home.path().toStdString() + "/.local/share/TessaraV5"; }
    std::string log() const { return testsupport::ReadFile(appData() + "/logfile.txt"); }

    // Waits until the log holds `text` at least `times` times.
    bool waitForLog(const std::string &text, int times = 1, int ms = 30000)
    {
        QElapsedTimer t;
        t.start();
        while (t.elapsed() < ms) {
            const std::string l = log();
            int found = 0;
            for (auto at = l.find(text); at != std::string::npos; at = l.find(text, at + 1)) ++found;
            if (found >= times) return true;
            QThread::msleep(50);
        }
        return false;
    }

    static int stop(QProcess &p)
    {
        ::kill(static_cast<pid_t>(p.processId()), SIGTERM);
        EXPECT_TRUE(p.waitForFinished(30000));
        EXPECT_EQ(p.exitStatus(), QProcess::NormalExit);
        return p.exitCode();
    }

    QTemporaryDir m_home;
    QProcessEnvironment m_env;
};

} // namespace

TEST_F(ProgramRun, StartsCreatesItsFoldersLogsAndSavesSettingsOnExit)
{
    auto p = start({"+ZELDRA-QV", "rst"});
    ASSERT_TRUE(waitForLog("App Start."));
    EXPECT_TRUE(QFileInfo(QString::fromStdString(appData() + "/Templates")).isDir());
    EXPECT_TRUE(QFileInfo(QString::fromStdString(appData() + "/Records")).isDir());
    EXPECT_EQ(stop(*p), 0);

    // The reset bit is cleared before the start line is written.
    EXPECT_TRUE(std::regex_search(log(), std::regex(R"(> \S+ \S+ : App Start\. \[Tessara v5 Ver 5\.1\.11\]\[CLO=1\]\n)")))
        << log();
    const std::string settings = testsupport::ReadFile(appData() + "/appdata.dat");
    ASSERT_EQ(settings.size(), 1176u);
    EXPECT_EQ(static_cast<std::uint8_t>(settings[0]) | static_cast<std::uint8_t>(settings[1]) << 8, 1176);
}

// A log grown past 1 MiB is set aside at start-up, and the run writes a fresh one; a log within
// the limit is kept and written on.
TEST_F(ProgramRun, StartUpSetsALogPastItsSizeLimitAside)
{
    ASSERT_TRUE(QDir().mkpath(QString::fromStdString(appData())));
    const std::string big = "> old line\n" + std::string(1048576, 'x') + "\n";
    ASSERT_TRUE(testsupport::WriteFile(appData() + "/logfile.txt", big));
    auto p = start();
    ASSERT_TRUE(waitForLog("App Start."));
    EXPECT_EQ(stop(*p), 0);
    EXPECT_EQ(log().find("old line"), std::string::npos);
    EXPECT_LT(log().size(), 100000u);
    const QStringList aside = QDir(QString::fromStdString(appData()))
                                  .entryList({QStringLiteral("logfile_*.txt")}, QDir::Files);
    ASSERT_EQ(aside.size(), 1) << aside.join(',').toStdString();
    EXPECT_TRUE(std::regex_match(aside[0].toStdString(), std::regex(R"(logfile_\d{6}_\d{6}\.txt)")));
    EXPECT_EQ(testsupport::ReadFile(appData() + "/" + aside[0].toStdString()), big);

    // Within the limit: the next run writes on in the same file.
    auto again = start();
    ASSERT_TRUE(waitForLog("App Start.", 2));
    EXPECT_EQ(stop(*again), 0);
    EXPECT_EQ(QDir(QString::fromStdString(appData())).entryList({QStringLiteral("logfile_*.txt")}, QDir::Files).size(), 1);
}

TEST_F(ProgramRun, ASecondInstanceEndsAtOnceWithoutTouchingTheFirst)
{
    auto first = start();
    ASSERT_TRUE(waitForLog("App Start."));
    auto second = start();
    ASSERT_TRUE(second->waitForFinished(30000));
    EXPECT_NE(second->exitCode(), 0);
    // Only the first instance wrote a start line.
    const std::string text = log();
    EXPECT_EQ(text.find("App Start."), text.rfind("App Start."));
    EXPECT_EQ(first->state(), QProcess::Running);
    EXPECT_EQ(stop(*first), 0);

    // With the first one gone, the program starts again.
    auto third = start();
    ASSERT_TRUE(waitForLog("App Start.", 2));
    EXPECT_EQ(stop(*third), 0);
}

// Started and left alone (no gauge, no flashing reading), the program sleeps until something
// happens: a timer ticking for nothing would wake it several times a second for as long as it
// stays open.
TEST_F(ProgramRun, LeftAloneItSleeps)
{
    auto p = start();
    ASSERT_TRUE(waitForLog("App Start."));
    const QString status = QStringLiteral("/proc/%1/status").arg(p->processId());
    const auto sleeps = [&status] {
        const std::string text = testsupport::ReadFile(status.toStdString());
        const auto at = text.find("voluntary_ctxt_switches:");
        return at == std::string::npos ? -1L : std::stol(text.substr(at + 24));
    };
    QThread::msleep(1000);  // the start-up's own work done
    const long before = sleeps();
    ASSERT_GE(before, 0);
    QThread::msleep(2000);
    // The main thread's times asleep: each is a wake-up to come.
    EXPECT_LE(sleeps() - before, 2);
    EXPECT_EQ(stop(*p), 0);
}

TEST_F(ProgramRun, WithoutAUsableDataFolderItRefusesToRun)
{
    m_env.insert("HOME", "/");
    m_env.insert("XDG_DATA_HOME", "/");
    auto p = start();
    ASSERT_TRUE(p->waitForFinished(30000));
    EXPECT_NE(p->exitCode(), 0);
    EXPECT_FALSE(QFileInfo::exists("/TessaraV5"));
}

// A data folder too long for the program's 260-byte paths (its template files would be cut
// short) is refused at start-up like a missing one: no folder, no files, a non-zero exit.
TEST_F(ProgramRun, WithADataFolderPathTooLongItRefusesToRun)
{
    std::string home = m_home.path().toStdString() + "/data";
    const std::size_t want = APPSETTINGS_MaxDataFolderLength() + 1 - std::string("/TessaraV5").size();
    while (home.size() < want) {
        const std::size_t left = want - home.size() - 1;
        home += "/" + std::string(left <= 100 ? left : (left - 100 >= 2 ? 100 : 90), 'x');
    }
    ASSERT_EQ(home.size() + std::string("/TessaraV5").size(), APPSETTINGS_MaxDataFolderLength() + 1);
    m_env.insert("XDG_DATA_HOME", QString::fromStdString(home));
    auto p = start();
    ASSERT_TRUE(p->waitForFinished(30000));
    EXPECT_NE(p->exitCode(), 0);
    EXPECT_FALSE(QFileInfo::exists(QString::fromStdString(home + "/TessaraV5")));
}
