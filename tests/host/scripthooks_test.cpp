// The program's preprocessor hooks on the engine's preprocessor: what a
// script sees of the process (headless or not), of plugins and of includes.
#include "host/scripthooks.h"
#include "tests/temp_dir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace {

namespace fs = std::filesystem;

// Reads [not] True|False where the compiler's expression parser would read
// the {$IF} expression.
class TScriptPreprocessor : public TNoltPreprocessor {
public:
  TScriptPreprocessor(const std::string& text, const std::string& fileName, const TScriptHookSettings& settings)
      : TNoltPreprocessor(new TNoltTokenizerString(text, fileName)) {
    InstallScriptHooks(*this, settings);
    Reset();
  }
  bool EvaluateCondition(const TDocPos& pos) override {
    const std::string word = NoltLowerCase((Next(), TokString()));
    if (Next() != tk_NULL || (word != "true" && word != "false")) NoltException("Boolean expected", pos);
    return word == "true";
  }
  std::string ReadAll() {
    std::string out;
    while (Next() != tk_NULL) out += (out.empty() ? "" : " ") + TokString();
    return out;
  }
};

struct TScriptFolder : TTempDir {
  TScriptFolder() : TTempDir("tavik_hooks") {
    std::ofstream(Path / "mylib.so") << "";
    std::ofstream(Path / "part.inc") << "included";
  }
  std::string Main() const { return (Path / "main.tavik").string(); }
};

std::string Read(const std::string& text, const TScriptHookSettings& settings, const std::string& fileName = "") {
  TScriptPreprocessor preprocessor(text, fileName, settings);
  return preprocessor.ReadAll();
}

}  // namespace

TEST(ScriptHooks, HeadlessDefineOnlyWithoutAChannel) {
  const std::string text = "{$IFDEF TAVIKHEADLESS}headless{$ELSE}ide{$ENDIF}";
  EXPECT_EQ(Read(text, {true, {}}), "headless");
  EXPECT_EQ(Read(text, {false, {}}), "ide");
}

TEST(ScriptHooks, PluginsAreFoundBesideTheScript) {
  TScriptFolder folder;
  const TScriptHookSettings none{true, {}};
  EXPECT_EQ(Read("{$IF FINDLIB(mylib)}yes{$ELSE}no{$ENDIF} {$IF FINDLIB(nolib)}yes{$ELSE}no{$ENDIF}", none,
                 folder.Main()),
            "yes no");
  // Without a file there is no script folder to look in.
  EXPECT_EQ(Read("{$IF FINDLIB(mylib)}yes{$ELSE}no{$ENDIF}", none), "no");
  EXPECT_EQ(Read("{$MACRO FINDLIB(mylib)}", none, folder.Main()), "'" + (folder.Path / "mylib.so").string() + "'");
  EXPECT_EQ(Read("{$MACRO LOADEDLIBS}", none), "TStringArray ( [ ] )");
  EXPECT_EQ(Read("{$MACRO LOADEDLIB(mylib)} {$IF LOADEDLIB(mylib)}yes{$ELSE}no{$ENDIF}", none), "'' no");
}

TEST(ScriptHooks, LoadedPluginsMatchByNameWithoutFolderExtensionOrCase) {
  const TScriptHookSettings loaded{true, [] { return TStringArray{"libs/First.so", "it's"}; }};
  // The doubled quote keeps the name one literal (the tokenizer hands it
  // over in its two quoted pieces).
  EXPECT_EQ(Read("{$MACRO LOADEDLIBS}", loaded), "TStringArray ( [ 'libs/First.so' , 'it' 's' ] )");
  EXPECT_EQ(Read("{$MACRO LOADEDLIB(/other/first.dll)} {$IF LOADEDLIB(FIRST)}yes{$ENDIF}", loaded),
            "'libs/First.so' yes");
}

TEST(ScriptHooks, IncludesAndCommit) {
  TScriptFolder folder;
  EXPECT_EQ(Read("{$I part.inc} {$MACRO TAVIKCOMMIT}", {true, {}}, folder.Main()),
            "included '" + std::string(TavikCommit()) + "'");
  EXPECT_EQ(std::string(TavikCommit()).size(), 7u);
}
