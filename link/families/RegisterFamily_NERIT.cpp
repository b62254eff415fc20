/*
 * Composes one encoder table per NERIT variant from a common settings row and registers a decoder
 * and a table for each of four gauge types. GAUGE_TYPE_NERIT_A gets the NERITA decoder; the other
 * three share the NERITB decoder, and GAUGE_TYPE_NERIT_B and GAUGE_TYPE_LUNTA_B also share one
 * table. The tables are namespace-scope constants built once, so the pointers registered stay
 * valid for the program's life.
 */
#include "link/families/RegisterFamily_NERIT.h"

#include "data/TextStrings.h"
#include "data/TsrError.h"
#include "link/RxMessageHandler.h"
#include "link/SendToGauge.h"
#include "link/families/TxMessages_NERIT.h"
#include "link/families/UIMessageHandler_NERIT.h"

namespace {

// The settings every NERIT gauge takes.
SendToGaugeEncoders settingsRow()
{
    // Returned by value: each table below starts from its own copy and adds only its extra
    // commands.
    SendToGaugeEncoders e;
    e.SetSendAScan = TXMESSAGE_NERIT_SetSendAScan;
    e.SetUnits = TXMESSAGE_NERIT_SetUnits;
    e.SetVelocity = TXMESSAGE_NERIT_SetVelocity;
    e.SetLayerpass = TXMESSAGE_NERIT_SetLayerpass;
    e.SetAScanRange = TXMESSAGE_NERIT_SetAScanRange;
    return e;
}

// Gauge type 1: settings and its logger, no measure mode and no probe commands.
const SendToGaugeEncoders kType1 = [] {
    // No probe-type command is set here, so bProbeTypeNeedsProbe is left as the row has it.
    SendToGaugeEncoders e = settingsRow();
    e.StartRecordTransfer = TXMESSAGE_NERIT_StartRecordTransfer;
    e.DeleteAllRecords = TXMESSAGE_NERIT_DeleteAllRecords;
    return e;
}();

// Gauge type 3: no logger; probe zero, probe gain and probe type.
const SendToGaugeEncoders kType3 = [] {
    SendToGaugeEncoders e = settingsRow();
    e.SetMeasureMode = TXMESSAGE_NERIT_SetMeasureMode;
    e.StartProbeZero = TXMESSAGE_NERIT_StartProbeZero;
    e.StartSetProbeGain = TXMESSAGE_NERIT_StartSetProbeGain;
    e.SetProbeType = TXMESSAGE_NERIT_SetProbeType;
    // Set on every table that has SetProbeType, as the ZELDRA table does.
    e.bProbeTypeNeedsProbe = true;
    return e;
}();

// Gauge types 9 and 11: the logger, probe zero, probe type and power mode.
const SendToGaugeEncoders kType9And11 = [] {
    SendToGaugeEncoders e = settingsRow();
    e.SetMeasureMode = TXMESSAGE_NERIT_SetMeasureMode;
    e.StartRecordTransfer = TXMESSAGE_NERIT_StartRecordTransfer;
    e.DeleteAllRecords = TXMESSAGE_NERIT_DeleteAllRecords;
    e.StartProbeZero = TXMESSAGE_NERIT_StartProbeZero;
    e.SetProbeType = TXMESSAGE_NERIT_SetProbeType;
    e.bProbeTypeNeedsProbe = true;
    e.SetPowerMode = TXMESSAGE_NERIT_SetPowerMode;
    return e;
}();

} // namespace

int NERIT_RegisterFamily()
{
    // Pairs each gauge type with its decoder and encoder table so one loop can register all four
    // in list order.
    struct Row {
        std::int32_t type;
        RxMessageDecoder decoder;
        const SendToGaugeEncoders *encoders;
    };
    const Row rows[] = {
        {GAUGE_TYPE_NERIT_A, UIMH_NERITA_ProcessRxMessage, &kType1},
        {GAUGE_TYPE_KIRSO_A, UIMH_NERITB_ProcessRxMessage, &kType3},
        {GAUGE_TYPE_NERIT_B, UIMH_NERITB_ProcessRxMessage, &kType9And11},
        {GAUGE_TYPE_LUNTA_B, UIMH_NERITB_ProcessRxMessage, &kType9And11},
    };
    // Stops at the first refusal. Types earlier in the list stay registered, and a refused encoder
    // table leaves that type's decoder in place.
    for (const Row &r : rows) {
        if (int rc = RXMSGHANDLER_RegisterDecoder(r.type, r.decoder); rc != TSR_ERR_NONE) return rc;
        if (int rc = SENDTOGAUGE_RegisterEncoders(r.type, r.encoders); rc != TSR_ERR_NONE) return rc;
    }
    return TSR_ERR_NONE;
}
