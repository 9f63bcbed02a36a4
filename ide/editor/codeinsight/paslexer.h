// The code-insight lexer: tokens of a script, an include or a section of the
// declaration dump. It evaluates conditional directives itself (skipped text
// reads as junk), reports every other directive through events, and never
// fails: text past the end reads as character 0. Separate from the engine's
// tokenizer and the editor's small lexer on purpose: code insight must read
// half-typed text that those would reject.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace codeinsight {

// The one list of tokens; order and names are part of the parser's messages.
#define CODEINSIGHT_TOKENS(X)                                                                                       \
  X(Unknown) X(Add) X(AddressOp) X(And) X(AnsiComment) X(Array) X(As) X(AsciiChar) X(Assign) X(At) X(Begin)         \
  X(BorComment) X(BraceClose) X(BraceOpen) X(Case) X(Colon) X(Comma) X(CompilerDirective) X(Const) X(ConstRef)      \
  X(DefineDirect) X(Deprecated) X(Div) X(Do) X(DotDot) X(DoubleAddressOp) X(Downto) X(Else) X(ElseDirect) X(End)    \
  X(EndIfDirect) X(Enum) X(Equal) X(Except) X(External) X(Finally) X(Float) X(For) X(Forward) X(Function) X(Goto)   \
  X(Greater) X(GreaterEqual) X(Identifier) X(If) X(IfDirect) X(IfDefDirect) X(IfNDefDirect) X(IDEDirective) X(In)   \
  X(IncludeDirect) X(IncludeOnceDirect) X(LibraryDirect) X(IntegerConst) X(Is) X(Label) X(Lower) X(LowerEqual)      \
  X(Minus) X(Mod) X(Not) X(NotEqual) X(Null) X(Object) X(Of) X(Operator) X(Or) X(Out) X(Overload) X(Override)       \
  X(Packed) X(Plus) X(Point) X(PointerSymbol) X(Private) X(Procedure) X(Program) X(Property) X(Raise) X(Record)     \
  X(Union) X(Repeat) X(RoundClose) X(RoundOpen) X(SemiColon) X(Set) X(Shl) X(Shr) X(Slash) X(SlashesComment)        \
  X(WhiteSpace) X(SquareClose) X(SquareOpen) X(Star) X(StarStar) X(Static) X(Strict) X(StringConst) X(Then) X(To)   \
  X(Try) X(Type) X(UndefDirect) X(Until) X(Var) X(While) X(With) X(Xor) X(Native) X(DivAsgn) X(MulAsgn)             \
  X(PlusAsgn) X(MinusAsgn) X(PowAsgn)

enum ELexerToken : uint8_t {
#define CODEINSIGHT_TOKEN_ENUM(name) tok##name,
  CODEINSIGHT_TOKENS(CODEINSIGHT_TOKEN_ENUM)
#undef CODEINSIGHT_TOKEN_ENUM
};
inline constexpr int LexerTokenCount = tokPowAsgn + 1;

// The token's name without "tok" (tokSemiColon -> "SemiColon").
const std::string& TokenName(ELexerToken token);
// The keyword tokens, whose lower-cased names are their spellings.
const std::vector<ELexerToken>& KeywordTokens();

// Open-addressing-free keyword table: a key's slot is fixed by its hash, so
// the seed must give every key a slot of its own ("Different seed needed!").
template <class V>
class TKeywordDictionary {
public:
  TKeywordDictionary(uint32_t seed, V defaultValue) : FSeed(seed), FDefault(defaultValue) {}
  void SetSize(int32_t count) {
    FKeys.assign(count, std::string());
    FValues.assign(count, FDefault);
    FMask = static_cast<uint32_t>(count - 1);
  }
  void Add(std::string key, V value);
  V Get(const char* key, size_t len) const {
    const uint32_t slot = Hash(key, len) & FMask;
    const std::string& k = FKeys[slot];
    return k.size() == len && k.compare(0, len, key, len) == 0 && len > 0 ? FValues[slot] : FDefault;
  }
  V Get(const std::string& key) const { return Get(key.data(), key.size()); }
  uint32_t Slot(const std::string& key) const { return Hash(key.data(), key.size()) & FMask; }
  int32_t MaxKeyLength() const { return FMaxLength; }

private:
  uint32_t Hash(const char* key, size_t len) const {
    uint32_t h = FSeed;
    for (size_t i = 0; i < len; ++i) h = (h ^ static_cast<uint8_t>(key[i])) * 16777619u;
    return h;
  }
  uint32_t FSeed;
  V FDefault;
  uint32_t FMask = 0;
  int32_t FMaxLength = 0;
  std::vector<std::string> FKeys;
  std::vector<V> FValues;
};

