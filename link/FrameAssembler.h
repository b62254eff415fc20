#pragma once
// Turns the byte stream of a gauge link, split however the port delivers it, into complete,
// verified frames (TessaraV4) or records (TessaraV3). It owns no port and no thread: bytes go
// in, frames and errors come out in stream order, so the whole of it is tested with byte vectors.
//
// Bytes behind a frame are kept as the start of the next one, and every complete frame held is
// delivered in the same call. Bytes that cannot start a frame are skipped up to the next start
// byte (resync); the result does not depend on how the stream was split, but for frames that lie
// inside an unfinished frame (below): cut before that frame is complete, they go ahead of it.
//
// Errors, in the order they occur in the stream:
//  - a rejected candidate (TessaraV4: 0x02 0x55 0x55 with a length outside 9..8192, or a complete
//    frame whose CRC fails; TessaraV3: 0x01 not followed by a record end) is one error each;
//  - a run of bytes that are no candidate at all is one error for the whole run. Bytes skipped
//    while resyncing after a rejected candidate belong to that candidate's error.
//
// An unfinished frame is never given up for taking long: converters and multiplexers on subsea
// lines deliver a frame in bursts with pauses, and a 2048-byte block lasts 8.5 s at 2400 baud.
// It is given up only when
//  - its claimed length has arrived and the CRC fails (then it was never a whole frame), or
//  - the line has been quiet for kQuietSeconds (expire()): nothing more of it is coming, or
//  - a complete frame with a good CRC lies inside its claimed span: a damaged length field made a
//    short frame claim the good frames behind it. The frames inside go ahead at once, so a
//    damaged length holds the stream up no longer than the next frame takes to arrive. The
//    candidate itself is reported (Bad CRC: its bytes do not check as it stands) and set aside,
//    not thrown away: it goes on gathering the bytes of its span and is delivered if they
//    complete it with a good CRC after all (a frame whose payload happens to hold a whole frame),
//    or dropped when they fail it or the line falls quiet.
// So a whole frame is lost only to a quiet spell longer than kQuietSeconds in its middle, or to
// more than kMaxSetAside frames set aside at once.
//
// Whether the line is busy with a frame (frameArrivingSince) is asked far more strictly: bytes
// that never make a frame must not keep a dead link looking alive.

#include "link/FrameFormat.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <span>
#include <vector>

enum class FrameError {
    BadHeader,  // bytes that do not start a frame or record
    BadLength,  // TessaraV4 length field outside 9..8192
    BadCrc,     // TessaraV4 frame whose CRC-16 does not check
    BadRecord,  // TessaraV3 0x01 without 0x17 at the end of a short or long record
    Timeout,    // a frame or record still unfinished when the line fell quiet
};

const char *FRAMEASSEMBLER_ErrorText(FrameError error);

struct FrameAssemblerCounts {
    std::uint64_t frames = 0;          // frames or records delivered
    std::uint64_t errors = 0;          // errors reported
    std::uint64_t discardedBytes = 0;  // bytes skipped while resyncing
    std::uint64_t setAside = 0;        // unfinished frames overtaken by a frame inside their span
    std::uint64_t setAsideDelivered = 0;  // ... that completed with a good CRC after all
    std::uint64_t setAsideDropped = 0;    // ... given up while more were waiting (kMaxSetAside)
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

    // Adds bytes from the link, arrived at `now` (seconds, any steady clock); reports every frame
    // and error they complete.
    void feed(std::span<const std::uint8_t> bytes, Sink &sink, double now = 0.0);
    // When the line has been quiet for kQuietSeconds at `now`: an unfinished frame held is
    // reported as an error (Timeout) and the bytes behind its start byte are scanned again,
    // reporting what they hold; frames set aside are dropped. Returns true when a frame was
    // rejected.
    bool expire(double now, Sink &sink);
    // When the line will count as quiet for what is held: kQuietSeconds after the last bytes
    // arrived. Infinite when nothing is held.
    double deadline() const;
    // When the last bytes arrived of a frame plausibly still arriving at `now`: its whole header
    // is in (start bytes, a length in range), its bytes keep coming (the last within
    // kQuietSeconds), and its claimed length at kSlowestBytesPerSecond, plus kQuietSeconds, has
    // not run out since its header came. Minus infinity otherwise: start bytes alone, a
    // version-3 record, or bytes that keep coming long after such a frame would be whole, are
    // no sign of a gauge talking.
    double frameArrivingSince(double now) const;
    // Drops the bytes of an unfinished frame and the frames set aside (after a failed read, the
    // stream has a gap).
    void reset();

