/*
 * Builds ZELNOR gauge frames for the decoder tests from plain structs whose defaults already make
 * a complete message. Each bytes() writes the fields in wire order through emu::Payload and wraps
 * them with emu::encode under the message's id. Text goes into fixed-width fields and reserved
 * bytes are filled with 0xEE, so every offset is fixed. The list builders write their entry count
 * first; a countField of 0 or more replaces that count, so a test can announce more or fewer
 * entries than follow. shortened cuts a frame's payload and re-encodes it, so the trailing check
 * still matches.
 */
#pragma once
// Frames of the ZELNOR gauges for the decoder tests, written from the byte layouts with the
// emulator's codec (which shares nothing with the program's).

#include "tests/emulator/EmuFrame.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace zelnortest {

using Bytes = std::vector<std::uint8_t>;

inline Bytes frame(std::uint16_t id, const Bytes &payload) { return emu::encode(id, payload); }

// Deterministic sample bytes: byte i is seed + 3i kept to 8 bits. Seed 5 gives 5, 8, 11, … and
// wraps to 1 at i = 84 (5 + 252 = 257).
inline Bytes pattern(std::size_t n, std::uint8_t seed)
{
    Bytes b(n);
    for (std::size_t i = 0; i < n; ++i) b[i] = static_cast<std::uint8_t>(seed + i * 3);
    return b;
}

// On the wire a marker takes five bytes: the time as a 32-bit signed value, then the amplitude.
struct Marker {
    std::int32_t time;
    std::uint8_t amplitude;
};

// payload() writes the fields in declaration order. The fields and reserved bytes take 80 bytes
// and the 640 samples follow, so the payload is 720 bytes.
struct Status {
    std::uint16_t word2 = 0x1234;
    std::uint16_t word1 = 0xBEEF;
    std::uint8_t gaugeType = 10;
    std::uint32_t serial = 0xC0FFEE01;
    std::uint8_t gaugeId = 9;
    std::uint16_t firmware = 0x0315;
    std::array<std::uint16_t, 3> words = {11, 22, 33};
    std::string probe = "QN-03";
    std::uint8_t mode = 2;
    std::uint8_t resolution = 2;
    std::uint8_t rectify = 3;
    std::uint8_t timeBase = 25;
    std::uint16_t velocity = 5920;
    std::uint8_t battery = 180;
    // stored is signed but goes out as its 16-bit two's-complement pattern.
    std::int16_t stored = 321;
    std::uint8_t flags = 0x0C;  // valid, Layerpass, metric
    std::uint8_t noReading = 4;
    std::int32_t echoTime = 3378;
    std::array<Marker, 3> markers = {{{3378, 201}, {6756, 99}, {0, 0}}};
    std::int32_t redLine = 1500;
    std::uint16_t gain = 33;
    std::int32_t span = 25000;
    Bytes samples = pattern(640, 5);

    Bytes payload() const
    {
        emu::Payload p;
        p.u16(word2).u16(word1).u8(gaugeType).u32(serial).u8(gaugeId).u16(firmware);
        for (std::uint16_t w : words) p.u16(w);
        // probe fills a fixed 8-byte text field, so every field after it keeps its offset whatever
        // the length of the probe string.
        p.text(probe, 8).u8(mode).u8(resolution).u8(rectify).u8(timeBase).u16(velocity);
        // Because the filler is 0xEE rather than zero, a decoder that reads these bytes gets
        // values unlike any default.
        p.raw(Bytes(14, 0xEE));  // reserved: never read
        p.u8(battery).u16(static_cast<std::uint16_t>(stored)).u8(flags).u8(noReading).i32(echoTime);
        for (const Marker &m : markers) p.i32(m.time).u8(m.amplitude);
        p.i32(redLine).u16(gain).i32(span).raw(samples);
        return p.bytes;
    }
    // Status messages carry id 0x020A.
    Bytes bytes() const { return frame(0x020A, payload()); }
};

