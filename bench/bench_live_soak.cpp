// A working shift of live statuses, as users run it: the gauge emulator (a separate process on a
// pseudo-terminal) streams statuses into the whole program on an X display (the shared main starts
// Xvfb), connected by the Connect command, every status going through the UI-update queue into the
// main window. After the warm-up, the program's share of one core (time on a CPU of all its
// threads, from /proc) and its split by thread (main, serial, receive-dispatch, the rest), the
// times it and each of those three threads went to sleep (wake-ups to come) per second, and the
// statuses per second; resident memory after the warm-up and at the end, its growth per 10
// minutes (end to end, and by a line through every sample) and the heap in use (a leak grows it;
// a heap that only keeps its pages does not).
//
// TESSARA_SOAK_SECONDS sets the length of the run (default 80), TESSARA_SOAK_WARMUP_SECONDS the
// part not counted (default 20); a line with the resident memory is printed every
// TESSARA_SOAK_SAMPLE_SECONDS (default 10). TESSARA_SOAK_FAMILY and TESSARA_SOAK_GAUGE_TYPE
// choose the emulated gauge (default nerit, type 9, the NERIT-B: ten statuses a second, every
// other one with the 320-sample A-scan the program asks for; zelnor, type 6: a status stream
// without live thickness; zeldra, type 12, streams live thickness and A-scans). Run it with
// --benchmark_repetitions=3 for the median of three.
//
// BM_LiveStatusSoakWanderingReading: the same with a NERIT reading that changes with every status
// (the emulator's --readings), as a real probe's does, so the reading is painted ten times a
// second too.
//
// BM_IdleNotConnected: the program started and left alone, not connected, for
// TESSARA_IDLE_SECONDS (default 30) after 5 s: its share of a core and its wake-ups per second.
//
// BM_QtFloor: what Qt alone costs on the same display for the least a live view like this one
// must show, without the program: a window of the main window's size whose bottom line shows
// the next number ten times a second (in the program's number label), and an area the size of
// the live graph painted again (background and a 320-point trace) every other time. Same
// warm-up and length as the soak, so the two figures side by side tell how much of the soak's
// is the program's own work.
//
// BM_QtFloorNumberOnly: the same window with only the number changing, its graph area never
// painted again: what Qt costs for one small field shown anew ten times a second.

#include "bench/BenchLive.h"
#include "link/PanelData.h"
#include "mainwindow/AScanGraph.h"
#include "mainwindow/AppMain.h"
#include "mainwindow/MainPanel.h"
#include "panels/GraphPlotUI.h"
#include "panels/MainPanelUI.h"
#include "panels/NumberLabel.h"
#include "platform/EventLoop.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QPainter>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>

#include <malloc.h>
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

// The use of the program's threads between two looks, as shares of one core (per cent) and
// wake-ups per second: all threads, and the main, serial and receive-dispatch threads apart.
void countThreadUse(benchmark::State &state, const std::map<QString, benchlive::ThreadUse> &before,
                    const std::map<QString, benchlive::ThreadUse> &after, double seconds)
{
    const QString mainId = QString::number(::getpid());
    double all = 0, mainThread = 0, serial = 0, dispatch = 0;
    long long sleeps = 0, mainSleeps = 0, serialSleeps = 0, dispatchSleeps = 0;
    for (const auto &[tid, now] : after) {
        const auto was = before.find(tid);
        const double cpu = now.cpuSeconds - (was != before.end() ? was->second.cpuSeconds : 0.0);
        const long long slept = now.sleeps - (was != before.end() ? was->second.sleeps : 0);
        all += cpu;
        sleeps += slept;
        if (tid == mainId) {
            mainThread += cpu;
            mainSleeps += slept;
        } else if (now.name == QLatin1String("Serial")) {
            serial += cpu;
            serialSleeps += slept;
        } else if (now.name == QLatin1String("RxDispatch")) {
            dispatch += cpu;
            dispatchSleeps += slept;
        }
    }
    const auto percent = [seconds](double cpu) { return seconds > 0 ? cpu / seconds * 100.0 : 0.0; };
    state.counters["cpu_pct"] = percent(all);
    state.counters["main_pct"] = percent(mainThread);
    state.counters["serial_pct"] = percent(serial);
    state.counters["rx_dispatch_pct"] = percent(dispatch);
    state.counters["other_threads_pct"] = percent(all - mainThread - serial - dispatch);
    const auto perSecond = [seconds](long long n) { return seconds > 0 ? static_cast<double>(n) / seconds : 0.0; };
    state.counters["wakeups_per_s"] = perSecond(sleeps);
    state.counters["main_wakeups_per_s"] = perSecond(mainSleeps);
    state.counters["serial_wakeups_per_s"] = perSecond(serialSleeps);
    state.counters["rx_dispatch_wakeups_per_s"] = perSecond(dispatchSleeps);
}

