// Other processes: queries about any process by its id, starting programs
// with or without pipes to their standard input and output, running them to
// their end with the output collected, and running scripts in new processes
// of this same executable.
//
// Programs start from an argument vector, never through a shell: what a
// parameter holds reaches the program verbatim. Standard error is merged
// into standard output. Every child is reaped: one still running when its
// object goes keeps running and is reaped when it ends.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/base.h"
#include "core/baseclass.h"
#include "core/datetime.h"

using TProcessID = int32_t;
using TProcessExitCode = int32_t;

bool IsProcessRunning(TProcessID PID);
bool IsProcess64Bit(TProcessID PID);
std::string GetProcessPath(TProcessID PID);
int64_t GetProcessMemUsage(TProcessID PID);
TDateTime GetProcessStartTime(TProcessID PID);
// Whole milliseconds since the process started.
uint64_t GetProcessAge(TProcessID PID);
void TerminateProcess(TProcessID PID);

class TChildProcess;

class TRunningProcess : public TTavikBaseClass {
public:
  explicit TRunningProcess(std::unique_ptr<TChildProcess> Process);
  ~TRunningProcess() override;

  TProcessID PID() const { return FPID; }
  bool Running();
  // The child's exit status; 0 while it runs, 128 + the signal for a child
  // a signal ended, the code given to Terminate after that.
  int32_t ExitCode();
  bool WaitOnExit();
  // True when the child ended within Timeout milliseconds.
  bool WaitOnExit(int32_t Timeout);
  // Kills the child and reaps it; False when it had already ended.
  bool Terminate(int32_t AExitCode);
  // Waits for the end of a program RunProcess or RunTavikScript started
  // and gives its exit code. A stop of the calling script code
  // (ScriptStopRequested), or a stop signal that comes during the wait,
  // ends the program's whole tree through its keeper (processkeeper.h) and
  // the wait with it, and a stop signal's stop is served before this
  // returns, so no code goes on with that exit code.
  TProcessExitCode Finish();
  // The same, collecting what the child writes until it ends.
  TProcessExitCode Finish(std::string& Output);

  // Reading and writing need the pipes of a piped start; without them reads
  // give nothing and writes 0. A write to a child that has gone returns 0.
  int32_t ReadBytesAvailable();
  // Waits for output unless some is available; 0 at the end of it.
  int32_t Read(void* Buf, int32_t Count);
  // Everything available now, without waiting.
  std::string ReadString();
  // Reads until Seq arrives or Timeout milliseconds pass (at least one
  // look), and returns the text through the first Seq, or all that came in
  // time; what came after Seq is handed out first by the next read. Raises
  // "Seq is empty".
  std::string ReadStringUntil(const std::string& Seq, int32_t Timeout);
  int32_t Write(const void* Buf, int32_t Count);
  int32_t WriteString(const std::string& Str);
  // Everything the child writes until it ends or Timeout milliseconds pass
  // (0: no limit), read as it comes; in a script process also until the
  // calling code is being stopped.
  std::string ReadUntilExit(int32_t Timeout);

  // Waits up to Timeout milliseconds for output; False when none can come
  // any more (no pipes, or the child closed its output).
  bool WaitForOutput(int32_t Timeout);

private:
  TProcessExitCode FinishAfter();
  // Whether the wait is to end for a stop.
  bool StopAsked();

  // A stop signal is news of this wait: none had come before it began (a
  // wait in a terminate procedure after one runs its program to the end).
  bool FStopSignalCounts = false;

  std::unique_ptr<TChildProcess> FProcess;
  TProcessID FPID;
  // Read past a ReadStringUntil's Seq, not yet handed out.
  std::string FPending;
};

// What the piped starts return; scripts see it as a type of its own.
class TRunningProcessPiped : public TRunningProcess {
public:
  using TRunningProcess::TRunningProcess;
};

// What a piped start may add: descriptors the child keeps at the same
// numbers (all others are closed on exec), and a process group of its own,
// so that signals meant for the starter's group (a terminal's Ctrl+C) do not
// reach it.
struct TPipedStartOptions {
  std::vector<int> InheritDescriptors;
  bool OwnProcessGroup = false;
};

// A non-empty Env (NAME=value entries) is the child's whole environment; an
// empty one passes this process's. Cwd, when not empty, is the child's
// working folder. A name without "/" is looked up in PATH. Raises when the
// program cannot be started. A started program runs on after a stop of the
// script (the stop code, the IDE's first Stop, a signal to the script's
// process alone), but a Ctrl+C typed in the script's terminal reaches it: it
// stays in the script's process group, which the terminal signals whole.
std::unique_ptr<TRunningProcess> StartProcess(const std::string& Executable, const TStringArray& Params,
                                              const std::string& Cwd = "", const TStringArray& Env = {});
std::unique_ptr<TRunningProcessPiped> StartProcessPiped(const std::string& Executable, const TStringArray& Params,
                                                        const std::string& Cwd = "", const TStringArray& Env = {},
                                                        const TPipedStartOptions& Options = {});
// The child writes to this process's own standard output. Both wait as
// Finish does: a stop of the calling script code ends the child and the wait.
TProcessExitCode RunProcess(const std::string& Executable, const TStringArray& Params);
TProcessExitCode RunProcess(const std::string& Executable, const TStringArray& Params, std::string& Output);
// How a run with a time limit ended: a child still running at the limit is
// killed and reported as timed out, whatever its exit status then.
struct TProcessOutcome {
  bool TimedOut = false;
  int32_t ExitCode = 0;
  bool Succeeded() const { return !TimedOut && ExitCode == 0; }
};
TProcessOutcome RunProcessWithTimeout(const std::string& Executable, const TStringArray& Params, int32_t Timeout,
                                      std::string& Output);
// True only when the child ended within Timeout milliseconds (0: no limit)
// with exit code 0; one still running is killed.
bool RunProcessTimeout(const std::string& Executable, const TStringArray& Params, int32_t Timeout,
                       std::string& Output);

// Scripts in new processes of this executable, run headless in its folder:
// Params, then "--run" and the script. The runs take name=value entries
// (raising "RunScript: Invalid parameter ..." otherwise) and pass them as
// --name=value; the starts pass Params as they are.
bool RunTavikScript(const std::string& Script, const TStringArray& Params);
bool RunTavikScript(const std::string& Script, const TStringArray& Params, std::string& Output);
std::unique_ptr<TRunningProcess> StartTavikScript(const std::string& Script, const TStringArray& Params);
std::unique_ptr<TRunningProcessPiped> StartTavikScriptPiped(const std::string& Script, const TStringArray& Params);
// The executable those scripts run in: this program's own file, unless it
// was pointed elsewhere (tests point it at the real program).
std::string& TavikExecutable();
