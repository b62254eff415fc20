/*
 * Tests the survey views: the record tree, the point tree, the B-scan list, and the message queue
 * that refreshes them. The fixture loads the panels, creates an empty survey and starts the views.
 * Tests add records straight to the survey, then call refresh() or drive the views through their
 * context-menu callbacks, with popups answered from a script. Hooks stand in for dialogs and
 * graphs, so a test can count what a command reached. Several tests change the survey behind the
 * views' backs and check that a command on rows built from an older survey is refused once and the
 * view rebuilt.
 */
#include "workspace/SurveyView.h"

#include "data/AppSettings.h"
#include "data/SurveyInsertThread.h"
#include "data/TsrError.h"
#include "data/UiHooks.h"
#include "mainwindow/MainPanel.h"
#include "panels/MainPanelUI.h"
#include "tests/support/ScriptedPopups.h"
#include "workspace/SurveyBScanView.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QElapsedTimer>
#include <QHeaderView>
#include <QLabel>
#include <QTabWidget>
#include <QTreeWidget>

#include <cstring>
#include <functional>

using testsupport::PopupAnswer;

namespace {

class SurveyViewTest : public ::testing::Test {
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
        // Resets the view hooks and the export hook, so counting hooks installed by one test do
        // not reach the next.
        SURVEYVIEW_SetHooks({});
        SURVEYBSCANVIEW_SetExportHook(nullptr);
        SURVEYVIEW_Discard();
        SURVEY_SurveyDestroy();
        MAINPANEL_DiscardPanels();
    }

    // Points are inserted after their record, so they go into it.
    static void addRecord(const char *name, std::vector<SurveyMPoint> points = {}, int protect = 0)
    {
        SurveyGroup g{};
        std::strcpy(g.name, name);
        g.protect = protect;
        SURVEY_GroupInsert(&g);
        for (SurveyMPoint &p : points) SURVEY_GroupMPointInsert(&p);
    }
    // A type of 1 with radialIndex n makes a radial point that hangs under the preceding normal
    // point. A valueType of 2 shows as "Obs".
    static SurveyMPoint point(const char *name, int type = 0, int radial = 0)
    {
        SurveyMPoint p{};
        std::strcpy(p.name, name);
        p.mpointType = type;
        p.radialIndex = radial;
        p.valueType = 2;
        return p;
    }
    static QTreeWidget &records() { return *ghMainPanel->recordTree; }
    static QTreeWidget &points() { return *ghMainPanel->pointTree; }
    static std::vector<std::string> column(QTreeWidget &tree, int col)
    {
        std::vector<std::string> out;
        // The iterator walks every item, children included, in display order.
        for (QTreeWidgetItemIterator it(&tree); *it; ++it) out.push_back((*it)->text(col).toStdString());
        return out;
    }
    static void selectRecord(int row) { records().setCurrentItem(records().topLevelItem(row)); }
    static void refresh() { SURVEYVIEW_RefreshGroupAndMPointViews(SURVEYVIEW_SELECT_FIRST, SURVEYVIEW_SELECT_FIRST); }
    static std::string heading() { return ghMainPanel->treeHeading->text().toStdString(); }
    static std::string pagesCaption() { return ghMainPanel->surveyTabs->tabText(0).toStdString(); }
    // Finds the tree's context entry by its text; an absent entry counts as disabled.
    static bool entryEnabled(QTreeWidget &tree, const char *label)
    {
        for (QAction *a : tree.actions())
            if (a->text() == QLatin1String(label)) return a->isEnabled();
        return false;
    }

    std::shared_ptr<testsupport::ScriptedPopups> popups;
};

} // namespace

