// Key codes lent to the characters of a text that the keyboard mapping has
// no key for. A client turns a key code into a keysym only when it reads the
// event, by the mapping of that moment, so a lent code keeps its keysym for
// a second after its last key event: every client has read it by then. A
// text with more such characters than it has codes waits for the second of
// the code pressed longest ago to pass before binding it again, so it slows
// and stays exact.
//
// The mapping changes only while the process types: a code whose second is
// over is emptied by the process's next text or at the process's end, never
// by a timer. (A window manager takes a while over every change of the
// mapping and holds a click that comes meanwhile in its grab; the click's
// own wait for its button keeps it before the keys typed after it.)
//
// Every process on the display lends from the same free codes: codes are
// chosen and bound with the server grabbed, and each one is recorded on the
// root window with its owner (machine, pid namespace and process id) and
// the server's time of the owner's last writing. A process leaves some free
// codes to the others (one that holds fewer than that may take them), and a
// text that finds no code to lend waits a few seconds for one. The codes of
// an owner that is gone are emptied by the next text typed on the display
// by any process; those of an owner that cannot be looked up from here
// (another machine, another pid namespace) once its record is a minute old.
#pragma once

#include <X11/Xlib.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "target/platform/xlib.h"

// How to type one keysym of a text: the key code that carries it (the
// modifiers for its level are worked out at the press). Code 0 presses no
// key.
struct TKeyChoice {
  uint8_t Code = 0;
  bool Lent = false;  // the code is bound by the lease, on every level
};

// One text's hold on the display's key codes, for as long as it types.
class TKeyLease {
public:
  // Syms are the text's keysyms in order (0 for a character without one)
  // and Texts the characters, for messages. Chooses the key of each keysym
  // on the mapping (a key counts only where Typable(code, keysym) says the
  // typist can reach that keysym on it; asked under the grab) and lends
  // codes to as many of the others as this process may hold. With none to lend it waits for one; when none came
  // within a few seconds it raises "KeySend: no key can type "€"", before
  // anything is typed. A stop ends the wait: the caller, which asks for
  // the stop before every key, then types nothing.
  TKeyLease(const TTavikXLib& x, const std::vector<KeySym>& syms, const std::vector<std::string>& texts,
            std::function<bool(uint8_t code, KeySym sym)> typable);
  // The text has ended: its lent codes keep their keysyms for another
  // second.
  ~TKeyLease();
  TKeyLease(const TKeyLease&) = delete;
  TKeyLease& operator=(const TKeyLease&) = delete;

  // The key for keysym Index of the text, just before its press. Binding
  // a code of the text again waits for its second to pass; with no code of
  // its own to bind (its codes typed by other texts of the process too) the
  // text waits for one as the constructor does and raises as it does.
  // Empty when the script is stopped while it waits.
  std::optional<TKeyChoice> Choose(size_t index);

private:
  // Chooses the text's keys and lends what the process may; false when a
  // keysym needs a code and none could be had.
  bool Lend();

  const TTavikXLib& X;
  std::vector<KeySym> Syms;
  std::vector<std::string> Texts;
  std::function<bool(uint8_t code, KeySym sym)> Typable;
  std::vector<TKeyChoice> Choices;  // per keysym; a lent one's code is looked up at its press
  std::vector<uint8_t> Pool;        // the codes this text holds
  uint8_t Pressed = 0;              // the lent code pressed last, 0 when none
};

// Waits out what is left of the lent codes' second and empties them; the
// process's end does it too.
void ReturnLentKeys();
