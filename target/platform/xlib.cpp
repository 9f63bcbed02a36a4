/*
 * Opens one X connection for the process on first use and wraps the Xlib calls made on it.
 * Requests travel asynchronously and their errors reach TavikXErrorHandler later, so code that
 * must know the outcome sets a TXErrorTrap, waits for a reply or a sync, and then reads the count.
 * An unmapped window of the connection's own brings back the server's time and the window
 * manager's answers as events, taken under GrabLock. Pings use a second connection under PingLock,
 * so that their traffic on the root window stays out of the main event queue.
 */
#include "target/platform/xlib.h"

#include <X11/Xatom.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstddef>
#include <memory>

#include "core/base.h"
#include "core/initializations.h"
#include "target/platform/x11libraries.h"

namespace {

// Guards Instance while it is made. Ready is the same pointer, published for readers that do not
// take the lock.
std::mutex CreateLock;
std::unique_ptr<TTavikXLib> Instance;
std::atomic<TTavikXLib*> Ready{nullptr};

// The innermost error trap of the calling thread, if any.
thread_local TXErrorTrap* ActiveTrap = nullptr;

// In the order of the core protocol's error codes, which start at 1.
constexpr const char* ErrorNames[] = {
    "BadRequest", "BadValue", "BadWindow",   "BadPixmap", "BadAtom",   "BadCursor",
    "BadFont",    "BadMatch", "BadDrawable", "BadAccess", "BadAlloc",  "BadColor",
    "BadGC",      "BadIDChoice", "BadName",  "BadLength", "BadImplementation"};

// An input-only window of the connection's own, never mapped, that tells
// of changes to its properties and of its configuration.
Window OwnWindowOf(const TTavikXLib& x) {
  if (x.OwnWindow == 0) {
    XSetWindowAttributes attr{};
    // PropertyChangeMask serves ServerTime, StructureNotifyMask serves WindowManagerKeepsUp;
    // without them neither would see an event.
    attr.event_mask = PropertyChangeMask | StructureNotifyMask;
    x.OwnWindow = X11Library().XCreateWindow(x.Connection, x.DesktopWindow(), -1, -1, 1, 1, 0, 0, InputOnly,
                                             CopyFromParent, CWEventMask, &attr);
  }
  return x.OwnWindow;
}

}  // namespace

std::string XErrorCodeName(int code) {
  constexpr int count = sizeof(ErrorNames) / sizeof(ErrorNames[0]);
  // Code 3 reads ErrorNames[2], "BadWindow"; 17 is the last one named. Codes beyond that belong to
  // extensions and are given as the number.
  if (code >= 1 && code <= count) return ErrorNames[code - 1];
  return std::to_string(code);
}

// Xlib's default handler would end the process on a protocol error; this one lets it go on,
// whether a trap counts the error or the line is printed.
int TavikXErrorHandler(Display*, XErrorEvent* event) {
  if (ActiveTrap) {
    ++ActiveTrap->ErrorCount;
    return 0;
  }
  // The program's own line: a script's Write still waiting for its line end
  // goes out first, whole, and this line starts one of its own.
  OutputProgramLine(Format("Xlib error suppressed: %s", XErrorCodeName(event->error_code)));
  return 0;
}

// Traps nest as a stack for each thread: an error counts for the innermost one only, and the outer
// one takes over again when that ends. They must therefore end in the reverse order of their
// making, as local variables do.
TXErrorTrap::TXErrorTrap() : Outer(ActiveTrap) { ActiveTrap = this; }
TXErrorTrap::~TXErrorTrap() { ActiveTrap = Outer; }