    // Longer than any pause a converter makes in the middle of a frame (a second has been seen),
    // and well inside the 5 s after which the link counts as silent.
    static constexpr double kQuietSeconds = 2.0;
    // The slowest line the program offers: 2400 baud, 10 bits a byte. A 2048-byte block takes
    // 8.5 s at that rate.
    static constexpr double kSlowestBytesPerSecond = 240.0;
    // Unfinished frames set aside at once; one more drops the oldest. Each starts inside the
    // span of the one before, so more than a few means a stream of damaged frames.
    static constexpr std::size_t kMaxSetAside = 8;

    // Bytes of an unfinished frame held for the next feed().
    std::size_t held() const { return m_fill; }
    const FrameAssemblerCounts &counts() const { return m_counts; }

private:
    // An unfinished frame overtaken by a good frame inside its span, still gathering its bytes.
    struct SetAside {
        std::vector<std::uint8_t> bytes;
        std::size_t length = 0;  // claimed
        std::uint64_t order = 0;  // set aside before those with a higher one
    };

    std::size_t parse(const std::uint8_t *data, std::size_t size, Sink &sink);
    std::size_t parseV4(const std::uint8_t *data, std::size_t size, Sink &sink);
    std::size_t parseV3(const std::uint8_t *data, std::size_t size, Sink &sink);
    // Skips from a byte that starts no frame to the next start byte; one error per run.
    std::size_t skipGarbage(const std::uint8_t *data, std::size_t size, Sink &sink);
    // Rejects the candidate at data[0]: one error, then skip to the next start byte.
    std::size_t rejectCandidate(const std::uint8_t *data, std::size_t size, FrameError error,
                                Sink &sink);
    std::size_t skipToNextStart(const std::uint8_t *data, std::size_t size);
    // Whether a complete frame with a good CRC starts inside the unfinished candidate at data[0]
    // (avail bytes of it held). What earlier looks at the same candidate saw is not looked at
    // again: a frame arriving in small pieces costs one pass over its bytes.
    bool holdsWholeFrame(const std::uint8_t *data, std::size_t avail);
    // The candidate at the start of what is parsed is another one.
    void forgetInner();
    void setAside(const std::uint8_t *data, std::size_t avail, std::size_t length);
    // Adds the bytes to the frames set aside; delivers those they complete with a good CRC.
    void feedSetAside(std::span<const std::uint8_t> bytes, Sink &sink);
    // Parses the held bytes from `from` on and keeps what is left unfinished.
    void parseHeld(std::size_t from, Sink &sink);
    // Notes when the frame held got its whole header.
    void noteHeader(double now);

    LinkGeneration m_generation;
    bool m_resyncing = false;
    std::size_t m_fill = 0;
    // Of the candidate at the start of the buffer (or at the end of the bytes being parsed): where
    // the look for frames inside it goes on, and the frames inside it not complete yet.
    struct InnerFrame {
        std::size_t start, length;
    };
    std::size_t m_innerScanFrom = 1;
    std::vector<InnerFrame> m_innerPending;
    double m_lastBytesAt = 0.0;
    // When the whole header of the frame held (at the start of the buffer) was first seen; NaN
    // while none is held.
    double m_headerAt = std::numeric_limits<double>::quiet_NaN();
    FrameAssemblerCounts m_counts;
    std::vector<SetAside> m_setAside;
    std::uint64_t m_setAsideOrder = 0;
    std::array<std::uint8_t, kCapacity> m_buffer{};
};
