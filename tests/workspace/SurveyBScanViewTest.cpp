// The B-scan list and the B-scan notes and properties dialogs.

#include "workspace/SurveyBScanView.h"

#include "data/TextStrings.h"
#include "mainwindow/MainPanel.h"
#include "panels/BScanUI.h"
#include "panels/MainPanelUI.h"
#include "tests/support/DialogHook.h"
#include "tests/support/ScriptedPopups.h"
#include "workspace/BScanDialogs.h"
#include "workspace/SurveyView.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QCoreApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QTreeWidget>

#include <cstring>

using testsupport::DialogHook;
using testsupport::PopupAnswer;

namespace {

int gExports = 0;
std::string gExportedName;

SurveyBScan bscan(const char *name, int nPoints = 10)
{
    SurveyBScan b{};
    std::strcpy(b.name, name);
    b.nPoints = nPoints;
    return b;
}

class SurveyBScanViewTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        popups = testsupport::InstallScriptedPopups();
        ASSERT_TRUE(MAINPANEL_LoadPanels());
        SurveyInfo info{};
        SURVEY_SurveyCreate(&info);
        ASSERT_EQ(SURVEYVIEW_Init(), 0);
        gExports = 0;
        SURVEYBSCANVIEW_SetExportHook([](const SurveyBScan *b) {
            ++gExports;
            gExportedName = b->name;
            return 0;
        });
    }
    void TearDown() override
    {
        SURVEYBSCANVIEW_SetExportHook(nullptr);
        SURVEYVIEW_Discard();
        SURVEY_SurveyDestroy();
        MAINPANEL_DiscardPanels();
    }
    static void add(SurveyBScan b) { SURVEY_BScanInsert(&b); }
    static QTreeWidget &list() { return *ghMainPanel->bscanTree; }
    static std::vector<std::string> column(int col)
    {
        std::vector<std::string> out;
        for (int i = 0; i < list().topLevelItemCount(); ++i) out.push_back(list().topLevelItem(i)->text(col).toStdString());
        return out;
    }
    static int currentRow() { return list().indexOfTopLevelItem(list().currentItem()); }
    static bool entryEnabled(const char *label)
    {
        for (QAction *a : list().actions())
            if (a->text() == QLatin1String(label)) return a->isEnabled();
        return false;
    }
    static void populate(int mode) { SURVEYBSCANVIEW_PopulateBScanList(SURVEY_Get(), mode); }
    static void select(int row) { list().setCurrentItem(list().topLevelItem(row)); }
    std::shared_ptr<testsupport::ScriptedPopups> popups;
};

} // namespace

TEST_F(SurveyBScanViewTest, EmptySurveyDimsEveryEntry)
{
    EXPECT_EQ(SURVEYBSCANVIEW_PopulateBScanList(SURVEY_Get(), SURVEYVIEW_SELECT_LAST), 1);
    EXPECT_EQ(ghMainPanel->surveyTabs->tabText(2).toStdString(), "B-Scans (0)");
    for (const char *e : {"View B-Scan", "Notes", "Rename", "Properties", "Delete B-Scan", "Export to CSV"})
        EXPECT_FALSE(entryEnabled(e)) << e;
    // Commands on an empty list do nothing.
    cbBScanContextMenu_Delete();
    cbBScanContextMenu_Export();
    EXPECT_TRUE(popups->seen.empty());
    EXPECT_EQ(gExports, 0);
}

