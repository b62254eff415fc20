/*
 * Tests the survey model through its shared SURVEY_ functions, which all work on the one current
 * survey. The fixture creates an empty survey before each test, then destroys it and clears the
 * data hooks afterwards. Helpers build points, readings and records, and read back point and
 * record names in the survey's current stored order. The tests cover one-based insert, copy,
 * replace and delete, and check that absent objects are refused without marking the survey
 * unsaved. They also cover statistics over valid readings, stable point sorting per record type,
 * record sort orders, B-scans and the default blank survey.
 */
#include "data/AppSettings.h"
#include "data/Surveys.h"
#include "data/TsrError.h"
#include "data/UiHooks.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

// Builds a measurement point with the given axis and radial indexes. Because the struct is
// zero-initialised and at most size-1 bytes are copied, the name is always terminated, and a name
// longer than the field is cut.
SurveyMPoint point(int axis1, int axis2 = 0, int axis3 = 0, int radial = 0, const char *name = "")
{
    SurveyMPoint p{};
    p.axis1Index = axis1;
    p.axis2Index = axis2;
    p.axis3Index = axis3;
    p.radialIndex = radial;
    std::strncpy(p.name, name, sizeof p.name - 1);
    return p;
}

// A valid metric reading: 3378 ns at 5920 m/s is 10.00 mm.
SurveyMPoint reading(std::int32_t echoTimeNs, int valueType = 1, int mpointType = 0)
{
    SurveyMPoint p{};
    // Value type 1 is the only one the statistics test counts as valid; types 2, 3 and 0 are left
    // out there. Point type 1 is the one it counts as radial.
    p.valueType = valueType;
    p.mpointType = mpointType;
    p.measurement.units = 0;
    p.measurement.velocity = 5920;
    p.measurement.resolution = 1;
    p.measurement.valid = 1;
    // Thickness scales with echo time here: the statistics test expects 6756 ns, twice 3378, to
    // give 20.0.
    p.measurement.echoTime = echoTimeNs;
    return p;
}

// Builds a record with a name, a record type and a create time; the name is cut and terminated the
// same way as in point().
SurveyGroup record(const char *name, int recordType = 1, std::uint32_t createTime = 0)
{
    SurveyGroup g{};
    std::strncpy(g.name, name, sizeof g.name - 1);
    g.recordType = recordType;
    g.createTime = createTime;
    return g;
}

std::vector<std::string> pointNames(int recordIndex)
{
    std::vector<std::string> names;
    SurveyGroup g{};
    // Uses EXPECT rather than ASSERT because gtest's fatal assertions only compile in functions
    // returning void. The fetched copy's point list is the one stored in the survey, so the names
    // come out in its current order.
    EXPECT_EQ(SURVEY_GetGroupByIndex(&g, recordIndex), 0);
    for (const SurveyMPoint &p : *g.mpoints) names.push_back(p.name);
    return names;
}

std::vector<std::string> recordNames()
{
    std::vector<std::string> names;
    // Reads the survey's record list directly, so the result shows the order left by any earlier
    // sort or delete.
    for (const SurveyGroup &g : SURVEY_Get()->groups) names.push_back(g.name);
    return names;
}

class SurveyModel : public ::testing::Test {
protected:
    void SetUp() override
    {
        SurveyInfo info{};
        // Every test starts on a new empty survey, and the first test relies on it being marked
        // saved.
        SURVEY_SurveyCreate(&info);
    }
    void TearDown() override
    {
        SURVEY_SurveyDestroy();
        // Clears any hooks a test installed, such as the title callback in DefaultBlankSurvey, so
        // later tests do not call them.
        DATAHOOKS_Install({});
    }
};

} // namespace

