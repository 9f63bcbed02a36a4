// Clocks, precise sleeping, millisecond splitting and formatting, and the
// two timer records written in script.
#include "bindings/binding.h"
#include "bindings/imports.h"
#include "core/datetime.h"
#include "target/platform/nativeinterface.h"

namespace {

using TPart = TOut<int32_t>&;

// Times are milliseconds of the wall clock; a zero record is a timer never
// started, whose Elapsed is 0 rather than the time since 1970.
constexpr const char* StopwatchSource = R"(type
  TStopwatch = record
    {%CODETOOLS OFF}
    FStartTime, FPauseTime, FTotalPauseTime: Int64;
    {%CODETOOLS ON}
  end;

property TStopWatch.StartTime: Int64;
begin
  Result := Self.FStartTime;
end;

property TStopWatch.IsPaused: Boolean;
begin
  Result := Self.FPauseTime > 0;
end;

procedure TStopWatch.Start;
begin
  if Self.FPauseTime > 0 then
  begin
    Self.FTotalPauseTime := Self.FTotalPauseTime + (Time() - Self.FPauseTime);
    Self.FPauseTime := 0;
  end else
    Self.FStartTime := Time();
end;

procedure TStopWatch.Resume;
begin
  Self.Start();
end;

procedure TStopWatch.Pause;
begin
  Self.FPauseTime := Time();
end;

procedure TStopWatch.Reset;
begin
  Self.FStartTime := Time();
  Self.FPauseTime := 0;
  Self.FTotalPauseTime := 0;
end;

property TStopwatch.Elapsed: Int64;
begin
  if Self.FStartTime = 0 then
    Result := 0
  else if Self.FPauseTime > 0 then
    Result := (Self.FPauseTime - Self.FStartTime) - Self.FTotalPauseTime
  else
    Result := (Time() - Self.FStartTime) - Self.FTotalPauseTime;
end;

function TStopwatch.ElapsedFmt(Format: String = 'u'): String;
begin
  Result := FormatMilliseconds(Self.Elapsed, Format);
end;)";

constexpr const char* CountDownSource = R"(type
  TCountDown = record
    {%CODETOOLS OFF}
    FStartTime, FLength, FFinishTime, FPauseTime: Int64;
    {%CODETOOLS ON}
  end;

property TCountDown.StartTime: Int64;
begin
  Result := Self.FStartTime;
end;

procedure TCountDown.Start(Milliseconds: Int64);
begin
  Self.FLength := Milliseconds;
  Self.FStartTime := Time();
  Self.FFinishTime := Self.FStartTime + Milliseconds;
  Self.FPauseTime := 0;
end;

procedure TCountDown.Extend(Milliseconds: Int64);
begin
  Self.FFinishTime := Self.FFinishTime + Milliseconds;
end;

property TCountDown.Remaining: Int64;
begin
  if Self.FPauseTime > 0 then
    Result := Max(Self.FFinishTime - Self.FPauseTime, 0)
  else
    Result := Max(Self.FFinishTime - Time(), 0);
end;

function TCountDown.RemainingFmt(Format: String = 'u'): String;
begin
  Result := FormatMilliseconds(Self.Remaining, Format);
end;

property TCountDown.IsFinished: Boolean;
begin
  Result := (Self.FFinishTime > 0) and (Self.FPauseTime = 0) and (Self.Remaining = 0);
end;

property TCountDown.IsPaused: Boolean;
begin
  Result := Self.FPauseTime > 0;
end;

procedure TCountDown.Pause;
begin
  if Self.FPauseTime = 0 then
    Self.FPauseTime := Time();
end;

procedure TCountDown.Resume;
begin
  if Self.FPauseTime > 0 then
  begin
    Self.FFinishTime := Self.FFinishTime + (Time() - Self.FPauseTime);
    Self.FPauseTime := 0;
  end;
end;

procedure TCountDown.Restart(Randomness: Integer = 0);
begin
  Self.FFinishTime := Time() + Self.FLength + Random(-Randomness, Randomness);
  Self.FPauseTime := 0;
end;)";

}  // namespace

void ImportTiming(TTavikScript& script) {
  static constexpr TDeclaration table[] = {
      Func<"function Time: Int64;", [] { return NativeInterface().Time(); }>(),
      Func<"procedure PreciseSleep(Milliseconds: UInt32);", [](uint32_t ms) { NativeInterface().Sleep(ms); }>(),
      Func<"function PerformanceTime: Double;", [] { return NativeInterface().PerformanceTime(); }>(),
      Func<"function MillisecondsToTime(Time: Int64; out Days, Hours, Mins, Secs: Integer): Integer; overload",
           [](int64_t time, TPart d, TPart h, TPart m, TPart s) {
             return MillisecondsToTime(time, d.Value, h.Value, m.Value, s.Value);
           }>(),
      Func<"function MillisecondsToTime(Time: Int64; out Years, Months, Weeks, Days, Hours, Mins, Secs: Integer): "
           "Integer; overload",
           [](int64_t time, TPart y, TPart mo, TPart w, TPart d, TPart h, TPart m, TPart s) {
             return MillisecondsToTime(time, y.Value, mo.Value, w.Value, d.Value, h.Value, m.Value, s.Value);
           }>(),
      Func<"function FormatMilliseconds(Time: Int64; Format: String): String; overload;",
           [](int64_t time, const std::string& format) { return FormatMilliseconds(time, std::string_view(format)); }>(),
      Func<"function FormatMilliseconds(Time: Int64; TimeSymbols: Boolean = False): String; overload;",
           [](int64_t time, bool symbols) { return FormatMilliseconds(time, symbols); }>(),
      Delayed("Timing", StopwatchSource, "TStopwatch"),
      Delayed("Timing", CountDownSource, "TCountDown"),
  };
  Declare(script, table);
}
