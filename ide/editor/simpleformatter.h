// Rewrites script text in one house style: keywords in lower case, one
// statement per line, begin and end on lines of their own, two spaces of
// indentation per level, single spaces around operators, none inside
// brackets. One pass over the simple lexer's tokens, building the text
// anew; the input's own layout is ignored except that a run of blank lines
// becomes one blank line. It never fails: unbalanced input leaves levels
// open or clamps them at 0.
#pragma once

#include <array>
#include <initializer_list>
#include <string>
#include <string_view>

#include "ide/editor/simplelexer.h"

class TTavikCodeFormatter {
public:
  void Format(std::string& Result, std::string_view Script);

  // Nesting levels kept; deeper nesting stays at the last level.
  static constexpr int MaxDepth = 1000;

private:
  // The current token is one of Kinds.
  bool Is(std::initializer_list<int> Kinds) const;
  void NextToken();
  // Skips blanks and line breaks from the current token on.
  void SkipBlanks();
  void NewLine();
  void WriteToken();
  void PushLevel();
  void OpenBlock();
  void IndentStatement();
  void MainLoop();

  std::string Output;
  TSimplePasLexer Lexer;
  int Section = 0;  // 0 outside, 1 in a block, 2 after a routine header, 3 in a declaration section
  std::array<int, MaxDepth + 1> Indent{};
  int Depth = 0;
  std::array<int, MaxDepth + 1> RoutineIndent{};
  int RoutineDepth = 0;
  int ExtraIndent = 0;
  int BlockCount = 0;
  bool AtLineStart = true;
  bool NoSpaceNext = false;
  bool SpaceBeforeBracket = false;
};

std::string FormatScript(std::string_view Script);