TEST_F(SurveyModel, InsertCopyReplaceDeleteByOneBasedPosition)
{
    EXPECT_EQ(SURVEY_GetNotSaved(), 0);
    SurveyGroup a = record("A"), b = record("B");
    ASSERT_EQ(SURVEY_GroupInsert(&a), 0);
    ASSERT_EQ(SURVEY_GroupInsert(&b), 0);
    // Each successful insert marks the survey as not saved.
    EXPECT_EQ(SURVEY_GetNotSaved(), 1);
    // The insert writes the record's size word back into the caller's struct.
    EXPECT_EQ(a.lSize, SURVEYGROUP_LSIZE);

    SurveyGroup got{};
    // Record indexes are one-based: index 1 is the first record inserted, and the last index
    // equals the count, 2 here.
    ASSERT_EQ(SURVEY_GetGroupByIndex(&got, 1), 0);
    EXPECT_STREQ(got.name, "A");
    ASSERT_EQ(SURVEY_GetLastGroup(&got), 0);
    EXPECT_STREQ(got.name, "B");
    int last = 0;
    ASSERT_EQ(SURVEY_GetLastGroupIndex(&last), 0);
    EXPECT_EQ(last, 2);

    // Points go into the last record; a copy shares the survey's lists.
    SurveyMPoint p = point(0, 0, 0, 0, "p1");
    ASSERT_EQ(SURVEY_GroupMPointInsert(&p), 0);
    EXPECT_EQ(got.mpoints->size(), 1u);
    SurveyMPoint q = point(0, 0, 0, 0, "q1");
    // Inserts into record 1 (A) rather than the last record, so each record now holds one point
    // and the total is 2.
    ASSERT_EQ(SURVEY_GroupSpecificMPointInsert(1, &q), 0);
    EXPECT_EQ(SURVEY_GetTotalMPointsInSurvey(SURVEY_Get()), 2);

    SurveyMPoint copy{};
    ASSERT_EQ(SURVEY_GetGroupMPointByIndex(&copy, 1, 1), 0);
    EXPECT_STREQ(copy.name, "q1");
    EXPECT_EQ(copy.lSize, SURVEYMPOINT_LSIZE);
    std::strcpy(copy.name, "q1-edited");
    // Replace writes the edited copy back into the stored list; pointNames reads that list, so the
    // new name shows there.
    ASSERT_EQ(SURVEY_ReplaceGroupMPointByIndex(&copy, 1, 1), 0);
    EXPECT_EQ(pointNames(1), std::vector<std::string>{"q1-edited"});

    SurveyUserField f{};
    ASSERT_EQ(SURVEY_UserFieldInsert(&f), 0);
    EXPECT_EQ(f.lSize, SURVEYUSERFIELD_LSIZE);

    std::strcpy(got.name, "B2");
    ASSERT_EQ(SURVEY_ReplaceGroupByIndex(&got, 2), 0);
    // Deleting record 1 moves B2 to index 1. A's point goes with it, leaving only p1 in the
    // survey.
    ASSERT_EQ(SURVEY_DeleteGroupByIndex(1), 0);
    EXPECT_EQ(recordNames(), std::vector<std::string>{"B2"});
    // Point 1 of record 1 is now B2's p1, so removing it leaves no points.
    ASSERT_EQ(SURVEY_DeleteGroupMPointByIndex(1, 1), 0);
    EXPECT_EQ(SURVEY_GetTotalMPointsInSurvey(SURVEY_Get()), 0);
}

