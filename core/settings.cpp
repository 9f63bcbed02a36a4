/*
 * Keeps typed option values in memory and moves them to and from one INI file. The constructor
 * builds the setting objects from the macro tables, Load fills those whose keys the file has, and
 * Save or TrySave locks the file and lets Write re-read it, merge the notes and put the values
 * back. Each setting guards its value and handler list with its own mutex, and handlers run
 * outside that mutex. Once Load has set KeepFile, both ways of saving refuse. GetSetting,
 * SetSetting and RemoveSetting bypass the objects and work on the file directly.
 */
#include "core/settings.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "core/base.h"
#include "core/datetime.h"
#include "core/encoding.h"
#include "core/env.h"
#include "core/fs.h"
#include "core/ini.h"
#include "core/initializations.h"
#include "core/vartype_string.h"

TTavikSettingsPlatform TavikSettingsPlatform;
std::string TavikEditorDefaultFontName;
// The editor component's own default size; a settings store raises it by one.
constexpr int32_t EDITOR_COMPONENT_FONT_SIZE = 10;
int32_t TavikEditorDefaultFontSize = EDITOR_COMPONENT_FONT_SIZE;

namespace {

// Used where no theme exists, as in headless script processes.
constexpr int32_t FALLBACK_SCROLLBAR_SIZE = 16;
constexpr int32_t FALLBACK_SCROLLBAR_ARROW_SIZE = 16;
const char* const PREFERRED_EDITOR_FONT = "Cascadia Code Semilight";

std::unique_ptr<TTavikSettings> TheSettings;

bool IsOrdinal(const TTavikSettingValue& v) {
  return std::holds_alternative<int64_t>(v) || std::holds_alternative<bool>(v);
}

}  // namespace

// ---- TTavikSetting ----

TTavikSetting::TTavikSetting(TTavikSettings* owner, std::string section, std::string name,
                             TTavikSettingValue defaultValue)
    : Owner(owner),
      Section(std::move(section)),
      Name(std::move(name)),
      DefaultValue(std::move(defaultValue)),
      CurrentValue(DefaultValue) {}

// CheckValue raises before anything is touched, so a value of the wrong kind leaves the setting as
// it was. It also converts to the kept form, which the comparison relies on: true given to an
// integer setting that holds 1 becomes 1, counts as equal and calls no handler.
void TTavikSetting::SetValue(const TTavikSettingValue& value) {
  TTavikSettingValue checked = CheckValue(value);
  {
    std::lock_guard<std::mutex> guard(Lock);
    if (checked == CurrentValue) return;
    CurrentValue = std::move(checked);
  }
  // The lock is released by now, because a handler that reads this setting locks the same mutex,
  // which one thread cannot lock twice.
  CallChangeHandlers();
}

// Neither checks nor notifies, so the Load overrides that call it must pass a value of their own
// kind, already within range.
void TTavikSetting::LoadValue(TTavikSettingValue value) {
  std::lock_guard<std::mutex> guard(Lock);
  CurrentValue = std::move(value);
}

bool TTavikSetting::IsDefault() const {
  std::lock_guard<std::mutex> guard(Lock);
  return CurrentValue == DefaultValue;
}

// Hands out a copy, so the typed readers below can look into it without the lock while another
// thread sets a new value.
TTavikSettingValue TTavikSetting::Value() const {
  std::lock_guard<std::mutex> guard(Lock);
  return CurrentValue;
}

bool TTavikSetting::AsBoolean() const {
  const TTavikSettingValue v = Value();
  if (const bool* b = std::get_if<bool>(&v)) return *b;
  // An integer setting can be read as a Boolean too: 0 is false and every other number, negative
  // ones included, is true.
  if (const int64_t* i = std::get_if<int64_t>(&v)) return *i != 0;
  RaiseTavikException("%s.%s: Value is not a Boolean", Section, Name);
}

int64_t TTavikSetting::AsInteger() const {
  const TTavikSettingValue v = Value();
  if (const int64_t* i = std::get_if<int64_t>(&v)) return *i;
  if (const bool* b = std::get_if<bool>(&v)) return *b ? 1 : 0;
  RaiseTavikException("%s.%s: Value is not an Integer", Section, Name);
}

