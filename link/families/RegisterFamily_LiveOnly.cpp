/*
 * Builds the command-encoder tables of the ZELDRA and ZELPIK families and registers each family's
 * receive decoder and encoders for its gauge type. The version-3 types share one decoder and get
 * no encoder table. Each registration puts the decoder into the receive dispatcher first, then the
 * encoders into the command layer, and stops at the first refusal. The tables are namespace-scope
 * constants, so the pointers handed over stay valid while the program runs.
 */
#include "link/families/RegisterFamily_LiveOnly.h"

#include "data/TextStrings.h"
#include "data/TsrError.h"
#include "link/RxMessageHandler.h"
#include "link/SendToGauge.h"
#include "link/families/TxMessages_ZELDRA.h"
#include "link/families/TxMessages_ZELPIK.h"
#include "link/families/UIMessageHandler_TRV3.h"
#include "link/families/UIMessageHandler_ZELDRA.h"
#include "link/families/UIMessageHandler_ZELPIK.h"

namespace {

// Each setting through its own message; probe zero, probe type (never 0), gain mode and the
// probe's two gains.
const SendToGaugeEncoders kZeldra = [] {
    SendToGaugeEncoders e;
    e.SetUnits = TXMESSAGE_ZELDRA_SetUnits;
    e.SetMeasureMode = TXMESSAGE_ZELDRA_SetMeasureMode;
    e.SetVelocity = TXMESSAGE_ZELDRA_SetVelocity;
    e.SetLayerpass = TXMESSAGE_ZELDRA_SetLayerpass;
    e.SetAScanRange = TXMESSAGE_ZELDRA_SetAScanRange;
    e.StartProbeZero = TXMESSAGE_ZELDRA_SetProbeZero;
    e.SetProbeType = TXMESSAGE_ZELDRA_SetProbeType;
    e.bProbeTypeNeedsProbe = true;
    e.SetManualGain = TXMESSAGE_ZELDRA_SetGainMode;
    e.SetProbeGains = TXMESSAGE_ZELDRA_SetProbeGain;
    return e;
}();

// The measurement settings through the set-up message (the units are fixed: metric); a
// velocity goes with the units it is given in.
const SendToGaugeEncoders kZelpik = [] {
    SendToGaugeEncoders e;
    e.SetMSetup = TXMESSAGE_ZELPIK_SetMSetup;
    // Unlike the ZELMO table, this mask leaves out MSETUP_UNITS, so only these four settings go
    // through the set-up message.
    e.ucMSetupSettings = MSETUP_MEASURE_MODE | MSETUP_LAYERPASS | MSETUP_ASCAN_RANGE | MSETUP_VELOCITY;
    e.bMSetupVelocityWithUnits = true;
    e.StartProbeZero = TXMESSAGE_ZELPIK_SetProbeZero;
    e.StartSetProbeGain = TXMESSAGE_ZELPIK_StartSetProbeGain;
    e.SetProbeType = TXMESSAGE_ZELPIK_SetProbeType;
    e.SetManualGain = TXMESSAGE_ZELPIK_SetGainMode;
    return e;
}();

int registerType(std::int32_t type, RxMessageDecoder decoder, const SendToGaugeEncoders *encoders)
{
    // If the decoder is refused, no encoders are registered. If the encoders are refused, the
    // decoder stays registered.
    if (int rc = RXMSGHANDLER_RegisterDecoder(type, decoder); rc != TSR_ERR_NONE) return rc;
    return SENDTOGAUGE_RegisterEncoders(type, encoders);
}

} // namespace

int ZELDRA_RegisterFamily() { return registerType(GAUGE_TYPE_ZELDRA, UIMH_ZELDRA_ProcessRxMessage, &kZeldra); }

int ZELPIK_RegisterFamily() { return registerType(GAUGE_TYPE_ZELPIK, UIMH_ZELPIK_ProcessRxMessage, &kZelpik); }

int TRV3_RegisterFamily()
{
    // Both version-3 types take the same decoder and nullptr for encoders. A failure on the first
    // type leaves the second unregistered.
    for (const std::int32_t type : {GAUGE_TYPE_DRAV_MO, GAUGE_TYPE_DRAV_PIK})
        if (int rc = registerType(type, UIMH_TRV3_ProcessRxMessage, nullptr); rc != TSR_ERR_NONE) return rc;
    return TSR_ERR_NONE;
}
