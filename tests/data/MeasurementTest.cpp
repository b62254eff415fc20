#include "data/Measurement.h"
#include "data/TsrError.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;

std::uint64_t readLE(const Bytes &b, std::size_t offset, std::size_t size)
{
    std::uint64_t v = 0;
    for (std::size_t i = 0; i < size; ++i) v |= static_cast<std::uint64_t>(b.at(offset + i)) << (8 * i);
    return v;
}

std::uint64_t bitsOf(double d)
{
    std::uint64_t u;
    std::memcpy(&u, &d, sizeof u);
    return u;
}

// Every field distinct and nonzero, so a field written at the wrong place shows.
Measurement sampleMeasurement()
{
    Measurement m;
    m.gaugeType = 14;
    std::strcpy(m.probeCode, "PX-07");
    m.units = 1;
    m.mode = 3;
    m.resolution = 2;
    m.layerpassMode = 1;
    m.valid = 1;
    m.velocity = 2331;
    m.timeBase = 60;
    m.noReadingIndicator = 2;
    m.echoTime = 3378;
    m.refThickness = 12.5;
    m.minThickness = 9.75;
    m.tempComp = -7;
    m.timeStamp = 3900000000u;  // beyond 2^31, as today's calendar times are
    m.nSamples = 320;
    m.ascanSpan = 33783;
    m.gain = 48;
    m.rectifyMode = 4;
    m.redLineTime = 1234;
    for (std::size_t i = 0; i < 320; ++i) m.samples[i] = static_cast<std::uint8_t>(i * 7 + 1);
    m.markers[0] = {3378, 200};
    m.markers[1] = {6756, 150};
    m.markers[2] = {0, 0};
    return m;
}

GaugeInfo sampleGaugeInfo()
{
    GaugeInfo gi;
    gi.gaugeType = 6;
    gi.serialNumber = 0xA1B2C3D4u;
    gi.gaugeId = 17;
    gi.battery = 255;
    gi.firmwareVersion = 0x1234;
    gi.gaugeWords[0] = 0x1111;
    gi.gaugeWords[1] = 0x2222;
    gi.gaugeWords[2] = 2;
    gi.flags = GAUGEINFO_FLAG_FIRMWARE_UPDATE | GAUGEINFO_FLAG_ASCAN_RANGE_AUTO;
    return gi;
}

Bytes encode(const Measurement &m)
{
    Bytes b;
    platform::ByteWriter w(b);
    MEASUREMENT_Encode(w, m);
    return b;
}

Bytes encode(const GaugeInfo &gi)
{
    Bytes b;
    platform::ByteWriter w(b);
    GAUGEINFO_Encode(w, gi);
    return b;
}

struct FieldAt {
    const char *name;
    std::size_t offset;
    std::size_t size;
    std::uint64_t value;
};

TEST(MeasurementLayout, FieldsSitAtTheirOffsets)
{
    const Measurement m = sampleMeasurement();
    const Bytes b = encode(m);
    ASSERT_EQ(b.size(), MEASUREMENT_SIZE);

    const FieldAt fields[] = {
        {"gaugeType", 0, 4, 14},
        {"units", 13, 4, 1},
        {"mode", 17, 4, 3},
        {"resolution", 21, 4, 2},
        {"layerpassMode", 25, 4, 1},
        {"valid", 29, 4, 1},
        {"velocity", 33, 2, 2331},
        {"timeBase", 35, 1, 60},
        {"noReadingIndicator", 36, 1, 2},
        {"echoTime", 37, 4, 3378},
        {"refThickness", 41, 8, bitsOf(12.5)},
        {"minThickness", 49, 8, bitsOf(9.75)},
        {"tempComp", 57, 4, 0xFFFFFFF9u},
        {"timeStamp", 61, 4, 3900000000u},
        {"nSamples", 65, 2, 320},
        {"ascanSpan", 67, 4, 33783},
        {"gain", 71, 2, 48},
        {"rectifyMode", 73, 4, 4},
        {"redLineTime", 77, 4, 1234},
        {"samples[0]", 81, 1, 1},
        {"samples[319]", 81 + 319, 1, static_cast<std::uint8_t>(319 * 7 + 1)},
        {"samples[320]", 81 + 320, 1, 0},
        {"samples[639]", 720, 1, 0},
        {"marker0.time", 721, 4, 3378},
        {"marker0.amplitude", 725, 1, 200},
        {"marker1.time", 726, 4, 6756},
        {"marker1.amplitude", 730, 1, 150},
        {"marker2.time", 731, 4, 0},
        {"marker2.amplitude", 735, 1, 0},
    };
    for (const FieldAt &f : fields) EXPECT_EQ(readLE(b, f.offset, f.size), f.value) << f.name;
    // The probe code, NUL-padded to its 9 bytes.
    EXPECT_EQ(Bytes(b.begin() + 4, b.begin() + 13), Bytes({'P', 'X', '-', '0', '7', 0, 0, 0, 0}));
}

