#include "engine/compiler/nlparser.h"

#include <charconv>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "engine/foundation/nlmessages.h"
#include "engine/foundation/nltypes.h"

namespace {

const char* const TokenNames[ParserTokenCount] = {
#define NOLT_ENUMERATE(name) #name,
    NOLT_PARSER_TOKENS(NOLT_ENUMERATE)
#undef NOLT_ENUMERATE
};

// The keyword table in its fixed order: the ten operator words, then the
// keywords. Stored in capitals; lookups ignore case.
struct TNoltKeyword {
  const char* Text;
  EParserToken Token;
};
constexpr TNoltKeyword Keywords[] = {
    {"AND", tk_op_AND}, {"DIV", tk_op_DIV}, {"IN", tk_op_IN}, {"IS", tk_op_IS},
    {"MOD", tk_op_MOD}, {"NOT", tk_op_NOT}, {"OR", tk_op_OR}, {"SHL", tk_op_SHL},
    {"SHR", tk_op_SHR}, {"XOR", tk_op_XOR},
    {"AT", tk_kw_At}, {"ARRAY", tk_kw_Array}, {"BEGIN", tk_kw_Begin}, {"CASE", tk_kw_Case},
    {"CONST", tk_kw_Const}, {"CONSTREF", tk_kw_ConstRef}, {"DEPRECATED", tk_kw_Deprecated},
    {"DO", tk_kw_Do}, {"DOWNTO", tk_kw_DownTo}, {"ELSE", tk_kw_Else}, {"END", tk_kw_End},
    {"ENUM", tk_kw_Enum}, {"EXCEPT", tk_kw_Except}, {"EXPERIMENTAL", tk_kw_Experimental},
    {"EXTERNAL", tk_kw_External}, {"FINALLY", tk_kw_Finally}, {"FOR", tk_kw_For},
    {"FORWARD", tk_kw_Forward}, {"FUNCTION", tk_kw_Function}, {"IF", tk_kw_If},
    {"LABEL", tk_kw_Label}, {"OBJECT", tk_kw_Object}, {"OPERATOR", tk_kw_Operator},
    {"OF", tk_kw_Of}, {"OUT", tk_kw_Out}, {"OVERLOAD", tk_kw_Overload},
    {"OVERRIDE", tk_kw_Override}, {"PACKED", tk_kw_Packed}, {"PRIVATE", tk_kw_Private},
    {"PROCEDURE", tk_kw_Procedure}, {"PROGRAM", tk_kw_Program}, {"PROPERTY", tk_kw_Property},
    {"RECORD", tk_kw_Record}, {"REPEAT", tk_kw_Repeat}, {"SET", tk_kw_Set},
    {"STATIC", tk_kw_Static}, {"STRICT", tk_kw_Strict}, {"THEN", tk_kw_Then}, {"TO", tk_kw_To},
    {"TRY", tk_kw_Try}, {"TYPE", tk_kw_Type}, {"UNION", tk_kw_Union},
    {"UNIMPLEMENTED", tk_kw_UnImplemented}, {"UNTIL", tk_kw_Until}, {"VAR", tk_kw_Var},
    {"WHILE", tk_kw_While}, {"WITH", tk_kw_With},
};
static_assert(std::size(Keywords) == 57);

// Built once when the engine starts, so concurrent compilers only read it.
TNoltUniqueStringDictionary<EParserToken>& KeywordDictionary() {
  static TNoltUniqueStringDictionary<EParserToken>* dictionary = [] {
    auto* d = new TNoltUniqueStringDictionary<EParserToken>(tk_Unknown, 1024);
    for (const TNoltKeyword& k : Keywords) d->Add(k.Text, k.Token);
    d->Get("");  // builds the table
    return d;
  }();
  return *dictionary;
}
[[maybe_unused]] const bool KeywordDictionaryBuilt = (KeywordDictionary(), true);

bool IsDigit(uint8_t c) { return c >= '0' && c <= '9'; }
bool IsDigitOrUnderscore(uint8_t c) { return IsDigit(c) || c == '_'; }
bool IsHexDigit(uint8_t c) {
  return IsDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}
bool IsHexDigitOrUnderscore(uint8_t c) { return IsHexDigit(c) || c == '_'; }
bool IsBinDigitOrUnderscore(uint8_t c) { return c == '0' || c == '1' || c == '_'; }
bool IsLetter(uint8_t c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool IsIdentChar(uint8_t c) { return IsLetter(c) || IsDigit(c) || c == '_'; }
bool IsBlank(uint8_t c) { return c == ' ' || c == '\t'; }
bool IsBlankOrBreak(uint8_t c) { return IsBlank(c) || c == '\n' || c == '\r'; }

std::string WithoutUnderscores(std::string text) {
  std::erase(text, '_');
  return text;
}

// The text read as an unsigned 64-bit number in the given base; false on
// anything else, overflow included.
bool ParseUnsigned(std::string_view text, int base, uint64_t& value) {
  if (text.empty()) return false;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value, base);
  return ec == std::errc() && end == text.data() + text.size();
}

// The platform's reading of an integer: decimal with an optional sign, or a
// "$" hexadecimal, "%" binary or "&" octal pattern of up to 64 bits whose top
// bit reads as the sign.
bool ParseSigned64(std::string_view text, int64_t& value) {
  if (text.empty()) return false;
  const int base = text[0] == '$' ? 16 : text[0] == '%' ? 2 : text[0] == '&' ? 8 : 10;
  if (base != 10) {
    uint64_t u;
    if (!ParseUnsigned(text.substr(1), base, u)) return false;
    value = static_cast<int64_t>(u);
    return true;
  }
  if (text[0] == '+') text.remove_prefix(1);
  if (text.empty() || text[0] == '+') return false;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  return ec == std::errc() && end == text.data() + text.size();
}

bool IsIntType(ENoltBaseType t) { return t >= ntUInt8 && t <= ntInt64; }
bool IsSignedIntType(ENoltBaseType t) { return IsIntType(t) && (t % 2) == 0; }
int32_t IntTypeSize(ENoltBaseType t) { return 1 << ((t - 1) / 2); }

}  // namespace

