#include "host/scriptevents.h"

#include <string>

#include "host/scriptcompiler.h"

namespace {

// One list and its two routines per event: Add<Event> registers a procedure,
// _Call<Event> runs the registered ones in order. The lists have a fixed
// room; registering past it is a range error in the script.
std::string EventSource(const std::string& event) {
  const std::string list = "_" + event + "Procs";
  const std::string count = "_" + event + "Count";
  return "var " + list + ": array[0..255] of _TEventProc;\n"
         "var " + count + ": Int32;\n"
         "procedure Add" + event + "(Proc: _TEventProc);\n"
         "begin\n"
         "  " + list + "[" + count + "] := Proc;\n"
         "  " + count + " := " + count + " + 1;\n"
         "end;\n"
         "procedure _Call" + event + ";\n"
         "var i: Int32; p: _TEventProc;\n"
         "begin\n"
         "  for i := 0 to " + count + " - 1 do\n"
         "  begin\n"
         "    p := " + list + "[i];\n"
         "    p();\n"
         "  end;\n"
         "end;\n";
}

}  // namespace

void RegisterScriptEvents(TScriptCompiler& compiler) {
  TStringArray lines = {"type _TEventProc = private procedure;"};
  for (const char* event : {"OnTerminate", "OnUserTerminate", "OnPause", "OnResume"})
    lines.push_back(EventSource(event));
  compiler.addDelayedCodeLines(lines, "!Events");
}
