// Template files are copied between machines: any bytes must give a status, never a crash or a
// read past the data.

#include "data/TemplateFile.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    TemplateData t;
    TEMPLATEFILE_ReadFromBytes(&t, data, size);
    return 0;
}
