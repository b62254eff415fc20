// Every file the program keeps, written onto a real full file system and a real read-only one,
// each holding an earlier file of the same name: the earlier file must stay byte for byte,
// nothing half-written may be left under any name, the survey keeps its not-saved mark and the
// user is told. The same writers on a file system with room show that each case really reaches
// its file.

#include "data/AppSettings.h"
#include "data/Comments.h"
#include "data/MaterialList.h"
#include "data/SurveyFileMenu.h"
#include "data/Surveys.h"
#include "data/TemplateFile.h"
#include "data/TextStrings.h"
#include "data/TsrError.h"
#include "link/TessaraFTC.h"
#include "mainwindow/MainPanel.h"
#include "link/families/TxMessages_ZELTAMO.h"
#include "platform/AtomicFile.h"
#include "platform/AtomicFileSeam.h"
#include "platform/CalTime.h"
#include "reports/BScanExport.h"
#include "reports/ReportCSV.h"
#include "reports/ReportEXCEL.h"
#include "reports/ReportPDF.h"
#include "tests/fullfs/SmallFs.h"
#include "tests/reports/ReportTestSupport.h"
#include "tests/support/TestMain.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QCheckBox>
#include <QDir>
#include <QTemporaryDir>

#include <algorithm>
#include <cstring>
#include <ctime>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <dirent.h>
#include <unistd.h>
#include <vector>

using fullfs::SmallFs;
using testsupport::DialogHook;