TTavikXLib& TavikXLib() {
  // The usual way, without a lock. The acquire pairs with the release below, so a thread that sees
  // the pointer also sees the fields filled in before it.
  if (TTavikXLib* lib = Ready.load(std::memory_order_acquire)) return *lib;
  std::lock_guard guard(CreateLock);
  // Asked again under the lock: another thread may have made the instance while this one waited.
  if (!Instance) {
    // Thread support must be switched on before any other Xlib call.
    static const bool threadsReady = [] {
      X11Library().XInitThreads();
      X11Library().XSetErrorHandler(TavikXErrorHandler);
      return true;
    }();
    (void)threadsReady;
    Display* display = X11Library().XOpenDisplay(nullptr);
    // Instance is still empty here, so a later call tries to open the display again.
    if (!display) RaiseTavikException("TTavikLib.Create: Unable to open display");
    auto lib = std::make_unique<TTavikXLib>();
    lib->Connection = display;
    // Atoms are asked through lib itself. A call of TavikXLib at this point would wait for
    // CreateLock, which this thread holds.
    lib->NetActiveWindow = lib->InternAtom("_NET_ACTIVE_WINDOW");
    lib->NetWmPid = lib->InternAtom("_NET_WM_PID");
    lib->WmState = lib->InternAtom("WM_STATE");
    lib->LentKeys = lib->InternAtom("_TAVIK_LENT_CODES");
    lib->HeldKeys = lib->InternAtom("_TAVIK_HELD_KEYS");
    int major = 0, minor = 0;
    Bool pixmaps = False;
    lib->HasShm = XextLibrary().XShmQueryVersion(display, &major, &minor, &pixmaps);
    Instance = std::move(lib);
  }
  // Published last, once the fields are filled in.
  Ready.store(Instance.get(), std::memory_order_release);
  return *Instance;
}

// Asks without opening a connection, unlike TavikXLib.
bool TavikXLibLoaded() { return Ready.load(std::memory_order_acquire) != nullptr; }

// The display is deliberately never closed: other singletons released later
// in the same stage, and threads still winding down, may hold windows of it.
void TavikXLibRelease() {}

// These calls return a Status, where nonzero means success. Calls such as XGetWindowProperty and
// XkbGetState return Success, which is 0; hence the two kinds of comparison among the wrappers.
bool TTavikXLib::GetWindowAttributes(Window w, XWindowAttributes* attr) const {
  return X11Library().XGetWindowAttributes(Connection, w, attr) != 0;
}

// Xlib buffers requests; those without a reply may stay in the process until a flush, a sync or a
// call that waits for the server.
void TTavikXLib::Flush() const { X11Library().XFlush(Connection); }

bool TTavikXLib::TranslateCoordinates(Window src, Window dest, int srcX, int srcY, int* destX,
                                      int* destY, Window* child) const {
  return X11Library().XTranslateCoordinates(Connection, src, dest, srcX, srcY, destX, destY, child) != 0;
}

// The children come in memory of Xlib's, which the caller gives back with Free.
bool TTavikXLib::QueryTree(Window w, Window* root, Window* parent, Window** children,
                           unsigned* count) const {
  return X11Library().XQueryTree(Connection, w, root, parent, children, count) != 0;
}

bool TTavikXLib::QueryPointer(Window w, Window* root, Window* child, int* rootX, int* rootY,
                              int* winX, int* winY, unsigned* mask) const {
  return X11Library().XQueryPointer(Connection, w, root, child, rootX, rootY, winX, winY, mask) != 0;
}

void TTavikXLib::WarpPointer(Window src, Window dest, int srcX, int srcY, unsigned srcW,
                             unsigned srcH, int destX, int destY) const {
  X11Library().XWarpPointer(Connection, src, dest, srcX, srcY, srcW, srcH, destX, destY);
}

// 0 when no key carries the keysym. Keycodes end at 255, so the narrowing loses nothing.
uint8_t TTavikXLib::KeysymToKeycode(KeySym sym) const {
  return static_cast<uint8_t>(X11Library().XKeysymToKeycode(Connection, sym));
}

namespace {

// An empty mapping when the server gives none.
TTavikXLib::TKeyboardMapping KeyboardMapping(Display* display, int firstCode, int count) {
  TTavikXLib::TKeyboardMapping mapping;
  int perCode = 0;
  KeySym* syms = X11Library().XGetKeyboardMapping(display, static_cast<KeyCode>(firstCode), count, &perCode);
  if (!syms) return mapping;
  mapping.MinCode = firstCode;
  mapping.KeysymsPerCode = perCode;
  // Copied row by row, one row of perCode keysyms for each code. With a first code of 8 and 7
  // keysyms a code, those of code 38 start at (38 - 8) * 7 = 210.
  mapping.Keysyms.assign(syms, syms + static_cast<size_t>(count) * perCode);
  X11Library().XFree(syms);
  return mapping;
}

}  // namespace

TTavikXLib::TKeyboardMapping TTavikXLib::GetKeyboardMapping() const {
  int minCode = 0, maxCode = 0;
  X11Library().XDisplayKeycodes(Connection, &minCode, &maxCode);
  // Both ends count: codes 8 to 255 are 248 codes.
  return KeyboardMapping(Connection, minCode, maxCode - minCode + 1);
}

