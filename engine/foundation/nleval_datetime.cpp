// Calendar and clock routines on TDateTime: days since 30 December 1899 with
// the time of day as the fraction. Before day 0 the integral part is the
// day and the fraction, taken as positive, still the time of day, so
// differences and moves go through a linear timeline first.
//
// Texts use the process's default settings: short date "d/m/y", long date
// "dd mmmm yyyy", short time "hh:nn", long time "hh:nn:ss", "AM"/"PM", a
// two-digit-year window of 50 and the separators "-" and ":".
#include <cerrno>
#include <cmath>
#include <ctime>

#include "engine/foundation/nleval_library.h"
#include "engine/foundation/nlmessages.h"
#include "engine/foundation/nlwakeup.h"

using namespace nolt_library;

namespace {

// The same character is written for '/' by FormatPicture and split on by ParseDate, so both
// directions change together. A text such as "5/3/24" has no '-' and is refused as a bad format.
constexpr char DateSeparator = '-';
constexpr char TimeSeparator = ':';
constexpr std::string_view ShortDateFormat = "d/m/y";
constexpr std::string_view LongDateFormat = "dd mmmm yyyy";
constexpr std::string_view ShortTimeFormat = "hh:nn";
constexpr std::string_view LongTimeFormat = "hh:nn:ss";
constexpr int64_t MSecsPerDay = 86400000;
// Day number of 1970-01-01, the value DayNumber gives for that date; ToUnix subtracts it and
// UnixToDateTime adds it.
constexpr double UnixEpoch = 25569;

// Indexed by the weekday FormatPicture works out, 0 for Sunday, so the order must stay Sunday
// first.
constexpr const char* ShortDayNames[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
constexpr const char* LongDayNames[] = {"Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"};
constexpr const char* ShortMonthNames[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                           "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
constexpr const char* LongMonthNames[] = {"January", "February", "March",     "April",   "May",      "June",
                                          "July",    "August",   "September", "October", "November", "December"};

// ---- Calendar

bool IsLeapYear(int64_t y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }
// The month indexes the table, so it must already lie in 1 to 12; IsValidDate tests it before
// calling here.
int DaysInMonth(int64_t y, int m) {
  constexpr int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return m == 2 && IsLeapYear(y) ? 29 : days[m - 1];
}
bool IsValidDate(int64_t y, int64_t m, int64_t d) {
  return y >= 1 && y <= 9999 && m >= 1 && m <= 12 && d >= 1 && d <= DaysInMonth(y, static_cast<int>(m));
}
// 23:59:60 is accepted as well, and EncodeTimeOf turns it into 1.0 or slightly more instead of a
// fraction below 1.
bool IsValidTime(int64_t h, int64_t n, int64_t s, int64_t ms) {
  if (h == 23 && n == 59 && s == 60) return ms >= 0 && ms < 1000;  // a leap second
  return h >= 0 && h < 24 && n >= 0 && n < 60 && s >= 0 && s < 60 && ms >= 0 && ms < 1000;
}

// Day numbers of the proleptic Gregorian calendar, day 0 = 1899-12-30.
int64_t DayNumber(int64_t y, int64_t m, int64_t d) {
  // Years are counted from March here, so January and February belong to the year before and a
  // leap day is the last day of its year.
  y -= m <= 2;
  // Division truncates towards zero, so a negative year is shifted by 399 first to get the floor;
  // the year within the 400-year cycle then stays in 0 to 399.
  const int64_t era = (y >= 0 ? y : y - 399) / 400;
  const int64_t yoe = y - era * 400;
  // With March as month 0, (153 * month + 2) / 5 gives the days before that month. For 1 January
  // 1970 the month is 10, so doy is 1532 / 5 = 306, in the shifted year 1969.
  const int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + doe - 719468 + 25569;  // 1970-01-01 is day 25569
}
struct TDate {
  int64_t Year;
  int Month, Day;
};
// The inverse of DayNumber: it undoes the same shift, finds the 400-year cycle of 146097 days,
// then the year, the March-based month and the day. It does no range check on the year it returns.
TDate CalendarDate(int64_t dayNumber) {
  const int64_t z = dayNumber - 25569 + 719468;
  const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const int64_t doe = z - era * 146097;
  // Takes out the leap days gathered so far in the cycle before dividing by 365; without this the
  // last days of a long stretch of years would fall into the following year.
  const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  // Inverts the month formula of DayNumber. For doy 306 it gives 1532 / 153 = 10, then day 306 -
  // 306 + 1 = 1 and month 10 - 9 = 1, so 1 January.
  const int64_t mp = (5 * doy + 2) / 153;
  const int d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
  const int m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  // January and February go back to the calendar year they were moved out of.
  return {yoe + era * 400 + (m <= 2), m, d};
}

[[noreturn]] void RaiseBadDate(int64_t y, int64_t m, int64_t d) {
  NoltExceptionFmt("%d-%d-%d is not a valid date", {y, m, d});
}
// Raises for anything outside years 1 to 9999 or past the month's end; IncYear relies on this to
// refuse a result out of range.
double EncodeDateOf(int64_t y, int64_t m, int64_t d) {
  if (!IsValidDate(y, m, d)) RaiseBadDate(y, m, d);
  return static_cast<double>(DayNumber(y, m, d));
}
// The parts are summed as whole milliseconds and divided once, so there is a single rounding:
// 06:00 is 21600000 / 86400000 = 0.25.
double EncodeTimeOf(int64_t h, int64_t n, int64_t s, int64_t ms) {
  if (!IsValidTime(h, n, s, ms))
    NoltExceptionFmt("%d:%d:%d.%d is not a valid time", {h, n, s, ms});
  return static_cast<double>(h * 3600000 + n * 60000 + s * 1000 + ms) / MSecsPerDay;
}

// A value taken apart: its day and its time of day in milliseconds, rounded
// to the nearest one (a time that rounds up to midnight moves the day on).
struct TMoment {
  int64_t Day;
  int64_t MSec;
};
// The absolute value makes the time of day positive on both sides of day 0: -1.25 gives day -1 and
// 21600000 ms, which is 06:00.
TMoment Split(double value) {
  const double day = std::trunc(value);
  TMoment m{static_cast<int64_t>(day), std::llround(std::fabs(value - day) * MSecsPerDay)};
  if (m.MSec >= MSecsPerDay) {
    m.MSec -= MSecsPerDay;
    m.Day += value < 0 ? -1 : 1;
  }
  return m;
}
// Date and time composed the way TDateTime stores them.
double Compose(double date, double time) {
  // Only the day of date and only the fraction of time count, so callers may pass complete values
  // for either. Compose(45000.75, 0.5) is 45000.5, and Compose(-2, 0.25) is -2.25 because the
  // fraction is moved away from zero.
  const double day = std::trunc(date), t = std::fabs(time - std::trunc(time));
  return date >= 0 ? day + t : day - t;
}

// Puts a value on a scale where later moments are larger numbers, which stored values before day 0
// are not: -1.25 (day -1, 06:00) becomes -2 + 1.25 = -0.75.
double Linear(double value) { return value >= 0 ? value : 2 * std::trunc(value) - value; }
// Reverses Linear. For -0.75 the floor is -1 and the time of day 0.25, so the result is -1.25.
double FromLinear(double linear) {
  if (linear >= 0) return linear;
  const double day = std::floor(linear);
  return day - (linear - day);
}

// ---- Text forms

std::string TwoDigits(int64_t v) { return (v < 10 ? "0" : "") + std::to_string(v); }

// The default depth is given here, and the definition below may not repeat it.
std::string FormatPicture(std::string_view picture, double value, int depth = 0);

// The hour is written 12-hour when the picture has an am/pm or a/p marker.
bool HasMarker(std::string_view picture) {
  // Quoted text is stepped over, so an "am/pm" written as a literal does not switch the hours to
  // 12-hour form.
  for (size_t i = 0; i < picture.size(); ++i) {
    if (picture[i] == '"' || picture[i] == '\'') {
      const size_t close = picture.find(picture[i], i + 1);
      // An unclosed quote makes the rest of the picture literal, as in FormatPicture, so no marker
      // can follow.
      if (close == std::string_view::npos) return false;
      i = close;
      continue;
    }
    const std::string rest = AsciiLower(picture.substr(i, 5));
    if (rest.starts_with("am/pm") || rest.starts_with("a/p")) return true;
  }
  return false;
}

// Walks the picture once; each pass consumes a quoted literal, a marker, or a run of one repeated
// letter whose length selects the form. Letter case does not matter for the codes. With 45000.5,
// "c" gives "15-3-23 12:00:00".
std::string FormatPicture(std::string_view picture, double value, int depth) {
  // All fields come from one rounding to milliseconds, so a time that rounds up to midnight shows
  // the new day with 00:00:00 and never a mixture of the two days.
  const TMoment m = Split(value);
  const TDate date = CalendarDate(m.Day);
  const int64_t hour = m.MSec / 3600000, minute = m.MSec / 60000 % 60, second = m.MSec / 1000 % 60,
                msec = m.MSec % 1000;
  // The extra + 7 keeps the remainder positive for days before 1. Day 0 gives -1, then 6,
  // Saturday; day 1 gives 0, Sunday.
  const int dow = static_cast<int>(((m.Day - 1) % 7 + 7) % 7);  // day 0 was a Saturday
  // Decided for the whole picture beforehand, because the marker usually stands after the hour it
  // affects.
  const bool twelveHour = HasMarker(picture);
  std::string out;
  for (size_t i = 0; i < picture.size();) {
    const char c = picture[i];
    const char lower = static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c);
    // Only letters form runs; for any other character the run stays 1. Setting bit 32 folds upper
    // case, so "Hh" counts as two.
    size_t run = 1;
    while (i + run < picture.size() && (picture[i + run] | 32) == lower && lower >= 'a' && lower <= 'z') ++run;
    if (c == '"' || c == '\'') {
      const size_t close = picture.find(c, i + 1);
      // Without a closing quote the literal runs to the end of the picture; i then passes the size
      // and the loop ends.
      const size_t end = close == std::string_view::npos ? picture.size() : close;
      out.append(picture.substr(i + 1, end - i - 1));
      i = end + 1;
      continue;
    }
    // Has to come before the switch, where the 'm' inside the marker would be written as a month.
    const std::string marker = AsciiLower(picture.substr(i, 5));
    if (marker.starts_with("am/pm")) {
      out += hour < 12 ? "AM" : "PM";
      i += 5;
      continue;
    }
    if (marker.starts_with("a/p")) {
      out += hour < 12 ? "a" : "p";
      i += 3;
      continue;
    }
    // Short and long formats inside a format are written once, not again.
    const auto nested = [&](std::string_view format) {
      // The top call has depth 0, so formats nest two levels at most; this bounds the recursion
      // even if a format constant came to contain a code that names itself.
      if (depth < 2) out += FormatPicture(format, value, depth + 1);
    };
    switch (lower) {
      // One or two letters write the day number, three or four the weekday name, five the short
      // date and six or more the long date.
      case 'd':
        if (run == 1) out += std::to_string(date.Day);
        else if (run == 2) out += TwoDigits(date.Day);
        else if (run == 3) out += ShortDayNames[dow];
        else if (run == 4) out += LongDayNames[dow];
        else if (run == 5) nested(ShortDateFormat);
        else nested(LongDateFormat);
        break;
      // This letter is the month wherever it stands, also after an hour; minutes are 'n'. On 5
      // March at 14:07, "hh:nn" gives 14:07 but "hh:mm" gives 14:03.
      case 'm':
        if (run == 1) out += std::to_string(date.Month);
        else if (run == 2) out += TwoDigits(date.Month);
        else if (run == 3) out += ShortMonthNames[date.Month - 1];
        else out += LongMonthNames[date.Month - 1];
        break;
      case 'y':
        out += run <= 2 ? TwoDigits(date.Year % 100) : std::to_string(date.Year);
        break;
      case 'h': {
        int64_t h = hour;
        // Hours 0 and 12 both show as 12, and 13 shows as 1.
        if (twelveHour) h = h % 12 == 0 ? 12 : h % 12;
        out += run == 1 ? std::to_string(h) : TwoDigits(h);
        break;
      }
      case 'n': out += run == 1 ? std::to_string(minute) : TwoDigits(minute); break;
      case 's': out += run == 1 ? std::to_string(second) : TwoDigits(second); break;
      case 'z': {
        std::string ms = std::to_string(msec);
        // Three or more letters pad to three digits, so 7 ms is "007"; fewer give "7". The value
        // is below 1000, so the pad count cannot wrap below zero.
        if (run >= 3) ms.insert(0, 3 - ms.size(), '0');
        out += ms;
        break;
      }
      case 't': nested(run == 1 ? ShortTimeFormat : LongTimeFormat); break;
      case 'c':
        nested(ShortDateFormat);
        // A value at exact midnight shows the date alone. The depth is tested here too, so that no
        // lone blank is written when the time would not be.
        if (m.MSec != 0 && depth < 2) out += " " + FormatPicture(LongTimeFormat, value, depth + 1);
        break;
      default:
        // The two separator characters stand for the settings; anything else unknown is copied
        // with its whole run.
        if (c == '/') out += DateSeparator;
        else if (c == ':') out += TimeSeparator;
        else out.append(picture.substr(i, run));
        break;
    }
    i += run;
  }
  return out;
}

std::string DateTimeText(double value) { return FormatPicture("c", value); }

// ---- Clock

double NowLocal() {
  // Built from the local calendar fields, so the zone and daylight rules are already in the value;
  // nanoseconds are cut down to milliseconds.
  timespec now;
  clock_gettime(CLOCK_REALTIME, &now);
  tm local;
  localtime_r(&now.tv_sec, &local);
  return static_cast<double>(DayNumber(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday)) +
         static_cast<double>((local.tm_hour * 3600 + local.tm_min * 60 + local.tm_sec) * int64_t{1000} +
                             now.tv_nsec / 1000000) /
             MSecsPerDay;
}

// The local zone's distance from UTC in seconds at a moment.
int64_t LocalOffset(int64_t seconds) {
  tm local;
  const time_t t = static_cast<time_t>(seconds);
  localtime_r(&t, &local);
  // Positive east of Greenwich, so UTC is the local time minus this.
  return local.tm_gmtoff;
}

// Milliseconds dropped, then whole seconds from the epoch; a local value is
// moved to UTC by the zone's offset at that moment.
int64_t ToUnix(double value, bool inputIsUTC) {
  const TMoment m = Split(value);
  // Cutting the milliseconds off here keeps the rounding below from moving a value such as
  // 10:00:00.900 to the next second.
  const double whole = Compose(static_cast<double>(m.Day), static_cast<double>(m.MSec / 1000 * 1000) / MSecsPerDay);
  // The scaled fraction can land just beside a whole number, hence the rounding rather than a
  // cast; 25569.5 gives 43200. Linear keeps values before day 0 in proper order.
  const int64_t seconds = std::llround((Linear(whole) - UnixEpoch) * 86400);
  if (inputIsUTC) return seconds;
  // The offset at the moment itself: first guessed from the wall time read
  // as UTC, then taken again at the moment that guess gives.
  const int64_t guess = seconds - LocalOffset(seconds);
  // Say the offset changes from -18000 to -14400 at moment T, and the wall time read as UTC is T -
  // 10800. The first lookup gives -18000 and the guess T + 7200; the second gives -14400 and the
  // right moment T + 3600.
  return seconds - LocalOffset(guess);
}

// ---- Reading texts

int64_t CurrentYear() { return CalendarDate(static_cast<int64_t>(NowLocal())).Year; }

// Digits only, at most 9 of them.
bool ReadNumber(std::string_view s, int64_t& value) {
  s = TrimBlanks(s);
  // Nine digits stay far below the integer limit, so the loop needs no overflow check. A sign is
  // no digit and is refused.
  if (s.empty() || s.size() > 9) return false;
  // Written before the digits are checked, so after a false return the value may hold a partial
  // number and must not be used.
  value = 0;
  for (char c : s) {
    if (c < '0' || c > '9') return false;
    value = value * 10 + (c - '0');
  }
  return true;
}
// Returns at least one part, and empty parts are kept: "1--2" gives three, of which ReadNumber
// refuses the middle one. The parts are views into the caller's text and must not outlive it.
std::vector<std::string_view> Parts(std::string_view s, char separator) {
  std::vector<std::string_view> parts;
  for (size_t start = 0;;) {
    const size_t at = s.find(separator, start);
    parts.push_back(s.substr(start, at == std::string_view::npos ? std::string_view::npos : at - start));
    if (at == std::string_view::npos) return parts;
    start = at + 1;
  }
}

// BadFormat means the text could not be read as numbers in their places; BadDate means it could
// but names no real day, such as 31-2-2024.
enum class EParse { Ok, BadFormat, BadDate };

// Day, month and year in the order of the short date format; a missing year
// is this year, a two-digit one falls in the 100 years from 50 years ago.
EParse ParseDate(std::string_view s, double& value) {
  const std::vector<std::string_view> parts = Parts(TrimBlanks(s), DateSeparator);
  if (parts.size() < 2 || parts.size() > 3) return EParse::BadFormat;
  int64_t day, month, year = CurrentYear();
  if (!ReadNumber(parts[0], day) || !ReadNumber(parts[1], month)) return EParse::BadFormat;
  if (parts.size() == 3) {
    if (!ReadNumber(parts[2], year)) return EParse::BadFormat;
    // The number of characters decides, not only the value: "24" is moved into the window, while
    // "0024" stays the year 24.
    if (TrimBlanks(parts[2]).size() <= 2 && year < 100) {
      const int64_t first = CurrentYear() - 50;
      // Starts from the century of the window's first year and moves on by one century if the
      // result lies before it. With 2025 as this year the window starts at 1975: 80 gives 1980,
      // and 24 gives 1924, then 2024.
      year += first / 100 * 100;
      if (year < first) year += 100;
    }
  }
  if (!IsValidDate(year, month, day)) return EParse::BadDate;
  value = static_cast<double>(DayNumber(year, month, day));
  return EParse::Ok;
}

// Hours, minutes and optional seconds and milliseconds, with an optional
// AM or PM marker.
bool ParseTime(std::string_view s, double& value) {
  s = TrimBlanks(s);
  // -1 means no marker, 0 AM and 1 PM.
  int pm = -1;
  const std::string tail = AsciiUpper(s.substr(s.size() >= 2 ? s.size() - 2 : 0));
  if (tail == "AM" || tail == "PM") {
    pm = tail == "PM";
    s = TrimBlanks(s.substr(0, s.size() - 2));
  }
  const std::vector<std::string_view> parts = Parts(s, TimeSeparator);
  if (parts.size() < 2 || parts.size() > 3) return false;
  int64_t h, n, sec = 0, ms = 0;
  if (!ReadNumber(parts[0], h) || !ReadNumber(parts[1], n)) return false;
  if (parts.size() == 3) {
    const size_t dot = parts[2].find('.');
    if (!ReadNumber(parts[2].substr(0, dot), sec)) return false;
    // The digits after the dot are a count of milliseconds, not a decimal fraction: ".5" is 5 ms
    // and ".500" is 500 ms.
    if (dot != std::string_view::npos && !ReadNumber(parts[2].substr(dot + 1), ms)) return false;
  }
  if (pm >= 0) {
    // With a marker only hours 1 to 12 are valid; the remainder then makes 12 AM hour 0 and 12 PM
    // hour 12.
    if (h < 1 || h > 12) return false;
    h = h % 12 + (pm ? 12 : 0);
  }
  if (!IsValidTime(h, n, sec, ms)) return false;
  value = static_cast<double>(h * 3600000 + n * 60000 + sec * 1000 + ms) / MSecsPerDay;
  return true;
}

[[noreturn]] void RaiseDate(EParse why, std::string_view s) {
  if (why == EParse::BadDate) NoltException("Invalid date");
  RaiseInvalid(s, " is not a valid date format");
}

// A text with a time separator: the part after the last blank before it is
// the time, the part before that blank the date.
bool ParseDateTime(std::string_view s, double& value, EParse& why) {
  why = EParse::BadFormat;
  s = TrimBlanks(s);
  const size_t colon = s.find(TimeSeparator);
  if (colon == std::string_view::npos) return (why = ParseDate(s, value)) == EParse::Ok;
  // Searching backwards from the colon leaves out the blank before an AM or PM marker, so "10:30
  // PM" is wholly a time and gets day 0 as its date.
  const size_t blank = s.find_last_of(' ', colon);
  double date = 0, time;
  if (blank != std::string_view::npos && (why = ParseDate(s.substr(0, blank), date)) != EParse::Ok) return false;
  if (!ParseTime(blank == std::string_view::npos ? s : s.substr(blank + 1), time)) {
    // A date that was read correctly has left Ok in why, so the failure of the time must set the
    // reason again.
    why = EParse::BadFormat;
    return false;
  }
  value = Compose(date, time);
  return true;
}

// ---- Natives

void EncodeDate(void** p, void* r) {
  Result<double>(r, EncodeDateOf(Arg<uint16_t>(p, 0), Arg<uint16_t>(p, 1), Arg<uint16_t>(p, 2)));
}
void EncodeTime(void** p, void* r) {
  Result<double>(r, EncodeTimeOf(Arg<uint16_t>(p, 0), Arg<uint16_t>(p, 1), Arg<uint16_t>(p, 2), Arg<uint16_t>(p, 3)));
}
void DecodeDate(void** p) {
  // Goes through the same rounding as DecodeTime, so the two agree on the day when a time rounds
  // up to midnight.
  const TDate d = CalendarDate(Split(Arg<double>(p, 0)).Day);
  Out<uint16_t>(p, 1, static_cast<uint16_t>(d.Year));
  Out<uint16_t>(p, 2, static_cast<uint16_t>(d.Month));
  Out<uint16_t>(p, 3, static_cast<uint16_t>(d.Day));
}
void DecodeDateFully(void** p, void* r) {
  const int64_t day = Split(Arg<double>(p, 0)).Day;
  // Parameters 0 to 3 have the same places in both declarations, so the year, month and day can be
  // written by the simpler routine.
  DecodeDate(p);
  // Counts from 1 for Sunday to 7 for Saturday, one more than the index used for the day names.
  Out<uint16_t>(p, 4, static_cast<uint16_t>(((day - 1) % 7 + 7) % 7 + 1));
  ResultBool(r, IsLeapYear(CalendarDate(day).Year));
}
void DecodeTime(void** p) {
  const int64_t ms = Split(Arg<double>(p, 0)).MSec;
  Out<uint16_t>(p, 1, static_cast<uint16_t>(ms / 3600000));
  Out<uint16_t>(p, 2, static_cast<uint16_t>(ms / 60000 % 60));
  Out<uint16_t>(p, 3, static_cast<uint16_t>(ms / 1000 % 60));
  Out<uint16_t>(p, 4, static_cast<uint16_t>(ms % 1000));
}
void DateTimeToStr(void** p, void* r) { ResultText(r, DateTimeText(Arg<double>(p, 0))); }
void DateToStr(void** p, void* r) { ResultText(r, FormatPicture(ShortDateFormat, Arg<double>(p, 0))); }
void TimeToStr(void** p, void* r) { ResultText(r, FormatPicture(LongTimeFormat, Arg<double>(p, 0))); }
void Date(void**, void* r) { Result<double>(r, std::trunc(NowLocal())); }
void Time(void**, void* r) {
  const double now = NowLocal();
  Result<double>(r, now - std::trunc(now));
}
void Now(void**, void* r) { Result<double>(r, NowLocal()); }
// The way through Unix seconds drops the milliseconds, so the result is a whole second, unlike
// Now.
void NowUTC(void**, void* r) { Result<double>(r, UnixToDateTime(ToUnix(NowLocal(), false), true)); }

// The monotonic clock, or the wall clock where there is none.
void GetTickCount(void**, void* r) {
  timespec now;
  if (clock_gettime(CLOCK_MONOTONIC, &now) != 0) clock_gettime(CLOCK_REALTIME, &now);
  // The start of the monotonic clock is arbitrary, so only differences between two results have a
  // meaning.
  Result<uint64_t>(r, static_cast<uint64_t>(now.tv_sec) * 1000 + static_cast<uint64_t>(now.tv_nsec) / 1000000);
}
// A stop request ends the wait early: the runner serves it right after.
void Sleep(void** p) { NoltSleepUnlessWoken(std::chrono::milliseconds(Arg<uint32_t>(p, 0))); }

// Both replacements write back to the first parameter and differ only in which value supplies the
// day. Replacing the time of 45000.75 by 0.25 gives 45000.25.
void ReplaceTime(void** p) { Out<double>(p, 0, Compose(Arg<double>(p, 0), Arg<double>(p, 1))); }
void ReplaceDate(void** p) { Out<double>(p, 0, Compose(Arg<double>(p, 1), Arg<double>(p, 0))); }
void FormatDateTime(void** p, void* r) { ResultText(r, FormatPicture(Text(p, 0), Arg<double>(p, 1))); }

// One body serves both overloads. ParseDate leaves value unset on failure, so that path must
// either raise or take the default before the result is stored.
template <bool WithDefault> void StrToDate(void** p, void* r) {
  double value;
  const EParse why = ParseDate(Text(p, 0), value);
  if (why != EParse::Ok) {
    if (!WithDefault) RaiseDate(why, Text(p, 0));
    value = Arg<double>(p, 1);
  }
  Result<double>(r, value);
}
template <bool WithDefault> void StrToTime(void** p, void* r) {
  double value;
  if (!ParseTime(Text(p, 0), value)) {
    if (!WithDefault) RaiseInvalid(Text(p, 0), " is not a valid time");
    value = Arg<double>(p, 1);
  }
  Result<double>(r, value);
}
template <bool WithDefault> void StrToDateTime(void** p, void* r) {
  double value;
  EParse why;
  if (!ParseDateTime(Text(p, 0), value, why)) {
    if (!WithDefault) {
      // An impossible date keeps its own message even when a time follows it.
      if (Text(p, 0).find(TimeSeparator) != std::string_view::npos && why == EParse::BadFormat)
        RaiseInvalid(Text(p, 0), " is not a valid time");
      RaiseDate(why, Text(p, 0));
    }
    value = Arg<double>(p, 1);
  }
  Result<double>(r, value);
}

void DateTimeToUnix(void** p, void* r) { Result<int64_t>(r, ToUnix(Arg<double>(p, 0), Arg<uint8_t>(p, 1) != 0)); }
void UnixToDateTimeNative(void** p, void* r) { Result<double>(r, UnixToDateTime(Arg<int64_t>(p, 0), Arg<uint8_t>(p, 1) != 0)); }
void UnixTime(void**, void* r) { Result<int64_t>(r, ToUnix(NowLocal(), false)); }

// The absolute difference in days, plus half a millisecond.
double DaysApart(void** p) {
  // Both values are made linear first so that differences across day 0 are right. The half
  // millisecond lifts a difference that floating point left just short of a whole unit, which
  // truncation would otherwise count as one less.
  return std::fabs(Linear(Arg<double>(p, 0)) - Linear(Arg<double>(p, 1))) + 0.5 / MSecsPerDay;
}
// In units of Den / Num days (a year is 36525 / 100 days), truncated.
template <class T, int64_t Num, int64_t Den = 1> void Between(void** p, void* r) {
  // For years this is days * 100 / 36525: 365 days give 0.999 and so 0, while 366 give 1.002 and
  // so 1. Months use 30.4375 days, so 30 days are 0 months and 31 are 1.
  Result<T>(r, static_cast<T>(std::trunc(DaysApart(p) * Num / Den)));
}
void WeeksBetween(void** p, void* r) { Result<int32_t>(r, static_cast<int32_t>(std::trunc(DaysApart(p)) / 7)); }

void IncYear(void** p, void* r) {
  const double value = Arg<double>(p, 0);
  const TDate d = CalendarDate(Split(value).Day);
  // Added in 64 bits, so an extreme number of years cannot overflow and reaches the range check in
  // EncodeDateOf.
  const int64_t year = d.Year + Arg<int32_t>(p, 1);
  // 29 February becomes 28 February when the target year has no leap day; other days exist in
  // every year.
  const int day = d.Month == 2 && d.Day == 29 && !IsLeapYear(year) ? 28 : d.Day;
  Result<double>(r, Compose(EncodeDateOf(year, d.Month, day), value));
}
// PerDay is the number of units in a day. Adding 12 hours to -1.25 goes from -0.75 to -0.25 and
// back to -1.75, the same day at 18:00; adding 0.5 directly would give -0.75, which is day 0.
template <class N, int64_t PerDay> void Move(void** p, void* r) {
  const double by = static_cast<double>(Arg<N>(p, 1)) / PerDay;
  Result<double>(r, FromLinear(Linear(Arg<double>(p, 0)) + by));
}
void IncWeek(void** p, void* r) {
  // The factor 7.0 makes the product floating point, so a large number of weeks cannot overflow an
  // integer.
  Result<double>(r, FromLinear(Linear(Arg<double>(p, 0)) + 7.0 * Arg<int32_t>(p, 1)));
}

}  // namespace

double nolt_library::UnixToDateTime(int64_t seconds, bool returnUTC) {
  // The seconds already name a UTC moment, so one offset lookup is enough here, whereas ToUnix has
  // to guess first.
  if (!returnUTC) seconds += LocalOffset(seconds);
  return FromLinear(UnixEpoch + static_cast<double>(seconds) / 86400);
}

const TNoltRoutineTable& NoltDateTimeRoutines() {
  // Each declaration fixes the order and types of the parameters that its native reads by index,
  // so the two must be changed together. The true and false instantiations are the overloads with
  // and without a default.
  static const TNoltRuntimeRoutine Routines[] = {
      Func<EncodeDate>("function EncodeDate(Year, Month, Day: UInt16): TDateTime;"),
      Func<EncodeTime>("function EncodeTime(Hour, Min, Sec, MSec: UInt16): TDateTime;"),
      Proc<DecodeDate>("procedure DecodeDate(DateTime: TDateTime; var Year, Month, Day: UInt16);"),
      Func<DecodeDateFully>("function DecodeDateFully(DateTime: TDateTime; var Year, Month, Day, DOW: UInt16): Boolean;"),
      Proc<DecodeTime>("procedure DecodeTime(DateTime: TDateTime; var Hour, Min, Sec, MSec: UInt16);"),
      Func<DateTimeToStr>("function DateTimeToStr(const DateTime: TDateTime): string;"),
      Func<DateToStr>("function DateToStr(const DateTime: TDateTime): string;"),
      Func<TimeToStr>("function TimeToStr(const DateTime: TDateTime): string;"),
      Func<Date>("function Date: TDateTime;"),
      Func<Time>("function Time: TDateTime;"),
      Func<Now>("function Now: TDateTime;"),
      Func<NowUTC>("function NowUTC: TDateTime;"),
      Func<GetTickCount>("function GetTickCount: UInt64;"),
      Proc<Sleep>("procedure Sleep(MilliSeconds: UInt32);"),
      Proc<ReplaceTime>("procedure ReplaceTime(var DateTime: TDateTime; NewTime: TDateTime);"),
      Proc<ReplaceDate>("procedure ReplaceDate(var DateTime: TDateTime; NewDate: TDateTime);"),
      Func<FormatDateTime>("function FormatDateTime(Format: string; DateTime: TDateTime): string;"),
      Func<StrToDate<false>>("function StrToDate(s: string): TDateTime; overload;"),
      Func<StrToDate<true>>("function StrToDate(s: string; Default: TDateTime): TDateTime; overload;"),
      Func<StrToTime<false>>("function StrToTime(s: string): TDateTime; overload;"),
      Func<StrToTime<true>>("function StrToTime(s: string; Default: TDateTime): TDateTime; overload;"),
      Func<StrToDateTime<false>>("function StrToDateTime(s: string): TDateTime; overload;"),
      Func<StrToDateTime<true>>("function StrToDateTime(s: string; Default: TDateTime): TDateTime; overload;"),
      Func<DateTimeToUnix>("function DateTimeToUnix(const Value: TDateTime; InputIsUTC: Boolean = True): Int64;"),
      Func<UnixToDateTimeNative>("function UnixToDateTime(const Value: Int64; ReturnUTC: Boolean = True): TDateTime;"),
      Func<UnixTime>("function UnixTime: Int64;"),
      Func<Between<int32_t, 100, 36525>>("function YearsBetween(const ANow, AThen: TDateTime): Int32;"),
      Func<Between<int32_t, 10000, 304375>>("function MonthsBetween(const ANow, AThen: TDateTime): Int32;"),
      Func<WeeksBetween>("function WeeksBetween(const ANow, AThen: TDateTime): Int32;"),
      Func<Between<int32_t, 1>>("function DaysBetween(const ANow, AThen: TDateTime): Int32;"),
      Func<Between<int64_t, 24>>("function HoursBetween(const ANow, AThen: TDateTime): Int64;"),
      Func<Between<int64_t, 1440>>("function MinutesBetween(const ANow, AThen: TDateTime): Int64;"),
      Func<Between<int64_t, 86400>>("function SecondsBetween(const ANow, AThen: TDateTime): Int64;"),
      Func<Between<int64_t, MSecsPerDay>>("function MilliSecondsBetween(const ANow, AThen: TDateTime): Int64;"),
      Func<IncYear>("function IncYear(const Value: TDateTime; const NumberOfYears: Int32 = 1): TDateTime;"),
      Func<IncWeek>("function IncWeek(const Value: TDateTime; const NumberOfWeeks: Int32 = 1): TDateTime;"),
      Func<Move<int32_t, 1>>("function IncDay(const Value: TDateTime; const NumberOfDays: Int32 = 1): TDateTime;"),
      Func<Move<int64_t, 24>>("function IncHour(const Value: TDateTime; const NumberOfHours: Int64 = 1): TDateTime;"),
      Func<Move<int64_t, 1440>>("function IncMinute(const Value: TDateTime; const NumberOfMinutes: Int64 = 1): TDateTime;"),
      Func<Move<int64_t, 86400>>("function IncSecond(const Value: TDateTime; const NumberOfSeconds: Int64 = 1): TDateTime;"),
      Func<Move<int64_t, MSecsPerDay>>(
          "function IncMilliSecond(const Value: TDateTime; const NumberOfMilliSeconds: Int64 = 1): TDateTime;"),
  };
  // The count comes from the array itself, so a new entry needs no other change. Both objects are
  // static because the caller receives a reference.
  static const TNoltRoutineTable Table{Routines, static_cast<int>(std::size(Routines))};
  return Table;
}
