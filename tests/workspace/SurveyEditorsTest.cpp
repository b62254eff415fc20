// The record, point and survey details editors, driven through their widgets.

#include "workspace/SurveyEditors.h"

#include "data/TextStrings.h"
#include "panels/BScanUI.h"
#include "panels/SurveyPanelUI.h"
#include "platform/CalTime.h"
#include "tests/support/DialogHook.h"
#include "tests/support/ScriptedPopups.h"
#include "workspace/BScanDialogs.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QKeyEvent>
#include <QDoubleSpinBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableWidget>

#include <cstring>
#include <functional>
#include <memory>

using testsupport::DialogHook;
using testsupport::PopupAnswer;

namespace {

// Types into a text input and commits it as Enter would.
void type(EditorPanelUI &ui, int control, const char *text)
{
    QWidget *w = ui.control(control);
    ASSERT_NE(w, nullptr) << control;
    if (auto *l = qobject_cast<QLineEdit *>(w)) {
        l->setText(QString::fromUtf8(text));
        Q_EMIT l->editingFinished();
    } else if (auto *t = qobject_cast<QPlainTextEdit *>(w)) {
        t->setPlainText(QString::fromUtf8(text));
    } else if (auto *s = qobject_cast<QDoubleSpinBox *>(w)) {
        s->setValue(std::atof(text));
        Q_EMIT s->editingFinished();
    }
}

void press(EditorPanelUI &ui, int control) { qobject_cast<QPushButton *>(ui.control(control))->click(); }

std::string row(const PropertyRows &rows, const std::string &label)
{
    for (const auto &[l, v] : rows)
        if (l == label) return v;
    return "(missing)";
}

std::vector<std::string> labels(const PropertyRows &rows)
{
    std::vector<std::string> out;
    for (const auto &r : rows) out.push_back(r.first);
    return out;
}

SurveyGroup record(int type, int d1 = 0, int d2 = 0, int d3 = 0)
{
    SurveyGroup g{};
    std::strcpy(g.name, "R1");
    g.recordType = type;
    g.dimension1 = d1;
    g.dimension2 = d2;
    g.dimension3 = d3;
    return g;
}

class SurveyEditorsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        popups = testsupport::InstallScriptedPopups();
        SurveyInfo info{};
        SURVEY_SurveyCreate(&info);
    }
    void TearDown() override
    {
        SURVEYEDIT_SetCommentPicker({});
        SURVEY_SurveyDestroy();
    }
    std::shared_ptr<testsupport::ScriptedPopups> popups;
};

} // namespace

TEST_F(SurveyEditorsTest, RecordNameIsFilteredInTheInputAndStoredOnOk)
{
    SurveyGroup g = record(RECORD_TYPE_LINEAR);
    std::string shown;
    DialogHook hook([&](QDialog &d) {
        auto &ui = static_cast<SurveyGroupEditUI &>(d);
        type(ui, SurveyGroupEditUI::CTRL_NAME, "Pipe/12:a");
        shown = ui.text(SurveyGroupEditUI::CTRL_NAME).toStdString();
        type(ui, SurveyGroupEditUI::CTRL_NOTES, "line one\nline two");
        type(ui, SurveyGroupEditUI::CTRL_REF, "12.5");
        press(ui, SurveyGroupEditUI::CTRL_OK);
        return d.result();
    });
    EXPECT_EQ(SurveyGroupEdit_DisplayPanel(&g), 0);
    EXPECT_EQ(shown, "Pipe12a");
    EXPECT_STREQ(g.name, "Pipe12a");
    // Notes keep the file's line breaks, and are read at OK even without leaving the box.
    EXPECT_STREQ(g.comments, "line one\r\nline two");
    EXPECT_DOUBLE_EQ(g.refThickness, 12.5);
}

TEST_F(SurveyEditorsTest, EnterCommitsTheInputWithoutClosingTheDialog)
{
    SurveyGroup g = record(RECORD_TYPE_LINEAR);
    std::string shown;
    int resultAfterEnter = -1;
    DialogHook hook([&](QDialog &d) {
        auto &ui = static_cast<SurveyGroupEditUI &>(d);
        auto *name = qobject_cast<QLineEdit *>(ui.control(SurveyGroupEditUI::CTRL_NAME));
        name->setText(QStringLiteral("A/B"));
        QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
        QApplication::sendEvent(name, &enter);
        shown = name->text().toStdString();
        resultAfterEnter = d.result();
        press(ui, SurveyGroupEditUI::CTRL_CANCEL);
        return d.result();
    });
    EXPECT_EQ(SurveyGroupEdit_DisplayPanel(&g), 1);
    EXPECT_EQ(shown, "AB");
    EXPECT_EQ(resultAfterEnter, 0);
    EXPECT_STREQ(g.name, "R1");
}