// Statuses received so far: the receive sequence number the status bar shows.
std::int64_t statusesReceived() { return PANELDATA_Get(nullptr)->lMessageCount; }

struct Sample {
    double seconds, rss, heap;
    std::int64_t statuses;
};

// `readings`: the texts a NERIT gauge shows in turn, one a status (empty: one steady reading).
void liveStatusSoak(benchmark::State &state, const QString &readings)
{
    const QString family = qEnvironmentVariableIsEmpty("TESSARA_SOAK_FAMILY") ? QStringLiteral("nerit")
                                                                            : qEnvironmentVariable("TESSARA_SOAK_FAMILY");
    const int gaugeType = envNumber("TESSARA_SOAK_GAUGE_TYPE", 9);
    const int total = envNumber("TESSARA_SOAK_SECONDS", 80);
    const int warmup = std::min(envNumber("TESSARA_SOAK_WARMUP_SECONDS", 20), total - 1);
    const int every = envNumber("TESSARA_SOAK_SAMPLE_SECONDS", 10);

    QTemporaryDir dir;
    const QString link = dir.path() + QStringLiteral("/gauge");
    QProcess emulator;
    QStringList arguments{"--family", family, "--type", QString::number(gaugeType), "--link", link};
    if (!readings.isEmpty() && family == QLatin1String("nerit")) arguments << "--readings" << readings;
    emulator.start(QStringLiteral(TESSARA_EMULATOR), arguments);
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
    const int measured = total - warmup;
    for (auto _ : state) {
        runFor(warmup * 1000);
        QElapsedTimer clock;
        const auto print = [](const Sample &s) {
            std::printf("soak %7.0f s  rss %8.2f MiB  heap in use %8.2f MiB  statuses %lld\n", s.seconds, s.rss,
                        s.heap, static_cast<long long>(s.statuses));
            std::fflush(stdout);
        };
        const auto sample = [&] { samples.push_back({clock.elapsed() / 1000.0, rssMiB(), heapInUseMiB(), statusesReceived()}); };
        const auto use0 = benchlive::threadUse();
        clock.start();
        sample();
        print(samples.back());
        // The program's own main loop, ended from a timer the way the exit command ends it.
        QTimer sampler;
        QObject::connect(&sampler, &QTimer::timeout, [&] {
            sample();
            print(samples.back());
        });
        sampler.start(std::min(every, measured) * 1000);
        QTimer::singleShot(measured * 1000, [&] {
            giExitApp = 1;
            platform::PLATFORM_WakeMainLoop();
        });
        platform::PLATFORM_RunMainLoop(giExitApp);
        const auto use1 = benchlive::threadUse();
        const double seconds = clock.elapsed() / 1000.0;
        giExitApp = 0;
        sample();
        countThreadUse(state, use0, use1, seconds);
        const double statuses = static_cast<double>(samples.back().statuses - samples.front().statuses);
        state.counters["statuses"] = statuses;
        state.counters["statuses_per_s"] = seconds > 0 ? statuses / seconds : 0.0;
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

void BM_LiveStatusSoak(benchmark::State &state) { liveStatusSoak(state, {}); }

// The same with a reading that wanders over the last digit, as a probe held on a real surface
// gives it: the reading is painted again with every status.
void BM_LiveStatusSoakWanderingReading(benchmark::State &state)
{
    liveStatusSoak(state, QStringLiteral(" 12.30, 12.35, 12.40, 12.35, 12.30, 12.25"));
}

// Started and left alone, not connected: what the program costs while it waits for the user.
void BM_IdleNotConnected(benchmark::State &state)
{
    const int seconds = envNumber("TESSARA_IDLE_SECONDS", 30);
    if (APP_StartUp() != 0) {
        state.SkipWithError("the program did not start");
        return;
    }
    for (auto _ : state) {
        runFor(5000);
        QElapsedTimer clock;
        const auto use0 = benchlive::threadUse();
        clock.start();
        QTimer::singleShot(seconds * 1000, [] {
            giExitApp = 1;
            platform::PLATFORM_WakeMainLoop();
        });
        platform::PLATFORM_RunMainLoop(giExitApp);
        const auto use1 = benchlive::threadUse();
        countThreadUse(state, use0, use1, clock.elapsed() / 1000.0);
        giExitApp = 0;
    }
    APP_ShutDown();
}

// A trace redrawn whole on its background, as little as a live A-scan can paint: a baseline with
// a little noise and one echo, moving a little from shot to shot.
class FloorTrace : public QWidget {
public:
    using QWidget::QWidget;
    int shot = 0;

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.fillRect(rect(), QColor(0x40, 0x40, 0x40));
        QPolygonF trace;
        for (int i = 0; i < 320; ++i) {
            const double echo = (i == 96 + shot % 3) ? height() * 0.7 : 0.0;
            trace << QPointF(i * width() / 320.0, height() - 20.0 - ((i * 7 + shot) % 3) - echo);
        }
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::green);
        painter.drawPolyline(trace);
    }
};

