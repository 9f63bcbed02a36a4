// Date-time values, durations and the monotonic clock. A TDateTime counts
// days since 30 December 1899, 00:00, with the time of day as the fraction;
// it is local time unless a routine says UTC.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

using TDateTime = double;

constexpr int32_t HoursPerDay = 24;
constexpr int32_t MinsPerHour = 60;
constexpr int32_t SecsPerMin = 60;
constexpr int32_t MSecsPerSec = 1000;
constexpr int32_t MinsPerDay = 1440;
constexpr int32_t SecsPerDay = 86400;
constexpr int32_t MSecsPerDay = 86400000;
// Days from 1 January 0001 to 30 December 1899, and to the Unix epoch.
constexpr int32_t DateDelta = 693594;
constexpr int32_t UnixDateDelta = 25569;

// Calendar encoding. The Encode forms raise ETavikException for an invalid
// date or time; the Try forms report it.
bool IsLeapYear(int32_t year);
int32_t DaysInMonth(int32_t year, int32_t month);
bool TryEncodeDate(int32_t year, int32_t month, int32_t day, TDateTime& result);
bool TryEncodeTime(int32_t hour, int32_t min, int32_t sec, int32_t msec, TDateTime& result);
TDateTime EncodeDate(int32_t year, int32_t month, int32_t day);
TDateTime EncodeTime(int32_t hour, int32_t min, int32_t sec, int32_t msec);
// A date part and a time of day joined, honouring the sign of negative dates.
TDateTime ComposeDateTime(TDateTime date, TDateTime time);

struct TDateTimeParts {
  int32_t Year, Month, Day, Hour, Minute, Second, Millisecond;
};
// Milliseconds are rounded to the nearest, carrying into the next day.
TDateTimeParts DecodeDateTime(TDateTime value);
// Raises ETavikException when the parts are not a valid date and time.
TDateTime EncodeDateTime(const TDateTimeParts& parts);

// UTC - local time in minutes at the current moment (positive west of Greenwich).
int32_t GetLocalTimeOffset();
TDateTime Now();
TDateTime UnixToDateTime(int64_t unixSeconds);
// Whole seconds since the Unix epoch, milliseconds dropped.
int64_t DateTimeToUnix(TDateTime value);
TDateTime UniversalToLocal(TDateTime utc);
TDateTime LocalToUniversal(TDateTime local);

// The TDateTime methods and properties of scripts.
// Week is accepted for the script signature; the value is encoded from the
// other parts alone. Each part is taken as an unsigned 16-bit number.
TDateTime DateTimeCreate(int32_t year, int32_t month, int32_t week, int32_t day, int32_t hour, int32_t min,
                         int32_t sec, int32_t msec);
TDateTime DateTimeCreateFromSystem();
TDateTime DateTimeCreateFromUnix();
// ISO 8601 text with an optional zone, returned as UTC; raises when it does not parse.
TDateTime DateTimeCreateFromISO(std::string_view value);
int64_t DateTimeToUnix(TDateTime value, bool isUTC);
std::string DateTimeToISO(TDateTime value, bool isUTC = true);
// Pattern letters: c, d..dddddd, m..mmmm, yy, yyyy, h, hh, n, nn, s, ss, z, zzz,
// t, tt, am/pm, a/p, "/" (date separator), ":" (time separator), quoted text.
std::string DateTimeToString(TDateTime value, std::string_view fmt = "c");

TDateTime DateTimeAddYears(TDateTime value, int32_t amount = 1);
TDateTime DateTimeAddMonths(TDateTime value, int32_t amount = 1);
TDateTime DateTimeAddDays(TDateTime value, int32_t amount = 1);
TDateTime DateTimeAddHours(TDateTime value, int64_t amount = 1);
TDateTime DateTimeAddMinutes(TDateTime value, int64_t amount = 1);
TDateTime DateTimeAddSeconds(TDateTime value, int64_t amount = 1);
TDateTime DateTimeAddMilliseconds(TDateTime value, int64_t amount = 1);

// Whole units between two values; years and months are approximations
// (365.25 and 30.4375 days).
enum class EDateTimeUnit { YEARS, MONTHS, WEEKS, DAYS, HOURS, MINUTES, SECONDS, MILLISECONDS };
int64_t DateTimeBetween(TDateTime a, TDateTime b, EDateTimeUnit unit);

enum class EDateTimePart { YEAR, MONTH, DAY, HOUR, MINUTE, SECOND, MILLISECOND };
TDateTime DateTimeDate(TDateTime value);
TDateTime DateTimeTime(TDateTime value);
TDateTime DateTimeWithDate(TDateTime value, TDateTime date);
TDateTime DateTimeWithTime(TDateTime value, TDateTime time);
int32_t DateTimePart(TDateTime value, EDateTimePart part);
// Replaces one part; raises when the result is not a valid date and time.
TDateTime DateTimeWithPart(TDateTime value, EDateTimePart part, int32_t newValue);

// Text to date-time conversions; false when the text does not convert.
// Default settings: "d-m-y" dates (two-digit years within 50 years of now)
// and "hh:nn:ss" times, either or both.
bool TryTextToDateTime(std::string_view text, TDateTime& result);
// "yyyy-mm-dd", optionally followed by "T" or a space and "hh:nn[:ss[.zzz]]".
bool TryISOTextToDateTime(std::string_view text, TDateTime& result);
// ISO 8601 with an optional zone ("Z", "+hh:mm", "+hhmm", "+hh"), converted to UTC.
bool TryISO8601ToDateTime(std::string_view text, TDateTime& result);

// Durations in milliseconds. The result is the remaining milliseconds.
int32_t MillisecondsToTime(int64_t time, int32_t& days, int32_t& hours, int32_t& mins, int32_t& secs);
int32_t MillisecondsToTime(int64_t time, int32_t& years, int32_t& months, int32_t& weeks, int32_t& days,
                           int32_t& hours, int32_t& mins, int32_t& secs);
// Pattern letters Y M W D h m s u, single or doubled; a backslash escapes the
// next character. A run of three raises "Illegal format "%s"".
std::string FormatMilliseconds(int64_t time, std::string_view format);
// Keeps a literal pattern from converting to the bool of the overload below.
inline std::string FormatMilliseconds(int64_t time, const char* format) {
  return FormatMilliseconds(time, std::string_view(format));
}
std::string FormatMilliseconds(int64_t time, bool timeSymbols = false);

// Monotonic milliseconds (the wall clock when no monotonic clock is readable).
double HighResolutionTime();
