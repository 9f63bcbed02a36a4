// What a key press types, as the typing tests' windows read it: the text of
// its keysym in UTF-8, and the characters of a text to compare what several
// typists at once typed.
#pragma once

#include <X11/Xlib.h>
#include <X11/keysym.h>
#include <xkbcommon/xkbcommon.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

inline std::string Utf8(char32_t c) {
  std::string s;
  if (c < 0x80) {
    s += static_cast<char>(c);
  } else if (c < 0x800) {
    s += static_cast<char>(0xC0 | (c >> 6));
    s += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    s += static_cast<char>(0xE0 | (c >> 12));
    s += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    s += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    s += static_cast<char>(0xF0 | (c >> 18));
    s += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    s += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    s += static_cast<char>(0x80 | (c & 0x3F));
  }
  return s;
}

// The text a keysym stands for, the layouts' named keysyms (Cyrillic_a,
// EuroSign) as toolkits read them; empty for keys that type nothing (a
// modifier, or a key without a keysym).
inline std::string KeysymText(KeySym sym) {
  if (sym == XK_Return) return "\n";
  if (sym == XK_Tab) return "\t";
  const char32_t c = xkb_keysym_to_utf32(static_cast<xkb_keysym_t>(sym));
  return c >= 0x20 && c != 0x7F ? Utf8(c) : "";
}

// The keyboard mapping of every key code, as a connection reads it.
inline std::vector<KeySym> KeyboardMapping(Display* d) {
  int lo = 0, hi = 0, per = 0;
  XDisplayKeycodes(d, &lo, &hi);
  KeySym* syms = XGetKeyboardMapping(d, static_cast<KeyCode>(lo), hi - lo + 1, &per);
  std::vector<KeySym> mapping(syms, syms + (hi - lo + 1) * per);
  XFree(syms);
  return mapping;
}

// The characters of a UTF-8 text, sorted.
inline std::vector<std::string> SortedCharacters(const std::string& text) {
  std::vector<std::string> chars;
  for (size_t i = 0; i < text.size();) {
    size_t n = 1;
    while (i + n < text.size() && (static_cast<unsigned char>(text[i + n]) & 0xC0) == 0x80) ++n;
    chars.push_back(text.substr(i, n));
    i += n;
  }
  std::sort(chars.begin(), chars.end());
  return chars;
}

// A paragraph of Russian that has every letter of its alphabet, 300
// characters: on a US keyboard its 45 letters take lent codes.
inline const std::string RussianParagraph =
    "Съешь же ещё этих мягких французских булок, да выпей чаю. Широкая электрификация южных губерний даст"
    " мощный толчок подъёму сельского хозяйства. В чащах юга жил бы цитрус? Да, но фальшивый экземпляр! Э"
    "х, чужак, общий съём цен шляп (юфть) вдрызг! Любя, съешь щипцы, вздохнёт мэр, кайф жгуч. Глянь, Жора";

// Length characters, about half of them of 70 that a US keyboard has no key
// for (Greek, Russian, accented Latin), the others letters, spaces, commas
// and full stops; the same for the same Seed.
inline std::string MixedText(unsigned seed, size_t length) {
  static const std::vector<std::string> lent = [] {
    std::vector<std::string> chars;
    auto add = [&](char32_t first, char32_t last) {
      for (char32_t c = first; c <= last; ++c)
        if (c != 0x3C2) chars.push_back(Utf8(c));  // final sigma: σ stands for it
    };
    add(0x3B1, 0x3C9);  // α to ω
    add(0x430, 0x44F);  // а to я
    chars.push_back(Utf8(0x451));  // ё
    for (char32_t c : {0xE9, 0xE8, 0xEA, 0xEB, 0xE0, 0xE2, 0xE4, 0xEE, 0xEF, 0xF4, 0xFB, 0xFC, 0xE7})
      chars.push_back(Utf8(c));  // éèêëàâäîïôûüç
    return chars;
  }();
  static const std::string plain = "abcdefghijklmnopqrstuvwxyz ,.";
  std::minstd_rand random(seed);
  std::string text;
  for (size_t i = 0; i < length; ++i)
    text += random() % 2 == 0 ? lent[random() % lent.size()] : std::string(1, plain[random() % plain.size()]);
  return text;
}
