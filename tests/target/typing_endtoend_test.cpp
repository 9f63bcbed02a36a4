// KeySend of the real executable into windows of the test's own, read the
// way clients read keys: each press turned into text by the keyboard mapping
// of the moment it is read. On an X server of the suite's own, so that no
// other test's window takes the keys and no other client changes the
// mapping; the whole mapping is compared before and after each run.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <bitset>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <latch>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "tests/host/tavikprocess.h"
#include "tests/target/bare_xserver.h"
#include "tests/target/slow_display.h"
#include "tests/target/test_window_process.h"

// After the test headers: Xlib's macros (None, Bool) would break them.
#include <X11/XKBlib.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>

#include "tests/target/typed_text.h"
#include "tests/target/window_manager.h"

namespace {

size_t CharacterCount(const std::string& text) { return SortedCharacters(text).size(); }

// The mark a button press leaves in the text of the window it reached.
const std::string Click = "|";

// What the upper window does once it has read a number of characters.
enum class EWindowLeaves { CLOSES, WITHDRAWS, MINIMISES };

// How the windows read: each key press Late after it came, or, as Tk does,
// every Late all events there are, each key looked up as it is taken in and
// the notices of mapping changes handled after them.
enum class EReading { ONE_BY_ONE, IN_BATCHES };

// A window filling the screen and a smaller one above it with the focus;
// the focus goes to the one below (under the pointer, or the window
// manager's choice) when the upper one goes or hides. A thread of their own
// reads their key presses and the upper one's button presses, in the order
// they come.
class TWindows {
public:
  TWindows(const std::string& display, std::chrono::milliseconds late, size_t leaveAfter = 0,
           EWindowLeaves leaves = EWindowLeaves::CLOSES, EReading reading = EReading::ONE_BY_ONE)
      : Late(late), LeaveAfter(leaveAfter), Leaves(leaves), Reading(reading) {
    D = XOpenDisplay(display.c_str());
    if (!D) return;
    // Keyboard handling loaded at start, as toolkits do: loaded at the first
    // key read, Xlib may miss a change of the mapping made meanwhile.
    XKeysymToKeycode(D, XK_a);
    int lo = 0, hi = 0, per = 0;
    XDisplayKeycodes(D, &lo, &hi);
    KeySym* syms = XGetKeyboardMapping(D, static_cast<KeyCode>(lo), hi - lo + 1, &per);
    for (int code = lo; code <= hi; ++code)
      FreeCodes[code] = std::all_of(syms + (code - lo) * per, syms + (code - lo + 1) * per,
                                    [](KeySym k) { return k == NoSymbol; });
    XFree(syms);
    Lower = Make(640, 480, 0);
    Upper = Make(300, 200, ButtonPressMask);
    XWarpPointer(D, 0, DefaultRootWindow(D), 0, 0, 0, 0, 100, 100);
    // Mapped in the frame of a reparenting manager is not yet shown; only
    // a shown window can have the focus.
    XWindowAttributes shown{};
    for (int i = 0; i < 2000 && XGetWindowAttributes(D, Upper, &shown) && shown.map_state != IsViewable; ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    XSetInputFocus(D, Upper, RevertToPointerRoot, CurrentTime);
    XSync(D, False);
    Reader = std::thread([this] { Read(); });
  }
  ~TWindows() {
    if (!D) return;
    {
      std::lock_guard guard(Lock);
      Ending = true;
    }
    Reader.join();
    XCloseDisplay(D);
  }

  // What reached each window so far, as text.
  std::string UpperText() {
    std::lock_guard guard(Lock);
    return Texts[0];
  }
  std::string LowerText() {
    std::lock_guard guard(Lock);
    return Texts[1];
  }
  // The presses of keys that typed nothing, but for those that pick a
  // key's level.
  int Untyped() {
    std::lock_guard guard(Lock);
    return static_cast<int>(UntypedKeys.size());
  }
  // Whether one of them was an Alt, Meta or Control key.
  bool AltOrControl() {
    std::lock_guard guard(Lock);
    return std::any_of(UntypedKeys.begin(), UntypedKeys.end(), [](KeySym k) {
      return k == XK_Alt_L || k == XK_Alt_R || k == XK_Meta_L || k == XK_Meta_R || k == XK_Control_L ||
             k == XK_Control_R;
    });
  }
  // The presses of key codes that had no keysym when the windows were
  // made: codes lent for typing.
  int LentPresses() {
    std::lock_guard guard(Lock);
    return PressesOfFreeCodes;
  }
  // The codes lent for typing that were pressed, each once.
  size_t LentCodes() {
    std::lock_guard guard(Lock);
    return LentCodesPressed.count();
  }
  // The codes that had no keysym when the windows were made.
  size_t FreeCodeCount() const { return FreeCodes.count(); }
  // The changes of the keyboard mapping the windows were told of.
  int MappingChanges() {
    std::lock_guard guard(Lock);
    return KeyboardMappingChanges;
  }
  // Whether a key or button press reached either window with a modifier
  // of Mask down.
  bool PressedWith(unsigned mask) {
    std::lock_guard guard(Lock);
    return std::any_of(States.begin(), States.end(), [&](unsigned state) { return (state & mask) != 0; });
  }
  std::vector<unsigned> PressStates() {
    std::lock_guard guard(Lock);
    return States;
  }
  // Waits until the upper window has read this many characters.
  bool WaitForUpper(size_t count, int timeoutMs = 20000) {
    std::unique_lock lock(Lock);
    return Read_.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                          [&] { return CharacterCount(Texts[0]) >= count; });
  }

  Display* D = nullptr;
  Window Lower = 0, Upper = 0;

private:
  Window Make(unsigned width, unsigned height, long events) {
    XSetWindowAttributes attr{};
    attr.event_mask = KeyPressMask | StructureNotifyMask | events;
    const Window w = XCreateWindow(D, DefaultRootWindow(D), 0, 0, width, height, 0, CopyFromParent,
                                   InputOutput, CopyFromParent, CWEventMask, &attr);
    // A window manager that is still starting up may drop the request to
    // map: it is asked again every half second, for up to twenty seconds.
    for (int asked = 0; asked < 40; ++asked) {
      XMapWindow(D, w);
      XFlush(D);
      for (int waited = 0; waited < 500; ++waited) {
        XEvent e;
        if (XCheckTypedWindowEvent(D, w, MapNotify, &e)) return w;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
      }
    }
    return w;
  }

  void Read() {
    while (true) {
      {
        std::lock_guard guard(Lock);
        if (Ending) return;
      }
      if (Reading == EReading::IN_BATCHES) {
        std::this_thread::sleep_for(Late);
        std::vector<XMappingEvent> notices;
        while (XPending(D)) {
          XEvent e;
          XNextEvent(D, &e);
          if (e.type == MappingNotify)
            notices.push_back(e.xmapping);
          else
            Take(e);
        }
        for (XMappingEvent& notice : notices) Take(reinterpret_cast<XEvent&>(notice));
        continue;
      }
      if (!XPending(D)) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        continue;
      }
      XEvent e;
      XPeekEvent(D, &e);
      if (e.type == KeyPress) std::this_thread::sleep_for(Late);
      XNextEvent(D, &e);
      Take(e);
    }
  }

  void Take(XEvent& e) {
    if (e.type == MappingNotify) {
      XRefreshKeyboardMapping(&e.xmapping);
      std::lock_guard guard(Lock);
      if (e.xmapping.request == MappingKeyboard) ++KeyboardMappingChanges;
    }
    if (e.type == ButtonPress) {
      std::lock_guard guard(Lock);
      Texts[0] += Click;
      States.push_back(e.xbutton.state);
    }
    if (e.type != KeyPress) return;
    char buf[16];
    KeySym sym = 0;
    XLookupString(&e.xkey, buf, sizeof buf, &sym, nullptr);
    bool leave = false;
    {
      std::lock_guard guard(Lock);
      std::string& text = Texts[e.xkey.window == Upper ? 0 : 1];
      const std::string typed = KeysymText(sym);
      text += typed;
      States.push_back(e.xkey.state);
      const bool levelKey = sym == XK_Shift_L || sym == XK_Shift_R || sym == XK_ISO_Level3_Shift || sym == XK_Mode_switch;
      if (typed.empty() && !levelKey) UntypedKeys.push_back(sym);
      if (FreeCodes[e.xkey.keycode]) {
        ++PressesOfFreeCodes;
        LentCodesPressed[e.xkey.keycode] = true;
      }
      leave = e.xkey.window == Upper && LeaveAfter > 0 && CharacterCount(text) == LeaveAfter;
    }
    Read_.notify_all();
    if (leave) {
      if (Leaves == EWindowLeaves::CLOSES) XDestroyWindow(D, Upper);
      if (Leaves == EWindowLeaves::WITHDRAWS) XWithdrawWindow(D, Upper, DefaultScreen(D));
      if (Leaves == EWindowLeaves::MINIMISES) XIconifyWindow(D, Upper, DefaultScreen(D));
      XSync(D, False);
    }
  }

  const std::chrono::milliseconds Late;
  const size_t LeaveAfter;
  const EWindowLeaves Leaves;
  const EReading Reading;
  std::mutex Lock;
  std::condition_variable Read_;
  std::string Texts[2];
  std::vector<KeySym> UntypedKeys;
  std::vector<unsigned> States;  // of each key and button press, in order
  std::bitset<256> FreeCodes;
  int PressesOfFreeCodes = 0;
  std::bitset<256> LentCodesPressed;
  int KeyboardMappingChanges = 0;
  bool Ending = false;
  std::thread Reader;
};

// The whole keyboard mapping, and whether a key is down, read on a
// connection of its own.
struct TKeyboard {
  std::vector<KeySym> Mapping;
  bool KeyDown = false;
};
TKeyboard ReadKeyboard(const std::string& display) {
  TKeyboard keyboard;
  Display* d = XOpenDisplay(display.c_str());
  if (!d) return keyboard;
  keyboard.Mapping = KeyboardMapping(d);
  char keys[32];
  XQueryKeymap(d, keys);
  keyboard.KeyDown = std::any_of(keys, keys + 32, [](char k) { return k != 0; });
  XCloseDisplay(d);
  return keyboard;
}

// Lets go of the keys a killed process left down.
void ReleaseAllKeys(const std::string& display) {
  Display* d = XOpenDisplay(display.c_str());
  if (!d) return;
  char keys[32];
  XQueryKeymap(d, keys);
  for (int code = 0; code < 256; ++code)
    if ((keys[code / 8] >> (code % 8)) & 1) XTestFakeKeyEvent(d, static_cast<unsigned>(code), False, 0);
  XSync(d, False);
  XCloseDisplay(d);
}

struct TScript {
  // Typing into Target at a pace of PaceMin to PaceMax milliseconds a key event.
  TScript(Window target, int paceMin = 5, int paceMax = 6) : Target(target), PaceMin(paceMin), PaceMax(paceMax) {}
  Window Target;
  std::string Text;
  int PaceMin, PaceMax;
  bool ForceFocus = false;
  std::string Before;  // lines before the typing
};