// The keywords (seed 123, 1024 slots); exists from start-up stage 0 to 3.
TKeywordDictionary<ELexerToken>* KeywordDictionary();
void CreateKeywordDictionary();
void FreeKeywordDictionary();

// A position in a text: 0-based line and column, and the file.
struct TDocPos {
  int32_t Line = 0;
  int32_t Col = 0;
  std::string FileName;
};

// Defines and conditional stack as saved for the include cache; equal
// records have equal text forms.
struct TSaveDefinesRec {
  std::vector<bool> Stack;
  std::string Defines;  // one name per line
  std::string Text() const;
  bool operator==(const TSaveDefinesRec& other) const { return Text() == other.Text(); }
};

class TPasLexer;
using TLexerEvent = std::function<void(TPasLexer*)>;

class TPasLexer {
public:
  TPasLexer(std::string doc, std::string fileName);
  // Over the shared text of another lexer (the look-ahead).
  TPasLexer(std::shared_ptr<const std::string> doc, std::string fileName);
  static std::unique_ptr<TPasLexer> CreateFromFile(const std::string& fileName);
  virtual ~TPasLexer();
  TPasLexer(const TPasLexer&) = delete;
  TPasLexer& operator=(const TPasLexer&) = delete;

  void Next();
  void NextNoJunk();
  bool IsJunk() const;

  ELexerToken Token() const { return FToken; }
  std::string TokenText() const { return FDoc->substr(FTokenPos - 1, FRunPos - FTokenPos); }
  int32_t TokenLength() const { return FRunPos - FTokenPos; }
  int32_t TokenPos() const { return FTokenPos; }
  int32_t RunPos() const { return FRunPos; }
  std::string TextBetween(int32_t a, int32_t b) const;
  void SetPosition(int32_t pos);
  TDocPos GetDocPos() const { return {FLineNumber, FTokenPos - FLineStart, FFileName}; }
  int32_t LineNumber() const { return FLineNumber; }

  void InitAhead();
  void AheadNext();
  ELexerToken AheadToken() const;

  std::string DirectiveName() const;
  std::string DirectiveParam() const;
  std::string DirectiveParamAsFileName() const;

  bool IsDefined(const std::string& name) const;
  void AddDefine(const std::string& name);
  void RemoveDefine(const std::string& name);
  void ClearDefines();
  TSaveDefinesRec SaveDefines() const;
  void LoadDefines(const TSaveDefinesRec& rec);
  void CopyDefinesFrom(const TPasLexer& other);

  const std::string& Doc() const { return *FDoc; }
  const std::string& FileName() const { return FFileName; }
  int64_t FileTime() const { return FFileTime; }
  int32_t ConditionalDepth() const { return static_cast<int32_t>(FStack.size()); }

  TLexerEvent OnCompilerDirective, OnIDEDirective, OnElseDirect, OnEndIfDirect, OnIfDefDirect, OnIfNDefDirect,
      OnIncludeDirect, OnLibraryDirect, OnDefineDirect, OnIfDirect, OnUndefDirect;

private:
  char At(int32_t pos) const {
    return pos >= 1 && static_cast<size_t>(pos) <= FDoc->size() ? (*FDoc)[pos - 1] : '\0';
  }
  bool Skipping() const { return !FStack.empty() && !FStack.back(); }
  void Push(bool live) { FStack.push_back(live && !Skipping()); }
  void LineBreak();
  void ScanNested(char open, char close, bool paren);
  void ScanString(char quote, bool stopAtLineBreak);
  void ScanIdentifier();
  void ScanNumber();
  void ScanBrace();
  // Applies a directive token; true when it was one (the caller scans on).
  bool HandleDirective();
  void Fire(const TLexerEvent& event) {
    if (event) event(this);
  }

  std::unique_ptr<TPasLexer> FAhead;
  std::shared_ptr<const std::string> FDoc;
  std::string FFileName;
  int64_t FFileTime = 0;
  int32_t FRunPos = 1;
  int32_t FTokenPos = 1;
  int32_t FLineNumber = 0;
  ELexerToken FToken = tokUnknown;
  // Positions are 1-based and the first line starts at 1, so Col is 0-based
  // on every line alike.
  int32_t FLineStart = 1;
  std::vector<std::string> FDefines;  // upper-cased, duplicates kept
  std::vector<bool> FStack;
  char FKeyword[16] = {};
};

// The modification time of a file in nanoseconds, 0 when it does not exist.
int64_t CodetoolsFileTime(const std::string& fileName);

// Code-insight messages: to the installed handler, else as output lines.
using TCodetoolsLogHandler = std::function<void(const std::string&)>;
void SetCodetoolsLogHandler(TCodetoolsLogHandler handler);
void CodetoolsLog(const std::string& text);
void CodetoolsLogPosition(const std::string& message, int32_t line, int32_t column, const std::string& fileName);

}  // namespace codeinsight
