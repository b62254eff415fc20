#pragma once
// The survey CSV report: the survey details and, per record, the record details and its
// measurements (as a list, or as tables for Grid 2D and Multipoint records), in one file or in
// one file per record. Runs on the main thread and only reads the survey; the one-file report
// formats its records on worker threads while it waits for them.
//
// Each block writer opens its file, writes its block in one go and closes it. The survey
// details block is always a file's first block and starts the file afresh; the other blocks
// append to it.

#include "data/Surveys.h"

#include <string>

// 0 done (also when a file or folder dialog was cancelled, or for a null survey);
// TSR_ERR_FAILED the options popup was cancelled; TSR_ERR_NO_RECORDS the survey has no records;
// TSR_ERR_FOPEN / TSR_ERR_FWRITE the one file could not be opened / written (in one file per
// record mode: the result of the last record's file).
int REPORTCSV_GenerateReport(const Survey *survey);

// The one-file report of `survey` written to `path` without any dialog, in the list or the table
// layout: 0, or TSR_ERR_FOPEN / TSR_ERR_FWRITE (with why in `reason`, when given); a failed
// report leaves an earlier file of that name as it was.
int REPORTCSV_WriteReport(const std::string &path, const Survey &survey, bool tables,
                          std::string *reason = nullptr);

// The name offered by the save dialog: "*.csv" when the survey's file name has fewer than 6
// characters, else [folder/]<file name without its extension>_ddmmyy_HHMM.csv (local time now).
// Returns 0.
int REPORTCSV_MakeDefaultFileSpec(const Survey &survey, const std::string &folder,
                                  std::string &out);

// folder/<survey file name without its extension>_<record name>_ddmmyy_HHMM.csv for the record at
// `position` (from 1). The record name is reduced to a plain file name ("Record<position>" when
// nothing usable remains); a name an earlier record already gave becomes "<name>_<position>",
// so no two records of a report share a file. 0; 1 when the survey has no records;
// TSR_ERR_INVALID_ARG for a position outside the list.
int REPORTCSV_MakeRecordFileName(const Survey &survey, int position, const std::string &folder,
                                 std::string &out);

// Block writers: 0, TSR_ERR_FOPEN when the file cannot be opened (nothing written), or
// TSR_ERR_FWRITE when the block could not all be written. The survey details block truncates
// the file; the others append.
int REPORTCSV_WriteSurveyDetails(const std::string &path, const Survey &survey);
int REPORTCSV_WriteRecordDetails(const std::string &path, const SurveyGroup &record);
int REPORTCSV_WriteGridTable(const std::string &path, const SurveyGroup &record);
int REPORTCSV_WriteMultipointTable(const std::string &path, const SurveyGroup &record);
int REPORTCSV_WriteMeasurementList(const std::string &path, const SurveyGroup &record);

// 0 when the compared axis indexes are all equal; 1 when any index of `a` is greater than
// b's; else -1. The grid compares axis1 and axis2, the multipoint also axis3.
int REPORTCSV_CompareGridIndex(const SurveyMPoint &a, const SurveyMPoint &b);
int REPORTCSV_CompareMultipointIndex(const SurveyMPoint &a, const SurveyMPoint &b);
