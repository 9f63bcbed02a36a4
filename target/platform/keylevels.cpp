#include "target/platform/keylevels.h"

#include <X11/keysym.h>

#include <algorithm>
#include <cstring>

#include "target/platform/keycodes.h"

namespace {

// The combinations of modifiers to try, by ETypingModifier bits, the
// fewest keys first.
constexpr unsigned long Combinations[] = {0b000, 0b001, 0b010, 0b100, 0b011, 0b101, 0b110, 0b111};

// The level a key of the type types with the modifiers.
int Level(const XkbKeyTypeRec& type, unsigned mods) {
  for (int i = 0; i < type.map_count; ++i) {
    const XkbKTMapEntryRec& entry = type.map[i];
    if (entry.active && (mods & type.mods.mask) == entry.mods.mask) return entry.level;
  }
  return 0;
}

// The index among a key's keysyms that a state reads, found as clients find
// it: the group brought into the key's own groups the way the key says,
// then the level its type gives the modifiers. -1 for a key without
// keysyms.
int Column(XkbDescPtr xkb, int code, unsigned mods, int group) {
  if (code < xkb->min_key_code || code > xkb->max_key_code) return -1;
  const int groups = XkbKeyNumGroups(xkb, code);
  if (groups == 0) return -1;
  if (group >= groups) {
    const unsigned info = XkbKeyGroupInfo(xkb, code);
    switch (XkbOutOfRangeGroupAction(info)) {
      case XkbClampIntoRange:
        group = groups - 1;
        break;
      case XkbRedirectIntoRange:
        group = XkbOutOfRangeGroupNumber(info);
        if (group >= groups) group = 0;
        break;
      default:
        group %= groups;
    }
  }
  return group * XkbKeyGroupsWidth(xkb, code) + Level(*XkbKeyKeyType(xkb, code, group), mods);
}

// Whether a key types the same keysym and does the same (its action) in
// every group and on every level it has, as a modifier key does: then
// whatever else is held, pressing it does what its first level says.
bool SameEverywhere(XkbDescPtr xkb, int code) {
  if (XkbKeyNumGroups(xkb, code) == 0 || !XkbKeyHasActions(xkb, code)) return false;
  const KeySym sym = XkbKeySymEntry(xkb, code, 0, 0);
  const XkbAction& action = *XkbKeyActionEntry(xkb, code, 0, 0);
  for (int group = 0; group < XkbKeyNumGroups(xkb, code); ++group)
    for (int level = 0; level < XkbKeyGroupWidth(xkb, code, group); ++level)
      if (XkbKeySymEntry(xkb, code, level, group) != sym ||
          std::memcmp(XkbKeyActionEntry(xkb, code, level, group), &action, sizeof action) != 0)
        return false;
  return true;
}

}  // namespace

TKeyLevels::TKeyLevels(const TTavikXLib& x) : Xkb(x.GetKeyboardDescription()) {
  if (!Xkb || !Xkb->map || !Xkb->server) return;
  XkbStateRec state{};
  if (x.GetKeyboardState(&state)) {
    LockedGroup = state.locked_group;
    LockedMods = state.locked_mods & ~CaseLocks;
  }
  for (int code = Xkb->min_key_code; code <= Xkb->max_key_code; ++code)
    Groups = std::max(Groups, static_cast<int>(XkbKeyNumGroups(Xkb, code)));
  // The lowest code of each modifier is pressed.
  for (int code = Xkb->max_key_code; code >= Xkb->min_key_code; --code) {
    if (!SameEverywhere(Xkb, code)) continue;
    const KeySym sym = XkbKeySymEntry(Xkb, code, 0, 0);
    const XkbAction& action = *XkbKeyActionEntry(Xkb, code, 0, 0);
    TModifierKey key{static_cast<uint8_t>(code)};
    if ((sym == XK_Shift_L || sym == XK_Shift_R) && action.type == XkbSA_SetMods && action.mods.mask == ShiftMask) {
      key.Mods = ShiftMask;
      Keys[static_cast<int>(ETypingModifier::SHIFT)] = key;
    } else if (sym == XK_ISO_Level3_Shift && action.type == XkbSA_SetMods && action.mods.mask != 0 &&
               (action.mods.mask & (ShiftMask | LockMask | ControlMask)) == 0) {
      key.Mods = action.mods.mask;
      Keys[static_cast<int>(ETypingModifier::LEVEL3)] = key;
    } else if (sym == XK_Mode_switch && action.type == XkbSA_SetGroup) {
      key.Group = XkbSAGroup(&action.group);
      key.AbsoluteGroup = (action.group.flags & XkbSA_GroupAbsolute) != 0;
      Keys[static_cast<int>(ETypingModifier::GROUP)] = key;
    }
  }
}

