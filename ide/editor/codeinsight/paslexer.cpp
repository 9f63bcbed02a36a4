/*
 * Turns Pascal source into tokens and evaluates the conditional directives on the way. Next scans
 * one token at a time and passes it to HandleDirective, which updates the defines and the stack of
 * conditions, fires the matching event and makes Next go on to the following token. NextNoJunk
 * also drops blanks, comments and the text of dead branches. The defines and the stack can be
 * saved, loaded or copied, which is how an include or the look-ahead lexer starts in the same
 * state. The keyword dictionary has to be created before the first lexer.
 */
#include "ide/editor/codeinsight/paslexer.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <filesystem>
#include <mutex>

#include "core/base.h"
#include "core/fs.h"

namespace codeinsight {

namespace {

// Generated from the token list macro, and indexed by the token's own value.
const std::array<std::string, LexerTokenCount>& TokenNames() {
  static const std::array<std::string, LexerTokenCount> names = {
#define CODEINSIGHT_TOKEN_NAME(name) #name,
      CODEINSIGHT_TOKENS(CODEINSIGHT_TOKEN_NAME)
#undef CODEINSIGHT_TOKEN_NAME
  };
  return names;
}

TKeywordDictionary<ELexerToken>* GKeywords = nullptr;

// These helpers handle ASCII only and ignore the locale; other bytes pass through unchanged.
char Upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c; }
char Lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; }
bool IsIdentChar(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}
// Excludes zero, which marks the end of the text, and bytes above 127 where char is signed.
bool IsBlank(char c) { return c > 0 && c <= 32; }
std::string UpperCase(std::string s) {
  for (char& c : s) c = Upper(c);
  return s;
}

// Guards GLogHandler, which may be set and read from different threads.
std::mutex GLogMutex;
TCodetoolsLogHandler GLogHandler;

}  // namespace

const std::string& TokenName(ELexerToken token) { return TokenNames()[token]; }

const std::vector<ELexerToken>& KeywordTokens() {
  static const std::vector<ELexerToken> keywords = {
      tokAnd,      tokArray,    tokAs,        tokBegin,    tokCase,      tokConst,     tokConstRef, tokDeprecated,
      tokDiv,      tokDo,       tokDownto,    tokElse,     tokEnd,       tokEnum,      tokExcept,   tokExternal,
      tokFinally,  tokFor,      tokForward,   tokFunction, tokGoto,      tokIf,        tokIn,       tokIs,
      tokLabel,    tokMod,      tokNative,    tokNot,      tokObject,    tokOf,        tokOperator, tokOr,
      tokOut,      tokOverload, tokOverride,  tokPacked,   tokProcedure, tokProgram,   tokProperty, tokRaise,
      tokRecord,   tokRepeat,   tokSet,       tokShl,      tokShr,       tokStatic,    tokStrict,   tokThen,
      tokTo,       tokTry,      tokType,      tokUnion,    tokUntil,     tokVar,       tokWhile,    tokWith,
      tokXor};
  return keywords;
}

template <class V>
void TKeywordDictionary<V>::Add(std::string key, V value) {
  // Keys are stored in lower case because ScanIdentifier looks words up that way.
  for (char& c : key) c = Lower(c);
  const uint32_t slot = Slot(key);
  // There is no chaining: each slot holds one key, so two keywords that share a slot, or one added
  // twice, raise here.
  if (!FKeys[slot].empty()) RaiseTavikException("Different seed needed!");
  FKeys[slot] = key;
  FValues[slot] = value;
  FMaxLength = std::max(FMaxLength, static_cast<int32_t>(key.size()));
}
// Add is defined in this source file, so other files can link to it only through this
// instantiation.
template class TKeywordDictionary<ELexerToken>;

TKeywordDictionary<ELexerToken>* KeywordDictionary() { return GKeywords; }

void CreateKeywordDictionary() {
  if (GKeywords) return;
  // Seed and size together must give every keyword a slot of its own. Adding a word to
  // KeywordTokens can break that and call for another seed.
  auto* dict = new TKeywordDictionary<ELexerToken>(123, tokIdentifier);
  dict->SetSize(1024);
  // A keyword's spelling is its token name, so renaming a token in the list changes the word that
  // is recognised.
  for (ELexerToken token : KeywordTokens()) dict->Add(TokenName(token), token);
  // Published last, so a collision raised by Add leaves no half-filled dictionary in use.
  GKeywords = dict;
}

