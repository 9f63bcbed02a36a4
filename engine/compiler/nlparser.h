// The tokenizer: the token kinds of Nolt, the keyword dictionary, the
// scanner over one document (from memory or from a file) with positions,
// look-ahead and directive hand-off, and the number literal helpers that
// turn literal text into numbers and integer types.
#pragma once

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <string>
#include <string_view>

#include "engine/foundation/nlbase.h"
#include "engine/foundation/nleval_numbertext.h"

// The 98 token kinds. Several rules use ordinal ranges (comparisons and
// operators follow EOperator's order; the keyword set is Array .. With), so
// the order is fixed.
#define NOLT_PARSER_TOKENS(X)                                                            \
  X(tk_NULL) X(tk_Unknown) X(tk_Identifier) X(tk_Comment) X(tk_Directive)                \
  X(tk_WhiteSpace) X(tk_NewLine)                                                         \
  X(tk_kw_At) X(tk_kw_Array) X(tk_kw_Begin) X(tk_kw_Case) X(tk_kw_Const)                 \
  X(tk_kw_ConstRef) X(tk_kw_Deprecated) X(tk_kw_Do) X(tk_kw_DownTo) X(tk_kw_Else)        \
  X(tk_kw_End) X(tk_kw_Enum) X(tk_kw_Except) X(tk_kw_Experimental) X(tk_kw_External)     \
  X(tk_kw_Finally) X(tk_kw_For) X(tk_kw_Forward) X(tk_kw_Function) X(tk_kw_If)           \
  X(tk_kw_Label) X(tk_kw_Of) X(tk_kw_Object) X(tk_kw_Operator) X(tk_kw_Out)              \
  X(tk_kw_Overload) X(tk_kw_Override) X(tk_kw_Packed) X(tk_kw_Private)                   \
  X(tk_kw_Procedure) X(tk_kw_Program) X(tk_kw_Property) X(tk_kw_Record)                  \
  X(tk_kw_Repeat) X(tk_kw_Set) X(tk_kw_Static) X(tk_kw_Strict) X(tk_kw_Then)             \
  X(tk_kw_To) X(tk_kw_Try) X(tk_kw_Type) X(tk_kw_Union) X(tk_kw_UnImplemented)           \
  X(tk_kw_Until) X(tk_kw_Var) X(tk_kw_While) X(tk_kw_With)                               \
  X(tk_cmp_Equal) X(tk_cmp_GreaterThan) X(tk_cmp_GreaterThanOrEqual)                     \
  X(tk_cmp_LessThan) X(tk_cmp_LessThanOrEqual) X(tk_cmp_NotEqual)                        \
  X(tk_op_Addr) X(tk_op_AND) X(tk_op_Assign) X(tk_op_AssignDiv) X(tk_op_AssignMinus)     \
  X(tk_op_AssignMul) X(tk_op_AssignPlus) X(tk_op_Deref) X(tk_op_DIV) X(tk_op_Divide)     \
  X(tk_op_Dot) X(tk_op_IN) X(tk_op_IS) X(tk_op_Index) X(tk_op_Minus) X(tk_op_MOD)        \
  X(tk_op_Multiply) X(tk_op_NOT) X(tk_op_OR) X(tk_op_Plus) X(tk_op_Power) X(tk_op_SHL)   \
  X(tk_op_SHR) X(tk_op_XOR)                                                              \
  X(tk_sym_BracketClose) X(tk_sym_Colon) X(tk_sym_Comma) X(tk_sym_DotDot)                \
  X(tk_sym_ParenthesisClose) X(tk_sym_ParenthesisOpen) X(tk_sym_SemiColon)               \
  X(tk_typ_Float) X(tk_typ_Integer) X(tk_typ_Integer_Hex) X(tk_typ_Integer_Bin)          \
  X(tk_typ_String) X(tk_typ_HereString) X(tk_typ_Char)

enum EParserToken : uint8_t {
#define NOLT_ENUMERATE(name) name,
  NOLT_PARSER_TOKENS(NOLT_ENUMERATE)
#undef NOLT_ENUMERATE
};
constexpr int32_t ParserTokenCount = tk_typ_Char + 1;
static_assert(ParserTokenCount == 98);
static_assert(int{tk_cmp_Equal} - int{op_cmp_Equal} == int{tk_op_XOR} - int{op_XOR},
              "comparison and operator tokens follow EOperator's order");

