// What each key of the keyboard types with the modifiers a typist holds, as
// a client reads the press. A key carries keysyms on several levels and, on
// a keyboard with a second layout, in a second group: the key's type picks
// the level from the modifiers held, the keyboard's state the group.
//
// Typing holds only modifiers that pick a level or a group, each pressed on
// a key the mapping has for it: Shift, the level three shift (AltGr,
// ISO_Level3_Shift) and the group switch (Mode_switch). Control and Alt pick
// no level: held, they make a key a shortcut of the program that reads it.
#pragma once

#include <X11/XKBlib.h>

#include <bitset>
#include <cstdint>
#include <functional>
#include <optional>
#include <utility>

#include "target/platform/xlib.h"

// The locks that change a letter's case: Caps Lock (the Lock modifier
// locked) and Shift Lock (Shift locked).
constexpr unsigned CaseLocks = ShiftMask | LockMask;

enum class ETypingModifier { SHIFT, LEVEL3, GROUP };
constexpr int TypingModifierCount = 3;
using TTypingModifiers = std::bitset<TypingModifierCount>;  // indexed by ETypingModifier

class TKeyLevels {
public:
  // Reads the keyboard and the group it types in; with the server grabbed,
  // what it reads stays true while the grab lasts.
  explicit TKeyLevels(const TTavikXLib& x);
  ~TKeyLevels();
  TKeyLevels(const TKeyLevels&) = delete;
  TKeyLevels& operator=(const TKeyLevels&) = delete;

  // The fewest modifiers with which the key Code types what Sym stands for
  // (TypesTheSame), with the case locks released and the other locked
  // modifiers as they are; none when no combination of the modifier keys
  // there are makes it type that.
  std::optional<TTypingModifiers> ModifiersFor(uint8_t code, KeySym sym) const;
  // The key code that holds a modifier, 0 when the mapping has no key for
  // it (ModifiersFor then never names it).
  uint8_t Key(ETypingModifier modifier) const { return Keys[static_cast<int>(modifier)].Code; }
  // The locked group the levels were read in.
  int Group() const { return LockedGroup; }
  // The index of a key type with four levels that Shift and the level
  // three shift pick as a typist expects (none, Shift, Level 3, both: the
  // four levels in turn), with the other locked modifiers as they are;
  // -1 when the keyboard has no such type or no key for either modifier.
  // A lent code of that type carries four characters.
  int FourLevelType() const;

private:
  // A key that holds a modifier while it is down.
  struct TModifierKey {
    uint8_t Code = 0;
    unsigned Mods = 0;           // the modifiers it sets
    int Group = 0;               // the groups it moves by, or the group it sets
    bool AbsoluteGroup = false;  // Group is set, not added
  };
  KeySym Typed(uint8_t code, unsigned mods, int group) const;

  XkbDescPtr Xkb = nullptr;  // null without the keyboard extension: no key types
  int LockedGroup = 0;
  unsigned LockedMods = 0;  // locked, other than the case locks
  int Groups = 1;  // the most groups a key has
  TModifierKey Keys[TypingModifierCount];
};

// The locks a text is typed under. The case locks (Caps Lock, Shift Lock)
// are released while a text is typed, and locked again after: programs
// apply them to what a key types each in its own way (a lent code's
// character made upper case by one and left by another), so a text is typed
// with them off and arrives as written on every layout. They are looked at
// before every key, so that a lock that comes on meanwhile (the user's key,
// another typist's text ending) is released too. The group a layout
// switcher locks is looked at before every key too: a key goes down in the
// group the text's keys were chosen for, and the group is as the others
// left it at once after the press, so that the switch is theirs again for
// whatever comes after the text.
class TTypingLocks {
public:
  // Group is the one the text's keys were chosen for (TKeyLevels::Group),
  // none to leave the group alone. Noted is told the case locks released
  // so far, before each release and after they are locked again (0).
  TTypingLocks(const TTavikXLib& x, std::optional<int> group, std::function<void(unsigned released)> noted)
      : X(x), Group(group), Noted(std::move(noted)) {}
  // Locks again every case lock it released.
  ~TTypingLocks();
  TTypingLocks(const TTypingLocks&) = delete;
  TTypingLocks& operator=(const TTypingLocks&) = delete;

  // Releases the case locks that are on and locks the text's group; just
  // before a key goes down, with the server grabbed.
  void BeforeKey();
  // Right after the press, in the same grab: the group others locked.
  void AfterPress();

private:
  const TTavikXLib& X;
  const std::optional<int> Group;
  std::function<void(unsigned)> Noted;
  unsigned Released = 0;
  std::optional<int> OthersGroup;  // locked by another client, to lock again after the press
};
