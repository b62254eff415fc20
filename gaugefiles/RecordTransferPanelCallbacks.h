#pragma once
// The user-interface callbacks of the record transfer panel, shared by its two users (the ZELTA
// and ZELMO copy and the ZELNOR stream); each user acts only while its own panel is open.

// Abort button: aborts the open transfer and tells the gauge. Returns 0.
int cbRecordTransferControls(int control, int event);
// Close box: the same as Abort. Returns 0.
int cbRecordTransferPanel(int event);
// Watchdog tick. Returns 0.
int cbRecordTransferTimer(int event);
