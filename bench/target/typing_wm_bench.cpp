// What a text costs under each window manager: the real executable types
// into a window of the benchmark's own on an X server of its own, with
// openbox, fluxbox, no manager, or a manager that was killed (its
// properties left on the root). Each script times its texts itself: the
// first one, ten that each lend a key code (a change of the mapping), and
// ten of plain letters as the reference. And what a script's end costs
// after a text that lent a code, into a window that answers pings and one
// that answers none, against a script of plain letters.
// And how fast whole texts go at 0 to 1 ms a key event, and whether they
// arrive exactly, into a live Tk text and into a window that answers pings
// as GTK does, under each manager: the Russian paragraph on a US keyboard
// (its letters on lent codes) beside the same on a Russian one (its own
// keys: the reference), and 2,000 mixed characters, 70 of them without a
// key on a US keyboard.
// TAVIK_BENCH_EXECUTABLE names another build to compare with.
#include <benchmark/benchmark.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "tests/host/tavikprocess.h"
#include "tests/target/bare_xserver.h"
#include "tests/target/live_tk.h"
#include "tests/target/test_window_process.h"
#include "tests/target/typed_text.h"
#include "tests/target/window_manager.h"

namespace {

enum class EManager { NONE, OPENBOX, FLUXBOX, KILLED };

// A display with a manager as asked and a focused window that takes the
// keys; the connection that made the window keeps the server up.
struct TDesktop {
  explicit TDesktop(EManager manager) {
    if (Server.Display.empty()) return;
    Keeper = XOpenDisplay(Server.Display.c_str());
    if (!Keeper) return;
    if (manager != EManager::NONE) {
      Manager = std::make_unique<TWindowManager>(Server.Display, manager == EManager::FLUXBOX ? "fluxbox" : "openbox");
      if (!Manager->Managing) return;
      if (manager == EManager::KILLED) Manager->End(SIGKILL);
    }
    XSetWindowAttributes attr{};
    attr.event_mask = StructureNotifyMask;
    Window = XCreateWindow(Keeper, DefaultRootWindow(Keeper), 0, 0, 300, 200, 0, CopyFromParent, InputOutput,
                           CopyFromParent, CWEventMask, &attr);
    // A manager that is still starting up may drop a request to map: it
    // is asked again every half second.
    XWindowAttributes shown{};
    for (int i = 0; i < 2000 && XGetWindowAttributes(Keeper, Window, &shown) && shown.map_state != IsViewable; ++i) {
      if (i % 50 == 0) XMapWindow(Keeper, Window);
      usleep(10000);
    }
    Ready = shown.map_state == IsViewable;
    if (Ready) XSetInputFocus(Keeper, Window, RevertToParent, CurrentTime);
    XSync(Keeper, False);
  }
  ~TDesktop() {
    Manager.reset();
    if (Keeper) XCloseDisplay(Keeper);
  }