std::string Source(const TScript& s) {
  return "begin\n"
         "  Target.SetWindow(" +
         std::to_string(s.Target) +
         ");\n"
         "  Target.Options.KeyPressMin := " +
         std::to_string(s.PaceMin) + ";\n  Target.Options.KeyPressMax := " + std::to_string(s.PaceMax) +
         ";\n  Target.Options.ForceFocus := " + (s.ForceFocus ? "True" : "False") + ";\n" + s.Before +
         "  WriteLn('typing');\n"
         "  Target.KeySend('" +
         s.Text +
         "');\n"
         "  WriteLn('typed');\n"
         "end.\n";
}

class TypingEndToEnd : public ::testing::Test {
protected:
  static void SetUpTestSuite() {
    if (!HaveXvfb()) return;
    Server = new TBareXServer;
    // A server without -noreset resets when its last client leaves, and
    // refuses connections meanwhile: one client stays for the whole suite.
    if (!Server->Display.empty()) Keeper = XOpenDisplay(Server->Display.c_str());
  }
  static void TearDownTestSuite() {
    if (Keeper) XCloseDisplay(Keeper);
    Keeper = nullptr;
    delete Server;
    Server = nullptr;
  }
  void SetUp() override {
    if (!Server || Server->Display.empty()) GTEST_SKIP() << "no Xvfb";
    ASSERT_NE(Keeper, nullptr);
    Before = ReadKeyboard(Server->Display).Mapping;
    ASSERT_FALSE(Before.empty());
  }
  void TearDown() override {
    for (const std::string& f : Files) std::remove(f.c_str());
  }

  std::string ScriptFile(const TScript& script) { return SourceFile(Source(script)); }
  std::string SourceFile(const std::string& source) {
    const std::string file =
        "/tmp/tavik_typing_" + std::to_string(getpid()) + "_" + std::to_string(Files.size()) + ".tavik";
    std::ofstream(file) << source;
    Files.push_back(file);
    return file;
  }
  TTavikRun Run(const TScript& script, TTavikRunOptions options = {}) {
    return RunFile(ScriptFile(script), std::move(options));
  }
  // Runs the script and expects it to end well with its text, exactly, in
  // the upper window.
  void ExpectTheTextArrives(TWindows& windows, const TScript& script) {
    const TTavikRun run = Run(script);
    EXPECT_EQ(run.ExitCode, 0) << run.Out << run.Err;
    EXPECT_TRUE(windows.WaitForUpper(CharacterCount(script.Text)));
    EXPECT_EQ(windows.UpperText(), script.Text);
  }
  // Wrapper, when given, is a program and its arguments that start the
  // executable (unshare and its options).
  static TTavikRun RunFile(const std::string& file, TTavikRunOptions options = {},
                           std::vector<std::string> wrapper = {}) {
    options.Env.push_back("DISPLAY=" + Server->Display);
    if (wrapper.empty()) return RunTavik({"--run", file}, options);
    options.Executable = wrapper.front();
    wrapper.erase(wrapper.begin());
    wrapper.insert(wrapper.end(), {TAVIK_EXECUTABLE, "--run", file});
    return RunTavik(wrapper, options);
  }
  // Runs First and, in another process beside it, Second, which waits,
  // ready, until Meanwhile calls Go; Meanwhile is called once First types.
  std::array<TTavikRun, 2> RunBesideAnotherTypist(const TScript& first, TScript second,
                                                  const std::function<void(const std::function<void()>& go)>& meanwhile) {
    const std::string go = "/tmp/tavik_typing_go_" + std::to_string(getpid());
    std::remove(go.c_str());
    second.Before = "  WriteLn('ready');\n  while not FileExists('" + go + "') do\n    Sleep(1);\n";
    std::array<TTavikRun, 2> runs;
    std::latch ready(2);
    std::thread secondTypist([&, file = ScriptFile(second)] {
      TTavikRunOptions options;
      options.FeedInput = [&](int, int out, std::string& soFar) {
        const bool waiting = WaitForOutput(out, soFar, "ready\n");
        ready.count_down();
        ASSERT_TRUE(waiting);
      };
      runs[1] = RunFile(file, options);
    });
    TTavikRunOptions options;
    options.FeedInput = [&](int, int out, std::string& soFar) {
      ready.arrive_and_wait();
      ASSERT_TRUE(WaitForOutput(out, soFar, "typing\n"));
      meanwhile([&go] { std::ofstream(go) << "go"; });
    };
    runs[0] = Run(first, options);
    secondTypist.join();
    std::remove(go.c_str());
    return runs;
  }
  // While it lasts the keyboard has no level three shift: its keys are
  // bound to another keysym (not emptied: an empty code could be lent), so
  // that a lent code carries two characters, on its Shift levels.
  struct TWithoutLevelThree {
    explicit TWithoutLevelThree(TypingEndToEnd& test) : Test(test), Original(test.Before) {
      int lo = 0, hi = 0;
      XDisplayKeycodes(Keeper, &lo, &hi);
      Per = static_cast<int>(Original.size()) / (hi - lo + 1);
      for (int code = lo; code <= hi; ++code) {
        const auto first = Original.begin() + (code - lo) * Per;
        if (std::find(first, first + Per, XK_ISO_Level3_Shift) == first + Per) continue;
        Codes.emplace_back(code, std::vector<KeySym>(first, first + Per));
        std::vector<KeySym> other(static_cast<size_t>(Per), XK_F35);
        XChangeKeyboardMapping(Keeper, code, Per, other.data(), 1);
      }
      XSync(Keeper, False);
      Test.Before = ReadKeyboard(Server->Display).Mapping;
    }
    ~TWithoutLevelThree() {
      for (auto& [code, syms] : Codes) XChangeKeyboardMapping(Keeper, code, Per, syms.data(), 1);
      XSync(Keeper, False);
      Test.Before = Original;
    }
    TypingEndToEnd& Test;
    const std::vector<KeySym> Original;
    int Per = 0;
    std::vector<std::pair<int, std::vector<KeySym>>> Codes;
  };
  // The mapping as it was, and no key left down.
  void ExpectKeyboardAsBefore(const std::string& what) {
    const TKeyboard now = ReadKeyboard(Server->Display);
    EXPECT_TRUE(now.Mapping == Before) << what;
    EXPECT_FALSE(now.KeyDown) << what;
  }

  static inline TBareXServer* Server = nullptr;
  static inline Display* Keeper = nullptr;
  std::vector<KeySym> Before;
  std::vector<std::string> Files;
};

// Small letters, 70 without a key on a US keyboard, from Latin-1, Greek
// and Cyrillic.
std::vector<char32_t> ManyKeylessLetters() {
  std::vector<char32_t> letters;
  for (char32_t c = U'\u00e0'; c <= U'\u00ff'; ++c)
    if (c != U'\u00f7') letters.push_back(c);  // not ÷
  for (char32_t c = U'\u03b1'; c <= U'\u03c9'; ++c)
    if (c != U'\u03c2') letters.push_back(c);  // not the final sigma
  for (char32_t c = U'\u0430'; letters.size() < 70; ++c) letters.push_back(c);
  return letters;
}

// More distinct characters than the free codes carry on their four levels
// (67 of 60), all of the Greek block: the capitals, the small letters with
// and without tonos, and the symbol forms.
std::string ManyGreek() {
  std::string text;
  for (char32_t c = 0x391; c <= 0x3A9; ++c)
    if (c != 0x3A2) text += Utf8(c);
  for (char32_t c = 0x3AC; c <= 0x3CE; ++c) text += Utf8(c);
  for (char32_t c = 0x3D0; c <= 0x3D7; ++c) text += Utf8(c);
  return text;
}

const std::string Accented = "\xc3\xa9\xc3\xa8\xc3\xaa\xc3\xab\xc3\xa0\xc3\xa2\xc3\xa4\xc3\xae";  // éèêëàâäî
const std::string Greek = "\xce\xa9\xce\xa8\xce\xa6\xce\xa3\xce\xa0\xce\x9b\xce\x9e\xce\x94";     // ΩΨΦΣΠΛΞΔ

// The characters of a UTF-8 text with a Greek lead byte (0xCE, 0xCF), and
// the others.
std::pair<std::string, std::string> GreekAndOthers(const std::string& text) {
  std::string greek, others;
  for (size_t i = 0; i < text.size();) {
    const auto lead = static_cast<unsigned char>(text[i]);
    const size_t n = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
    (lead == 0xCE || lead == 0xCF ? greek : others) += text.substr(i, n);
    i += n;
  }
  return {greek, others};
}

// Where in the text (in characters) the last of the non-Greek ones came,
// and the last Greek one.
std::pair<size_t, size_t> LastOthersAndLastGreek(const std::string& text) {
  size_t index = 0, others = 0, greek = 0;
  for (size_t i = 0; i < text.size(); ++index) {
    const auto lead = static_cast<unsigned char>(text[i]);
    const size_t n = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
    (lead == 0xCE || lead == 0xCF ? greek : others) = index;
    i += n;
  }
  return {others, greek};
}

}  // namespace

// The text of the closed and hidden target tests: 400 characters, a lent
// one among them, seconds of typing. Its window leaves after ten of them:
// long before the end, also when the process that hides it is slow.
std::string LongText() {
  std::string text;
  for (int i = 0; i < 40; ++i) text += "abcdefgh\xc3\xa9j";
  return text;
}

// The target window closes, or withdraws (unmaps itself), after ten keys of
// the text: the script ends with "Target is invalid" for the closed one and
// says that the withdrawn one is hidden, and not one key reaches the window
// below, with or without ForceFocus.
TEST_F(TypingEndToEnd, TheRestOfTheTextNeverReachesTheWindowBelowAClosedOrHiddenTarget) {
  for (EWindowLeaves leaves : {EWindowLeaves::CLOSES, EWindowLeaves::WITHDRAWS})
    for (bool forceFocus : {false, true}) {
      const std::string what = std::string(leaves == EWindowLeaves::CLOSES ? "closes" : "withdraws") +
                               (forceFocus ? ", ForceFocus" : "");
      TWindows windows(Server->Display, std::chrono::milliseconds(0), 10, leaves);
      ASSERT_NE(windows.D, nullptr);
      TScript script(windows.Upper);
      script.ForceFocus = forceFocus;
      script.Text = LongText();
      const TTavikRun run = Run(script);
      EXPECT_EQ(run.ExitCode, 1) << what << run.Out << run.Err;
      const bool hidden = leaves == EWindowLeaves::WITHDRAWS;
      EXPECT_EQ(run.Out.find("Target is invalid") != std::string::npos, !hidden) << what << run.Out;
      EXPECT_EQ(run.Out.find("KeySend: the target window is hidden") != std::string::npos, hidden) << what << run.Out;
      EXPECT_EQ(run.Out.find("typed"), std::string::npos) << what << run.Out;
      EXPECT_EQ(windows.LowerText(), "") << what;
      ExpectKeyboardAsBefore(what);
    }
}

