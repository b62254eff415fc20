#pragma once
// Shared by the gauge-file tests: a connected gauge whose commands are captured by the fake
// family's encoders, a running survey insert thread over a blank survey, scripted popups, short
// timings, and a stand-in for the gauge's side of a transfer that feeds the record-transfer
// counters (and so the panels' event queue) and the insert queue as the family decoders do.

#include "data/AppLog.h"
#include "data/AppSettings.h"
#include "data/SurveyInsertThread.h"
#include "data/Surveys.h"
#include "data/TextStrings.h"
#include "data/UiHooks.h"
#include "gaugefiles/GaugeFileHooks.h"
#include "link/SendToGauge.h"
#include "link/TransferQueues.h"
#include "link/TxCommandControl.h"
#include "platform/Dialogs.h"
#include "platform/EventLoop.h"
#include "tests/link/FakeFamily.h"
#include "tests/support/DialogHook.h"
#include "tests/support/ScriptedPopups.h"
#include "tests/support/TestMain.h"

#include <gtest/gtest.h>

#include <QDialog>
#include <QElapsedTimer>
#include <QPushButton>
#include <QTreeWidget>

#include <atomic>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace gftest {

using fakefamily::Sent;

inline GaugeFileEntry Entry(const char *name, int points, std::uint8_t flags = 0, std::int32_t recordType = 1,
                            std::uint32_t time = 3900000000u, const char *label = "")
{
    GaugeFileEntry e;
    e.eGaugeType = GAUGE_TYPE_ZEL_ORBI;
    std::strncpy(e.acFileName, name, sizeof e.acFileName - 1);
    std::strncpy(e.acLabel, label, sizeof e.acLabel - 1);
    e.eRecordType = recordType;
    e.ulTime = time;
    e.lPoints = points;
    e.ucFlags = flags;
    return e;
}

inline std::vector<std::string> Names(const std::vector<GaugeFileEntry> &list)
{
    std::vector<std::string> out;
    for (const GaugeFileEntry &e : list) out.emplace_back(e.acFileName);
    return out;
}

// Processes events until `done()` or `seconds` have passed; returns done().
inline bool WaitFor(const std::function<bool()> &done, double seconds = 5.0)
{
    QElapsedTimer t;
    t.start();
    while (!done()) {
        if (t.elapsed() > static_cast<qint64>(seconds * 1000)) return false;
        platform::PLATFORM_DelayProcessingEvents(0.002);
    }
    return true;
}

template <typename W> W *Widget(QDialog &dlg, const char *name)
{
    W *w = dlg.findChild<W *>(QString::fromLatin1(name));
    EXPECT_NE(w, nullptr) << name;
    return w;
}

inline void Click(QDialog &dlg, const char *button) { Widget<QPushButton>(dlg, button)->click(); }

// Requests of one command kind among `sent`, by file name.
inline std::vector<std::string> Requests(const std::vector<Sent> &sent, const std::string &command)
{
    std::vector<std::string> out;
    for (const Sent &s : sent)
        if (s.name == command) out.push_back(s.text);
    return out;
}

using testsupport::DialogHook;

// The block file transfer's complete mark and the importers, as the file-based families will
// install them.
struct CopiedFiles {
    static inline std::atomic<int> complete{0};
    static inline std::vector<std::string> imported;
    static inline std::map<std::string, int> importStatus;  // default 0
    static inline double importSeconds = 0.0;               // time an import takes
    static inline std::function<void()> onImport;

    static int isComplete() { return complete.load(); }
    static int import(const char *name)
    {
        imported.emplace_back(name);
        if (onImport) onImport();
        if (importSeconds > 0) platform::PLATFORM_DelayProcessingEvents(importSeconds);
        auto it = importStatus.find(name);
        return it == importStatus.end() ? 0 : it->second;
    }
    static void reset()
    {
        complete = 0;
        imported.clear();
        importStatus.clear();
        importSeconds = 0.0;
        onImport = nullptr;
    }
    static GaugeFileHooks hooks()
    {
        GaugeFileHooks h;
        h.TESSARAFTC_GetIsFileTransferComplete = isComplete;
        h.ZELTARECORDEXTRACT_Record_OpenExtractIntoSurvey = import;
        h.ZELTARECORDEXTRACT_BScan_OpenExtractIntoSurvey = import;
        h.ZELMORECORDEXTRACT_Record_OpenExtractIntoSurvey = import;
        return h;
    }
};

