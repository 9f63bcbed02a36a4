// SIGINT and SIGTERM of a headless script process. The first asks for the
// same stop as the stop code on standard input: the script unwinds, its
// terminate procedures run and the process ends as after any run, with exit
// code 128 + the signal's number. A second signal ends the process at once.
#pragma once

#include <functional>

// Installs the handlers; the entry calls it before the runner starts.
void InstallStopSignals();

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
