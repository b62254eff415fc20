// The template point generator, the create dialog, the template editor and the item editor of
// List user fields, driven through their widgets.

#include "gaugefiles/Templates.h"

#include "data/AppSettings.h"
#include "data/MaterialList.h"
#include "data/TextStrings.h"
#include "data/TsrError.h"
#include "link/PanelData.h"
#include "panels/TemplatesUI.h"
#include "tests/support/DialogHook.h"
#include "tests/support/ScriptedPopups.h"
#include "tests/support/TestMain.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QDoubleSpinBox>
#include <QFile>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTableWidget>

#include <cstring>
#include <functional>
#include <string>

using testsupport::PopupAnswer;

namespace {

// Collects the point names in template order, so a whole expected sequence can be compared with
// one EXPECT_EQ; a template without points gives an empty vector, which is what the "no points"
// case expects.
std::vector<std::string> names(const TemplateData &t)
{
    std::vector<std::string> out;
    for (const TemplateMPoint &p : t.hMPoints) out.emplace_back(p.acName);
    return out;
}
// Collects the cell references the same way; a point that got no reference shows up as an empty
// string, so cases whose references cannot be made expect "" entries rather than fewer entries.
std::vector<std::string> cells(const TemplateData &t)
{
    std::vector<std::string> out;
    for (const TemplateMPoint &p : t.hMPoints) out.emplace_back(p.acCellRef);
    return out;
}

// Fixture shared by every test: each starts from a new material list, metric panel data with
// velocity 5920, and a clock the test moves by hand.
class Templates : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Installed before anything else so that any message box raised during the inits below is
        // recorded rather than shown.
        popups = testsupport::InstallScriptedPopups();
        ASSERT_EQ(APPSETTINGS_Init(), TSR_ERR_NONE);
        APPSETTINGS_CheckAppDataFolder();
        // Removing the list file makes MATERIALLIST_Init start from the list it builds with no
        // file, not one left over by an earlier run.
        QFile::remove(MATERIALLIST_GetListFilePath());
        ASSERT_EQ(MATERIALLIST_Init(), TSR_ERR_NONE);
        // The generator copies this velocity into every new template, which is why the tests
        // expect dVelocity 5920; a test can call this again to switch the defaults, as the
        // imperial run with 2331 does.
        PANELDATA_Init(UNITS_METRIC, 5920);
        // The lambda reads `now` on each call, so a test moves the clock by adding to `now`, with
        // no need to install the timer again.
        TEMPLATES_SetSecondsTimer([this] { return now; });
    }
    // Clears the locale and timer hooks so that a test that sets them does not leak them into the
    // next one, and destroys the material list that SetUp created.
    void TearDown() override
    {
        TEMPLATES_SetUserLocale(nullptr);
        TEMPLATES_SetSecondsTimer({});
        MATERIALLIST_Destroy();
    }

    // Runs every dialog opened through `open` with `drive` for the panel type it expects; other
    // dialogs (nested ones) go to `nested`.
    template <typename Panel>
    int run(const std::function<int()> &open, const std::function<void(Panel &)> &drive,
            std::function<int(QDialog &)> nested = {})
    {
        // DialogHook calls this for each dialog shown while it is alive; whatever result the drive
        // leaves on the dialog is what the lambda hands back.
        testsupport::DialogHook hook([&](QDialog &dlg) {
            // The dynamic_cast picks out the dialog type this test expects; any other dialog goes
            // to `nested` if one was given, otherwise it fails the test but still returns its
            // result.
            if (auto *panel = dynamic_cast<Panel *>(&dlg)) drive(*panel);
            else if (nested) return nested(dlg);
            else ADD_FAILURE() << "unexpected dialog " << dlg.objectName().toStdString();
            return dlg.result();
        });
        // The hook lives only for this call, so dialogs opened after run returns are not driven;
        // the value returned is what the DisplayPanel function itself returns.
        return open();
    }

    // Records every message shown in `seen` and hands out the queued `answers` in order; the Apply
    // Ref. test queues No and then Yes.
    std::shared_ptr<testsupport::ScriptedPopups> popups;
    // Seconds on the fake clock; the timeout test adds 15, then 5.5, and so on, to cross or miss
    // the item editor's deadline.
    double now = 1000.0;
};

// --- the generator ------------------------------------------------------------------------------

struct BuildCase {
    const char *what;
    // Layout 0 builds no points, 1 builds a linear list of linearCount points, and 2 builds a grid
    // of rows by columns; pattern picks the grid's walking order.
    int layout, linearCount, rows, columns, pattern;
    const char *rowPrefix, *columnPrefix, *linearPrefix, *firstCell;
    std::vector<std::string> names, cells;  // the first points
    // The expected size and shape: a linear layout reports lRows equal to its count and lColumns
    // 1, as in the 10, 10, 1 of the defaults case.
    int count, lRows, lColumns;
};

