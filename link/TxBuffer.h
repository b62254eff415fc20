#pragma once
// Builder for outgoing frames of variable length, one at a time (a single module-level builder).
// It writes little-endian values into a buffer it has adopted and keeps a running CRC-16 over
// what it wrote; nothing is ever written past the buffer's capacity.
//
// A variable-length frame is built as: TXBUFFER_CreateNewBuffer; add 0x02, the u16 0x5555, the
// message id and a u16 0 as length placeholder; add the payload; patch the length at position 5
// with count + 2 (TXBUFFER_AddAt_UINT16); TXBUFFER_ReComputeCRC16(count), since the placeholder
// went into the running CRC; TXBUFFER_Add_UINT16 of that CRC; then TXBUFFER_ReleaseBuffer hands
// the finished frame (count bytes) to the command queue.

#include <cstdint>
#include <memory>

// Clears the builder (an adopted buffer is freed).
int TXBUFFER_Init();
// Adopts `buffer` of `capacity` bytes: count 0, CRC 0xFFFF, cursor at its start. A buffer
// adopted before is freed. -1 when buffer is null.
int TXBUFFER_CreateNewBuffer(std::unique_ptr<std::uint8_t[]> buffer, std::uint16_t capacity);
// Count 0, CRC 0xFFFF, cursor at the start; returns the buffer.
std::uint8_t *TXBUFFER_ResetBuffer();
// Frees the adopted buffer, if any, and forgets it.
void TXBUFFER_FreeBuffer();
// Gives the adopted buffer to the caller (for the command queue) and forgets it.
std::unique_ptr<std::uint8_t[]> TXBUFFER_ReleaseBuffer();
std::uint8_t *TXBUFFER_GetBuffer();
std::uint16_t TXBUFFER_GetBytesInBuffer();
std::uint16_t TXBUFFER_GetCRC16();
// CRC-16 of the first n bytes (at most the capacity), which also becomes the running CRC.
std::uint16_t TXBUFFER_ReComputeCRC16(std::uint16_t n);

// Each appends its value when count + size does not exceed the capacity and returns the size;
// otherwise it writes nothing and returns 0. The running CRC continues over the new bytes.
std::uint16_t TXBUFFER_Add_UINT8(std::uint8_t value);
std::uint16_t TXBUFFER_Add_UINT16(std::uint16_t value);
std::uint16_t TXBUFFER_Add_UINT32(std::uint32_t value);
std::uint16_t TXBUFFER_AddByteArray(const std::uint8_t *data, std::uint16_t n);
// Exactly `width` bytes: the text's first min(length, width) characters, then zeros. Flag bit 0
// forces the last of the width bytes to 0.
std::uint16_t TXBUFFER_AddFixedLengthString(const char *text, std::uint16_t width,
                                            std::uint16_t flags);
constexpr std::uint16_t TXBUFFER_FLAG_TERMINATE = 0x0001;
// Writes the value at `position` without moving the cursor, the count or the running CRC;
// 2, or 0 (nothing written) unless position + 2 does not exceed the capacity.
std::uint16_t TXBUFFER_AddAt_UINT16(std::uint16_t position, std::uint16_t value);
// Moves the cursor n bytes (the running CRC continues over bytes skipped forward), only when the
// new count stays within 0 and below the capacity. Returns the count.
std::uint16_t TXBUFFER_MovePosition(std::int16_t n);
