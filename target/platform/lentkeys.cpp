#include "target/platform/lentkeys.h"

#include <X11/Xatom.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <bitset>
#include <cctype>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <map>
#include <mutex>
#include <optional>
#include <system_error>
#include <thread>
#include <unordered_map>
#include <unordered_set>

#include "core/base.h"
#include "core/processes.h"
#include "core/threading.h"
#include "target/platform/keycodes.h"
#include "target/platform/socketdiag.h"

namespace {

using TClock = std::chrono::steady_clock;

// How long a lent code keeps its keysym after its last key event when the
// window that got it answers no ping: the time such a client is given to
// read its events.
constexpr std::chrono::milliseconds KeepBound{1000};

// How long a window that answers pings may take to answer one before a text
// that waits for it ends with an error: a program busy for seconds
// (starting up, loading a file) still gets its text right.
constexpr std::chrono::seconds AnswerBound{10};

// How often the kernel is asked whether the client of a window that
// answers no ping reads.
constexpr std::chrono::milliseconds LookEvery{10};

// How long a text waits for a code when none is to be had, and how often
// it looks again meanwhile.
constexpr std::chrono::milliseconds WaitForCode{5000};
constexpr std::chrono::milliseconds WaitStep{20};

// How long a change of the mapping waits for the window manager to take in
// the ones before the last.
constexpr std::chrono::milliseconds ManagerBound{3000};

// A typing process writes its records anew this often, so that they never
// look old while it types; a record of an owner that cannot be looked up is
// old after OldRecordMs of the server's clock.
constexpr std::chrono::seconds RestampEvery{10};
constexpr uint32_t OldRecordMs = 60000;

// The first eight keysyms of a key decide the modifiers; beyond them
// nothing of the mapping is consulted.
constexpr int LevelsConsulted = 8;

// Who lent a code: a process id means something only on the machine (the
// kernel, known by its boot id) and in the pid namespace it was taken in.
struct TOwner {
  std::array<uint32_t, 4> Machine{};  // zero when unknown
  uint64_t PidSpace = 0;              // the namespace's inode, zero when unknown
  uint32_t Pid = 0;
  bool operator==(const TOwner&) const = default;
};

std::array<uint32_t, 4> BootId() {
  std::array<uint32_t, 4> id{};
  std::ifstream file("/proc/sys/kernel/random/boot_id");
  std::string text, hex;
  std::getline(file, text);
  for (char c : text)
    if (std::isxdigit(static_cast<unsigned char>(c))) hex += c;
  if (hex.size() != 32) return {};
  for (size_t i = 0; i < 4; ++i) id[i] = static_cast<uint32_t>(std::stoul(hex.substr(i * 8, 8), nullptr, 16));
  return id;
}

TOwner Self() {
  static const TOwner here = [] {
    TOwner owner;
    owner.Machine = BootId();
    struct stat space;
    if (::stat("/proc/self/ns/pid", &space) == 0) owner.PidSpace = space.st_ino;
    return owner;
  }();
  TOwner self = here;
  self.Pid = static_cast<uint32_t>(::getpid());
  return self;
}

// Whether this process can look the owner's process id up: the same
// machine and pid namespace, both known.
bool CanLookUp(const TOwner& owner) {
  const TOwner self = Self();
  return self.Machine != std::array<uint32_t, 4>{} && self.PidSpace != 0 && owner.Machine == self.Machine &&
         owner.PidSpace == self.PidSpace;
}

// An owner in a record: seven 32-bit items.
void PutOwner(std::vector<unsigned long>& items, const TOwner& o) {
  items.insert(items.end(),
               {o.Machine[0], o.Machine[1], o.Machine[2], o.Machine[3], o.PidSpace >> 32, o.PidSpace & 0xFFFFFFFF, o.Pid});
}

TOwner GetOwner(const unsigned long* l) {
  TOwner owner;
  for (size_t m = 0; m < 4; ++m) owner.Machine[m] = static_cast<uint32_t>(l[m]);
  owner.PidSpace = uint64_t(static_cast<uint32_t>(l[4])) << 32 | static_cast<uint32_t>(l[5]);
  owner.Pid = static_cast<uint32_t>(l[6]);
  return owner;
}

// The last key typed with a code into one window, as long as the window
// has not been seen to read it.
struct TUnreadKey {
  Window Reader = 0;
  uint64_t Key = 0;              // the process's count of lent keys at its release
  TClock::time_point KeepUntil;  // read by then, for a window that answers no ping
};

// A code this process has bound.
struct TLentCode {
  uint8_t Code = 0;
  uint64_t Serial = 0;  // the process's count of codes bound, when this one was: a code taken away
                        // and bound again is another
  std::array<KeySym, 4> Levels{};  // its keysym on each level (TKeyChoice::Level)
  int Users = 0;   // texts that hold it
  int InHand = 0;  // texts that chose it and have not released its key yet
  std::vector<TUnreadKey> Unread;
};

// A window that got keys of lent codes.
struct TReader {
  bool Pings = false;      // answers pings
  bool Gone = false;       // reads nothing more
  uint64_t ReadUpTo = 0;   // every key up to this count is read
  uint64_t AskedUpTo = 0;  // the count the last ping sent covers
  // For a window that answers no ping: its client's process, where the
  // server names it (0 where not), and the names of the server's socket.
  // A client that is stopped (SIGSTOP, a debugger) reads nothing, and its
  // second begins once it runs again; one whose connection holds bytes it
  // has not read (busy: loading a file, or an event handler that takes
  // long) has not taken in the keys sent before them.
  pid_t Process = 0;
  std::vector<std::string> Server;
  mutable TClock::time_point SeenStopped{};
  mutable std::optional<TClock::time_point> UnreadSince;  // since when its connection holds unread bytes
  mutable TClock::time_point Looked{};  // when the kernel was last asked
  mutable bool Behind = false;
  // Whether its client reads nothing now: stopped, or bytes of its
  // connection unread. The kernel is asked every few milliseconds.
  bool NotReading(TClock::time_point now) const {
    if (Process == 0) return false;
    if (now < Looked + LookEvery) return Behind;
    Looked = now;
    TProcessStat stat;
    const bool stopped = ReadProcessStat(Process, stat) && (stat.State == 'T' || stat.State == 't');
    if (stopped) SeenStopped = now;
    const bool unread = !stopped && UnreadBytesFrom(Process, Server).value_or(0) > 0;
    if (!unread)
      UnreadSince.reset();
    else if (!UnreadSince)
      UnreadSince = now;
    Behind = stopped || unread;
    return Behind;
  }
};

// A ping sent and not answered yet.
struct TPing {
  Window To = 0;
  uint32_t Stamp = 0;
  uint64_t Covers = 0;  // the count of lent keys when it went out
  TClock::time_point Sent;
};

// One entry of the root window's record: who lent which code to which
// keysym, and the server's time when the owner last wrote it.
struct TRecord {
  TOwner Owner;
  uint32_t Code = 0;
  uint32_t Sym = 0;
  uint32_t Stamp = 0;
};
constexpr size_t RecordItems = 10;

struct TLentState {
  std::mutex Lock;
  std::vector<TLentCode> Codes;
  TClock::time_point Stamped;  // when this process last wrote its records
  uint64_t Keys = 0;           // lent keys released so far
  uint64_t Bound = 0;          // codes bound so far
  std::unordered_map<Window, TReader> Readers;
  std::vector<TPing> Pings;
  uint32_t NextStamp = static_cast<uint32_t>(::getpid()) << 16;
  TClock::time_point LastChange;   // of the mapping, by this process
  TClock::time_point LastSlowKey;  // released into a window that answers no ping
  // The codes from SpanLow to SpanHigh: every change names both first.
  uint8_t SpanLow = 0, SpanHigh = 0;
  // The answers a window manager had given when it left a change
  // unanswered for ManagerBound: it is waited for again once it gives more.
  std::optional<unsigned> ManagerGivenUpAt;
  // When a text of the process last began or ended.
  TClock::time_point LastText;
  // The thread that keeps the codes between texts, while it runs; the
  // process's end stops it.
  std::thread Keeper;
  bool Keeping = false;
  bool Ending = false;
};

// Xlib's own keyboard handling (Tk's and plain Xlib clients') takes the
// notices of a change of the mapping in as the client reads its events, and
// at its next look-up of a key fetches the codes they name, from the lowest
// to the highest; a notice that comes while that fetch is on its way is
// forgotten, so a toolkit that looks keys up as it takes them in (Tk) types
// that code's old character until it handles the notice itself, after the
// keys. The fetch is answered after the change of a notice that came
// before its answer, so a change of codes the fetch names anyway is safe:
// the first notice of every change names every code from the lowest to the
// highest that was free or lent at the last quiet moment (a server on a
// busy machine sends a change's notices in parts, and the client may fetch
// on the first alone), and between quiet moments changes only codes between
// them.
//
// A quiet moment: no window that answers no ping may still be taking in a
// change, since the last one is a second old or no such window got a key
// for a second (the time such a client is given to read).
bool Quiet(const TLentState& state) {
  return TClock::now() >= std::min(state.LastChange, state.LastSlowKey) + KeepBound;
}

// Whether a code may change at a moment that is quiet or not: any code at a
// quiet one, else one between the two codes every change names.
bool MayChangeCode(const TLentState& state, bool quiet, uint8_t code) {
  return quiet || (state.SpanLow != 0 && code >= state.SpanLow && code <= state.SpanHigh);
}

// Made once and never freed: the process's end still returns the codes.
TLentState& State() {
  static TLentState* const state = new TLentState;
  return *state;
}

// The code's entry, for use at once: the entries move when codes go.
TLentCode* Find(TLentState& state, uint8_t code) {
  for (TLentCode& c : state.Codes)
    if (c.Code == code) return &c;
  return nullptr;
}

bool Carries(const TLentCode& c, KeySym sym) {
  return sym != NoSymbol && std::find(c.Levels.begin(), c.Levels.end(), sym) != c.Levels.end();
}

// The keysym a code's record names: its first level's.
KeySym RecordedSym(const TLentCode& c) { return c.Levels[0]; }

bool KeyRead(const TLentState& state, const TUnreadKey& key, TClock::time_point now) {
  const auto reader = state.Readers.find(key.Reader);
  if (reader == state.Readers.end()) return now >= key.KeepUntil;
  const TReader& r = reader->second;
  if (r.Pings) return r.Gone || r.ReadUpTo >= key.Key;
  if (r.Gone) return true;
  return !r.NotReading(now) && now >= std::max(key.KeepUntil, r.SeenStopped + KeepBound);
}

// Whether the key's window answers no ping and its client has read nothing
// since the key for longer than the bound: stopped, or with bytes unread
// all that time.
bool NotReadingPastTheBound(const TLentState& state, const TUnreadKey& key, TClock::time_point now) {
  const auto reader = state.Readers.find(key.Reader);
  if (reader == state.Readers.end() || reader->second.Pings || !reader->second.NotReading(now)) return false;
  const TClock::time_point keyed = key.KeepUntil - KeepBound;
  const std::optional<TClock::time_point>& unread = reader->second.UnreadSince;
  return now - (unread ? std::max(keyed, *unread) : keyed) > AnswerBound;
}

// Whether every key typed with the code was read: it may be bound again.
bool KeysRead(const TLentState& state, const TLentCode& c, TClock::time_point now) {
  return std::all_of(c.Unread.begin(), c.Unread.end(),
                     [&](const TUnreadKey& key) { return KeyRead(state, key, now); });
}

// Asks each window that got keys of the code and answers pings to show it
// read them, unless a ping that does is out already.
void Ask(const TTavikXLib& x, TLentState& state, const TLentCode& c) {
  for (const TUnreadKey& key : c.Unread) {
    TReader& reader = state.Readers[key.Reader];
    if (!reader.Pings || reader.Gone || reader.AskedUpTo >= key.Key) continue;
    const uint32_t stamp = state.NextStamp++;
    switch (x.SendPing(key.Reader, stamp)) {
      case EPingSent::SENT:
        reader.AskedUpTo = state.Keys;
        state.Pings.push_back({key.Reader, stamp, state.Keys, TClock::now()});
        break;
      case EPingSent::WINDOW_GONE:
        reader.Gone = true;
        break;
      case EPingSent::CANNOT:
        reader.Pings = false;  // its keys are given their second
        break;
    }
  }
}

// Takes in the answers that came: a window answers in order, so an answer
// covers the pings sent to it before as well. Pings that went unanswered
// long past the bound are forgotten (and may be sent again).
void TakeAnswers(const TTavikXLib& x, TLentState& state, const std::vector<std::pair<Window, uint32_t>>& answers) {
  for (const auto& [window, stamp] : answers) {
    const auto ping = std::find_if(state.Pings.begin(), state.Pings.end(),
                                   [&](const TPing& p) { return p.To == window && p.Stamp == stamp; });
    if (ping == state.Pings.end()) continue;
    const uint64_t covers = ping->Covers;
    TReader& reader = state.Readers[window];
    reader.ReadUpTo = std::max(reader.ReadUpTo, covers);
    std::erase_if(state.Pings, [&](const TPing& p) { return p.To == window && p.Covers <= covers; });
  }
  const TClock::time_point old = TClock::now() - 2 * AnswerBound;
  std::erase_if(state.Pings, [&](const TPing& p) {
    if (p.Sent > old) return false;
    TReader& reader = state.Readers[p.To];
    reader.AskedUpTo = reader.ReadUpTo;
    return true;
  });
  if (state.Pings.empty()) x.StopListeningForPings();
}

void TakeAnswers(const TTavikXLib& x, TLentState& state) { TakeAnswers(x, state, x.PingAnswers(0)); }

// Waits a step with the state's lock let go: answers to pings that are out
// wake it at once and are taken in.
void AwaitAStep(const TTavikXLib& x, TLentState& state, std::unique_lock<std::mutex>& lock) {
  const bool asked = !state.Pings.empty();
  lock.unlock();
  std::vector<std::pair<Window, uint32_t>> answers;
  if (asked)
    answers = x.PingAnswers(static_cast<int>(WaitStep.count()));
  else
    std::this_thread::sleep_for(WaitStep);
  lock.lock();
  TakeAnswers(x, state, answers);
}

// Waits, after a change of the mapping, until the window manager has taken
// in every change this process made but that last one (at most
// ManagerBound; a stop ends the wait), so that a text that changes it
// again and again never leaves the manager more than two changes behind,
// holding the clicks and focus changes that come meanwhile. A text that
// changes it once waits only where earlier changes left the manager behind.
// The state's lock is let go between looks: other texts of the process go
// on meanwhile.
void AwaitWindowManager(const TTavikXLib& x, TLentState& state, std::unique_lock<std::mutex>& lock) {
  const TClock::time_point giveUp = TClock::now() + ManagerBound;
  while (!x.WindowManagerKeepsUp()) {
    if (state.ManagerGivenUpAt == x.ManagerAnswers) return;
    state.ManagerGivenUpAt.reset();
    if (ScriptStopRequested()) return;
    if (TClock::now() >= giveUp) {
      state.ManagerGivenUpAt = x.ManagerAnswers;
      return;
    }
    lock.unlock();
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
    lock.lock();
  }
}

bool WindowThere(const TTavikXLib& x, Window window) {
  TXErrorTrap trap;
  XWindowAttributes attr;
  return x.GetWindowAttributes(window, &attr) && trap.Count() == 0;
}

// A window that got keys of one of the codes and has answered no ping for
// longer than the bound, or whose client has been stopped that long since
// them; 0 when there is none. A window that went reads nothing more.
Window Unanswering(const TTavikXLib& x, TLentState& state, const std::vector<uint8_t>& codes) {
  const TClock::time_point late = TClock::now() - AnswerBound;
  for (uint8_t code : codes) {
    const TLentCode* c = Find(state, code);
    if (!c) continue;
    for (const TUnreadKey& key : c->Unread) {
      const bool overdue = std::any_of(state.Pings.begin(), state.Pings.end(),
                                       [&](const TPing& p) { return p.To == key.Reader && p.Sent < late; }) ||
                           NotReadingPastTheBound(state, key, TClock::now());
      if (!overdue) continue;
      if (WindowThere(x, key.Reader)) return key.Reader;
      state.Readers[key.Reader].Gone = true;
    }
  }
  return 0;
}

// The window's title for a message, else its id.
std::string WindowName(const TTavikXLib& x, Window window) {
  XTextProperty name{};
  std::string text;
  if (x.GetWMName(window, &name) && name.value) {
    text.assign(reinterpret_cast<const char*>(name.value), name.nitems);
    TTavikXLib::Free(name.value);
  }
  return text.empty() ? Format("%lu", static_cast<unsigned long>(window)) : text;
}

bool HasWmState(const TTavikXLib& x, Window window) {
  Atom type;
  int format = 0;
  unsigned long items = 0, after = 0;
  unsigned char* value = nullptr;
  if (!x.GetWindowProperty(window, x.WmState, 0, 1, false, AnyPropertyType, &type, &format, &items, &after,
                           &value) ||
      !value)
    return false;
  TTavikXLib::Free(value);
  return items > 0;
}

// The top-level window of the client that reads a key sent now with the
// focus on Focus: the focus window's own, or that of the window under the
// pointer when the focus follows the pointer. 0 when keys go to no window.
Window KeysReader(const TTavikXLib& x, Window focus) {
  const Window root = x.DesktopWindow();
  if (focus == None) return 0;
  TXErrorTrap trap;
  if (focus == PointerRoot || focus == root) {
    Window pointerRoot, child = 0;
    int rootX, rootY, winX, winY;
    unsigned mask;
    if (!x.QueryPointer(root, &pointerRoot, &child, &rootX, &rootY, &winX, &winY, &mask) || child == 0) return 0;
    focus = child;
  }
  // Up to the window the window manager knows as the client's, else the
  // top-level one.
  Window window = focus;
  for (int depth = 0; depth < 64; ++depth) {
    if (HasWmState(x, window)) return window;
    Window treeRoot, parent = 0, *children = nullptr;
    unsigned count = 0;
    if (!x.QueryTree(window, &treeRoot, &parent, &children, &count)) return window;
    if (children) TTavikXLib::Free(children);
    if (parent == 0 || parent == root) return window;
    window = parent;
  }
  return window;
}

std::vector<TRecord> ReadRecords(const TTavikXLib& x) {
  std::vector<TRecord> records;
  Atom type;
  int format = 0;
  unsigned long items = 0, after = 0;
  unsigned char* value = nullptr;
  if (!x.GetWindowProperty(x.DesktopWindow(), x.LentKeys, 0, RecordItems * 256, false, XA_CARDINAL, &type,
                           &format, &items, &after, &value) ||
      !value)
    return records;
  if (format == 32) {
    const auto* l = reinterpret_cast<const unsigned long*>(value);
    auto item = [&](size_t i) { return static_cast<uint32_t>(l[i]); };
    for (size_t i = 0; i + RecordItems <= items; i += RecordItems) {
      TRecord r;
      r.Owner = GetOwner(l + i);
      r.Code = item(i + 7);
      r.Sym = item(i + 8);
      r.Stamp = item(i + 9);
      records.push_back(r);
    }
  }
  TTavikXLib::Free(value);
  return records;
}

void WriteRecords(const TTavikXLib& x, const std::vector<TRecord>& records) {
  std::vector<unsigned long> items;
  for (const TRecord& r : records) {
    PutOwner(items, r.Owner);
    items.insert(items.end(), {r.Code, r.Sym, r.Stamp});
  }
  x.ChangeProperty(x.DesktopWindow(), x.LentKeys, XA_CARDINAL, items);
}

// The mapping read with the server grabbed, so that it stays true until
// the grab ends, and the changes made to it since. A change is sent as one
// of the core mapping (a request per run of adjacent codes, after one of
// the keyboard extension that rewrites the span as it is) unless a code
// gets four levels or loses them: then as one request of the keyboard
// extension for the span and the codes changed.
class TMapping {
public:
  explicit TMapping(const TTavikXLib& x) : M(x.GetKeyboardMapping()), Keys(x.GetKeyboardDescription()) {}
  ~TMapping() { TTavikXLib::FreeKeyboardDescription(Keys); }
  TMapping(const TMapping&) = delete;
  TMapping& operator=(const TMapping&) = delete;
  int Min() const { return M.MinCode; }
  int Max() const { return M.KeysymsPerCode > 0 ? M.MinCode + Count() - 1 : M.MinCode - 1; }
  KeySym At(int code, int level) const {
    if (code < M.MinCode || code > Max() || level >= M.KeysymsPerCode) return NoSymbol;
    return M.Keysyms[Index(code) + level];
  }
  bool Empty(int code) const {
    for (int level = 0; level < M.KeysymsPerCode; ++level)
      if (At(code, level) != NoSymbol) return false;
    return true;
  }
  int PerCode() const { return M.KeysymsPerCode; }
  // The code's keysyms on its four levels from the next Send on, none to
  // empty it; levels three and four that differ from the first two are
  // given the key type FourLevelType.
  void Set(uint8_t code, const std::array<KeySym, 4>& levels, int fourLevelType = -1) {
    if (code < M.MinCode || code > Max()) return;
    // As the core mapping shows a key of one group: its first two levels
    // in the first group and again in the second, then levels three and
    // four.
    for (int column = 0; column < M.KeysymsPerCode; ++column)
      M.Keysyms[Index(code) + column] = levels[column < 4 ? column % 2 : 2 + column % 2];
    New[code] = {levels, levels[2] != levels[0] || levels[3] != levels[1] ? fourLevelType : -1};
  }
  bool Changed() const { return !New.empty(); }
  // Sends the changes as one, after or with a request whose notice names
  // every code from Low to High (none when Low is 0). False when the
  // server refused some (the codes then carry what the server has).
  bool Send(const TTavikXLib& x, uint8_t low, uint8_t high) {
    if (!Changed()) return true;
    TXErrorTrap trap;
    if (FourLevelsChange())
      SendDescribed(x, low, high);
    else
      SendCore(x, low, high);
    New.clear();
    if (trap.Count() == 0) return true;
    M = x.GetKeyboardMapping();
    TTavikXLib::FreeKeyboardDescription(Keys);
    Keys = x.GetKeyboardDescription();
    return false;
  }

private:
  struct TNewKey {
    std::array<KeySym, 4> Levels{};
    int FourLevelType = -1;  // -1: two levels or fewer
  };

