// Key codes lent to the characters of a text that the keyboard mapping has
// no key for. A client turns a key code into a keysym only when it reads the
// event, by the mapping of that moment, so a lent code is bound again only
// once the window that got its keys has read them. A window whose client
// answers pings (_NET_WM_PING: GTK, Qt and most toolkits) shows it: it
// answers in order with its keys, so a ping answered after the code's last
// key is proof. For a window that answers none (Tk, plain Xlib) a code keeps
// its keysym a second after its last key event, the time such a client is
// given to read it; where the server names the client's process (a client
// of this machine), that second begins only once the process is not
// stopped and its connection holds no bytes it has not read, and one that
// reads nothing for longer than the bound ends the text. A text with more
// such characters than its codes carry waits for that before binding a
// code again, so it slows and stays exact;
// a window that answers no ping for seconds ends the text with an error.
//
// A change of the mapping binds every code it can for the coming
// characters at once (one request of the keyboard extension, or a request
// per run of adjacent codes, sent together); a code carries four
// characters where the keyboard has a level three shift, else a small
// letter and its capital on its two Shift levels.
// Xlib's own keyboard handling, which Tk and plain Xlib clients read keys
// with, forgets a change whose notice comes while it fetches the codes of
// the one before, and a toolkit that looks keys up as it takes them in (Tk)
// then types the old character; so the first notice of every change names
// every code from the same lowest to the same highest free or lent code,
// and one that follows another within a second, while a window that
// answers no ping may still be looking up keys, changes only codes between
// them: a fetch of the one before brings it too.
//
// The mapping changes only while the process types: a code whose keys were
// read is emptied by the process's next text or at the process's end, never
// by a timer. (A window manager takes a while over every change of the
// mapping and holds a click that comes meanwhile in its grab; the click's
// own wait for its button keeps it before the keys typed after it.)
//
// Every process on the display lends from the same free codes: codes are
// chosen and bound with the server grabbed, and each one is recorded on the
// root window with its owner (machine, pid namespace and process id) and
// the server's time of the owner's last writing. A process leaves some free
// codes to the others (one that holds fewer than that may take them), and a
// text that finds no code to lend before its first key waits a few seconds
// for one; a text that has begun waits as long as it takes. The codes of
// an owner that is gone are emptied by the next text typed on the display
// by any process; those of an owner that cannot be looked up from here
// (another machine, another pid namespace) once its record is a minute old.
#pragma once

#include <X11/Xlib.h>

#include <array>
#include <bitset>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "target/platform/xlib.h"

// How to type one keysym of a text: the key code that carries it (the
// modifiers for its level are worked out at the press). Code 0 presses no
// key.
struct TKeyChoice {
  uint8_t Code = 0;
  bool Lent = false;  // the code is bound by the lease
  // A lent code's level that carries the keysym: 0 with no modifier, 1
  // with Shift, 2 with the level three shift, 3 with both.
  uint8_t Level = 0;
};

// How many characters a lent code carries. Two, a small letter and its
// capital, on the key's two Shift levels where the typist has a Shift key;
// any four where it has a level three shift too and the keyboard a key
// type that picks four levels by the two (FourLevelType), so that the free
// codes hold four times the characters and most texts change the mapping
// once, before their first key. A lent code of two levels or fewer is
// bound as a key of the core mapping (the server gives it the type its
// keysyms ask for); one of four is given that type explicitly.
struct TLentLevels {
  int PerCode = 1;
  int FourLevelType = -1;  // the key type of a code of four levels
};

// One text's hold on the display's key codes, for as long as it types.
class TKeyLease {
public:
  // Syms are the text's keysyms in order (0 for a character without one)
  // and Texts the characters, for messages. Chooses the key of each keysym
  // on the mapping (a key counts only where Typable(code, keysym) says the
  // typist can reach that keysym on it; asked under the grab) and lends
  // codes to as many of the others as this process may hold. With none to
  // lend it waits for one; when none came within a few seconds it raises
  // "KeySend: no key can type "€"", before anything is typed. A stop ends
  // the wait: the caller, which asks for the stop before every key, then
  // types nothing.
  // Where Levels says a code carries four characters, any four that need
  // a code share one; else a small letter and its capital that both need
  // one share it, on the key's two Shift levels (asked under the grab).
  TKeyLease(const TTavikXLib& x, const std::vector<KeySym>& syms, const std::vector<std::string>& texts,
            std::function<bool(uint8_t code, KeySym sym)> typable, std::function<TLentLevels()> levels);
  // The text has ended: its lent codes keep their keysyms until their keys
  // are read; the windows that got them are asked to show it.
  ~TKeyLease();
  TKeyLease(const TKeyLease&) = delete;
  TKeyLease& operator=(const TKeyLease&) = delete;