namespace {

enum class Disk { Room, Full, ReadOnly };

const char *diskName(Disk d) { return d == Disk::Room ? "Room" : d == Disk::Full ? "Full" : "ReadOnly"; }

// The earlier content of a file: recognisable, and longer than a page.
std::string earlier(const std::string &name) { return "earlier " + name + " " + std::string(5000, 'e'); }

// The local-time suffix of report file names for now and the next minute, so a case holds the
// earlier file whichever minute the writer runs in.
std::vector<std::string> timeSuffixes()
{
    const platform::CalTime now = platform::CALTIME_Now();
    return {platform::CALTIME_Format(now, "_%d%m%y_%H%M"), platform::CALTIME_Format(now + 60, "_%d%m%y_%H%M")};
}

Measurement reading(std::int32_t echoNs)
{
    Measurement m{};
    m.gaugeType = 6;
    m.units = 0;
    m.valid = 1;
    m.velocity = 5920;
    m.echoTime = echoNs;
    m.resolution = 1;
    std::uint8_t samples[64];
    for (int i = 0; i < 64; ++i) samples[i] = static_cast<std::uint8_t>(i * 3);
    MEASUREMENT_SetSamples(m, samples, 64);
    m.ascanSpan = 8000;
    return m;
}

// A survey of a few kilobytes: two records with points and user fields, and one B-scan of 120
// readings (enough for the PDF's B-scan graph).
void buildSurvey(const std::string &folder)
{
    SURVEY_CreateDefaultBlankSurvey();
    for (const char *name : {"Shell", "Roof"}) {
        SurveyGroup g{};
        std::strcpy(g.name, name);
        g.gaugeInfo.gaugeType = 6;
        g.recordType = RECORD_TYPE_LINEAR;
        ASSERT_EQ(SURVEY_GroupInsert(&g), 0);
        for (int i = 0; i < 3; ++i) {
            SurveyMPoint p{};
            std::snprintf(p.name, sizeof p.name, "P%d", i + 1);
            p.valueType = VALUE_TYPE_VALID;
            p.pointIndex = i;
            p.measurement = reading(3000 + 100 * i);
            ASSERT_EQ(SURVEY_GroupMPointInsert(&p), 0);
        }
        SurveyUserField f{};
        std::strcpy(f.name, "Tag");
        std::strcpy(f.value, "T-1");
        ASSERT_EQ(SURVEY_UserFieldInsert(&f), 0);
    }
    SurveyBScan b{};
    std::strcpy(b.name, "Pipe");
    b.gaugeInfo.gaugeType = 6;
    b.nPoints = 120;
    b.scanInterval = 50;
    b.velocity = 5920;
    ASSERT_EQ(SURVEY_BScanInsert(&b), 0);
    SurveyBScan last{};
    ASSERT_EQ(SURVEY_GetLastBScan(&last), 0);
    for (int i = 0; i < 120; ++i) {
        const Measurement m = reading(3000 - (i > 50 && i < 70 ? 600 : 0));
        ASSERT_EQ(SURVEY_BScanMPointInsert(last.points, &m), 0);
    }
    SURVEY_SetFilenameAndPath("plant.dat", folder.c_str());
    SURVEY_SetNotSaved(1);
}

std::function<int(QDialog &)> csvOptions(bool perRecord)
{
    return [perRecord](QDialog &dlg) {
        auto *box = dlg.findChild<QAbstractButton *>(QStringLiteral("OneFilePerRecord"));
        if (box->isChecked() != perRecord) box->click();
        dlg.findChild<QAbstractButton *>(QStringLiteral("OkButton"))->click();
        return dlg.result();
    };
}

int pdfOptions(QDialog &dlg)
{
    dlg.findChild<QCheckBox *>(QStringLiteral("AScanGraphs"))->setChecked(true);
    dlg.findChild<QCheckBox *>(QStringLiteral("BScanGraphs"))->setChecked(true);
    dlg.findChild<QAbstractButton *>(QStringLiteral("OkButton"))->click();
    return dlg.result();
}

struct Env {
    std::string dir;        // the small file system
    std::string appData;    // the program's data folder on it
    reporttest::Popups *popups;
};

// One writer of the program: the files it writes (relative to the small file system), how to
// run it, and what the user must be told when it cannot write.
struct Writer {
    const char *name;
    std::function<std::vector<std::string>()> targets;
    std::function<int(Env &)> run;  // the writer's status: 0 when it reports success
    const char *failTitle;          // popup shown on failure; null when the caller shows it
    const char *failText;           // a piece of that popup's text
    bool keepsNotSaved = false;     // a survey save: the not-saved mark must survive a failure
};

void PrintTo(const Writer &w, std::ostream *os) { *os << w.name; }

std::vector<std::string> one(const char *name) { return {name}; }

std::vector<Writer> writers()
{
    return {
        // Without its B-scan the survey is a few kilobytes: smaller than the buffers of the
        // writers that once put an empty file in place of the survey on a full disk.
        {"SurveySave", [] { return one("plant.dat"); },
         [](Env &) {
             SURVEY_DeleteBScanByIndex(1);
             return SURVEY_SaveSurvey();
         },
         "Save Survey", "Unable to save the survey file.", true},
        {"SurveySaveAs", [] { return one("copy.dat"); },
         [](Env &e) {
             SURVEY_DeleteBScanByIndex(1);
             e.popups->answerFile(e.dir + "/copy.dat");
             return SURVEY_SaveSurveyAs();
         },
         "Save Survey", "Unable to save the survey file.", true},
        {"Template", [] { return one("Templates/Tank.dat"); },
         [](Env &e) {
             TemplateData t{};
             std::strcpy(t.acName, "Tank");
             t.hMPoints.resize(40);
             return TEMPLATEFILE_SaveToFile(&t, (e.dir + "/Templates/Tank.dat").c_str());
         },
         nullptr, nullptr},
        {"CommentListCopy", [] { return one("my-comments.dat"); },
         [](Env &e) { return COMMENTS_SaveCommentListToFile((e.dir + "/my-comments.dat").c_str()); }, nullptr,
         nullptr},
        {"MaterialListCopy", [] { return one("my-materials.dat"); },
         [](Env &e) {
             return MATERIALLIST_SaveMaterialListToFile(MATERIALLIST_GetList(), (e.dir + "/my-materials.dat").c_str());
         },
         nullptr, nullptr},
        {"CommentList", [] { return one("TessaraV5/commentlist.dat"); }, [](Env &) { return COMMENTS_SaveCommentList(); },
         nullptr, nullptr},
        {"MaterialList", [] { return one("TessaraV5/materiallist.dat"); },
         [](Env &) { return MATERIALLIST_SaveMaterialList(); }, nullptr, nullptr},
        {"Settings", [] { return one("TessaraV5/appdata.dat"); },
         [](Env &) { return APPSETTINGS_SaveApplicationSettings(); }, "Settings", "appdata.dat"},
        {"GaugeMaterialFile", [] { return one("TessaraV5/material_table.txt"); },
         [](Env &) {
             const int status = TXMESSAGE_ZELTA_SetMaterialVelocityTable();
             // With room the file is written and its transfer starts; nothing else is wanted here.
             const bool started = TESSARAFTC_GetIsReady() == 0;
             TESSARAFTC_Reset();
             return status == TSR_ERR_FWRITE ? status : (started ? 0 : -1);
         },
         "Send to Gauge", "material_table.txt"},
        {"BScanCsv", [] { return one("pipe.csv"); },
         [](Env &e) {
             SurveyBScan b{};
             SURVEY_GetBScanByIndex(&b, 1);
             e.popups->answerFile(e.dir + "/pipe.csv");
             return BSCANEXPORT_ExportToCSV(&b);
         },
         "Export B-Scan to CSV File", "pipe.csv"},
        {"CsvReportOneFile", [] { return one("report.csv"); },
         [](Env &e) {
             DialogHook hook(csvOptions(false));
             e.popups->answerFile(e.dir + "/report.csv");
             return REPORTCSV_GenerateReport(SURVEY_Get());
         },
         "Export Survey to CSV File", "report.csv"},
        {"CsvReportPerRecord",
         [] {
             std::vector<std::string> names;
             for (const std::string &t : timeSuffixes())
                 for (const char *r : {"Shell", "Roof"}) names.push_back(std::string("csv/plant_") + r + t + ".csv");
             return names;
         },
         [](Env &e) {
             DialogHook hook(csvOptions(true));
             e.popups->answerFolder(e.dir + "/csv");
             return REPORTCSV_GenerateReport(SURVEY_Get());
         },
         "Export Survey to CSV File", "plant_Shell"},
        {"ExcelReport",
         [] {
             std::vector<std::string> names;
             for (const std::string &t : timeSuffixes())
                 for (const char *r : {"Shell", "Roof"}) names.push_back(std::string("xlsx/") + r + t + ".xlsx");
             return names;
         },
         [](Env &e) {
             FileLocations loc = *APPSETTINGS_GetFileLocations();
             std::snprintf(loc.acExcelReportFolder, sizeof loc.acExcelReportFolder, "%s/xlsx", e.dir.c_str());
             APPSETTINGS_SetFileLocations(&loc);
             REPORTEXCEL_GenerateReport(SURVEY_Get());
             // The report's result is 0 whatever happens; its messages tell.
             for (const auto &p : e.popups->seen)
                 if (p.kind == "message") return 1;
             return 0;
         },
         "Create Excel Report", "Error Creating Worksheet"},
        {"PdfReport", [] { return one("report.pdf"); },
         [](Env &e) {
             DialogHook hook(pdfOptions);
             e.popups->answerFile(e.dir + "/report.pdf");
             REPORTPDF_GenerateReport(SURVEY_Get());
             for (const auto &p : e.popups->seen)
                 if (p.kind == "message") return 1;
             return 0;
         },
         "Save PDF Report", "report.pdf"},
    };
}

class FullDisk : public ::testing::TestWithParam<std::tuple<Writer, Disk>> {
protected:
    void SetUp() override
    {
        if (const std::string why = fullfs::Unavailable(); !why.empty()) GTEST_SKIP() << why;
        fs_ = std::make_unique<SmallFs>(384 * 1024);
        ASSERT_TRUE(fs_->ok()) << "cannot mount a tmpfs: " << fs_->error();
        popups_ = reporttest::InstallPopups();
        // The program's data folder lives on the small file system too.
        setenv("XDG_DATA_HOME", fs_->path().c_str(), 1);
        ASSERT_EQ(APPSETTINGS_Init(), 0);
        ASSERT_EQ(COMMENTS_Init(), 0);
        ASSERT_EQ(MATERIALLIST_Init(), 0);
        ZELTAMO_SetListSources({[] { return std::vector<ZeltamoMaterial>{{"Steel", 5920}, {"Brass", 4430}}; },
                                [] { return std::vector<std::string>{"Pitted"}; }});
        for (const char *sub : {"csv", "xlsx", "Templates"}) ::mkdir(fs_->file(sub).c_str(), 0755);
        // A data folder in use has its log; on a full disk the log can only fail to grow.
        testsupport::WriteFile(fs_->file("TessaraV5/logfile.txt"), "log\n");
        buildSurvey(fs_->path());
    }
    void TearDown() override
    {
        TESSARAFTC_Reset();
        ZELTAMO_SetListSources({});
        COMMENTS_Destroy();
        MATERIALLIST_Destroy();
        SURVEY_SurveyDestroy();
        platform::PLATFORM_SetPopupResponder(nullptr);
        fs_.reset();
        setenv("XDG_DATA_HOME", testsupport::DataHome().c_str(), 1);
        APPSETTINGS_Init();
    }

