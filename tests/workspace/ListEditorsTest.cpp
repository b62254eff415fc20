// The comment and material list editors driven through their widgets: what OK stores, what
// Cancel keeps, the list actions, display units, and a wrong file that leaves the list alone.

#include "workspace/ListEditors.h"

#include "data/AppSettings.h"
#include "data/Comments.h"
#include "data/MaterialList.h"
#include "data/TextStrings.h"
#include "data/TsrError.h"
#include "link/PanelData.h"
#include "mainwindow/MainMenu.h"
#include "panels/CommentsUI.h"
#include "panels/MaterialListUI.h"
#include "tests/support/DialogHook.h"
#include "tests/support/ScriptedPopups.h"
#include "tests/support/TestMain.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTreeWidget>

#include <cstdio>
#include <cstring>
#include <functional>

using testsupport::PopupAnswer;
using testsupport::ReadFile;

namespace {

class ListEditors : public ::testing::Test {
protected:
    void SetUp() override
    {
        popups = testsupport::InstallScriptedPopups();
        ASSERT_EQ(APPSETTINGS_Init(), TSR_ERR_NONE);
        QFile::remove(COMMENTS_GetListFilePath());
        QFile::remove(MATERIALLIST_GetListFilePath());
        ASSERT_EQ(COMMENTS_Init(), TSR_ERR_NONE);
        ASSERT_EQ(MATERIALLIST_Init(), TSR_ERR_NONE);
        PANELDATA_Init(UNITS_METRIC, 5920);
    }
    void TearDown() override
    {
        COMMENTS_Destroy();
        MATERIALLIST_Destroy();
    }

    template <typename Panel>
    static int run(const std::function<int()> &open, const std::function<void(Panel &)> &drive)
    {
        testsupport::DialogHook hook([&](QDialog &dlg) {
            auto *panel = dynamic_cast<Panel *>(&dlg);
            EXPECT_NE(panel, nullptr);
            if (panel) drive(*panel);
            return dlg.result();
        });
        return open();
    }
    static void click(ListTableDialog &p, int control) { p.button(control)->click(); }
    static void type(ListTableDialog &p, int row, int column, const char *text)
    {
        p.table->item(row, column)->setText(QString::fromLatin1(text));
    }
    static void select(ListTableDialog &p, int row) { p.setActiveRow(row); }