// Serves both text kinds; for a binary setting it returns the raw bytes, as Base64 exists only in
// the file.
std::string TTavikSetting::AsString() const {
  const TTavikSettingValue v = Value();
  if (const std::string* s = std::get_if<std::string>(&v)) return *s;
  RaiseTavikException("%s.%s: Value is not a String", Section, Name);
}

void TTavikSetting::CallChangeHandlers() {
  std::vector<TTavikSettingChangeHandler> handlers;
  {
    std::lock_guard<std::mutex> guard(Lock);
    handlers = ChangeHandlers;  // a handler may register or remove handlers
  }
  for (auto it = handlers.rbegin(); it != handlers.rend(); ++it) it->Call(*this);
}

void TTavikSetting::AddChangeHandler(TTavikSettingChangeHandler handler) {
  std::lock_guard<std::mutex> guard(Lock);
  // Dropping the old entry first keeps at most one handler for each key.
  std::erase_if(ChangeHandlers, [&](const TTavikSettingChangeHandler& h) { return h.Key == handler.Key; });
  ChangeHandlers.push_back(std::move(handler));
}

void TTavikSetting::RemoveChangeHandler(const void* key) {
  std::lock_guard<std::mutex> guard(Lock);
  std::erase_if(ChangeHandlers, [&](const TTavikSettingChangeHandler& h) { return h.Key == key; });
}

// ---- the four kinds ----

TTavikSettingValue TTavikSetting_Boolean::CheckValue(const TTavikSettingValue& value) const {
  if (!std::holds_alternative<bool>(value)) RaiseTavikException("TTavikSetting_Boolean: Value is not a Boolean");
  return value;
}

// Letter case does not matter, and text other than the two words, such as "1" or an empty value,
// leaves the current value in place.
void TTavikSetting_Boolean::Load(const TTavikIniFile& ini) {
  const std::string text = ini.ReadString(Section, Name, "");
  if (StringEquals(text, "True", false)) LoadValue(true);
  else if (StringEquals(text, "False", false)) LoadValue(false);
}

void TTavikSetting_Boolean::Save(TTavikIniFile& ini) const { ini.WriteBool(Section, Name, AsBoolean()); }

TTavikSettingValue TTavikSetting_String::CheckValue(const TTavikSettingValue& value) const {
  if (!std::holds_alternative<std::string>(value)) RaiseTavikException("TTavikSetting_String: Value is not a String");
  return value;
}

// A key that is present but empty loads as empty text, replacing the default.
void TTavikSetting_String::Load(const TTavikIniFile& ini) { LoadValue(ini.ReadString(Section, Name, "")); }

void TTavikSetting_String::Save(TTavikIniFile& ini) const { ini.WriteString(Section, Name, AsString()); }

TTavikSettingValue TTavikSetting_BinaryString::CheckValue(const TTavikSettingValue& value) const {
  if (!std::holds_alternative<std::string>(value))
    RaiseTavikException("TTavikSetting_BinaryString: Value is not a String");
  return value;
}

// Base64 lets texts with line breaks, such as the notes or the default script, fit in one line of
// the INI file.
void TTavikSetting_BinaryString::Load(const TTavikIniFile& ini) {
  LoadValue(BaseDecode(EBaseEncoding::b64, ini.ReadString(Section, Name, "")));
}

void TTavikSetting_BinaryString::Save(TTavikIniFile& ini) const {
  ini.WriteString(Section, Name, BaseEncode(EBaseEncoding::b64, AsString()));
}

TTavikSettingValue TTavikSetting_Integer::CheckValue(const TTavikSettingValue& value) const {
  if (!IsOrdinal(value)) RaiseTavikException("TTavikSetting_Integer: Value is not an Integer");
  // Stored as int64_t, so that the kept value has one type and compares equal to the same number
  // set as an integer.
  if (const bool* b = std::get_if<bool>(&value)) return int64_t(*b ? 1 : 0);
  return value;
}

