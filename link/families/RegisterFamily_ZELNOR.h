#pragma once
// Plugs the ZELNOR family (gauge types 6 and 10) into the link's tables: its decoder into the
// receive dispatcher, its encoders into the command layer. Called once at start-up, before any
// connection. 0, or the first table's refusal.
int ZELNOR_RegisterFamily();