TEST_F(SurveyBScanViewTest, RowsShowTheHeaderPointCountAndSelectByMode)
{
    SurveyBScan a = bscan("Scan A", 250);
    a.points = std::make_shared<std::vector<Measurement>>(3);  // not what the header says
    std::strcpy(a.notes, "weld");
    add(a);
    add(bscan("Scan B"));
    add(bscan("Scan C"));
    EXPECT_EQ(SURVEYBSCANVIEW_PopulateBScanList(SURVEY_Get(), SURVEYVIEW_SELECT_LAST), 0);
    EXPECT_EQ(ghMainPanel->surveyTabs->tabText(2).toStdString(), "B-Scans (3)");
    EXPECT_EQ(column(0), (std::vector<std::string>{"1", "2", "3"}));
    EXPECT_EQ(column(1), (std::vector<std::string>{"Scan A", "Scan B", "Scan C"}));
    EXPECT_EQ(column(3)[0], "250");
    EXPECT_EQ(column(4)[0], "weld");
    EXPECT_EQ(currentRow(), 2);
    EXPECT_TRUE(entryEnabled("Export to CSV"));

    struct Case {
        int mode, before, after;
    };
    const Case cases[] = {{SURVEYVIEW_SELECT_FIRST, 2, 0}, {SURVEYVIEW_SELECT_CURRENT, 1, 1}, {SURVEYVIEW_SELECT_LAST, 0, 2}, {7, 0, 2}};
    for (const Case &c : cases) {
        select(c.before);
        populate(c.mode);
        EXPECT_EQ(currentRow(), c.after) << c.mode;
    }
    // A survey-view request of kind 2 (a reading logged) keeps the selected B-scan.
    SurveyViewHooks hooks;
    hooks.bscanListPopulate = [](Survey *s, int mode) { SURVEYBSCANVIEW_PopulateBScanList(s, mode); };
    SURVEYVIEW_SetHooks(hooks);
    select(1);
    ASSERT_EQ(SURVEYVIEW_WriteMessage(SURVEYVIEW_MSG_UPDATE_SELECT_CURRENT_GROUP), 0);
    QCoreApplication::processEvents();
    EXPECT_EQ(currentRow(), 1);
    SURVEYVIEW_SetHooks({});
}

TEST_F(SurveyBScanViewTest, RenameKeepsTheRowAndTakesTheNameAsTyped)
{
    add(bscan("One"));
    add(bscan("Two"));
    populate(SURVEYVIEW_SELECT_FIRST);
    select(1);
    popups->answers = {PopupAnswer{0, "Pipe:7"}, PopupAnswer{0, ""}, PopupAnswer{-1, "Ignored"}};
    cbBScanContextMenu_Rename();
    ASSERT_EQ(popups->seen.size(), 1u);
    EXPECT_EQ(popups->seen[0].title, "Rename B-Scan");
    EXPECT_EQ(popups->seen[0].text, "Rename Two");
    EXPECT_EQ(column(1)[1], "Pipe:7");
    EXPECT_EQ(currentRow(), 1);
    cbBScanContextMenu_Rename();
    EXPECT_EQ(column(1)[1], "");  // an empty name is stored
    cbBScanContextMenu_Rename();  // cancelled
    EXPECT_EQ(column(1)[1], "");
}

TEST_F(SurveyBScanViewTest, DeleteAsksAndSelectsTheFirstRow)
{
    add(bscan("One"));
    add(bscan("Two"));
    add(bscan("Three"));
    populate(SURVEYVIEW_SELECT_LAST);
    popups->answers = {PopupAnswer{2}, PopupAnswer{1}};
    cbBScanContextMenu_Delete();  // Cancel
    EXPECT_EQ(SURVEY_Get()->bscans.size(), 3u);
    EXPECT_EQ(popups->seen[0].title, "Delete B-Scan");
    EXPECT_EQ(popups->seen[0].text, "Confirm delete of B-Scan 'Three'");
    cbBScanContextMenu_Delete();  // Delete
    EXPECT_EQ(column(1), (std::vector<std::string>{"One", "Two"}));
    EXPECT_EQ(currentRow(), 0);
}

TEST_F(SurveyBScanViewTest, ARowOfAnOlderSurveyIsNotActedOn)
{
    add(bscan("One"));
    add(bscan("Two"));
    populate(SURVEYVIEW_SELECT_LAST);
    // The survey changes behind the list's back (a refresh that never came).
    SURVEY_DeleteBScanByIndex(1);
    popups->answers = {PopupAnswer{1}};
    cbBScanContextMenu_Delete();
    EXPECT_TRUE(popups->seen.empty());
    EXPECT_EQ(SURVEY_Get()->bscans.size(), 1u);
    EXPECT_EQ(column(1), (std::vector<std::string>{"Two"}));  // shown as it is now
}

TEST_F(SurveyBScanViewTest, ExportHandsTheSelectedBScanOver)
{
    add(bscan("One"));
    add(bscan("Two"));
    populate(SURVEYVIEW_SELECT_FIRST);
    cbBScanContextMenu_Export();
    EXPECT_EQ(gExports, 1);
    EXPECT_EQ(gExportedName, "One");
}