// A stop ten keys into a long text ends it within a few keys: by SIGINT
// (exit 130), SIGTERM (143) and the stop code on standard input (a normal
// end, as the IDE's Stop), the held keys released and the mapping back as
// it was.
TEST_F(TypingEndToEnd, AStopEndsTheTextBetweenKeys) {
  const struct {
    const char* Name;
    int Signal;  // 0: the stop code
    int ExitCode;
  } cases[] = {{"SIGINT", SIGINT, 130}, {"SIGTERM", SIGTERM, 143}, {"stop code", 0, 0}};
  for (const auto& c : cases) {
    TWindows windows(Server->Display, std::chrono::milliseconds(0));
    ASSERT_NE(windows.D, nullptr);
    TScript script(windows.Upper, 20, 21);
    for (int i = 0; i < 30; ++i) script.Text += "A\xc3\xa9";
    const size_t length = CharacterCount(script.Text);
    pid_t child = 0;
    size_t atStop = 0;
    TTavikRunOptions options;
    options.Started = [&](pid_t pid) { child = pid; };
    options.FeedInput = [&](int in, int, std::string&) {
      ASSERT_TRUE(windows.WaitForUpper(10));
      atStop = CharacterCount(windows.UpperText());
      if (c.Signal != 0) {
        ::kill(child, c.Signal);
      } else {
        const int32_t stop = 1;
        ASSERT_EQ(::write(in, &stop, sizeof stop), static_cast<ssize_t>(sizeof stop));
      }
    };
    const TTavikRun run = Run(script, options);
    EXPECT_EQ(run.ExitCode, c.ExitCode) << c.Name << run.Out << run.Err;
    EXPECT_EQ(run.Out.find("typed"), std::string::npos) << c.Name << run.Out;
    EXPECT_NE(run.Out.find("Succesfully executed"), std::string::npos) << c.Name << run.Out;
    const size_t typed = CharacterCount(windows.UpperText());
    EXPECT_LT(typed, length) << c.Name;
    EXPECT_LE(typed, atStop + 5) << c.Name;
    ExpectKeyboardAsBefore(c.Name);
  }
}

// Typed without pauses into a window that reads each key press 30 ms late,
// long after the text's last key, every character arrives as itself.
TEST_F(TypingEndToEnd, AWindowThatReadsLateGetsTheTextAsTyped) {
  TWindows windows(Server->Display, std::chrono::milliseconds(30));
  ASSERT_NE(windows.D, nullptr);
  TScript script(windows.Upper, 0, 1);
  script.Text = "a\xc3\xa9\xe2\x82\xac" "b\xc3\xbc\xce\xa9\xe6\x97\xa5\xe6\x9c\xac\xc3\x9f";  // aé€büΩ日本ß
  ExpectTheTextArrives(windows, script);
  ExpectKeyboardAsBefore("late reader");
}

// A window that answers no ping, on a slow link (each of its requests 10 ms
// on the way), reads like Tk: every 5 ms it takes in what came, looking each
// key up at once. Xlib fetches the keys a change of the mapping names at the
// first look-up after its notice, and forgets a notice that comes while it
// fetches: the code then types its old letter until the window handles the
// notice, after the keys. More letters than the free codes carry bind
// codes again midway, and every letter arrives as itself: 70 on codes of
// four levels (changed by the keyboard extension), and without a level
// three shift α to ω and а to я (57) on codes of two (the core mapping).
TEST_F(TypingEndToEnd, AWindowThatAnswersNoPingAndLooksKeysUpAsItTakesThemInGetsEveryLetter) {
  const TSlowDisplay slow(Server->Display, std::chrono::milliseconds(10));
  ASSERT_FALSE(slow.Display.empty());
  for (const bool levelThree : {true, false}) {
    const std::string name = levelThree ? "four levels" : "two levels";
    std::optional<TWithoutLevelThree> without;
    if (!levelThree) without.emplace(*this);
    TWindows windows(slow.Display, std::chrono::milliseconds(5), 0, EWindowLeaves::CLOSES, EReading::IN_BATCHES);
    ASSERT_NE(windows.D, nullptr);
    TScript script(windows.Upper, 0, 1);
    if (levelThree) {
      for (char32_t c : ManyKeylessLetters()) script.Text += Utf8(c);
    } else {
      for (char32_t c = 0x3B1; c <= 0x3C9; ++c) script.Text += Utf8(c);
      for (char32_t c = 0x430; c <= 0x44F; ++c) script.Text += Utf8(c);
    }
    ExpectTheTextArrives(windows, script);
    ExpectKeyboardAsBefore("batch reader, " + name);
  }
}

// With two codes to lend, far apart (the test binds the other free codes),
// both are bound again a few milliseconds apart each time their second is
// over. The window that reads like Tk, on a slow link (its requests 40 ms
// on the way), is still fetching the first of two such changes when the
// second comes, and forgets it: the second names the codes of the first
// too, so that the fetch brings it. On codes of two levels (no level three
// shift), each letter of the text its code's only one.
TEST_F(TypingEndToEnd, AChangeThatComesWhileAWindowFetchesTheOneBeforeArrivesWithIt) {
  const TWithoutLevelThree without(*this);
  std::vector<int> free;
  int lo = 0, hi = 0;
  XDisplayKeycodes(Keeper, &lo, &hi);
  const int per = static_cast<int>(Before.size()) / (hi - lo + 1);
  for (int code = lo; code <= hi; ++code)
    if (std::all_of(Before.begin() + (code - lo) * per, Before.begin() + (code - lo + 1) * per,
                    [](KeySym k) { return k == NoSymbol; }))
      free.push_back(code);
  ASSERT_GE(free.size(), 4u);
  // Left free: the highest, one in the middle, and the lowest as the
  // others' reserve. The rest carry keysyms of no character meanwhile.
  std::vector<int> bound;
  for (size_t i = 1; i + 1 < free.size(); ++i)
    if (i != free.size() / 2) bound.push_back(free[i]);
  auto bindAll = [&](bool on) {
    for (size_t i = 0; i < bound.size(); ++i) {
      std::vector<KeySym> syms(static_cast<size_t>(per), on ? 0x1008FF40 + i : NoSymbol);  // XF86Launch0...
      XChangeKeyboardMapping(Keeper, bound[i], per, syms.data(), 1);
    }
    XSync(Keeper, False);
  };
  bindAll(true);
  struct TUnbind {
    std::function<void()> Do;
    ~TUnbind() { Do(); }
  } unbind{[&] { bindAll(false); }};
  const std::vector<KeySym> original = std::exchange(Before, ReadKeyboard(Server->Display).Mapping);
  {
    const TSlowDisplay slow(Server->Display, std::chrono::milliseconds(40));
    ASSERT_FALSE(slow.Display.empty());
    TWindows windows(slow.Display, std::chrono::milliseconds(5), 0, EWindowLeaves::CLOSES, EReading::IN_BATCHES);
    ASSERT_NE(windows.D, nullptr);
    // 15 ms a key event: the two codes' keys are read 30 ms apart, longer
    // than a step of the script's wait for a code, so they are bound again
    // in two changes, within the window's fetch.
    TScript script(windows.Upper, 15, 16);
    for (char32_t c = 0x3B1; c <= 0x3B8; ++c) script.Text += Utf8(c);  // α to θ
    ExpectTheTextArrives(windows, script);
    EXPECT_EQ(windows.LentCodes(), 2u);
    ExpectKeyboardAsBefore("two codes far apart");
  }
  Before = original;
}

// A lent code carries four characters where the keyboard has a level three
// shift, typed with Shift, the level three shift or both: the seven of
// ЙйЖжЙЖйж ςΣσ take two codes. Without one a small letter and its capital
// share a code, the capital typed with Shift, as on a key of the keyboard:
// Йй, Жж and Σσ take a code each, ς (whose capital is Σ) one of its own.
TEST_F(TypingEndToEnd, ALentCodeCarriesFourCharactersOrALetterAndItsCapital) {
  for (const bool levelThree : {true, false}) {
    const std::string name = levelThree ? "four levels" : "two levels";
    std::optional<TWithoutLevelThree> without;
    if (!levelThree) without.emplace(*this);
    TWindows windows(Server->Display, std::chrono::milliseconds(0));
    ASSERT_NE(windows.D, nullptr);
    TScript script(windows.Upper, 0, 1);
    script.Text = "\xd0\x99\xd0\xb9\xd0\x96\xd0\xb6\xd0\x99\xd0\x96\xd0\xb9\xd0\xb6 "  // ЙйЖжЙЖйж
                  "\xcf\x82\xce\xa3\xcf\x83";                                           // ςΣσ
    ExpectTheTextArrives(windows, script);
    EXPECT_EQ(windows.LentCodes(), levelThree ? 2u : 4u) << name;
    EXPECT_FALSE(windows.AltOrControl()) << name;
    ExpectKeyboardAsBefore(name);
  }
}

// A text with more distinct characters than the free key codes carry (67
// of 60, twice) into a window that reads each key press 30 ms late, at a
// pace it keeps up with (a window that answers no ping is given a second),
// arrives exact: a code is bound again only once its second is over.
// Another process types a text of its own 0.25 s into it: the first left it
// free codes, and both texts arrive whole, each in its order.
TEST_F(TypingEndToEnd, ATextWithMoreCharactersThanFreeCodesStaysExactBesideAnotherTypist) {
  TWindows windows(Server->Display, std::chrono::milliseconds(30));
  ASSERT_NE(windows.D, nullptr);
  TScript greek(windows.Upper, 15, 16);
  greek.Text = ManyGreek() + ManyGreek();
  TScript second(windows.Upper);
  second.Text = "\xc3\xa9t\xc3\xa9";  // été
  const auto runs = RunBesideAnotherTypist(greek, second, [&](const std::function<void()>& go) {
    ASSERT_TRUE(windows.WaitForUpper(8));  // 0.25 s of reading
    go();
  });
  for (const TTavikRun& run : runs) EXPECT_EQ(run.ExitCode, 0) << run.Out << run.Err;
  EXPECT_TRUE(windows.WaitForUpper(CharacterCount(greek.Text + second.Text)));
  const std::string upper = windows.UpperText();
  const auto [greekArrived, secondArrived] = GreekAndOthers(upper);
  EXPECT_EQ(greekArrived, greek.Text);
  EXPECT_EQ(secondArrived, second.Text);
  // On a code the first left free, not one it gave back at its end.
  const auto [lastOfSecond, lastGreek] = LastOthersAndLastGreek(upper);
  EXPECT_LT(lastOfSecond, lastGreek) << upper;
  EXPECT_EQ(windows.Untyped(), 0);
  ExpectKeyboardAsBefore("more characters than codes, and a second typist");
}


