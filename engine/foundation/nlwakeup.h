// The stop request as the script's waits see it. A stop is served by the
// code runner between instructions, so a native routine that waits (Sleep,
// a thread's end, a lock, the mouse mover) would hold it off for as long as
// it waits; these waits wait on this signal as well and return early once
// it is raised. It stays raised until the stopped run has unwound, so that
// a wait begun meanwhile returns at once too.
#pragma once

#include <chrono>
#include <cstdint>

// Raises the signal and wakes every wait on it. Callable from any thread.
void NoltWakeWaits();
// Lowers it again: the stop has been served.
void NoltClearWakeUp();
bool NoltWaitsWoken();

// Whether the signal, once raised, is meant for the calling thread; the
// program sets it (a script thread runs on while only the main code is
// being stopped). Without it every wait is meant.
void NoltSetWakeUpFilter(bool (*MeansCaller)());

// Sleeps for the time given, or until the signal is raised for the calling
// thread; false when it woke early (or was raised already).
bool NoltSleepUnlessWoken(std::chrono::milliseconds time);

// How long a wait that cannot wait on the signal itself (a lock, a socket,
// a transfer) waits at a time before it looks at it again.
constexpr std::chrono::milliseconds NoltWakeUpPoll{20};
