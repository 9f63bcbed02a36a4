// The one place that talks to the X client library. The display is opened on
// first use, so a process that never captures or sends input starts without
// one; every X protocol error becomes an output line instead of ending the
// process, and the failing call reports failure through its own result.
#pragma once

#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <sys/types.h>

#include <cstdint>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

enum class EPingSent { SENT, WINDOW_GONE, CANNOT };

struct TTavikXLib {
  Display* Connection = nullptr;  // shared by every thread (XInitThreads)
  Atom NetActiveWindow = 0;
  Atom NetWmPid = 0;
  Atom WmState = 0;
  Atom LentKeys = 0;  // the key codes lent for typing and their owners (root window)
  Atom HeldKeys = 0;  // lists the records of the keys typing processes hold down and the locks they
                      // released (root window)
  bool HasShm = false;  // MIT-SHM offered by the server and usable from here

  bool GetWindowAttributes(Window w, XWindowAttributes* attr) const;
  void Flush() const;
  bool TranslateCoordinates(Window src, Window dest, int srcX, int srcY, int* destX, int* destY,
                            Window* child) const;
  bool QueryTree(Window w, Window* root, Window* parent, Window** children, unsigned* count) const;
  bool QueryPointer(Window w, Window* root, Window* child, int* rootX, int* rootY, int* winX,
                    int* winY, unsigned* mask) const;
  void WarpPointer(Window src, Window dest, int srcX, int srcY, unsigned srcW, unsigned srcH,
                   int destX, int destY) const;
  uint8_t KeysymToKeycode(KeySym sym) const;
  // The keyboard mapping of every key code, KeysymsPerCode keysyms each,
  // from MinCode on.
  struct TKeyboardMapping {
    int MinCode = 0;
    int KeysymsPerCode = 0;
    std::vector<KeySym> Keysyms;
  };
  TKeyboardMapping GetKeyboardMapping() const;
  TKeyboardMapping GetKeyboardMapping(uint8_t code) const;  // of that code alone
  // Keysyms for a run of adjacent key codes: PerCode of them a code.
  struct TKeyRun {
    uint8_t First = 0;
    int PerCode = 1;
    std::vector<KeySym> Keysyms;
  };
  // Changes the mapping: first, where Keys is given, one request of the
  // keyboard extension for what Changes names of Keys (a keyboard
  // description, changed where it is to change: a key of four levels can
  // be set this way only, and keys rewritten as they are keep their levels
  // and types), then the keysyms of the runs, a core request each; all sent
  // together and waited for once. The server may send a client the notices
  // of one change in several parts, so the first request names every key a
  // client is to fetch. Then asks whoever redirects the root's children
  // (the window manager) to configure the own window, so that
  // WindowManagerKeepsUp can tell how far the manager has come. Reports
  // failure through the error trap.
  void ChangeKeyboardMapping(const std::vector<TKeyRun>& runs, XkbDescPtr keys = nullptr,
                             XkbMapChangesRec* changes = nullptr) const;
  // In such a description, before it is sent: gives the key Groups groups
  // (0 or 1) of the key type Type, its keysyms kept as far as they fit and
  // noted in Changes; and makes room for Count keysyms of the key (null
  // when there is none).
  static bool ChangeTypesOfKey(XkbDescPtr keys, uint8_t code, int groups, int* type, XkbMapChangesRec* changes);
  static KeySym* ResizeKeySyms(XkbDescPtr keys, uint8_t code, int count);
  // Whether the window manager has taken in every change of the keyboard
  // mapping but the last (true with no manager: the server then configures
  // the own window itself). A manager grabs its keys anew at each change,
  // and one that falls behind holds the clicks and focus changes that come
  // meanwhile. It configures a window it does not manage as asked, in
  // order with the notices of the changes before; each request has a width
  // of its own, so an answer is its request's, and one answered answers
  // all before it.
  bool WindowManagerKeepsUp() const;
  struct TManagerAsked {
    unsigned Width = 0;
    bool Answered = true;
  };
  mutable TManagerAsked LastAsked, AskedBefore;  // the last two requests
  mutable unsigned ManagerAnswers = 0;          // answers to any request so far
  // The keyboard as clients read its keys: each key's keysyms by group and
  // level, the key types that choose a level from the modifiers, and each
  // key's actions (what a modifier key does), and which of a key's types
  // were set explicitly (a change of its keysyms keeps those). Null when
  // the server has no keyboard extension; freed with
  // FreeKeyboardDescription.
  XkbDescPtr GetKeyboardDescription() const;
  static void FreeKeyboardDescription(XkbDescPtr description);
  // The keyboard's state: the locked group and modifiers among it.
  bool GetKeyboardState(XkbStateRec* state) const;
  // Locks the modifiers of Affect that Values has and unlocks the others of
  // Affect, as a lock key does.
  void LockModifiers(unsigned affect, unsigned values) const;
  // Locks the keyboard's group, as a layout switcher does.
  void LockGroup(unsigned group) const;
  Window DesktopWindow() const;  // the default root window
  // While the server is grabbed it serves this connection alone. The server
  // counts no grabs (one ungrab ends them all) and a grab is the
  // connection's, not a thread's: grabs go through TServerGrab, which holds
  // GrabLock and counts them in GrabDepth.
  void GrabServer() const;
  void UngrabServer() const;
  mutable std::recursive_mutex GrabLock;
  mutable int GrabDepth = 0;
  // The server's clock in milliseconds (it wraps after 49 days), the one
  // clock every client of the display shares, wherever it runs: the time
  // the server gives a change of a window of this connection's own. 0 when
  // it cannot be read. Takes only its own notice from the queue.
  Time ServerTime() const;
  mutable Window OwnWindow = 0;  // unmapped, for the one above and the manager's answers
  // Whether a window manager runs: the window the root names as the
  // manager's check window exists and names itself. A manager that was
  // killed leaves its properties on the root, but its window goes with it.
  bool WindowManagerRunning() const;
  // The window with the keyboard focus: None, PointerRoot (1: the window
  // under the pointer) or a window.
  Window GetInputFocus() const;
  // Gives the window the focus (it must be viewable) and puts it above its
  // siblings; false when the server refused.
  bool FocusAndRaise(Window w) const;
  // The key codes of each of the eight modifiers (Shift, Lock, Control,
  // Mod1-Mod5), as the server maps them now.
  std::vector<std::vector<uint8_t>> GetModifierKeys() const;
  static std::string KeysymName(KeySym sym);  // "Alt_L"; "" for none
  // Pings (_NET_WM_PING). A client that lists the protocol in a window's
  // WM_PROTOCOLS answers a ping when it reads it, in order with its other
  // events: an answer shows that it has read every key sent before the
  // ping. Answers come to the root window, where a connection of their own
  // listens while pings are out, so that nothing else piles up in this
  // one's queue.
  bool AnswersPing(Window w) const;
  // The process of the client that made window W, as the server names it
  // (X-Resource); 0 where the server cannot, or its process ids are not
  // this process's (a server on another machine or in another pid
  // namespace).
  pid_t ClientProcess(Window w) const;
  // The names of the local socket this connection reaches the server by,
  // as a path and as an abstract name (an X server listens on both): what
  // a client's connection of this machine is connected to. Empty over TCP.
  std::vector<std::string> ServerSocketNames() const;
  // Sends window W's client a ping carrying Stamp.
  EPingSent SendPing(Window w, uint32_t stamp) const;
  // The answers that came, as (window, stamp), after waiting up to WaitMs
  // for the first.
  std::vector<std::pair<Window, uint32_t>> PingAnswers(int waitMs) const;
  // No ping is out any more, or none is waited for: the answers'
  // connection is closed.
  void StopListeningForPings() const;
  mutable std::mutex PingLock;
  mutable Display* PingConnection = nullptr;
  mutable bool PingsListened = false;
  XImage* GetImage(Window w, int x, int y, unsigned width, unsigned height) const;
  bool GetWindowProperty(Window w, Atom property, long offset, long length, bool del, Atom reqType,
                         Atom* actualType, int* actualFormat, unsigned long* items,
                         unsigned long* bytesAfter, unsigned char** value) const;
  // Replaces a property with 32-bit items (held as longs, as Xlib wants).
  void ChangeProperty(Window w, Atom property, Atom type, const std::vector<unsigned long>& items) const;
  void DeleteProperty(Window w, Atom property) const;
  static KeySym StringToKeysym(const char* name);
  void MoveResizeWindow(Window w, int x, int y, unsigned width, unsigned height) const;
  void QueryKeymap(char keys[32]) const;
  bool GetWMName(Window w, XTextProperty* prop) const;
  static void Free(void* data);
  bool GetClassHint(Window w, XClassHint* hint) const;
  Atom InternAtom(const char* name) const;
  static void DestroyImage(XImage* image);
  bool SendEvent(Window w, bool propagate, long mask, XEvent* event) const;
  void Sync(bool discard) const;
  void TestFakeKeyEvent(uint8_t code, bool press, unsigned long delay) const;
  void TestFakeButtonEvent(unsigned button, bool press, unsigned long delay) const;
};