// Record header, id 0x0208: 20-byte name and title, serial, 80 reserved bytes, units, record and
// grid type, two signed dimensions, 24 reserved bytes, stamp, text fields of 64, 16 and 16 bytes,
// eight 25-byte comments and the two gauge bytes, 457 bytes in all.
struct RecordHeader {
    std::string name = "TANK-7";
    std::string title = "Tank seven";
    std::uint32_t serial = 4711;
    std::uint8_t units = 0;
    std::uint8_t recordType = 1;  // Linear
    std::uint8_t gridType = 8;
    std::int16_t dim1 = 10;
    std::int16_t dim2 = 5;
    std::uint32_t stamp = 789000000;
    std::string extraText = "further text";
    std::string location = "North yard";
    std::string surveyor = "J. Doe";
    // Empty comments still go out as 25-byte fields, so all eight slots are present.
    std::array<std::string, 8> comments = {"Pitting", "Coating", "Weld", "", "", "", "", "Last"};
    std::uint8_t gaugeId = 3;
    std::uint8_t gaugeType = 10;

    Bytes bytes() const
    {
        emu::Payload p;
        p.text(name, 20).text(title, 20).u32(serial).raw(Bytes(80, 0xEE));
        p.u8(units).u8(recordType).u8(gridType);
        p.u16(static_cast<std::uint16_t>(dim1)).u16(static_cast<std::uint16_t>(dim2));
        p.raw(Bytes(24, 0xEE)).u32(stamp).text(extraText, 64).text(location, 16).text(surveyor, 16);
        for (const std::string &c : comments) p.text(c, 25);
        p.u8(gaugeId).u8(gaugeType);
        return frame(0x0208, p.bytes);
    }
};

// Point message, id 0x0209: 85 bytes of fields and then 320 samples, 405 bytes in all. Negative
// values such as tempComp -5 and redLine -1200 go out as 16-bit two's-complement patterns; redLine
// is 16 bits here but 32 bits in Status.
struct RecordPoint {
    std::string name = "P1";
    std::int16_t pointIndex = 4;
    std::int16_t axis1 = 17;
    std::int16_t axis2 = 2;
    std::int8_t radial = 0;
    std::uint8_t commentMask = 0;
    std::uint32_t stamp = 789000100;
    std::uint8_t mode = 1;
    std::uint8_t resolution = 2;  // High: 0.01 mm steps
    std::uint8_t timeBase = 10;
    std::uint8_t layerpass = 1;
    std::uint16_t velocity = 5920;
    std::string probe = "PX-07";
    std::int16_t tempComp = -5;
    std::uint8_t valueType = 1;
    std::array<Marker, 3> markers = {{{3378, 150}, {0, 0}, {0, 0}}};
    std::int16_t redLine = -1200;
    std::uint8_t rectify = 2;
    std::uint16_t gain = 40;
    std::int32_t span = 10000;
    std::int32_t echoTime = 3378;
    std::int32_t refTime = 0;
    std::int32_t minTime = 0;
    Bytes samples = pattern(320, 77);

    Bytes bytes() const
    {
        emu::Payload p;
        p.text(name, 20).u16(static_cast<std::uint16_t>(pointIndex));
        p.u16(static_cast<std::uint16_t>(axis1)).u16(static_cast<std::uint16_t>(axis2));
        p.u8(static_cast<std::uint8_t>(radial)).u8(commentMask).u32(stamp);
        p.u8(mode).u8(resolution).u8(timeBase).u8(layerpass).u16(velocity).text(probe, 8);
        p.u16(static_cast<std::uint16_t>(tempComp)).u8(valueType);
        for (const Marker &m : markers) p.i32(m.time).u8(m.amplitude);
        p.u16(static_cast<std::uint16_t>(redLine)).u8(rectify).u16(gain).i32(span).i32(echoTime);
        p.i32(refTime).i32(minTime).raw(samples);
        return frame(0x0209, p.bytes);
    }
};

struct UserField {
    std::int8_t code;
    std::string name;
    std::string value;
};

// Each field takes 33 bytes: the code byte and two 16-byte text fields. The count byte is
// fields.size() unless countField is 0 or more. Since it is one byte, a count above 255 keeps only
// its low 8 bits. Id 0x020B.
inline Bytes userFields(const std::vector<UserField> &fields, int countField = -1)
{
    emu::Payload p;
    p.u8(static_cast<std::uint8_t>(countField < 0 ? fields.size() : static_cast<std::size_t>(countField)));
    for (const UserField &f : fields) p.u8(static_cast<std::uint8_t>(f.code)).text(f.name, 16).text(f.value, 16);
    return frame(0x020B, p.bytes);
}

