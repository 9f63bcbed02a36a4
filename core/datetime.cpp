/*
 * Converts between TDateTime, a count of days with the time of day as its fraction, and calendar
 * fields, Unix seconds, ISO 8601 text, pattern-formatted text and durations. Decoding goes through
 * SplitValue and CivilFromDays into TDateTimeParts; encoding passes the range checks of
 * TryEncodeDate and TryEncodeTime and is joined by ComposeDateTime. The parsers share TTextReader,
 * a cursor over the text, and report bad input by returning false, while the Encode functions
 * raise. A value carries no time zone, so callers have to know whether it is local or UTC.
 */
#include "core/datetime.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <ctime>

#include "core/base.h"

namespace {

// Days since 1970-01-01 of a proleptic Gregorian date, and back.
int64_t DaysFromCivil(int64_t y, int64_t m, int64_t d) {
  // January and February count as months of the year before, which puts the leap day at the end of
  // the counted year. 1970-01-01 becomes year 1969: era 4, yoe 369, doy 306, doe 135080, and 4 *
  // 146097 + 135080 - 719468 = 0.
  y -= m <= 2;
  // Rounds down also for negative years, so yoe stays within 0 to 399.
  const int64_t era = (y >= 0 ? y : y - 399) / 400;
  const int64_t yoe = y - era * 400;
  const int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + doe - 719468;
}

void CivilFromDays(int64_t z, int32_t& year, int32_t& month, int32_t& day) {
  z += 719468;
  const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const int64_t doe = z - era * 146097;
  // Takes out the leap days before dividing by 365; without that, the last days of a long run of
  // years would spill into the next year.
  const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const int64_t mp = (5 * doy + 2) / 153;
  day = static_cast<int32_t>(doy - (153 * mp + 2) / 5 + 1);
  month = static_cast<int32_t>(mp < 10 ? mp + 3 : mp - 9);
  // Undoes the shift of DaysFromCivil: January and February belong to the following calendar year.
  year = static_cast<int32_t>(yoe + era * 400 + (month <= 2));
}

// The whole days and the millisecond of the day of a value; a negative value
// holds its time of day as a positive fraction below its (negative) date.
void SplitValue(TDateTime value, int64_t& days, int64_t& msOfDay) {
  days = static_cast<int64_t>(std::trunc(value));
  // Rounds to the nearest millisecond, since a fraction of a day is seldom exact in binary. -1.25
  // gives day -1 and 21600000 ms, which is 06:00.
  msOfDay = std::llround(std::abs(value - static_cast<double>(days)) * MSecsPerDay);
  // Rounding can reach a full day, which would decode as hour 24. 1.9999999999 becomes day 2 at 0
  // ms.
  if (msOfDay >= MSecsPerDay) {
    msOfDay -= MSecsPerDay;
    days += value < 0 ? -1 : 1;
  }
}

TDateTime FromUnixMilliseconds(int64_t ms) {
  return static_cast<double>(ms) / MSecsPerDay + UnixDateDelta;
}

// A cursor over a text. A failed Number may already have moved At, so a caller that wants to try
// another form has to restore it.
struct TTextReader {
  std::string_view Text;
  size_t At = 0;

