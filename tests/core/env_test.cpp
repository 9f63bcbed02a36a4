/*
 * Checks where the program looks for plugins and includes, and what loading a plugin records and
 * reports. Search tests run in a scratch tree: the fixture swaps the global folder settings and
 * the working folder, each test drops small files into the tree, and the paths found are compared
 * with the expected ones. Load tests go further and hand real or broken library files to
 * LoadPlugin. Folder settings, working folder, output hook and list of loaded plugins are shared
 * by the whole process, so tests here can't run at once in threads.
 */
#include "core/env.h"

#include <dlfcn.h>
#include <gtest/gtest.h>
#include <unistd.h>
#include <zlib.h>

#include <filesystem>

#include "core/fs.h"
#include "core/script_pluginloader.h"

namespace {

// Points the program folders at a scratch tree and restores them afterwards.
class EnvTest : public ::testing::Test {
protected:
  void SetUp() override {
    // The process id keeps test programs running side by side out of each other's tree.
    Root = (std::filesystem::temp_directory_path() / ("tavik_env_" + std::to_string(getpid()))).string() + "/";
    std::filesystem::remove_all(Root);
    for (const char* d : {"exe/Plugins", "exe/Includes", "extra", "cwd"}) std::filesystem::create_directories(Root + d);
    SavedTavik = TavikEnv::TavikPath;
    SavedPlugins = TavikEnv::PluginsPath;
    SavedIncludes = TavikEnv::IncludesPath;
    TavikEnv::TavikPath = Root + "exe/";
    TavikEnv::PluginsPath = Root + "exe/Plugins/";
    TavikEnv::IncludesPath = Root + "exe/Includes/";
    SavedCwd = std::filesystem::current_path();
    std::filesystem::current_path(Root + "cwd");
  }
  void TearDown() override {
    // Leaves the scratch tree before it is deleted, so the process isn't left in a removed working
    // folder.
    std::filesystem::current_path(SavedCwd);
    TavikEnv::TavikPath = SavedTavik;
    TavikEnv::PluginsPath = SavedPlugins;
    TavikEnv::IncludesPath = SavedIncludes;
    std::filesystem::remove_all(Root);
  }
  // The result is dropped: in a folder SetUp didn't make, no file appears and only a later
  // expectation shows it.
  void Touch(const std::string& relative) { TTavikFile::FileWrite(Root + relative, "x"); }

  std::string Root, SavedTavik, SavedPlugins, SavedIncludes;
  std::filesystem::path SavedCwd;
};

// A real shared library to load: the zlib this test already links.
std::string ZlibFile() {
  // Zeroed first, so a failed dladdr leaves dli_fname null and the result is empty.
  Dl_info info{};
  dladdr(reinterpret_cast<void*>(&zlibVersion), &info);
  return info.dli_fname ? info.dli_fname : "";
}

}  // namespace

// Uses no fixture, so it sees the program's real folders rather than the scratch tree.
TEST(Env, FoldersExistAndEndWithSeparator) {
  for (const std::string* p : {&TavikEnv::TavikPath, &TavikEnv::IncludesPath, &TavikEnv::PluginsPath,
                               &TavikEnv::ScriptsPath, &TavikEnv::ScreenshotsPath, &TavikEnv::DataPath,
                               &TavikEnv::DumpsPath, &TavikEnv::TempPath, &TavikEnv::PackagesPath,
                               &TavikEnv::BackupsPath}) {
    EXPECT_TRUE(p->ends_with("/")) << *p;
    EXPECT_TRUE(TTavikDir::DirExists(*p)) << *p;
  }
  EXPECT_EQ(TavikEnv::TempPath, TavikEnv::DataPath + "Temp/");
  EXPECT_EQ(TavikEnv::PluginsPath, TavikEnv::TavikPath + "Plugins/");
}

// Files are added from lowest to highest rank and none is removed, so each new answer proves that
// the newcomer beats those before it.
TEST_F(EnvTest, PluginSearchOrder) {
  Touch("exe/rs.so");
  EXPECT_EQ(TavikEnv::FindPlugin("rs"), Root + "exe/rs.so");
  Touch("exe/Plugins/rs64.so");
  EXPECT_EQ(TavikEnv::FindPlugin("rs"), Root + "exe/Plugins/rs64.so");  // Plugins before the program folder
  Touch("exe/Plugins/rs.so");
  EXPECT_EQ(TavikEnv::FindPlugin("rs"), Root + "exe/Plugins/rs.so");  // .so before 64.so
  Touch("extra/rs");
  EXPECT_EQ(TavikEnv::FindPlugin("rs", {Root + "extra"}), Root + "extra/rs");  // extra folders first
  EXPECT_TRUE(TavikEnv::HasPlugin("rs"));
  EXPECT_EQ(TavikEnv::FindPlugin("none"), "");
}

