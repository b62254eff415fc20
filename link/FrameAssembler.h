#pragma once
// Turns the byte stream of a gauge link, split however the port delivers it, into complete,
// verified frames (TessaraV4) or records (TessaraV3). It owns no port and no thread: bytes go
// in, frames and errors come out in stream order, so the whole of it is tested with byte vectors.
//
// Bytes behind a frame are kept as the start of the next one, and every complete frame held is
// delivered in the same call. Bytes that cannot start a frame are skipped up to the next start
// byte (resync); the result never depends on how the stream was split.
//
// Errors, in the order they occur in the stream:
//  - a rejected candidate (TessaraV4: 0x02 0x55 0x55 with a length outside 9..8192, or a complete
//    frame whose CRC fails; TessaraV3: 0x01 not followed by a record end) is one error each;
//  - a run of bytes that are no candidate at all is one error for the whole run. Bytes skipped
//    while resyncing after a rejected candidate belong to that candidate's error.

#include "link/FrameFormat.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

enum class FrameError {
    BadHeader,  // bytes that do not start a frame or record
    BadLength,  // TessaraV4 length field outside 9..8192
    BadCrc,     // TessaraV4 frame whose CRC-16 does not check
    BadRecord,  // TessaraV3 0x01 without 0x17 at the end of a short or long record
};

const char *FRAMEASSEMBLER_ErrorText(FrameError error);

struct FrameAssemblerCounts {
    std::uint64_t frames = 0;          // frames or records delivered
    std::uint64_t errors = 0;          // errors reported
    std::uint64_t discardedBytes = 0;  // bytes skipped while resyncing
};

class FrameAssembler {
public:
    // Receives the results of feed(), in stream order. A frame's bytes are valid only during
    // the call. A sink must not call feed() or reset() of the same assembler.
    class Sink {
    public:
        virtual void frame(std::span<const std::uint8_t> frame) = 0;
        virtual void error(FrameError error) = 0;

    protected:
        ~Sink() = default;
    };

    static constexpr std::size_t kCapacity = TESSARAV4_MAX_FRAME_LENGTH;

    explicit FrameAssembler(LinkGeneration generation = LinkGeneration::TessaraV4)
        : m_generation(generation) {}

    LinkGeneration generation() const { return m_generation; }
    // Starts afresh for another link generation.
    void setGeneration(LinkGeneration generation);

    // Adds bytes from the link; reports every frame and error they complete.
    void feed(std::span<const std::uint8_t> bytes, Sink &sink);
    // Drops the bytes of an unfinished frame (after a failed read, the stream has a gap).
    void reset();

    // Bytes of an unfinished frame held for the next feed().
    std::size_t held() const { return m_fill; }
    const FrameAssemblerCounts &counts() const { return m_counts; }

private:
    std::size_t parse(const std::uint8_t *data, std::size_t size, Sink &sink);
    std::size_t parseV4(const std::uint8_t *data, std::size_t size, Sink &sink);
    std::size_t parseV3(const std::uint8_t *data, std::size_t size, Sink &sink);
    // Skips from a byte that starts no frame to the next start byte; one error per run.
    std::size_t skipGarbage(const std::uint8_t *data, std::size_t size, Sink &sink);
    // Rejects the candidate at data[0]: one error, then skip to the next start byte.
    std::size_t rejectCandidate(const std::uint8_t *data, std::size_t size, FrameError error,
                                Sink &sink);
    std::size_t skipToNextStart(const std::uint8_t *data, std::size_t size);

    LinkGeneration m_generation;
    bool m_resyncing = false;
    std::size_t m_fill = 0;
    FrameAssemblerCounts m_counts;
    std::array<std::uint8_t, kCapacity> m_buffer{};
};
