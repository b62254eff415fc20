#pragma once
// Little-endian, bounds-checked readers and writers for the byte layouts of files and frames.
// A reader never looks past the bytes it was given: the first read that would overrun sets a
// sticky failure flag and yields zeros, so a decoder can read a whole block and test ok() once.

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>
#include <vector>

namespace platform {

// An unsigned little-endian value from bytes known to be there.
template <typename T> T loadLE(const std::uint8_t *p)
{
    T v;
    if constexpr (std::endian::native == std::endian::little) {
        std::memcpy(&v, p, sizeof v);
    } else {
        v = 0;
        for (std::size_t i = 0; i < sizeof v; ++i) v |= static_cast<T>(static_cast<T>(p[i]) << (8 * i));
    }
    return v;
}

template <typename T> void storeLE(std::uint8_t *p, T v)
{
    if constexpr (std::endian::native == std::endian::little) {
        std::memcpy(p, &v, sizeof v);
    } else {
        for (std::size_t i = 0; i < sizeof v; ++i) p[i] = static_cast<std::uint8_t>(v >> (8 * i));
    }
}

class ByteReader {
public:
    ByteReader() = default;
    explicit ByteReader(std::span<const std::uint8_t> bytes) : m_bytes(bytes) {}
    ByteReader(const void *data, std::size_t size)
        : m_bytes(static_cast<const std::uint8_t *>(data), size) {}

    bool ok() const { return m_ok; }
    std::size_t pos() const { return m_pos; }
    std::size_t size() const { return m_bytes.size(); }
    std::size_t remaining() const { return m_pos <= m_bytes.size() ? m_bytes.size() - m_pos : 0; }
    bool atEnd() const { return remaining() == 0; }
    // Marks the reader failed from outside, e.g. when a count read from the data is impossible.
    void fail() { m_ok = false; }

    bool seek(std::size_t pos)
    {
        if (pos > m_bytes.size()) { m_ok = false; return false; }
        m_pos = pos;
        return true;
    }
    bool skip(std::size_t n)
    {
        if (!have(n)) return false;
        m_pos += n;
        return true;
    }

    std::uint8_t u8() { return uint<std::uint8_t>(); }
    std::int8_t i8() { return static_cast<std::int8_t>(uint<std::uint8_t>()); }
    std::uint16_t u16() { return uint<std::uint16_t>(); }
    std::int16_t i16() { return static_cast<std::int16_t>(uint<std::uint16_t>()); }
    std::uint32_t u32() { return uint<std::uint32_t>(); }
    std::int32_t i32() { return static_cast<std::int32_t>(uint<std::uint32_t>()); }
    std::uint64_t u64() { return uint<std::uint64_t>(); }
    float f32()
    {
        std::uint32_t bits = u32();
        float v;
        std::memcpy(&v, &bits, sizeof v);
        return v;
    }
    double f64()
    {
        std::uint64_t bits = u64();
        double v;
        std::memcpy(&v, &bits, sizeof v);
        return v;
    }

    // Copies n raw bytes; on overrun the destination is zero-filled.
    bool bytes(void *dst, std::size_t n)
    {
        if (!have(n)) { if (n) std::memset(dst, 0, n); return false; }
        if (n) std::memcpy(dst, m_bytes.data() + m_pos, n);
        m_pos += n;
        return true;
    }

    // Reads a fixed-width text field of `width` bytes into dst (capacity dstSize) and always
    // leaves dst zero-terminated, however the stored field ends.
    bool text(char *dst, std::size_t dstSize, std::size_t width)
    {
        if (dstSize == 0) return skip(width);
        std::memset(dst, 0, dstSize);
        if (!have(width)) return false;
        std::size_t n = width < dstSize - 1 ? width : dstSize - 1;
        const std::uint8_t *src = m_bytes.data() + m_pos;
        std::size_t len = 0;
        while (len < n && src[len] != 0) ++len;
        std::memcpy(dst, src, len);
        m_pos += width;
        return true;
    }
    template <std::size_t N> bool text(char (&dst)[N]) { return text(dst, N, N); }

    std::span<const std::uint8_t> view(std::size_t n)
    {
        if (!have(n)) return {};
        auto s = m_bytes.subspan(m_pos, n);
        m_pos += n;
        return s;
    }

private:
    bool have(std::size_t n)
    {
        if (!m_ok || n > remaining()) { m_ok = false; return false; }
        return true;
    }
    template <typename T> T uint()
    {
        if (!have(sizeof(T))) return 0;
        const T v = loadLE<T>(m_bytes.data() + m_pos);
        m_pos += sizeof(T);
        return v;
    }

    std::span<const std::uint8_t> m_bytes;
    std::size_t m_pos = 0;
    bool m_ok = true;
};

// Appends little-endian values to a byte vector.
class ByteWriter {
public:
    explicit ByteWriter(std::vector<std::uint8_t> &out) : m_out(out) {}

    std::size_t size() const { return m_out.size(); }
    void u8(std::uint8_t v) { m_out.push_back(v); }
    void i8(std::int8_t v) { u8(static_cast<std::uint8_t>(v)); }
    void u16(std::uint16_t v) { put(v); }
    void i16(std::int16_t v) { put(static_cast<std::uint16_t>(v)); }
    void u32(std::uint32_t v) { put(v); }
    void i32(std::int32_t v) { put(static_cast<std::uint32_t>(v)); }
    void u64(std::uint64_t v) { put(v); }
    void f32(float v)
    {
        std::uint32_t bits;
        std::memcpy(&bits, &v, sizeof bits);
        u32(bits);
    }
    void f64(double v)
    {
        std::uint64_t bits;
        std::memcpy(&bits, &v, sizeof bits);
        u64(bits);
    }
    void bytes(const void *src, std::size_t n)
    {
        const auto *p = static_cast<const std::uint8_t *>(src);
        m_out.insert(m_out.end(), p, p + n);
    }
    void zeros(std::size_t n) { m_out.insert(m_out.end(), n, 0); }
    // Writes a fixed-width text field: the text up to its zero (at most `width` bytes), then
    // zeros to the full width.
    void text(const char *src, std::size_t width)
    {
        std::size_t len = 0;
        while (len < width && src[len] != 0) ++len;
        bytes(src, len);
        zeros(width - len);
    }
    template <std::size_t N> void text(const char (&src)[N]) { text(src, N); }
    // Overwrites a 32-bit value already written at `pos` (sizes known only at the end).
    void patchU32(std::size_t pos, std::uint32_t v)
    {
        for (int i = 0; i < 4; ++i) m_out[pos + i] = static_cast<std::uint8_t>(v >> (8 * i));
    }

private:
    template <typename T> void put(T v)
    {
        const std::size_t at = m_out.size();
        m_out.resize(at + sizeof v);
        storeLE(m_out.data() + at, v);
    }
    std::vector<std::uint8_t> &m_out;
};

// Bounded copy into a fixed-width text field; the field always ends zero-terminated.
inline void copyText(char *dst, std::size_t dstSize, const char *src)
{
    if (dstSize == 0) return;
    std::size_t i = 0;
    if (src)
        for (; i + 1 < dstSize && src[i] != 0; ++i) dst[i] = src[i];
    dst[i] = 0;
}
template <std::size_t N> void copyText(char (&dst)[N], const char *src) { copyText(dst, N, src); }

} // namespace platform
