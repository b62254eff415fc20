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
//
// A damaged length field can make a short frame claim thousands of bytes; waiting for them would
// stall the link for seconds. So an unfinished frame has a deadline (deadline()): once expire()
// is called past it, the frame is rejected and the bytes behind its start byte are scanned again,
// which delivers the good frames that had been swallowed as its payload.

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
    Timeout,    // a frame or record still unfinished at its deadline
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

    // The line's speed, which sets the deadline of an unfinished frame; 0 (the default) or
    // less: no deadline.
    void setBaudRate(int baudRate);

    // Adds bytes from the link, arrived at `now` (seconds, any steady clock); reports every frame
    // and error they complete.
    void feed(std::span<const std::uint8_t> bytes, Sink &sink, double now = 0.0);
    // When an unfinished frame is held and `now` is past its deadline: reports it as an error
    // (Timeout), then scans the bytes behind its start byte again, reporting what they hold.
    // Returns true when a frame was rejected.
    bool expire(double now, Sink &sink);
    // When the unfinished frame held must be complete: the time its first byte was held plus
    // kDeadlineFrameTimes times the line time of its claimed length (of the header, the longest
    // record, while that is not known yet) plus kDeadlineSlackSeconds, at most
    // kDeadlineMaxSeconds after it was first held. Infinite when nothing is held or no baud rate
    // is set.
    double deadline() const;
    // Drops the bytes of an unfinished frame (after a failed read, the stream has a gap).
    void reset();

    // A gauge writes a frame in one go, so it lasts one frame time on the line; twice that
    // allows for gaps in the gauge's output. The slack covers the latency of USB adapters and of
    // the serial thread (it checks every 0.1 s).
    static constexpr double kDeadlineFrameTimes = 2.0;
    static constexpr double kDeadlineSlackSeconds = 0.25;
    // Never longer than this, whatever the speed: the link counts as silent after 5 s without a
    // good frame. Only frames that last nearly that long on the line (900 bytes at 2400 baud) are
    // too long for it; the framed gauges run at 115200 baud and faster.
    static constexpr double kDeadlineMaxSeconds = 4.0;
    // 8 data bits, 1 start and 1 stop bit on the line.
    static constexpr double kBitsPerByte = 10.0;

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
    // Parses the held bytes from `from` on and keeps what is left unfinished.
    void parseHeld(std::size_t from, Sink &sink, double now);

    LinkGeneration m_generation;
    bool m_resyncing = false;
    std::size_t m_fill = 0;
    double m_heldSince = 0.0;   // when the frame at the start of the buffer was first held
    double m_byteSeconds = 0.0; // line time of one byte; 0 without a baud rate
    FrameAssemblerCounts m_counts;
    std::array<std::uint8_t, kCapacity> m_buffer{};
};
