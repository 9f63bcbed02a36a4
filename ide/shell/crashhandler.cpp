#include "ide/shell/crashhandler.h"

#include <cxxabi.h>
#include <execinfo.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <cstdlib>
#include <memory>
#include <typeinfo>

#include "core/env.h"
#include "core/fs.h"
#include "core/threading.h"
#include "host/scripthooks.h"
#include "ide/shell/project.h"
#include "ide/controls/dialog.h"
#include "ide/shell/form_tabs.h"

namespace {

constexpr int MAX_FRAMES = 64;

bool Installed = false;

// Where the main thread's newest error was raised; taken at the raise,
// since the handler runs after the stack has unwound. Only the main
// thread's errors reach the handler (workers catch their own).
void* RaisedFrames[MAX_FRAMES];
int RaisedFrameCount = 0;

// This hook and RaiseTavikException itself are left out: the first frame
// kept is the raising point.
constexpr int RAISE_FRAMES = 2;

void RecordRaise() {
  if (!IsMainThread()) return;
  void* frames[MAX_FRAMES + RAISE_FRAMES];
  const int count = backtrace(frames, MAX_FRAMES + RAISE_FRAMES);
  RaisedFrameCount = std::max(0, count - RAISE_FRAMES);
  std::copy(frames + RAISE_FRAMES, frames + RAISE_FRAMES + RaisedFrameCount, RaisedFrames);
}

TStringArray FrameLines(void* const* Frames, int Count) {
  TStringArray lines;
  std::unique_ptr<char*, decltype(&std::free)> symbols(backtrace_symbols(Frames, Count), &std::free);
  for (int i = 0; i < Count; i++) {
    if (symbols)
      lines.push_back(symbols.get()[i]);
    else
      lines.push_back(Format("$%p", Frames[i]));
  }
  return lines;
}

std::string ClassNameOf(const std::exception& Error) {
  int status = 0;
  std::unique_ptr<char, decltype(&std::free)> name(abi::__cxa_demangle(typeid(Error).name(), nullptr, nullptr, &status),
                                                   &std::free);
  return status == 0 && name ? name.get() : typeid(Error).name();
}

// Writes the log and says where it went, or that it could not be written
// and why: a user who is told of a log must be able to find it.
std::string WriteCrashLog(const std::string& FileName, const std::string& Text) {
  errno = 0;
  if (TTavikFile::FileWrite(FileName, Text)) return "A crash log has been saved to \"" + FileName + "\".";
  const int error = errno;
  return "The crash log could not be written to \"" + FileName + "\": " +
         (error != 0 ? std::string(std::strerror(error)) : std::string("the file could not be created")) + ".";
}

}  // namespace

bool TTavikIDEApplication::notify(QObject* Receiver, QEvent* Event) {
  try {
    return QApplication::notify(Receiver, Event);
  } catch (...) {
    HandleUncaughtException(std::current_exception());
    return false;
  }
}

void InstallCrashHandler() {
  Installed = true;
  RaiseTavikExceptionHook = &RecordRaise;
}


std::string CrashLogName(TDateTime Time) { return DateTimeToString(Time, "dd-mm_hh-nn-ss") + ".crash"; }

TStringArray CrashLogLines(const std::string& Message, const std::string& ClassName, const TStringArray& Trace) {
  TStringArray lines = {Format("Tavik %d encountered an unhandled exception.", TavikVersion),
                        Format("Tavik commit: %s", TavikCommit()),
                        "",
                        "Exception: " + Message,
                        "Exception Class: " + ClassName,
                        ""};
  lines.insert(lines.end(), Trace.begin(), Trace.end());
  return lines;
}

void HandleUncaughtException(std::exception_ptr Error) {
  try {
    std::string message, className = "unknown";
    try {
      std::rethrow_exception(Error);
    } catch (const std::exception& e) {
      message = e.what();
      className = ClassNameOf(e);
    } catch (...) {
    }
    TStringArray trace;
    if (RaisedFrameCount > 0) {
      trace = FrameLines(RaisedFrames, RaisedFrameCount);
      RaisedFrameCount = 0;
    } else {
      void* frames[MAX_FRAMES];
      trace = FrameLines(frames, backtrace(frames, MAX_FRAMES));
    }
    std::string text;
    for (const std::string& line : CrashLogLines(message, className, trace)) text += line + "\n";
    const std::string logFile = TavikEnv::DataPath + CrashLogName(Now());
    const std::string logNote = WriteCrashLog(logFile, text);
    if (!Installed) return;
    const ETavikDialogButton answer = TavikDialog(
        ETavikDialogIcon::ERROR, DialogButton(ETavikDialogButton::OK) | DialogButton(ETavikDialogButton::CANCEL),
        "Tavik",
        message +
            "\n\nPress OK to save your scripts and close. (Recommended)\nPress Cancel to ignore and risk data "
            "corruption.\n\n" + logNote);
    if (answer != ETavikDialogButton::OK) return;
    if (TavikScriptTabsForm != nullptr) TavikScriptTabsForm->CloseAllTabs();
    std::_Exit(1);
  } catch (...) {
  }
}