TKeyLevels::~TKeyLevels() { TTavikXLib::FreeKeyboardDescription(Xkb); }

KeySym TKeyLevels::Typed(uint8_t code, unsigned mods, int group) const {
  const int column = Column(Xkb, code, mods, group);
  return column < 0 ? NoSymbol : XkbKeySymsPtr(Xkb, code)[column];
}

std::optional<TTypingModifiers> TKeyLevels::ModifiersFor(uint8_t code, KeySym sym) const {
  if (!Xkb || !Xkb->map || !Xkb->server) return std::nullopt;
  for (unsigned long combination : Combinations) {
    const TTypingModifiers held(combination);
    unsigned mods = LockedMods;
    int baseGroup = 0;
    bool pressable = true;
    for (int m = 0; m < TypingModifierCount; ++m) {
      if (!held[m]) continue;
      const TModifierKey& key = Keys[m];
      pressable = pressable && key.Code != 0;
      mods |= key.Mods;
      baseGroup = key.AbsoluteGroup ? key.Group : baseGroup + key.Group;
    }
    if (!pressable) continue;
    // The keyboard's group wraps around the most groups a key has.
    const int group = ((baseGroup + LockedGroup) % Groups + Groups) % Groups;
    if (TypesTheSame(static_cast<uint32_t>(Typed(code, mods, group)), static_cast<uint32_t>(sym))) return held;
  }
  return std::nullopt;
}

int TKeyLevels::FourLevelType() const {
  const unsigned shift = Keys[static_cast<int>(ETypingModifier::SHIFT)].Mods;
  const unsigned level3 = Keys[static_cast<int>(ETypingModifier::LEVEL3)].Mods;
  if (!Xkb || !Xkb->map || shift == 0 || level3 == 0) return -1;
  for (int t = 0; t < Xkb->map->num_types; ++t) {
    const XkbKeyTypeRec& type = Xkb->map->types[t];
    if (type.num_levels == 4 && Level(type, LockedMods) == 0 && Level(type, LockedMods | shift) == 1 &&
        Level(type, LockedMods | level3) == 2 && Level(type, LockedMods | shift | level3) == 3)
      return t;
  }
  return -1;
}

void TTypingLocks::BeforeKey() {
  XkbStateRec state{};
  if (!X.GetKeyboardState(&state)) return;
  if (const unsigned locked = state.locked_mods & CaseLocks; locked != 0) {
    Released |= locked;
    Noted(Released);
    X.LockModifiers(locked, 0);
  }
  if (Group && state.locked_group != *Group) {
    OthersGroup = state.locked_group;
    X.LockGroup(static_cast<unsigned>(*Group));
  }
}

void TTypingLocks::AfterPress() {
  if (const std::optional<int> group = std::exchange(OthersGroup, std::nullopt))
    X.LockGroup(static_cast<unsigned>(*group));
}

TTypingLocks::~TTypingLocks() {
  if (Released == 0) return;
  X.LockModifiers(Released, Released);
  X.Sync(false);
  Noted(0);
}
