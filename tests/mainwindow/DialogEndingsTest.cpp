// Every dialog the menus open, run for real inside the program's main loop and ended the way a
// user ends it: Escape, or the close box. However it ends, its menu command returns, the live
// readings go on, and File > Exit still ends the program. On the way, Enter in each of its
// inputs must leave the dialog open.

#include "data/AppSettings.h"
#include "data/SurveyFileMenu.h"
#include "data/Surveys.h"
#include "link/PanelData.h"
#include "mainwindow/AppMain.h"
#include "mainwindow/MainMenu.h"
#include "mainwindow/MainPanel.h"
#include "panels/MainPanelUI.h"
#include "platform/EventLoop.h"
#include "platform/Popups.h"
#include "tests/emulator/GaugeEmulator.h"
#include "tests/emulator/families/LiveOnlyFamilies.h"
#include "tests/emulator/families/NeritFamily.h"
#include "tests/emulator/families/ZelnorFamily.h"
#include "tests/support/ScriptedPopups.h"
#include "tests/support/TestMain.h"

#include <gtest/gtest.h>

#include <QAbstractSpinBox>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QDoubleSpinBox>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QTreeWidget>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int kComPort = 11;
constexpr int kExitItem = 21;
// A menu command still running after this long has hung (its dialog waits for ever).
constexpr int kHangMs = 30000;

enum class Ending { Escape, CloseBox };

const char *name(Ending e) { return e == Ending::Escape ? "Escape" : "close box"; }

struct Case {
    int item;  // the menu item
    // The dialogs it opens (object names), in order: a change made in one may lead to the next.
    std::vector<std::string> dialogs;
    // Done to the first dialog before it is ended, to see that the ending undoes it (or, when it
    // closes that dialog, to go on to the next).
    std::function<void(QDialog &)> change = nullptr;
    // Checked once the command has returned.
    std::function<void()> undone = nullptr;
    // What the user waits for before doing anything (null: the dialog being up).
    std::function<bool(QDialog &)> ready = nullptr;
};

