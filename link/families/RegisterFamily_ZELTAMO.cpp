/*
 * Builds the encoder tables of the file-based ZELTA and ZELMO gauges and registers each type's
 * decoder, then its table. Registration stops at the first refusal. ZELTA is fully registered
 * before ZELMO is started, so a ZELMO failure still leaves ZELTA working. Both tables are
 * namespace-scope constants, so the registered pointers stay valid.
 */
#include "link/families/RegisterFamily_ZELTAMO.h"

#include "data/TextStrings.h"
#include "data/TsrError.h"
#include "link/RxMessageHandler.h"
#include "link/SendToGauge.h"
#include "link/families/TxMessages_ZELTAMO.h"
#include "link/families/UIMessageHandler_ZELTAMO.h"

namespace {

// Record and B-scan files, their deletes, velocity table, comment list and date. Compared with the
// ZELNOR table, it has no SetMessageAck, DeleteTemplates or DataLoggerTemplate.
const SendToGaugeEncoders kZeltaEncoders = [] {
    SendToGaugeEncoders e;
    e.GetRecordList = TXMESSAGE_ZELTA_GetDataLoggerRecordFileList;
    e.GetRecordFile = TXMESSAGE_ZELTA_GetRecordFile;
    e.AbortRecordTransfer = TXMESSAGE_ZELTA_AbortRecordTransfer;
    e.DeleteAllRecords = TXMESSAGE_ZELTA_DeleteAllRecords;
    e.DeleteRecord = TXMESSAGE_ZELTA_DeleteRecord;
    e.DeleteAllTemplates = TXMESSAGE_ZELTA_DeleteAllTemplates;
    e.GetBScanFileList = TXMESSAGE_ZELTA_GetBScanFileList;
    e.GetBScanFile = TXMESSAGE_ZELTA_GetBScanFile;
    e.DeleteAllBScanFiles = TXMESSAGE_ZELTA_DeleteAllBScanFiles;
    e.DeleteBScanFile = TXMESSAGE_ZELTA_DeleteBScanFile;
    e.SetMaterialVelocityTable = TXMESSAGE_ZELTA_SetMaterialVelocityTable;
    e.SetCommentList = TXMESSAGE_ZELTA_SetCommentList;
    e.SetDateTime = TXMESSAGE_ZELTA_SetDateTime;
    return e;
}();

// Live settings go through the set-up message, and, unlike ZELPIK, the mask includes the units. It
// has no template, B-scan or comment-list commands.
const SendToGaugeEncoders kZelmoEncoders = [] {
    SendToGaugeEncoders e;
    e.SetMSetup = TXMESSAGE_ZELMO_SetMSetup;
    // Each bit picks one setting the set-up message carries.
    e.ucMSetupSettings = MSETUP_UNITS | MSETUP_MEASURE_MODE | MSETUP_LAYERPASS | MSETUP_ASCAN_RANGE | MSETUP_VELOCITY;
    e.GetRecordList = TXMESSAGE_ZELMO_GetDataLoggerRecordFileList;
    e.GetRecordFile = TXMESSAGE_ZELMO_GetRecordFile;
    e.AbortRecordTransfer = TXMESSAGE_ZELMO_AbortRecordTransfer;
    e.DeleteAllRecords = TXMESSAGE_ZELMO_DeleteAllRecords;
    e.DeleteRecord = TXMESSAGE_ZELMO_DeleteRecord;
    e.SetMaterialVelocityTable = TXMESSAGE_ZELMO_SetMaterialVelocityTable;
    e.SetDateTime = TXMESSAGE_ZELMO_SetDateTime;
    return e;
}();

} // namespace

int ZELTAMO_RegisterFamilies()
{
    if (int rc = RXMSGHANDLER_RegisterDecoder(GAUGE_TYPE_ZELTA, UIMH_ZELTA_ProcessRxMessage); rc != TSR_ERR_NONE) return rc;
    if (int rc = SENDTOGAUGE_RegisterEncoders(GAUGE_TYPE_ZELTA, &kZeltaEncoders); rc != TSR_ERR_NONE) return rc;
    if (int rc = RXMSGHANDLER_RegisterDecoder(GAUGE_TYPE_ZELMO, UIMH_ZELMO_ProcessRxMessage); rc != TSR_ERR_NONE) return rc;
    // The encoder registration's status is returned as it is: 0 or its refusal.
    return SENDTOGAUGE_RegisterEncoders(GAUGE_TYPE_ZELMO, &kZelmoEncoders);
}
