#include "mainwindow/ProbeProcedures.h"

#include "data/Probe.h"
#include "link/PanelData.h"
#include "tests/support/ScriptedPopups.h"

#include <gtest/gtest.h>

using testsupport::PopupAnswer;

TEST(ProbeProcedures, AskFirstUnlessToldNot)
{
    auto popups = testsupport::InstallScriptedPopups();
    struct Case {
        const char *name;
        int (*procedure)(int);
        int skipConfirm;
        std::vector<PopupAnswer> answers;
        int result;
        std::size_t questions;
    };
    const Case cases[] = {
        {"zero: start", PROBE_DoProbeZero, 0, {PopupAnswer{1}}, 1, 1},
        {"zero: cancel", PROBE_DoProbeZero, 0, {PopupAnswer{2}}, 0, 1},
        {"zero: from the graph's button", PROBE_DoProbeZero, 1, {}, 1, 0},
        {"gain: start and confirm", PROBE_StartSetProbeGain, 0, {PopupAnswer{1}, PopupAnswer{1}}, 1, 2},
        {"gain: start, then no", PROBE_StartSetProbeGain, 0, {PopupAnswer{1}, PopupAnswer{0}}, 0, 2},
        {"gain: cancel", PROBE_StartSetProbeGain, 0, {PopupAnswer{2}}, 0, 1},
    };
    for (const Case &c : cases) {
        popups->seen.clear();
        popups->answers.assign(c.answers.begin(), c.answers.end());
        EXPECT_EQ(c.procedure(c.skipConfirm), c.result) << c.name;
        EXPECT_EQ(popups->seen.size(), c.questions) << c.name;
    }
}

TEST(ProbeProcedures, SetGainExplainsWhereTheProbeMustBe)
{
    auto popups = testsupport::InstallScriptedPopups();
    PANELDATA_Init(0, 5920);
    int single = -1, twin = -1;
    for (int type = 1; type <= 16; ++type) {
        if (PROBE_GetProbeConfiguration(type) == PROBE_CONFIG_SINGLE_ELEMENT && single < 0) single = type;
        if (PROBE_GetProbeConfiguration(type) == PROBE_CONFIG_TWIN_ELEMENT && twin < 0) twin = type;
    }
    ASSERT_GT(single, 0);
    ASSERT_GT(twin, 0);
    struct Case {
        int probeType;
        const char *words;
    };
    for (const Case c : {Case{single, "in air or open water"}, Case{twin, "steel test block"}}) {
        GaugeStatus s;
        s.sProbe.eProbeType = c.probeType;
        PANELDATA_SetUIMode(UI_MODE_LIVE);
        PANELDATA_UpdateFromStatus(&s);
        ASSERT_EQ(PANELDATA_GetProbeType(), c.probeType);
        popups->seen.clear();
        popups->answers = {PopupAnswer{2}};
        PROBE_StartSetProbeGain(0);
        ASSERT_EQ(popups->seen.size(), 1u);
        EXPECT_EQ(popups->seen[0].title, "Set Probe Gain");
        EXPECT_NE(popups->seen[0].text.find(c.words), std::string::npos) << c.probeType;
    }
}
