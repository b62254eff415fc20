// Frame assembly and the read cursor under arbitrary input.
// Input: byte 0 picks the link generation (bit 0) and, with byte 1, how the stream is split;
// the rest is the byte stream from the port. Checks, besides the sanitizers:
//  - every frame delivered is a well-formed, verified frame (or record) of the generation;
//  - the outcome does not depend on how the stream is split, but for frames that lie inside an
//    unfinished frame: in pieces they may go ahead of it (it is set aside), so every frame of the
//    stream fed whole still comes out, in the same order, among the others;
//  - the read cursor, driven by the bytes themselves, never leaves its frame and every string
//    it returns is terminated within the space given;
//  - a frame built around any payload comes out of the assembler unchanged;
//  - an unfinished frame left at the end of the stream is dropped once the line is quiet, and the
//    bytes behind it are scanned again until nothing is held;
//  - the line counts as busy with a frame only while a whole frame header is held.

#include "link/Crc16.h"
#include "link/FrameAssembler.h"
#include "link/SerBufIF.h"
#include "link/TxBuffer.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <span>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;

[[noreturn]] void fail(const char *what)
{
    std::fprintf(stderr, "fuzz_frame_assembler: %s\n", what);
    std::abort();
}

// What came out of an assembler, in stream order: every frame's bytes one after another, and per
// result its length (frames) or the error's negative code. Kept between inputs, so an input
// costs no allocation here (the assembly runs thousands of times a second).
struct Outcomes {
    Bytes bytes;
    std::vector<long> results;
    void clear()
    {
        bytes.clear();
        results.clear();
    }
    bool operator==(const Outcomes &) const = default;
};

class Collector final : public FrameAssembler::Sink {
public:
    Collector(LinkGeneration g, Outcomes &out) : m_generation(g), m_out(out) { m_out.clear(); }
    void frame(std::span<const std::uint8_t> f) override
    {
        checkFrame(f);
        m_out.bytes.insert(m_out.bytes.end(), f.begin(), f.end());
        m_out.results.push_back(static_cast<long>(f.size()));
    }
    void error(FrameError e) override { m_out.results.push_back(-1 - static_cast<long>(e)); }

private:
    void checkFrame(std::span<const std::uint8_t> f) const
    {
        if (m_generation == LinkGeneration::TessaraV4) {
            if (f.size() < 9 || f.size() > 8192) fail("frame length out of range");
            if (f[0] != 0x02 || f[1] != 0x55 || f[2] != 0x55) fail("frame without its start");
            if ((f[5] | f[6] << 8) != static_cast<int>(f.size())) fail("length field mismatch");
            if (CRC16_ComputeChecksum(f.data(), static_cast<std::uint16_t>(f.size())) != 0)
                fail("frame with a failing CRC");
        } else {
            if (f.size() != 3 && f.size() != 7) fail("record of a wrong size");
            if (f[0] != 0x01 || f.back() != 0x17) fail("record without its ends");
        }
    }
    LinkGeneration m_generation;
    Outcomes &m_out;
};

// One assembler for all inputs (it holds an 8 KiB buffer); every use starts it afresh.
FrameAssembler &assembler(LinkGeneration g)
{
    static FrameAssembler a;
    a.setGeneration(g);
    return a;
}

// Feeds the stream whole (seed 0) or in pieces of pseudo-random sizes. Returns the assembler's
// counts for this stream.
FrameAssemblerCounts assemble(LinkGeneration g, std::span<const std::uint8_t> stream,
                              std::uint32_t splitSeed, Outcomes &out)
{
    FrameAssembler &a = assembler(g);
    const FrameAssemblerCounts before = a.counts();
    Collector c(g, out);
    std::size_t pos = 0;
    std::uint32_t rng = splitSeed;
    int pieces = 0;
    while (pos < stream.size()) {
        std::size_t n = stream.size() - pos;
        if (splitSeed != 0) {
            rng = rng * 1103515245u + 12345u;
            const std::size_t limits[] = {1, 7, 64, 9000};
            n = std::min<std::size_t>(n, 1 + (rng >> 8) % limits[(rng >> 4) & 3]);
        }
        // Pieces 0.1 s apart: a line a dead device keeps busy must not pass for a gauge talking.
        const double now = 0.1 * static_cast<double>(++pieces);
        a.feed(stream.subspan(pos, n), c, now);
        pos += n;
        if (a.held() >= FrameAssembler::kCapacity) fail("held bytes reached the capacity");
        const double since = a.frameArrivingSince(now);
        if (since > now) fail("a frame arriving after the last bytes");
        if (since >= 0.0 && (g != LinkGeneration::TessaraV4 || a.held() < 7))
            fail("the line counted busy without a whole frame header held");
    }
    FrameAssemblerCounts counts = a.counts();
    counts.setAside -= before.setAside;
    counts.setAsideDropped -= before.setAsideDropped;
    return counts;
}

