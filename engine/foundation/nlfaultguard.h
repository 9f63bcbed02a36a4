// Processor faults (a read or write through a bad pointer) raised while a
// script runs become the run-time error "Access violation" of the instruction
// that caused them, so a script's mistake ends like any other run-time error.
//
// A code runner arms a guard around its run loop. On a fault the handler (on
// an alternate signal stack) walks the stack from the faulting instruction to
// the run loop and lets the thread continue as if the loop's own instruction,
// or the routine call it was making, had thrown the error; the frames of the
// routine it called are abandoned. The runner's exception guard then records
// the position and unwinds the script's try frames as usual.
//
// A fault inside one of the program's own native routines (registered with
// NoltMarkProgramNative) may have left the program's state half changed: it
// raises nlFatalFault instead, which script try frames do not catch and which
// ends the process with exit code 1 after the message and the script
// position. Faults on threads that run no script, or a second fault while
// one is being raised, end the process the same way; when another fault
// handler was installed before ours (a sanitizer's) it gets them instead.
#pragma once

#include <cstddef>
#include <cstdint>

#include "engine/foundation/nlmessages.h"

class TNoltFaultGuard {
public:
  // Armed while it lives. Construct it as a local of the function that calls
  // the run loop, around that call only: every stack frame below it then
  // belongs to the loop or to a routine the loop called.
  TNoltFaultGuard();
  ~TNoltFaultGuard();
  TNoltFaultGuard(const TNoltFaultGuard&) = delete;
  TNoltFaultGuard& operator=(const TNoltFaultGuard&) = delete;

  uintptr_t MarkAddress() const { return reinterpret_cast<uintptr_t>(this); }

private:
  TNoltFaultGuard* Outer;
};

// Installs the handler for the whole process and gives the calling thread a
// stack for it: from then on a fault outside a script's run (in the compiler,
// or a stack overflow of native code) also ends the process with a message
// and exit code 1 rather than by the signal. Script runs do this themselves.
void NoltInstallFaultHandler();

// A fault inside this routine (called by a script as a native) ends the
// process instead of becoming a catchable error.
void NoltMarkProgramNative(const void* Routine);

// Whether the Size bytes from P can be read, found without faulting: a
// program native reads what a script gave it (a string, an array) through
// this first, so that a wild reference is the script's error ("Access
// violation", catchable) rather than a fault inside the program's own code.
bool NoltMemoryReadable(const void* P, size_t Size);

class nlFatalFault : public nlException {
public:
  using nlException::nlException;
};

// Writes the run-time error of a fatal fault and ends the process with exit
// code 1.
[[noreturn]] void NoltEndByFatalFault(const nlException& Error);

// Called on a fatal fault's way out, right before the process ends, so that
// a host can take along what must not outlive it. It may run in a signal
// handler after a fault: system calls only, no allocation, no locks.
void NoltSetFatalEndHook(void (*Hook)());
