#include "data/AppLog.h"
#include "data/AppSettings.h"
#include "tests/support/TestMain.h"

#include <gtest/gtest.h>

#include <QFile>

#include <regex>
#include <set>
#include <sstream>
#include <thread>
#include <vector>

namespace {
class AppLogTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_EQ(APPSETTINGS_Init(), 0);
        QFile::remove(QString::fromLocal8Bit(APPLOG_GetFilenameIncPath()));
    }
    std::vector<std::string> lines()
    {
        std::istringstream in(testsupport::ReadFile(APPLOG_GetFilenameIncPath()));
        std::vector<std::string> out;
        for (std::string l; std::getline(in, l);) out.push_back(l);
        return out;
    }
};
} // namespace

TEST_F(AppLogTest, OneTimeStampedLinePerCall)
{
    EXPECT_EQ(std::string(APPLOG_GetFilenameIncPath()), testsupport::AppDataFolder() + "/logfile.txt");
    EXPECT_EQ(LogPrintf("App Start. [%s Ver %s][CLO=%lX]", "Tessara v5", "5.1.11", 1UL), 0);
    const std::string text = testsupport::ReadFile(APPLOG_GetFilenameIncPath());
    // "> <date> <time> : message" and exactly one line end.
    EXPECT_TRUE(std::regex_match(
        text, std::regex(R"(> \S+ \S+ : App Start\. \[Tessara v5 Ver 5\.1\.11\]\[CLO=1\]\n)")))
        << text;
}

TEST_F(AppLogTest, LinesFromManyThreadsStayWholeAndNoneIsLost)
{
    constexpr int kThreads = 6, kLines = 150;
    const std::string padding(300, 'p');
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&, t] {
            for (int i = 0; i < kLines; ++i) LogPrintf("T%d L%d %s", t, i, padding.c_str());
        });
    for (auto &th : threads) th.join();

    const auto all = lines();
    ASSERT_EQ(all.size(), static_cast<std::size_t>(kThreads * kLines));
    const std::regex shape(R"(> \S+ \S+ : T(\d+) L(\d+) p{300})");
    std::set<std::pair<int, int>> seen;
    for (const auto &l : all) {
        std::smatch m;
        ASSERT_TRUE(std::regex_match(l, m, shape)) << l.substr(0, 80);
        seen.emplace(std::stoi(m[1]), std::stoi(m[2]));
    }
    EXPECT_EQ(seen.size(), static_cast<std::size_t>(kThreads * kLines));
}

TEST_F(AppLogTest, LargeLogIsSetAsideByTheSizeCheck)
{
    EXPECT_EQ(APPLOG_CheckFileSize(), 0);  // no file yet
    ASSERT_TRUE(testsupport::WriteFile(APPLOG_GetFilenameIncPath(), std::string(1048577, 'x')));
    EXPECT_EQ(APPLOG_CheckFileSize(), 0);
    EXPECT_FALSE(QFile::exists(QString::fromLocal8Bit(APPLOG_GetFilenameIncPath())));
    LogPrintf("fresh");
    EXPECT_EQ(lines().size(), 1u);
}