  int Count() const { return static_cast<int>(M.Keysyms.size()) / M.KeysymsPerCode; }
  size_t Index(int code) const { return static_cast<size_t>(code - M.MinCode) * M.KeysymsPerCode; }

  // Whether a changed code gets four levels, or has a type set explicitly
  // (four levels it has or had): the core mapping can neither give nor
  // keep them.
  bool FourLevelsChange() const {
    if (!Keys || !Keys->map || !Keys->server) return false;
    for (const auto& [code, key] : New)
      if (key.FourLevelType >= 0 || (Keys->server->c_explicit[code] & XkbExplicitKeyTypesMask) != 0) return true;
    return false;
  }

  // A request for each run of adjacent codes, all sent together, after one
  // that rewrites the span as it is.
  void SendCore(const TTavikXLib& x, uint8_t low, uint8_t high) {
    std::vector<TTavikXLib::TKeyRun> runs;
    for (const auto& [code, key] : New) {
      const size_t at = Index(code);
      if (runs.empty() || runs.back().First + runs.back().Keysyms.size() / PerCode() != static_cast<size_t>(code))
        runs.push_back({static_cast<uint8_t>(code), PerCode(), {}});
      runs.back().Keysyms.insert(runs.back().Keysyms.end(), M.Keysyms.begin() + static_cast<std::ptrdiff_t>(at),
                                 M.Keysyms.begin() + static_cast<std::ptrdiff_t>(at + PerCode()));
    }
    XkbMapChangesRec span{};
    span.changed = XkbKeySymsMask;
    span.first_key_sym = low;
    span.num_key_syms = static_cast<unsigned char>(high - low + 1);
    const bool named = Keys && low != 0 && high >= low;
    x.ChangeKeyboardMapping(runs, named ? Keys : nullptr, named ? &span : nullptr);
  }

