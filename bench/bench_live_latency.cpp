// How long a live status takes from its last byte on the line to the window painted with it: a
// NERIT-B gauge (the emulator, in this process, on a pseudo-terminal) sends ten statuses a second,
// every other one with a 320-sample A-scan, into the whole program connected by the Connect
// command. For each status, the time from the end of its write to the last paint of the status
// bar's message count (which every status changes) or of the live A-scan before the next status.
// The median, the 95th percentile and the worst, for the statuses with and without an A-scan.
//
// TESSARA_LATENCY_SECONDS sets the length of the run (default 30); the first 3 s are not counted.
// On an X display of its own (Xvfb) unless QT_QPA_PLATFORM chooses a platform.

#include "bench/BenchLive.h"
#include "mainwindow/AppMain.h"
#include "mainwindow/MainPanel.h"
#include "platform/EventLoop.h"
#include "tests/emulator/GaugeEmulator.h"
#include "tests/emulator/families/NeritFamily.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QEvent>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kComPort = 14;
constexpr int kNeritB = 9;
constexpr auto kInterval = std::chrono::milliseconds(100);

struct Sent {
    Clock::time_point at;
    bool withAScan;
};

// The gauge's statuses on a fixed beat, each noted when its last byte has been written. The
// program's requests for an A-scan are left unanswered: every other status carries one anyway.
class TimedNerit : public emu::Family {
public:
    const char *name() const override { return "timed-nerit"; }
    void tick(emu::GaugeEmulator &emu, Clock::time_point now) override
    {
        if (now < m_next) return;
        m_next = now + kInterval;
        const bool withAScan = (m_count++ % 2) == 1;
        emu.send(m_gauge.statusFrame(withAScan));
        const Clock::time_point written = Clock::now();
        std::lock_guard lock(m_mutex);
        m_sent.push_back({written, withAScan});
    }
    void onFrame(emu::GaugeEmulator &, const emu::Frame &) override {}
    std::vector<Sent> sent() const
    {
        std::lock_guard lock(m_mutex);
        return m_sent;
    }

private:
    emu::NeritFamily m_gauge{kNeritB};
    Clock::time_point m_next{};
    long m_count = 0;
    mutable std::mutex m_mutex;
    std::vector<Sent> m_sent;
};

// When the message count and the live A-scan were painted (main thread).
class PaintClock : public QObject {
public:
    std::vector<Clock::time_point> paints;
    bool eventFilter(QObject *o, QEvent *e) override
    {
        if (e->type() == QEvent::Paint &&
            (o->objectName() == QLatin1String("StatusCount") || o->objectName() == QLatin1String("LiveAScanGraph")))
            paints.push_back(Clock::now());
        return false;
    }
};

double percentile(std::vector<double> v, double p)
{
    if (v.empty()) return 0.0;
    std::sort(v.begin(), v.end());
    const std::size_t i = std::min(v.size() - 1, static_cast<std::size_t>(p * static_cast<double>(v.size() - 1) + 0.5));
    return v[i];
}

void BM_LiveStatusLatency(benchmark::State &state)
{
    const int seconds = benchlive::envNumber("TESSARA_LATENCY_SECONDS", 30);
    emu::GaugeEmulator gauge;
    if (!gauge.open()) {
        state.SkipWithError("no pseudo-terminal");
        return;
    }
    auto family = std::make_unique<TimedNerit>();
    TimedNerit *timed = family.get();
    gauge.setFamily(std::move(family));
    gauge.start();
    if (const std::string failed = benchlive::startConnected(kComPort, gauge.devicePath(), kNeritB); !failed.empty()) {
        state.SkipWithError(failed.c_str());
        gauge.stop();
        return;
    }

    PaintClock clock;
    const Clock::time_point from = Clock::now() + std::chrono::seconds(3);
    for (auto _ : state) {
        qApp->installEventFilter(&clock);
        QTimer::singleShot(seconds * 1000, [] {
            giExitApp = 1;
            platform::PLATFORM_WakeMainLoop();
        });
        platform::PLATFORM_RunMainLoop(giExitApp);
        giExitApp = 0;
        qApp->removeEventFilter(&clock);
    }
    APP_ShutDown();
    gauge.stop();

    // Each status against the last paint before the next one.
    const std::vector<Sent> sent = timed->sent();
    std::vector<double> plain, withAScan;
    int unpainted = 0;
    for (std::size_t i = 0; i + 1 < sent.size(); ++i) {
        if (sent[i].at < from) continue;
        const auto begin = std::lower_bound(clock.paints.begin(), clock.paints.end(), sent[i].at);
        const auto end = std::lower_bound(begin, clock.paints.end(), sent[i + 1].at);
        if (begin == end) {
            ++unpainted;
            continue;
        }
        const double ms = std::chrono::duration<double, std::milli>(*(end - 1) - sent[i].at).count();
        (sent[i].withAScan ? withAScan : plain).push_back(ms);
    }
    state.counters["statuses"] = static_cast<double>(plain.size() + withAScan.size());
    state.counters["unpainted"] = unpainted;
    state.counters["plain_median_ms"] = percentile(plain, 0.5);
    state.counters["plain_p95_ms"] = percentile(plain, 0.95);
    state.counters["plain_max_ms"] = percentile(plain, 1.0);
    state.counters["ascan_median_ms"] = percentile(withAScan, 0.5);
    state.counters["ascan_p95_ms"] = percentile(withAScan, 0.95);
    state.counters["ascan_max_ms"] = percentile(withAScan, 1.0);
}

} // namespace

BENCHMARK(BM_LiveStatusLatency)->Unit(benchmark::kSecond)->Iterations(1)->UseRealTime();

int main(int argc, char **argv) { return benchlive::runBenchmarks(argc, argv); }
