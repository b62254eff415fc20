// Frame assembly and CRC-16 over a long recorded link stream: many frames of varied sizes, as a
// busy gauge sends them (status messages, A-scans, file blocks), read in port-sized pieces.

#include "link/Crc16.h"
#include "link/FrameAssembler.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <vector>

namespace {

// Builds about 64 MiB of frames, each a 7-byte header (0x02, 0x55, 0x55, a random 16-bit id, then
// the frame's whole length n, low byte first), the payload and a CRC-16 over the first n-2 bytes;
// e.g. a 10-byte payload gives n = 19 and a CRC over 17 bytes.
std::vector<std::uint8_t> recordedStream()
{
    std::vector<std::uint8_t> s;
    s.reserve(64u << 20);
    // A fixed seed yields the same stream on every run, so figures from different runs compare.
    std::mt19937 rng(2024);
    // Mostly short and mid-sized frames, some up to the largest.
    std::discrete_distribution<int> kind({50, 35, 15});
    // Stopping 8192 bytes short means the last frame, at most 8192 bytes, still fits the reserved
    // 64 MiB without a reallocation.
    while (s.size() < (64u << 20) - 8192) {
        std::size_t payload = 0;
        switch (kind(rng)) {
        case 0: payload = rng() % 64; break;
        case 1: payload = 640 + rng() % 1500; break;
        // At most 8183 payload bytes, so n stays within 8192 and fits the 16-bit length field.
        default: payload = rng() % (8192 - 9 + 1); break;
        }
        const std::size_t start = s.size();
        const std::size_t n = payload + 9;
        const auto id = static_cast<std::uint16_t>(rng());
        s.insert(s.end(), {0x02, 0x55, 0x55, static_cast<std::uint8_t>(id),
                           static_cast<std::uint8_t>(id >> 8), static_cast<std::uint8_t>(n),
                           static_cast<std::uint8_t>(n >> 8)});
        for (std::size_t i = 0; i < payload; ++i) s.push_back(static_cast<std::uint8_t>(rng()));
        const std::uint16_t crc =
            CRC16_ComputeChecksum(s.data() + start, static_cast<std::uint16_t>(n - 2));
        s.push_back(static_cast<std::uint8_t>(crc));
        s.push_back(static_cast<std::uint8_t>(crc >> 8));
    }
    return s;
}

const std::vector<std::uint8_t> &stream()
{
    // Built once, on first use, outside any timed loop, and shared by both benchmarks.
    static const std::vector<std::uint8_t> s = recordedStream();
    return s;
}

class CountingSink final : public FrameAssembler::Sink {
public:
    std::uint64_t frames = 0, errors = 0;
    void frame(std::span<const std::uint8_t> f) override
    {
        ++frames;
        benchmark::DoNotOptimize(f.data());
    }
    void error(FrameError) override { ++errors; }
};

// Argument: the size of each read from the port.
void BM_FrameAssembly(benchmark::State &state)
{
    const auto &s = stream();
    const auto chunk = static_cast<std::size_t>(state.range(0));
    std::uint64_t frames = 0;
    for (auto _ : state) {
        // A fresh assembler each pass, so no partial frame carries over from the previous pass.
        FrameAssembler a;
        CountingSink sink;
        // The last piece is what is left, e.g. 100 bytes when chunk is 4096.
        for (std::size_t pos = 0; pos < s.size(); pos += chunk)
            a.feed(std::span(s).subspan(pos, std::min(chunk, s.size() - pos)), sink);
        if (sink.errors != 0) state.SkipWithError("the recorded stream has bad frames");
        frames = sink.frames;
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * s.size()));
    state.counters["frames"] = static_cast<double>(frames);
}
BENCHMARK(BM_FrameAssembly)->Arg(64)->Arg(4096)->Arg(8192)->Unit(benchmark::kMillisecond);

void BM_Crc16(benchmark::State &state)
{
    const auto &s = stream();
    for (auto _ : state) {
        // Chained over pieces of 8192 bytes because the length argument is 16-bit.
        std::uint16_t crc = 0xFFFF;
        for (std::size_t pos = 0; pos < s.size(); pos += 8192) {
            const auto n = static_cast<std::uint16_t>(std::min<std::size_t>(8192, s.size() - pos));
            crc = CRC16_UpdateChecksum(s.data() + pos, n, crc);
        }
        benchmark::DoNotOptimize(crc);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * s.size()));
}
BENCHMARK(BM_Crc16)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
