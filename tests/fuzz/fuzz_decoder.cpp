// A gauge family's message decoder under arbitrary messages: whatever the gauge sends, each
// frame (or version-3 record) that passed the link's checks must be decoded without reading
// past it, crashing or leaking. Built once per family (TESSARA_FUZZ_FAMILY names it).
//
// Input: byte 0 picks the gauge type among the family's and whether a record transfer is under
// way; the rest is a sequence of messages, each
//   TessaraV4: id (u16), payload length (u16, low 13 bits), payload
//   TessaraV3: one byte (bit 0: long record), then 1 or 5 data bytes
// wrapped into a whole frame (start, sync, length, CRC) as the frame assembler delivers it,
// in a block of its exact size.

#include "data/AppSettings.h"
#include "data/TextStrings.h"
#include "link/ConnectionQueues.h"
#include "link/Crc16.h"
#include "link/FrameFormat.h"
#include "link/RxMessageHandler.h"
#include "link/TessaraFTC.h"
#include "link/TransferQueues.h"
#include "link/families/RegisterFamily_LiveOnly.h"
#include "link/families/RegisterFamily_NERIT.h"
#include "link/families/RegisterFamily_ZELNOR.h"
#include "link/families/RegisterFamily_ZELTAMO.h"
#include "tests/fuzz/FuzzSupport.h"

#include <cstdint>
#include <cstring>
#include <memory>
#include <string_view>
#include <vector>

#ifndef TESSARA_FUZZ_FAMILY
#error TESSARA_FUZZ_FAMILY names the family
#endif

namespace {

struct Family {
    std::string_view name;
    std::vector<std::int32_t> types;
    bool framed;
    bool files;  // writes the files of the block transfer
};

const Family &family()
{
    static const Family families[] = {
        {"nerit", {GAUGE_TYPE_NERIT_A, GAUGE_TYPE_KIRSO_A, GAUGE_TYPE_NERIT_B, GAUGE_TYPE_LUNTA_B}, true, false},
        {"zelnor", {GAUGE_TYPE_ZEL_ORBI, GAUGE_TYPE_ZEL_QUAT}, true, false},
        {"zelta", {GAUGE_TYPE_ZELTA}, true, true},
        {"zelmo", {GAUGE_TYPE_ZELMO}, true, true},
        {"zeldra", {GAUGE_TYPE_ZELDRA}, true, false},
        {"zelpik", {GAUGE_TYPE_ZELPIK}, true, false},
        {"trv3", {GAUGE_TYPE_DRAV_MO, GAUGE_TYPE_DRAV_PIK}, false, false},
    };
    for (const Family &f : families)
        if (f.name == TESSARA_FUZZ_FAMILY) return f;
    std::abort();
}

std::int32_t gSequence = 0;

void decode(std::int32_t gaugeType, std::unique_ptr<std::uint8_t[]> frame, std::size_t length)
{
    RxMessage m;
    m.lLength = static_cast<std::int32_t>(length);
    m.pucFrame = std::move(frame);
    m.lSequence = gSequence++;
    RXMSGHANDLER_GetDecoder(gaugeType)(&m, gaugeType);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    fuzzsupport::init();
    APPSETTINGS_SetDefaults();
    if (NERIT_RegisterFamily() || ZELNOR_RegisterFamily() || ZELTAMO_RegisterFamilies() ||
        ZELDRA_RegisterFamily() || ZELPIK_RegisterFamily() || TRV3_RegisterFamily())
        std::abort();
    (void)family();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    if (size < 1) return 0;
    const Family &f = family();
    const std::int32_t type = f.types[(data[0] >> 1) % f.types.size()];
    APPSETTINGS_SetConnectionSettings(3, 115200, type);
    APPSETTINGS_SetGaugeOptions(type, &gAppSettings.ulGaugeOptions);
    if (data[0] & 1) RXMSGHANDLER_RecordTransfer_Start();

    std::size_t pos = 1;
    for (int messages = 0; messages < 16 && pos < size; ++messages) {
        if (f.framed) {
            if (size - pos < 4) break;
            const std::uint16_t id = static_cast<std::uint16_t>(data[pos] | data[pos + 1] << 8);
            std::size_t n = (data[pos + 2] | data[pos + 3] << 8) & 0x1FFF;
            pos += 4;
            if (n > size - pos) n = size - pos;
            if (n > TESSARAV4_MAX_FRAME_LENGTH - 9) n = TESSARAV4_MAX_FRAME_LENGTH - 9;
            std::size_t length = 0;
            auto frame = fuzzsupport::v4Frame(id, data + pos, n, length);
            pos += n;
            decode(type, std::move(frame), length);
        } else {
            const std::size_t n = (data[pos++] & 1) ? 5 : 1;
            if (size - pos < n) break;
            std::unique_ptr<std::uint8_t[]> frame(new std::uint8_t[n + 2]);
            frame[0] = TESSARAV3_START_BYTE;
            std::memcpy(frame.get() + 1, data + pos, n);
            frame[n + 1] = TESSARAV3_END_BYTE;
            pos += n;
            decode(type, std::move(frame), n + 2);
        }
    }

    // Back to a connection's start for the next input.
    RXMSGHANDLER_RecordTransfer_Ended();
    if (f.files) {
        TESSARAFTC_Reset();
        fuzzsupport::sweepAppData();
    }
    return 0;
}
