#pragma once
// Plugs the file-based families into the link's tables: ZELTA (gauge type 5) and ZELMO (gauge
// type 14), their decoders into the receive dispatcher and their encoders into the command
// layer. Called once at start-up, before any connection. 0, or the first table's refusal.
int ZELTAMO_RegisterFamilies();
