// Survey view refresh at the user's scale: a record of 10,000 points in the point tree, and a
// survey of 1,000 records in the record tree. Each refresh goes through the survey-view queue as
// a finished transfer or File > Open asks for it, and is timed until both trees have painted in
// the shown main window (offscreen platform). Run with --benchmark_repetitions=5 for a median and
// a spread.

#include "data/AppSettings.h"
#include "data/Surveys.h"
#include "mainwindow/MainPanel.h"
#include "panels/MainPanelUI.h"
#include "workspace/SurveyBScanView.h"
#include "workspace/SurveyGridView.h"
#include "workspace/SurveyView.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QTemporaryDir>
#include <QTreeWidget>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace {

// Seconds from 1900 of 2024-03-01 09:00 UTC.
constexpr std::uint32_t kCreateTime = 3918358800u;

SurveyMPoint makePoint(int i)
{
    SurveyMPoint p{};
    p.lSize = SURVEYMPOINT_LSIZE;
    std::snprintf(p.name, sizeof p.name, "P%05d", i + 1);
    if (i % 7 == 0) std::snprintf(p.notes, sizeof p.notes, "Corrosion near weld %d", i);
    // Mostly readings, some obstructed and some not read; every twentieth point has two radial
    // repeats, so rows hang under their Normal point as in a real record.
    p.valueType = i % 13 == 0 ? 2 : i % 17 == 0 ? 0 : 1;
    const int inGroup = i % 20;
    if (inGroup == 18 || inGroup == 19) {
        p.mpointType = 1;
        p.radialIndex = inGroup - 17;
    }
    p.pointIndex = i;
    Measurement &m = p.measurement;
    m.velocity = 5920;
    m.resolution = 2;
    m.mode = 1;
    m.valid = p.valueType == 1 ? 1 : 0;
    // Thicknesses from about 4 mm to 12 mm against min 5 mm and ref 10 mm: all three colours.
    m.echoTime = 1350 + (i * 37) % 2700;
    m.minThickness = 5.0;
    m.refThickness = 10.0;
    m.timeStamp = i % 11 == 0 ? 0 : 700000000u + static_cast<std::uint32_t>(i) * 60u;
    return p;
}

std::unique_ptr<Survey> makeSurvey(int records, int pointsPerRecord)
{
    auto s = std::make_unique<Survey>();
    std::strcpy(s->info.title, "Benchmark survey");
    // Every record holds the same points, shared: the trees only read them.
    auto points = std::make_shared<std::vector<SurveyMPoint>>();
    points->reserve(static_cast<std::size_t>(pointsPerRecord));
    for (int p = 0; p < pointsPerRecord; ++p) points->push_back(makePoint(p));
    for (int r = 0; r < records; ++r) {
        SurveyGroup g{};
        g.lSize = SURVEYGROUP_LSIZE;
        std::snprintf(g.name, sizeof g.name, "Record %04d", r + 1);
        std::snprintf(g.title, sizeof g.title, "Tank %d shell", r % 40);
        if (r % 3 == 0) std::snprintf(g.comments, sizeof g.comments, "Inspected after repair %d", r);
        g.createTime = kCreateTime + static_cast<std::uint32_t>(r) * 3600u;
        g.recordType = 1;  // Linear: no grid page to build
        g.protect = r % 5 == 0 ? 2 : 1;
        g.gaugeInfo.gaugeType = 6;
        g.gaugeInfo.serialNumber = 40000u + static_cast<std::uint32_t>(r);
        g.mpoints = points;
        g.userFields = std::make_shared<std::vector<SurveyUserField>>();
        g.nMPoints = pointsPerRecord;
        s->groups.push_back(std::move(g));
    }
    return s;
}

// Counts paints of a tree's viewport.
class PaintWatch : public QObject {
public:
    explicit PaintWatch(QWidget *w) : widget(w) { w->installEventFilter(this); }
    ~PaintWatch() override { widget->removeEventFilter(this); }
    bool eventFilter(QObject *, QEvent *e) override
    {
        if (e->type() == QEvent::Paint) ++paints;
        return false;
    }
    QWidget *widget;
    int paints = 0;
};

// One refresh as the queue serves it, until both trees have painted what it built.
bool refreshAndPaint()
{
    PaintWatch records(ghMainPanel->recordTree->viewport());
    PaintWatch points(ghMainPanel->pointTree->viewport());
    if (SURVEYVIEW_WriteMessage(SURVEYVIEW_MSG_UPDATE_ALL) != 0) return false;
    QElapsedTimer t;
    t.start();
    while (records.paints == 0 || points.paints == 0) {
        if (t.elapsed() > 10000) return false;
        QApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    return true;
}

void runRefresh(benchmark::State &state, int records, int pointsPerRecord)
{
    SURVEY_Adopt(makeSurvey(records, pointsPerRecord));
    // A first refresh outside the timing, as the window has shown the survey before.
    if (!refreshAndPaint()) {
        state.SkipWithError("the trees did not paint");
        return;
    }
    for (auto _ : state)
        if (!refreshAndPaint()) {
            state.SkipWithError("the trees did not paint");
            break;
        }
    int rows = 0;
    for (QTreeWidgetItemIterator it(ghMainPanel->pointTree); *it; ++it) ++rows;
    state.counters["point_rows"] = rows;
    state.counters["record_rows"] = ghMainPanel->recordTree->topLevelItemCount();
}

void BM_PointTree10000Points(benchmark::State &state) { runRefresh(state, 1, 10000); }
void BM_RecordTree1000Records(benchmark::State &state) { runRefresh(state, 1000, 100); }

} // namespace

BENCHMARK(BM_PointTree10000Points)->Unit(benchmark::kMillisecond)->Iterations(10)->UseRealTime();
BENCHMARK(BM_RecordTree1000Records)->Unit(benchmark::kMillisecond)->Iterations(10)->UseRealTime();

int main(int argc, char **argv)
{
    QTemporaryDir home;
    setenv("XDG_DATA_HOME", home.path().toLocal8Bit().constData(), 1);
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    APPSETTINGS_Init();
    MAINPANEL_LoadPanels();
    MAINPANEL_SetColourScheme();
    MAINPANEL_Resize({1280, 800, 0, 0});
    SURVEY_CreateDefaultBlankSurvey();
    SURVEYVIEW_Init();
    SurveyViewHooks hooks;
    hooks.gridRefresh = [] {
        SURVEYVIEW_GridView_Create();
        SURVEYVIEW_GridView_Populate();
    };
    hooks.bscanListPopulate = [](Survey *survey, int mode) { SURVEYBSCANVIEW_PopulateBScanList(survey, mode); };
    SURVEYVIEW_SetHooks(hooks);
    MAINPANEL_Display();
    QApplication::processEvents();

    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();

    SURVEYVIEW_Discard();
    SURVEY_SurveyDestroy();
    MAINPANEL_DiscardPanels();
    return 0;
}
