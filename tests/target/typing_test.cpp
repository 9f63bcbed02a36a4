// Typing and key presses read back from a real window: what arrives is what
// the keyboard mapping made of each key event at the moment it arrived. On
// an X server of the test's own, so that no other test's window takes the
// keys and no other client changes the mapping meanwhile.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "core/base.h"
#include "core/threading.h"
#include "target/platform/lentkeys.h"
#include "target/platform/nativeinterface.h"
#include "target/platform/nativeinterface_linux.h"
#include "tests/target/bare_xserver.h"
#include "x11_fixture.h"

// After the test headers: Xlib's macros (None, Bool) would break them.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include "tests/target/typed_text.h"

namespace {

// A window with the keyboard focus on a connection of its own, which turns
// each key press into text (XLookupString, with the press's modifiers)
// when it reads it.
class TKeyWindow {
public:
  // On the named display only: never on the shared one of the other tests.
  explicit TKeyWindow(const std::string& display) {
    if (display.empty()) return;
    D = XOpenDisplay(display.c_str());
    if (!D) return;
    // Keyboard handling loaded at start, as toolkits do: loaded at the first
    // key read, Xlib may miss a change of the mapping made meanwhile.
    XKeysymToKeycode(D, XK_a);
    XSetWindowAttributes attr{};
    attr.event_mask = KeyPressMask | StructureNotifyMask;
    W = XCreateWindow(D, DefaultRootWindow(D), 0, 0, 200, 100, 0, CopyFromParent, InputOutput, CopyFromParent,
                      CWEventMask, &attr);
    XMapWindow(D, W);
    XEvent e;
    do XNextEvent(D, &e);
    while (e.type != MapNotify);
    XSetInputFocus(D, W, RevertToParent, CurrentTime);
    XSync(D, False);
  }
  ~TKeyWindow() {
    if (D) XCloseDisplay(D);
  }

  // Reads every event the server sent so far: after a key event was sent
  // and synced by the sender, its press is here.
  void Drain() {
    XSync(D, False);
    while (XPending(D)) Take();
  }