TEST_F(SurveyModel, MissingObjectsAreRefusedWithNothingChanged)
{
    SurveyMPoint p{};
    SurveyUserField f{};
    SurveyGroup g{};
    EXPECT_EQ(SURVEY_GroupMPointInsert(&p), TSR_ERR_INVALID_OBJECT);  // no record yet
    EXPECT_EQ(SURVEY_UserFieldInsert(&f), TSR_ERR_INVALID_OBJECT);
    EXPECT_EQ(SURVEY_GetLastGroup(&g), TSR_ERR_INVALID_OBJECT);
    // None of the refused calls marks the survey as unsaved.
    EXPECT_EQ(SURVEY_GetNotSaved(), 0);

    SurveyGroup r = record("R");
    SURVEY_GroupInsert(&r);
    // Clears the flag set by the insert above, so the check after the cases sees only what the
    // refused calls did.
    SURVEY_SetNotSaved(0);
    struct Case {
        const char *what;
        int status;
    };
    SurveyMPoint out{};
    // Each call runs in order while the array is built, against a survey holding one record R with
    // no points. Index 0, negative indexes, indexes past the end and null pointers are all
    // expected to be refused.
    const Case cases[] = {
        {"record 2", SURVEY_GetGroupByIndex(&g, 2)},
        {"record -1", SURVEY_GetGroupByIndex(&g, -1)},
        {"replace record 5", SURVEY_ReplaceGroupByIndex(&r, 5)},
        {"delete record 3", SURVEY_DeleteGroupByIndex(3)},
        {"point of record 2", SURVEY_GetGroupMPointByIndex(&out, 2, 1)},
        {"point 1 of an empty record", SURVEY_GetGroupMPointByIndex(&out, 1, 1)},
        {"insert into record 0", SURVEY_GroupSpecificMPointInsert(0, &p)},
        {"insert into record 9", SURVEY_GroupSpecificMPointInsert(9, &p)},
        {"null record", SURVEY_GroupInsert(nullptr)},
        {"null point", SURVEY_GroupMPointInsert(nullptr)},
        {"B-scan 1", SURVEY_GetBScanByIndex(nullptr, 1)},
    };
    for (const Case &c : cases) EXPECT_EQ(c.status, TSR_ERR_INVALID_OBJECT) << c.what;
    EXPECT_EQ(SURVEY_GetNotSaved(), 0);
    // The refused calls add or remove no record.
    EXPECT_EQ(SURVEY_GetNumberOfGroups(), 1);

    // With no survey at all, even a valid insert is refused and the record count reads 0.
    SURVEY_SurveyDestroy();
    EXPECT_EQ(SURVEY_GroupInsert(&r), TSR_ERR_INVALID_OBJECT);
    EXPECT_EQ(SURVEY_GetNumberOfGroups(), 0);
    EXPECT_EQ(SURVEY_GetNotSaved(), 0);
}

TEST_F(SurveyModel, StatisticsOfValidReadingsOnly)
{
    struct Case {
        const char *name;
        std::vector<SurveyMPoint> points;
        SurveyGroupStats expected;
    };
    // Worked case three: 3378 ns gives 10.0 and the radial 6756 ns gives 20.0, while the type-2
    // reading is left out. That gives nValid 2, nValidRadial 1, mean 15.0 and range 20.0 - 10.0 =
    // 10.0. A zero reading still counts as valid.
    const Case cases[] = {
        {"no valid point", {reading(3378, 2), reading(3378, 3), reading(3378, 0)}, {0, 0, 0, 0, 0, 0}},
        {"single zero reading", {reading(0)}, {1, 0, 0.0, 0.0, 0.0, 0.0}},
        {"radial counted and included",
         {reading(3378), reading(6756, 1, 1), reading(1000, 2)},
         {2, 1, 10.0, 20.0, 15.0, 10.0}},
    };
    for (const Case &c : cases) {
        SurveyGroup g{};
        // The stats are taken from a standalone record that is never inserted into the survey.
        g.mpoints = std::make_shared<std::vector<SurveyMPoint>>(c.points);
        SurveyGroupStats s{};
        ASSERT_EQ(SURVEY_CalculateGroupStats(&g, &s), 0);
        EXPECT_EQ(s.nValid, c.expected.nValid) << c.name;
        EXPECT_EQ(s.nValidRadial, c.expected.nValidRadial) << c.name;
        EXPECT_NEAR(s.min, c.expected.min, 1e-9) << c.name;
        EXPECT_NEAR(s.max, c.expected.max, 1e-9) << c.name;
        EXPECT_NEAR(s.mean, c.expected.mean, 1e-9) << c.name;
        EXPECT_NEAR(s.range, c.expected.range, 1e-9) << c.name;
    }
}