TEST(MeasurementLayout, WrittenAndReadBackEqualByteForByte)
{
    const Measurement m = sampleMeasurement();
    const Bytes b = encode(m);

    platform::ByteReader r(b.data(), b.size());
    Measurement back;
    ASSERT_EQ(MEASUREMENT_Decode(r, back), TSR_ERR_NONE);
    EXPECT_TRUE(r.atEnd());
    EXPECT_EQ(back, m);
    EXPECT_EQ(encode(back), b);
}

TEST(MeasurementLayout, ConsecutiveRecordsDecodeInTurn)
{
    Measurement a = sampleMeasurement();
    Measurement c;
    c.echoTime = 999;
    Bytes b = encode(a);
    const Bytes second = encode(c);
    b.insert(b.end(), second.begin(), second.end());

    platform::ByteReader r(b.data(), b.size());
    Measurement outA, outC;
    ASSERT_EQ(MEASUREMENT_Decode(r, outA), TSR_ERR_NONE);
    ASSERT_EQ(MEASUREMENT_Decode(r, outC), TSR_ERR_NONE);
    EXPECT_EQ(outA, a);
    EXPECT_EQ(outC, c);
}

// A record already held, which a failed decode must leave as it was.
class MeasurementDecodeErrors : public ::testing::Test {
protected:
    Measurement held = sampleMeasurement();
    Measurement out = held;
    Bytes stored = [] {
        Measurement m;
        m.echoTime = 5000;
        m.nSamples = 640;
        std::memset(m.samples, 0x55, sizeof m.samples);
        return encode(m);
    }();
};

TEST_F(MeasurementDecodeErrors, TruncatedBytesAreAReadErrorAndNothingChanges)
{
    for (std::size_t size : {std::size_t{0}, std::size_t{1}, std::size_t{80}, MEASUREMENT_SIZE - 1}) {
        platform::ByteReader r(stored.data(), size);
        EXPECT_EQ(MEASUREMENT_Decode(r, out), TSR_ERR_FREAD) << size;
        EXPECT_FALSE(r.ok()) << size;
        EXPECT_EQ(out, held) << size;
    }
}

// A damaged count does not cost the reading: it is cut to the 640 samples the record holds,
// and the caller learns the count as stored so it can report the repair.
TEST_F(MeasurementDecodeErrors, SampleCountBeyondTheArrayIsCutTo640)
{
    const struct {
        std::uint16_t stored;
        std::uint16_t read;
    } cases[] = {{0, 0}, {320, 320}, {640, 640}, {641, 640}, {1000, 640}, {0xFFFF, 640}};
    for (const auto &c : cases) {
        stored[65] = static_cast<std::uint8_t>(c.stored);
        stored[66] = static_cast<std::uint8_t>(c.stored >> 8);
        platform::ByteReader r(stored.data(), stored.size());
        std::uint16_t claimed = 1;
        ASSERT_EQ(MEASUREMENT_Decode(r, out, &claimed), TSR_ERR_NONE) << c.stored;
        EXPECT_EQ(claimed, c.stored);
        EXPECT_EQ(out.nSamples, c.read) << c.stored;
        EXPECT_EQ(MEASUREMENT_SampleCount(out), c.read);
        EXPECT_EQ(out.echoTime, 5000);  // the rest of the reading is kept
        EXPECT_EQ(out.samples[639], 0x55);
        EXPECT_EQ(r.pos(), MEASUREMENT_SIZE);
        // Written again, the repaired reading stays within the array.
        EXPECT_EQ(readLE(encode(out), 65, 2), c.read);
    }
}

