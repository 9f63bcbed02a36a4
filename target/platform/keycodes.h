// The input vocabulary shared by scripts, targets and the platform layer:
// mouse buttons, key codes (the values of the Windows virtual-key codes of the
// same names) and their translation to X keysyms, and the US-layout table
// that turns a character into a key code.
#pragma once

#include <cstdint>
#include <string_view>

// Four bytes, as scripts keep it (inside records too).
enum class EMouseButton : int32_t { LEFT, RIGHT, MIDDLE, SCROLL_UP, SCROLL_DOWN };

// The X button number of a mouse button: LEFT 1, RIGHT 3, MIDDLE 2,
// SCROLL_UP 4, SCROLL_DOWN 5.
unsigned MouseButtonToXButton(EMouseButton button);

// A keysym value that names no key, so that the key code lookup yields 0.
constexpr uint32_t NO_KEYSYM = 0xFFFFFF;

// ROW(name, key code, X keysym) for every key code; the one definition from
// which the enumeration, the names and the keysym lookup are generated. The
// parameter's name must be no key's name (a key X would be replaced by the
// caller's row macro).
#define TAVIK_KEY_CODES(ROW) \
  ROW(UNKNOWN, 0, NO_KEYSYM) \
  ROW(LBUTTON, 1, NO_KEYSYM) \
  ROW(RBUTTON, 2, NO_KEYSYM) \
  ROW(CANCEL, 3, NO_KEYSYM) \
  ROW(MBUTTON, 4, NO_KEYSYM) \
  ROW(XBUTTON1, 5, NO_KEYSYM) \
  ROW(XBUTTON2, 6, NO_KEYSYM) \
  ROW(BACK, 8, 0xff08) \
  ROW(TAB, 9, 0xff09) \
  ROW(CLEAR, 12, 0xff0b) \
  ROW(RETURN, 13, 0xff0d) \
  ROW(SHIFT, 16, 0xffe1) \
  ROW(CONTROL, 17, 0xffe3) \
  ROW(MENU, 18, 0xffea) \
  ROW(PAUSE, 19, NO_KEYSYM) \
  ROW(CAPITAL, 20, 0xffe5) \
  ROW(ESCAPE, 27, 0xff1b) \
  ROW(CONVERT, 28, NO_KEYSYM) \
  ROW(NONCONVERT, 29, NO_KEYSYM) \
  ROW(ACCEPT, 30, NO_KEYSYM) \
  ROW(MODECHANGE, 31, NO_KEYSYM) \
  ROW(SPACE, 32, 0x0020) \
  ROW(PRIOR, 33, 0xff55) \
  ROW(NEXT, 34, 0xff56) \
  ROW(END_KEY, 35, 0xff57) \
  ROW(HOME, 36, 0xff50) \
  ROW(LEFT, 37, 0xff51) \
  ROW(UP, 38, 0xff52) \
  ROW(RIGHT, 39, 0xff53) \
  ROW(DOWN, 40, 0xff54) \
  ROW(SELECT, 41, 0xff60) \
  ROW(PRINT, 42, 0xff61) \
  ROW(EXECUTE, 43, 0xff62) \
  ROW(SNAPSHOT, 44, NO_KEYSYM) \
  ROW(INSERT, 45, 0xff63) \
  ROW(DELETE, 46, 0xffff) \
  ROW(HELP, 47, 0xff6a) \
  ROW(NUM_0, 48, 0x0030) \
  ROW(NUM_1, 49, 0x0031) \
  ROW(NUM_2, 50, 0x0032) \
  ROW(NUM_3, 51, 0x0033) \
  ROW(NUM_4, 52, 0x0034) \
  ROW(NUM_5, 53, 0x0035) \
  ROW(NUM_6, 54, 0x0036) \
  ROW(NUM_7, 55, 0x0037) \
  ROW(NUM_8, 56, 0x0038) \
  ROW(NUM_9, 57, 0x0039) \
  ROW(A, 65, 0x0061) \
  ROW(B, 66, 0x0062) \
  ROW(C, 67, 0x0063) \
  ROW(D, 68, 0x0064) \
  ROW(E, 69, 0x0065) \
  ROW(F, 70, 0x0066) \
  ROW(G, 71, 0x0067) \
  ROW(H, 72, 0x0068) \
  ROW(I, 73, 0x0069) \
  ROW(J, 74, 0x006a) \
  ROW(K, 75, 0x006b) \
  ROW(L, 76, 0x006c) \
  ROW(M, 77, 0x006d) \
  ROW(N, 78, 0x006e) \
  ROW(O, 79, 0x006f) \
  ROW(P, 80, 0x0070) \
  ROW(Q, 81, 0x0071) \
  ROW(R, 82, 0x0072) \
  ROW(S, 83, 0x0073) \
  ROW(T, 84, 0x0074) \
  ROW(U, 85, 0x0075) \
  ROW(V, 86, 0x0076) \
  ROW(W, 87, 0x0077) \
  ROW(X, 88, 0x0078) \
  ROW(Y, 89, 0x0079) \
  ROW(Z, 90, 0x007a) \
  ROW(LWIN, 91, NO_KEYSYM) \
  ROW(RWIN, 92, NO_KEYSYM) \
  ROW(APPS, 93, NO_KEYSYM) \
  ROW(SLEEP, 95, NO_KEYSYM) \
  ROW(NUMPAD_0, 96, 0xffb0) \
  ROW(NUMPAD_1, 97, 0xffb1) \
  ROW(NUMPAD_2, 98, 0xffb2) \
  ROW(NUMPAD_3, 99, 0xffb3) \
  ROW(NUMPAD_4, 100, 0xffb4) \
  ROW(NUMPAD_5, 101, 0xffb5) \
  ROW(NUMPAD_6, 102, 0xffb6) \
  ROW(NUMPAD_7, 103, 0xffb7) \
  ROW(NUMPAD_8, 104, 0xffb8) \
  ROW(NUMPAD_9, 105, 0xffb9) \
  ROW(MULTIPLY, 106, 0xffaa) \
  ROW(ADD, 107, 0xffab) \
  ROW(SEPARATOR, 108, 0xffac) \
  ROW(SUBTRACT, 109, 0xffad) \
  ROW(DECIMAL, 110, 0xffae) \
  ROW(DIVIDE, 111, 0xffaf) \
  ROW(F1, 112, 0xffbe) \
  ROW(F2, 113, 0xffbf) \
  ROW(F3, 114, 0xffc0) \
  ROW(F4, 115, 0xffc1) \
  ROW(F5, 116, 0xffc2) \
  ROW(F6, 117, 0xffc3) \
  ROW(F7, 118, 0xffc4) \
  ROW(F8, 119, 0xffc5) \
  ROW(F9, 120, 0xffc6) \
  ROW(F10, 121, 0xffc7) \
  ROW(F11, 122, 0xffc8) \
  ROW(F12, 123, 0xffc9) \
  ROW(F13, 124, 0xffca) \
  ROW(F14, 125, 0xffcb) \
  ROW(F15, 126, 0xffcc) \
  ROW(F16, 127, 0xffcd) \
  ROW(F17, 128, 0xffce) \
  ROW(F18, 129, 0xffcf) \
  ROW(F19, 130, 0xffd0) \
  ROW(F20, 131, 0xffd1) \
  ROW(F21, 132, 0xffd2) \
  ROW(F22, 133, 0xffd3) \
  ROW(F23, 134, 0xffd4) \
  ROW(F24, 135, 0xffd5) \
  ROW(NUMLOCK, 144, 0xff7f) \
  ROW(SCROLL, 145, 0xff14) \
  ROW(LSHIFT, 160, 0xffe1) \
  ROW(RSHIFT, 161, 0xffe2) \
  ROW(LCONTROL, 162, 0xffe3) \
  ROW(RCONTROL, 163, 0xffe4) \
  ROW(LMENU, 164, 0xffe9) \
  ROW(RMENU, 165, 0xffea) \
  ROW(BROWSER_BACK, 166, NO_KEYSYM) \
  ROW(BROWSER_FORWARD, 167, NO_KEYSYM) \
  ROW(BROWSER_REFRESH, 168, NO_KEYSYM) \
  ROW(BROWSER_STOP, 169, NO_KEYSYM) \
  ROW(BROWSER_SEARCH, 170, NO_KEYSYM) \
  ROW(BROWSER_FAVORITES, 171, NO_KEYSYM) \
  ROW(BROWSER_HOME, 172, NO_KEYSYM) \
  ROW(VOLUME_MUTE, 173, NO_KEYSYM) \
  ROW(VOLUME_DOWN, 174, NO_KEYSYM) \
  ROW(VOLUME_UP, 175, NO_KEYSYM) \
  ROW(MEDIA_NEXT_TRACK, 176, NO_KEYSYM) \
  ROW(MEDIA_PREV_TRACK, 177, NO_KEYSYM) \
  ROW(MEDIA_STOP, 178, NO_KEYSYM) \
  ROW(MEDIA_PLAY_PAUSE, 179, NO_KEYSYM) \
  ROW(LAUNCH_MAIL, 180, NO_KEYSYM) \
  ROW(LAUNCH_MEDIA_SELECT, 181, NO_KEYSYM) \
  ROW(LAUNCH_APP1, 182, NO_KEYSYM) \
  ROW(LAUNCH_APP2, 183, NO_KEYSYM) \
  ROW(OEM_1, 186, 0x003b) \
  ROW(OEM_PLUS, 187, 0x003d) \
  ROW(OEM_COMMA, 188, 0x002c) \
  ROW(OEM_MINUS, 189, 0x002d) \
  ROW(OEM_PERIOD, 190, 0x002e) \
  ROW(OEM_2, 191, 0x002f) \
  ROW(OEM_3, 192, 0x0060) \
  ROW(OEM_4, 219, 0x005b) \
  ROW(OEM_5, 220, 0x005c) \
  ROW(OEM_6, 221, 0x005d) \
  ROW(OEM_7, 222, 0x0027) \
  ROW(OEM_8, 223, NO_KEYSYM) \
  ROW(OEM_102, 226, 0x003c) \
  ROW(PROCESSKEY, 231, NO_KEYSYM) \
  ROW(ATTN, 246, NO_KEYSYM) \
  ROW(CRSEL, 247, NO_KEYSYM) \
  ROW(EXSEL, 248, NO_KEYSYM) \
  ROW(EREOF, 249, NO_KEYSYM) \
  ROW(PLAY, 250, NO_KEYSYM) \
  ROW(ZOOM, 251, NO_KEYSYM)

