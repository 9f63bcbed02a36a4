/*
 * Cuts script text into tokens, the current one being the bytes from TokenPos up to Run. The
 * constructor fills a table that maps a first byte to its handler; Init takes the text and reads
 * the first token, and Next calls the handler, which sets TokenID and moves Run on. A comment over
 * several lines comes out line by line, with the breaks as tokens in between, and CommentState
 * carries the open comment from one call to the next. Words are looked up by the sum of their
 * letters and then compared with the few keywords sharing it.
 */
#include "ide/editor/simplelexer.h"

#include <array>
#include <cstring>

namespace {

constexpr std::array<bool, 256> MakeIdentifiers() {
  std::array<bool, 256> t{};
  for (int c = 0; c < 256; ++c) t[size_t(c)] = (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || c == '_' || (c >= 'a' && c <= 'z');
  return t;
}
// A = 1 ... Z = 26 in either case, "_" 31, everything else 0.
constexpr std::array<int, 256> MakeHashTable() {
  std::array<int, 256> t{};
  // In ASCII a lower-case letter lies 32 above its capital. Both get one value, so comparing these
  // values ignores case.
  for (int c = 'A'; c <= 'Z'; ++c) t[size_t(c)] = t[size_t(c + 32)] = c - 'A' + 1;
  t['_'] = 31;
  return t;
}
constexpr std::array<bool, 256> Identifiers = MakeIdentifiers();
constexpr std::array<int, 256> HashTable = MakeHashTable();

// Built from the same list as the kinds, so Kind - tkKeywordFirst is the index of a keyword's
// text.
constexpr const char* KeywordTexts[] = {
#define TAVIK_SIMPLE_KEYWORD_TEXT(word) #word,
    TAVIK_SIMPLE_KEYWORDS(TAVIK_SIMPLE_KEYWORD_TEXT)
#undef TAVIK_SIMPLE_KEYWORD_TEXT
};

bool IsLetter(unsigned char C) { return (C >= 'A' && C <= 'Z') || (C >= 'a' && C <= 'z'); }
// Codes 1 to 32 without 10 and 13, which are line breaks and get tokens of their own.
bool IsBlank(unsigned char C) { return (C >= 1 && C <= 9) || C == 11 || C == 12 || (C >= 14 && C <= 32); }

// Letter sum -> the keywords with that sum, tested in this order.
struct TSlot {
  int Sum;
  int Kinds[3];
};
// `do` is 4 + 15 and `and` is 1 + 14 + 4, so both stand under 19. The highest sum, 133 for
// `property`, sets the size of FIdentSlots and the bound in IdentProc; a keyword with a higher sum
// needs both raised. Places left at 0 end a list.
constexpr TSlot Slots[] = {
    {15, {tkIf}},       {19, {tkDo, tkAnd}},        {20, {tkAs}},          {21, {tkOf}},
    {23, {tkEnd, tkIn}}, {28, {tkcase, tkIs}},       {32, {tkLabel, tkMod}}, {33, {tkOr}},
    {35, {tkTo, tkDiv}}, {37, {tkBegin}},            {39, {tkFor, tkShl}},  {40, {tkPacked}},
    {41, {tkElse, tkVar}}, {44, {tkSet}},            {45, {tkShr}},         {47, {tkThen}},
    {49, {tkNot}},      {52, {tkRaise}},            {56, {tkOut}},         {57, {tkWhile, tkGoto, tkXor}},
    {60, {tkWith}},     {63, {tkRecord, tkTry, tkArray}}, {65, {tkRepeat}}, {66, {tkType}},
    {71, {tkConst}},    {72, {tkStatic}},           {73, {tkExcept}},      {76, {tkUntil}},
    {79, {tkFinally}},  {85, {tkForward}},          {88, {tkProgram}},     {91, {tkPrivate, tkDownto}},
    {92, {tkoverload, tkInherited}}, {96, {tkOverride}}, {99, {tkExternal}}, {100, {tkconstref}},
    {102, {tkfunction}}, {105, {tkProcedure}},      {106, {tkProtected}},  {108, {tkOperator}},
    {133, {tkProperty}},
};

// Characters after which "private" and "protected" are names in an
// expression or declaration, not section keywords.
bool EndsSectionWord(char C) { return std::strchr("#$&'()*+,./:;<=>@[]^", C) != nullptr && C != '\0'; }

}  // namespace

// Later assignments replace earlier ones, so the order counts: the catch-all first, then whole
// classes of characters, then single characters.
TSimplePasLexer::TSimplePasLexer() {
  for (auto& proc : FProcTable) proc = &TSimplePasLexer::UnknownProc;
  for (int c = 1; c < 256; ++c)
    if (IsBlank((unsigned char)c)) FProcTable[c] = &TSimplePasLexer::SpaceProc;
  for (int c = 0; c < 256; ++c)
    if (IsLetter((unsigned char)c) || c == '_') FProcTable[c] = &TSimplePasLexer::IdentProc;
  for (int c = '0'; c <= '9'; ++c) FProcTable[c] = &TSimplePasLexer::NumberProc;
  FProcTable[0] = &TSimplePasLexer::NullProc;
  FProcTable['\n'] = &TSimplePasLexer::LFProc;
  FProcTable['\r'] = &TSimplePasLexer::CRProc;
  FProcTable['$'] = &TSimplePasLexer::HexProc;
  FProcTable['#'] = &TSimplePasLexer::CharProc;
  FProcTable['\''] = &TSimplePasLexer::StringProc;
  FProcTable['{'] = &TSimplePasLexer::BraceProc;
  FProcTable['('] = &TSimplePasLexer::RoundOpenProc;
  FProcTable['/'] = &TSimplePasLexer::SlashProc;
  FProcTable[':'] = &TSimplePasLexer::ColonProc;
  FProcTable['<'] = &TSimplePasLexer::LowerProc;
  FProcTable['>'] = &TSimplePasLexer::GreaterProc;
  FProcTable['+'] = FProcTable['-'] = FProcTable['*'] = &TSimplePasLexer::ArithmeticProc;
  FProcTable['.'] = &TSimplePasLexer::PointProc;
  for (char c : {',', ')', ';', '[', ']', '=', '^', '@'}) FProcTable[(unsigned char)c] = &TSimplePasLexer::SymbolProc;

  std::memset(FIdentSlots, 0, sizeof(FIdentSlots));
  for (const TSlot& slot : Slots)
    for (int k = 0; k < 3; ++k) FIdentSlots[slot.Sum][k] = uint8_t(slot.Kinds[k]);
}

void TSimplePasLexer::Init(std::string_view Text) {
  FText = Text;
  // An earlier text may have ended inside an open comment.
  CommentState = 2;
  Run = 0;
  Next();
}

void TSimplePasLexer::Next() {
  TokenPos = Run;
  if (CommentState == 2) {
    (this->*FProcTable[(unsigned char)At(Run)])();
    return;
  }
  const char c = At(Run);
  // Inside a comment, line breaks and the end of the text still become tokens of their own, so
  // CommentToEnd starts on at least one byte of comment text.
  if (c == '\0' || c == '\n' || c == '\r') {
    (this->*FProcTable[(unsigned char)c])();
    return;
  }
  if (CommentState == 0) CommentToEnd("*)", tkAnsiComment);
  else CommentToEnd("}", tkBorComment);
}

// From Run to the closer (included, the comment ends) or the line end.
void TSimplePasLexer::CommentToEnd(const char* Closer, int Kind) {
  TokenID = Kind;
  const int len = int(std::strlen(Closer));
  while (true) {
    const char c = At(Run);
    // CommentState stays as it is, so an open comment goes on with the next line.
    if (c == '\0' || c == '\n' || c == '\r') return;
    if (c == Closer[0] && (len == 1 || At(Run + 1) == Closer[1])) {
      Run += len;
      CommentState = 2;
      return;
    }
    ++Run;
  }
}

// Run stays put, so further calls of Next give tkNull again. A NUL byte within the text counts as
// its end too.
void TSimplePasLexer::NullProc() { TokenID = tkNull; }

void TSimplePasLexer::LFProc() {
  TokenID = tkCRLF;
  ++Run;
}

void TSimplePasLexer::CRProc() {
  TokenID = tkCRLF;
  ++Run;
  // A CR LF pair is one break; as two it would look like a blank line to the formatter.
  if (At(Run) == '\n') ++Run;
}

void TSimplePasLexer::SpaceProc() {
  TokenID = tkSpace;
  ++Run;
  while (IsBlank((unsigned char)At(Run))) ++Run;
}

// Relies on TokenPos and the FStringLen that IdentProc has just counted. The length is compared
// first, so the loop stays within the keyword's text.
bool TSimplePasLexer::KeyIs(int Kind) const {
  const char* key = KeywordTexts[Kind - tkKeywordFirst];
  if (int(std::strlen(key)) != FStringLen) return false;
  for (int i = 0; i < FStringLen; ++i)
    if (HashTable[(unsigned char)At(TokenPos + i)] != HashTable[(unsigned char)key[i]]) return false;
  return true;
}

// Looks past the word and the blanks after it without moving Run. `private;` gives an identifier;
// `private` before a line break, a letter or the end of the text stays a keyword.
int TSimplePasLexer::PrivateOrProtected(int Kind) {
  int i = TokenPos + FStringLen;
  while (Identifiers[(unsigned char)At(i)]) ++i;
  while (IsBlank((unsigned char)At(i))) ++i;
  return EndsSectionWord(At(i)) ? tkIdentifier : Kind;
}

void TSimplePasLexer::IdentProc() {
  int sum = 0, i = Run;
  while (IsLetter((unsigned char)At(i))) sum += HashTable[(unsigned char)At(i++)];
  FStringLen = i - Run;
  const char after = At(i);
  // Makes the length differ from that of the keyword the letters spell: `end1` has the sum 23 of
  // `end` but a length of 4. A word starting with `_` gets length 1 and sum 0, which has no
  // keywords.
  if ((after >= '0' && after <= '9') || after == '_') ++FStringLen;
  TokenID = tkIdentifier;
  // Longer names can exceed the table's last index.
  if (sum <= 133) {
    for (int kind : FIdentSlots[sum]) {
      if (kind == 0) break;
      if (KeyIs(kind)) {
        TokenID = kind == tkPrivate || kind == tkProtected ? PrivateOrProtected(kind) : kind;
        break;
      }
    }
  }
  Run += FStringLen;
  while (Identifiers[(unsigned char)At(Run)]) ++Run;
}

void TSimplePasLexer::NumberProc() {
  TokenID = tkInteger;
  ++Run;
  while (true) {
    const char c = At(Run);
    if (c >= '0' && c <= '9') {
      ++Run;
    } else if (c == 'E' || c == 'e') {
      ++Run;
    } else if (c == '.') {
      // In `1..5` the number stops after the 1, and the two points become a tkDotDot.
      if (At(Run + 1) == '.') break;  // a range follows
      TokenID = tkFloat;
      ++Run;
    } else {
      break;
    }
  }
}

void TSimplePasLexer::HexProc() {
  TokenID = tkHex;
  ++Run;
  while (true) {
    const char c = At(Run);
    if ((c >= '0' && c <= '9') || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f')) ++Run;
    else break;
  }
}

void TSimplePasLexer::CharProc() {
  TokenID = tkChar;
  ++Run;
  while (At(Run) >= '0' && At(Run) <= '9') ++Run;
}

void TSimplePasLexer::StringProc() {
  TokenID = tkString;
  ++Run;
  // A doubled quote right after the opening one is text, so `'''a'` is one token. For the empty
  // string `''` the test fails and the loop takes the closing quote.
  if (At(Run) == '\'' && At(Run + 1) == '\'') Run += 2;
  while (true) {
    const char c = At(Run);
    // An unclosed string stops at the line's end and leaves the break for the next token.
    if (c == '\0' || c == '\n' || c == '\r') return;
    ++Run;
    if (c == '\'') return;
  }
}

void TSimplePasLexer::BraceProc() {
  ++Run;
  if (At(Run) == '$') {
    // CommentState remains 2 even when no closer is found, so a directive does not carry over to
    // the next line.
    CommentToEnd("}", tkDirective);
    CommentState = 2;
    TokenID = tkDirective;
    return;
  }
  // Set before the call, because CommentToEnd puts it back to 2 when the closer is on this line.
  CommentState = 1;
  CommentToEnd("}", tkBorComment);
}

void TSimplePasLexer::RoundOpenProc() {
  ++Run;
  if (At(Run) == '*') {
    // Steps over the star first, so that in `(*)` it cannot serve as the start of the closer as
    // well.
    ++Run;
    if (At(Run) == '$') {
      CommentToEnd("*)", tkDirective);
      CommentState = 2;
      return;
    }
    CommentState = 0;
    CommentToEnd("*)", tkAnsiComment);
  } else if (At(Run) == '.') {
    // `(.` is the other spelling of `[`, as `.)` in PointProc is of `]`.
    ++Run;
    TokenID = tkSquareOpen;
  } else {
    TokenID = tkRoundOpen;
  }
}

void TSimplePasLexer::SlashProc() {
  ++Run;
  if (At(Run) == '/') {
    TokenID = tkSlashComment;
    while (At(Run) != '\0' && At(Run) != '\n' && At(Run) != '\r') ++Run;
  } else if (At(Run) == '=') {
    ++Run;
    TokenID = tkCompoundAssign;
  } else {
    TokenID = tkSlash;
  }
}

void TSimplePasLexer::ColonProc() {
  ++Run;
  if (At(Run) == '=') {
    ++Run;
    TokenID = tkAssign;
  } else {
    TokenID = tkColon;
  }
}

void TSimplePasLexer::LowerProc() {
  ++Run;
  if (At(Run) == '=') {
    ++Run;
    TokenID = tkLowerEqual;
  } else if (At(Run) == '>') {
    ++Run;
    TokenID = tkNotEqual;
  } else {
    TokenID = tkLower;
  }
}

void TSimplePasLexer::GreaterProc() {
  ++Run;
  if (At(Run) == '=') {
    ++Run;
    TokenID = tkGreaterEqual;
  } else {
    TokenID = tkGreater;
  }
}

void TSimplePasLexer::ArithmeticProc() {
  // Takes the operator and moves on, so the next test sees the character after it: `+=` is one
  // token, `+` followed by anything else is tkPlus.
  const char c = At(Run++);
  if (At(Run) == '=') {
    ++Run;
    TokenID = tkCompoundAssign;
  } else {
    TokenID = c == '+' ? tkPlus : c == '-' ? tkMinus : tkStar;
  }
}

void TSimplePasLexer::PointProc() {
  ++Run;
  if (At(Run) == ')') {
    ++Run;
    TokenID = tkSquareClose;
  } else if (At(Run) == '.') {
    ++Run;
    TokenID = tkDotDot;
  } else {
    TokenID = tkPoint;
  }
}

void TSimplePasLexer::SymbolProc() {
  switch (At(Run++)) {
    case ',': TokenID = tkComma; break;
    case ')': TokenID = tkRoundClose; break;
    case ';': TokenID = tkSemiColon; break;
    case '[': TokenID = tkSquareOpen; break;
    case ']': TokenID = tkSquareClose; break;
    case '=': TokenID = tkEqual; break;
    case '^': TokenID = tkPointer; break;
    // The constructor sends eight characters here, so what remains is `@`.
    default: TokenID = tkAt; break;
  }
}

void TSimplePasLexer::UnknownProc() {
  TokenID = tkUnknown;
  // One byte per token; without this step Next would stay on the same byte for good.
  ++Run;
}