TEST_F(MeasurementDecodeErrors, FullSampleCountIsAccepted)
{
    platform::ByteReader r(stored.data(), stored.size());
    ASSERT_EQ(MEASUREMENT_Decode(r, out), TSR_ERR_NONE);
    EXPECT_EQ(out.nSamples, 640);
    EXPECT_EQ(out.samples[639], 0x55);
}

TEST(MeasurementDecode, ProbeCodeFillingItsWidthComesBackTerminated)
{
    Bytes b = encode(Measurement{});
    std::memcpy(b.data() + 4, "ABCDEFGHI", 9);
    platform::ByteReader r(b.data(), b.size());
    Measurement m;
    ASSERT_EQ(MEASUREMENT_Decode(r, m), TSR_ERR_NONE);
    EXPECT_STREQ(m.probeCode, "ABCDEFGH");
    // Fields after the text are still read from their own offsets.
    EXPECT_EQ(r.pos(), MEASUREMENT_SIZE);
}

TEST(MeasurementDecode, OutOfRangeEnumsAreKeptAsStored)
{
    // Texts for them are looked up safely; the file's values stay as they were.
    Measurement m;
    m.units = 7;
    m.mode = -3;
    m.rectifyMode = 99;
    const Bytes b = encode(m);
    platform::ByteReader r(b.data(), b.size());
    Measurement back;
    ASSERT_EQ(MEASUREMENT_Decode(r, back), TSR_ERR_NONE);
    EXPECT_EQ(back, m);
}

TEST(MeasurementSamples, CountNeverExceedsTheArray)
{
    Measurement m = sampleMeasurement();
    m.nSamples = 700;  // only possible by a caller's mistake
    EXPECT_EQ(MEASUREMENT_SampleCount(m), MEASUREMENT_MAX_SAMPLES);
    const Bytes b = encode(m);
    EXPECT_EQ(readLE(b, 65, 2), MEASUREMENT_MAX_SAMPLES);
    platform::ByteReader r(b.data(), b.size());
    Measurement back;
    EXPECT_EQ(MEASUREMENT_Decode(r, back), TSR_ERR_NONE);

    Measurement none;
    EXPECT_EQ(MEASUREMENT_SampleCount(none), 0u);
}

TEST(MeasurementSamples, SetSamplesCopiesAndZeroesTheRest)
{
    Measurement m;
    std::memset(m.samples, 0xEE, sizeof m.samples);
    std::uint8_t src[MEASUREMENT_MAX_SAMPLES + 1];
    for (std::size_t i = 0; i < sizeof src; ++i) src[i] = static_cast<std::uint8_t>(i + 1);

    ASSERT_EQ(MEASUREMENT_SetSamples(m, src, 320), TSR_ERR_NONE);
    EXPECT_EQ(m.nSamples, 320);
    EXPECT_EQ(m.samples[319], src[319]);
    EXPECT_EQ(m.samples[320], 0);
    EXPECT_EQ(m.samples[639], 0);

    ASSERT_EQ(MEASUREMENT_SetSamples(m, src, MEASUREMENT_MAX_SAMPLES), TSR_ERR_NONE);
    EXPECT_EQ(m.nSamples, 640);
    EXPECT_EQ(m.samples[639], src[639]);

    const Measurement held = m;
    EXPECT_EQ(MEASUREMENT_SetSamples(m, src, MEASUREMENT_MAX_SAMPLES + 1), TSR_ERR_INVALID_ARG);
    EXPECT_EQ(MEASUREMENT_SetSamples(m, nullptr, 10), TSR_ERR_INVALID_ARG);
    EXPECT_EQ(m, held);

    ASSERT_EQ(MEASUREMENT_SetSamples(m, nullptr, 0), TSR_ERR_NONE);
    EXPECT_EQ(m.nSamples, 0);
    EXPECT_EQ(m.samples[0], 0);
}