TEST_F(SurveyModel, PointSortByRecordTypeIsStable)
{
    struct Case {
        int recordType;
        std::vector<SurveyMPoint> in;
        std::vector<std::string> out;
    };
    // Type 1 sorts by axis1, then radial index; type 2 by axis1, then axis2; type 4 by axis2, then
    // axis1, then axis3. Types 3 and 0 are left as inserted. Equal keys keep their insertion
    // order, as b before d and a before f show.
    const Case cases[] = {
        // Live-logged points all have zero indexes: they keep the order they were logged in.
        {1, {point(0, 0, 0, 0, "first"), point(0, 0, 0, 0, "second"), point(0, 0, 0, 0, "third")},
         {"first", "second", "third"}},
        {1, {point(2, 0, 0, 0, "p2"), point(1, 0, 0, 1, "p1r"), point(1, 0, 0, 0, "p1")}, {"p1", "p1r", "p2"}},
        // Out of order in long cycles, with equal keys among them.
        {1,
         {point(3, 0, 0, 0, "a"), point(1, 0, 0, 0, "b"), point(2, 0, 0, 0, "c"), point(1, 0, 0, 0, "d"),
          point(0, 0, 0, 0, "e"), point(3, 0, 0, 0, "f"), point(2, 0, 0, 0, "g")},
         {"e", "b", "d", "c", "g", "a", "f"}},
        {2, {point(1, 0, 0, 0, "c1r0"), point(0, 1, 0, 0, "c0r1"), point(0, 0, 0, 0, "c0r0")},
         {"c0r0", "c0r1", "c1r0"}},
        {4, {point(0, 1, 0, 0, "l1p0"), point(2, 0, 0, 0, "l0p2"), point(2, 0, 1, 0, "l0p2pt1")},
         {"l0p2", "l0p2pt1", "l1p0"}},
        {3, {point(5, 0, 0, 0, "t5"), point(1, 0, 0, 0, "t1")}, {"t5", "t1"}},  // template: as received
        {0, {point(5, 0, 0, 0, "n5"), point(1, 0, 0, 0, "n1")}, {"n5", "n1"}},
    };
    for (const Case &c : cases) {
        SurveyGroup g = record("R", c.recordType);
        // Each case adds a new record to the same survey, so the newest record sits at the index
        // equal to the record count.
        SURVEY_GroupInsert(&g);
        for (SurveyMPoint p : c.in) SURVEY_GroupMPointInsert(&p);
        int idx = SURVEY_GetNumberOfGroups();
        ASSERT_EQ(SURVEY_MPoint_Sort(SURVEY_Get(), idx), 0);
        EXPECT_EQ(pointNames(idx), c.out) << "record type " << c.recordType;
    }
}

