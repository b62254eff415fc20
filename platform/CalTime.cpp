#include "platform/CalTime.h"

namespace platform {

CalTime CALTIME_Now() { return CALTIME_FromUnix(std::time(nullptr)); }

std::time_t CALTIME_ToUnix(CalTime t)
{
    return static_cast<std::time_t>(static_cast<std::int64_t>(t) - kSeconds1900To1970);
}

CalTime CALTIME_FromUnix(std::time_t t)
{
    std::int64_t v = static_cast<std::int64_t>(t) + kSeconds1900To1970;
    if (v < 0) return 0;
    if (v > 0xFFFFFFFFLL) return 0xFFFFFFFFu;
    return static_cast<CalTime>(v);
}

CalTime CALTIME_FromGaugeTime(std::uint32_t secondsFrom2000)
{
    std::int64_t v = static_cast<std::int64_t>(secondsFrom2000) + kSeconds1900To2000;
    return v > 0xFFFFFFFFLL ? 0xFFFFFFFFu : static_cast<CalTime>(v);
}

std::uint32_t CALTIME_ToGaugeTime(CalTime t)
{
    std::int64_t v = static_cast<std::int64_t>(t) - kSeconds1900To2000;
    return v < 0 ? 0u : static_cast<std::uint32_t>(v);
}

bool CALTIME_ToLocal(CalTime t, std::tm &out)
{
    if (t == CALTIME_UNKNOWN) return false;
    std::time_t u = CALTIME_ToUnix(t);
    return localtime_r(&u, &out) != nullptr;
}

CalTime CALTIME_FromLocal(std::tm local)
{
    local.tm_isdst = -1;
    std::time_t u = std::mktime(&local);
    if (u == static_cast<std::time_t>(-1)) return 0;
    return CALTIME_FromUnix(u);
}

std::string CALTIME_Format(CalTime t, const char *format)
{
    std::tm tm{};
    if (!CALTIME_ToLocal(t, tm)) return {};
    char buf[256];
    std::size_t n = std::strftime(buf, sizeof buf, format, &tm);
    return std::string(buf, n);
}

std::string CALTIME_FormatNow(const char *format) { return CALTIME_Format(CALTIME_Now(), format); }

} // namespace platform
