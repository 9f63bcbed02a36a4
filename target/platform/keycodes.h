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

// X(name, key code, X keysym) for every key code; the one definition from
// which the enumeration, the names and the keysym lookup are generated.
#define TAVIK_KEY_CODES(X) \
  X(UNKNOWN, 0, NO_KEYSYM) \
  X(LBUTTON, 1, NO_KEYSYM) \
  X(RBUTTON, 2, NO_KEYSYM) \
  X(CANCEL, 3, NO_KEYSYM) \
  X(MBUTTON, 4, NO_KEYSYM) \
  X(XBUTTON1, 5, NO_KEYSYM) \
  X(XBUTTON2, 6, NO_KEYSYM) \
  X(BACK, 8, 0xff08) \
  X(TAB, 9, 0xff09) \
  X(CLEAR, 12, 0xff0b) \
  X(RETURN, 13, 0xff0d) \
  X(SHIFT, 16, 0xffe1) \
  X(CONTROL, 17, 0xffe3) \
  X(MENU, 18, 0xffea) \
  X(PAUSE, 19, NO_KEYSYM) \
  X(CAPITAL, 20, 0xffe5) \
  X(ESCAPE, 27, 0xff1b) \
  X(CONVERT, 28, NO_KEYSYM) \
  X(NONCONVERT, 29, NO_KEYSYM) \
  X(ACCEPT, 30, NO_KEYSYM) \
  X(MODECHANGE, 31, NO_KEYSYM) \
  X(SPACE, 32, 0x0020) \
  X(PRIOR, 33, 0xff55) \
  X(NEXT, 34, 0xff56) \
  X(END_KEY, 35, 0xff57) \
  X(HOME, 36, 0xff50) \
  X(LEFT, 37, 0xff51) \
  X(UP, 38, 0xff52) \
  X(RIGHT, 39, 0xff53) \
  X(DOWN, 40, 0xff54) \
  X(SELECT, 41, 0xff60) \
  X(PRINT, 42, 0xff61) \
  X(EXECUTE, 43, 0xff62) \
  X(SNAPSHOT, 44, NO_KEYSYM) \
  X(INSERT, 45, 0xff63) \
  X(DELETE, 46, 0xffff) \
  X(HELP, 47, 0xff6a) \
  X(NUM_0, 48, 0x0030) \
  X(NUM_1, 49, 0x0031) \
  X(NUM_2, 50, 0x0032) \
  X(NUM_3, 51, 0x0033) \
  X(NUM_4, 52, 0x0034) \
  X(NUM_5, 53, 0x0035) \
  X(NUM_6, 54, 0x0036) \
  X(NUM_7, 55, 0x0037) \
  X(NUM_8, 56, 0x0038) \
  X(NUM_9, 57, 0x0039) \
  X(A, 65, 0x0061) \
  X(B, 66, 0x0062) \
  X(C, 67, 0x0063) \
  X(D, 68, 0x0064) \
  X(E, 69, 0x0065) \
  X(F, 70, 0x0066) \
  X(G, 71, 0x0067) \
  X(H, 72, 0x0068) \
  X(I, 73, 0x0069) \
  X(J, 74, 0x006a) \
  X(K, 75, 0x006b) \
  X(L, 76, 0x006c) \
  X(M, 77, 0x006d) \
  X(N, 78, 0x006e) \
  X(O, 79, 0x006f) \
  X(P, 80, 0x0070) \
  X(Q, 81, 0x0071) \
  X(R, 82, 0x0072) \
  X(S, 83, 0x0073) \
  X(T, 84, 0x0074) \
  X(U, 85, 0x0075) \
  X(V, 86, 0x0076) \
  X(W, 87, 0x0077) \
  X(X, 88, 0x0078) \
  X(Y, 89, 0x0079) \
  X(Z, 90, 0x007a) \
  X(LWIN, 91, NO_KEYSYM) \
  X(RWIN, 92, NO_KEYSYM) \
  X(APPS, 93, NO_KEYSYM) \
  X(SLEEP, 95, NO_KEYSYM) \
  X(NUMPAD_0, 96, 0xffb0) \
  X(NUMPAD_1, 97, 0xffb1) \
  X(NUMPAD_2, 98, 0xffb2) \
  X(NUMPAD_3, 99, 0xffb3) \
  X(NUMPAD_4, 100, 0xffb4) \
  X(NUMPAD_5, 101, 0xffb5) \
  X(NUMPAD_6, 102, 0xffb6) \
  X(NUMPAD_7, 103, 0xffb7) \
  X(NUMPAD_8, 104, 0xffb8) \
  X(NUMPAD_9, 105, 0xffb9) \
  X(MULTIPLY, 106, 0xffaa) \
  X(ADD, 107, 0xffab) \
  X(SEPARATOR, 108, 0xffac) \
  X(SUBTRACT, 109, 0xffad) \
  X(DECIMAL, 110, 0xffae) \
  X(DIVIDE, 111, 0xffaf) \
  X(F1, 112, 0xffbe) \
  X(F2, 113, 0xffbf) \
  X(F3, 114, 0xffc0) \
  X(F4, 115, 0xffc1) \
  X(F5, 116, 0xffc2) \
  X(F6, 117, 0xffc3) \
  X(F7, 118, 0xffc4) \
  X(F8, 119, 0xffc5) \
  X(F9, 120, 0xffc6) \
  X(F10, 121, 0xffc7) \
  X(F11, 122, 0xffc8) \
  X(F12, 123, 0xffc9) \
  X(F13, 124, 0xffca) \
  X(F14, 125, 0xffcb) \
  X(F15, 126, 0xffcc) \
  X(F16, 127, 0xffcd) \
  X(F17, 128, 0xffce) \
  X(F18, 129, 0xffcf) \
  X(F19, 130, 0xffd0) \
  X(F20, 131, 0xffd1) \
  X(F21, 132, 0xffd2) \
  X(F22, 133, 0xffd3) \
  X(F23, 134, 0xffd4) \
  X(F24, 135, 0xffd5) \
  X(NUMLOCK, 144, 0xff7f) \
  X(SCROLL, 145, 0xff14) \
  X(LSHIFT, 160, NO_KEYSYM) \
  X(RSHIFT, 161, NO_KEYSYM) \
  X(LCONTROL, 162, NO_KEYSYM) \
  X(RCONTROL, 163, NO_KEYSYM) \
  X(LMENU, 164, NO_KEYSYM) \
  X(RMENU, 165, NO_KEYSYM) \
  X(BROWSER_BACK, 166, NO_KEYSYM) \
  X(BROWSER_FORWARD, 167, NO_KEYSYM) \
  X(BROWSER_REFRESH, 168, NO_KEYSYM) \
  X(BROWSER_STOP, 169, NO_KEYSYM) \
  X(BROWSER_SEARCH, 170, NO_KEYSYM) \
  X(BROWSER_FAVORITES, 171, NO_KEYSYM) \
  X(BROWSER_HOME, 172, NO_KEYSYM) \
  X(VOLUME_MUTE, 173, NO_KEYSYM) \
  X(VOLUME_DOWN, 174, NO_KEYSYM) \
  X(VOLUME_UP, 175, NO_KEYSYM) \
  X(MEDIA_NEXT_TRACK, 176, NO_KEYSYM) \
  X(MEDIA_PREV_TRACK, 177, NO_KEYSYM) \
  X(MEDIA_STOP, 178, NO_KEYSYM) \
  X(MEDIA_PLAY_PAUSE, 179, NO_KEYSYM) \
  X(LAUNCH_MAIL, 180, NO_KEYSYM) \
  X(LAUNCH_MEDIA_SELECT, 181, NO_KEYSYM) \
  X(LAUNCH_APP1, 182, NO_KEYSYM) \
  X(LAUNCH_APP2, 183, NO_KEYSYM) \
  X(OEM_1, 186, NO_KEYSYM) \
  X(OEM_PLUS, 187, NO_KEYSYM) \
  X(OEM_COMMA, 188, NO_KEYSYM) \
  X(OEM_MINUS, 189, NO_KEYSYM) \
  X(OEM_PERIOD, 190, NO_KEYSYM) \
  X(OEM_2, 191, NO_KEYSYM) \
  X(OEM_3, 192, NO_KEYSYM) \
  X(OEM_4, 219, NO_KEYSYM) \
  X(OEM_5, 220, NO_KEYSYM) \
  X(OEM_6, 221, NO_KEYSYM) \
  X(OEM_7, 222, NO_KEYSYM) \
  X(OEM_8, 223, NO_KEYSYM) \
  X(OEM_102, 226, NO_KEYSYM) \
  X(PROCESSKEY, 231, NO_KEYSYM) \
  X(ATTN, 246, NO_KEYSYM) \
  X(CRSEL, 247, NO_KEYSYM) \
  X(EXSEL, 248, NO_KEYSYM) \
  X(EREOF, 249, NO_KEYSYM) \
  X(PLAY, 250, NO_KEYSYM) \
  X(ZOOM, 251, NO_KEYSYM)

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

// The X keysym a key code presses; NO_KEYSYM for codes that press nothing
// (mouse-button codes, LSHIFT to RMENU, browser, media and OEM keys).
uint32_t KeyCodeToKeysym(EKeyCode key);

// The name of a key code ("END_KEY"), or an empty view for a value that is
// not one of the names.
std::string_view KeyCodeName(EKeyCode key);

// The keysym typing uses for one byte of text: tab and line feed by their
// function keys, space and ASCII punctuation by their character code, every
// other byte by the X name of the one-character string (0 when X knows none).
uint32_t CharToKeysym(char c);

// The US-layout key code of a character; UNKNOWN below 32 and above 126.
EKeyCode KeyCodeFromChar(char c);