  // One request for the codes from the lowest changed or Low to the
  // highest changed or High, the others among them as they are: its notice
  // names them all. A code of two levels or fewer gets the type the server
  // would give its keysyms in the core mapping.
  void SendDescribed(const TTavikXLib& x, uint8_t low, uint8_t high) {
    XkbMapChangesRec changes{};
    const int first = std::min<int>(New.begin()->first, low != 0 ? low : 255);
    const int last = std::max<int>(New.rbegin()->first, low != 0 ? high : 0);
    for (const auto& [code, key] : New) {
      const std::array<KeySym, 4>& l = key.Levels;
      unsigned char& explicitly = Keys->server->c_explicit[code];
      explicitly &= static_cast<unsigned char>(~XkbExplicitKeyTypesMask);
      int type = XkbOneLevelIndex, width = 1;
      if (key.FourLevelType >= 0) {
        type = key.FourLevelType;
        width = 4;
        explicitly |= XkbExplicitKeyType1Mask;
      } else if (l[1] != l[0]) {
        type = IsCapital(static_cast<uint32_t>(l[1])) ? XkbAlphabeticIndex : XkbTwoLevelIndex;
        width = 2;
      }
      const bool empty = l[0] == NoSymbol;
      x.ChangeTypesOfKey(Keys, code, empty ? 0 : 1, &type, &changes);
      if (empty) continue;
      KeySym* syms = x.ResizeKeySyms(Keys, code, width);
      if (syms) std::copy(l.begin(), l.begin() + width, syms);
    }
    changes.changed |= XkbKeySymsMask | XkbExplicitComponentsMask;
    changes.first_key_sym = changes.first_key_explicit = static_cast<KeyCode>(first);
    changes.num_key_syms = changes.num_key_explicit = static_cast<unsigned char>(last - first + 1);
    x.ChangeKeyboardMapping({}, Keys, &changes);
  }

