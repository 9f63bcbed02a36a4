/*
 * Lays script text out anew in one pass: MainLoop looks at the current token, decides on line
 * breaks and levels, and leaves indentation and spacing to WriteToken. NextToken keeps blanks and
 * line breaks away from MainLoop, so apart from blank lines the layout rests on the tokens. A line
 * is indented by Indent[Depth] plus ExtraIndent: Depth follows blocks and sections, ExtraIndent a
 * statement hanging on then, do or else. Section separates the cases where one word needs two
 * layouts, such as `of` after `array` and after `case`.
 */
#include "ide/editor/simpleformatter.h"

#include <algorithm>

namespace {
bool EndsWith(const std::string& S, std::string_view Tail) {
  return S.size() >= Tail.size() && S.compare(S.size() - Tail.size(), Tail.size(), Tail) == 0;
}
}  // namespace

std::string FormatScript(std::string_view Script) {
  TTavikCodeFormatter formatter;
  std::string result;
  formatter.Format(result, Script);
  return result;
}

// Resets all state first, so one object can format several texts. Result is assigned at the very
// end, after the last token is read.
void TTavikCodeFormatter::Format(std::string& Result, std::string_view Script) {
  Output.clear();
  Section = Depth = RoutineDepth = ExtraIndent = BlockCount = 0;
  Indent.fill(0);
  RoutineIndent.fill(0);
  AtLineStart = true;
  NoSpaceNext = SpaceBeforeBracket = false;
  Lexer.Init(Script);
  SkipBlanks();
  MainLoop();
  Result = Output;
}

void TTavikCodeFormatter::SkipBlanks() {
  int breaks = 0;
  while (Lexer.TokenID == tkSpace || Lexer.TokenID == tkCRLF) {
    if (Lexer.TokenID == tkCRLF) ++breaks;
    Lexer.Next();
  }
  // A blank line of the input stays one blank line.
  if (breaks >= 2) {
    // The first break ends an unfinished line, the second makes the blank one. A NewLine that
    // follows finds "\n\n" and adds nothing.
    if (!EndsWith(Output, "\n")) Output += '\n';
    Output += '\n';
  }
}

void TTavikCodeFormatter::NextToken() {
  Lexer.Next();
  SkipBlanks();
}

bool TTavikCodeFormatter::Is(std::initializer_list<int> Kinds) const {
  return std::find(Kinds.begin(), Kinds.end(), Lexer.TokenID) != Kinds.end();
}

// Called on a line that is already empty, this makes a blank line; a further call adds nothing.
// Callers that want a plain break test AtLineStart first.
void TTavikCodeFormatter::NewLine() {
  if (!Output.empty() && !EndsWith(Output, "\n\n")) Output += '\n';
  AtLineStart = true;
}

void TTavikCodeFormatter::PushLevel() {
  if (Depth < MaxDepth) {
    ++Depth;
    // The new level takes in the pending ExtraIndent: a try after `then` at level 1 is written at
    // level 2, and its body gets 1 + 1 + 1 = 3.
    Indent[size_t(Depth)] = Indent[size_t(Depth - 1)] + ExtraIndent + 1;
  }
}

// A token that opens a block (begin, try, case's of): it ends its line and
// the block's lines go one level deeper.
void TTavikCodeFormatter::OpenBlock() {
  WriteToken();
  ++BlockCount;
  PushLevel();
  NewLine();
  // PushLevel has already added this to the new level; kept, it would count twice.
  ExtraIndent = 0;
}

// After then, do or else: the statement that follows goes one level deeper
// on a line of its own (a repeat or try opens that line itself).
void TTavikCodeFormatter::IndentStatement() {
  ++ExtraIndent;
  if (Is({tkRepeat, tkTry})) return;
  NewLine();
  WriteToken();
  NextToken();
}