TEST_F(SurveyEditorsTest, CancelAndCloseBoxLeaveTheRecordAsItWas)
{
    for (const bool closeBox : {false, true}) {
        SurveyGroup g = record(RECORD_TYPE_LINEAR);
        DialogHook hook([&](QDialog &d) {
            auto &ui = static_cast<SurveyGroupEditUI &>(d);
            type(ui, SurveyGroupEditUI::CTRL_NAME, "Changed");
            ui.protectedBox->click();
            if (closeBox) d.close();
            else press(ui, SurveyGroupEditUI::CTRL_CANCEL);
            return d.result();
        });
        EXPECT_EQ(SurveyGroupEdit_DisplayPanel(&g), 1);
        EXPECT_STREQ(g.name, "R1");
        EXPECT_EQ(g.protect, GROUP_OPEN);
    }
}

TEST_F(SurveyEditorsTest, UntickingProtectedDependsOnWhereTheRecordCameFrom)
{
    struct Case {
        int source;
        int protectBefore;
        bool clickTwice;  // tick then untick
        int expected;
    };
    const Case cases[] = {
        {LOG_SOURCE_GAUGE, GROUP_PROTECTED, false, GROUP_UPLOADED},
        {LOG_SOURCE_PROGRAM, GROUP_PROTECTED, false, GROUP_OPEN},
        {LOG_SOURCE_CURSORS, GROUP_PROTECTED, false, GROUP_OPEN},
        {LOG_SOURCE_PROGRAM, GROUP_OPEN, false, GROUP_PROTECTED},
        {LOG_SOURCE_GAUGE, GROUP_OPEN, true, GROUP_UPLOADED},
    };
    for (const Case &c : cases) {
        SurveyGroup g = record(RECORD_TYPE_LINEAR);
        g.logSource = c.source;
        g.protect = c.protectBefore;
        bool tickedAtStart = false;
        DialogHook hook([&](QDialog &d) {
            auto &ui = static_cast<SurveyGroupEditUI &>(d);
            tickedAtStart = ui.protectedBox->isChecked();
            ui.protectedBox->click();
            if (c.clickTwice) ui.protectedBox->click();
            press(ui, SurveyGroupEditUI::CTRL_OK);
            return d.result();
        });
        ASSERT_EQ(SurveyGroupEdit_DisplayPanel(&g), 0);
        EXPECT_EQ(tickedAtStart, c.protectBefore == GROUP_PROTECTED);
        EXPECT_EQ(g.protect, c.expected) << "source " << c.source;
    }
}

TEST_F(SurveyEditorsTest, RecordPropertyRowsFollowTheRecordType)
{
    SurveyGroup linear = record(RECORD_TYPE_LINEAR);
    const PropertyRows l = SurveyGroupEdit_PropertyRows(linear);
    EXPECT_EQ(l.size(), 15u);
    EXPECT_EQ(row(l, "Grid Type"), "(missing)");
    EXPECT_EQ(row(l, "Dimensions"), "(missing)");
    EXPECT_EQ(row(l, "User Fields"), "No");

    SurveyGroup multi = record(RECORD_TYPE_MULTIPOINT, 3, 2, 4);
    std::strcpy(multi.axisLabel3, "Clock");
    const PropertyRows m = SurveyGroupEdit_PropertyRows(multi);
    EXPECT_EQ(m.size(), 16u);
    EXPECT_EQ(row(m, "Grid Type"), "(missing)");
    EXPECT_EQ(row(m, "Dimensions"), "2 x 3 x 4 (Lev x Pos x Clock) = 24 Total");

    SurveyGroup grid = record(RECORD_TYPE_GRID2D, 5, 4);
    grid.userFields = std::make_shared<std::vector<SurveyUserField>>(1);
    const PropertyRows g = SurveyGroupEdit_PropertyRows(grid);
    EXPECT_EQ(g.size(), 17u);
    EXPECT_EQ(row(g, "Dimensions"), "4 x 5 (Row x Col) = 20 Total");
    EXPECT_EQ(row(g, "User Fields"), "1 Field");
    const std::vector<std::string> order = {"Date", "Gauge Type", "Gauge ID", "Serial No", "Record Type", "Title",
                                            "Grid Type", "Dimensions", "Units", "Source", "Protection State",
                                            "Number of Points", "Minimum Thickness", "Maximum Thickness",
                                            "Mean Thickness", "Thickness Range", "User Fields"};
    EXPECT_EQ(labels(g), order);

    grid.userFields->resize(3);
    EXPECT_EQ(row(SurveyGroupEdit_PropertyRows(grid), "User Fields"), "3 Fields");
    // Values outside the text tables read as unknown rather than past the table.
    grid.units = 7;
    grid.protect = -1;
    const PropertyRows odd = SurveyGroupEdit_PropertyRows(grid);
    EXPECT_EQ(row(odd, "Units"), pcTEXT_Unknown);
    EXPECT_EQ(row(odd, "Protection State"), pcTEXT_Unknown);
}