  TBareXServer Server;
  Display* Keeper = nullptr;
  std::unique_ptr<TWindowManager> Manager;
  ::Window Window = 0;
  bool Ready = false;
};

// Characters a US keyboard has no key for: each text lends a code anew.
const char* const Lent[] = {"\xc3\xa9", "\xc3\xa8", "\xc3\xaa", "\xc3\xab", "\xc3\xa0", "\xc3\xa2",
                            "\xc3\xa4", "\xc3\xae", "\xc3\xaf", "\xc3\xb4", "\xc3\xbb"};

TTavikRunOptions BenchRunOptions(const std::string& display) {
  TTavikRunOptions options;
  options.Env.push_back("DISPLAY=" + display);
  if (const char* other = std::getenv("TAVIK_BENCH_EXECUTABLE")) options.Executable = other;
  return options;
}

std::string Script(::Window window) {
  std::string s = "var\n  T: Double;\nbegin\n  Target.SetWindow(" + std::to_string(window) +
                  ");\n  Target.Options.KeyPressMin := 0;\n  Target.Options.KeyPressMax := 1;\n";
  auto timed = [&](const std::string& label, const std::string& text) {
    s += "  T := PerformanceTime();\n  Target.KeySend('" + text + "');\n  WriteLn('" + label +
         " ', Round((PerformanceTime() - T) * 1000));\n";
  };
  timed("first", std::string("x") + Lent[0]);
  for (int i = 1; i <= 10; ++i) timed("lent", std::string("x") + Lent[i]);
  for (int i = 0; i < 10; ++i) timed("plain", "xy");
  return s + "end.\n";
}

void TypeUnder(benchmark::State& state, EManager manager) {
  TDesktop desktop(manager);
  if (!desktop.Ready) {
    state.SkipWithError("no Xvfb or no such window manager");
    return;
  }
  const std::string file = "/tmp/tavik_typing_wm_bench_" + std::to_string(getpid()) + ".tavik";
  std::ofstream(file) << Script(desktop.Window);
  const TTavikRunOptions options = BenchRunOptions(desktop.Server.Display);
  double first = 0, lent = 0, plain = 0;
  for (auto _ : state) {
    const TTavikRun run = RunTavik({"--run", file}, options);
    if (run.ExitCode != 0) {
      state.SkipWithError(("the script failed: " + run.Out + run.Err).c_str());
      break;
    }
    std::istringstream lines(run.Out);
    std::string label;
    long us = 0;
    while (lines >> label)
      if ((label == "first" || label == "lent" || label == "plain") && lines >> us) {
        (label == "first" ? first : label == "lent" ? lent : plain) += us / 1000.0;
      } else {
        lines.ignore(1 << 20, '\n');
      }
  }
  std::remove(file.c_str());
  const double runs = static_cast<double>(state.iterations());
  state.counters["first_text_ms"] = first / runs;
  state.counters["lent_text_ms"] = lent / runs / 10;
  state.counters["plain_text_ms"] = plain / runs / 10;
}

// The whole run of a script that types one text into the window, in ms;
// negative when it failed.
double ScriptRunMs(::Window window, const std::string& text, const TTavikRunOptions& options) {
  const std::string file = "/tmp/tavik_typing_end_bench_" + std::to_string(getpid()) + ".tavik";
  std::ofstream(file) << "begin\n  Target.SetWindow(" << window << ");\n  Target.KeySend('" << text << "');\nend.\n";
  const auto start = std::chrono::steady_clock::now();
  const TTavikRun run = RunTavik({"--run", file}, options);
  const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
  std::remove(file.c_str());
  return run.ExitCode == 0 ? ms : -1;
}

// A script's end waits until the window read the keys of its lent codes: a
// ping answered, or a second for a window that answers none.
void ScriptEnd(benchmark::State& state, bool pings) {
  TBareXServer server;
  Display* keeper = server.Display.empty() ? nullptr : XOpenDisplay(server.Display.c_str());
  if (!keeper) {
    state.SkipWithError("no Xvfb");
    return;
  }
  {
    const TTestWindowProcess window(server.Display, keeper, pings ? EPingAnswer::AS_GTK : EPingAnswer::NONE);
    const TTavikRunOptions options = BenchRunOptions(server.Display);
    double lent = 0, plain = 0;
    for (auto _ : state) {
      const double l = ScriptRunMs(window.W, "x\xc3\xa9", options), p = ScriptRunMs(window.W, "xy", options);
      if (window.W == 0 || l < 0 || p < 0) {
        state.SkipWithError("the window did not start or a script failed");
        break;
      }
      lent += l;
      plain += p;
    }
    const double runs = static_cast<double>(state.iterations());
    state.counters["lent_script_ms"] = lent / runs;
    state.counters["plain_script_ms"] = plain / runs;
  }
  XCloseDisplay(keeper);
}

void BM_TextUnderNoManager(benchmark::State& state) { TypeUnder(state, EManager::NONE); }
void BM_TextUnderOpenbox(benchmark::State& state) { TypeUnder(state, EManager::OPENBOX); }
void BM_TextUnderFluxbox(benchmark::State& state) { TypeUnder(state, EManager::FLUXBOX); }
void BM_TextAfterAKilledManager(benchmark::State& state) { TypeUnder(state, EManager::KILLED); }

BENCHMARK(BM_TextUnderNoManager)->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TextUnderOpenbox)->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TextUnderFluxbox)->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TextAfterAKilledManager)->Iterations(3)->Unit(benchmark::kMillisecond);
void BM_ScriptEndAfterAWindowThatAnswersPings(benchmark::State& state) { ScriptEnd(state, true); }
void BM_ScriptEndAfterAWindowThatAnswersNone(benchmark::State& state) { ScriptEnd(state, false); }
BENCHMARK(BM_ScriptEndAfterAWindowThatAnswersPings)->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ScriptEndAfterAWindowThatAnswersNone)->Iterations(3)->Unit(benchmark::kMillisecond);

