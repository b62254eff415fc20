#pragma once
// Little-endian read cursor over one received frame, used by every message decoder.
// The cursor never owns the frame and never reads outside it: a read that does not fit yields
// zeros for the missing value, leaves the cursor at the end and marks it overrun, so a decoder
// can read a whole message and reject it once with SERBUFIF_HasOverrun().

#include <cstdint>
#include <memory>

struct SerBufIF {
    const std::uint8_t *pucStart = nullptr;
    const std::uint8_t *pucPos = nullptr;
    std::int32_t lLength = 0;
    bool bOverrun = false;
};

// A cursor at the frame's first byte; nullptr when memory runs out. A null frame or a negative
// length gives an empty frame.
SerBufIF *SERBUFIF_Create(const std::uint8_t *frame, std::int32_t length);
void SERBUFIF_Destroy(SerBufIF *cursor);

struct SerBufIFDeleter {
    void operator()(SerBufIF *cursor) const { SERBUFIF_Destroy(cursor); }
};
// Owns a cursor, for decoders with more than one way out.
using SerBufIFPtr = std::unique_ptr<SerBufIF, SerBufIFDeleter>;

// Skips n bytes (at most to the end of the frame).
void SERBUFIF_MoveForward(SerBufIF *cursor, std::uint16_t n);
// The current read position (the end of the frame once everything is read).
const std::uint8_t *SERBUFIF_GetBuff(SerBufIF *cursor);
std::int8_t SERBUFIF_GetINT8(SerBufIF *cursor);
std::int16_t SERBUFIF_GetINT16(SerBufIF *cursor);
std::int32_t SERBUFIF_GetINT32(SerBufIF *cursor);
// Copies n bytes to dst; what the frame lacks is zero-filled.
void SERBUFIF_GetBYTEARRAY(SerBufIF *cursor, std::uint8_t *dst, std::int32_t n);
// Copies the text at the cursor up to and including its zero, taking at most `max` bytes from
// the frame, and advances over the bytes taken. dst (at least `max` bytes) is always
// zero-terminated: a text without a zero within `max` bytes (or before the end of the frame) is
// cut to fit. Returns the number of characters before the terminator.
std::int32_t SERBUFIF_GetVariableLengthNTString(SerBufIF *cursor, char *dst, std::int32_t max);

// Bytes between the cursor and the end of the frame.
std::int32_t SERBUFIF_GetBytesLeft(const SerBufIF *cursor);
// Nonzero once a read or skip wanted more bytes than the frame holds.
int SERBUFIF_HasOverrun(const SerBufIF *cursor);
