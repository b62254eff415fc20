// The results output setup dialog, driven through its controls.

#include "mainwindow/ResultsOutputSetup.h"

#include "data/AppSettings.h"
#include "link/ResultsOutput.h"
#include "mainwindow/MainPanel.h"
#include "panels/MainPanelUI.h"
#include "panels/ResultsOutputUI.h"
#include "tests/support/ScriptedPopups.h"
#include "tests/support/TestMain.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStandardPaths>
#include <QCoreApplication>
#include <QKeyEvent>

#include <chrono>
#include <functional>
#include <cstring>
#include <cstdlib>
#include <poll.h>
#include <pty.h>
#include <string>
#include <unistd.h>

namespace {

using C = ResultsOutputUI;

class ResultsOutputSetupDialog : public ::testing::Test {
protected:
    static constexpr int kPort = 13;
    void SetUp() override
    {
        ASSERT_EQ(APPSETTINGS_Init(), 0);
        ASSERT_TRUE(MAINPANEL_LoadPanels());
        char name[128] = {};
        int slave = -1;
        ASSERT_EQ(openpty(&m_master, &slave, name, nullptr, nullptr), 0);
        ::close(slave);
        setenv(("TESSARA_COM" + std::to_string(kPort)).c_str(), name, 1);
        gAppSettings.sResultsOutput = ResultsOutputSetup{};  // as fresh settings hold it
        gAppSettings.sResultsOutput.lComPort = kPort;
        gAppSettings.sResultsOutput.lBaudRate = 9600;
        gAppSettings.sResultsOutput.cSeparatorChar = ',';
        gAppSettings.sResultsOutput.cTerminatorChar = '\n';
    }
    void TearDown() override
    {
        ResultsOutputSetup_ClosePanel();
        RESULTSOUTPUT_Shutdown();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        MAINPANEL_DiscardPanels();
        if (m_master >= 0) ::close(m_master);
    }
    static ResultsOutputUI &panel() { return *ResultsOutputSetup_Panel(); }
    static void click(int control)
    {
        static_cast<QAbstractButton *>(panel().control(control))->click();
    }
    std::string farSide(std::size_t n)
    {
        std::string got;
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (got.size() < n && std::chrono::steady_clock::now() < until) {
            pollfd p{m_master, POLLIN, 0};
            if (::poll(&p, 1, 50) == 1 && (p.revents & POLLIN)) {
                char buf[256];
                const ssize_t k = ::read(m_master, buf, sizeof buf);
                if (k > 0) got.append(buf, static_cast<std::size_t>(k));
            }
        }
        return got;
    }
    int m_master = -1;
};

} // namespace

TEST_F(ResultsOutputSetupDialog, OpensOnceAndDimsEverythingWhileDisabled)
{
    ResultsOutputSetup_LoadPanel();
    ResultsOutputSetup_LoadPanel();
    EXPECT_EQ(ghMainPanel->findChildren<ResultsOutputUI *>().size(), 1);
    for (int n : {C::CTRL_COM_PORT, C::CTRL_TEST_PORT, C::CTRL_BAUD_RATE, C::CTRL_INCLUDE_MODE, C::CTRL_TEST_LINE})
        EXPECT_FALSE(panel().control(n)->isEnabled()) << n;
    for (int n : {C::CTRL_ENABLE, C::CTRL_OK, C::CTRL_CANCEL, C::CTRL_DEFAULTS})
        EXPECT_TRUE(panel().control(n)->isEnabled()) << n;
    click(C::CTRL_ENABLE);
    EXPECT_TRUE(panel().control(C::CTRL_COM_PORT)->isEnabled());
    EXPECT_EQ(panel().value(C::CTRL_COM_PORT), kPort);
}

