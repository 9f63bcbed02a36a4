#include "host/scriptevents.h"

#include <string>

#include "host/scriptcompiler.h"

namespace {

// One list and its two routines per event: Add<Event> registers a procedure,
// _Call<Event> runs the registered ones in order.
std::string EventSource(const std::string& event) {
  const std::string list = "_" + event + "Procs";
  return "var " + list + ": array of _TEventProc;\n"
         "procedure Add" + event + "(Proc: _TEventProc);\n"
         "begin\n"
         "  SetLength(" + list + ", Length(" + list + ") + 1);\n"
         "  " + list + "[High(" + list + ")] := Proc;\n"
         "end;\n"
         "procedure _Call" + event + ";\n"
         "var i: Int32; p: _TEventProc;\n"
         "begin\n"
         "  for i := 0 to High(" + list + ") do\n"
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