// A window that answers pings is stopped for 2.5 s while a text with more
// distinct characters than the free codes carry (67 of 60, twice) arrives: its
// codes are bound again only once it answered a ping sent after their keys,
// so every letter arrives as typed. Another process types its own text
// meanwhile, on one of the codes the first left free: it arrives exact and
// before the first text's end.
TEST_F(TypingEndToEnd, AWindowThatAnswersPingsAndReadsLateGetsEveryLetter) {
  // GTK sends its answer for the clients that hear the root's children, Qt 6
  // for those that hear the root itself.
  for (const EPingAnswer answer : {EPingAnswer::AS_GTK, EPingAnswer::AS_QT}) {
    const std::string name = answer == EPingAnswer::AS_GTK ? "answered as GTK does" : "answered as Qt does";
    TTestWindowProcess window(Server->Display, Keeper, answer);
    ASSERT_NE(window.W, 0u) << name;
    TScript greek(window.W);
    greek.Text = ManyGreek() + ManyGreek();
    TScript second(window.W);
    second.Text = "\xc3\xa9t\xc3\xa9";  // été
    const auto runs = RunBesideAnotherTypist(greek, second, [&](const std::function<void()>& go) {
      ASSERT_TRUE(window.WaitFor(5)) << name;
      // Busy, as a program loading a file is: it reads nothing for 2.5 s.
      ::kill(window.Pid, SIGSTOP);
      go();
      std::this_thread::sleep_for(std::chrono::milliseconds(2500));
      ::kill(window.Pid, SIGCONT);
    });
    for (const TTavikRun& run : runs) EXPECT_EQ(run.ExitCode, 0) << name << run.Out << run.Err;
    EXPECT_TRUE(window.WaitFor(CharacterCount(greek.Text + second.Text))) << name;
    const std::string text = window.Text();
    const auto [greekArrived, secondArrived] = GreekAndOthers(text);
    EXPECT_EQ(greekArrived, greek.Text) << name;
    EXPECT_EQ(secondArrived, second.Text) << name;
    const auto [lastOfSecond, lastGreek] = LastOthersAndLastGreek(text);
    EXPECT_LT(lastOfSecond, lastGreek) << name << text;
    ExpectKeyboardAsBefore("a window that answers pings, stopped, " + name);
  }
}

// A window that answers pings but reads nothing for longer than the bound
// (10 s) ends the text with an error, never with another letter: what it
// reads once it goes on is the text's beginning as typed. The codes it has
// not read stay bound after the script's end, and the next text on the
// display empties them.
namespace {

// Once the script types and the window has read three characters, its
// client is stopped: for StoppedMs, for good with 0.
std::function<void(int, int, std::string&)> StopTheWindowMidText(const TTestWindowProcess& window, int stoppedMs) {
  return [&window, stoppedMs](int, int out, std::string& soFar) {
    ASSERT_TRUE(WaitForOutput(out, soFar, "typing\n"));
    ASSERT_TRUE(window.WaitFor(3));
    ::kill(window.Pid, SIGSTOP);
    if (stoppedMs == 0) return;
    std::this_thread::sleep_for(std::chrono::milliseconds(stoppedMs));
    ::kill(window.Pid, SIGCONT);
  };
}

}  // namespace

TEST_F(TypingEndToEnd, AWindowThatAnswersNoPingInTimeEndsTheTextWithAnError) {
  TTestWindowProcess window(Server->Display, Keeper, EPingAnswer::AS_GTK);
  ASSERT_NE(window.W, 0u);
  TScript greek(window.W);
  greek.Text = ManyGreek() + ManyGreek();
  TTavikRunOptions options;
  options.FeedInput = StopTheWindowMidText(window, 0);
  const TTavikRun run = Run(greek, options);
  ::kill(window.Pid, SIGCONT);
  EXPECT_EQ(run.ExitCode, 1) << run.Out << run.Err;
  EXPECT_NE(run.Out.find("KeySend: the window \"Pinged\" read no keys for 10 s"), std::string::npos) << run.Out;
  EXPECT_EQ(run.Out.find("typed"), std::string::npos) << run.Out;
  // Everything it was sent, once it has read it: some, never all.
  TScript next(window.W);
  next.Text = "a";
  EXPECT_EQ(Run(next).ExitCode, 0);
  ASSERT_TRUE(window.WaitFor(1));
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  const std::string text = window.Text();
  ASSERT_FALSE(text.empty());
  EXPECT_EQ(text.back(), 'a');
  const std::string typed = text.substr(0, text.size() - 1);
  EXPECT_LT(CharacterCount(typed), CharacterCount(greek.Text)) << typed;
  EXPECT_EQ(typed, greek.Text.substr(0, typed.size()));
  ExpectKeyboardAsBefore("after a window that answered no ping");
}

// Two processes typing at once never take the same key code, nor hold the
// same Shift or level three shift for their codes' levels (each would let
// go of it under the other): every character of both texts arrives, and no
// Alt or other modifier. Also when
// each runs in a pid namespace of its own, both with process id 1: neither
// takes the other's codes for those of a process that is gone.
TEST_F(TypingEndToEnd, TwoProcessesTypingAtOnceEachTypeTheirOwnCharacters) {
  const bool namespaces = std::system("unshare -Upf true >/dev/null 2>&1") == 0;
  const struct {
    const char* Name;
    std::vector<std::string> Wrapper;
  } cases[] = {
      {"one pid namespace", {}},
      {"two pid namespaces", {"/usr/bin/unshare", "-Upf", "--"}},
  };
  for (const auto& c : cases) {
    if (!c.Wrapper.empty() && !namespaces) {
      std::printf("no pid namespaces here: %s left out\n", c.Name);
      continue;
    }
    TWindows windows(Server->Display, std::chrono::milliseconds(0));
    ASSERT_NE(windows.D, nullptr);
    const std::string go = "/tmp/tavik_typing_go_" + std::to_string(getpid());
    std::remove(go.c_str());
    std::latch ready(2);
    std::string all;
    TTavikRun runs[2];
    std::vector<std::thread> typists;
    for (int i = 0; i < 2; ++i) {
      TScript script(windows.Upper, 1, 2);
      const std::string& chars = i == 0 ? Accented : Greek;
      for (int round = 0; round < 8; ++round) script.Text += chars;
      all += script.Text;
      script.Before = "  WriteLn('ready');\n  while not FileExists('" + go + "') do\n    Sleep(1);\n";
      typists.emplace_back([&, i, file = ScriptFile(script)] {
        TTavikRunOptions options;
        options.FeedInput = [&](int, int out, std::string& soFar) {
          const bool waiting = WaitForOutput(out, soFar, "ready\n");
          ready.arrive_and_wait();
          ASSERT_TRUE(waiting);
          std::ofstream(go) << "go";
        };
        runs[i] = RunFile(file, options, c.Wrapper);
      });
    }
    for (std::thread& t : typists) t.join();
    std::remove(go.c_str());
    for (const TTavikRun& run : runs) EXPECT_EQ(run.ExitCode, 0) << c.Name << run.Out << run.Err;
    EXPECT_TRUE(windows.WaitForUpper(CharacterCount(all))) << c.Name;
    EXPECT_EQ(SortedCharacters(windows.UpperText()), SortedCharacters(all)) << c.Name << windows.UpperText();
    EXPECT_EQ(windows.Untyped(), 0) << c.Name;  // no Alt, nor a key that had lost its keysym
    ExpectKeyboardAsBefore(c.Name);
  }
}

// A process killed mid-text leaves its lent codes bound; the next KeySend
// on the display, of any text, empties them.
TEST_F(TypingEndToEnd, TheNextTextEmptiesTheCodesOfAKilledTypist) {
  TWindows windows(Server->Display, std::chrono::milliseconds(0));
  ASSERT_NE(windows.D, nullptr);
  TScript script(windows.Upper);
  for (int i = 0; i < 6; ++i) script.Text += Accented;
  pid_t child = 0;
  TTavikRunOptions options;
  options.Started = [&](pid_t pid) { child = pid; };
  options.FeedInput = [&](int, int, std::string&) {
    ASSERT_TRUE(windows.WaitForUpper(5));
    ::kill(child, SIGKILL);
  };
  Run(script, options);
  EXPECT_FALSE(ReadKeyboard(Server->Display).Mapping == Before);  // left bound
  ReleaseAllKeys(Server->Display);  // a key it had down, if any

  TScript next(windows.Upper);
  next.Text = "a";
  const TTavikRun run = Run(next);
  EXPECT_EQ(run.ExitCode, 0) << run.Out << run.Err;
  ExpectKeyboardAsBefore("after the killed typist");
}

namespace {

// Sets the server's keyboard layout as a user does ("de", "us,de").
void SetLayout(const std::string& display, const std::string& layout) {
  ASSERT_EQ(std::system(("timeout 20 setxkbmap -display " + display + " " + layout).c_str()), 0) << layout;
}

// Binds every key code that carries Sym to Other instead.
void Rebind(Display* d, KeySym sym, KeySym other) {
  int lo = 0, hi = 0, per = 0;
  XDisplayKeycodes(d, &lo, &hi);
  KeySym* syms = XGetKeyboardMapping(d, static_cast<KeyCode>(lo), hi - lo + 1, &per);
  for (int code = lo; code <= hi; ++code) {
    KeySym* key = syms + (code - lo) * per;
    if (std::find(key, key + per, sym) == key + per) continue;
    std::vector<KeySym> bound(per, other);
    XChangeKeyboardMapping(d, code, per, bound.data(), 1);
  }
  XFree(syms);
  XSync(d, False);
}

}  // namespace