TEST_F(Templates, GeneratorNamesAndPlacesPoints)
{
    // Example, grid right-down from B2: 2 rows by 3 columns give R1C1..R1C3 in cells B2, C2, D2,
    // then R2C1..R2C3 in B3, C3, D3. Pattern 14 walks down column A (A1, A2) and then back up
    // column B (B2, B1).
    const BuildCase cases[] = {
        {"linear defaults", 1, 10, 5, 5, 0, "R", "C", "P", "A1",
         {"P1", "P2", "P3", "P4", "P5", "P6", "P7", "P8", "P9", "P10"},
         {"A1", "A2", "A3", "A4", "A5", "A6", "A7", "A8", "A9", "A10"}, 10, 10, 1},
        {"grid right-down from B2", 2, 10, 2, 3, 0, "R", "C", "P", "B2",
         {"R1C1", "R1C2", "R1C3", "R2C1", "R2C2", "R2C3"}, {"B2", "C2", "D2", "B3", "C3", "D3"}, 6, 2, 3},
        {"grid down-right, serpentine columns", 2, 10, 2, 2, 14, "R", "C", "P", "A1",
         {"R1C1", "R2C1", "R2C2", "R1C2"}, {"A1", "A2", "B2", "B1"}, 4, 2, 2},
        {"linear from B2", 1, 3, 5, 5, 0, "R", "C", "P", "B2", {"P1", "P2", "P3"}, {"B2", "B3", "B4"}, 3, 3, 1},
        {"row 0 gives no cells", 1, 3, 5, 5, 0, "R", "C", "P", "A0", {"P1", "P2", "P3"}, {"", "", ""}, 3, 3, 1},
        {"empty prefixes, linear", 1, 3, 5, 5, 0, "", "", "", "A1", {"1", "2", "3"}, {"A1", "A2", "A3"}, 3, 3, 1},
        {"empty prefixes, grid", 2, 3, 1, 3, 0, "", "", "", "", {"11", "12", "13"}, {"", "", ""}, 3, 1, 3},
        {"no points", 0, 10, 5, 5, 3, "R", "C", "P", "A1", {}, {}, 0, 0, 0},
        // ZZZ9999 and below do not fit the 6-character field: left empty.
        {"references too long", 1, 2, 5, 5, 0, "R", "C", "P", "ZZ9999", {"P1", "P2"}, {"ZZ9999", ""}, 2, 2, 1},
    };
    // SCOPED_TRACE adds the case label to any failure inside the loop, so the failing row of the
    // table can be found.
    for (const BuildCase &c : cases) {
        SCOPED_TRACE(c.what);
        TemplateCreateSettings s;
        std::strcpy(s.acName, "job");
        s.eLayout = c.layout;
        s.lLinearCount = c.linearCount;
        s.lRows = c.rows;
        s.lColumns = c.columns;
        s.eGridPattern = c.pattern;
        std::strcpy(s.acRowPrefix, c.rowPrefix);
        std::strcpy(s.acColumnPrefix, c.columnPrefix);
        std::strcpy(s.acLinearPrefix, c.linearPrefix);
        std::strcpy(s.acFirstCell, c.firstCell);
        // Both values are copied into every point; the loop at the end checks each one.
        s.dReference = 6.5;
        s.dMinimum = 4.0;
        TemplateData t;
        // A return of 0 means the build succeeded; ASSERT stops this test at the first case that
        // fails.
        ASSERT_EQ(TemplateCreatePanel_BuildTemplate(&t, &s), 0);
        // The record type the test expects is the layout number itself.
        EXPECT_EQ(t.eRecordType, c.layout);
        EXPECT_EQ(static_cast<int>(t.hMPoints.size()), c.count);
        EXPECT_EQ(t.lRows, c.lRows);
        EXPECT_EQ(t.lColumns, c.lColumns);
        EXPECT_TRUE(t.hUserFields.empty());
        // The velocity comes from the panel data set in SetUp, not from the settings.
        EXPECT_EQ(t.dVelocity, 5920.0);
        EXPECT_STREQ(t.acName, "job");
        EXPECT_EQ(names(t), c.names);
        EXPECT_EQ(cells(t), c.cells);
        for (const TemplateMPoint &p : t.hMPoints) {
            EXPECT_EQ(p.lSize, TEMPLATE_MPOINT_SIZE);
            EXPECT_EQ(p.dReference, 6.5);
            EXPECT_EQ(p.dMinimum, 4.0);
        }
    }
}

// Builds the largest grid (100 by 50) and the largest linear list (5000), each of which the tests
// treat as the 5000-point limit.
TEST_F(Templates, GeneratorLimitsAndImperialVelocity)
{
    TemplateCreateSettings s;
    s.eLayout = 2;
    s.lRows = 100;
    s.lColumns = 50;
    TemplateData t;
    // Only s.eLayout and the sizes are set; the other fields keep their defaults.
    TemplateCreatePanel_BuildTemplate(&t, &s);
    ASSERT_EQ(t.hMPoints.size(), 5000u);
    EXPECT_STREQ(t.hMPoints.back().acName, "R100C50");

    // The same t is built again: the size check below expects 5000 points, not 10000, so a build
    // replaces the points and does not append to them.
    s.eLayout = 1;
    s.lLinearCount = 5000;
    s.eUnits = 1;
    TemplateCreatePanel_BuildTemplate(&t, &s);
    ASSERT_EQ(t.hMPoints.size(), 5000u);
    EXPECT_STREQ(t.hMPoints.back().acName, "P5000");
    // Compared exactly, so the imperial velocity must match this double bit for bit.
    EXPECT_EQ(t.dVelocity, 0.2329999953508377);
    EXPECT_EQ(t.eUnits, 1);
}

// --- the create dialog --------------------------------------------------------------------------

QLineEdit *edit(TemplateCreateUI &p, int n) { return qobject_cast<QLineEdit *>(p.control(n)); }
// setText alone does not emit editingFinished, and the dialog filters its text on that signal, so
// it is emitted by hand to act like a user leaving the field.
void typeText(TemplateCreateUI &p, int n, const char *text)
{
    edit(p, n)->setText(QString::fromLatin1(text));
    emit edit(p, n)->editingFinished();
}
// Going through QAbstractButton lets the same helper press push buttons and radio buttons alike.
void click(TemplateCreateUI &p, int n) { qobject_cast<QAbstractButton *>(p.control(n))->click(); }

