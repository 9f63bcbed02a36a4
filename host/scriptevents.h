// The script's event procedures: a script registers procedures to run when
// it terminates, is stopped by the user, pauses or resumes, and the script
// object calls "_CallOnTerminate", "_CallOnUserTerminate", "_CallOnPause"
// and "_CallOnResume", which run them in registration order.
#pragma once

class TScriptCompiler;

void RegisterScriptEvents(TScriptCompiler& compiler);