TTavikXLib::TKeyboardMapping TTavikXLib::GetKeyboardMapping(uint8_t code) const {
  int minCode = 0, maxCode = 0;
  X11Library().XDisplayKeycodes(Connection, &minCode, &maxCode);
  // The server refuses a code outside its range as an error, so it is answered here with an empty
  // mapping.
  if (code < minCode || code > maxCode) return {};
  return KeyboardMapping(Connection, code, 1);
}

void TTavikXLib::ChangeKeyboardMapping(const std::vector<TKeyRun>& runs, XkbDescPtr keys,
                                       XkbMapChangesRec* changes) const {
  // The description's changes go first and the runs after them, so where both touch a key the run
  // has the last word.
  if (keys && changes) X11Library().XkbChangeMap(Connection, keys, changes);
  // The number of codes follows from the run's length: 14 keysyms at 7 a code change two codes
  // from First on. PerCode must not be 0.
  for (const TKeyRun& run : runs)
    X11Library().XChangeKeyboardMapping(Connection, run.First, run.PerCode, const_cast<KeySym*>(run.Keysyms.data()),
                                        static_cast<int>(run.Keysyms.size()) / run.PerCode);
  // Waits until the server has carried out the changes, so that its notices of them are in the
  // queue for the loop below.
  X11Library().XSync(Connection, False);
  // Nothing else reads this connection's events: the server's notices of
  // the change are taken here, which also keeps them from piling up.
  XEvent event;
  // Each notice also refreshes Xlib's own copy of the mapping; without that, KeysymToKeycode could
  // go on answering from the old one.
  while (X11Library().XCheckTypedEvent(Connection, MappingNotify, &event))
    X11Library().XRefreshKeyboardMapping(&event.xmapping);
  // Widths 2 to 101 in turn: the window's own width (1) answers none.
  AskedBefore = LastAsked;
  // After 40 comes 42, after 100 comes 2: two requests in a row never carry the same width, so an
  // answer can be told from the one before.
  LastAsked = {AskedBefore.Width % 100 + 2, false};
  XWindowChanges request{};
  request.width = static_cast<int>(LastAsked.Width);
  // A window manager that redirects the root's children gets this as a request and has to carry it
  // out itself. The ConfigureNotify with the new width thus shows that it has worked through its
  // events up to here.
  X11Library().XConfigureWindow(Connection, OwnWindowOf(*this), CWWidth, &request);
  X11Library().XFlush(Connection);
}

// Works on the description in memory and notes in changes what differs; the server learns of it
// through ChangeKeyboardMapping.
bool TTavikXLib::ChangeTypesOfKey(XkbDescPtr keys, uint8_t code, int groups, int* type, XkbMapChangesRec* changes) {
  return X11Library().XkbChangeTypesOfKey(keys, code, groups, XkbGroup1Mask, type, changes) == Success;
}

// The result points into the description, whose keysym table may move to make room, so pointers
// taken into it earlier may no longer hold. Null when there is no memory.
KeySym* TTavikXLib::ResizeKeySyms(XkbDescPtr keys, uint8_t code, int count) {
  return X11Library().XkbResizeKeySyms(keys, code, count);
}

// Tells whether the request before the last one has been answered, so the manager may lag by one
// change. It does not wait for the manager: the sync only fetches the notices that the server has
// already sent.
bool TTavikXLib::WindowManagerKeepsUp() const {
  std::lock_guard hold(GrabLock);
  if (AskedBefore.Answered) return true;
  X11Library().XSync(Connection, False);
  XEvent event;
  const Window own = OwnWindowOf(*this);
  while (X11Library().XCheckTypedWindowEvent(Connection, own, ConfigureNotify, &event)) {
    const auto width = static_cast<unsigned>(event.xconfigure.width);
    // A width of 1 is the window's initial one and no answer to a request.
    if (width >= 2) ++ManagerAnswers;
    if (width == LastAsked.Width) LastAsked.Answered = true;
    // The manager takes requests in order, so an answer to the last one covers the one before:
    // with 40 and then 42 asked, a notice of 42 settles both.
    if (width == AskedBefore.Width || LastAsked.Answered) AskedBefore.Answered = true;
  }
  return AskedBefore.Answered;
}