TEST_F(Templates, CreateDialogFiltersAndBuildsOnOk)
{
    using UI = TemplateCreateUI;
    TemplateData t;
    // Owner 0; the drive lambda does all its checks while the dialog is open, before OK returns
    // control.
    const int rc = run<UI>([&] { return TemplateCreatePanel_DisplayPanel(0, &t); }, [](UI &p) {
        // defaults
        EXPECT_EQ(p.value(UI::CTRL_LINEAR), 1);
        EXPECT_EQ(p.value(UI::CTRL_METRIC), 1);
        // With the linear layout chosen by default, the rows field is off and the point count is
        // on.
        EXPECT_FALSE(p.control(UI::CTRL_ROWS)->isEnabled());
        EXPECT_TRUE(p.control(UI::CTRL_LINEAR_COUNT)->isEnabled());
        EXPECT_EQ(p.text(UI::CTRL_FIRST_CELL), QStringLiteral("A1"));
        // Characters such as "/" and "*" are dropped from the name as soon as the edit is
        // committed.
        typeText(p, UI::CTRL_NAME, "my/temp*1");
        EXPECT_EQ(p.text(UI::CTRL_NAME), QStringLiteral("mytemp1"));
        typeText(p, UI::CTRL_DESCRIPTION, "Tank <3> wall");
        EXPECT_EQ(p.text(UI::CTRL_DESCRIPTION), QStringLiteral("Tank 3 wall"));
        typeText(p, UI::CTRL_ROW_PREFIX, "r-");
        EXPECT_EQ(p.text(UI::CTRL_ROW_PREFIX), QStringLiteral("r"));
        // "1A" is not letters followed by digits, so the field goes back to "A1" and the one popup
        // checked at the end is shown.
        typeText(p, UI::CTRL_FIRST_CELL, "1A");
        EXPECT_EQ(p.text(UI::CTRL_FIRST_CELL), QStringLiteral("A1"));
        typeText(p, UI::CTRL_FIRST_CELL, "B2");
        // Picking grid turns on the pattern box and turns off the linear prefix field, and the
        // linear radio clears.
        click(p, UI::CTRL_GRID);
        EXPECT_EQ(p.value(UI::CTRL_GRID), 1);
        EXPECT_EQ(p.value(UI::CTRL_LINEAR), 0);
        EXPECT_TRUE(p.control(UI::CTRL_PATTERN)->isEnabled());
        EXPECT_FALSE(p.control(UI::CTRL_LINEAR_PREFIX)->isEnabled());
        // A 2 by 2 grid from B2 with pattern 1 starts at the far column of each row: r1C2 at C2,
        // r1C1 at B2, then r2C2 at C3 and r2C1 at B3.
        p.setValue(UI::CTRL_ROWS, 2);
        p.setValue(UI::CTRL_COLUMNS, 2);
        qobject_cast<QComboBox *>(p.control(UI::CTRL_PATTERN))->setCurrentIndex(1);
        // Switching to inches shows the minimum with 3 decimals.
        click(p, UI::CTRL_IMPERIAL);
        EXPECT_EQ(qobject_cast<QDoubleSpinBox *>(p.control(UI::CTRL_MINIMUM))->decimals(), 3);
        click(p, UI::CTRL_OK);
    });
    // OK builds the template into t and the dialog returns 0.
    ASSERT_EQ(rc, 0);
    EXPECT_STREQ(t.acName, "mytemp1");
    EXPECT_STREQ(t.acDescription, "Tank 3 wall");
    EXPECT_EQ(t.eRecordType, RECORD_TYPE_GRID2D);
    EXPECT_EQ(t.eGridPattern, 1);
    EXPECT_EQ(t.eUnits, 1);
    // The row prefix typed as "r-" was cut to "r" while the column prefix keeps its default "C".
    EXPECT_EQ(names(t), (std::vector<std::string>{"r1C2", "r1C1", "r2C2", "r2C1"}));
    EXPECT_EQ(cells(t), (std::vector<std::string>{"C2", "B2", "C3", "B3"}));
    ASSERT_EQ(popups->seen.size(), 1u);
    EXPECT_EQ(popups->seen[0].text, "Invalid Spreadsheet Cell Reference\rMust be like A1, AZ999, BC2000.");
}

TEST_F(Templates, CreateDialogRefusesExistingAndBlankNamesAndForgetsSettings)
{
    using UI = TemplateCreateUI;
    {
        // A saved template called mytemp1 makes that name taken for the dialog below; the block
        // frees it before the dialog opens.
        TemplateData existing;
        std::strcpy(existing.acName, "mytemp1");
        ASSERT_EQ(TEMPLATEFILE_SaveToFile(&existing, TEMPLATEFILE_GetFullFilenamePathAndExtension("mytemp1")), 0);
    }
    TemplateData t;
    std::strcpy(t.acName, "untouched");
    // Cancel is expected to return 1 and to leave t as it was, which "untouched" checks.
    int rc = run<UI>([&] { return TemplateCreatePanel_DisplayPanel(0, &t); }, [this](UI &p) {
        // After filtering, the name matches the saved file, so the field is cleared and the
        // "already exists" popup is shown.
        typeText(p, UI::CTRL_NAME, "my/temp*1");
        EXPECT_EQ(p.text(UI::CTRL_NAME), QString());
        // With the name blank, OK shows the second popup and the dialog stays open with result 0.
        click(p, UI::CTRL_OK);  // blank name: stays open
        EXPECT_EQ(p.result(), 0);
        // The prefix and layout changed here must not be seen by the next run, which expects "P",
        // linear and 10 again after this cancel.
        typeText(p, UI::CTRL_LINEAR_PREFIX, "Q");
        click(p, UI::CTRL_NO_POINTS);
        click(p, UI::CTRL_CANCEL);
        ASSERT_EQ(popups->seen.size(), 2u);
        EXPECT_EQ(popups->seen[0].text, "The file (mytemp1) already exists!\r\nPlease choose another name.");
        EXPECT_EQ(popups->seen[1].text, "Template Name can not be blank.");
    });
    EXPECT_EQ(rc, 1);
    EXPECT_STREQ(t.acName, "untouched");

    // Switching the panel data to inches makes the next create dialog open in imperial.
    PANELDATA_Init(UNITS_IMPERIAL, 2331);
    rc = run<UI>([&] { return TemplateCreatePanel_DisplayPanel(0, &t); }, [](UI &p) {
        EXPECT_EQ(p.text(UI::CTRL_LINEAR_PREFIX), QStringLiteral("P"));
        EXPECT_EQ(p.value(UI::CTRL_LINEAR), 1);
        EXPECT_EQ(p.value(UI::CTRL_IMPERIAL), 1);
        EXPECT_EQ(p.value(UI::CTRL_LINEAR_COUNT), 10);
        // Closing by the close box is expected to give 1, like cancel.
        p.closeCallback();
    });
    EXPECT_EQ(rc, 1);
}