TEST_F(SurveyViewTest, QueueHoldsTwoRequestsAndServesOnePerCallback)
{
    EXPECT_EQ(SURVEYVIEW_WriteMessage(SURVEYVIEW_MSG_UPDATE_ALL), 0);
    EXPECT_EQ(SURVEYVIEW_WriteMessage(SURVEYVIEW_MSG_UPDATE_ALL), 0);
    EXPECT_EQ(SURVEYVIEW_WriteMessage(SURVEYVIEW_MSG_UPDATE_ALL), TSR_ERR_QUEUE_FULL);
    addRecord("R1");
    // Each event pass serves one queued request, so two passes drain both and the tree shows R1.
    QApplication::processEvents();
    QApplication::processEvents();
    EXPECT_EQ(records().topLevelItemCount(), 1);
    EXPECT_EQ(SURVEYVIEW_WriteMessage(SURVEYVIEW_MSG_UPDATE_ALL), 0);  // room again
    // After discard, the queue refuses a request with the same full error.
    SURVEYVIEW_Discard();
    EXPECT_EQ(SURVEYVIEW_WriteMessage(SURVEYVIEW_MSG_UPDATE_ALL), TSR_ERR_QUEUE_FULL);
}

// While a transfer runs the survey is the insert thread's: a refresh asked for meanwhile (one
// left over from an earlier file, say) waits for the end of the transfer instead of reading the
// survey as it changes, and the end brings the views up to date.
TEST_F(SurveyViewTest, RefreshesWaitForTheEndOfATransfer)
{
    ASSERT_EQ(APPSETTINGS_Init(), 0);
    // Routes the data layer's view-update requests into the views' queue, which is the path the
    // insert thread uses to ask for a refresh.
    DATAHOOKS_Install({{}, [](int kind) { return SURVEYVIEW_WriteMessage(kind); }, {}});
    ASSERT_EQ(SURVEYINSERT_Init(), 0);
    // Pumps events in 10 ms slices until done() holds or ms pass. It returns done() at the end so
    // the caller can assert on it.
    auto processFor = [](int ms, const std::function<bool()> &done) {
        QElapsedTimer t;
        t.start();
        while (!done() && t.elapsed() < ms) QApplication::processEvents(QEventLoop::AllEvents, 10);
        return done();
    };
    addRecord("R1");
    refresh();

    ASSERT_EQ(SURVEYINSERT_WriteTransferMessage(SURVEYINSERT_MSG_RECORD_STARTED), 0);
    const std::uint64_t before = SURVEY_GetRevision();
    SurveyGroup g{};
    std::strcpy(g.name, "R2");
    g.createTime = 2;
    const SurveyInsertItem item = SURVEYINSERT_MakeItem(g);
    ASSERT_EQ(SURVEYINSERT_WriteObject(&item), 0);
    // The revision changes once R2 is in the survey, so waiting on it confirms the insert without
    // reading the tree.
    ASSERT_TRUE(processFor(5000, [&] { return SURVEY_GetRevision() != before; })) << "the record is in";
    ASSERT_EQ(SURVEYVIEW_WriteMessage(SURVEYVIEW_MSG_UPDATE_ALL), 0);
    // 300 ms of events must pass while the queued update keeps waiting.
    processFor(300, [] { return false; });
    EXPECT_EQ(records().topLevelItemCount(), 1) << "no refresh while the transfer runs";

    // Stopping the transfer lets the held refresh run, after which both records show.
    ASSERT_EQ(SURVEYINSERT_WriteTransferMessage(SURVEYINSERT_MSG_RECORD_STOPPED), 0);
    EXPECT_TRUE(processFor(5000, [] { return records().topLevelItemCount() == 2; }));
    EXPECT_EQ(column(records(), 1), (std::vector<std::string>{"R1", "R2"}));
    SURVEYINSERT_Destroy();
    DATAHOOKS_Install({});
}

