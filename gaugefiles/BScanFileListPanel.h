#pragma once
// The B-Scan File List (panel 1 of BScanUI): requests the connected gauge's B-scan file list,
// shows it with a tick box per file and transfers the ticked files through the B-scan transfer
// panel. With "delete after transfer" ticked, the files that reached the survey whole are then
// deleted on the gauge.

// The Gauge menu opens it for gauges whose GaugeOptions carry GO_BSCAN_FILES and shows the B-scan
// tab after a result of 0. 0 when Transfer was pressed during this opening, else 1.
int BScanFileList_DisplayPanel();

// The dialog's callbacks (by the control numbers of BScanFileListUI); each returns 0.
void cbBScanListTSQ();
int cbBScanListControls(int control, int event);
int cbBScanListTree(int event, int row, int column);
int cbBScanListPanel(int event);
int cbBScanListTimer(int event);