// --- the item editor of a List field ---------------------------------------------------------

std::vector<TemplateListItem> items(std::initializer_list<const char *> texts)
{
    // Builds list items from plain strings; each string must fit acText, since strcpy does not
    // check length.
    std::vector<TemplateListItem> out;
    for (const char *t : texts) {
        TemplateListItem i;
        std::strcpy(i.acText, t);
        out.push_back(i);
    }
    return out;
}
std::vector<std::string> texts(const std::vector<TemplateListItem> &list)
{
    std::vector<std::string> out;
    for (const TemplateListItem &i : list) out.emplace_back(i.acText);
    return out;
}

// Edits that are only written to the items are filtered and cut when the dialog takes them back:
// "Yes-No" becomes "YesNo", "?!" ends up as "new", and the 20-letter text keeps its first 16
// letters.
TEST_F(Templates, ItemEditorFiltersEditsAndSkipsTheNextButton)
{
    using UI = UserFieldListUI;
    auto list = items({"Good", "Bad"});
    const int rc = run<UI>([&] { return UserFieldList_DisplayPanel(0, &list); }, [](UI &p) {
        ASSERT_EQ(p.table->rowCount(), 2);
        p.table->editItem(p.table->item(0, 0));
        auto *editor = p.table->findChild<QLineEdit *>();
        ASSERT_NE(editor, nullptr);
        // The cell editor allows 16 characters, but setText on the item bypasses it, so the
        // 16-letter limit seen in the result is applied when the text is stored.
        EXPECT_EQ(editor->maxLength(), 16);
        p.table->closePersistentEditor(p.table->item(0, 0));
        p.table->item(0, 0)->setText(QStringLiteral("Yes-No"));
        p.table->item(1, 0)->setText(QStringLiteral("?!"));
        p.button(UI::CTRL_NEW)->click();  // eaten by the edit before it
        EXPECT_EQ(p.table->rowCount(), 2);
        // Only the second click adds a row: the count goes from 2 to 3.
        p.button(UI::CTRL_NEW)->click();
        EXPECT_EQ(p.table->rowCount(), 3);
        p.table->item(2, 0)->setText(QStringLiteral("ABCDEFGHIJKLMNOPQRST"));
        p.button(UI::CTRL_CLOSE)->click();  // eaten
        p.button(UI::CTRL_CLOSE)->click();
    });
    // Leaving by the close button gives 0 and keeps the edited list.
    EXPECT_EQ(rc, 0);
    EXPECT_EQ(texts(list), (std::vector<std::string>{"YesNo", "new", "ABCDEFGHIJKLMNOP"}));
}

TEST_F(Templates, ItemEditorListLimitsAndMoves)
{
    using UI = UserFieldListUI;
    auto list = items({"a", "b", "c"});
    run<UI>([&] { return UserFieldList_DisplayPanel(0, &list); }, [this](UI &p) {
        // Rows are counted from 1 here: 1 is the first of three rows and 3 is the last.
        p.setActiveRow(1);
        p.button(UI::CTRL_DOWN)->click();
        EXPECT_EQ(p.activeRow(), 2);
        p.button(UI::CTRL_UP)->click();
        EXPECT_EQ(p.activeRow(), 1);
        p.button(UI::CTRL_UP)->click();  // first row: nothing
        p.setActiveRow(3);
        p.button(UI::CTRL_DOWN)->click();  // last row: nothing
        p.setActiveRow(2);
        // Deleting row 2 removes "b", leaving "a" and "c".
        p.button(UI::CTRL_DELETE)->click();
        while (p.table->rowCount() < 20) p.controlCallback(UI::CTRL_TABLE, UI::EVENT_NEW_ENTRY);
        EXPECT_TRUE(popups->seen.empty());
        // The 21st item is refused with a popup, and the list stays at 20 items, all saved when
        // the dialog closes.
        p.button(UI::CTRL_NEW)->click();
        ASSERT_EQ(popups->seen.size(), 1u);
        EXPECT_EQ(popups->seen[0].title, "User Field List");
        EXPECT_EQ(popups->seen[0].text, "Maximum number of items in list reached.");
        p.close();
    });
    ASSERT_EQ(list.size(), 20u);
    EXPECT_EQ(texts(list)[0], "a");
    EXPECT_EQ(texts(list)[1], "c");
    EXPECT_EQ(texts(list)[2], "new");
}

// The close button, the close box and Escape all end the item editor the same way: result 0.
TEST_F(Templates, ItemEditorEndsAlikeByCloseCloseBoxAndEscape)
{
    using UI = UserFieldListUI;
    // SCOPED_TRACE prints the way as its number, 0 to 2.
    enum Way { CLOSE_BUTTON, CLOSE_BOX, ESCAPE };
    for (const Way way : {CLOSE_BUTTON, CLOSE_BOX, ESCAPE}) {
        SCOPED_TRACE(way);
        auto list = items({"a"});
        const int rc = run<UI>([&] { return UserFieldList_DisplayPanel(0, &list); }, [way](UI &p) {
            // Every way adds one item first, so each must keep the change: the list is expected to
            // become "a", "new".
            p.button(UI::CTRL_NEW)->click();
            if (way == CLOSE_BUTTON) {
                p.button(UI::CTRL_CLOSE)->click();
            } else if (way == CLOSE_BOX) {
                p.close();
            } else {
                QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
                // Escape is sent to the table, where the focus would be, not to the dialog itself.
                QApplication::sendEvent(p.table, &escape);
            }
        });
        EXPECT_EQ(rc, 0);
        EXPECT_EQ(texts(list), (std::vector<std::string>{"a", "new"}));
    }
}

