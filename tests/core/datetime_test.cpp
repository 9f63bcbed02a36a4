/*
 * Checks dates held as a count of days with the time of day as a fraction, and durations held in
 * milliseconds. The date tests go from encoding and decoding through calendar arithmetic to Unix
 * seconds, ISO text and patterns; the duration tests split milliseconds into units and format
 * them. Local-time results depend on the process's time zone, so the ISO test fixes it with
 * TTimeZone for the length of a block.
 */
#include "core/datetime.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>

#include "core/base.h"

namespace {

// Runs the body with the process's time zone set to tz.
class TTimeZone {
public:
  // Changes the environment of the whole process, so no other thread should be using local time
  // meanwhile. The old value is copied into a string because setenv may invalidate the pointer
  // from getenv. tzset makes the C library take up the new zone.
  explicit TTimeZone(const char* tz) {
    const char* old = getenv("TZ");
    if (old) Old = old, HadOld = true;
    setenv("TZ", tz, 1);
    tzset();
  }
  ~TTimeZone() {
    // A variable that was unset must be removed again; setting it to an empty text would not be
    // the same state.
    if (HadOld) setenv("TZ", Old.c_str(), 1);
    else unsetenv("TZ");
    tzset();
  }

private:
  std::string Old;
  bool HadOld = false;
};

}  // namespace

TEST(DateTime, EncodeDecodeRoundTrip) {
  EXPECT_EQ(EncodeDate(1899, 12, 30), 0);
  EXPECT_EQ(EncodeDate(1970, 1, 1), UnixDateDelta);
  TDateTime v = EncodeDate(2024, 2, 29) + EncodeTime(23, 59, 59, 999);
  TDateTimeParts p = DecodeDateTime(v);
  EXPECT_EQ(p.Year, 2024);
  EXPECT_EQ(p.Month, 2);
  EXPECT_EQ(p.Day, 29);
  EXPECT_EQ(p.Millisecond, 999);
  // Negative values keep their time of day as a positive fraction.
  TDateTimeParts neg = DecodeDateTime(-1.25);
  // -1 is 29 December 1899, and the fraction 0.25 adds six hours to it.
  EXPECT_EQ(neg.Day, 29);
  EXPECT_EQ(neg.Hour, 6);
  EXPECT_THROW(EncodeDate(2023, 2, 29), ETavikException);
  EXPECT_THROW(EncodeTime(24, 0, 0, 0), ETavikException);
}

TEST(DateTime, CalendarArithmeticAndParts) {
  TDateTime jan31 = EncodeDate(2023, 1, 31) + EncodeTime(12, 0, 0, 0);
  // February has no 31st, so the day is cut to 28 and noon is kept. DateTimeWithPart below raises
  // an error in the same situation.
  EXPECT_EQ(DateTimeAddMonths(jan31, 1), EncodeDate(2023, 2, 28) + EncodeTime(12, 0, 0, 0));
  EXPECT_EQ(DateTimeAddYears(EncodeDate(2024, 2, 29), 1), EncodeDate(2025, 2, 28));
  EXPECT_EQ(DateTimeAddMonths(EncodeDate(2023, 1, 15), -13), EncodeDate(2021, 12, 15));
  EXPECT_NEAR(DateTimeAddHours(0, 36), 1.5, 1e-12);
  EXPECT_EQ(DateTimePart(jan31, EDateTimePart::HOUR), 12);
  EXPECT_EQ(DateTimeWithPart(jan31, EDateTimePart::MINUTE, 5), EncodeDate(2023, 1, 31) + EncodeTime(12, 5, 0, 0));
  EXPECT_THROW(DateTimeWithPart(jan31, EDateTimePart::MONTH, 2), ETavikException);  // 31 February
  EXPECT_EQ(DateTimeWithTime(jan31, 0.25), EncodeDate(2023, 1, 31) + 0.25);
  EXPECT_EQ(DateTimeWithDate(jan31, EncodeDate(2000, 1, 1)), EncodeDate(2000, 1, 1) + 0.5);
  EXPECT_THROW(DateTimeCreate(2023, 13, 0, 1, 0, 0, 0, 0), ETavikException);
  // The day is the fourth argument, after a zero: the result is 2 January, 03:04:05.006.
  EXPECT_EQ(DateTimeCreate(2023, 1, 0, 2, 3, 4, 5, 6), EncodeDate(2023, 1, 2) + EncodeTime(3, 4, 5, 6));
}

