#pragma once
// Import of B-scan files (version 1, ".bsd") that the user picks on disk, straight into the
// survey on the main thread.

#include <cstdio>

struct SurveyBScan;

constexpr std::size_t BSCANFILE_HEADER_SIZE = 72;
constexpr std::size_t BSCANFILE_POINT_SIZE = 377;

// Asks for the files ("Import B-Scan Files to Survey") and imports each: 0, or 1 when the user
// cancels. Files that fail are skipped (logged).
int BSCANFILE_OpenAndImport();
// Imports one file: 0, or TSR_ERR_FOPEN, TSR_ERR_FAILED (not a version-1 B-scan file, or no
// point), TSR_ERR_FSEEK, TSR_ERR_MALLOC.
int BSCANFILE_OpenBScanDirectlyFromGaugeFile(const char *path);
// Reads and checks the header, fills a B-scan named after the file and inserts it into the survey.
int ReadBScanFileHeader(std::FILE *file, const char *path);
// Reads the points after the header into the survey's last B-scan: 0 once a point was added.
int ReadBScanFileContents(std::FILE *file);
// The probe name of a header's probe index ("---" above 8).
const char *BSCANFILE_ProbeName(unsigned index);
