#pragma once
// The two probe procedures the user starts: probe zero and set probe gain. Each asks first
// (unless told not to), sends its command and clears the live A-scan.

// 1 started, 0 cancelled.
int PROBE_DoProbeZero(int skipConfirm);
int PROBE_StartSetProbeGain(int skipConfirm);