TEST_F(SurveyViewTest, EmptyAndSingleRecordSurveys)
{
    refresh();
    // The heading counts the records and uses the singular for one, as in "1 Record".
    EXPECT_EQ(heading(), "Survey Records (0 Records)");
    EXPECT_EQ(pagesCaption(), "Measurements (0)");
    for (const char *e : {"Properties", "Rename", "Delete"}) EXPECT_FALSE(entryEnabled(records(), e)) << e;
    for (const char *e : {"View A-Scan", "Rename", "Delete Point"}) EXPECT_FALSE(entryEnabled(points(), e)) << e;
    EXPECT_EQ(ghMainPanel->logToLabel->text().toStdString(), "Log to: ");

    addRecord("Only", {point("p1")});
    refresh();
    EXPECT_EQ(heading(), "Survey Records (1 Record)");
    EXPECT_EQ(pagesCaption(), "Measurements (1)");
    EXPECT_TRUE(entryEnabled(records(), "Rename"));
    EXPECT_TRUE(entryEnabled(points(), "Delete Point"));
    EXPECT_EQ(ghMainPanel->logToLabel->text().toStdString(), "Log to: Only");
    // Column 6 shows the protection, "Open" for protect 0. The point's column 2 shows "Obs" for
    // value type 2.
    EXPECT_EQ(column(records(), 6), std::vector<std::string>{"Open"});
    EXPECT_EQ(column(points(), 2), std::vector<std::string>{"Obs"});
}

TEST_F(SurveyViewTest, RadialPointsHangUnderTheirNormalPoint)
{
    // b1 and b2 are radial points 1 and 2 of b. They are labelled 2a and 2b under point 2, so the
    // top level keeps three rows.
    addRecord("R", {point("a"), point("b"), point("b1", 1, 1), point("b2", 1, 2), point("c")});
    refresh();
    EXPECT_EQ(column(points(), 0), (std::vector<std::string>{"1", "2", "2a", "2b", "3"}));
    ASSERT_EQ(points().topLevelItemCount(), 3);
    EXPECT_EQ(points().topLevelItem(1)->childCount(), 2);
    // Each item stores its 0-based position in the record's point list; b2 is fifth, so it stores
    // 4.
    EXPECT_EQ(points().topLevelItem(1)->child(1)->data(0, Qt::UserRole).toInt(), 4);  // list position

    SURVEY_SurveyDestroy();
    SurveyInfo info{};
    SURVEY_SurveyCreate(&info);
    // A radial point with no normal point before it is labelled 0a.
    addRecord("R", {point("r", 1, 1), point("n")});  // a radial before any normal point
    refresh();
    EXPECT_EQ(column(points(), 0), (std::vector<std::string>{"0a", "1"}));
}

TEST(SurveyViewColour, ValidReadingAgainstItsLimits)
{
    struct Case {
        double t, min, ref;
        unsigned colour;
    };
    // A thickness below a set minimum gives 0xFF6666, even when it is also above the reference.
    // Above a set reference gives 0xCCCCFF. Within both limits, bounds included, gives 0xCCFF99.
    // Zero leaves a limit unset, and the remaining cases give 0xFFFFFF.
    const Case cases[] = {
        {4.0, 5.0, 3.0, 0xFF6666},  // below the minimum wins over above the reference
        {5.0, 5.0, 5.0, 0xCCFF99},  // bounds included
        {6.0, 0.0, 5.0, 0xCCCCFF},
        {4.0, 0.0, 5.0, 0xFFFFFF},  // only a reference, below it
        {4.0, 0.0, 0.0, 0xFFFFFF},
        {7.0, 5.0, 6.0, 0xCCCCFF},
    };
    for (const Case &c : cases) EXPECT_EQ(SURVEYVIEW_ReadingColour(c.t, c.min, c.ref), c.colour) << c.t;
}

