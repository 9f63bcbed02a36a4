// Test texts with "|" marking the caret, loaded into an editor.
#pragma once

#include <string>

#include "ide/editor/editor.h"

inline void LoadWithCaret(TTavikEditor& Editor, const std::string& Text) {
  const size_t bar = Text.find('|');
  std::string text = Text;
  text.erase(bar, 1);
  Editor.SetText(text);
  int line = 1, column = 1;
  for (size_t i = 0; i < bar; ++i) {
    if (text[i] == '\n') ++line, column = 1;
    else ++column;
  }
  Editor.SetCaret(line, column);
}