TEST_F(SurveyEditorsTest, TheDialogTableShowsTheRowsOfTheRecordAsGiven)
{
    SurveyGroup g = record(RECORD_TYPE_GRID2D, 5, 4);
    int rows = 0;
    std::string title;
    DialogHook hook([&](QDialog &d) {
        auto &ui = static_cast<SurveyGroupEditUI &>(d);
        type(ui, SurveyGroupEditUI::CTRL_TITLE, "New title");
        rows = ui.table->rowCount();
        title = ui.table->item(5, 1)->text().toStdString();
        return int(QDialog::Rejected);
    });
    SurveyGroupEdit_DisplayPanel(&g);
    EXPECT_EQ(rows, 17);
    EXPECT_EQ(title, "");
}

TEST_F(SurveyEditorsTest, ApplyMinAndRefSetEveryPointOnYesOnly)
{
    SurveyGroup g = record(RECORD_TYPE_LINEAR);
    SURVEY_GroupInsert(&g);
    for (int i = 0; i < 3; ++i) {
        SurveyMPoint p{};
        p.valueType = i;  // whatever its validity
        p.mpointType = i == 2 ? MPOINT_TYPE_RADIAL : MPOINT_TYPE_NORMAL;
        SURVEY_GroupMPointInsert(&p);
    }
    SURVEY_SetNotSaved(0);
    SurveyGroup copy{};
    ASSERT_EQ(SURVEY_GetGroupByIndex(&copy, 1), 0);

    popups->answers = {PopupAnswer{0}, PopupAnswer{1}, PopupAnswer{1}};
    DialogHook hook([&](QDialog &d) {
        auto &ui = static_cast<SurveyGroupEditUI &>(d);
        type(ui, SurveyGroupEditUI::CTRL_MIN, "4.25");
        press(ui, SurveyGroupEditUI::CTRL_APPLY_MIN);  // answered No
        press(ui, SurveyGroupEditUI::CTRL_APPLY_MIN);  // Yes
        type(ui, SurveyGroupEditUI::CTRL_REF, "9");
        press(ui, SurveyGroupEditUI::CTRL_APPLY_REF);  // Yes
        press(ui, SurveyGroupEditUI::CTRL_CANCEL);
        return d.result();
    });
    EXPECT_EQ(SurveyGroupEdit_DisplayPanel(&copy), 1);
    ASSERT_EQ(popups->seen.size(), 3u);
    EXPECT_EQ(popups->seen[0].title, "Record Properties");
    EXPECT_EQ(popups->seen[0].text, "Apply Min. value of 4.250 to all the Measurement Points?");
    EXPECT_EQ(popups->seen[2].text, "Apply Ref. value of 9.000 to all the Measurement Points?");
    // The points changed in the survey at once, so the survey must be saved again.
    for (int i = 1; i <= 3; ++i) {
        SurveyMPoint p{};
        ASSERT_EQ(SURVEY_GetGroupMPointByIndex(&p, 1, i), 0);
        EXPECT_DOUBLE_EQ(p.measurement.minThickness, 4.25);
        EXPECT_DOUBLE_EQ(p.measurement.refThickness, 9.0);
    }
    EXPECT_EQ(SURVEY_GetNotSaved(), 1);
    SurveyGroup stored{};
    SURVEY_GetGroupByIndex(&stored, 1);
    EXPECT_DOUBLE_EQ(stored.minThickness, 0.0);
}

