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

namespace {

using TClock = std::chrono::steady_clock;

// How long a lent code keeps its keysym after its last key event: the time
// a client may take to read its events.
constexpr std::chrono::milliseconds KeepBound{1000};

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

// A code this process has bound.
struct TLentCode {
  uint8_t Code = 0;
  KeySym Sym = NoSymbol;
  int Users = 0;                 // texts typing with it now
  TClock::time_point KeepUntil;  // keeps its keysym until then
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
};

// Made once and never freed: the process's end still returns the codes.
TLentState& State() {
  static TLentState* const state = new TLentState;
  return *state;
}

TLentCode* Find(TLentState& state, uint8_t code) {
  for (TLentCode& c : state.Codes)
    if (c.Code == code) return &c;
  return nullptr;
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
    TLentCode* idle = nullptr;
    for (TLentCode& c : State.Codes)
      if (c.Users == 0 && c.KeepUntil <= now && (!idle || c.KeepUntil < idle->KeepUntil)) idle = &c;
    if (idle) {
      Bind(X, Mapping->PerCode(), idle->Code, sym);
      *idle = {idle->Code, sym, 1, now};
      return idle->Code;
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
      State.Codes.push_back({static_cast<uint8_t>(code), sym, 1, now});
      return static_cast<uint8_t>(code);
    }
    return 0;
  }

  // Empties this process's codes that no text uses and whose second is
  // over (all of them when All).
  void ReturnIdle(bool all) {
    const TClock::time_point now = TClock::now();
    auto idle = [&](const TLentCode& c) { return all || (c.Users == 0 && c.KeepUntil <= now); };
    for (const TLentCode& c : State.Codes)
      if (idle(c)) Unbind(X, c.Code, c.Sym);
    std::erase_if(State.Codes, idle);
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

// The key of each keysym that the mapping has: the first code that carries
// it on the lowest level, the order in which Xlib looks a keysym up. A code
// lent by anyone is no key of the mapping, since its keysym may go at any
// moment, and neither is a key the typist cannot reach the keysym on. The
// others are marked to be lent.
std::vector<TKeyChoice> KeysOfTheMapping(const TMapping& mapping, const std::bitset<256>& lent,
                                         const std::vector<KeySym>& syms,
                                         const std::function<bool(uint8_t code, KeySym sym)>& typable) {
  std::unordered_map<KeySym, TKeyChoice> keys;
  for (int level = std::min(mapping.PerCode(), LevelsConsulted) - 1; level >= 0; --level)
    for (int code = mapping.Max(); code >= mapping.Min(); --code)
      if (!lent[code] && mapping.At(code, level) != NoSymbol &&
          typable(static_cast<uint8_t>(code), mapping.At(code, level)))
        keys[mapping.At(code, level)] = {static_cast<uint8_t>(code), false};
  std::vector<TKeyChoice> choices(syms.size());
  for (size_t i = 0; i < syms.size(); ++i) {
    if (syms[i] == NoSymbol) continue;
    const auto key = keys.find(syms[i]);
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
}

bool TKeyLease::Lend() {
  TLentState& state = State();
  std::lock_guard lock(state.Lock);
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
    const auto held =
        std::find_if(state.Codes.begin(), state.Codes.end(), [&](const TLentCode& c) { return c.Sym == sym; });
    if (held == state.Codes.end()) {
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
  view.ReturnIdle(false);
  view.Write();
  if (!Pool.empty()) ReturnAtExit();
  return toLend.empty() || !Pool.empty();
}

TKeyLease::~TKeyLease() {
  if (Pool.empty()) return;
  TLentState& state = State();
  {
    std::lock_guard lock(state.Lock);
    const TClock::time_point until = TClock::now() + KeepBound;
    for (uint8_t code : Pool)
      if (TLentCode* c = Find(state, code)) {
        --c->Users;
        c->KeepUntil = std::max(c->KeepUntil, until);
      }
  }
}

std::optional<TKeyChoice> TKeyLease::Choose(size_t index) {
  if (Pool.empty() && !Choices[index].Lent) return Choices[index];
  TLentState& state = State();
  std::unique_lock lock(state.Lock);
  // While the text holds codes its records stay fresh, mapped keys or not.
  if (TClock::now() - state.Stamped >= RestampEvery) {
    TServerGrab grab(X);
    TLendingView(X, state).Write();
  }
  if (!Choices[index].Lent) return Choices[index];
  // The code pressed before keeps its keysym a second past its release too.
  if (TLentCode* last = Find(state, Pressed)) last->KeepUntil = std::max(last->KeepUntil, TClock::now() + KeepBound);
  const KeySym sym = Syms[index];
  const TClock::time_point deadline = TClock::now() + WaitForCode;
  auto inPool = [&](uint8_t code) { return std::find(Pool.begin(), Pool.end(), code) != Pool.end(); };
  while (true) {
    const TClock::time_point now = TClock::now();
    uint8_t chosen = 0;
    // A code of the process that carries the keysym, of this text or of
    // another one.
    for (const TLentCode& c : state.Codes)
      if (c.Sym == sym && (chosen == 0 || inPool(c.Code))) chosen = c.Code;
    if (chosen != 0 && !inPool(chosen)) {
      ++Find(state, chosen)->Users;
      Pool.push_back(chosen);
    }
    // Else the code that this text alone types with and that was pressed
    // longest ago, once its second is over; else a code taken anew, if the
    // process may take one.
    const TLentCode* oldest = nullptr;
    for (uint8_t code : Pool)
      if (const TLentCode* c = Find(state, code); c && c->Users == 1 && (!oldest || c->KeepUntil < oldest->KeepUntil))
        oldest = c;
    const std::optional<TClock::time_point> oldestFree =
        oldest ? std::optional(oldest->KeepUntil) : std::nullopt;
    if (chosen == 0) {
      const uint8_t again = oldest && oldest->KeepUntil <= now ? oldest->Code : 0;
      TServerGrab grab(X);
      TLendingView view(X, state);
      if (TLentCode* c = Find(state, again)) {
        Bind(X, view.Keys().PerCode(), again, sym);
        c->Sym = sym;
        chosen = again;
      } else if ((chosen = view.Take(sym)) != 0) {
        Pool.push_back(chosen);
      }
      view.Write();
    }
    if (TLentCode* c = Find(state, chosen)) {
      c->KeepUntil = std::max(c->KeepUntil, now + KeepBound);
      Pressed = chosen;
      return TKeyChoice{chosen, true};
    }
    // Else wait: for the oldest code's second, or for a code of any kind.
    if (!oldestFree && now >= deadline) RaiseTavikException("KeySend: no key can type \"%s\"", Texts[index]);
    lock.unlock();
    if (!WaitUntil(oldestFree ? *oldestFree : now + WaitStep)) return std::nullopt;
    lock.lock();
  }
}

void ReturnLentKeys() {
  TLentState& state = State();
  std::unique_lock lock(state.Lock);
  // Waits out the codes' second, pressed again meanwhile or not.
  while (true) {
    TClock::time_point last = TClock::now();
    for (const TLentCode& c : state.Codes) last = std::max(last, c.KeepUntil);
    if (last <= TClock::now()) break;
    lock.unlock();
    std::this_thread::sleep_until(last);
    lock.lock();
  }
  if (state.Codes.empty()) return;
  try {
    const TTavikXLib& x = TavikXLib();
    TServerGrab grab(x);
    TLendingView view(x, state);
    view.ReturnIdle(true);
    view.Write();
  } catch (const std::exception& e) {
    OutputLine("KeySend: %s", e.what());
  }
}