void FreeKeywordDictionary() {
  delete GKeywords;
  GKeywords = nullptr;
}

// Serves as a comparison key. With DEBUG defined and a live condition around a dead one, the
// result is DEBUG, a newline, a bar and TF. The order of the defines matters: the same names in
// another order give a different text.
std::string TSaveDefinesRec::Text() const {
  std::string text = Defines + "|";
  for (bool live : Stack) text += live ? 'T' : 'F';
  return text;
}

int64_t CodetoolsFileTime(const std::string& fileName) {
  if (fileName.empty()) return 0;
  std::error_code error;
  const auto time = std::filesystem::last_write_time(fileName, error);
  // The count is in the file clock's own units and is meant to be compared for equality; a missing
  // or unreadable file gives 0 instead of throwing.
  return error ? 0 : static_cast<int64_t>(time.time_since_epoch().count());
}

// ---- TPasLexer ----

TPasLexer::TPasLexer(std::string doc, std::string fileName)
    : TPasLexer(std::make_shared<const std::string>(std::move(doc)), std::move(fileName)) {
  // Only this constructor records the file time; the one it delegates to, which InitAhead uses to
  // share the text without copying it, does not.
  FFileTime = CodetoolsFileTime(FFileName);
}

TPasLexer::TPasLexer(std::shared_ptr<const std::string> doc, std::string fileName)
    : FDoc(std::move(doc)), FFileName(std::move(fileName)) {
  // ScanIdentifier uses the dictionary without testing for null.
  if (!GKeywords) RaiseTavikException("The keyword dictionary has not been created");
  FStack.reserve(256);
}

TPasLexer::~TPasLexer() = default;

std::unique_ptr<TPasLexer> TPasLexer::CreateFromFile(const std::string& fileName) {
  std::string text;
  // For a path that is not a regular file the lexer is still made, with empty text and the name
  // kept. Lines are joined with a plain newline, whatever line ends the file had.
  if (TTavikFile::FileIsRegular(fileName)) {
    for (const std::string& line : TTavikFile::FileReadLines(fileName)) {
      text += line;
      text += '\n';
    }
  }
  return std::make_unique<TPasLexer>(std::move(text), fileName);
}

// Call it after FRunPos has moved past the break, since the new line is taken to start there.
void TPasLexer::LineBreak() {
  ++FLineNumber;
  FLineStart = FRunPos;
}

// Comments nest: each further opener inside opens another level.
void TPasLexer::ScanNested(char open, char close, bool paren) {
  int32_t depth = 1;
  // Steps over the whole opener, so in (*) the star is already consumed and cannot also serve as
  // the start of a closer.
  FRunPos += paren ? 2 : 1;
  while (depth > 0) {
    const char c = At(FRunPos);
    // An unclosed comment runs to the end of the text.
    if (c == '\0') return;
    if (c == '\r' || c == '\n') {
      // A carriage return and line feed pair is stepped over as one break, so the line is counted
      // once.
      FRunPos += (c == '\r' && At(FRunPos + 1) == '\n') ? 2 : 1;
      LineBreak();
      continue;
    }
    if (paren) {
      if (c == '(' && At(FRunPos + 1) == '*') {
        ++depth;
        FRunPos += 2;
        continue;
      }
      if (c == '*' && At(FRunPos + 1) == ')') {
        --depth;
        FRunPos += 2;
        continue;
      }
    } else if (c == open) {
      ++depth;
    } else if (c == close) {
      --depth;
    }
    ++FRunPos;
  }
}

void TPasLexer::ScanString(char quote, bool stopAtLineBreak) {
  ++FRunPos;
  for (;;) {
    const char c = At(FRunPos);
    if (c == '\0') break;
    if (stopAtLineBreak && (c == '\r' || c == '\n')) break;
    ++FRunPos;
    if (c == quote) {
      // A doubled quote stands for one quote inside the string, so 'it''s' is a single token.
      if (At(FRunPos) != quote) break;
      ++FRunPos;
    }
  }
  // The length includes both quotes: 'a' spans 3 characters and is a character, while 'ab' spans 4
  // and the empty '' spans 2, and both are strings.
  FToken = FRunPos - FTokenPos == 3 ? tokAsciiChar : tokStringConst;
}