TEST_F(SurveyEditorsTest, ApplyOnARecordWithoutPointsChangesNothing)
{
    SurveyGroup g = record(RECORD_TYPE_LINEAR);  // a new record: no point list yet
    SURVEY_SetNotSaved(0);
    popups->answers = {PopupAnswer{1}};
    DialogHook hook([&](QDialog &d) {
        press(static_cast<SurveyGroupEditUI &>(d), SurveyGroupEditUI::CTRL_APPLY_MIN);
        return int(QDialog::Accepted);
    });
    EXPECT_EQ(SurveyGroupEdit_DisplayPanel(&g), 0);
    EXPECT_EQ(g.mpoints, nullptr);
    EXPECT_EQ(SURVEY_GetNotSaved(), 0);
}

TEST_F(SurveyEditorsTest, AppendingAPickedComment)
{
    struct Case {
        std::string notes;
        std::string picked;
        std::string expected;
    };
    const std::string n252(252, 'n'), n251(251, 'n'), n100(100, 'n');
    const Case cases[] = {
        {"", "Weld", "Weld"},
        {"Pitted", "Weld", "Pitted\r\nWeld"},
        {n252, "Weld", n252},
        {n251, "Weld", n251 + "\r\nW"},  // one character of room
        {n100, std::string(200, 'c'), n100 + "\r\n" + std::string(152, 'c')},
    };
    for (const Case &c : cases) {
        char notes[255] = {};
        std::memcpy(notes, c.notes.data(), c.notes.size());
        SURVEYEDIT_AppendComment(notes, c.picked.c_str());
        EXPECT_EQ(std::string(notes), c.expected) << c.notes.size();
        EXPECT_LE(std::strlen(notes), 254u);
    }
}

TEST_F(SurveyEditorsTest, PointDialogReadsItsInputsAtOkAndAddsPickedComments)
{
    SurveyMPoint p{};
    std::strcpy(p.name, "P1");
    std::strcpy(p.notes, "Old");
    SURVEYEDIT_SetCommentPicker([](char *out, std::size_t size) {
        EXPECT_EQ(size, 255u);
        std::strcpy(out, "Corroded");
        return 0;
    });
    std::string afterPick;
    bool pickerEnabled = false;
    DialogHook hook([&](QDialog &d) {
        auto &ui = static_cast<SurveyMPointEditUI &>(d);
        pickerEnabled = ui.control(SurveyMPointEditUI::CTRL_PICK_COMMENT)->isEnabled();
        // Typed but never committed: OK still takes it, through the name filter.
        qobject_cast<QLineEdit *>(ui.control(SurveyMPointEditUI::CTRL_NAME))->setText(QStringLiteral("P/2"));
        press(ui, SurveyMPointEditUI::CTRL_PICK_COMMENT);
        afterPick = ui.text(SurveyMPointEditUI::CTRL_NOTES).toStdString();
        qobject_cast<QDoubleSpinBox *>(ui.control(SurveyMPointEditUI::CTRL_MIN))->setValue(3.5);
        press(ui, SurveyMPointEditUI::CTRL_OK);
        return d.result();
    });
    EXPECT_EQ(SurveyMPointEdit_DisplayPanel(&p, 0), 0);
    EXPECT_TRUE(pickerEnabled);
    EXPECT_EQ(afterPick, "Old\nCorroded");
    EXPECT_STREQ(p.name, "P2");
    EXPECT_STREQ(p.notes, "Old\r\nCorroded");
    EXPECT_DOUBLE_EQ(p.measurement.minThickness, 3.5);
}

