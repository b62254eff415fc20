#pragma once
// The Excel report: one .xlsx workbook per record of the survey, written into the Excel report
// folder. A Template record starts from the template workbook its title names in the Excel
// template folder; any other record from a blank workbook. The record's details go to the first
// worksheet, which takes the record's name. Runs on the main thread.

#include "data/Surveys.h"

// 0 (also for a null survey and after any workbook failure, which is shown to the user);
// TSR_ERR_NO_RECORDS when the survey has no records.
int REPORTEXCEL_GenerateReport(const Survey *survey);
// Writes the workbook of each record in list order, ignoring their results; 0.
int REPORTEXCEL_WriteAllRecords(const Survey *survey);
// One record's workbook: 0 (a failure shows "Error Creating Worksheet" with its status), or 1
// when the record has no points (nothing is written).
int REPORTEXCEL_WriteRecordWorkbook(const SurveyGroup &record);
