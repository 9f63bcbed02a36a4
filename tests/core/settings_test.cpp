#include "core/settings.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <functional>

#include "core/base.h"
#include "core/datetime.h"
#include "core/encoding.h"
#include "core/env.h"
#include "core/fs.h"
#include "core/ini.h"
#include "core/initializations.h"
#include "tests/small_disk.h"

namespace {

// Points the data folder at a scratch folder so "settings.ini" is the test's own.
class SettingsTest : public ::testing::Test {
protected:
  void SetUp() override {
    SavedData = TavikEnv::DataPath;
    TavikEnv::DataPath = (std::filesystem::temp_directory_path() / ("tavik_settings_" + std::to_string(getpid()))).string() + "/";
    std::filesystem::remove_all(TavikEnv::DataPath);
    std::filesystem::create_directories(TavikEnv::DataPath);
    TavikEditorDefaultFontName.clear();
    File = TTavikSettings::FileName();
  }
  void TearDown() override {
    std::filesystem::remove_all(TavikEnv::DataPath);
    TavikEnv::DataPath = SavedData;
    TavikSettingsPlatform = {};
    OutputLineHook = nullptr;
  }
  std::string SavedData, File;
};

}  // namespace

TEST_F(SettingsTest, FiftySixSettingsWithTheirDefaults) {
  TavikSettingsPlatform.ScrollBarSize = [] { return 13; };
  TavikSettingsPlatform.ScreenHasFont = [](const std::string& name) { return name == "Cascadia Code Semilight"; };
  TTavikSettings s;
  // 56 of the program, the usage report's endpoint and the ten package and
  // build-archive addresses.
  EXPECT_EQ(s.List().size(), 67u);
  EXPECT_EQ(s.List().front()->Name, "TrayIconVisible");
  EXPECT_EQ(s.List().back()->Section, "Compiler");
  EXPECT_TRUE(s.General.TrayIconVisible->AsBoolean());
  EXPECT_EQ(s.General.ToolbarPosition->AsString(), "Top");
  EXPECT_EQ(s.General.ScrollBarSize->AsInteger(), 13);
  EXPECT_EQ(s.Editor.FontSize->AsInteger(), 11);  // the editor default, one larger
  EXPECT_EQ(s.Editor.FontName->AsString(), "Cascadia Code Semilight");
  EXPECT_EQ(s.OutputBox.FontSize->AsInteger(), 11);
  EXPECT_EQ(s.OutputBox.FontName->AsString(), "Cascadia Code Semilight");
  EXPECT_EQ(s.Editor.DefaultScript->AsString(), "begin\n  WriteLn('Hello World');\nend.");
  EXPECT_EQ(s.ScriptBackup.Interval->AsInteger(), 3);
  EXPECT_EQ(s.Find("editor", "fontsize"), s.Editor.FontSize);
  EXPECT_TRUE(s.FirstLaunch);
  TTavikSettings second;
  EXPECT_EQ(second.Editor.FontSize->AsInteger(), 11);  // raised once, not once per store
}

