// The script's event handlers: lists of procedures and methods to run when
// the script terminates, is stopped by the user, pauses or resumes (the
// script library adds to them), and "_CallOnTerminate",
// "_CallOnUserTerminate", "_CallOnPause" and "_CallOnResume", which the
// script object calls to run them in the order they were added.
#pragma once

class TScriptCompiler;

void RegisterScriptEvents(TScriptCompiler& compiler);