// The gauge's side of a transfer while a transfer panel runs (the body of the dialog hook).
// Each file request is answered at once with the file's header and points (streamed) or its
// first blocks (copied); the end of the file is held back for a few passes of the event loop, so
// a panel that asked for the next file before this one ended would be caught.
class GaugeSide {
public:
    enum Reply {
        WHOLE,          // every point, then the end
        SHORT,          // one point short (streamed) or a refused block (copied), then the end
        SILENT,         // nothing at all
        LOSES_OBJECTS,  // every point, but the insert queue refuses them
    };
    enum Mode { STREAMED_RECORDS, STREAMED_BSCANS, COPIED_FILES };

    explicit GaugeSide(Mode mode) : mode_(mode) {}

    std::map<std::string, Reply> replies;  // by file name; WHOLE when missing
    std::map<std::string, int> points;     // by file name
    // Runs once a file's start has been sent (index of the request, from 0).
    std::function<void(GaugeSide &, QDialog &, int index)> afterStart;

    std::vector<std::string> requests;  // the files asked for, in order
    std::vector<Sent> commands;         // every command the panel sent during the run
    bool requestedEarly = false;        // a request came while another file was still running
    int fileBarAtEnd = -1, filesBarAtEnd = -1;
    int insertStateWhenFirstAsked = -1;

    int run(QDialog &dlg)
    {
        bool finished = false;
        QObject::connect(&dlg, &QDialog::finished, &dlg, [&] { finished = true; });
        QElapsedTimer t;
        t.start();
        while (!finished && t.elapsed() < 10000) {
            for (Sent &s : fakefamily::take()) {
                commands.push_back(s);
                if (s.name != "GetRecordFile" && s.name != "GetBScanFile") continue;
                if (current_) requestedEarly = true;
                if (requests.empty()) {
                    // The started message of a streamed record transfer may still be on its way
                    // to the insert thread.
                    if (mode_ == STREAMED_RECORDS) WaitFor([] { return SURVEYINSERT_GetState() != 0; }, 1.0);
                    insertStateWhenFirstAsked = SURVEYINSERT_GetState();
                }
                requests.push_back(s.text);
                current_ = s.text;
                hold_ = 3;
                startFile(s.text);
                if (afterStart) afterStart(*this, dlg, static_cast<int>(requests.size()) - 1);
            }
            if (current_ && reply(*current_) != SILENT && --hold_ <= 0) endFile();
            platform::PLATFORM_DelayProcessingEvents(0.003);
        }
        EXPECT_TRUE(finished) << "the transfer panel never closed";
        // Whatever the panel sent while closing counts too (a file asked for after an abort).
        for (Sent &s : fakefamily::take()) {
            if (s.name == "GetRecordFile" || s.name == "GetBScanFile") requests.push_back(s.text);
            commands.push_back(s);
        }
        if (auto *bar = dlg.findChild<QWidget *>(QStringLiteral("FileProgress")))
            fileBarAtEnd = bar->property("value").toInt();
        if (auto *bar = dlg.findChild<QWidget *>(QStringLiteral("FilesProgress")))
            filesBarAtEnd = bar->property("value").toInt();
        return dlg.result();
    }

    // Ends the file being sent now (as the gauge's next status message, or the last block, does).
    void endFile()
    {
        if (!current_) return;
        const Reply r = reply(*current_);
        current_.reset();
        if (mode_ == COPIED_FILES) {
            CopiedFiles::complete = r == WHOLE ? 1 : 0;
            RXMSGHANDLER_RecordTransfer_Ended();
            if (r == WHOLE) RXMSGHANDLER_RecordTransfer_SetFilePercent(100);
        } else {
            RXMSGHANDLER_CheckForEndOfRecordTransfer();
        }
    }

private:
    Reply reply(const std::string &name) const
    {
        auto it = replies.find(name);
        return it == replies.end() ? WHOLE : it->second;
    }

    void startFile(const std::string &name)
    {
        const Reply r = reply(name);
        if (r == SILENT) return;
        const int n = points.count(name) ? points.at(name) : 0;
        const int sent = r == SHORT ? n - 1 : n;
        if (mode_ == COPIED_FILES) {
            CopiedFiles::complete = 0;
            RXMSGHANDLER_RecordTransfer_AddedHeader();
            RXMSGHANDLER_RecordTransfer_SetFilePercent(50);
            return;
        }
        RXMSGHANDLER_RecordTransfer_SetNumMPoints(n);
        if (mode_ == STREAMED_RECORDS) {
            SurveyGroup g{};
            g.lSize = SURVEYGROUP_LSIZE;
            std::strncpy(g.name, name.c_str(), sizeof g.name - 1);
            // Newest first on the gauge, so the end-of-transfer sort has something to do.
            g.createTime = 3900000000u - static_cast<std::uint32_t>(requests.size());
            g.recordType = 1;
            g.protect = 1;
            write(SURVEYINSERT_MakeItem(g));
        } else {
            SurveyBScan b{};
            b.lSize = SURVEYBSCAN_LSIZE;
            std::strncpy(b.name, name.c_str(), sizeof b.name - 1);
            b.nPoints = n;
            write(SURVEYINSERT_MakeItem(b));
        }
        RXMSGHANDLER_RecordTransfer_AddedHeader();
        if (r == LOSES_OBJECTS) SURVEYINSERT_SimulateFullQueue(true);
        for (int i = 0; i < sent; ++i) {
            if (mode_ == STREAMED_RECORDS) {
                SurveyMPoint p{};
                p.lSize = SURVEYMPOINT_LSIZE;
                std::snprintf(p.name, sizeof p.name, "P%d", i + 1);
                p.pointIndex = i + 1;
                p.axis1Index = i + 1;
                write(SURVEYINSERT_MakeItem(p));
            } else {
                Measurement m{};
                write(SURVEYINSERT_MakeItem(m));
            }
            RXMSGHANDLER_RecordTransfer_AddedMPoint();
        }
        SURVEYINSERT_SimulateFullQueue(false);
    }

