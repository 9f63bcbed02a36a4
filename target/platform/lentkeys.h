// Key codes lent to the characters of a text that the keyboard mapping has
// no key for. A client turns a key code into a keysym only when it reads the
// event, by the mapping of that moment, so a lent code must keep its keysym
// until every client has read its presses: each character of a text gets a
// code of its own, and the codes stay bound for a second after the text's
// last key before a timer (never the typing script) empties them again.
//
// Every process on the display lends from the same free codes: codes are
// chosen and bound with the server grabbed, and each one is recorded, with
// the lending process's id, in a property of the root window. A process that
// died holding codes (SIGKILL) leaves them recorded; the next text typed on
// the display, by any process, empties them.
#pragma once

#include <X11/Xlib.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "target/platform/xlib.h"

// How to type one keysym of a text: the key code and the level (the index
// among the code's keysyms) it sits on. Code 0 presses no key.
struct TKeyChoice {
  uint8_t Code = 0;
  int Level = 0;
  bool Lent = false;  // the code is bound by the lease, on every level
};

// One text's hold on the display's key codes, for as long as it types.
class TKeyLease {
public:
  // Syms are the text's keysyms in order (0 for a character without one)
  // and Texts the characters, for messages. With the server grabbed: empties
  // the codes of processes that are gone, reads the mapping, chooses a key
  // for each keysym and binds lent codes for those without one. A key
  // counts only where Typable(code, keysym) says the typist can reach that
  // keysym on it (called under the grab). Raises "KeySend: no key can type
  // "€"" when a keysym has no key and no code can be lent, before anything
  // is typed.
  TKeyLease(const TTavikXLib& x, const std::vector<KeySym>& syms, const std::vector<std::string>& texts,
            const std::function<bool(uint8_t code, KeySym sym)>& typable);
  // The text has ended: its lent codes stay bound for another second.
  ~TKeyLease();
  TKeyLease(const TKeyLease&) = delete;
  TKeyLease& operator=(const TKeyLease&) = delete;

  // The key for keysym Index of the text, just before its press. A text
  // with more keysyms to lend than codes could be lent rebinds the code
  // pressed longest ago.
  TKeyChoice Choose(size_t index);

private:
  const TTavikXLib& X;
  std::vector<KeySym> Syms;
  std::vector<std::string> Texts;
  std::vector<TKeyChoice> Choices;  // per keysym; a lent one's code is looked up at its press
  std::vector<uint8_t> Pool;        // the codes this text holds
};

// Waits out what is left of the lent codes' second and empties them; the
// process's end does it too.
void ReturnLentKeys();
