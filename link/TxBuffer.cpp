#include "link/TxBuffer.h"

#include "link/Crc16.h"

#include <cstring>
#include <utility>

namespace {

struct TxBuilder {
    std::unique_ptr<std::uint8_t[]> buffer;
    std::uint16_t capacity = 0;
    std::uint16_t count = 0;  // the write cursor is buffer + count
    std::uint16_t crc = 0xFFFF;
};

TxBuilder gTx;

bool fits(std::size_t n) { return gTx.buffer && gTx.count + n <= gTx.capacity; }

std::uint16_t append(const std::uint8_t *bytes, std::uint16_t n)
{
    if (!fits(n)) return 0;
    if (n) std::memcpy(gTx.buffer.get() + gTx.count, bytes, n);
    gTx.crc = CRC16_UpdateChecksum(gTx.buffer.get() + gTx.count, n, gTx.crc);
    gTx.count = static_cast<std::uint16_t>(gTx.count + n);
    return n;
}

std::uint16_t appendLittleEndian(std::uint32_t value, std::uint16_t n)
{
    std::uint8_t bytes[4];
    for (std::uint16_t i = 0; i < n; ++i) bytes[i] = static_cast<std::uint8_t>(value >> (8 * i));
    return append(bytes, n);
}

} // namespace

int TXBUFFER_Init()
{
    gTx = TxBuilder{};
    return 0;
}

int TXBUFFER_CreateNewBuffer(std::unique_ptr<std::uint8_t[]> buffer, std::uint16_t capacity)
{
    if (!buffer) return -1;
    gTx.buffer = std::move(buffer);
    gTx.capacity = capacity;
    TXBUFFER_ResetBuffer();
    return 0;
}

std::uint8_t *TXBUFFER_ResetBuffer()
{
    gTx.count = 0;
    gTx.crc = 0xFFFF;
    return gTx.buffer.get();
}

void TXBUFFER_FreeBuffer() { gTx = TxBuilder{}; }

std::unique_ptr<std::uint8_t[]> TXBUFFER_ReleaseBuffer()
{
    std::unique_ptr<std::uint8_t[]> out = std::move(gTx.buffer);
    gTx = TxBuilder{};
    return out;
}

std::uint8_t *TXBUFFER_GetBuffer() { return gTx.buffer.get(); }
std::uint16_t TXBUFFER_GetBytesInBuffer() { return gTx.count; }
std::uint16_t TXBUFFER_GetCRC16() { return gTx.crc; }

std::uint16_t TXBUFFER_ReComputeCRC16(std::uint16_t n)
{
    if (n > gTx.capacity) n = gTx.capacity;
    gTx.crc = CRC16_ComputeChecksum(gTx.buffer.get(), gTx.buffer ? n : 0);
    return gTx.crc;
}

std::uint16_t TXBUFFER_Add_UINT8(std::uint8_t value) { return appendLittleEndian(value, 1); }
std::uint16_t TXBUFFER_Add_UINT16(std::uint16_t value) { return appendLittleEndian(value, 2); }
std::uint16_t TXBUFFER_Add_UINT32(std::uint32_t value) { return appendLittleEndian(value, 4); }

std::uint16_t TXBUFFER_AddByteArray(const std::uint8_t *data, std::uint16_t n)
{
    if (!data && n) return 0;
    return append(data, n);
}

std::uint16_t TXBUFFER_AddFixedLengthString(const char *text, std::uint16_t width,
                                            std::uint16_t flags)
{
    if (!fits(width) || width == 0) return 0;
    std::uint8_t *dst = gTx.buffer.get() + gTx.count;
    const std::size_t len = text ? strnlen(text, width) : 0;
    if (len) std::memcpy(dst, text, len);
    std::memset(dst + len, 0, width - len);
    if (flags & TXBUFFER_FLAG_TERMINATE) dst[width - 1] = 0;
    gTx.crc = CRC16_UpdateChecksum(dst, width, gTx.crc);
    gTx.count = static_cast<std::uint16_t>(gTx.count + width);
    return width;
}

std::uint16_t TXBUFFER_AddAt_UINT16(std::uint16_t position, std::uint16_t value)
{
    if (!gTx.buffer || position + 2u > gTx.capacity) return 0;
    gTx.buffer[position] = static_cast<std::uint8_t>(value);
    gTx.buffer[position + 1] = static_cast<std::uint8_t>(value >> 8);
    return 2;
}

std::uint16_t TXBUFFER_MovePosition(std::int16_t n)
{
    const int target = gTx.count + n;
    if (!gTx.buffer || target < 0 || target >= gTx.capacity) return gTx.count;
    if (n > 0)
        gTx.crc = CRC16_UpdateChecksum(gTx.buffer.get() + gTx.count, static_cast<std::uint16_t>(n),
                                       gTx.crc);
    gTx.count = static_cast<std::uint16_t>(target);
    return gTx.count;
}