// A set of token kinds (the parsers test memberships, never iterate).
struct EParserTokenSet {
  uint64_t Bits[2] = {0, 0};

  constexpr EParserTokenSet() = default;
  constexpr EParserTokenSet(std::initializer_list<EParserToken> tokens) {
    for (EParserToken t : tokens) Include(t);
  }
  // Every token from first to last, both included.
  static constexpr EParserTokenSet Range(EParserToken first, EParserToken last) {
    EParserTokenSet s;
    for (int t = first; t <= last; ++t) s.Include(static_cast<EParserToken>(t));
    return s;
  }
  constexpr void Include(EParserToken t) { Bits[t >> 6] |= uint64_t{1} << (t & 63); }
  constexpr bool Contains(EParserToken t) const { return (Bits[t >> 6] >> (t & 63)) & 1; }
  constexpr EParserTokenSet operator+(const EParserTokenSet& o) const {
    EParserTokenSet s = *this;
    s.Bits[0] |= o.Bits[0];
    s.Bits[1] |= o.Bits[1];
    return s;
  }
};

// The keywords that may name a directive and whose kind text loses "kw_".
constexpr EParserTokenSet ParserKeywords = EParserTokenSet::Range(tk_kw_Array, tk_kw_With);
// Trivia: what the significant-token readers skip.
constexpr EParserTokenSet ParserTrivia{tk_Comment, tk_Directive, tk_WhiteSpace, tk_NewLine};

// "SemiColon", "Integer_Hex", "Begin", "op_Plus", "Identifier", "kw_At".
std::string TokenKindText(EParserToken t);
// The compiler's name for the same text.
inline std::string TokenToString(EParserToken t) { return TokenKindText(t); }
// tk_cmp_Equal .. tk_op_XOR give op_cmp_Equal .. op_XOR; all else op_Unknown.
EOperator TokenToOperator(EParserToken t);
inline EOperator ParserTokenToOperator(EParserToken t) { return TokenToOperator(t); }
// The keyword token of a word (any case), else tk_Unknown.
EParserToken KeywordToken(std::string_view word);

class TNoltTokenizerBase;

// A saved read position of a tokenizer.
struct TTokenizerState {
  int32_t TokStart = 0;
  int32_t Pos = -1;
  EParserToken LastTok = tk_NULL;
  EParserToken Tok = tk_NULL;
  bool InPeek = false;
  uint32_t Line = 0;
  uint32_t LineStart = 0;
};

// Scans one document held as bytes. A token occupies the bytes TokStart ..
// Pos; Pos is -1 before the first token.
class TNoltTokenizerBase : public TNoltBaseDeclClass {
public:
  // A directive the tokenizer reads itself; leaves Pos on the closing brace.
  using TParseDirective = std::function<bool(TNoltTokenizerBase* sender)>;
  // A directive word and its raw argument text; true when it was accepted.
  using THandleDirective =
      std::function<bool(TNoltTokenizerBase* sender, const std::string& directive,
                         const std::string& argument)>;

  explicit TNoltTokenizerBase(const std::string& fileName);

  TDocPos getDocPos() const override;

  // Advances Pos over Key when the document holds it there (ASCII
  // case-insensitive); else nothing moves.
  bool Compare(std::string_view key);
  EParserToken ScanToken();
  virtual bool HandleDirective();
  EParserToken SetTok(EParserToken t) {
    LastTok = Tok;
    Tok = t;
    return t;
  }

  // The bytes of the current token; empty when Pos is outside the document.
  std::string TokenText() const;
  std::string TokString() const { return TokenText(); }
  int64_t TokenInt() const { return static_cast<int64_t>(TokenUInt()); }
  uint64_t TokenUInt() const;
  long double TokFloat() const;
  char16_t TokChar() const;
  int32_t TokLen() const { return Pos - TokStart + 1; }
  uint8_t CurChar() const { return CharAt(0); }
  // The byte at Pos + offset; 0 outside the document.
  uint8_t CharAt(int32_t offset) const {
    const int64_t at = int64_t{Pos} + offset;
    return at >= 0 && at < Len ? static_cast<uint8_t>(FData[at]) : 0;
  }

