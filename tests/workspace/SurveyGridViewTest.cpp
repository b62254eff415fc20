// The grid view of Grid 2D and Multipoint records, through the refresh chain of the survey views.

#include "workspace/SurveyGridView.h"

#include "data/TextStrings.h"
#include "mainwindow/MainPanel.h"
#include "panels/MainPanelUI.h"
#include "panels/SurveyPanelUI.h"
#include "tests/support/DialogHook.h"
#include "tests/support/ScriptedPopups.h"
#include "workspace/SurveyView.h"

#include <gtest/gtest.h>

#include <QHeaderView>
#include <QLineEdit>
#include <QTabWidget>
#include <QTableWidget>
#include <QTreeWidget>

#include <cstring>

namespace {

// Builds a point at grid position (a1, a2, a3) with a fixed reading. The name encodes the
// position, so the point at 1,1,0 is "P1-1-0", as the properties test expects.
SurveyMPoint point(int valueType, int a1, int a2, int a3 = 0, int type = MPOINT_TYPE_NORMAL)
{
    SurveyMPoint p{};
    p.valueType = valueType;
    p.mpointType = type;
    p.axis1Index = a1;
    p.axis2Index = a2;
    p.axis3Index = a3;
    p.measurement.velocity = 5920;
    p.measurement.echoTime = 3378;  // about 10 mm
    p.measurement.resolution = RESOLUTION_HIGH;
    std::snprintf(p.name, sizeof p.name, "P%d-%d-%d", a1, a2, a3);
    return p;
}

// Each test builds records in a fresh survey, then refresh() runs the survey views' refresh chain,
// which reaches the grid through the gridRefresh hook.
class SurveyGridViewTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        popups = testsupport::InstallScriptedPopups();
        ASSERT_TRUE(MAINPANEL_LoadPanels());
        SurveyInfo info{};
        SURVEY_SurveyCreate(&info);
        ASSERT_EQ(SURVEYVIEW_Init(), 0);
        SurveyViewHooks hooks;
        // Create then Populate. The refresh chain builds the grid only through this hook, so every
        // refresh() in these tests builds the grid for the selected record.
        hooks.gridRefresh = [] {
            SURVEYVIEW_GridView_Create();
            SURVEYVIEW_GridView_Populate();
        };
        SURVEYVIEW_SetHooks(hooks);
        // A fixed tab size of 400 by 300 makes the layout checks exact: the grid's width of 380 is
        // 400 less a 10-pixel margin on each side.
        ghMainPanel->surveyTabs->resize(400, 300);
    }
    void TearDown() override
    {
        // Clears the hooks set in SetUp so they do not carry into other tests.
        SURVEYVIEW_SetHooks({});
        SURVEYVIEW_Discard();
        SURVEY_SurveyDestroy();
        MAINPANEL_DiscardPanels();
    }

    // Inserts the record first, then its points in vector order, which is the list order the grid
    // lookups search.
    static void addRecord(SurveyGroup g, std::vector<SurveyMPoint> points)
    {
        SURVEY_GroupInsert(&g);
        for (SurveyMPoint &p : points) SURVEY_GroupMPointInsert(&p);
    }
    // dimension1 is the column count and dimension2 the row count, so grid2d(3, 2) gives columns
    // C1 to C3 and rows R1 and R2.
    static SurveyGroup grid2d(int cols, int rows)
    {
        SurveyGroup g{};
        std::strcpy(g.name, "G");
        g.recordType = RECORD_TYPE_GRID2D;
        g.dimension1 = cols;
        g.dimension2 = rows;
        return g;
    }
    // Positions become the grid rows, levels the entries of the level table, and points the grid
    // columns.
    static SurveyGroup multipoint(int positions, int levels, int points)
    {
        SurveyGroup g{};
        std::strcpy(g.name, "M");
        g.recordType = RECORD_TYPE_MULTIPOINT;
        g.dimension1 = positions;
        g.dimension2 = levels;
        g.dimension3 = points;
        return g;
    }
    static void refresh() { SURVEYVIEW_RefreshGroupAndMPointViews(SURVEYVIEW_SELECT_FIRST, SURVEYVIEW_SELECT_FIRST); }
    static QTableWidget &grid() { return *SURVEYVIEW_GridView_Table(); }
    // Gives "" both for a missing item and for an empty one, so an expected "" covers either.
    static std::string cell(int r, int c)
    {
        QTableWidgetItem *i = grid().item(r, c);
        return i ? i->text().toStdString() : std::string();
    }
    static std::vector<std::string> headers(QTableWidget &t, bool columns)
    {
        std::vector<std::string> out;
        const int n = columns ? t.columnCount() : t.rowCount();
        for (int i = 0; i < n; ++i) {
            QTableWidgetItem *h = columns ? t.horizontalHeaderItem(i) : t.verticalHeaderItem(i);
            out.push_back(h ? h->text().toStdString() : "");
        }
        return out;
    }
    std::shared_ptr<testsupport::ScriptedPopups> popups;
};

} // namespace