TEST_F(EnvTest, PluginInWorkingFolderIsOnlyTakenWhenNamedExplicitly) {
  Touch("cwd/rs.so");
  EXPECT_EQ(TavikEnv::FindPlugin("rs.so"), "");
  EXPECT_EQ(TavikEnv::FindPlugin("./rs.so"), "./rs.so");
  Touch("exe/Plugins/rs.so");
  EXPECT_EQ(TavikEnv::FindPlugin("rs.so"), Root + "exe/Plugins/rs.so");
  EXPECT_EQ(TavikEnv::FindPlugin(Root + "cwd/rs.so"), Root + "cwd/rs.so");  // absolute path as given
  EXPECT_EQ(TavikEnv::FindPlugin(Root + "cwd/missing.so"), "");
}

TEST_F(EnvTest, IncludeSearch) {
  Touch("exe/Includes/lib.tavik");
  // A competitor without extension in the program folder, which must lose to the one in Includes.
  Touch("exe/lib");
  EXPECT_EQ(TavikEnv::FindInclude("lib"), Root + "exe/Includes/lib.tavik");
  Touch("extra/lib");
  EXPECT_EQ(TavikEnv::FindInclude("lib", {Root + "extra/"}), Root + "extra/lib");
  Touch("cwd/local.inc");
  // Unlike a plugin, an include is found in the working folder by its bare name, and comes back
  // relative.
  EXPECT_EQ(TavikEnv::FindInclude("local.inc"), "local.inc");
  EXPECT_EQ(TavikEnv::FindInclude("missing"), "");
}

TEST_F(EnvTest, LoadPluginCachesByRequestedName) {
  const std::string zlib = ZlibFile();
  ASSERT_FALSE(zlib.empty());
  ASSERT_TRUE(TTavikFile::FileCopy(zlib, Root + "exe/Plugins/zcopy.so"));

  std::string name = "zcopy";
  void* first = LoadPlugin(name);
  EXPECT_NE(first, nullptr);
  EXPECT_EQ(name, Root + "exe/Plugins/zcopy.so");
  // LoadPlugin overwrites its argument with the path it found, so asking by the short name again
  // takes a fresh string.
  std::string again = "zcopy";
  EXPECT_EQ(LoadPlugin(again), first);
  std::string otherSpelling = "zcopy.so";
  LoadPlugin(otherSpelling);
  TStringArray loaded = GetLoadedPlugins();
  EXPECT_EQ(std::count(loaded.begin(), loaded.end(), "zcopy"), 1);
  EXPECT_EQ(std::count(loaded.begin(), loaded.end(), "zcopy.so"), 1);
  // Folder, letter case and extension are ignored here: only "zcopy" has to match.
  EXPECT_EQ(FindLoadedPlugin("/elsewhere/ZCOPY.dll"), Root + "exe/Plugins/zcopy.so");
  EXPECT_EQ(FindLoadedPlugin("other"), "");

  std::string missing = "nothing";
  try {
    LoadPlugin(missing);
    FAIL();
  } catch (const ETavikException& e) {
    EXPECT_STREQ(e.what(), "Plugin \"nothing\" not found");
  }
}

// A file that is no library fails with the loader's own words; only a
// library of the other word size is called an architecture mismatch.
TEST_F(EnvTest, BrokenPluginReportsAndRaises) {
  TTavikFile::FileWrite(Root + "exe/Plugins/broken.so", "not a library");
  TStringArray lines;
  OutputLineHook = [&](const std::string& line) { lines.push_back(line); };
  std::string name = "broken";
  std::string error;
  try {
    LoadPlugin(name);
    // FAIL would return at once and leave the hook pointing at this test's local lines;
    // ADD_FAILURE goes on to the reset below.
    ADD_FAILURE();
  } catch (const ETavikException& e) {
    error = e.what();
  }
  OutputLineHook = nullptr;
  EXPECT_TRUE(error.starts_with(Root + "exe/Plugins/broken.so: ")) << error;
  // Stops here on another count, since the next checks index both lines.
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0], "Loading plugin failed: " + Root + "exe/Plugins/broken.so");
  EXPECT_EQ(lines[1], "Error: " + error);
  const TStringArray loaded = GetLoadedPlugins();
  EXPECT_EQ(std::count(loaded.begin(), loaded.end(), "broken"), 0);
}
