// Slow work that must not freeze the IDE: the cached declaration dump of the
// executable or a plugin, and work run on threads while the main thread
// keeps processing its messages.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "core/base.h"

// The dump that FileName's Args describe, one entry per zero-separated item.
// Cached in the Dumps folder under the lower-case SHA-1 digest of FileName,
// so the dump child runs once per version of the file. The child writes to a
// temporary name that becomes the cache file only when the child succeeded;
// raises "Timed out" or "Dump failed (exit code N)", each followed by ": "
// and the child's output when there was any.
TStringArray RunDump(const std::string& FileName, const TStringArray& Args);

// A plugin's declarations as script text (the "--dumpplugin=" dump, cached
// like RunDump's). A failure is written as an output line and gives ''.
std::string RunPluginDump(const std::string& PluginFile);

// Zero-separated items as a string list reads them (no trailing empty item).
TStringArray SplitDumpItems(const std::string& Text);

class TApplicationHelper {
public:
  using TProc = std::function<void()>;

  // Runs Proc on a worker and waits, processing messages on the main
  // thread; '' on success, the text of what ended the worker otherwise,
  // "Proc=nil" when there is no Proc.
  static std::string RunInThread(const TProc& Proc);
  // Calls IdleProc over and over while the worker runs; "Proc=nil" or
  // "IdleProc=nil" (checked in that order) before anything runs.
  static std::string RunInThreadAndWait(const TProc& Proc, const TProc& IdleProc);
  // Every Proc on its own worker, all at once; their failures are dropped.
  static void RunInThreadsAndWait(const std::vector<TProc>& Procs);
  // Runs what is pending on the main thread's loop (Qt's, or the core's
  // queue without one); nothing off the main thread.
  static void ProcessMessages();
};