enum class EKeyCode : uint8_t {
#define TAVIK_KEY_ENUM(name, value, keysym) name = value,
  TAVIK_KEY_CODES(TAVIK_KEY_ENUM)
#undef TAVIK_KEY_ENUM
};

constexpr int KEY_CODE_COUNT = 0
#define TAVIK_KEY_COUNT(name, value, keysym) +1
    TAVIK_KEY_CODES(TAVIK_KEY_COUNT)
#undef TAVIK_KEY_COUNT
    ;

// The X keysym a key code presses. The OEM keys press the unshifted
// character KeyCodeFromChar puts on them (OEM_102 the "<" of the extra key of
// 102-key keyboards; OEM_8 has no US key). NO_KEYSYM for the codes of no
// key: among them the mouse-button codes, the browser and media keys and
// OEM_8.
uint32_t KeyCodeToKeysym(EKeyCode key);

// The name of a key code ("END_KEY"), or an empty view for a value that is
// not one of the names.
std::string_view KeyCodeName(EKeyCode key);

// The keysym typing uses for one byte of text: tab and line feed by their
// function keys, space and ASCII punctuation by their character code, every
// other byte by the X name of the one-character string (0 when X knows none).
uint32_t CharToKeysym(char c);

// The keysym of a character outside ASCII: the Latin-1 keysym, equal to the
// code point, for U+00A0 to U+00FF, else the Unicode keysym 0x01000000 plus
// the code point.
uint32_t CodePointToKeysym(char32_t c);

// The character a keysym types, as the program that reads the key turns it
// into text: the named keysyms of the layouts (Cyrillic_shorti й, Greek_alpha
// α, EuroSign €) as well as the Latin-1 and Unicode ones, Tab and Return
// among them, from libxkbcommon's table. 0 for a keysym that types no
// character (a modifier, a dead key), and for the keypad's: programs read
// those as keypad keys, and Num Lock chooses their level.
char32_t KeysymCharacter(uint32_t keysym);

// The keysym of the same letter in its other case (the capital of a small
// letter, the small letter of a capital), each the other's; 0 for a
// keysym without one.
uint32_t OtherCase(uint32_t keysym);
// Whether the keysym is a capital letter: one with a small letter.
bool IsCapital(uint32_t keysym);

// Whether a key's keysym types what a text's keysym stands for: the same
// character, or the same keysym where it stands for none.
bool TypesTheSame(uint32_t keySym, uint32_t textSym);

// The US-layout key code of a character; UNKNOWN below 32 and above 126.
EKeyCode KeyCodeFromChar(char c);
