#pragma once
// Export of one B-scan as a CSV file: its details, then one line per reading with its time
// along the scan and its thickness.

#include "data/Surveys.h"

class QIODevice;

// Asks for the file (save dialog in My Documents) and writes it. 0 written, cancelled or null
// B-scan; TSR_ERR_FOPEN the file cannot be created; TSR_ERR_FWRITE it could not be written (an
// existing file is then left as it was).
int BSCANEXPORT_ExportToCSV(const SurveyBScan *bscan);

// Writes the export's text to an open file. 0, or TSR_ERR_FWRITE when a write failed.
int BSCANEXPORT_WriteBScanFile(QIODevice &file, const SurveyBScan &bscan);