TEST(DateTime, BetweenAddsHalfAMillisecond) {
  TDateTime a = EncodeDate(2020, 1, 1);
  // This is 0.4 ms short of a full day. The added half millisecond carries it over, so it counts
  // as one day and 24 hours. Swapping the arguments does not change the sign, and incomplete units
  // are dropped: 13 days are one week.
  TDateTime b = a + (MSecsPerDay - 0.4) / MSecsPerDay;  // 23:59:59.9996
  EXPECT_EQ(DateTimeBetween(a, b, EDateTimeUnit::DAYS), 1);
  EXPECT_EQ(DateTimeBetween(b, a, EDateTimeUnit::HOURS), 24);
  EXPECT_EQ(DateTimeBetween(a, a + 366, EDateTimeUnit::YEARS), 1);
  EXPECT_EQ(DateTimeBetween(a, a + 13, EDateTimeUnit::WEEKS), 1);
}

TEST(DateTime, UnixAndIso) {
  EXPECT_EQ(DateTimeToUnix(UnixToDateTime(1700000000)), 1700000000);
  EXPECT_EQ(DateTimeToUnix(UnixToDateTime(1700000000) + 999.0 / MSecsPerDay), 1700000000);  // ms dropped
  EXPECT_EQ(DateTimeToUnix(UnixToDateTime(-1)), -1);
  // -1.25 is 29 December 1899, 06:00: the time of day runs forward from the date.
  EXPECT_EQ(DateTimeToUnix(-1.25), DateTimeToUnix(EncodeDate(1899, 12, 29)) + 6 * 3600);
  TDateTime v = EncodeDate(2026, 12, 21) + EncodeTime(1, 2, 3, 45);
  EXPECT_EQ(DateTimeToISO(v), "2026-12-21T01:02:03.045Z");
  {
    // With a zero offset, local time is also written with Z rather than +00:00.
    TTimeZone utc("UTC");
    EXPECT_EQ(DateTimeToISO(v, false), "2026-12-21T01:02:03.045Z");
  }
  {
    TTimeZone east("CET-1");  // one hour east of UTC, no daylight saving
    // The offset is in minutes and is what must be added to local time to get UTC, hence negative
    // in the east. Reading v as local time therefore gives a Unix time 3600 seconds smaller.
    EXPECT_EQ(GetLocalTimeOffset(), -60);
    EXPECT_EQ(DateTimeToISO(v, false), "2026-12-21T01:02:03.045+01:00");
    EXPECT_EQ(DateTimeToUnix(v, false), DateTimeToUnix(v, true) - 3600);
  }
  // The result is in UTC: a zone 2.5 hours behind means adding 2.5 hours. The offset is accepted
  // without a colon.
  EXPECT_NEAR(DateTimeCreateFromISO("2026-12-21T01:02:03.045-0230"), v + 2.5 / 24, 1e-9);
  EXPECT_EQ(DateTimeCreateFromISO("2026-12-21"), EncodeDate(2026, 12, 21));
  EXPECT_THROW(DateTimeCreateFromISO("21-12-2026"), ETavikException);
}

TEST(DateTime, ToStringPatterns) {
  TDateTime v = EncodeDate(2026, 3, 7) + EncodeTime(14, 5, 9, 7);
  struct Case { const char* fmt; const char* want; };
  // An am/pm marker leaves the hour on the 24-hour clock, and two adjacent quoted parts join
  // without a quote between them, giving oclock.
  const Case cases[] = {
      {"c", "7-3-26 14:05:09"},
      {"yyyy-mm-dd hh:nn:ss.zzz", "2026-03-07 14:05:09.007"},
      {"dddd d mmmm", "Saturday 7 March"},
      {"ddd mmm", "Sat Mar"},
      {"h:m", "14:5"},  // m after an hour is minutes
      {"hh 'o''clock' am/pm", "14 oclock pm"},
  };
  for (const Case& c : cases) EXPECT_EQ(DateTimeToString(v, c.fmt), c.want) << c.fmt;
}

