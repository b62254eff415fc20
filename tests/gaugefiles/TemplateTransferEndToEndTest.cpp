// Templates sent to an emulated ZELNOR gauge from the Gauge menu's template manager: the ticked
// templates arrive whole, one after the other; a gauge that refuses one ends the transfer with
// one message and the rest are not sent.

#include "data/AppSettings.h"
#include "data/TemplateFile.h"
#include "gaugefiles/Templates.h"
#include "link/PanelData.h"
#include "mainwindow/AppMain.h"
#include "mainwindow/MainMenu.h"
#include "mainwindow/MainPanel.h"
#include "panels/MainPanelUI.h"
#include "panels/TemplatesUI.h"
#include "platform/Dialogs.h"
#include "tests/emulator/GaugeEmulator.h"
#include "tests/emulator/families/ZelnorFamily.h"
#include "tests/support/ScriptedPopups.h"
#include "tests/support/TestMain.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QProgressBar>
#include <QPushButton>
#include <QTreeWidget>

#include <cstdlib>
#include <cstring>

namespace {

constexpr int kComPort = 11;

// Same loop as in the manager tests, but with a 20 s default because the transfer goes over a link
// to the emulator.
bool processUntil(const std::function<bool()> &done, int ms = 20000)
{
    QElapsedTimer t;
    t.start();
    while (!done()) {
        if (t.elapsed() > ms) return false;
        QApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    return true;
}

// Holds the templates bar value read when the transfer panel closes. SetUp resets it to -1, so a
// panel that never opened shows up in the check.
int gTemplatesShown = -1;

// The user: in the manager, tick every template, Send, then Close; the transfer panel is watched
// until it closes by itself.
int user(QDialog &dlg)
{
    // In the manager, a column-1 click on each row ticks every template. Send then opens the
    // transfer panel through this same hook before Close is clicked.
    if (auto *m = dynamic_cast<TemplateManagerUI *>(&dlg)) {
        EXPECT_FALSE(m->button(TemplateManagerUI::CTRL_SEND)->isHidden());
        for (int i = 0; i < m->tree->topLevelItemCount(); ++i) emit m->tree->itemClicked(m->tree->topLevelItem(i), 1);
        m->button(TemplateManagerUI::CTRL_SEND)->click();
        m->button(TemplateManagerUI::CTRL_CLOSE)->click();
        return m->result();
    }
    auto *x = dynamic_cast<TemplateTransferUI *>(&dlg);
    EXPECT_NE(x, nullptr);
    if (!x) return 0;
    // The user does nothing here: the panel must accept itself once the gauge has taken
    // everything.
    EXPECT_TRUE(processUntil([&] { return x->result() == QDialog::Accepted; }));
    gTemplatesShown = x->templates->value();
    return x->result();
}

void saveTemplate(const char *name, int rows, int columns, int fields)
{
    TemplateCreateSettings s;
    std::strcpy(s.acName, name);
    s.eLayout = 2;
    s.lRows = rows;
    s.lColumns = columns;
    s.dReference = 10.0;
    s.dMinimum = 8.0;
    TemplateData t;
    TemplateCreatePanel_BuildTemplate(&t, &s);
    for (int i = 0; i < fields; ++i) {
        TemplateUserField f;
        std::snprintf(f.acName, sizeof f.acName, "Field%d", i + 1);
        std::snprintf(f.acCellRef, sizeof f.acCellRef, "B%d", i + 1);
        f.eType = i % 6;
        if (f.eType == 4)
            for (const char *item : {"Pass", "Fail"}) {
                TemplateListItem li;
                std::strcpy(li.acText, item);
                f.hItems.push_back(li);
            }
        t.hUserFields.push_back(f);
    }
    ASSERT_EQ(TEMPLATEFILE_SaveToFile(&t, TEMPLATEFILE_GetFullFilenamePathAndExtension(name)), 0);
}

class TemplateTransferEndToEnd : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The emulator is opened, given family 6 and started before APP_StartUp, so its device
        // exists when the program looks for the port.
        ASSERT_TRUE(gauge.open());
        auto family = std::make_unique<emu::ZelnorFamily>(6);
        zelnor = family.get();
        gauge.setFamily(std::move(family));
        gauge.start();
        setenv(("TESSARA_COM" + std::to_string(kComPort)).c_str(), gauge.devicePath().c_str(), 1);
        ASSERT_EQ(APP_StartUp(), 0);
        char folder[APPSETTINGS_PATH_LEN] = {};
        APPSETTINGS_GetTemplateFolderPath(folder);
        QDir dir(QString::fromLocal8Bit(folder));
        for (const QString &f : dir.entryList(QDir::Files)) dir.remove(f);
        saveTemplate("plate", 3, 4, 7);     // 2 field blocks + 1 point block
        saveTemplate("vessel", 10, 12, 0);  // 1 + 3
        popups = testsupport::InstallScriptedPopups();
        // Answers the send confirmation that the user's Send click raises.
        popups->answers.push_back(testsupport::PopupAnswer{1});  // Send
        platform::PLATFORM_SetDialogHook(user);
        // The settings and menu entries are set for gauge type 6, then menu item 23 is triggered.
        // SetUp waits until the connection state reports connected.
        APPSETTINGS_SetConnectionSettings(kComPort, 115200, 6);
        MAINMENU_Connect_UpdateMenuItemsByGaugeType(6);
        ghMainPanel->menuItem(23)->trigger();
        ASSERT_TRUE(processUntil([] { return PANELDATA_GetConnected() == CONNSTATE_CONNECTED; }));
        gTemplatesShown = -1;
    }
    void TearDown() override
    {
        // The hook is cleared and the program shut down before the emulator stops, so nothing
        // still talks to a closed device.
        platform::PLATFORM_SetDialogHook({});
        APP_ShutDown();
        gauge.stop();
    }

