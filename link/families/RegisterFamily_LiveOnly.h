#pragma once
// Installs the families that only show live readings: ZELDRA (gauge type 12), ZELPIK (15) and
// the version-3 gauges (7 and 8, receive only, no commands). 0, or the status of the first
// registration that failed.
int ZELDRA_RegisterFamily();
int ZELPIK_RegisterFamily();
int TRV3_RegisterFamily();
