#include "target/platform/nativeinterface.h"
#include "target/platform/nativeinterface_linux.h"

#include <X11/Xatom.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <bitset>
#include <chrono>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <sstream>
#include <thread>

#include "core/base.h"
#include "core/initializations.h"
#include "core/threading.h"
#include "engine/foundation/nlstrings.h"
#include "image/image.h"
#include "target/platform/keylevels.h"
#include "target/platform/lentkeys.h"
#include "target/platform/xcapture.h"
#include "target/platform/xlib.h"

extern char** environ;

namespace {

// Masks of the pointer state per mouse button, in EMouseButton order.
constexpr unsigned ButtonMasks[] = {Button1Mask, Button3Mask, Button2Mask, Button4Mask, Button5Mask};

// Runs a program with an argument vector (never through a shell, so a path or
// URL cannot become a command) and optionally waits for it.
void SpawnProgram(const std::vector<std::string>& args, bool wait) {
  std::vector<char*> argv;
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  // A script the IDE started ignores SIGPIPE, and an ignored signal stays
  // ignored across exec: the program gets the default back.
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  sigset_t defaults;
  sigemptyset(&defaults);
  sigaddset(&defaults, SIGPIPE);
  posix_spawnattr_setsigdefault(&attributes, &defaults);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF);
  pid_t pid = 0;
  const int failed = posix_spawnp(&pid, argv[0], nullptr, &attributes, argv.data(), environ);
  posix_spawnattr_destroy(&attributes);
  if (failed != 0) return;
  if (wait) {
    waitpid(pid, nullptr, 0);
  } else {
    // Reaped in the background so that no zombie is left behind.
    std::thread([pid] { waitpid(pid, nullptr, 0); }).detach();
  }
}

const TTavikXLib& X11() { return TavikXLib(); }

std::string ProcDir(int32_t pid) { return "/proc/" + std::to_string(pid); }

// The name of a key code in messages: EKeyCode.OEM_8, or its number.
std::string KeyCodeText(EKeyCode key) {
  const std::string_view name = KeyCodeName(key);
  return name.empty() ? std::to_string(static_cast<int>(key)) : "EKeyCode." + std::string(name);
}

// The X key code a key code presses. Key code 0 would press nothing and only
// make the server complain, so a code without a keysym (checked before the
// display is needed) or without a key in the keyboard mapping raises.
uint8_t XKeyCode(EKeyCode key) {
  const uint32_t sym = KeyCodeToKeysym(key);
  if (sym == NO_KEYSYM) RaiseTavikException("%s has no X keysym", KeyCodeText(key));
  const uint8_t code = X11().KeysymToKeycode(sym);
  if (code == 0) RaiseTavikException("%s has no key in the keyboard mapping", KeyCodeText(key));
  return code;
}

// The X key codes and buttons this process pressed and has not released:
// whatever way the process ends, it must not leave them held on the desktop.
struct THeldInput {
  std::mutex Lock;
  std::bitset<256> Keys;
  std::bitset<256> TextModifiers;  // among them, the modifier keys a text holds for its keys' levels
  std::bitset<32> Buttons;
  int LocksReleased[8] = {};  // the texts that released each modifier's lock
  // What the display's record says of this process.
  THeldKeys Recorded() const {
    THeldKeys held{Keys, 0};
    for (unsigned m = 0; m < 8; ++m)
      if (LocksReleased[m] > 0) held.ReleasedLocks |= 1u << m;
    return held;
  }
};
THeldInput& HeldInput() {
  static THeldInput* const held = new THeldInput;  // the release at exit may come late
  return *held;
}

// Sends a key event and keeps the display's record of what the process
// holds true, in one server grab: a press is recorded before it goes and a
// release after, so that whenever the process is killed the record names
// every key it may have left down.
void SendKeyEvent(const TTavikXLib& x, uint8_t code, bool press) {
  TServerGrab grab(x);
  THeldKeys held;
  {
    std::lock_guard guard(HeldInput().Lock);
    HeldInput().Keys[code] = press;
    held = HeldInput().Recorded();
  }
  if (press) RecordHeldKeys(x, held);
  x.TestFakeKeyEvent(code, press, 0);
  if (!press) RecordHeldKeys(x, held);
  x.Sync(false);
}

// Keys left down and locks left released by a process that was killed are
// put right before input looks at the modifiers others hold: they are no
// one's any more.
void RepairWhatGoneTypistsHeld(const TTavikXLib& x) {
  TServerGrab grab(x);
  std::bitset<256> ours;
  {
    std::lock_guard guard(HeldInput().Lock);
    ours = HeldInput().Keys;
  }
  RepairWhatGoneOwnersHeld(x, ours);
}

// The pointer relative to a window; false when the query fails.
bool QueryPointer(TWindowHandle window, TPoint* position, unsigned* mask) {
  ::Window root, child;
  int rootX, rootY, winX, winY;
  unsigned state = 0;
  if (!X11().QueryPointer(window, &root, &child, &rootX, &rootY, &winX, &winY, &state)) return false;
  if (position) *position = TPoint{winX, winY};
  if (mask) *mask = state;
  return true;
}