  bool AtEnd() const { return At >= Text.size(); }
  // The NUL at the end lets Take and SkipSpaces test the next character without a bounds check of
  // their own.
  char Peek() const { return AtEnd() ? '\0' : Text[At]; }
  bool Take(char c) {
    if (Peek() != c) return false;
    ++At;
    return true;
  }
  // Reads minDigits to maxDigits decimal digits.
  bool Number(int32_t& value, size_t minDigits, size_t maxDigits) {
    size_t start = At;
    value = 0;
    while (!AtEnd() && At - start < maxDigits && Text[At] >= '0' && Text[At] <= '9') value = value * 10 + (Text[At++] - '0');
    // Digits beyond maxDigits stay unread for the next step. The callers ask for at most four, so
    // value cannot overflow.
    return At - start >= minDigits;
  }
  void SkipSpaces() {
    while (Peek() == ' ') ++At;
  }
};

// "hh:nn[:ss[.zzz]]"; the fraction may have any number of digits.
bool ReadTime(TTextReader& r, TDateTime& time, size_t minHourDigits) {
  int32_t h = 0, n = 0, s = 0, ms = 0;
  if (!r.Number(h, minHourDigits, 2) || !r.Take(':') || !r.Number(n, 1, 2)) return false;
  if (r.Take(':')) {
    if (!r.Number(s, 1, 2)) return false;
    if (r.Take('.') || r.Take(',')) {
      // The scale runs 100, 10, 1, 0, so digits after the third are read but add nothing: ".5" is
      // 500 ms and ".1239" is 123 ms.
      int32_t digits = 0, scale = 100;
      while (r.Peek() >= '0' && r.Peek() <= '9') {
        ms += (r.Text[r.At++] - '0') * scale;
        scale /= 10;
        ++digits;
      }
      if (digits == 0) return false;
    }
  }
  // The reader checks digit counts alone; the ranges are checked here, so "25:00" fails at this
  // point.
  return TryEncodeTime(h, n, s, ms, time);
}

// "yyyy-mm-dd" with an optional time after "T" or a space.
bool ReadISODateTime(TTextReader& r, TDateTime& result) {
  int32_t y, m, d;
  if (!r.Number(y, 4, 4) || !r.Take('-') || !r.Number(m, 2, 2) || !r.Take('-') || !r.Number(d, 2, 2)) return false;
  TDateTime date, time = 0;
  if (!TryEncodeDate(y, m, d, date)) return false;
  // Once the separator is taken a time must follow: a date with a trailing space is refused.
  if (r.Take('T') || r.Take(' ')) {
    if (!ReadTime(r, time, 2)) return false;
  }
  result = ComposeDateTime(date, time);
  return true;
}

int32_t ExpandTwoDigitYear(int32_t year) {
  // The two-digit years cover the hundred years that start 50 years ago. In 2024 the threshold is
  // 1974: 74 becomes 1974, while 73 first gives 1973 and is moved to 2073.
  const int32_t threshold = DateTimePart(Now(), EDateTimePart::YEAR) - 50;
  int32_t y = year + (threshold / 100) * 100;
  if (y < threshold) y += 100;
  return y;
}

// "d-m[-y]".
bool ReadShortDate(TTextReader& r, TDateTime& date) {
  int32_t d, m, y;
  if (!r.Number(d, 1, 2) || !r.Take('-') || !r.Number(m, 1, 2)) return false;
  if (r.Take('-')) {
    size_t start = r.At;
    if (!r.Number(y, 1, 4)) return false;
    // The number of digits decides, not the value: "5" and "05" are expanded, "005" is the year 5.
    if (r.At - start <= 2) y = ExpandTwoDigitYear(y);
  } else {
    y = DateTimePart(Now(), EDateTimePart::YEAR);
  }
  return TryEncodeDate(y, m, d, date);
}

const std::array<const char*, 12> MONTH_NAMES = {"January", "February", "March",     "April",   "May",      "June",
                                                 "July",    "August",   "September", "October", "November", "December"};
const std::array<const char*, 7> DAY_NAMES = {"Sunday",   "Monday", "Tuesday", "Wednesday",
                                              "Thursday", "Friday", "Saturday"};

std::string TwoDigits(int32_t v) { return Format("%.2d", v); }

// 0 for Sunday; 1 January 1970 was a Thursday.
int WeekDay(const TDateTimeParts& p) {
  // The second + 7 and % 7 keep days before 1970 in range, where % gives negative results:
  // 1969-12-31 is day -1 and yields 3, Wednesday.
  return static_cast<int>(((DaysFromCivil(p.Year, p.Month, p.Day) + 4) % 7 + 7) % 7);
}

// Formats by the date-time pattern. "m" right after an hour means minutes;
// the named short and long forms expand one level deep.
void FormatPattern(std::string& out, const TDateTimeParts& p, std::string_view fmt, int depth) {
  // The slashes come out as dashes, see the '/' case: 5 March 2024 in SHORT_DATE is "5-3-24".
  const std::string_view SHORT_DATE = "d/m/y", LONG_TIME = "hh:nn:ss", SHORT_TIME = "hh:nn", LONG_DATE = "dd mmmm yyyy";
  bool afterHour = false;
  size_t i = 0;
  auto runOf = [&](char c) {
    size_t n = 0;
    while (i + n < fmt.size() && (fmt[i + n] | 32) == c) ++n;
    return n;
  };
  auto nested = [&](std::string_view sub) {
    // The pattern of the caller has depth 0. The limit bounds the recursion should a named form
    // ever contain another named form.
    if (depth < 2) FormatPattern(out, p, sub, depth + 1);
  };
  while (i < fmt.size()) {
    const char c = fmt[i];
    const char lc = static_cast<char>(c | 32);
    // Quoted text is copied without its quotes; an unclosed quote reaches to the end. The continue
    // leaves afterHour as it was, so in hh"h"mm the mm still means minutes.
    if (c == '"' || c == '\'') {
      size_t close = fmt.find(c, i + 1);
      if (close == std::string_view::npos) close = fmt.size();
      out.append(fmt.substr(i + 1, close - i - 1));
      i = std::min(close + 1, fmt.size());
      continue;
    }
    // Tested before the runs of letters, or the "m" would be taken for a month. The marker is
    // copied from the pattern and so keeps its case.
    if (fmt.substr(i, 5) == "am/pm" || fmt.substr(i, 5) == "AM/PM") {
      out += p.Hour < 12 ? fmt.substr(i, 2) : fmt.substr(i + 3, 2);
      i += 5;
      continue;
    }
    if (fmt.substr(i, 3) == "a/p" || fmt.substr(i, 3) == "A/P") {
      out += p.Hour < 12 ? fmt[i] : fmt[i + 2];
      i += 3;
      continue;
    }
    // A letter is handled with its whole run, in either case; other characters go one at a time,
    // so "//" gives two dashes.
    size_t n = (lc >= 'a' && lc <= 'z') ? runOf(lc) : 1;
    switch (lc) {
      case 'c':
        nested(SHORT_DATE);
        out += ' ';
        nested(LONG_TIME);
        break;
      case 'd':
        if (n == 1) out += std::to_string(p.Day);
        else if (n == 2) out += TwoDigits(p.Day);
        else if (n == 3) out += std::string(DAY_NAMES[WeekDay(p)]).substr(0, 3);
        else if (n == 4) out += DAY_NAMES[WeekDay(p)];
        else if (n == 5) nested(SHORT_DATE);
        else nested(LONG_DATE);
        break;
      case 'm':
        // Three or more letters name the month even after an hour: "hh:mm" shows minutes, "hh mmm"
        // a month name.
        if (afterHour && n <= 2) {
          out += n == 1 ? std::to_string(p.Minute) : TwoDigits(p.Minute);
        } else if (n == 1) out += std::to_string(p.Month);
        else if (n == 2) out += TwoDigits(p.Month);
        else if (n == 3) out += std::string(MONTH_NAMES[p.Month - 1]).substr(0, 3);
        else out += MONTH_NAMES[p.Month - 1];
        break;
      case 'y':
        // One or two letters give "05" for 2005, three or more give "2005".
        out += n <= 2 ? TwoDigits(p.Year % 100) : Format("%.4d", p.Year);
        break;
      case 'h':
        out += n == 1 ? std::to_string(p.Hour) : TwoDigits(p.Hour);
        break;
      case 'n':
        out += n == 1 ? std::to_string(p.Minute) : TwoDigits(p.Minute);
        break;
      case 's':
        out += n == 1 ? std::to_string(p.Second) : TwoDigits(p.Second);
        break;
      case 'z':
        // 7 ms is "7" for z and zz, and "007" from three letters on.
        out += n < 3 ? std::to_string(p.Millisecond) : Format("%.3d", p.Millisecond);
        break;
      case 't':
        nested(n == 1 ? SHORT_TIME : LONG_TIME);
        break;
      case '/':
        out += '-';
        break;
      default:
        out.append(fmt.substr(i, n));
        break;
    }
    // Punctuation leaves the flag alone, so the colon in "hh:mm" does not turn the minutes into a
    // month; another letter clears it.
    if (lc == 'h') afterHour = true;
    else if (lc >= 'a' && lc <= 'z') afterHour = false;
    i += n;
  }
}

// One unit of FormatMilliseconds: its pattern letter, its length, and how
// many steps of the divisor chain 1000, 60, 60, 24, days it takes to reach it.
struct TDurationUnit {
  char Letter;
  double Milliseconds;
  int Steps;
  double Days;  // the last divisor of the day-based units
};
constexpr double DAY_MS = 86400000.0;
// Ordered from the largest unit to the smallest, which the passes of FormatMilliseconds and its
// tables of patterns rely on. Letters are case-sensitive: M is months, m is minutes, u is
// milliseconds.
constexpr std::array<TDurationUnit, 8> DURATION_UNITS = {{{'Y', 365 * DAY_MS, 5, 365},
                                                          {'M', 30.5 * DAY_MS, 5, 30.5},
                                                          {'W', 7 * DAY_MS, 5, 7},
                                                          {'D', DAY_MS, 5, 1},
                                                          {'h', 3600000.0, 3, 0},
                                                          {'m', 60000.0, 2, 0},
                                                          {'s', 1000.0, 1, 0},
                                                          {'u', 1.0, 0, 0}}};

// The count of a unit in t, divided step by step as the pattern counts are.
double DivideDown(double t, const TDurationUnit& unit) {
  static constexpr double CHAIN[] = {1000, 60, 60, 24};
  // Days is read at step 4 alone, so it can be 0 for the smaller units. For W the divisors are
  // 1000, 60, 60, 24 and 7.
  for (int i = 0; i < unit.Steps; ++i) t /= i < 4 ? CHAIN[i] : unit.Days;
  return t;
}

// -1 marks a character that is not a unit and is shown as it stands.
int UnitIndex(char c) {
  for (size_t i = 0; i < DURATION_UNITS.size(); ++i)
    if (DURATION_UNITS[i].Letter == c) return static_cast<int>(i);
  return -1;
}

// The pattern up to its first NUL character.
std::string_view PatternBody(std::string_view format) {
  size_t nul = format.find('\0');
  return nul == std::string_view::npos ? format : format.substr(0, nul);
}

}  // namespace