void TPasLexer::ScanIdentifier() {
  const int32_t maxLength = GKeywords->MaxKeyLength();
  int32_t length = 0;
  while (IsIdentChar(At(FRunPos))) {
    // Only as many characters as the longest keyword has are stored, which keeps the write inside
    // the part of FKeyword that a lookup needs. The length goes on counting, and a longer word is
    // an identifier without any lookup.
    if (length < maxLength) FKeyword[length] = Lower(At(FRunPos));
    ++length;
    ++FRunPos;
  }
  FToken = length > maxLength ? tokIdentifier : GKeywords->Get(FKeyword, length);
}

void TPasLexer::ScanNumber() {
  FToken = tokIntegerConst;
  for (;;) {
    const char c = At(FRunPos);
    if (c == '.') {
      // Two dots are a range, so 1..10 gives an integer, tokDotDot and another integer, not a
      // float.
      if (At(FRunPos + 1) == '.') return;
      FToken = tokFloat;
    } else if (!((c >= '0' && c <= '9') || c == 'E' || c == 'e' || c == '_')) {
      return;
    }
    ++FRunPos;
  }
}

void TPasLexer::ScanBrace() {
  // Read before ScanNested moves FRunPos off the opening brace.
  const char marker = At(FRunPos + 1);
  ScanNested('{', '}', false);
  if (marker != '$' && marker != '%') {
    FToken = tokBorComment;
    return;
  }
  if (marker == '%') {
    FToken = tokIDEDirective;
    return;
  }
  static const std::pair<const char*, ELexerToken> directives[] = {
      {"I", tokIncludeDirect},   {"INCLUDE", tokIncludeDirect}, {"INCLUDE_ONCE", tokIncludeOnceDirect},
      {"LOADLIB", tokLibraryDirect}, {"IF", tokIfDirect},       {"IFDEF", tokIfDefDirect},
      {"IFNDEF", tokIfNDefDirect}, {"ELSE", tokElseDirect},     {"ENDIF", tokEndIfDirect},
      {"DEFINE", tokDefineDirect}, {"UNDEF", tokUndefDirect}};
  // Names not in the table keep this token, and HandleDirective looks at some of them by name. In
  // {$I-} the name is I-, not I, so the switch is not taken for an include.
  FToken = tokCompilerDirective;
  // Depends on FRunPos already standing behind the directive, as DirectiveName reads up to it.
  const std::string name = DirectiveName();
  for (const auto& [spelling, token] : directives)
    if (name == spelling) FToken = token;
}