TEST_F(SettingsTest, ValuesAreCheckedAndHandlersRunNewestFirst) {
  TTavikSettings s;
  TTavikSetting* setting = s.General.ToolbarSize;
  std::string calls;
  int a = 0, b = 0;
  auto guardA = TTavikSettings::RegisterChangeHandler(setting, {&a, [&](TTavikSetting&) { calls += 'a'; }}, false);
  auto guardB = TTavikSettings::RegisterChangeHandler(setting, {&b, [&](TTavikSetting&) { calls += 'b'; }}, true);
  EXPECT_EQ(calls, "b");  // called at once
  calls.clear();
  setting->SetValue(int64_t(30));
  EXPECT_EQ(calls, "ba");
  calls.clear();
  setting->SetValue(int64_t(30));  // equal value: nothing
  EXPECT_EQ(calls, "");
  setting->AddChangeHandler({&a, [&](TTavikSetting&) { calls += 'A'; }});  // re-adding moves to the front
  setting->SetValue(true);  // an ordinal: kept as 1
  EXPECT_EQ(calls, "Ab");
  EXPECT_EQ(setting->AsInteger(), 1);
  guardB.reset();  // the owner went away
  calls.clear();
  setting->SetDefault();
  EXPECT_EQ(calls, "A");
  EXPECT_TRUE(setting->IsDefault());

  try {
    s.General.LockLayout->SetValue(std::string("yes"));
    FAIL();
  } catch (const ETavikException& e) {
    EXPECT_STREQ(e.what(), "TTavikSetting_Boolean: Value is not a Boolean");
  }
  EXPECT_THROW(s.General.Layout->SetValue(int64_t(1)), ETavikException);
  EXPECT_THROW(s.Editor.FontName->SetValue(false), ETavikException);
  EXPECT_THROW(s.General.ToolbarSize->SetValue(std::string("1")), ETavikException);
  EXPECT_FALSE(s.General.LockLayout->AsBoolean());  // the value stays
}

TEST_F(SettingsTest, SaveLoadRoundTripKeepsUnknownKeys) {
  TTavikSettings::SetSetting("MyScript", "Counter", "7");
  TTavikFile::FileAppend(File, "[General]\nFromANewerVersion=1\n");
  {
    TTavikSettings s;
    s.Load();
    EXPECT_FALSE(s.FirstLaunch);
    s.General.Notes->SetValue(std::string("line 1\nline 2\0binary", 20));
    s.General.ToolbarSize->SetValue(int64_t(30));
    s.Editor.AntiAliased->SetValue(false);
    std::string error;
    EXPECT_TRUE(s.Save(error)) << error;
  }
  TTavikSettings loaded;
  loaded.Load();
  EXPECT_EQ(loaded.General.Notes->AsString(), std::string("line 1\nline 2\0binary", 20));
  EXPECT_EQ(loaded.General.ToolbarSize->AsInteger(), 30);
  EXPECT_FALSE(loaded.Editor.AntiAliased->AsBoolean());
  EXPECT_EQ(TTavikSettings::GetSetting("MyScript", "Counter", ""), "7");
  EXPECT_EQ(INIFileRead(File, "General", "FromANewerVersion", ""), "1");
  EXPECT_EQ(INIFileRead(File, "Editor", "AntiAliased", ""), "False");
  EXPECT_EQ(INIFileRead(File, "General", "Notes", ""), BaseEncode(EBaseEncoding::b64, loaded.General.Notes->AsString()));
}

TEST_F(SettingsTest, LoadRules) {
  TTavikFile::FileWrite(File,
                        "[General]\nToolbarPosition=\nLayout=\nToolbarSize=abc\nLockLayout=maybe\n"
                        "[editor]\nrightmargin=120\n");
  TTavikSettings s;
  s.Load();
  EXPECT_EQ(s.General.ToolbarPosition->AsString(), "");  // present but empty
  EXPECT_EQ(s.General.Layout->AsString(), "");
  EXPECT_EQ(s.General.ToolbarSize->AsInteger(), 24);  // does not parse: kept
  EXPECT_FALSE(s.General.LockLayout->AsBoolean());
  EXPECT_EQ(s.Editor.RightMargin->AsInteger(), 120);  // names ignore case
  EXPECT_TRUE(s.General.TrayIconVisible->AsBoolean());  // absent: default
}

