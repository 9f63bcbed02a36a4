// What concerns the script process and its surroundings: the program's
// folders, the script's file and start time, the finders' threading
// strategy, ending and pausing the script, the requests to the IDE, the
// script's own settings, the clipboard, dialogs, screenshots and the event
// handler lists.
#include "bindings/import_misc.h"

// Before any Qt header: Qt's keyword macros (slots) would break it.
#include "target/finders/multiprocessing.h"

#include "bindings/binding.h"
#include "bindings/imports.h"
#include "core/env.h"
#include "core/settings.h"
#include "host/script.h"
#include "ide/controls/component_theme.h"
#include "ide/controls/dialog.h"
#include "ide/widgets/gui_application.h"
#include "target/platform/nativeinterface.h"

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QFileDialog>
#include <QInputDialog>

namespace {

using S = const std::string&;

QString Q(S text) { return QString::fromStdString(text); }

// GUI work on the main thread; from a script thread an error there becomes
// the line "RunOnMainThread exception: ..." and the caller goes on.
template <class F>
void OnMainThread(F&& work) {
  gui::EnsureApplication();
  RunOnMainThread(work);
}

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

// Texts that one line of the settings file holds as they are: a line
// break would start a line of the script's choosing (a section of the
// program's, say), and a name with "=" or a comment's mark would be read
// back as another key or none.
S CheckedSetting(const char* what, S text) {
  const bool breaks = text.find_first_of("\r\n") != std::string::npos;
  const bool badName = std::string(what) == "name" &&
                       (text.find('=') != std::string::npos || text.starts_with(';') || text.starts_with('#'));
  if (breaks || badName) RaiseTavikException("Invalid setting %s \"%s\"", what, text);
  return text;
}

// Scripts keep their own key space in the settings file: section S is
// stored as "Scripts.S", so no script reads or changes the program's own
// settings.
std::string ScriptSection(S section) {
  TavikSettings();  // raises "Tavik settings have not been created"
  return "Scripts." + CheckedSetting("section", section);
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

namespace misc {

void SetClipBoard(const std::string& text) {
  try {
    gui::Sync([&] { QApplication::clipboard()->setText(Q(text)); });
  } catch (...) {
  }
}

std::string GetClipBoard() {
  try {
    return gui::Sync([] { return QApplication::clipboard()->text().toStdString(); });
  } catch (...) {
    return {};
  }
}

uint32_t ShowDialog(uint32_t icon, uint32_t buttons, const std::string& title, const std::string& message) {
  auto result = ETavikDialogButton::CANCEL;
  OnMainThread([&] {
    // Not made at start-up: that would need the GUI before anything asked for it.
    EnsureTavikComponentTheme();
    result = TavikDialog(static_cast<ETavikDialogIcon>(icon), buttons, title, message);
  });
  return static_cast<uint32_t>(result);
}

bool ShowDirectoryDialog(const std::string& title, const std::string& initialDirectory, std::string& directory) {
  directory.clear();
  OnMainThread([&] {
    directory = QFileDialog::getExistingDirectory(nullptr, Q(title), Q(initialDirectory)).toStdString();
  });
  return !directory.empty();
}

bool ShowQueryDialog(const std::string& caption, const std::string& prompt, std::string& value) {
  bool confirmed = false;
  OnMainThread([&] {
    const QString text = QInputDialog::getText(nullptr, Q(caption), Q(prompt), QLineEdit::Normal, Q(value), &confirmed);
    if (confirmed) value = text.toStdString();
  });
  return confirmed;
}

int32_t ShowComboDialog(const std::string& caption, const std::string& prompt, const TStringArray& list) {
  int32_t index = -1;
  OnMainThread([&] {
    QInputDialog dialog;
    dialog.setWindowTitle(Q(caption));
    dialog.setLabelText(Q(prompt));
    QStringList items;
    for (const std::string& item : list) items.append(Q(item));
    dialog.setComboBoxItems(items);
    dialog.setComboBoxEditable(false);
    // The combo box's own index, so that equal texts still tell apart.
    if (dialog.exec() == QDialog::Accepted)
      if (auto* combo = dialog.findChild<QComboBox*>()) index = combo->currentIndex();
  });
  return index;
}

}  // namespace misc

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
      Source("procedure TerminateScript(Reason: String); overload;",
             "begin\n  WriteLn('Script Terminated: ' + Reason);\n  TerminateScript();\nend;"),

      // A terminal cannot be cleared: only the IDE's output box hears it.
      Method<"procedure ClearTavikOutput", [](TTavikScript& s) {
        if (s.Communication() != nullptr) OutputLine(EOutputLineFlag::CLEAR, "");
      }>(),
      Func<"function GetSetting(Section, Name: String; DefValue: String = \"\"): String;",
           [](S section, S name, S def) {
             return TTavikSettings::GetSetting(ScriptSection(section), CheckedSetting("name", name), def);
           }>(),
      Func<"procedure SetSetting(Section, Name, Value: String);",
           [](S section, S name, S value) {
             TTavikSettings::SetSetting(ScriptSection(section), CheckedSetting("name", name),
                                        CheckedSetting("value", value));
           }>(),
      Func<"procedure RemoveSetting(Section, Name: String);",
           [](S section, S name) {
             // An empty name removes the whole (prefixed) section.
             TTavikSettings::RemoveSetting(ScriptSection(section), name.empty() ? name : CheckedSetting("name", name));
           }>(),
      Func<"procedure PlaySound(Sound: String)", [](S sound) { NativeInterface().PlaySound(sound); }>(),
      Func<"procedure StopSound", [] { NativeInterface().StopSound(); }>(),
      Func<"procedure SetClipBoard(Data: string)", [](S data) { misc::SetClipBoard(data); }>(),
      Func<"function GetClipBoard: String", [] { return misc::GetClipBoard(); }>(),

      Func<"function ShowDialog(Icon: EDialogIcon; Buttons: EDialogButtons; Title, Message: String): EDialogButton;",
           [](uint32_t icon, uint32_t buttons, S title, S message) {
             return misc::ShowDialog(icon, buttons, title, message);
           }>(),
      Func<"function ShowDirectoryDialog(Title, InitialDirectory: String; out Directory: String): Boolean;",
           [](S title, S initial, std::string& directory) {
             return misc::ShowDirectoryDialog(title, initial, directory);
           }>(),
      Func<"function ShowQueryDialog(Caption, Prompt: String; var Value: String): Boolean",
           [](S caption, S prompt, std::string& value) { return misc::ShowQueryDialog(caption, prompt, value); }>(),
      Func<"function ShowComboDialog(Caption, Prompt: string; List: TStringArray): Integer",
           [](S caption, S prompt, const TStringArray& list) {
             return misc::ShowComboDialog(caption, prompt, list);
           }>(),

      Source("function SaveScreenshot: String; overload;", SCREENSHOT_BODY),
      Source("function SaveScreenshot(FileName: String): String; overload;", NAMED_SCREENSHOT_BODY),
      Delayed("Misc", handlers.c_str()),
  };
  Declare(script, table);
}