// Characters past Shift's level arrive as themselves on every layout: typed
// with the modifier the layout gives their level (AltGr, the switch to the
// second group), or on a lent code where the layout has no key for that
// modifier; never with Alt or Control, and the mapping is as before after.
TEST_F(TypingEndToEnd, CharactersPastShiftArriveAsThemselvesOnEveryLayout) {
  const std::vector<KeySym> original = Before;
  const struct {
    const char* Name;
    const char* Layout;  // "" for the server's own
    int LockedGroup;
    bool WithoutLevel3Key;
    const char* Text;
    bool Lends;
  } cases[] = {
      // a¦b: ¦ is on the fourth level of the key of <.
      {"default map", "", 0, false, "a\xc2\xa6" "b", false},
      // Every character but the letters is on a third level.
      {"German", "de", 0, false, "x@y{z}|\\~a", false},
      {"German without a level three key", "de", 0, true, "x@y{z}\xe2\x82\xac|\\~a", true},
      // ßa¹: ß is on the second group's first level, ¹ on its third; the
      // first group's key of ¹ has two levels.
      {"second group", "us,de", 0, false, "\xc3\x9f" "a\xc2\xb9", false},
      // The second group locked, as after switching to it: y and z change
      // places there, and @ is in the first group only.
      {"second group locked", "us,de", 1, false, "yz@\xc3\x9f", false},
  };
  for (const auto& c : cases) {
    if (*c.Layout) SetLayout(Server->Display, c.Layout);
    if (c.WithoutLevel3Key) Rebind(Keeper, XK_ISO_Level3_Shift, XK_F35);
    if (c.LockedGroup != 0) XkbLockGroup(Keeper, XkbUseCoreKbd, c.LockedGroup);
    XSync(Keeper, False);
    Before = ReadKeyboard(Server->Display).Mapping;
    {
      TWindows windows(Server->Display, std::chrono::milliseconds(0));
      ASSERT_NE(windows.D, nullptr);
      TScript script(windows.Upper);
      script.Text = c.Text;
      const TTavikRun run = Run(script);
      EXPECT_EQ(run.ExitCode, 0) << c.Name << run.Out << run.Err;
      EXPECT_TRUE(windows.WaitForUpper(CharacterCount(c.Text))) << c.Name;
      EXPECT_EQ(windows.UpperText(), c.Text) << c.Name;
      EXPECT_FALSE(windows.AltOrControl()) << c.Name;
      EXPECT_EQ(windows.LentPresses() > 0, c.Lends) << c.Name;
      ExpectKeyboardAsBefore(c.Name);
    }
    if (c.LockedGroup != 0) XkbLockGroup(Keeper, XkbUseCoreKbd, 0);
    XSync(Keeper, False);
    if (*c.Layout) SetLayout(Server->Display, "us");
  }
  EXPECT_TRUE(ReadKeyboard(Server->Display).Mapping == original);
}

namespace {

// The keyboard's locked modifiers, read on a connection of its own.
unsigned LockedModifiers(const std::string& display) {
  Display* d = XOpenDisplay(display.c_str());
  if (!d) return ~0u;
  XkbStateRec state{};
  XkbGetState(d, XkbUseCoreKbd, &state);
  XCloseDisplay(d);
  return state.locked_mods;
}

}  // namespace

// A layout's own letters, named by keysyms of their own (Cyrillic_shorti,
// Greek_alpha, EuroSign), are typed with the layout's keys, in either group
// of a keyboard with two: the keyboard's mapping does not change once.
TEST_F(TypingEndToEnd, ALayoutsOwnLettersAreTypedWithItsKeys) {
  const std::vector<KeySym> original = Before;
  const struct {
    const char* Name;
    const char* Layout;
    int LockedGroup;
    const char* Text;
  } cases[] = {
      // Съешь же ещё этих мягких французских булок, да выпей чаю.
      {"Russian", "ru", 0,
       "\xd0\xa1\xd1\x8a\xd0\xb5\xd1\x88\xd1\x8c \xd0\xb6\xd0\xb5 \xd0\xb5\xd1\x89\xd1\x91 "
       "\xd1\x8d\xd1\x82\xd0\xb8\xd1\x85 \xd0\xbc\xd1\x8f\xd0\xb3\xd0\xba\xd0\xb8\xd1\x85 "
       "\xd1\x84\xd1\x80\xd0\xb0\xd0\xbd\xd1\x86\xd1\x83\xd0\xb7\xd1\x81\xd0\xba\xd0\xb8\xd1\x85 "
       "\xd0\xb1\xd1\x83\xd0\xbb\xd0\xbe\xd0\xba, \xd0\xb4\xd0\xb0 \xd0\xb2\xd1\x8b\xd0\xbf\xd0\xb5\xd0\xb9 "
       "\xd1\x87\xd0\xb0\xd1\x8e."},
      // ξεσκεπαζω την ψυχοφθορα βδελυγμιας ΩΔ: the pangram without its
      // accents, which the layout types with a dead key.
      {"Greek", "gr", 0,
       "\xce\xbe\xce\xb5\xcf\x83\xce\xba\xce\xb5\xcf\x80\xce\xb1\xce\xb6\xcf\x89 "
       "\xcf\x84\xce\xb7\xce\xbd \xcf\x88\xcf\x85\xcf\x87\xce\xbf\xcf\x86\xce\xb8\xce\xbf\xcf\x81\xce\xb1 "
       "\xce\xb2\xce\xb4\xce\xb5\xce\xbb\xcf\x85\xce\xb3\xce\xbc\xce\xb9\xce\xb1\xcf\x82 \xce\xa9\xce\x94"},
      // Größe: 5 € für Öl & Äpfel; Maß! (€ with AltGr+E)
      {"German", "de", 0, "Gr\xc3\xb6\xc3\x9f" "e: 5 \xe2\x82\xac f\xc3\xbcr \xc3\x96l & \xc3\x84pfel; Ma\xc3\x9f!"},
      // йqЙ in the first group (й through the group switch) and in the
      // second (q through it).
      {"us,ru first group", "us,ru", 0, "\xd0\xb9q\xd0\x99"},
      {"us,ru second group", "us,ru", 1, "\xd0\xb9q\xd0\x99"},
  };
  for (const auto& c : cases) {
    SetLayout(Server->Display, c.Layout);
    if (c.LockedGroup != 0) XkbLockGroup(Keeper, XkbUseCoreKbd, c.LockedGroup);
    XSync(Keeper, False);
    Before = ReadKeyboard(Server->Display).Mapping;
    {
      TWindows windows(Server->Display, std::chrono::milliseconds(0));
      ASSERT_NE(windows.D, nullptr);
      TScript script(windows.Upper);
      script.Text = c.Text;
      const TTavikRun run = Run(script);
      EXPECT_EQ(run.ExitCode, 0) << c.Name << run.Out << run.Err;
      EXPECT_TRUE(windows.WaitForUpper(CharacterCount(c.Text))) << c.Name;
      EXPECT_EQ(windows.UpperText(), c.Text) << c.Name;
      EXPECT_EQ(windows.MappingChanges(), 0) << c.Name;
      EXPECT_EQ(windows.LentPresses(), 0) << c.Name;
      EXPECT_FALSE(windows.AltOrControl()) << c.Name;
      ExpectKeyboardAsBefore(c.Name);
    }
    if (c.LockedGroup != 0) XkbLockGroup(Keeper, XkbUseCoreKbd, 0);
    XSync(Keeper, False);
  }
  SetLayout(Server->Display, "us");
  EXPECT_TRUE(ReadKeyboard(Server->Display).Mapping == original);
}

// With Caps Lock or Shift Lock on, a text arrives as written on every
// layout, its letters on the layout's keys and those on lent codes alike,
// and the lock is on again after it. The lock is set as a user sets it, by
// its key.
TEST_F(TypingEndToEnd, ATextArrivesAsWrittenWithCapsLockOrShiftLockOn) {
  const std::vector<KeySym> original = Before;
  // Hello, World! Grüße, é 1+ Йй Ññ: on some layouts a small letter and
  // its capital share a lent code, the capital typed with Shift.
  const std::string text = "Hello, World! Gr\xc3\xbc\xc3\x9f" "e, \xc3\xa9 1+ \xd0\x99\xd0\xb9 \xc3\x91\xc3\xb1";
  const struct {
    const char* Name;
    const char* Layout;
    const char* LockKey;
    unsigned Locked;
  } cases[] = {
      {"Caps Lock, US", "us", "Caps_Lock", LockMask},
      {"Caps Lock, German", "de", "Caps_Lock", LockMask},
      {"Caps Lock, Russian", "ru", "Caps_Lock", LockMask},
      {"Shift Lock, US", "us -option caps:shiftlock", "Shift_Lock", ShiftMask},
  };
  for (const auto& c : cases) {
    SetLayout(Server->Display, c.Layout);
    const std::string press = "DISPLAY=" + Server->Display + " timeout 20 xdotool key " + c.LockKey;
    ASSERT_EQ(std::system(press.c_str()), 0) << c.Name;
    ASSERT_EQ(LockedModifiers(Server->Display) & (ShiftMask | LockMask), c.Locked) << c.Name;
    Before = ReadKeyboard(Server->Display).Mapping;
    {
      TWindows windows(Server->Display, std::chrono::milliseconds(0));
      ASSERT_NE(windows.D, nullptr);
      TScript script(windows.Upper);
      script.Text = text;
      const TTavikRun run = Run(script);
      EXPECT_EQ(run.ExitCode, 0) << c.Name << run.Out << run.Err;
      EXPECT_TRUE(windows.WaitForUpper(CharacterCount(text))) << c.Name;
      EXPECT_EQ(windows.UpperText(), text) << c.Name;
      EXPECT_EQ(LockedModifiers(Server->Display) & (ShiftMask | LockMask), c.Locked) << c.Name;
      ExpectKeyboardAsBefore(c.Name);
    }
    XkbLockModifiers(Keeper, XkbUseCoreKbd, ShiftMask | LockMask, 0);
    XSync(Keeper, False);
  }
  SetLayout(Server->Display, "us -option ''");
  EXPECT_TRUE(ReadKeyboard(Server->Display).Mapping == original);
}

// The suite's server with a window manager of the test's own, as a desktop
// has one: it takes every click on a window in a grab of its own (to focus
// the window) before it lets the window have it.
class TypingUnderAWindowManager : public TypingEndToEnd {
protected:
  static void StartManager(const std::string& program) {
    TypingEndToEnd::SetUpTestSuite();
    if (Keeper) Manager = new TWindowManager(Server->Display, program);
  }
  static void SetUpTestSuite() { StartManager("openbox"); }
  static void TearDownTestSuite() {
    delete Manager;
    Manager = nullptr;
    TypingEndToEnd::TearDownTestSuite();
  }
  void SetUp() override {
    TypingEndToEnd::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    if (!Manager || !Manager->Managing) GTEST_SKIP() << "no window manager";
  }

