#include "data/AppLog.h"
#include "data/AppSettings.h"
#include "data/SurveyInsertThread.h"
#include "data/TsrError.h"
#include "data/UiHooks.h"
#include "tests/support/TestMain.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>

#include <atomic>
#include <cstring>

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

// The survey changes only between a transfer's start and its stop, for the objects written in
// between: what comes before, after, or with no transfer at all is dropped with a log line, and
// a stop with nothing running neither sorts nor refreshes.
TEST_F(SurveyInsert, OnlyObjectsInsideATransferReachTheSurvey)
{
    const std::uint32_t lost = SURVEYINSERT_GetLostCount();
    write(SURVEYINSERT_MakeItem(group("before", 1)));
    ASSERT_EQ(SURVEYINSERT_WriteTransferMessage(SURVEYINSERT_MSG_RECORD_STARTED), 0);
    EXPECT_EQ(SURVEYINSERT_GetIsTransferRunning(), 1) << "announced, even before the thread took the message";
    write(SURVEYINSERT_MakeItem(group("inside", 2)));
    write(SURVEYINSERT_MakeItem(point(0, 0, 0)));
    ASSERT_EQ(SURVEYINSERT_WriteTransferMessage(SURVEYINSERT_MSG_RECORD_STOPPED), 0);
    write(SURVEYINSERT_MakeItem(point(1, 0, 0)));
    write(SURVEYINSERT_MakeItem(group("after", 3)));
    ASSERT_TRUE(waitReady());
    EXPECT_EQ(SURVEYINSERT_GetIsTransferRunning(), 0);

    const Survey &s = *SURVEY_Get();
    ASSERT_EQ(s.groups.size(), 1u);
    EXPECT_STREQ(s.groups[0].name, "inside");
    EXPECT_EQ(s.groups[0].mpoints->size(), 1u);
    EXPECT_EQ(gRefreshes.load(), 1);
    EXPECT_EQ(SURVEYINSERT_GetLostCount(), lost) << "no transfer lost anything";
    EXPECT_NE(log().find("arrived with no transfer running; dropped"), std::string::npos);

    const std::uint64_t revision = SURVEY_GetRevision();
    ASSERT_EQ(SURVEYINSERT_WriteTransferMessage(SURVEYINSERT_MSG_BSCAN_STOPPED), 0);
    ASSERT_TRUE(waitReady());
    EXPECT_EQ(gRefreshes.load(), 1);
    EXPECT_EQ(SURVEY_GetRevision(), revision) << "not even sorted";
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
