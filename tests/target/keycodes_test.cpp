#include "target/platform/keycodes.h"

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
               {EKeyCode::LSHIFT, NO_KEYSYM}, {EKeyCode::SNAPSHOT, NO_KEYSYM},
               {EKeyCode::PAUSE, NO_KEYSYM},  {EKeyCode::LBUTTON, NO_KEYSYM},
               {EKeyCode::OEM_1, NO_KEYSYM}};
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

TEST(KeyCodes, MouseButtonsMapToXButtons) {
  EXPECT_EQ(MouseButtonToXButton(EMouseButton::LEFT), 1u);
  EXPECT_EQ(MouseButtonToXButton(EMouseButton::RIGHT), 3u);
  EXPECT_EQ(MouseButtonToXButton(EMouseButton::MIDDLE), 2u);
  EXPECT_EQ(MouseButtonToXButton(EMouseButton::SCROLL_UP), 4u);
  EXPECT_EQ(MouseButtonToXButton(EMouseButton::SCROLL_DOWN), 5u);
}
