#include "data/AppLog.h"
#include "data/AppSettings.h"
#include "data/SurveyInsertThread.h"
#include "data/TextStrings.h"
#include "data/TsrError.h"
#include "data/UiHooks.h"
#include "tests/support/TestMain.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QThread>
#include <QTimer>

#include <atomic>
#include <cstring>
#include <functional>
#include <thread>

namespace {

std::atomic<int> gRefreshes{0};

class SurveyInsert : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_EQ(APPSETTINGS_Init(), 0);
        gRefreshes = 0;
        DATAHOOKS_Install({{}, [](int) { ++gRefreshes; return 0; }, {}});
        SurveyInfo info{};
        SURVEY_SurveyCreate(&info);
        ASSERT_EQ(SURVEYINSERT_Init(), 0);
    }
    void TearDown() override
    {
        SURVEYINSERT_Destroy();
        SURVEYINSERT_SimulateFullQueue(false);
        SURVEY_SurveyDestroy();
        DATAHOOKS_Install({});
    }

    static bool waitReady()
    {
        QElapsedTimer t;
        t.start();
        while (t.elapsed() < 5000) {
            if (SURVEYINSERT_GetIsQueueEmpty() && SURVEYINSERT_GetIsReady()) return true;
            QThread::msleep(5);
        }
        return false;
    }
    static void write(const SurveyInsertItem &item) { ASSERT_EQ(SURVEYINSERT_WriteObject(&item), 0); }
    // Processes events (as the main loop does) until `done`, at most 5 s.
    static bool settle(const std::function<bool()> &done)
    {
        QElapsedTimer t;
        t.start();
        while (!done()) {
            if (t.elapsed() > 5000) return false;
            QCoreApplication::processEvents();
            QThread::msleep(5);
        }
        return true;
    }
    static SurveyGroup group(const char *name, std::uint32_t time)
    {
        SurveyGroup g{};
        std::strcpy(g.name, name);
        g.recordType = 1;
        g.createTime = time;
        return g;
    }
    static SurveyMPoint point(int axis1, double ref, double min)
    {
        SurveyMPoint p{};
        p.axis1Index = axis1;
        p.measurement.refThickness = ref;
        p.measurement.minThickness = min;
        return p;
    }
    static std::string log() { return testsupport::ReadFile(APPLOG_GetFilenameIncPath()); }
};

} // namespace

TEST_F(SurveyInsert, RecordTransferInsertsInOrderThenSortsAndRefreshes)
{
    ASSERT_EQ(SURVEYINSERT_WriteTransferMessage(SURVEYINSERT_MSG_RECORD_STARTED), 0);
    write(SURVEYINSERT_MakeItem(group("newer", 200)));
    write(SURVEYINSERT_MakeItem(point(0, 9.0, 4.0)));
    write(SURVEYINSERT_MakeItem(group("older", 100)));
    write(SURVEYINSERT_MakeItem(point(2, 7.5, 3.5)));  // the record's first point sets its limits
    write(SURVEYINSERT_MakeItem(point(1, 1.0, 1.0)));  // later points do not
    SurveyUserField f{};
    std::strcpy(f.name, "Op");
    write(SURVEYINSERT_MakeItem(f));
    ASSERT_EQ(SURVEYINSERT_WriteTransferMessage(SURVEYINSERT_MSG_RECORD_STOPPED), 0);
    ASSERT_TRUE(waitReady());

    const Survey &s = *SURVEY_Get();
    ASSERT_EQ(s.groups.size(), 2u);
    EXPECT_STREQ(s.groups[0].name, "older");  // records oldest first
    const SurveyGroup &older = s.groups[0];
    EXPECT_EQ(older.refThickness, 7.5);
    EXPECT_EQ(older.minThickness, 3.5);
    ASSERT_EQ(older.mpoints->size(), 2u);
    EXPECT_EQ((*older.mpoints)[0].axis1Index, 1);  // the last record's points are sorted
    EXPECT_EQ(older.userFields->size(), 1u);
    EXPECT_GE(gRefreshes.load(), 1);
    EXPECT_NE(log().find("Survey Insert Ended"), std::string::npos);
}