  TTavikXLib::TKeyboardMapping M;
  XkbDescPtr Keys;  // the keyboard extension's view of the same; null without it
  std::map<uint8_t, TNewKey> New;  // the codes changed since the last Send, in order
};

// The display's lent codes, with the server grabbed and the state's lock
// held: made, it has emptied the codes of owners that are gone; Write sends
// the view's changes of the mapping as one and records this process's codes
// beside the others'.
class TLendingView {
public:
  // FourLevelType is the key type of the codes it binds to four levels.
  TLendingView(const TTavikXLib& x, TLentState& state, int fourLevelType = -1)
      : X(x), State(state), Now(x.ServerTime()), Mapping(x), AtQuiet(Quiet(state)), FourLevelType(fourLevelType) {
    const TOwner self = Self();
    std::bitset<256> ours;
    for (const TRecord& r : ReadRecords(x)) {
      const auto code = static_cast<uint8_t>(r.Code);
      if (r.Owner == self) {
        const TLentCode* c = Find(state, code);
        if (c && RecordedSym(*c) == r.Sym)
          ours[code] = true;
        else
          Unbind(code, r.Sym);  // left by an earlier process of this id
      } else if (CanLookUp(r.Owner) ? ProcessGone(static_cast<pid_t>(r.Owner.Pid)) : Old(r)) {
        Unbind(code, r.Sym);
      } else {
        Others.push_back(r);
        Lent[code] = true;
      }
    }
    // A code of ours without our record was taken from us as old (another
    // owner has it, or it was emptied): it is ours no more.
    std::erase_if(state.Codes, [&](const TLentCode& c) {
      return !ours[c.Code] && (Lent[c.Code] || Mapping.At(c.Code, 0) != RecordedSym(c));
    });
    for (const TLentCode& c : state.Codes) Lent[c.Code] = true;
    for (int code = Mapping.Min(); code <= Mapping.Max(); ++code) {
      if (Lent[code]) {
        ++Lendable;
      } else if (Mapping.Empty(code)) {
        ++Lendable;
        ++Free;
      }
    }
  }
  TLendingView(const TLendingView&) = delete;
  TLendingView& operator=(const TLendingView&) = delete;

  const TMapping& Keys() const { return Mapping; }
  const std::bitset<256>& LentCodes() const { return Lent; }

  // Whether the view may bind the code now: at a quiet moment any, else
  // one between the two codes every change names.
  bool MayChange(uint8_t code) const { return MayChangeCode(State, AtQuiet, code); }