// The caller owns the description and ends it with FreeKeyboardDescription; null when the server
// gives none.
XkbDescPtr TTavikXLib::GetKeyboardDescription() const {
  return X11Library().XkbGetMap(Connection, XkbKeyTypesMask | XkbKeySymsMask | XkbKeyActionsMask | XkbExplicitComponentsMask,
                                XkbUseCoreKbd);
}

void TTavikXLib::FreeKeyboardDescription(XkbDescPtr description) {
  if (description) X11Library().XkbFreeKeyboard(description, XkbAllComponentsMask, True);
}

bool TTavikXLib::GetKeyboardState(XkbStateRec* state) const {
  return X11Library().XkbGetState(Connection, XkbUseCoreKbd, state) == Success;
}

// affect chooses the modifiers and values their new state: one in affect but not in values is
// unlocked, one outside affect stays as it is.
void TTavikXLib::LockModifiers(unsigned affect, unsigned values) const {
  X11Library().XkbLockModifiers(Connection, XkbUseCoreKbd, affect, values);
}

// Groups count from 0.
void TTavikXLib::LockGroup(unsigned group) const {
  X11Library().XkbLockGroup(Connection, XkbUseCoreKbd, group);
}

Window TTavikXLib::DesktopWindow() const { return X11Library().XDefaultRootWindow(Connection); }

// Until UngrabServer the server serves no other client's requests, so each grab needs its release
// on every path.
void TTavikXLib::GrabServer() const { X11Library().XGrabServer(Connection); }

// Buffered like other requests: the other clients wait on until a flush or sync sends it.
void TTavikXLib::UngrabServer() const { X11Library().XUngrabServer(Connection); }

namespace {

// Takes the notice of a change of one property of one window.
struct TPropertyNotice {
  Window Of;
  Atom Property;
};
// Xlib calls this while it holds the display's lock, so it must not call Xlib itself.
Bool IsPropertyNotice(Display*, XEvent* event, XPointer wanted) {
  const auto* notice = reinterpret_cast<const TPropertyNotice*>(wanted);
  return event->type == PropertyNotify && event->xproperty.window == notice->Of &&
         event->xproperty.atom == notice->Property;
}

// The window a window's _NET_SUPPORTING_WM_CHECK names, 0 when it names
// none or the window is gone (asked quietly: a gone window is an answer).
Window CheckWindowOf(const TTavikXLib& x, Window w, Atom check) {
  TXErrorTrap trap;
  Atom type;
  int format = 0;
  unsigned long items = 0, after = 0;
  unsigned char* value = nullptr;
  // A missing property is a success without a value, hence the second test.
  if (!x.GetWindowProperty(w, check, 0, 1, false, XA_WINDOW, &type, &format, &items, &after, &value) || !value)
    return 0;
  // Xlib hands out items of format 32 as longs, 8 bytes each on 64-bit Linux, so reading them as
  // uint32_t would be wrong.
  const Window named = format == 32 && items == 1 ? *reinterpret_cast<const unsigned long*>(value) : 0;
  TTavikXLib::Free(value);
  // The property call waited for its reply, so an error about a gone window has been counted by
  // now, without a sync.
  return trap.Count() == 0 ? named : 0;
}

}  // namespace

Time TTavikXLib::ServerTime() const {
  // One thread at a time waits for the own window's notices.
  std::lock_guard hold(GrabLock);
  const Window own = OwnWindowOf(*this);
  // Appending nothing changes nothing but is still a change with a time;
  // after the sync its notice is in the queue. Other notices of the window
  // stay there for whoever waits for them.
  X11Library().XChangeProperty(Connection, own, LentKeys, XA_CARDINAL, 32, PropModeAppend, nullptr, 0);
  X11Library().XSync(Connection, False);
  // Stays 0 when no notice came, as when the own window could not be made.
  Time time = 0;
  XEvent event;
  TPropertyNotice notice{own, LentKeys};
  // Takes every such notice and keeps the last, so an older one left in the queue does not pass
  // for the present time.
  while (X11Library().XCheckIfEvent(Connection, &event, IsPropertyNotice, reinterpret_cast<XPointer>(&notice)))
    time = event.xproperty.time;
  return time;
}

bool TTavikXLib::WindowManagerRunning() const {
  const Atom check = InternAtom("_NET_SUPPORTING_WM_CHECK");
  const Window manager = CheckWindowOf(*this, DesktopWindow(), check);
  // The root's property can outlast the manager that set it, so the window it names must exist and
  // name itself. The test for 0 comes first, because a lookup that fails gives 0 as well and would
  // look equal.
  return manager != 0 && CheckWindowOf(*this, manager, check) == manager;
}

