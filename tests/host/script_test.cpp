// The script object in this process: the program's compiler, its output
// routines and how state codes reach the code runner.
#include "host/script.h"

#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "core/base.h"
#include "core/baseclass.h"
#include "host/entry.h"
#include "engine/foundation/nlffiwrappers.h"
#include "host/scriptrunner.h"
#include "tests/temp_dir.h"

namespace {

// Collects the program's output lines while it lives.
struct TCapturedOutput {
  std::string Text;
  TCapturedOutput() {
    OutputLineHook = [this](const std::string& piece) { Text += piece + "|"; };
  }
  ~TCapturedOutput() { OutputLineHook = nullptr; }
};

std::unique_ptr<TTavikScript> ScriptOf(const std::string& text) {
  auto script = std::make_unique<TTavikScript>();
  script->ScriptText = text;
  script->ScriptFile = "test.tavik";
  return script;
}

}  // namespace

TEST(TavikScript, WriteAndWriteLnGoThroughTheProgramOutput) {
  TCapturedOutput output;
  auto script = ScriptOf("begin\n  Write('a', 1);\n  WriteLn('b');\n  WriteLn;\nend.");
  ASSERT_TRUE(script->Compile());
  script->Run();
  // Write hands over its text, and each line end is one empty output line.
  EXPECT_EQ(output.Text, "a|1|b|||");
}

// Terminals must never get the flag bytes: a hint is a plain line there and
// a yellow flagged one for the IDE.
TEST(TavikScript, HintsAreYellowOnlyForTheIDE) {
  auto script = ScriptOf("begin\nend.");
  ASSERT_TRUE(script->Compile());
  TCapturedOutput output;
  for (EProcessKind kind : {EProcessKind::SCRIPT, EProcessKind::SCRIPT_WITH_IDE}) {
    SetProcessKind(kind);
    script->Compiler()->OnHint(script->Compiler(), "Variable \"x\" never used");
  }
  SetProcessKind(static_cast<EProcessKind>(0));
  EXPECT_EQ(output.Text, "Variable \"x\" never used|" +
                             EncodeOutputLineFlags(static_cast<EOutputLineFlags>(EOutputLineFlag::YELLOW)) +
                             "Variable \"x\" never used|");
}

TEST(TavikScript, StateCodesReachOnlyAnExistingCodeRunner) {
  auto script = ScriptOf("begin\nend.");
  // Before a run nothing is applied, a stop included.
  script->SetState(1);
  EXPECT_FALSE(script->UserTerminated);
  ASSERT_TRUE(script->Compile());
  script->SetState(1);
  EXPECT_FALSE(script->UserTerminated);
  EXPECT_EQ(script->Runner(), nullptr);

  script->Run();
  ASSERT_NE(script->Runner(), nullptr);
  // The runner stays after the run, so later codes still reach it.
  const std::pair<int32_t, int32_t> codeAndState[] = {
      {0, TNoltCodeRunner::StatePaused}, {2, TNoltCodeRunner::StateRunning}, {7, TNoltCodeRunner::StateRunning},
      {-1, TNoltCodeRunner::StateRunning}, {1, TNoltCodeRunner::StateStopped}};
  for (auto [code, state] : codeAndState) {
    script->SetState(code);
    EXPECT_EQ(script->Runner()->GetState(), state) << code;
  }
  EXPECT_TRUE(script->UserTerminated);
}

TEST(TavikScript, CompilingNeedsLibFFI) {
  if (!LibFFILoaded()) GTEST_SKIP() << "libffi is not installed";
  CloseLibFFI();
  auto script = ScriptOf("this is no script");
  try {
    script->Compile();
    ADD_FAILURE() << "compiled without libffi";
  } catch (const ETavikException& e) {
    // Raised before any parsing: the text's own error never shows.
    EXPECT_STREQ(e.what(), "ERROR: libffi is missing or incompatible");
  }
  OpenLibFFI("", "libffi.so");
  if (!LibFFILoaded()) OpenLibFFI("", "libffi.so.8");
  ASSERT_TRUE(LibFFILoaded());
  EXPECT_THROW(script->Compile(), nlException);
}

TEST(TavikScript, CompileErrorsCarryTheirPosition) {
  auto script = ScriptOf("begin\n  WriteLn(1 +);\nend.");
  try {
    script->Compile();
    ADD_FAILURE() << "compiled";
  } catch (const nlException& e) {
    EXPECT_EQ(e.DocPos().Line, 2u);
    EXPECT_EQ(e.DocPos().Col, 13u);
    EXPECT_EQ(e.DocPos().FileName, "test.tavik");
  }
}

namespace {

struct TLeftBehind : TTavikBaseClass {};

}  // namespace

// What a script left behind is listed, and freed, after a run (also a failed
// one) but not after a compile error.
TEST(TavikScriptRunner, LeakReportFollowsARunButNotACompileError) {
  const TTempDir folder("tavik_leaks");
  const std::filesystem::path& dir = folder.Path;
  const std::string heading = "The following objects were not freed:";
  struct Case {
    std::string Text;
    bool Reported;
  };
  const Case cases[] = {
      {"begin\n  WriteLn('ran');\nend.", true},
      {"var a: Int32;\nbegin\n  WriteLn(1 div a);\nend.", true},
      {"begin\n  WriteLn(1 +);\nend.", false},
  };
  for (const Case& c : cases) {
    const std::string file = (dir / "script.tavik").string();
    std::ofstream(file) << c.Text;
    (new TLeftBehind)->Name = "left";
    TCapturedOutput output;
    TTavikScriptRunner(file, "", "", false, false).Execute();
    const size_t at = output.Text.find(heading);
    EXPECT_EQ(at != std::string::npos, c.Reported) << output.Text;
    if (c.Reported) {
      // After the script's own lines, naming what was left.
      EXPECT_GT(at, output.Text.find("Succesfully compiled"));
      EXPECT_NE(output.Text.find("\"left\"", at), std::string::npos) << output.Text;
    } else {
      for (TLeftBehind* object : GetTrackedObjects<TLeftBehind>()) delete object;
    }
    EXPECT_TRUE(GetTrackedObjects<TLeftBehind>().empty());
  }
}
