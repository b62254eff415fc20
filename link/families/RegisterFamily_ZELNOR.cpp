/*
 * Registers one decoder and one encoder table for both ZELNOR gauge types: the decoder into the
 * receive dispatcher, the table into the command layer. Both types get the same table pointer, so
 * they understand the same commands.
 */
#include "link/families/RegisterFamily_ZELNOR.h"

#include "data/TextStrings.h"
#include "data/TsrError.h"
#include "link/RxMessageHandler.h"
#include "link/SendToGauge.h"
#include "link/families/TxMessages_ZELNOR.h"
#include "link/families/UIMessageHandler_ZELNOR.h"

namespace {

// What these gauges understand; a null entry is a command they do not have.
const SendToGaugeEncoders kZelnorEncoders = [] {
    // Only file and logger housekeeping is set: record, template and B-scan file lists, transfers
    // and deletes, date, velocity table, comment list and logger template. No live-setting entry
    // is set.
    SendToGaugeEncoders e;
    e.GetRecordList = TXMESSAGE_ZELNOR_GetDataLoggerRecordFileList;
    e.GetRecordFile = TXMESSAGE_ZELNOR_GetRecordFile;
    e.AbortRecordTransfer = TXMESSAGE_ZELNOR_AbortRecordTransfer;
    // Of the tables in these files, only this one sets SetMessageAck.
    e.SetMessageAck = TXMESSAGE_ZELNOR_SetMessageAck;
    e.DeleteAllRecords = TXMESSAGE_ZELNOR_DeleteAllRecords;
    e.DeleteRecord = TXMESSAGE_ZELNOR_DeleteRecords;
    e.DeleteAllTemplates = TXMESSAGE_ZELNOR_DeleteAllTemplates;
    e.DeleteTemplates = TXMESSAGE_ZELNOR_DeleteTemplates;
    e.GetBScanFileList = TXMESSAGE_ZELNOR_GetBScanFileList;
    e.GetBScanFile = TXMESSAGE_ZELNOR_GetBScanFile;
    e.DeleteAllBScanFiles = TXMESSAGE_ZELNOR_DeleteAllBScanFiles;
    e.DeleteBScanFile = TXMESSAGE_ZELNOR_DeleteBScanFile;
    e.SetDateTime = TXMESSAGE_ZELNOR_SetDateTime;
    e.SetMaterialVelocityTable = TXMESSAGE_ZELNOR_SetMaterialVelocityTable;
    e.SetCommentList = TXMESSAGE_ZELNOR_SetCommentList;
    e.DataLoggerTemplate = TXMESSAGE_ZELNOR_DataLoggerTemplate;
    return e;
}();

} // namespace

int ZELNOR_RegisterFamily()
{
    // GAUGE_TYPE_ZEL_ORBI is registered before GAUGE_TYPE_ZEL_QUAT. A refusal stops the loop and
    // leaves any earlier registration in place.
    for (const std::int32_t type : {GAUGE_TYPE_ZEL_ORBI, GAUGE_TYPE_ZEL_QUAT}) {
        if (int rc = RXMSGHANDLER_RegisterDecoder(type, UIMH_ZELNOR_ProcessRxMessage); rc != TSR_ERR_NONE)
            return rc;
        if (int rc = SENDTOGAUGE_RegisterEncoders(type, &kZelnorEncoders); rc != TSR_ERR_NONE) return rc;
    }
    return TSR_ERR_NONE;
}