// The answer need not be a window: None and PointerRoot are possible values too.
Window TTavikXLib::GetInputFocus() const {
  Window focus = None;
  int revert = 0;
  X11Library().XGetInputFocus(Connection, &focus, &revert);
  return focus;
}

bool TTavikXLib::FocusAndRaise(Window w) const {
  TXErrorTrap trap;
  X11Library().XRaiseWindow(Connection, w);
  // Back to the parent when the window goes: never to the window under
  // the pointer.
  X11Library().XSetInputFocus(Connection, w, RevertToParent, CurrentTime);
  // Neither request has a reply. The sync brings their errors in before the count is read, such as
  // the one for a window that is not viewable.
  X11Library().XSync(Connection, False);
  return trap.Count() == 0;
}

std::vector<std::vector<uint8_t>> TTavikXLib::GetModifierKeys() const {
  // Eight lists whatever the server says, in the protocol's order: Shift, Lock, Control, Mod1 to
  // Mod5. The map is one flat array: with 4 codes a modifier, Control's are at 8 to 11, and 0
  // marks an unused place.
  std::vector<std::vector<uint8_t>> keys(8);
  XModifierKeymap* map = X11Library().XGetModifierMapping(Connection);
  if (!map) return keys;
  for (int modifier = 0; modifier < 8; ++modifier)
    for (int i = 0; i < map->max_keypermod; ++i)
      if (const KeyCode code = map->modifiermap[modifier * map->max_keypermod + i]; code != 0)
        keys[modifier].push_back(code);
  X11Library().XFreeModifiermap(map);
  return keys;
}

// Xlib owns the name, so it is copied and not freed.
std::string TTavikXLib::KeysymName(KeySym sym) {
  const char* name = sym == NoSymbol ? nullptr : X11Library().XKeysymToString(sym);
  return name ? name : "";
}

bool TTavikXLib::AnswersPing(Window w) const {
  TXErrorTrap trap;  // a window that went meanwhile answers nothing
  Atom type;
  int format = 0;
  unsigned long items = 0, after = 0;
  unsigned char* value = nullptr;
  // Reads at most 64 atoms; one listed after those is not seen.
  if (!GetWindowProperty(w, InternAtom("WM_PROTOCOLS"), 0, 64, false, XA_ATOM, &type, &format, &items, &after,
                         &value) ||
      !value)
    return false;
  const Atom ping = InternAtom("_NET_WM_PING");
  const auto* atoms = reinterpret_cast<const unsigned long*>(value);
  // The format is tested first, so that other data is never read as atoms.
  const bool answers = format == 32 && std::find(atoms, atoms + items, ping) != atoms + items;
  Free(value);
  return answers;
}

namespace {

// The process X-Resource names for the client of a window, 0 for none.
pid_t ServerNamedProcess(Display* d, Window w) {
  XResClientIdSpec spec{w, XRES_CLIENT_ID_PID_MASK};
  long count = 0;
  XResClientIdValue* ids = nullptr;
  if (XResLibrary().XResQueryClientIds(d, 1, &spec, &count, &ids) != Success) return 0;
  pid_t pid = 0;
  // Stops at the first positive process id; an entry that holds none gives -1 and is passed over.
  for (long i = 0; i < count && pid <= 0; ++i) pid = XResLibrary().XResGetClientPid(&ids[i]);
  XResLibrary().XResClientIdsDestroy(count, ids);
  return pid > 0 ? pid : 0;
}

}  // namespace

pid_t TTavikXLib::ClientProcess(Window w) const {
  try {
    TXErrorTrap trap;  // a server without the extension, a window gone
    // The server's process ids are ours where it names this process so.
    static const bool ours = ServerNamedProcess(Connection, OwnWindowOf(*this)) == ::getpid();
    // Settled once for the process, by asking for the own window, whose owner is known. A server
    // on another machine or in another process namespace names a different number, and its ids
    // would point at unrelated processes here.
    if (!ours) return 0;
    const pid_t pid = ServerNamedProcess(Connection, w);
    return trap.Count() == 0 ? pid : 0;
  } catch (const std::exception&) {
    return 0;  // no libXRes
  }
}

