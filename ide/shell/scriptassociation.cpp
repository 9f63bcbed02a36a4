#include "ide/shell/scriptassociation.h"

#include <cstdlib>

#include "core/base.h"
#include "core/fs.h"
#include "core/vartype_string.h"
#include "target/platform/process.h"

namespace {

constexpr const char* MIME_TYPE = "text/x-tavik";
constexpr const char* DESKTOP_FILE = "tavik.desktop";
// The tools are shell scripts that may wait on a busy desktop; the IDE
// waits for them no longer than this.
constexpr int TOOL_TIMEOUT_MS = 10000;

const char* const MIME_PACKAGE =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "<mime-info xmlns=\"http://www.freedesktop.org/standards/shared-mime-info\">\n"
    "  <mime-type type=\"text/x-tavik\">\n"
    "    <comment>Tavik script</comment>\n"
    "    <sub-class-of type=\"text/plain\"/>\n"
    "    <glob pattern=\"*.tavik\"/>\n"
    "  </mime-type>\n"
    "</mime-info>\n";

void WriteFile(const std::string& Folder, const std::string& Name, const std::string& Text) {
  if (!TTavikDir::DirExists(Folder) && !TTavikDir::DirCreate(Folder))
    RaiseTavikException("Cannot create the folder \"%s\"", Folder);
  const std::string file = TTavikPath::PathJoin({Folder, Name});
  if (!TTavikFile::FileWriteAtomic(file, Text)) RaiseTavikException("Cannot write \"%s\"", file);
}

void RunTool(const std::string& Program, const TStringArray& Params) {
  std::string output;
  const TProcessOutcome outcome = RunProcessWithTimeout(Program, Params, TOOL_TIMEOUT_MS, output);
  if (outcome.TimedOut) RaiseTavikException("%s did not finish", Program);
  if (outcome.ExitCode != 0)
    RaiseTavikException("%s failed with exit code %d: %s", Program, outcome.ExitCode, StringTrim(output));
}

}  // namespace

std::string UserDataHome() {
  const char* xdg = std::getenv("XDG_DATA_HOME");
  if (xdg != nullptr && xdg[0] == '/') return xdg;
  const char* home = std::getenv("HOME");
  if (home == nullptr || home[0] != '/') RaiseTavikException("No home folder to associate scripts in");
  return std::string(home) + "/.local/share";
}

std::string DesktopEntryExec(const std::string& Executable) {
  // Inside the quotes ", `, $ and \ take a backslash; the value itself then
  // doubles every backslash, and % is doubled for the field codes.
  std::string exec = "\"";
  for (const char c : Executable) {
    if (c == '\n' || c == '\r') RaiseTavikException("The program's path holds a line break");
    if (c == '"' || c == '`' || c == '$')
      exec += std::string("\\\\") + c;
    else if (c == '\\')
      exec += "\\\\\\\\";
    else if (c == '%')
      exec += "%%";
    else
      exec += c;
  }
  return exec + "\" %f";
}

void AssociateScripts(const std::string& Executable) {
  const std::string data = UserDataHome();
  const std::string mime = TTavikPath::PathJoin({data, "mime"});
  WriteFile(TTavikPath::PathJoin({mime, "packages"}), "tavik-script.xml", MIME_PACKAGE);
  WriteFile(TTavikPath::PathJoin({data, "applications"}), DESKTOP_FILE,
            "[Desktop Entry]\n"
            "Type=Application\n"
            "Name=Tavik\n"
            "Comment=Edit and run Tavik scripts\n"
            "Exec=" + DesktopEntryExec(Executable) + "\n"
            "MimeType=" + std::string(MIME_TYPE) + ";\n"
            "Terminal=false\n"
            "Categories=Development;\n");
  RunTool("update-mime-database", {mime});
  RunTool("xdg-mime", {"default", DESKTOP_FILE, MIME_TYPE});
}
