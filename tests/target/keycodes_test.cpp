#include "target/platform/keycodes.h"

#include <string>
#include <string_view>

#include <gtest/gtest.h>

TEST(KeyCodes, VocabularyHasEveryNameOnce) {
  EXPECT_EQ(KEY_CODE_COUNT, 163);
  EXPECT_EQ(KeyCodeName(EKeyCode::END_KEY), "END_KEY");
  EXPECT_EQ(KeyCodeName(EKeyCode::ZOOM), "ZOOM");
  EXPECT_EQ(static_cast<int>(EKeyCode::ZOOM), 251);
  EXPECT_EQ(KeyCodeName(static_cast<EKeyCode>(7)), "");  // a gap
}

TEST(KeyCodes, KeysymOfKeyCode) {
  const struct {
    EKeyCode Key;
    uint32_t Keysym;
  } cases[] = {{EKeyCode::BACK, 0xff08},      {EKeyCode::MENU, 0xffea},
               {EKeyCode::SHIFT, 0xffe1},     {EKeyCode::DELETE, 0xffff},
               {EKeyCode::NUM_7, 0x37},       {EKeyCode::A, 0x61},
               {EKeyCode::Z, 0x7a},           {EKeyCode::NUMPAD_9, 0xffb9},
               {EKeyCode::DIVIDE, 0xffaf},    {EKeyCode::F1, 0xffbe},
               {EKeyCode::F24, 0xffd5},       {EKeyCode::SCROLL, 0xff14},
               {EKeyCode::SNAPSHOT, NO_KEYSYM}, {EKeyCode::PAUSE, NO_KEYSYM},
               {EKeyCode::LBUTTON, NO_KEYSYM},  {EKeyCode::BROWSER_BACK, NO_KEYSYM},
               // The sided modifiers by their own keys, the OEM keys by their
               // unshifted US characters; OEM_8 has no US key.
               {EKeyCode::LSHIFT, 0xffe1},    {EKeyCode::RSHIFT, 0xffe2},
               {EKeyCode::LCONTROL, 0xffe3},  {EKeyCode::RCONTROL, 0xffe4},
               {EKeyCode::LMENU, 0xffe9},     {EKeyCode::RMENU, 0xffea},
               {EKeyCode::OEM_1, ';'},        {EKeyCode::OEM_PLUS, '='},
               {EKeyCode::OEM_COMMA, ','},    {EKeyCode::OEM_MINUS, '-'},
               {EKeyCode::OEM_PERIOD, '.'},   {EKeyCode::OEM_2, '/'},
               {EKeyCode::OEM_3, '`'},        {EKeyCode::OEM_4, '['},
               {EKeyCode::OEM_5, '\\'},       {EKeyCode::OEM_6, ']'},
               {EKeyCode::OEM_7, '\''},       {EKeyCode::OEM_102, '<'},
               {EKeyCode::OEM_8, NO_KEYSYM}};
  for (const auto& c : cases) EXPECT_EQ(KeyCodeToKeysym(c.Key), c.Keysym) << KeyCodeName(c.Key);
}

TEST(KeyCodes, KeyCodeFromCharUsesTheUsLayout) {
  const struct {
    char C;
    EKeyCode Key;
  } cases[] = {
      {'a', EKeyCode::A},        {'A', EKeyCode::A},          {'z', EKeyCode::Z},
      {' ', EKeyCode::SPACE},    {'0', EKeyCode::NUM_0},      {'!', EKeyCode::NUM_1},
      {'(', EKeyCode::NUM_9},    {')', EKeyCode::NUM_0},      {'^', EKeyCode::NUM_6},
      {'+', EKeyCode::OEM_PLUS}, {'"', EKeyCode::OEM_7},      {'|', EKeyCode::OEM_5},
      {'~', EKeyCode::OEM_3},    {'?', EKeyCode::OEM_2},      {'}', EKeyCode::OEM_6},
      {'\n', EKeyCode::UNKNOWN}, {'\x7f', EKeyCode::UNKNOWN}, {static_cast<char>(200), EKeyCode::UNKNOWN}};
  for (const auto& c : cases) EXPECT_EQ(KeyCodeFromChar(c.C), c.Key) << "char " << int(c.C);
}

TEST(KeyCodes, KeysymOfTypedCharacter) {
  const struct {
    char C;
    uint32_t Keysym;
  } cases[] = {{'\t', 0xff09}, {'\n', 0xff0d}, {' ', 0x20}, {'!', 0x21}, {'~', 0x7e}, {'a', 0x61},
               {'Z', 0x5a},    {'5', 0x35},    {'\r', 0},   {'\xc3', 0}, {'\xa9', 0}};
  for (const auto& c : cases) EXPECT_EQ(CharToKeysym(c.C), c.Keysym) << "char " << int(c.C);
}

