// The results output: the line of a reading, and the writer thread against a pseudo-terminal.

#include "link/ResultsOutput.h"

#include "data/AppLog.h"
#include "data/TsrError.h"
#include "tests/support/TestMain.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <string>
#include <thread>
#include <unistd.h>

namespace {

// Starts from zeroed fields so that any field SetDefaults leaves untouched reads as 0.
ResultsOutputSetup defaults()
{
    ResultsOutputSetup s{};
    RESULTSOUTPUT_SetDefaults(&s);
    return s;
}

ResultsOutputRecord reading(bool valid)
{
    ResultsOutputRecord r{};
    // The invalid reading keeps the thickness width with blanks, so both lines hold their columns.
    // flags 1 marks the reading valid.
    std::strcpy(r.thickness, valid ? "012.34" : "      ");
    std::strcpy(r.units, "mm");
    std::strcpy(r.velocity, "5920");
    std::strcpy(r.mode, "SE");
    r.flags = valid ? 1u : 0u;
    return r;
}

} // namespace

TEST(ResultsOutputLine, FieldsSeparatorsAndFraming)
{
    ResultsOutputSetup all = defaults();
    // Turns on every field and replaces the framing: a start character, ';' separators and a
    // carriage-return terminator.
    all.cStartChar = 0x02;
    all.cSeparatorChar = ';';
    all.cTerminatorChar = '\r';
    all.lIncludeVelocity = all.lIncludeMode = 1;
    ResultsOutputSetup none = defaults();
    // With validity, thickness and units off and velocity and mode off by default, only the
    // terminator is left.
    none.lIncludeValidity = none.lIncludeThickness = none.lIncludeUnits = 0;
    struct Case {
        const char *name;
        ResultsOutputSetup setup;
        bool valid;
        std::string line;
    };
    // Each included field is followed by the separator, the last one too, and then the terminator.
    // An invalid reading puts a blank where the valid one has 'V'.
    const Case cases[] = {
        {"defaults", defaults(), true, "V,012.34,mm,\n"},
        {"not valid", defaults(), false, " ,      ,mm,\n"},
        {"every field", all, true, "\x02V;012.34;mm;5920;SE;\r"},
        {"no field", none, true, "\n"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(RESULTSOUTPUT_BuildLine(c.setup, reading(c.valid)), c.line) << c.name;
}

TEST(ResultsOutputLine, DefaultsAreTheDocumentedOnes)
{
    const ResultsOutputSetup s = defaults();
    EXPECT_EQ(s.lEnabled, 0);
    EXPECT_EQ(s.lComPort, 8);
    EXPECT_EQ(s.lBaudRate, 115200);
    EXPECT_EQ(s.lLineLength, 255);
    EXPECT_EQ(s.lQueueDepth, 10);
    EXPECT_EQ(s.lReserved1, 1);
    EXPECT_EQ(s.lReserved2, 5);
    // A null setup is returned as null, with nothing written.
    EXPECT_EQ(RESULTSOUTPUT_SetDefaults(nullptr), nullptr);
}

class ResultsOutputPort : public ::testing::Test {
protected:
    // The port number appears as "COM12" in the log and in the port-test messages.
    static constexpr int kPort = 12;
    void SetUp() override
    {
        ASSERT_EQ(APPSETTINGS_Init(), 0);  // the data folder, where the log goes
        char name[128] = {};
        int slave = -1;
        // The slave side is closed at once. The code under test opens the pty by name, and the
        // test reads what it writes from the master side.
        ASSERT_EQ(openpty(&m_master, &slave, name, nullptr, nullptr), 0);
        ::close(slave);
        // The environment variable for this port number points COM12 at the pty's device name,
        // overwriting any existing value.
        setenv(("TESSARA_COM" + std::to_string(kPort)).c_str(), name, 1);
        m_setup = defaults();
        m_setup.lEnabled = 1;
        m_setup.lComPort = kPort;
    }
    void TearDown() override
    {
        // Shuts the writer down before closing the master, so the thread is stopped before the far
        // side goes away.
        RESULTSOUTPUT_Shutdown();
        if (m_master >= 0) ::close(m_master);
        unsetenv(("TESSARA_COM" + std::to_string(kPort)).c_str());
    }
    // What the far side receives within a few seconds, up to `n` bytes.
    std::string farSide(std::size_t n)
    {
        std::string got;
        // Polls in 50 ms steps until n bytes have arrived or 5 s pass. A short result makes the
        // comparison fail instead of the test hanging.
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (got.size() < n && std::chrono::steady_clock::now() < until) {
            pollfd p{m_master, POLLIN, 0};
            if (::poll(&p, 1, 50) == 1 && (p.revents & POLLIN)) {
                char buf[256];
                const ssize_t k = ::read(m_master, buf, sizeof buf);
                if (k > 0) got.append(buf, static_cast<std::size_t>(k));
            }
        }
        return got;
    }
    int m_master = -1;
    ResultsOutputSetup m_setup{};
};

TEST_F(ResultsOutputPort, LinesReachThePortInOrder)
{
    ASSERT_EQ(RESULTSOUTPUT_Initialise(&m_setup), TSR_ERR_NONE);
    ASSERT_TRUE(RESULTSOUTPUT_IsRunning());
    const ResultsOutputRecord good = reading(true), bad = reading(false);
    EXPECT_EQ(RESULTSOUTPUT_SendResults(&good), TSR_ERR_NONE);
    EXPECT_EQ(RESULTSOUTPUT_SendResults(&bad), TSR_ERR_NONE);
    const std::string expected = "V,012.34,mm,\n ,      ,mm,\n";
    std::string got = farSide(expected.size());
    EXPECT_EQ(got, expected);
    // The send count can lag behind the bytes on the wire, so it is waited for separately.
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (RESULTSOUTPUT_GetSendCount() < 2 && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_EQ(RESULTSOUTPUT_GetSendCount(), 2);

    RESULTSOUTPUT_Shutdown();
    // After shutdown, sends are refused rather than queued.
    EXPECT_EQ(RESULTSOUTPUT_SendResults(&good), TSR_ERR_NOT_RUNNING);
}

TEST_F(ResultsOutputPort, NothingStartsWhenDisabledOrWithoutRoom)
{
    struct Case {
        const char *name;
        int enabled, lineLength, depth;
        int status;
    };
    // Disabled output returns success without starting. A zero line length or queue depth fails.
    // In none of the three cases does anything run or accept a send.
    const Case cases[] = {
        {"disabled", 0, 255, 10, TSR_ERR_NONE},
        {"no line length", 1, 0, 10, TSR_ERR_FAILED},
        {"no queue depth", 1, 255, 0, TSR_ERR_FAILED},
    };
    const ResultsOutputRecord r = reading(true);
    for (const Case &c : cases) {
        ResultsOutputSetup s = m_setup;
        s.lEnabled = c.enabled;
        s.lLineLength = c.lineLength;
        s.lQueueDepth = c.depth;
        EXPECT_EQ(RESULTSOUTPUT_Initialise(&s), c.status) << c.name;
        EXPECT_FALSE(RESULTSOUTPUT_IsRunning()) << c.name;
        EXPECT_EQ(RESULTSOUTPUT_SendResults(&r), TSR_ERR_NOT_RUNNING) << c.name;
    }
    // A null setup is also reported as success.
    EXPECT_EQ(RESULTSOUTPUT_Initialise(nullptr), TSR_ERR_NONE);
}

TEST_F(ResultsOutputPort, APortThatCannotOpenIsLoggedAndNothingRuns)
{
    setenv(("TESSARA_COM" + std::to_string(kPort)).c_str(), "/dev/no-such-port", 1);
    // A port that cannot be opened still returns success from Initialise. The failure shows only
    // in the error state, the log line and refused sends.
    EXPECT_EQ(RESULTSOUTPUT_Initialise(&m_setup), TSR_ERR_NONE);
    EXPECT_EQ(RESULTSOUTPUT_GetErrorState(), 2);
    const ResultsOutputRecord r = reading(true);
    EXPECT_EQ(RESULTSOUTPUT_SendResults(&r), TSR_ERR_NOT_RUNNING);
    const std::string log = testsupport::ReadFile(APPLOG_GetFilenameIncPath());
    EXPECT_NE(log.find("RESULTSOUTPUT_Thread::OpenComConfig COM12 Error"), std::string::npos);
}

TEST_F(ResultsOutputPort, PortTestReportsWhatHappened)
{
    EXPECT_EQ(RESULTSOUTPUT_TestPort(0, 9600), "Invalid Port Number");
    EXPECT_EQ(RESULTSOUTPUT_TestPort(kPort, 9600), "COM12 Opened Ok");
    setenv(("TESSARA_COM" + std::to_string(kPort)).c_str(), "/dev/no-such-port", 1);
    // The message must not start with the success text. A message that lacks that text entirely
    // also passes, since npos differs from 0.
    EXPECT_NE(RESULTSOUTPUT_TestPort(kPort, 9600).find("COM12 Opened Ok"), 0u);
}