// What the views paint: every cell of a point row in its reading's colour on 0x101010, every
// record row white on it; a note of two lines makes its row taller than the rest.
TEST_F(SurveyViewTest, RowsShowTheirColoursInEveryColumnAndTallNotesKeepTheirHeight)
{
    // Every reading has minimum 5 and reference 10. At 337.8 ns a millimetre, echo times 1350,
    // 2700 and 4050 are about 4, 8 and 12 mm: below, within and above the limits.
    auto reading = [](const char *name, int echoTime) {
        SurveyMPoint p = point(name);
        p.valueType = 1;
        p.measurement.valid = 1;
        p.measurement.velocity = 5920;
        p.measurement.resolution = 2;
        p.measurement.echoTime = echoTime;  // 337.8 ns a millimetre
        p.measurement.minThickness = 5.0;
        p.measurement.refThickness = 10.0;
        return p;
    };
    SurveyMPoint noted = point("noted");
    std::strcpy(noted.notes, "Pitting\r\nsee photo");
    SurveyMPoint radial = reading("thin radial", 1350);
    radial.mpointType = 1;
    radial.radialIndex = 1;
    // The radial hangs under the noted point, the fifth, so the rows run thin, ok, thick, obs,
    // noted, then the radial as 5a.
    addRecord("R", {reading("thin", 1350), reading("ok", 2700), reading("thick", 4050), point("obs"), noted, radial});
    refresh();
    // Shown so that item rectangles have real heights.
    ghMainPanel->show();

    // Expected foreground for each row in tree order. obs and noted carry value type 2 and are
    // drawn in 0xFFFFFF; the thin radial gets the below-minimum colour.
    const unsigned want[] = {0xFF6666, 0xCCFF99, 0xCCCCFF, 0xFFFFFF, 0xFFFFFF, 0xFF6666};
    // Reads one cell's brush for the given role straight from the tree's model.
    const auto brush = [](QTreeWidget &tree, QTreeWidgetItem *item, int column, int role) {
        const QModelIndex index = tree.model()->index(tree.indexFromItem(item).row(), column, tree.indexFromItem(item).parent());
        return tree.model()->data(index, role).value<QBrush>().color().rgb() & 0xFFFFFF;
    };
    int row = 0;
    for (QTreeWidgetItemIterator it(&points()); *it; ++it, ++row) {
        ASSERT_LT(row, 6);
        for (int c = 0; c < 8; ++c) {
            EXPECT_EQ(brush(points(), *it, c, Qt::ForegroundRole), want[row]) << row << " " << c;
            EXPECT_EQ(brush(points(), *it, c, Qt::BackgroundRole), 0x101010u) << row << " " << c;
        }
    }
    EXPECT_EQ(row, 6);
    EXPECT_EQ(column(points(), 0), (std::vector<std::string>{"1", "2", "3", "4", "5", "5a"}));
    const int plain = points().visualItemRect(points().topLevelItem(0)).height();
    EXPECT_GT(plain, 0);
    // The two-line note makes row 4 taller than a plain row.
    EXPECT_GT(points().visualItemRect(points().topLevelItem(4)).height(), plain);
    for (int c = 0; c < 10; ++c) {
        EXPECT_EQ(brush(records(), records().topLevelItem(0), c, Qt::ForegroundRole), 0xFFFFFFu) << c;
        EXPECT_EQ(brush(records(), records().topLevelItem(0), c, Qt::BackgroundRole), 0x101010u) << c;
    }

    // Without the tall note every point row is as high as the first.
    noted.notes[0] = 0;
    // Stores the note-less copy back as the fifth point of the only record.
    ASSERT_EQ(SURVEY_ReplaceGroupMPointByIndex(&noted, 1, 5), 0);
    refresh();
    for (QTreeWidgetItemIterator it(&points()); *it; ++it) EXPECT_EQ(points().visualItemRect(*it).height(), plain);
}