    std::shared_ptr<testsupport::ScriptedPopups> popups;
};

TEST_F(ListEditors, CommentOkStoresEightFilteredRows)
{
    const int rc = run<CommentsPanelUI>(CommentsPanel_DisplayPanel, [](CommentsPanelUI &p) {
        EXPECT_EQ(p.table->rowCount(), 8);
        EXPECT_EQ(p.label->text(), QStringLiteral("Comments List (8 items)"));
        for (int row = 0; row < 8; ++row) type(p, row, 0, "");
        type(p, 0, 0, "Corrosion/Area#2");
        type(p, 1, 0, "Weld");
        type(p, 4, 0, "Pit");
        click(p, CommentsPanelUI::CTRL_OK);
    });
    EXPECT_EQ(rc, 0);
    const CommentList &list = *COMMENTS_GetList();
    ASSERT_EQ(list.size(), 8u);
    EXPECT_STREQ(list[0].acText, "CorrosionArea2");
    EXPECT_STREQ(list[1].acText, "Weld");
    EXPECT_STREQ(list[2].acText, "");
    EXPECT_STREQ(list[4].acText, "Pit");
    EXPECT_EQ(ReadFile(COMMENTS_GetListFilePath()).size(), 12u + 8 * 33) << "saved to commentlist.dat";
}

TEST_F(ListEditors, CommentMovesAndDeleteShowInTheTable)
{
    popups->answers.push_back(PopupAnswer{1});  // Load default Comments list? Ok
    const int rc = run<CommentsPanelUI>(CommentsPanel_DisplayPanel, [](CommentsPanelUI &p) {
        select(p, 1);
        click(p, CommentsPanelUI::CTRL_MOVE_UP);  // the first comment goes nowhere
        EXPECT_EQ(p.table->item(0, 0)->text(), QStringLiteral("Surface Corrosion"));
        click(p, CommentsPanelUI::CTRL_MOVE_DOWN);
        EXPECT_EQ(p.table->item(1, 0)->text(), QStringLiteral("Surface Corrosion"));
        EXPECT_EQ(p.activeRow(), 2) << "the active cell follows the text";
        select(p, 8);
        click(p, CommentsPanelUI::CTRL_MOVE_DOWN);  // nor does the last
        EXPECT_EQ(p.table->item(7, 0)->text(), QStringLiteral("Plated (repaired)"));
        select(p, 3);
        p.table->findChild<QAction *>(QStringLiteral("DeleteEntry"))->trigger();
        EXPECT_EQ(p.table->item(2, 0)->text(), QString());
        click(p, CommentsPanelUI::CTRL_DEFAULTS);
        EXPECT_EQ(p.table->item(2, 0)->text(), QStringLiteral("Deep Pitting"));
        select(p, 1);
        click(p, CommentsPanelUI::CTRL_MOVE_DOWN);
        click(p, CommentsPanelUI::CTRL_OK);
    });
    EXPECT_EQ(rc, 0);
    const CommentList &list = *COMMENTS_GetList();
    ASSERT_EQ(list.size(), 8u);
    EXPECT_STREQ(list[0].acText, "Light Pitting");
    EXPECT_STREQ(list[1].acText, "Surface Corrosion");
    EXPECT_STREQ(list[2].acText, "Deep Pitting");
}

// The live list is what the gauges are sent: Cancel or the close box leaves it, and its file, as
// they were when the editor opened, whatever was done to the table.
TEST_F(ListEditors, CommentCancelLeavesTheLiveListAsItWas)
{
    CommentList mine;
    for (int i = 0; i < 10; ++i) {
        CommentItem c;
        c.lNumber = 10 + i;
        std::snprintf(c.acText, sizeof c.acText, "Mine %d", i + 1);
        mine.push_back(c);
    }
    const std::string other = testsupport::TempHome() + "/other.dat";
    CommentList otherList(3);
    std::strcpy(otherList[0].acText, "Other");
    ASSERT_EQ(COMMENTS_WriteListFile(&otherList, other.c_str()), TSR_ERR_NONE);

    struct Case {
        const char *what;
        std::function<void(CommentsPanelUI &, testsupport::ScriptedPopups &)> act;
        int row;  // a row the action changes in the table
        const char *shown;
        bool closeBox;
    };
    const Case cases[] = {
        {"Move down", [](CommentsPanelUI &p, testsupport::ScriptedPopups &) { select(p, 1); click(p, CommentsPanelUI::CTRL_MOVE_DOWN); }, 0, "Mine 2", false},
        {"Move up", [](CommentsPanelUI &p, testsupport::ScriptedPopups &) { select(p, 8); click(p, CommentsPanelUI::CTRL_MOVE_UP); }, 7, "Mine 7", true},
        {"Delete", [](CommentsPanelUI &p, testsupport::ScriptedPopups &) {
             select(p, 2);
             p.table->findChild<QAction *>(QStringLiteral("DeleteEntry"))->trigger();
         }, 1, "", false},
        {"Defaults", [](CommentsPanelUI &p, testsupport::ScriptedPopups &pops) {
             pops.answers.push_back(PopupAnswer{1});
             click(p, CommentsPanelUI::CTRL_DEFAULTS);
         }, 0, "Surface Corrosion", false},
        {"Load", [other](CommentsPanelUI &p, testsupport::ScriptedPopups &pops) {
             PopupAnswer chosen;
             chosen.text = other;
             chosen.fileResult = platform::FILE_EXISTING_SELECTED;
             pops.answers.push_back(chosen);
             click(p, CommentsPanelUI::CTRL_LOAD);
         }, 0, "Other", true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        *COMMENTS_GetList() = mine;
        ASSERT_EQ(COMMENTS_SaveCommentList(), TSR_ERR_NONE);
        const std::string file = ReadFile(COMMENTS_GetListFilePath());
        QString shown;
        const int rc = run<CommentsPanelUI>(CommentsPanel_DisplayPanel, [&](CommentsPanelUI &p) {
            c.act(p, *popups);
            shown = p.table->item(c.row, 0)->text();
            if (c.closeBox) p.close();
            else click(p, CommentsPanelUI::CTRL_CANCEL);
        });
        EXPECT_EQ(rc, 1);
        EXPECT_EQ(shown, QString::fromLatin1(c.shown)) << "the action showed in the table";
        const CommentList &live = *COMMENTS_GetList();
        ASSERT_EQ(live.size(), mine.size());
        for (std::size_t i = 0; i < mine.size(); ++i) {
            EXPECT_STREQ(live[i].acText, mine[i].acText) << i;
            EXPECT_EQ(live[i].lNumber, mine[i].lNumber) << i;
        }
        EXPECT_EQ(ReadFile(COMMENTS_GetListFilePath()), file);
    }
}

// Text typed into rows and not yet stored moves with its row; the other rows keep theirs, and
// a cell still being edited counts as typed.
TEST_F(ListEditors, CommentMoveKeepsTypedText)
{
    const int rc = run<CommentsPanelUI>(CommentsPanel_DisplayPanel, [](CommentsPanelUI &p) {
        type(p, 0, 0, "Bolt missing");
        type(p, 5, 0, "Weld");
        select(p, 1);
        click(p, CommentsPanelUI::CTRL_MOVE_DOWN);
        EXPECT_EQ(p.table->item(0, 0)->text(), QStringLiteral("Light Pitting"));
        EXPECT_EQ(p.table->item(1, 0)->text(), QStringLiteral("Bolt missing"));
        EXPECT_EQ(p.table->item(5, 0)->text(), QStringLiteral("Weld"));
        // Still in the cell's editor when Move up is pressed.
        select(p, 5);
        p.table->editItem(p.table->item(4, 0));
        auto *editor = qobject_cast<QLineEdit *>(p.table->indexWidget(p.table->model()->index(4, 0)));
        ASSERT_NE(editor, nullptr);
        editor->setText(QStringLiteral("Crack"));
        click(p, CommentsPanelUI::CTRL_MOVE_UP);
        EXPECT_EQ(p.table->item(3, 0)->text(), QStringLiteral("Crack"));
        EXPECT_EQ(p.table->item(4, 0)->text(), QStringLiteral("Delamination"));
        EXPECT_EQ(p.activeRow(), 4);
        click(p, CommentsPanelUI::CTRL_OK);
    });
    EXPECT_EQ(rc, 0);
    const CommentList &list = *COMMENTS_GetList();
    ASSERT_EQ(list.size(), 8u);
    const char *expected[8] = {"Light Pitting", "Bolt missing", "Deep Pitting", "Crack", "Delamination", "Weld", "Coatings Missing", "Plated repaired"};
    for (std::size_t i = 0; i < 8; ++i) EXPECT_STREQ(list[i].acText, expected[i]) << i;
}

TEST_F(ListEditors, LoadingTheWrongFileSaysSoAndKeepsTheComments)
{
    const std::string wrong = testsupport::TempHome() + "/materials.dat";
    ASSERT_EQ(MATERIALLIST_WriteListFile(MATERIALLIST_GetList(), wrong.c_str()), TSR_ERR_NONE);
    PopupAnswer chosen;
    chosen.text = wrong;
    chosen.fileResult = platform::FILE_EXISTING_SELECTED;
    popups->answers.push_back(chosen);
    run<CommentsPanelUI>(CommentsPanel_DisplayPanel, [](CommentsPanelUI &p) {
        click(p, CommentsPanelUI::CTRL_LOAD);
        click(p, CommentsPanelUI::CTRL_CANCEL);
    });
    ASSERT_FALSE(popups->seen.empty());
    EXPECT_EQ(popups->seen.back().title, "Comments");
    EXPECT_EQ(popups->seen.back().text, "Could not load Comment List.\rThis is not a Comment List file.");
    ASSERT_EQ(COMMENTS_GetList()->size(), 8u);
    EXPECT_STREQ((*COMMENTS_GetList())[5].acText, "Holes");
}

TEST_F(ListEditors, SavedCommentCopyLoadsBack)
{
    const std::string copy = testsupport::TempHome() + "/mycomments.dat";
    PopupAnswer save;
    save.text = copy;
    save.fileResult = platform::FILE_NEW_SELECTED;
    popups->answers.push_back(save);
    popups->answers.push_back(PopupAnswer{1});  // defaults
    PopupAnswer load = save;
    load.fileResult = platform::FILE_EXISTING_SELECTED;
    popups->answers.push_back(load);
    run<CommentsPanelUI>(CommentsPanel_DisplayPanel, [](CommentsPanelUI &p) {
        type(p, 0, 0, "Bolt missing");
        click(p, CommentsPanelUI::CTRL_SAVE);
        click(p, CommentsPanelUI::CTRL_DEFAULTS);
        EXPECT_EQ(p.table->item(0, 0)->text(), QStringLiteral("Surface Corrosion"));
        click(p, CommentsPanelUI::CTRL_LOAD);
        EXPECT_EQ(p.table->item(0, 0)->text(), QStringLiteral("Bolt missing"));
        click(p, CommentsPanelUI::CTRL_OK);
    });
    EXPECT_STREQ((*COMMENTS_GetList())[0].acText, "Bolt missing");
}

TEST_F(ListEditors, MaterialsInInchesAreStoredInInches)
{
    PANELDATA_Init(UNITS_IMPERIAL, 2331);
    const int rc = run<MaterialListUI>(MaterialVelocityList_DisplayPanel, [](MaterialListUI &p) {
        EXPECT_EQ(p.label->text(), QStringLiteral("Material Velocity List (25 items) Units are in/\u00b5s"));
        EXPECT_EQ(p.table->item(0, 1)->text(), QStringLiteral("0.2331"));
        click(p, MaterialListUI::CTRL_OK);
    });
    EXPECT_EQ(rc, 0);
    const MaterialList &list = *MATERIALLIST_GetList();
    ASSERT_EQ(list.size(), 25u);
    EXPECT_FLOAT_EQ(list[0].fVelocity, 0.2331f);
    for (const MaterialVelocityItem &m : list) EXPECT_EQ(CONVERT_GetVelocityUnits(m.fVelocity), 1) << m.acName;
    MaterialList saved;
    ASSERT_EQ(MATERIALLIST_LoadMaterialList(&saved), TSR_ERR_NONE);
    EXPECT_FLOAT_EQ(saved[0].fVelocity, 0.2331f);
}

TEST_F(ListEditors, MaterialRowsAddedDeletedAndDropped)
{
    const int rc = run<MaterialListUI>(MaterialVelocityList_DisplayPanel, [](MaterialListUI &p) {
        click(p, MaterialListUI::CTRL_ADD);
        click(p, MaterialListUI::CTRL_ADD);
        click(p, MaterialListUI::CTRL_ADD);
        ASSERT_EQ(p.table->rowCount(), 28);
        type(p, 25, 0, "Fe");           // too short
        type(p, 26, 0, "Duplex/2205");  // filtered
        type(p, 26, 1, "12000");        // brought into range
        select(p, 2);
        click(p, MaterialListUI::CTRL_DELETE);  // Tool Steel
        EXPECT_EQ(p.table->rowCount(), 27);
        EXPECT_EQ(p.table->item(25, 0)->text(), QStringLiteral("(new)")) << "the typing went with the delete";
        type(p, 24, 0, "Fe");
        type(p, 25, 0, "Duplex 2205");
        type(p, 25, 1, "12000");
        select(p, 27);
        click(p, MaterialListUI::CTRL_MOVE_DOWN);  // the last goes nowhere
        click(p, MaterialListUI::CTRL_OK);
    });
    EXPECT_EQ(rc, 0);
    const MaterialList &list = *MATERIALLIST_GetList();
    ASSERT_EQ(list.size(), 24u + 1);
    EXPECT_STREQ(list[1].acName, "Stainless Steel 302");
    EXPECT_STREQ(list.back().acName, "Duplex 2205");
    EXPECT_EQ(list.back().fVelocity, 9000.0f);
}

TEST_F(ListEditors, MaterialCancelLeavesTheLiveListAndFullListTakesNoMore)
{
    MaterialList fifty(50);
    for (MaterialVelocityItem &m : fifty) {
        platform::copyText(m.acName, "Steel");
        m.fVelocity = 5920;
    }
    ASSERT_EQ(MATERIALLIST_ReplaceList(&fifty), TSR_ERR_NONE);
    const int rc = run<MaterialListUI>(MaterialVelocityList_DisplayPanel, [](MaterialListUI &p) {
        click(p, MaterialListUI::CTRL_ADD);
        EXPECT_EQ(p.table->rowCount(), 50);
        select(p, 1);
        click(p, MaterialListUI::CTRL_DELETE);
        EXPECT_EQ(p.table->rowCount(), 49);
        p.close();
    });
    EXPECT_EQ(rc, 1);
    EXPECT_EQ(MATERIALLIST_GetList()->size(), 50u);
}

TEST_F(ListEditors, PickedCommentsAreAppendedInListOrder)
{
    const auto pick = [](std::vector<int> rows, int button) {
        return [rows, button](CommentSelectUI &p) {
            EXPECT_EQ(p.tree->topLevelItemCount(), 8);
            EXPECT_EQ(p.tree->topLevelItem(3)->text(0), QStringLiteral("4"));
            for (int row : rows) emit p.tree->itemClicked(p.tree->topLevelItem(row), 1);
            emit p.tree->itemClicked(p.tree->topLevelItem(6), 2);  // not the mark column
            (button == CommentSelectUI::CTRL_OK ? p.okButton : p.cancelButton)->click();
        };
    };
    char notes[64] = "Seen: ";
    EXPECT_EQ(run<CommentSelectUI>([&] { return CommentSelect_DisplayPanel(notes, sizeof notes); },
                                   pick({3, 1, 5, 5}, CommentSelectUI::CTRL_OK)),
              0);
    EXPECT_STREQ(notes, "Seen: Light Pitting\r\nDelamination");
    EXPECT_EQ((*COMMENTS_GetList())[1].lSelected, 0) << "the live list is not marked";

    EXPECT_EQ(run<CommentSelectUI>([&] { return CommentSelect_DisplayPanel(notes, sizeof notes); },
                                   pick({0}, CommentSelectUI::CTRL_CANCEL)),
              1);
    EXPECT_STREQ(notes, "Seen: Light Pitting\r\nDelamination");

    // A short buffer takes what fits and stays terminated.
    char small[12] = "ab";
    EXPECT_EQ(run<CommentSelectUI>([&] { return CommentSelect_DisplayPanel(small, sizeof small); },
                                   pick({0, 1}, CommentSelectUI::CTRL_OK)),
              0);
    EXPECT_STREQ(small, "abSurface C");
    EXPECT_EQ(run<CommentSelectUI>([] { return CommentSelect_DisplayPanel(nullptr, 0); },
                                   pick({0}, CommentSelectUI::CTRL_OK)),
              1);
}

TEST(ListEditorMenus, ListItemsAreBuilt)
{
    for (int item : {16, 17, 51, 52}) EXPECT_TRUE(MAINMENU_CommandAvailable(item)) << item;
}

} // namespace
