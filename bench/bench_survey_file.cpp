// Survey file speed and memory on a large survey: 1,000 records x 100 points, each with a
// 640-sample A-scan (about 111 MB on disk). Save and open are compared, in the same run, with a
// plain write and a plain read of the same number of bytes.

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

constexpr int kRecords = 1000;
constexpr int kPoints = 100;

std::unique_ptr<Survey> bigSurvey()
{
    auto s = std::make_unique<Survey>();
    std::strcpy(s->info.title, "Benchmark survey");
    s->groups.reserve(kRecords);
    for (int r = 0; r < kRecords; ++r) {
        SurveyGroup g{};
        g.lSize = SURVEYGROUP_LSIZE;
        std::snprintf(g.name, sizeof g.name, "Record %d", r);
        g.recordType = 1;
        g.mpoints = std::make_shared<std::vector<SurveyMPoint>>();
        g.userFields = std::make_shared<std::vector<SurveyUserField>>();
        g.mpoints->reserve(kPoints);
        for (int p = 0; p < kPoints; ++p) {
            SurveyMPoint mp{};
            mp.lSize = SURVEYMPOINT_LSIZE;
            std::snprintf(mp.name, sizeof mp.name, "P%d", p);
            mp.valueType = 1;
            mp.axis1Index = p;
            Measurement &m = mp.measurement;
            m.velocity = 5920;
            m.resolution = 1;
            m.valid = 1;
            m.echoTime = 3000 + p;
            m.nSamples = 640;
            for (int i = 0; i < 640; ++i) m.samples[i] = static_cast<std::uint8_t>(i * 7 + p);
            g.mpoints->push_back(mp);
        }
        s->groups.push_back(std::move(g));
    }
    return s;
}

struct Fixture {
    QTemporaryDir dir;
    std::string surveyPath;
    std::string plainPath;
    std::unique_ptr<Survey> survey;
    std::vector<char> bytes;

    Fixture()
    {
        surveyPath = dir.path().toStdString() + "/big.dat";
        plainPath = dir.path().toStdString() + "/plain.bin";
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

double seconds(std::chrono::steady_clock::duration d) { return std::chrono::duration<double>(d).count(); }

double plainWrite(const std::vector<char> &bytes, const std::string &path)
{
    auto t0 = std::chrono::steady_clock::now();
    std::FILE *f = std::fopen(path.c_str(), "wb");
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
    return seconds(std::chrono::steady_clock::now() - t0);
}

// Reads into fresh memory, as opening a survey must: both pay for the pages they fill.
double plainRead(const std::string &path, std::size_t size)
{
    auto t0 = std::chrono::steady_clock::now();
    auto buf = std::make_unique_for_overwrite<char[]>(size);
    std::FILE *f = std::fopen(path.c_str(), "rb");
    std::size_t got = std::fread(buf.get(), 1, size, f);
    std::fclose(f);
    benchmark::DoNotOptimize(got);
    return seconds(std::chrono::steady_clock::now() - t0);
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
    double op = 0, plain = 0;
    for (auto _ : state) {
        auto t0 = std::chrono::steady_clock::now();
        if (SURVEYFILE_SaveToFile(f.survey.get(), f.surveyPath.c_str()) != 0) state.SkipWithError("save failed");
        op += seconds(std::chrono::steady_clock::now() - t0);
        state.PauseTiming();
        plain += plainWrite(f.bytes, f.plainPath);
        state.ResumeTiming();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * f.bytes.size()));
    state.counters["file_MB"] = static_cast<double>(f.bytes.size()) / 1e6;
    state.counters["x_plain_write"] = op / plain;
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
        plain += plainRead(f.plainPath, f.bytes.size());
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
