// SIGINT and SIGTERM of a headless script process. The first asks for the
// same stop as the stop code on standard input: the script unwinds, its
// terminate procedures run and the process ends as after any run, with exit
// code 128 + the signal's number. A second signal ends the process at once.
// A SIGINT (or SIGQUIT) ignored when the process started stays ignored.
#pragma once

#include <functional>

// Installs the handlers, and the stop-signal question of the waits
// (StopSignalCame, AwaitStopSignalServed): a wait for a program that the
// same signal ended hands the script its stop before it returns. The entry
// calls it before the runner starts.
void InstallStopSignals();

// For a script process the IDE started, beside the end of its standard
// input: the death of the process that started it is a stop (SIGHUP, which
// may come once for each of the dead parent's threads and never ends the
// process at once), and output to the gone IDE fails instead of ending the
// process before its terminate procedures. After that death the rest of its
// process group, which holds what it started, ends before the process on
// each of its ways out: its own end, a second stop signal, a fatal fault or
// fatal signal (abort, std::terminate, an arithmetic fault, ...), or a few
// seconds after the death when it has not served the stop by then
// (a terminate procedure that never returns). After InstallStopSignals.
void StopWhenParentDies();

// The number of the first stop signal; 0 while none came.
int StopSignalNumber();

// Hands the first stop signal to onStop on a thread of its own, also one
// that came before the watch was made. Destroying the watch disconnects it.
class TStopSignalWatch {
public:
  explicit TStopSignalWatch(std::function<void()> onStop);
  ~TStopSignalWatch();
  TStopSignalWatch(const TStopSignalWatch&) = delete;
  TStopSignalWatch& operator=(const TStopSignalWatch&) = delete;
};
