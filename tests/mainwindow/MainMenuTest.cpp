#include "mainwindow/MainMenu.h"

#include "data/AppLog.h"
#include "data/Surveys.h"
#include "mainwindow/MainPanel.h"
#include "panels/CommentsUI.h"
#include "panels/MainPanelUI.h"
#include "panels/MaterialListUI.h"
#include "panels/TemplatesUI.h"
#include "platform/Dialogs.h"
#include "platform/OpenFile.h"
#include "tests/support/ScriptedPopups.h"
#include "tests/support/TestMain.h"
#include "workspace/SurveyGridView.h"
#include "workspace/SurveyView.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QKeySequence>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QRegularExpression>

#include <map>
#include <string>
#include <vector>

TEST(MainMenuRules, GaugeItemsNeedAConnectionAndTheirOption)
{
    struct Case {
        int item;
        GaugeOptions options;
        int state;
        int enabled;
    };
    const Case cases[] = {
        {42, GO_RECORD_TRANSFER, 0, 0},  // never while disconnected
        {42, GO_RECORD_TRANSFER, 1, 1},
        {42, GO_RECORD_TRANSFER, 3, 1},  // lost still counts as a connection
        {43, 0xFFFFFFFF & ~GO_RECORD_TRANSFER, 2, 0},
        {33, GO_PC_UNITS_VELOCITY, 2, 1},  // calibration: either option
        {33, GO_SETTINGS_COMMANDS, 2, 1},
        {33, GO_PROBE_ZERO, 2, 0},
        {62, GO_LIVE_THICKNESS, 2, 1},
        {57, GO_POWER_MODE, 2, 1},
        {59, GO_GAUGE_STATUS, 2, 1},
        {3, 0, 0, -1},   // File > New is never dimmed by the connection
        {23, 0, 2, -1},
    };
    for (const Case &c : cases)
        EXPECT_EQ(MAINMENU_GaugeItemEnabled(c.item, c.options, c.state), c.enabled) << c.item << " state " << c.state;
    // Every gauge type's items are all dimmed while disconnected.
    for (int type = 0; type <= 15; ++type)
        for (int item = 3; item <= 65; ++item)
            EXPECT_NE(MAINMENU_GaugeItemEnabled(item, APPSETTINGS_GaugeOptionsForType(type), 0), 1);
}

namespace {
class MainMenu : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(MAINPANEL_LoadPanels());
        MAINMENU_Install();
    }
    void TearDown() override
    {
        platform::PLATFORM_SetOpenFileHook({});
        platform::PLATFORM_SetOpenUrlHook({});
        platform::PLATFORM_SetDialogHook({});
        MAINPANEL_DiscardPanels();
    }
    static QAction &item(int n) { return *ghMainPanel->menuItem(n); }
};
} // namespace

TEST_F(MainMenu, ConnectItemFollowsTheGaugeTypeAndTheConnection)
{
    MAINMENU_Connect_UpdateMenuItemsByGaugeType(0);
    EXPECT_EQ(item(23).text().toStdString(), "&Connect to Gauge");
    MAINMENU_Connect_UpdateMenuItemsByGaugeType(6);
    EXPECT_EQ(item(23).text().toStdString(), "&Connect to Vorlane Orbi Gauge");
    EXPECT_FALSE(item(25).isEnabled());

    MAINMENU_Connect_UpdateConnectionState(2);
    EXPECT_TRUE(item(23).isChecked());
    EXPECT_FALSE(item(23).isEnabled());
    EXPECT_FALSE(item(27).isEnabled());
    MAINMENU_Connect_UpdateConnectionState(0);
    EXPECT_FALSE(item(23).isChecked());
}

TEST_F(MainMenu, LogOpensInTheViewerAndAboutShowsTheVersion)
{
    std::string opened;
    platform::PLATFORM_SetOpenFileHook([&](const std::string &p) { opened = p; return true; });
    item(64).trigger();
    EXPECT_EQ(opened, APPLOG_GetFilenameIncPath());

    std::string about;
    platform::PLATFORM_SetDialogHook([&](QDialog &d) {
        if (auto *text = d.findChild<QLabel *>(QStringLiteral("AboutText"))) about = text->text().toStdString();
        return static_cast<int>(QDialog::Accepted);
    });
    item(65).trigger();
    EXPECT_EQ(about.rfind("Tessara v5\nVersion: 5.1.11  Build: ", 0), 0u) << about;
}