// Opened from the menu of the window the user works in, the dialog takes the keyboard at once:
// Escape, which goes to the focused control of the active window, ends it on its first opening
// as on any other. The offscreen platform hands the keyboard to every window it shows, so this
// runs on an X display (below), where a window gets it only when it asks for it.
TEST_F(ResultsOutputSetupDialog, OnAnXDisplayEscapeEndsItsFirstOpening)
{
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        GTEST_SKIP() << "runs on an X display, started by ResultsOutputSetupOnX.EscapeEndsItsFirstOpening";
    const auto waitFor = [](const std::function<bool()> &done) {
        QElapsedTimer t;
        t.start();
        while (!done() && t.elapsed() < 5000) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        return done();
    };
    MAINPANEL_Display();
    ghMainPanel->activateWindow();
    ASSERT_TRUE(waitFor([] { return QApplication::activeWindow() == ghMainPanel; }));

    ResultsOutputSetup_LoadPanel();
    waitFor([] { return QApplication::activeWindow() == ResultsOutputSetup_Panel(); });
    QWidget *keyboard = QApplication::focusWidget() ? QApplication::focusWidget() : QApplication::activeWindow();
    ASSERT_NE(keyboard, nullptr);
    EXPECT_EQ(keyboard->window(), ResultsOutputSetup_Panel()) << "the keyboard stayed with "
                                                              << keyboard->window()->objectName().toStdString();
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QApplication::sendEvent(keyboard, &press);
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_Escape, Qt::NoModifier);
    QApplication::sendEvent(keyboard, &release);
    EXPECT_EQ(ResultsOutputSetup_Panel(), nullptr);
}

TEST(ResultsOutputSetupOnX, EscapeEndsItsFirstOpening)
{
    const QString xvfb = QStandardPaths::findExecutable(QStringLiteral("Xvfb"));
    if (xvfb.isEmpty()) GTEST_SKIP() << "no Xvfb to give an X display";
    QProcess server;
    server.start(xvfb, {"-displayfd", "1", "-screen", "0", "1280x800x24", "-nolisten", "tcp"});
    ASSERT_TRUE(server.waitForStarted());
    QByteArray display;
    QElapsedTimer t;
    t.start();
    while (!display.contains('\n') && t.elapsed() < 10000 && server.state() == QProcess::Running) {
        server.waitForReadyRead(100);
        display += server.readAllStandardOutput();
    }
    ASSERT_TRUE(display.contains('\n')) << "Xvfb gave no display";

    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    env.insert(QStringLiteral("DISPLAY"), QStringLiteral(":") + QString::fromLatin1(display.trimmed()));
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("--gtest_filter=ResultsOutputSetupDialog.OnAnXDisplayEscapeEndsItsFirstOpening")});
    ASSERT_TRUE(child.waitForFinished(60000));
    const std::string out = child.readAll().toStdString();
    // Its verdict, not its exit status: the X libraries may leave reports of their own at exit.
    EXPECT_NE(out.find("[  PASSED  ] 1 test"), std::string::npos) << out;
    EXPECT_EQ(out.find("SKIPPED"), std::string::npos) << out;
    server.terminate();
    server.waitForFinished(5000);
}

TEST_F(ResultsOutputSetupDialog, OkStoresAWorkingSetupAndStartsTheOutput)
{
    ResultsOutputSetup_LoadPanel();
    click(C::CTRL_ENABLE);
    panel().setValue(C::CTRL_INCLUDE_VALIDITY, 1);
    panel().setValue(C::CTRL_INCLUDE_THICKNESS, 1);
    click(C::CTRL_OK);
    EXPECT_EQ(ResultsOutputSetup_Panel(), nullptr);
    const ResultsOutputSetup &s = gAppSettings.sResultsOutput;
    EXPECT_EQ(s.lEnabled, 1);
    EXPECT_EQ(s.lLineLength, 255);
    // Fresh settings hold no queue depth: the stored setup gets one, or nothing would start.
    EXPECT_EQ(s.lQueueDepth, 10);
    ASSERT_TRUE(RESULTSOUTPUT_IsRunning());

    // A second OK does not change the depth.
    ResultsOutputSetup_LoadPanel();
    click(C::CTRL_OK);
    EXPECT_EQ(gAppSettings.sResultsOutput.lQueueDepth, 10);
}