  static unsigned long RootWindowLong(Atom property) { return TWindowManager::RootWindowLong(Keeper, property); }
  // Waits until the window manager has made Window the active one.
  static bool WaitUntilActive(Window window) {
    const Atom active = XInternAtom(Keeper, "_NET_ACTIVE_WINDOW", False);
    for (int i = 0; i < 2000; ++i) {
      if (RootWindowLong(active) == window) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
  }

  void FillTheForm();

  static inline TWindowManager* Manager = nullptr;
};

// The same with fluxbox, which answers no request of an unmanaged window.
class TypingUnderFluxbox : public TypingUnderAWindowManager {
protected:
  static void SetUpTestSuite() { StartManager("fluxbox"); }
};

// The target window minimises itself after ten keys of the text, and the
// window manager hides it and gives the focus to the window below: the
// script ends saying that the target is hidden, and not one key reaches the window
// below, with or without ForceFocus. (A window manager too slow to hide it
// before the text's end leaves the whole text in the window.)
TEST_F(TypingUnderAWindowManager, TheRestOfTheTextNeverReachesTheWindowBelowAMinimisedTarget) {
  for (bool forceFocus : {false, true}) {
    const std::string what = forceFocus ? "ForceFocus" : "no ForceFocus";
    TWindows windows(Server->Display, std::chrono::milliseconds(0), 10, EWindowLeaves::MINIMISES);
    ASSERT_NE(windows.D, nullptr);
    ASSERT_TRUE(WaitUntilActive(windows.Upper)) << what;
    TScript script(windows.Upper);
    script.ForceFocus = forceFocus;
    script.Text = LongText();
    const TTavikRun run = Run(script);
    EXPECT_EQ(windows.LowerText(), "") << what;
    if (CharacterCount(windows.UpperText()) < CharacterCount(script.Text)) {
      EXPECT_EQ(run.ExitCode, 1) << what << run.Out << run.Err;
      EXPECT_NE(run.Out.find("KeySend: the target window is hidden"), std::string::npos) << what << run.Out;
      EXPECT_EQ(run.Out.find("typed"), std::string::npos) << what << run.Out;
    } else {
      EXPECT_EQ(run.ExitCode, 0) << what << run.Out << run.Err;
    }
    ExpectKeyboardAsBefore(what);
  }
}

// A form filled as a user fills it: a click, a text with characters the
// keyboard has no key for, a pause of 0 to 2 s (in steps of 100 ms), a
// click, another such text. Every click reaches the window before the keys
// typed after it, though the manager holds each click in its grab and is
// slow to let it go while it takes in the changes of the mapping.
void TypingUnderAWindowManager::FillTheForm() {
  TWindows windows(Server->Display, std::chrono::milliseconds(0));
  ASSERT_NE(windows.D, nullptr);
  const std::string first = "x\xc3\xab\xc3\x85\xc3\xb6";                    // xëÅö
  const std::string second = "S\xc3\xa3\xe6\x9d\xb1\xe4\xba\xac";           // Sã東京
  const std::string source = "var\n  I: Int32;\nbegin\n  Target.SetWindow(" + std::to_string(windows.Upper) +
                             ");\n"
                             "  Target.Options.KeyPressMin := 5;\n  Target.Options.KeyPressMax := 6;\n"
                             "  Target.MouseTeleport(Point(50, 50));\n"
                             "  for I := 0 to 20 do\n  begin\n"
                             "    Target.MouseClick(EMouseButton.LEFT);\n    Target.KeySend('" + first + "');\n"
                             "    Sleep(I * 100);\n"
                             "    Target.MouseClick(EMouseButton.LEFT);\n    Target.KeySend('" + second + "');\n"
                             "  end;\nend.\n";
  std::string expected;
  for (int i = 0; i <= 20; ++i) expected += Click + first + Click + second;
  const TTavikRun run = RunFile(SourceFile(source));
  EXPECT_EQ(run.ExitCode, 0) << run.Out << run.Err;
  EXPECT_TRUE(windows.WaitForUpper(CharacterCount(expected)));
  EXPECT_EQ(windows.UpperText(), expected);
  EXPECT_EQ(windows.LowerText(), "");
  ExpectKeyboardAsBefore("under a window manager");
}

TEST_F(TypingUnderAWindowManager, EveryClickComesBeforeTheTextTypedAfterIt) { FillTheForm(); }
TEST_F(TypingUnderFluxbox, EveryClickComesBeforeTheTextTypedAfterIt) { FillTheForm(); }

namespace {

// Runs xdotool on the suite's display, as another program holding a key.
void Xdotool(const std::string& display, const std::string& args) {
  ASSERT_EQ(std::system(("DISPLAY=" + display + " timeout 20 xdotool " + args).c_str()), 0) << args;
}

}  // namespace

// A manager that takes each click on the window in a grab of its own and
// lets the window have it only 300 ms later, as a busy one does: the keys
// typed after a click, on lent codes or not, come after it, and the
// script's end too.
TEST_F(TypingEndToEnd, AClickAManagerHoldsComesBeforeTheKeysTypedAfterIt) {
  TWindows windows(Server->Display, std::chrono::milliseconds(0));
  ASSERT_NE(windows.D, nullptr);
  Display* manager = XOpenDisplay(Server->Display.c_str());
  ASSERT_NE(manager, nullptr);
  XGrabButton(manager, Button1, AnyModifier, windows.Upper, False, ButtonPressMask, GrabModeSync, GrabModeAsync,
              None, None);
  XSync(manager, False);
  std::atomic<bool> ending{false};
  std::thread holder([&] {
    while (!ending) {
      if (!XPending(manager)) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        continue;
      }
      XEvent e;
      XNextEvent(manager, &e);
      if (e.type != ButtonPress) continue;
      std::this_thread::sleep_for(std::chrono::milliseconds(300));
      XAllowEvents(manager, ReplayPointer, CurrentTime);
      XFlush(manager);
    }
  });
  const std::string text = "a\xc3\xa9";  // aé
  const std::string source = "var\n  I: Int32;\nbegin\n  Target.SetWindow(" + std::to_string(windows.Upper) +
                             ");\n"
                             "  Target.Options.KeyPressMin := 5;\n  Target.Options.KeyPressMax := 6;\n"
                             "  Target.MouseTeleport(Point(50, 50));\n"
                             "  for I := 0 to 2 do\n  begin\n"
                             "    Target.MouseClick(EMouseButton.LEFT);\n    Target.KeySend('" + text + "');\n"
                             "  end;\n  Target.MouseClick(EMouseButton.LEFT);\nend.\n";
  const TTavikRun run = RunFile(SourceFile(source));
  const std::string expected = Click + text + Click + text + Click + text + Click;
  EXPECT_EQ(run.ExitCode, 0) << run.Out << run.Err;
  EXPECT_TRUE(windows.WaitForUpper(CharacterCount(expected), 10000));
  EXPECT_EQ(windows.UpperText(), expected);
  ending = true;
  holder.join();
  XCloseDisplay(manager);
  ExpectKeyboardAsBefore("a manager holding the clicks");
}

// With no window manager, ForceFocus gives the target the focus itself:
// its keys reach the target, not the window under the pointer, where a bare
// server sends them. A hidden target cannot have the focus: the input is
// refused with an error that says so, and nothing reaches another window.
TEST_F(TypingEndToEnd, ForceFocusWithoutAWindowManagerFocusesTheTargetOrRefusesTheInput) {
  const struct {
    const char* Name;
    bool Withdrawn;
    const char* Input;
    const char* Arrives;  // in the target
    const char* Error;
    bool KilledManager = false;  // the root still names a manager that was killed
  } cases[] = {
      {"KeySend", false, "Target.KeySend('ab');", "ab", nullptr},
      {"KeyPress", false, "Target.KeyPress(EKeyCode.C);", "c", nullptr},
      {"KeySend, withdrawn", true, "Target.KeySend('ab');", "", "KeySend: the target window is hidden"},
      {"KeyPress, withdrawn", true, "Target.KeyPress(EKeyCode.C);", "", "KeyDown: the target window is hidden"},
      {"KeySend, after a killed manager", false, "Target.KeySend('ab');", "ab", nullptr, true},
      {"KeyPress, after a killed manager", false, "Target.KeyPress(EKeyCode.C);", "c", nullptr, true},
  };
  const Window root = DefaultRootWindow(Keeper);
  const Atom check = XInternAtom(Keeper, "_NET_SUPPORTING_WM_CHECK", False);
  const Atom supported = XInternAtom(Keeper, "_NET_SUPPORTED", False);
  for (const auto& c : cases) {
    if (c.KilledManager) {
      // What a killed manager leaves on the root: its check window, gone,
      // and the hints it supported, _NET_ACTIVE_WINDOW among them.
      const Window gone = XCreateSimpleWindow(Keeper, root, 0, 0, 1, 1, 0, 0, 0);
      XDestroyWindow(Keeper, gone);
      XChangeProperty(Keeper, root, check, XA_WINDOW, 32, PropModeReplace,
                      reinterpret_cast<const unsigned char*>(&gone), 1);
      const Atom hints[] = {XInternAtom(Keeper, "_NET_ACTIVE_WINDOW", False), check};
      XChangeProperty(Keeper, root, supported, XA_ATOM, 32, PropModeReplace,
                      reinterpret_cast<const unsigned char*>(hints), 2);
    }
    TWindows windows(Server->Display, std::chrono::milliseconds(0));
    ASSERT_NE(windows.D, nullptr);
    XWarpPointer(Keeper, 0, DefaultRootWindow(Keeper), 0, 0, 0, 0, 500, 400);  // over the lower window only
    XSetInputFocus(Keeper, PointerRoot, RevertToPointerRoot, CurrentTime);
    if (c.Withdrawn) XWithdrawWindow(Keeper, windows.Upper, DefaultScreen(Keeper));
    XSync(Keeper, False);
    const std::string source = "begin\n  Target.SetWindow(" + std::to_string(windows.Upper) +
                               ");\n  Target.Options.ForceFocus := True;\n  " + c.Input +
                               "\n  WriteLn('sent');\nend.\n";
    const TTavikRun run = RunFile(SourceFile(source));
    if (c.Error) {
      EXPECT_EQ(run.ExitCode, 1) << c.Name << run.Out << run.Err;
      EXPECT_NE(run.Out.find(c.Error), std::string::npos) << c.Name << run.Out;
    } else {
      EXPECT_EQ(run.ExitCode, 0) << c.Name << run.Out << run.Err;
      EXPECT_TRUE(windows.WaitForUpper(CharacterCount(c.Arrives), 10000)) << c.Name;
    }
    EXPECT_EQ(windows.UpperText(), c.Arrives) << c.Name;
    EXPECT_EQ(windows.LowerText(), "") << c.Name;
    ExpectKeyboardAsBefore(c.Name);
    XDeleteProperty(Keeper, root, check);
    XDeleteProperty(Keeper, root, supported);
    XSync(Keeper, False);
  }
}