TEST(KeyCodes, KeysymOfCharacterOutsideAscii) {
  const struct {
    char32_t C;
    uint32_t Keysym;
  } cases[] = {{0x80, 0x01000080},  {0x9F, 0x0100009F},  {0xA0, 0xA0},        {0xE9, 0xE9},
               {0xFF, 0xFF},        {0x100, 0x01000100}, {0x20AC, 0x010020AC}, {0x65E5, 0x010065E5},
               {0x1F600, 0x0101F600}};
  for (const auto& c : cases) EXPECT_EQ(CodePointToKeysym(c.C), c.Keysym) << "U+" << std::hex << uint32_t(c.C);
}

// A layout's keysyms are matched to a text's by the characters they type:
// the named ones of the layouts as well as the Latin-1 and Unicode ones; the
// keypad's and those of no character only by themselves.
TEST(KeyCodes, KeysymsTypeTheCharacterTheyStandFor) {
  const struct {
    uint32_t Keysym;
    char32_t C;
  } characters[] = {
      {0x6ca, U'\u0439'},      // Cyrillic_shorti: й
      {0x6a3, U'\u0451'},      // Cyrillic_io: ё
      {0x7e1, U'\u03b1'},      // Greek_alpha: α
      {0x7f3, U'\u03c2'},      // Greek_finalsmallsigma: ς
      {0x20ac, U'\u20ac'},     // EuroSign: €
      {0xdf, U'\u00df'},       // ssharp: ß
      {0x61, U'a'},            // a
      {0x01000439, U'\u0439'}, // U0439: й
      {0xff09, U'\t'},         // Tab
      {0xff0d, U'\r'},         // Return
      {0xffb1, 0},             // KP_1: a keypad key
      {0xffab, 0},             // KP_Add
      {0xfe51, 0},             // dead_acute
      {0xffe1, 0},             // Shift_L
      {0, 0},                  // NoSymbol
  };
  for (const auto& c : characters)
    EXPECT_EQ(KeysymCharacter(c.Keysym), c.C) << "keysym 0x" << std::hex << c.Keysym;
  const struct {
    uint32_t Key, Text;
    bool Same;
  } pairs[] = {
      {0x6ca, 0x01000439, true},   // Cyrillic_shorti types U0439
      {0x20ac, 0x010020ac, true},  // EuroSign types U20AC
      {0x6ea, 0x01000439, false},  // Cyrillic_SHORTI does not
      {0xffb1, 0x31, false},       // KP_1 does not type 1
      {0xff0d, 0xff0d, true},      // Return is Return
      {0xfe51, 0xfe51, true},      // and a dead key itself
      {0xfe51, 0xfe50, false},
  };
  for (const auto& p : pairs)
    EXPECT_EQ(TypesTheSame(p.Key, p.Text), p.Same) << std::hex << "0x" << p.Key << " 0x" << p.Text;
}

// A small letter and its capital are each other's other case, whatever
// keysyms stand for them; a letter without a capital of its own has none.
TEST(KeyCodes, ALettersOtherCaseIsItsPair) {
  const struct {
    uint32_t Keysym, Other;
    bool Capital;
  } cases[] = {
      {0x01000439, 0x01000419, false},  // U0439 й, U0419 Й
      {0x01000419, 0x01000439, true},
      {0x6ca, 0x6ea, false},            // Cyrillic_shorti, Cyrillic_SHORTI
      {0x61, 0x41, false},              // a, A
      {0xf1, 0xd1, false},              // ntilde, Ntilde
      {0x010003c3, 0x010003a3, false},  // σ, Σ
      {0x010003a3, 0x010003c3, true},
      {0x010003c2, 0, false},           // ς: Σ's small letter is σ
      {0x31, 0, false},                 // 1
      {0x010020ac, 0, false},           // €
  };
  for (const auto& c : cases) {
    EXPECT_EQ(OtherCase(c.Keysym), c.Other) << std::hex << "0x" << c.Keysym;
    EXPECT_EQ(IsCapital(c.Keysym), c.Capital) << std::hex << "0x" << c.Keysym;
  }
}

TEST(KeyCodes, MouseButtonsMapToXButtons) {
  EXPECT_EQ(MouseButtonToXButton(EMouseButton::LEFT), 1u);
  EXPECT_EQ(MouseButtonToXButton(EMouseButton::RIGHT), 3u);
  EXPECT_EQ(MouseButtonToXButton(EMouseButton::MIDDLE), 2u);
  EXPECT_EQ(MouseButtonToXButton(EMouseButton::SCROLL_UP), 4u);
  EXPECT_EQ(MouseButtonToXButton(EMouseButton::SCROLL_DOWN), 5u);
}