TEST_F(ResultsOutputSetupDialog, TestLineGoesOutWithTheDialogsSettings)
{
    gAppSettings.sResultsOutput.lIncludeValidity = 1;
    gAppSettings.sResultsOutput.lIncludeThickness = 1;
    ResultsOutputSetup_LoadPanel();
    click(C::CTRL_ENABLE);
    click(C::CTRL_TEST_LINE);
    EXPECT_EQ(farSide(9), "V,12.34,\n");
    click(C::CTRL_CANCEL);
    EXPECT_EQ(gAppSettings.sResultsOutput.lEnabled, 0) << "Cancel stores nothing";
}

TEST_F(ResultsOutputSetupDialog, DefaultsAfterAYes)
{
    auto popups = testsupport::InstallScriptedPopups();
    ResultsOutputSetup_LoadPanel();
    popups->answers = {testsupport::PopupAnswer{0}};
    click(C::CTRL_DEFAULTS);
    EXPECT_EQ(panel().value(C::CTRL_COM_PORT), kPort) << "No keeps the values";
    popups->answers = {testsupport::PopupAnswer{1}};
    click(C::CTRL_DEFAULTS);
    ASSERT_EQ(popups->seen.size(), 2u);
    EXPECT_EQ(popups->seen[1].text, "Set default values?");
    EXPECT_EQ(panel().value(C::CTRL_COM_PORT), 8);
    EXPECT_EQ(panel().value(C::CTRL_INCLUDE_THICKNESS), 1);
    EXPECT_EQ(panel().value(C::CTRL_TERMINATOR), '\n');
}

TEST_F(ResultsOutputSetupDialog, ResetSettingsOfferTheDefaultsAndOkSendsWithThem)
{
    auto popups = testsupport::InstallScriptedPopups();
    gAppSettings.sResultsOutput = ResultsOutputSetup{};  // as a settings reset leaves it
    setenv("TESSARA_COM8", getenv(("TESSARA_COM" + std::to_string(kPort)).c_str()), 1);
    ResultsOutputSetup_LoadPanel();
    // What the Defaults button gives, still switched off and dimmed.
    EXPECT_EQ(panel().value(C::CTRL_ENABLE), 0);
    EXPECT_FALSE(panel().control(C::CTRL_BAUD_RATE)->isEnabled());
    const std::pair<int, int> shown[] = {{C::CTRL_COM_PORT, 8},         {C::CTRL_BAUD_RATE, 115200},
                                         {C::CTRL_SEPARATOR, ','},      {C::CTRL_TERMINATOR, '\n'},
                                         {C::CTRL_START_CHAR, 0},       {C::CTRL_INCLUDE_VALIDITY, 1},
                                         {C::CTRL_INCLUDE_THICKNESS, 1}, {C::CTRL_INCLUDE_UNITS, 1},
                                         {C::CTRL_INCLUDE_VELOCITY, 0}};
    for (const auto &[control, value] : shown) EXPECT_EQ(panel().value(control), value) << "control " << control;

    click(C::CTRL_ENABLE);
    const std::string picture = testsupport::ArtifactsFolder() + "/results_output_after_reset.png";
    EXPECT_TRUE(panel().grab().save(QString::fromStdString(picture)));
    click(C::CTRL_OK);
    const ResultsOutputSetup &s = gAppSettings.sResultsOutput;
    EXPECT_EQ(s.lEnabled, 1);
    EXPECT_EQ(s.lComPort, 8);
    EXPECT_EQ(s.lBaudRate, 115200);
    EXPECT_EQ(s.cSeparatorChar, ',');
    EXPECT_EQ(s.cTerminatorChar, '\n');
    EXPECT_TRUE(popups->seen.empty());
    ASSERT_TRUE(RESULTSOUTPUT_IsRunning());
    ResultsOutputRecord r{};
    std::strcpy(r.thickness, "012.34");
    std::strcpy(r.units, "mm");
    r.flags = 1;
    ASSERT_EQ(RESULTSOUTPUT_SendResults(&r), 0);
    EXPECT_EQ(farSide(12), "V,012.34,mm,\n");
    unsetenv("TESSARA_COM8");
}