void TTavikCodeFormatter::WriteToken() {
  const int kind = Lexer.TokenID;
  if (AtLineStart) {
    // Depth still points at the block's inside here, so its closing word steps one level back to
    // line up with the opener.
    const int levels = Indent[size_t(Depth)] + ExtraIndent - (kind == tkEnd || kind == tkUntil ? 1 : 0);
    if (levels > 0) Output.append(size_t(2 * levels), ' ');
  }
  const std::string_view text = Lexer.Token();
  if (IsSimpleKeyword(kind)) {
    if (!AtLineStart && !NoSpaceNext) Output += ' ';
    for (char c : text) Output += char(std::tolower((unsigned char)c));
    NoSpaceNext = false;
    // Lets `and (` keep its space, while a bracket after a name, as in `Foo(`, gets none.
    SpaceBeforeBracket = true;
  } else {
    bool space;
    // Sets the space before this token and, through the two flags, before the next. `x:=a+b[1]`
    // becomes `x := a + b[1]`: the name b clears SpaceBeforeBracket, and the bracket sets
    // NoSpaceNext for the 1.
    switch (kind) {
      case tkPoint:
      case tkDotDot:
        space = false;
        NoSpaceNext = true;
        SpaceBeforeBracket = false;
        break;
      case tkComma:
        space = false;
        NoSpaceNext = false;
        SpaceBeforeBracket = true;
        break;
      case tkRoundClose:
      case tkSemiColon:
      case tkSquareClose:
      case tkColon:
        space = false;
        NoSpaceNext = SpaceBeforeBracket = false;
        break;
      case tkRoundOpen:
      case tkSquareOpen:
        space = SpaceBeforeBracket;
        NoSpaceNext = true;
        SpaceBeforeBracket = false;
        break;
      case tkMinus:
      case tkPlus:
      case tkStar:
        space = true;
        NoSpaceNext = SpaceBeforeBracket = false;
        break;
      case tkAssign:
      case tkCompoundAssign:
        space = true;
        NoSpaceNext = false;
        SpaceBeforeBracket = true;
        break;
      default:
        space = !AtLineStart && !NoSpaceNext;
        NoSpaceNext = SpaceBeforeBracket = false;
        break;
    }
    if (space) Output += ' ';
    Output += text;
  }
  AtLineStart = false;
  // Text put on the same line would become part of the comment.
  if (kind == tkSlashComment) NewLine();
}