  void Restart(int32_t aPos);
  virtual void Reset(bool clearDoc = false);
  TTokenizerState SaveState() const;
  void RestoreState(const TTokenizerState& state);

  // Steps back so that the next Next scans the current token again.
  EParserToken StepBack();
  EParserToken Next();
  EParserToken NextNoSpace();
  EParserToken NextNoTrivia();
  EParserToken Peek();
  EParserToken PeekNoSpace();
  EParserToken PeekNoTrivia();
  EParserToken Expect(EParserToken token, bool nextBefore, bool nextAfter);
  EParserToken ExpectOneOf(const EParserTokenSet& tokens, bool nextBefore, bool nextAfter);

  std::string FileName;
  std::string RelativeFileName;
  EParserToken LastTok = tk_NULL;
  EParserToken Tok = tk_NULL;
  int32_t TokStart = 0;
  int32_t Pos = -1;
  uint32_t Line = 0;
  uint32_t LineStart = 0;
  int32_t Len = 0;
  bool InPeek = false;
  TParseDirective OnParseDirective;
  THandleDirective OnHandleDirective;
  bool RelativeFileNames = false;
  // When set, every reported position is a copy of it.
  const TDocPos* OverridePos = nullptr;
  // Added to reported positions; its file name stands in for an empty one.
  TDocPos StartPos;

protected:
  // The subclass points the scanner at its bytes.
  void SetData(const char* data, int32_t len) {
    FData = data;
    Len = len;
  }

private:
  template <class Read>
  EParserToken PeekWith(Read read);
  // Moves one byte on, counting a line break it reaches (CR LF as one).
  void AdvanceByte();
  // AdvanceByte, then on over blanks and line breaks.
  void AdvanceSkipBlanks();
  void TakeWhile(bool (*accept)(uint8_t));
  EParserToken ScanBlockComment();
  EParserToken ScanBraceOrDirective();
  EParserToken ScanNumber();
  EParserToken ScanHereString();
  EParserToken ScanString();
  EParserToken ScanChar();
  // Moves over a directive's raw argument up to the byte before its "}".
  void SkipDirectiveText();
  bool DispatchDirective();

  const char* FData = "";
};

// A document held in memory.
class TNoltTokenizerString : public TNoltTokenizerBase {
public:
  TNoltTokenizerString(const std::string& doc, const std::string& fileName = "");

  void Reset(bool clearDoc = false) override;
  void SetDoc(const std::string& doc);
  const std::string& Doc() const { return FDoc; }

private:
  std::string FDoc;
};

// A document read from a file: its lines joined with a line feed after each.
class TNoltTokenizerFile : public TNoltTokenizerString {
public:
  explicit TNoltTokenizerFile(const std::string& fileName);
};

// --- Number literal helpers. Float text always uses "." as the decimal
// separator, whatever the locale.

// 15 significant digits, general format.
std::string FloatToStrDot(long double x);

// The smallest of Int8, UInt8, Int16, UInt16, Int32, UInt32, Int64 holding
// the value of the text ("$" hex, "%" binary and "&" octal accepted);
// UInt64 beyond the signed range, ntUnknown for empty text.
ENoltBaseType IntTypeOfText(std::string_view s);
ENoltBaseType IntTypeOfValue(int64_t v);
// The type of that signedness whose size is at least size (64 bits at most).
ENoltBaseType WidenIntType(ENoltBaseType t, int32_t size);
// The wider of two integer types; keepSigns widens so both value sets fit.
ENoltBaseType CombineIntTypes(ENoltBaseType a, ENoltBaseType b, bool keepSigns);
ENoltBaseType IntTypeOfLiteral(std::string_view s, ENoltBaseType t, bool keepSigns);
// The integer type of the range a..b.
ENoltBaseType CommonIntType(int64_t a, int64_t b);
ENoltBaseType DetermineIntType(int32_t size, bool isSigned);
