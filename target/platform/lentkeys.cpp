#include "target/platform/lentkeys.h"

#include <X11/Xatom.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <bitset>
#include <cctype>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <mutex>
#include <thread>
#include <unordered_map>

#include "core/base.h"
#include "core/processes.h"
#include "core/threading.h"
#include "target/platform/keycodes.h"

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

// How long a text waits for a code when none is to be had, and how often
// it looks again meanwhile.
constexpr std::chrono::milliseconds WaitForCode{5000};
constexpr std::chrono::milliseconds WaitStep{20};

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
  KeySym Sym = NoSymbol;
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
  std::unordered_map<Window, TReader> Readers;
  std::vector<TPing> Pings;
  uint32_t NextStamp = static_cast<uint32_t>(::getpid()) << 16;
};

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

bool KeyRead(const TLentState& state, const TUnreadKey& key, TClock::time_point now) {
  const auto reader = state.Readers.find(key.Reader);
  if (reader == state.Readers.end() || !reader->second.Pings) return now >= key.KeepUntil;
  return reader->second.Gone || reader->second.ReadUpTo >= key.Key;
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

bool WindowThere(const TTavikXLib& x, Window window) {
  TXErrorTrap trap;
  XWindowAttributes attr;
  return x.GetWindowAttributes(window, &attr) && trap.Count() == 0;
}

// A window that answers pings, got keys of one of the codes and has
// answered none for longer than the bound; 0 when there is none. A window
// that went reads nothing more.
Window Unanswering(const TTavikXLib& x, TLentState& state, const std::vector<uint8_t>& codes) {
  const TClock::time_point late = TClock::now() - AnswerBound;
  for (uint8_t code : codes) {
    const TLentCode* c = Find(state, code);
    if (!c) continue;
    for (const TUnreadKey& key : c->Unread) {
      const bool overdue = std::any_of(state.Pings.begin(), state.Pings.end(),
                                       [&](const TPing& p) { return p.To == key.Reader && p.Sent < late; });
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
      for (size_t m = 0; m < 4; ++m) r.Owner.Machine[m] = item(i + m);
      r.Owner.PidSpace = uint64_t(item(i + 4)) << 32 | item(i + 5);
      r.Owner.Pid = item(i + 6);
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
    const TOwner& o = r.Owner;
    items.insert(items.end(), {o.Machine[0], o.Machine[1], o.Machine[2], o.Machine[3], o.PidSpace >> 32,
                               o.PidSpace & 0xFFFFFFFF, o.Pid, r.Code, r.Sym, r.Stamp});
  }
  x.ChangeProperty(x.DesktopWindow(), x.LentKeys, XA_CARDINAL, items);
}

// The mapping read with the server grabbed, so that it stays true until
// the grab ends.
class TMapping {
public:
  explicit TMapping(const TTavikXLib& x) : M(x.GetKeyboardMapping()) {}
  int Min() const { return M.MinCode; }
  int Max() const { return M.KeysymsPerCode > 0 ? M.MinCode + Count() - 1 : M.MinCode - 1; }
  KeySym At(int code, int level) const {
    if (code < M.MinCode || code > Max() || level >= M.KeysymsPerCode) return NoSymbol;
    return M.Keysyms[static_cast<size_t>(code - M.MinCode) * M.KeysymsPerCode + level];
  }
  bool Empty(int code) const {
    for (int level = 0; level < M.KeysymsPerCode; ++level)
      if (At(code, level) != NoSymbol) return false;
    return true;
  }
  int PerCode() const { return M.KeysymsPerCode; }

private:
  int Count() const { return static_cast<int>(M.Keysyms.size()) / M.KeysymsPerCode; }
  TTavikXLib::TKeyboardMapping M;
};

void Bind(const TTavikXLib& x, int perCode, uint8_t code, KeySym sym) {
  x.ChangeKeyboardMapping(code, std::vector<KeySym>(static_cast<size_t>(std::max(perCode, 1)), sym));
}

KeySym FirstKeysym(const TTavikXLib& x, uint8_t code) {
  const TTavikXLib::TKeyboardMapping key = x.GetKeyboardMapping(code);
  return key.Keysyms.empty() ? NoSymbol : key.Keysyms[0];
}

// Empties a code that still carries what was bound to it: one the user
// has bound to something else since stays as it is.
void Unbind(const TTavikXLib& x, uint8_t code, KeySym sym) {
  const TTavikXLib::TKeyboardMapping key = x.GetKeyboardMapping(code);
  if (!key.Keysyms.empty() && key.Keysyms[0] == sym) Bind(x, key.KeysymsPerCode, code, NoSymbol);
}

// The display's lent codes, with the server grabbed and the state's lock
// held: made, it has emptied the codes of owners that are gone and read the
// mapping after that; Write records this process's codes beside the
// others'.
class TLendingView {
public:
  TLendingView(const TTavikXLib& x, TLentState& state) : X(x), State(state), Now(x.ServerTime()) {
    const TOwner self = Self();
    std::bitset<256> ours;
    for (const TRecord& r : ReadRecords(x)) {
      const auto code = static_cast<uint8_t>(r.Code);
      if (r.Owner == self) {
        const TLentCode* c = Find(state, code);
        if (c && c->Sym == r.Sym)
          ours[code] = true;
        else
          Unbind(x, code, r.Sym);  // left by an earlier process of this id
      } else if (CanLookUp(r.Owner) ? ProcessGone(static_cast<pid_t>(r.Owner.Pid)) : Old(r)) {
        Unbind(x, code, r.Sym);
      } else {
        Others.push_back(r);
        Lent[code] = true;
      }
    }
    // A code of ours without our record was taken from us as old (another
    // owner has it, or it was emptied): it is ours no more.
    std::erase_if(state.Codes, [&](const TLentCode& c) {
      return !ours[c.Code] && (Lent[c.Code] || FirstKeysym(x, c.Code) != c.Sym);
    });
    for (const TLentCode& c : state.Codes) Lent[c.Code] = true;
    Mapping.emplace(x);
    for (int code = Mapping->Min(); code <= Mapping->Max(); ++code) {
      if (Lent[code]) {
        ++Lendable;
      } else if (Mapping->Empty(code)) {
        ++Lendable;
        ++Free;
      }
    }
  }
  TLendingView(const TLendingView&) = delete;
  TLendingView& operator=(const TLendingView&) = delete;

  const TMapping& Keys() const { return *Mapping; }
  const std::bitset<256>& LentCodes() const { return Lent; }

  // Binds a code to Sym for this process: one of its own that no text
  // uses and whose second is over, else a free one, unless that would
  // leave the other typists fewer free codes than their reserve. 0 when
  // there is none it may take.
  uint8_t Take(KeySym sym) {
    const TClock::time_point now = TClock::now();
    for (TLentCode& c : State.Codes)
      if (c.Users == 0 && c.InHand == 0 && KeysRead(State, c, now)) {
        Bind(X, Mapping->PerCode(), c.Code, sym);
        c = {c.Code, sym, 1, 0, {}};
        return c.Code;
      }
    // A quarter of the codes that can be lent stay free for the others; a
    // process holding fewer than that may take them.
    const int reserve = std::max(1, Lendable / 4);
    // From the top: the highest codes are the least likely to be real keys.
    for (int code = Mapping->Max(); code >= Mapping->Min(); --code) {
      if (Free <= reserve && static_cast<int>(State.Codes.size()) >= reserve) return 0;
      if (Lent[code] || !Mapping->Empty(code)) continue;
      Lent[code] = true;
      --Free;
      TXErrorTrap trap;
      Bind(X, Mapping->PerCode(), static_cast<uint8_t>(code), sym);
      if (trap.Count() != 0) continue;  // refused by the server
      State.Codes.push_back({static_cast<uint8_t>(code), sym, 1, 0, {}});
      return static_cast<uint8_t>(code);
    }
    return 0;
  }

  // Empties this process's codes that no text uses and whose keys were
  // read, and forgets the windows no code waits for.
  void ReturnIdle() {
    const TClock::time_point now = TClock::now();
    auto idle = [&](const TLentCode& c) { return c.Users == 0 && c.InHand == 0 && KeysRead(State, c, now); };
    for (const TLentCode& c : State.Codes)
      if (idle(c)) Unbind(X, c.Code, c.Sym);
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
    std::vector<TRecord> records = Others;
    for (const TLentCode& c : State.Codes)
      records.push_back({Self(), c.Code, static_cast<uint32_t>(c.Sym), static_cast<uint32_t>(Now)});
    WriteRecords(X, records);
    State.Stamped = TClock::now();
  }

private:
  // Old by the server's clock, which wraps; without a clock nothing is.
  bool Old(const TRecord& r) const { return Now != 0 && static_cast<uint32_t>(Now - r.Stamp) > OldRecordMs; }

  const TTavikXLib& X;
  TLentState& State;
  const uint32_t Now;
  std::vector<TRecord> Others;
  std::bitset<256> Lent;  // recorded by anyone, this process included
  std::optional<TMapping> Mapping;
  int Lendable = 0;  // codes free or lent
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

void ReturnAtExit() {
  static const bool registered = std::atexit(ReturnLentKeys) == 0;
  (void)registered;
}

}  // namespace

TKeyLease::TKeyLease(const TTavikXLib& x, const std::vector<KeySym>& syms, const std::vector<std::string>& texts,
                     std::function<bool(uint8_t code, KeySym sym)> typable)
    : X(x), Syms(syms), Texts(texts), Typable(std::move(typable)) {
  const TClock::time_point deadline = TClock::now() + WaitForCode;
  while (!Lend()) {
    if (TClock::now() >= deadline) {
      const auto first = std::find_if(Choices.begin(), Choices.end(), [](const TKeyChoice& c) { return c.Lent; });
      RaiseTavikException("KeySend: no key can type \"%s\"", Texts[static_cast<size_t>(first - Choices.begin())]);
    }
    if (!WaitUntil(TClock::now() + WaitStep)) return;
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
  TLendingView view(X, state);
  Choices = KeysOfTheMapping(view.Keys(), view.LentCodes(), Syms, Typable);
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
      if (c.Sym == sym) held = &c;
    if (!held) {
      unbound.push_back(sym);
      continue;
    }
    ++held->Users;
    Pool.push_back(held->Code);
  }
  for (KeySym sym : unbound) {
    const uint8_t code = view.Take(sym);
    if (code == 0) break;
    Pool.push_back(code);
  }
  // The start of a text is a moment the script chose for the mapping to
  // change: what the process's earlier texts left is returned now.
  view.ReturnIdle();
  view.Write();
  if (!Pool.empty()) ReturnAtExit();
  return toLend.empty() || !Pool.empty();
}

TKeyLease::~TKeyLease() {
  if (Pool.empty()) return;
  TLentState& state = State();
  {
    std::lock_guard lock(state.Lock);
    Released();
    // The windows that got the keys are asked now, so that their answers
    // may be in by the process's next text or its end.
    for (uint8_t code : Pool)
      if (TLentCode* c = Find(state, code)) {
        --c->Users;
        Ask(X, state, *c);
      }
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
  if (known == state.Readers.end() || known->second.Gone) state.Readers[Reader] = {X.AnswersPing(Reader)};
  const TClock::time_point now = TClock::now();
  std::erase_if(c->Unread, [&](const TUnreadKey& key) { return key.Reader == Reader || KeyRead(state, key, now); });
  c->Unread.push_back({Reader, ++state.Keys, now + KeepBound});
}

bool TKeyLease::InPool(uint8_t code) const { return std::find(Pool.begin(), Pool.end(), code) != Pool.end(); }

std::optional<uint8_t> TKeyLease::Carrying(KeySym sym) {
  TLentState& state = State();
  // Of this text, else of another text of the process.
  uint8_t chosen = 0;
  for (const TLentCode& c : state.Codes)
    if (c.Sym == sym && (chosen == 0 || InPool(c.Code))) chosen = c.Code;
  if (chosen == 0) return 0;
  // The server takes a press of a key that is down for none: the other
  // text's key goes up first.
  if (Find(state, chosen)->InHand > 0) return std::nullopt;
  if (!InPool(chosen)) {
    ++Find(state, chosen)->Users;
    Pool.push_back(chosen);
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

uint8_t TKeyLease::ReadAndBoundAgain(KeySym sym, size_t index) {
  TLentState& state = State();
  const TClock::time_point now = TClock::now();
  // Of the codes whose keys were read, the one whose character the text
  // needs again last, or never: the mapping changes as seldom as it can.
  uint8_t chosen = 0;
  size_t chosenNext = 0;
  for (uint8_t code : Rebindable()) {
    const TLentCode* c = Find(state, code);
    if (!KeysRead(state, *c, now)) continue;
    const size_t next = NextUse(c->Sym, index);
    if (chosen == 0 || next > chosenNext) {
      chosen = code;
      chosenNext = next;
    }
  }
  if (chosen == 0) return 0;
  TServerGrab grab(X);
  TLendingView view(X, state);
  // The view may find the code taken from us as old.
  TLentCode* c = Find(state, chosen);
  if (c) {
    Bind(X, view.Keys().PerCode(), chosen, sym);
    c->Sym = sym;
    c->Unread.clear();
    if (!InPool(chosen)) {
      ++c->Users;
      Pool.push_back(chosen);
    }
  }
  view.Write();
  return c ? chosen : 0;
}

uint8_t TKeyLease::TakenFree(KeySym sym) {
  TServerGrab grab(X);
  TLendingView view(X, State());
  const uint8_t code = view.Take(sym);
  if (code != 0) Pool.push_back(code);
  view.Write();
  return code;
}

bool TKeyLease::AwaitReading(std::unique_lock<std::mutex>& lock) {
  TLentState& state = State();
  const std::vector<uint8_t> codes = Rebindable();
  for (uint8_t code : codes)
    if (const TLentCode* c = Find(state, code)) Ask(X, state, *c);
  if (const Window window = Unanswering(X, state, codes))
    RaiseTavikException("KeySend: the window \"%s\" read no keys for %d s", WindowName(X, window),
                        static_cast<int>(AnswerBound.count()));
  const bool asked = !state.Pings.empty();
  lock.unlock();
  // Answers wake the wait at once; a window's second or a free code is
  // looked for at each step.
  std::vector<std::pair<Window, uint32_t>> answers;
  if (asked)
    answers = X.PingAnswers(static_cast<int>(WaitStep.count()));
  else
    std::this_thread::sleep_for(WaitStep);
  lock.lock();
  TakeAnswers(X, state, answers);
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
    if (carrying && code == 0) code = ReadAndBoundAgain(sym, index);
    if (carrying && code == 0) code = TakenFree(sym);
    if (code != 0) {
      ++Find(state, code)->InHand;
      InHand = code;
      Reader = 0;
      return TKeyChoice{code, true};
    }
    if (!AwaitReading(lock)) return std::nullopt;
  }
}

void ReturnLentKeys() {
  TLentState& state = State();
  std::unique_lock lock(state.Lock);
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
