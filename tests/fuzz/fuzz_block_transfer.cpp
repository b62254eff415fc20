// The receiving side of the block file transfer (ZELTA, ZELMO) under arbitrary blocks: whatever
// the gauge sends, a block is stored, refused or ignored, and nothing is written outside the
// application-data folder. Byte 0: bit 0 picks the ZELMO layout, bit 1 a record transfer under
// way; then up to 8 blocks (a file of up to 15 KB; every refused block costs a log line), each a
// length (u16, low 12 bits) and that many bytes behind the 7-byte frame header, wrapped into a
// whole frame with its CRC in a block of its exact size.

#include "link/Crc16.h"
#include "link/FrameFormat.h"
#include "link/TessaraFTC.h"
#include "link/TransferQueues.h"
#include "tests/fuzz/FuzzSupport.h"

#include <cstring>
#include <memory>
#include <vector>

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    fuzzsupport::init();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    if (size < 1) return 0;
    const FileBlockLayout &layout = (data[0] & 1) ? FILEBLOCK_ZELMO : FILEBLOCK_ZELTA;
    if (data[0] & 2) RXMSGHANDLER_RecordTransfer_Start();
    std::size_t pos = 1;
    for (int blocks = 0; blocks < 8 && size - pos >= 2; ++blocks) {
        std::size_t n = (data[pos] | data[pos + 1] << 8) & 0x0FFF;
        pos += 2;
        if (n > size - pos) n = size - pos;
        std::size_t length = 0;
        auto block = fuzzsupport::v4Frame(static_cast<std::uint16_t>(layout.blockToPc), data + pos, n, length);
        pos += n;
        TESSARAFTC_ReceiveFileDataBlock(layout, block.get(), static_cast<std::int32_t>(length));
    }
    RXMSGHANDLER_RecordTransfer_Ended();
    TESSARAFTC_Reset();
    fuzzsupport::sweepAppData();
    return 0;
}