TEST_F(SurveyGridViewTest, Grid2DPlacesPointsByColumnAndRow)
{
    // The column comes from axis1 and the row from axis2. The valid point (2,0) fills row 0,
    // column 2, and the obstructed point (0,1) fills row 1, column 0. The point at 9,9 lies
    // outside the 3 by 2 grid.
    addRecord(grid2d(3, 2), {point(VALUE_TYPE_VALID, 2, 0), point(VALUE_TYPE_OBSTRUCTED, 0, 1),
                             point(VALUE_TYPE_NONE, 1, 1), point(VALUE_TYPE_VALID, 1, 0, 0, MPOINT_TYPE_RADIAL),
                             point(VALUE_TYPE_VALID, 9, 9)});
    refresh();
    ASSERT_NE(SURVEYVIEW_GridView_Table(), nullptr);
    EXPECT_TRUE(grid().isVisibleTo(ghMainPanel->surveyTabs->widget(1)));
    EXPECT_FALSE(SURVEYVIEW_GridView_LevelTable()->isVisibleTo(ghMainPanel->surveyTabs->widget(1)));
    EXPECT_EQ(headers(grid(), true), (std::vector<std::string>{"C1", "C2", "C3"}));
    EXPECT_EQ(headers(grid(), false), (std::vector<std::string>{"R1", "R2"}));
    // The reading of about 10 mm shows as text starting "10.". The point has no minimum or
    // reference, so its background stays 0xFFFFFF.
    EXPECT_EQ(cell(0, 2).substr(0, 3), "10.");
    EXPECT_EQ(grid().item(0, 2)->foreground().color().rgb() & 0xFFFFFF, 0x101010u);
    EXPECT_EQ(grid().item(0, 2)->background().color().rgb() & 0xFFFFFF, 0xFFFFFFu);
    EXPECT_EQ(cell(1, 0), "Obs");
    EXPECT_EQ(grid().item(1, 0)->foreground().color().rgb() & 0xFFFFFF, 0xFFFFFFu);
    EXPECT_EQ(cell(1, 1), "");  // value type 0 is not placed
    EXPECT_EQ(cell(0, 1), "");  // a Radial point never shows
    // Layout from the tab control's size.
    EXPECT_EQ(grid().geometry(), QRect(10, 10, 380, 262));
}

TEST_F(SurveyGridViewTest, CellColourFollowsMinimumAndReference)
{
    // Each case sets limits around the reading of about 10 mm, and zero leaves a limit unset. For
    // example, min 9 with ref 11 brackets the reading and gives 0xCCFF99. Min 11 lies above the
    // reading and gives 0xFF6666. Ref 9 lies below it and gives 0xCCCCFF. Ref 11 alone gives
    // 0xFFFFFF.
    struct Case {
        double min, ref;
        unsigned back;
    };
    const Case cases[] = {{0, 0, 0xFFFFFF}, {9.0, 11.0, 0xCCFF99}, {11.0, 0, 0xFF6666}, {0, 9.0, 0xCCCCFF}, {0, 11.0, 0xFFFFFF}};
    for (const Case &c : cases) {
        // A new blank survey each round makes the added record the only one, so refresh shows it.
        SURVEY_CreateDefaultBlankSurvey();
        SurveyMPoint p = point(VALUE_TYPE_VALID, 0, 0);
        p.measurement.minThickness = c.min;
        p.measurement.refThickness = c.ref;
        addRecord(grid2d(1, 1), {p});
        refresh();
        ASSERT_NE(grid().item(0, 0), nullptr);
        EXPECT_EQ(grid().item(0, 0)->background().color().rgb() & 0xFFFFFF, c.back) << c.min << " " << c.ref;
    }
}