    std::unique_ptr<SmallFs> fs_;
    std::shared_ptr<reporttest::Popups> popups_;
};

TEST_P(FullDisk, EarlierFileStaysAndUserIsTold)
{
    const Writer &w = std::get<0>(GetParam());
    const Disk disk = std::get<1>(GetParam());

    std::map<std::string, std::string> before;
    for (const std::string &t : w.targets()) {
        before[t] = earlier(t);
        ASSERT_TRUE(testsupport::WriteFile(fs_->file(t), before[t])) << t;
    }
    std::vector<std::string> namesBefore = fs_->Names();
    std::sort(namesBefore.begin(), namesBefore.end());
    if (disk == Disk::Full) ASSERT_TRUE(fs_->Fill());
    if (disk == Disk::ReadOnly) ASSERT_TRUE(fs_->MakeReadOnly());
    popups_->seen.clear();

    Env env{fs_->path(), fs_->file("TessaraV5"), popups_.get()};
    const int status = w.run(env);

    std::vector<std::string> namesAfter = fs_->Names();
    std::sort(namesAfter.begin(), namesAfter.end());
    std::vector<std::string> messages;
    for (const auto &p : popups_->seen)
        if (p.kind == "message") messages.push_back(p.title + ": " + p.text);

    if (disk == Disk::Room) {
        EXPECT_EQ(status, 0);
        EXPECT_TRUE(messages.empty()) << messages.front();
        // At least one target now holds the new content, and nothing stray was left beside it.
        int replaced = 0;
        for (const auto &[name, bytes] : before) replaced += testsupport::ReadFile(fs_->file(name)) != bytes;
        EXPECT_GT(replaced, 0);
        for (const std::string &n : namesAfter)
            EXPECT_EQ(n.find("/."), std::string::npos) << "temporary file left: " << n;
        if (w.keepsNotSaved) EXPECT_EQ(SURVEY_GetNotSaved(), 0);
        return;
    }

    EXPECT_NE(status, 0) << "a failed write was reported as success";
    for (const auto &[name, bytes] : before) {
        const std::string now = testsupport::ReadFile(fs_->file(name));
        EXPECT_TRUE(now == bytes) << name << " was changed: " << now.size() << " bytes now";
    }
    EXPECT_EQ(namesAfter, namesBefore) << "a file was left behind";
    if (w.keepsNotSaved) EXPECT_EQ(SURVEY_GetNotSaved(), 1);
    if (w.failTitle) {
        ASSERT_FALSE(messages.empty()) << "the user was not told";
        bool found = false;
        for (const std::string &m : messages)
            found = found || (m.rfind(w.failTitle, 0) == 0 && m.find(w.failText) != std::string::npos);
        EXPECT_TRUE(found) << "got: " << messages.front();
    }
}

INSTANTIATE_TEST_SUITE_P(Writers, FullDisk,
                         ::testing::Combine(::testing::ValuesIn(writers()),
                                            ::testing::Values(Disk::Room, Disk::Full, Disk::ReadOnly)),
                         [](const auto &info) {
                             return std::string(std::get<0>(info.param).name) + "_" +
                                    diskName(std::get<1>(info.param));
                         });

// Exit after a failed save must still ask: the survey is not on disk.
TEST(FullDiskFlows, FailedSaveKeepsTheSurveyUnsavedForTheNextQuestion)
{
    if (const std::string why = fullfs::Unavailable(); !why.empty()) GTEST_SKIP() << why;
    SmallFs fs(256 * 1024);
    ASSERT_TRUE(fs.ok()) << fs.error();
    auto popups = reporttest::InstallPopups();
    buildSurvey(fs.path());
    ASSERT_TRUE(fs.Fill());
    // Asked to save before a new survey: "Save" fails, so the survey must not be discarded.
    testsupport::PopupAnswer save;
    save.button = 1;
    popups->answers.push_back(save);
    EXPECT_EQ(SURVEY_NewSurvey(), SURVEY_SAVE_CANCELLED);
    EXPECT_EQ(SURVEY_GetNumberOfGroups(), 2);
    EXPECT_EQ(SURVEY_GetNotSaved(), 1);
    EXPECT_EQ(testsupport::ReadFile(fs.file("plant.dat")), "");
    // Exit, answered "Save": the save fails, so the program stays and the question comes again.
    popups->answers.push_back(save);
    giExitApp = 0;
    MAINPANEL_ExitApp();
    EXPECT_EQ(giExitApp.load(), 0);
    EXPECT_EQ(SURVEY_GetNotSaved(), 1);
    int unableToSave = 0;
    for (const auto &p : popups->seen) unableToSave += p.text == "Unable to save the survey file.";
    EXPECT_EQ(unableToSave, 2);
    SURVEY_SurveyDestroy();
    platform::PLATFORM_SetPopupResponder(nullptr);
}

// A CSV report larger than the room left, its records formatted on several threads at once: the
// file system fills part-way through, the report says so, the earlier report stays and nothing
// is left beside it. On ext4 too, which takes writes before it finds blocks for them: reports do
// not wait for the disk, so the writes themselves must show that it is full.
class LargeCsvReport : public ::testing::TestWithParam<fullfs::FsKind> {};

TEST_P(LargeCsvReport, FailsPartWayAndKeepsTheEarlierReport)
{
    if (const std::string why = fullfs::Unavailable(); !why.empty()) GTEST_SKIP() << why;
    SmallFs fs(16 << 20, GetParam());
    if (!fs.ok() && GetParam() == fullfs::FsKind::Ext4) GTEST_SKIP() << fs.error();
    ASSERT_TRUE(fs.ok()) << fs.error();

    Survey survey;
    std::strcpy(survey.info.filename, "plant.dat");
    for (int r = 0; r < 300; ++r) {
        SurveyGroup g{};
        g.lSize = SURVEYGROUP_LSIZE;
        std::snprintf(g.name, sizeof g.name, "Line %d", r);
        g.recordType = RECORD_TYPE_LINEAR;
        g.gaugeInfo.gaugeType = 6;
        g.mpoints = std::make_shared<std::vector<SurveyMPoint>>();
        g.userFields = std::make_shared<std::vector<SurveyUserField>>();
        for (int i = 0; i < 150; ++i) {
            SurveyMPoint p{};
            p.lSize = SURVEYMPOINT_LSIZE;
            std::snprintf(p.name, sizeof p.name, "P%d", i + 1);
            p.valueType = VALUE_TYPE_VALID;
            p.measurement = reading(3000 + r + i);
            g.mpoints->push_back(p);
        }
        survey.groups.push_back(std::move(g));
    }
    const std::string target = fs.file("report.csv");
    ASSERT_EQ(REPORTCSV_WriteReport(target, survey, false), 0);
    const std::string whole = testsupport::ReadFile(target);
    ASSERT_GT(whole.size(), 1500000u);

    ASSERT_TRUE(fs.FillLeaving(whole.size() / 3));
    std::string reason;
    EXPECT_EQ(REPORTCSV_WriteReport(target, survey, false, &reason), TSR_ERR_FWRITE);
    EXPECT_NE(reason.find("No space"), std::string::npos) << reason;
    EXPECT_TRUE(testsupport::ReadFile(target) == whole) << "the earlier report was changed";
    EXPECT_EQ(fs.Names(), std::vector<std::string>{"report.csv"});
}

INSTANTIATE_TEST_SUITE_P(FileSystems, LargeCsvReport,
                         ::testing::Values(fullfs::FsKind::Tmpfs, fullfs::FsKind::Ext4),
                         [](const auto &info) { return info.param == fullfs::FsKind::Ext4 ? "ext4" : "tmpfs"; });

// The helper itself, on the cases the writers share.
TEST(AtomicFileOnSmallFs, LargeFileFailsPartWayAndLeavesNothing)
{
    if (const std::string why = fullfs::Unavailable(); !why.empty()) GTEST_SKIP() << why;
    SmallFs fs(256 * 1024);
    ASSERT_TRUE(fs.ok()) << fs.error();
    const std::string target = fs.file("big.bin");
    ASSERT_TRUE(testsupport::WriteFile(target, "old"));
    // Larger than the file system: the failure comes in the middle of the writes.
    platform::AtomicFile f(target);
    ASSERT_TRUE(f.open());
    const std::string chunk(64 * 1024, 'x');
    bool ok = true;
    for (int i = 0; i < 8 && ok; ++i) ok = f.write(chunk);
    ok = f.commit() && ok;
    EXPECT_FALSE(ok);
    EXPECT_NE(f.errorString().find("No space"), std::string::npos) << f.errorString();
    EXPECT_EQ(testsupport::ReadFile(target), "old");
    EXPECT_EQ(fs.Names(), std::vector<std::string>{"big.bin"});
}

// Replacing a large file hands the earlier one to a thread of its own to be let go; the next
// file waits for that, so a file system with room for two copies takes one replacement after
// another, and in the end no descriptor stays open and the space is back.
TEST(AtomicFileOnSmallFs, ReplacedLargeFileIsLetGo)
{
    if (const std::string why = fullfs::Unavailable(); !why.empty()) GTEST_SKIP() << why;
    SmallFs fs(7 << 20);
    ASSERT_TRUE(fs.ok()) << fs.error();
    auto openDescriptors = [] {
        int n = 0;
        if (DIR *d = ::opendir("/proc/self/fd")) {
            while (::readdir(d)) ++n;
            ::closedir(d);
        }
        return n;
    };
    auto freeBytes = [&fs] {
        struct statvfs st{};
        return ::statvfs(fs.path().c_str(), &st) == 0 ? static_cast<std::size_t>(st.f_bavail) * st.f_frsize : 0;
    };
    const std::string target = fs.file("survey.dat");
    const std::size_t emptyFs = freeBytes();
    const int descriptors = openDescriptors();
    for (char fill : {'a', 'b', 'c', 'd'}) {
        const std::string bytes(3 << 20, fill);
        ASSERT_TRUE(platform::WriteFileAtomically(target, bytes)) << fill << ": " << platform::LastWriteError();
        EXPECT_TRUE(testsupport::ReadFile(target) == bytes) << fill;
    }
    // The next file to be written waits for the last earlier one.
    platform::AtomicFile next(fs.file("next.dat"));
    ASSERT_TRUE(next.open());
    next.discard();
    EXPECT_EQ(openDescriptors(), descriptors);
    EXPECT_GE(freeBytes() + (3u << 20) + 65536, emptyFs);
    EXPECT_EQ(fs.Names(), std::vector<std::string>{"survey.dat"});
}

// Folders flushed by the test's saves, by device and inode.
std::vector<std::pair<dev_t, ino_t>> gFlushedFolders;
int notingFsync(int fd)
{
    struct stat st{};
    if (::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) gFlushedFolders.emplace_back(st.st_dev, st.st_ino);
    return ::fsync(fd);
}

// A link on the ordinary disk to a file kept on a small file system: the save goes through the
// link to that file system, where a full or read-only one refuses it and leaves the earlier file
// and the link as they were. With room, the folder flushed is the one on the small file system.
TEST(AtomicFileOnSmallFs, ThroughALinkOntoAFullOrReadOnlyFileSystem)
{
    if (const std::string why = fullfs::Unavailable(); !why.empty()) GTEST_SKIP() << why;
    for (Disk disk : {Disk::Room, Disk::Full, Disk::ReadOnly}) {
        SCOPED_TRACE(diskName(disk));
        SmallFs fs(256 * 1024);
        ASSERT_TRUE(fs.ok()) << fs.error();
        const std::string target = fs.file("survey.dat");
        ASSERT_TRUE(testsupport::WriteFile(target, earlier("survey.dat")));
        QTemporaryDir home(QString::fromStdString(testsupport::TempHome() + "/links-XXXXXX"));
        const std::string link = home.path().toStdString() + "/survey.dat";
        ASSERT_EQ(::symlink(target.c_str(), link.c_str()), 0);
        if (disk == Disk::Full) {
            ASSERT_TRUE(fs.Fill());
        }
        if (disk == Disk::ReadOnly) {
            ASSERT_TRUE(fs.MakeReadOnly());
        }
        gFlushedFolders.clear();
        platform::atomicfile_seam::calls().fsync = notingFsync;
        const std::string bytes(disk == Disk::Full ? 64 * 1024 : 6000, 'n');
        std::string error;
        const bool saved = platform::WriteFileAtomically(link, bytes, &error);
        platform::atomicfile_seam::reset();
        EXPECT_EQ(saved, disk == Disk::Room) << error;
        EXPECT_TRUE(testsupport::ReadFile(target) == (saved ? bytes : earlier("survey.dat")));
        if (disk == Disk::Full) {
            EXPECT_NE(error.find("No space"), std::string::npos) << error;
        }
        if (disk == Disk::ReadOnly) {
            EXPECT_NE(error.find("Read-only"), std::string::npos) << error;
        }
        struct stat st{}, folder{};
        ASSERT_EQ(::lstat(link.c_str(), &st), 0);
        EXPECT_TRUE(S_ISLNK(st.st_mode));
        ASSERT_EQ(::stat(fs.path().c_str(), &folder), 0);
        const std::vector<std::pair<dev_t, ino_t>> flushed =
            saved ? std::vector<std::pair<dev_t, ino_t>>{{folder.st_dev, folder.st_ino}} : std::vector<std::pair<dev_t, ino_t>>{};
        EXPECT_EQ(gFlushedFolders, flushed);
        EXPECT_EQ(fs.Names(), std::vector<std::string>{"survey.dat"});
        EXPECT_EQ(QDir(home.path()).entryList(QDir::Files | QDir::Hidden | QDir::System), QStringList{"survey.dat"});
    }
}

} // namespace
