#pragma once
// Logging the live reading into the survey (the Log button).

#include <string>

// 0 when a point was logged; 1 when the reading was logged already or the user cancelled.
int SURVEYLOGGING_LogThicknessMeasurement();
// The name of the point after a point named `last`: its trailing number plus one ("P9" gives
// "P10", "Pt-07" gives "Pt-8"), or 1 appended when it has none ("A" gives "A1").
std::string SURVEYLOGGING_NextPointName(const char *last);
