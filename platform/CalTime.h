#pragma once
// Calendar times as the program stores them: unsigned 32-bit seconds from 1900-01-01 (UTC).
// The stored fields are declared as 32-bit signed numbers, but today's values exceed 2^31, so
// they are always handled as unsigned. Gauge time stamps count seconds from 2000-01-01.

#include <cstdint>
#include <ctime>
#include <string>

namespace platform {

constexpr std::int64_t kSeconds1900To1970 = 2208988800LL;
constexpr std::int64_t kSeconds1900To2000 = 3155673600LL;

using CalTime = std::uint32_t;

CalTime CALTIME_Now();
std::time_t CALTIME_ToUnix(CalTime t);
// Times before 1900 or after 2036-02-07 cannot be stored; they clamp to the range's ends.
CalTime CALTIME_FromUnix(std::time_t t);
CalTime CALTIME_FromGaugeTime(std::uint32_t secondsFrom2000);
std::uint32_t CALTIME_ToGaugeTime(CalTime t);
// A stored time of 0 means "not known" (a reading without a time stamp): it has no local time,
// and formats as an empty text, never as a moment of 1900.
constexpr CalTime CALTIME_UNKNOWN = 0;
// Broken-down local time of a stored time; false for CALTIME_UNKNOWN.
bool CALTIME_ToLocal(CalTime t, std::tm &out);
// Stored time of a local date and time (tm fields as for mktime).
CalTime CALTIME_FromLocal(std::tm local);
// strftime of the local time of a stored time; empty for CALTIME_UNKNOWN.
std::string CALTIME_Format(CalTime t, const char *format);
// strftime of the local time now.
std::string CALTIME_FormatNow(const char *format);

} // namespace platform
