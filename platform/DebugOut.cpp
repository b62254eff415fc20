#include "platform/DebugOut.h"

#include <QtGlobal>

#include <cstdarg>
#include <cstdio>
#include <string>

namespace platform {

void PLATFORM_DebugPrintf(const char *format, ...)
{
    char buf[1024];
    va_list ap;
    va_start(ap, format);
    std::vsnprintf(buf, sizeof buf, format, ap);
    va_end(ap);
    std::string s(buf);
    while (!s.empty() && (s.back() == '\n' || s.back() == '\r')) s.pop_back();
    qDebug("%s", s.c_str());
}

} // namespace platform
