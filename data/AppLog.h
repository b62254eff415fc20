#pragma once
// The application log: logfile.txt in the application-data folder, one time-stamped line per
// significant event. Safe to call from any thread; lines never interleave.

// Appends "> <date> <time> : <message>\n". Always returns 0; a line that cannot be written is
// lost (and nothing is written at all while the application-data folder is unknown).
int LogPrintf(const char *format, ...) __attribute__((format(printf, 1, 2)));
// Full path of the log file; empty while the application-data folder is unknown.
const char *APPLOG_GetFilenameIncPath();
// When the log has grown past 1 MiB, renames it to logfile_<ddmmyy>_<HHMMSS>.txt beside it so
// the next line starts a new file. 0 when nothing needed doing, nonzero when the rename failed.
int APPLOG_CheckFileSize();