TEST_F(SurveyInsert, StopWithAnEmptyQueueEndsAtOnce)
{
    ASSERT_EQ(SURVEYINSERT_WriteTransferMessage(SURVEYINSERT_MSG_RECORD_STARTED), 0);
    ASSERT_EQ(SURVEYINSERT_WriteTransferMessage(SURVEYINSERT_MSG_RECORD_STOPPED), 0);
    ASSERT_TRUE(waitReady());
    EXPECT_NE(log().find("Record Survey Insert Ended"), std::string::npos);
    EXPECT_EQ(gRefreshes.load(), 1);
}

TEST_F(SurveyInsert, OrphansAndUnknownKindsAreDroppedAndTheThreadAlwaysReturnsToReady)
{
    // A point and a B-scan reading with nothing to go into, and an unknown kind.
    const std::uint32_t lost = SURVEYINSERT_GetLostCount();
    ASSERT_EQ(SURVEYINSERT_WriteTransferMessage(SURVEYINSERT_MSG_RECORD_STARTED), 0);
    write(SURVEYINSERT_MakeItem(point(0, 0, 0)));
    write(SURVEYINSERT_MakeItem(Measurement{}));
    SurveyInsertItem odd = SURVEYINSERT_MakeItem(SurveyUserField{});
    odd.eType = 6;
    write(odd);
    ASSERT_EQ(SURVEYINSERT_WriteTransferMessage(SURVEYINSERT_MSG_RECORD_STOPPED), 0);
    ASSERT_TRUE(waitReady());
    EXPECT_TRUE(SURVEY_Get()->groups.empty());
    EXPECT_EQ(SURVEYINSERT_GetLostCount(), lost + 2);  // the two objects, not the unknown kind

}

// Objects written with no transfer running are kept, and added by the main thread once it is at
// rest; the insert thread never touches the survey for them, and stays ready for the next
// transfer. A stop with nothing running neither sorts nor refreshes.
TEST_F(SurveyInsert, ObjectsWithNoTransferRunningAreAddedByTheMainThreadAtRest)
{
    const std::uint32_t lost = SURVEYINSERT_GetLostCount();
    // Written while the main thread is inside a nested event loop (a dialog, a wait that processes
    // events): nothing is added there; back at rest it is.
    std::size_t groupsInside = 99;
    QEventLoop outer;
    QTimer::singleShot(0, &outer, [&] {
        QEventLoop inner;
        QTimer::singleShot(0, &inner, [&] {
            SurveyInsertItem first = SURVEYINSERT_MakeItem(point(0, 6.0, 2.0));
            first.gaugeRecordNumber = 21;
            write(first);
            write(SURVEYINSERT_MakeItem(point(1, 0, 0)));
        });
        QTimer::singleShot(400, &inner, &QEventLoop::quit);
        inner.exec();
        groupsInside = SURVEY_Get()->groups.size();
        EXPECT_EQ(SURVEYINSERT_GetIsReady(), 1);
        EXPECT_EQ(SURVEYINSERT_GetIsTransferRunning(), 0);
        QTimer::singleShot(300, &outer, &QEventLoop::quit);
    });
    outer.exec();
    EXPECT_EQ(groupsInside, 0u) << "neither the insert thread nor a nested loop placed them";
    ASSERT_TRUE(settle([] { return !SURVEY_Get()->groups.empty(); }));

    // No record in the survey: the gauge's record number names the one made for them.
    const Survey &s = *SURVEY_Get();
    ASSERT_EQ(s.groups.size(), 1u);
    EXPECT_STREQ(s.groups[0].name, "Record-21");
    EXPECT_EQ(s.groups[0].logSource, LOG_SOURCE_GAUGE);
    ASSERT_EQ(s.groups[0].mpoints->size(), 2u);
    EXPECT_EQ(s.groups[0].refThickness, 6.0) << "the first point sets the limits, as in a transfer";
    EXPECT_EQ(s.notSaved, 1);
    EXPECT_GE(gRefreshes.load(), 1);
    EXPECT_NE(log().find("Survey Insert: 2 objects the gauge sent with no transfer running were added"),
              std::string::npos);

    // More of them go into the last record, and a transfer still runs as before.
    write(SURVEYINSERT_MakeItem(point(2, 0, 0)));
    ASSERT_TRUE(settle([] { return SURVEY_Get()->groups[0].mpoints->size() == 3; }));
    ASSERT_EQ(SURVEYINSERT_WriteTransferMessage(SURVEYINSERT_MSG_RECORD_STARTED), 0);
    write(SURVEYINSERT_MakeItem(group("inside", 2)));
    write(SURVEYINSERT_MakeItem(point(0, 0, 0)));
    ASSERT_EQ(SURVEYINSERT_WriteTransferMessage(SURVEYINSERT_MSG_RECORD_STOPPED), 0);
    ASSERT_TRUE(waitReady());
    ASSERT_EQ(s.groups.size(), 2u);
    EXPECT_EQ(SURVEYINSERT_GetLostCount(), lost) << "nothing lost";

    const int refreshes = gRefreshes.load();
    const std::uint64_t revision = SURVEY_GetRevision();
    ASSERT_EQ(SURVEYINSERT_WriteTransferMessage(SURVEYINSERT_MSG_BSCAN_STOPPED), 0);
    ASSERT_TRUE(waitReady());
    EXPECT_EQ(gRefreshes.load(), refreshes);
    EXPECT_EQ(SURVEY_GetRevision(), revision) << "not even sorted";
}