enum class EReader { TK, PINGS };
enum class EText { RUSSIAN_ON_US, RUSSIAN_ON_RU, MIXED };

// Types the text into a new window of the reader's kind, focused by the
// script, and counts characters per second and whether every run was exact.
void TypeWholeText(benchmark::State& state, EManager manager, EReader reader, EText kind) {
  TDesktop desktop(manager);
  if (!desktop.Ready) {
    state.SkipWithError("no Xvfb or no such window manager");
    return;
  }
  const std::string layout = kind == EText::RUSSIAN_ON_RU ? "ru" : "us";
  if (std::system(("timeout 20 setxkbmap -display " + desktop.Server.Display + " " + layout).c_str()) != 0) {
    state.SkipWithError("no setxkbmap");
    return;
  }
  const std::string text = kind == EText::MIXED ? MixedText(1, 2000) : RussianParagraph;
  const size_t characters = SortedCharacters(text).size();
  const TTavikRunOptions options = BenchRunOptions(desktop.Server.Display);
  const std::string file = "/tmp/tavik_typing_whole_bench_" + std::to_string(getpid()) + ".tavik";
  double ms = 0;
  bool exact = true;
  for (auto _ : state) {
    std::unique_ptr<TLiveTk> tk;
    std::unique_ptr<TTestWindowProcess> pings;
    ::Window window = 0;
    if (reader == EReader::TK) {
      tk = std::make_unique<TLiveTk>(desktop.Server.Display);
      window = tk->Id;
    } else {
      pings = std::make_unique<TTestWindowProcess>(desktop.Server.Display, desktop.Keeper, EPingAnswer::AS_GTK);
      window = pings->W;
    }
    if (window == 0) {
      state.SkipWithError("the window did not start (no wish?)");
      break;
    }
    std::ofstream(file) << "var\n  T: Double;\nbegin\n  Target.SetWindow(" << window
                        << ");\n  Target.Options.KeyPressMin := 0;\n  Target.Options.KeyPressMax := 1;\n"
                           "  Target.Options.ForceFocus := True;\n  T := PerformanceTime();\n  Target.KeySend('"
                        << text << "');\n  WriteLn('text ', Round((PerformanceTime() - T) * 1000));\nend.\n";
    const TTavikRun run = RunTavik({"--run", file}, options);
    std::istringstream lines(run.Out);
    std::string label;
    long us = -1;
    while (lines >> label && !(label == "text" && lines >> us)) lines.ignore(1 << 20, '\n');
    if (run.ExitCode != 0 || us < 0) {
      state.SkipWithError(("the script failed: " + run.Out + run.Err).c_str());
      break;
    }
    ms += us / 1000.0;
    if (tk) {
      exact = exact && tk->WaitForText(text) == text;
    } else {
      exact = exact && pings->WaitFor(characters) && pings->Text() == text;
    }
  }
  std::remove(file.c_str());
  state.counters["chars_per_s"] = ms > 0 ? characters * static_cast<double>(state.iterations()) * 1000 / ms : 0;
  state.counters["exact"] = exact ? 1 : 0;
}

const bool WholeTextsRegistered = [] {
  const std::pair<EManager, const char*> managers[] = {
      {EManager::OPENBOX, "Openbox"}, {EManager::FLUXBOX, "Fluxbox"}, {EManager::NONE, "NoManager"}};
  const std::pair<EReader, const char*> readers[] = {{EReader::TK, "Tk"}, {EReader::PINGS, "AWindowThatAnswersPings"}};
  const std::pair<EText, const char*> texts[] = {{EText::RUSSIAN_ON_US, "RussianOnUs"},
                                                 {EText::RUSSIAN_ON_RU, "RussianOnRu"},
                                                 {EText::MIXED, "MixedCharacters"}};
  for (const auto& [text, textName] : texts)
    for (const auto& [reader, readerName] : readers)
      for (const auto& [manager, managerName] : managers)
        benchmark::RegisterBenchmark(
            (std::string("BM_") + textName + "Into" + readerName + "Under" + managerName).c_str(),
            [=](benchmark::State& state) { TypeWholeText(state, manager, reader, text); })
            ->Iterations(1)
            ->Unit(benchmark::kMillisecond);
  return true;
}();

}  // namespace

BENCHMARK_MAIN();