void TTavikCodeFormatter::MainLoop() {
  while (Lexer.TokenID != tkNull) {
    switch (Lexer.TokenID) {
      case tkDirective:
        Output += Lexer.Token();
        AtLineStart = NoSpaceNext = SpaceBeforeBracket = false;
        NewLine();
        NextToken();
        break;
      // Runs through to the matching bracket here, so that a `;`, `var` or `const` in a parameter
      // list neither breaks the line nor starts a section. An unclosed bracket runs to the end of
      // the text.
      case tkRoundOpen: {
        if (Section == 3) SpaceBeforeBracket = true;
        WriteToken();
        NextToken();
        int open = 1;
        while (Lexer.TokenID != tkNull && open > 0) {
          if (Lexer.TokenID == tkRoundOpen) ++open;
          else if (Lexer.TokenID == tkRoundClose) --open;
          WriteToken();
          NextToken();
        }
        break;
      }
      case tkSemiColon:
        // A semicolon with nothing before it on its line is dropped: `a;;` gives `a;`.
        if (AtLineStart) {
          NextToken();
          break;
        }
        WriteToken();
        NextToken();
        if (Is({tkForward, tkExternal})) {
          // No body follows, so the level that the routine's header took is given back here
          // instead of at an `end`. The word itself stays on the header's line.
          Section = 0;
          if (Indent[size_t(Depth)] > 0) --Indent[size_t(Depth)];
          if (RoutineDepth > 0) --RoutineDepth;
        } else if (Is({tkconstref, tkoverload, tkOverride, tkStatic})) {
          Section = 2;
        } else {
          ExtraIndent = 0;
          NewLine();
        }
        break;
      case tkBegin:
      case tkRepeat:
        // Not nested in a block, so this opens a routine's body or the main program. Level 0 holds
        // the indentation of the current routine, which nested routines raise.
        if (!(Section == 1 && BlockCount > 0)) {
          Depth = 0;
          ExtraIndent = 0;
        }
        if (!AtLineStart || Section == 0) NewLine();
        OpenBlock();
        Section = 1;
        NextToken();
        break;
      case tkTry:
        if (!AtLineStart) NewLine();
        OpenBlock();
        NextToken();
        break;
      case tkConst:
      case tkLabel:
      case tkType:
      case tkVar:
        Depth = 0;
        ExtraIndent = 0;
        // Directly after a routine header the section follows without a blank line; elsewhere at a
        // line start this call makes one.
        if (Section != 2 || !AtLineStart) NewLine();
        Section = 3;
        WriteToken();
        PushLevel();
        NewLine();
        NextToken();
        break;
      case tkRecord:
        ExtraIndent = 0;
        Section = 3;
        WriteToken();
        PushLevel();
        NewLine();
        NextToken();
        break;
      case tkThen:
      case tkDo:
        WriteToken();
        NextToken();
        if (Is({tkBegin})) break;
        IndentStatement();
        break;
      case tkElse:
        if (!AtLineStart) NewLine();
        // Takes back the step its `then` added, so `else` lines up with the `if`.
        if (ExtraIndent > 0) --ExtraIndent;
        WriteToken();
        NextToken();
        // `else if` stays on one line, which keeps a long chain from moving ever further right.
        if (Is({tkBegin, tkIf})) break;
        IndentStatement();
        break;
      case tkEnd:
      case tkUntil: {
        const bool isEnd = Lexer.TokenID == tkEnd;
        if (BlockCount > 0 && --BlockCount == 0 && Section == 1) Section = 0;
        if (!AtLineStart) NewLine();
        ExtraIndent = 0;
        WriteToken();
        if (Depth > 0) --Depth;
        // Back at the routine's own indentation, so its body has ended. For a routine nested once,
        // Indent[0] is 1 and equals RoutineIndent[2]; it returns to 0, the outer routine's level.
        if (RoutineDepth > 0 && Indent[size_t(Depth)] == RoutineIndent[size_t(RoutineDepth)]) {
          if (Indent[size_t(Depth)] > 0) --Indent[size_t(Depth)];
          --RoutineDepth;
        }
        NextToken();
        if (isEnd && !Is({tkSemiColon, tkPoint})) NewLine();
        break;
      }
      case tkExcept:
      case tkFinally:
        if (!AtLineStart) NewLine();
        // From 0 this gives -1, which puts the word one level left of the block's lines, under its
        // `try`.
        --ExtraIndent;
        WriteToken();
        ExtraIndent = 0;
        NewLine();
        NextToken();
        break;
      case tkfunction:
      case tkProcedure:
      case tkOperator:
        // Leaves the level that a preceding var, const or type section opened.
        if (Section == 3 && Depth > 0) --Depth;
        ExtraIndent = 0;
        if (RoutineDepth == 0) Indent[size_t(Depth)] = 0;
        else ++Indent[size_t(Depth)];
        if (RoutineDepth < MaxDepth) ++RoutineDepth;
        RoutineIndent[size_t(RoutineDepth)] = Indent[size_t(Depth)];
        NewLine();
        WriteToken();
        NextToken();
        // Written whatever its kind, so the symbol after `operator` is not laid out as part of an
        // expression.
        if (Lexer.TokenID != tkNull) WriteToken();
        Section = 2;
        NextToken();
        break;
      case tkOf:
        if (Section == 2 || Section == 3) {
          NoSpaceNext = false;
          WriteToken();
        } else {
          OpenBlock();
        }
        NextToken();
        break;
      case tkColon:
        WriteToken();
        NextToken();
        // The `case` opened a second block, so a colon here ends a label. A statement starting
        // with a keyword then goes one level deeper on its own line.
        if (Section == 1 && BlockCount >= 2 && IsSimpleKeyword(Lexer.TokenID)) {
          ++ExtraIndent;
          NewLine();
        }
        break;
      default:
        WriteToken();
        NextToken();
        break;
    }
  }
}