// A gauge's record and its points, written as the gauge sends them: the record with a key, its
// points with the same key, in two parts with the survey at rest (and sorted) in between.
// Whether the record came in a transfer that ended before the rest came (a watchdog giving up)
// or unasked, and whether the user's own record is newer or older, every point follows its own
// record and the user's record keeps only its own.
TEST_F(SurveyInsert, PointsFollowTheirRecordWhereverTheSortPutsIt)
{
    struct Case {
        const char *name;
        bool inTransfer;
        std::uint32_t userTime;  // the gauge's record is dated 1000
    };
    for (const Case c : {Case{"unasked, user's newer", false, 2000}, Case{"unasked, user's older", false, 500},
                         Case{"transfer ended, user's newer", true, 2000},
                         Case{"transfer ended, user's older", true, 500}}) {
        SCOPED_TRACE(c.name);
        SURVEY_SurveyDestroy();
        SurveyInfo info{};
        SURVEY_SurveyCreate(&info);
        SurveyGroup mine = group("mine", c.userTime);
        ASSERT_EQ(SURVEY_GroupInsert(&mine), 0);
        SurveyMPoint logged = point(0, 0, 0);
        ASSERT_EQ(SURVEY_GroupMPointInsert(&logged), 0);

        const std::uint64_t key = SURVEYINSERT_NewOwnerKey();
        auto keyed = [key](SurveyInsertItem item) {
            item.ownerKey = key;
            return item;
        };
        if (c.inTransfer) ASSERT_EQ(SURVEYINSERT_WriteTransferMessage(SURVEYINSERT_MSG_RECORD_STARTED), 0);
        write(keyed(SURVEYINSERT_MakeItem(group("REC1", 1000))));
        for (int i = 0; i < 3; ++i) write(keyed(SURVEYINSERT_MakeItem(point(i, 0, 0))));
        if (c.inTransfer) {
            ASSERT_EQ(SURVEYINSERT_WriteTransferMessage(SURVEYINSERT_MSG_RECORD_STOPPED), 0);
            ASSERT_TRUE(waitReady());
        }
        const Survey &s = *SURVEY_Get();
        ASSERT_TRUE(settle([&] {
            return SURVEY_GetTotalMPointsInSurvey(&s) == 4;
        }));
        // Sorted by date: the newer of the two records is last.
        ASSERT_STREQ(s.groups.back().name, c.userTime > 1000 ? "mine" : "REC1");

        SurveyUserField field{};
        std::strcpy(field.name, "Tank");
        write(keyed(SURVEYINSERT_MakeItem(field)));
        for (int i = 3; i < 6; ++i) write(keyed(SURVEYINSERT_MakeItem(point(i, 0, 0))));
        ASSERT_TRUE(settle([&] { return SURVEY_GetTotalMPointsInSurvey(&s) == 7; }));
        ASSERT_EQ(s.groups.size(), 2u);
        for (const SurveyGroup &g : s.groups) {
            SCOPED_TRACE(g.name);
            const bool gauge = std::strcmp(g.name, "REC1") == 0;
            EXPECT_EQ(g.mpoints->size(), gauge ? 6u : 1u);
            EXPECT_EQ(g.userFields ? g.userFields->size() : 0u, gauge ? 1u : 0u);
        }
    }
}

