/*
 * Tests small platform helpers: CalTime keeps unsigned seconds from 1900, converts from Unix time
 * and from gauge time counted from 2000, and treats 0 as unknown; COM port numbers map onto
 * serial, USB and ACM devices with an environment override; the data folder and base-folder
 * checks; URL opening that hands only web addresses to a replaceable hook; and debug traces
 * switched by a Qt logging rule. Each test that changes process-wide state (time zone,
 * environment, hook, message handler, filter rules) puts it back before it returns.
 */
#include "platform/CalTime.h"
#include "platform/DebugOut.h"
#include "platform/Folders.h"
#include "platform/OpenFile.h"
#include "platform/SerialPortMap.h"
#include "tests/support/TestMain.h"

#include <gtest/gtest.h>

#include <QLoggingCategory>

#include <cstdlib>
#include <string>
#include <vector>

using namespace platform;

TEST(CalTime, StoredSecondsFrom1900BeyondInt32)
{
    // 2026-12-14 00:00:00 UTC: past 2^31 seconds from 1900, so it only fits unsigned.
    const std::time_t unix2026 = 1797206400;
    const CalTime stored = CALTIME_FromUnix(unix2026);
    // 2^31 is 0x80000000, so a signed 32-bit count would turn negative here.
    EXPECT_GT(stored, 0x80000000u);
    EXPECT_EQ(stored, static_cast<CalTime>(unix2026 + kSeconds1900To1970));
    EXPECT_EQ(CALTIME_ToUnix(stored), unix2026);
    EXPECT_EQ(CALTIME_Format(stored, "%Y-%m-%d %H:%M:%S"), "2026-12-14 00:00:00");  // TZ=UTC
}

TEST(CalTime, GaugeTimeCountsFrom2000)
{
    EXPECT_EQ(CALTIME_FromGaugeTime(0), static_cast<CalTime>(kSeconds1900To2000));
    EXPECT_EQ(CALTIME_Format(CALTIME_FromGaugeTime(86400), "%Y-%m-%d"), "2000-01-02");
    EXPECT_EQ(CALTIME_ToGaugeTime(CALTIME_FromGaugeTime(123456)), 123456u);
    // 5 seconds after 1900 lies before the gauge epoch, so the result is 0.
    EXPECT_EQ(CALTIME_ToGaugeTime(5), 0u);  // before 2000 cannot be sent to a gauge
}

// A stored 0 is "not known": it formats as nothing in every time zone, never as midnight of
// 1900 in UTC or 19:00 of the day before west of Greenwich.
TEST(CalTime, UnknownTimeHasNoLocalTime)
{
    const char *before = std::getenv("TZ");
    const std::string saved = before ? before : "";
    // Keeps an unset TZ apart from an empty one, so the exact earlier state is put back.
    const bool hadZone = before != nullptr;
    for (const char *zone : {"UTC", "EST5EDT", "JST-9"}) {
        ::setenv("TZ", zone, 1);
        ::tzset();
        std::tm tm{};
        EXPECT_FALSE(CALTIME_ToLocal(CALTIME_UNKNOWN, tm)) << zone;
        EXPECT_EQ(CALTIME_Format(CALTIME_UNKNOWN, "%H:%M"), "") << zone;
        // Gauge time 0 is midnight of 2000-01-01 in UTC; five hours west, in EST5EDT, it is still
        // 1999, so known times do follow the zone while the unknown one stays blank.
        EXPECT_EQ(CALTIME_Format(CALTIME_FromGaugeTime(0), "%Y"), zone[0] == 'E' ? "1999" : "2000") << zone;
    }
    if (hadZone)
        ::setenv("TZ", saved.c_str(), 1);
    else
        ::unsetenv("TZ");
    ::tzset();
}

TEST(CalTime, OutOfRangeUnixTimesClamp)
{
    // Ten seconds before 1900 clamps to 0, which also reads as unknown.
    EXPECT_EQ(CALTIME_FromUnix(-kSeconds1900To1970 - 10), 0u);
    // 5000000000 plus the 1900 offset does not fit in 32 bits, so it saturates.
    EXPECT_EQ(CALTIME_FromUnix(static_cast<std::time_t>(5000000000LL)), 0xFFFFFFFFu);
}