// A modifier that another client holds (the user's Alt of the IDE's Alt+R;
// here xdotool's) goes into no key and no click of the script: the input
// waits until it is up, also when the script holds its own Shift. Held on
// past the wait, the input is refused with an error that names the key.
TEST_F(TypingEndToEnd, AModifierAnotherClientHoldsGoesIntoNoKeyNorClick) {
  if (std::system("command -v xdotool >/dev/null 2>&1") != 0) GTEST_SKIP() << "no xdotool";
  const struct {
    const char* Name;
    const char* Held;  // the other client's key
    unsigned HeldMask;
    const char* Before;  // the script's own keys
    const char* Input;
    bool LetGo;
    const char* Arrives;
    const char* Error;
  } cases[] = {
      {"KeySend", "alt", Mod1Mask, "", "Target.KeySend('ab');", true, "ab", nullptr},
      {"KeyPress", "alt", Mod1Mask, "", "Target.KeyPress(EKeyCode.C);", true, "c", nullptr},
      {"a click with the script's own Shift", "alt", Mod1Mask, "Target.KeyDown(EKeyCode.SHIFT);",
       "Target.MouseClick(EMouseButton.LEFT);\n  Target.KeyUp(EKeyCode.SHIFT);", true, "|", nullptr},
      {"KeySend, Alt held on", "alt", Mod1Mask, "", "Target.KeySend('ab');", false, "",
       "KeySend: \"Alt_L\" is held down, not by this script"},
      {"a click, Alt held on", "alt", Mod1Mask, "", "Target.MouseClick(EMouseButton.LEFT);", false, "",
       "MouseDown: \"Alt_L\" is held down, not by this script"},
      // Held down, Caps Lock makes capitals whatever its lock.
      {"KeySend, Caps Lock held", "Caps_Lock", LockMask, "", "Target.KeySend('ab');", true, "ab", nullptr},
  };
  const std::string go = "/tmp/tavik_typing_go_" + std::to_string(getpid());
  for (const auto& c : cases) {
    std::remove(go.c_str());
    TWindows windows(Server->Display, std::chrono::milliseconds(0));
    ASSERT_NE(windows.D, nullptr);
    const std::string source = "begin\n  Target.SetWindow(" + std::to_string(windows.Upper) + ");\n  " + c.Before +
                               "\n  WriteLn('ready');\n  while not FileExists('" + go + "') do\n    Sleep(1);\n  " +
                               c.Input + "\n  WriteLn('sent');\nend.\n";
    TTavikRunOptions options;
    options.FeedInput = [&](int, int out, std::string& soFar) {
      ASSERT_TRUE(WaitForOutput(out, soFar, "ready\n"));
      Xdotool(Server->Display, std::string("keydown ") + c.Held);
      std::ofstream(go) << "go";
      if (!c.LetGo) return;
      std::this_thread::sleep_for(std::chrono::milliseconds(300));
      Xdotool(Server->Display, std::string("keyup ") + c.Held);
    };
    const TTavikRun run = RunFile(SourceFile(source), options);
    if (!c.LetGo) Xdotool(Server->Display, std::string("keyup ") + c.Held);
    if (c.Error) {
      EXPECT_EQ(run.ExitCode, 1) << c.Name << run.Out << run.Err;
      EXPECT_NE(run.Out.find(c.Error), std::string::npos) << c.Name << run.Out;
    } else {
      EXPECT_EQ(run.ExitCode, 0) << c.Name << run.Out << run.Err;
      EXPECT_TRUE(windows.WaitForUpper(CharacterCount(c.Arrives), 10000)) << c.Name;
    }
    EXPECT_EQ(windows.UpperText(), c.Arrives) << c.Name;
    EXPECT_FALSE(windows.PressedWith(c.HeldMask)) << c.Name;
    if (*c.Before) {
      EXPECT_TRUE(windows.PressedWith(ShiftMask)) << c.Name;
    }
    ExpectKeyboardAsBefore(c.Name);
    XkbLockModifiers(Keeper, XkbUseCoreKbd, LockMask, 0);  // what the Caps Lock key locked
    XSync(Keeper, False);
  }
  std::remove(go.c_str());
}