std::string TokenKindText(EParserToken t) {
  const char* name = TokenNames[t];
  if (t >= tk_sym_BracketClose) return name + 7;
  if (ParserKeywords.Contains(t)) return name + 6;
  return name + 3;
}

EOperator TokenToOperator(EParserToken t) {
  if (t >= tk_cmp_Equal && t <= tk_op_XOR) return static_cast<EOperator>(t - tk_cmp_Equal + op_cmp_Equal);
  return op_Unknown;
}

EParserToken KeywordToken(std::string_view word) { return KeywordDictionary().Get(word); }

// --- TNoltTokenizerBase

TNoltTokenizerBase::TNoltTokenizerBase(const std::string& fileName) : FileName(fileName) {
  // A relative name is its own proximate form, so only an absolute one asks
  // for the working directory (host documents, made by the thousand while
  // the bindings declare, have relative "!" names). From the root folder the
  // relative form would be the path without its leading "/", which reads as
  // another file anywhere else: the name stays absolute there.
  if (fileName.empty() || fileName.front() != '/') {
    RelativeFileName = fileName;
  } else {
    std::error_code ec;
    std::filesystem::path base = std::filesystem::current_path(ec);
    RelativeFileName = ec || base == base.root_path()
                           ? fileName
                           : std::filesystem::path(fileName).lexically_proximate(base).string();
  }
  StartPos.Line = 1;
  StartPos.Col = 1;
  Reset(false);
}

TDocPos TNoltTokenizerBase::getDocPos() const {
  if (OverridePos) return *OverridePos;
  TDocPos p;
  p.Line = Line + StartPos.Line;
  p.Col = TokStart < static_cast<int32_t>(LineStart) ? 0 : StartPos.Col + TokStart - LineStart;
  p.FileName = FileName.empty() ? StartPos.FileName : RelativeFileNames ? RelativeFileName : FileName;
  return p;
}

bool TNoltTokenizerBase::Compare(std::string_view key) {
  if (Pos < 0 || int64_t{Pos} + static_cast<int64_t>(key.size()) > Len) return false;
  for (size_t i = 0; i < key.size(); ++i) {
    uint8_t a = static_cast<uint8_t>(FData[Pos + i]), b = static_cast<uint8_t>(key[i]);
    if (a >= 'A' && a <= 'Z') a += 32;
    if (b >= 'A' && b <= 'Z') b += 32;
    if (a != b) return false;
  }
  Pos += static_cast<int32_t>(key.size()) - 1;
  return true;
}

std::string TNoltTokenizerBase::TokenText() const {
  if (Pos < 0 || Pos >= Len || TokStart > Pos) return "";
  const int32_t start = TokStart < 0 ? 0 : TokStart;
  return std::string(FData + start, Pos - start + 1);
}

