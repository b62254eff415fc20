// File > Open on a large survey (1,000 records x 100 points with A-scans, about 112 MB), timed as
// the user meets it: from the menu command, through the file popup, the read, the point sort and
// the survey-view refresh, until the record tree is drawn. The program is started as it starts
// itself (offscreen, in a temporary home folder), showing the blank survey of a fresh start.
// Compared, in the same run, with a plain read of the same file into fresh memory.

#include "bench/BenchSurvey.h"
#include "data/SurveyFile.h"
#include "data/Surveys.h"
#include "mainwindow/AppMain.h"
#include "mainwindow/MainPanel.h"
#include "panels/MainPanelUI.h"
#include "platform/Popups.h"
#include "workspace/SurveyView.h"

#include <benchmark/benchmark.h>

#include <QAbstractItemModel>
#include <QAction>
#include <QApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTreeWidget>

#include <clocale>
#include <cstdlib>
#include <filesystem>
#include <malloc.h>

namespace {

using namespace benchsurvey;

// Answers the file popup with the survey file; everything else as cancelled.
class OpenPath : public platform::PopupResponder {
public:
    explicit OpenPath(std::string path) : path_(std::move(path)) {}
    void message(const std::string &title, const std::string &text) override
    {
        std::fprintf(stderr, "popup: %s: %s\n", title.c_str(), text.c_str());
    }
    int confirm(const std::string &, const std::string &) override { return 0; }
    int generic(const std::string &, const std::string &, const std::vector<std::string> &, int, int esc) override { return esc; }
    int prompt(const std::string &, const std::string &, std::string &, int) override { return -1; }
    platform::FileSelectResult file(const platform::FilePopupRequest &, std::string &path) override
    {
        path = path_;
        return platform::FILE_EXISTING_SELECTED;
    }
    platform::FileSelectResult multiFile(const platform::FilePopupRequest &, std::vector<std::string> &) override
    {
        return platform::FILE_NONE_SELECTED;
    }
    int folder(const std::string &, const std::string &, std::string &) override { return 0; }

private:
    std::string path_;
};

std::string gSurveyPath;

// Back to what a fresh start shows: a blank survey and empty trees, the big survey's memory
// returned, so every open pays for its pages as the plain read does.
void freshStart()
{
    SURVEY_CreateDefaultBlankSurvey();
    SURVEYVIEW_RefreshGroupAndMPointViews(SURVEYVIEW_SELECT_LAST, SURVEYVIEW_SELECT_LAST);
    QApplication::processEvents();
    malloc_trim(0);
}

void BM_OpenSurveyToRecordTree(benchmark::State &state)
{
    platform::PLATFORM_SetPopupResponder(std::make_shared<OpenPath>(gSurveyPath));
    QTreeWidget *tree = ghMainPanel->recordTree;
    QAction *open = ghMainPanel->menuItem(4);
    const std::size_t size = std::filesystem::file_size(gSurveyPath);
    double op = 0, plain = 0;
    for (auto _ : state) {
        freshStart();
        const auto t0 = std::chrono::steady_clock::now();
        open->trigger();  // File > Open
        QElapsedTimer guard;
        guard.start();
        while (tree->topLevelItemCount() != kRecords && guard.elapsed() < 60000) QApplication::processEvents();
        tree->viewport()->repaint();
        const double t = seconds(std::chrono::steady_clock::now() - t0);
        if (tree->topLevelItemCount() != kRecords) state.SkipWithError("the record tree was not filled");
        state.SetIterationTime(t);
        op += t;
        freshStart();
        plain += plainRead(gSurveyPath, size);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * size));
    state.counters["x_plain_read"] = op / plain;
    platform::PLATFORM_SetPopupResponder(nullptr);
}

} // namespace

BENCHMARK(BM_OpenSurveyToRecordTree)->Unit(benchmark::kMillisecond)->Iterations(5)->UseManualTime();

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QTemporaryDir home;
    // The program keeps its settings and log under the home folder: a temporary one here.
    qputenv("HOME", home.path().toLocal8Bit());
    qputenv("XDG_DATA_HOME", (home.path() + QStringLiteral("/data")).toLocal8Bit());
    qputenv("XDG_CONFIG_HOME", (home.path() + QStringLiteral("/config")).toLocal8Bit());
    QApplication app(argc, argv);
    std::setlocale(LC_NUMERIC, "C");
    if (APP_StartUp() != 0) {
        std::fprintf(stderr, "the program did not start\n");
        return 1;
    }
    gSurveyPath = home.path().toStdString() + "/big.dat";
    {
        auto survey = bigSurvey();
        if (SURVEYFILE_SaveToFile(survey.get(), gSurveyPath.c_str()) != 0) {
            std::fprintf(stderr, "cannot write %s\n", gSurveyPath.c_str());
            return 1;
        }
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    APP_ShutDown();
    return 0;
}
