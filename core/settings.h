// The process-wide store of the IDE's persistent options: 67 typed settings,
// each addressed by an INI section and key, each with a value, a default and
// change handlers, kept in "settings.ini" in the data folder. Created and
// loaded in start-up stage 4 of every process and freed in stage 5; only the
// IDE saves it.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <variant>
#include <vector>

#include "core/base.h"

class TTavikIniFile;
class TTavikSettings;
class TTavikSetting;

using TTavikSettingValue = std::variant<bool, int64_t, std::string>;

// A change handler with the identity it is added and removed by (typically
// the object the handler belongs to).
struct TTavikSettingChangeHandler {
  const void* Key;
  std::function<void(TTavikSetting&)> Call;
};

class TTavikSetting {
public:
  virtual ~TTavikSetting() = default;
  TTavikSetting(const TTavikSetting&) = delete;
  TTavikSetting& operator=(const TTavikSetting&) = delete;

  // Raises ETavikException when the value is not of this setting's kind;
  // returns the value in the form the setting keeps.
  virtual TTavikSettingValue CheckValue(const TTavikSettingValue& value) const = 0;
  // Reads the value from the open file without checks or handlers.
  virtual void Load(const TTavikIniFile& ini) = 0;
  virtual void Save(TTavikIniFile& ini) const = 0;

  // Checks the value; when it differs from the current one, stores it and
  // calls the change handlers. An equal value changes and calls nothing.
  void SetValue(const TTavikSettingValue& value);
  void SetDefault() { SetValue(DefaultValue); }
  bool IsDefault() const;
  TTavikSettingValue Value() const;
  bool AsBoolean() const;
  int64_t AsInteger() const;
  std::string AsString() const;

  // Newest first. Adding a handler whose key is already listed moves it to
  // the front of the calling order.
  void CallChangeHandlers();
  void AddChangeHandler(TTavikSettingChangeHandler handler);
  void RemoveChangeHandler(const void* key);

  TTavikSettings* const Owner;
  const std::string Section;
  const std::string Name;
  const TTavikSettingValue DefaultValue;

protected:
  TTavikSetting(TTavikSettings* owner, std::string section, std::string name, TTavikSettingValue defaultValue);
  void LoadValue(TTavikSettingValue value);

private:
  mutable std::mutex Lock;  // the TLS unpacking sets two settings from a background thread
  TTavikSettingValue CurrentValue;
  std::vector<TTavikSettingChangeHandler> ChangeHandlers;  // oldest first
};

// Stored as "True" or "False".
class TTavikSetting_Boolean final : public TTavikSetting {
public:
  TTavikSetting_Boolean(TTavikSettings* owner, std::string section, std::string name, bool defaultValue)
      : TTavikSetting(owner, std::move(section), std::move(name), defaultValue) {}
  TTavikSettingValue CheckValue(const TTavikSettingValue& value) const override;
  void Load(const TTavikIniFile& ini) override;
  void Save(TTavikIniFile& ini) const override;
};

// Stored as the text itself.
class TTavikSetting_String final : public TTavikSetting {
public:
  TTavikSetting_String(TTavikSettings* owner, std::string section, std::string name, std::string defaultValue)
      : TTavikSetting(owner, std::move(section), std::move(name), std::move(defaultValue)) {}
  TTavikSettingValue CheckValue(const TTavikSettingValue& value) const override;
  void Load(const TTavikIniFile& ini) override;
  void Save(TTavikIniFile& ini) const override;
};

// Any bytes, stored as padded Base64.
class TTavikSetting_BinaryString final : public TTavikSetting {
public:
  TTavikSetting_BinaryString(TTavikSettings* owner, std::string section, std::string name, std::string defaultValue)
      : TTavikSetting(owner, std::move(section), std::move(name), std::move(defaultValue)) {}
  TTavikSettingValue CheckValue(const TTavikSettingValue& value) const override;
  void Load(const TTavikIniFile& ini) override;
  void Save(TTavikIniFile& ini) const override;
};

