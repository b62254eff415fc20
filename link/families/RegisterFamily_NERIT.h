#pragma once
// Installs the NERIT family's decoders and command encoders for gauge types 1, 3, 9 and 11.
// 0, or the status of the first registration that failed.
int NERIT_RegisterFamily();