  // Binds one of this process's codes that no text uses and whose keys
  // were read to the levels' keysyms, for the calling text; 0 when there
  // is none.
  uint8_t ReuseIdle(const std::array<KeySym, 4>& levels) {
    const TClock::time_point now = TClock::now();
    for (TLentCode& c : State.Codes)
      if (c.Users == 0 && c.InHand == 0 && KeysRead(State, c, now) && MayChange(c.Code)) {
        Rebind(c, levels);
        c.Users = 1;
        return c.Code;
      }
    return 0;
  }

  // Binds a free code to the levels' keysyms for the calling text, unless
  // that would leave the other typists fewer free codes than their reserve.
  // 0 when there is none it may take.
  uint8_t TakeFree(const std::array<KeySym, 4>& levels) {
    // A quarter of the codes that can be lent stay free for the others; a
    // process holding fewer than that may take them.
    const int reserve = std::max(1, Lendable / 4);
    // From the top: the highest codes are the least likely to be real keys.
    for (int code = Mapping.Max(); code >= Mapping.Min(); --code) {
      if (Free <= reserve && static_cast<int>(State.Codes.size()) >= reserve) return 0;
      if (Lent[code] || !Mapping.Empty(code) || !MayChange(static_cast<uint8_t>(code))) continue;
      Lent[code] = true;
      --Free;
      Mapping.Set(static_cast<uint8_t>(code), levels, FourLevelType);
      State.Codes.push_back({static_cast<uint8_t>(code), ++State.Bound, levels, 1, 0, {}});
      return static_cast<uint8_t>(code);
    }
    return 0;
  }

  // Binds a code of this process to the levels' keysyms: its earlier keys
  // are no matter any more.
  void Rebind(TLentCode& c, const std::array<KeySym, 4>& levels) {
    Mapping.Set(c.Code, levels, FourLevelType);
    c.Levels = levels;
    c.Unread.clear();
  }

  // Empties this process's codes that no text uses and whose keys were
  // read, and forgets the windows no code waits for.
  void ReturnIdle() {
    const TClock::time_point now = TClock::now();
    auto idle = [&](const TLentCode& c) {
      return c.Users == 0 && c.InHand == 0 && KeysRead(State, c, now) && MayChange(c.Code);
    };
    for (const TLentCode& c : State.Codes)
      if (idle(c)) Unbind(c.Code, RecordedSym(c));
    std::erase_if(State.Codes, idle);
    std::erase_if(State.Readers, [&](const auto& reader) {
      const auto waitedFor = [&](const TLentCode& c) {
        return std::any_of(c.Unread.begin(), c.Unread.end(),
                           [&](const TUnreadKey& k) { return k.Reader == reader.first; });
      };
      const auto asked = [&](const TPing& p) { return p.To == reader.first; };
      return std::none_of(State.Codes.begin(), State.Codes.end(), waitedFor) &&
             std::none_of(State.Pings.begin(), State.Pings.end(), asked);
    });
  }

  void Write() {
    const bool changed = Mapping.Changed();
    if (changed) NameTheSpan();
    if (!Mapping.Send(X, State.SpanLow, State.SpanHigh))
      // A code the server refused to bind is not this process's.
      std::erase_if(State.Codes, [&](const TLentCode& c) { return Mapping.At(c.Code, 0) != RecordedSym(c); });
    if (changed) State.LastChange = TClock::now();
    std::vector<TRecord> records = Others;
    for (const TLentCode& c : State.Codes)
      records.push_back({Self(), c.Code, static_cast<uint32_t>(RecordedSym(c)), static_cast<uint32_t>(Now)});
    WriteRecords(X, records);
    State.Stamped = TClock::now();
  }

private:
  // Old by the server's clock, which wraps; without a clock nothing is.
  bool Old(const TRecord& r) const { return Now != 0 && static_cast<uint32_t>(Now - r.Stamp) > OldRecordMs; }

  // At a quiet moment the span becomes that of every code that is free or
  // lent (so that the codes a text takes later are in it; what the change
  // binds or empties is among them); the first notice of each change names
  // it whole, so that a client fetches all between.
  void NameTheSpan() {
    if (AtQuiet) {
      int low = 256, high = -1;
      for (int code = Mapping.Min(); code <= Mapping.Max(); ++code)
        if (Lent[code] || Mapping.Empty(code)) {
          low = std::min(low, code);
          high = std::max(high, code);
        }
      State.SpanLow = high < 0 ? 0 : static_cast<uint8_t>(low);
      State.SpanHigh = high < 0 ? 0 : static_cast<uint8_t>(high);
    }
  }

  // Empties a code that still carries what was bound to it: one the user
  // has bound to something else since stays as it is.
  void Unbind(uint8_t code, KeySym sym) {
    if (Mapping.At(code, 0) == sym) Mapping.Set(code, {});
  }

  const TTavikXLib& X;
  TLentState& State;
  const uint32_t Now;
  std::vector<TRecord> Others;
  TMapping Mapping;
  std::bitset<256> Lent;  // recorded by anyone, this process included
  const bool AtQuiet;  // made at a quiet moment
  const int FourLevelType;
  int Lendable = 0;    // codes free or lent
  int Free = 0;
};

// What a keysym types, to find the key of a text's keysym by: its
// character, so that a layout's named keysyms (Cyrillic_shorti, EuroSign)
// are the keys of the text's Unicode ones; a keysym of no character by
// itself.
uint64_t TypedBy(KeySym sym) {
  const char32_t c = KeysymCharacter(static_cast<uint32_t>(sym));
  return c != 0 ? c : uint64_t{1} << 32 | sym;
}

// The key of each keysym that the mapping has: the first code that carries
// what it types on the lowest level, the order in which Xlib looks a keysym
// up. A code lent by anyone is no key of the mapping, since its keysym may
// go at any moment, and neither is a key the typist cannot reach the keysym
// on. The others are marked to be lent.
std::vector<TKeyChoice> KeysOfTheMapping(const TMapping& mapping, const std::bitset<256>& lent,
                                         const std::vector<KeySym>& syms,
                                         const std::function<bool(uint8_t code, KeySym sym)>& typable) {
  std::unordered_map<uint64_t, TKeyChoice> keys;
  for (int level = std::min(mapping.PerCode(), LevelsConsulted) - 1; level >= 0; --level)
    for (int code = mapping.Max(); code >= mapping.Min(); --code)
      if (!lent[code] && mapping.At(code, level) != NoSymbol &&
          typable(static_cast<uint8_t>(code), mapping.At(code, level)))
        keys[TypedBy(mapping.At(code, level))] = {static_cast<uint8_t>(code), false};
  std::vector<TKeyChoice> choices(syms.size());
  for (size_t i = 0; i < syms.size(); ++i) {
    if (syms[i] == NoSymbol) continue;
    const auto key = keys.find(TypedBy(syms[i]));
    choices[i] = key != keys.end() ? key->second : TKeyChoice{0, true};
  }
  return choices;
}

// Sleeps until Until, a stop ending it early; false when stopped.
bool WaitUntil(TClock::time_point until) {
  while (TClock::now() < until) {
    if (ScriptStopRequested()) return false;
    std::this_thread::sleep_until(std::min(until, TClock::now() + WaitStep));
  }
  return !ScriptStopRequested();
}

// Between texts a thread of the process takes in the answers to the pings
// out and gives back the codes no text uses once their keys are read, so
// that the answers' connection is closed once they are in and an idle
// script leaves its codes to the other processes. Codes are given back once
// the process has typed nothing for a second: texts that follow each other
// closely give them back in their own changes of the mapping, as a window
// manager takes every change in at a cost. It ends when nothing is left to
// wait for: a window that has answered nothing for the bound keeps its codes
// bound, as at the process's end.
void KeepBetweenTexts() {
  TLentState& state = State();
  std::unique_lock lock(state.Lock);
  try {
    const TTavikXLib& x = TavikXLib();
    while (!state.Ending) {
      TakeAnswers(x, state);
      const TClock::time_point now = TClock::now();
      const bool quiet = Quiet(state);
      const bool idle = now >= state.LastText + KeepBound;
      bool waiting = false, returnable = false, typing = false;
      for (const TLentCode& c : state.Codes) {
        if (c.Users != 0 || c.InHand != 0) {
          typing = true;
        } else if (!KeysRead(state, c, now)) {
          Ask(x, state, c);
          waiting = waiting || Unanswering(x, state, {c.Code}) == 0;
        } else if (idle && MayChangeCode(state, quiet, c.Code)) {
          returnable = true;
        } else {
          waiting = true;  // until the process is idle and the moment quiet
        }
      }
      if (returnable) {
        TServerGrab grab(x);
        TLendingView view(x, state);
        view.ReturnIdle();
        view.Write();
      }
      if (!waiting) {
        // The answers of windows given up on are not waited for any more;
        // a text that types waits for its own.
        if (!typing) x.StopListeningForPings();
        break;
      }
      AwaitAStep(x, state, lock);
    }
  } catch (const std::exception& e) {
    OutputLine("KeySend: %s", e.what());
  }
  state.Keeping = false;
}

// Starts the keeper, with the state's lock held, unless it runs.
void Keep(TLentState& state) {
  if (state.Keeping || state.Ending) return;
  if (state.Keeper.joinable()) state.Keeper.join();  // it has ended
  try {
    state.Keeper = std::thread(KeepBetweenTexts);
    state.Keeping = true;
  } catch (const std::system_error&) {
    // Without it the next text or the process's end returns the codes.
  }
}

void ReturnAtExit() {
  static const bool registered = std::atexit(ReturnLentKeys) == 0;
  (void)registered;
}

}  // namespace

