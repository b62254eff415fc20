// A working shift of live statuses: the gauge emulator (a separate process on a pseudo-terminal)
// streams statuses into the whole program as it starts up, connected by the Connect command,
// every status going through the UI-update queue into the main window. Resident memory after the
// warm-up and at the end, its growth per 10 minutes (end to end, and by a line through every
// sample), the heap in use (a leak grows it; a heap that only keeps its pages does not), and the
// program's CPU time per status, all threads and the main thread alone.
//
// TESSARA_SOAK_SECONDS sets the length of the run (default 120), TESSARA_SOAK_WARMUP_SECONDS the
// part not counted (default 60); a line with the resident memory is printed every
// TESSARA_SOAK_SAMPLE_SECONDS (default 10). TESSARA_SOAK_FAMILY and TESSARA_SOAK_GAUGE_TYPE
// choose the emulated gauge (default zelnor, type 6: a status stream without live thickness;
// zeldra, type 12, streams live thickness and A-scans; nerit, type 9, the NERIT-B: a status
// every 100 ms and one with a 320-sample A-scan after each, as the program asks for it).

#include "bench/BenchLive.h"
#include "link/PanelData.h"
#include "mainwindow/AppMain.h"
#include "mainwindow/MainPanel.h"
#include "platform/EventLoop.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>

#include <malloc.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

using benchlive::envNumber;
using benchlive::runFor;

constexpr int kComPort = 12;

double rssMiB()
{
    QFile f(QStringLiteral("/proc/self/statm"));
    if (!f.open(QIODevice::ReadOnly)) return 0.0;
    const QList<QByteArray> fields = f.readAll().split(' ');
    if (fields.size() < 2) return 0.0;
    return fields[1].toDouble() * static_cast<double>(sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0);
}

// Bytes the allocator hands out now: tells a leak (grows) from a heap that only keeps its pages.
double heapInUseMiB() { return static_cast<double>(mallinfo2().uordblks) / (1024.0 * 1024.0); }

