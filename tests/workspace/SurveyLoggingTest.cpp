/*
 * Tests how the next point name is made and how live gauge readings are logged into survey
 * records. The fixture loads the panels, creates an empty survey, starts the views and feeds a
 * valid live reading through the panel data. Each reading() call is a new status, which may be
 * logged once. Tests log with SURVEYLOGGING_LogThicknessMeasurement and then read back the
 * survey's groups and the record tree.
 */
#include "workspace/SurveyLogging.h"

#include "data/TextStrings.h"
#include "link/PanelData.h"
#include "mainwindow/MainPanel.h"
#include "panels/MainPanelUI.h"
#include "tests/support/ScriptedPopups.h"
#include "workspace/SurveyView.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QTreeWidget>

#include <cstring>

using testsupport::PopupAnswer;

TEST(SurveyLoggingNames, NextPointName)
{
    struct Case {
        const char *last, *next;
    };
    // The trailing number goes up by one with its leading zeros dropped, so "P007" gives "P8". A
    // name without digits gains "1", and a twelve-digit number still counts up.
    const Case cases[] = {{"P9", "P10"}, {"Pt-07", "Pt-8"}, {"12", "13"}, {"A", "A1"}, {"", "1"},
                          {"P007", "P8"}, {"P99999999999", "P100000000000"}, {"x0", "x1"}};
    for (const Case &c : cases) EXPECT_EQ(SURVEYLOGGING_NextPointName(c.last), c.next) << c.last;
}

namespace {
class SurveyLogging : public ::testing::Test {
protected:
    void SetUp() override
    {
        popups = testsupport::InstallScriptedPopups();
        ASSERT_TRUE(MAINPANEL_LoadPanels());
        SurveyInfo info{};
        SURVEY_SurveyCreate(&info);
        SURVEYVIEW_Init();
        PANELDATA_Init(0, 5920);
        reading(1);
    }
    void TearDown() override
    {
        SURVEYVIEW_Discard();
        SURVEY_SurveyDestroy();
        MAINPANEL_DiscardPanels();
    }
    // A new status: the reading can be logged again.
    static void reading(int valid)
    {
        GaugeStatus s;
        s.sMeasurement.valid = valid;
        s.sMeasurement.velocity = 5920;
        s.sMeasurement.echoTime = 3378;
        s.sProbe.ulProbeFlags = PROBE_FLAG_PRESENT;
        PANELDATA_SetUIMode(UI_MODE_LIVE);
        PANELDATA_UpdateFromStatus(&s);
    }
    // Inserts the record and refreshes with the last record selected, so logging targets it.
    static void addRecord(const char *name, int logSource, int protect)
    {
        SurveyGroup g{};
        std::strcpy(g.name, name);
        g.logSource = logSource;
        g.protect = protect;
        SURVEY_GroupInsert(&g);
        SURVEYVIEW_RefreshGroupAndMPointViews(SURVEYVIEW_SELECT_LAST, SURVEYVIEW_SELECT_LAST);
    }
    std::shared_ptr<testsupport::ScriptedPopups> popups;
};
} // namespace

TEST_F(SurveyLogging, LogsIntoTheSelectedRecordOrANewOne)
{
    addRecord("mine", LOG_SOURCE_PROGRAM, GROUP_OPEN);
    ASSERT_EQ(SURVEYLOGGING_LogThicknessMeasurement(), 0);
    // A second log of the same reading returns 1; reading(1) below makes a new reading.
    EXPECT_EQ(SURVEYLOGGING_LogThicknessMeasurement(), 1);  // the same reading only once
    reading(1);
    ASSERT_EQ(SURVEYLOGGING_LogThicknessMeasurement(), 0);
    const SurveyGroup &g = SURVEY_Get()->groups[0];
    ASSERT_EQ(g.mpoints->size(), 2u);
    EXPECT_STREQ((*g.mpoints)[0].name, "P1");
    EXPECT_STREQ((*g.mpoints)[1].name, "P2");
    EXPECT_EQ((*g.mpoints)[1].valueType, VALUE_TYPE_VALID);
    EXPECT_NE((*g.mpoints)[1].measurement.timeStamp, 0u);

    // Records from the gauge and protected ones are never logged into.
    for (auto [source, protect] : {std::pair{LOG_SOURCE_GAUGE, GROUP_OPEN}, std::pair{LOG_SOURCE_PROGRAM, GROUP_PROTECTED}}) {
        addRecord("other", source, protect);
        reading(1);
        const int before = SURVEY_GetNumberOfGroups();
        ASSERT_EQ(SURVEYLOGGING_LogThicknessMeasurement(), 0);
        ASSERT_EQ(SURVEY_GetNumberOfGroups(), before + 1);
        const SurveyGroup &made = SURVEY_Get()->groups.back();
        // The new record is named after the count it makes. With "mine" and "other" present, the
        // first round makes Record-3.
        EXPECT_EQ(std::string(made.name), "Record-" + std::to_string(before + 1));
        EXPECT_EQ(made.recordType, RECORD_TYPE_LINEAR);
        EXPECT_EQ(made.mpoints->size(), 1u);
    }
}

// Cancel logs nothing; the record made for the reading stays in the survey (and in the record
// tree), and the next reading goes into it.
TEST_F(SurveyLogging, NoValidReadingAsksAndCancelLogsNothingButKeepsTheRecord)
{
    reading(0);
    // The reading is invalid, so logging asks through the "Log Measurement" popup. Scripted answer
    // 3 cancels it: the call returns 1 and leaves the empty Record-1 it made.
    popups->answers = {PopupAnswer{3}};
    EXPECT_EQ(SURVEYLOGGING_LogThicknessMeasurement(), 1);
    ASSERT_EQ(SURVEY_GetNumberOfGroups(), 1);
    EXPECT_EQ(std::string(SURVEY_Get()->groups[0].name), "Record-1");
    EXPECT_TRUE(SURVEY_Get()->groups[0].mpoints->empty());
    EXPECT_EQ(popups->seen.back().title, "Log Measurement");
    EXPECT_FALSE(PANELDATA_GetMeasurementHasBeenLogged());
    // Processing events lets the record tree catch up with the new record.
    QCoreApplication::processEvents();
    ASSERT_EQ(ghMainPanel->recordTree->topLevelItemCount(), 1);
    EXPECT_EQ(ghMainPanel->recordTree->topLevelItem(0)->text(1).toStdString(), "Record-1");

    // Answer 2 logs the invalid reading as an obstructed point, and it goes into Record-1 rather
    // than a new record.
    popups->answers = {PopupAnswer{2}};
    ASSERT_EQ(SURVEYLOGGING_LogThicknessMeasurement(), 0);
    ASSERT_EQ(SURVEY_GetNumberOfGroups(), 1);
    ASSERT_EQ(SURVEY_Get()->groups[0].mpoints->size(), 1u);
    EXPECT_EQ((*SURVEY_Get()->groups[0].mpoints)[0].valueType, VALUE_TYPE_OBSTRUCTED);
}