TEST_F(Templates, ItemEditorTimesOutTwentySecondsAfterTheLastChange)
{
    using UI = UserFieldListUI;
    auto list = items({"a", "b"});
    // Sends the tick event on control 0, as a timer would, so that the deadline is checked at the
    // current `now`.
    const auto tick = [](UI &p) { p.controlCallback(0, UI::EVENT_TICK); };
    int rc = run<UI>([&] { return UserFieldList_DisplayPanel(0, &list); }, [&](UI &p) {
        now += 15;
        p.setActiveRow(1);
        p.button(UI::CTRL_UP)->click();  // no move: the deadline stays
        now += 5.5;
        tick(p);
    });
    // A timeout is expected to return 1, unlike the close button's 0.
    EXPECT_EQ(rc, 1);

    rc = run<UI>([&] { return UserFieldList_DisplayPanel(0, &list); }, [&](UI &p) {
        now += 15;
        p.setActiveRow(1);
        p.button(UI::CTRL_DOWN)->click();  // a move re-arms it
        now += 19;
        tick(p);
        EXPECT_EQ(p.result(), 0);
        now += 2;
        tick(p);
    });
    EXPECT_EQ(rc, 1);
    // The Down move made before the timeout was kept: "a" and "b" changed places.
    EXPECT_EQ(texts(list), (std::vector<std::string>{"b", "a"}));
}

// --- the editor ----------------------------------------------------------------------------------

TemplateData sampleTemplate()
{
    TemplateCreateSettings s;
    std::strcpy(s.acName, "tank");
    s.lLinearCount = 3;
    TemplateData t;
    TemplateCreatePanel_BuildTemplate(&t, &s);
    TemplateUserField f;
    std::strcpy(f.acName, "Inspector");
    std::strcpy(f.acCellRef, "B1");
    t.hUserFields.push_back(f);
    return t;
}

void setCellText(QTableWidget *t, int row, int column, const char *text)
{
    // Makes the cell current before changing its text, as a user would, so handlers that look at
    // the current row see this one.
    t->setCurrentCell(row, column);
    t->item(row, column)->setText(QString::fromLatin1(text));
}

// Handlers here are wired to activated, which setCurrentIndex does not emit, so each combo change
// is followed by an explicit emit.
TEST_F(Templates, EditorUnitsVelocityApplyAndMaterial)
{
    using UI = TemplateEditUI;
    TemplateData t = sampleTemplate();
    // Queued answers are used in order: the first Apply Ref. question gets No, the second gets
    // Yes.
    popups->answers.push_back(PopupAnswer{0});  // Apply Ref.: No
    popups->answers.push_back(PopupAnswer{1});  // Apply Ref.: Yes
    const int rc = run<UI>([&] { return TemplateEditPanel_DisplayPanel(0, &t); }, [](UI &p) {
        p.units->setCurrentIndex(1);
        emit p.units->activated(1);
        EXPECT_EQ(p.velocity->text(), QStringLiteral("0.2331"));
        EXPECT_EQ(p.minimum->decimals(), 3);
        // 2.5 is committed to the template only once editingFinished is emitted.
        p.reference->setValue(2.5);
        emit p.reference->editingFinished();
        p.applyRef->click();
        // Column 1 is Ref.; after the No answer the first point keeps 0.000.
        EXPECT_EQ(p.tables[0]->item(0, 1)->text(), QStringLiteral("0.000"));
        p.applyRef->click();
        // After Yes every point shows 2.500, down to the third row.
        EXPECT_EQ(p.tables[0]->item(2, 1)->text(), QStringLiteral("2.500"));
        // materials come from the list; the first entry is "(not set)"
        ASSERT_TRUE(p.material->isEnabled());
        EXPECT_EQ(p.material->itemText(0), QStringLiteral("(not set)"));
        p.material->setCurrentIndex(1);
        emit p.material->activated(1);
        // The material's velocity is shown in inches per microsecond, so it is below 1.
        EXPECT_LT(p.velocity->value(), 1.0);  // shown in in/us
        EXPECT_EQ(p.materialText->text(), p.material->itemText(1));
        const double v = p.velocity->value();
        p.material->setCurrentIndex(0);
        emit p.material->activated(0);
        // Going back to "(not set)" keeps the velocity the material set, and only the text
        // changes.
        EXPECT_EQ(p.velocity->value(), v);
        EXPECT_EQ(p.materialText->text(), QStringLiteral("(not set)"));
        p.ok->click();
    });
    ASSERT_EQ(rc, 0);
    EXPECT_EQ(t.eUnits, 1);
    // The last choice, "(not set)", is the one stored on OK.
    EXPECT_STREQ(t.acMaterial, "(not set)");
    EXPECT_EQ(t.dReference, 2.5);
    for (const TemplateMPoint &pt : t.hMPoints) EXPECT_EQ(pt.dReference, 2.5);
    EXPECT_EQ(popups->seen[0].text, "Apply Ref. value of 2.500 to all the Measurement Points?");
}

// Going from mm to inches and back rounds the velocity, so it is only expected within 0.5 of 5920.
TEST_F(Templates, EditorMetricImperialRoundTrip)
{
    using UI = TemplateEditUI;
    TemplateData t = sampleTemplate();
    run<UI>([&] { return TemplateEditPanel_DisplayPanel(0, &t); }, [](UI &p) {
        p.units->setCurrentIndex(1);
        emit p.units->activated(1);
        p.units->setCurrentIndex(0);
        emit p.units->activated(0);
        p.ok->click();
    });
    EXPECT_NEAR(t.dVelocity, 5920.0, 0.5);
    EXPECT_EQ(t.eUnits, 0);
}