bool processUntil(const std::function<bool()> &done, int ms = 10000)
{
    QElapsedTimer t;
    t.start();
    while (!done()) {
        if (t.elapsed() > ms) return false;
        QApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return true;
}

void key(QWidget *w, int k)
{
    QKeyEvent press(QEvent::KeyPress, k, Qt::NoModifier);
    QApplication::sendEvent(w, &press);
    QKeyEvent release(QEvent::KeyRelease, k, Qt::NoModifier);
    QApplication::sendEvent(w, &release);
}

// Enter in every input the user can type in; the dialog must still be open after each.
void enterInEveryInput(QDialog &d)
{
    for (QWidget *w : d.findChildren<QWidget *>()) {
        const bool input = qobject_cast<QAbstractSpinBox *>(w) ||
                           (qobject_cast<QLineEdit *>(w) && !qobject_cast<QAbstractSpinBox *>(w->parentWidget()) &&
                            !qobject_cast<QComboBox *>(w->parentWidget()));
        if (!input || !w->isVisible() || !w->isEnabled()) continue;
        w->setFocus();
        key(w, Qt::Key_Return);
        EXPECT_TRUE(d.isVisible()) << "Enter in " << w->objectName().toStdString() << " closed "
                                   << d.objectName().toStdString();
        if (!d.isVisible()) return;
    }
}

// The user in front of whatever modal dialog is up: Enter in each of its inputs, the change the
// case asks for, then Escape (to the focused control, as the keyboard delivers it) or the close
// box. A dialog that stays up is ended again, as a user would.
class User {
public:
    User(Ending ending, const Case &c) : m_ending(ending), m_case(c)
    {
        m_timer.setInterval(30);
        QObject::connect(&m_timer, &QTimer::timeout, [this] { tick(); });
        m_timer.start();
    }
    void stop() { m_timer.stop(); }
    std::vector<std::string> opened;  // the dialogs met, in order

private:
    void tick()
    {
        auto *d = qobject_cast<QDialog *>(QApplication::activeModalWidget());
        if (!d || !d->isVisible()) return;
        if (d != m_current) {
            if (m_case.ready && !m_case.ready(*d)) return;
            m_current = d;
            opened.push_back(d->objectName().toStdString());
            enterInEveryInput(*d);
            if (!d->isVisible()) return;
            if (opened.size() == 1 && m_case.change) {
                m_case.change(*d);
                if (!d->isVisible()) return;
            }
        }
        if (++m_endings > 5) return;  // enough: the watchdog will tell
        if (m_ending == Ending::Escape) {
            key(d->focusWidget() ? d->focusWidget() : d, Qt::Key_Escape);
        } else {
            d->close();
        }
    }

    Ending m_ending;
    const Case &m_case;
    QTimer m_timer;
    QPointer<QDialog> m_current;
    int m_endings = 0;
};

class DialogEndings : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_EQ(APP_StartUp(), 0);
        popups = testsupport::InstallScriptedPopups();
        // A survey on disk, so the report commands go straight to their options.
        popups->answers.push_back({0, testsupport::TempHome() + "/endings.dat", {}, platform::FILE_NEW_SELECTED});
        ASSERT_EQ(SURVEY_SaveSurvey(), SURVEY_SAVE_DONE);
    }
    void TearDown() override
    {
        APP_ShutDown();
        if (gauge) gauge->stop();
    }

    void connect(std::unique_ptr<emu::Family> family, int gaugeType, int baud)
    {
        gauge = std::make_unique<emu::GaugeEmulator>();
        ASSERT_TRUE(gauge->open());
        gauge->setFamily(std::move(family));
        gauge->start();
        setenv(("TESSARA_COM" + std::to_string(kComPort)).c_str(), gauge->devicePath().c_str(), 1);
        APPSETTINGS_SetConnectionSettings(kComPort, baud, gaugeType);
        MAINMENU_Connect_UpdateMenuItemsByGaugeType(gaugeType);
        ghMainPanel->menuItem(23)->trigger();
        ASSERT_TRUE(processUntil([] { return PANELDATA_GetConnected() == CONNSTATE_CONNECTED; }));
    }

    // Runs the menu command from the program's main loop with the user ending its dialog, then
    // File > Exit, which must end the loop. Exit lets the gauge go: the next command finds it
    // connected again, as a program started anew would.
    void run(const Case &c, Ending ending)
    {
        SCOPED_TRACE(std::string("menu item ") + std::to_string(c.item) + ", " + c.dialogs.front() + ", " + name(ending));
        if (gauge && PANELDATA_GetConnected() == CONNSTATE_DISCONNECTED) {
            ghMainPanel->menuItem(23)->trigger();
            ASSERT_TRUE(processUntil([] { return PANELDATA_GetConnected() == CONNSTATE_CONNECTED; }));
        }
        ASSERT_TRUE(ghMainPanel->menuItem(c.item)->isEnabled());
        User user(ending, c);
        bool returned = false;
        bool live = false;
        giExitApp = 0;
        QTimer::singleShot(0, ghMainPanel, [&] {
            ghMainPanel->menuItem(c.item)->trigger();
            returned = true;
            user.stop();
            if (PANELDATA_GetConnected() != CONNSTATE_DISCONNECTED) {
                live = PANELDATA_GetUIMode() == UI_MODE_LIVE;
                const std::int32_t count = PANELDATA_Get(nullptr)->lMessageCount;
                EXPECT_TRUE(processUntil([count] { return PANELDATA_Get(nullptr)->lMessageCount > count; }))
                    << "the readings stay frozen";
            } else {
                live = true;
            }
            if (SURVEY_GetNotSaved())  // "Don't Save"
                popups->answers.push_back(testsupport::PopupAnswer{2, {}, {}, platform::FILE_NONE_SELECTED});
            ghMainPanel->menuItem(kExitItem)->trigger();
        });
        QTimer hang;
        hang.setSingleShot(true);
        QObject::connect(&hang, &QTimer::timeout, [&] {
            // The dialog's own loop never ended: nothing can bring the program back from there.
            std::fprintf(stderr, "menu item %d (%s) did not return after %s\n", c.item, c.dialogs.front().c_str(),
                         name(ending));
            std::fflush(stderr);
            std::_Exit(1);
        });
        hang.start(kHangMs);
        platform::PLATFORM_RunMainLoop(giExitApp);
        hang.stop();
        giExitApp = 0;

        EXPECT_TRUE(returned);
        EXPECT_EQ(user.opened, c.dialogs);
        EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
        EXPECT_NE(PANELDATA_GetUIMode(), UI_MODE_HELD);
        EXPECT_TRUE(live) << "the dialog left the readings held";
        if (c.undone) c.undone();
    }

    void runAll(const std::vector<Case> &cases)
    {
        for (const Case &c : cases)
            for (Ending e : {Ending::Escape, Ending::CloseBox}) run(c, e);
    }

    std::unique_ptr<emu::GaugeEmulator> gauge;
    std::shared_ptr<testsupport::ScriptedPopups> popups;
};