TEST_F(SurveyEditorsTest, ReadOnlyPointDialogNeverWritesBack)
{
    SurveyMPoint p{};
    std::strcpy(p.name, "P1");
    SURVEYEDIT_SetCommentPicker([](char *, std::size_t) { return 0; });
    bool nameReadOnly = false, pickerEnabled = true;
    DialogHook hook([&](QDialog &d) {
        auto &ui = static_cast<SurveyMPointEditUI &>(d);
        nameReadOnly = qobject_cast<QLineEdit *>(ui.control(SurveyMPointEditUI::CTRL_NAME))->isReadOnly();
        pickerEnabled = ui.control(SurveyMPointEditUI::CTRL_PICK_COMMENT)->isEnabled();
        qobject_cast<QLineEdit *>(ui.control(SurveyMPointEditUI::CTRL_NAME))->setText(QStringLiteral("X"));
        press(ui, SurveyMPointEditUI::CTRL_OK);
        return d.result();
    });
    EXPECT_EQ(SurveyMPointEdit_DisplayPanel(&p, 1), 1);
    EXPECT_STREQ(p.name, "P1");
    EXPECT_TRUE(nameReadOnly);
    EXPECT_FALSE(pickerEnabled);
}

TEST_F(SurveyEditorsTest, PointPropertyRows)
{
    SurveyMPoint p{};
    p.valueType = VALUE_TYPE_OBSTRUCTED;
    p.measurement.units = UNITS_METRIC;
    std::memcpy(p.measurement.probeCode, "PX-05", 5);
    p.measurement.gain = 42;
    PropertyRows rows = SurveyMPointEdit_PropertyRows(p);
    ASSERT_EQ(rows.size(), 13u);
    EXPECT_EQ(row(rows, "Thickness"), "Obs");
    EXPECT_EQ(row(rows, "Velocity"), "-");
    EXPECT_EQ(row(rows, "Temp. Comp."), "Non");
    EXPECT_EQ(row(rows, "Probe Type"), "PX-05");
    EXPECT_EQ(row(rows, "Has A-Scan"), "No");
    EXPECT_EQ(row(rows, "Gain"), "42 dB");
    EXPECT_EQ(row(rows, "Date"), "-");  // no time stamp (0), not a moment of 1900

    p.valueType = VALUE_TYPE_VALID;
    p.measurement.velocity = 5920;
    p.measurement.echoTime = 3378;  // about 10 mm at 5920 m/s
    p.measurement.resolution = RESOLUTION_HIGH;
    p.measurement.tempComp = 25;
    p.measurement.nSamples = 10;
    p.measurement.timeStamp = 3918287100u;  // 2024-03-01 13:05 UTC
    rows = SurveyMPointEdit_PropertyRows(p);
    EXPECT_EQ(row(rows, "Date"), platform::CALTIME_Format(3918287100u, "%d-%b-%y %H:%M"));
    EXPECT_EQ(row(rows, "Date").substr(0, 3), "01-");
    EXPECT_EQ(row(rows, "Thickness").substr(0, 3), "10.");
    EXPECT_NE(row(rows, "Thickness").find(apcTEXT_Units[0]), std::string::npos);
    EXPECT_EQ(row(rows, "Temp. Comp."), "25 Celsius");
    EXPECT_EQ(row(rows, "Has A-Scan"), "Yes");
}

TEST_F(SurveyEditorsTest, PointGainIsShownSigned)
{
    // The gain field is 16 bits; a gauge's negative gain arrives as its 16-bit pattern (a ZELTA
    // record point of -15 tenths of a dB is stored as -1).
    const struct {
        std::uint16_t stored;
        const char *shown;
    } cases[] = {
        {0, "0 dB"},
        {42, "42 dB"},
        {static_cast<std::uint16_t>(-1), "-1 dB"},
        {static_cast<std::uint16_t>(-40), "-40 dB"},
        {32767, "32767 dB"},
    };
    for (const auto &c : cases) {
        SurveyMPoint p{};
        p.measurement.gain = c.stored;
        EXPECT_EQ(row(SurveyMPointEdit_PropertyRows(p), "Gain"), c.shown) << c.stored;
    }
}