// Accepts integers and Booleans (kept as 0 and 1); stored as a decimal
// 64-bit integer. Text that does not parse keeps the current value.
class TTavikSetting_Integer final : public TTavikSetting {
public:
  TTavikSetting_Integer(TTavikSettings* owner, std::string section, std::string name, int64_t defaultValue)
      : TTavikSetting(owner, std::move(section), std::move(name), defaultValue) {}
  TTavikSettingValue CheckValue(const TTavikSettingValue& value) const override;
  // A value read outside the range is pulled to its nearer end.
  void Load(const TTavikIniFile& ini) override;
  void Save(TTavikIniFile& ini) const override;
  void SetRange(int64_t min, int64_t max) {
    Min = min;
    Max = max;
  }

private:
  int64_t Min = INT64_MIN, Max = INT64_MAX;
};

// Removes its handler from its setting when destroyed, so a handler never
// outlives the object it belongs to. The owning object keeps it.
class TManagedTavikSetting {
public:
  TManagedTavikSetting(TTavikSetting* setting, const void* key) : Setting(setting), Key(key) {}
  ~TManagedTavikSetting();
  TManagedTavikSetting(const TManagedTavikSetting&) = delete;
  TManagedTavikSetting& operator=(const TManagedTavikSetting&) = delete;

private:
  TTavikSetting* Setting;
  const void* Key;
};

// What the store needs of the GUI, filled by the IDE before start-up stage 4.
// Without them (headless processes) the fallbacks apply.
struct TTavikSettingsPlatform {
  std::function<int32_t()> ScrollBarSize;       // the theme's scroll bar thickness
  std::function<int32_t()> ScrollBarArrowSize;  // the theme's scroll bar arrow size
  std::function<bool(const std::string&)> ScreenHasFont;
};
extern TTavikSettingsPlatform TavikSettingsPlatform;

// The script editor's process-wide default font; the store's constructor
// adjusts it (a preferred font when the screen has it, the size one larger)
// and every editor created later uses it unless its setting says otherwise.
extern std::string TavikEditorDefaultFontName;
extern int32_t TavikEditorDefaultFontSize;

// One table of all settings, in creation order (also the order of Load and
// Save): X(field, key, kind, default) per section.
#define TAVIK_SETTINGS_General(X)                                  \
  X(TrayIconVisible, "TrayIconVisible", Boolean, true)             \
  X(LockLayout, "LockLayout", Boolean, false)                      \
  X(Layout, "Layout", BinaryString, "")                            \
  X(Notes, "Notes", BinaryString, "")                              \
  X(RecentFiles, "RecentFiles", BinaryString, "")                  \
  X(CustomFontSize, "CustomFontSize", Integer, 0)                  \
  X(ToolbarSize, "ToolbarSize", Integer, 24)                       \
  X(ToolbarPosition, "ToolbarPosition", String, "Top")             \
  X(ToolbarSpacing, "ToolbarSpacing", Integer, 2)                  \
  X(ColorPickerHistory, "ColorPickerHistory", BinaryString, "")    \
  X(OpenSSLCryptoHash, "OpenSSLCryptoHash", String, "")            \
  X(OpenSSLHash, "OpenSSLHash", String, "")                        \
  X(CustomImageSize, "CustomImageSize", Integer, 0)                \
  X(ScrollBarSize, "ScrollBarSize", Integer, DefaultScrollBarSize())            \
  X(ScrollBarArrowSize, "ScrollBarArrowSize", Integer, DefaultScrollBarArrowSize()) \
  X(FindInFilesWidth, "FindInFilesWidth", Integer, 700)            \
  X(FindInFilesHeight, "FindInFilesHeight", Integer, 400)          \
  X(FindInFilesSearch, "FindInFilesSearch", BinaryString, "")      \
  X(FindInFilesLocation, "FindInFilesLocation", BinaryString, "")  \
  X(FindInFilesSubDirs, "FindInFilesSubDirs", Boolean, false)      \
  X(FindInFilesWholeWords, "FindInFilesWholeWords", Boolean, false) \
  X(FindInFilesCaseSens, "FindInFilesCaseSens", Boolean, false)    \
  X(FileBrowserMasks, "FileBrowserMasks", Boolean, false)          \
  X(UsageReportURL, "UsageReportURL", String, "")                 \
  X(PackageAPIServer, "PackageAPIServer", String, "https://api.github.com") \
  X(PackageWebServer, "PackageWebServer", String, "https://github.com") \
  X(PackageFeedServer, "PackageFeedServer", String, "https://www.github.com") \
  X(PackageRawServer, "PackageRawServer", String, "https://raw.githubusercontent.com") \
  X(PackageGithubDomain, "PackageGithubDomain", String, "github.com") \
  X(PackageListURL, "PackageListURL", String, "https://raw.githubusercontent.com/tavik-project/packages/main/packages") \
  X(BuildArchiveReadmeURL, "BuildArchiveReadmeURL", String, "https://raw.githubusercontent.com/tavik-project/builds/main/README.md") \
  X(BuildArchiveFilesURL, "BuildArchiveFilesURL", String, "https://raw.githubusercontent.com/tavik-project/builds/main/") \
  X(BuildArchivePageURL, "BuildArchivePageURL", String, "https://github.com/tavik-project/builds") \
  X(ReleasesPageURL, "ReleasesPageURL", String, "https://github.com/tavik-project/tavik/releases")

