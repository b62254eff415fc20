#include "data/Probe.h"
#include "data/TextStrings.h"
#include "data/TsrError.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

TEST(ProbeConfiguration, EveryTypeHasItsConfiguration)
{
    struct Row {
        std::int32_t type;
        ProbeConfigurationEnum config;
    };
    const Row rows[] = {
        {0, PROBE_CONFIG_TWIN_ELEMENT},    {1, PROBE_CONFIG_TWIN_ELEMENT},
        {2, PROBE_CONFIG_SINGLE_ELEMENT},  {3, PROBE_CONFIG_SINGLE_ELEMENT},
        {4, PROBE_CONFIG_SINGLE_ELEMENT},  {5, PROBE_CONFIG_SINGLE_ELEMENT},
        {6, PROBE_CONFIG_SINGLE_ELEMENT},  {7, PROBE_CONFIG_TWIN_ELEMENT},
        {8, PROBE_CONFIG_TWIN_ELEMENT},    {9, PROBE_CONFIG_TWIN_ELEMENT},
        {10, PROBE_CONFIG_TWIN_ELEMENT},   {11, PROBE_CONFIG_TWIN_ELEMENT},
        {12, PROBE_CONFIG_TWIN_ELEMENT},   {13, PROBE_CONFIG_TWIN_ELEMENT},
        {14, PROBE_CONFIG_DELAY_LINE},     {15, PROBE_CONFIG_DELAY_LINE},
        {16, PROBE_CONFIG_TWIN_ELEMENT},   {17, PROBE_CONFIG_TWIN_ELEMENT},
        {-1, PROBE_CONFIG_TWIN_ELEMENT},
    };
    for (const Row &r : rows) {
        EXPECT_EQ(PROBE_GetProbeConfiguration(r.type), r.config) << r.type;
        EXPECT_EQ(PROBE_GetIsTwinElementProbe(r.type), r.config == PROBE_CONFIG_TWIN_ELEMENT)
            << r.type;
        EXPECT_EQ(PROBE_GetIsSingleElementProbe(r.type), r.config == PROBE_CONFIG_SINGLE_ELEMENT)
            << r.type;
        EXPECT_EQ(PROBE_GetIsDelayLineProbe(r.type), r.config == PROBE_CONFIG_DELAY_LINE) << r.type;
    }
}

TEST(ProbeConfiguration, TwinElementByCodeCountsType1AsNotTwin)
{
    for (std::int32_t type = 0; type < PROBE_TYPE_COUNT; ++type) {
        const bool notTwin = (type >= 1 && type <= 6) || type == 14 || type == 15;
        EXPECT_EQ(PROBE_IsTwinElementProbe(apcTEXT_ProbeType[type]), notTwin ? 0 : 1) << type;
    }
    EXPECT_EQ(PROBE_IsTwinElementProbe("PX-99"), 1);
    EXPECT_EQ(PROBE_IsTwinElementProbe(""), 1);
    EXPECT_EQ(PROBE_IsTwinElementProbe(nullptr), 1);
}

TEST(ProbeNames, TypeToNameAndBack)
{
    for (std::int32_t type = 0; type < PROBE_TYPE_COUNT; ++type) {
        char code[PROBE_CODE_LEN];
        std::memset(code, 'X', sizeof code);
        ASSERT_EQ(PROBE_GetProbeNameFromTessaraProbeType(code, type), TSR_ERR_NONE);
        EXPECT_STREQ(code, apcTEXT_ProbeType[type]);
        EXPECT_EQ(PROBE_GetTessaraProbeTypeFromProbeName(code), type);
    }
    char code[PROBE_CODE_LEN] = {};
    PROBE_GetProbeNameFromTessaraProbeType(code, 7);
    EXPECT_STREQ(code, "PX-07");
    EXPECT_EQ(PROBE_GetTessaraProbeTypeFromProbeName("PX-07"), 7);
}

TEST(ProbeNames, OutOfRangeTypeGivesDashesAndAnError)
{
    for (std::int32_t type : {-1, 17, 255, 1 << 30}) {
        char code[PROBE_CODE_LEN] = "PX-05";
        EXPECT_EQ(PROBE_GetProbeNameFromTessaraProbeType(code, type), TSR_ERR_INVALID_ARG) << type;
        EXPECT_STREQ(code, "---") << type;
    }
    EXPECT_EQ(PROBE_GetProbeNameFromTessaraProbeType(nullptr, 3), TSR_ERR_INVALID_ARG);
}

TEST(ProbeNames, UnknownOrUnterminatedNamesGiveNoType)
{
    EXPECT_EQ(PROBE_GetTessaraProbeTypeFromProbeName("PX-99"), 0);
    EXPECT_EQ(PROBE_GetTessaraProbeTypeFromProbeName("px-07"), 0);
    EXPECT_EQ(PROBE_GetTessaraProbeTypeFromProbeName("PX-07 "), 0);
    EXPECT_EQ(PROBE_GetTessaraProbeTypeFromProbeName(""), 0);
    EXPECT_EQ(PROBE_GetTessaraProbeTypeFromProbeName(nullptr), 0);
    // A probe code field from a gauge or a file that fills its width without a zero is read no
    // further than the compared width.
    const char unterminated[PROBE_CODE_LEN] = {'P', 'X', '-', '0', '7', 'A', 'B', 'C', 'D'};
    EXPECT_EQ(PROBE_GetTessaraProbeTypeFromProbeName(unterminated), 0);
    EXPECT_EQ(PROBE_IsTwinElementProbe(unterminated), 1);
}

TEST(ProbeCodes, ZELProbeIds)
{
    struct Row {
        std::uint16_t id;
        std::int32_t type;
    };
    const Row rows[] = {
        {2866, 2},   {2868, 14},  {3104, 7},   {4916, 16},  {4976, 8},   {5170, 3},
        {6528, 11},  {6994, 4},   {8816, 9},   {9074, 5},   {10610, 6},  {10864, 10},
        {17008, 12}, {18992, 13}, {21360, 15}, {0, 0},      {1, 0},      {2867, 0},
        {21361, 0},  {65535, 0},
    };
    for (const Row &r : rows)
        EXPECT_EQ(PROBE_CONVERT_ZELProbeIDToTessaraProbeTypeEnum(r.id), r.type) << r.id;
}

TEST(ProbeCodes, NERITAndZELDRACodes)
{
    const std::int32_t nerit[10] = {0, 0, 2, 0, 4, 6, 5, 7, 8, 0};
    for (int code = 0; code < 10; ++code)
        EXPECT_EQ(PROBE_CONVERT_NERITProbeTypeToTessaraProbeTypeEnum(static_cast<std::uint8_t>(code)),
                  nerit[code])
            << code;
    EXPECT_EQ(PROBE_CONVERT_NERITProbeTypeToTessaraProbeTypeEnum(255), 0);

    EXPECT_EQ(PROBE_CONVERT_ZELDRAProbeTypeToTessaraProbeTypeEnum(2), PROBE_TYPE_PX14);
    for (int code : {0, 1, 3, 14, 255})
        EXPECT_EQ(PROBE_CONVERT_ZELDRAProbeTypeToTessaraProbeTypeEnum(static_cast<std::uint8_t>(code)),
                  0)
            << code;
}

} // namespace