TEST_F(SurveyEditorsTest, SurveyInformationFiltersEachInputAndKeepsTheFileFields)
{
    SurveyInfo info{};
    std::strcpy(info.filename, "site.dat");
    std::strcpy(info.path, "/data");
    std::strcpy(info.title, "Old title");
    info.nGroups = 4;
    std::map<int, std::string> shown;
    DialogHook hook([&](QDialog &d) {
        auto &ui = static_cast<SurveyInfoEditUI &>(d);
        type(ui, SurveyInfoEditUI::CTRL_TITLE, "Tank\t7 / North");
        type(ui, SurveyInfoEditUI::CTRL_START_DATE, "12/05/2024 10:30");
        type(ui, SurveyInfoEditUI::CTRL_REPORT_NUMBER, "RN-1\x01");
        type(ui, SurveyInfoEditUI::CTRL_NOTES, "a\nb");
        for (int c : {SurveyInfoEditUI::CTRL_TITLE, SurveyInfoEditUI::CTRL_START_DATE, SurveyInfoEditUI::CTRL_REPORT_NUMBER})
            shown[c] = ui.text(c).toStdString();
        press(ui, SurveyInfoEditUI::CTRL_OK);
        return d.result();
    });
    ASSERT_EQ(SurveyInfoEdit_DisplayPanel(&info), 0);
    EXPECT_STREQ(info.title, "Tank7 / North");
    EXPECT_STREQ(info.startDate, "12/05/202410:30");
    EXPECT_STREQ(info.reportNumber, "RN-1");
    EXPECT_STREQ(info.notes, "a\r\nb");
    EXPECT_STREQ(info.filename, "site.dat");
    EXPECT_STREQ(info.path, "/data");
    EXPECT_EQ(info.nGroups, 4);
    EXPECT_EQ(shown[SurveyInfoEditUI::CTRL_TITLE], "Tank7 / North");
    EXPECT_EQ(shown[SurveyInfoEditUI::CTRL_START_DATE], "12/05/202410:30");

    SurveyInfo before = info;
    DialogHook cancel([&](QDialog &d) {
        type(static_cast<SurveyInfoEditUI &>(d), SurveyInfoEditUI::CTRL_CLIENT, "Someone");
        d.close();
        return d.result();
    });
    EXPECT_EQ(SurveyInfoEdit_DisplayPanel(&info), 1);
    EXPECT_EQ(std::memcmp(&before, &info, sizeof info), 0);
}

TEST_F(SurveyEditorsTest, LongTextsNeverOverrunTheirFields)
{
    // Multi-byte characters are not cut in two at the end of a field.
    char field[8];
    std::memset(field, 'x', sizeof field);
    SURVEYEDIT_SetField(field, sizeof field, QString::fromUtf8("abcdé€"));
    EXPECT_STREQ(field, "abcd\xc3\xa9");
    SURVEYEDIT_SetNotes(field, sizeof field, QStringLiteral("1234\n5678"));
    EXPECT_STREQ(field, "1234\r\n5");
}

namespace {

// Types into a notes box one key at a time; a line break is the Return key.
void typeInto(QPlainTextEdit *box, const QString &text)
{
    for (const QChar c : text) {
        const bool enter = c == QLatin1Char('\n');
        QKeyEvent key(QEvent::KeyPress, enter ? Qt::Key_Return : Qt::Key_unknown, Qt::NoModifier, enter ? QString() : QString(c));
        QApplication::sendEvent(box, &key);
    }
}

QPlainTextEdit *notesBox(EditorPanelUI &ui, int control) { return qobject_cast<QPlainTextEdit *>(ui.control(control)); }

} // namespace

