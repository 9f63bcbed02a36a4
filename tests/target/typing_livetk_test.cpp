// Typing by the real executable into a live Tk text, with no window manager
// and under fluxbox. Tk reads keys with Xlib's own keyboard handling, which
// fetches the codes a change of the mapping names once it has read the
// change's first notices, and forgets the notices that come while that fetch
// is on its way: a code then types its old character. A server on a busy
// machine sends the notices of one change in parts, and Tk may fetch on the
// first alone; every letter still arrives as itself.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "tests/host/tavikprocess.h"
#include "tests/target/bare_xserver.h"
#include "tests/target/live_tk.h"
#include "tests/target/typed_text.h"
#include "tests/target/window_manager.h"

#include <X11/Xlib.h>

namespace {

class TypingIntoLiveTk : public ::testing::TestWithParam<const char*> {
protected:
  void SetUp() override {
    if (!HaveXvfb()) GTEST_SKIP() << "no Xvfb";
    if (std::system("command -v wish >/dev/null 2>&1") != 0) GTEST_SKIP() << "no wish (tk)";
    Server = std::make_unique<TBareXServer>();
    if (Server->Display.empty()) GTEST_SKIP() << "no Xvfb";
    // A server without -noreset resets when its last client leaves.
    Keeper = XOpenDisplay(Server->Display.c_str());
    ASSERT_NE(Keeper, nullptr);
    if (std::string(GetParam()) != "none") {
      Manager = std::make_unique<TWindowManager>(Server->Display, GetParam());
      if (!Manager->Managing) GTEST_SKIP() << "no " << GetParam();
    }
    Before = KeyboardMapping(Keeper);
  }
  void TearDown() override {
    if (!Script.empty()) std::remove(Script.c_str());
    Manager.reset();
    if (Keeper) XCloseDisplay(Keeper);
  }

  // Types Text at 0 to 1 ms a key event into a new Tk text on Display and
  // expects it there exactly.
  void ExpectTheTextArrives(const std::string& display, const std::string& text, const std::string& what) {
    const TLiveTk tk(display);
    ASSERT_NE(tk.Id, 0u) << what;
    Script = "/tmp/tavik_livetk_" + std::to_string(getpid()) + ".tavik";
    std::ofstream(Script) << "begin\n  Target.SetWindow(" << tk.Id
                          << ");\n  Target.Options.KeyPressMin := 0;\n  Target.Options.KeyPressMax := 1;\n"
                             "  Target.Options.ForceFocus := True;\n  Target.KeySend('"
                          << text << "');\nend.\n";
    TTavikRunOptions options;
    options.Env.push_back("DISPLAY=" + Server->Display);
    const TTavikRun run = RunTavik({"--run", Script}, options);
    EXPECT_EQ(run.ExitCode, 0) << what << run.Out << run.Err;
    EXPECT_EQ(tk.WaitForText(text), text) << what;
  }

  std::unique_ptr<TBareXServer> Server;
  Display* Keeper = nullptr;
  std::unique_ptr<TWindowManager> Manager;
  std::vector<KeySym> Before;
  std::string Script;
};

// The Russian paragraph and three texts of mixed characters (more than the
// free codes, so that codes are bound again and again midway) arrive as
// written, each into a new Tk; the mapping is as before after each.
TEST_P(TypingIntoLiveTk, EveryCharacterArrivesAsItself) {
  std::vector<std::pair<std::string, std::string>> texts = {{"Russian", RussianParagraph}};
  for (unsigned seed : {1u, 2u, 3u}) texts.emplace_back("mixed " + std::to_string(seed), MixedText(seed, 300));
  for (const auto& [what, text] : texts) {
    ExpectTheTextArrives(Server->Display, text, what);
    EXPECT_TRUE(KeyboardMapping(Keeper) == Before) << what;
  }
}

INSTANTIATE_TEST_SUITE_P(Managers, TypingIntoLiveTk, ::testing::Values("none", "fluxbox"),
                         [](const auto& info) { return std::string(info.param); });

}  // namespace
