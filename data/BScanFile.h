#pragma once
// Import of B-scan files (version 1, ".bsd") that the user picks on disk, straight into the
// survey on the main thread.

#include <cstdio>
#include <string>
#include <vector>

struct SurveyBScan;

constexpr std::size_t BSCANFILE_HEADER_SIZE = 72;
constexpr std::size_t BSCANFILE_POINT_SIZE = 377;

// Asks for the files ("Import B-Scan Files to Survey") and imports each: 0, or 1 when the user
// cancels. The files that could not be imported are named to the user in one message at the end.
int BSCANFILE_OpenAndImport();
// Imports one file: 0, or TSR_ERR_FOPEN, TSR_ERR_FAILED (not a version-1 B-scan file, or no
// point could be read), TSR_ERR_FSEEK. The B-scan goes into the survey only with at least one
// point.
int BSCANFILE_OpenBScanDirectlyFromGaugeFile(const char *path);
// Reads and checks the header and fills `out` with a B-scan named after the file (not inserted).
int ReadBScanFileHeader(std::FILE *file, const char *path, SurveyBScan *out);
// Reads the points after the header into the B-scan's point list: 0 once a point was read.
int ReadBScanFileContents(std::FILE *file, SurveyBScan &b);
// The probe name of a header's probe index ("---" above 8).
const char *BSCANFILE_ProbeName(unsigned index);
// The message that names the files an import left out.
std::string BSCANFILE_FailedImportText(const std::vector<std::string> &names);