// The measurement settings dialog with inch chosen: ending it must apply nothing.
Case measurementSettings()
{
    return {29, {"MeasurementSettings"},
            [](QDialog &d) {
                auto *units = d.findChild<QComboBox *>(QStringLiteral("Control2"));
                units->setCurrentIndex(units->findData(1));
                emit units->activated(units->currentIndex());
            },
            [] { EXPECT_EQ(PANELDATA_GetUnits(), 0) << "the units changed without OK"; }};
}

std::vector<std::string> templateFiles()
{
    char folder[APPSETTINGS_PATH_LEN] = {};
    APPSETTINGS_GetTemplateFolderPath(folder);
    std::vector<std::string> out;
    for (const QString &f : QDir(QString::fromLocal8Bit(folder)).entryList(QDir::Files)) out.push_back(f.toStdString());
    return out;
}

bool listShown(QDialog &d)
{
    auto *tree = d.findChild<QTreeWidget *>(QStringLiteral("FileTree"));
    return tree && tree->topLevelItemCount() > 0;
}

} // namespace

TEST_F(DialogEndings, WithoutAGauge)
{
    runAll({
        {8, {"SurveyInfoEdit"}, nullptr, nullptr},
        {10, {"ReportPDFOptions"}, nullptr, nullptr},
        {11, {"ReportCSVOptions"}, nullptr, nullptr},
        {14, {"SurveyGroupEdit"}, nullptr, [] { EXPECT_EQ(SURVEY_GetNumberOfGroups(), 0); }},
        {16, {"MaterialListPanel"}, nullptr, nullptr},
        {17, {"CommentsPanel"}, nullptr, nullptr},
        {24, {"AutoDetectGauge"}, nullptr, nullptr},
        {27, {"ConnectionSettings"}, nullptr, nullptr},
        measurementSettings(),
        {35, {"TemplateCreatePanel"}, nullptr, [] { EXPECT_TRUE(templateFiles().empty()); }},
        // A name and OK lead on to the editor, which is then ended: no template is written.
        {35, {"TemplateCreatePanel", "TemplateEditPanel"},
         [](QDialog &d) {
             d.findChild<QLineEdit *>(QStringLiteral("Control2"))->setText(QStringLiteral("T1"));
             d.findChild<QPushButton *>(QStringLiteral("Control18"))->click();
         },
         [] { EXPECT_TRUE(templateFiles().empty()); }},
        {36, {"TemplateManagerPanel"}, nullptr, nullptr},
        {38, {"FileLocations"}, nullptr, nullptr},
        {65, {"AboutPanel"}, nullptr, nullptr},
    });
}

TEST_F(DialogEndings, WithANeritGauge)
{
    connect(std::make_unique<emu::NeritFamily>(9), 9, 9600);
    const std::uint16_t opening = PANELDATA_Get(nullptr)->sMeasurement.velocity;
    ASSERT_NE(opening, 6000);
    runAll({
        measurementSettings(),
        // Calibration applies a typed velocity at once; every way out but OK puts it back.
        {33, {"Calibration"},
         [](QDialog &d) {
             auto *v = d.findChild<QDoubleSpinBox *>(QStringLiteral("Control5"));
             v->setValue(6000);
             emit v->editingFinished();
             EXPECT_EQ(PANELDATA_Get(nullptr)->sMeasurement.velocity, 6000);
         },
         [opening] { EXPECT_EQ(PANELDATA_Get(nullptr)->sMeasurement.velocity, opening); }},
        {42, {"RecordDownload"}, nullptr, nullptr},
        {57, {"GaugeSettings"}, nullptr, nullptr},
        {59, {"GaugeStatus"}, nullptr, nullptr},
    });
}

TEST_F(DialogEndings, WithAZeldraGauge)
{
    connect(std::make_unique<emu::ZeldraFamily>(), 12, 9600);
    runAll({{30, {"ProbeSettings"}, nullptr, nullptr}});
}

TEST_F(DialogEndings, WithAZelnorGauge)
{
    connect(std::make_unique<emu::ZelnorFamily>(6), 6, 115200);
    runAll({
        // The gauge sends nothing else until its list has been acknowledged, and the program
        // sends one command per message it receives: the user waits for the list, so that a
        // request of the next dialog cannot queue ahead of the acknowledgement.
        {42, {"RecordFileList"}, nullptr, nullptr, listShown},
        {45, {"BScanFileList"}, nullptr, nullptr, listShown},
        {48, {"TemplateManagerPanel"}, nullptr, nullptr},
    });
}