TKeyLease::TKeyLease(const TTavikXLib& x, const std::vector<KeySym>& syms, const std::vector<std::string>& texts,
                     std::function<bool(uint8_t code, KeySym sym)> typable, std::function<TLentLevels()> levels)
    : X(x), Syms(syms), Texts(texts), Typable(std::move(typable)), LevelsOf(std::move(levels)) {
  const TClock::time_point deadline = TClock::now() + WaitForCode;
  while (!Lend()) {
    if (TClock::now() >= deadline) {
      const auto first = std::find_if(Choices.begin(), Choices.end(), [](const TKeyChoice& c) { return c.Lent; });
      RaiseTavikException("KeySend: no key can type \"%s\"", Texts[static_cast<size_t>(first - Choices.begin())]);
    }
    if (!WaitUntil(TClock::now() + WaitStep)) return;
  }
  {
    // After a change of the mapping, once the server grab is over.
    std::unique_lock lock(State().Lock);
    State().LastText = TClock::now();
    AwaitWindowManager(X, State(), lock);
  }
  for (size_t i = 0; i < Syms.size(); ++i)
    if (Choices[i].Lent) Uses[Syms[i]].push_back(i);
}

bool TKeyLease::Lend() {
  TLentState& state = State();
  std::lock_guard lock(state.Lock);
  // Answers to the pings of the process's earlier texts free their codes.
  TakeAnswers(X, state);
  TServerGrab grab(X);
  Levels = LevelsOf();
  TLendingView view(X, state, Levels.FourLevelType);
  Choices = KeysOfTheMapping(view.Keys(), view.LentCodes(), Syms, Typable);
  FindPartners();
  // Each keysym to lend once, in the order of the text: codes this process
  // holds for it already first, then codes taken, as many as it may.
  std::vector<KeySym> toLend;
  for (size_t i = 0; i < Syms.size(); ++i)
    if (Choices[i].Lent && std::find(toLend.begin(), toLend.end(), Syms[i]) == toLend.end())
      toLend.push_back(Syms[i]);
  std::vector<KeySym> unbound;
  for (KeySym sym : toLend) {
    TLentCode* held = nullptr;
    for (TLentCode& c : state.Codes)
      if (Carries(c, sym)) held = &c;
    if (!held) {
      unbound.push_back(sym);
    } else if (!InPool(held->Code)) {
      ++held->Users;
      Hold(held->Code);
    }
  }
  // The codes bound now are bound in one change; the text begins with the
  // codes it could have, or waits for one. A keysym whose other case comes
  // before it is bound with it.
  std::vector<KeySym> coming;
  for (KeySym sym : unbound) {
    const auto partner = Partners.find(sym);
    if (partner == Partners.end() || std::find(coming.begin(), coming.end(), partner->second) == coming.end())
      coming.push_back(sym);
  }
  while (!coming.empty()) {
    const std::array<KeySym, 4> levels = NextCode(coming);
    uint8_t code = view.ReuseIdle(levels);
    if (code == 0) code = view.TakeFree(levels);
    if (code == 0) break;
    Hold(code);
  }
  // The start of a text is a moment the script chose for the mapping to
  // change: what the process's earlier texts left is returned now.
  view.ReturnIdle();
  view.Write();
  // A code the server refused is gone from the process's codes.
  Prune();
  if (!Pool.empty()) ReturnAtExit();
  return toLend.empty() || !Pool.empty();
}

TKeyLease::~TKeyLease() {
  if (Pool.empty()) return;
  TLentState& state = State();
  {
    std::lock_guard lock(state.Lock);
    Released();
    Prune();
    state.LastText = TClock::now();
    // The windows that got the keys are asked now, so that their answers
    // may be in by the process's next text or its end.
    for (const auto& [code, serial] : Pool) {
      TLentCode* c = Find(state, code);
      --c->Users;
      Ask(X, state, *c);
    }
    Keep(state);
  }
}

void TKeyLease::Pressing() {
  // Under the grab the focus cannot move between this look and the press.
  const Window focus = X.GetInputFocus();
  if (focus != Focus || focus == PointerRoot || focus == X.DesktopWindow()) {
    Focus = focus;
    FocusReader = KeysReader(X, focus);
  }
  Reader = FocusReader;
}

void TKeyLease::Released() {
  const uint8_t code = std::exchange(InHand, 0);
  TLentState& state = State();
  TLentCode* c = Find(state, code);
  if (!c) return;
  --c->InHand;
  // A key no window got is read by no one.
  if (Reader == 0) return;
  // A window id the server gave out again is a window of its own.
  const auto known = state.Readers.find(Reader);
  if (known == state.Readers.end() || known->second.Gone) {
    TReader reader;
    reader.Pings = X.AnswersPing(Reader);
    if (!reader.Pings) {
      reader.Process = X.ClientProcess(Reader);
      if (reader.Process != 0) reader.Server = X.ServerSocketNames();
    }
    state.Readers[Reader] = reader;
  }
  const TClock::time_point now = TClock::now();
  if (!state.Readers[Reader].Pings) state.LastSlowKey = now;
  std::erase_if(c->Unread, [&](const TUnreadKey& key) { return key.Reader == Reader || KeyRead(state, key, now); });
  c->Unread.push_back({Reader, ++state.Keys, now + KeepBound});
}