// Fitting a column to its texts (a double click on a header divider) measures every text, as a
// plain tree does.
TEST_F(SurveyViewTest, ADoubleClickOnAHeaderDividerFitsTheColumnToItsTexts)
{
    addRecord("R", {point("a"), point("a rather long point name")});
    refresh();
    QTreeWidget plain;
    // The plain tree copies the font, header and texts, so its resizeColumnToContents gives the
    // width a fit of every text reaches.
    plain.setFont(points().font());
    plain.setColumnCount(8);
    plain.setHeaderItem(points().headerItem()->clone());
    for (QTreeWidgetItemIterator it(&points()); *it; ++it) {
        auto *row = new QTreeWidgetItem(&plain);
        for (int c = 0; c < 8; ++c) row->setText(c, (*it)->text(c));
    }
    plain.resizeColumnToContents(1);
    // Ensures the long name really widens column 1, so equal widths show that the texts were
    // measured.
    ASSERT_GT(plain.columnWidth(1), 60);
    Q_EMIT points().header()->sectionHandleDoubleClicked(1);
    EXPECT_EQ(points().columnWidth(1), plain.columnWidth(1));
}

// The record tree widens its columns to what their texts need (up to 250 pixels) without laying
// out every text: never narrower than a plain tree's fit of the same texts, in whatever letters.
TEST_F(SurveyViewTest, RecordColumnsAreAsWideAsTheirWidestText)
{
    // Wide, narrow and non-ASCII letters, a two-line comment and an empty one check that the width
    // covers any text.
    const char *names[] = {"WWWWWWWWWWWW", "iiiiiiiiiiiiiiiiiiii", "Line 7", "Ølfjord tank", "Ωmega"};
    const char *comments[] = {"short", "two\nlines that are longer", "", "ÆØÅ æøå", "x"};
    for (int i = 0; i < 5; ++i) {
        SurveyGroup g{};
        std::strcpy(g.name, QString::fromUtf8(names[i]).toLocal8Bit().constData());
        std::strcpy(g.comments, QString::fromUtf8(comments[i]).toLocal8Bit().constData());
        // Creation times 40 days apart and serial numbers of 1, 64, 4096 and up give the date and
        // number columns texts of differing widths.
        g.createTime = 3918285240u + 86400u * 40u * static_cast<unsigned>(i);
        g.gaugeInfo.serialNumber = 1u << (6 * i);
        SURVEY_GroupInsert(&g);
    }
    refresh();
    QTreeWidget plain;
    plain.setFont(records().font());
    plain.setColumnCount(10);
    plain.setRootIsDecorated(records().rootIsDecorated());
    plain.setHeaderItem(records().headerItem()->clone());
    for (QTreeWidgetItemIterator it(&records()); *it; ++it) {
        auto *row = new QTreeWidgetItem(&plain);
        for (int c = 0; c < 10; ++c) row->setText(c, (*it)->text(c));
    }
    for (int c = 0; c < 10; ++c) {
        plain.resizeColumnToContents(c);
        const int fit = plain.columnWidth(c);
        // Each width must reach the fit, or 250 where the fit is wider. It may exceed the fit by
        // more than 2 pixels only while staying within 250.
        EXPECT_GE(records().columnWidth(c), std::min(fit, 250)) << "column " << c << " clips " << column(records(), c)[0];
        EXPECT_LE(records().columnWidth(c), std::max(fit + 2, 250)) << "column " << c;
    }
}

TEST_F(SurveyViewTest, HeaderClicksToggleTheSortAndMarkOneHeader)
{
    addRecord("b");
    addRecord("C");
    addRecord("a");
    refresh();
    // Byte order puts "C" before the lowercase names. The second click reverses the order and the
    // third restores it.
    const std::vector<std::vector<std::string>> expected = {{"C", "a", "b"}, {"b", "a", "C"}, {"C", "a", "b"}};
    for (const auto &names : expected) {
        SURVEYVIEW_HeaderClicked(1);
        EXPECT_EQ(column(records(), 1), names);
    }
    // The sorting column's header carries a "*". The mark moves to Type when column 3 is clicked,
    // and column 7 leaves it alone.
    EXPECT_EQ(records().headerItem()->text(1).toStdString(), "Name*");
    SURVEYVIEW_HeaderClicked(3);
    EXPECT_EQ(records().headerItem()->text(1).toStdString(), "Name");
    EXPECT_EQ(records().headerItem()->text(3).toStdString(), "Type*");
    SURVEYVIEW_HeaderClicked(7);  // not a sorting column
    EXPECT_EQ(records().headerItem()->text(3).toStdString(), "Type*");
}