void TTavikSetting_Integer::Load(const TTavikIniFile& ini) {
  int64_t v;
  // With the editor font's range of 6 to 72, a stored 2000 loads as 72 and a stored 3 as 6. The
  // range applies here alone; SetValue does not clamp.
  if (TryStringToInt64(ini.ReadString(Section, Name, ""), v)) LoadValue(std::clamp(v, Min, Max));
}

void TTavikSetting_Integer::Save(TTavikIniFile& ini) const {
  ini.WriteString(Section, Name, std::to_string(AsInteger()));
}

// The guard holds a plain pointer, so it must be destroyed before the setting it points to, which
// means before the store is freed.
TManagedTavikSetting::~TManagedTavikSetting() {
  if (Setting) Setting->RemoveChangeHandler(Key);
}

// ---- TTavikSettings ----

int32_t TTavikSettings::DefaultScrollBarSize() {
  // An empty std::function tests as false, which selects the fallback in a process that has not
  // supplied one.
  return TavikSettingsPlatform.ScrollBarSize ? TavikSettingsPlatform.ScrollBarSize() : FALLBACK_SCROLLBAR_SIZE;
}

int32_t TTavikSettings::DefaultScrollBarArrowSize() {
  return TavikSettingsPlatform.ScrollBarArrowSize ? TavikSettingsPlatform.ScrollBarArrowSize()
                                                  : FALLBACK_SCROLLBAR_ARROW_SIZE;
}

// The Settings list owns the object, and the returned pointer is only for the named field. The
// pointer stays valid while the list grows, because the list moves its unique_ptrs and not the
// settings themselves.
template <class T, class V>
T* TTavikSettings::Add(const char* section, const char* name, V defaultValue) {
  auto setting = std::make_unique<T>(this, section, name, defaultValue);
  T* raw = setting.get();
  Settings.push_back(std::move(setting));
  return raw;
}

// The two font globals must be set before the tables are expanded, as the defaults of
// Editor.FontSize and Editor.FontName are read from them.
TTavikSettings::TTavikSettings() {
  if (TavikSettingsPlatform.ScreenHasFont && TavikSettingsPlatform.ScreenHasFont(PREFERRED_EDITOR_FONT))
    TavikEditorDefaultFontName = PREFERRED_EDITOR_FONT;
  // Set, not incremented: a second store (tests make many) must not grow the
  // size again.
  TavikEditorDefaultFontSize = EDITOR_COMPONENT_FONT_SIZE + 1;

// Creates one setting and stores its pointer in the field of the section struct that the macro
// below has bound to the name "section".
#define TAVIK_SETTING_CREATE(field, key, kind, def) \
  section.field = Add<TTavikSetting_##kind>(sectionName, key, def);
// The section's name serves twice: as the member struct to fill and, turned into text, as the INI
// section, so renaming a section in the table also changes where its values are stored.
#define TAVIK_SETTING_SECTION_CREATE(name)         \
  {                                                \
    auto& section = name;                          \
    const char* sectionName = #name;               \
    TAVIK_SETTINGS_##name(TAVIK_SETTING_CREATE)    \
  }
  // Sections are created in table order, and OutputBox takes its font defaults from the Editor
  // settings, so Editor has to stay ahead of it.
  TAVIK_SETTING_SECTIONS(TAVIK_SETTING_SECTION_CREATE)
#undef TAVIK_SETTING_SECTION_CREATE
#undef TAVIK_SETTING_CREATE
  SetRanges();
}

