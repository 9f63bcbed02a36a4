// The TDateTime methods and properties of scripts over the program's
// date-time routines; the host declares the type itself.
#include "bindings/binding.h"
#include "bindings/imports.h"
#include "core/datetime.h"

namespace {

using TDT = double;

// A component property: the getter reads the part, the setter replaces it
// in Self.
template <EDateTimePart Part>
int32_t GetPart(TDT self) {
  // The part is a template argument, not a parameter, so each part has a function of its own whose
  // address fits a property getter taking only Self.
  return DateTimePart(self, Part);
}
// Self is a reference here, unlike in the getter, because the new date has to land in the script's
// own variable. Taken by value, an assignment such as D.Year := 2000 would change a copy and be
// lost.
template <EDateTimePart Part>
void SetPart(TDT& self, int32_t value) {
  // The old value goes in along with the part, and the result replaces it as a whole, since a
  // date-time is one Double with no separate fields to write.
  self = DateTimeWithPart(self, Part, value);
}

// One template serves all the units and counts in 64 bits. The hour and finer methods use it
// directly; the year to day methods wrap it to narrow the result to Integer.
template <EDateTimeUnit Unit>
int64_t Between(TDT self, TDT other) {
  return DateTimeBetween(self, other, Unit);
}

}  // namespace

// Takes the script name as a string literal and the bare name of an EDateTimePart member. Writing
// the part once gives getter and setter the same one, so a property cannot read the month and
// write the day. The comma after each use belongs to the table.
#define TAVIK_DATETIME_PART(name, part) \
  Property<"TDateTime", name, "Integer", &GetPart<EDateTimePart::part>, &SetPart<EDateTimePart::part>>()

// Scripts hold a TDateTime as a Double, which the TDT alias stands for in the lambdas. The type is
// not in this table, so it has to be declared first.
void ImportDateTime(TTavikScript& script) {
  // Static routines take no Self, the others take it first. Default values such as Amount = 1 are
  // written only in the headers, and the lambdas get every argument. Integer is used down to days
  // and Int64 from hours on, because fine units grow quickly: 30 days are 2592000000 milliseconds,
  // above the Integer limit of 2147483647. A lambda's types must follow its header in this.
  static constexpr TDeclaration table[] = {
      Func<"function TDateTime.Create(Year,Month,Week,Day: Integer; Hour,Min,Sec,MSec: Integer): TDateTime; static;",
           [](int32_t y, int32_t mo, int32_t w, int32_t d, int32_t h, int32_t mi, int32_t s, int32_t ms) {
             // Eight integers in a row give the compiler nothing to check. Mind that the week
             // stands between the month and the day, in the header as well as here.
             return DateTimeCreate(y, mo, w, d, h, mi, s, ms);
           }>(),
      Func<"function TDateTime.CreateFromSystem: TDateTime; static;", [] { return DateTimeCreateFromSystem(); }>(),
      Func<"function TDateTime.CreateFromUnix: TDateTime; static;", [] { return DateTimeCreateFromUnix(); }>(),
      Func<"function TDateTime.CreateFromISO(Value: String): TDateTime; static; overload;",
           [](const std::string& text) { return DateTimeCreateFromISO(text); }>(),
      Func<"function TDateTime.SystemTimeOffset: Integer; static", [] { return GetLocalTimeOffset(); }>(),
      Func<"function TDateTime.ToUnix(IsUTC: Boolean = True): Int64", [](TDT self, bool utc) { return DateTimeToUnix(self, utc); }>(),
      Func<"function TDateTime.ToISO(IsUTC: Boolean = True): String", [](TDT self, bool utc) { return DateTimeToISO(self, utc); }>(),
      Func<"function TDateTime.ToString(Fmt: String = \"c\"): String",
           [](TDT self, const std::string& fmt) { return DateTimeToString(self, fmt); }>(),
      Func<"function TDateTime.AddYears(Amount: Integer = 1): TDateTime;", [](TDT self, int32_t n) { return DateTimeAddYears(self, n); }>(),
      Func<"function TDateTime.AddMonths(Amount: Integer = 1): TDateTime;",
           [](TDT self, int32_t n) { return DateTimeAddMonths(self, n); }>(),
      Func<"function TDateTime.AddDays(Amount: Integer = 1): TDateTime;", [](TDT self, int32_t n) { return DateTimeAddDays(self, n); }>(),
      Func<"function TDateTime.AddHours(Amount: Int64 = 1): TDateTime;", [](TDT self, int64_t n) { return DateTimeAddHours(self, n); }>(),
      Func<"function TDateTime.AddMinutes(Amount: Int64 = 1): TDateTime;",
           [](TDT self, int64_t n) { return DateTimeAddMinutes(self, n); }>(),
      Func<"function TDateTime.AddSeconds(Amount: Int64 = 1): TDateTime;",
           [](TDT self, int64_t n) { return DateTimeAddSeconds(self, n); }>(),
      Func<"function TDateTime.AddMilliseconds(Amount: Int64 = 1): TDateTime;",
           [](TDT self, int64_t n) { return DateTimeAddMilliseconds(self, n); }>(),
      Func<"function TDateTime.YearsBetween(Other: TDateTime): Integer;",
           [](TDT self, TDT other) { return static_cast<int32_t>(Between<EDateTimeUnit::YEARS>(self, other)); }>(),
      Func<"function TDateTime.MonthsBetween(Other: TDateTime): Integer;",
           [](TDT self, TDT other) { return static_cast<int32_t>(Between<EDateTimeUnit::MONTHS>(self, other)); }>(),
      Func<"function TDateTime.WeeksBetween(Other: TDateTime): Integer;",
           [](TDT self, TDT other) { return static_cast<int32_t>(Between<EDateTimeUnit::WEEKS>(self, other)); }>(),
      Func<"function TDateTime.DaysBetween(Other: TDateTime): Integer;",
           [](TDT self, TDT other) { return static_cast<int32_t>(Between<EDateTimeUnit::DAYS>(self, other)); }>(),
      Func<"function TDateTime.HoursBetween(Other: TDateTime): Int64;", &Between<EDateTimeUnit::HOURS>>(),
      Func<"function TDateTime.MinutesBetween(Other: TDateTime): Int64;", &Between<EDateTimeUnit::MINUTES>>(),
      Func<"function TDateTime.SecondsBetween(Other: TDateTime): Int64;", &Between<EDateTimeUnit::SECONDS>>(),
      Func<"function TDateTime.MilliSecondsBetween(Other: TDateTime): Int64;", &Between<EDateTimeUnit::MILLISECONDS>>(),

      Property<"TDateTime", "Date", "TDateTime", [](TDT self) { return DateTimeDate(self); },
               [](TDT& self, TDT value) { self = DateTimeWithDate(self, value); }>(),
      Property<"TDateTime", "Time", "TDateTime", [](TDT self) { return DateTimeTime(self); },
               [](TDT& self, TDT value) { self = DateTimeWithTime(self, value); }>(),
      TAVIK_DATETIME_PART("Year", YEAR),
      TAVIK_DATETIME_PART("Month", MONTH),
      TAVIK_DATETIME_PART("Day", DAY),
      TAVIK_DATETIME_PART("Hour", HOUR),
      TAVIK_DATETIME_PART("Minute", MINUTE),
      TAVIK_DATETIME_PART("Second", SECOND),
      TAVIK_DATETIME_PART("Millisecond", MILLISECOND),
  };
  Declare(script, table);
}