// Points whose record has left the survey (deleted by the user, or another survey opened while
// the gauge goes on) make it again rather than go into a record that is not theirs; untagged
// points still go into the last record.
TEST_F(SurveyInsert, PointsOfARecordThatLeftTheSurveyMakeItAgain)
{
    const std::uint64_t key = SURVEYINSERT_NewOwnerKey();
    SurveyInsertItem header = SURVEYINSERT_MakeItem(group("REC1", 1000));
    header.ownerKey = key;
    write(header);
    SurveyInsertItem first = SURVEYINSERT_MakeItem(point(0, 0, 0));
    first.ownerKey = key;
    write(first);
    ASSERT_TRUE(settle([] { return SURVEY_GetTotalMPointsInSurvey(SURVEY_Get()) == 1; }));

    // Another survey, holding a record of its own.
    SURVEY_SurveyDestroy();
    SurveyInfo info{};
    SURVEY_SurveyCreate(&info);
    SurveyGroup other = group("LIN-001", 5000);
    ASSERT_EQ(SURVEY_GroupInsert(&other), 0);
    write(SURVEYINSERT_MakeItem(point(9, 0, 0)));  // no record named: the last one
    for (int i = 1; i < 3; ++i) {
        SurveyInsertItem p = SURVEYINSERT_MakeItem(point(i, 0, 0));
        p.ownerKey = key;
        write(p);
    }
    const Survey &s = *SURVEY_Get();
    ASSERT_TRUE(settle([&] { return SURVEY_GetTotalMPointsInSurvey(&s) == 3; }));
    ASSERT_EQ(s.groups.size(), 2u);
    EXPECT_STREQ(s.groups[0].name, "REC1");  // sorted by date: the gauge's record is older
    EXPECT_EQ(s.groups[0].mpoints->size(), 2u);
    EXPECT_STREQ(s.groups[1].name, "LIN-001");
    EXPECT_EQ(s.groups[1].mpoints->size(), 1u);
    EXPECT_NE(log().find("record REC1 is no longer in the survey"), std::string::npos);
}

// Objects still waiting for the main thread when a transfer starts go in first, ahead of the
// transfer's own, placed by the insert thread that now has the survey.
TEST_F(SurveyInsert, ObjectsWaitingGoInFirstWhenATransferStarts)
{
    write(SURVEYINSERT_MakeItem(group("unasked", 5)));
    write(SURVEYINSERT_MakeItem(point(0, 0, 0)));
    ASSERT_EQ(SURVEYINSERT_WriteTransferMessage(SURVEYINSERT_MSG_RECORD_STARTED), 0);
    write(SURVEYINSERT_MakeItem(group("asked", 1)));
    write(SURVEYINSERT_MakeItem(point(0, 0, 0)));
    write(SURVEYINSERT_MakeItem(point(1, 0, 0)));
    ASSERT_EQ(SURVEYINSERT_WriteTransferMessage(SURVEYINSERT_MSG_RECORD_STOPPED), 0);
    ASSERT_TRUE(waitReady());  // no events processed: the main thread placed nothing
    const Survey &s = *SURVEY_Get();
    ASSERT_EQ(s.groups.size(), 2u);
    EXPECT_STREQ(s.groups[0].name, "asked");  // oldest first
    EXPECT_EQ(s.groups[0].mpoints->size(), 2u);
    EXPECT_STREQ(s.groups[1].name, "unasked");
    EXPECT_EQ(s.groups[1].mpoints->size(), 1u);
    // Nothing is left for the main thread to add twice.
    QCoreApplication::processEvents();
    QThread::msleep(150);
    QCoreApplication::processEvents();
    EXPECT_EQ(s.groups.size(), 2u);
    EXPECT_EQ(s.groups[1].mpoints->size(), 1u);
}

