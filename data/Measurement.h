#pragma once
// The two records that carry what a gauge says about itself (GaugeInfo) and about one reading
// (Measurement). They travel unchanged through the decoders, the survey and the reports.
//
// Both are stored packed and little-endian: a Measurement as 736 bytes (the survey file keeps it
// whole), a GaugeInfo as 22 bytes, of which the survey file keeps only the type, the serial
// number and the id. Encoding and decoding go field by field through platform::ByteIO.

#include "platform/ByteIO.h"

#include <cstddef>
#include <cstdint>

constexpr std::size_t GAUGEINFO_SIZE = 22;
constexpr std::size_t GAUGEINFO_FILE_FIELDS_SIZE = 9;
constexpr std::size_t MEASUREMENT_SIZE = 736;
constexpr std::size_t MEASUREMENT_PROBE_CODE_LEN = 9;
constexpr std::size_t MEASUREMENT_MAX_SAMPLES = 640;
constexpr std::size_t MEASUREMENT_MARKERS = 3;

// GaugeInfo `flags`.
constexpr std::uint32_t GAUGEINFO_FLAG_FIRMWARE_UPDATE = 0x1;  // the gauge needs new firmware
constexpr std::uint32_t GAUGEINFO_FLAG_ASCAN_RANGE_AUTO = 0x8; // the gauge's A-scan range is Auto

struct GaugeInfo {
    std::int32_t gaugeType = 0;      // GaugeTypeEnum
    std::uint32_t serialNumber = 0;  // 0 = not known
    std::uint8_t gaugeId = 0;        // 0 = not known
    std::uint8_t battery = 0;        // 0..255, shown as value / 2.55 per cent
    std::uint16_t firmwareVersion = 0;
    std::uint16_t gaugeWords[3] = {};
    std::uint32_t flags = 0;         // GAUGEINFO_FLAG_*

    bool operator==(const GaugeInfo &) const = default;
};

struct EchoMarker {
    std::int32_t time = 0;      // ns; 0 = no marker
    std::uint8_t amplitude = 0; // same scale as the samples; stored, not shown

    bool operator==(const EchoMarker &) const = default;
};

struct Measurement {
    std::int32_t gaugeType = 0;                            // GaugeTypeEnum
    char probeCode[MEASUREMENT_PROBE_CODE_LEN] = {};       // probe code text, zero-terminated
    std::int32_t units = 0;                                // UnitsModeEnum
    std::int32_t mode = 0;                                 // MeasureModeEnum
    std::int32_t resolution = 0;                           // ResolutionModeEnum
    std::int32_t layerpassMode = 0;                        // LayerpassModeEnum
    std::int32_t valid = 0;                                // ValidMeasurementEnum
    std::uint16_t velocity = 0;                            // m/s, or 0.0001 in/us when imperial
    std::uint8_t timeBase = 0;                             // gauge counts per us; kept, not used
    std::uint8_t noReadingIndicator = 0;                   // echo bars shown without a reading
    std::int32_t echoTime = 0;                             // ns; the thickness comes from it
    double refThickness = 0;                               // reading's units; 0 = not set
    double minThickness = 0;                               // reading's units; 0 = not set
    std::int32_t tempComp = 0;                             // degrees C; 0 = off
    // Stored as a 32-bit field; calendar times from 1900 exceed 2^31, so it is held unsigned.
    std::uint32_t timeStamp = 0;                           // seconds from 1900-01-01; 0 = not known
    std::uint16_t nSamples = 0;                            // 0 = no A-scan; at most 640
    std::int32_t ascanSpan = 0;                            // ns covered by the samples
    std::uint16_t gain = 0;                                // dB, signed: see MEASUREMENT_GainDb
    std::int32_t rectifyMode = 0;                          // RectifyModeEnum
    std::int32_t redLineTime = 0;                          // ns, marked along the graph's base
    std::uint8_t samples[MEASUREMENT_MAX_SAMPLES] = {};    // first nSamples valid, the rest 0
    EchoMarker markers[MEASUREMENT_MARKERS] = {};

    bool operator==(const Measurement &) const = default;
};

// Writes the 22 bytes of a GaugeInfo.
void GAUGEINFO_Encode(platform::ByteWriter &w, const GaugeInfo &gi);
// Reads 22 bytes. TSR_ERR_FREAD when fewer are left; `out` is then untouched.
int GAUGEINFO_Decode(platform::ByteReader &r, GaugeInfo &out);

// The part of a GaugeInfo that survey files keep: type, serial number and id (9 bytes). B-scan
// blocks store the id before the serial number.
enum class GaugeInfoFileOrder { SerialThenId, IdThenSerial };
void GAUGEINFO_EncodeFileFields(platform::ByteWriter &w, const GaugeInfo &gi,
                                GaugeInfoFileOrder order);
// Reads those 9 bytes; every field not stored comes back 0. TSR_ERR_FREAD on too few bytes,
// with `out` untouched.
int GAUGEINFO_DecodeFileFields(platform::ByteReader &r, GaugeInfo &out, GaugeInfoFileOrder order);

// Writes the 736 bytes of a Measurement. The sample count written never exceeds 640.
void MEASUREMENT_Encode(platform::ByteWriter &w, const Measurement &m);
// Reads 736 bytes. TSR_ERR_FREAD when fewer are left, with `out` untouched. A stored sample
// count above 640 (a damaged reading) is cut to 640, the samples the record holds; the count as
// stored goes to `storedSamples` when given, so the caller can report the repair.
int MEASUREMENT_Decode(platform::ByteReader &r, Measurement &out, std::uint16_t *storedSamples = nullptr);

// Sets the A-scan: copies n samples, zeroes the rest and sets nSamples. TSR_ERR_INVALID_ARG for
// more than 640 samples or a missing buffer, with `m` untouched.
int MEASUREMENT_SetSamples(Measurement &m, const std::uint8_t *samples, std::size_t n);
// The number of valid samples, never more than the array holds.
std::size_t MEASUREMENT_SampleCount(const Measurement &m);
// The gain in dB. The field is 16 bits wide, but a gauge can report a gain below 0 dB (a ZELTA
// record point of -15 tenths is -1 dB), kept as its 16-bit pattern, so it reads back signed.
inline int MEASUREMENT_GainDb(const Measurement &m) { return static_cast<std::int16_t>(m.gain); }