// Id 0x0206. The payload opens with 30 reserved bytes before the 30-byte name. nPoints is only the
// header's own field and is not tied to any bscanPoints frame.
struct BScanHeader {
    std::string name = "BS-PIPE";
    std::uint32_t stamp = 789000500;
    std::uint8_t units = 1;
    std::uint8_t mode = 3;
    std::string probe = "QN-05";
    std::uint16_t velocity = 2330;
    std::int16_t tempComp = 12;
    std::int16_t value = -125;
    std::int32_t minTime = 2700;
    std::int32_t nPoints = 3;
    std::int32_t scanTime = 4500;
    std::int32_t interval = 150;
    std::int32_t range = 25400;
    std::int32_t length = 1500;

    Bytes bytes() const
    {
        emu::Payload p;
        p.raw(Bytes(30, 0xEE)).text(name, 30).u32(stamp).u8(units).u8(mode).text(probe, 8);
        p.u16(velocity).u16(static_cast<std::uint16_t>(tempComp)).u16(static_cast<std::uint16_t>(value));
        p.i32(minTime).i32(nPoints).i32(scanTime).i32(interval).i32(range).i32(length);
        return frame(0x0206, p.bytes);
    }
};

struct BScanPoint {
    std::int32_t echoTime;
    std::int32_t span = 20000;
    std::uint8_t seed = 1;
};

// After a 16-bit count, each point takes 345 bytes: its number, echo time, span, 320 pattern bytes
// from its seed, the echo time again and fixed trailing values. Id 0x0207.
inline Bytes bscanPoints(const std::vector<BScanPoint> &points, int countField = -1)
{
    emu::Payload p;
    p.u16(static_cast<std::uint16_t>(countField < 0 ? static_cast<int>(points.size()) : countField));
    // Points are numbered from 1 in vector order, whatever count is written.
    std::uint16_t number = 1;
    for (const BScanPoint &pt : points) {
        p.u16(number++).i32(pt.echoTime).i32(pt.span).raw(pattern(320, pt.seed));
        p.i32(pt.echoTime).u8(180).i32(0).u8(0).i32(0).u8(0);
    }
    return frame(0x0207, p.bytes);
}

struct RecordListEntry {
    std::string name;
    std::int8_t recordType;
    std::uint32_t stamp;
    std::int16_t points;
};

// Each entry takes 37 bytes: a 30-byte name, the type byte, the stamp and the signed point count
// as 16 bits. Id 0x020C.
inline Bytes recordList(const std::vector<RecordListEntry> &entries, int countField = -1)
{
    emu::Payload p;
    p.u16(static_cast<std::uint16_t>(countField < 0 ? static_cast<int>(entries.size()) : countField));
    for (const RecordListEntry &e : entries)
        p.text(e.name, 30).u8(static_cast<std::uint8_t>(e.recordType)).u32(e.stamp).u16(static_cast<std::uint16_t>(e.points));
    return frame(0x020C, p.bytes);
}

struct BScanListEntry {
    std::string name;
    std::string label;
    std::uint32_t stamp;
    std::int16_t points;
};

// Each entry takes 66 bytes: two 30-byte text fields, the stamp and the point count. Id 0x0205.
inline Bytes bscanList(const std::vector<BScanListEntry> &entries, int countField = -1)
{
    emu::Payload p;
    p.u16(static_cast<std::uint16_t>(countField < 0 ? static_cast<int>(entries.size()) : countField));
    for (const BScanListEntry &e : entries)
        p.text(e.name, 30).text(e.label, 30).u32(e.stamp).u16(static_cast<std::uint16_t>(e.points));
    return frame(0x0205, p.bytes);
}

// The frame cut short by n bytes, with a good CRC again (the serial layer passes such a frame).
inline Bytes shortened(const Bytes &f, std::size_t n)
{
    // Reads the id from bytes 3 and 4, low byte first. The payload is everything between the
    // 7-byte head and the 2-byte trailer, and re-encoding computes a fresh trailer for the shorter
    // payload. n must not exceed the payload length.
    const std::uint16_t id = static_cast<std::uint16_t>(f[3] | f[4] << 8);
    Bytes payload(f.begin() + 7, f.end() - 2);
    payload.resize(payload.size() - n);
    return frame(id, payload);
}

} // namespace zelnortest