// A gauge streams readings nobody asked for while the main thread reads the record they go into,
// between passes of its event loop: nothing is read and changed at once (AddressSanitizer and
// ThreadSanitizer watch), and every reading lands.
TEST_F(SurveyInsert, ReadingsStreamedUnaskedLandWhileTheRecordIsRead)
{
    SurveyGroup g = group("read", 1);
    ASSERT_EQ(SURVEY_GroupInsert(&g), 0);
    for (int i = 0; i < 5; ++i) {
        SurveyMPoint p = point(i, 0, 0);
        ASSERT_EQ(SURVEY_GroupMPointInsert(&p), 0);
    }
    constexpr int kStreamed = 400;
    std::atomic<bool> done{false};
    std::thread gauge([&] {
        for (int i = 0; i < kStreamed; ++i) {
            SurveyInsertItem item = SURVEYINSERT_MakeItem(point(100 + i, 0, 0));
            while (SURVEYINSERT_WriteObject(&item) != 0) QThread::usleep(100);
            if (i % 16 == 0) QThread::usleep(500);
        }
        done = true;
    });
    double sum = 0;
    QElapsedTimer t;
    t.start();
    while ((!done || SURVEY_Get()->groups[0].mpoints->size() < 5 + kStreamed) && t.elapsed() < 20000) {
        const int n = static_cast<int>(SURVEY_Get()->groups[0].mpoints->size());
        for (int i = 1; i <= n; ++i) {
            SurveyMPoint p{};
            ASSERT_EQ(SURVEY_GetGroupMPointByIndex(&p, 1, i), 0);
            sum += p.axis1Index;
        }
        QCoreApplication::processEvents();
    }
    gauge.join();
    EXPECT_GT(sum, 0);
    EXPECT_EQ(SURVEY_Get()->groups[0].mpoints->size(), 5u + kStreamed);
    EXPECT_EQ(SURVEYINSERT_GetIsReady(), 1);
}

TEST_F(SurveyInsert, PointsOfARefusedRecordNeverLandInTheRecordBefore)
{
    const std::uint32_t lost = SURVEYINSERT_GetLostCount();
    ASSERT_EQ(SURVEYINSERT_WriteTransferMessage(SURVEYINSERT_MSG_RECORD_STARTED), 0);
    write(SURVEYINSERT_MakeItem(group("first", 1)));
    write(SURVEYINSERT_MakeItem(point(0, 0, 0)));
    SURVEYINSERT_SimulateFullQueue(true);
    SurveyInsertItem second = SURVEYINSERT_MakeItem(group("second", 2));
    EXPECT_EQ(SURVEYINSERT_WriteObject(&second), TSR_ERR_QUEUE_FULL);
    SURVEYINSERT_SimulateFullQueue(false);
    SurveyInsertItem orphan = SURVEYINSERT_MakeItem(point(1, 0, 0));
    EXPECT_EQ(SURVEYINSERT_WriteObject(&orphan), TSR_ERR_QUEUE_FULL);  // refused, not misplaced
    SurveyInsertItem third = SURVEYINSERT_MakeItem(group("third", 3));
    EXPECT_EQ(SURVEYINSERT_WriteObject(&third), 0);
    write(SURVEYINSERT_MakeItem(point(2, 0, 0)));
    ASSERT_EQ(SURVEYINSERT_WriteTransferMessage(SURVEYINSERT_MSG_RECORD_STOPPED), 0);
    ASSERT_TRUE(waitReady());
    const Survey &s = *SURVEY_Get();
    ASSERT_EQ(s.groups.size(), 2u);
    EXPECT_EQ(s.groups[0].mpoints->size(), 1u);
    EXPECT_EQ(s.groups[1].mpoints->size(), 1u);
    EXPECT_EQ(SURVEYINSERT_GetLostCount(), lost + 2);  // the refused record and its point
}