uint64_t TNoltTokenizerBase::TokenUInt() const {
  const std::string text = WithoutUnderscores(TokenText());
  uint64_t value = 0;
  if (Tok == tk_typ_Integer_Bin) {
    for (size_t i = text.starts_with('%') ? 1 : 0; i < text.size(); ++i)
      value = value * 2 + static_cast<uint64_t>(text[i] - '0');
    return value;
  }
  const bool ok = text.starts_with('$') ? ParseUnsigned(std::string_view(text).substr(1), 16, value)
                                        : ParseUnsigned(text, 10, value);
  return ok ? value : ~uint64_t{0};
}

long double TNoltTokenizerBase::TokFloat() const {
  return StrToFloatDotDef(WithoutUnderscores(TokenText()), -1);
}

char16_t TNoltTokenizerBase::TokChar() const {
  const std::string text = TokenText();
  int64_t code = 0;
  if (text.size() < 2 || !ParseSigned64(std::string_view(text).substr(1), code) ||
      code < INT32_MIN || code > INT32_MAX)
    code = 0;
  // The low byte as a character of the 8-bit code page: each byte stands
  // for the UTF-16 unit of the same value.
  return static_cast<char16_t>(code & 0xFF);
}

void TNoltTokenizerBase::Restart(int32_t aPos) {
  TokStart = aPos;
  Pos = aPos - 1;
  Next();
}

void TNoltTokenizerBase::Reset(bool clearDoc) {
  LastTok = tk_NULL;
  Tok = tk_NULL;
  TokStart = 0;
  Pos = -1;
  InPeek = false;
  Line = 0;
  LineStart = 0;
  if (clearDoc) SetData("", 0);
}

TTokenizerState TNoltTokenizerBase::SaveState() const {
  return {TokStart, Pos, LastTok, Tok, InPeek, Line, LineStart};
}

void TNoltTokenizerBase::RestoreState(const TTokenizerState& s) {
  TokStart = s.TokStart;
  Pos = s.Pos;
  LastTok = s.LastTok;
  Tok = s.Tok;
  InPeek = s.InPeek;
  Line = s.Line;
  LineStart = s.LineStart;
}

EParserToken TNoltTokenizerBase::StepBack() {
  const EParserToken result = Tok;
  Tok = LastTok;
  LastTok = tk_NULL;
  Pos = TokStart - 1;
  TokStart = Pos;
  return result;
}

EParserToken TNoltTokenizerBase::Next() {
  ++Pos;
  if (Tok == tk_NewLine) {
    LineStart = static_cast<uint32_t>(Pos);
    ++Line;
  }
  if (Pos < 0 || Pos >= Len) {
    // The end of the document stands after its last character: an error
    // there (a missing "end.") names that place.
    TokStart = Len;
    return SetTok(tk_NULL);
  }
  return ScanToken();
}

EParserToken TNoltTokenizerBase::NextNoSpace() {
  const EParserToken before = Tok;
  EParserToken t;
  do t = Next();
  while (t == tk_WhiteSpace || t == tk_NewLine);
  LastTok = before;
  return t;
}

EParserToken TNoltTokenizerBase::NextNoTrivia() {
  const EParserToken before = Tok;
  EParserToken t;
  do t = Next();
  while (ParserTrivia.Contains(t));
  LastTok = before;
  return t;
}

template <class Read>
EParserToken TNoltTokenizerBase::PeekWith(Read read) {
  const TTokenizerState saved = SaveState();
  InPeek = true;
  EParserToken t;
  try {
    t = (this->*read)();
  } catch (...) {
    RestoreState(saved);
    throw;
  }
  RestoreState(saved);
  return t;
}

EParserToken TNoltTokenizerBase::Peek() { return PeekWith(&TNoltTokenizerBase::Next); }
EParserToken TNoltTokenizerBase::PeekNoSpace() { return PeekWith(&TNoltTokenizerBase::NextNoSpace); }
EParserToken TNoltTokenizerBase::PeekNoTrivia() { return PeekWith(&TNoltTokenizerBase::NextNoTrivia); }

EParserToken TNoltTokenizerBase::Expect(EParserToken token, bool nextBefore, bool nextAfter) {
  if (nextBefore) NextNoTrivia();
  if (Tok != token)
    NoltExceptionFmt("Found unexpected token \"%s\", expected \"%s\"", {TokenText(), TokenKindText(token)},
                     DocPos());
  const EParserToken result = Tok;
  if (nextAfter) NextNoTrivia();
  return result;
}