// What the settings' controls can show, with room for hand-set values; a
// font of 2000 points or a bar of 100000 pixels would fill the screen and
// take gigabytes, and lock the user out of the dialog that could mend it.
void TTavikSettings::SetRanges() {
  // The constructor sets these limits before any Load, where they take effect: a backup interval
  // of 0 in the file is loaded as 1. Defaults are not pulled into range, so a new default has to
  // lie within its limits.
  constexpr int64_t MIN_FONT = 6, MAX_FONT = 72, MAX_BAR = 128, MAX_WINDOW = 8192;
  General.CustomFontSize->SetRange(0, MAX_FONT);  // 0: the platform's size
  General.ToolbarSize->SetRange(12, MAX_BAR);
  General.ToolbarSpacing->SetRange(0, 40);
  General.CustomImageSize->SetRange(0, MAX_BAR);  // 0: the images' own size
  General.ScrollBarSize->SetRange(8, MAX_BAR);
  General.ScrollBarArrowSize->SetRange(1, MAX_BAR);
  General.FindInFilesWidth->SetRange(100, MAX_WINDOW);
  General.FindInFilesHeight->SetRange(100, MAX_WINDOW);
  Editor.FontSize->SetRange(MIN_FONT, MAX_FONT);
  Editor.RightMargin->SetRange(0, 1000);
  Editor.AutoCompleteWidth->SetRange(100, MAX_WINDOW);
  Editor.AutoCompleteLines->SetRange(1, 100);
  OutputBox.FontSize->SetRange(MIN_FONT, MAX_FONT);
  ScriptBackup.Interval->SetRange(1, 100);  // minutes; 0 would back up without pause
}

// Ignores letter case in both names and returns nullptr when nothing matches. The store keeps
// ownership of the result.
TTavikSetting* TTavikSettings::Find(const std::string& section, const std::string& name) const {
  for (const auto& s : Settings)
    if (StringEquals(s->Section, section, false) && StringEquals(s->Name, name, false)) return s.get();
  return nullptr;
}

// The name is simply appended, so DataPath has to end with a path separator.
std::string TTavikSettings::FileName() { return TavikEnv::DataPath + "settings.ini"; }

namespace {

// A file as this program, a script or a person writes settings: every line
// blank, a comment, a "[section]" or a "key=value", and no NUL. Random
// bytes or a file cut mid-line break that.
bool LooksLikeSettings(const std::string& text) {
  if (text.find('\0') != std::string::npos) return false;
  for (const std::string& raw : StringSplitLines(text)) {
    // Trimmed first, so indented lines and lines of blanks pass. The empty test must stay ahead of
    // the others, which look at the first and last character.
    const std::string line = StringTrim(raw);
    const bool fine = line.empty() || line[0] == ';' || line[0] == '#' ||
                      (line.front() == '[' && line.back() == ']') || line.find('=') != std::string::npos;
    if (!fine) return false;
  }
  return true;
}

// The first free name beside the file: "<name>.bad", then "<name>.2.bad"...
std::string AsideName(const std::string& file) {
  std::string name = file + ".bad";
  for (int n = 2; TTavikPath::PathExists(name) || TTavikPath::PathIsDirectory(name); ++n)
    name = file + "." + std::to_string(n) + ".bad";
  return name;
}

}  // namespace

// Moves the file out of the way so that a later save starts a new one. If the rename fails,
// KeepFile blocks saving instead, and the old content stays untouched. FirstLaunch is cleared
// because something was already there, even if it was no usable file.
void TTavikSettings::SetAside(const std::string& what) {
  const std::string file = FileName(), aside = AsideName(file);
  FirstLaunch = false;
  if (rename(file.c_str(), aside.c_str()) == 0) {
    Notices.push_back(Format("Settings: \"%s\" %s and was ignored; it is kept as \"%s\". Settings will be saved to a new \"%s\".",
                             file, what, aside, file));
  } else {
    KeepFile = true;
    Notices.push_back(Format("Settings: \"%s\" %s and was ignored; it cannot be moved aside (%s), so settings will not be saved this session.",
                             file, what, std::strerror(errno)));
  }
}

