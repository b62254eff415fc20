// The results output setup dialog, driven through its controls.

#include "mainwindow/ResultsOutputSetup.h"

#include "data/AppSettings.h"
#include "link/ResultsOutput.h"
#include "mainwindow/MainPanel.h"
#include "panels/MainPanelUI.h"
#include "panels/ResultsOutputUI.h"
#include "tests/support/ScriptedPopups.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QCoreApplication>

#include <chrono>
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