// Typed texts are cleaned on entry: "/" and "*" are dropped, a name that cleans to nothing becomes
// "new", "b07" becomes "B7", while an invalid reference such as "1A" is kept in the tables.
TEST_F(Templates, EditorTablesAndExcelCellsKeepCleanedTexts)
{
    using UI = TemplateEditUI;
    TemplateData t = sampleTemplate();
    struct Cell { int page, row, column; const char *typed, *stored; };
    const Cell table[] = {
        {UI::PAGE_FIELDS, 0, 0, "ab/c", "abc"},
        {UI::PAGE_FIELDS, 0, 0, "//", "new"},
        {UI::PAGE_FIELDS, 0, 2, "b07", "B7"},
        {UI::PAGE_FIELDS, 0, 2, "1A", "1A"},
        {UI::PAGE_POINTS, 1, 0, "P*2", "P2"},
        {UI::PAGE_POINTS, 1, 3, "b07", "B7"},
        {UI::PAGE_POINTS, 2, 3, "1a", "1A"},
    };
    run<UI>([&] { return TemplateEditPanel_DisplayPanel(0, &t); }, [&](UI &p) {
        for (const Cell &c : table) {
            SCOPED_TRACE(c.typed);
            // tables[0] holds the measurement points and tables[1] the user fields.
            QTableWidget *tw = p.tables[c.page == UI::PAGE_POINTS ? 0 : 1];
            setCellText(tw, c.row, c.column, c.typed);
            EXPECT_EQ(tw->item(c.row, c.column)->text(), QString::fromLatin1(c.stored));
        }
        struct Excel { const char *typed, *stored; };
        // Unlike the table cells, the Excel reference field empties an invalid "1A" and
        // upper-cases a valid one.
        for (const Excel &e : {Excel{"b07", "B7"}, Excel{"1A", ""}, Excel{"zz12", "ZZ12"}}) {
            p.cellRefs[1]->setText(QString::fromLatin1(e.typed));
            emit p.cellRefs[1]->editingFinished();
            EXPECT_EQ(p.cellRefs[1]->text(), QString::fromLatin1(e.stored)) << e.typed;
        }
        // ":" and "?" are dropped from the workbook name, leaving "report.xlt".
        p.workbook->setText(QStringLiteral("re:port?.xlt"));
        emit p.workbook->editingFinished();
        EXPECT_EQ(p.workbook->text(), QStringLiteral("report.xlt"));
        p.ok->click();
    });
    // The invalid reference typed into the fields table reaches the template as typed.
    EXPECT_STREQ(t.hUserFields[0].acCellRef, "1A");
    EXPECT_STREQ(t.hMPoints[1].acName, "P2");
    EXPECT_STREQ(t.hMPoints[1].acCellRef, "B7");
    EXPECT_STREQ(t.acExcelCellRef[1], "ZZ12");
    EXPECT_STREQ(t.acExcelTemplate, "report.xlt");
}

// Ref. and Min. cells read numbers the way the user's desktop writes them and refuse, with a
// message, anything else: the cell's value stays (a text read as 0 would switch the check off).
TEST_F(Templates, EditorPointThicknessCellsTakeTheDesktopsNumbersAndRefuseTheRest)
{
    using UI = TemplateEditUI;
    // Three desktops that differ in their decimal and grouping signs.
    const QLocale english(QLocale::English, QLocale::UnitedStates), german(QLocale::German, QLocale::Germany),
        french(QLocale::French, QLocale::France);
    struct Case {
        const QLocale *locale;
        bool imperial;
        int column;  // 1 Ref., 2 Min.
        const char *typed;
        double stored;  // 1.25 when refused
        const char *shown;
    };
    const Case cases[] = {
        {&english, false, 1, "2.5", 2.5, "2.50"},
        {&english, false, 2, " 3.25 ", 3.25, "3.25"},
        {&german, false, 1, "2,5", 2.5, "2,50"},
        {&french, false, 2, "2.5", 2.5, "2,50"},  // a decimal point is no grouping there
        {&german, false, 1, "2.5", 1.25, "1,25"},  // but here it is
        {&english, false, 1, "2,5", 1.25, "1.25"},
        {&english, false, 1, "abc", 1.25, "1.25"},
        {&english, false, 2, "", 1.25, "1.25"},
        {&english, false, 2, "-1", 1.25, "1.25"},
        {&english, false, 1, "500", 500.0, "500.00"},
        {&english, false, 1, "500.5", 1.25, "1.25"},
        {&english, false, 2, "0", 0.0, "0.00"},
        {&english, true, 1, "0.125", 0.125, "0.125"},
        {&english, true, 1, "20.5", 1.25, "1.250"},
        {&german, true, 2, "0,0625", 0.0625, "0,063"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.typed) + " in " + c.locale->name().toStdString() + (c.imperial ? " inch" : " mm"));
        // Set before each panel opens, so each case reads numbers in its own locale.
        TEMPLATES_SetUserLocale(c.locale);
        TemplateData t = sampleTemplate();
        t.eUnits = c.imperial ? 1 : 0;
        // 1.25 on both values marks a refused edit; no accepted case expects 1.25, which lets the
        // test use it to tell the two apart.
        for (TemplateMPoint &pt : t.hMPoints) pt.dReference = pt.dMinimum = 1.25;
        popups->seen.clear();
        QString shown;
        run<UI>([&] { return TemplateEditPanel_DisplayPanel(0, &t); }, [&](UI &p) {
            // Row 1 is the second point; the column picks Ref. or Min.
            setCellText(p.tables[0], 1, c.column, c.typed);
            QCoreApplication::processEvents();  // the refusal is told once the edit is over
            shown = p.tables[0]->item(1, c.column)->text();
            p.ok->click();
        });
        const TemplateMPoint &pt = t.hMPoints[1];
        // Examples: "500" is taken and "500.5" refused; in inches "0.125" is taken and "20.5"
        // refused; "", "-1" and "abc" are refused, while "0" is taken.
        EXPECT_DOUBLE_EQ(c.column == 1 ? pt.dReference : pt.dMinimum, c.stored);
        EXPECT_DOUBLE_EQ(c.column == 1 ? pt.dMinimum : pt.dReference, 1.25) << "the other cell stays";
        // Metric values show two decimals and inches three, so the German 0.0625 shows as "0,063"
        // while the whole value is stored.
        EXPECT_EQ(shown, QString::fromLatin1(c.shown));
        const bool refused = c.stored == 1.25;
        ASSERT_EQ(popups->seen.size(), refused ? 1u : 0u);
        if (refused) EXPECT_EQ(popups->seen[0].title, "Edit Template");
    }
}

