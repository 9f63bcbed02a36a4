#include "host/scriptevents.h"

#include <string>
#include <string_view>

#include "host/plugincallbacks.h"
#include "host/scriptcompiler.h"

namespace {

// One handler list and its runner per event. An entry holds a plain
// procedure or a method of an object; the runner calls what each entry
// holds, first to last. The routines that add entries are the script
// library's.
std::string EventSource(const std::string& event) {
  const std::string list = "_" + event + "Events";
  return "var " + list + ": array of _TEventHandler;\n"
         "procedure _CallOn" + event + ";\n"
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
  static constexpr std::string_view names[] = {
      "_TEventHandler",      "_TerminateEvents", "_CallOnTerminate", "_UserTerminateEvents", "_CallOnUserTerminate",
      "_PauseEvents",        "_CallOnPause",     "_ResumeEvents",    "_CallOnResume"};
  compiler.Pending().Add(names, [&compiler] {
    TStringArray lines = {"type _TEventHandler = record Proc: procedure; Method: procedure of object; end;"};
    for (const char* event : Events) lines.push_back(EventSource(event));
    compiler.addDelayedCodeLines(lines, "!Events");
    compiler.ScriptEventsDeclared = true;
  });
}

void RunScriptEvent(TScriptCompiler& compiler, const char* event) {
  if (compiler.ScriptEventsDeclared) CallProc(compiler, std::string("_CallOn") + event);
}
