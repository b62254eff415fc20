#include "platform/DebugOut.h"

#include <QLoggingCategory>

#include <cstdarg>
#include <cstdio>
#include <string>

namespace platform {

// Off unless asked for: QT_LOGGING_RULES="tessara.debug=true". A rule names a category and then,
// after its last dot, a message type: the traces are the debug messages of category "tessara".
Q_LOGGING_CATEGORY(lcTessara, "tessara", QtWarningMsg)

void PLATFORM_DebugPrintf(const char *format, ...)
{
    // Traces sit on hot paths (every frame of a transfer): nothing is formatted while they are off.
    if (!lcTessara().isDebugEnabled()) return;
    char buf[1024];
    va_list ap;
    va_start(ap, format);
    std::vsnprintf(buf, sizeof buf, format, ap);
    va_end(ap);
    std::string s(buf);
    while (!s.empty() && (s.back() == '\n' || s.back() == '\r')) s.pop_back();
    qCDebug(lcTessara, "%s", s.c_str());
}

} // namespace platform
