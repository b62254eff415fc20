#include "gaugefiles/TransferPanelCore.h"

#include "data/AppLog.h"
#include "data/SurveyInsertThread.h"
#include "data/TsrError.h"
#include "gaugefiles/GaugeFileHooks.h"
#include "panels/RecordXferUI.h"
#include "platform/Cursor.h"
#include "platform/Dialogs.h"
#include "platform/EventLoop.h"
#include "platform/Popups.h"

#include <QTimer>

#include <cstring>
#include <optional>

namespace xferpanel {

namespace {

using UI = GaugeTransferUI;

int msec(double seconds) { return static_cast<int>(seconds * 1000.0); }

const char *kindText(const Panel &p) { return p.v.bscan ? "B-Scan" : "Record"; }

// Ends the panel's event loop once the abort or all-done flag is set.
void finish(Panel &p)
{
    if (p.ui) p.ui->done(p.allDone && !p.abort ? QDialog::Accepted : QDialog::Rejected);
}

void restartWatchdog(Panel &p)
{
    // Only while files are being fetched: a late progress event (a copied file reports its 100
    // percent after its end) must not start a watchdog that fires during the import.
    if (p.ui && p.fetching && !p.abort && !p.allDone)
        p.ui->watchdog->start(msec(GAUGEFILES_GetTimings().transferWatchdog));
}

void setupPanel(Panel &p)
{
    p.ui->setMaximum(UI::CTRL_FILES_PROGRESS, static_cast<int>(p.list.size()));
    p.ui->setMaximum(UI::CTRL_FILE_PROGRESS, 100);
    p.ui->setValue(UI::CTRL_FILE_PROGRESS, 0);
    p.ui->setValue(UI::CTRL_FILES_PROGRESS, 0);
    p.ui->watchdog->stop();
}

// The survey takes one transfer at a time: wait, for a bounded time, until the previous one has
// been inserted.
bool waitForInsertThread(const Panel &p)
{
    if (SURVEYINSERT_WaitUntilReady(GAUGEFILES_GetTimings().insertReadyLimit)) return true;
    LogPrintf("%s Transfer: the survey insert is still busy; transfer not started", kindText(p));
    platform::MessagePopup(p.v.title,
                           "The survey is still busy with an earlier transfer.\rPlease try again.");
    return false;
}

void requestNextFile(Panel &p)
{
    // Nothing more is asked of the gauge once the user aborted or the watchdog fired.
    if (!p.ui || !p.fetching || p.abort) return;
    for (std::size_t i = 0; i < p.list.size(); ++i) {
        GaugeFileEntry &e = p.list[i];
        if (!(e.ucFlags & GAUGEFILE_SELECTED) || (e.ucFlags & (GAUGEFILE_REQUESTED | GAUGEFILE_RECEIVED)) ||
            p.files[i].notRequested)
            continue;
        const std::string name = FileName(e);
        if (p.v.logsRequest) LogPrintf("Record Transfer Get [%s]", name.c_str());
        RXMSGHANDLER_RecordTransfer_Start();
        p.files[i].lostAtRequest = SURVEYINSERT_GetLostCount();
        p.current = static_cast<int>(i);
        if (p.v.request && p.v.request(name.c_str()) == TSR_ERR_INVALID_ARG) {
            // A name the gauge cannot be asked for (too long for the request, or no file name
            // the program takes): no answer will come, so that file is left out and the others
            // go on.
            LogPrintf("%s Transfer Skipped [%s]: its name cannot be sent to the gauge", kindText(p), name.c_str());
            p.files[i].notRequested = true;
            p.current = -1;
            continue;
        }
        e.ucFlags |= GAUGEFILE_REQUESTED;
        p.ui->setMaximum(UI::CTRL_FILE_PROGRESS, p.v.perFilePercent ? 100 : e.lPoints);
        p.ui->setValue(UI::CTRL_FILE_PROGRESS, 0);
        p.ui->watchdog->start(msec(GAUGEFILES_GetTimings().transferWatchdog));
        return;
    }
    if (p.v.allDoneNeedsReceived) {
        bool all = true;
        for (std::size_t i = 0; i < p.list.size(); ++i) {
            const std::uint8_t need = GAUGEFILE_SELECTED | GAUGEFILE_REQUESTED | GAUGEFILE_RECEIVED;
            if ((p.list[i].ucFlags & need) != need && !p.files[i].notRequested) all = false;
        }
        p.allDone = all;
    } else {
        p.allDone = true;
    }
    if (p.allDone) finish(p);
}

void markReceived(Panel &p)
{
    for (GaugeFileEntry &e : p.list)
        if (e.ucFlags & GAUGEFILE_REQUESTED) e.ucFlags |= GAUGEFILE_RECEIVED;
}

// The end of the file being fetched: did it arrive whole?
void fileEnded(Panel &p, const RecXferEvent &ev)
{
    if (p.current < 0) return;
    const std::size_t i = static_cast<std::size_t>(p.current);
    p.current = -1;
    const GaugeFileEntry &e = p.list[i];
    const std::string name = FileName(e);
    const std::uint32_t lost = SURVEYINSERT_GetLostCount();
    p.lostAtLastEnd = lost;
    FileState &f = p.files[i];
    if (p.v.copiesFiles) {
        const auto complete = GAUGEFILES_GetHooks().TESSARAFTC_GetIsFileTransferComplete;
        f.whole = complete && complete() == 1;
        if (!f.whole) LogPrintf("%s Transfer Incomplete [%s]", kindText(p), name.c_str());
        return;
    }
    // A streamed file is one header and its points; the gauge's list says how many points.
    const bool counts = ev.lHeaderCount == 1 && ev.lPointCount >= e.lPoints;
    const bool nothingLost = lost == f.lostAtRequest;
    f.whole = counts && nothingLost;
    f.pointsArrived = ev.lPointCount;
    f.objectsLost = !nothingLost;
    if (!counts)
        LogPrintf("%s Transfer Incomplete [%s] %d of %d points", kindText(p), name.c_str(),
                  ev.lPointCount, e.lPoints);
    else if (!nothingLost)
        LogPrintf("%s Transfer Incomplete [%s] %u objects lost", kindText(p), name.c_str(),
                  static_cast<unsigned>(lost - f.lostAtRequest));
}

void handleEvent(Panel &p, const RecXferEvent &ev)
{
    switch (ev.eType) {
    case RECXFER_ADDED_HEADER:
        ++p.filesCounter;
        p.ui->setValue(UI::CTRL_FILES_PROGRESS, p.filesCounter);
        restartWatchdog(p);
        break;
    case RECXFER_ADDED_MPOINT:
        if (!p.v.handlesPoints) break;
        p.ui->setValue(UI::CTRL_FILE_PROGRESS, ev.lPointCount);
        restartWatchdog(p);
        break;
    case RECXFER_FILE_PERCENT:
        if (!p.v.handlesPercent) break;
        p.ui->setValue(UI::CTRL_FILE_PROGRESS, ev.lPercent);
        restartWatchdog(p);
        break;
    case RECXFER_ENDED:
        p.ui->watchdog->stop();
        fileEnded(p, ev);
        if (p.v.marksReceived) markReceived(p);
        requestNextFile(p);
        break;
    default:
        break;
    }
}

// Imports the copied files, one at a time, each once the survey has taken the previous one.
void extractIntoSurvey(Panel &p)
{
    if (p.v.bscan) {
        setupPanel(p);
    } else {
        p.ui->setValue(UI::CTRL_FILE_PROGRESS, 0);
        p.ui->setValue(UI::CTRL_FILES_PROGRESS, 0);
    }
    const GaugeFileTimings &t = GAUGEFILES_GetTimings();
    FileState *previous = nullptr;
    for (std::size_t i = 0; i < p.list.size(); ++i) {
        const GaugeFileEntry &e = p.list[i];
        if (!(e.ucFlags & GAUGEFILE_SELECTED) || !(e.ucFlags & GAUGEFILE_REQUESTED)) continue;
        if (!waitForInsertThread(p)) return;
        if (previous) {
            previous->lostAfterImport = SURVEYINSERT_GetLostCount();
            previous->settled = true;
        }
        p.ui->setValue(UI::CTRL_FILE_PROGRESS, 10);
        const std::string name = FileName(e);
        const auto importer = GAUGEFILES_ImporterFor(p.v.bscan ? p.v.gaugeType : e.eGaugeType, p.v.bscan);
        FileState &f = p.files[i];
        f.lostBeforeImport = SURVEYINSERT_GetLostCount();
        const int rc = importer ? importer(name.c_str()) : TSR_ERR_NOT_SUPPORTED;
        f.imported = rc == TSR_ERR_NONE;
        if (!f.imported)
            LogPrintf("%s Transfer Import Failed [%s] Error=%d", kindText(p), name.c_str(), rc);
        p.ui->setValue(UI::CTRL_FILE_PROGRESS, 99);
        p.ui->setValue(UI::CTRL_FILES_PROGRESS, static_cast<int>(i) + 1);
        platform::PLATFORM_DelayProcessingEvents(t.pauseAfterImport);
        previous = &f;
    }
    if (previous && SURVEYINSERT_WaitUntilReady(t.insertReadyLimit)) {
        previous->lostAfterImport = SURVEYINSERT_GetLostCount();
        previous->settled = true;
    }
}

// The files that reached the survey whole, once the panel has closed.
void collectFilesInSurvey(const Variant &v, const GaugeFileList &list, const std::vector<FileState> &files,
                          std::uint32_t lostAtLastEnd, GaugeFileList &out)
{
    if (!v.copiesFiles) {
        // Objects of the last files may still be on their way in: wait for the insert thread,
        // then make sure it dropped none of them.
        const bool settled = SURVEYINSERT_WaitUntilReady(GAUGEFILES_GetTimings().insertReadyLimit);
        if (!settled || SURVEYINSERT_GetLostCount() != lostAtLastEnd) {
            LogPrintf("%s Transfer: the survey did not take every object; no file counts as received",
                      v.bscan ? "B-Scan" : "Record");
            return;
        }
    }
    for (std::size_t i = 0; i < list.size(); ++i) {
        const FileState &f = files[i];
        bool in = f.whole;
        if (v.copiesFiles) in = in && f.imported && f.settled && f.lostAfterImport == f.lostBeforeImport;
        if (in) out.push_back(list[i]);
    }
}

// The files that did not arrive whole, once every file has had its turn.
std::vector<FileNotWhole> filesNotWhole(const GaugeFileList &list, const std::vector<FileState> &files)
{
    std::vector<FileNotWhole> out;
    for (std::size_t i = 0; i < list.size(); ++i) {
        const std::uint8_t flags = list[i].ucFlags;
        if (!(flags & GAUGEFILE_SELECTED)) continue;
        if (files[i].notRequested)
            out.push_back({FileName(list[i]), true});
        else if ((flags & GAUGEFILE_REQUESTED) && !files[i].whole)
            out.push_back({FileName(list[i]), false, files[i].pointsArrived, list[i].lPoints, files[i].objectsLost});
    }
    return out;
}

// Whether the operations a copied-file transfer needs are in the program.
bool copiedFilesAvailable(const Variant &v)
{
    return GAUGEFILES_GetHooks().TESSARAFTC_GetIsFileTransferComplete &&
           GAUGEFILES_ImporterFor(v.gaugeType, v.bscan);
}

void closePanel(Panel &p)
{
    RecXferEventTSQ_Discard();
    p.ui.reset();
    p.list.clear();
    p.files.clear();
    p.current = -1;
    p.fetching = false;
}

} // namespace

std::string FileName(const GaugeFileEntry &e)
{
    return std::string(e.acFileName, strnlen(e.acFileName, GAUGEFILE_NAME_LEN));
}

int Run(Panel &p, const Variant &v, const GaugeFileList &list, GaugeFileList *filesInSurvey)
{
    if (filesInSurvey) filesInSurvey->clear();
    if (p.ui) return TSR_ERR_FAILED;  // already open

    std::optional<platform::BusyCursor> cursor;
    if (v.record) cursor.emplace();

    if (v.copiesFiles && !copiedFilesAvailable(v)) {
        LogPrintf("%s Transfer: file transfer from gauge type %d is not available",
                  v.bscan ? "B-Scan" : "Record", v.gaugeType);
        platform::MessagePopup(v.title, v.bscan ? "B-Scan Files cannot be transferred from this gauge:\r"
                                                  "its file transfer is not available in this version."
                                                : "Record Files cannot be transferred from this gauge:\r"
                                                  "its file transfer is not available in this version.");
        return TSR_ERR_FAILED;
    }

    p.v = v;
    p.ui = v.makeUI();
    p.ui->controlCallback = [cbControls = v.cbControls, cbTimer = v.cbTimer](int control, int event) {
        if (control == UI::CTRL_WATCHDOG) {
            if (cbTimer) cbTimer(event);
        } else if (cbControls) {
            cbControls(control, event);
        }
    };
    p.ui->panelCallback = [cbPanel = v.cbPanel](int event) {
        if (cbPanel) cbPanel(event);
    };
    if (RecXferEventTSQ_Create(v.cbEvent) != TSR_ERR_NONE) {
        LogPrintf("%s Transfer: no event queue", kindText(p));
        closePanel(p);
        return TSR_ERR_FAILED;
    }
    p.allDone = false;
    p.filesCounter = 0;
    p.timedOut = false;
    p.list = list;
    p.files.assign(list.size(), FileState{});
    p.current = -1;
    p.lostAtLastEnd = SURVEYINSERT_GetLostCount();
    setupPanel(p);

    bool announced = false;
    if (v.announcesTransfer) {
        if (!waitForInsertThread(p)) {
            closePanel(p);
            return TSR_ERR_FAILED;
        }
        SURVEYINSERT_WriteTransferMessage(v.bscan ? SURVEYINSERT_MSG_BSCAN_STARTED : SURVEYINSERT_MSG_RECORD_STARTED);
        announced = true;
    }

    p.abort = false;
    p.fetching = true;
    requestNextFile(p);
    if (!p.abort && !p.allDone) platform::PLATFORM_ExecDialog(*p.ui);
    p.fetching = false;
    p.ui->watchdog->stop();
    platform::PLATFORM_DelayProcessingEvents(GAUGEFILES_GetTimings().settleAfterTransfer);

    if (p.allDone && v.copiesFiles) {
        p.ui->show();
        extractIntoSurvey(p);
    }
    if (announced)
        SURVEYINSERT_WriteTransferMessage(v.bscan ? SURVEYINSERT_MSG_BSCAN_STOPPED : SURVEYINSERT_MSG_RECORD_STOPPED);

    const bool allDone = p.allDone;
    const bool timedOut = p.timedOut;
    const GaugeFileList finalList = std::move(p.list);
    const std::vector<FileState> finalFiles = std::move(p.files);
    const std::uint32_t lostAtLastEnd = p.lostAtLastEnd;
    closePanel(p);
    if (v.stopMessageAfter) SURVEYINSERT_WriteTransferMessage(v.stopMessageAfter);
    // The survey is the main thread's again only once the insert thread has ended the transfer.
    if (announced) SURVEYINSERT_WaitUntilReady(GAUGEFILES_GetTimings().insertReadyLimit);
    if (allDone && v.reportNotWhole) {
        const std::vector<FileNotWhole> notWhole = filesNotWhole(finalList, finalFiles);
        if (!notWhole.empty()) v.reportNotWhole(v, notWhole, finalList.size());
    }
    if (filesInSurvey && allDone)
        collectFilesInSurvey(v, finalList, finalFiles, lostAtLastEnd, *filesInSurvey);

    int result = TSR_ERR_FAILED;
    if (allDone) result = TSR_ERR_NONE;
    if (timedOut) result = v.timeoutCode;
    return result;
}

void OnEvents(Panel &p)
{
    RecXferEvent ev;
    while (p.ui && RecXferEventTSQ_ReadMessage(&ev) == TSR_ERR_NONE) handleEvent(p, ev);
}

void ClosePanel(Panel &p)
{
    if (!p.ui) return;
    p.abort = true;
    finish(p);
}

void Timeout(Panel &p)
{
    if (!p.ui) return;
    p.ui->watchdog->stop();
    if (!p.fetching) return;
    // The flags first: while the message is up, a late end of file must not ask for the next one.
    p.timedOut = true;
    p.abort = true;
    // Whatever the gauge might still send of this file must not reach the next transfer.
    if (p.v.onWatchdog) p.v.onWatchdog();
    platform::MessagePopup(p.v.title, p.v.timeoutText);
    finish(p);
}

void ShowFilesNotWhole(const char *title, bool bscan, const std::vector<FileNotWhole> &files, std::size_t total,
                       const char *verdict, std::string (*describe)(const FileNotWhole &))
{
    constexpr std::size_t kNamesShown = 10;
    if (files.empty()) return;
    char line[200];
    std::snprintf(line, sizeof line, "%zu of the %zu %s Files did not arrive whole%s", files.size(), total,
                  bscan ? "B-Scan" : "Record", verdict);
    std::string text = line;
    for (std::size_t i = 0; i < files.size() && i < kNamesShown; ++i) text += "\r" + describe(files[i]);
    if (files.size() > kNamesShown) {
        std::snprintf(line, sizeof line, "\rand %zu more (see the log)", files.size() - kNamesShown);
        text += line;
    }
    platform::MessagePopup(title, text);
}

} // namespace xferpanel
