// Survey file speed and memory on a large survey: 1,000 records x 100 points, each with a
// 640-sample A-scan (about 112 MB on disk). Save is compared, in the same run, with a plain write
// and with a durable write (write, fsync, rename) of the same bytes; reading a survey file with
// a plain read of it.

#include "bench/BenchSurvey.h"
#include "data/SurveyFile.h"
#include "data/Surveys.h"
#include "reports/CsvText.h"
#include "reports/ReportCSV.h"

#include <benchmark/benchmark.h>

#include <QDir>
#include <QTemporaryDir>

#include <chrono>
#include <filesystem>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <malloc.h>
#include <unistd.h>
#include <vector>

namespace {

using namespace benchsurvey;

struct Fixture {
    QTemporaryDir dir;
    std::string surveyPath;
    std::string plainPath;
    std::string durablePath;
    std::unique_ptr<Survey> survey;
    std::vector<char> bytes;

    Fixture()
    {
        surveyPath = dir.path().toStdString() + "/big.dat";
        plainPath = dir.path().toStdString() + "/plain.bin";
        durablePath = dir.path().toStdString() + "/durable.bin";
        survey = bigSurvey();
        SURVEYFILE_SaveToFile(survey.get(), surveyPath.c_str());
        std::ifstream in(surveyPath, std::ios::binary);
        bytes.assign(std::istreambuf_iterator<char>(in), {});
    }
};

Fixture &fixture()
{
    static Fixture f;
    return f;
}

std::size_t residentBytes()
{
    long pages = 0, resident = 0;
    if (std::FILE *f = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2) resident = 0;
        std::fclose(f);
    }
    return static_cast<std::size_t>(resident) * static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
}

void BM_SurveySave(benchmark::State &state)
{
    Fixture &f = fixture();
    double op = 0, plain = 0, durable = 0;
    for (auto _ : state) {
        auto t0 = std::chrono::steady_clock::now();
        if (SURVEYFILE_SaveToFile(f.survey.get(), f.surveyPath.c_str()) != 0) state.SkipWithError("save failed");
        op += seconds(std::chrono::steady_clock::now() - t0);
        state.PauseTiming();
        durable += durableWrite(f.bytes.data(), f.bytes.size(), f.durablePath);
        plain += plainWrite(f.bytes, f.plainPath);
        // Gone before the kernel writes it back, so it does not compete with the next save.
        std::remove(f.plainPath.c_str());
        state.ResumeTiming();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * f.bytes.size()));
    state.counters["file_MB"] = static_cast<double>(f.bytes.size()) / 1e6;
    state.counters["x_plain_write"] = op / plain;
    state.counters["x_durable_write"] = op / durable;
}

void BM_SurveyOpen(benchmark::State &state)
{
    Fixture &f = fixture();
    f.survey.reset();  // measure the opened survey alone
    SURVEY_SurveyDestroy();
    malloc_trim(0);
    double op = 0, plain = 0;
    double heldRatio = 0;
    for (auto _ : state) {
        state.PauseTiming();
        SURVEY_SurveyDestroy();
        malloc_trim(0);
        const std::size_t before = residentBytes();
        state.ResumeTiming();
        auto t0 = std::chrono::steady_clock::now();
        if (SURVEYFILE_ReadFromFile(f.surveyPath.c_str()) != 0) state.SkipWithError("open failed");
        op += seconds(std::chrono::steady_clock::now() - t0);
        state.PauseTiming();
        heldRatio = static_cast<double>(residentBytes() - before) / static_cast<double>(f.bytes.size());
        SURVEY_SurveyDestroy();
        malloc_trim(0);
        plain += plainRead(f.surveyPath, f.bytes.size());
        malloc_trim(0);
        state.ResumeTiming();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * f.bytes.size()));
    state.counters["x_plain_read"] = op / plain;
    state.counters["held_x_file"] = heldRatio;
    f.survey = bigSurvey();
}

// The CSV report of the whole survey in one file, list layout: the blocks the report writes.
void BM_CsvReport(benchmark::State &state)
{
    Fixture &f = fixture();
    const std::string path = f.dir.path().toStdString() + "/report.csv";
    std::int64_t bytes = 0;
    for (auto _ : state) {
        csvtext::FileSession session(path);  // as the report writes its file
        if (REPORTCSV_WriteSurveyDetails(path, *f.survey) != 0) state.SkipWithError("report failed");
        for (const SurveyGroup &g : f.survey->groups) {
            REPORTCSV_WriteRecordDetails(path, g);
            REPORTCSV_WriteMeasurementList(path, g);
        }
        if (session.Commit() != 0) state.SkipWithError("report not written");
        state.PauseTiming();
        bytes += static_cast<std::int64_t>(std::filesystem::file_size(path));
        state.ResumeTiming();
    }
    state.SetBytesProcessed(bytes);
    state.counters["report_MB"] = static_cast<double>(bytes) / static_cast<double>(state.iterations()) / 1e6;
}

} // namespace

BENCHMARK(BM_CsvReport)->Unit(benchmark::kMillisecond)->Iterations(10)->UseRealTime();
BENCHMARK(BM_SurveySave)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();
BENCHMARK(BM_SurveyOpen)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();
BENCHMARK_MAIN();