EParserToken TNoltTokenizerBase::ExpectOneOf(const EParserTokenSet& tokens, bool nextBefore,
                                             bool nextAfter) {
  if (nextBefore) NextNoTrivia();
  if (!tokens.Contains(Tok)) NoltExceptionFmt("Found unexpected token \"%s\"", {TokenKindText(Tok)}, DocPos());
  const EParserToken result = Tok;
  if (nextAfter) NextNoTrivia();
  return result;
}

void TNoltTokenizerBase::AdvanceByte() {
  ++Pos;
  const uint8_t c = CurChar();
  if (c == '\n') {
    ++Line;
  } else if (c == '\r') {
    ++Line;
    if (CharAt(1) == '\n') ++Pos;
  }
}

void TNoltTokenizerBase::AdvanceSkipBlanks() {
  do AdvanceByte();
  while (IsBlankOrBreak(CurChar()));
}

void TNoltTokenizerBase::TakeWhile(bool (*accept)(uint8_t)) {
  while (accept(CharAt(1))) ++Pos;
}

EParserToken TNoltTokenizerBase::ScanToken() {
  TokStart = Pos;
  const uint8_t c = CurChar();
  const uint8_t n = CharAt(1);
  auto take = [this](EParserToken t) {
    ++Pos;
    return SetTok(t);
  };
  switch (c) {
    case 0:
      // A zero byte ends the document for good.
      Pos = Len;
      return SetTok(tk_NULL);
    case ' ':
    case '\t':
      TakeWhile(IsBlank);
      return SetTok(tk_WhiteSpace);
    case '\n':
      return SetTok(tk_NewLine);
    case '\r':
      if (n == '\n') ++Pos;
      return SetTok(tk_NewLine);
    case '=': return SetTok(tk_cmp_Equal);
    case '>': return n == '=' ? take(tk_cmp_GreaterThanOrEqual) : SetTok(tk_cmp_GreaterThan);
    case '<':
      if (n == '=') return take(tk_cmp_LessThanOrEqual);
      if (n == '>') return take(tk_cmp_NotEqual);
      return SetTok(tk_cmp_LessThan);
    case ':': return n == '=' ? take(tk_op_Assign) : SetTok(tk_sym_Colon);
    case '+': return n == '=' ? take(tk_op_AssignPlus) : SetTok(tk_op_Plus);
    case '-': return n == '=' ? take(tk_op_AssignMinus) : SetTok(tk_op_Minus);
    case '*':
      if (n == '*') return take(tk_op_Power);
      if (n == '=') return take(tk_op_AssignMul);
      return SetTok(tk_op_Multiply);
    case '/':
      if (n == '/') {
        while (CharAt(1) != 0 && CharAt(1) != '\n' && CharAt(1) != '\r') ++Pos;
        return SetTok(tk_Comment);
      }
      return n == '=' ? take(tk_op_AssignDiv) : SetTok(tk_op_Divide);
    case '@': return SetTok(tk_op_Addr);
    case '^': return SetTok(tk_op_Deref);
    case '[': return SetTok(tk_op_Index);
    case ']': return SetTok(tk_sym_BracketClose);
    case ',': return SetTok(tk_sym_Comma);
    case ')': return SetTok(tk_sym_ParenthesisClose);
    case ';': return SetTok(tk_sym_SemiColon);
    case '.': return n == '.' ? take(tk_sym_DotDot) : SetTok(tk_op_Dot);
    case '(': return n == '*' ? ScanBlockComment() : SetTok(tk_sym_ParenthesisOpen);
    case '{': return ScanBraceOrDirective();
    case '$':
      if (!IsHexDigit(n)) return SetTok(tk_Unknown);
      TakeWhile(IsHexDigitOrUnderscore);
      return SetTok(tk_typ_Integer_Hex);
    case '%':
      if (n != '0' && n != '1') return SetTok(tk_Unknown);
      TakeWhile(IsBinDigitOrUnderscore);
      return SetTok(tk_typ_Integer_Bin);
    case '"': return ScanHereString();
    case '\'': return ScanString();
    case '#': return ScanChar();
    default:
      if (IsDigit(c)) return ScanNumber();
      if (IsLetter(c) || c == '_') {
        TakeWhile(IsIdentChar);
        const EParserToken kw = KeywordToken(std::string_view(FData + TokStart, Pos - TokStart + 1));
        return SetTok(kw == tk_Unknown ? tk_Identifier : kw);
      }
      return SetTok(tk_Unknown);
  }
}

