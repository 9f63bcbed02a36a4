// A small, fast lexer of script text for the code formatter, independent of
// code insight's lexer. One pass, one token at a time (kind, start, end); it
// never fails: every byte falls into some token and the end of the text is
// a token of its own. No allocation per token.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// Token kinds.
enum : int {
  tkNull = 0,        // end of text
  tkUnknown = 1,     // any other character
  tkSpace = 2,       // run of blanks
  tkCRLF = 3,        // line break
  tkAnsiComment = 4, // (* *)
  tkBorComment = 5,  // { }
  tkSlashComment = 6,
  tkDirective = 7,
  tkIdentifier = 8,
  tkFloat = 9,
  tkChar = 10,       // #13
  tkString = 11,
  tkHex = 12,
  tkInteger = 13,
  tkPoint = 14,
  tkDotDot = 15,
  tkComma = 16,
  tkRoundClose = 17,
  tkRoundOpen = 18,
  tkSemiColon = 19,
  tkSquareClose = 20,
  tkSquareOpen = 21,
  // 22-75: the keywords of SimpleLexerKeywords, in that order.
  tkKeywordFirst = 22,
  tkAt = 76,
  tkAssign = 77,
  tkCompoundAssign = 81,
  tkColon = 82,
  tkEqual = 83,
  tkGreater = 84,
  tkGreaterEqual = 85,
  tkLower = 86,
  tkLowerEqual = 87,
  tkMinus = 88,
  tkNotEqual = 89,
  tkPlus = 90,
  tkPointer = 91,
  tkSlash = 92,
  tkStar = 93,
};

// The keywords of kinds 22-75, as the lexer stores them.
#define TAVIK_SIMPLE_KEYWORDS(X)                                                                                \
  X(And) X(Array) X(As) X(Begin) X(case) X(Const) X(constref) X(Div) X(Do) X(Downto) X(Else) X(End) X(Except) \
  X(External) X(Finally) X(For) X(Forward) X(function) X(Goto) X(If) X(In) X(Inherited) X(Is) X(Label) X(Mod)   \
  X(Not) X(Of) X(Operator) X(Or) X(Out) X(overload) X(Override) X(Packed) X(Private) X(Procedure) X(Program)    \
  X(Property) X(Protected) X(Raise) X(Record) X(Repeat) X(Set) X(Shl) X(Shr) X(Static) X(Then) X(To) X(Try)     \
  X(Type) X(Until) X(Var) X(While) X(With) X(Xor)

enum : int {
#define TAVIK_SIMPLE_KEYWORD_KIND(word) tk##word,
  tkKeywordBase = tkKeywordFirst - 1,
  TAVIK_SIMPLE_KEYWORDS(TAVIK_SIMPLE_KEYWORD_KIND)
#undef TAVIK_SIMPLE_KEYWORD_KIND
  tkKeywordLast
};
static_assert(tkKeywordLast - 1 == 75);

inline bool IsSimpleKeyword(int Kind) { return Kind >= tkKeywordFirst && Kind < tkKeywordLast; }

class TSimplePasLexer {
public:
  TSimplePasLexer();

  // The text must stay alive while the lexer reads it.
  void Init(std::string_view Text);
  void Next();

  int TokenID = tkNull;
  int TokenPos = 0;
  int Run = 0;
  // 0 inside an open "(*" comment, 1 inside an open "{" comment, 2 none.
  int CommentState = 2;

  std::string_view Token() const { return FText.substr(size_t(TokenPos), size_t(Run - TokenPos)); }

private:
  using TProc = void (TSimplePasLexer::*)();
  using TIdentFunc = int (TSimplePasLexer::*)();

  // The character at I, 0 past the end (the text reads as zero-terminated).
  char At(int I) const { return size_t(I) < FText.size() ? FText[size_t(I)] : '\0'; }
  bool KeyIs(int Kind) const;
  int Keywords1(int A) { return KeyIs(A) ? A : tkIdentifier; }
  int PrivateOrProtected(int Kind);

  void NullProc();
  void LFProc();
  void CRProc();
  void SpaceProc();
  void IdentProc();
  void NumberProc();
  void HexProc();
  void CharProc();
  void StringProc();
  void BraceProc();
  void RoundOpenProc();
  void SlashProc();
  void ColonProc();
  void LowerProc();
  void GreaterProc();
  void ArithmeticProc();
  void PointProc();
  void SymbolProc();
  void UnknownProc();
  void CommentToEnd(const char* Closer, int Kind);

  std::string_view FText;
  TProc FProcTable[256];
  uint8_t FIdentSlots[134][3];  // keyword kinds a letter sum can be, 0 ends
  int FStringLen = 0;           // counted length of the current word
};