TEST_F(SurveyBScanViewTest, NotesAreKeptHoweverTheDialogCloses)
{
    add(bscan("One"));
    populate(SURVEYVIEW_SELECT_FIRST);
    std::string label;
    for (const bool closeBox : {false, true}) {
        DialogHook hook([&](QDialog &d) {
            auto &ui = static_cast<BScanNotesUI &>(d);
            label = ui.notesLabel->text().toStdString();
            ui.setText(BScanNotesUI::CTRL_NOTES, closeBox ? QStringLiteral("closed\nbox") : QStringLiteral("button"));
            if (closeBox) d.close();
            else qobject_cast<QPushButton *>(ui.control(BScanNotesUI::CTRL_CLOSE))->click();
            return d.result();
        });
        cbBScanContextMenu_Notes();
        EXPECT_EQ(label, "Notes for B-Scan 'One'");
        SurveyBScan stored{};
        SURVEY_GetBScanByIndex(&stored, 1);
        EXPECT_STREQ(stored.notes, closeBox ? "closed\r\nbox" : "button");
    }
    EXPECT_EQ(column(4)[0], "closed\r\nbox");
}

TEST_F(SurveyBScanViewTest, PropertiesFilterTheNameAndCancelLeavesTheBScan)
{
    add(bscan("One"));
    populate(SURVEYVIEW_SELECT_FIRST);
    std::string shown;
    {
        DialogHook hook([&](QDialog &d) {
            auto &ui = static_cast<BScanPropertiesUI &>(d);
            auto *name = qobject_cast<QLineEdit *>(ui.control(BScanPropertiesUI::CTRL_NAME));
            name->setText(QStringLiteral("Line:4"));
            Q_EMIT name->editingFinished();
            shown = name->text().toStdString();
            qobject_cast<QPushButton *>(ui.control(BScanPropertiesUI::CTRL_OK))->click();
            return d.result();
        });
        cbBScanContextMenu_Properties();
    }
    EXPECT_EQ(shown, "Line4");
    EXPECT_EQ(column(1)[0], "Line4");
    {
        DialogHook hook([&](QDialog &d) {
            auto &ui = static_cast<BScanPropertiesUI &>(d);
            ui.setText(BScanPropertiesUI::CTRL_NAME, QStringLiteral("Other"));
            d.close();
            return d.result();
        });
        SurveyBScan b{};
        SURVEY_GetBScanByIndex(&b, 1);
        EXPECT_EQ(BScanProperties_DisplayPanel(&b), 1);
        EXPECT_STREQ(b.name, "Line4");
    }
}

TEST_F(SurveyBScanViewTest, PropertyRows)
{
    SurveyBScan b = bscan("S", 120);
    b.gaugeInfo.gaugeId = 7;
    b.gaugeInfo.serialNumber = 1234;
    b.units = UNITS_IMPERIAL;
    b.scanLength = 12.5;
    b.scanTime = 2500;
    b.scanInterval = 20;
    std::memcpy(b.probeName, "PX-05678", 8);
    b.probeName[8] = 'Z';  // no terminator: read to the field's width only
    auto rows = BScanProperties_Rows(b);
    ASSERT_EQ(rows.size(), 14u);
    auto value = [&](const std::string &l) {
        for (const auto &[k, v] : rows)
            if (k == l) return v;
        return std::string("(missing)");
    };
    EXPECT_EQ(value("Gauge ID"), "07");
    EXPECT_EQ(value("Serial No"), "001234");
    EXPECT_EQ(value("Scan Length"), "12.50");
    EXPECT_EQ(value("Scan Time"), "2.5 s");
    EXPECT_EQ(value("Scan Interval"), "20 ms");
    EXPECT_EQ(value("Temp Comp."), "Off");
    EXPECT_EQ(value("Scan Points"), "120");
    EXPECT_EQ(value("Probe"), "PX-05678Z");
    b.units = UNITS_METRIC;
    b.scanLength = 300.4;
    b.tempComp = 25;
    rows = BScanProperties_Rows(b);
    EXPECT_EQ(value("Scan Length"), "300");
    EXPECT_EQ(value("Temp Comp."), "25 C");
}