// The frames of `whole`, one after another, among those of `split`.
bool framesKeptInOrder(const Outcomes &whole, const Outcomes &split)
{
    std::size_t wi = 0, wat = 0, sat = 0;
    auto nextFrame = [](const Outcomes &o, std::size_t &i) {
        while (i < o.results.size() && o.results[i] <= 0) ++i;
        return i < o.results.size();
    };
    std::size_t si = 0;
    while (nextFrame(whole, wi)) {
        const auto n = static_cast<std::size_t>(whole.results[wi]);
        bool found = false;
        while (nextFrame(split, si)) {
            const auto m = static_cast<std::size_t>(split.results[si]);
            const bool same = m == n && std::memcmp(&split.bytes[sat], &whole.bytes[wat], n) == 0;
            sat += m;
            ++si;
            if (same) {
                found = true;
                break;
            }
        }
        if (!found) return false;
        wat += n;
        ++wi;
    }
    return true;
}

// Whatever is held unfinished at the end of the stream is dropped at its deadline, and the bytes
// behind its start are scanned again: this ends with nothing held, after at most one expiry per
// byte held.
void expireAll(LinkGeneration g, std::span<const std::uint8_t> stream, std::uint32_t splitSeed)
{
    FrameAssembler &a = assembler(g);
    static Outcomes out;
    Collector c(g, out);
    // A quiet spell just short of the limit keeps everything.
    const std::size_t cut = stream.empty() ? 0 : splitSeed % stream.size();
    a.feed(stream.first(cut), c, 0.0);
    const std::size_t held = a.held();
    if (a.expire(FrameAssembler::kQuietSeconds * 0.99, c) || a.held() != held)
        fail("unfinished frame dropped before the line fell quiet");
    a.feed(stream.subspan(cut), c, 1.0);
    double now = 1.0;
    for (std::size_t left = a.held() + 1; a.held() > 0; --left) {
        if (left == 0) fail("unfinished frame never dropped");
        now += FrameAssembler::kQuietSeconds;
        if (!a.expire(now, c)) fail("unfinished frame kept on a quiet line");
    }
}

// Destinations for the cursor's copies, placed at the very end of a heap block: a write past the
// space given runs into the block's redzone.
template <typename T> T *endOfBlock(std::size_t n)
{
    static const std::unique_ptr<T[]> block = std::make_unique<T[]>(256);
    return block.get() + 256 - n;
}