TEST_F(SurveyGridViewTest, MultipointShowsOneLevelAtATime)
{
    SurveyGroup g = multipoint(2, 3, 2);
    std::strcpy(g.axisLabel2, "Ring");
    // Axis1 picks the grid row, axis2 the level, and axis3 the column. So (0,0,1) sits at level 1,
    // row 0, column 1; (1,1,0) at level 2, row 1, column 0; and (1,2,1) at level 3.
    addRecord(g, {point(VALUE_TYPE_VALID, 0, 0, 1), point(VALUE_TYPE_OBSTRUCTED, 1, 1, 0), point(VALUE_TYPE_NO_READING, 1, 2, 1)});
    refresh();
    QTableWidget &levels = *SURVEYVIEW_GridView_LevelTable();
    EXPECT_TRUE(levels.isVisibleTo(ghMainPanel->surveyTabs->widget(1)));
    EXPECT_EQ(headers(levels, true), (std::vector<std::string>{"Ring"}));
    EXPECT_EQ(levels.item(1, 0)->text().toStdString(), "Ring2");
    EXPECT_EQ(headers(grid(), true), (std::vector<std::string>{"C1", "C2"}));
    EXPECT_EQ(headers(grid(), false), (std::vector<std::string>{"POS1", "POS2"}));
    // The grid opens at level 1. There, a cell with no point at that level shows "-" rather than
    // the empty text of the Grid 2D view.
    EXPECT_EQ(SURVEYVIEW_GridView_CurrentLevel(), 1);
    EXPECT_EQ(cell(0, 1).substr(0, 3), "10.");
    EXPECT_EQ(cell(1, 0), "-");

    // Changing the level table's current cell switches the grid to level 2. The level-1 reading
    // becomes "-" and the obstructed point shows.
    levels.setCurrentCell(1, 0);  // the user picks level 2
    EXPECT_EQ(SURVEYVIEW_GridView_CurrentLevel(), 2);
    EXPECT_EQ(cell(0, 1), "-");
    EXPECT_EQ(cell(1, 0), "Obs");
    // The level table takes 77 pixels from the left margin, followed by a 10-pixel gap. So the
    // grid starts at 97, and its 293 pixels end 10 short of 400.
    EXPECT_EQ(grid().geometry(), QRect(97, 10, 293, 262));
    EXPECT_EQ(levels.geometry(), QRect(10, 10, 77, 262));

    // The point order of the record is left alone.
    SurveyGroup stored{};
    // Index 1 fetches the only record here. Its points stay in insertion order even though the
    // grid laid them out by level.
    SURVEY_GetGroupByIndex(&stored, 1);
    EXPECT_EQ((*stored.mpoints)[0].axis3Index, 1);
    EXPECT_EQ((*stored.mpoints)[2].axis2Index, 2);

    // A refresh builds the grid anew at level 1.
    refresh();
    EXPECT_EQ(SURVEYVIEW_GridView_CurrentLevel(), 1);
}

TEST_F(SurveyGridViewTest, ColumnNamesComeFromPointNamesThenTheAxisLabel)
{
    // There are fifteen columns but names for only the first 13, so columns 14 and 15 fall back to
    // the C label or to the axisLabel3 one.
    SurveyGroup g = multipoint(1, 1, 15);
    for (int i = 0; i < 13; ++i) std::snprintf(g.pointNames[i], sizeof g.pointNames[i], "N%d", i + 1);
    g.pointNames[4][0] = 0;  // an empty name falls back as well
    GridViewLabels l = SURVEYVIEW_GridView_Labels(g);
    ASSERT_EQ(l.columns.size(), 15u);
    EXPECT_EQ(l.columns[0], "N1");
    EXPECT_EQ(l.columns[4], "C5");
    EXPECT_EQ(l.columns[13], "C14");
    // With no axis labels set, the level header is "LEV" and the single level reads L1.
    EXPECT_EQ(l.levelHeader, "LEV");
    EXPECT_EQ(l.levels, (std::vector<std::string>{"L1"}));
    std::strcpy(g.axisLabel3, "Clk");
    // In a multipoint record, axisLabel3 names the point columns and axisLabel1 the position rows.
    // In the Grid 2D record below, axisLabel1 names the columns and axisLabel2 the rows.
    std::strcpy(g.axisLabel1, "Pos");
    l = SURVEYVIEW_GridView_Labels(g);
    EXPECT_EQ(l.columns[14], "Clk15");
    EXPECT_EQ(l.rows, (std::vector<std::string>{"Pos1"}));

    SurveyGroup g2 = grid2d(2, 1);
    std::strcpy(g2.axisLabel1, "X");
    std::strcpy(g2.axisLabel2, "Y");
    l = SURVEYVIEW_GridView_Labels(g2);
    EXPECT_EQ(l.columns, (std::vector<std::string>{"X1", "X2"}));
    EXPECT_EQ(l.rows, (std::vector<std::string>{"Y1"}));

    // A damaged record claiming huge or negative sizes is shown cut to size, not allocated.
    SurveyGroup bad = grid2d(0x7FFFFFFF, -5);
    l = SURVEYVIEW_GridView_Labels(bad);
    EXPECT_EQ(l.columns.size(), static_cast<std::size_t>(GRIDVIEW_MAX_DIMENSION));
    EXPECT_TRUE(l.rows.empty());
}