#define TAVIK_SETTINGS_Editor(X)                                                          \
  X(DefaultScriptType, "DefaultScriptType", Integer, 1)                                   \
  X(DefaultScript, "DefaultScript", BinaryString, "begin\n  WriteLn('Hello World');\nend.") \
  X(DefaultScriptFile, "DefaultScriptFile", String, "")                                   \
  X(CustomColors, "CustomColors", String, "")                                             \
  X(CustomTokenAttris, "CustomTokenAttris", String, "")                                   \
  X(Keystrokes, "Keystrokes", String, "")                                                 \
  X(FontSize, "FontSize", Integer, TavikEditorDefaultFontSize)                            \
  X(FontName, "FontName", String, TavikEditorDefaultFontName)                             \
  X(AntiAliased, "AntiAliased", Boolean, true)                                            \
  X(AllowCaretPastEOL, "AllowCaretPastEOL", Boolean, true)                                \
  X(RightMargin, "RightMargin", Integer, 80)                                              \
  X(RightMarginVisible, "RightMarginVisible", Boolean, false)                             \
  X(DocumentationComment, "DocumentationComment", BinaryString, "(*\n%s\n%s\n```\n%s\n```\n*)\n") \
  X(FindPanelVisible, "FindPanelVisible", Boolean, false)                                 \
  X(AutomaticallyCompleteBegin, "AutomaticallyCompleteBegin", Boolean, true)              \
  X(AutomaticallyCompleteParentheses, "AutomaticallyCompleteParentheses", Boolean, false) \
  X(AutomaticallyCompleteIndex, "AutomaticallyCompleteIndex", Boolean, false)             \
  X(AutoCompleteWidth, "AutoCompleteWidth", Integer, 400)                                 \
  X(AutoCompleteLines, "AutoCompleteLines", Integer, 8)

#define TAVIK_SETTINGS_CodeTools(X)                                          \
  X(IgnoreIDEDirective, "IgnoreIDEDirective", Boolean, false)                \
  X(CompletionAddKeywords, "CompletionAddKeywords", Boolean, true)           \
  X(CompletionOpenAutomatically, "CompletionOpenAutomatically", Boolean, true) \
  X(ParamHintOpenAutomatically, "ParamHintOpenAutomatically", Boolean, true)

#define TAVIK_SETTINGS_OutputBox(X)                                        \
  X(FontSize, "FontSize", Integer, std::get<int64_t>(Editor.FontSize->DefaultValue)) \
  X(FontName, "FontName", String, std::get<std::string>(Editor.FontName->DefaultValue)) \
  X(FontAntiAliased, "FontAntiAliased", Boolean, std::get<bool>(Editor.AntiAliased->DefaultValue)) \
  X(OutputClearOnCompile, "OutputClearOnCompile", Boolean, false)

#define TAVIK_SETTINGS_ScriptBackup(X) \
  X(Enabled, "Enabled", Boolean, true) \
  X(Interval, "Interval", Integer, 3)

#define TAVIK_SETTINGS_FunctionList(X)                            \
  X(ShowMouseoverHint, "ShowMouseoverHint", Boolean, true)        \
  X(HiddenTavikSections, "HiddenTavikSections", BinaryString, "") \
  X(CustomOrder, "CustomOrder", BinaryString, "")

#define TAVIK_SETTINGS_Compiler(X) X(ShowHints, "ShowHints", Boolean, false)