void qtFloor(benchmark::State &state, bool withGraph)
{
    const int total = envNumber("TESSARA_SOAK_SECONDS", 80);
    const int warmup = std::min(envNumber("TESSARA_SOAK_WARMUP_SECONDS", 20), total - 1);
    // The sizes the program's main window and live graph open at.
    if (APP_StartUp() != 0) {
        state.SkipWithError("the program did not start");
        return;
    }
    runFor(500);
    const QSize windowSize = ghMainPanel ? ghMainPanel->size() : QSize(900, 620);
    const GraphPlotUI *programGraph = ASCAN_Live_GetGraphHandle();
    const QSize graphSize = programGraph ? programGraph->size() : QSize(350, 180);
    APP_ShutDown();

    // Both placed by hand, as the program places its fields: in a layout, each new number would
    // lay the window out again.
    QWidget window;
    window.resize(windowSize);
    // Each fills its whole area itself, as the program's graph and count do, so the window
    // beneath is not painted first.
    auto *trace = new FloorTrace(&window);
    trace->setAttribute(Qt::WA_OpaquePaintEvent);
    trace->setGeometry(QRect(QPoint(10, 10), graphSize));
    // The program's own kind of number label, which draws digits without laying out text (a
    // plain QLabel costs more than the program), alone on the bottom line.
    auto *count = new NumberLabel(&window);
    count->setText(QStringLiteral("0"));
    count->setAutoFillBackground(true);
    count->setGeometry(10, windowSize.height() - 20, 80, 16);
    window.show();
    int n = 0;
    QTimer beat;
    beat.setTimerType(Qt::PreciseTimer);
    QObject::connect(&beat, &QTimer::timeout, [&] {
        count->setText(QString::number(++n));
        if (withGraph && n % 2 == 0) {
            trace->shot = n;
            trace->update();
        }
    });
    beat.start(100);
    for (auto _ : state) {
        runFor(warmup * 1000);
        QElapsedTimer clock;
        const auto use0 = benchlive::threadUse();
        clock.start();
        runFor((total - warmup) * 1000);
        const auto use1 = benchlive::threadUse();
        countThreadUse(state, use0, use1, clock.elapsed() / 1000.0);
    }
    state.SetLabel(QStringLiteral("window %1x%2, graph %3x%4")
                       .arg(windowSize.width()).arg(windowSize.height()).arg(graphSize.width()).arg(graphSize.height())
                       .toStdString());
}

void BM_QtFloor(benchmark::State &state) { qtFloor(state, true); }

void BM_QtFloorNumberOnly(benchmark::State &state) { qtFloor(state, false); }

} // namespace

BENCHMARK(BM_LiveStatusSoak)->Unit(benchmark::kSecond)->Iterations(1)->UseRealTime();
BENCHMARK(BM_LiveStatusSoakWanderingReading)->Unit(benchmark::kSecond)->Iterations(1)->UseRealTime();
BENCHMARK(BM_IdleNotConnected)->Unit(benchmark::kSecond)->Iterations(1)->UseRealTime();
BENCHMARK(BM_QtFloor)->Unit(benchmark::kSecond)->Iterations(1)->UseRealTime();
BENCHMARK(BM_QtFloorNumberOnly)->Unit(benchmark::kSecond)->Iterations(1)->UseRealTime();

int main(int argc, char **argv) { return benchlive::runBenchmarks(argc, argv); }
