/*
 * Translates between mouse buttons, key codes, characters and X keysyms. Key codes and US-layout
 * characters are looked up in two tables built at compile time, the first from the header's key
 * list. Questions about a keysym's character or case go to libxkbcommon, and the names of single
 * letters and digits to Xlib, both through library accessors.
 */
#include "target/platform/keycodes.h"

#include <X11/keysym.h>

#include <array>
#include <cstring>

#include "target/platform/x11libraries.h"

namespace {

struct TKeyInfo {
  // Views the literal made from the row's name, so it stays valid for the whole run.
  std::string_view Name;
  uint32_t Keysym = NO_KEYSYM;
};

// Indexed by key code value; gaps keep an empty name and NO_KEYSYM.
constexpr std::array<TKeyInfo, 256> KeyTable = [] {
  std::array<TKeyInfo, 256> table{};
#define TAVIK_KEY_ROW(name, value, keysym) table[value] = TKeyInfo{#name, keysym};
  TAVIK_KEY_CODES(TAVIK_KEY_ROW)
#undef TAVIK_KEY_ROW
  return table;
}();

// US layout, characters 32..126.
constexpr std::array<EKeyCode, 128> CharKeyTable = [] {
  std::array<EKeyCode, 128> table{};
  table[' '] = EKeyCode::SPACE;
  for (int i = 0; i < 10; ++i) table['0' + i] = static_cast<EKeyCode>(static_cast<int>(EKeyCode::NUM_0) + i);
  for (int i = 0; i < 26; ++i) {
    table['A' + i] = static_cast<EKeyCode>(static_cast<int>(EKeyCode::A) + i);
    table['a' + i] = table['A' + i];
  }
  // The shifted digit keys: the character at index i sits on NUM_i.
  constexpr std::string_view shiftedDigits = ")!@#$%^&*(";
  // '@' has index 2 and so lands on NUM_2, code 50.
  for (size_t i = 0; i < shiftedDigits.size(); ++i)
    table[static_cast<unsigned char>(shiftedDigits[i])] =
        static_cast<EKeyCode>(static_cast<int>(EKeyCode::NUM_0) + static_cast<int>(i));
  struct TPair { const char* Chars; EKeyCode Key; };
  constexpr TPair pairs[] = {
      {"'\"", EKeyCode::OEM_7},   {"=+", EKeyCode::OEM_PLUS},   {",<", EKeyCode::OEM_COMMA},
      {"-_", EKeyCode::OEM_MINUS}, {".>", EKeyCode::OEM_PERIOD}, {"/?", EKeyCode::OEM_2},
      {";:", EKeyCode::OEM_1},     {"`~", EKeyCode::OEM_3},      {"[{", EKeyCode::OEM_4},
      {"\\|", EKeyCode::OEM_5},    {"]}", EKeyCode::OEM_6}};
  for (const TPair& p : pairs) {
    table[static_cast<unsigned char>(p.Chars[0])] = p.Key;
    table[static_cast<unsigned char>(p.Chars[1])] = p.Key;
  }
  return table;
}();

}  // namespace

unsigned MouseButtonToXButton(EMouseButton button) {
  // Indexed by the enumeration's value, which must be 0 to 4; X counts the middle button before
  // the right one, hence 3 ahead of 2.
  constexpr unsigned buttons[] = {1, 3, 2, 4, 5};
  return buttons[static_cast<int>(button)];
}

uint32_t KeyCodeToKeysym(EKeyCode key) { return KeyTable[static_cast<uint8_t>(key)].Keysym; }

std::string_view KeyCodeName(EKeyCode key) { return KeyTable[static_cast<uint8_t>(key)].Name; }

uint32_t CharToKeysym(char c) {
  const auto u = static_cast<unsigned char>(c);
  if (u == '\t') return 0xff09;
  if (u == '\n') return 0xff0d;
  // Punctuation must be caught here because X names it by words such as "exclam", not by the
  // character. strchr also finds the terminating zero, so NUL is excluded separately.
  if (u == ' ' || (u < 128 && std::strchr("!\"#$%&'()*+,-./:;<=>?@[\\]^_`{|}~", u) && u != 0)) return u;
  // Bytes outside ASCII are parts of multi-byte characters: never a key.
  if (u >= 128) return 0;
  const char text[2] = {c, '\0'};
  return static_cast<uint32_t>(X11Library().XStringToKeysym(text));
}

uint32_t CodePointToKeysym(char32_t c) {
  // é (U+00E9) stays 0xE9, while € (U+20AC) becomes 0x010020AC.
  if (c >= 0xA0 && c <= 0xFF) return static_cast<uint32_t>(c);
  return 0x01000000u + static_cast<uint32_t>(c);
}

char32_t KeysymCharacter(uint32_t keysym) {
  // Must come first, since the library does give characters for keypad keysyms such as the digits.
  if (keysym >= XK_KP_Space && keysym <= XK_KP_Equal) return 0;
  return XkbCommonLibrary().xkb_keysym_to_utf32(keysym);
}

uint32_t OtherCase(uint32_t keysym) {
  const TXkbCommonLibrary& xkb = XkbCommonLibrary();
  // For "a" the capital differs and is taken; for "A" only the small letter does. A digit equals
  // both and ends with 0.
  const uint32_t upper = xkb.xkb_keysym_to_upper(keysym), lower = xkb.xkb_keysym_to_lower(keysym);
  const uint32_t other = upper != keysym ? upper : lower;
  // Only a pair: the capital of ς is Σ, whose small letter is σ.
  if (other == keysym || (upper != keysym ? xkb.xkb_keysym_to_lower(other) : xkb.xkb_keysym_to_upper(other)) != keysym)
    return 0;
  return other;
}

// Needs no way back, unlike OtherCase.
bool IsCapital(uint32_t keysym) { return XkbCommonLibrary().xkb_keysym_to_lower(keysym) != keysym; }

bool TypesTheSame(uint32_t keySym, uint32_t textSym) {
  if (keySym == textSym) return true;
  const char32_t c = KeysymCharacter(textSym);
  // Matches different keysyms of one character, such as Cyrillic_shorti and the Unicode keysym of
  // й. The test for 0 keeps two different modifiers from counting as equal.
  return c != 0 && KeysymCharacter(keySym) == c;
}

EKeyCode KeyCodeFromChar(char c) {
  const auto u = static_cast<unsigned char>(c);
  // Keeps the index inside the table as well; tab and line feed give UNKNOWN here, though
  // CharToKeysym knows them.
  if (u < 32 || u > 126) return EKeyCode::UNKNOWN;
  return CharKeyTable[u];
}
