#pragma once
// Debug traces: developer output only (Qt's debug channel), never the application log.

namespace platform {
void PLATFORM_DebugPrintf(const char *format, ...) __attribute__((format(printf, 1, 2)));
}