std::vector<std::string> TTavikXLib::ServerSocketNames() const {
  sockaddr_un address{};
  socklen_t length = sizeof address;
  // A display reached over TCP has another address family, and an unnamed socket has no bytes
  // after the family; both give no names.
  if (::getpeername(X11Library().XConnectionNumber(Connection), reinterpret_cast<sockaddr*>(&address), &length) != 0 ||
      address.sun_family != AF_UNIX || length <= offsetof(sockaddr_un, sun_path))
    return {};
  // Built from the length and not as a C string, since an abstract name starts with a NUL and
  // would come out empty.
  std::string name(address.sun_path, length - offsetof(sockaddr_un, sun_path));
  while (!name.empty() && name.back() == 0) name.pop_back();  // a path's terminator
  if (name.empty()) return {};
  const std::string path = name[0] == 0 ? name.substr(1) : name;
  // Both spellings of one name, because X servers commonly listen on the path and on the abstract
  // name: "/tmp/.X11-unix/X0" is returned as it is and with a NUL in front. This is the form in
  // which UnreadBytesFrom takes its peers.
  return {path, std::string(1, '\0') + path};
}

EPingSent TTavikXLib::SendPing(Window w, uint32_t stamp) const {
  std::lock_guard hold(PingLock);
  if (!PingConnection) {
    // The same display by its name, but a connection of its own with its own event queue.
    PingConnection = X11Library().XOpenDisplay(X11Library().XDisplayString(Connection));
    if (!PingConnection) return EPingSent::CANNOT;
  }
  Display* const d = PingConnection;
  const Window root = X11Library().XDefaultRootWindow(d);
  TXErrorTrap trap;
  if (!PingsListened) {
    // Listening before the ping goes out, so that its answer is heard:
    // toolkits send it for the clients that hear the root's children (GTK)
    // or the root itself (Qt 6).
    X11Library().XSelectInput(d, root, SubstructureNotifyMask | StructureNotifyMask);
    PingsListened = true;
  }
  XEvent ping{};
  ping.xclient.type = ClientMessage;
  ping.xclient.window = w;
  ping.xclient.message_type = X11Library().XInternAtom(d, "WM_PROTOCOLS", False);
  ping.xclient.format = 32;
  // The message carries the protocol, the stamp and the window. The client sends the same data
  // back to the root, where PingAnswers reads the stamp and the window to tell which ping was
  // answered.
  ping.xclient.data.l[0] = static_cast<long>(X11Library().XInternAtom(d, "_NET_WM_PING", False));
  ping.xclient.data.l[1] = stamp;
  ping.xclient.data.l[2] = static_cast<long>(w);
  // No event mask: the event goes to the client that made the window.
  X11Library().XSendEvent(d, w, False, NoEventMask, &ping);
  // XSendEvent has no reply; after the sync, an error about a window that is gone has been
  // counted.
  X11Library().XSync(d, False);
  return trap.Count() == 0 ? EPingSent::SENT : EPingSent::WINDOW_GONE;
}

// Gives pairs of window and stamp. PingLock is held during the wait, so a SendPing from another
// thread may be held up for as long as waitMs.
std::vector<std::pair<Window, uint32_t>> TTavikXLib::PingAnswers(int waitMs) const {
  std::vector<std::pair<Window, uint32_t>> answers;
  std::lock_guard hold(PingLock);
  // Without an earlier SendPing nothing can arrive, so this returns at once instead of waiting.
  if (!PingConnection || !PingsListened) return answers;
  Display* const d = PingConnection;
  const Atom ping = X11Library().XInternAtom(d, "_NET_WM_PING", False);
  // Events already read into Xlib's queue no longer make the socket readable, so polling with some
  // of them pending could sleep in vain.
  if (waitMs > 0 && X11Library().XPending(d) == 0) {
    pollfd wait{X11Library().XConnectionNumber(d), POLLIN, 0};
    ::poll(&wait, 1, waitMs);
  }
  // Everything else that happens to the root's children is dropped.
  while (X11Library().XPending(d) > 0) {
    XEvent event;
    X11Library().XNextEvent(d, &event);
    if (event.type == ClientMessage && event.xclient.format == 32 &&
        static_cast<Atom>(event.xclient.data.l[0]) == ping)
      answers.emplace_back(static_cast<Window>(event.xclient.data.l[2]),
                           static_cast<uint32_t>(event.xclient.data.l[1]));
  }
  return answers;
}

