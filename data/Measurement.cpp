#include "data/Measurement.h"

#include "data/TsrError.h"

#include <algorithm>
#include <cstring>

void GAUGEINFO_Encode(platform::ByteWriter &w, const GaugeInfo &gi)
{
    w.i32(gi.gaugeType);
    w.u32(gi.serialNumber);
    w.u8(gi.gaugeId);
    w.u8(gi.battery);
    w.u16(gi.firmwareVersion);
    for (std::uint16_t word : gi.gaugeWords) w.u16(word);
    w.u32(gi.flags);
}

int GAUGEINFO_Decode(platform::ByteReader &r, GaugeInfo &out)
{
    if (r.remaining() < GAUGEINFO_SIZE) {
        r.fail();
        return TSR_ERR_FREAD;
    }
    GaugeInfo gi;
    gi.gaugeType = r.i32();
    gi.serialNumber = r.u32();
    gi.gaugeId = r.u8();
    gi.battery = r.u8();
    gi.firmwareVersion = r.u16();
    for (std::uint16_t &word : gi.gaugeWords) word = r.u16();
    gi.flags = r.u32();
    if (!r.ok()) return TSR_ERR_FREAD;
    out = gi;
    return TSR_ERR_NONE;
}

void GAUGEINFO_EncodeFileFields(platform::ByteWriter &w, const GaugeInfo &gi,
                                GaugeInfoFileOrder order)
{
    w.i32(gi.gaugeType);
    if (order == GaugeInfoFileOrder::SerialThenId) {
        w.u32(gi.serialNumber);
        w.u8(gi.gaugeId);
    } else {
        w.u8(gi.gaugeId);
        w.u32(gi.serialNumber);
    }
}

int GAUGEINFO_DecodeFileFields(platform::ByteReader &r, GaugeInfo &out, GaugeInfoFileOrder order)
{
    if (r.remaining() < GAUGEINFO_FILE_FIELDS_SIZE) {
        r.fail();
        return TSR_ERR_FREAD;
    }
    // Battery, firmware and flags describe the gauge at the moment of a live reading; a point
    // opened from a file must not, for instance, ask for a firmware update.
    GaugeInfo gi;
    gi.gaugeType = r.i32();
    if (order == GaugeInfoFileOrder::SerialThenId) {
        gi.serialNumber = r.u32();
        gi.gaugeId = r.u8();
    } else {
        gi.gaugeId = r.u8();
        gi.serialNumber = r.u32();
    }
    if (!r.ok()) return TSR_ERR_FREAD;
    out = gi;
    return TSR_ERR_NONE;
}

void MEASUREMENT_Encode(platform::ByteWriter &w, const Measurement &m)
{
    w.i32(m.gaugeType);
    w.text(m.probeCode);
    w.i32(m.units);
    w.i32(m.mode);
    w.i32(m.resolution);
    w.i32(m.layerpassMode);
    w.i32(m.valid);
    w.u16(m.velocity);
    w.u8(m.timeBase);
    w.u8(m.noReadingIndicator);
    w.i32(m.echoTime);
    w.f64(m.refThickness);
    w.f64(m.minThickness);
    w.i32(m.tempComp);
    w.u32(m.timeStamp);
    w.u16(static_cast<std::uint16_t>(MEASUREMENT_SampleCount(m)));
    w.i32(m.ascanSpan);
    w.u16(m.gain);
    w.i32(m.rectifyMode);
    w.i32(m.redLineTime);
    w.bytes(m.samples, MEASUREMENT_MAX_SAMPLES);
    for (const EchoMarker &marker : m.markers) {
        w.i32(marker.time);
        w.u8(marker.amplitude);
    }
}

int MEASUREMENT_Decode(platform::ByteReader &r, Measurement &out, std::uint16_t *storedSamples)
{
    if (!r.ok() || r.remaining() < MEASUREMENT_SIZE) {
        r.fail();
        return TSR_ERR_FREAD;
    }
    // All 736 bytes are there, so no read below can fail: the reading is decoded in place.
    Measurement &m = out;
    m.gaugeType = r.i32();
    r.text(m.probeCode);
    m.units = r.i32();
    m.mode = r.i32();
    m.resolution = r.i32();
    m.layerpassMode = r.i32();
    m.valid = r.i32();
    m.velocity = r.u16();
    m.timeBase = r.u8();
    m.noReadingIndicator = r.u8();
    m.echoTime = r.i32();
    m.refThickness = r.f64();
    m.minThickness = r.f64();
    m.tempComp = r.i32();
    m.timeStamp = r.u32();
    m.nSamples = r.u16();
    m.ascanSpan = r.i32();
    m.gain = r.u16();
    m.rectifyMode = r.i32();
    m.redLineTime = r.i32();
    r.bytes(m.samples, MEASUREMENT_MAX_SAMPLES);
    for (EchoMarker &marker : m.markers) {
        marker.time = r.i32();
        marker.amplitude = r.u8();
    }
    if (storedSamples) *storedSamples = m.nSamples;
    // The graphs and editors walk nSamples entries of the sample array: a count beyond it is
    // cut to what the record holds, rather than losing the reading (or the file around it).
    if (m.nSamples > MEASUREMENT_MAX_SAMPLES) m.nSamples = MEASUREMENT_MAX_SAMPLES;
    return TSR_ERR_NONE;
}

int MEASUREMENT_SetSamples(Measurement &m, const std::uint8_t *samples, std::size_t n)
{
    if (n > MEASUREMENT_MAX_SAMPLES || (n > 0 && !samples)) return TSR_ERR_INVALID_ARG;
    if (n > 0) std::memcpy(m.samples, samples, n);
    std::memset(m.samples + n, 0, MEASUREMENT_MAX_SAMPLES - n);
    m.nSamples = static_cast<std::uint16_t>(n);
    return TSR_ERR_NONE;
}

std::size_t MEASUREMENT_SampleCount(const Measurement &m)
{
    return std::min<std::size_t>(m.nSamples, MEASUREMENT_MAX_SAMPLES);
}
