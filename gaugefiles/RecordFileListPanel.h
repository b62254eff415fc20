#pragma once
// The Record File List (panel 1 of RecordXferUI): requests the connected gauge's record file
// list, shows it with a tick box per file and transfers the ticked files through the transfer
// panel of the gauge's family. With "delete after transfer" ticked, the files that reached the
// survey whole are then deleted on the gauge.

// The Gauge menu opens it for gauges whose GaugeOptions carry GO_RECORD_FILE_LIST.
// 0 when Transfer was pressed during this opening, else 1.
int RecordFileList_DisplayPanel();

// The dialog's callbacks (by the control numbers of RecordFileListUI); each returns 0.
void cbRecordListTSQ();
int cbRecordListControls(int control, int event);
int cbRecordListTree(int event, int row, int column);
int cbRecordListPanel(int event);
int cbRecordListTimer(int event);