TEST_F(SurveyViewTest, DeleteAndRenameThroughTheContextMenus)
{
    addRecord("keep", {point("p1"), point("p2"), point("p3")});
    // A protect value of 2 makes "locked" a protected record.
    addRecord("locked", {point("q1")}, 2);
    addRecord("drop");
    refresh();

    selectRecord(2);
    // Answer 1 confirms the delete, and the current row then moves to row 0.
    popups->answers = {PopupAnswer{1}};
    cbGroupContextMenu_Delete();
    EXPECT_EQ(column(records(), 1), (std::vector<std::string>{"keep", "locked"}));
    EXPECT_EQ(records().indexOfTopLevelItem(records().currentItem()), 0);

    selectRecord(1);
    popups->answers = {};
    cbGroupContextMenu_Delete();
    EXPECT_EQ(popups->seen.back().text, "Record 'locked' is Protected\rUnable to Delete");
    // The point rename is refused for the same protected record, and the message names the record.
    cbMPointContextMenu_Rename();
    EXPECT_EQ(popups->seen.back().text, "Record 'locked' is Protected\rUnable to Rename");

    selectRecord(0);
    points().setCurrentItem(points().topLevelItem(2));
    popups->answers = {PopupAnswer{1}};
    cbMPointContextMenu_Delete();
    EXPECT_EQ(column(points(), 1), (std::vector<std::string>{"p1", "p2"}));
    EXPECT_EQ(points().indexOfTopLevelItem(points().currentItem()), 0);  // last row gone: row 0

    popups->answers = {PopupAnswer{0, ""}};
    cbMPointContextMenu_Rename();  // an empty point name is not taken
    EXPECT_EQ(column(points(), 1), (std::vector<std::string>{"p1", "p2"}));
    popups->answers = {PopupAnswer{0, ""}};
    cbGroupContextMenu_Rename();  // an empty record name is
    EXPECT_EQ(column(records(), 1), (std::vector<std::string>{"", "locked"}));
}

TEST_F(SurveyViewTest, CommandsRefuseRowsOfASurveyThatHasSinceChanged)
{
    addRecord("first");
    addRecord("second");
    refresh();
    selectRecord(1);  // "second", at position 2
    // The survey changes and the refresh that would show it is lost.
    SURVEY_DeleteGroupByIndex(1);
    addRecord("newcomer");
    popups->answers = {PopupAnswer{1}};
    // Without the check, the delete would act on position 2, which now holds "newcomer". The
    // refused command asks nothing and rebuilds the tree instead.
    cbGroupContextMenu_Delete();
    EXPECT_TRUE(popups->seen.empty());  // nothing asked, nothing deleted
    EXPECT_EQ(SURVEY_GetNumberOfGroups(), 2);
    // The view now shows the survey as it is, so the next command acts on what the user sees.
    EXPECT_EQ(column(records(), 1), (std::vector<std::string>{"second", "newcomer"}));
    selectRecord(1);
    cbGroupContextMenu_Delete();
    EXPECT_EQ(popups->seen.back().text, "Confirm delete of Record 'newcomer'");
    EXPECT_EQ(column(records(), 1), (std::vector<std::string>{"second"}));
}

