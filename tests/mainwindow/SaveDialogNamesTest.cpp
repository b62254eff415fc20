// Every save dialog of the program, the real one, with a user typing into it: a name that does not
// end in the dialog's ending gets it, a name that does is kept as typed (in any case), and a file
// that the name then names is asked about before it is replaced, whether or not the user typed
// the ending. "No" to the question opens the dialog again and replaces nothing.

#include "data/AppSettings.h"
#include "data/Comments.h"
#include "data/MaterialList.h"
#include "data/SurveyFileMenu.h"
#include "data/Surveys.h"
#include "data/TextStrings.h"
#include "data/TsrError.h"
#include "link/PanelData.h"
#include "panels/CommentsUI.h"
#include "panels/MaterialListUI.h"
#include "platform/ByteIO.h"
#include "platform/Popups.h"
#include "reports/BScanExport.h"
#include "reports/ReportCSV.h"
#include "reports/ReportPDF.h"
#include "tests/support/DialogHook.h"
#include "tests/support/TestMain.h"
#include "workspace/ListEditors.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>

#include <cctype>
#include <deque>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

namespace {

constexpr const char *kOld = "the file that was there";

// The user in front of the dialogs: types `typed` into each save dialog and accepts it, answers
// each replace question from `answers` (Yes when none is left), and cancels a dialog opened more
// than `dialogsToAccept` times.
class Typist : public QObject {
public:
    Typist(QString typed, std::deque<bool> answers, int dialogsToAccept)
        : typed_(std::move(typed)), answers_(std::move(answers)), accept_(dialogsToAccept)
    {
        QObject::connect(&timer_, &QTimer::timeout, this, [this] { tick(); });
        timer_.start(10);
    }
    std::vector<QString> questions;
    std::vector<QString> others;
    int dialogs = 0;

private:
    void tick()
    {
        QWidget *w = QApplication::activeModalWidget();
        // A real dialog runs its own loop: one that nothing here ends would hold the test for
        // good, so after 15 s it is ended and the test fails.
        if (w && ++ticks_ > 1500) {
            ADD_FAILURE() << "a dialog stayed up: " << w->metaObject()->className();
            if (auto *d = qobject_cast<QDialog *>(w)) d->reject();
            return;
        }
        if (!w || !w->isVisible() || w == handled_) return;
        if (auto *fd = qobject_cast<QFileDialog *>(w)) {
            handled_ = fd;
            if (++dialogs > accept_) {
                fd->reject();
                return;
            }
            // The user goes to the folder and types the name.
            const QFileInfo typed(typed_);
            fd->setDirectory(typed.absolutePath());
            if (auto *edit = fd->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"))) edit->setText(typed.fileName());
            // As the Save button does, once this tick is over: whatever the dialog shows then
            // is seen by the next ones.
            QTimer::singleShot(0, fd, [fd] { static_cast<QDialog *>(fd)->accept(); });
        } else if (auto *box = qobject_cast<QMessageBox *>(w)) {
            handled_ = box;
            if (!box->button(QMessageBox::Yes)) {  // a message of some failure
                others.push_back(box->text());
                box->reject();
                return;
            }
            questions.push_back(box->text());
            const bool yes = answers_.empty() || answers_.front();
            if (!answers_.empty()) answers_.pop_front();
            box->button(yes ? QMessageBox::Yes : QMessageBox::No)->click();
        }
    }

    QString typed_;
    std::deque<bool> answers_;
    int accept_;
    QTimer timer_;
    QPointer<QWidget> handled_;
    int ticks_ = 0;
};

SurveyMPoint reading(const char *name, std::int32_t echoTime)
{
    SurveyMPoint p{};
    p.lSize = SURVEYMPOINT_LSIZE;
    platform::copyText(p.name, name);
    p.valueType = 1;
    p.measurement.valid = 1;
    p.measurement.units = 0;
    p.measurement.mode = 1;
    p.measurement.resolution = 1;
    p.measurement.velocity = 5920;
    p.measurement.echoTime = echoTime;
    return p;
}

Survey reportSurvey()
{
    Survey s;
    platform::copyText(s.info.title, "Tank 1");
    SurveyGroup g{};
    g.lSize = SURVEYGROUP_LSIZE;
    platform::copyText(g.name, "Shell");
    g.recordType = 1;
    g.mpoints = std::make_shared<std::vector<SurveyMPoint>>(
        std::vector<SurveyMPoint>{reading("P1", 3378), reading("P2", 3400)});
    g.userFields = std::make_shared<std::vector<SurveyUserField>>();
    s.groups.push_back(g);
    return s;
}

SurveyBScan scan()
{
    SurveyBScan b{};
    b.lSize = SURVEYBSCAN_LSIZE;
    platform::copyText(b.name, "Pipe 7");
    b.velocity = 5920;
    b.nPoints = 1;
    b.points = std::make_shared<std::vector<Measurement>>(std::vector<Measurement>{reading("", 3378).measurement});
    return b;
}

void clickOk(QDialog &dlg)
{
    for (QPushButton *b : dlg.findChildren<QPushButton *>())
        if (b->objectName() == QLatin1String("OkButton")) return b->click();
}

// A list editor's Save button, then Cancel.
template <typename Panel> void saveFromListEditor(int (*open)())
{
    testsupport::DialogHook panel([](QDialog &dlg) {
        static_cast<Panel &>(dlg).button(Panel::CTRL_SAVE)->click();
        static_cast<Panel &>(dlg).button(Panel::CTRL_CANCEL)->click();
        return dlg.result();
    });
    open();
}

// One save dialog of the program: its ending and how the user gets to it.
struct Dialog {
    const char *name;
    const char *ending;
    std::function<void()> open;
};

// Shown by its name in test output.
void PrintTo(const Dialog &d, std::ostream *os) { *os << d.name; }

const std::vector<Dialog> &dialogs()
{
    static const std::vector<Dialog> all = {
        {"SurveySaveAs", ".dat", [] { SURVEY_SaveSurveyAs(); }},
        {"CsvReport", ".csv",
         [] {
             const Survey s = reportSurvey();
             testsupport::DialogHook options([](QDialog &dlg) {
                 // One file for the whole survey: its save dialog, not a folder dialog.
                 if (auto *perRecord = dlg.findChild<QAbstractButton *>(QStringLiteral("OneFilePerRecord")))
                     if (perRecord->isChecked()) perRecord->click();
                 clickOk(dlg);
                 return dlg.result();
             });
             REPORTCSV_GenerateReport(&s);
         }},
        {"PdfReport", ".pdf",
         [] {
             const Survey s = reportSurvey();
             testsupport::DialogHook options([](QDialog &dlg) {
                 clickOk(dlg);
                 return dlg.result();
             });
             REPORTPDF_GenerateReport(&s);
         }},
        {"BScanExport", ".csv",
         [] {
             const SurveyBScan b = scan();
             BSCANEXPORT_ExportToCSV(&b);
         }},
        {"CommentList", ".dat", [] { saveFromListEditor<CommentsPanelUI>(CommentsPanel_DisplayPanel); }},
        {"MaterialList", ".dat", [] { saveFromListEditor<MaterialListUI>(MaterialVelocityList_DisplayPanel); }},
    };
    return all;
}

class SaveDialogNames : public ::testing::TestWithParam<Dialog> {
protected:
    void SetUp() override
    {
        ASSERT_EQ(APPSETTINGS_Init(), TSR_ERR_NONE);
        ASSERT_EQ(COMMENTS_Init(), TSR_ERR_NONE);
        ASSERT_EQ(MATERIALLIST_Init(), TSR_ERR_NONE);
        PANELDATA_Init(UNITS_METRIC, 5920);
        SURVEY_CreateDefaultBlankSurvey();
        platform::PLATFORM_SetPopupResponder(platform::PLATFORM_CreateQtPopupResponder());
    }
    void TearDown() override
    {
        platform::PLATFORM_SetPopupResponder(nullptr);
        SURVEY_SurveyDestroy();
        COMMENTS_Destroy();
        MATERIALLIST_Destroy();
    }
    static QStringList filesIn(const QTemporaryDir &dir) { return QDir(dir.path()).entryList(QDir::Files); }
};

} // namespace

TEST_P(SaveDialogNames, TheNameGetsItsEndingAndAnExistingFileIsAskedAbout)
{
    const Dialog &d = GetParam();
    const std::string ending = d.ending;
    std::string upper = ending;
    for (char &c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    struct Name {
        std::string typed, written;
    };
    const std::vector<Name> names = {
        {"Tank 1.5", "Tank 1.5" + ending},
        {"Tank 1.5" + ending, "Tank 1.5" + ending},
        {"REPORT" + upper, "REPORT" + upper},
        {"a.b.c", "a.b.c" + ending},
        {"Plant A", "Plant A" + ending},
    };
    for (const Name &n : names) {
        for (const bool exists : {false, true}) {
            SCOPED_TRACE(n.typed + (exists ? ", beside an existing file" : ""));
            QTemporaryDir dir;
            ASSERT_TRUE(dir.isValid());
            const QString written = dir.filePath(QString::fromStdString(n.written));
            if (exists) {
                QFile f(written);
                ASSERT_TRUE(f.open(QIODevice::WriteOnly));
                f.write(kOld);
            }
            Typist user(dir.filePath(QString::fromStdString(n.typed)), {}, 1);
            d.open();
            EXPECT_EQ(user.dialogs, 1);
            EXPECT_TRUE(user.others.empty()) << user.others.front().toStdString();
            ASSERT_EQ(user.questions.size(), exists ? 1u : 0u);
            if (exists)
                EXPECT_TRUE(user.questions[0].contains(QString::fromStdString(n.written)))
                    << user.questions[0].toStdString();
            EXPECT_EQ(filesIn(dir), QStringList{QString::fromStdString(n.written)}) << "nothing else written";
            EXPECT_NE(testsupport::ReadFile(written.toStdString()), kOld) << "not written";
        }
    }
}

TEST_P(SaveDialogNames, NoToTheQuestionReplacesNothing)
{
    const Dialog &d = GetParam();
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString existing = dir.filePath(QStringLiteral("Tank 1.5") + QLatin1String(d.ending));
    {
        QFile f(existing);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(kOld);
    }
    // "No", then the dialog again, which the user cancels.
    Typist user(dir.filePath(QStringLiteral("Tank 1.5")), {false}, 1);
    d.open();
    EXPECT_EQ(user.questions.size(), 1u);
    EXPECT_EQ(user.dialogs, 2) << "the dialog opens again after No";
    EXPECT_EQ(testsupport::ReadFile(existing.toStdString()), kOld);
    EXPECT_EQ(filesIn(dir).size(), 1);
}

INSTANTIATE_TEST_SUITE_P(EverySaveDialog, SaveDialogNames, ::testing::ValuesIn(dialogs()),
                         [](const ::testing::TestParamInfo<Dialog> &i) { return std::string(i.param.name); });

// The ending rule alone, for the names a user types.
TEST(SaveEnding, AddedUnlessTheNameEndsInItInAnyCase)
{
    struct Case {
        const char *path, *filter, *expected;
    };
    for (const Case &c : {Case{"/d/Tank 1.5", "*.csv", "/d/Tank 1.5.csv"}, Case{"/d/REPORT.CSV", "*.csv", "/d/REPORT.CSV"},
                          Case{"/d/a.b.c", "*.dat", "/d/a.b.c.dat"}, Case{"/d/x.csv", "*.dat", "/d/x.csv.dat"},
                          Case{"/d/x.pdf", "*.pdf", "/d/x.pdf"}, Case{"/d/x", "*.xlt;*.xltx", "/d/x.xlt"},
                          Case{"/d/x", "", "/d/x"}, Case{"/d/x", "*", "/d/x"}, Case{"/d/x", "*.*", "/d/x"}})
        EXPECT_EQ(platform::PLATFORM_WithSaveEnding(c.path, c.filter), c.expected) << c.path << " " << c.filter;
}