TEST(SerialPortMap, MapsComNumbersOntoDevices)
{
    const std::vector<std::string> usb = {"/dev/ttyUSB0", "/dev/ttyUSB3"};
    const std::vector<std::string> acm = {"/dev/ttyACM0"};
    struct Case {
        int port;
        const char *device;
    };
    // COM0 has no device, COM1 and COM2 are ttyS0 and ttyS1, COM3 and COM4 take the USB list by
    // position (ttyUSB3 is its second entry), COM5 takes the ACM list, and higher numbers go back
    // to ttyS from ttyS2.
    const Case cases[] = {
        {0, ""},
        {1, "/dev/ttyS0"},
        {2, "/dev/ttyS1"},
        {3, "/dev/ttyUSB0"},
        {4, "/dev/ttyUSB3"},
        {5, "/dev/ttyACM0"},
        {6, "/dev/ttyS2"},
        {8, "/dev/ttyS4"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(PLATFORM_ComPortDeviceFrom(c.port, usb, acm), c.device) << "COM" << c.port;

    // A per-port environment variable overrides the mapping; it is removed afterwards so later
    // tests see the plain mapping.
    setenv("TESSARA_COM4", "/dev/pts/9", 1);
    EXPECT_EQ(PLATFORM_ComPortDeviceFrom(4, usb, acm), "/dev/pts/9");
    unsetenv("TESSARA_COM4");
}

TEST(Folders, DataFolderFollowsXdgAndRefusesUnusablePaths)
{
    std::string data;
    ASSERT_TRUE(PLATFORM_GetLocalAppDataFolder(data));
    EXPECT_EQ(data, testsupport::DataHome());

    // Empty, root-only, relative and dot-only paths are refused; a nested absolute path is
    // accepted.
    for (const char *bad : {"", "/", "//", "relative/path", "/./"})
        EXPECT_FALSE(PLATFORM_IsUsableBaseFolder(bad)) << bad;
    EXPECT_TRUE(PLATFORM_IsUsableBaseFolder("/home/u/.local/share"));
}

TEST(OpenUrl, OnlyWebAddressesReachTheDesktop)
{
    std::vector<std::string> asked;
    // The hook stands in for the desktop and records every URL that reaches it.
    platform::PLATFORM_SetOpenUrlHook([&](const std::string &url) {
        asked.push_back(url);
        return true;
    });
    struct Case {
        const char *url;
        bool handedOn;
    };
    // Only http and https pass; file URLs, script URLs, bare paths and the empty string are
    // refused before the hook and return false.
    const Case cases[] = {
        {"https://www.tessara.example/downloads/", true},
        {"http://www.tessara.example/", true},
        {"file:///etc/passwd", false},
        {"javascript:alert(1)", false},
        {"/usr/bin/xterm", false},
        {"", false},
    };
    for (const Case &c : cases) {
        asked.clear();
        EXPECT_EQ(platform::PLATFORM_OpenUrl(c.url), c.handedOn) << c.url;
        EXPECT_EQ(asked.size(), c.handedOn ? 1u : 0u) << c.url;
    }
    platform::PLATFORM_SetOpenUrlHook({});
}

// The traces are off until the rule the source names asks for them, and that rule is enough.
TEST(DebugOut, TheDocumentedLoggingRuleTurnsTheTracesOn)
{
    // Static so the lambda can stay captureless, since QtMessageHandler is a plain function
    // pointer.
    static std::vector<std::string> seen;
    const QtMessageHandler previous = qInstallMessageHandler([](QtMsgType, const QMessageLogContext &, const QString &text) {
        seen.push_back(text.toStdString());
    });
    struct Case {
        const char *rules;
        bool traced;
    };
    // Of two rules for the same category the later one wins, so the third case stays off.
    for (const Case &c : {Case{"", false}, Case{"tessara.debug=true", true},
                          Case{"tessara.debug=true\ntessara.debug=false", false}}) {
        SCOPED_TRACE(c.rules);
        seen.clear();
        QLoggingCategory::setFilterRules(QString::fromLatin1(c.rules));
        PLATFORM_DebugPrintf("UIUpdateTSQ_WriteMessage Queue Full %d\r\n", 2);
        // The argument is filled in and the trailing CR LF is stripped before the text reaches the
        // handler.
        EXPECT_EQ(seen, c.traced ? std::vector<std::string>{"UIUpdateTSQ_WriteMessage Queue Full 2"}
                                 : std::vector<std::string>{});
    }
    QLoggingCategory::setFilterRules(QString());
    qInstallMessageHandler(previous);
}