namespace {

// Counts what reaches the dialogs and graphs the views hand over to.
struct Reached {
    int editGroup = 0, editMPoint = 0, ascan = 0, exports = 0;
};
// Global so that the capture-less hook lambdas can count into it; installCountingHooks zeroes it.
Reached gReached;

void installCountingHooks()
{
    gReached = {};
    SurveyViewHooks hooks;
    // Each hook only counts. The edit hooks return 1 and the export hook returns 0, so no dialog
    // or file is involved.
    hooks.editGroup = [](SurveyGroup &) { return ++gReached.editGroup, 1; };
    hooks.editMPoint = [](SurveyMPoint &, int) { return ++gReached.editMPoint, 1; };
    hooks.loggedAScanClear = [] { ++gReached.ascan; };
    hooks.loggedAScanShow = [](const SurveyMPoint &) { ++gReached.ascan; };
    SURVEYVIEW_SetHooks(hooks);
    SURVEYBSCANVIEW_SetExportHook([](const SurveyBScan *) { return ++gReached.exports, 0; });
}

// Each command of the three views, as the user gives it, and whether it reached its dialog.
struct Command {
    const char *what;
    std::function<void()> give;
    // Pointer to the Reached counter that the command should raise, so acts() can test every
    // command the same way.
    int Reached::*counter;
};

std::vector<Command> commands()
{
    // Emits the double-click signal for the current item only; with no current item nothing is
    // counted.
    auto doubleClick = [](QTreeWidget *tree) {
        if (QTreeWidgetItem *item = tree->currentItem()) Q_EMIT tree->itemDoubleClicked(item, 0);
    };
    return {
        {"Ctrl+P on a record", cbGroupContextMenu_Properties, &Reached::editGroup},
        {"double click on a point", [doubleClick] { doubleClick(ghMainPanel->pointTree); }, &Reached::ascan},
        {"Ctrl+E on a point", cbMPointContextMenu_Properties, &Reached::editMPoint},
        {"Export of a B-scan", cbBScanContextMenu_Export, &Reached::exports},
    };
}

bool acts(const Command &c)
{
    // True only when the command raised its counter by exactly one.
    const int before = gReached.*c.counter;
    c.give();
    return gReached.*c.counter == before + 1;
}

} // namespace

// An edit made through one view rebuilds that view; the rows of the other views still describe
// the survey, so their next command acts at once.
TEST_F(SurveyViewTest, AnEditInOneViewLeavesTheOtherViewsWorking)
{
    struct Edit {
        const char *what;
        std::function<void(testsupport::ScriptedPopups &)> make;
    };
    // Each edit goes through a view's own command and is answered from the popup script. The
    // survey-details change goes straight to the survey.
    const Edit edits[] = {
        {"rename a record", [](auto &p) { p.answers = {PopupAnswer{0, "Renamed"}}; cbGroupContextMenu_Rename(); }},
        {"delete a record", [](auto &p) { p.answers = {PopupAnswer{1}}; cbGroupContextMenu_Delete(); }},
        {"rename a point", [](auto &p) { p.answers = {PopupAnswer{0, "pp"}}; cbMPointContextMenu_Rename(); }},
        {"delete a point", [](auto &p) { p.answers = {PopupAnswer{1}}; cbMPointContextMenu_Delete(); }},
        {"sort the records", [](auto &) { SURVEYVIEW_HeaderClicked(1); }},
        {"rename a B-scan", [](auto &p) { p.answers = {PopupAnswer{0, "bb"}}; cbBScanContextMenu_Rename(); }},
        {"delete a B-scan", [](auto &p) { p.answers = {PopupAnswer{1}}; cbBScanContextMenu_Delete(); }},
        {"change the survey details", [](auto &) {
             SurveyInfo info{};
             std::strcpy(info.title, "New title");
             SURVEY_SetSurveyInfo(&info);
         }},
    };
    for (const Edit &e : edits) {
        for (const Command &c : commands()) {
            SCOPED_TRACE(std::string(e.what) + ", then " + c.what);
            // Each pair starts from a new survey with two records of two points each and two
            // B-scans. It uses fresh counters and views built from that survey.
            SurveyInfo info{};
            SURVEY_SurveyCreate(&info);
            addRecord("A", {point("a1"), point("a2")});
            addRecord("B", {point("b1"), point("b2")});
            for (const char *name : {"S1", "S2"}) {
                SurveyBScan b{};
                std::strcpy(b.name, name);
                SURVEY_BScanInsert(&b);
            }
            installCountingHooks();
            refresh();
            SURVEYBSCANVIEW_PopulateBScanList(SURVEY_Get(), SURVEYVIEW_SELECT_FIRST);
            e.make(*popups);
            // Whatever the edit changed, the command must reach its hook on the first try.
            EXPECT_TRUE(acts(c));
        }
    }
}