// Every name with its value, written out independently of the key table: a
// name that a macro swallows or a value typed wrong shows up here.
TEST(KeyCodes, EveryNameAndValueAsListed) {
  constexpr std::string_view listed =
      "UNKNOWN 0, LBUTTON 1, RBUTTON 2, CANCEL 3, MBUTTON 4, XBUTTON1 5, XBUTTON2 6, BACK 8, TAB 9, "
      "CLEAR 12, RETURN 13, SHIFT 16, CONTROL 17, MENU 18, PAUSE 19, CAPITAL 20, ESCAPE 27, CONVERT 28, "
      "NONCONVERT 29, ACCEPT 30, MODECHANGE 31, SPACE 32, PRIOR 33, NEXT 34, END_KEY 35, HOME 36, "
      "LEFT 37, UP 38, RIGHT 39, DOWN 40, SELECT 41, PRINT 42, EXECUTE 43, SNAPSHOT 44, INSERT 45, "
      "DELETE 46, HELP 47, NUM_0 48, NUM_1 49, NUM_2 50, NUM_3 51, NUM_4 52, NUM_5 53, NUM_6 54, "
      "NUM_7 55, NUM_8 56, NUM_9 57, A 65, B 66, C 67, D 68, E 69, F 70, G 71, H 72, I 73, J 74, "
      "K 75, L 76, M 77, N 78, O 79, P 80, Q 81, R 82, S 83, T 84, U 85, V 86, W 87, X 88, Y 89, "
      "Z 90, LWIN 91, RWIN 92, APPS 93, SLEEP 95, NUMPAD_0 96, NUMPAD_1 97, NUMPAD_2 98, "
      "NUMPAD_3 99, NUMPAD_4 100, NUMPAD_5 101, NUMPAD_6 102, NUMPAD_7 103, NUMPAD_8 104, "
      "NUMPAD_9 105, MULTIPLY 106, ADD 107, SEPARATOR 108, SUBTRACT 109, DECIMAL 110, DIVIDE 111, "
      "F1 112, F2 113, F3 114, F4 115, F5 116, F6 117, F7 118, F8 119, F9 120, F10 121, F11 122, "
      "F12 123, F13 124, F14 125, F15 126, F16 127, F17 128, F18 129, F19 130, F20 131, F21 132, "
      "F22 133, F23 134, F24 135, NUMLOCK 144, SCROLL 145, LSHIFT 160, RSHIFT 161, LCONTROL 162, "
      "RCONTROL 163, LMENU 164, RMENU 165, BROWSER_BACK 166, BROWSER_FORWARD 167, "
      "BROWSER_REFRESH 168, BROWSER_STOP 169, BROWSER_SEARCH 170, BROWSER_FAVORITES 171, "
      "BROWSER_HOME 172, VOLUME_MUTE 173, VOLUME_DOWN 174, VOLUME_UP 175, MEDIA_NEXT_TRACK 176, "
      "MEDIA_PREV_TRACK 177, MEDIA_STOP 178, MEDIA_PLAY_PAUSE 179, LAUNCH_MAIL 180, "
      "LAUNCH_MEDIA_SELECT 181, LAUNCH_APP1 182, LAUNCH_APP2 183, OEM_1 186, OEM_PLUS 187, "
      "OEM_COMMA 188, OEM_MINUS 189, OEM_PERIOD 190, OEM_2 191, OEM_3 192, OEM_4 219, OEM_5 220, "
      "OEM_6 221, OEM_7 222, OEM_8 223, OEM_102 226, PROCESSKEY 231, ATTN 246, CRSEL 247, "
      "EXSEL 248, EREOF 249, PLAY 250, ZOOM 251";
  std::string expected[256];
  int count = 0;
  for (size_t pos = 0; pos < listed.size();) {
    size_t end = listed.find(", ", pos);
    if (end == std::string_view::npos) end = listed.size();
    const std::string_view entry = listed.substr(pos, end - pos);
    const size_t space = entry.find(' ');
    expected[std::stoi(std::string(entry.substr(space + 1)))] = std::string(entry.substr(0, space));
    ++count;
    pos = end + 2;
  }
  ASSERT_EQ(count, 163);
  EXPECT_EQ(KEY_CODE_COUNT, count);
  for (int value = 0; value < 256; ++value)
    EXPECT_EQ(KeyCodeName(static_cast<EKeyCode>(value)), expected[value]) << "value " << value;
  EXPECT_EQ(static_cast<int>(EKeyCode::X), 88);
}