// A Ref. value with more decimals than shown must survive when its row is read again after an edit
// in another column.
TEST_F(Templates, EditorPointThicknessRefusalSaysWhatItTakes)
{
    using UI = TemplateEditUI;
    TemplateData t = sampleTemplate();
    t.hMPoints[0].dReference = 2.555;  // shown rounded, kept whole
    run<UI>([&] { return TemplateEditPanel_DisplayPanel(0, &t); }, [&](UI &p) {
        setCellText(p.tables[0], 0, 1, "abc");
        QCoreApplication::processEvents();
        // Editing the name makes the row be read again; the test expects 2.555 to remain, not the
        // rounded 2.56 shown in the cell.
        setCellText(p.tables[0], 0, 0, "Renamed");  // the row is read again: the shown 2.56 is not
        p.ok->click();
    });
    ASSERT_EQ(popups->seen.size(), 1u);
    // The message names the refused text and the range, 0 to 500.
    EXPECT_EQ(popups->seen[0].text, "'abc' is not a valid Ref. value.\rEnter a number from 0 to 500.");
    EXPECT_STREQ(t.hMPoints[0].acName, "Renamed");
    EXPECT_EQ(t.hMPoints[0].dReference, 2.555);
}

TEST_F(Templates, EditorListEditingLimitsAndCancel)
{
    using UI = TemplateEditUI;
    TemplateData t = sampleTemplate();
    t.dReference = 3.0;
    // Cancel is expected to throw away header edits such as the velocity, while the points and
    // fields were changed in place.
    run<UI>([&] { return TemplateEditPanel_DisplayPanel(0, &t); }, [this](UI &p) {
        // moves at the ends do nothing; a move in the middle follows the entry
        p.tables[0]->setCurrentCell(0, 0);
        // Up on the first row and Down on the last row change nothing, so P1 and P3 stay put.
        p.listButton(UI::PAGE_POINTS, UI::LIST_UP)->click();
        p.tables[0]->setCurrentCell(2, 0);
        p.listButton(UI::PAGE_POINTS, UI::LIST_DOWN)->click();
        EXPECT_EQ(p.tables[0]->item(0, 0)->text(), QStringLiteral("P1"));
        EXPECT_EQ(p.tables[0]->item(2, 0)->text(), QStringLiteral("P3"));
        // Up from row 2 swaps P3 with P2, and the current row follows it to row 1.
        p.listButton(UI::PAGE_POINTS, UI::LIST_UP)->click();
        EXPECT_EQ(p.tables[0]->item(1, 0)->text(), QStringLiteral("P3"));
        EXPECT_EQ(p.tables[0]->currentRow(), 1);
        // delete then add
        p.tables[0]->setCurrentCell(0, 0);
        // Deleting P1 and then adding leaves P3, P2 and "new"; the new point takes its Ref. 3.0
        // from the template.
        p.listButton(UI::PAGE_POINTS, UI::LIST_DELETE)->click();
        p.listButton(UI::PAGE_POINTS, UI::LIST_NEW)->click();
        EXPECT_EQ(p.labels[0]->text(), QStringLiteral("3 Measurement Points"));
        // user fields up to 20
        EXPECT_FALSE(p.fieldEntries[0] == nullptr);
        while (p.tables[1]->rowCount() < 20) p.listButton(UI::PAGE_FIELDS, UI::LIST_NEW)->click();
        // At 20 fields the field entry controls are turned off.
        EXPECT_FALSE(p.fieldEntries[0]->isEnabled());
        EXPECT_TRUE(popups->seen.empty());
        // The 21st field is refused with a popup and the label stays at 20.
        p.listButton(UI::PAGE_FIELDS, UI::LIST_NEW)->click();
        ASSERT_EQ(popups->seen.size(), 1u);
        EXPECT_EQ(popups->seen[0].text, "Maximum number of User Fields reached");
        EXPECT_EQ(p.labels[1]->text(), QStringLiteral("20 User Fields"));
        // This velocity must be dropped by the cancel below.
        p.velocity->setValue(1234);
        emit p.velocity->editingFinished();
        p.cancel->click();
    });
    // the lists were edited in place; the header was not taken
    EXPECT_EQ(t.dVelocity, 5920.0);
    ASSERT_EQ(t.hMPoints.size(), 3u);
    EXPECT_STREQ(t.hMPoints[0].acName, "P3");
    EXPECT_STREQ(t.hMPoints[2].acName, "new");
    // The new point takes its Ref. from the template's dReference, 3.0.
    EXPECT_EQ(t.hMPoints[2].dReference, 3.0);
    ASSERT_EQ(t.hUserFields.size(), 20u);
    // A field added with New starts at cell A1.
    EXPECT_STREQ(t.hUserFields[1].acCellRef, "A1");
}