void TTavikXLib::StopListeningForPings() const {
  std::lock_guard hold(PingLock);
  if (!PingConnection) return;
  // Closed, with what came meanwhile: the next ping opens it again, and
  // nothing of it outlives the process's last text.
  X11Library().XCloseDisplay(PingConnection);
  PingConnection = nullptr;
  // The selection of events belongs to the closed connection. Left set, it would keep SendPing
  // from listening on the next one.
  PingsListened = false;
}

// For format 32 Xlib expects an array of longs, whatever their size, hence the vector's type. The
// old value is replaced whole, and an empty vector leaves an empty property.
void TTavikXLib::ChangeProperty(Window w, Atom property, Atom type, const std::vector<unsigned long>& items) const {
  X11Library().XChangeProperty(Connection, w, property, type, 32, PropModeReplace,
                               reinterpret_cast<const unsigned char*>(items.data()), static_cast<int>(items.size()));
}

void TTavikXLib::DeleteProperty(Window w, Atom property) const {
  X11Library().XDeleteProperty(Connection, w, property);
}

// Null when the server refuses, as for a rectangle that reaches beyond the screen. The caller ends
// the image with DestroyImage.
XImage* TTavikXLib::GetImage(Window w, int x, int y, unsigned width, unsigned height) const {
  return X11Library().XGetImage(Connection, w, x, y, width, height, AllPlanes, ZPixmap);
}

// offset and length count units of 4 bytes, whatever the format. The value is Xlib's memory and
// goes back through Free.
bool TTavikXLib::GetWindowProperty(Window w, Atom property, long offset, long length, bool del,
                                   Atom reqType, Atom* actualType, int* actualFormat,
                                   unsigned long* items, unsigned long* bytesAfter,
                                   unsigned char** value) const {
  return X11Library().XGetWindowProperty(Connection, w, property, offset, length, del, reqType, actualType,
                              actualFormat, items, bytesAfter, value) == Success;
}

KeySym TTavikXLib::StringToKeysym(const char* name) { return X11Library().XStringToKeysym(name); }

void TTavikXLib::MoveResizeWindow(Window w, int x, int y, unsigned width, unsigned height) const {
  X11Library().XMoveResizeWindow(Connection, w, x, y, width, height);
}

void TTavikXLib::QueryKeymap(char keys[32]) const { X11Library().XQueryKeymap(Connection, keys); }

// The text in prop is the caller's to give back with Free.
bool TTavikXLib::GetWMName(Window w, XTextProperty* prop) const {
  return X11Library().XGetWMName(Connection, w, prop) != 0;
}

void TTavikXLib::Free(void* data) { X11Library().XFree(data); }

// Both names in the hint are the caller's to give back with Free, each by itself.
bool TTavikXLib::GetClassHint(Window w, XClassHint* hint) const {
  return X11Library().XGetClassHint(Connection, w, hint) != 0;
}

// False makes the server create an atom that does not exist yet, so an unknown name still gets a
// usable one.
Atom TTavikXLib::InternAtom(const char* name) const { return X11Library().XInternAtom(Connection, name, False); }

// Frees the pixels along with the image, so data that belongs to something else must be taken out
// of it first, as XCaptureBGRA does.
void TTavikXLib::DestroyImage(XImage* image) { XDestroyImage(image); }

// True tells that the event could be encoded for sending, not that a client received it; a window
// that is gone shows up as an error later.
bool TTavikXLib::SendEvent(Window w, bool propagate, long mask, XEvent* event) const {
  return X11Library().XSendEvent(Connection, w, propagate, mask, event) != 0;
}

// With discard set, the queued events are thrown away, among them the own window's notices that
// WindowManagerKeepsUp reads.
void TTavikXLib::Sync(bool discard) const { X11Library().XSync(Connection, discard); }

// The delay is in milliseconds and passes in the server before the event; the call itself does not
// wait, and the request stays buffered until a flush or sync.
void TTavikXLib::TestFakeKeyEvent(uint8_t code, bool press, unsigned long delay) const {
  XtstLibrary().XTestFakeKeyEvent(Connection, code, press, delay);
}

void TTavikXLib::TestFakeButtonEvent(unsigned button, bool press, unsigned long delay) const {
  XtstLibrary().XTestFakeButtonEvent(Connection, button, press, delay);
}

namespace {
const TInitMethodRegistration FreeXLib(5, &TavikXLibRelease, "TavikXLib", -50);
}  // namespace