// Conditions are pushed and popped in dead text too, so that nested ones stay paired; defines,
// includes and libraries take effect only in live text. Returns true for each directive it
// consumed.
bool TPasLexer::HandleDirective() {
  const auto param = [this] { return UpperCase(DirectiveParam()); };
  switch (FToken) {
    case tokCompilerDirective:
      if (!Skipping()) {
        const std::string name = DirectiveName(), p = param();
        if (name == "SCOPEDENUMS" || name == "S") {
          // Switches are kept as defines with a leading exclamation mark, so SaveDefines carries
          // them along and they count when cached includes are compared.
          if (p == "ON" || p == "+") AddDefine("!SCOPEDENUMS");
          if (p == "OFF" || p == "-") RemoveDefine("!SCOPEDENUMS");
        } else if (name == "EXPLICTSELF") {
          if (p == "ON") AddDefine("!EXPLICTSELF");
          if (p == "OFF") RemoveDefine("!EXPLICTSELF");
        }
        Fire(OnCompilerDirective);
      }
      return true;
    case tokDefineDirect:
      if (!Skipping()) AddDefine(param());
      Fire(OnDefineDirect);
      return true;
    case tokUndefDirect:
      if (!Skipping()) RemoveDefine(param());
      Fire(OnUndefDirect);
      return true;
    case tokIfDefDirect:
      Push(IsDefined(param()));
      Fire(OnIfDefDirect);
      return true;
    case tokIfNDefDirect:
      Push(!IsDefined(param()));
      Fire(OnIfNDefDirect);
      return true;
    case tokIfDirect: {
      // Only DEFINED(Name) is evaluated; any other condition counts as live
      // so that its ELSE and ENDIF stay paired with it.
      const std::string p = param();
      // For DEFINED(DEBUG), 14 characters long, the name starts at offset 8 and has 14 - 9 = 5
      // characters. The size test keeps a shorter text from giving substr a start past its end.
      Push(p.rfind("DEFINED", 0) == 0 ? IsDefined(p.size() > 9 ? p.substr(8, p.size() - 9) : std::string()) : true);
      Fire(OnIfDirect);
      return true;
    }
    case tokElseDirect:
      if (FStack.size() == 1) {
        FStack.back() = !FStack.back();
      } else if (FStack.size() > 1) {
        // A nested ELSE can be live only if the enclosing level is: with the outer level dead,
        // both branches stay dead.
        FStack.back() = FStack[FStack.size() - 2] ? !FStack.back() : false;
      }
      Fire(OnElseDirect);
      return true;
    case tokEndIfDirect:
      // An ENDIF without an open condition changes nothing.
      if (!FStack.empty()) FStack.pop_back();
      Fire(OnEndIfDirect);
      return true;
    case tokIDEDirective:
      if (DirectiveName() == "CODETOOLS") {
        const std::string p = param();
        // OFF opens a level on the same stack as the conditions, dead unless !CODETOOLS is
        // defined, and ON closes the top level. The pair therefore has to nest properly with any
        // IF and ENDIF around it. Both are handled in skipped text as well, otherwise ON could
        // never end the skipping.
        if (p == "OFF") Push(IsDefined("!CODETOOLS"));
        if (p == "ON" && !FStack.empty()) FStack.pop_back();
      }
      Fire(OnIDEDirective);
      return true;
    case tokIncludeDirect:
    case tokIncludeOnceDirect:
      if (!Skipping()) Fire(OnIncludeDirect);
      return true;
    case tokLibraryDirect:
      if (!Skipping()) Fire(OnLibraryDirect);
      return true;
    default:
      return false;
  }
}

