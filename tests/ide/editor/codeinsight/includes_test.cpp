/*
 * Exercises the cache that lets several codeinsight runs share parsed include files and plugins.
 * Each test writes small files into its own temporary folder, runs scripts over them, and then
 * checks the cache entries, their reference counts and the captured output lines. Those lines show
 * when a file was really parsed, as a cache hit prints nothing. The cache is global, so the
 * fixture creates it before each test and frees it afterwards.
 */
#include "ide/editor/codeinsight/includes.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <optional>
#include <fstream>

#include "core/env.h"
#include "target/platform/process.h"
#include "ide/editor/codeinsight/codeinsight.h"
#include "tests/ide/editor/codeinsight/codeinsight_test_util.h"
#include "tests/temp_dir.h"

namespace {

using namespace codeinsight;
using codeinsight_test::TOutputCapture;
namespace fs = std::filesystem;

class IncludeCacheTest : public ::testing::Test {
protected:
  void SetUp() override {
    CreateCodetoolsIncludes();
    FFolder = FDir.emplace("ci_includes").Path;
  }
  // The cache goes first, while the files its entries were read from still exist; resetting the
  // optional then ends the life of the folder object.
  void TearDown() override {
    FreeCodetoolsIncludes();
    FDir.reset();
  }
  std::string Write(const std::string& name, const std::string& text) {
    const std::string path = (FFolder / name).string();
    std::ofstream(path) << text;
    return path;
  }
  // Finds the first entry for a path, or null when there is none. The cache keeps ownership, so
  // the pointer must not outlive a purge of that entry.
  TCodetoolsInclude* Entry(const std::string& path) {
    for (const auto& e : CodetoolsIncludes()->Entries())
      if (e->FileName() == path) return e.get();
    return nullptr;
  }
  std::optional<TTempDir> FDir;
  fs::path FFolder;
};

TEST_F(IncludeCacheTest, SharedEntriesAndTheirDeclarations) {
  const std::string inc = Write("shared.inc", "var FromInclude: Int32;\n{$I nested.inc}\n");
  Write("nested.inc", "var FromNested: Int32;\n");
  const std::string script = Write("main.tavik", "{$I shared.inc}\n{$I shared.inc}\n{$I nested.inc}\nvar Own: Int32;\n");
  TOutputCapture output;
  {
    TCodeinsight first, second;
    for (TCodeinsight* ci : {&first, &second}) {
      // The text is passed in directly; the path tells where the script lives, which is how the
      // bare name shared.inc leads to the file beside it.
      ci->SetScript("{$I shared.inc}\n{$I shared.inc}\n{$I nested.inc}\nvar Own: Int32;\n", script, -1);
      ci->Run();
      // The same include twice, and a nested one already taken: merged once.
      ASSERT_EQ(ci->IncludeParsers().size(), 1u);
      EXPECT_EQ(ci->GetSymbols("FromInclude").size(), 1u);
      EXPECT_EQ(ci->GetSymbols("FromNested").size(), 1u);
      EXPECT_EQ(ci->GetSymbols("Own").size(), 1u);
    }
    EXPECT_EQ(first.IncludeParsers()[0], second.IncludeParsers()[0]);
    // One reference per codeinsight, not per directive: each script names shared.inc twice, yet
    // two scripts give 2.
    EXPECT_EQ(Entry(inc)->RefCount, 2);
  }
  EXPECT_EQ(Entry(inc)->RefCount, 0);  // released, still cached
  // A single line for two runs: the second took the cached entry, and nested.inc was read as part
  // of shared.inc without an entry line of its own.
  EXPECT_EQ(output.Lines, (std::vector<std::string>{"[Codetools]: Caching " + inc}));
}

// An include naming an empty file adds nothing and takes nothing away:
// the declarations after it, in the script and in an include, are kept.
TEST_F(IncludeCacheTest, AnEmptyIncludeKeepsWhatFollowsIt) {
  Write("empty.inc", "");
  Write("outer.inc", "{$I empty.inc}\nvar AfterInInclude: Int32;\n");
  const std::string text = "{$I outer.inc}\n{$I empty.inc}\nvar AfterInScript: Int32;\n";
  const std::string script = Write("main.tavik", text);
  TOutputCapture output;
  TCodeinsight ci;
  ci.SetScript(text, script, -1);
  ci.Run();
  for (const char* name : {"AfterInInclude", "AfterInScript"})
    EXPECT_EQ(ci.GetSymbols(name).size(), 1u) << name;
}

TEST_F(IncludeCacheTest, ChangedFilesAndOtherDefinesRetireEntries) {
  const std::string inc = Write("x.inc", "var X: Int32;\n");
  TSaveDefinesRec a, b;
  a.Defines = "A\n";
  b.Defines = "B\n";
  TCodetoolsIncludes& cache = *CodetoolsIncludes();
  TOutputCapture output;
  TCodetoolsInclude* old = cache.GetInclude(a, nullptr, inc);
  // The entry has to be released before the file changes, since one in use could not be dropped.
  // After the next lookup the old pointer may no longer be used.
  cache.Release({old});
  // Moving the timestamp by hand makes the file count as changed without waiting for the clock to
  // advance.
  fs::last_write_time(inc, fs::last_write_time(inc) + std::chrono::seconds(5));
  TCodetoolsInclude* fresh = cache.GetInclude(a, nullptr, inc);
  EXPECT_NE(Entry(inc), nullptr);
  EXPECT_EQ(cache.Entries().size(), 1u);  // the outdated one was purged
  cache.Release({fresh});
  // The first of these 35 lookups parses the file again, because the defines differ from those of
  // the cached entry; the other 34 reuse that result. Meanwhile the entry made under A goes unused
  // until it is purged, leaving the one for B.
  for (int i = 0; i < 35; ++i) cache.Release({cache.GetInclude(b, nullptr, inc)});
  ASSERT_EQ(cache.Entries().size(), 1u);
  EXPECT_EQ(cache.Entries()[0]->InDefines.Defines, "B\n");
  EXPECT_EQ(output.Lines, (std::vector<std::string>{"[Codetools]: Caching " + inc, "Purge include: " + inc + " [1000]",
                                                    "[Codetools]: Caching " + inc, "[Codetools]: Caching " + inc,
                                                    "Purge include: " + inc + " [35]"}));
}

TEST_F(IncludeCacheTest, PluginsBesideTheScriptAreNeverLoaded) {
  // Not a library at all: loading it would fail loudly, dumping it would run it.
  const std::string plugin = Write("beside.so", "not a library");
  const std::string inc = Write("uses.inc", "{$LOADLIB beside}\n");
  const std::string script = Write("main.tavik", "");
  TOutputCapture output;
  TCodeinsight ci;
  // The plugin is named by the script and again by the include. Both uses must end in the same
  // parser, which is why the list holds two equal pointers and the output has one caching line for
  // the plugin.
  ci.SetScript("{$LOADLIB beside}\n{$I uses.inc}\n", script, -1);
  ci.Run();
  ASSERT_EQ(ci.PluginParsers().size(), 2u);
  EXPECT_EQ(ci.PluginParsers()[0], ci.PluginParsers()[1]);
  // Kind is 2 for a dumped plugin as well, so it does not tell whether declarations were loaded;
  // the empty item list does.
  EXPECT_EQ(ci.PluginParsers()[0]->Kind, 2);
  EXPECT_EQ(ci.PluginParsers()[0]->Items().Count(), 0);
  // The include entry records the resolved path of the plugin, not the name written in the
  // directive.
  EXPECT_EQ(Entry(inc)->GetPlugins(), (std::vector<std::string>{plugin}));
  EXPECT_EQ(output.Lines, (std::vector<std::string>{"[Codetools] Caching " + plugin,
                                                    "[Codetools] Plugin not dumped (outside the plugin folders): " + plugin,
                                                    "[Codetools]: Caching " + inc}));
  EXPECT_FALSE(IsInPluginFolders(plugin));
  // A file in a subfolder of the plugin folder counts as inside it.
  EXPECT_TRUE(IsInPluginFolders(TavikEnv::PluginsPath + "sub/x.so"));
}

TEST_F(IncludeCacheTest, PluginsInThePluginFolderAreDumped) {
  const std::string savedPlugins = TavikEnv::PluginsPath, savedDumps = TavikEnv::DumpsPath,
                    savedExecutable = TavikExecutable();
  fs::create_directories(FFolder / "Plugins");
  fs::create_directories(FFolder / "Dumps");
  // Both paths keep a trailing slash because file names are appended to them directly, as in the
  // line that builds the plugin path.
  TavikEnv::PluginsPath = (FFolder / "Plugins").string() + "/";
  TavikEnv::DumpsPath = (FFolder / "Dumps").string() + "/";
  TavikExecutable() = TAVIK_EXECUTABLE;
  const std::string plugin = TavikEnv::PluginsPath + "ciplugin.so";
  fs::copy_file(TEST_PLUGIN, plugin);
  {
    TOutputCapture output;
    TCodeinsight ci;
    // main.tavik lies outside the plugin folder, so ciplugin is found through PluginsPath, and the
    // directive gives neither folder nor extension.
    ci.SetScript("{$LOADLIB ciplugin}\nvar P: TPluginPoint;\n", Write("main.tavik", ""), -1);
    ci.Run();
    ASSERT_EQ(ci.PluginParsers().size(), 1u);
    EXPECT_EQ(output.Lines, (std::vector<std::string>{"[Codetools] Caching " + plugin}));
    const TDeclarationArray add = ci.GetSymbols("PluginAdd");
    ASSERT_EQ(add.size(), 1u);
    EXPECT_EQ(add[0]->Header(), "function PluginAdd(A, B: Int32): Int32");
    EXPECT_EQ(add[0]->Parser->Kind, 2);
    // Follows P from its declaration to its type and on to the members, proving that types from
    // the dump resolve like those of a script. The cast relies on P being a variable.
    EXPECT_EQ(ci.GetMembersOfType(ci.ResolveVarType(static_cast<TDeclaration_Var*>(ci.GetSymbols("P")[0])->VarType()),
                                  true)
                  .size(),
              2u);
  }
  TavikEnv::PluginsPath = savedPlugins;
  TavikEnv::DumpsPath = savedDumps;
  TavikExecutable() = savedExecutable;
}

}  // namespace