TEST_F(SurveyGridViewTest, ColumnWidthSetsTextSizeAndRowHeight)
{
    struct Case {
        int width, text, row;
    };
    // In these cases the text size is a quarter of the width, kept within 10 to 40: 60 gives 15
    // and 200 gives 40. The row height is 22 for text 15, 40 for text 30 or more, and 15 for text
    // 10.
    const Case cases[] = {{60, 15, 22}, {200, 40, 40}, {120, 30, 40}, {20, 10, 15}, {0, 10, 15}};
    for (const Case &c : cases) {
        const GridViewMetrics m = SURVEYVIEW_GridView_MetricsForColumnWidth(c.width);
        EXPECT_EQ(m.textSize, c.text) << c.width;
        EXPECT_EQ(m.rowHeight, c.row) << c.width;
    }
    addRecord(grid2d(3, 2), {});
    refresh();
    // One column's new width is copied to every column. The rows and the font then follow the
    // metrics for 120: height 40 and text size 30.
    grid().setColumnWidth(1, 120);  // as the user's drag does
    for (int c = 0; c < 3; ++c) EXPECT_EQ(grid().columnWidth(c), 120);
    for (int r = 0; r < 2; ++r) EXPECT_EQ(grid().rowHeight(r), 40);
    EXPECT_EQ(grid().font().pointSize(), 30);
    // Row heights stay equal the same way: setting row 0 sets row 1 as well.
    grid().setRowHeight(0, 33);
    EXPECT_EQ(grid().rowHeight(1), 33);
}

TEST_F(SurveyGridViewTest, OtherRecordTypesAndEmptySurveysShowNoGrid)
{
    EXPECT_NE(SURVEYVIEW_GridView_Create(), 0);  // no record at all
    EXPECT_EQ(SURVEYVIEW_GridView_Table(), nullptr);
    addRecord(grid2d(2, 2), {});
    SurveyGroup linear{};
    linear.recordType = RECORD_TYPE_LINEAR;
    addRecord(linear, {});
    // The first record, the Grid 2D one, is selected, so the grid is built for it.
    refresh();
    ASSERT_NE(SURVEYVIEW_GridView_Table(), nullptr);
    // Selecting the Linear record removes both tables. A later create then returns 1, and so does
    // a point lookup.
    ghMainPanel->recordTree->setCurrentItem(ghMainPanel->recordTree->topLevelItem(1));
    EXPECT_EQ(SURVEYVIEW_GridView_Table(), nullptr);
    EXPECT_EQ(SURVEYVIEW_GridView_LevelTable(), nullptr);
    EXPECT_EQ(SURVEYVIEW_GridView_Create(), 1);
    SurveyMPoint p{};
    EXPECT_EQ(SURVEYVIEW_GridView_GetSelectedMPoint(&p), 1);
}

TEST_F(SurveyGridViewTest, PropertiesShowTheActiveCellsPointReadOnly)
{
    // Two points share cell 1,1, and the valid one is listed first.
    addRecord(grid2d(2, 2), {point(VALUE_TYPE_VALID, 1, 1), point(VALUE_TYPE_OBSTRUCTED, 1, 1)});
    refresh();
    grid().setCurrentCell(1, 1);
    SurveyMPoint found{};
    ASSERT_EQ(SURVEYVIEW_GridView_GetSelectedMPoint(&found), 0);
    EXPECT_EQ(found.valueType, VALUE_TYPE_VALID);  // the first match in list order
    std::string name;
    bool readOnly = false;
    // The hook stands in for the modal dialog. It reads the name control's text and whether that
    // control is read-only, then returns Accepted so the call ends without user input.
    testsupport::DialogHook hook([&](QDialog &d) {
        auto &ui = static_cast<SurveyMPointEditUI &>(d);
        name = ui.text(SurveyMPointEditUI::CTRL_NAME).toStdString();
        readOnly = qobject_cast<QLineEdit *>(ui.control(SurveyMPointEditUI::CTRL_NAME))->isReadOnly();
        return int(QDialog::Accepted);
    });
    cbGridView_ContextMenu_Properties();
    EXPECT_EQ(hook.runs, 1);
    EXPECT_EQ(name, "P1-1-0");
    EXPECT_TRUE(readOnly);

    grid().setCurrentCell(0, 0);  // no point there: an empty point
    ASSERT_EQ(SURVEYVIEW_GridView_GetSelectedMPoint(&found), 0);
    EXPECT_STREQ(found.name, "");
}