// Walks a cursor over `frame` (copied to a block of its exact size), with the operations chosen
// by `script`.
void walkCursor(std::span<const std::uint8_t> frame, std::span<const std::uint8_t> script)
{
    auto block = std::make_unique_for_overwrite<std::uint8_t[]>(frame.empty() ? 1 : frame.size());
    if (!frame.empty()) std::memcpy(block.get(), frame.data(), frame.size());
    const auto length = static_cast<std::int32_t>(frame.size());
    SerBufIFPtr c(SERBUFIF_Create(block.get(), length));
    if (!c) return;
    for (std::size_t i = 0; i + 1 < script.size() && i < 64; i += 2) {
        const std::uint8_t op = script[i], arg = script[i + 1];
        switch (op % 7) {
        case 0: SERBUFIF_GetINT8(c.get()); break;
        case 1: SERBUFIF_GetINT16(c.get()); break;
        case 2: SERBUFIF_GetINT32(c.get()); break;
        case 3: SERBUFIF_MoveForward(c.get(), static_cast<std::uint16_t>(arg * 37)); break;
        case 4: {
            const std::int32_t n = arg;
            SERBUFIF_GetBYTEARRAY(c.get(), endOfBlock<std::uint8_t>(n ? n : 1), n);
            break;
        }
        case 5: {
            const std::int32_t max = 1 + arg % 40;
            // Exactly max bytes, none of them zero: an overwrite or a missing terminator trips
            // AddressSanitizer or the check below.
            char *dst = endOfBlock<char>(max);
            std::memset(dst, 'Z', max);
            const std::int32_t n = SERBUFIF_GetVariableLengthNTString(c.get(), dst, max);
            if (n < 0 || n >= max || dst[n] != 0 || std::strlen(dst) != std::size_t(n))
                fail("string not terminated within max");
            break;
        }
        default:
            if (SERBUFIF_GetBytesLeft(c.get()) > 0) {
                volatile std::uint8_t b = *SERBUFIF_GetBuff(c.get());
                (void)b;
            }
            break;
        }
        const std::uint8_t *p = SERBUFIF_GetBuff(c.get());
        if (p < block.get() || p > block.get() + length) fail("cursor outside its frame");
        if (p + SERBUFIF_GetBytesLeft(c.get()) != block.get() + length) fail("bytes left wrong");
    }
}

void buildAndReassemble(std::span<const std::uint8_t> payload)
{
    if (payload.size() > 8192 - 9) payload = payload.first(8192 - 9);
    const auto capacity = static_cast<std::uint16_t>(payload.size() + 9);
    TXBUFFER_CreateNewBuffer(std::make_unique_for_overwrite<std::uint8_t[]>(capacity), capacity);
    TXBUFFER_Add_UINT8(0x02);
    TXBUFFER_Add_UINT16(0x5555);
    TXBUFFER_Add_UINT16(0x8201);
    TXBUFFER_Add_UINT16(0);
    TXBUFFER_AddByteArray(payload.data(), static_cast<std::uint16_t>(payload.size()));
    const std::uint16_t count = TXBUFFER_GetBytesInBuffer();
    TXBUFFER_AddAt_UINT16(5, static_cast<std::uint16_t>(count + 2));
    TXBUFFER_Add_UINT16(TXBUFFER_ReComputeCRC16(count));
    if (TXBUFFER_GetBytesInBuffer() != capacity) fail("builder lost bytes");
    const std::unique_ptr<std::uint8_t[]> frame = TXBUFFER_ReleaseBuffer();
    static Outcomes out;
    assemble(LinkGeneration::TessaraV4, {frame.get(), capacity}, 0, out);
    if (out.results.size() != 1 || out.results[0] != capacity ||
        std::memcmp(out.bytes.data(), frame.get(), capacity) != 0)
        fail("built frame did not come back");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    if (size < 2) return 0;
    const LinkGeneration g = (data[0] & 1) ? LinkGeneration::TessaraV3 : LinkGeneration::TessaraV4;
    const std::uint32_t seed = 1u + (static_cast<std::uint32_t>(data[0]) << 8 | data[1]);
    const std::span<const std::uint8_t> stream(data + 2, size - 2);

    static Outcomes whole, split;
    const FrameAssemblerCounts wholeCounts = assemble(g, stream, 0, whole);
    const FrameAssemblerCounts splitCounts = assemble(g, stream, seed, split);
    if (split != whole) {
        if (wholeCounts.setAside == 0 && splitCounts.setAside == 0) fail("outcome depends on the split");
        if (splitCounts.setAsideDropped == 0 && !framesKeptInOrder(whole, split))
            fail("a frame of the whole stream lost in pieces");
    }
    // The cursor on the first few frames: the rest add nothing it has not seen.
    std::size_t at = 0;
    int walked = 0;
    for (long r : whole.results) {
        if (r <= 0) continue;
        if (walked++ < 4) walkCursor({whole.bytes.data() + at, static_cast<std::size_t>(r)}, stream);
        at += static_cast<std::size_t>(r);
    }
    walkCursor(stream, stream.subspan(stream.size() / 2));
    buildAndReassemble(stream);
    expireAll(g, stream, seed);
    return 0;
}
