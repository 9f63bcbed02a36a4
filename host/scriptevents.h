// The script's event handlers: lists of procedures and methods to run when
// the script terminates, is stopped by the user, pauses or resumes (the
// script library adds to them), and "_CallOnTerminate",
// "_CallOnUserTerminate", "_CallOnPause" and "_CallOnResume", which the
// script object calls to run them in the order they were added. All of them
// are declared at the first use of one of their names: until a script names
// them, no list can hold a handler.
#pragma once

class TScriptCompiler;

void RegisterScriptEvents(TScriptCompiler& compiler);
// Runs the handlers of event ("Terminate", "UserTerminate", "Pause" or
// "Resume") through its runner; nothing when the lists were never declared.
void RunScriptEvent(TScriptCompiler& compiler, const char* event);