void TPasLexer::Next() {
  do {
    // Set anew in each round, so a directive's span is replaced by that of the token after it.
    FTokenPos = FRunPos;
    const char c = At(FRunPos);
    const char n = At(FRunPos + 1);
    const auto two = [&](ELexerToken token) {
      FToken = token;
      FRunPos += 2;
    };
    const auto one = [&](ELexerToken token) {
      FToken = token;
      ++FRunPos;
    };
    switch (c) {
      case '\0':
        FToken = tokNull;
        // The position does not move at the end of the text, so further calls keep giving tokNull.
        return;
      case '"':
        // A double-quoted string may run over line breaks; a single-quoted one ends at the break.
        ScanString('"', false);
        break;
      case '#':
        ++FRunPos;
        // Takes character codes in decimal, as in #13, or in hexadecimal, as in #$0D.
        if (At(FRunPos) == '$') {
          ++FRunPos;
          while (std::isxdigit(static_cast<unsigned char>(At(FRunPos)))) ++FRunPos;
        } else {
          while (At(FRunPos) >= '0' && At(FRunPos) <= '9') ++FRunPos;
        }
        FToken = tokAsciiChar;
        break;
      case '$':
      case '%':
        ++FRunPos;
        while (std::isxdigit(static_cast<unsigned char>(At(FRunPos))) || At(FRunPos) == '_') ++FRunPos;
        FToken = tokIntegerConst;
        break;
      case '\'':
        ScanString('\'', true);
        break;
      case '(':
        if (n == '*') {
          ScanNested('(', ')', true);
          FToken = tokAnsiComment;
        } else {
          one(tokRoundOpen);
        }
        break;
      case ')': one(tokRoundClose); break;
      case '*':
        // The longest operator is tried first; otherwise **= would be split into ** and an equals
        // sign.
        if (n == '*' && At(FRunPos + 2) == '=') {
          FRunPos += 3;
          FToken = tokPowAsgn;
        } else if (n == '*') {
          two(tokStarStar);
        } else if (n == '=') {
          two(tokMulAsgn);
        } else {
          one(tokStar);
        }
        break;
      case '+': n == '=' ? two(tokPlusAsgn) : one(tokPlus); break;
      case ',': one(tokComma); break;
      case '-': n == '=' ? two(tokMinusAsgn) : one(tokMinus); break;
      case '.': n == ')' ? two(tokSquareClose) : n == '.' ? two(tokDotDot) : one(tokPoint); break;
      case '/':
        if (n == '/') {
          while (At(FRunPos) != '\0' && At(FRunPos) != '\r' && At(FRunPos) != '\n') ++FRunPos;
          FToken = tokSlashesComment;
        } else {
          n == '=' ? two(tokDivAsgn) : one(tokSlash);
        }
        break;
      case ':': n == '=' ? two(tokAssign) : one(tokColon); break;
      case ';': one(tokSemiColon); break;
      case '<': n == '=' ? two(tokLowerEqual) : n == '>' ? two(tokNotEqual) : one(tokLower); break;
      case '=': one(tokEqual); break;
      case '>': n == '=' ? two(tokGreaterEqual) : one(tokGreater); break;
      case '@': n == '@' ? two(tokDoubleAddressOp) : one(tokAddressOp); break;
      case '[': one(tokSquareOpen); break;
      case ']': one(tokSquareClose); break;
      case '^': one(tokPointerSymbol); break;
      case '{': ScanBrace(); break;
      case '}': one(tokNull); break;
      default:
        if (IsBlank(c)) {
          while (IsBlank(At(FRunPos))) {
            const char w = At(FRunPos);
            ++FRunPos;
            // In a carriage return and line feed pair only the line feed counts. LineBreak comes
            // after the step so that FLineStart lands on the first character of the new line.
            if (w == '\n' || (w == '\r' && At(FRunPos) != '\n')) LineBreak();
          }
          // Digits are tested before identifier characters, because IsIdentChar accepts digits
          // too.
          FToken = tokWhiteSpace;
        } else if (c >= '0' && c <= '9') {
          ScanNumber();
        } else if (IsIdentChar(c)) {
          ScanIdentifier();
        } else {
          one(tokUnknown);
        }
    }
  } while (HandleDirective());
}

bool TPasLexer::IsJunk() const {
  switch (FToken) {
    // Comes before the Skipping test: with an unclosed dead condition the end would otherwise
    // count as junk, and NextNoJunk would never stop.
    case tokNull:
      return false;
    case tokAnsiComment:
    case tokBorComment:
    case tokSlashesComment:
    case tokWhiteSpace:
    case tokIfDirect:
    case tokIfDefDirect:
    case tokIfNDefDirect:
    case tokEndIfDirect:
    case tokUndefDirect:
      return true;
    default:
      return Skipping();
  }
}

void TPasLexer::NextNoJunk() {
  do Next();
  while (IsJunk());
}

// Positions start at 1 and b is exclusive, so TextBetween(1, 4) gives the first three characters.
// An empty or reversed range, or a start outside the text, gives an empty string.
std::string TPasLexer::TextBetween(int32_t a, int32_t b) const {
  if (b <= a || a < 1 || static_cast<size_t>(a) > FDoc->size()) return {};
  return FDoc->substr(a - 1, b - a);
}

// Moves only the read position and scans the token there; line number, line start and conditions
// stay as they were, so a caller that jumps has to set them itself.
void TPasLexer::SetPosition(int32_t pos) {
  FRunPos = pos;
  Next();
}

// Starts the look-ahead just behind the current token and reuses the same lexer on later calls. It
// works on copies of the defines and conditions, so directives it passes do not alter this lexer's
// state.
void TPasLexer::InitAhead() {
  if (!FAhead) FAhead = std::make_unique<TPasLexer>(FDoc, FFileName);
  FAhead->FLineNumber = FLineNumber;
  FAhead->FLineStart = FLineStart;
  // Has to precede SetPosition, which already scans a token and may meet a directive or dead text.
  FAhead->CopyDefinesFrom(*this);
  FAhead->SetPosition(FRunPos);
  while (FAhead->IsJunk()) FAhead->Next();
}