#define TAVIK_SETTING_SECTIONS(S) S(General) S(Editor) S(CodeTools) S(OutputBox) S(ScriptBackup) S(FunctionList) S(Compiler)

class TTavikSettings {
public:
  // Adjusts the editor's default font, then creates the settings with their defaults.
  TTavikSettings();
  TTavikSettings(const TTavikSettings&) = delete;
  TTavikSettings& operator=(const TTavikSettings&) = delete;

  // Reads every setting the file has; a missing key keeps the default. A
  // damaged file is reported as "TTavikSettings.Load: %s". A file that is
  // no settings file (a folder, a pipe, random bytes, cut mid-line) gives
  // what can be read and is then renamed aside with ".bad", so the next
  // save does not overwrite it unseen; a missing data folder means nothing
  // is saved. Either way Notices says so.
  void Load();
  // Writes every setting into the re-read file, so keys of scripts and of
  // other versions survive; false with the reason when the file cannot be
  // written. Notes that another instance on the same data folder stored
  // since this one read them are kept: when both changed them, this
  // instance's text follows the stored one under a line with the time.
  bool Save(std::string& Error);
  // Save without waiting for the file's lock: BUSY, and nothing written,
  // while another thread or process holds it.
  enum class ESave : uint8_t { WRITTEN, FAILED, BUSY };
  ESave TrySave(std::string& Error);

  // Adds the handler and returns the guard that removes it again; the
  // owning object keeps the guard. With callNow the handler runs at once.
  static std::unique_ptr<TManagedTavikSetting> RegisterChangeHandler(TTavikSetting* setting,
                                                                     TTavikSettingChangeHandler handler, bool callNow);
  static void UnRegisterChangeHandler(TTavikSetting* setting, const void* key);

  // Scripts' own keys in the same file, one open and close per call; they do
  // not touch the store. GetSetting and RemoveSetting swallow every error;
  // SetSetting raises the reason when the value cannot be stored.
  static std::string GetSetting(const std::string& section, const std::string& name, const std::string& def);
  static void SetSetting(const std::string& section, const std::string& name, const std::string& value);
  // Removes the key, or the whole section when name is empty.
  static void RemoveSetting(const std::string& section, const std::string& name);
  static std::string FileName();

  const std::vector<std::unique_ptr<TTavikSetting>>& List() const { return Settings; }
  TTavikSetting* Find(const std::string& section, const std::string& name) const;

  // True until Load finds an existing "settings.ini".
  bool FirstLaunch = true;
  // What Load ignored or moved aside and where settings go, for the user:
  // the IDE shows them once in its output tab.
  TStringArray Notices;

private:
  template <class T, class V>
  T* Add(const char* section, const char* name, V defaultValue);
  static int32_t DefaultScrollBarSize();
  static int32_t DefaultScrollBarArrowSize();

  void SetRanges();
  void SetAside(const std::string& what);
  void MergeNotes(const TTavikIniFile& ini);
  // True, with the reason, when this session saves nothing.
  bool Refused(std::string& Error) const;
  // Save's work, with the file's lock held.
  bool Write(std::string& Error);

  std::vector<std::unique_ptr<TTavikSetting>> Settings;
  // The file could not be moved aside: saving would destroy it.
  bool KeepFile = false;
  // The notes as this instance last read them from the file or wrote them.
  std::string NotesBase;

public:
#define TAVIK_SETTING_FIELD(field, key, kind, def) TTavikSetting_##kind* field = nullptr;
#define TAVIK_SETTING_SECTION_FIELDS(section) \
  struct {                                    \
    TAVIK_SETTINGS_##section(TAVIK_SETTING_FIELD) \
  } section;
  TAVIK_SETTING_SECTIONS(TAVIK_SETTING_SECTION_FIELDS)
#undef TAVIK_SETTING_SECTION_FIELDS
#undef TAVIK_SETTING_FIELD
};

// The store of this process; raises "Tavik settings have not been created"
// before start-up stage 4 and after stage 5.
TTavikSettings& TavikSettings();
// Whether the store is there, for work that may come after its end.
bool TavikSettingsExist();
// The start-up procedures (stage 4, priority 10; stage 5, priority -10).
void CreateTavikSettings();
void FreeTavikSettings();