// --- GaugeInfo ----------------------------------------------------------------------------------

TEST(GaugeInfoLayout, FieldsSitAtTheirOffsetsAndRoundTrip)
{
    const GaugeInfo gi = sampleGaugeInfo();
    const Bytes b = encode(gi);
    ASSERT_EQ(b.size(), GAUGEINFO_SIZE);
    const FieldAt fields[] = {
        {"gaugeType", 0, 4, 6},          {"serialNumber", 4, 4, 0xA1B2C3D4u},
        {"gaugeId", 8, 1, 17},           {"battery", 9, 1, 255},
        {"firmwareVersion", 10, 2, 0x1234}, {"gaugeWords[0]", 12, 2, 0x1111},
        {"gaugeWords[1]", 14, 2, 0x2222}, {"gaugeWords[2]", 16, 2, 2},
        {"flags", 18, 4, 0x9},
    };
    for (const FieldAt &f : fields) EXPECT_EQ(readLE(b, f.offset, f.size), f.value) << f.name;

    platform::ByteReader r(b.data(), b.size());
    GaugeInfo back;
    ASSERT_EQ(GAUGEINFO_Decode(r, back), TSR_ERR_NONE);
    EXPECT_EQ(back, gi);
    EXPECT_TRUE(r.atEnd());
}

TEST(GaugeInfoLayout, TruncatedBytesAreAReadErrorAndNothingChanges)
{
    const Bytes b = encode(sampleGaugeInfo());
    GaugeInfo held;
    held.gaugeType = 3;
    held.serialNumber = 42;
    GaugeInfo out = held;
    platform::ByteReader r(b.data(), GAUGEINFO_SIZE - 1);
    EXPECT_EQ(GAUGEINFO_Decode(r, out), TSR_ERR_FREAD);
    EXPECT_EQ(out, held);
}

TEST(GaugeInfoFileFields, OnlyTypeSerialAndIdSurviveAFile)
{
    const GaugeInfo gi = sampleGaugeInfo();
    struct OrderCase {
        GaugeInfoFileOrder order;
        std::size_t serialAt;
        std::size_t idAt;
    };
    for (const OrderCase &c : {OrderCase{GaugeInfoFileOrder::SerialThenId, 4, 8},
                               OrderCase{GaugeInfoFileOrder::IdThenSerial, 5, 4}}) {
        Bytes b;
        platform::ByteWriter w(b);
        GAUGEINFO_EncodeFileFields(w, gi, c.order);
        ASSERT_EQ(b.size(), GAUGEINFO_FILE_FIELDS_SIZE);
        EXPECT_EQ(readLE(b, 0, 4), 6u);
        EXPECT_EQ(readLE(b, c.serialAt, 4), 0xA1B2C3D4u);
        EXPECT_EQ(readLE(b, c.idAt, 1), 17u);

        // Read into a record that still holds a live gauge's state: the point opened from the
        // file must not ask for a firmware update.
        GaugeInfo back = gi;
        platform::ByteReader r(b.data(), b.size());
        ASSERT_EQ(GAUGEINFO_DecodeFileFields(r, back, c.order), TSR_ERR_NONE);
        EXPECT_EQ(back.gaugeType, 6);
        EXPECT_EQ(back.serialNumber, 0xA1B2C3D4u);
        EXPECT_EQ(back.gaugeId, 17);
        EXPECT_EQ(back.battery, 0);
        EXPECT_EQ(back.firmwareVersion, 0);
        EXPECT_EQ(back.gaugeWords[2], 0);
        EXPECT_EQ(back.flags, 0u);

        GaugeInfo held = gi;
        platform::ByteReader shortReader(b.data(), b.size() - 1);
        EXPECT_EQ(GAUGEINFO_DecodeFileFields(shortReader, held, c.order), TSR_ERR_FREAD);
        EXPECT_EQ(held, gi);
    }
}

} // namespace