void TPasLexer::AheadNext() {
  if (FAhead) FAhead->NextNoJunk();
}

// Without a prior InitAhead this reports the end of the text.
ELexerToken TPasLexer::AheadToken() const { return FAhead ? FAhead->FToken : tokNull; }

std::string TPasLexer::DirectiveName() const {
  if (At(FTokenPos) != '{' || (At(FTokenPos + 1) != '$' && At(FTokenPos + 1) != '%')) return {};
  std::string name;
  for (int32_t p = FTokenPos + 2; p < FRunPos; ++p) {
    const char c = At(p);
    // The name ends at the first blank or at the closing brace, and comes back in upper case so
    // callers can compare it directly.
    if (IsBlank(c) || c == '}') break;
    name += Upper(c);
  }
  return name;
}

std::string TPasLexer::DirectiveParam() const {
  if (At(FTokenPos) != '{') return {};
  int32_t end = FRunPos;
  // An unclosed directive has no brace to cut off, so its parameter runs to the end of the text.
  if (end > FTokenPos && At(end - 1) == '}') --end;
  for (int32_t p = FTokenPos + 2; p < end; ++p)
    if (IsBlank(At(p))) return TextBetween(p + 1, end);
  return {};
}

std::string TPasLexer::DirectiveParamAsFileName() const {
  std::string name = DirectiveParam();
  // Lets paths written with Windows separators be looked up on other platforms too.
  std::replace(name.begin(), name.end(), '\\', '/');
  return name;
}

bool TPasLexer::IsDefined(const std::string& name) const {
  // The stored names are in upper case, as AddDefine puts them there, so folding the asked name
  // makes the test ignore case.
  const std::string key = UpperCase(name);
  return std::find(FDefines.begin(), FDefines.end(), key) != FDefines.end();
}

void TPasLexer::AddDefine(const std::string& name) { FDefines.push_back(UpperCase(name)); }

void TPasLexer::RemoveDefine(const std::string& name) {
  const auto it = std::find(FDefines.begin(), FDefines.end(), UpperCase(name));
  if (it != FDefines.end()) FDefines.erase(it);
}

void TPasLexer::ClearDefines() {
  FDefines.clear();
  FStack.clear();
}

TSaveDefinesRec TPasLexer::SaveDefines() const {
  TSaveDefinesRec rec;
  rec.Stack = FStack;
  // Every name is followed by a newline, which is the separator LoadDefines splits on.
  for (const std::string& name : FDefines) rec.Defines += name + "\n";
  return rec;
}

void TPasLexer::LoadDefines(const TSaveDefinesRec& rec) {
  FStack = rec.Stack;
  FDefines.clear();
  size_t start = 0;
  while (start < rec.Defines.size()) {
    size_t end = rec.Defines.find('\n', start);
    if (end == std::string::npos) end = rec.Defines.size();
    FDefines.push_back(rec.Defines.substr(start, end - start));
    // For A, newline, B, newline, start goes 0, 2, 4 and stops at the size, so the last newline
    // adds no empty name.
    start = end + 1;
  }
}

void TPasLexer::CopyDefinesFrom(const TPasLexer& other) {
  FDefines = other.FDefines;
  FStack = other.FStack;
}

// ---- Logging ----

void SetCodetoolsLogHandler(TCodetoolsLogHandler handler) {
  std::lock_guard<std::mutex> guard(GLogMutex);
  GLogHandler = std::move(handler);
}

void CodetoolsLog(const std::string& text) {
  TCodetoolsLogHandler handler;
  {
    std::lock_guard<std::mutex> guard(GLogMutex);
    // The handler is copied under the lock but called outside it, so one that logs or installs
    // another handler does not block on the mutex.
    handler = GLogHandler;
  }
  if (handler)
    handler(text);
  else
    OutputLine(text);
}

void CodetoolsLogPosition(const std::string& message, int32_t line, int32_t column, const std::string& fileName) {
  std::string text = "\"" + message + "\" at line " + std::to_string(line) + ", column " + std::to_string(column);
  // Text without a file name is reported by line and column alone.
  if (!fileName.empty()) text += " in file \"" + fileName + "\"";
  CodetoolsLog(text);
}

}  // namespace codeinsight