TEST_F(Templates, EditorRefusesThe5001stPoint)
{
    using UI = TemplateEditUI;
    TemplateCreateSettings s;
    s.lLinearCount = 5000;
    TemplateData t;
    TemplateCreatePanel_BuildTemplate(&t, &s);
    run<UI>([&] { return TemplateEditPanel_DisplayPanel(0, &t); }, [](UI &p) {
        p.tables[0]->setCurrentCell(0, 0);
        // Adds a point through the table's first context action, which is expected to be "New"; at
        // 5000 points it is refused.
        p.tables[0]->actions().at(0)->trigger();  // context entry "New"
        p.close();
    });
    EXPECT_EQ(t.hMPoints.size(), 5000u);
    ASSERT_EQ(popups->seen.size(), 1u);
    EXPECT_EQ(popups->seen[0].text, "Maximum number of Measurement Points reached");
}

TEST_F(Templates, EditorListButtonOpensItemsOfListFieldsOnly)
{
    using UI = TemplateEditUI;
    TemplateData t = sampleTemplate();
    int opened = 0;
    run<UI>(
        [&] { return TemplateEditPanel_DisplayPanel(0, &t); },
        [](UI &p) {
            // Column 3 holds the list button and column 1 the type combo of six field types.
            auto *list = qobject_cast<QPushButton *>(p.tables[1]->cellWidget(0, 3));
            ASSERT_NE(list, nullptr);
            list->click();  // a Text field: nothing
            auto *type = qobject_cast<QComboBox *>(p.tables[1]->cellWidget(0, 1));
            ASSERT_EQ(type->count(), 6);
            type->setCurrentIndex(USER_FIELD_LIST);
            emit type->activated(USER_FIELD_LIST);
            // Only now, with the type set to List, does the click open the item editor, so
            // `opened` ends at 1.
            list->click();
            EXPECT_EQ(qobject_cast<QComboBox *>(p.tables[1]->cellWidget(0, 1))->count(), 6);
            p.ok->click();
        },
        [&](QDialog &dlg) {
            // Every dialog other than the template editor comes here; only the item editor is
            // expected, and it adds one item and closes.
            auto *items = dynamic_cast<UserFieldListUI *>(&dlg);
            EXPECT_NE(items, nullptr);
            ++opened;
            if (items) {
                items->button(UserFieldListUI::CTRL_NEW)->click();
                items->button(UserFieldListUI::CTRL_CLOSE)->click();
            }
            return dlg.result();
        });
    EXPECT_EQ(opened, 1);
    EXPECT_EQ(t.hUserFields[0].eType, USER_FIELD_LIST);
    ASSERT_EQ(t.hUserFields[0].hItems.size(), 1u);
    EXPECT_STREQ(t.hUserFields[0].hItems[0].acText, "new");
    // The item count is expected to match the one item added in the nested dialog.
    EXPECT_EQ(t.hUserFields[0].lNumItems, 1);
}

} // namespace

namespace {

// The Setup menu's command: created, edited, then saved under its name; a save that fails says so.
TEST_F(Templates, CreateCommandSavesTheEditedTemplateOrReportsTheFailure)
{
    // When true the name is committed with editingFinished, as typeText does; when false it is
    // only set, so the name check that runs on commit is not reached.
    bool commitName = true;
    // One handler for both dialogs of the command: the create dialog gets a name and OK, and the
    // editor gets one new field and OK.
    const auto user = [&commitName](QDialog &dlg) {
        if (auto *c = dynamic_cast<TemplateCreateUI *>(&dlg)) {
            if (commitName) typeText(*c, TemplateCreateUI::CTRL_NAME, "job");
            else edit(*c, TemplateCreateUI::CTRL_NAME)->setText(QStringLiteral("job"));
            click(*c, TemplateCreateUI::CTRL_OK);
        } else if (auto *e = dynamic_cast<TemplateEditUI *>(&dlg)) {
            e->listButton(TemplateEditUI::PAGE_FIELDS, TemplateEditUI::LIST_NEW)->click();
            e->ok->click();
        } else {
            ADD_FAILURE() << dlg.objectName().toStdString();
        }
        return dlg.result();
    };
    // Where a template named "job" is saved; the tests read it back and later block it with a
    // folder.
    const std::string path = TEMPLATEFILE_GetFullFilenamePathAndExtension("job");
    {
        testsupport::DialogHook hook(user);
        // The command opens the create dialog and then the editor, hence two runs.
        TEMPLATES_CreateNewTemplate();
        EXPECT_EQ(hook.runs, 2);
    }
    TemplateData t;
    // The saved file holds the 10 default points and the one field added in the editor.
    ASSERT_EQ(TEMPLATEFILE_ReadFromFile(&t, path.c_str()), 0);
    EXPECT_STREQ(t.acName, "job");
    EXPECT_EQ(t.hMPoints.size(), 10u);
    EXPECT_EQ(t.hUserFields.size(), 1u);
    EXPECT_TRUE(popups->seen.empty());

    // A folder where the file should go (made after the name was checked): the save fails and
    // the user is told.
    commitName = false;
    ASSERT_TRUE(QFile::remove(QString::fromStdString(path)));
    // With the file gone and a folder at its path, the save fails.
    ASSERT_TRUE(QDir().mkpath(QString::fromStdString(path)));
    {
        testsupport::DialogHook hook(user);
        TEMPLATES_CreateNewTemplate();
    }
    ASSERT_EQ(popups->seen.size(), 1u);
    EXPECT_EQ(popups->seen[0].title, "Create Template");
    EXPECT_EQ(popups->seen[0].text, "Failed to save template file!");
    // Removing the folder keeps it from blocking later runs that use the same path.
    QDir().rmdir(QString::fromStdString(path));
}

} // namespace
