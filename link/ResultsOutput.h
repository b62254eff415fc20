#pragma once
// The results output: every displayed live reading echoed as one short text line on a second
// serial port (for a data logger, a PLC or an ROV's telemetry). The main thread queues the lines;
// a thread of its own owns the port and writes them, so a slow port never holds up the window.

#include "data/AppSettings.h"
#include "link/ResultsOutputRecord.h"

#include <cstdint>
#include <string>

// Starts the output with a copy of `setup`. 0 with a null or disabled setup (nothing started) and
// once started (the port open may still fail in the thread, which then logs it and ends);
// TSR_ERR_FAILED when the line length or the queue depth is 0 or less. A running output is
// stopped first.
int RESULTSOUTPUT_Initialise(const ResultsOutputSetup *setup);
// Stops the thread (waiting at most 10 s) and discards the queue. 0.
int RESULTSOUTPUT_Shutdown();
// Queues the line of one reading: 0; TSR_ERR_NOT_RUNNING when the thread is not running;
// TSR_ERR_FAILED when the output's setup is disabled; TSR_ERR_QUEUE_CREATE when the queue write
// fails. A full queue drops its oldest lines.
int RESULTSOUTPUT_SendResults(const ResultsOutputRecord *record);
// Fills *setup with the defaults and returns it; null in, null out.
ResultsOutputSetup *RESULTSOUTPUT_SetDefaults(ResultsOutputSetup *setup);
// Lines written to the port since the output last started.
std::int32_t RESULTSOUTPUT_GetSendCount();
// 0 none, 1 no memory, 2 the port did not open, 3 a port write failed, 4 the port close failed.
int RESULTSOUTPUT_GetErrorState();
// Why the port did not open (error state 2): the device and the port's own words; else empty.
std::string RESULTSOUTPUT_GetOpenErrorText();
// True while the writer thread runs.
bool RESULTSOUTPUT_IsRunning();

// The bytes of one line (without a terminating zero): start character, then each included field
// followed by the separator, then the terminator.
std::string RESULTSOUTPUT_BuildLine(const ResultsOutputSetup &setup, const ResultsOutputRecord &record);
// The dialog's port test: opens the port at `baudRate` (8N1) and closes it again. The text to
// show: "Invalid Port Number", "COM%d Opened Ok", or the port's error text.
std::string RESULTSOUTPUT_TestPort(int comPort, int baudRate);