// How long a button event waits for the pointer's state it needs.
constexpr std::chrono::milliseconds ButtonWaitLimit{5000};
// How long a press waits for the modifier keys of others to go up.
constexpr std::chrono::milliseconds ModifierWaitLimit{5000};

// Polls the pointer's state until Ready holds for it, the caller is being
// stopped, or the time is up; a state that cannot be read ends the wait.
void WaitForPointerState(const std::function<bool(unsigned)>& Ready) {
  const auto giveUp = std::chrono::steady_clock::now() + ButtonWaitLimit;
  for (;;) {
    unsigned state = 0;
    if (!QueryPointer(X11().DesktopWindow(), nullptr, &state) || Ready(state)) return;
    if (ScriptStopRequested() || std::chrono::steady_clock::now() >= giveUp) return;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
}

// The modifier keys down that this process did not press: the user's Alt
// of the IDE's Alt+R, still held when the script's first input comes, or
// a key another program holds. A key or a click with it is another input
// (Alt+a, an Alt-click, which openbox takes for a window move); a Caps Lock
// or Shift Lock key held down makes every letter a capital while it is
// down, whatever its lock. Num Lock and Scroll Lock are left out: held,
// they change no key a text or a shortcut uses, and the locks themselves
// are the layout's business.
class TOthersModifiers {
public:
  explicit TOthersModifiers(const TTavikXLib& x) : X(x) {
    const TTavikXLib::TKeyboardMapping mapping = x.GetKeyboardMapping();
    auto isLock = [&](uint8_t code) {
      const int index = (code - mapping.MinCode) * mapping.KeysymsPerCode;
      if (mapping.KeysymsPerCode == 0 || code < mapping.MinCode || index >= static_cast<int>(mapping.Keysyms.size()))
        return false;
      const KeySym sym = mapping.Keysyms[static_cast<size_t>(index)];
      return sym == XK_Num_Lock || sym == XK_Scroll_Lock;
    };
    for (const std::vector<uint8_t>& keys : x.GetModifierKeys())
      for (uint8_t code : keys)
        if (!isLock(code)) Keys[code] = true;
  }
  // The first of them down now, 0 when none is.
  uint8_t Down() const {
    char keys[32] = {};
    X.QueryKeymap(keys);
    std::lock_guard guard(HeldInput().Lock);
    for (size_t code = 0; code < Keys.size(); ++code)
      if (Keys[code] && ((static_cast<uint8_t>(keys[code / 8]) >> (code % 8)) & 1) && !HeldInput().Keys[code])
        return static_cast<uint8_t>(code);
    return 0;
  }
  std::string Name(uint8_t code) const {
    const TTavikXLib::TKeyboardMapping key = X.GetKeyboardMapping(code);
    const std::string name = key.Keysyms.empty() ? "" : TTavikXLib::KeysymName(key.Keysyms[0]);
    return name.empty() ? "key code " + std::to_string(code) : name;
  }

private:
  const TTavikXLib& X;
  std::bitset<256> Keys;
};

// Waits while a modifier key of someone else is down: the user lets go of
// the Alt of Alt+R a moment after the script started. One still down after
// the bound ends the input with an error that names it, since the input
// would be another one with it. False when the caller is being stopped
// meanwhile: its input is not sent.
bool WaitUntilOthersModifiersUp(const TOthersModifiers& others, const char* input) {
  const auto giveUp = std::chrono::steady_clock::now() + ModifierWaitLimit;
  for (;;) {
    const uint8_t key = others.Down();
    if (key == 0) return true;
    if (ScriptStopRequested()) return false;
    if (std::chrono::steady_clock::now() >= giveUp)
      RaiseTavikException("%s: \"%s\" is held down, not by this script", input, others.Name(key));
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
}

// A window manager that focuses the window clicked takes each press in a
// grab of its own, and the server holds every later pointer event, warps
// included, until the manager hands the press on: a busy manager (each
// change of the keyboard mapping makes it grab its keys and buttons anew)
// does so late. Until then the button does not read as sent. Whatever the
// caller does next (a teleport elsewhere, keys for the window it clicked, a
// look at what the click changed, its end) must come after the click, so
// the event is waited for (a user holding the same button ends it by time).
void WaitUntilButtonTaken(EMouseButton button, bool press) {
  const unsigned buttonMask = ButtonMasks[static_cast<int>(button)];
  WaitForPointerState([&](unsigned state) { return ((state & buttonMask) != 0) == press; });
}

// Sends a press once no modifier key of someone else is down: checked and
// sent under one server grab, so that none goes down in between. Whatever
// a killed typist left down is let go of first. False when the caller is
// being stopped meanwhile: nothing is sent.
bool PressWhenOthersModifiersUp(const char* input, const std::function<void()>& press) {
  const TTavikXLib& x = X11();
  RepairWhatGoneTypistsHeld(x);
  const TOthersModifiers others(x);
  for (;;) {
    {
      TServerGrab grab(x);
      if (others.Down() == 0) {
        press();
        return true;
      }
    }
    if (!WaitUntilOthersModifiersUp(others, input)) return false;
  }
}

void FakeButton(EMouseButton button, bool press) {
  const TTavikXLib& x = X11();
  const unsigned xButton = MouseButtonToXButton(button);
  auto send = [&] {
    {
      std::lock_guard guard(HeldInput().Lock);
      if (xButton < HeldInput().Buttons.size()) HeldInput().Buttons[xButton] = press;
    }
    x.TestFakeButtonEvent(xButton, press, 0);
    x.Flush();
  };
  if (!press)
    send();
  else if (!PressWhenOthersModifiersUp("MouseDown", send))
    return;
  WaitUntilButtonTaken(button, press);
}

void FakeKeyCode(uint8_t code, bool press) { SendKeyEvent(X11(), code, press); }

// A key pressed with a modifier of someone else is another key (Alt+a), a
// modifier pressed beside one another shortcut.
void FakeKey(EKeyCode key, bool press) {
  const uint8_t code = XKeyCode(key);
  if (!press)
    FakeKeyCode(code, false);
  else
    PressWhenOthersModifiersUp("KeyDown", [&] { FakeKeyCode(code, true); });
}

// Lets go of every key and button still held.
void ReleaseHeldInput() {
  THeldInput& held = HeldInput();
  {
    std::lock_guard guard(held.Lock);
    if (held.Keys.none() && held.Buttons.none()) return;
  }
  const TTavikXLib& x = X11();
  TServerGrab grab(x);
  std::lock_guard guard(held.Lock);
  for (size_t code = 0; code < held.Keys.size(); ++code)
    if (held.Keys[code]) x.TestFakeKeyEvent(uint8_t(code), false, 0);
  for (size_t button = 0; button < held.Buttons.size(); ++button)
    if (held.Buttons[button]) x.TestFakeButtonEvent(unsigned(button), false, 0);
  held.Keys.reset();
  held.Buttons.reset();
  RecordHeldKeys(x, held.Recorded());
  x.Sync(false);
}

// The first long of a window property, 0 when it is absent.
uint64_t ReadLongProperty(TWindowHandle window, Atom property) {
  const TTavikXLib& x = X11();
  x.Sync(false);
  Atom type;
  int format;
  unsigned long items, after;
  unsigned char* value = nullptr;
  if (!x.GetWindowProperty(window, property, 0, 2, false, AnyPropertyType, &type, &format, &items, &after,
                           &value) ||
      !value)
    return 0;
  uint64_t result = items > 0 ? static_cast<uint64_t>(*reinterpret_cast<unsigned long*>(value)) : 0;
  TTavikXLib::Free(value);
  return result;
}

bool IsClientWindow(TWindowHandle window) { return ReadLongProperty(window, X11().WmState) > 0; }

void CollectChildren(const TTavikXLib& x, TWindowHandle window, bool recursive, TWindowHandleArray& out) {
  ::Window root, parent;
  ::Window* children = nullptr;
  unsigned count = 0;
  if (!x.QueryTree(window, &root, &parent, &children, &count)) return;
  for (unsigned i = 0; i < count; ++i) {
    out.push_back(children[i]);
    if (recursive) CollectChildren(x, children[i], true, out);
  }
  if (children) TTavikXLib::Free(children);
}

bool IsAcceptableAtCursor(TTavikNativeInterface& ni, TWindowHandle w, const TWindowHandleArray& exclude) {
  for (TWindowHandle e : exclude)
    if (e == w) return false;
  const TBox b = ni.GetWindowBounds(w);
  return b.X2 - b.X1 + 1 > 5 && b.Y2 - b.Y1 + 1 > 5 && !ni.GetWindowTitle(w).empty() &&
         !ni.GetWindowClass(w).empty();
}

// Whether a window still exists and is shown (mapped, with every window it
// lies in), asked quietly: its going is the answer, not an error. A
// withdrawn or minimised window reads no keys; they go to the window that
// has the focus after it.
bool WindowShown(const TTavikXLib& x, TWindowHandle window) {
  TXErrorTrap trap;
  XWindowAttributes attr;
  return x.GetWindowAttributes(window, &attr) && trap.Count() == 0 && attr.map_state == IsViewable;
}

// The child of the root that holds a window: its frame under a reparenting
// window manager, the window itself without one. 0 for the root and for a
// window that is gone (asked quietly).
TWindowHandle TopLevelOf(const TTavikXLib& x, TWindowHandle window) {
  TXErrorTrap trap;
  ::Window current = window;
  for (;;) {
    ::Window root, parent;
    ::Window* children = nullptr;
    unsigned count = 0;
    if (!x.QueryTree(current, &root, &parent, &children, &count) || trap.Count() != 0) return 0;
    if (children) TTavikXLib::Free(children);
    if (parent == 0) return 0;
    if (parent == root) return current;
    current = parent;
  }
}

// One character of a text to type and the keysym that types it.
struct TTypedChar {
  std::string Text;  // the character in UTF-8, for messages
  KeySym Sym = 0;
};

// ASCII characters by their keysyms of CharToKeysym, every other character
// by its own. The text is UTF-8; an invalid sequence reads as U+FFFD, as in
// every other conversion of text.
std::vector<TTypedChar> TypedChars(const char* text, int32_t length) {
  const std::u16string units = UTF8ToUTF16(std::string_view(text, static_cast<size_t>(length)));
  std::vector<TTypedChar> chars;
  for (size_t i = 0; i < units.size(); ++i) {
    char32_t c = units[i];
    size_t count = 1;
    if (c >= 0xD800 && c < 0xDC00 && i + 1 < units.size() && units[i + 1] >= 0xDC00 && units[i + 1] < 0xE000) {
      c = 0x10000 + ((c - 0xD800) << 10) + (units[i + 1] - 0xDC00);
      count = 2;
    }
    chars.push_back({UTF16ToUTF8(std::u16string_view(units).substr(i, count)),
                     c < 0x80 ? CharToKeysym(static_cast<char>(c)) : CodePointToKeysym(c)});
    i += count - 1;
  }
  return chars;
}

// Images capture windows through us without depending on the target library.
void InstallImageWindowCapture(TTavikNativeInterface& ni) {
  ImageWindowCapture.GetWindowBounds = [&ni](uint64_t window, TBox& bounds) {
    return ni.GetWindowBounds(window, bounds);
  };
  ImageWindowCapture.GetWindowImage = [&ni](uint64_t window, int32_t x, int32_t y, int32_t width,
                                            int32_t height, std::vector<TColorBGRA>& pixels) {
    void* buffer = nullptr;
    if (!ni.GetWindowImage(window, x, y, width, height, buffer)) return false;
    const auto* data = static_cast<const TColorBGRA*>(buffer);
    pixels.assign(data, data + static_cast<size_t>(width) * height);
    std::free(buffer);
    return true;
  };
}

std::mutex InstanceLock;
std::unique_ptr<TTavikNativeInterface> Instance;
std::atomic<TTavikNativeInterface*> ReadyInstance{nullptr};

}  // namespace

bool TTavikNativeInterface_Linux::GetWindowImage(TWindowHandle Window, int32_t X, int32_t Y, int32_t Width,
                                                 int32_t Height, void*& Buffer) {
  if (Width <= 0 || Height <= 0) return false;
  const size_t bytes = static_cast<size_t>(Width) * Height * 4;
  // Captured into a buffer of our own first, so a failed capture leaves the
  // caller's buffer untouched.
  auto* pixels = static_cast<uint8_t*>(std::malloc(bytes));
  if (!pixels) return false;
  if (!XCaptureBGRA(X11(), Window, X, Y, Width, Height, pixels)) {
    std::free(pixels);
    return false;
  }
  std::free(Buffer);
  Buffer = pixels;
  return true;
}

bool TTavikNativeInterface_Linux::GetWindowBounds(TWindowHandle Window, TBox& Bounds) {
  const TTavikXLib& x = X11();
  XWindowAttributes attr;
  if (!x.GetWindowAttributes(Window, &attr)) return false;
  int tx = 0, ty = 0;
  ::Window child;
  if (!x.TranslateCoordinates(Window, attr.root, -attr.border_width, -attr.border_width, &tx, &ty, &child))
    return false;
  Bounds = TBox{tx, ty, tx + attr.width, ty + attr.height};
  return true;
}

TBox TTavikNativeInterface_Linux::GetWindowBounds(TWindowHandle Window) {
  TBox b{0, 0, 0, 0};
  if (!GetWindowBounds(Window, b)) return TBox{0, 0, 0, 0};
  return b;
}

void TTavikNativeInterface_Linux::MouseUp(EMouseButton Button) { FakeButton(Button, false); }

void TTavikNativeInterface_Linux::MouseDown(EMouseButton Button) { FakeButton(Button, true); }

void TTavikNativeInterface_Linux::MouseScroll(int32_t Scrolls) {
  const EMouseButton button = Scrolls > 0 ? EMouseButton::SCROLL_DOWN : EMouseButton::SCROLL_UP;
  for (int32_t i = 0, n = std::abs(Scrolls); i < n; ++i) {
    MouseDown(button);
    MouseUp(button);
  }
}

void TTavikNativeInterface_Linux::MouseTeleport(TWindowHandle RelativeWindow, TPoint P) {
  const TTavikXLib& x = X11();
  x.WarpPointer(None, RelativeWindow, 0, 0, 0, 0, P.X, P.Y);
  x.Flush();
}

bool TTavikNativeInterface_Linux::MousePressed(EMouseButton Button) {
  const TTavikXLib& x = X11();
  x.Sync(false);
  unsigned mask = 0;
  if (!QueryPointer(x.DesktopWindow(), nullptr, &mask)) return false;
  return (mask & ButtonMasks[static_cast<int>(Button)]) != 0;
}

TPoint TTavikNativeInterface_Linux::MousePosition() { return MousePosition(X11().DesktopWindow()); }

TPoint TTavikNativeInterface_Linux::MousePosition(TWindowHandle RelativeWindow) {
  TPoint p{0, 0};
  QueryPointer(RelativeWindow, &p, nullptr);
  return p;
}

bool TTavikNativeInterface_Linux::KeyPressed(EKeyCode Key) {
  const uint8_t code = XKeyCode(Key);
  const TTavikXLib& x = X11();
  x.Sync(false);
  char keys[32] = {};
  x.QueryKeymap(keys);
  return (static_cast<uint8_t>(keys[code / 8]) >> (code % 8)) & 1;
}

void TTavikNativeInterface_Linux::KeyDown(EKeyCode Key) { FakeKey(Key, true); }

void TTavikNativeInterface_Linux::KeyUp(EKeyCode Key) { FakeKey(Key, false); }

double TTavikNativeInterface_Linux::GetProcessStartTime(int32_t PID) {
  struct stat st;
  if (stat(ProcDir(PID).c_str(), &st) != 0) return 0;
  // Local wall-clock seconds as if they were UTC, then days since 1899-12-30.
  const time_t t = st.st_ctime;
  struct tm local;
  localtime_r(&t, &local);
  const double localSeconds = static_cast<double>(timegm(&local));
  return localSeconds / 86400.0 + 25569.0;
}

int64_t TTavikNativeInterface_Linux::GetProcessMemUsage(int32_t PID) {
  struct stat st;
  if (stat(ProcDir(PID).c_str(), &st) != 0) return 0;
  std::ifstream file(ProcDir(PID) + "/statm");
  std::string line;
  if (!std::getline(file, line)) return 0;
  std::vector<std::string> fields;
  std::stringstream parts(line);
  for (std::string f; std::getline(parts, f, ' ');) fields.push_back(f);
  if (fields.size() < 3) return 0;
  const int64_t resident = std::strtoll(fields[1].c_str(), nullptr, 10);
  const int64_t shared = std::strtoll(fields[2].c_str(), nullptr, 10);
  return (resident - shared) * sysconf(_SC_PAGESIZE);
}

std::string TTavikNativeInterface_Linux::GetProcessPath(int32_t PID) {
  char path[4096];
  const ssize_t n = readlink((ProcDir(PID) + "/exe").c_str(), path, sizeof(path));
  if (n <= 0 || n >= static_cast<ssize_t>(sizeof(path))) return "";
  return std::string(path, n);
}

bool TTavikNativeInterface_Linux::IsProcess64Bit(int32_t PID) {
  const std::string path = GetProcessPath(PID);
  if (path.empty()) return false;
  std::ifstream file(path, std::ios::binary);
  unsigned char head[5] = {};
  if (!file.read(reinterpret_cast<char*>(head), 5)) return false;
  constexpr unsigned char elf64[5] = {127, 'E', 'L', 'F', 2};
  return std::memcmp(head, elf64, 5) == 0;
}

// True when the process exists, also when we may not signal it.
bool TTavikNativeInterface_Linux::IsProcessRunning(int32_t PID) {
  return kill(PID, 0) == 0 || errno == EPERM;
}

void TTavikNativeInterface_Linux::TerminateProcess(int32_t PID) { kill(PID, SIGKILL); }

bool TTavikNativeInterface_Linux::IsWindowActive(TWindowHandle Window) {
  if (X11().WindowManagerRunning()) return GetRootWindow(GetActiveWindow()) == GetRootWindow(Window);
  const TWindowHandle active = GetActiveWindow();
  return active != 0 && active == TopLevelOf(X11(), Window);
}

bool TTavikNativeInterface_Linux::IsWindowValid(TWindowHandle Window) {
  XWindowAttributes attr;
  return X11().GetWindowAttributes(Window, &attr);
}

int32_t TTavikNativeInterface_Linux::GetWindowPID(TWindowHandle Window) {
  return static_cast<int32_t>(ReadLongProperty(GetRootWindow(Window), X11().NetWmPid));
}

bool TTavikNativeInterface_Linux::IsWindowVisible(TWindowHandle Window) {
  if (Window == 0) return false;
  XWindowAttributes attr;
  return X11().GetWindowAttributes(Window, &attr) && attr.map_state == IsViewable;
}

TWindowHandle TTavikNativeInterface_Linux::GetRootWindow(TWindowHandle Window) {
  if (Window == 0) return 0;
  if (IsClientWindow(Window)) return Window;
  const TTavikXLib& x = X11();
  ::Window current = Window;
  while (true) {
    ::Window root, parent;
    ::Window* children = nullptr;
    unsigned count = 0;
    if (!x.QueryTree(current, &root, &parent, &children, &count)) break;
    if (children) TTavikXLib::Free(children);
    if (parent == 0) break;
    if (IsClientWindow(parent)) return parent;
    current = parent;
  }
  return Window;
}

std::string TTavikNativeInterface_Linux::GetWindowTitle(TWindowHandle Window) {
  if (Window == 0) return "";
  XTextProperty prop{};
  if (!X11().GetWMName(Window, &prop)) return "";
  std::string title;
  if (prop.value) {
    title.assign(reinterpret_cast<const char*>(prop.value), prop.nitems);
    TTavikXLib::Free(prop.value);
  }
  return title;
}

std::string TTavikNativeInterface_Linux::GetWindowClass(TWindowHandle Window) {
  if (Window == 0) return "";
  XClassHint hint{};
  if (!X11().GetClassHint(Window, &hint)) return "";
  std::string name = hint.res_name ? hint.res_name : "";
  if (hint.res_name) TTavikXLib::Free(hint.res_name);
  if (hint.res_class) TTavikXLib::Free(hint.res_class);
  return name;
}

TWindowHandleArray TTavikNativeInterface_Linux::GetWindowChildren(TWindowHandle Window, bool Recursive) {
  TWindowHandleArray result;
  CollectChildren(X11(), Window, Recursive, result);
  return result;
}

TWindowHandleArray TTavikNativeInterface_Linux::GetVisibleWindows() {
  TWindowHandleArray result;
  for (TWindowHandle w : GetWindows())
    if (IsWindowVisible(w)) result.push_back(w);
  return result;
}

TWindowHandleArray TTavikNativeInterface_Linux::GetWindows() {
  return GetWindowChildren(GetDesktopWindow(), true);
}

TWindowHandleArray TTavikNativeInterface_Linux::GetTopWindows() {
  TWindowHandleArray result;
  for (TWindowHandle frame : GetWindowChildren(GetDesktopWindow(), false))
    for (TWindowHandle w : GetWindowChildren(frame, false))
      if (IsWindowVisible(w)) result.push_back(w);
  return result;
}

// 0 without a display, so that a target (which starts on the desktop) can
// be made by a headless process that only ever reads images.
TWindowHandle TTavikNativeInterface_Linux::GetDesktopWindow() {
  try {
    return X11().DesktopWindow();
  } catch (const ETavikException&) {
    return 0;
  }
}

// The manager's word while one runs (one that was killed leaves its last
// word on the root); else the top-level window that holds the focus, none
// while keys go to the window under the pointer.
TWindowHandle TTavikNativeInterface_Linux::GetActiveWindow() {
  const TTavikXLib& x = X11();
  if (x.WindowManagerRunning()) return ReadLongProperty(GetDesktopWindow(), x.NetActiveWindow);
  const ::Window focus = x.GetInputFocus();
  if (focus == None || focus == PointerRoot) return 0;
  return TopLevelOf(x, focus);
}

void TTavikNativeInterface_Linux::SetWindowBounds(TWindowHandle Window, TBox Bounds) {
  const TTavikXLib& x = X11();
  x.MoveResizeWindow(Window, Bounds.X1, Bounds.Y1, Bounds.X2 - Bounds.X1, Bounds.Y2 - Bounds.Y1);
  x.Sync(false);
}

double TTavikNativeInterface_Linux::PerformanceTime() {
  timespec ts;
  if (clock_gettime(CLOCK_MONOTONIC, &ts) == 0) return ts.tv_sec * 1000.0 + ts.tv_nsec / 1e6;
  timeval tv;
  gettimeofday(&tv, nullptr);
  return tv.tv_sec * 1000.0 + tv.tv_usec / 1e3;
}

int64_t TTavikNativeInterface_Linux::Time() {
  timeval tv;
  gettimeofday(&tv, nullptr);
  return static_cast<int64_t>(tv.tv_sec) * 1000 + tv.tv_usec / 1000;
}

void TTavikNativeInterface_Linux::OpenDirectory(const std::string& Path) {
  SpawnProgram({"xdg-open", Path}, true);
}

ETypingEnd TTavikNativeInterface_Linux::KeySend(const char* Text, int32_t TextLength, const int32_t* SleepTimes,
                                                TWindowHandle Window) {
  const TTavikXLib& x = X11();
  const std::vector<TTypedChar> chars = TypedChars(Text, TextLength);
  std::vector<KeySym> syms;
  std::vector<std::string> texts;
  for (const TTypedChar& c : chars) {
    syms.push_back(c.Sym);
    texts.push_back(c.Text);
  }
  // What the keys type with which modifiers is read under the lease's grab,
  // with the mapping it chooses the keys from: a character that its key
  // types only with a modifier the mapping has no key for is lent a code.
  std::optional<TKeyLevels> levels;
  auto typable = [&](uint8_t code, KeySym sym) {
    if (!levels) levels.emplace(x);
    return levels->ModifiersFor(code, sym).has_value();
  };
  auto lentLevels = [&] {
    if (!levels) levels.emplace(x);
    TLentLevels lent;
    if (levels->Key(ETypingModifier::SHIFT) != 0) lent.PerCode = 2;
    lent.FourLevelType = levels->FourLevelType();
    if (lent.FourLevelType >= 0) lent.PerCode = 4;
    return lent;
  };
  // A hidden target gets nothing: no code is lent for it.
  if (Window != 0 && !WindowShown(x, Window)) return ETypingEnd::WINDOW_GONE;
  RepairWhatGoneTypistsHeld(x);
  // Refuses a text it cannot type whole before any of it is typed.
  TKeyLease lease(x, syms, texts, typable, lentLevels);
  // Caps Lock and Shift Lock are off for the keys of the text and as they
  // were after its last, and each key goes down in the group the levels
  // above were read in (they are chosen without the case locks). The
  // display's record names the locks released.
  auto noteLocks = [&x, before = 0u](unsigned released) mutable {
    TServerGrab grab(x);
    THeldKeys held;
    {
      std::lock_guard guard(HeldInput().Lock);
      for (unsigned m = 0; m < 8; ++m) {
        const unsigned bit = 1u << m;
        HeldInput().LocksReleased[m] += ((released & bit) != 0) - ((before & bit) != 0);
      }
      held = HeldInput().Recorded();
    }
    before = released;
    RecordHeldKeys(x, held);
  };
  TTypingLocks locks(x, levels ? std::optional<int>(levels->Group()) : std::nullopt, noteLocks);
  TTypingModifiers held;
  // Four durations a byte of the text: a character may need more modifier
  // changes than that, and then takes them from the first on again.
  const int32_t durations = 4 * TextLength;
  int32_t nextSleep = 0;
  uint8_t down = 0;  // a key of the text pressed and not yet released
  auto pause = [&] { Sleep(static_cast<uint32_t>(SleepTimes[nextSleep++ % durations])); };
  // A modifier key goes down only where no one else holds it: another
  // script's text, or another text of this process, typing on the same
  // Shift or level three shift would let go of it under this text. (One
  // the script holds itself, KeyDown, goes down again as before.) False
  // when someone else held one.
  auto hold = [&](TTypingModifiers wanted) {
    for (int m = 0; m < TypingModifierCount; ++m) {
      if (wanted[m] == held[m]) continue;
      const uint8_t code = levels->Key(static_cast<ETypingModifier>(m));
      if (wanted[m]) {
        TServerGrab grab(x);
        char keys[32] = {};
        x.QueryKeymap(keys);
        const bool down = (static_cast<uint8_t>(keys[code / 8]) >> (code % 8)) & 1;
        {
          std::lock_guard guard(HeldInput().Lock);
          if (down && (!HeldInput().Keys[code] || HeldInput().TextModifiers[code])) return false;
          HeldInput().TextModifiers[code] = true;
        }
        FakeKeyCode(code, true);
      } else {
        // In one grab with the release: another text's press that comes
        // between is its own.
        TServerGrab grab(x);
        {
          std::lock_guard guard(HeldInput().Lock);
          HeldInput().TextModifiers[code] = false;
        }
        FakeKeyCode(code, false);
      }
      held[m] = wanted[m];
      pause();
    }
    return true;
  };
  // Whether another text of this process holds a modifier key for its
  // levels that this one does not: its key would go down with it.
  auto anotherTextsModifier = [&] {
    if (!levels) return false;
    std::lock_guard guard(HeldInput().Lock);
    for (int m = 0; m < TypingModifierCount; ++m) {
      const uint8_t code = levels->Key(static_cast<ETypingModifier>(m));
      if (code != 0 && !held[m] && HeldInput().TextModifiers[code]) return true;
    }
    return false;
  };
  auto releaseAll = [&] { hold(TTypingModifiers{}); };
  auto sendKey = [&](uint8_t code, bool press) {
    SendKeyEvent(x, code, press);
    down = press ? code : 0;
  };
  // A key goes down only while the text's window is there and shown and no
  // modifier key of someone else is down: with the server grabbed from the
  // check to the press, neither changes in between, so a key never reaches
  // the window that would have the focus after it, nor goes with another's
  // Alt. Under the same grab the lease learns which window reads a lent
  // key, and the case locks are looked at, so that no lock comes on between
  // the look and the press.
  const TOthersModifiers others(x);
  enum class EPress { PRESSED, WINDOW_GONE, MODIFIER_HELD };
  auto pressIfClear = [&](const TKeyChoice& key) {
    TServerGrab grab(x);
    if (Window != 0 && !WindowShown(x, Window)) return EPress::WINDOW_GONE;
    if (others.Down() != 0 || anotherTextsModifier()) return EPress::MODIFIER_HELD;
    if (key.Lent) lease.Pressing();
    locks.BeforeKey();
    sendKey(key.Code, true);
    locks.AfterPress();
    return EPress::PRESSED;
  };
  // Another's modifier is waited for with the text's own modifiers up, so
  // that two scripts typing at once, each waiting for the other's Shift,
  // do not hold each other up; another text of this process holds its own
  // a moment at most, and is given one.
  auto press = [&](const TKeyChoice& key, TTypingModifiers wanted) {
    for (;;) {
      if (hold(wanted)) {
        const EPress pressed = pressIfClear(key);
        if (pressed == EPress::PRESSED) return ETypingEnd::TYPED;
        if (pressed == EPress::WINDOW_GONE) return ETypingEnd::WINDOW_GONE;
      }
      releaseAll();
      if (!WaitUntilOthersModifiersUp(others, "KeySend")) return ETypingEnd::STOPPED;
      Sleep(1);
    }
  };
  ETypingEnd end = ETypingEnd::TYPED;
  try {
    for (size_t i = 0; i < chars.size() && end == ETypingEnd::TYPED; ++i) {
      // A stop is served between keys: what is held goes up below, and the
      // caller returns to a script that is being stopped.
      if (ScriptStopRequested()) {
        end = ETypingEnd::STOPPED;
        break;
      }
      if (Window != 0 && !WindowShown(x, Window)) {
        end = ETypingEnd::WINDOW_GONE;
        break;
      }
      // A stop also ends a wait for a lent code.
      const std::optional<TKeyChoice> chosen = chars[i].Sym == 0 ? TKeyChoice{} : lease.Choose(i);
      if (!chosen) {
        end = ETypingEnd::STOPPED;
        break;
      }
      const TKeyChoice key = *chosen;
      // A lent code's level is picked by Shift and the level three shift;
      // a key of the mapping is chosen only where the mapping's modifier
      // keys reach its keysym.
      TTypingModifiers modifiers;
      if (key.Lent) {
        modifiers[static_cast<int>(ETypingModifier::SHIFT)] = (key.Level & 1) != 0;
        modifiers[static_cast<int>(ETypingModifier::LEVEL3)] = (key.Level & 2) != 0;
      } else if (key.Code != 0)
        modifiers = *levels->ModifiersFor(key.Code, chars[i].Sym);
      end = press(key, modifiers);
      if (end != ETypingEnd::TYPED) break;
      pause();
      sendKey(key.Code, false);
      pause();
    }
  } catch (...) {
    if (down != 0) sendKey(down, false);
    releaseAll();
    throw;
  }
  releaseAll();
  return end;
}

TWindowHandle TTavikNativeInterface_Linux::GetWindowAtCursor(const TWindowHandleArray& Exclude) {
  const TTavikXLib& x = X11();
  std::vector<TWindowHandle> chain;
  ::Window current = x.DesktopWindow();
  while (chain.size() < 256) {
    ::Window root, child = 0;
    int rootX, rootY, winX, winY;
    unsigned mask;
    if (!x.QueryPointer(current, &root, &child, &rootX, &rootY, &winX, &winY, &mask) || child == 0) break;
    chain.push_back(child);
    current = child;
  }
  for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
    if (IsAcceptableAtCursor(*this, *it, Exclude)) return *it;
    TWindowHandle top = GetRootWindow(*it);
    if (top == 0) top = *it;
    if (IsAcceptableAtCursor(*this, top, Exclude)) return top;
  }
  return 0;
}

