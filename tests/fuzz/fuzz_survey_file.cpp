// Survey files come from disks, mail and other machines: any bytes must give a status, never a
// crash or a read past the data.

#include "data/SurveyFile.h"

#include <cstddef>
#include <cstdint>
#include <memory>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    std::unique_ptr<Survey> survey;
    SURVEYFILE_ReadSurveyFromBytes(data, size, survey);
    return 0;
}
