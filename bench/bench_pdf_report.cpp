// PDF report speed on a large survey: 100 records x 100 points, once with the tables only and
// once with an A-scan graph for every point (10,000 graphs), written to a temporary folder.
// The whole report runs as the menu runs it: options popup, save dialog, progress popup.

#include "data/Surveys.h"
#include "panels/ReportUI.h"
#include "platform/Dialogs.h"
#include "platform/Popups.h"
#include "reports/ReportPDF.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QCheckBox>
#include <QFileInfo>
#include <QPushButton>
#include <QTemporaryDir>

#include <cstdio>
#include <cstring>
#include <memory>

namespace {

// 100 records of 100 points gives 10,000 points, so the A-scan run draws 10,000 graphs.
constexpr int kRecords = 100;
constexpr int kPoints = 100;

// Each record gets its own point and user-field vectors, so the report walks 10,000 separate
// points. Each point has a 640-sample A-scan and an echo time of 3000 plus its index, so no two
// points in a record match.
std::unique_ptr<Survey> bigSurvey()
{
    auto s = std::make_unique<Survey>();
    std::strcpy(s->info.title, "Benchmark survey");
    std::strcpy(s->info.filename, "bench.svy");
    for (int r = 0; r < kRecords; ++r) {
        SurveyGroup g{};
        g.lSize = SURVEYGROUP_LSIZE;
        std::snprintf(g.name, sizeof g.name, "Record %d", r);
        g.recordType = 1;
        g.gaugeInfo.gaugeType = 6;  // keeps A-scans
        g.mpoints = std::make_shared<std::vector<SurveyMPoint>>();
        g.userFields = std::make_shared<std::vector<SurveyUserField>>();
        for (int p = 0; p < kPoints; ++p) {
            SurveyMPoint mp{};
            mp.lSize = SURVEYMPOINT_LSIZE;
            std::snprintf(mp.name, sizeof mp.name, "P%d", p);
            std::snprintf(mp.notes, sizeof mp.notes, "Note for point %d of record %d", p, r);
            mp.valueType = 1;
            Measurement &m = mp.measurement;
            m.velocity = 5920;
            m.resolution = 1;
            m.echoTime = 3000 + p;
            m.nSamples = 640;
            m.ascanSpan = 8000;
            // A ramp shifted by the point index: for point 3, sample 40 is (280 + 3) % 256 = 27.
            for (int i = 0; i < 640; ++i) m.samples[i] = static_cast<std::uint8_t>((i * 7 + p) % 256);
            g.mpoints->push_back(mp);
        }
        s->groups.push_back(g);
    }
    return s;
}

// Answers the report's file popup with the benchmark's path as a new file. Messages are dropped,
// generic popups get their escape choice, and text prompts get -1.
class SavePath : public platform::PopupResponder {
public:
    explicit SavePath(std::string path) : path_(std::move(path)) {}
    void message(const std::string &, const std::string &) override {}
    int confirm(const std::string &, const std::string &) override { return 0; }
    int generic(const std::string &, const std::string &, const std::vector<std::string> &, int, int esc) override { return esc; }
    int prompt(const std::string &, const std::string &, std::string &, int) override { return -1; }
    platform::FileSelectResult file(const platform::FilePopupRequest &, std::string &path) override
    {
        path = path_;
        return platform::FILE_NEW_SELECTED;
    }
    platform::FileSelectResult multiFile(const platform::FilePopupRequest &, std::vector<std::string> &) override
    {
        return platform::FILE_NONE_SELECTED;
    }
    int folder(const std::string &, const std::string &, std::string &) override { return 0; }

private:
    std::string path_;
};

// The survey is built once, before timing. The popup responder and dialog hook are set before the
// loop and cleared after it, so the other benchmark starts without them.
void runReport(benchmark::State &state, bool ascans)
{
    const auto survey = bigSurvey();
    QTemporaryDir dir;
    const std::string path = dir.filePath(QStringLiteral("bench.pdf")).toStdString();
    platform::PLATFORM_SetPopupResponder(std::make_shared<SavePath>(path));
    // Ticks the AScanGraphs box to match the run, if the dialog has one, and then clicks OkButton.
    // The dialog's result is returned whether or not that button was found.
    platform::PLATFORM_SetDialogHook([ascans](QDialog &d) {
        auto *a = d.findChild<QCheckBox *>(QStringLiteral("AScanGraphs"));
        if (a) a->setChecked(ascans);
        if (auto *ok = d.findChild<QPushButton *>(QStringLiteral("OkButton"))) ok->click();
        return d.result();
    });
    // Every iteration writes the same file, so its size afterwards is that of the last report.
    for (auto _ : state) REPORTPDF_GenerateReport(survey.get());
    state.counters["file_bytes"] = static_cast<double>(QFileInfo(QString::fromStdString(path)).size());
    platform::PLATFORM_SetDialogHook({});
    platform::PLATFORM_SetPopupResponder(nullptr);
}

void BM_PdfReportTables(benchmark::State &state) { runReport(state, false); }
void BM_PdfReportAScans(benchmark::State &state) { runReport(state, true); }

} // namespace

// Wall-clock time. The A-scan report runs only once because it draws every point's graph.
BENCHMARK(BM_PdfReportTables)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(BM_PdfReportAScans)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

int main(int argc, char **argv)
{
    // Offscreen unless the caller chose a platform. A QApplication is needed because the options
    // dialog and popups are widgets.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
