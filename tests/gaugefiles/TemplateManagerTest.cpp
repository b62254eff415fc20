// The template manager over a template folder (scan, ticks, edit, delete) and the transfer
// panel's handling of command acknowledgements, fed straight into the record-transfer queue.

#include "gaugefiles/TemplateManager.h"

#include "data/AppSettings.h"
#include "data/TemplateFile.h"
#include "data/TsrError.h"
#include "gaugefiles/Templates.h"
#include "link/TransferQueues.h"
#include "panels/TemplatesUI.h"
#include "tests/support/DialogHook.h"
#include "tests/support/ScriptedPopups.h"
#include "tests/support/TestMain.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QKeyEvent>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTreeWidget>

#include <cstring>
#include <functional>
#include <string>

using testsupport::PopupAnswer;

namespace {

// Pumps the Qt event loop in slices of up to 10 ms until `done` returns true, and returns false
// once `ms` (5000 by default) have passed. A wait that never ends then fails its EXPECT instead of
// hanging the test. The condition is checked before the first pump, so an already-true condition
// returns at once.
bool processUntil(const std::function<bool()> &done, int ms = 5000)
{
    QElapsedTimer t;
    t.start();
    while (!done()) {
        if (t.elapsed() > ms) return false;
        QApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    return true;
}

// Builds a linear template through the create panel's builder, with `points` as the linear count
// and `fields` user fields named F0, F1 and so on. It saves the template to the folder path
// derived from `name` and returns that path. The "About <name>" description is what the list later
// shows in column 3. `name` must fit acName, since it is copied with strcpy.
std::string saveTemplate(const char *name, int points, int fields = 0)
{
    TemplateCreateSettings s;
    std::strcpy(s.acName, name);
    std::snprintf(s.acDescription, sizeof s.acDescription, "About %s", name);
    s.lLinearCount = points;
    TemplateData t;
    TemplateCreatePanel_BuildTemplate(&t, &s);
    for (int i = 0; i < fields; ++i) {
        TemplateUserField f;
        std::snprintf(f.acName, sizeof f.acName, "F%d", i);
        t.hUserFields.push_back(f);
    }
    const std::string path = TEMPLATEFILE_GetFullFilenamePathAndExtension(name);
    EXPECT_EQ(TEMPLATEFILE_SaveToFile(&t, path.c_str()), 0);
    return path;
}

// Each test starts from a template folder holding exactly alpha (3 points), beta (120 points, 3
// fields), gamma (50 points) and one file that is not a template. Gauge options are cleared and
// popups are scripted.
class TemplateManager : public ::testing::Test {
protected:
    void SetUp() override
    {
        popups = testsupport::InstallScriptedPopups();
        // Settings must initialise before the template folder path can be read from them.
        ASSERT_EQ(APPSETTINGS_Init(), TSR_ERR_NONE);
        APPSETTINGS_CheckAppDataFolder();
        char folder[APPSETTINGS_PATH_LEN] = {};
        APPSETTINGS_GetTemplateFolderPath(folder);
        QDir dir(QString::fromLocal8Bit(folder));
        // Emptying the folder keeps files left by earlier runs out of counts such as "3
        // Templates".
        for (const QString &f : dir.entryList(QDir::Files)) dir.remove(f);
        paths[0] = saveTemplate("alpha", 3);
        paths[1] = saveTemplate("beta", 120, 3);
        paths[2] = saveTemplate("gamma", 50);
        // Not a template: left out of the list without a word.
        testsupport::WriteFile(std::string(folder) + "/junk.dat", "not a template");
        *APPSETTINGS_GetGaugeOptions() = 0;
    }
    // Gauge options are global settings and one test sets GAUGEOPTION_TEMPLATES, so they are
    // cleared again here.
    void TearDown() override { *APPSETTINGS_GetGaugeOptions() = 0; }

    // The manager is driven by `drive`; dialogs opened from it go to `nested`.
    void runManager(int mode, const std::function<void(TemplateManagerUI &)> &drive,
                    std::function<int(QDialog &)> nested = {})
    {
        // Every dialog shown while the hook is installed comes here. The manager goes to `drive`,
        // and the value returned stands as that dialog's result.
        testsupport::DialogHook hook([&](QDialog &dlg) {
            if (auto *m = dynamic_cast<TemplateManagerUI *>(&dlg)) {
                drive(*m);
                // This makes sure the manager always ends. Unless `drive` left it accepted, Close
                // is clicked so TemplateManager_DisplayPanel can return.
                if (m->result() != QDialog::Accepted) m->button(TemplateManagerUI::CTRL_CLOSE)->click();
                return m->result();
            }
            // Any other dialog goes to `nested`. Without a `nested` handler, another dialog is a
            // test failure.
            if (nested) return nested(dlg);
            ADD_FAILURE() << "unexpected dialog " << dlg.objectName().toStdString();
            return 0;
        });
        EXPECT_EQ(TemplateManager_DisplayPanel(mode), 1);
    }
    static void tickRow(TemplateManagerUI &m, int row)
    {
        emit m.tree->itemClicked(m.tree->topLevelItem(row), 1);
    }

    std::shared_ptr<testsupport::ScriptedPopups> popups;
    std::string paths[3];
};

TEST_F(TemplateManager, ListsTheReadableTemplatesAndHidesSendWithoutTheGaugeOption)
{
    runManager(1, [](TemplateManagerUI &m) {
        EXPECT_EQ(m.count->text(), QStringLiteral("3 Templates"));
        ASSERT_EQ(m.tree->topLevelItemCount(), 3);
        const QTreeWidgetItem *beta = m.tree->topLevelItem(1);
        // Column 0 holds a 1-based row number, so beta at row 1 shows "2".
        EXPECT_EQ(beta->text(0), QStringLiteral("2"));
        EXPECT_EQ(beta->text(2), QStringLiteral("beta"));
        EXPECT_EQ(beta->text(3), QStringLiteral("About beta"));
        EXPECT_EQ(beta->text(5), QStringLiteral("Linear"));
        EXPECT_EQ(beta->text(6), QStringLiteral("120"));
        EXPECT_TRUE(m.button(TemplateManagerUI::CTRL_SEND)->isHidden());  // mode 1 asked, no bit 13
        EXPECT_TRUE(m.button(TemplateManagerUI::CTRL_EDIT)->isEnabled());
    });

    *APPSETTINGS_GetGaugeOptions() = GAUGEOPTION_TEMPLATES;
    runManager(1, [](TemplateManagerUI &m) {
        EXPECT_FALSE(m.button(TemplateManagerUI::CTRL_SEND)->isHidden());
        // Once the gauge option is set, mode 1 turns the panel into a send list where Edit and
        // Delete cannot be used.
        EXPECT_FALSE(m.button(TemplateManagerUI::CTRL_EDIT)->isEnabled());
        EXPECT_FALSE(m.button(TemplateManagerUI::CTRL_DELETE_SELECTED)->isEnabled());
    });
    EXPECT_TRUE(popups->seen.empty());
}

TEST_F(TemplateManager, DeletesTickedOrActiveTemplatesAfterConfirmation)
{
    // Answers are used in order: the first ticked delete is cancelled, the second is confirmed,
    // and the context-menu delete is confirmed.
    popups->answers.push_back(PopupAnswer{2});  // Cancel
    popups->answers.push_back(PopupAnswer{1});  // Delete
    popups->answers.push_back(PopupAnswer{1});  // Delete
    runManager(0, [this](TemplateManagerUI &m) {
        m.button(TemplateManagerUI::CTRL_DELETE_SELECTED)->click();  // nothing ticked: nothing at all
        EXPECT_TRUE(popups->seen.empty());
        tickRow(m, 0);
        tickRow(m, 2);
        // Row 2 is clicked three times; an odd number of toggles leaves it ticked.
        tickRow(m, 2);
        tickRow(m, 2);
        EXPECT_TRUE(m.tick(0));
        EXPECT_TRUE(m.tick(2));
        m.button(TemplateManagerUI::CTRL_DELETE_SELECTED)->click();  // cancelled
        EXPECT_EQ(m.tree->topLevelItemCount(), 3);
        m.button(TemplateManagerUI::CTRL_DELETE_SELECTED)->click();
        // Alpha and gamma are gone, leaving beta alone at row 0.
        EXPECT_EQ(m.tree->topLevelItemCount(), 1);
        // After a delete the list is rebuilt, so the remaining row starts unticked.
        EXPECT_FALSE(m.tick(0));
        // the context entry acts on the active item
        emit m.tree->itemClicked(m.tree->topLevelItem(0), 2);
        // The second context action deletes the active item, beta, after its own confirmation.
        m.tree->actions().at(1)->trigger();
        EXPECT_EQ(m.count->text(), QStringLiteral("0 Templates"));
    });
    // The first two popups come from the ticked delete, once cancelled and once confirmed; the
    // third names the single template.
    ASSERT_EQ(popups->seen.size(), 3u);
    EXPECT_EQ(popups->seen[0].text, "Confirm Delete of 2 Template Files");
    EXPECT_EQ(popups->seen[2].text, "Confirm Delete Template 'beta'");
    EXPECT_FALSE(QFile::exists(QString::fromStdString(paths[0])));
    EXPECT_FALSE(QFile::exists(QString::fromStdString(paths[1])));
    EXPECT_FALSE(QFile::exists(QString::fromStdString(paths[2])));
}

TEST_F(TemplateManager, EditSavesOnOkOnlyAndReportsAnUnreadableFile)
{
    // Counts the editor dialogs that open; the unreadable file at the end must not raise it.
    int edits = 0;
    runManager(
        0,
        [&](TemplateManagerUI &m) {
            m.button(TemplateManagerUI::CTRL_EDIT)->click();  // no active item: nothing
            EXPECT_EQ(edits, 0);
            // Row 1 is ticked but row 0 is made active: Edit acts on the active row, alpha.
            tickRow(m, 1);
            emit m.tree->itemClicked(m.tree->topLevelItem(0), 2);
            m.button(TemplateManagerUI::CTRL_EDIT)->click();  // cancelled: not written
            // Each editor adds one point, and only this OK save is written, so alpha's 3 points
            // become 4.
            m.button(TemplateManagerUI::CTRL_EDIT)->click();  // OK: written, list scanned again
            EXPECT_EQ(m.tree->topLevelItem(0)->text(6), QStringLiteral("4"));
            // Rescanning after the save clears ticks.
            EXPECT_FALSE(m.tick(1));
            // the file goes bad behind the list's back
            testsupport::WriteFile(paths[0], "x");
            m.tree->setCurrentItem(m.tree->topLevelItem(0));
            m.button(TemplateManagerUI::CTRL_EDIT)->click();
        },
        [&](QDialog &dlg) {
            auto *ed = dynamic_cast<TemplateEditUI *>(&dlg);
            EXPECT_NE(ed, nullptr);
            if (!ed) return 0;
            ++edits;
            ed->listButton(TemplateEditUI::PAGE_POINTS, TemplateEditUI::LIST_NEW)->click();
            (edits == 1 ? ed->cancel : ed->ok)->click();
            return ed->result();
        });
    EXPECT_EQ(edits, 2);
    ASSERT_EQ(popups->seen.size(), 1u);
    EXPECT_EQ(popups->seen[0].title, "Edit Template");
    EXPECT_EQ(popups->seen[0].text, "Failed to load template file!");
}

TEST(TemplateTransferBlocks, CountsTheBlockMessagesOfATemplate)
{
    struct Case { int fields, points, blocks; };
    // The expected counts fit one block per five user fields plus one per fifty points, with at
    // least one of each. For example, 20 fields and 5000 points give 4 + 100 = 104, 0 fields and 0
    // points give 1 + 1 = 2, and 6 fields and 1 point give 2 + 1 = 3.
    for (const Case &c : {Case{3, 120, 4}, Case{0, 50, 2}, Case{20, 5000, 104}, Case{0, 0, 2}, Case{5, 51, 3}, Case{6, 1, 3}})
        EXPECT_EQ(TemplateTransfer_BlockCount(c.fields, c.points), c.blocks) << c.fields << " " << c.points;
}

// The transfer panel without a gauge: the test plays the connection's acknowledgements.
class TemplateTransferEvents : public TemplateManager {
protected:
    // Beta comes first and alpha second, both selected. The blocks bar therefore starts at beta's
    // 4 and then switches to alpha's 2.
    std::vector<TemplateListEntry> entries()
    {
        std::vector<TemplateListEntry> out;
        for (const std::string &p : {paths[1], paths[0]}) {
            TemplateListEntry e;
            std::snprintf(e.acFullPath, sizeof e.acFullPath, "%s", p.c_str());
            e.lSelected = 1;
            out.push_back(e);
        }
        return out;
    }
    // Writes an event to the record-transfer queue the same way the connection would, so the panel
    // runs with no gauge attached.
    static void post(std::int32_t type, std::uint16_t id = 0)
    {
        RecXferEvent ev;
        ev.eType = type;
        ev.usMessageId = id;
        RecXferEventTSQ_WriteMessage(&ev);
    }
};

TEST_F(TemplateTransferEvents, AcknowledgementsFeedTheBarsAndTheQueueDrainSendsTheNext)
{
    bool finished = false;
    testsupport::DialogHook hook([&](QDialog &dlg) {
        auto *p = dynamic_cast<TemplateTransferUI *>(&dlg);
        EXPECT_NE(p, nullptr);
        if (!p) return 0;
        EXPECT_EQ(p->templates->maximum(), 2);
        EXPECT_EQ(p->blocks->maximum(), 4);  // beta: 3 fields, 120 points
        post(RECXFER_COMMAND_ACKED, 0x8207);
        post(RECXFER_COMMAND_ACKED, 0x8210);
        post(RECXFER_COMMAND_ACKED, 0x8211);
        post(RECXFER_COMMAND_ACKED, 0x1234);
        // After these four acknowledgements the blocks bar settles at 2, and the templates bar
        // already counts beta.
        EXPECT_TRUE(processUntil([&] { return p->blocks->value() == 2; }));
        EXPECT_EQ(p->templates->value(), 1);
        // Only a queue-empty event starts the next template: the blocks bar is reset to alpha's
        // maximum of 2 and its value to 0.
        post(RECXFER_COMMAND_QUEUE_EMPTY);
        EXPECT_TRUE(processUntil([&] { return p->blocks->maximum() == 2 && p->blocks->value() == 0; }));  // alpha
        post(RECXFER_COMMAND_ACKED, 0x8207);
        post(RECXFER_COMMAND_QUEUE_EMPTY);
        // After alpha's acknowledgement and a second drain, the panel accepts itself, and
        // DisplayPanel returns 0.
        EXPECT_TRUE(processUntil([&] { return p->result() == QDialog::Accepted; }));
        EXPECT_EQ(p->templates->value(), 2);
        finished = true;
        return p->result();
    });
    EXPECT_EQ(TemplateTransfer_DisplayPanel(entries()), 0);
    EXPECT_TRUE(finished);
    EXPECT_TRUE(popups->seen.empty());
}

TEST_F(TemplateTransferEvents, AFailedCommandEndsTheTransferOnce)
{
    testsupport::DialogHook hook([&](QDialog &dlg) {
        post(RECXFER_COMMAND_FAILED, 0x8207);
        post(RECXFER_COMMAND_FAILED, 0x8207);
        post(RECXFER_COMMAND_QUEUE_EMPTY);
        EXPECT_TRUE(processUntil([&] { return dlg.result() == QDialog::Accepted; }));
        // One more pass of the event loop after the accept lets any late event run, so a second
        // message would be counted.
        QApplication::processEvents();
        return dlg.result();
    });
    TemplateTransfer_DisplayPanel(entries());
    ASSERT_EQ(popups->seen.size(), 1u);
    EXPECT_EQ(popups->seen[0].title, "Template Transfer");
    EXPECT_EQ(popups->seen[0].text, "The Templates failed to transfer the the gauge.\rThe transfer has been aborted.");
}

// The failure message runs an event loop of its own; the queue-empty event that the connection
// posts after a refusal arrives while it is up and must not send the next template.
TEST_F(TemplateTransferEvents, NothingMoreIsSentWhileTheFailureMessageIsUp)
{
    // The queue-empty event is posted while the failure message is up. Events are then pumped for
    // 200 ms, so the panel has every chance to start alpha if it were going to.
    popups->whileMessageShown = [](const testsupport::PopupRecord &) {
        post(RECXFER_COMMAND_QUEUE_EMPTY);
        QElapsedTimer t;
        t.start();
        while (t.elapsed() < 200) QApplication::processEvents(QEventLoop::AllEvents, 10);
    };
    int blocksMaximum = -1;
    testsupport::DialogHook hook([&](QDialog &dlg) {
        auto *p = dynamic_cast<TemplateTransferUI *>(&dlg);
        if (!p) return 0;
        post(RECXFER_COMMAND_ACKED, 0x8207);
        post(RECXFER_COMMAND_FAILED, 0x8210);
        EXPECT_TRUE(processUntil([&] { return p->result() == QDialog::Accepted; }));
        QApplication::processEvents();
        blocksMaximum = p->blocks->maximum();
        return p->result();
    });
    TemplateTransfer_DisplayPanel(entries());
    EXPECT_EQ(blocksMaximum, 4);  // still beta's: alpha was never started
    ASSERT_EQ(popups->seen.size(), 1u);
    EXPECT_EQ(popups->seen[0].title, "Template Transfer");
}

// Close, the close box and Escape end the transfer alike: the panel closes and a queue drain that
// comes after does not start the next template.
TEST_F(TemplateTransferEvents, CloseCloseBoxAndEscapeEndItAlike)
{
    // Each way of closing runs through the same transfer, with a fresh hook.
    enum Way { CLOSE_BUTTON, CLOSE_BOX, ESCAPE };
    for (const Way way : {CLOSE_BUTTON, CLOSE_BOX, ESCAPE}) {
        SCOPED_TRACE(way);
        bool closed = false;
        int blocksMaxAfter = 0;
        testsupport::DialogHook hook([&](QDialog &dlg) {
            auto *p = dynamic_cast<TemplateTransferUI *>(&dlg);
            if (!p) return 0;
            post(RECXFER_COMMAND_ACKED, 0x8207);
            // The wait lasts until the first acknowledgement has moved the templates bar to 1, so
            // the transfer is under way before it is closed.
            EXPECT_TRUE(processUntil([&] { return p->templates->value() == 1; }));
            if (way == CLOSE_BUTTON) {
                p->close->click();
            } else if (way == CLOSE_BOX) {
                p->QWidget::close();
            } else {
                QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
                QApplication::sendEvent(p, &escape);
            }
            // Each of the three ways must leave the panel accepted at once.
            closed = p->result() == QDialog::Accepted;
            post(RECXFER_COMMAND_QUEUE_EMPTY);
            // Pumps events for 50 ms with no exit condition, which gives the late queue drain time
            // to start alpha if the panel still reacted.
            processUntil([] { return false; }, 50);
            blocksMaxAfter = p->blocks->maximum();
            return p->result();
        });
        EXPECT_EQ(TemplateTransfer_DisplayPanel(entries()), 0);
        EXPECT_TRUE(closed);
        EXPECT_EQ(blocksMaxAfter, 4) << "the next template was started after the panel closed";
    }
}

TEST_F(TemplateTransferEvents, AnUnreadableFileSendsNothingAndWaitsForTheUser)
{
    // Beta is the first entry and is now unreadable. The panel opens with result 0, sends nothing
    // and shows no message, and waits until the user clicks Close.
    testsupport::WriteFile(paths[1], "broken");
    testsupport::DialogHook hook([&](QDialog &dlg) {
        auto *p = dynamic_cast<TemplateTransferUI *>(&dlg);
        if (!p) return 0;
        EXPECT_EQ(p->result(), 0);
        p->close->click();
        return p->result();
    });
    EXPECT_EQ(TemplateTransfer_DisplayPanel(entries()), 0);
    // The hook runs once: only the transfer panel opens.
    EXPECT_EQ(hook.runs, 1);
}

} // namespace
