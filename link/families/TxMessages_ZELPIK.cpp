/*
 * Encodes the ZELPIK commands as fixed frames using the shared family frame helper. Each function
 * sizes a frame, writes its fields at offsets from kPayload and passes kFamily to queue(). No
 * command shares state with another.
 */
#include "link/families/TxMessages_ZELPIK.h"

#include "data/TextStrings.h"
#include "data/convert.h"
#include "link/families/FamilyFrame.h"
#include "link/families/convert_ZELPIK.h"

using familyframe::FixedFrame;
using familyframe::kPayload;

namespace {
constexpr const char *kFamily = "ZELPIK";
} // namespace

int TXMESSAGE_ZELPIK_SetMSetup(const MSetup *setup)
{
    if (!setup) return TSR_ERR_INVALID_ARG;
    std::uint16_t velocity = setup->usVelocity;
    // The velocity is converted only when the mask selects it and the units are imperial;
    // otherwise the stored value goes out unchanged.
    if ((setup->ucChangeMask & MSETUP_VELOCITY) && setup->eUnits == UNITS_IMPERIAL)
        velocity = CONVERT_VelocityUnits(velocity, UNITS_IMPERIAL, UNITS_METRIC);
    FixedFrame f(ZELPIK_CMD_MSETUP, 24);
    f.put8(kPayload, setup->ucChangeMask);
    f.put8(kPayload + 2, static_cast<std::uint8_t>(CONVERT_ZELPIK_FromTessaraMeasureModeEnum(setup->eMeasureMode)));
    f.put8(kPayload + 4, setup->eLayerpassMode == LAYERPASS_ON ? 1 : 0);
    f.put8(kPayload + 5, static_cast<std::uint8_t>(CONVERT_ZELPIK_FromTessaraAScanRangeEnum(setup->eAScanRange)));
    // Written after the optional conversion, so the frame always carries the m/s value when
    // velocity is selected.
    f.put16(kPayload + 6, velocity);
    return f.queue(kFamily);
}

int TXMESSAGE_ZELPIK_SetProbeZero()
{
    FixedFrame f(ZELPIK_CMD_PROBE_ZERO, 15);
    f.put32(kPayload, 1);
    return f.queue(kFamily);
}

int TXMESSAGE_ZELPIK_SetGainMode(std::uint8_t manual, std::uint16_t gainDb)
{
    FixedFrame f(ZELPIK_CMD_SET_GAIN_MODE, 16);
    // manual and autoDetect are reduced to 0 or 1; probeType below keeps only its low byte.
    f.put8(kPayload, manual ? 1 : 0);
    f.put16(kPayload + 1, gainDb);
    return f.queue(kFamily);
}

int TXMESSAGE_ZELPIK_StartSetProbeGain()
{
    FixedFrame f(ZELPIK_CMD_SET_PROBE_GAIN, 16);
    f.put32(kPayload, 1);
    return f.queue(kFamily);
}

int TXMESSAGE_ZELPIK_SetProbeType(std::int32_t probeType, std::int32_t autoDetect)
{
    FixedFrame f(ZELPIK_CMD_SET_PROBE_TYPE, 16);
    f.put8(kPayload, autoDetect ? 1 : 0);
    f.put8(kPayload + 1, static_cast<std::uint8_t>(probeType));
    return f.queue(kFamily);
}
