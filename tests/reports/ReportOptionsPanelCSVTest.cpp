/*
 * Drives the CSV report options dialog through ReportOptions_GetCSVReportChoices, with a
 * DialogHook that takes over each opening and works its controls by object name. The tests check
 * that every opening starts from one file per record and list layout, that the two layouts stay a
 * radio pair, that Cancel, the close box or a rejected result leave the caller's byte as it was,
 * and that OK sets only the bits the dialog owns.
 */
#include "reports/ReportOptionsPanelCSV.h"

#include "data/TsrError.h"
#include "tests/reports/ReportTestSupport.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QPushButton>
#include <QRadioButton>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

using reporttest::DialogHook;

namespace {

// Finds a control by object name; a missing one records a failure naming it and the test carries
// on.
template <typename W> W *widget(QDialog &dlg, const char *name)
{
    W *w = dlg.findChild<W *>(QString::fromLatin1(name));
    EXPECT_NE(w, nullptr) << name;
    return w;
}

// The three controls as the dialog shows them when the hook starts, before any action.
struct State {
    bool perRecord, list, table;
};

State state(QDialog &dlg)
{
    return {widget<QCheckBox>(dlg, "OneFilePerRecord")->isChecked(),
            widget<QRadioButton>(dlg, "ListLayout")->isChecked(),
            widget<QRadioButton>(dlg, "TableLayout")->isChecked()};
}

} // namespace

TEST(ReportOptionsCSV, OpensWithOneFilePerRecordAndListLayoutEveryTime)
{
    std::vector<State> seen;
    // Runs at each opening; after OK, dlg.result() hands back Accepted.
    DialogHook hook([&](QDialog &dlg) {
        seen.push_back(state(dlg));
        // Change everything; the next opening must not remember it.
        widget<QCheckBox>(dlg, "OneFilePerRecord")->click();
        widget<QRadioButton>(dlg, "TableLayout")->click();
        widget<QPushButton>(dlg, "OkButton")->click();
        return dlg.result();
    });
    // Two openings: had the first run's clicks been kept, the second would open with the box
    // unticked and table layout chosen.
    for (int run = 0; run < 2; ++run) {
        std::uint8_t choices = 0;
        EXPECT_EQ(ReportOptions_GetCSVReportChoices(&choices), 0);
        // The per-record box was unticked, so OK brings only the OK and table bits.
        EXPECT_EQ(choices, CSVREPORT_CHOICE_OK | CSVREPORT_CHOICE_TABLE_LAYOUT);
    }
    ASSERT_EQ(seen.size(), 2u);
    for (const State &s : seen) {
        EXPECT_TRUE(s.perRecord);
        EXPECT_TRUE(s.list);
        EXPECT_FALSE(s.table);
    }
}

// The layouts act as a radio pair through the report's callback, whether a choice is clicked
// or set; the per-record box changes nothing else.
TEST(ReportOptionsCSV, LayoutChoicesActAsARadioPair)
{
    using Action = std::function<void(QDialog &)>;
    auto click = [](const char *name) {
        return Action([name](QDialog &d) { widget<QAbstractButton>(d, name)->click(); });
    };
    auto set = [](const char *name, bool on) {
        return Action([name, on](QDialog &d) { widget<QAbstractButton>(d, name)->setChecked(on); });
    };
    struct Case {
        const char *what;
        std::vector<Action> actions;
        std::uint8_t expected;
    };
    const std::uint8_t OK = CSVREPORT_CHOICE_OK, PER = CSVREPORT_CHOICE_ONE_FILE_PER_RECORD,
                       LIST = CSVREPORT_CHOICE_LIST_LAYOUT, TABLE = CSVREPORT_CHOICE_TABLE_LAYOUT;
    // Clicking the list layout that is already chosen, or setting it off, moves the choice to the
    // table, as the expected bits show.
    const std::vector<Case> cases = {
        {"defaults", {}, OK | PER | LIST},
        {"click table", {click("TableLayout")}, OK | PER | TABLE},
        {"click table then list", {click("TableLayout"), click("ListLayout")}, OK | PER | LIST},
        {"click the chosen list again", {click("ListLayout")}, OK | PER | TABLE},
        {"set table on", {set("TableLayout", true)}, OK | PER | TABLE},
        {"set list off", {set("ListLayout", false)}, OK | PER | TABLE},
        {"untick per record", {click("OneFilePerRecord")}, OK | LIST},
        {"untick per record, table", {click("OneFilePerRecord"), click("TableLayout")}, OK | TABLE},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        DialogHook hook([&](QDialog &dlg) {
            for (const Action &a : c.actions) a(dlg);
            const State s = state(dlg);
            // After any sequence of actions, exactly one layout is checked.
            EXPECT_NE(s.list, s.table);
            return int(QDialog::Accepted);
        });
        std::uint8_t choices = 0;
        EXPECT_EQ(ReportOptions_GetCSVReportChoices(&choices), 0);
        EXPECT_EQ(choices, c.expected);
    }
}

TEST(ReportOptionsCSV, CancelAndCloseBoxLeaveTheChoicesUntouched)
{
    const std::vector<std::pair<const char *, std::function<int(QDialog &)>>> ways = {
        {"Cancel button",
         [](QDialog &d) {
             widget<QRadioButton>(d, "TableLayout")->click();
             widget<QPushButton>(d, "CancelButton")->click();
             return d.result();
         }},
        {"close box",
         [](QDialog &d) {
             d.close();
             return d.result();
         }},
        {"rejected", [](QDialog &) { return int(QDialog::Rejected); }},
    };
    for (const auto &[what, how] : ways) {
        SCOPED_TRACE(what);
        DialogHook hook(how);
        // A starting value that must come back unchanged when the dialog is not accepted.
        std::uint8_t choices = 0xC6;
        EXPECT_EQ(ReportOptions_GetCSVReportChoices(&choices), TSR_ERR_FAILED);
        EXPECT_EQ(choices, 0xC6);
        // The hook ran once, so the failure came from the dialog's answer.
        EXPECT_EQ(hook.runs, 1);
    }
}

TEST(ReportOptionsCSV, OkKeepsBitsItDoesNotOwn)
{
    DialogHook hook([](QDialog &d) {
        widget<QPushButton>(d, "OkButton")->click();
        return d.result();
    });
    // The high bits are outside the dialog's control; the table bit is replaced, since the
    // defaults choose list layout.
    std::uint8_t choices = 0xC0 | CSVREPORT_CHOICE_TABLE_LAYOUT;
    EXPECT_EQ(ReportOptions_GetCSVReportChoices(&choices), 0);
    EXPECT_EQ(choices, 0xC0 | CSVREPORT_CHOICE_OK | CSVREPORT_CHOICE_ONE_FILE_PER_RECORD |
                           CSVREPORT_CHOICE_LIST_LAYOUT);
    // A null pointer is refused without opening the dialog: the hook's count stays at 1.
    EXPECT_EQ(ReportOptions_GetCSVReportChoices(nullptr), TSR_ERR_INVALID_ARG);
    EXPECT_EQ(hook.runs, 1);
}