// A hand-edited size cannot fill the screen: values read outside what the
// controls show come back inside; values inside stay.
TEST_F(SettingsTest, NumbersAreClampedWhenRead) {
  TTavikFile::FileWrite(File,
                        "[General]\nCustomFontSize=2000\nToolbarSize=100000\nScrollBarSize=-3\nToolbarSpacing=7\n"
                        "[Editor]\nFontSize=1\nAutoCompleteLines=0\n[ScriptBackup]\nInterval=0\n");
  TTavikSettings s;
  s.Load();
  const std::pair<TTavikSetting_Integer*, int64_t> expected[] = {
      {s.General.CustomFontSize, 72}, {s.General.ToolbarSize, 128}, {s.General.ScrollBarSize, 8},
      {s.General.ToolbarSpacing, 7},  {s.Editor.FontSize, 6},       {s.Editor.AutoCompleteLines, 1},
      {s.ScriptBackup.Interval, 1},
  };
  for (const auto& [setting, value] : expected) EXPECT_EQ(setting->AsInteger(), value) << setting->Name;
  EXPECT_TRUE(s.Notices.empty());
}

// A damaged settings file is read as far as it goes and kept aside as
// ".bad"; the next save writes a fresh file and leaves the damaged one.
TEST_F(SettingsTest, ADamagedFileIsKeptAsideAndTheUserTold) {
  const struct {
    const char* Name;
    std::function<void()> Damage;
    const char* What;
  } cases[] = {
      {"random", [&] { TTavikFile::FileWrite(File, std::string("\x89\x01\0\xFFjunk\n[Gen", 12)); }, "is damaged"},
      {"cut", [&] { TTavikFile::FileWrite(File, "[General]\nToolbarSize=30\nLockLay"); }, "is damaged"},
      {"folder", [&] { std::filesystem::create_directories(File + "/inside"); }, "is not a file"},
      {"pipe", [&] { ASSERT_EQ(mkfifo(File.c_str(), 0600), 0); }, "is not a file"},
  };
  for (const auto& c : cases) {
    c.Damage();
    {
      TTavikSettings s;
      s.Load();
      EXPECT_FALSE(s.FirstLaunch) << c.Name;
      ASSERT_EQ(s.Notices.size(), 1u) << c.Name;
      EXPECT_EQ(s.Notices[0], "Settings: \"" + File + "\" " + c.What + " and was ignored; it is kept as \"" + File +
                                  ".bad\". Settings will be saved to a new \"" + File + "\".")
          << c.Name;
      if (std::string(c.Name) == "cut") {
        EXPECT_EQ(s.General.ToolbarSize->AsInteger(), 30);  // read as far as it goes
      }
      std::string error;
      EXPECT_TRUE(s.Save(error)) << c.Name << ": " << error;
    }
    EXPECT_TRUE(TTavikFile::FileIsRegular(File)) << c.Name;
    EXPECT_EQ(INIFileRead(File, "General", "ToolbarPosition", ""), "Top") << c.Name;
    EXPECT_TRUE(TTavikPath::PathExists(File + ".bad") || TTavikPath::PathIsDirectory(File + ".bad")) << c.Name;
    std::filesystem::remove_all(File);
    std::filesystem::remove_all(File + ".bad");
  }
}

// Without a data folder nothing is saved, and the user learns why.
TEST_F(SettingsTest, ADataFolderThatIsAFileIsReported) {
  std::filesystem::remove_all(TavikEnv::DataPath);
  TTavikFile::FileWrite(TTavikPath::PathExcludeTrailingSep(TavikEnv::DataPath), "not a folder");
  TTavikSettings s;
  s.Load();
  ASSERT_EQ(s.Notices.size(), 1u);
  EXPECT_NE(s.Notices[0].find("is not a folder"), std::string::npos) << s.Notices[0];
  std::string error;
  EXPECT_FALSE(s.Save(error));
  EXPECT_EQ(error, "settings are not saved this session (the notice at start said why)");
  EXPECT_EQ(TTavikFile::FileRead(TTavikPath::PathExcludeTrailingSep(TavikEnv::DataPath)), "not a folder");
  std::filesystem::remove(TTavikPath::PathExcludeTrailingSep(TavikEnv::DataPath));
}