// Every notes box counts what its 255-byte field stores, a line break as CR LF: what it shows
// when OK is pressed is stored byte for byte.
TEST_F(SurveyEditorsTest, NotesBoxesRefuseWhatTheFieldCannotHoldAndOkStoresWhatTheyShow)
{
    // 254 characters in ten lines: 263 bytes once stored, 9 too many.
    QString typed;
    for (int line = 0; line < 9; ++line) typed += QString(26, QChar(u'a' + line)) + QLatin1Char('\n');
    typed += QStringLiteral("jjjjjjjjjjj");
    ASSERT_EQ(typed.size(), 254);
    const QString kept = typed.left(245);  // the last nine keystrokes do not fit
    ASSERT_EQ(EditorPanelUI::storedNotes(kept).size(), 254);

    // Each dialog with a notes box: opens it on empty notes, lets `drive` type and close it, and
    // gives back the stored notes.
    using Drive = std::function<void(EditorPanelUI &, int notes, int ok)>;
    struct Dialog {
        const char *what;
        std::function<std::string(const Drive &)> open;
    };
    auto hooked = [](const Drive &drive, int notes, int ok) {
        return std::make_unique<DialogHook>([drive, notes, ok](QDialog &d) {
            drive(static_cast<EditorPanelUI &>(d), notes, ok);
            return d.result();
        });
    };
    const Dialog dialogs[] = {
        {"record notes", [&](const Drive &drive) {
             SurveyGroup g = record(RECORD_TYPE_LINEAR);
             auto hook = hooked(drive, SurveyGroupEditUI::CTRL_NOTES, SurveyGroupEditUI::CTRL_OK);
             EXPECT_EQ(SurveyGroupEdit_DisplayPanel(&g), 0);
             return std::string(g.comments);
         }},
        {"point notes", [&](const Drive &drive) {
             SurveyMPoint p{};
             auto hook = hooked(drive, SurveyMPointEditUI::CTRL_NOTES, SurveyMPointEditUI::CTRL_OK);
             EXPECT_EQ(SurveyMPointEdit_DisplayPanel(&p, 0), 0);
             return std::string(p.notes);
         }},
        {"survey notes", [&](const Drive &drive) {
             SurveyInfo info{};
             auto hook = hooked(drive, SurveyInfoEditUI::CTRL_NOTES, SurveyInfoEditUI::CTRL_OK);
             EXPECT_EQ(SurveyInfoEdit_DisplayPanel(&info), 0);
             return std::string(info.notes);
         }},
        {"B-scan notes", [&](const Drive &drive) {
             SurveyBScan b{};
             auto hook = hooked(drive, BScanNotesUI::CTRL_NOTES, BScanNotesUI::CTRL_CLOSE);
             EXPECT_EQ(BScanNotes_DisplayPanel(&b), 0);
             return std::string(b.notes);
         }},
        {"B-scan properties notes", [&](const Drive &drive) {
             SurveyBScan b{};
             auto hook = hooked(drive, BScanPropertiesUI::CTRL_NOTES, BScanPropertiesUI::CTRL_OK);
             EXPECT_EQ(BScanProperties_DisplayPanel(&b), 0);
             return std::string(b.notes);
         }},
    };
    for (const Dialog &dialog : dialogs) {
        SCOPED_TRACE(dialog.what);
        QString shown;
        const std::string stored = dialog.open([&](EditorPanelUI &ui, int notes, int ok) {
            typeInto(notesBox(ui, notes), typed);
            shown = ui.text(notes);
            press(ui, ok);
        });
        EXPECT_EQ(shown, kept);
        EXPECT_EQ(stored, EditorPanelUI::storedNotes(kept).toStdString());
        EXPECT_EQ(stored.size(), 254u);
    }
}

TEST_F(SurveyEditorsTest, ANotesBoxKeepsWhatFitsOfAnInsertionAndLeavesTheRestOfTheText)
{
    SurveyMPointEditUI ui;
    QPlainTextEdit *box = notesBox(ui, SurveyMPointEditUI::CTRL_NOTES);
    struct Case {
        const char *what;
        QString start;
        int at;  // cursor position of the insertion
        QString inserted, expected;
    };
    const QString x250(250, u'x'), y253(253, u'y');
    const Case cases[] = {
        {"a paste in the middle", x250, 100, QStringLiteral("AB\nCD"), x250.left(100) + QStringLiteral("AB\n") + x250.mid(100)},
        {"a line break needs two bytes", y253, 253, QStringLiteral("\n"), y253},
        {"a two-byte character", y253, 0, QString::fromUtf8("\xc3\xa9"), y253},
        {"a one-byte character", y253, 0, QStringLiteral("z"), QStringLiteral("z") + y253},
        {"text that fits", QStringLiteral("ab"), 1, QStringLiteral("\n\n"), QStringLiteral("a\n\nb")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        box->setPlainText(c.start);
        QTextCursor cursor = box->textCursor();
        cursor.setPosition(c.at);
        box->setTextCursor(cursor);
        box->insertPlainText(c.inserted);
        EXPECT_EQ(box->toPlainText(), c.expected);
        EXPECT_LE(EditorPanelUI::storedNotes(box->toPlainText()).size(), 254);
    }
    // Notes longer than the field, from elsewhere, are shown as they will be stored.
    ui.setText(SurveyMPointEditUI::CTRL_NOTES, QString(300, u'n'));
    EXPECT_EQ(box->toPlainText(), QString(254, u'n'));
}
