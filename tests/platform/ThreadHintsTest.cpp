// The hand-over hints order only what was really handed over: ThreadSanitizer, watching the
// probe program (tests/probes/HandOverProbe.cpp) cross the real queue, reports a read that no
// run of the queue orders after its write, and stays quiet about one that is. It also sees into
// the body of a thread made by PLATFORM_CreateThread.

#include "platform/ThreadHints.h"

#include <gtest/gtest.h>

#include <QProcess>
#include <QProcessEnvironment>
#include <QString>

#include <string>

namespace {

// ThreadSanitizer's exit status for a program it reported on.
constexpr int kReportedExit = 66;

struct ProbeRun {
    bool finished = false;
    int exitCode = -1;
    std::string out;
    std::string err;
};

ProbeRun runProbe(const char *probeCase)
{
    QProcess p;
    // The probe runs with the settings built into it, as every test program does.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove(QStringLiteral("TSAN_OPTIONS"));
    p.setProcessEnvironment(env);
    p.start(QStringLiteral(TESSARA_HANDOVER_PROBE), {QString::fromLatin1(probeCase)});
    ProbeRun r;
    r.finished = p.waitForFinished(120000);
    if (!r.finished) p.kill();
    r.exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    r.out = p.readAllStandardOutput().toStdString();
    r.err = p.readAllStandardError().toStdString();
    return r;
}

} // namespace

TEST(ThreadHints, ARaceAcrossTheQueueIsReportedAndAHandedOverReadIsNot)
{
    struct Case {
        const char *probeCase;
        bool race;
        const char *report = "WARNING: ThreadSanitizer: data race";
        const char *on = "gX";
    };
    const Case cases[] = {
        // The reader posts a call of its own before it reads: that orders it after nothing.
        {"read-before-run", true},
        // A call queued before the write runs first; the one carrying the write still waits.
        {"read-in-earlier-call", true},
        {"read-at-run", false},
        {"read-at-drop", false},
        // Made with PLATFORM_CreateThread, the link's threads are checked inside.
        {"thread-body", true},
        // Our own calls into the C library are checked too, and so is the order of our locks.
        {"copy-race", true, "WARNING: ThreadSanitizer: data race", "gBlock"},
        {"lock-order", true, "WARNING: ThreadSanitizer: lock-order-inversion", "lockOrder"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.probeCase);
#ifndef TESSARA_TSAN
        // Only ThreadSanitizer sees races; the clean cases still run their steps.
        if (c.race) continue;
#endif
        const ProbeRun r = runProbe(c.probeCase);
        ASSERT_TRUE(r.finished);
        // Every step was taken, whatever the checker found.
        EXPECT_NE(r.out.find("done 42"), std::string::npos) << r.out << r.err;
        if (c.race) {
            EXPECT_EQ(r.exitCode, kReportedExit) << r.err;
            EXPECT_NE(r.err.find(c.report), std::string::npos) << r.err;
            // On the probe's data, not on something else that went wrong.
            EXPECT_NE(r.err.find(c.on), std::string::npos) << r.err;
        } else {
            EXPECT_EQ(r.exitCode, 0) << r.err;
            EXPECT_EQ(r.err.find("ThreadSanitizer"), std::string::npos) << r.err;
        }
    }
}