TEST_F(MainMenu, AReportWaitsForTheSurveyToBeSaved)
{
    auto popups = testsupport::InstallScriptedPopups();
    SURVEY_CreateDefaultBlankSurvey();
    SurveyGroup g{};
    SURVEY_GroupInsert(&g);
    int dialogs = 0;
    platform::PLATFORM_SetDialogHook([&](QDialog &) {
        ++dialogs;
        return static_cast<int>(QDialog::Rejected);
    });
    for (int n : {10, 11, 12}) {  // PDF, CSV and Excel
        popups->seen.clear();
        popups->answers = {testsupport::PopupAnswer{}};  // the save dialog is cancelled
        EXPECT_TRUE(item(n).isEnabled());
        item(n).trigger();
        ASSERT_EQ(popups->seen.size(), 1u) << n;
        EXPECT_EQ(popups->seen[0].title, "Save Survey");  // and no report dialog follows
        EXPECT_EQ(dialogs, 0) << n;
    }
    SURVEY_SurveyDestroy();
}

TEST_F(MainMenu, AboutLinksOpenThroughTheDesktop)
{
    std::vector<std::string> opened;
    platform::PLATFORM_SetOpenUrlHook([&](const std::string &url) {
        opened.push_back(url);
        return true;
    });
    std::vector<std::string> hrefs;
    platform::PLATFORM_SetDialogHook([&](QDialog &d) {
        d.show();
        for (const char *name : {"AboutWebSite", "AboutDownloads"}) {
            auto *link = d.findChild<QLabel *>(QString::fromLatin1(name));
            if (!link) {
                ADD_FAILURE() << name << " missing";
                continue;
            }
            const QRegularExpressionMatch m = QRegularExpression(QStringLiteral("href=\"([^\"]+)\"")).match(link->text());
            hrefs.push_back(m.captured(1).toStdString());
            // A click on the link's text, as the user makes it.
            const QPoint at(link->contentsRect().left() + 3, link->contentsRect().center().y());
            QMouseEvent press(QEvent::MouseButtonPress, at, link->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
            QMouseEvent release(QEvent::MouseButtonRelease, at, link->mapToGlobal(at), Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
            QApplication::sendEvent(link, &press);
            QApplication::sendEvent(link, &release);
        }
        const std::string path = testsupport::ArtifactsFolder() + "/about_box.png";
        EXPECT_TRUE(d.grab().save(QString::fromStdString(path)));
        return static_cast<int>(QDialog::Accepted);
    });
    item(65).trigger();
    ASSERT_EQ(hrefs.size(), 2u);
    EXPECT_NE(hrefs[0], hrefs[1]);
    for (const std::string &h : hrefs) EXPECT_EQ(h.rfind("https://", 0), 0u) << h;
    EXPECT_EQ(opened, hrefs);
}

namespace {
// The access keys of one menu's entries that are taken twice, as "key: first / second".
std::vector<std::string> accessKeyClashes(const QList<QAction *> &actions)
{
    std::vector<std::string> clashes;
    std::map<QKeySequence, QString> taken;
    for (const QAction *a : actions) {
        if (a->isSeparator()) continue;
        const QKeySequence key = QKeySequence::mnemonic(a->text());
        if (key.isEmpty()) continue;
        const auto [it, fresh] = taken.emplace(key, a->text());
        if (!fresh)
            clashes.push_back(key.toString().toStdString() + ": " + it->second.toStdString() + " / " + a->text().toStdString());
    }
    return clashes;
}
} // namespace

TEST_F(MainMenu, AccessKeysAreUniqueWithinEveryMenu)
{
    MAINMENU_Connect_UpdateMenuItemsByGaugeType(6);  // the caption the program sets
    QMenuBar &bar = *ghMainPanel->menus();
    EXPECT_EQ(accessKeyClashes(bar.actions()), std::vector<std::string>{}) << "menu bar";
    int menus = 0;
    for (QAction *top : bar.actions()) {
        QMenu *menu = top->menu();
        if (!menu) continue;
        ++menus;
        EXPECT_EQ(accessKeyClashes(menu->actions()), std::vector<std::string>{}) << top->text().toStdString();
        for (QAction *a : menu->actions()) {
            if (a->isSeparator()) continue;
            EXPECT_FALSE(QKeySequence::mnemonic(a->text()).isEmpty()) << a->text().toStdString() << " has no access key";
        }
    }
    EXPECT_EQ(menus, 6);

    // The context menus: the survey views' and those of the list and template dialogs.
    SURVEY_CreateDefaultBlankSurvey();
    SURVEYVIEW_Init();
    SURVEYVIEW_GridView_Create();
    {
        CommentsPanelUI comments(ghMainPanel);
        MaterialListUI materials(ghMainPanel);
        UserFieldListUI fields(ghMainPanel);
        TemplateEditUI templateEdit(ghMainPanel);
        TemplateManagerUI templates(ghMainPanel);
        int contextMenus = 0;
        for (QWidget *w : QApplication::allWidgets()) {
            if (w->contextMenuPolicy() != Qt::ActionsContextMenu) continue;
            ++contextMenus;
            EXPECT_EQ(accessKeyClashes(w->actions()), std::vector<std::string>{}) << w->objectName().toStdString();
        }
        EXPECT_GE(contextMenus, 9);
    }
    SURVEYVIEW_Discard();
    SURVEY_SurveyDestroy();
}
