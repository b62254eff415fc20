#include "link/SerBufIF.h"

#include <cstring>
#include <new>

namespace {

std::size_t bytesLeft(const SerBufIF *c)
{
    return static_cast<std::size_t>(c->pucStart + c->lLength - c->pucPos);
}

// True when n more bytes are present; otherwise the cursor goes to the end, overrun.
bool take(SerBufIF *c, std::size_t n)
{
    if (n <= bytesLeft(c)) return true;
    c->pucPos = c->pucStart + c->lLength;
    c->bOverrun = true;
    return false;
}

std::uint32_t readUint(SerBufIF *c, std::size_t n)
{
    if (!c || !take(c, n)) return 0;
    std::uint32_t v = 0;
    for (std::size_t i = 0; i < n; ++i) v |= static_cast<std::uint32_t>(c->pucPos[i]) << (8 * i);
    c->pucPos += n;
    return v;
}

} // namespace

SerBufIF *SERBUFIF_Create(const std::uint8_t *frame, std::int32_t length)
{
    auto *c = new (std::nothrow) SerBufIF;
    if (!c) return nullptr;
    c->pucStart = frame;
    c->pucPos = frame;
    c->lLength = frame && length > 0 ? length : 0;
    return c;
}

void SERBUFIF_Destroy(SerBufIF *cursor) { delete cursor; }

void SERBUFIF_MoveForward(SerBufIF *cursor, std::uint16_t n)
{
    if (cursor && take(cursor, n)) cursor->pucPos += n;
}

const std::uint8_t *SERBUFIF_GetBuff(SerBufIF *cursor) { return cursor ? cursor->pucPos : nullptr; }

std::int8_t SERBUFIF_GetINT8(SerBufIF *cursor)
{
    return static_cast<std::int8_t>(readUint(cursor, 1));
}

std::int16_t SERBUFIF_GetINT16(SerBufIF *cursor)
{
    return static_cast<std::int16_t>(readUint(cursor, 2));
}

std::int32_t SERBUFIF_GetINT32(SerBufIF *cursor)
{
    return static_cast<std::int32_t>(readUint(cursor, 4));
}

void SERBUFIF_GetBYTEARRAY(SerBufIF *cursor, std::uint8_t *dst, std::int32_t n)
{
    if (!dst || n <= 0) return;
    const auto want = static_cast<std::size_t>(n);
    std::size_t got = 0;
    if (cursor) {
        got = want <= bytesLeft(cursor) ? want : bytesLeft(cursor);
        if (got) std::memcpy(dst, cursor->pucPos, got);
        cursor->pucPos += got;
        if (got < want) cursor->bOverrun = true;
    }
    if (got < want) std::memset(dst + got, 0, want - got);
}

std::int32_t SERBUFIF_GetVariableLengthNTString(SerBufIF *cursor, char *dst, std::int32_t max)
{
    if (!dst || max <= 0) return 0;
    if (!cursor) {
        dst[0] = 0;
        return 0;
    }
    const std::size_t limit = static_cast<std::size_t>(max);
    const std::size_t left = bytesLeft(cursor);
    const std::size_t window = limit < left ? limit : left;
    const void *zero = window ? std::memchr(cursor->pucPos, 0, window) : nullptr;
    std::size_t taken;  // bytes consumed from the frame
    std::size_t chars;  // characters kept in dst
    if (zero) {
        chars = static_cast<std::size_t>(static_cast<const std::uint8_t *>(zero) - cursor->pucPos);
        taken = chars + 1;
    } else {
        // No terminator in reach: take what the window holds, keep room for the zero.
        taken = window;
        chars = window < limit ? window : limit - 1;
        if (window < limit) cursor->bOverrun = true;  // the frame ended inside the text
    }
    if (chars) std::memcpy(dst, cursor->pucPos, chars);
    dst[chars] = 0;
    cursor->pucPos += taken;
    return static_cast<std::int32_t>(chars);
}

std::int32_t SERBUFIF_GetBytesLeft(const SerBufIF *cursor)
{
    return cursor ? static_cast<std::int32_t>(bytesLeft(cursor)) : 0;
}

int SERBUFIF_HasOverrun(const SerBufIF *cursor) { return cursor && cursor->bOverrun ? 1 : 0; }