bool TTavikNativeInterface_Linux::ActivateWindow(TWindowHandle Window) {
  const TTavikXLib& x = X11();
  if (!x.WindowManagerRunning()) {
    // Nobody would answer the request: the window's top-level is raised and
    // given the focus directly, when it is shown.
    const TWindowHandle top = TopLevelOf(x, Window);
    if (top == 0 || !WindowShown(x, Window)) return false;
    x.FocusAndRaise(top);
    return IsWindowActive(Window);
  }
  XEvent event{};
  event.xclient.type = ClientMessage;
  event.xclient.window = GetRootWindow(Window);
  event.xclient.message_type = x.NetActiveWindow;
  event.xclient.format = 32;
  event.xclient.data.l[0] = 2;  // a request from a pager: window managers honour it
  event.xclient.data.l[1] = 0;
  XWindowAttributes attr;
  if (!x.GetWindowAttributes(Window, &attr)) return false;
  x.SendEvent(attr.root, false, SubstructureRedirectMask | SubstructureNotifyMask, &event);
  for (int i = 0; i < 10; ++i) {
    if (IsWindowActive(Window)) return true;
    Sleep(100);
  }
  return false;
}

void NativeSleep(uint32_t Milliseconds) {
  timespec ts;
  if (Milliseconds == 0) {
    ts = {0, 10000};
  } else if (Milliseconds < 1000) {
    ts = {0, static_cast<long>(Milliseconds) * 1000000L};
  } else {
    ts = {static_cast<time_t>(Milliseconds / 1000), static_cast<long>(Milliseconds % 1000) * 1000000L};
  }
  nanosleep(&ts, nullptr);
}

