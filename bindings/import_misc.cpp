// What concerns the script process and its surroundings: the program's
// folders, the script's file and start time, the finders' threading
// strategy, ending and pausing the script, the requests to the IDE, the
// script's own settings, screenshots and the event handler lists; the
// clipboard, dialogs and the colour-aid form are its part in the GUI
// library (import_misc_gui.cpp).
#include "bindings/binding.h"
#include "bindings/imports.h"
#include "bindings/script_objectutil.h"
#include "core/env.h"
#include "core/ini.h"
#include "core/settings.h"
#include "host/script.h"
#include "target/finders/multiprocessing.h"
#include "target/platform/nativeinterface.h"

namespace {

using S = const std::string&;

// A script text literal of text, in double quotes; a quote inside is
// doubled so that no folder name can end the literal early.
std::string Literal(S text) {
  std::string result = "\"";
  for (char c : text) {
    result += c;
    if (c == '"') result += '"';
  }
  return result + "\"";
}

// "record", one constant per program folder padded to 16 characters, "end;".
std::string EnvironmentTypeText() {
  const std::pair<const char*, const std::string*> folders[] = {
      {"TavikPath", &TavikEnv::TavikPath},         {"IncludesPath", &TavikEnv::IncludesPath},
      {"PluginsPath", &TavikEnv::PluginsPath},     {"ScriptsPath", &TavikEnv::ScriptsPath},
      {"ScreenshotsPath", &TavikEnv::ScreenshotsPath}, {"DataPath", &TavikEnv::DataPath},
      {"TempPath", &TavikEnv::TempPath},
  };
  std::string text = "record\n";
  for (const auto& [name, folder] : folders) {
    std::string padded = name;
    padded.resize(16, ' ');
    text += "  const " + padded + "= " + Literal(*folder) + ";\n";
  }
  return text + "end;";
}

// Scripts keep their own key space in the settings file: section S is
// stored as "Scripts.S", so no script reads or changes the program's own
// settings.
std::string ScriptSection(S section) {
  TavikSettings();  // raises "Tavik settings have not been created"
  return "Scripts." + CheckedIniText(EIniText::SECTION, section);
}

TTavikScriptCommunication& Channel(TTavikScript& script, const char* name) {
  RequireCommunication(script, name);
  return *script.Communication();
}

// The handler lists (declared by the host) and one adding routine per
// kind of handler.
std::string HandlerSource() {
  std::string source;
  for (const char* event : {"Terminate", "UserTerminate", "Pause", "Resume"}) {
    for (const auto& [kind, field] : {std::pair{"procedure", "Proc"}, std::pair{"procedure of object", "Method"}}) {
      const std::string list = std::string("_") + event + "Events";
      source += std::string("procedure AddOn") + event + "(Proc: " + kind + "); overload;\nbegin\n  SetLength(" +
                list + ", Length(" + list + ") + 1);\n  " + list + "[High(" + list + ")]." + field +
                " := Proc;\nend;\n";
    }
  }
  return source;
}

constexpr const char* STRATEGY_TYPE = R"(record
  TemplateFinder: record
    Enabled: Boolean;
    SliceWidth: Integer;
    SliceHeight: Integer;
  end;
  ColorFinder: record
    Enabled: Boolean;
    SliceWidth: Integer;
    SliceHeight: Integer;
  end;
  ImageFinder: record
    Enabled: Boolean;
    SliceWidth: Integer;
    SliceHeight: Integer;
  end;
end;)";

// A name of the second first; while that is taken, for up to a second, names
// with milliseconds. Saving never overwrites.
constexpr const char* SCREENSHOT_BODY = R"(var
  Image: TImage;
  Base, Name: String;
  Deadline: Int64;
  First: Boolean;
begin
  Result := '';
  Image := Target.GetImage();
  Base := TavikEnv.ScreenshotsPath + PathExtractNameWithoutExt(SCRIPT_FILE) + ' ';
  First := True;
  Deadline := Time() + 1000;
  repeat
    if First then
      Name := Base + TDateTime.CreateFromSystem().ToString('dd-mm hh-mm-ss') + '.png'
    else
      Name := Base + TDateTime.CreateFromSystem().ToString('dd-mm hh-mm-ss-zzz') + '.png';
    try
      if Image.Save(Name) then
      begin
        Result := Name;
        Exit;
      end;
    except
    end;
    if not First then
      Sleep(10);
    First := False;
  until Time() >= Deadline;
end;)";

// The name (".png" added when it has no extension) when saved, else ''.
constexpr const char* NAMED_SCREENSHOT_BODY = R"(begin
  Result := '';
  if PathExtractExt(FileName) = '' then
    FileName := FileName + '.png';
  try
    if Target.GetImage().Save(FileName, True) then
      Result := FileName;
  except
  end;
end;)";

}  // namespace

