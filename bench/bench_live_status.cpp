// The main thread's cost of one live status, from the UI update queue to the main window painted
// (offscreen platform): a NERIT-B status without an A-scan, one with a 320-sample A-scan whose
// trace moves from one status to the next as a real probe's does, and the two in turn as the
// gauge sends them. No serial line: bench_live_soak measures the whole program on one. Its
// instruction counts are steady enough to compare under callgrind
// (valgrind --tool=callgrind --toggle-collect='*deliverMeasured*' bench_live_status: the
// instructions over the calls of deliverMeasured).

#include "bench/BenchLive.h"
#include "data/AppSettings.h"
#include "data/Surveys.h"
#include "link/LinkUiHooks.h"
#include "link/PanelData.h"
#include "mainwindow/AScanGraph.h"
#include "mainwindow/MainPanel.h"
#include "workspace/SurveyView.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QTemporaryDir>

#include <cmath>
#include <cstdlib>
#include <cstring>

namespace {

constexpr int kNeritB = 9;
constexpr int kSamples = 320;

GaugeStatus neritStatus(int n, bool withAScan)
{
    GaugeStatus s{};
    s.sGaugeInfo.gaugeType = kNeritB;
    s.sGaugeInfo.serialNumber = 91234;
    s.sGaugeInfo.battery = 180;
    s.lMessageCount = n;
    Measurement &m = s.sMeasurement;
    m.gaugeType = kNeritB;
    std::strcpy(m.probeCode, "PX-06");
    m.mode = 1;
    m.resolution = 1;
    m.valid = 1;
    m.velocity = 5920;
    m.echoTime = 3378;
    s.sProbe.ulProbeFlags = PROBE_FLAG_PRESENT;
    s.sProbe.eProbeType = 5;
    if (withAScan) {
        m.ascanSpan = 33784;  // 100 mm
        m.nSamples = kSamples;
        m.redLineTime = 3000;
        m.markers[0].time = 10000;
        // An echo that wanders by a few samples and a little noise, as a hand-held probe gives.
        const double at = 96 + 3 * std::sin(n * 0.7);
        for (int i = 0; i < kSamples; ++i) {
            const double echo = 220 * std::exp(-std::pow((i - at) / 2.0, 2));
            m.samples[i] = static_cast<std::uint8_t>(std::min(255.0, echo + 6 + (i * 7919 + n * 31) % 4));
        }
    }
    return s;
}

// The main window shown and connected to a NERIT-B gauge, as after Connect.
class LiveWindow {
public:
    LiveWindow()
    {
        MAINPANEL_LoadPanels();
        APPSETTINGS_SetDefaults();
        APPSETTINGS_SetConnectionSettings(3, 115200, kNeritB);
        APPSETTINGS_SetGaugeOptions(kNeritB, APPSETTINGS_GetGaugeOptions());
        MAINPANEL_SetColourScheme();
        MAINPANEL_Resize({900, 600, 0, 0});
        MAINPANEL_InstallLiveHooks();
        ASCAN_InitAScanGraphs();
        SURVEY_CreateDefaultBlankSurvey();
        SURVEYVIEW_Init();
        PANELDATA_Init(0, 5920);
        UIUpdateTSQ_Create();
        MAINPANEL_Display();
        PANELDATA_SetConnected(CONNSTATE_PORT_OPEN);
        PANELDATA_SetUIMode(UI_MODE_LIVE);
        for (int n = 1; n <= 20; ++n) deliver(neritStatus(n, n % 2 == 0));
    }
    ~LiveWindow()
    {
        UIUpdateTSQ_Discard();
        SURVEYVIEW_Discard();
        SURVEY_SurveyDestroy();
        LINKHOOKS_Install({});
        MAINPANEL_DiscardPanels();
    }

    // One status through the queue, until the window has painted it.
    static void deliver(const GaugeStatus &s)
    {
        UIUpdateTSQ_WriteMessage(&s);
        for (int i = 0; i < 3; ++i) QApplication::processEvents();
    }
};

// The statuses measured, apart from the warm-up, so that callgrind can count them alone.
[[gnu::noinline]] void deliverMeasured(const GaugeStatus &s) { LiveWindow::deliver(s); }

void run(benchmark::State &state, int aScanEvery)
{
    LiveWindow window;
    int n = 100;
    for (auto _ : state) {
        ++n;
        deliverMeasured(neritStatus(n, aScanEvery > 0 && n % aScanEvery == 0));
    }
    state.SetItemsProcessed(state.iterations());
}

void BM_PlainStatus(benchmark::State &state) { run(state, 0); }
void BM_AScanStatus(benchmark::State &state) { run(state, 1); }
void BM_EveryOtherWithAScan(benchmark::State &state) { run(state, 2); }

} // namespace

BENCHMARK(BM_PlainStatus)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_AScanStatus)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_EveryOtherWithAScan)->Unit(benchmark::kMicrosecond);

int main(int argc, char **argv) { return benchlive::runBenchmarks(argc, argv); }