TEST_F(SettingsTest, ScriptKeysAndFailures) {
  EXPECT_EQ(TTavikSettings::GetSetting("S", "K", "def"), "def");
  TTavikSettings::SetSetting("S", "K", "v");
  TTavikSettings::SetSetting("S", "K2", "v2");
  TTavikSettings::RemoveSetting("S", "K");
  EXPECT_EQ(TTavikSettings::GetSetting("S", "K", "def"), "def");
  TTavikSettings::RemoveSetting("S", "");
  EXPECT_EQ(TTavikSettings::GetSetting("S", "K2", "def"), "def");

  TavikEnv::DataPath += "missing/";
  TTavikSettings s;
  std::string error;
  EXPECT_FALSE(s.Save(error));
  EXPECT_EQ(error, "Cannot write \"" + TTavikSettings::FileName() + "\": No such file or directory");
  TavikEnv::DataPath.resize(TavikEnv::DataPath.size() - 8);
}

// A settings file that cannot be written: the IDE's save and a script's
// SetSetting give the reason instead of returning as if it was stored.
TEST_F(SettingsTest, AnUnwritableFileGivesTheReason) {
  const auto expectRefused = [&](const std::string& reason) {
    TTavikSettings s;
    s.Load();
    s.General.Notes->SetValue(std::string(16 * 1024, 'n'));
    std::string error;
    EXPECT_FALSE(s.Save(error));
    EXPECT_EQ(error, "Cannot write \"" + File + "\": " + reason);
    try {
      TTavikSettings::SetSetting("Script", "Key", std::string(16 * 1024, 'v'));
      ADD_FAILURE() << "SetSetting stored nothing and said nothing";
    } catch (const std::exception& e) {
      EXPECT_EQ(std::string(e.what()), "Cannot write \"" + File + "\": " + reason);
    }
    EXPECT_EQ(TTavikSettings::GetSetting("Script", "Key", "none"), "none");
  };
  ASSERT_TRUE(TTavikFile::FileWrite(File, "[General]\nToolbarSize=30\n"));
  chmod(File.c_str(), 0444);
  expectRefused("Permission denied");
  EXPECT_EQ(TTavikFile::FileRead(File), "[General]\nToolbarSize=30\n");
  std::filesystem::remove(File);

  // A full disk, where the system allows mounting a small one.
  const TSmallDisk disk(TavikEnv::DataPath);
  TAVIK_REQUIRE_SMALL_DISK(disk);
  ASSERT_TRUE(TTavikFile::FileWrite(File, "[General]\nToolbarSize=30\n"));
  disk.Fill();
  expectRefused("No space left on device");
}

// Two IDEs on one data folder: whichever writes last, neither one's notes
// are lost. Notes only the other changed are taken over; when both changed
// them, this one's follow the stored ones under a line with the time.
TEST_F(SettingsTest, TwoInstancesKeepEachOthersNotes) {
  ASSERT_TRUE(TTavikFile::FileWrite(File, "[General]\nNotes=" + BaseEncode(EBaseEncoding::b64, "common") + "\n"));
  const struct {
    const char *First, *Second, *Stored;
  } cases[] = {
      {"first's", "common", "first's"},
      {"common", "second's", "second's"},
      {"first's", "second's", "first's\n--- Notes of another Tavik, saved # ---\nsecond's"},
      {"same", "same", "same"},
  };
  for (const auto& c : cases) {
    TTavikSettings first, second;
    first.Load();
    second.Load();
    first.General.Notes->SetValue(std::string(c.First));
    second.General.Notes->SetValue(std::string(c.Second));
    std::string error;
    ASSERT_TRUE(first.Save(error)) << error;
    ASSERT_TRUE(second.Save(error)) << error;
    std::string stored = BaseDecode(EBaseEncoding::b64, INIFileRead(File, "General", "Notes", ""));
    const size_t saved = stored.find("saved ");
    if (saved != std::string::npos) {
      EXPECT_EQ(stored.substr(saved + 6, 4), DateTimeToString(Now(), "yyyy")) << stored;
      stored.replace(saved + 6, std::string("yyyy-mm-dd hh:nn:ss").size(), "#");
    }
    EXPECT_EQ(stored, c.Stored);
    // What was written is what this instance holds (and shows) now, and a
    // later save of the other keeps it.
    EXPECT_EQ(second.General.Notes->AsString(), BaseDecode(EBaseEncoding::b64, INIFileRead(File, "General", "Notes", "")));
    ASSERT_TRUE(first.Save(error)) << error;
    EXPECT_EQ(first.General.Notes->AsString(), second.General.Notes->AsString());
    ASSERT_TRUE(TTavikFile::FileWrite(File, "[General]\nNotes=" + BaseEncode(EBaseEncoding::b64, "common") + "\n"));
  }
}