// CPU time of the whole program (every thread), or of the calling thread alone.
double cpuSeconds(int who = RUSAGE_SELF)
{
    rusage u{};
    getrusage(who, &u);
    return u.ru_utime.tv_sec + u.ru_stime.tv_sec + (u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

// Statuses received so far: the receive sequence number the status bar shows.
std::int64_t statusesReceived() { return PANELDATA_Get(nullptr)->lMessageCount; }

struct Sample {
    double seconds, rss, heap;
    std::int64_t statuses;
};

void BM_LiveStatusSoak(benchmark::State &state)
{
    const QString family = qEnvironmentVariableIsEmpty("TESSARA_SOAK_FAMILY") ? QStringLiteral("zelnor")
                                                                            : qEnvironmentVariable("TESSARA_SOAK_FAMILY");
    const int gaugeType = envNumber("TESSARA_SOAK_GAUGE_TYPE", 6);
    const int total = envNumber("TESSARA_SOAK_SECONDS", 120);
    const int warmup = std::min(envNumber("TESSARA_SOAK_WARMUP_SECONDS", 60), total - 1);
    const int every = envNumber("TESSARA_SOAK_SAMPLE_SECONDS", 10);

    QTemporaryDir dir;
    const QString link = dir.path() + QStringLiteral("/gauge");
    QProcess emulator;
    emulator.start(QStringLiteral(TESSARA_EMULATOR), {"--family", family, "--type", QString::number(gaugeType),
                                                      "--link", link});
    if (!emulator.waitForStarted()) {
        state.SkipWithError("emulator did not start");
        return;
    }
    for (int i = 0; i < 200 && !QFileInfo::exists(link); ++i) runFor(50);
    if (const std::string failed = benchlive::startConnected(kComPort, link.toStdString(), gaugeType); !failed.empty()) {
        state.SkipWithError(failed.c_str());
        return;
    }

    std::vector<Sample> samples;
    QElapsedTimer clock;
    for (auto _ : state) {
        clock.start();
        runFor(warmup * 1000);
        const double cpu0 = cpuSeconds();
        const double main0 = cpuSeconds(RUSAGE_THREAD);
        const std::int64_t statuses0 = statusesReceived();
        samples.push_back({clock.elapsed() / 1000.0, rssMiB(), heapInUseMiB(), statuses0});
        std::printf("soak %7.0f s  rss %8.2f MiB  heap in use %8.2f MiB  statuses %lld\n", samples.back().seconds,
                    samples.back().rss, samples.back().heap, static_cast<long long>(statuses0));
        std::fflush(stdout);
        // The program's own main loop, ended from a timer the way the exit command ends it.
        QTimer sampler;
        QObject::connect(&sampler, &QTimer::timeout, [&] {
            const double t = clock.elapsed() / 1000.0;
            samples.push_back({t, rssMiB(), heapInUseMiB(), statusesReceived()});
            std::printf("soak %7.0f s  rss %8.2f MiB  heap in use %8.2f MiB  statuses %lld\n", t, samples.back().rss,
                        samples.back().heap, static_cast<long long>(samples.back().statuses));
            std::fflush(stdout);
            if (t >= total - 0.5) {
                giExitApp = 1;
                platform::PLATFORM_WakeMainLoop();
            }
        });
        sampler.start(std::min(every, total - warmup) * 1000);
        QTimer::singleShot((total - warmup) * 1000 + 100, [&] {
            if (giExitApp) return;
            samples.push_back({clock.elapsed() / 1000.0, rssMiB(), heapInUseMiB(), statusesReceived()});
            giExitApp = 1;
            platform::PLATFORM_WakeMainLoop();
        });
        platform::PLATFORM_RunMainLoop(giExitApp);
        const double cpu = cpuSeconds() - cpu0;
        const double mainThread = cpuSeconds(RUSAGE_THREAD) - main0;
        const double statuses = static_cast<double>(samples.back().statuses - statuses0);
        state.counters["statuses"] = statuses;
        state.counters["cpu_us_per_status"] = statuses > 0 ? cpu / statuses * 1e6 : 0.0;
        // The user interface's share: the rest is the serial and receive threads.
        state.counters["main_thread_us_per_status"] = statuses > 0 ? mainThread / statuses * 1e6 : 0.0;
    }
    if (!PANELDATA_GetConnected() || samples.size() < 2) state.SkipWithError("the gauge went away");

    // Growth from the sample after the warm-up to the last, and by a least-squares line through
    // all of them (less swayed by where the allocator happened to stand at either end).
    const Sample &first = samples.front(), &last = samples.back();
    const double span = last.seconds - first.seconds;
    double sx = 0, sy = 0, sxx = 0, sxy = 0;
    for (const Sample &s : samples) {
        sx += s.seconds;
        sy += s.rss;
        sxx += s.seconds * s.seconds;
        sxy += s.seconds * s.rss;
    }
    const double n = static_cast<double>(samples.size());
    const double slope = (n * sxx - sx * sx) > 0 ? (n * sxy - sx * sy) / (n * sxx - sx * sx) : 0.0;
    state.counters["rss_start_MiB"] = first.rss;
    state.counters["rss_end_MiB"] = last.rss;
    state.counters["rss_MiB_per_10min"] = span > 0 ? (last.rss - first.rss) / span * 600.0 : 0.0;
    state.counters["rss_fit_MiB_per_10min"] = slope * 600.0;
    state.counters["heap_MiB_per_10min"] = span > 0 ? (last.heap - first.heap) / span * 600.0 : 0.0;
    state.counters["seconds_measured"] = span;

    APP_ShutDown();
    emulator.closeWriteChannel();
    emulator.terminate();
    if (!emulator.waitForFinished(5000)) emulator.kill();
}

} // namespace

BENCHMARK(BM_LiveStatusSoak)->Unit(benchmark::kSecond)->Iterations(1)->UseRealTime();

int main(int argc, char **argv) { return benchlive::runBenchmarks(argc, argv); }