void TTavikNativeInterface::Sleep(uint32_t Milliseconds) { NativeSleep(Milliseconds); }
void TTavikNativeInterface::PlaySound(const std::string&) {}
void TTavikNativeInterface::StopSound() {}
void TTavikNativeInterface::OpenFile(const std::string& Path) { SpawnProgram({"xdg-open", Path}, false); }
void TTavikNativeInterface::OpenURL(const std::string& URL) { SpawnProgram({"xdg-open", URL}, false); }
EKeyCode TTavikNativeInterface::VirtualKeyCodeFromChar(char C) { return KeyCodeFromChar(C); }

TTavikNativeInterface& NativeInterface() {
  if (TTavikNativeInterface* ni = ReadyInstance.load(std::memory_order_acquire)) return *ni;
  std::lock_guard guard(InstanceLock);
  if (!Instance) {
    Instance = std::make_unique<TTavikNativeInterface_Linux>();
    InstallImageWindowCapture(*Instance);
  }
  ReadyInstance.store(Instance.get(), std::memory_order_release);
  return *Instance;
}

void TavikNativeInterfaceRelease() {
  std::lock_guard guard(InstanceLock);
  // Keys and buttons a script left held go up at every end of the process.
  if (Instance) ReleaseHeldInput();
  ReadyInstance.store(nullptr, std::memory_order_release);
  ImageWindowCapture = TImageWindowCapture{};
  Instance.reset();
}

namespace {
const TInitMethodRegistration FreeNativeInterface(5, &TavikNativeInterfaceRelease, "TavikNativeInterface",
                                                  -40);
}  // namespace