EParserToken TNoltTokenizerBase::ScanBlockComment() {
  const TDocPos start = DocPos();
  int32_t depth = 0;
  do {
    if (CurChar() == '(' && CharAt(1) == '*') ++depth;
    if (CurChar() == '*' && CharAt(1) == ')') --depth;
    AdvanceSkipBlanks();
  } while (CurChar() != 0 && depth != 0);
  if (CurChar() == 0) NoltException("Unclosed comment", start);
  return SetTok(tk_Comment);
}

EParserToken TNoltTokenizerBase::ScanBraceOrDirective() {
  const TDocPos start = DocPos();
  AdvanceByte();
  if (CurChar() == '$') {
    SetTok(tk_Directive);
    const EParserToken before = LastTok;
    if (!DispatchDirective()) NoltException("Unknown compiler directive", DocPos());
    LastTok = before;
    Tok = tk_Directive;
    return tk_Directive;
  }
  int32_t depth = 1;
  for (;;) {
    const uint8_t c = CurChar();
    if (c == 0) NoltException("Unclosed comment", start);
    if (c == '{') ++depth;
    else if (c == '}' && --depth == 0) break;
    AdvanceSkipBlanks();
  }
  return SetTok(tk_Comment);
}

EParserToken TNoltTokenizerBase::ScanNumber() {
  TakeWhile(IsDigitOrUnderscore);
  if (CharAt(1) != '.' || !IsDigit(CharAt(2))) return SetTok(tk_typ_Integer);
  Pos += 2;
  TakeWhile(IsDigitOrUnderscore);
  const uint8_t e = CharAt(1), sign = CharAt(2);
  if ((e == 'e' || e == 'E') && (sign == '+' || sign == '-') && IsDigit(CharAt(3))) {
    Pos += 3;
    TakeWhile(IsDigitOrUnderscore);
  }
  return SetTok(tk_typ_Float);
}

EParserToken TNoltTokenizerBase::ScanHereString() {
  const TDocPos start = DocPos();
  do {
    AdvanceByte();
    if (CurChar() == 0) NoltExceptionFmt("%s while scanning string literal", {"EOF"}, start);
  } while (CurChar() != '"');
  return SetTok(tk_typ_HereString);
}

EParserToken TNoltTokenizerBase::ScanString() {
  const TDocPos start = DocPos();
  uint8_t c;
  do {
    ++Pos;
    c = CurChar();
  } while (c != '\'' && c != '\n' && c != '\r' && c != 0);
  if (c != '\'') NoltExceptionFmt("%s while scanning string literal", {"EOL"}, start);
  return SetTok(tk_typ_String);
}

EParserToken TNoltTokenizerBase::ScanChar() {
  ++Pos;
  const uint8_t c = CurChar();
  if (c == '$' && IsHexDigit(CharAt(1))) {
    TakeWhile(IsHexDigit);
    return SetTok(tk_typ_Char);
  }
  if (IsDigit(c)) {
    TakeWhile(IsDigit);
    return SetTok(tk_typ_Char);
  }
  return SetTok(tk_Unknown);
}

void TNoltTokenizerBase::SkipDirectiveText() {
  int32_t depth = 1;
  while (Pos < Len && (depth > 1 || (CharAt(1) != 0 && CharAt(1) != '}'))) {
    AdvanceByte();
    if (CurChar() == '{') ++depth;
    else if (CurChar() == '}') --depth;
  }
}

bool TNoltTokenizerBase::DispatchDirective() {
  // However the directive ends, it must end on its closing brace; that
  // error is the one reported.
  auto checkClosed = [this] {
    if (CurChar() != '}')
      NoltExceptionFmt("Found unexpected token \"%s\", expected \"%s\"", {TokenKindText(Tok), "}"}, DocPos());
  };
  bool accepted;
  try {
    accepted = HandleDirective();
  } catch (const nlException&) {
    checkClosed();
    throw;
  }
  checkClosed();
  return accepted;
}

bool TNoltTokenizerBase::HandleDirective() {
  if (OnParseDirective && OnParseDirective(this)) return true;
  if (!OnHandleDirective) {
    SkipDirectiveText();
    ++Pos;
    return false;
  }
  Next();
  ExpectOneOf(ParserKeywords + EParserTokenSet{tk_Identifier}, false, false);
  const std::string name = TokenText();
  NextNoSpace();
  std::string argument;
  if (CurChar() != '}') {
    SkipDirectiveText();
    argument = TokenText();
    ++Pos;
  }
  return OnHandleDirective(this, name, argument);
}

