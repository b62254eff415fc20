// The record and B-scan files the file-based gauges keep (ZELTA ".dld" and ".bsd", ZELMO
// ".dlr"), as the import reads them after the block transfer: any bytes must give a status,
// never a crash or a read past the data. Byte 0 picks the kind; the rest is the file. Without
// a survey insert thread each import reads its header and its first reading.

#include "data/TsrError.h"
#include "gaugefiles/GaugeRecordExtract.h"
#include "tests/fuzz/FuzzSupport.h"

#include <span>

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    fuzzsupport::init();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    if (size < 1) return 0;
    static const std::string path = fuzzsupport::appDataFile("record.dat");
    fuzzsupport::writeFile(path, std::span(data + 1, size - 1));
    switch (data[0] % 3) {
    case 0: {
        ZeltaRecordHeader h{};
        if (ZELTARECORDEXTRACT_Record_ReadHeader(path.c_str(), &h) == TSR_ERR_NONE)
            ZELTARECORDEXTRACT_Record_ReadAndInsertMPoints(path.c_str(), h);
        break;
    }
    case 1: {
        ZeltaBScanHeader h{};
        if (ZELTARECORDEXTRACT_BScan_ReadHeader(path.c_str(), &h) == TSR_ERR_NONE)
            ZELTARECORDEXTRACT_BScan_ReadAndInsertMPoints(path.c_str(), h);
        break;
    }
    default: {
        ZelmoRecordHeader h{};
        if (ZELMORECORDEXTRACT_Record_ReadHeader(path.c_str(), &h) == TSR_ERR_NONE)
            ZELMORECORDEXTRACT_Record_ReadAndInsertMPoints(path.c_str(), h);
        break;
    }
    }
    return 0;
}
