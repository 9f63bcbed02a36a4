// What a headless script process runs besides the script: the main loop that
// serves main-thread calls while the runner works, and the reader of state
// codes (pause, resume, stop) that the IDE writes to standard input.
#pragma once

#include <cstdint>
#include <exception>
#include <functional>
#include <memory>

#include "core/base.h"
#include "core/threading.h"

// The runner thread's stack: deep script recursion needs more than the
// default 2 MiB, and the compiler's recursion for its 1000 levels of nesting
// must fit in every build. The sanitizers' frames are larger: routines
// nested 950 deep fill 4 MiB there, so that build gets four times as much.
#if defined(__SANITIZE_ADDRESS__)
constexpr size_t RUNNER_STACK_SIZE = 4 * 4194304;
#else
constexpr size_t RUNNER_STACK_SIZE = 4194304;
#endif
// How much of the runner's heap is grown before the compile (see
// ReserveThreadHeap): more than a small script's compile allocates.
constexpr size_t RUNNER_HEAP_RESERVE = 8 << 20;

// Runs work on a new thread with the runner's stack while this, the main
// thread, serves main-thread calls; returns once the work has ended and the
// calls it left queued have run. An exception that escapes the work is
// printed as an output line and sets the exit code to 1.
void RunHeadless(TThreadMethod work);

// The process's exit code as the headless runner leaves it: 0 unless an
// error was reported.
int32_t HeadlessExitCode();
void SetHeadlessExitCode(int32_t code);

// Routes one line of the runner: with an IDE channel the line keeps its
// flags (the IDE colours it); without one it is printed plain, and under the
// "silent" option the yellow and green lines are dropped.
void RunnerOutput(EOutputLineFlags flags, const std::string& line);

// Reports the error of a callback that no script call waits for (native code
// calling back on a thread of its own, a schedule's method): a red line with
// the error's message and position.
void ReportCallbackError(std::exception_ptr error);

// "Succesfully compiled in 3.50 milliseconds." (the spelling is the
// program's own, and IDE users' tools match it).
std::string CompileTimeLine(double milliseconds);
// Below 10 seconds in milliseconds as above; from there (or for a time that
// is not a number, then as 0) rounded to whole milliseconds and written
// [hh:mm:ss].
std::string RunTimeLine(double milliseconds);

class TTavikScriptCommunication;

// Reports an error that ended compiling or running: sets the exit code to 1
// and prints the message in red. An engine error also prints its stack trace
// (red) and hint (yellow) line by line, and goes to the IDE as SCRIPT_ERROR
// when there is a channel; other errors print only their message.
void HandleScriptError(const std::exception& error, TTavikScriptCommunication* channel);

// Reads exactly count bytes, repeating partial reads; false when input ends
// or fails first.
bool ReadFully(int fd, void* data, size_t count);

using TStateCodeHandler = std::function<void(int32_t)>;

// Reads 4-byte little-endian state codes from a descriptor on a thread of its
// own and hands each to the handler on that thread. A code may arrive in
// pieces; only the end of input (or a failed read) stops the reader. Input
// that can give nothing (a closed descriptor, the null device) has ended at
// once and starts no thread. A terminal starts none either: codes come from
// a program, and the lines a person types there are for the programs the
// script runs. onEnd, when given, runs on the reader's thread when input that
// was open ends.
//
// Destroying the reader disconnects the handler at once: no code is handed
// over after the destructor has returned, even though the thread itself may
// stay blocked in its read until the process ends.
class TStateCodeReader {
public:
  TStateCodeReader(int fd, TStateCodeHandler handler, std::function<void()> onEnd = nullptr);
  ~TStateCodeReader();
  TStateCodeReader(const TStateCodeReader&) = delete;
  TStateCodeReader& operator=(const TStateCodeReader&) = delete;

  // True once the reader has seen the end of its input.
  bool Ended() const;

private:
  struct TShared;
  std::shared_ptr<TShared> FShared;
};