bool TKeyLease::InPool(uint8_t code) const {
  const TLentCode* c = Find(State(), code);
  return c && std::find(Pool.begin(), Pool.end(), std::pair{code, c->Serial}) != Pool.end();
}

void TKeyLease::Hold(uint8_t code) {
  if (!InPool(code)) Pool.emplace_back(code, Find(State(), code)->Serial);
}

void TKeyLease::Prune() {
  std::erase_if(Pool, [](const std::pair<uint8_t, uint64_t>& held) {
    const TLentCode* c = Find(State(), held.first);
    return !c || c->Serial != held.second;
  });
}

void TKeyLease::FindPartners() {
  Partners.clear();
  // On four levels any keysym goes on any level: a capital needs no code
  // of its small letter.
  if (Levels.PerCode != 2) return;
  std::unordered_set<KeySym> lent;
  for (size_t i = 0; i < Syms.size(); ++i)
    if (Choices[i].Lent) lent.insert(Syms[i]);
  for (KeySym sym : lent)
    if (const KeySym other = OtherCase(static_cast<uint32_t>(sym)); other != 0 && lent.count(other) != 0)
      Partners[sym] = other;
}

std::pair<KeySym, KeySym> TKeyLease::LevelsFor(KeySym sym) const {
  const auto partner = Partners.find(sym);
  if (partner == Partners.end()) return {sym, sym};
  // The small letter first, as a key of the keyboard has it.
  return IsCapital(static_cast<uint32_t>(sym)) ? std::pair{partner->second, sym} : std::pair{sym, partner->second};
}

std::array<KeySym, 4> TKeyLease::NextCode(std::vector<KeySym>& coming) const {
  if (Levels.PerCode < 4) {
    const auto [first, second] = LevelsFor(coming.front());
    coming.erase(coming.begin());
    return {first, second, first, second};
  }
  // Fewer than four fill the levels from the first again: one keysym is on
  // every level, two on the two of Shift.
  const size_t taken = std::min<size_t>(4, coming.size());
  std::array<KeySym, 4> levels;
  for (size_t level = 0; level < 4; ++level) levels[level] = coming[level < taken ? level : level % 2 % taken];
  coming.erase(coming.begin(), coming.begin() + static_cast<std::ptrdiff_t>(taken));
  return levels;
}

std::optional<uint8_t> TKeyLease::Carrying(KeySym sym) {
  TLentState& state = State();
  // Of this text, else of another text of the process.
  uint8_t chosen = 0;
  for (const TLentCode& c : state.Codes)
    if (Carries(c, sym) && (chosen == 0 || InPool(c.Code))) chosen = c.Code;
  if (chosen == 0) return 0;
  // The server takes a press of a key that is down for none: the other
  // text's key goes up first.
  if (Find(state, chosen)->InHand > 0) return std::nullopt;
  if (!InPool(chosen)) {
    ++Find(state, chosen)->Users;
    Hold(chosen);
  }
  return chosen;
}

std::vector<uint8_t> TKeyLease::Rebindable() const {
  std::vector<uint8_t> codes;
  for (const TLentCode& c : State().Codes)
    if (c.InHand == 0 && (c.Users == 0 || InPool(c.Code))) codes.push_back(c.Code);
  return codes;
}

size_t TKeyLease::NextUse(KeySym sym, size_t index) const {
  const auto uses = Uses.find(sym);
  if (uses == Uses.end()) return Syms.size();
  const auto next = std::upper_bound(uses->second.begin(), uses->second.end(), index);
  return next == uses->second.end() ? Syms.size() : *next;
}

uint8_t TKeyLease::BindComing(size_t index) {
  TLentState& state = State();
  const TClock::time_point now = TClock::now();
  // The characters the text needs from Index on that no code of the
  // process carries, in the order of their first use, as many as codes
  // could carry them.
  std::vector<std::pair<size_t, KeySym>> wanted;
  std::unordered_set<KeySym> seen;
  for (size_t i = index; i < Syms.size() && wanted.size() < 256; ++i) {
    if (!Choices[i].Lent || !seen.insert(Syms[i]).second) continue;
    const bool carried =
        std::any_of(state.Codes.begin(), state.Codes.end(), [&](const TLentCode& c) { return Carries(c, Syms[i]); });
    if (carried) continue;
    wanted.emplace_back(i, Syms[i]);
    if (const auto partner = Partners.find(Syms[i]); partner != Partners.end()) seen.insert(partner->second);
  }
  // The codes whose keys were read, the one whose character the text
  // needs again last (or never) first.
  std::vector<std::pair<size_t, uint8_t>> readCodes;  // next use, code
  for (uint8_t code : Rebindable()) {
    const TLentCode* c = Find(state, code);
    if (KeysRead(state, *c, now)) {
      size_t next = Syms.size();
      for (KeySym level : c->Levels) next = std::min(next, NextUse(level, index));
      readCodes.emplace_back(next, code);
    }
  }
  std::sort(readCodes.begin(), readCodes.end(), std::greater<>());
  TServerGrab grab(X);
  TLendingView view(X, state, Levels.FourLevelType);
  // The characters in turn, as many as a code carries, get a read code
  // whose own are needed after them, else a free one; the first that gets
  // neither ends the change.
  std::vector<KeySym> coming;
  for (const auto& [firstUse, sym] : wanted) coming.push_back(sym);
  size_t nextRead = 0;
  for (size_t w = 0; w < wanted.size(); w = wanted.size() - coming.size()) {
    const size_t firstUse = wanted[w].first;
    const std::array<KeySym, 4> levels = NextCode(coming);
    uint8_t code = 0;
    while (code == 0 && nextRead < readCodes.size() && readCodes[nextRead].first > firstUse) {
      // The view may have found the code taken from us as old.
      TLentCode* c = Find(state, readCodes[nextRead].second);
      if (c && view.MayChange(c->Code)) {
        view.Rebind(*c, levels);
        code = c->Code;
      }
      ++nextRead;
    }
    if (code == 0) {
      code = view.TakeFree(levels);
      if (code == 0) break;
      Hold(code);
    } else if (!InPool(code)) {
      ++Find(state, code)->Users;
      Hold(code);
    }
  }
  view.Write();
  for (const TLentCode& c : state.Codes)
    if (Carries(c, Syms[index]) && InPool(c.Code)) return c.Code;
  return 0;
}

bool TKeyLease::AwaitReading(std::unique_lock<std::mutex>& lock) {
  TLentState& state = State();
  const std::vector<uint8_t> codes = Rebindable();
  for (uint8_t code : codes)
    if (const TLentCode* c = Find(state, code)) Ask(X, state, *c);
  if (const Window window = Unanswering(X, state, codes))
    RaiseTavikException("KeySend: the window \"%s\" read no keys for %d s", WindowName(X, window),
                        static_cast<int>(AnswerBound.count()));
  // A window's second or a free code is looked for at each step.
  AwaitAStep(X, state, lock);
  return !ScriptStopRequested();
}

