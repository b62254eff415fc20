/*
 * Implements the gauges that only stream live readings. LiveOnlyFamily keeps the shared settings
 * and counters under one mutex. Its tick sends a status once per interval by calling the
 * subclass's sendStatus outside that lock, so a slow paced line never blocks the setters and
 * getters. ZELDRA and ZELPIK build framed statuses with an A-scan and update their settings from
 * the program's frames. Version 3 writes unframed records through sendRaw and ignores all input.
 */
#include "tests/emulator/families/LiveOnlyFamilies.h"

#include <algorithm>

namespace emu {

namespace {

std::uint16_t word(const std::vector<std::uint8_t> &p, std::size_t at)
{
    // Returns zero when fewer than two bytes are left at the given offset.
    return at + 1 < p.size() ? static_cast<std::uint16_t>(p[at] | p[at + 1] << 8) : 0;
}

// The reading as the gauge shows it: 10 mm.
constexpr const char *kThicknessText = " 10.00";

} // namespace

void LiveOnlyFamily::tick(GaugeEmulator &emu, std::chrono::steady_clock::time_point now)
{
    {
        std::lock_guard lock(m_mutex);
        // Only the interval check and the timestamp are taken under the lock; sendStatus locks
        // again for the fields it reads.
        if (now - m_last < m_interval) return;
        m_last = now;
    }
    sendStatus(emu);
}

void LiveOnlyFamily::setStatusInterval(std::chrono::milliseconds interval)
{
    std::lock_guard lock(m_mutex);
    m_interval = interval;
}
void LiveOnlyFamily::setVelocity(std::uint16_t velocity)
{
    std::lock_guard lock(m_mutex);
    m_velocity = velocity;
}

std::uint8_t LiveOnlyFamily::units() const
{
    std::lock_guard lock(m_mutex);
    return m_units;
}
std::uint8_t LiveOnlyFamily::measureMode() const
{
    std::lock_guard lock(m_mutex);
    return m_mode;
}
std::uint16_t LiveOnlyFamily::velocity() const
{
    std::lock_guard lock(m_mutex);
    return m_velocity;
}
int LiveOnlyFamily::probeZeros() const
{
    std::lock_guard lock(m_mutex);
    return m_zeros;
}
int LiveOnlyFamily::commands() const
{
    std::lock_guard lock(m_mutex);
    return m_commands;
}

// --- ZELDRA -----------------------------------------------------------------------------------

void ZeldraFamily::sendStatus(GaugeEmulator &emu)
{
    Payload p;
    {
        std::lock_guard lock(m_mutex);
        // Units sit in bit 0 and the measure mode in the high byte, matching how onFrame stores
        // them.
        const std::uint16_t flags = static_cast<std::uint16_t>(m_units | 0x04 | 0x10 | (1 << 6) | (m_mode << 8));
        p.u16(1).u16(2).u32(120777).u16(0x0103).u16(flags).u16(m_velocity).u8(0).u8(0x02);
        p.u32(0).u16(30).u16(30).u8(0).text(kThicknessText, 6);
    }
    constexpr std::uint16_t n = 200;
    p.u16(n).u16(60).u8(0x03).u16(300).u8(200).u16(0).u8(0).u16(0).u8(0);
    // A 200-sample A-scan at level 5 with a single peak of 220 at sample 60.
    for (int i = 0; i < n; ++i) p.u8(static_cast<std::uint8_t>(i == 60 ? 220 : 5));
    emu.send(0x0401, p.bytes);
}

void ZeldraFamily::onFrame(GaugeEmulator &, const Frame &frame)
{
    std::lock_guard lock(m_mutex);
    const std::vector<std::uint8_t> &p = frame.payload;
    // An empty payload is ignored and not counted, even for ids that read nothing from it.
    if (p.empty()) return;
    switch (frame.id) {
    case 0x8401: m_velocity = word(p, 0); break;
    case 0x8403: m_units = p[0] & 0x01; break;
    case 0x8405: m_mode = static_cast<std::uint8_t>(p[0] & 0x03); break;
    case 0x8406: ++m_zeros; break;
    case 0x8402: case 0x8404: case 0x8407: case 0x8408: case 0x8409: break;
    // Unknown ids leave m_commands unchanged; only the listed ids count as understood.
    default: return;
    }
    ++m_commands;
}

// --- ZELPIK -----------------------------------------------------------------------------------

void ZelpikFamily::sendStatus(GaugeEmulator &emu)
{
    Payload p;
    std::uint16_t flags;
    {
        std::lock_guard lock(m_mutex);
        p.u16(1).u16(2).u8(15).u8(0).u32(150777).u16(0).i32(600).u8(40).u8(21).u16(0x0411).u16(0);
        p.u16(3).u16(0).u16(24).u16(0x0010).i32(3378).u16(m_velocity).u8(2).u8(0).u32(0);
        flags = static_cast<std::uint16_t>(0x0002 | (m_mode << 4) | (1 << 6));
    }
    p.i32(20000).i32(1000).i32(3378).i32(0).i32(0);
    // Sample 54 is -90 cast to a byte, which is 166, on a base level of 3.
    for (int i = 0; i < 320; ++i) p.u8(static_cast<std::uint8_t>(i == 54 ? -90 : 3));
    p.u16(flags);
    emu.send(0x0601, p.bytes);
}

void ZelpikFamily::onFrame(GaugeEmulator &, const Frame &frame)
{
    std::lock_guard lock(m_mutex);
    const std::vector<std::uint8_t> &p = frame.payload;
    switch (frame.id) {
    case 0x8601:
        // Shorter messages are dropped uncounted. Bit 0x02 of the first byte selects a new mode
        // from byte 2, and bit 0x20 a new velocity from bytes 6 and 7.
        if (p.size() < 8) return;
        if (p[0] & 0x02) m_mode = p[2];
        if (p[0] & 0x20) m_velocity = word(p, 6);
        break;
    case 0x8602: ++m_zeros; break;
    case 0x8606: case 0x8607: case 0x8608: break;
    default: return;
    }
    ++m_commands;
}

// --- version 3 --------------------------------------------------------------------------------

void Trv3Family::setReading(const std::string &chars, std::uint8_t dataByte)
{
    std::lock_guard lock(m_mutex);
    m_chars = chars;
    // Always exactly four characters: shorter text is padded with spaces, longer text is cut.
    m_chars.resize(4, ' ');
    m_dataByte = dataByte;
}

void Trv3Family::setNoise(bool on)
{
    std::lock_guard lock(m_mutex);
    m_noise = on;
}

void Trv3Family::sendStatus(GaugeEmulator &emu)
{
    std::vector<std::uint8_t> bytes;
    {
        std::lock_guard lock(m_mutex);
        if (m_noise) bytes.push_back(0x55);
        // Type 8 sets bit 0x02 of the data byte on top of whatever setReading gave.
        const std::uint8_t b = static_cast<std::uint8_t>(m_dataByte | (m_type8 ? 0x02 : 0));
        bytes.push_back(0x01);
        bytes.push_back(b);
        for (char c : m_chars) bytes.push_back(static_cast<std::uint8_t>(c));
        bytes.push_back(0x17);
    }
    // Sent as raw bytes, since these records have no frame header or CRC.
    emu.sendRaw(bytes);
}

} // namespace emu
