/*
 * Logs the live reading as a new point: the panel data is copied, and the point goes into the
 * selected record when that record is open and not gauge-sourced, or else into a new Linear
 * record. A reading that is not valid is logged as No Reading or Obstructed only if the user picks
 * one. The point is named after the record's last point and inserted. The reading is then marked
 * logged and the Log button dimmed, so the first check refuses the same reading again.
 */
#include "workspace/SurveyLogging.h"

#include "data/Surveys.h"
#include "data/TextStrings.h"
#include "data/TsrError.h"
#include "link/PanelData.h"
#include "mainwindow/MainPanel.h"
#include "platform/ByteIO.h"
#include "platform/CalTime.h"
#include "platform/Popups.h"
#include "workspace/SurveyView.h"

#include <cstdio>
#include <cstring>

std::string SURVEYLOGGING_NextPointName(const char *last)
{
    const std::string name = last ? last : "";
    // Walks back over the trailing digits.
    std::size_t start = name.size();
    while (start > 0 && name[start - 1] >= '0' && name[start - 1] <= '9') --start;
    // A name without trailing digits, including a null or empty one, gets 1 appended, so null
    // gives "1".
    if (start == name.size()) return name + "1";
    // Long digit runs still count up rather than wrap.
    std::string digits = name.substr(start);
    // Leading zeros are dropped ("07" becomes "7"), and all zeros become "0", so "X000" gives
    // "X1".
    const std::size_t firstNonZero = digits.find_first_not_of('0');
    digits = firstNonZero == std::string::npos ? "0" : digits.substr(firstNonZero);
    // Adds one on the digit string itself, so it never overflows a number: "99" turns into "00"
    // with a carry left, and the carry adds a leading 1 to give "100".
    int carry = 1;
    for (std::size_t i = digits.size(); i-- > 0 && carry;) {
        const int d = digits[i] - '0' + carry;
        digits[i] = static_cast<char>('0' + d % 10);
        carry = d / 10;
    }
    if (carry) digits.insert(digits.begin(), '1');
    return name.substr(0, start) + digits;
}

int SURVEYLOGGING_LogThicknessMeasurement()
{
    // A reading logged once is refused until the logged flag is cleared.
    if (PANELDATA_GetMeasurementHasBeenLogged()) return 1;
    // The panel data is copied while the UI mode is held, then the mode goes back to live.
    PANELDATA_SetUIMode(UI_MODE_HELD);
    PanelData pd;
    PANELDATA_Get(&pd);
    PANELDATA_SetUIMode(UI_MODE_LIVE);

    SurveyGroup target{};
    int position = 0;
    const bool usable = SURVEYVIEW_GroupList_GetSelected(&target, &position) == TSR_ERR_NONE && target.mpoints &&
                        target.logSource != LOG_SOURCE_GAUGE && target.protect == GROUP_OPEN;
    bool created = false;
    if (!usable) {
        SurveyGroup g{};
        g.createTime = platform::CALTIME_Now();
        g.logSource = LOG_SOURCE_PROGRAM;
        g.recordType = RECORD_TYPE_LINEAR;
        g.units = pd.sMeasurement.units;
        g.gaugeInfo = pd.sGaugeInfo;
        // Named after the count it will make: with 4 records the new one is Record-5.
        std::snprintf(g.name, sizeof g.name, "Record-%d", SURVEY_GetNumberOfGroups() + 1);
        if (SURVEY_GroupInsert(&g) != TSR_ERR_NONE) return 1;
        created = true;
        SURVEYVIEW_UpdateLogToGroupLabel();
        // The point then goes into the last record, at the last record's index.
        SURVEY_GetLastGroup(&target);
        SURVEY_GetLastGroupIndex(&position);
    }

    SurveyMPoint point{};
    point.logSource = LOG_SOURCE_PROGRAM;
    point.mpointType = 0;
    point.gaugeInfo = pd.sGaugeInfo;
    point.measurement = pd.sMeasurement;
    point.measurement.timeStamp = platform::CALTIME_Now();
    if (pd.sMeasurement.valid == 1) {
        point.valueType = VALUE_TYPE_VALID;
    } else {
        // Button 1 logs No Reading and 2 Obstructed; Cancel logs nothing and leaves the logged
        // flag unset.
        const int choice = platform::GenericMessagePopup(
            "Log Measurement",
            "No valid thickness measurement to log!\r\rYou can choose Obstructed or No Reading to log instead.",
            {"No Reading", "Obstructed", "Cancel"}, 1, 3);
        if (choice == 1) {
            point.valueType = VALUE_TYPE_NO_READING;
        } else if (choice == 2) {
            point.valueType = VALUE_TYPE_OBSTRUCTED;
        } else {
            // Nothing is logged; a record made for this reading stays, and the views show it.
            if (created) SURVEYVIEW_WriteMessage(SURVEYVIEW_MSG_UPDATE_SELECT_CURRENT_GROUP);
            return 1;
        }
    }

    // A record without points starts at P1; otherwise the name follows the last point's, e.g. P9
    // gives P10.
    if (!target.mpoints || target.mpoints->empty())
        platform::copyText(point.name, "P1");
    else
        platform::copyText(point.name, SURVEYLOGGING_NextPointName(target.mpoints->back().name).c_str());
    // Positive record limits replace the limits the reading carried.
    if (target.refThickness > 0) point.measurement.refThickness = target.refThickness;
    if (target.minThickness > 0) point.measurement.minThickness = target.minThickness;

    SURVEY_GroupSpecificMPointInsert(position, &point);
    SURVEYVIEW_WriteMessage(SURVEYVIEW_MSG_UPDATE_SELECT_CURRENT_GROUP);
    PANELDATA_SetMeasurementHasBeenLogged(1);
    MAINPANEL_SetLogButtonDimmedState(1);
    return 0;
}