std::optional<TKeyChoice> TKeyLease::Choose(size_t index) {
  if (Pool.empty() && !Choices[index].Lent) return Choices[index];
  TLentState& state = State();
  std::unique_lock lock(state.Lock);
  Released();
  // While the text holds codes its records stay fresh, mapped keys or not.
  if (TClock::now() - state.Stamped >= RestampEvery) {
    TServerGrab grab(X);
    TLendingView(X, state).Write();
  }
  if (!Choices[index].Lent) return Choices[index];
  const KeySym sym = Syms[index];
  // A text that has begun waits for a code as long as it takes: the
  // windows that got its keys read them, or another text or process gives
  // one back.
  while (true) {
    TakeAnswers(X, state);
    const std::optional<uint8_t> carrying = Carrying(sym);
    uint8_t code = carrying.value_or(0);
    if (carrying && code == 0 && BindComing(index) != 0) {
      // The state may change while the manager is waited for: the code is
      // looked for again.
      AwaitWindowManager(X, state, lock);
      continue;
    }
    if (code != 0) {
      TLentCode* c = Find(state, code);
      ++c->InHand;
      InHand = code;
      Reader = 0;
      const auto level = std::find(c->Levels.begin(), c->Levels.end(), sym) - c->Levels.begin();
      return TKeyChoice{code, true, static_cast<uint8_t>(level)};
    }
    if (!AwaitReading(lock)) return std::nullopt;
  }
}

void ReturnLentKeys() {
  TLentState& state = State();
  std::unique_lock lock(state.Lock);
  state.Ending = true;
  if (state.Keeper.joinable()) {
    lock.unlock();
    state.Keeper.join();
    lock.lock();
  }
  if (state.Codes.empty()) return;
  try {
    const TTavikXLib& x = TavikXLib();
    // Waits until the windows read the keys, a second for those that
    // answer no ping; a window that has answered none for the bound keeps
    // its codes bound (and recorded: the next text on the display empties
    // them once this process is gone), so that it never reads another
    // letter.
    while (true) {
      TakeAnswers(x, state);
      const TClock::time_point now = TClock::now();
      bool waiting = false;
      for (const TLentCode& c : state.Codes)
        if (!KeysRead(state, c, now)) {
          Ask(x, state, c);
          waiting = waiting || Unanswering(x, state, {c.Code}) == 0;
        }
      if (!waiting) break;
      AwaitAStep(x, state, lock);
    }
    // The answers of windows given up on are not waited for any more.
    x.StopListeningForPings();
    TServerGrab grab(x);
    TLendingView view(x, state);
    view.ReturnIdle();
    view.Write();
  } catch (const std::exception& e) {
    OutputLine("KeySend: %s", e.what());
  }
}

namespace {

// What a process holds is a property of the root of its own, written
// without reading anything (a key event costs no round trip more), and the
// root's "_TAVIK_HELD_KEYS" lists those properties: owner, released case
// locks and the keys down, a bit each.
constexpr size_t HeldItems = 7 + 1 + 8;

// The property of this process's record; its name tells processes of other
// machines and pid namespaces apart.
Atom OwnHeldAtom(const TTavikXLib& x) {
  static const Atom atom = [&] {
    const TOwner self = Self();
    const std::string name = "_TAVIK_HELD_KEYS_" + std::to_string(self.Machine[0]) + "_" +
                             std::to_string(self.PidSpace) + "_" + std::to_string(self.Pid);
    return x.InternAtom(name.c_str());
  }();
  return atom;
}

std::vector<unsigned long> ReadItems(const TTavikXLib& x, Atom property, Atom type) {
  std::vector<unsigned long> items;
  Atom actual;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* value = nullptr;
  if (!x.GetWindowProperty(x.DesktopWindow(), property, 0, 4096, false, type, &actual, &format, &count, &after,
                           &value) ||
      !value)
    return items;
  if (format == 32) {
    const auto* l = reinterpret_cast<const unsigned long*>(value);
    items.assign(l, l + count);
  }
  TTavikXLib::Free(value);
  return items;
}

// Whether this process's record is listed: an earlier process of the same
// id may have left one of the same name, which is its until this one
// writes its own.
std::atomic<bool> HeldListed{false};

}  // namespace

void RecordHeldKeys(const TTavikXLib& x, const THeldKeys& held) {
  const Atom own = OwnHeldAtom(x);
  if (!HeldListed) {
    TServerGrab grab(x);
    std::vector<unsigned long> listed = ReadItems(x, x.HeldKeys, XA_ATOM);
    if (std::find(listed.begin(), listed.end(), own) == listed.end()) {
      listed.push_back(own);
      x.ChangeProperty(x.DesktopWindow(), x.HeldKeys, XA_ATOM, listed);
    }
    HeldListed = true;
  }
  std::vector<unsigned long> items;
  PutOwner(items, Self());
  items.push_back(held.ReleasedLocks);
  for (size_t word = 0; word < 8; ++word) {
    unsigned long bits = 0;
    for (size_t bit = 0; bit < 32; ++bit)
      if (held.Keys[word * 32 + bit]) bits |= 1ul << bit;
    items.push_back(bits);
  }
  x.ChangeProperty(x.DesktopWindow(), own, XA_CARDINAL, items);
}

void RepairWhatGoneOwnersHeld(const TTavikXLib& x, const std::bitset<256>& held) {
  std::vector<unsigned long> listed = ReadItems(x, x.HeldKeys, XA_ATOM);
  if (listed.empty()) return;
  const TOwner self = Self();
  std::bitset<256> release;
  unsigned relock = 0;
  const size_t before = listed.size();
  std::erase_if(listed, [&](unsigned long property) {
    const std::vector<unsigned long> items = ReadItems(x, property, XA_CARDINAL);
    if (items.size() != HeldItems) return true;  // gone
    const TOwner owner = GetOwner(items.data());
    // Our own record stays; one of our id from before we listed ours is an
    // earlier process's. An owner that cannot be looked up from here is
    // left be.
    if (owner == self ? HeldListed.load() : !CanLookUp(owner) || !ProcessGone(static_cast<pid_t>(owner.Pid)))
      return false;
    for (size_t code = 0; code < 256; ++code)
      if ((static_cast<uint32_t>(items[8 + code / 32]) >> (code % 32)) & 1) release[code] = !held[code];
    relock |= static_cast<uint32_t>(items[7]);
    x.DeleteProperty(x.DesktopWindow(), static_cast<Atom>(property));
    return true;
  });
  if (listed.size() == before) return;
  if (release.any()) {
    char keys[32] = {};
    x.QueryKeymap(keys);
    for (size_t code = 0; code < 256; ++code)
      if (release[code] && ((static_cast<uint8_t>(keys[code / 8]) >> (code % 8)) & 1))
        x.TestFakeKeyEvent(static_cast<uint8_t>(code), false, 0);
  }
  if (relock != 0) {
    XkbStateRec state{};
    if (x.GetKeyboardState(&state)) relock &= ~state.locked_mods;
    if (relock != 0) x.LockModifiers(relock, relock);
  }
  x.ChangeProperty(x.DesktopWindow(), x.HeldKeys, XA_ATOM, listed);
  x.Sync(false);
}
