#include "host/scriptevents.h"

#include <string>
#include <string_view>
#include <vector>

#include "host/plugincallbacks.h"
#include "host/scriptcompiler.h"

namespace {

std::string ListName(const std::string& event) { return "_" + event + "Events"; }
std::string RunnerName(const std::string& event) { return "_CallOn" + event; }

// One handler list and its runner per event. An entry holds a plain
// procedure or a method of an object; the runner calls what each entry
// holds, first to last. The routines that add entries are the script
// library's.
std::string EventSource(const std::string& event) {
  const std::string list = ListName(event);
  return "var " + list + ": array of _TEventHandler;\n"
         "procedure " + RunnerName(event) + ";\n"
         "var i: Int32; h: _TEventHandler;\n"
         "begin\n"
         "  for i := 0 to High(" + list + ") do\n"
         "  begin\n"
         "    h := " + list + "[i];\n"
         "    if h.Proc <> nil then h.Proc();\n"
         "    if h.Method <> nil then h.Method();\n"
         "  end;\n"
         "end;\n";
}

constexpr const char* Events[] = {"Terminate", "UserTerminate", "Pause", "Resume"};

}  // namespace

void RegisterScriptEvents(TScriptCompiler& compiler) {
  // What the source declares: the handler record, and each event's list and
  // runner.
  std::vector<std::string> declared = {"_TEventHandler"};
  for (const char* event : Events) {
    declared.push_back(ListName(event));
    declared.push_back(RunnerName(event));
  }
  const std::vector<std::string_view> names(declared.begin(), declared.end());
  compiler.Pending().Add(names, [&compiler] {
    TStringArray lines = {"type _TEventHandler = record Proc: procedure; Method: procedure of object; end;"};
    for (const char* event : Events) lines.push_back(EventSource(event));
    compiler.addDelayedCodeLines(lines, "!Events");
    compiler.ScriptEventsDeclared = true;
  });
}

void RunScriptEvent(TScriptCompiler& compiler, const char* event) {
  if (compiler.ScriptEventsDeclared) CallProc(compiler, RunnerName(event));
}
