#include "target/platform/lentkeys.h"

#include <X11/Xatom.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <bitset>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <fstream>
#include <mutex>
#include <optional>
#include <thread>
#include <unordered_map>

#include "core/base.h"

namespace {

using TClock = std::chrono::steady_clock;

// How long a lent code keeps its keysym after the last key of the text
// that used it: the time a client may take to read its events.
constexpr std::chrono::milliseconds KeepBound{1000};

// The first eight keysyms of a key decide the modifiers; beyond them
// nothing of the mapping is consulted.
constexpr int LevelsConsulted = 8;

// A code this process has bound.
struct TLentCode {
  uint8_t Code = 0;
  KeySym Sym = NoSymbol;
  int Users = 0;                  // texts typing with it now
  TClock::time_point LastPress;   // the least recently pressed is lent again first
  TClock::time_point KeepUntil;   // not emptied before
};

// One entry of the root window's record: which process lent which code to
// which keysym.
struct TRecord {
  unsigned long Pid = 0;
  unsigned long Code = 0;
  unsigned long Sym = 0;
};

struct TLentState {
  std::mutex Lock;
  std::condition_variable Changed;
  std::vector<TLentCode> Codes;
  std::thread Timer;
  bool Ending = false;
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

// A process that ended, also one not yet reaped by its parent.
bool ProcessGone(unsigned long pid) {
  if (pid == 0 || (::kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH)) return true;
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string line;
  if (!std::getline(stat, line)) return false;
  const size_t end = line.rfind(')');
  return end != std::string::npos && end + 2 < line.size() && line[end + 2] == 'Z';
}

std::vector<TRecord> ReadRecords(const TTavikXLib& x) {
  std::vector<TRecord> records;
  Atom type;
  int format = 0;
  unsigned long items = 0, after = 0;
  unsigned char* value = nullptr;
  if (!x.GetWindowProperty(x.DesktopWindow(), x.LentKeys, 0, 3 * 256, false, XA_CARDINAL, &type, &format,
                           &items, &after, &value) ||
      !value)
    return records;
  if (format == 32) {
    const auto* longs = reinterpret_cast<const unsigned long*>(value);
    for (unsigned long i = 0; i + 2 < items; i += 3) records.push_back({longs[i], longs[i + 1], longs[i + 2]});
  }
  TTavikXLib::Free(value);
  return records;
}

void WriteRecords(const TTavikXLib& x, const std::vector<TRecord>& records) {
  std::vector<unsigned long> items;
  for (const TRecord& r : records) items.insert(items.end(), {r.Pid, r.Code, r.Sym});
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

// Empties a code that still carries what was bound to it: one the user
// has bound to something else since stays as it is.
void Unbind(const TTavikXLib& x, uint8_t code, KeySym sym) {
  const TTavikXLib::TKeyboardMapping key = x.GetKeyboardMapping(code);
  if (!key.Keysyms.empty() && key.Keysyms[0] == sym) Bind(x, key.KeysymsPerCode, code, NoSymbol);
}

// With the server grabbed: the record without the codes of processes that
// are gone (emptied) and without this process's own entries, which the
// caller writes anew from what it holds.
std::vector<TRecord> OthersRecords(const TTavikXLib& x, TLentState& state) {
  const auto self = static_cast<unsigned long>(::getpid());
  std::vector<TRecord> kept;
  for (const TRecord& r : ReadRecords(x)) {
    const auto code = static_cast<uint8_t>(r.Code);
    if (r.Pid == self) {
      // Ours but no longer held: left by an earlier process of this id.
      if (!Find(state, code)) Unbind(x, code, r.Sym);
    } else if (ProcessGone(r.Pid)) {
      Unbind(x, code, r.Sym);
    } else {
      kept.push_back(r);
    }
  }
  return kept;
}

void WriteOwnRecords(const TTavikXLib& x, std::vector<TRecord> records, const TLentState& state) {
  const auto self = static_cast<unsigned long>(::getpid());
  for (const TLentCode& c : state.Codes) records.push_back({self, c.Code, c.Sym});
  WriteRecords(x, records);
}

// Empties the codes no text uses whose second is over (all of them when
// ending), with the server grabbed. The state's lock is held.
void ReturnExpired(const TTavikXLib& x, TLentState& state, bool all) {
  const TClock::time_point now = TClock::now();
  auto expired = [&](const TLentCode& c) { return all || (c.Users == 0 && c.KeepUntil <= now); };
  if (std::none_of(state.Codes.begin(), state.Codes.end(), expired)) return;
  TServerGrab grab(x);
  const std::vector<TRecord> others = OthersRecords(x, state);
  for (const TLentCode& c : state.Codes)
    if (expired(c)) Unbind(x, c.Code, c.Sym);
  std::erase_if(state.Codes, expired);
  WriteOwnRecords(x, others, state);
}

void RunTimer(const TTavikXLib* x) {
  TLentState& state = State();
  std::unique_lock lock(state.Lock);
  while (!state.Ending) {
    std::optional<TClock::time_point> next;
    for (const TLentCode& c : state.Codes)
      if (c.Users == 0 && (!next || c.KeepUntil < *next)) next = c.KeepUntil;
    if (next)
      state.Changed.wait_until(lock, *next);
    else
      state.Changed.wait(lock);
    if (state.Ending) break;
    try {
      ReturnExpired(*x, state, false);
    } catch (const std::exception& e) {
      OutputLine("KeySend: %s", e.what());
    }
  }
}

// Started with the first lent code; ended by ReturnLentKeys.
void StartTimer(const TTavikXLib& x, TLentState& state) {
  if (state.Timer.joinable()) return;
  state.Timer = std::thread(RunTimer, &x);
  static const bool atExit = std::atexit(ReturnLentKeys) == 0;
  (void)atExit;
}

}  // namespace

TKeyLease::TKeyLease(const TTavikXLib& x, const std::vector<KeySym>& syms, const std::vector<std::string>& texts,
                     const std::function<bool(uint8_t code, KeySym sym)>& typable)
    : X(x), Syms(syms), Texts(texts), Choices(syms.size()) {
  TLentState& state = State();
  std::lock_guard lock(state.Lock);
  TServerGrab grab(x);
  const std::vector<TRecord> others = OthersRecords(x, state);
  const TMapping mapping(x);  // read after the dead processes' codes went
  std::bitset<256> recorded;
  for (const TLentCode& c : state.Codes) recorded[c.Code] = true;
  for (const TRecord& r : others) recorded[r.Code & 0xFF] = true;
  // A keysym's key is the first code that carries it on the lowest level,
  // the order in which Xlib looks a keysym up; a code lent by anyone is no
  // key of the mapping, since its keysym may go at any moment.
  std::unordered_map<KeySym, TKeyChoice> keys;
  for (int level = std::min(mapping.PerCode(), LevelsConsulted) - 1; level >= 0; --level)
    for (int code = mapping.Max(); code >= mapping.Min(); --code)
      if (!recorded[code] && mapping.At(code, level) != NoSymbol &&
          typable(static_cast<uint8_t>(code), mapping.At(code, level)))
        keys[mapping.At(code, level)] = {static_cast<uint8_t>(code), level, false};
  std::vector<KeySym> toLend;
  for (size_t i = 0; i < syms.size(); ++i) {
    if (syms[i] == NoSymbol) continue;
    if (const auto key = keys.find(syms[i]); key != keys.end()) {
      Choices[i] = key->second;
      continue;
    }
    Choices[i].Lent = true;
    if (std::find(toLend.begin(), toLend.end(), syms[i]) == toLend.end()) toLend.push_back(syms[i]);
  }
  if (toLend.empty()) {
    WriteOwnRecords(x, others, state);
    return;
  }
  // Codes this process holds for one of the keysyms already, then free
  // codes from the top (the highest are the least likely to be real keys),
  // then this process's own codes that no text uses, the least recently
  // pressed first.
  std::vector<KeySym> unbound;
  for (KeySym sym : toLend) {
    auto held = std::find_if(state.Codes.begin(), state.Codes.end(), [&](const TLentCode& c) { return c.Sym == sym; });
    if (held == state.Codes.end()) {
      unbound.push_back(sym);
      continue;
    }
    ++held->Users;
    Pool.push_back(held->Code);
  }
  size_t next = 0;
  for (int code = mapping.Max(); code >= mapping.Min() && next < unbound.size(); --code) {
    if (!mapping.Empty(code) || recorded[code]) continue;
    TXErrorTrap trap;
    Bind(x, mapping.PerCode(), static_cast<uint8_t>(code), unbound[next]);
    if (trap.Count() != 0) continue;  // refused by the server
    state.Codes.push_back({static_cast<uint8_t>(code), unbound[next], 1, TClock::now(), TClock::now()});
    Pool.push_back(static_cast<uint8_t>(code));
    ++next;
  }
  std::vector<TLentCode*> idle;
  for (TLentCode& c : state.Codes)
    if (c.Users == 0) idle.push_back(&c);
  std::sort(idle.begin(), idle.end(), [](auto* a, auto* b) { return a->LastPress < b->LastPress; });
  for (TLentCode* c : idle) {
    if (next == unbound.size()) break;
    Bind(x, mapping.PerCode(), c->Code, unbound[next++]);
    c->Sym = unbound[next - 1];
    c->Users = 1;
    Pool.push_back(c->Code);
  }
  WriteOwnRecords(x, others, state);
  if (Pool.empty()) {
    const auto first = std::find(Syms.begin(), Syms.end(), toLend.front()) - Syms.begin();
    RaiseTavikException("KeySend: no key can type \"%s\"", Texts[static_cast<size_t>(first)]);
  }
  StartTimer(x, state);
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
  state.Changed.notify_all();
}

TKeyChoice TKeyLease::Choose(size_t index) {
  if (!Choices[index].Lent) return Choices[index];
  const KeySym sym = Syms[index];
  TLentState& state = State();
  std::lock_guard lock(state.Lock);
  TLentCode* chosen = nullptr;
  for (uint8_t code : Pool) {
    TLentCode* c = Find(state, code);
    if (c && c->Sym == sym) chosen = c;
  }
  if (!chosen) {
    // More keysyms to lend than codes: the code of this text pressed
    // longest ago, unless another text types with it too.
    for (uint8_t code : Pool) {
      TLentCode* c = Find(state, code);
      if (c && c->Users == 1 && (!chosen || c->LastPress < chosen->LastPress)) chosen = c;
    }
    if (!chosen) RaiseTavikException("KeySend: no key can type \"%s\"", Texts[index]);
    TServerGrab grab(X);
    const std::vector<TRecord> others = OthersRecords(X, state);
    Bind(X, X.GetKeyboardMapping(chosen->Code).KeysymsPerCode, chosen->Code, sym);
    chosen->Sym = sym;
    WriteOwnRecords(X, others, state);
  }
  chosen->LastPress = TClock::now();
  return {chosen->Code, 0, true};
}

void ReturnLentKeys() {
  TLentState& state = State();
  std::unique_lock lock(state.Lock);
  if (!state.Timer.joinable()) return;
  TClock::time_point last = TClock::now();
  for (const TLentCode& c : state.Codes) last = std::max(last, c.KeepUntil);
  state.Ending = true;
  state.Changed.notify_all();
  lock.unlock();
  state.Timer.join();
  std::this_thread::sleep_until(last);
  lock.lock();
  try {
    ReturnExpired(TavikXLib(), state, true);
  } catch (const std::exception& e) {
    OutputLine("KeySend: %s", e.what());
  }
  state.Ending = false;
}