// Errors do not leave this method: they are printed and added to Notices, and settings not yet
// read keep their defaults.
void TTavikSettings::Load() {
  const std::string file = FileName();
  try {
    if (!TTavikPath::PathIsDirectory(TavikEnv::DataPath)) {
      KeepFile = true;
      Notices.push_back(Format("Settings: the data folder \"%s\" is not a folder; defaults are used and settings, layout, notes and backups will not be saved this session.",
                               TTavikPath::PathExcludeTrailingSep(TavikEnv::DataPath)));
      return;
    }
    TTavikFile::RemoveStaleTemporaries(file);
    // A folder, pipe or device there: never read it (a pipe would block).
    if (TTavikPath::PathExists(file) && !TTavikFile::FileIsRegular(file)) return SetAside("is not a file");
    TTavikIniFile ini(file, true);
    if (!ini.Readable()) RaiseTavikException("Cannot read \"%s\"", file);
    if (TTavikFile::FileExists(file)) {
      FirstLaunch = false;
      // The key test is needed because the Load overrides read a missing key as empty text, which
      // would wipe the default of a text setting.
      for (const auto& s : Settings)
        if (ini.ValueExists(s->Section, s->Name)) s->Load(ini);
      // Remembers the text both sides start from; MergeNotes compares against it to tell who
      // changed the notes.
      NotesBase = General.Notes->AsString();
      // Checked after loading, so that the readable values of a damaged file are still used in
      // this session.
      if (!LooksLikeSettings(TTavikFile::FileRead(file))) SetAside("is damaged");
    }
  } catch (const std::exception& e) {
    OutputLine("TTavikSettings.Load: %s", e.what());
    Notices.push_back(Format("TTavikSettings.Load: %s", e.what()));
  }
}

bool TTavikSettings::Refused(std::string& Error) const {
  if (KeepFile) Error = "settings are not saved this session (the notice at start said why)";
  return KeepFile;
}

// The lock is held from the re-read in Write to the end of the update, so that a change another
// lock holder makes cannot fall in between and be lost.
bool TTavikSettings::Save(std::string& Error) {
  if (Refused(Error)) return false;
  const TTavikFileUpdateLock lock(FileName());
  return Write(Error);
}

TTavikSettings::ESave TTavikSettings::TrySave(std::string& Error) {
  if (Refused(Error)) return ESave::FAILED;
  const TTavikFileUpdateLock lock(FileName(), TTavikFileUpdateLock::ETry::NOW);
  // Write relies on the lock being held, so a busy file has to end the attempt here. The caller
  // can try again later.
  if (lock.Busy()) return ESave::BUSY;
  return Write(Error) ? ESave::WRITTEN : ESave::FAILED;
}

bool TTavikSettings::Write(std::string& Error) {
  try {
    TTavikIniFile ini(FileName(), true);
    if (!ini.Readable()) RaiseTavikException("Cannot read \"%s\"", FileName());
    // Must come before the loop, which then writes the merged notes along with the other settings.
    MergeNotes(ini);
    for (const auto& s : Settings) s->Save(ini);
    std::string reason;
    if (!ini.UpdateFile(reason)) RaiseTavikException("Cannot write \"%s\": %s", FileName(), reason);
    // Only updated once the file is written. Were it set after a failed write, the next merge
    // would see no change of our own and replace our notes with the older stored text.
    NotesBase = General.Notes->AsString();
    return true;
  } catch (const std::exception& e) {
    Error = e.what();
    return false;
  }
}

// A three-way merge of the stored text, our text and NotesBase, the last text both had in common.
// It may change the notes through SetValue, so their change handlers run while the file's lock is
// held.
void TTavikSettings::MergeNotes(const TTavikIniFile& ini) {
  TTavikSetting* notes = General.Notes;
  if (!ini.ValueExists(notes->Section, notes->Name)) return;
  const std::string stored = BaseDecode(EBaseEncoding::b64, ini.ReadString(notes->Section, notes->Name, ""));
  const std::string ours = notes->AsString();
  // Either nobody else changed the stored notes, so ours may overwrite them, or both texts are
  // already the same.
  if (stored == NotesBase || stored == ours) return;
  // Only the other instance changed them: its text is the newer one.
  if (ours == NotesBase) return notes->SetValue(stored);
  // When this instance only added to what the other one still has, only the
  // addition follows: the shared text is in the stored notes already, and
  // two instances saving in turn would otherwise copy it again every time.
  std::string added = ours;
  // With the base "A", ours "A\nB" and "A\nC" stored, "A" and the line break after it are cut from
  // ours, and the result is "A\nC", the dated line and "B". If either text no longer begins with
  // the base, all of ours is appended.
  if (!NotesBase.empty() && ours.starts_with(NotesBase) && stored.starts_with(NotesBase)) {
    added.erase(0, NotesBase.size());
    if (added.starts_with('\n')) added.erase(0, 1);
  }
  const std::string line = DateTimeToString(Now(), "'--- Notes of another Tavik, saved 'yyyy-mm-dd hh:nn:ss' ---'");
  // A line break is added only where the stored text lacks one at its end, so the dated line
  // starts on a line of its own.
  notes->SetValue(stored + (stored.empty() || stored.ends_with('\n') ? "" : "\n") + line + "\n" + added);
}