bool IsLeapYear(int32_t year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

int32_t DaysInMonth(int32_t year, int32_t month) {
  // month must be 1 to 12, as it indexes the table unchecked.
  static constexpr int32_t DAYS[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return month == 2 && IsLeapYear(year) ? 29 : DAYS[month - 1];
}

bool TryEncodeDate(int32_t year, int32_t month, int32_t day, TDateTime& result) {
  // The order matters: month is checked before DaysInMonth uses it as an index. On failure result
  // stays untouched.
  if (year < 1 || year > 9999 || month < 1 || month > 12 || day < 1 || day > DaysInMonth(year, month)) return false;
  result = static_cast<double>(DaysFromCivil(year, month, day) + UnixDateDelta);
  return true;
}

bool TryEncodeTime(int32_t hour, int32_t min, int32_t sec, int32_t msec, TDateTime& result) {
  if (hour < 0 || hour > 23 || min < 0 || min > 59 || sec < 0 || sec > 59 || msec < 0 || msec > 999) return false;
  // The 60.0 makes the sum floating, so the division keeps the fraction: 18:00 gives 0.75.
  result = (((hour * 60.0 + min) * 60.0 + sec) * 1000.0 + msec) / MSecsPerDay;
  return true;
}

TDateTime EncodeDate(int32_t year, int32_t month, int32_t day) {
  TDateTime r;
  if (!TryEncodeDate(year, month, day, r))
    RaiseTavikException("%d-%d-%d is not a valid date", year, month, day);
  return r;
}

TDateTime EncodeTime(int32_t hour, int32_t min, int32_t sec, int32_t msec) {
  TDateTime r;
  if (!TryEncodeTime(hour, min, sec, msec, r))
    RaiseTavikException("%d:%d:%d.%d is not a valid time", hour, min, sec, msec);
  return r;
}

// Before day zero the time is subtracted, because SplitValue reads the fraction as a positive
// time. Day -1 at 06:00 is -1.25; adding would give -0.75, which decodes as day 0 at 18:00.
TDateTime ComposeDateTime(TDateTime date, TDateTime time) { return date >= 0 ? date + time : date - time; }

TDateTimeParts DecodeDateTime(TDateTime value) {
  int64_t days, ms;
  SplitValue(value, days, ms);
  TDateTimeParts p{};
  CivilFromDays(days - UnixDateDelta, p.Year, p.Month, p.Day);
  // For 50829007 ms the four steps give 14, 7, 9 and 7, that is 14:07:09.007.
  p.Hour = static_cast<int32_t>(ms / 3600000);
  p.Minute = static_cast<int32_t>(ms / 60000 % 60);
  p.Second = static_cast<int32_t>(ms / 1000 % 60);
  p.Millisecond = static_cast<int32_t>(ms % 1000);
  return p;
}

// Raises when a field is out of range, so callers that change single fields get their check here.
TDateTime EncodeDateTime(const TDateTimeParts& p) {
  return ComposeDateTime(EncodeDate(p.Year, p.Month, p.Day), EncodeTime(p.Hour, p.Minute, p.Second, p.Millisecond));
}

int32_t GetLocalTimeOffset() {
  time_t now = time(nullptr);
  struct tm local {};
  localtime_r(&now, &local);
  // Minutes to add to local time to reach UTC, as of the present moment. tm_gmtoff counts seconds
  // east of UTC, hence the minus: two hours ahead gives -120.
  return static_cast<int32_t>(-local.tm_gmtoff / 60);
}

TDateTime Now() {
  struct timespec ts {};
  clock_gettime(CLOCK_REALTIME, &ts);
  struct tm local {};
  localtime_r(&ts.tv_sec, &local);
  // Adds the zone offset before converting, so the value shows local wall-clock time. Parts of a
  // millisecond are cut off.
  const int64_t localMs = (static_cast<int64_t>(ts.tv_sec) + local.tm_gmtoff) * 1000 + ts.tv_nsec / 1000000;
  return FromUnixMilliseconds(localMs);
}

TDateTime UnixToDateTime(int64_t unixSeconds) {
  return static_cast<double>(unixSeconds) / SecsPerDay + UnixDateDelta;
}

int64_t DateTimeToUnix(TDateTime value) {
  int64_t days, ms;
  SplitValue(value, days, ms);
  // The time of day counts forward from its date, also for negative values.
  const int64_t signedMs = (days - UnixDateDelta) * int64_t(MSecsPerDay) + ms;
  // Rounds down, as / alone would round negative values towards zero: -1 ms and -1000 ms give -1,
  // -1001 ms gives -2.
  return signedMs >= 0 ? signedMs / 1000 : -((-signedMs + 999) / 1000);
}

TDateTime UniversalToLocal(TDateTime utc) { return utc - GetLocalTimeOffset() / double(MinsPerDay); }
TDateTime LocalToUniversal(TDateTime local) { return local + GetLocalTimeOffset() / double(MinsPerDay); }

TDateTime DateTimeCreate(int32_t year, int32_t month, int32_t /*week*/, int32_t day, int32_t hour, int32_t min,
                         int32_t sec, int32_t msec) {
  // Keeps the low 16 bits of each field. A -1 becomes 65535, which the range checks then refuse
  // with an exception.
  auto u16 = [](int32_t v) { return static_cast<int32_t>(static_cast<uint16_t>(v)); };
  return EncodeDateTime({u16(year), u16(month), u16(day), u16(hour), u16(min), u16(sec), u16(msec)});
}

TDateTime DateTimeCreateFromSystem() { return Now(); }
// Takes the present local time to UTC; no Unix seconds are involved.
TDateTime DateTimeCreateFromUnix() { return LocalToUniversal(Now()); }

TDateTime DateTimeCreateFromISO(std::string_view value) {
  TDateTime r;
  if (!TryISO8601ToDateTime(value, r)) RaiseTavikException("\"%s\" is not a valid ISO 8601 date-time", std::string(value));
  return r;
}

// A local value is first shifted to UTC. The overload with one argument takes its value as UTC
// already.
int64_t DateTimeToUnix(TDateTime value, bool isUTC) { return DateTimeToUnix(isUTC ? value : LocalToUniversal(value)); }

std::string DateTimeToISO(TDateTime value, bool isUTC) {
  const TDateTimeParts p = DecodeDateTime(value);
  std::string s = Format("%.4d-%.2d-%.2dT%.2d:%.2d:%.2d.%.3d", p.Year, p.Month, p.Day, p.Hour, p.Minute, p.Second,
                         p.Millisecond);
  const int32_t offset = GetLocalTimeOffset();
  if (isUTC || offset == 0) return s + "Z";
  const int32_t a = std::abs(offset);
  // The offset counts from local to UTC, so its sign is turned round for ISO: -120 is written
  // "+02:00" and 210 is "-03:30".
  return s + Format("%s%.2d:%.2d", offset > 0 ? "-" : "+", a / 60, a % 60);
}

std::string DateTimeToString(TDateTime value, std::string_view fmt) {
  std::string out;
  FormatPattern(out, DecodeDateTime(value), fmt, 0);
  return out;
}

TDateTime DateTimeAddMonths(TDateTime value, int32_t amount) {
  TDateTimeParts p = DecodeDateTime(value);
  // Counts months from year 0 in 64 bits, so a large amount cannot overflow. 2024-01-31 plus one
  // month is 24289, which is year 2024, month 2.
  int64_t months = int64_t(p.Year) * 12 + (p.Month - 1) + amount;
  p.Year = static_cast<int32_t>(months >= 0 ? months / 12 : (months - 11) / 12);
  p.Month = static_cast<int32_t>(months - int64_t(p.Year) * 12 + 1);
  // Shortens the day to fit the new month: 31 January 2024 plus one month is 29 February. A year
  // out of range is left for EncodeDateTime to refuse.
  if (p.Year >= 1 && p.Year <= 9999) p.Day = std::min(p.Day, DaysInMonth(p.Year, p.Month));
  return EncodeDateTime(p);
}

TDateTime DateTimeAddYears(TDateTime value, int32_t amount) {
  // Multiplies in 64 bits and clamps, where a 32-bit product could wrap round to a plausible date.
  // A clamped amount still leads out of the valid years and raises.
  return DateTimeAddMonths(value, static_cast<int32_t>(std::clamp<int64_t>(int64_t(amount) * 12, INT32_MIN, INT32_MAX)));
}
TDateTime DateTimeAddDays(TDateTime value, int32_t amount) { return value + amount; }
// The cast keeps the division floating here and in the next functions: 6 hours add 0.25, where a
// whole-number division would add 0.
TDateTime DateTimeAddHours(TDateTime value, int64_t amount) { return value + amount / double(HoursPerDay); }
TDateTime DateTimeAddMinutes(TDateTime value, int64_t amount) { return value + amount / double(MinsPerDay); }
TDateTime DateTimeAddSeconds(TDateTime value, int64_t amount) { return value + amount / double(SecsPerDay); }
TDateTime DateTimeAddMilliseconds(TDateTime value, int64_t amount) { return value + amount / double(MSecsPerDay); }

int64_t DateTimeBetween(TDateTime a, TDateTime b, EDateTimeUnit unit) {
  // The order of a and b does not matter. The half millisecond makes up for rounding in the
  // fractions, without which a difference of exactly one hour could come out as 0 hours.
  const double d = std::abs(a - b) + 0.5 / MSecsPerDay;
  switch (unit) {
    // Years and months are average lengths, not calendar steps: 365 days give 0 years, 366 give 1.
    case EDateTimeUnit::YEARS: return static_cast<int64_t>(d / 365.25);
    case EDateTimeUnit::MONTHS: return static_cast<int64_t>(d / 30.4375);
    case EDateTimeUnit::WEEKS: return static_cast<int64_t>(d) / 7;
    case EDateTimeUnit::DAYS: return static_cast<int64_t>(d);
    case EDateTimeUnit::HOURS: return static_cast<int64_t>(d * HoursPerDay);
    case EDateTimeUnit::MINUTES: return static_cast<int64_t>(d * MinsPerDay);
    case EDateTimeUnit::SECONDS: return static_cast<int64_t>(d * SecsPerDay);
    case EDateTimeUnit::MILLISECONDS: return static_cast<int64_t>(d * MSecsPerDay);
  }
  return 0;
}

TDateTime DateTimeDate(TDateTime value) { return std::trunc(value); }
// The sign belongs to the date, so the time of -1.25 is 0.25. ComposeDateTime puts the sign back
// in the functions below.
TDateTime DateTimeTime(TDateTime value) { return std::abs(value - std::trunc(value)); }
TDateTime DateTimeWithDate(TDateTime value, TDateTime date) {
  return ComposeDateTime(std::trunc(date), DateTimeTime(value));
}
TDateTime DateTimeWithTime(TDateTime value, TDateTime time) {
  return ComposeDateTime(std::trunc(value), std::abs(time - std::trunc(time)));
}

int32_t DateTimePart(TDateTime value, EDateTimePart part) {
  const TDateTimeParts p = DecodeDateTime(value);
  // Indexed by the part, so this order has to match EDateTimePart, as does the one in
  // DateTimeWithPart.
  const int32_t values[] = {p.Year, p.Month, p.Day, p.Hour, p.Minute, p.Second, p.Millisecond};
  return values[static_cast<int>(part)];
}

TDateTime DateTimeWithPart(TDateTime value, EDateTimePart part, int32_t newValue) {
  TDateTimeParts p = DecodeDateTime(value);
  int32_t* fields[] = {&p.Year, &p.Month, &p.Day, &p.Hour, &p.Minute, &p.Second, &p.Millisecond};
  *fields[static_cast<int>(part)] = newValue;
  // The other fields are not adjusted: setting month 2 on a 31st raises.
  return EncodeDateTime(p);
}

bool TryTextToDateTime(std::string_view text, TDateTime& result) {
  TTextReader r{text};
  r.SkipSpaces();
  TDateTime date = 0, time = 0;
  const size_t start = r.At;
  bool hasDate = ReadShortDate(r, date);
  // ReadShortDate has already eaten the "12" of "12:30" when it finds no dash, so the time has to
  // be read from the start again.
  if (!hasDate) r.At = start;
  r.SkipSpaces();
  bool hasTime = false;
  if (!r.AtEnd()) {
    hasTime = ReadTime(r, time, 1);
    if (!hasTime) return false;
  }
  r.SkipSpaces();
  // Refuses leftover text, and also an empty or blank text, which has neither part. A time alone
  // is set on day 0.
  if (!r.AtEnd() || (!hasDate && !hasTime)) return false;
  result = ComposeDateTime(date, time);
  return true;
}

bool TryISOTextToDateTime(std::string_view text, TDateTime& result) {
  TTextReader r{text};
  TDateTime value;
  // No zone is accepted: a trailing "Z" leaves the reader short of the end. result is written on
  // success alone.
  if (!ReadISODateTime(r, value) || !r.AtEnd()) return false;
  result = value;
  return true;
}

bool TryISO8601ToDateTime(std::string_view text, TDateTime& result) {
  TTextReader r{text};
  TDateTime value;
  if (!ReadISODateTime(r, value)) return false;
  // Stays 0 for "Z" and also when no zone is given, so such a text counts as UTC.
  int32_t offsetMinutes = 0;
  if (r.Take('Z') || r.Take('z')) {
  } else if (r.Peek() == '+' || r.Peek() == '-') {
    const int sign = r.Peek() == '-' ? -1 : 1;
    ++r.At;
    int32_t hh = 0, mm = 0;
    if (!r.Number(hh, 2, 2)) return false;
    // Accepts "+02:00", "+0200" and "+02".
    if (r.Take(':')) {
      if (!r.Number(mm, 2, 2)) return false;
    } else if (!r.AtEnd() && !r.Number(mm, 2, 2)) {
      return false;
    }
    if (hh > 23 || mm > 59) return false;
    offsetMinutes = sign * (hh * 60 + mm);
  }
  if (!r.AtEnd()) return false;
  // Local time minus its offset is UTC: 12:00+02:00 gives 120 minutes and so 10:00.
  result = value - offsetMinutes / double(MinsPerDay);
  return true;
}

int32_t MillisecondsToTime(int64_t time, int32_t& days, int32_t& hours, int32_t& mins, int32_t& secs) {
  // Each step takes out one unit and passes on the rest; the milliseconds left are returned.
  // 90061001 gives 1 day, 1 hour, 1 minute, 1 second and returns 1.
  days = static_cast<int32_t>(time / 86400000);
  time %= 86400000;
  hours = static_cast<int32_t>(time / 3600000);
  time %= 3600000;
  mins = static_cast<int32_t>(time / 60000);
  time %= 60000;
  secs = static_cast<int32_t>(time / 1000);
  return static_cast<int32_t>(time % 1000);
}

int32_t MillisecondsToTime(int64_t time, int32_t& years, int32_t& months, int32_t& weeks, int32_t& days,
                           int32_t& hours, int32_t& mins, int32_t& secs) {
  // Fixed lengths: a year is 365 days, a month 30 and a week 7. DURATION_UNITS counts a month as
  // 30.5 days.
  years = static_cast<int32_t>(time / 31536000000LL);
  time %= 31536000000LL;
  months = static_cast<int32_t>(time / 2592000000LL);
  time %= 2592000000LL;
  weeks = static_cast<int32_t>(time / 604800000);
  time %= 604800000;
  return MillisecondsToTime(time, days, hours, mins, secs);
}

std::string FormatMilliseconds(int64_t time, std::string_view format) {
  const std::string_view pattern = PatternBody(format);

  // First pass: which units the pattern uses.
  std::array<bool, DURATION_UNITS.size()> used{};
  for (size_t i = 0; i < pattern.size();) {
    // An escaped character is skipped here, so it neither counts as a unit nor lengthens a run.
    if (pattern[i] == '\\') {
      i += 2;
      continue;
    }
    const int unit = UnitIndex(pattern[i]);
    size_t run = 1;
    while (i + run < pattern.size() && pattern[i + run] == pattern[i]) ++run;
    if (unit >= 0) {
      // One letter means no padding and two mean padding; longer runs have no meaning. Raised
      // before output is built.
      if (run >= 3) RaiseTavikException("Illegal format \"%s\"", std::string(format));
      used[unit] = true;
      i += run;
    } else {
      ++i;
    }
  }

  // Second pass: the count of each used unit, larger units first; an unused
  // unit leaves its time to the next smaller one.
  std::array<int64_t, DURATION_UNITS.size()> counts{};
  double t = static_cast<double>(time);
  for (size_t u = 0; u < DURATION_UNITS.size(); ++u) {
    if (!used[u]) continue;
    // For 5400000 ms "h:mm" takes 1 hour, leaves 1800000 and gives "1:30", while "mm" alone gives
    // "90".
    counts[u] = static_cast<int64_t>(DivideDown(t, DURATION_UNITS[u]));
    t -= static_cast<double>(counts[u]) * DURATION_UNITS[u].Milliseconds;
  }

  // Third pass: the text.
  std::string out;
  for (size_t i = 0; i < pattern.size();) {
    if (pattern[i] == '\\') {
      // Copies the escaped character even if it is a unit letter; a lone backslash at the end
      // writes nothing.
      if (i + 1 < pattern.size()) out += pattern[i + 1];
      i += 2;
      continue;
    }
    const int unit = UnitIndex(pattern[i]);
    if (unit < 0) {
      out += pattern[i++];
      continue;
    }
    const bool doubled = i + 1 < pattern.size() && pattern[i + 1] == pattern[i];
    const int64_t count = counts[unit];
    if (doubled) {
      if (DURATION_UNITS[unit].Letter == 'u') {
        // Adds a zero for each limit the count is below, which pads to four places: 7 becomes
        // "0007" and 50 becomes "0050".
        for (int64_t limit : {1000, 100, 10})
          if (count < limit) out += '0';
      } else if (count < 10) {
        out += '0';
      }
    }
    out += std::to_string(count);
    i += doubled ? 2 : 1;
  }
  return out;
}

std::string FormatMilliseconds(int64_t time, bool timeSymbols) {
  // Indexed like DURATION_UNITS; the last entry serves times below one second.
  static constexpr std::array<const char*, 8> PLAIN = {
      "YY:MM:WW:DD:hh:mm:ss:uu", "MM:WW:DD:hh:mm:ss:uu", "WW:DD:hh:mm:ss:uu", "DD:hh:mm:ss:uu",
      "hh:mm:ss:uu",             "mm:ss:uu",             "ss:uu",             "uu"};
  // The formatter sees single backslashes. They are needed: "mm" followed by a bare "m" would be a
  // run of three, which raises.
  static constexpr std::array<const char*, 8> SYMBOLS = {
      "YY\\y:MM\\m:WW\\w:DD\\d:hh\\h:mm\\m:ss\\s:uu\\m\\s",
      "MM\\m:WW\\w:DD\\d:hh\\h:mm\\m:ss\\s:uu\\m\\s",
      "WW\\w:DD\\d:hh\\h:mm\\m:ss\\s:uu\\m\\s",
      "DD\\d:hh\\h:mm\\m:ss\\s:uu\\m\\s",
      "hh\\h:mm\\m:ss\\s:uu\\m\\s",
      "mm\\m:ss\\s:uu\\m\\s",
      "ss\\s:uu\\m\\s",
      "uu\\m\\s"};
  size_t largest = DURATION_UNITS.size() - 1;
  double t = static_cast<double>(time);
  // Stops at the first unit that fits at least once. 90000 ms holds no hour but one minute, so
  // index 5 is chosen and the result is "01:30:0000", or "01m:30s:0000ms" with symbols.
  for (size_t u = 0; u + 1 < DURATION_UNITS.size(); ++u) {
    const int64_t count = static_cast<int64_t>(DivideDown(t, DURATION_UNITS[u]));
    if (count >= 1) {
      largest = u;
      break;
    }
    t -= static_cast<double>(count) * DURATION_UNITS[u].Milliseconds;
  }
  return FormatMilliseconds(time, std::string_view(timeSymbols ? SYMBOLS[largest] : PLAIN[largest]));
}

double HighResolutionTime() {
  struct timespec ts {};
  // The monotonic clock is not moved when the system time is set, so differences between two calls
  // measure elapsed time. Its start is arbitrary, so a single value is no date.
  if (clock_gettime(CLOCK_MONOTONIC, &ts) != 0) clock_gettime(CLOCK_REALTIME, &ts);
  return static_cast<double>(ts.tv_sec) * 1000.0 + static_cast<double>(ts.tv_nsec) / 1e6;
}