// Holds the server grabbed for its scope, an exception's way out included.
// A grab within a grab is counted: the server is let go when the outermost
// one ends.
class TServerGrab {
public:
  explicit TServerGrab(const TTavikXLib& x) : X(x), Hold(x.GrabLock) {
    if (X.GrabDepth++ == 0) X.GrabServer();
  }
  ~TServerGrab() {
    if (--X.GrabDepth > 0) return;
    X.UngrabServer();
    X.Flush();
  }
  TServerGrab(const TServerGrab&) = delete;
  TServerGrab& operator=(const TServerGrab&) = delete;

private:
  const TTavikXLib& X;
  std::lock_guard<std::recursive_mutex> Hold;
};

// The binding, created on the first call. Raises ETavikException
// "TTavikLib.Create: Unable to open display" when no display can be opened;
// a later call tries again (DISPLAY may have been set meanwhile).
TTavikXLib& TavikXLib();

// True once the binding exists; never opens the display.
bool TavikXLibLoaded();

// The start-up registry's stage 5 procedure (the display stays open until
// the process ends). The display is opened by its first user, not at
// start-up: a script that never touches the desktop makes no connection.
void TavikXLibRelease();

// The name the error handler prints for an X error code: "BadWindow" for 3,
// the decimal number for codes outside 1..17.
std::string XErrorCodeName(int code);

// Counts X errors raised on the calling thread instead of printing them while
// alive; used to probe features (MIT-SHM attach) whose failure is expected.
class TXErrorTrap {
public:
  TXErrorTrap();
  ~TXErrorTrap();
  TXErrorTrap(const TXErrorTrap&) = delete;
  TXErrorTrap& operator=(const TXErrorTrap&) = delete;
  int Count() const { return ErrorCount; }

private:
  friend int TavikXErrorHandler(Display*, XErrorEvent*);
  int ErrorCount = 0;
  TXErrorTrap* Outer;
};