// Rows built from a survey that has since changed are refused once, and the view shows the
// survey as it is; a change to another part of the survey refuses nothing.
TEST_F(SurveyViewTest, OnlyAViewWhoseRowsAreStaleRefusesItsCommand)
{
    struct Change {
        const char *what;
        std::function<void()> make;  // behind the views' backs: no refresh follows
        bool recordsStale, bscansStale;
    };
    // recordsStale covers the record and point trees, and bscansStale covers the B-scan list. New
    // survey details leave both current.
    const Change changes[] = {
        {"a record replaced", [] {
             SurveyGroup g{};
             SURVEY_GetGroupByIndex(&g, 2);
             // Copies record 2 over record 1, which changes the records without changing their
             // count.
             SURVEY_ReplaceGroupByIndex(&g, 1);
         }, true, false},
        {"a point logged", [] {
             SurveyMPoint p = point("logged");
             SURVEY_GroupMPointInsert(&p);
         }, true, false},
        {"a B-scan transferred", [] {
             SurveyBScan b{};
             std::strcpy(b.name, "S0");
             SURVEY_BScanInsert(&b);
         }, false, true},
        {"the survey details", [] {
             SurveyInfo info{};
             SURVEY_SetSurveyInfo(&info);
         }, false, false},
        {"a new survey", [] {
             SurveyInfo info{};
             SURVEY_SurveyCreate(&info);
             addRecord("A", {point("a1")});
             SurveyBScan b{};
             SURVEY_BScanInsert(&b);
         }, true, true},
    };
    for (const Change &ch : changes) {
        for (const Command &c : commands()) {
            SCOPED_TRACE(std::string(ch.what) + ", then " + c.what);
            SurveyInfo info{};
            SURVEY_SurveyCreate(&info);
            addRecord("A", {point("a1"), point("a2")});
            addRecord("B", {point("b1")});
            SurveyBScan b{};
            SURVEY_BScanInsert(&b);
            installCountingHooks();
            refresh();
            SURVEYBSCANVIEW_PopulateBScanList(SURVEY_Get(), SURVEYVIEW_SELECT_FIRST);
            ch.make();
            // The export command depends on the B-scan list; every other command depends on the
            // record and point trees.
            const bool stale = c.counter == &Reached::exports ? ch.bscansStale : ch.recordsStale;
            EXPECT_EQ(acts(c), !stale);
            // Refused rows were rebuilt, so the same command now acts.
            EXPECT_TRUE(acts(c));
        }
    }
}

TEST_F(SurveyViewTest, APointTreeRebuiltUnderAStaleRecordTreeIsNotActedOn)
{
    installCountingHooks();
    addRecord("A", {point("a1")});
    addRecord("B", {point("b1")});
    refresh();
    // The records change and their refresh has not come yet; picking a record rebuilds only the
    // point tree, from a position the stale record tree gave.
    SURVEY_DeleteGroupByIndex(1);
    addRecord("C", {point("c1")});
    // The record tree still shows A and B. Its row 1 gives B's old position, which now holds C,
    // and the point tree is rebuilt from it.
    selectRecord(1);
    points().setCurrentItem(points().topLevelItem(0));
    // Refused because the record tree is stale; the refusal rebuilds the record tree.
    cbMPointContextMenu_Properties();
    EXPECT_EQ(gReached.editMPoint, 0);
    EXPECT_EQ(column(records(), 1), (std::vector<std::string>{"B", "C"}));
    // Both trees are now current, so the same call reaches the hook.
    cbMPointContextMenu_Properties();
    EXPECT_EQ(gReached.editMPoint, 1);
}
