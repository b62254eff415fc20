#pragma once
// The Records folder of the application-data folder, where files copied from file-based gauges
// are kept until they are imported.

// Makes sure the Records folder exists and can be written: 0, or TSR_ERR_FWRITE.
int ZELMO_FILETRANSFER_Initialise();