// A window the manager will not focus (it takes no input, by its hints) is
// no target for ForceFocus input: the input is refused with an error, and
// the window that has the focus gets nothing.
TEST_F(TypingUnderAWindowManager, ForceFocusInputThatCannotBeBroughtIntoTheTargetIsRefused) {
  TWindows windows(Server->Display, std::chrono::milliseconds(0));
  ASSERT_NE(windows.D, nullptr);
  const Window refusing = XCreateSimpleWindow(Keeper, DefaultRootWindow(Keeper), 320, 0, 200, 100, 0, 0, 0xFFFFFF);
  XWMHints hints{};
  hints.flags = InputHint;
  hints.input = False;
  XSetWMHints(Keeper, refusing, &hints);
  XWindowAttributes shown{};
  for (int i = 0; i < 2000 && XGetWindowAttributes(Keeper, refusing, &shown) && shown.map_state != IsViewable; ++i) {
    if (i % 50 == 0) XMapWindow(Keeper, refusing);
    XSync(Keeper, False);
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  ASSERT_EQ(shown.map_state, IsViewable);
  XSetInputFocus(Keeper, windows.Upper, RevertToPointerRoot, CurrentTime);
  XSync(Keeper, False);
  const std::string source = "begin\n  Target.SetWindow(" + std::to_string(refusing) +
                             ");\n  Target.Options.ForceFocus := True;\n  Target.KeySend('ab');\n"
                             "  WriteLn('sent');\nend.\n";
  const TTavikRun run = RunFile(SourceFile(source));
  EXPECT_EQ(run.ExitCode, 1) << run.Out << run.Err;
  EXPECT_NE(run.Out.find("KeySend: the target window cannot be focused"), std::string::npos) << run.Out;
  EXPECT_EQ(windows.UpperText(), "");
  EXPECT_EQ(windows.LowerText(), "");
  XDestroyWindow(Keeper, refusing);
  XSync(Keeper, False);
  ExpectKeyboardAsBefore("a target that takes no focus");
}

// Every change of the mapping makes a window manager grab its keys again,
// which takes it some milliseconds: a fast text into a window that answers
// pings, 300 letters from 70 without a key (far more than the free codes),
// changes the mapping hundreds of times. A click right after it, on another
// window, is taken in while the manager is still busy with them, and the
// keys typed after the click go where the focus was. The text keeps the
// manager up with its changes: the click and its keys reach the window
// clicked.
TEST_F(TypingUnderAWindowManager, AClickRightAfterALongTextOfLentLettersReachesTheWindowClicked) {
  TWindows windows(Server->Display, std::chrono::milliseconds(0));
  ASSERT_NE(windows.D, nullptr);
  const TTestWindowProcess typedInto(Server->Display, Keeper, EPingAnswer::AS_GTK);
  ASSERT_NE(typedInto.W, 0u);
  XMoveWindow(Keeper, typedInto.W, 700, 300);
  XSync(Keeper, False);
  const std::vector<char32_t> letters = ManyKeylessLetters();
  std::string text;
  uint32_t seed = 12345;
  for (int i = 0; i < 300; ++i) {
    seed = seed * 1103515245 + 12345;
    text += Utf8(letters[(seed >> 16) % letters.size()]);
  }
  const std::string source = "begin\n  Target.SetWindow(" + std::to_string(typedInto.W) +
                             ");\n"
                             "  Target.Options.KeyPressMin := 0;\n  Target.Options.KeyPressMax := 1;\n"
                             "  Target.Options.ForceFocus := True;\n"
                             "  Target.KeySend('" + text + "');\n"
                             "  Target.SetWindow(" + std::to_string(windows.Upper) + ");\n"
                             "  Target.Options.ForceFocus := False;\n"
                             "  Target.MouseTeleport(Point(50, 50));\n"
                             "  Target.MouseClick(EMouseButton.LEFT);\n"
                             "  Target.KeySend('abc');\nend.\n";
  const TTavikRun run = RunFile(SourceFile(source));
  EXPECT_EQ(run.ExitCode, 0) << run.Out << run.Err;
  EXPECT_TRUE(windows.WaitForUpper(CharacterCount(Click + "abc"), 30000));
  EXPECT_EQ(windows.UpperText(), Click + "abc");
  EXPECT_TRUE(typedInto.WaitFor(CharacterCount(text)));
  // Not printed whole: 300 letters.
  const std::string got = typedInto.Text();
  EXPECT_TRUE(got == text) << CharacterCount(got) << " characters, the last " << got.substr(got.size() - std::min<size_t>(got.size(), 10));
  ExpectKeyboardAsBefore("a click after a long text");
}

namespace {

// Waits until the text ends with End, for up to TimeoutMs.
bool WaitForEnding(const std::function<std::string()>& text, const std::string& end, int timeoutMs = 20000) {
  for (int waited = 0; waited < timeoutMs; waited += 5) {
    const std::string now = text();
    if (now.size() >= end.size() && now.compare(now.size() - end.size(), end.size(), end) == 0) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return false;
}

// The keyboard's locked group, read on a connection of its own.
int LockedGroup(const std::string& display) {
  Display* d = XOpenDisplay(display.c_str());
  if (!d) return -1;
  XkbStateRec state{};
  XkbGetState(d, XkbUseCoreKbd, &state);
  XCloseDisplay(d);
  return state.locked_group;
}

// The process's open sockets: its display connections among them.
int Sockets(pid_t pid) {
  int count = 0;
  const std::string folder = "/proc/" + std::to_string(pid) + "/fd/";
  for (int fd = 0; fd < 1024; ++fd) {
    char target[64] = {};
    if (::readlink((folder + std::to_string(fd)).c_str(), target, sizeof target - 1) > 0 &&
        std::strncmp(target, "socket:", 7) == 0)
      ++count;
  }
  return count;
}

}  // namespace

// A typist killed in the middle of a text of capitals with Caps Lock on (the
// IDE's second Stop) leaves its Shift down, perhaps a letter too, and Caps
// Lock released. The next text, of another process, lets go of them and
// locks Caps Lock again before it types: it arrives as written, and after it
// no key is down and Caps Lock is on.
TEST_F(TypingEndToEnd, TheNextTextPutsRightWhatAKilledTypistHeld) {
  if (std::system("command -v xdotool >/dev/null 2>&1") != 0) GTEST_SKIP() << "no xdotool";
  Xdotool(Server->Display, "key Caps_Lock");
  ASSERT_EQ(LockedModifiers(Server->Display) & LockMask, static_cast<unsigned>(LockMask));
  for (const size_t killedAfter : {5, 12}) {
    const std::string what = "killed after " + std::to_string(killedAfter);
    TWindows windows(Server->Display, std::chrono::milliseconds(0));
    ASSERT_NE(windows.D, nullptr);
    TScript killed(windows.Upper, 1, 2);
    for (int i = 0; i < 30; ++i) killed.Text += "ABCDEFGHIJ";
    pid_t child = 0;
    TTavikRunOptions options;
    options.Started = [&](pid_t pid) { child = pid; };
    options.FeedInput = [&](int, int, std::string&) {
      ASSERT_TRUE(windows.WaitForUpper(killedAfter));
      ::kill(child, SIGKILL);
    };
    Run(killed, options);
    EXPECT_TRUE(ReadKeyboard(Server->Display).KeyDown) << what;  // its Shift
    EXPECT_EQ(LockedModifiers(Server->Display) & LockMask, 0u) << what;

    TScript next(windows.Upper);
    next.Text = "abc";
    const TTavikRun run = Run(next);
    EXPECT_EQ(run.ExitCode, 0) << what << run.Out << run.Err;
    EXPECT_TRUE(WaitForEnding([&] { return windows.UpperText(); }, "abc")) << what << windows.UpperText();
    EXPECT_EQ(LockedModifiers(Server->Display) & LockMask, static_cast<unsigned>(LockMask)) << what;
    ExpectKeyboardAsBefore(what);
  }
  XkbLockModifiers(Keeper, XkbUseCoreKbd, LockMask, 0);
  XSync(Keeper, False);
}

// A layout switcher that locks the other group again and again while a text
// types (XkbLockGroup, as switchers do) changes no letter of it: each key
// goes down in the group the text was chosen for, Cyrillic letters through
// the group switch included, and the group is the switcher's again at once
// after each press.
TEST_F(TypingEndToEnd, ALayoutSwitchedDuringATextChangesNoLetterOfIt) {
  const std::vector<KeySym> original = Before;
  SetLayout(Server->Display, "us,ru");
  Before = ReadKeyboard(Server->Display).Mapping;
  {
    TWindows windows(Server->Display, std::chrono::milliseconds(0));
    ASSERT_NE(windows.D, nullptr);
    TScript script(windows.Upper, 1, 2);
    // Hello, world! Привет, мир!
    for (int i = 0; i < 8; ++i)
      script.Text += "Hello, world! \xd0\x9f\xd1\x80\xd0\xb8\xd0\xb2\xd0\xb5\xd1\x82, \xd0\xbc\xd0\xb8\xd1\x80! ";
    std::atomic<bool> typing{false}, ended{false};
    int lastGroup = 0;
    std::thread switcher([&] {
      Display* d = XOpenDisplay(Server->Display.c_str());
      if (!d) return;
      while (!typing && !ended) std::this_thread::sleep_for(std::chrono::milliseconds(1));
      while (!ended) {
        lastGroup ^= 1;
        XkbLockGroup(d, XkbUseCoreKbd, static_cast<unsigned>(lastGroup));
        XSync(d, False);
        std::this_thread::sleep_for(std::chrono::milliseconds(7));
      }
      XCloseDisplay(d);
    });
    TTavikRunOptions options;
    options.FeedInput = [&](int, int out, std::string& soFar) {
      EXPECT_TRUE(WaitForOutput(out, soFar, "typing\n"));
      typing = true;
    };
    const TTavikRun run = Run(script, options);
    ended = true;
    switcher.join();
    EXPECT_EQ(run.ExitCode, 0) << run.Out << run.Err;
    EXPECT_TRUE(windows.WaitForUpper(CharacterCount(script.Text)));
    EXPECT_EQ(windows.UpperText(), script.Text);
    EXPECT_EQ(LockedGroup(Server->Display), lastGroup);
    ExpectKeyboardAsBefore("a layout switched during a text");
  }
  XkbLockGroup(Keeper, XkbUseCoreKbd, 0);
  XSync(Keeper, False);
  SetLayout(Server->Display, "us");
  EXPECT_TRUE(ReadKeyboard(Server->Display).Mapping == original);
}

// A script that has typed a lent character into a window that answers pings
// and then sleeps holds one display connection, as before it typed: the one
// that heard the answer is closed once the answer is in.
TEST_F(TypingEndToEnd, AnIdleScriptHoldsNoConnectionForPingAnswers) {
  TTestWindowProcess window(Server->Display, Keeper, EPingAnswer::AS_GTK);
  ASSERT_NE(window.W, 0u);
  const std::string go = "/tmp/tavik_typing_go_" + std::to_string(getpid());
  std::remove(go.c_str());
  const std::string source = "begin\n  Target.SetWindow(" + std::to_string(window.W) +
                             ");\n"
                             "  Target.KeySend('a');\n  WriteLn('plain');\n"
                             "  while not FileExists('" + go + "') do\n    Sleep(1);\n"
                             "  Target.KeySend('\xc3\xa9');\n  WriteLn('lent');\n"
                             "  while FileExists('" + go + "') do\n    Sleep(1);\nend.\n";
  pid_t child = 0;
  int plain = -1, afterLent = -1;
  TTavikRunOptions options;
  options.Started = [&](pid_t pid) { child = pid; };
  options.FeedInput = [&](int, int out, std::string& soFar) {
    ASSERT_TRUE(WaitForOutput(out, soFar, "plain\n"));
    plain = Sockets(child);
    std::ofstream(go) << "go";
    ASSERT_TRUE(WaitForOutput(out, soFar, "lent\n"));
    ASSERT_TRUE(window.WaitFor(2));
    for (int waited = 0; waited < 5000 && (afterLent = Sockets(child)) != plain; waited += 5)
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    std::remove(go.c_str());
  };
  const TTavikRun run = RunFile(SourceFile(source), options);
  EXPECT_EQ(run.ExitCode, 0) << run.Out << run.Err;
  EXPECT_GT(plain, 0);
  EXPECT_EQ(afterLent, plain);
  EXPECT_EQ(window.Text(), "a\xc3\xa9");
  ExpectKeyboardAsBefore("an idle script");
}

// Two scripts that typed characters without a key and then sleep leave
// their codes to the others once their keys are read: a third script types
// one more such character, though the first two had bound every free code.
TEST_F(TypingEndToEnd, IdleScriptsLeaveTheirCodesToAThird) {
  TWindows windows(Server->Display, std::chrono::milliseconds(0));
  ASSERT_NE(windows.D, nullptr);
  const std::string go = "/tmp/tavik_typing_go_" + std::to_string(getpid());
  std::remove(go.c_str());
  // More letters than there are codes for the first, more than its
  // reserve leaves the others for the second.
  const std::string greek = ManyGreek();
  std::string cyrillic;
  for (char32_t c = 0x430; c <= 0x44F; ++c) cyrillic += Utf8(c);
  auto sleeper = [&](const std::string& text) {
    return "begin\n  Target.SetWindow(" + std::to_string(windows.Upper) +
           ");\n"
           "  Target.Options.KeyPressMin := 0;\n  Target.Options.KeyPressMax := 1;\n"
           "  Target.KeySend('" + text + "');\n  WriteLn('typed');\n"
           "  while not FileExists('" + go + "') do\n    Sleep(1);\nend.\n";
  };
  ASSERT_LE(windows.FreeCodeCount(), CharacterCount(greek)) << "the first would leave codes unbound";
  std::array<TTavikRun, 2> sleepers;
  std::latch firstTyped(1), secondTyped(1);
  std::latch* const typed[2] = {&firstTyped, &secondTyped};
  std::atomic<bool> told[2] = {false, false};
  auto tell = [&](size_t i) {
    if (!told[i].exchange(true)) typed[i]->count_down();
  };
  std::vector<std::thread> threads;
  for (size_t i = 0; i < 2; ++i) {
    threads.emplace_back([&, i, file = SourceFile(sleeper(i == 0 ? greek : cyrillic))] {
      TTavikRunOptions options;
      options.FeedInput = [&](int, int out, std::string& soFar) {
        EXPECT_TRUE(WaitForOutput(out, soFar, "typed\n"));
        tell(i);
        for (int waited = 0; waited < 60000 && !std::ifstream(go); waited += 5)
          std::this_thread::sleep_for(std::chrono::milliseconds(5));
      };
      sleepers[i] = RunFile(file, options);
      tell(i);  // also when it never typed
    });
    typed[i]->wait();
  }
  TScript third(windows.Upper);
  third.Text = "\xd0\xb6";  // ж
  const TTavikRun run = Run(third);
  std::ofstream(go) << "go";
  for (std::thread& t : threads) t.join();
  std::remove(go.c_str());
  EXPECT_EQ(run.ExitCode, 0) << run.Out << run.Err;
  for (const TTavikRun& s : sleepers) EXPECT_EQ(s.ExitCode, 0) << s.Out << s.Err;
  EXPECT_TRUE(windows.WaitForUpper(CharacterCount(greek + cyrillic + third.Text)));
  EXPECT_EQ(windows.UpperText(), greek + cyrillic + third.Text);
  ExpectKeyboardAsBefore("three scripts with codes");
}

// A text refused for a hidden target lends no code first: the mapping does
// not change.
TEST_F(TypingEndToEnd, ATextForAHiddenTargetChangesNoMapping) {
  TWindows windows(Server->Display, std::chrono::milliseconds(0));
  ASSERT_NE(windows.D, nullptr);
  XWithdrawWindow(Keeper, windows.Upper, DefaultScreen(Keeper));
  XSync(Keeper, False);
  TScript script(windows.Upper);
  script.Text = Accented + Greek;
  const TTavikRun run = Run(script);
  EXPECT_EQ(run.ExitCode, 1) << run.Out << run.Err;
  EXPECT_NE(run.Out.find("KeySend: the target window is hidden"), std::string::npos) << run.Out;
  // The notice of a change, had there been one, is on its way.
  for (int waited = 0; waited < 500 && windows.MappingChanges() == 0; waited += 5)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  EXPECT_EQ(windows.MappingChanges(), 0);
  ExpectKeyboardAsBefore("a hidden target");
}

// A window that answers no ping and reads nothing for a while mid-text,
// its client stopped (SIGSTOP) or busy (an event handler that takes long:
// the keys wait in its connection), reads no keys: its codes are bound to
// nothing else meanwhile. For a few seconds it gets the whole text as
// typed; for longer than the bound (10 s) the text ends with an error,
// never with another letter.
TEST_F(TypingEndToEnd, AWindowThatAnswersNoPingAndReadsNothingForAWhileGetsEveryLetterOrTheTextEndsWithAnError) {
  const struct {
    bool Stopped;
    int Ms;
  } cases[] = {{true, 2500}, {true, 12000}, {false, 3000}, {false, 12000}};
  for (const auto& c : cases) {
    const std::string name = (c.Stopped ? "stopped " : "busy ") + std::to_string(c.Ms) + " ms";
    std::vector<std::string> busy;
    if (!c.Stopped) busy = {"--busy-after", "3", "--busy-ms", std::to_string(c.Ms)};
    TTestWindowProcess window(Server->Display, Keeper, EPingAnswer::NONE, busy);
    ASSERT_NE(window.W, 0u) << name;
    TScript greek(window.W);
    greek.Text = ManyGreek() + ManyGreek();
    TTavikRunOptions options;
    if (c.Stopped) options.FeedInput = StopTheWindowMidText(window, c.Ms);
    const TTavikRun run = Run(greek, options);
    ::kill(window.Pid, SIGCONT);
    const bool tooLong = c.Ms > 10000;
    EXPECT_EQ(run.ExitCode, tooLong ? 1 : 0) << name << run.Out << run.Err;
    if (tooLong) {
      EXPECT_NE(run.Out.find("KeySend: the window \"Unpinged\" read no keys for 10 s"), std::string::npos)
          << name << run.Out;
      // What it read once it went on is the text's beginning as typed.
      TScript next(window.W);
      next.Text = "a";
      EXPECT_EQ(Run(next).ExitCode, 0) << name;
      ASSERT_TRUE(WaitForEnding([&] { return window.Text(); }, "a")) << name;
      const std::string text = window.Text();
      const std::string typed = text.substr(0, text.size() - 1);
      EXPECT_EQ(typed, greek.Text.substr(0, typed.size())) << name;
    } else {
      EXPECT_TRUE(window.WaitFor(CharacterCount(greek.Text))) << name;
      EXPECT_EQ(window.Text(), greek.Text) << name;
    }
    ExpectKeyboardAsBefore(name);
  }
}
