// The File menu's new-record and survey-details commands go through their editors.

#include "data/TextStrings.h"
#include "mainwindow/MainMenu.h"
#include "mainwindow/MainPanel.h"
#include "panels/MainPanelUI.h"
#include "panels/SurveyPanelUI.h"
#include "tests/support/DialogHook.h"
#include "tests/support/ScriptedPopups.h"
#include "workspace/SurveyView.h"

#include <gtest/gtest.h>

#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>

#include <cstring>

namespace {

class EditorMenuCommandsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        popups = testsupport::InstallScriptedPopups();
        ASSERT_TRUE(MAINPANEL_LoadPanels());
        SurveyInfo info{};
        SURVEY_SurveyCreate(&info);
        ASSERT_EQ(SURVEYVIEW_Init(), 0);
    }
    void TearDown() override
    {
        SURVEYVIEW_Discard();
        SURVEY_SurveyDestroy();
        MAINPANEL_DiscardPanels();
    }
    std::shared_ptr<testsupport::ScriptedPopups> popups;
};

} // namespace

TEST_F(EditorMenuCommandsTest, NewRecordIsInsertedOnlyAfterOk)
{
    std::string offered;
    bool accept = false;
    testsupport::DialogHook hook([&](QDialog &d) {
        auto &ui = static_cast<SurveyGroupEditUI &>(d);
        offered = ui.text(SurveyGroupEditUI::CTRL_NAME).toStdString();
        auto *name = qobject_cast<QLineEdit *>(ui.control(SurveyGroupEditUI::CTRL_NAME));
        name->setText(QStringLiteral("Tank 3"));
        Q_EMIT name->editingFinished();
        qobject_cast<QPushButton *>(ui.control(accept ? SurveyGroupEditUI::CTRL_OK : SurveyGroupEditUI::CTRL_CANCEL))->click();
        return d.result();
    });
    cbMenuFile(14);
    EXPECT_EQ(offered, "Record-1");
    EXPECT_EQ(SURVEY_GetNumberOfGroups(), 0);

    accept = true;
    cbMenuFile(14);
    ASSERT_EQ(SURVEY_GetNumberOfGroups(), 1);
    SurveyGroup g{};
    SURVEY_GetGroupByIndex(&g, 1);
    EXPECT_STREQ(g.name, "Tank 3");
    EXPECT_EQ(g.recordType, RECORD_TYPE_LINEAR);
    EXPECT_EQ(g.logSource, LOG_SOURCE_PROGRAM);
    EXPECT_EQ(ghMainPanel->recordTree->topLevelItem(0)->text(1).toStdString(), "Tank 3");

    cbMenuFile(14);
    EXPECT_EQ(offered, "Record-2");
}

TEST_F(EditorMenuCommandsTest, SurveyDetailsAreStoredOnOkOnly)
{
    bool accept = false;
    testsupport::DialogHook hook([&](QDialog &d) {
        auto &ui = static_cast<SurveyInfoEditUI &>(d);
        auto *client = qobject_cast<QLineEdit *>(ui.control(SurveyInfoEditUI::CTRL_CLIENT));
        client->setText(QStringLiteral("Harbour Board"));
        Q_EMIT client->editingFinished();
        qobject_cast<QPushButton *>(ui.control(accept ? SurveyInfoEditUI::CTRL_OK : SurveyInfoEditUI::CTRL_CANCEL))->click();
        return d.result();
    });
    SURVEY_SetNotSaved(0);
    cbMenuFile(8);
    SurveyInfo info{};
    SURVEY_GetSurveyInfoCopy(&info);
    EXPECT_STREQ(info.client, "");
    accept = true;
    cbMenuFile(8);
    SURVEY_GetSurveyInfoCopy(&info);
    EXPECT_STREQ(info.client, "Harbour Board");
    EXPECT_TRUE(MAINMENU_CommandAvailable(8));
}