// Two IDEs that both keep adding to their notes, saving in turn as the
// notes pad does a few seconds after typing: what each adds is kept once,
// the text both had already is not copied again with every save.
TEST_F(SettingsTest, NotesAddedInTurnByTwoInstancesAreKeptOnce) {
  ASSERT_TRUE(TTavikFile::FileWrite(File, "[General]\nNotes=" + BaseEncode(EBaseEncoding::b64, "common") + "\n"));
  TTavikSettings first, second;
  first.Load();
  second.Load();
  std::string error;
  for (int round = 0; round < 3; ++round)
    for (TTavikSettings* s : {&first, &second}) {
      const std::string added = (s == &first ? "first " : "second ") + std::to_string(round);
      s->General.Notes->SetValue(s->General.Notes->AsString() + "\n" + added);
      ASSERT_TRUE(s->Save(error)) << error;
    }
  const std::string stored = BaseDecode(EBaseEncoding::b64, INIFileRead(File, "General", "Notes", ""));
  const auto count = [&](const std::string& What) {
    size_t n = 0;
    for (size_t at = stored.find(What); at != std::string::npos; at = stored.find(What, at + 1)) ++n;
    return n;
  };
  for (const char* line : {"common", "first 0", "second 0", "first 1", "second 1", "first 2", "second 2"})
    EXPECT_EQ(count(line), 1u) << line << " in:\n" << stored;
  EXPECT_TRUE(stored.starts_with("common\nfirst 0\n--- Notes of another Tavik, saved ")) << stored;
  EXPECT_TRUE(stored.ends_with("---\nsecond 2")) << stored;
}

// A start removes what killed writes of the settings file left behind.
TEST_F(SettingsTest, LoadRemovesTheStaleTemporariesOfTheFile) {
  const pid_t gone = fork();
  if (gone == 0) _exit(0);
  waitpid(gone, nullptr, 0);
  const std::string stale = TavikEnv::DataPath + ".settings.ini.tavik-tmp-" + std::to_string(gone) + "-1";
  const std::string foreign = TavikEnv::DataPath + "settings.ini.tmp123";
  ASSERT_TRUE(TTavikFile::FileWrite(stale, "[General]\n"));
  ASSERT_TRUE(TTavikFile::FileWrite(foreign, "[General]\n"));
  TTavikSettings s;
  s.Load();
  EXPECT_FALSE(TTavikPath::PathExists(stale));
  EXPECT_TRUE(TTavikPath::PathExists(foreign));
}

TEST_F(SettingsTest, SingletonLifecycle) {
  FreeTavikSettings();
  try {
    TavikSettings();
    FAIL();
  } catch (const ETavikException& e) {
    EXPECT_STREQ(e.what(), "Tavik settings have not been created");
  }
  RunInitMethods(4);  // the start-up stage creates and loads the store
  EXPECT_TRUE(TavikSettings().FirstLaunch);
  RunInitMethods(5);
  EXPECT_THROW(TavikSettings(), ETavikException);
}