TEST_F(ResultsOutputSetupDialog, APortThatCannotBeUsedIsToldToTheUser)
{
    constexpr int kMissing = 14;
    setenv(("TESSARA_COM" + std::to_string(kMissing)).c_str(), "/nonexistent/ttyRESULTS", 1);
    auto popups = testsupport::InstallScriptedPopups();
    struct Case {
        const char *what;
        int port;
        int baudRate;
        const char *told;  // part of the message
    };
    const Case cases[] = {
        {"a device that is not there", kMissing, 9600, "COM14 (/nonexistent/ttyRESULTS: "},
        {"a port number without a device", 0, 9600, "COM0 (no such port)"},
        {"stored without a baud rate", kPort, 0, "no baud rate set"},
    };
    for (const Case &c : cases) {
        popups->seen.clear();
        ResultsOutputSetup s{};
        RESULTSOUTPUT_SetDefaults(&s);
        s.lEnabled = 1;
        s.lComPort = c.port;
        s.lBaudRate = c.baudRate;
        EXPECT_NE(ResultsOutputSetup_StartOutput(s), 0) << c.what;
        EXPECT_FALSE(RESULTSOUTPUT_IsRunning()) << c.what;
        ASSERT_EQ(popups->seen.size(), 1u) << c.what;
        EXPECT_EQ(popups->seen[0].kind, "message");
        EXPECT_EQ(popups->seen[0].title, "Results Output");
        EXPECT_NE(popups->seen[0].text.find(c.told), std::string::npos) << popups->seen[0].text;
    }

    // Through the dialog: OK stores what the user chose and says the port did not open.
    popups->seen.clear();
    gAppSettings.sResultsOutput.lComPort = kMissing;
    ResultsOutputSetup_LoadPanel();
    click(C::CTRL_ENABLE);
    click(C::CTRL_TEST_LINE);
    ASSERT_EQ(popups->seen.size(), 1u) << "the test line";
    click(C::CTRL_OK);
    EXPECT_EQ(ResultsOutputSetup_Panel(), nullptr);
    EXPECT_EQ(gAppSettings.sResultsOutput.lEnabled, 1);
    ASSERT_EQ(popups->seen.size(), 2u) << "OK";
    EXPECT_EQ(popups->seen[1].title, "Results Output");

    // Switched off, nothing is started and nothing is said.
    popups->seen.clear();
    ResultsOutputSetup off{};
    EXPECT_EQ(ResultsOutputSetup_StartOutput(off), 0);
    EXPECT_TRUE(popups->seen.empty());
    unsetenv(("TESSARA_COM" + std::to_string(kMissing)).c_str());
}

TEST_F(ResultsOutputSetupDialog, EscapeEndsItLikeCancelAndItOpensAgain)
{
    ResultsOutputSetup_LoadPanel();
    click(C::CTRL_ENABLE);
    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QCoreApplication::sendEvent(&panel(), &escape);
    EXPECT_EQ(ResultsOutputSetup_Panel(), nullptr);
    EXPECT_EQ(gAppSettings.sResultsOutput.lEnabled, 0) << "nothing stored";

    ResultsOutputSetup_LoadPanel();
    ASSERT_NE(ResultsOutputSetup_Panel(), nullptr);
    EXPECT_TRUE(panel().isVisible());
    EXPECT_EQ(panel().value(C::CTRL_ENABLE), 0);
}