  // Reads the next event as a slow client does: each key press Late after
  // it could have been read, by the mapping of that moment. False when no
  // event came for a second.
  bool ReadLate(std::chrono::milliseconds late) {
    for (int waited = 0; !XPending(D); ++waited) {
      if (waited == 1000) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    XEvent e;
    XPeekEvent(D, &e);
    if (e.type == KeyPress) std::this_thread::sleep_for(late);
    Take();
    return true;
  }

  void Take() {
    XEvent e;
    XNextEvent(D, &e);
    if (e.type == MappingNotify) XRefreshKeyboardMapping(&e.xmapping);
    if (e.type != KeyPress) return;
    char buf[16];
    KeySym sym = NoSymbol;
    XLookupString(&e.xkey, buf, sizeof buf, &sym, nullptr);
    const std::string text = KeysymText(sym);
    Text += text;
    if (!text.empty()) {
      Keys += text;
      return;
    }
    // Named only when it types nothing: for a Unicode keysym the name is
    // made on the heap and never freed.
    const char* name = XKeysymToString(sym);
    Keys += "<" + std::string(name ? name : "?") + ">";
  }

  std::vector<KeySym> Mapping() const { return KeyboardMapping(D); }

  // No key of the keyboard is down.
  bool NoKeyDown() const {
    char keys[32];
    XQueryKeymap(D, keys);
    for (char k : keys)
      if (k != 0) return false;
    return true;
  }

  Display* D = nullptr;
  Window W = 0;
  std::string Text;  // the characters typed
  std::string Keys;  // the same with the other keys by name ("<Shift_L>")
};

// Typing that reads the window after every duration, while a lent key
// still carries its keysym, and that can fail at the Nth duration.
class TTypingInterface : public TTavikNativeInterface_Linux {
public:
  explicit TTypingInterface(TKeyWindow& window) : Window(window) {}
  void Sleep(uint32_t) override {
    Window.Drain();
    if (++Sleeps == FailAt) throw std::runtime_error("stopped");
    if (Sleeps == ActAt) Act();
  }
  TKeyWindow& Window;
  int Sleeps = 0;
  int FailAt = 0;
  int ActAt = 0;
  std::function<void()> Act;
};

// The script's stop as the typing asks for it.
std::atomic<bool> StopAsked{false};
bool StopQuery() { return StopAsked.load(); }

class Typing : public ::testing::Test {
protected:
  static void SetUpTestSuite() {
    if (!HaveXvfb()) return;
    Server = new TBareXServer;
    if (!Server->Display.empty()) setenv("DISPLAY", Server->Display.c_str(), 1);
  }
  static void TearDownTestSuite() {
    delete Server;
    Server = nullptr;
  }
  void SetUp() override {
    if (!Server || Server->Display.empty()) GTEST_SKIP() << "no Xvfb";
    ASSERT_NE(Window.D, nullptr);
    // Each test starts from the mapping as it is without lent codes.
    ReturnLentKeys();
  }
  void Type(TTypingInterface& ni, const std::string& text) {
    const std::vector<int32_t> sleeps(4 * text.size(), 0);
    ni.KeySend(text.data(), static_cast<int32_t>(text.size()), sleeps.data());
  }
  // Binds every key code without a keysym to F35, as a keyboard with
  // every code taken has it; the codes it bound.
  std::vector<int> FillFreeCodes() {
    const std::vector<KeySym> mapping = Window.Mapping();
    int lo = 0, hi = 0;
    XDisplayKeycodes(Window.D, &lo, &hi);
    const int per = static_cast<int>(mapping.size()) / (hi - lo + 1);
    std::vector<int> filled;
    for (int code = lo; code <= hi; ++code) {
      bool empty = true;
      for (int i = 0; i < per; ++i) empty = empty && mapping[(code - lo) * per + i] == NoSymbol;
      if (!empty) continue;
      std::vector<KeySym> syms(per, XK_F35);
      XChangeKeyboardMapping(Window.D, code, per, syms.data(), 1);
      filled.push_back(code);
    }
    XSync(Window.D, False);
    return filled;
  }
  void EmptyCodes(const std::vector<int>& codes) {
    int lo = 0, hi = 0, per = 0;
    XDisplayKeycodes(Window.D, &lo, &hi);
    XFree(XGetKeyboardMapping(Window.D, static_cast<KeyCode>(lo), 1, &per));
    for (int code : codes) {
      std::vector<KeySym> none(per, NoSymbol);
      XChangeKeyboardMapping(Window.D, code, per, none.data(), 1);
    }
    XSync(Window.D, False);
  }
  static inline TBareXServer* Server = nullptr;
  TKeyWindow Window{Server ? Server->Display : ""};
};

}  // namespace

// Every character arrives as itself, whether the mapping has its key (with
// shift where it sits on the second level) or it goes on a lent key; no key
// is left down, and once the lent keys' second is over the mapping is as
// before.
TEST_F(Typing, TypesEveryCharacterAndLeavesTheMappingAsItWas) {
  const std::vector<KeySym> before = Window.Mapping();
  const char* texts[] = {
      "Hello, World! ~_+{}|:\"<>? aZ09\t\n",  // ASCII, shifted characters among them
      "caf\xc3\xa9 \xc3\xbc \xc3\xbf \xc3\x9f \xc2\xa0!",  // Latin-1
      "\xe2\x82\xac \xce\xa9 \xe6\x97\xa5\xe6\x9c\xac \xf0\x9f\x98\x80",  // euro, omega, CJK, beyond 16 bits
      "A\xe2\x82\xac\xe2\x82\xac" "b\xc3\x89Z",  // shift released before a lent key, one key lent twice
      // More distinct characters to lend than free key codes (19): the code
      // pressed longest ago is lent again.
      "\xce\xb1\xce\xb2\xce\xb3\xce\xb4\xce\xb5\xce\xb6\xce\xb7\xce\xb8\xce\xb9\xce\xba\xce\xbb\xce\xbc"
      "\xce\xbd\xce\xbe\xce\xbf\xcf\x80\xcf\x81\xcf\x82\xcf\x83\xcf\x84\xcf\x85\xcf\x86\xcf\x87\xcf\x88"
      "\xcf\x89\xce\xb1",  // α to ω, then α again
  };
  for (const char* text : texts) {
    TTypingInterface ni(Window);
    Window.Text.clear();
    Type(ni, text);
    Window.Drain();
    EXPECT_EQ(Window.Text, text);
    EXPECT_TRUE(Window.NoKeyDown()) << text;
  }
  ReturnLentKeys();
  EXPECT_EQ(Window.Mapping(), before);
}

// An error at any duration releases the key and the shift held, and the
// lent key goes back.
TEST_F(Typing, AnErrorAnywhereLeavesNoKeyDownAndTheMappingAsItWas) {
  const std::vector<KeySym> before = Window.Mapping();
  // a: 2 durations; B: shift, 2; euro: shift released, 2; c: 2.
  const std::string text = "aB\xe2\x82\xac" "c";
  for (int failAt = 1; failAt <= 10; ++failAt) {
    TTypingInterface ni(Window);
    ni.FailAt = failAt;
    EXPECT_THROW(Type(ni, text), std::runtime_error) << failAt;
    Window.Drain();
    EXPECT_TRUE(Window.NoKeyDown()) << failAt;
  }
  ReturnLentKeys();
  EXPECT_EQ(Window.Mapping(), before);
}

// Without a key code to lend, the text waits a few seconds for one and is
// then refused before any of it is typed; the error names the character:
// one without a key, and one whose key types it only with a level three
// shift the mapping has no key for (never with Alt instead).
TEST_F(Typing, WithoutAFreeKeyCodeTheTextIsRefusedWhole) {
  const std::vector<KeySym> before = Window.Mapping();
  const std::vector<int> filled = FillFreeCodes();
  int lo = 0, hi = 0;
  XDisplayKeycodes(Window.D, &lo, &hi);
  const int per = static_cast<int>(before.size()) / (hi - lo + 1);
  auto set = [&](int code, KeySym sym) {
    std::vector<KeySym> syms(per, sym);
    XChangeKeyboardMapping(Window.D, code, per, syms.data(), 1);
  };
  std::vector<int> level3;
  for (int code = lo; code <= hi; ++code) {
    const auto first = before.begin() + (code - lo) * per;
    if (std::find(first, first + per, XK_ISO_Level3_Shift) != first + per) level3.push_back(code);
  }
  ASSERT_FALSE(filled.empty());
  ASSERT_FALSE(level3.empty());

  const struct {
    const char* Text;
    const char* Refused;
    bool WithoutLevel3;
  } cases[] = {
      {"ab\xe2\x82\xac", "\xe2\x82\xac", false},  // ab€
      {"a\xc2\xa6" "b", "\xc2\xa6", true},      // a¦b: ¦ is on the fourth level of the key of <
  };
  for (const auto& c : cases) {
    if (c.WithoutLevel3) {
      // Bound to another keysym, not emptied: an empty code could be lent.
      for (int code : level3) set(code, XK_F35);
      XSync(Window.D, False);
    }
    TTypingInterface ni(Window);
    Window.Text.clear();
    Window.Keys.clear();
    try {
      Type(ni, c.Text);
      ADD_FAILURE() << "typed without a key: " << c.Text;
    } catch (const ETavikException& e) {
      EXPECT_EQ(e.what(), "KeySend: no key can type \"" + std::string(c.Refused) + "\"");
    }
    Window.Drain();
    EXPECT_EQ(Window.Keys, "") << c.Text;
    EXPECT_EQ(ni.Sleeps, 0) << c.Text;
  }

  EmptyCodes(filled);
  for (int code : level3) {
    const auto first = before.begin() + (code - lo) * per;
    std::vector<KeySym> syms(first, first + per);
    XChangeKeyboardMapping(Window.D, code, per, syms.data(), 1);
  }
  XSync(Window.D, False);
  EXPECT_EQ(Window.Mapping(), before);
}

// A text that finds no free key code waits for one: a code emptied while
// it waits (here at its first question whether to stop) types its
// character; a stop while it waits ends the text with nothing typed.
TEST_F(Typing, WithoutAFreeKeyCodeTheTextWaitsForOne) {
  const std::vector<KeySym> before = Window.Mapping();
  const struct {
    const char* Name;
    bool Stop;
    const char* Typed;
    ETypingEnd End;
  } cases[] = {
      {"a code emptied", false, "a\xc3\xa9", ETypingEnd::TYPED},
      {"a stop", true, "", ETypingEnd::STOPPED},
  };
  for (const auto& c : cases) {
    std::vector<int> filled = FillFreeCodes();
    ASSERT_FALSE(filled.empty());
    static std::function<bool()> ask;
    int asked = 0;
    ask = [&] {
      if (++asked == 1 && !c.Stop) {
        EmptyCodes({filled.back()});
        filled.pop_back();
      }
      return c.Stop;
    };
    SetScriptStopQuery([] { return ask(); });
    TTypingInterface ni(Window);
    Window.Text.clear();
    const std::string text = "a\xc3\xa9";
    const std::vector<int32_t> sleeps(4 * text.size(), 0);
    try {
      EXPECT_EQ(ni.KeySend(text.data(), static_cast<int32_t>(text.size()), sleeps.data()), c.End) << c.Name;
    } catch (const ETavikException& e) {
      ADD_FAILURE() << c.Name << ": " << e.what();
    }
    SetScriptStopQuery(nullptr);
    Window.Drain();
    EXPECT_EQ(Window.Text, c.Typed) << c.Name;
    EXPECT_TRUE(Window.NoKeyDown()) << c.Name;
    ReturnLentKeys();
    EmptyCodes(filled);
    EXPECT_EQ(Window.Mapping(), before) << c.Name;
  }
}

// The OEM keys press the characters KeyCodeFromChar puts on them, the left
// and right modifier codes their own keys; a code without a keysym raises,
// naming it, and sends nothing.
TEST_F(Typing, OemAndSideModifierKeysPressTheirKeys) {
  const struct {
    EKeyCode Key;
    const char* Arrives;
  } cases[] = {
      {EKeyCode::OEM_1, ";"},          {EKeyCode::OEM_PLUS, "="},        {EKeyCode::OEM_COMMA, ","},
      {EKeyCode::OEM_MINUS, "-"},      {EKeyCode::OEM_PERIOD, "."},      {EKeyCode::OEM_2, "/"},
      {EKeyCode::OEM_3, "`"},          {EKeyCode::OEM_4, "["},           {EKeyCode::OEM_5, "\\"},
      {EKeyCode::OEM_6, "]"},          {EKeyCode::OEM_7, "'"},           {EKeyCode::OEM_102, "<"},
      {EKeyCode::LSHIFT, "<Shift_L>"}, {EKeyCode::RSHIFT, "<Shift_R>"},  {EKeyCode::LCONTROL, "<Control_L>"},
      {EKeyCode::RCONTROL, "<Control_R>"}, {EKeyCode::LMENU, "<Alt_L>"}, {EKeyCode::RMENU, "<Alt_R>"},
  };
  TTypingInterface ni(Window);
  for (const auto& c : cases) {
    Window.Keys.clear();
    ni.KeyDown(c.Key);
    EXPECT_TRUE(ni.KeyPressed(c.Key)) << KeyCodeName(c.Key);
    ni.KeyUp(c.Key);
    Window.Drain();
    EXPECT_EQ(Window.Keys, c.Arrives) << KeyCodeName(c.Key);
  }
  // Held with the shift key of its side, the slash key types its question mark.
  Window.Keys.clear();
  ni.KeyDown(EKeyCode::RSHIFT);
  ni.KeyDown(EKeyCode::OEM_2);
  ni.KeyUp(EKeyCode::OEM_2);
  ni.KeyUp(EKeyCode::RSHIFT);
  Window.Drain();
  EXPECT_EQ(Window.Keys, "<Shift_R>?");

  Window.Keys.clear();
  for (auto press : {&TTavikNativeInterface::KeyDown, &TTavikNativeInterface::KeyUp}) {
    try {
      (ni.*press)(EKeyCode::OEM_8);
      ADD_FAILURE() << "OEM_8 pressed";
    } catch (const ETavikException& e) {
      EXPECT_STREQ(e.what(), "EKeyCode.OEM_8 has no X keysym");
    }
  }
  Window.Drain();
  EXPECT_EQ(Window.Keys, "");
  EXPECT_TRUE(Window.NoKeyDown());
}

// A stop, or the text's window going or hiding, ends the text before its
// next key, also when it comes after the look before a character and
// before that character's press: what was held goes up, the rest is not
// typed, not one key reaches the window below (which has the focus then),
// and the caller learns why.
TEST_F(Typing, AStopOrTheWindowGoingOrHidingEndsTheTextBetweenKeys) {
  SetScriptStopQuery(&StopQuery);
  auto destroy = [](TKeyWindow& w) {
    XDestroyWindow(w.D, w.W);
    XSync(w.D, False);
  };
  auto hide = [](TKeyWindow& w) {
    XUnmapWindow(w.D, w.W);
    XSync(w.D, False);
  };
  // a: down, up; B: shift, down, up; then nothing more. At the third
  // duration the shift is down and B's press comes next; at the fourth B is
  // down.
  const struct {
    const char* Name;
    std::function<void(TKeyWindow&)> Act;
    int ActAt;
    ETypingEnd End;
    const char* Typed;
    int Sleeps;  // the last releases the shift
  } cases[] = {
      {"stop", [](TKeyWindow&) { StopAsked = true; }, 4, ETypingEnd::STOPPED, "aB", 6},
      {"window gone", destroy, 4, ETypingEnd::WINDOW_GONE, "aB", 6},
      {"window hidden", hide, 4, ETypingEnd::WINDOW_GONE, "aB", 6},
      {"window gone before a press", destroy, 3, ETypingEnd::WINDOW_GONE, "a", 4},
      {"window hidden before a press", hide, 3, ETypingEnd::WINDOW_GONE, "a", 4},
  };
  for (const auto& c : cases) {
    TKeyWindow below(Server->Display);
    TKeyWindow window(Server->Display);
    ASSERT_NE(below.D, nullptr);
    ASSERT_NE(window.D, nullptr);
    // Under the pointer, the window below gets the keys once the focus
    // falls back from the window above.
    XWarpPointer(window.D, 0, DefaultRootWindow(window.D), 0, 0, 0, 0, 50, 50);
    XSync(window.D, False);
    StopAsked = false;
    TTypingInterface ni(window);
    ni.ActAt = c.ActAt;
    ni.Act = [&] { c.Act(window); };
    const std::string text = "aB\xe2\x82\xac" "cd";
    const std::vector<int32_t> sleeps(4 * text.size(), 0);
    EXPECT_EQ(ni.KeySend(text.data(), static_cast<int32_t>(text.size()), sleeps.data(), window.W), c.End) << c.Name;
    window.Drain();
    below.Drain();
    EXPECT_EQ(window.Text, c.Typed) << c.Name;
    EXPECT_EQ(below.Keys, "") << c.Name;
    EXPECT_EQ(ni.Sleeps, c.Sleeps) << c.Name;
    EXPECT_TRUE(window.NoKeyDown()) << c.Name;
  }
  StopAsked = false;
  SetScriptStopQuery(nullptr);
}

// A window that reads each key press 30 ms late, long after a text typed
// without pauses has ended, still reads every character as typed: each
// lent character keeps a key code of its own until the window has read it.
// A text with more distinct characters than free key codes (19) binds a
// code again only once its second is over: it slows and stays exact.
TEST_F(Typing, AWindowThatReadsLateReadsEveryCharacter) {
  const std::vector<KeySym> before = Window.Mapping();
  std::string greek;  // α to ω twice
  for (int round = 0; round < 2; ++round)
    for (char32_t c = 0x3B1; c <= 0x3C9; ++c) greek += Utf8(c);
  const std::string texts[] = {
      "a\xc3\xa9\xe2\x82\xac" "b\xc3\xbc\xce\xa9\xe6\x97\xa5\xe6\x9c\xac\xc3\x9f",  // aé€büΩ日本ß
      greek,
  };
  for (const std::string& text : texts) {
    Window.Text.clear();
    std::thread reader([&] {
      while (Window.Text.size() < text.size() && Window.ReadLate(std::chrono::milliseconds(30))) {
      }
    });
    TTavikNativeInterface_Linux ni;
    const std::vector<int32_t> sleeps(4 * text.size(), 0);
    ni.KeySend(text.data(), static_cast<int32_t>(text.size()), sleeps.data());
    reader.join();
    EXPECT_EQ(Window.Text, text);
    ReturnLentKeys();
    EXPECT_EQ(Window.Mapping(), before);
    EXPECT_TRUE(Window.NoKeyDown());
  }
}

// Two typists at once never share a lent key code: the window reads every
// character of both texts, in whatever order they mixed.
TEST_F(Typing, TwoTypistsAtOnceEachTypeTheirOwnCharacters) {
  const std::vector<KeySym> before = Window.Mapping();
  const std::string texts[2] = {
      "\xc3\xa9\xc3\xa8\xc3\xaa\xc3\xab\xc3\xa0\xc3\xa2\xc3\xa4\xc3\xae",  // éèêëàâäî
      "\xce\xa9\xce\xa8\xce\xa6\xce\xa3\xce\xa0\xce\x9b\xce\x9e\xce\x94",  // ΩΨΦΣΠΛΞΔ
  };
  std::string all;
  for (const std::string& t : texts) all += t + t + t;
  Window.Text.clear();
  std::thread reader([&] {
    while (Window.Text.size() < all.size() && Window.ReadLate(std::chrono::milliseconds(0))) {
    }
  });
  std::vector<std::thread> typists;
  for (const std::string& t : texts)
    typists.emplace_back([text = t + t + t] {
      TTavikNativeInterface_Linux ni;
      const std::vector<int32_t> sleeps(4 * text.size(), 1);
      ni.KeySend(text.data(), static_cast<int32_t>(text.size()), sleeps.data());
    });
  for (std::thread& t : typists) t.join();
  reader.join();
  EXPECT_EQ(SortedCharacters(Window.Text), SortedCharacters(all));
  // No key that types nothing (no Alt) but those that pick a lent code's
  // level.
  std::string keys = Window.Keys;
  for (const std::string level : {"<Shift_L>", "<ISO_Level3_Shift>"})
    for (size_t at; (at = keys.find(level)) != std::string::npos;) keys.erase(at, level.size());
  EXPECT_EQ(keys, Window.Text);
  ReturnLentKeys();
  EXPECT_EQ(Window.Mapping(), before);
}

// A text that has begun never fails for want of a code. With one free code,
// another text of the process typing its character on it for seconds, a
// text that needs it for a character of its own too waits until the code's
// keys were read and binds it again: both texts arrive whole.
TEST_F(Typing, ATextThatHasBegunWaitsForACodeAsLongAsItTakes) {
  const std::vector<KeySym> before = Window.Mapping();
  std::vector<int> filled = FillFreeCodes();
  ASSERT_FALSE(filled.empty());
  EmptyCodes({filled.back()});
  filled.pop_back();
  std::string first;  // seconds of é
  for (int i = 0; i < 2500; ++i) first += "\xc3\xa9";
  const std::string second = "\xc3\xa9\xc3\xa8";  // éè
  std::atomic<size_t> read{0};
  Window.Text.clear();
  std::thread reader([&] {
    // The second text's last key may come a second or more after the first's.
    for (int quiet = 0; Window.Text.size() < first.size() + second.size() && quiet < 10;) {
      quiet = Window.ReadLate(std::chrono::milliseconds(0)) ? 0 : quiet + 1;
      read = Window.Text.size();
    }
  });
  auto type = [](const std::string& text, std::string& error) {
    try {
      TTavikNativeInterface_Linux ni;
      const std::vector<int32_t> sleeps(4 * text.size(), 1);
      ni.KeySend(text.data(), static_cast<int32_t>(text.size()), sleeps.data());
    } catch (const ETavikException& e) {
      error = e.what();
    }
  };
  std::string errors[2];
  std::thread firstTypist([&] { type(first, errors[0]); });
  // Begun once the first text has typed on the code.
  for (int waited = 0; read < 20 && waited < 20000; ++waited) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  type(second, errors[1]);
  firstTypist.join();
  reader.join();
  EXPECT_EQ(errors[0], "");
  EXPECT_EQ(errors[1], "");
  const std::vector<std::string> arrived = SortedCharacters(Window.Text);
  EXPECT_EQ(std::count(arrived.begin(), arrived.end(), "\xc3\xa9"), 2501);
  EXPECT_EQ(std::count(arrived.begin(), arrived.end(), "\xc3\xa8"), 1);
  EXPECT_EQ(arrived.size(), 2502u);
  ReturnLentKeys();
  EmptyCodes(filled);
  EXPECT_EQ(Window.Mapping(), before);
}