    emu::GaugeEmulator gauge;
    emu::ZelnorFamily *zelnor = nullptr;
    std::shared_ptr<testsupport::ScriptedPopups> popups;
};

} // namespace

TEST_F(TemplateTransferEndToEnd, TickedTemplatesReachTheGaugeWhole)
{
    // The manager and the transfer panel both run inside this call, through `user`.
    ghMainPanel->menuItem(48)->trigger();
    EXPECT_EQ(gTemplatesShown, 2);
    const auto templates = zelnor->templates();
    ASSERT_EQ(templates.size(), 2u);
    for (const auto &t : templates) {
        if (t.name == "plate") {
            EXPECT_EQ(t.points.size(), 12u);
            ASSERT_EQ(t.fields.size(), 7u);
            EXPECT_EQ(t.fields[4].items, (std::vector<std::string>{"Pass", "Fail"}));
            // With 4 columns, 0-based point index 5 is row 1, column 1, which is R2C2 counted from
            // 1.
            EXPECT_EQ(t.points[5].name, "R2C2");
        } else {
            EXPECT_EQ(t.name, "vessel");
            EXPECT_EQ(t.points.size(), 120u);
            EXPECT_EQ(t.rows, 10);
            EXPECT_EQ(t.columns, 12);
        }
    }
    ASSERT_GE(popups->seen.size(), 1u);
    EXPECT_EQ(popups->seen[0].text, "Confirm Send of 2 Template to the Gauge");
    // Any popup after the confirmation is reported as a failure.
    for (std::size_t i = 1; i < popups->seen.size(); ++i) ADD_FAILURE() << popups->seen[i].text;
}

TEST_F(TemplateTransferEndToEnd, ARefusedUploadAbortsWithOneMessage)
{
    // The gauge refuses the first upload, so neither template may arrive.
    zelnor->refuseNextUploads(1);
    ghMainPanel->menuItem(48)->trigger();
    EXPECT_TRUE(zelnor->templates().empty());
    int failures = 0;
    for (const auto &p : popups->seen)
        if (p.title == "Template Transfer") ++failures;
    EXPECT_EQ(failures, 1);
    // The program still speaks to the gauge afterwards.
    popups->answers.push_back(testsupport::PopupAnswer{1});
    ghMainPanel->menuItem(48)->trigger();
    EXPECT_EQ(zelnor->templates().size(), 2u);
}

// The gauge refuses the first template's user-field block while a second template waits: one
// message, and nothing more goes to the gauge, however long the message stays up.
TEST_F(TemplateTransferEndToEnd, ARefusedFieldBlockEndsTheTransferAndNothingMoreIsSent)
{
    zelnor->refuseUploadNumber(2);  // "plate": its header is taken, its first field block refused
    // The failure message stays up for 1.5 s while events keep running, so any upload the panel
    // still started would reach the gauge.
    popups->whileMessageShown = [](const testsupport::PopupRecord &) {
        QElapsedTimer t;
        t.start();
        while (t.elapsed() < 1500) QApplication::processEvents(QEventLoop::AllEvents, 10);
    };
    ghMainPanel->menuItem(48)->trigger();
    processUntil([] { return false; }, 500);  // anything still on its way to the gauge
    popups->whileMessageShown = nullptr;

    int failures = 0;
    for (const auto &p : popups->seen)
        if (p.title == "Template Transfer") ++failures;
    EXPECT_EQ(failures, 1);
    // Only two upload messages reach the gauge: plate's header and its refused first field block.
    EXPECT_EQ(zelnor->uploadMessages(), 2);
    std::vector<std::uint16_t> uploads;
    // Only the three upload ids are kept from everything the gauge received, so other traffic does
    // not affect the check.
    for (const auto &f : gauge.received())
        if (f.id == 0x8207 || f.id == 0x8210 || f.id == 0x8211) uploads.push_back(f.id);
    EXPECT_EQ(uploads, (std::vector<std::uint16_t>{0x8207, 0x8210}));
    EXPECT_TRUE(zelnor->templates().empty());
}
