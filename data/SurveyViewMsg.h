#pragma once
// Kinds of survey-view refresh requests. The survey views serve them; the data layer and the
// gauge link post them (from any thread) through the survey-view queue.

enum SURVEYVIEW_MSG : int {
    SURVEYVIEW_MSG_UPDATE_ALL = 1,
    SURVEYVIEW_MSG_UPDATE_SELECT_CURRENT_GROUP = 2,
    SURVEYVIEW_MSG_UPDATE_SELECT_NEW_GROUP = 3,
    SURVEYVIEW_MSG_UPDATE_SELECT_NEW_BSCAN = 4,
};
