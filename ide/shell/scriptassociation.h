// Makes .tavik files open in the IDE for the current user, the freedesktop
// way: a MIME type for the extension and a desktop entry that takes such
// files, both under the user's data folder, with the entry made the type's
// default program by xdg-mime.
#pragma once

#include <string>

// $XDG_DATA_HOME when it is an absolute path, else $HOME/.local/share;
// raises when neither gives a folder.
std::string UserDataHome();

// The desktop entry's Exec value for the program: the path quoted as the
// desktop entry format asks, then "%f" (one file). Raises for a path
// holding a line break, which no entry can carry.
std::string DesktopEntryExec(const std::string& Executable);

// Writes "<data>/mime/packages/tavik-script.xml" and
// "<data>/applications/tavik.desktop", then runs
// "update-mime-database <data>/mime" and
// "xdg-mime default tavik.desktop text/x-tavik" (argument vectors, found on
// PATH). Raises with the step that failed.
void AssociateScripts(const std::string& Executable);