std::unique_ptr<TManagedTavikSetting> TTavikSettings::RegisterChangeHandler(TTavikSetting* setting,
                                                                            TTavikSettingChangeHandler handler,
                                                                            bool callNow) {
  // The key and the function are copied before the handler is moved away. As the guard exists
  // first, an exception from the immediate call destroys it, which removes the handler again. A
  // caller that drops the returned guard also loses the handler at once.
  auto guard = std::make_unique<TManagedTavikSetting>(setting, handler.Key);
  auto call = handler.Call;
  setting->AddChangeHandler(std::move(handler));
  if (callNow) call(*setting);
  return guard;
}

void TTavikSettings::UnRegisterChangeHandler(TTavikSetting* setting, const void* key) {
  setting->RemoveChangeHandler(key);
}

// Reads the file anew on each call, so it sees what was last written there and not unsaved values
// in the store. An unreadable file gives empty text, not def.
std::string TTavikSettings::GetSetting(const std::string& section, const std::string& name, const std::string& def) {
  try {
    TTavikIniFile ini(FileName(), true);
    return ini.Readable() ? ini.ReadString(section, name, def) : std::string();
  } catch (...) {
    return {};
  }
}

void TTavikSettings::SetSetting(const std::string& section, const std::string& name, const std::string& value) {
  // Taken before the file is read, so that the read, the change and the write form one step for
  // everyone who uses this lock.
  const TTavikFileUpdateLock lock(FileName());
  TTavikIniFile ini(FileName(), true);
  if (!ini.Readable()) RaiseTavikException("Cannot read \"%s\"", FileName());
  ini.WriteString(section, name, value);
  std::string error;
  if (!ini.UpdateFile(error)) RaiseTavikException("Cannot write \"%s\": %s", FileName(), error);
}

// Takes the lock like SetSetting, but neither an exception nor a failed update reaches the caller.
void TTavikSettings::RemoveSetting(const std::string& section, const std::string& name) {
  try {
    const TTavikFileUpdateLock lock(FileName());
    TTavikIniFile ini(FileName(), true);
    if (name.empty()) ini.EraseSection(section);
    else ini.DeleteKey(section, name);
    ini.UpdateFile();
  } catch (...) {
  }
}

TTavikSettings& TavikSettings() {
  if (!TheSettings) RaiseTavikException("Tavik settings have not been created");
  return *TheSettings;
}

bool TavikSettingsExist() { return TheSettings != nullptr; }

void CreateTavikSettings() {
  // The start-up registry drops exceptions; report them so a broken store is noticed.
  try {
    // The store is published before it is loaded, so a failing Load still leaves one with
    // defaults. If the constructor throws, TheSettings stays empty and TavikSettings() raises.
    TheSettings = std::make_unique<TTavikSettings>();
    TheSettings->Load();
  } catch (const std::exception& e) {
    OutputLine("TavikSettings: %s", e.what());
  }
}

// Destroys the settings too, so pointers from Find or the section fields must not be used
// afterwards.
void FreeTavikSettings() { TheSettings.reset(); }

namespace {
// Nothing refers to these two objects; constructing them at program start is their whole purpose.
const TInitMethodRegistration CREATE_SETTINGS(4, &CreateTavikSettings, "TavikSettings", 10);
const TInitMethodRegistration FREE_SETTINGS(5, &FreeTavikSettings, "TavikSettings", -10);
}  // namespace
