// Survey file speed and memory on a large survey: 1,000 records x 100 points, each with a
// 640-sample A-scan (about 112 MB on disk), and the CSV report of it. Save is compared, in the same run, with a plain write
// and with a durable write (write, fsync, rename) of the same bytes; reading a survey file with
// a plain read of it.

#include "bench/BenchSurvey.h"
#include "data/SurveyFile.h"
#include "data/Surveys.h"
#include "reports/ReportCSV.h"

#include <benchmark/benchmark.h>

#include <QDir>
#include <QTemporaryDir>

#include <chrono>
#include <filesystem>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <fcntl.h>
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

// The rows of a CSV file as cells, read as Python's csv.reader reads them: lines end in CR, a
// quoted value may hold commas, doubled quotes and line ends.
std::vector<std::vector<std::string>> csvRows(const std::string &text)
{
    std::vector<std::vector<std::string>> rows(1);
    std::string cell;
    bool quoted = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (quoted) {
            if (c == '"' && i + 1 < text.size() && text[i + 1] == '"') {
                cell.push_back('"');
                ++i;
            } else if (c == '"') {
                quoted = false;
            } else {
                cell.push_back(c);
            }
        } else if (c == '"') {
            quoted = true;
        } else if (c == ',') {
            rows.back().push_back(std::move(cell));
            cell.clear();
        } else if (c == '\r') {
            rows.back().push_back(std::move(cell));
            cell.clear();
            rows.emplace_back();
        } else {
            cell.push_back(c);
        }
    }
    rows.pop_back();  // the text ends with a line end
    return rows;
}

// The plain baseline: what Python's csv.writer(f, lineterminator='\r').writerows(rows) does,
// in straightforward C++. The rows are already in memory as cells; each row is joined into a
// line (a cell holding a comma, a quote, a CR or a LF quoted, its quotes doubled) and the line
// written to a buffered stream. Nothing is formatted. With `durable` the file is then made
// durable as the survey file is: written beside the target, flushed to disk and renamed over it.
double plainCsvWrite(const std::vector<std::vector<std::string>> &rows, const std::string &path,
                     bool durable = false)
{
    const auto t0 = std::chrono::steady_clock::now();
    const std::string written = durable ? path + ".tmp" : path;
    std::ofstream out(written, std::ios::binary | std::ios::trunc);
    std::string line;
    for (const auto &row : rows) {
        line.clear();
        for (std::size_t j = 0; j < row.size(); ++j) {
            if (j) line.push_back(',');
            const std::string &cell = row[j];
            if (cell.find_first_of(",\"\r\n") == std::string::npos) {
                line += cell;
                continue;
            }
            line.push_back('"');
            for (char c : cell) {
                if (c == '"') line.push_back('"');
                line.push_back(c);
            }
            line.push_back('"');
        }
        line.push_back('\r');
        out.write(line.data(), static_cast<std::streamsize>(line.size()));
    }
    out.close();
    if (durable) {
        const int fd = ::open(written.c_str(), O_WRONLY | O_CLOEXEC);
        if (fd >= 0) {
            ::fsync(fd);
            ::close(fd);
        }
        std::rename(written.c_str(), path.c_str());
    }
    return seconds(std::chrono::steady_clock::now() - t0);
}

std::string readText(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// The one-file CSV report of the whole survey, list layout, through the report's own writer: the
// file is written beside the target, checked and renamed over it, as every report is (reports
// are not waited for on their way to the disk). Compared in the same run with the plain baseline
// writing the same rows: x_faster_than_plain is the baseline's time over the report's;
// x_faster_than_durable_plain the same with the baseline's file flushed to disk before its
// rename, as the survey file is. Set TESSARA_BENCH_CSV_COPY to a path to keep a copy of the
// report (to time other writers of the same rows by hand).
void BM_CsvReport(benchmark::State &state)
{
    Fixture &f = fixture();
    const std::string path = f.dir.path().toStdString() + "/report.csv";
    const std::string plainPath = f.dir.path().toStdString() + "/plain.csv";
    if (REPORTCSV_WriteReport(path, *f.survey, false) != 0) state.SkipWithError("report failed");
    const std::string report = readText(path);
    const auto rows = csvRows(report);
    plainCsvWrite(rows, plainPath);
    if (readText(plainPath) != report) state.SkipWithError("the baseline's rows differ from the report's");
    if (const char *copy = std::getenv("TESSARA_BENCH_CSV_COPY")) std::ofstream(copy, std::ios::binary) << report;
    const std::string durablePath = f.dir.path().toStdString() + "/durable.csv";
    double op = 0, plain = 0, durable = 0;
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        if (REPORTCSV_WriteReport(path, *f.survey, false) != 0) state.SkipWithError("report failed");
        const double t = seconds(std::chrono::steady_clock::now() - t0);
        op += t;
        state.SetIterationTime(t);
        plain += plainCsvWrite(rows, plainPath);
        std::remove(plainPath.c_str());
        durable += plainCsvWrite(rows, durablePath, true);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * report.size()));
    state.counters["report_MB"] = static_cast<double>(report.size()) / 1e6;
    state.counters["x_faster_than_plain"] = plain / op;
    state.counters["x_faster_than_durable_plain"] = durable / op;
}

} // namespace

BENCHMARK(BM_CsvReport)->Unit(benchmark::kMillisecond)->Iterations(10)->UseManualTime();
BENCHMARK(BM_SurveySave)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();
BENCHMARK(BM_SurveyOpen)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();

BENCHMARK_MAIN();