TEST_F(SurveyModel, RecordSortOrders)
{
    struct R {
        const char *name;
        std::uint32_t time;
        int type;
        int points;
    };
    const R records[] = {{"beta", 3000000000u, 2, 1}, {"Alpha", 100, 1, 3}, {"Gamma", 2000, 2, 1}, {"alpha", 2000, 4, 0}};
    auto build = [&] {
        // The survey is rebuilt before each order because every sort rearranges the stored
        // records.
        SURVEY_SurveyDestroy();
        SurveyInfo info{};
        SURVEY_SurveyCreate(&info);
        for (const R &r : records) {
            SurveyGroup g = record(r.name, r.type, r.time);
            SURVEY_GroupInsert(&g);
            for (int i = 0; i < r.points; ++i) {
                SurveyMPoint p{};
                SURVEY_GroupMPointInsert(&p);
            }
        }
    };
    using V = std::vector<std::string>;
    struct Case {
        int order;
        V out;
    };
    // Order 1 is oldest first, 2 is record type ascending, 3 is type descending, 4 is most points
    // first and 6 is reverse byte order of names. Records with equal keys, such as Gamma and alpha
    // at time 2000, keep their insertion order.
    const Case cases[] = {
        {0, {"beta", "Gamma", "alpha", "Alpha"}},  // newest first; times past 2^31 are newest
        {1, {"Alpha", "Gamma", "alpha", "beta"}},
        {2, {"Alpha", "beta", "Gamma", "alpha"}},
        {3, {"alpha", "beta", "Gamma", "Alpha"}},
        {4, {"Alpha", "beta", "Gamma", "alpha"}},
        {5, {"Alpha", "Gamma", "alpha", "beta"}},  // byte order: capitals first
        {6, {"beta", "alpha", "Gamma", "Alpha"}},
    };
    for (const Case &c : cases) {
        build();
        EXPECT_EQ(SURVEY_SortByGroup(c.order), 0);
        EXPECT_EQ(recordNames(), c.out) << "order " << c.order;
    }
    build();
    // An unknown order returns 1 and leaves the records in insertion order.
    EXPECT_EQ(SURVEY_SortByGroup(7), 1);
    EXPECT_EQ(recordNames(), (V{"beta", "Alpha", "Gamma", "alpha"}));
}

TEST_F(SurveyModel, BScansAndTheirReadings)
{
    SurveyBScan b{};
    std::strcpy(b.name, "scan");
    ASSERT_EQ(SURVEY_BScanInsert(&b), 0);
    SurveyBScan copy{};
    // The fetched copy shares the survey's point list, so inserting through copy.points adds to
    // the stored B-scan, as the re-fetch by index then shows.
    ASSERT_EQ(SURVEY_GetLastBScan(&copy), 0);
    Measurement m{};
    m.echoTime = 42;
    ASSERT_EQ(SURVEY_BScanMPointInsert(copy.points, &m), 0);
    // A null measurement is refused.
    EXPECT_EQ(SURVEY_BScanMPointInsert(copy.points, nullptr), TSR_ERR_INVALID_OBJECT);
    ASSERT_EQ(SURVEY_GetBScanByIndex(&copy, 1), 0);
    ASSERT_EQ(copy.points->size(), 1u);
    EXPECT_EQ((*copy.points)[0].echoTime, 42);
    ASSERT_EQ(SURVEY_DeleteBScanByIndex(1), 0);
    // After the only B-scan is deleted, index 1 no longer exists.
    EXPECT_EQ(SURVEY_GetBScanByIndex(&copy, 1), TSR_ERR_INVALID_OBJECT);
}

TEST_F(SurveyModel, DefaultBlankSurvey)
{
    std::string title = "unset";
    // The title hook receives the survey name. The expected title, with nothing after the
    // separator, shows it is called with a non-null empty name.
    DATAHOOKS_Install({[&](const char *name) { title = name ? std::string("Tessara v5 - ") + name : "Tessara v5"; }});
    // The default survey's path is expected to come from the survey folder in the app settings.
    std::strcpy(gAppSettings.acSurveyFolder, "/srv/surveys");
    SURVEY_CreateDefaultBlankSurvey();
    SurveyInfo info{};
    ASSERT_EQ(SURVEY_GetSurveyInfoCopy(&info), 0);
    EXPECT_STREQ(info.title, "UTM Thickness Survey");
    EXPECT_STREQ(info.path, "/srv/surveys");
    EXPECT_STREQ(info.filename, "");
    EXPECT_EQ(std::strlen(info.startDate), 8u);  // dd/mm/yy
    EXPECT_EQ(info.startDate[2], '/');
    // A freshly made default survey counts as saved.
    EXPECT_EQ(SURVEY_GetNotSaved(), 0);
    EXPECT_EQ(title, "Tessara v5 - ");
}
