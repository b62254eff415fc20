#pragma once
// The survey the survey-file, open and CSV benchmarks share: 1,000 records x 100 points, each
// with a 640-sample A-scan (about 112 MB on disk), and the plain file operations they are
// compared with in the same run.

#include "data/Surveys.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

namespace benchsurvey {

constexpr int kRecords = 1000;
constexpr int kPoints = 100;

inline std::unique_ptr<Survey> bigSurvey()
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

inline double seconds(std::chrono::steady_clock::duration d) { return std::chrono::duration<double>(d).count(); }

// Reads into fresh memory, as opening a survey must: both pay for the pages they fill.
inline double plainRead(const std::string &path, std::size_t size)
{
    auto t0 = std::chrono::steady_clock::now();
    auto buf = std::make_unique_for_overwrite<char[]>(size);
    std::size_t got = 0;
    if (std::FILE *f = std::fopen(path.c_str(), "rb")) {
        got = std::fread(buf.get(), 1, size, f);
        std::fclose(f);
    }
    benchmark::DoNotOptimize(got);
    return seconds(std::chrono::steady_clock::now() - t0);
}

inline double plainWrite(const std::vector<char> &bytes, const std::string &path)
{
    auto t0 = std::chrono::steady_clock::now();
    if (std::FILE *f = std::fopen(path.c_str(), "wb")) {
        std::fwrite(bytes.data(), 1, bytes.size(), f);
        std::fclose(f);
    }
    return seconds(std::chrono::steady_clock::now() - t0);
}

// The least any safe save can do with these bytes: write them to a file beside the target, make
// them durable and rename the file into place.
inline double durableWrite(const void *data, std::size_t size, const std::string &path)
{
    auto t0 = std::chrono::steady_clock::now();
    const std::string temp = path + ".tmp";
    const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd >= 0) {
        const char *p = static_cast<const char *>(data);
        std::size_t left = size;
        while (left > 0) {
            const ssize_t n = ::write(fd, p, left);
            if (n <= 0) break;
            p += n;
            left -= static_cast<std::size_t>(n);
        }
        ::fsync(fd);
        ::close(fd);
        ::rename(temp.c_str(), path.c_str());
    }
    return seconds(std::chrono::steady_clock::now() - t0);
}

} // namespace benchsurvey