void ImportMisc(TTavikScript& script) {
  const std::string environment = EnvironmentTypeText();
  const std::string scriptFile = Literal(script.ScriptFile);
  const std::string startTime = std::to_string(NativeInterface().Time());
  static const std::string handlers = HandlerSource();
  const TDeclaration table[] = {
      Type("TavikEnv", environment.c_str()),
      Constant("SCRIPT_FILE", "String", scriptFile.c_str()),
      Constant("SCRIPT_START_TIME", "Int64", startTime.c_str()),
      // The script variable is the native record itself (the layout is
      // the one multiprocessing.h fixes).
      Variable("MultiprocessingStrategy", STRATEGY_TYPE, &MultiprocessingStrategy),
      // Any form value is assignable: the native class is the plain form's.
      Type("EDialogIcon", "enum(NONE, ERROR, WARNING, INFO)"),
      Type("EDialogButton", "enum(YES, NO, OK, CANCEL, ABORT, RETRY, IGNORE, ALL, NO_TO_ALL, YES_TO_ALL, CLOSE)"),
      Type("EDialogButtons", "set of EDialogButton"),

      Source("function GetTimeRunning: UInt64;", "begin\n  Result := Time() - SCRIPT_START_TIME;\nend;"),
      Source("function GetTimeStamp(Format: String = \"[hh:mm:ss:uu]\"): String;",
             "begin\n  Result := FormatMilliseconds(Time() - SCRIPT_START_TIME, Format);\nend;"),

      Method<"procedure PauseScript;", [](TTavikScript& s) {
        s.SetState(static_cast<int32_t>(ETavikScriptState::STATE_PAUSED));
      }>(),
      Method<"function GetTavikPID: TProcessID;", [](TTavikScript& s) { return Channel(s, "GetTavikPID").GetPID(); }>(),
      Method<"function GetTavikTargetPID: TProcessID;",
             [](TTavikScript& s) { return Channel(s, "GetTavikTargetPID").GetTargetPID(); }>(),
      Method<"function GetTavikTargetWindow: TWindowHandle;",
             [](TTavikScript& s) { return Channel(s, "GetTavikTargetWindow").GetTargetWindow(); }>(),
      Method<"procedure SetTavikTitle(S: String);",
             [](TTavikScript& s, S title) { Channel(s, "SetTavikTitle").SetTitle(title); }>(),
      Method<"procedure ShowTrayNotification(Title, Message: String; Timeout: Integer = 3000);",
             [](TTavikScript& s, S title, S message, int32_t timeout) {
               Channel(s, "ShowTrayNotification").ShowTrayNotification(title, message, timeout);
             }>(),

      Source("procedure TerminateScript; overload;", "begin\n  Halt;\nend;"),
      // The reason is the program's line, never the end of a script's Write.
      Section("!Hidden"),
      Func<"procedure _WriteProgramLine(Line: String);", [](S line) { OutputProgramLine(line); }>(),
      Section("Misc"),
      Source("procedure TerminateScript(Reason: String); overload;",
             "begin\n  _WriteProgramLine('Script Terminated: ' + Reason);\n  TerminateScript();\nend;"),


      // A terminal cannot be cleared: only the IDE's output box hears it.
      Method<"procedure ClearTavikOutput", [](TTavikScript& s) {
        if (s.Communication() != nullptr) OutputLine(EOutputLineFlag::CLEAR, "");
      }>(),
      Func<"function GetSetting(Section, Name: String; DefValue: String = \"\"): String;",
           [](S section, S name, S def) {
             return TTavikSettings::GetSetting(ScriptSection(section), CheckedIniText(EIniText::NAME, name), def);
           }>(),
      Func<"procedure SetSetting(Section, Name, Value: String);",
           [](S section, S name, S value) {
             TTavikSettings::SetSetting(ScriptSection(section), CheckedIniText(EIniText::NAME, name),
                                        CheckedIniText(EIniText::VALUE, value));
           }>(),
      Func<"procedure RemoveSetting(Section, Name: String);",
           [](S section, S name) {
             // An empty name removes the whole (prefixed) section.
             TTavikSettings::RemoveSetting(ScriptSection(section),
                                           name.empty() ? name : CheckedIniText(EIniText::NAME, name));
           }>(),
      Func<"procedure PlaySound(Sound: String)", [](S sound) { NativeInterface().PlaySound(sound); }>(),
      Func<"procedure StopSound", [] { NativeInterface().StopSound(); }>(),

      Source("function SaveScreenshot: String; overload;", SCREENSHOT_BODY),
      Source("function SaveScreenshot(FileName: String): String; overload;", NAMED_SCREENSHOT_BODY),
      Delayed("Misc", handlers.c_str(), "AddOnTerminate, AddOnUserTerminate, AddOnPause, AddOnResume"),
  };
  // The colour-aid form, the clipboard and the dialogs need the GUI library:
  // the registration follows this with their slot (ImportMiscGui).
  Declare(script, table);
}