  // The key for keysym Index of the text, just before its press (the key
  // chosen before has been released). A code of the process that carries
  // the keysym, else one whose keys were read bound again, else a free one;
  // else the text waits, for as long as it takes: a stop ends the wait
  // (empty then). Raises when a window that answers pings has answered none
  // for some seconds.
  std::optional<TKeyChoice> Choose(size_t index);
  // With the server grabbed, just before the press of a lent code Choose
  // gave: notes the window that will read the key.
  void Pressing();

private:
  // Chooses the text's keys and lends what the process may; false when a
  // keysym needs a code and none could be had.
  bool Lend();
  // The lent key chosen last has been released: its reading is waited for
  // from now.
  void Released();
  // The code that carries Sym, of this text or another text of the
  // process; 0 when there is none, empty when it is in another text's
  // hand (the text waits for it).
  std::optional<uint8_t> Carrying(KeySym sym);
  // Binds codes in one change of the mapping to the coming characters of
  // the text from Index on that no code carries: codes whose keys were read
  // and whose own character the text needs later, else free ones. The code
  // for keysym Index, 0 when it got none.
  uint8_t BindComing(size_t index);
  // Asks the windows that got the keys of the codes this text may bind
  // again to show they read them, and waits a step for it (the state's lock
  // let go meanwhile); false when the script is stopped. Raises when one of
  // them has answered nothing for the bound.
  bool AwaitReading(std::unique_lock<std::mutex>& lock);
  // The process's codes this text may bind again once their keys are read:
  // its own and those no text holds, none in a text's hand.
  std::vector<uint8_t> Rebindable() const;
  // Whether the text holds the code as bound now: a code taken away
  // mid-text (xmodmap, setxkbmap) and bound again is held anew.
  bool InPool(uint8_t code) const;
  void Hold(uint8_t code);
  // Forgets the codes the process no longer has as the text took them.
  void Prune();
  // Notes the lent keysyms whose other case the text lends too.
  void FindPartners();
  // The keysyms of a code's two Shift levels lent to Sym: the small letter
  // and the capital where the text lends both, else Sym on both.
  std::pair<KeySym, KeySym> LevelsFor(KeySym sym) const;
  // The keysyms of a code's four levels for the coming keysyms, in turn:
  // on two levels, one with its other case; on four, any four. Takes them
  // from the front of Coming.
  std::array<KeySym, 4> NextCode(std::vector<KeySym>& coming) const;
  // Where the text needs the keysym next after Index; its length for never.
  size_t NextUse(KeySym sym, size_t index) const;

  const TTavikXLib& X;
  std::vector<KeySym> Syms;
  std::vector<std::string> Texts;
  std::function<bool(uint8_t code, KeySym sym)> Typable;
  std::function<TLentLevels()> LevelsOf;
  TLentLevels Levels;                           // read by the last Lend
  std::unordered_map<KeySym, KeySym> Partners;  // a lent keysym's other case, where the text lends both
  std::vector<TKeyChoice> Choices;  // per keysym; a lent one's code is looked up at its press
  std::vector<std::pair<uint8_t, uint64_t>> Pool;  // the codes this text holds, with their serials
  std::unordered_map<KeySym, std::vector<size_t>> Uses;  // where each lent keysym comes, in order
  uint8_t InHand = 0;               // the lent code chosen last and not yet released, 0 when none
  Window Reader = 0;                // the window that read InHand's key
  Window Focus = 0;                 // the focus the reader was found for, and
  Window FocusReader = 0;           // that reader
};

// What a process holds on the keyboard: the keys it has down and the case
// locks it released for its texts. Recorded on the root window beside the
// lent codes, so that a process killed mid-text (a second Stop in the IDE)
// leaves nothing wrong for long: the next input of any process on the
// display lets go of the keys of an owner that is gone and locks again what
// it released.
struct THeldKeys {
  std::bitset<256> Keys;
  unsigned ReleasedLocks = 0;
};
// Records what this process holds now (a request, no round trip; the first
// one lists the process's record, with the server grabbed). A key is
// recorded before its press is sent and after its release, so that the
// record holds every key the process may have down.
void RecordHeldKeys(const TTavikXLib& x, const THeldKeys& held);
// With the server grabbed, before input looks for modifiers others hold:
// lets go of the keys down that owners who are gone held, locks again the
// case locks they released and are off, and drops their records. Held,
// with this process's own keys, keeps them down.
void RepairWhatGoneOwnersHeld(const TTavikXLib& x, const std::bitset<256>& held);

// Waits until the windows that got the lent codes' keys have read them (a
// ping answered, or a second for a window that answers none; at most some
// seconds) and empties those codes; the process's end does it too.
void ReturnLentKeys();