// --- TNoltTokenizerString and TNoltTokenizerFile

TNoltTokenizerString::TNoltTokenizerString(const std::string& doc, const std::string& fileName)
    : TNoltTokenizerBase(fileName), FDoc(doc) {
  SetData(FDoc.data(), static_cast<int32_t>(FDoc.size()));
}

void TNoltTokenizerString::Reset(bool clearDoc) {
  TNoltTokenizerBase::Reset(clearDoc);
  if (clearDoc) FDoc.clear();
}

void TNoltTokenizerString::SetDoc(const std::string& doc) {
  Reset(true);
  FDoc = doc;
  SetData(FDoc.data(), static_cast<int32_t>(FDoc.size()));
}

namespace {

// The file's lines, each ended by a line feed (a CR LF or lone CR ending a
// line becomes a line feed too).
std::string LoadLines(const std::string& fileName) {
  std::ifstream in(fileName, std::ios::binary);
  if (!in) NoltExceptionFmt("Unable to open file \"%s\"", {fileName});
  std::ostringstream raw;
  raw << in.rdbuf();
  const std::string text = raw.str();
  std::string joined;
  joined.reserve(text.size() + 1);
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '\r') {
      if (i + 1 < text.size() && text[i + 1] == '\n') ++i;
      joined += '\n';
    } else {
      joined += c;
    }
  }
  if (!joined.empty() && joined.back() != '\n') joined += '\n';
  return joined;
}

}  // namespace

TNoltTokenizerFile::TNoltTokenizerFile(const std::string& fileName)
    : TNoltTokenizerString(LoadLines(fileName), fileName) {}

// --- Number literal helpers

std::string FloatToStrDot(long double x) {
  char buf[64];
  auto [end, ec] = std::to_chars(buf, buf + sizeof(buf), x, std::chars_format::general, 15);
  return ec == std::errc() ? std::string(buf, end) : std::string();
}


ENoltBaseType IntTypeOfText(std::string_view s) {
  if (s.empty()) return ntUnknown;
  int64_t v;
  if (!ParseSigned64(s, v)) return ntUInt64;
  if (v < 0) {
    if (v >= -128) return ntInt8;
    if (v >= -32768) return ntInt16;
    if (v >= INT32_MIN) return ntInt32;
    return ntInt64;
  }
  if (v <= 127) return ntInt8;
  if (v <= 255) return ntUInt8;
  if (v <= 32767) return ntInt16;
  if (v <= 65535) return ntUInt16;
  if (v <= INT32_MAX) return ntInt32;
  if (v <= UINT32_MAX) return ntUInt32;
  return ntInt64;
}

ENoltBaseType IntTypeOfValue(int64_t v) { return IntTypeOfText(std::to_string(v)); }

ENoltBaseType WidenIntType(ENoltBaseType t, int32_t size) {
  while (IsIntType(t) && IntTypeSize(t) < size && t != ntUInt64 && t != ntInt64)
    t = static_cast<ENoltBaseType>(t + 2);
  return t;
}

ENoltBaseType CombineIntTypes(ENoltBaseType a, ENoltBaseType b, bool keepSigns) {
  if (!IsIntType(a) || !IsIntType(b)) return ntUnknown;
  const bool sameSize = IntTypeSize(a) == IntTypeSize(b);
  const ENoltBaseType r = (a >= b || sameSize) ? a : b;
  if (keepSigns && a != b && (sameSize || IsSignedIntType(a) != IsSignedIntType(b)))
    return WidenIntType(IsSignedIntType(a) ? a : b, IntTypeSize(r) + 1);
  return r;
}

ENoltBaseType IntTypeOfLiteral(std::string_view s, ENoltBaseType t, bool keepSigns) {
  return CombineIntTypes(IntTypeOfText(s), t, keepSigns);
}

ENoltBaseType CommonIntType(int64_t a, int64_t b) {
  return CombineIntTypes(IntTypeOfValue(a), IntTypeOfValue(b), true);
}

ENoltBaseType DetermineIntType(int32_t size, bool isSigned) {
  switch (size) {
    case 1: return isSigned ? ntInt8 : ntUInt8;
    case 2: return isSigned ? ntInt16 : ntUInt16;
    case 4: return isSigned ? ntInt32 : ntUInt32;
    case 8: return isSigned ? ntInt64 : ntUInt64;
    default: return ntUnknown;
  }
}