    // As the decoders do: a refused object is dropped and the stream goes on.
    static void write(const SurveyInsertItem &item) { SURVEYINSERT_WriteObject(&item); }

    Mode mode_;
    std::optional<std::string> current_;
    int hold_ = 0;
};

// A gauge of type 6 (ZELNOR) on a connection: every gauge-file command reaches the fake
// family's encoders. Timings are short; each test shortens the one it waits for.
class GaugeFilesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_EQ(APPSETTINGS_Init(), 0);
        saved_ = gAppSettings;
        row_ = fakefamily::FullRow();
        for (std::int32_t type : {GAUGE_TYPE_ZELTA, GAUGE_TYPE_ZEL_ORBI, GAUGE_TYPE_ZEL_QUAT, GAUGE_TYPE_ZELMO})
            SENDTOGAUGE_RegisterEncoders(type, &row_);
        UseGauge(GAUGE_TYPE_ZEL_ORBI);
        ASSERT_EQ(COMMANDCTRL_Create(GAUGE_TYPE_ZEL_ORBI), 0);
        fakefamily::reset();
        refreshes = 0;
        DATAHOOKS_Install({{}, [this](int kind) {
                               if (kind == SURVEYVIEW_MSG_UPDATE_ALL) ++refreshes;
                               return 0;
                           }, {}});
        SurveyInfo info{};
        SURVEY_SurveyCreate(&info);
        ASSERT_EQ(SURVEYINSERT_Init(), 0);
        popups = testsupport::InstallScriptedPopups();
        GaugeFileTimings t;
        t.listTimeout = 5.0;
        t.transferWatchdog = 5.0;
        t.insertReadyLimit = 2.0;
        t.settleAfterTransfer = 0.0;
        t.pauseAfterImport = 0.0;
        t.pauseBetweenDeletes = 0.0;
        GAUGEFILES_SetTimings(t);
        GAUGEFILES_SetHooks({});
        CopiedFiles::reset();
    }

    void TearDown() override
    {
        platform::PLATFORM_SetDialogHook({});
        SURVEYINSERT_SimulateFullQueue(false);
        SURVEYINSERT_Destroy();
        SURVEY_SurveyDestroy();
        COMMANDCTRL_Discard();
        for (std::int32_t type : {GAUGE_TYPE_ZELTA, GAUGE_TYPE_ZEL_ORBI, GAUGE_TYPE_ZEL_QUAT, GAUGE_TYPE_ZELMO})
            SENDTOGAUGE_RegisterEncoders(type, nullptr);
        gAppSettings = saved_;
        GAUGEFILES_SetTimings({});
        GAUGEFILES_SetHooks({});
        CopiedFiles::reset();
        DATAHOOKS_Install({});
        fakefamily::reset();
    }

    static void UseGauge(std::int32_t type)
    {
        gAppSettings.sConnection.eGaugeType = type;
        gAppSettings.ulGaugeOptions = APPSETTINGS_GaugeOptionsForType(type);
    }

    static void SetTiming(double GaugeFileTimings::*field, double seconds)
    {
        GaugeFileTimings t = GAUGEFILES_GetTimings();
        t.*field = seconds;
        GAUGEFILES_SetTimings(t);
    }

    static std::string Log() { return testsupport::ReadFile(APPLOG_GetFilenameIncPath()); }

    int Popups(const std::string &text) const
    {
        int n = 0;
        for (const auto &p : popups->seen)
            if (p.text == text) ++n;
        return n;
    }

    std::shared_ptr<testsupport::ScriptedPopups> popups;
    std::atomic<int> refreshes{0};

private:
    AppSettings saved_{};
    SendToGaugeEncoders row_;
};

} // namespace gftest