TEST(Durations, MillisecondsToTime) {
  int32_t d, h, m, s;
  // -25 hours split into -1 day and -1 hour: each part carries the sign. The return value is the
  // milliseconds left over.
  EXPECT_EQ(MillisecondsToTime(-90000000, d, h, m, s), 0);
  EXPECT_EQ(d, -1);
  EXPECT_EQ(h, -1);
  EXPECT_EQ(m, 0);
  EXPECT_EQ(s, 0);
  int32_t y, mo, w;
  // Here a year is 365 days and a month 30. The rest, 3723004, is 1 h, 2 min, 3 s and 4 ms.
  EXPECT_EQ(MillisecondsToTime(31536000000LL + 2592000000LL + 604800000 + 86400000 + 3723004, y, mo, w, d, h, m, s),
            4);
  EXPECT_EQ((std::vector<int32_t>{y, mo, w, d, h, m, s}), (std::vector<int32_t>{1, 1, 1, 1, 1, 2, 3}));
}

TEST(Durations, FormatMillisecondsPatterns) {
  struct Case { int64_t time; const char* fmt; const char* want; };
  // Without a field for days, the hours take them in, so two days print as 48:00. Padding zeros go
  // in front of the minus sign, as in 000-5.
  const Case cases[] = {
      {3723004, "hh:mm:ss:uu", "01:02:03:0004"},
      {3723004, "h:m:s:u", "1:2:3:4"},
      {2 * 86400000LL, "hh:mm", "48:00"},
      {3723004, "\\h[hh:mm:ss:uu]", "h[01:02:03:0004]"},
      {3723004, "\\[hh:mm:ss\\]", "[01:02:03]"},
      {-5, "uu", "000-5"},
      {12345, "ss", "12"},  // milliseconds not shown are dropped
  };
  for (const Case& c : cases) EXPECT_EQ(FormatMilliseconds(c.time, std::string_view(c.fmt)), c.want) << c.fmt;
  EXPECT_EQ(FormatMilliseconds(3723004, std::string_view("hh\0mm", 5)), "01");  // a NUL ends the pattern
  try {
    FormatMilliseconds(1, "hhh");
    // Reached only if no error was raised; without it a pattern that is wrongly accepted would
    // pass.
    FAIL();
  } catch (const ETavikException& e) {
    EXPECT_STREQ(e.what(), "Illegal format \"hhh\"");
  }
}

TEST(Durations, FormatMillisecondsFixedPatterns) {
  EXPECT_EQ(FormatMilliseconds(86400000LL + 3600000 + 60000 + 1000 + 1, true), "01d:01h:01m:01s:0001ms");
  EXPECT_EQ(FormatMilliseconds(86400000LL + 3600000 + 60000 + 1000 + 1), "01:01:01:01:0001");
  // Leading units that are zero are left out, but the milliseconds stay.
  EXPECT_EQ(FormatMilliseconds(0), "0000");
  EXPECT_EQ(FormatMilliseconds(-5, true), "000-5ms");
  EXPECT_EQ(FormatMilliseconds(61000), "01:01:0000");
  // Year and month together take 395.5 days here, leaving 4 days and 12 hours; MillisecondsToTime
  // above takes 365 + 30 = 395. The zero week is kept because larger units come before it.
  EXPECT_EQ(FormatMilliseconds(400LL * 86400000), "01:01:00:04:12:00:00:0000");
}

TEST(Clock, HighResolutionTimeIsMonotonic) {
  double a = HighResolutionTime();
  double b = HighResolutionTime();
  // Two calls in a row may read the same value, so equality is allowed.
  EXPECT_GE(b, a);
  EXPECT_GT(a, 0);
}
