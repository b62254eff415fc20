#pragma once
// New, Open, Save and Save As of the one survey, with their popups and messages.

// Results of the flows. A cancelled Save As is told apart from a save, so callers that are about
// to discard the survey (New, Open, Exit) stop instead.
enum SurveySaveResult : int {
    SURVEY_SAVE_DONE = 0,
    SURVEY_SAVE_FAILED = 1,
    SURVEY_SAVE_CANCELLED = 2,
};

// 0 when a new survey was made; SURVEY_SAVE_CANCELLED when the user kept the current one.
int SURVEY_NewSurvey();
// 0 when a file was opened; 1 when cancelled or unreadable (the survey in memory then stays).
int SURVEY_OpenSurvey();
// SURVEY_SAVE_DONE, SURVEY_SAVE_FAILED or SURVEY_SAVE_CANCELLED (its Save As was cancelled).
int SURVEY_SaveSurvey();
int SURVEY_SaveSurveyAs();
// The unsaved-survey question before a survey is replaced: 0 to go on (saved or discarded),
// nonzero to stop (cancelled, or the save did not happen).
int SURVEY_ConfirmDiscardUnsaved();