TEST_F(SurveyInsert, BScansAndTheirReadings)
{
    ASSERT_EQ(SURVEYINSERT_WriteTransferMessage(SURVEYINSERT_MSG_BSCAN_STARTED), 0);
    SurveyBScan b{};
    std::strcpy(b.name, "scan");
    write(SURVEYINSERT_MakeItem(b));
    for (int i = 0; i < 3; ++i) write(SURVEYINSERT_MakeItem(Measurement{}));
    ASSERT_EQ(SURVEYINSERT_WriteTransferMessage(SURVEYINSERT_MSG_BSCAN_STOPPED), 0);
    ASSERT_TRUE(waitReady());
    ASSERT_EQ(SURVEY_Get()->bscans.size(), 1u);
    EXPECT_EQ(SURVEY_Get()->bscans[0].points->size(), 3u);
}

// The rest of a gauge's B-scan, after its transfer ended, goes into it even when the user has
// imported a B-scan file meanwhile (which is then the last one).
TEST_F(SurveyInsert, BScanReadingsFollowTheirBScan)
{
    const std::uint64_t key = SURVEYINSERT_NewOwnerKey();
    ASSERT_EQ(SURVEYINSERT_WriteTransferMessage(SURVEYINSERT_MSG_BSCAN_STARTED), 0);
    SurveyBScan gauge{};
    std::strcpy(gauge.name, "gauge");
    SurveyInsertItem header = SURVEYINSERT_MakeItem(gauge);
    header.ownerKey = key;
    write(header);
    SurveyInsertItem reading = SURVEYINSERT_MakeItem(Measurement{});
    reading.ownerKey = key;
    write(reading);
    ASSERT_EQ(SURVEYINSERT_WriteTransferMessage(SURVEYINSERT_MSG_BSCAN_STOPPED), 0);
    ASSERT_TRUE(waitReady());

    SurveyBScan imported{};
    std::strcpy(imported.name, "imported");
    ASSERT_EQ(SURVEY_BScanInsert(&imported), 0);
    write(reading);
    write(reading);
    const Survey &s = *SURVEY_Get();
    ASSERT_TRUE(settle([&] { return s.bscans[0].points->size() == 3; }));
    EXPECT_TRUE(s.bscans[1].points->empty());
}

TEST_F(SurveyInsert, AStoppedThreadRefusesEverythingAndIsNeverReady)
{
    SURVEYINSERT_Destroy();
    const SurveyInsertItem item = SURVEYINSERT_MakeItem(group("x", 1));
    EXPECT_EQ(SURVEYINSERT_WriteObject(&item), TSR_ERR_QUEUE_FULL);
    EXPECT_EQ(SURVEYINSERT_WriteTransferMessage(SURVEYINSERT_MSG_RECORD_STARTED), TSR_ERR_QUEUE_FULL);
    EXPECT_EQ(SURVEYINSERT_GetIsReady(), 0);
    EXPECT_EQ(SURVEYINSERT_GetIsTransferRunning(), 0) << "nothing but the main thread changes the survey";
    EXPECT_FALSE(SURVEYINSERT_WaitUntilReady(0.05));
    EXPECT_STREQ(SURVEYINSERT_TransferMessageName(2), "STOPPED");
    EXPECT_STREQ(SURVEYINSERT_TransferMessageName(9), "???");
}
