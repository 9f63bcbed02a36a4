/*
 * Walks a Pascal-like script by recursive descent: each grammar rule is a method that looks at the
 * current token, consumes what belongs to it and calls the rules below it. SetScript or SetFile
 * installs the first lexer, then Run drives ParseFile, which loops over the sections of the text.
 * Tokens arrive through NextToken, which drops junk and moves between a stack of lexers, so that
 * an included text reads as if it stood in place. The rules build no tree; they share the current
 * lexer, the depth counter and the flag for call arguments. A token that does not fit is reported
 * and left in place, and parsing goes on from there; an exception ends the parse and becomes a
 * message in Run.
 */
#include "ide/editor/codeinsight/pasparser.h"

#include <initializer_list>

#include "core/base.h"

namespace codeinsight {

namespace {

// A set of tokens as 128 bits in two words, built at compile time. Token t sits in word t / 64 at
// bit t % 64: tokBegin is 10, so word 0, bit 10; tokOf is 64, so word 1, bit 0. The highest token
// is below 128; a list of tokens that grew past that would need a third word.
struct TTokenSet {
  uint64_t Bits[2] = {0, 0};
  constexpr TTokenSet(std::initializer_list<ELexerToken> tokens) {
    for (ELexerToken t : tokens) Bits[t / 64] |= uint64_t(1) << (t % 64);
  }
  constexpr bool Has(ELexerToken t) const { return (Bits[t / 64] >> (t % 64)) & 1; }
};

// These tokens close or continue an enclosing construct, so a statement or declaration before them
// may omit its semicolon.
constexpr TTokenSet SemiColonNotNeeded = {tokElse, tokEnd, tokExcept, tokFinally, tokRoundClose, tokUntil};
constexpr TTokenSet AdditiveOps = {tokPlus, tokMinus, tokOr, tokXor};
constexpr TTokenSet MultiplicativeOps = {tokAnd, tokDiv, tokMod, tokShl, tokShr, tokSlash, tokStar, tokStarStar};
// The multiplicative operators plus the opening square bracket, which Term accepts without an
// operator in front of it.
constexpr TTokenSet TermContinues = {tokAnd,   tokDiv,        tokMod,  tokShl,    tokShr,
                                     tokSlash, tokSquareOpen, tokStar, tokStarStar};
constexpr TTokenSet RelationalOps = {tokAs,    tokEqual, tokGreater, tokGreaterEqual, tokIn,
                                     tokIs,    tokLower, tokLowerEqual, tokNotEqual};
// RelationalOps without tokAs: VariableReferenceBody reads the "as" of a cast itself, as part of
// the reference.
constexpr TTokenSet ExpressionRelations = {tokEqual, tokGreater,    tokGreaterEqual, tokIn,
                                           tokIs,    tokLower,      tokLowerEqual,   tokNotEqual};
// Sections allowed inside a method. The word begin is not among them, so MethodBlock stops there
// and reads the body.
constexpr TTokenSet BlockSections = {tokConst, tokFunction, tokLabel, tokProcedure, tokType, tokVar};
constexpr TTokenSet FileSections = {tokBegin,     tokConst,    tokFunction, tokLabel, tokOperator,
                                    tokProcedure, tokProperty, tokType,     tokVar};
constexpr TTokenSet DesignatorStart = {tokAddressOp, tokDoubleAddressOp, tokIdentifier, tokPointerSymbol,
                                       tokRoundOpen};
constexpr TTokenSet SuffixStart = {tokPoint, tokPointerSymbol, tokRoundOpen, tokSquareOpen};
constexpr TTokenSet AddressOps = {tokAddressOp, tokDoubleAddressOp};
constexpr TTokenSet Assignments = {tokAssign, tokDivAsgn, tokMulAsgn, tokPlusAsgn, tokMinusAsgn, tokPowAsgn};
// StatementList goes on while the current token is in this set. Closing words such as end, until,
// except and finally are absent, which is what ends a list.
constexpr TTokenSet StatementStart = {tokAddressOp, tokAssign,     tokBegin,         tokCase,   tokDoubleAddressOp,
                                      tokFor,       tokGoto,       tokIdentifier,    tokIf,     tokIntegerConst,
                                      tokPointerSymbol, tokRaise,  tokRepeat,        tokRoundOpen, tokSemiColon,
                                      tokStringConst, tokTry,      tokWhile,         tokWith,   tokAsciiChar};
constexpr TTokenSet MethodDirectiveTokens = {tokDeprecated, tokExternal, tokOverload, tokOverride, tokStatic};
constexpr TTokenSet StructuredStart = {tokArray, tokObject, tokPacked, tokRecord, tokUnion, tokSet};
constexpr TTokenSet SimpleTypeStart = {tokAsciiChar, tokEnum,      tokFloat,  tokIntegerConst, tokMinus,
                                       tokPlus,      tokRoundOpen, tokSquareOpen, tokStringConst};
// Keywords that count as plain member names after a point, so that Item.Type or Range.End reads as
// a member and not as the start of a type or the end of a block.
constexpr TTokenSet MemberKeywords = {
    tokAnd,  tokArray,    tokAs,    tokBegin,    tokCase,   tokConst,  tokConstRef, tokDiv,   tokDo,
    tokDownto, tokElse,   tokEnd,   tokExcept,   tokFinally, tokFor,   tokFunction, tokGoto,  tokIf,
    tokIn,   tokIs,       tokLabel, tokMod,      tokNot,    tokObject, tokOf,       tokOr,    tokOut,
    tokPacked, tokProcedure, tokProgram, tokProperty, tokRaise, tokRecord, tokUnion, tokRepeat, tokSet,
    tokShl,  tokShr,      tokStatic, tokThen,    tokTo,     tokTry,    tokType,     tokUntil, tokVar,
    tokWhile, tokWith,    tokXor};
constexpr TTokenSet QualifiedValue = {tokFloat, tokIdentifier, tokIntegerConst, tokSquareOpen, tokStringConst,
                                      tokAsciiChar};
constexpr TTokenSet Strings = {tokStringConst, tokAsciiChar};

bool IsString(ELexerToken t) { return Strings.Has(t); }

// How deep the rules may call each other: a text of thousands of opening
// brackets would otherwise end the program with its stack.
constexpr int32_t MaxParseDepth = 256;

}  // namespace

// Counts one level of nesting for as long as it lives; the recursive rules create one on entry.
// One level of source can cost several: in f(f(f(1))) each inner call passes through Expression,
// Factor, VariableReference and VariableSuffix, four levels, so about 64 nested calls reach the
// limit of 256.
struct TParseDepth {
  explicit TParseDepth(TPasParser* parser) : Parser(parser) {
    if (++Parser->FDepth > MaxParseDepth) {
      // The destructor does not run for an object whose constructor throws, so the increment is
      // undone here; the levels already entered undo theirs as the stack unwinds.
      --Parser->FDepth;
      RaiseTavikException("Nesting too deep");
    }
  }
  ~TParseDepth() { --Parser->FDepth; }
  TPasParser* Parser;
};

// A loop body that consumed nothing would repeat forever on that token.
#define CODEINSIGHT_LOOP_GUARD_BEGIN \
  const TPasLexer* guardLexer = FLexer; \
  const int32_t guardPos = FLexer ? FLexer->TokenPos() : 0;
// The break must stand directly in the guarded loop, not in an inner loop or switch. The stuck
// token stays current for the rule that called the loop.
#define CODEINSIGHT_LOOP_GUARD_END \
  if (FLexer == guardLexer && (FLexer ? FLexer->TokenPos() : 0) == guardPos) break;

TPasParser::TPasParser() = default;
TPasParser::~TPasParser() = default;

TPasLexer* TPasParser::GetLexer() const {
  if (!FLexer) RaiseTavikException("Parser has a nil lexer");
  return FLexer;
}

// The token after the current one, without consuming anything. It looks only in the current lexer,
// so at the end of an include it does not go on into the including text as NextToken does.
ELexerToken TPasParser::Ahead() const {
  if (!FLexer) return tokNull;
  FLexer->InitAhead();
  return FLexer->AheadToken();
}

// The second token after the current one. On "procedure TFoo.Bar" with procedure current, Ahead
// gives TFoo and Ahead2 the point.
ELexerToken TPasParser::Ahead2() const {
  if (!FLexer) return tokNull;
  FLexer->InitAhead();
  FLexer->AheadNext();
  return FLexer->AheadToken();
}

// Makes the given lexer the current one. FLexers owns every lexer until Reset, while FStack holds
// just the active ones; a popped lexer therefore stays alive for NextToken and the loop guards,
// which still hold pointers to it.
void TPasParser::PushLexer(std::unique_ptr<TPasLexer> lexer) {
  TPasLexer* raw = lexer.get();
  // An included text starts with the defines in force at the point of inclusion.
  if (FLexer) raw->CopyDefinesFrom(*FLexer);
  FLexer = raw;
  FLexers.push_back(std::move(lexer));
  FStack.push_back(raw);
  // The limit is checked after the push: 100 active lexers are accepted, the next one raises. A
  // file that includes itself ends here.
  if (FStack.size() > 100) RaiseTavikException("Recursive include");
  raw->OnIncludeDirect = [this](TPasLexer* l) { OnIncludeDirect(l); };
  raw->OnLibraryDirect = [this](TPasLexer* l) { OnLibraryDirect(l); };
  raw->OnCompilerDirective = [this](TPasLexer* l) { OnCompilerDirective(l); };
  raw->OnIDEDirective = [this](TPasLexer* l) { OnIDEDirective(l); };
  // An include is entered from inside NextToken, which looks at the new lexer's token straight
  // away, so the first token must be scanned now, after the handlers are set. The outermost lexer
  // is left unscanned; ParseFile takes that step.
  if (FStack.size() > 1) raw->Next();
}

// Returns to the including text and hands the defines back, so that a define made inside an
// include holds after it.
void TPasParser::PopLexer() {
  TPasLexer* popped = FStack.back();
  FStack.pop_back();
  FLexer = FStack.empty() ? nullptr : FStack.back();
  if (FLexer) FLexer->CopyDefinesFrom(*popped);
}

void TPasParser::OnLibraryDirect(TPasLexer*) {}
void TPasParser::OnIncludeDirect(TPasLexer*) {}
void TPasParser::OnCompilerDirective(TPasLexer*) {}
void TPasParser::OnIDEDirective(TPasLexer* lexer) {
  if (lexer->DirectiveName() == "ANCHOR") Anchor();
}

// Consumes the token if it matches, else reports it. A mismatch does not move the lexer, so a
// caller cannot count on progress; this is why the loops over declarations and statements carry
// guards.
void TPasParser::Expected(ELexerToken token) {
  if (Tok() == token) {
    NextToken();
    return;
  }
  if (Tok() == tokNull)
    OnErrorMessage(FLexer, "\"" + TokenName(token) + "\" expected but end of file reached");
  else
    OnErrorMessage(FLexer, "\"" + TokenName(token) + "\" expected but found \"" + FLexer->TokenText() + "\"");
}

// The token after an anchor directive is left for the lexer to scan.
void TPasParser::Anchor() {}

// Moves to the next token that is not junk, crossing into and out of includes. FPrevToken keeps
// the token just left, and FPrevTokenEnd the position right behind it: for "a  ;" with a at 1, the
// white space starts at 2, so the value is 2 although the semicolon is at 4.
void TPasParser::NextToken() {
  if (!FLexer) return;
  FPrevToken = Tok();
  FPrevTokenEnd = -1;
  for (;;) {
    // Next can fire an include event that changes FLexer. The end of the previous token belongs to
    // the text it was read from, so it is taken from this saved pointer.
    TPasLexer* scanner = FLexer;
    scanner->Next();
    if (FPrevTokenEnd < 0) FPrevTokenEnd = scanner->TokenPos();
    // After an ended include the lexer below is current again, still on the token it had reached;
    // if that is junk, such as the directive itself, the loop scans past it.
    PopEndedLexers();
    if (!FLexer->IsJunk()) break;
  }
}

// Drops the lexers that have reached their end. It loops because nested includes can end at the
// same place. The outermost lexer stays, so its tokNull is the end of the whole script.
void TPasParser::PopEndedLexers() {
  while (FLexer->Token() == tokNull && FStack.size() > 1) PopLexer();
}

void TPasParser::SkipJunk() {
  if (!FLexer) return;
  if (FLexer->IsJunk()) {
    switch (Tok()) {
      case tokAnsiComment: AnsiComment(); break;
      case tokBorComment: BorComment(); break;
      case tokSlashesComment: SlashesComment(); break;
      case tokWhiteSpace: WhiteSpace(); break;
      default: NextToken();
    }
  }
  // There is no previous token at the start of a script, so its end is set to the start of the
  // first real token.
  FPrevTokenEnd = FLexer->TokenPos();
}

// Consumes a semicolon, or accepts its absence before a token of SemiColonNotNeeded, which is left
// for the enclosing rule: in "begin a end" the word end is still there for CompoundStatement.
void TPasParser::SemiColon() {
  if (!SemiColonNotNeeded.Has(Tok())) Expected(tokSemiColon);
}

void TPasParser::AdditiveOperator() {
  if (AdditiveOps.Has(Tok())) NextToken();
}

// A parent in parentheses: record(TParent).
void TPasParser::RecordParent() {
  Expected(tokRoundOpen);
  QualifiedIdentifier();
  Expected(tokRoundClose);
}

void TPasParser::DynamicArrayType() {
  Expected(tokArray);
  if (Tok() == tokOf) {
    NextToken();
    Type();
  }
}

void TPasParser::StaticArrayType() {
  Expected(tokArray);
  Expected(tokSquareOpen);
  OrdinalType();
  while (Tok() == tokComma) {
    NextToken();
    OrdinalType();
  }
  Expected(tokSquareClose);
  Expected(tokOf);
  Type();
}

void TPasParser::MethodBlock() {
  while (BlockSections.Has(Tok())) {
    CODEINSIGHT_LOOP_GUARD_BEGIN
    DeclarationSection();
    CODEINSIGHT_LOOP_GUARD_END
  }
  CompoundStatement();
}

void TPasParser::CaseLabel() {
  ConstantExpression();
  if (Tok() == tokDotDot) {
    NextToken();
    ConstantExpression();
  }
}

// Reads one branch, such as "1, 3..5: Run". A semicolon right after the colon means an empty
// branch and is left for CaseStatement.
void TPasParser::CaseSelector() {
  CaseLabel();
  while (Tok() == tokComma) {
    NextToken();
    CaseLabel();
  }
  Expected(tokColon);
  if (Tok() != tokSemiColon) Statement();
}

void TPasParser::CaseStatement() {
  Expected(tokCase);
  Expression();
  Expected(tokOf);
  CaseSelector();
  while (Tok() == tokSemiColon) {
    SemiColon();
    // A semicolon may also follow the last branch, so else and end must be ruled out before
    // another selector is read.
    if (Tok() != tokElse && Tok() != tokEnd) CaseSelector();
  }
  if (Tok() == tokElse) {
    NextToken();
    StatementList();
    SemiColon();
  }
  Expected(tokEnd);
}

// Reads a whole chain of string parts as one factor: in 'a' + #10 + S the plus signs are consumed
// here and do not reach SimpleExpression. A point after a part, as in 'abc'.Length, starts a
// member reference.
void TPasParser::CharString() {
  while (Tok() == tokAsciiChar || Tok() == tokIdentifier || Tok() == tokPlus || Tok() == tokRoundOpen ||
         Tok() == tokStringConst) {
    CODEINSIGHT_LOOP_GUARD_BEGIN
    if (Tok() == tokIdentifier || Tok() == tokRoundOpen)
      VariableReference();
    else
      NextToken();
    if (Tok() == tokPoint) {
      NextToken();
      VariableReference();
    }
    CODEINSIGHT_LOOP_GUARD_END
  }
}

void TPasParser::FieldDeclaration() {
  FieldNameList();
  Expected(tokColon);
  Type();
  while (Tok() == tokDeprecated) DeprecatedDirective();
}

void TPasParser::CompoundStatement() {
  Expected(tokBegin);
  StatementList();
  Expected(tokEnd);
}

void TPasParser::ConstantTyped() {
  Expected(tokColon);
  ConstantType();
  // Both signs are accepted. When neither is present, Expected cannot match and just words the
  // message; the NextToken below then steps over the wrong token as it would over the sign.
  if (Tok() != tokAssign && Tok() != tokEqual) Expected(tokEqual);
  NextToken();
  ConstantValueTyped();
}

void TPasParser::ConstantDeclaration() {
  ConstantName();
  switch (Tok()) {
    case tokAssign: ConstantAssignValue(); break;
    case tokColon: ConstantTyped(); break;
    case tokEqual: ConstantEqualValue(); break;
    default: break;
  }
  while (Tok() == tokDeprecated) DeprecatedDirective();
}

void TPasParser::ConstantAssignValue() {
  Expected(tokAssign);
  // A name before a round bracket is read as a type, and the bracket as its value: in P :=
  // TPoint(1, 2) ConstantType takes TPoint and the value is (1, 2). A call goes the same way: in
  // Ord(65) + 1 the value read is (65) + 1.
  if (Tok() == tokIdentifier && Ahead() == tokRoundOpen) ConstantType();
  ConstantValueTyped();
}

void TPasParser::ConstantEqualValue() {
  Expected(tokEqual);
  if (Tok() == tokIdentifier && Ahead() == tokRoundOpen) ConstantType();
  ConstantValue();
}

void TPasParser::ConstantExpression() { Expression(); }
void TPasParser::ConstantName() { Expected(tokIdentifier); }
void TPasParser::ConstantType() { Type(); }
void TPasParser::ConstantValue() { ConstantExpression(); }
void TPasParser::ConstantValueTyped() { ConstantValue(); }

void TPasParser::ConstSection() {
  Expected(tokConst);
  while (Tok() == tokIdentifier) {
    CODEINSIGHT_LOOP_GUARD_BEGIN
    ConstantDeclaration();
    SemiColon();
    CODEINSIGHT_LOOP_GUARD_END
  }
}

void TPasParser::DeclarationSection() {
  switch (Tok()) {
    case tokConst: ConstSection(); break;
    case tokFunction:
    case tokOperator:
    case tokProcedure:
    case tokProperty:
      // A point as the second token after the keyword means the header names a type first, as in
      // "function TFoo.Bar".
      if (Ahead2() == tokPoint)
        MethodOfTypeDeclaration();
      else
        MethodDeclaration();
      break;
    case tokLabel: LabelSection(); break;
    case tokType: TypeSection(); break;
    case tokVar: VarSection(); break;
    default: break;
  }
}

void TPasParser::Designator() { VariableReference(); }

void TPasParser::DeprecatedDirective() {
  Expected(tokDeprecated);
  if (IsString(Tok())) NextToken();
}

void TPasParser::EmptyStatement() {}
// Takes any token as the name, so a keyword is accepted as an enum element.
void TPasParser::EnumElementName() { NextToken(); }

void TPasParser::EnumElement() {
  EnumElementName();
  if (Tok() == tokEqual) {
    NextToken();
    ConstantExpression();
  }
}

void TPasParser::EnumBody() {
  Expected(tokRoundOpen);
  EnumElement();
  while (Tok() == tokComma) {
    NextToken();
    EnumElement();
  }
  Expected(tokRoundClose);
}

void TPasParser::EnumType() { EnumBody(); }
void TPasParser::ScopedEnumType() { EnumBody(); }
void TPasParser::ExceptBlock() { StatementList(); }
void TPasParser::FinallyBlock() { StatementList(); }

void TPasParser::TypeCopy() {
  NextToken();
  TypeIdentifier();
}

void TPasParser::Expression() {
  TParseDepth depth(this);
  // The word type inside an expression introduces a type given as a value.
  if (Tok() == tokType) {
    TypeDeclaration();
    return;
  }
  SimpleExpression();
  // Colons belong to an expression only within call arguments, where they give a format: in
  // Write(x:8:2) the loop takes 8, then 2. Elsewhere the colon must be left alone, since it ends a
  // case label such as "1:".
  if (Tok() == tokColon && FInArgs) {
    while (Tok() == tokColon && FInArgs) {
      NextToken();
      SimpleExpression();
    }
  } else {
    while (ExpressionRelations.Has(Tok())) {
      RelationalOperator();
      SimpleExpression();
    }
  }
}

void TPasParser::ExpressionList() {
  for (;;) {
    Expression();
    // Lets an argument be given by name, as in Show(Title := 'a').
    if (Tok() == tokAssign) {
      NextToken();
      Expression();
    }
    if (Tok() != tokComma) break;
    NextToken();
  }
}

void TPasParser::ExternalDirective() {
  Expected(tokExternal);
  if (Tok() == tokSemiColon)
    SemiColon();
  else
    Expression();
}

// Reads one operand. A token that cannot start one is neither consumed nor reported, so an empty
// expression is valid here; SetConstructor relies on this for [], and VariableSuffix for arguments
// it has already read.
void TPasParser::Factor() {
  TParseDepth depth(this);
  const ELexerToken t = Tok();
  if (DesignatorStart.Has(t)) {
    Designator();
  } else if (IsString(t)) {
    CharString();
  } else if (t == tokFloat || t == tokIntegerConst) {
    Number();
  } else if (t == tokMinus || t == tokNot || t == tokPlus) {
    NextToken();
    Factor();
  } else if (t == tokSquareOpen) {
    SetConstructor();
  }
}

void TPasParser::UnionField() {
  FieldNameList();
  Expected(tokColon);
  Type();
}

void TPasParser::UnionFieldList() {
  while (Tok() == tokIdentifier) {
    CODEINSIGHT_LOOP_GUARD_BEGIN
    UnionField();
    SemiColon();
    CODEINSIGHT_LOOP_GUARD_END
  }
}

void TPasParser::FieldNameList() {
  FieldName();
  while (Tok() == tokComma) {
    NextToken();
    FieldName();
  }
}

void TPasParser::FieldName() { Expected(tokIdentifier); }

void TPasParser::ForStatement() {
  Expected(tokFor);
  bool overIn = false;
  if (Tok() == tokIdentifier) {
    QualifiedIdentifier();
    // Must be noted before NextToken steps over the word in or the assignment sign. The form with
    // in has a single expression; the other has two, and may add a step, as in "for i := 0 to 10
    // with 2 do".
    overIn = Tok() == tokIn;
    NextToken();
  }
  Expression();
  if (!overIn) {
    if (Tok() == tokTo || Tok() == tokDownto) NextToken();
    Expression();
    if (Tok() == tokWith) {
      NextToken();
      Expression();
    }
  }
  Expected(tokDo);
  Statement();
}

void TPasParser::ForwardDirective() {
  NextToken();
  SemiColon();
}

void TPasParser::GenericSpecialization() {
  GenericName();
  Expected(tokLower);
  GenericParameter();
  while (Tok() == tokComma) {
    NextToken();
    GenericParameter();
  }
  Expected(tokGreater);
}

void TPasParser::GenericName() { Expected(tokIdentifier); }
void TPasParser::GenericParameter() { Type(); }
void TPasParser::Identifier() { Expected(tokIdentifier); }

void TPasParser::IdentifierList() {
  Identifier();
  while (Tok() == tokComma) {
    NextToken();
    Identifier();
  }
}

// The else is taken by the innermost open if, because the nested Statement returns to that one
// first. In a chain of else if, each further if is one Statement deeper and counts towards the
// depth limit.
void TPasParser::IfStatement() {
  Expected(tokIf);
  Expression();
  while (Tok() == tokAssign) {
    NextToken();
    Expression();
  }
  Expected(tokThen);
  Statement();
  if (Tok() == tokElse) {
    NextToken();
    Statement();
  }
}

void TPasParser::LabelSection() {
  Expected(tokLabel);
  LabelId();
  while (Tok() == tokComma) {
    NextToken();
    LabelId();
  }
  SemiColon();
}

void TPasParser::LabeledStatement() {
  NextToken();
  Expected(tokColon);
  Statement();
}

void TPasParser::LabelId() { NextToken(); }

void TPasParser::MultiplicativeOperator() {
  if (MultiplicativeOps.Has(Tok())) NextToken();
}

void TPasParser::Number() { NextToken(); }

void TPasParser::NativeType() {
  Expected(tokNative);
  if (Tok() == tokIdentifier) {
    TypeIdentifier();
    return;
  }
  Expected(tokRoundOpen);
  if (Tok() == tokType)
    TypeDeclaration();
  else
    TypeIdentifier();
  while (Tok() != tokRoundClose && Tok() != tokNull) NextToken();
  Expected(tokRoundClose);
}

void TPasParser::OrdinalType() {
  switch (Tok()) {
    case tokIdentifier: {
      // A name alone does not tell a type from the lower bound of a range. A point or a round
      // bracket behind it, as in Low(x)..High(x), means an expression; otherwise the name is taken
      // alone, and a range is still recognised by the dots below.
      const ELexerToken next = Ahead();
      if (next == tokPoint)
        Expression();
      else if (next == tokRoundOpen)
        ConstantExpression();
      else
        TypeIdentifier();
      break;
    }
    case tokRoundOpen: EnumType(); break;
    case tokSquareOpen:
      NextToken();
      SubrangeType();
      Expected(tokSquareClose);
      break;
    default: Expression();
  }
  if (Tok() == tokDotDot) {
    NextToken();
    ConstantExpression();
  }
}

void TPasParser::ParseFile() {
  if (!FLexer) return;
  // Scans the very first token, which PushLexer leaves to this method. That scan can already enter
  // an include, even an empty one, so ended lexers are popped before junk is skipped.
  FLexer->Next();
  PopEndedLexers();
  SkipJunk();
  if (Tok() == tokProgram) {
    NextToken();
    NextToken();
    SemiColon();
  }
  // Ends without a message at the first token that opens no section, such as the point after the
  // final end.
  while (FileSections.Has(Tok())) {
    CODEINSIGHT_LOOP_GUARD_BEGIN
    if (Tok() == tokBegin) {
      CompoundStatement();
      if (Tok() == tokSemiColon) Expected(tokSemiColon);
    } else {
      DeclarationSection();
    }
    CODEINSIGHT_LOOP_GUARD_END
  }
}

void TPasParser::PointerType() {
  Expected(tokPointerSymbol);
  TypeIdentifier();
}

// Reads a header and, through MethodDirectives, the body. The caller passes the keyword as kind,
// since the first step here consumes it. A function must have a result type, while an operator or
// a property may omit it.
void TPasParser::MethodHeader(ELexerToken kind, bool ofType) {
  NextToken();
  if (ofType) {
    MethodObjectName();
    Expected(tokPoint);
  }
  MethodName();
  if (Tok() == tokRoundOpen) FormalParameterList();
  if (kind == tokFunction) {
    Expected(tokColon);
    MethodResultType();
  } else if (kind == tokOperator || kind == tokProperty) {
    if (Tok() == tokColon) {
      NextToken();
      MethodResultType();
    }
  } else if (Tok() != tokSemiColon) {
    // The token is known not to be a semicolon, so this only reports. A semicolon that is present
    // is consumed by MethodDirectives.
    Expected(tokSemiColon);
  }
  MethodDirectives();
}

void TPasParser::MethodDeclaration() { MethodHeader(Tok(), false); }
void TPasParser::MethodOfTypeDeclaration() { MethodHeader(Tok(), true); }

void TPasParser::MethodDirective() {
  switch (Tok()) {
    case tokDeprecated: DeprecatedDirective(); break;
    case tokExternal: ExternalDirective(); break;
    case tokOverload:
    case tokOverride:
    case tokStatic: NextToken(); break;
    default: break;
  }
}

void TPasParser::MethodObjectName() { NextToken(); }

// Decides whether a body follows. After the header's semicolon come the directives, each with an
// optional semicolon; then forward ends the declaration, external means there is no body, and
// anything else leads to MethodBody. For "procedure F; external 'lib';" the flag is set and the
// next section starts right after the last semicolon.
void TPasParser::MethodDirectives() {
  SemiColon();
  bool external = false;
  if (Tok() != tokForward) {
    while (MethodDirectiveTokens.Has(Tok())) {
      // Must come before MethodDirective, which consumes the token being tested.
      external = external || Tok() == tokExternal;
      MethodDirective();
      if (Tok() == tokSemiColon) SemiColon();
    }
  }
  if (Tok() == tokForward)
    ForwardDirective();
  else if (!external)
    MethodBody();
}

void TPasParser::MethodBody() {
  MethodBlock();
  SemiColon();
}

// Takes any token, so that an operator symbol can stand as the name after the word operator.
void TPasParser::MethodName() { NextToken(); }
void TPasParser::MethodResultType() { Type(); }

void TPasParser::ParameterGroup() {
  if (Tok() == tokConst || Tok() == tokConstRef || Tok() == tokOut || Tok() == tokVar) NextToken();
  ParameterNameList();
  // Type and default value are both optional: "var Buf" is a complete group.
  if (Tok() == tokColon) {
    NextToken();
    ParameterType();
  }
  if (Tok() == tokEqual) {
    NextToken();
    DefaultValue();
  }
}

void TPasParser::FormalParameterList() {
  Expected(tokRoundOpen);
  if (Tok() != tokRoundClose) {
    ParameterGroup();
    while (Tok() == tokSemiColon) {
      NextToken();
      ParameterGroup();
    }
  }
  Expected(tokRoundClose);
}

void TPasParser::ParameterName() { Expected(tokIdentifier); }

void TPasParser::ParameterNameList() {
  ParameterName();
  while (Tok() == tokComma) {
    NextToken();
    ParameterName();
  }
}

void TPasParser::ParameterType() { Type(); }

void TPasParser::ProceduralType() {
  if (Tok() == tokFunction) {
    NextToken();
    if (Tok() == tokRoundOpen) FormalParameterList();
    Expected(tokColon);
    MethodResultType();
  } else {
    NextToken();
    if (Tok() == tokRoundOpen) FormalParameterList();
  }
  if (Tok() == tokOf) {
    NextToken();
    Expected(tokObject);
  }
}

void TPasParser::QualifiedIdentifier() {
  if (Tok() == tokType) {
    TypeDeclaration();
    return;
  }
  Expected(tokIdentifier);
  // A value directly behind the name is read as a full expression. In a[1] + 2 the part [1] goes
  // through SetConstructor, and + 2 is consumed here too. In a[1].b the expression stops at the
  // point, and VariableSuffix reads the rest. The same branch takes the string in "name 'Foo'"
  // behind an external library.
  if (QualifiedValue.Has(Tok())) {
    ConstantExpression();
  } else if (Tok() == tokPoint) {
    while (Tok() == tokPoint) {
      NextToken();
      if (Tok() == tokIdentifier || MemberKeywords.Has(Tok()))
        NextToken();
      else
        Expected(tokIdentifier);
      if (Tok() == tokSquareOpen) ConstantExpression();
    }
  }
}

void TPasParser::QualifiedIdentifierList() {
  QualifiedIdentifier();
  while (Tok() == tokComma) {
    NextToken();
    QualifiedIdentifier();
  }
}

// Skips to the semicolon without parsing the exception expression. The semicolon is left for
// StatementList.
void TPasParser::RaiseStatement() {
  NextToken();
  while (Tok() != tokSemiColon && Tok() != tokNull) NextToken();
}

void TPasParser::FloatConstant() {
  if (Tok() == tokPlus || Tok() == tokMinus) NextToken();
  if (Tok() == tokFloat)
    NextToken();
  else
    VariableReference();
}

void TPasParser::FieldList() {
  while (Tok() == tokConst || Tok() == tokIdentifier) {
    CODEINSIGHT_LOOP_GUARD_BEGIN
    if (Tok() == tokConst) {
      NextToken();
      ConstantDeclaration();
    } else {
      FieldDeclaration();
    }
    // Stricter than SemiColon: the separator is demanded even before the closing end.
    Expected(tokSemiColon);
    CODEINSIGHT_LOOP_GUARD_END
  }
}

// Reads a record or an object; the first step consumes either keyword. A semicolon right after it
// or after the parent means a type without fields and without end, and is left for the caller.
void TPasParser::RecordBody() {
  NextToken();
  if (Tok() == tokSemiColon) return;
  if (Tok() == tokRoundOpen) RecordParent();
  if (Tok() == tokSemiColon) return;
  FieldList();
  Expected(tokEnd);
}

void TPasParser::RecordType() { RecordBody(); }
void TPasParser::ObjectType() { RecordBody(); }

void TPasParser::UnionType() {
  Expected(tokUnion);
  if (Tok() == tokSemiColon) return;
  UnionFieldList();
  Expected(tokEnd);
}

void TPasParser::RelationalOperator() {
  if (RelationalOps.Has(Tok())) NextToken();
}

void TPasParser::RepeatStatement() {
  Expected(tokRepeat);
  StatementList();
  Expected(tokUntil);
  Expression();
}

void TPasParser::SetConstructor() {
  Expected(tokSquareOpen);
  SetElement();
  while (Tok() == tokComma) {
    NextToken();
    SetElement();
  }
  Expected(tokSquareClose);
}

void TPasParser::SetElement() {
  Expression();
  if (Tok() == tokDotDot) {
    NextToken();
    Expression();
  }
}

void TPasParser::SetType() {
  Expected(tokSet);
  Expected(tokOf);
  if (Tok() == tokEnum) {
    NextToken();
    ScopedEnumType();
  } else {
    OrdinalType();
  }
}

void TPasParser::SimpleExpression() {
  Term();
  while (AdditiveOps.Has(Tok())) {
    AdditiveOperator();
    Term();
  }
}

void TPasParser::SimpleStatement() {
  const ELexerToken t = Tok();
  if (DesignatorStart.Has(t) || IsString(t)) {
    Designator();
    // An assignment sign left over after this one, as in a := b := c, is handled by StatementList.
    if (Assignments.Has(Tok())) {
      NextToken();
      Expression();
    }
  } else if (t == tokGoto) {
    NextToken();
    LabelId();
  }
}

void TPasParser::SimpleType() {
  // The sign is dropped before the choice below: for -1..5 the integer 1 then selects OrdinalType,
  // which reads 1, the dots and 5.
  if (Tok() == tokPlus || Tok() == tokMinus) NextToken();
  switch (Tok()) {
    case tokAsciiChar:
    case tokIntegerConst: OrdinalType(); break;
    case tokEnum:
      NextToken();
      ScopedEnumType();
      break;
    case tokFloat: FloatConstant(); break;
    case tokIdentifier: {
      const ELexerToken next = Ahead();
      if (next == tokPoint || next == tokSemiColon) {
        TypeIdentifier();
      } else {
        SimpleExpression();
        if (Tok() == tokDotDot) {
          NextToken();
          SimpleExpression();
        }
      }
      break;
    }
    case tokRoundOpen:
      // The setting is looked up among the lexer's defines, so it is carried into includes and
      // back with them. Both branches read the same text through EnumBody; just the method called
      // differs.
      if (FLexer->IsDefined("!SCOPEDENUMS"))
        ScopedEnumType();
      else
        EnumType();
      break;
    case tokSquareOpen: SubrangeType(); break;
    default: VariableReference();
  }
}

void TPasParser::AnsiComment() {
  Expected(tokAnsiComment);
  while (Tok() == tokAnsiComment) FLexer->Next();
}

void TPasParser::BorComment() {
  Expected(tokBorComment);
  while (Tok() == tokBorComment) FLexer->Next();
}

void TPasParser::SlashesComment() { Expected(tokSlashesComment); }

void TPasParser::WhiteSpace() {
  Expected(tokWhiteSpace);
  while (Tok() == tokWhiteSpace) FLexer->Next();
}

void TPasParser::Statement() {
  TParseDepth depth(this);
  switch (Tok()) {
    case tokBegin: CompoundStatement(); break;
    case tokCase: CaseStatement(); break;
    case tokFloat: NextToken(); break;
    case tokFor: ForStatement(); break;
    case tokIdentifier:
    case tokIntegerConst:
      // A name or number followed by a colon is a label. The look-ahead is needed because
      // SimpleStatement would consume the name before the colon could be seen.
      if (Ahead() == tokColon)
        LabeledStatement();
      else if (Tok() == tokIdentifier)
        SimpleStatement();
      else
        NextToken();
      break;
    case tokIf: IfStatement(); break;
    case tokRaise: RaiseStatement(); break;
    case tokRepeat: RepeatStatement(); break;
    case tokSemiColon: EmptyStatement(); break;
    case tokTry: TryStatement(); break;
    case tokWhile: WhileStatement(); break;
    case tokWith: WithStatement(); break;
    default: SimpleStatement();
  }
}

void TPasParser::StatementList() {
  while (StatementStart.Has(Tok())) {
    CODEINSIGHT_LOOP_GUARD_BEGIN
    Statement();
    // Continues a chained assignment. In a := b := c; the first Statement reads a := b, the second
    // sign is stepped over here and Statement reads c. The semicolon is then taken in the next
    // round, as the end of an empty statement.
    if (Tok() == tokAssign) {
      NextToken();
      Statement();
    } else {
      SemiColon();
    }
    CODEINSIGHT_LOOP_GUARD_END
  }
}

void TPasParser::VariableReferenceHook() { VariableReference(); }

void TPasParser::StructuredType() {
  if (Tok() == tokPacked) NextToken();
  switch (Tok()) {
    case tokArray:
      if (Ahead() == tokSquareOpen)
        StaticArrayType();
      else
        DynamicArrayType();
      break;
    case tokObject: ObjectType(); break;
    case tokRecord: RecordType(); break;
    case tokUnion: UnionType(); break;
    case tokSet: SetType(); break;
    default: break;
  }
}

void TPasParser::SubrangeType() {
  ConstantExpression();
  if (Tok() == tokDotDot) {
    NextToken();
    ConstantExpression();
  }
}

void TPasParser::Term() {
  Factor();
  // At a square bracket MultiplicativeOperator consumes nothing, and Factor then reads the bracket
  // as a set constructor, so the loop still advances.
  while (TermContinues.Has(Tok())) {
    MultiplicativeOperator();
    Factor();
  }
}

void TPasParser::TryStatement() {
  Expected(tokTry);
  StatementList();
  if (Tok() == tokExcept) {
    NextToken();
    ExceptBlock();
    // One try may have both except and finally, closed by a single end.
    if (Tok() == tokFinally) {
      NextToken();
      FinallyBlock();
      StatementList();
    }
    Expected(tokEnd);
  } else if (Tok() == tokFinally) {
    NextToken();
    FinallyBlock();
    Expected(tokEnd);
  }
}

void TPasParser::DefaultValue() { ConstantExpression(); }

void TPasParser::TypeDeclaration() {
  // TypeSection calls this on a name, which must be followed by an equal sign. The other callers
  // arrive on the word type itself, and then a bare type without a name is read.
  if (Tok() == tokType) {
    NextToken();
  } else {
    TypeName();
    Expected(tokEqual);
  }
  if (Tok() == tokIdentifier && Ahead() == tokSemiColon)
    TypeAlias();
  else
    Type();
  while (Tok() == tokDeprecated) DeprecatedDirective();
}

void TPasParser::TypeIdentifier() { NextToken(); }
void TPasParser::TypeAlias() { TypeIdentifier(); }

// Chooses the type rule from the current token, with one more token of look-ahead where a name or
// a pointer needs it. As in Factor, a token that starts no type is left in place without a
// message.
void TPasParser::Type() {
  TParseDepth depth(this);
  const ELexerToken t = Tok();
  if (StructuredStart.Has(t)) {
    StructuredType();
  } else if (SimpleTypeStart.Has(t)) {
    SimpleType();
  } else if (t == tokFunction || t == tokProcedure) {
    ProceduralType();
  } else if (t == tokIdentifier) {
    if (Ahead() == tokLower)
      GenericSpecialization();
    else
      TypeIdentifier();
  } else if (t == tokPointerSymbol) {
    // The two steps pass the pointer symbol and the word const. The target is then a full type,
    // whereas PointerType takes a single name.
    if (Ahead() == tokConst) {
      NextToken();
      NextToken();
      Type();
    } else {
      PointerType();
    }
  } else if (t == tokStrict || t == tokType) {
    TypeCopy();
  } else if (t == tokNative) {
    NativeType();
  }
}

void TPasParser::TypeName() { Expected(tokIdentifier); }

void TPasParser::TypeSection() {
  Expected(tokType);
  while (Tok() == tokIdentifier) {
    CODEINSIGHT_LOOP_GUARD_BEGIN
    TypeDeclaration();
    if (Tok() == tokEqual) {
      NextToken();
      DefaultValue();
    }
    SemiColon();
    CODEINSIGHT_LOOP_GUARD_END
  }
}

void TPasParser::VarEqualDefault() {
  Expected(tokEqual);
  ConstantValue();
}

void TPasParser::VarAssignDefault() {
  Expected(tokAssign);
  ConstantValue();
}

void TPasParser::VarDeclaration() {
  VarNameList();
  if (Tok() == tokColon) {
    NextToken();
    Type();
  }
  if (Tok() == tokAssign)
    VarAssignDefault();
  else if (Tok() == tokEqual)
    VarEqualDefault();
}

// Reads a name, or directly a suffix when the reference starts with a bracket, point or pointer
// symbol, then further suffixes and an optional cast with as.
void TPasParser::VariableReferenceBody() {
  if (SuffixStart.Has(Tok()))
    VariableSuffix();
  else
    QualifiedIdentifier();
  VariableSuffix();
  if (Tok() == tokAs) {
    NextToken();
    QualifiedIdentifier();
  }
}

void TPasParser::VariableReference() {
  TParseDepth depth(this);
  const ELexerToken t = Tok();
  if (AddressOps.Has(t) || t == tokIntegerConst || IsString(t)) {
    NextToken();
    VariableReferenceBody();
  } else if (t == tokPointerSymbol) {
    NextToken();
    // A pointer symbol right before a closing bracket is complete; reading on would report a
    // missing name.
    if (Tok() != tokRoundClose && Tok() != tokSquareClose) VariableReferenceBody();
  } else {
    VariableReferenceBody();
  }
}

// Reads what can follow a name and calls itself for each further part. In f(x)[1].g the round
// brackets are read first, then after finds the square one, then the point, which leads to
// VariableReference for g. Each part is a recursion, so a long chain also uses up depth.
void TPasParser::VariableSuffix() {
  TParseDepth depth(this);
  const auto after = [this] {
    if (AddressOps.Has(Tok()))
      VariableReference();
    else if (SuffixStart.Has(Tok()))
      VariableSuffix();
  };
  const auto arguments = [&](ELexerToken close, bool inArgs) {
    NextToken();
    if (inArgs) FInArgs = true;
    if (Tok() == close) {
      NextToken();
      if (inArgs) FInArgs = false;
    } else {
      // An argument starting with an address operator or a suffix is read ahead of the list. For
      // f(@x, 1) this takes @x; ExpressionList then finds the comma, reads an empty first
      // expression and goes on with 1.
      if (AddressOps.Has(Tok()))
        VariableReference();
      else if (SuffixStart.Has(Tok()))
        VariableSuffix();
      // The part just read may have held round brackets of its own, whose end cleared the flag, so
      // it is set again for the list.
      if (inArgs) FInArgs = true;
      ExpressionList();
      Expected(close);
      if (inArgs) FInArgs = false;
    }
    after();
  };
  switch (Tok()) {
    case tokPoint:
      NextToken();
      if (AddressOps.Has(Tok()) || Tok() == tokIdentifier)
        VariableReference();
      else if (Tok() == tokPointerSymbol || Tok() == tokRoundOpen || Tok() == tokSquareOpen)
        VariableSuffix();
      break;
    case tokPointerSymbol:
      NextToken();
      if (AddressOps.Has(Tok()) || Tok() == tokIdentifier)
        VariableReference();
      else if (SuffixStart.Has(Tok()))
        VariableSuffix();
      break;
    case tokRoundOpen: arguments(tokRoundClose, true); break;
    case tokSquareOpen: arguments(tokSquareClose, false); break;
    default: break;
  }
}

void TPasParser::VarName() { Expected(tokIdentifier); }

void TPasParser::VarNameList() {
  VarName();
  while (Tok() == tokComma) {
    NextToken();
    VarName();
  }
}

void TPasParser::VarSection() {
  // The keyword is optional, so the section can also be read when the current token is already the
  // first name.
  if (Tok() == tokVar) NextToken();
  while (Tok() == tokIdentifier) {
    CODEINSIGHT_LOOP_GUARD_BEGIN
    VarDeclaration();
    SemiColon();
    CODEINSIGHT_LOOP_GUARD_END
  }
}

void TPasParser::WhileStatement() {
  Expected(tokWhile);
  Expression();
  Expected(tokDo);
  Statement();
}

void TPasParser::WithStatement() {
  Expected(tokWith);
  WithExpressionList();
  Expected(tokDo);
  Statement();
}

void TPasParser::WithExpressionList() {
  Expression();
  while (Tok() == tokComma) {
    NextToken();
    Expression();
  }
}

// Does nothing unless both parsers have a lexer. Call it after SetScript or SetFile, since those
// discard the old lexer together with its defines.
void TPasParser::CopyDefinesFrom(const TPasParser& other) {
  if (FLexer && other.FLexer) FLexer->CopyDefinesFrom(*other.FLexer);
}

// Replaces the text and starts without defines, as Reset leaves no lexer to copy them from. The
// arguments must not refer to strings held by this parser's own lexers, because Reset destroys
// those before the arguments are read.
void TPasParser::SetScript(const std::string& script, const std::string& fileName) {
  Reset();
  PushLexer(std::make_unique<TPasLexer>(script, fileName));
}

void TPasParser::SetFile(const std::string& fileName) {
  // The old text is dropped before the file is loaded, so if loading raises, the parser has no
  // lexer and ParseFile returns at once.
  Reset();
  PushLexer(TPasLexer::CreateFromFile(fileName));
}

// FLexer and FStack point into the lexers that FLexers owns, so they are cleared first. FInArgs
// can still be set when an exception ended the last parse inside call arguments.
void TPasParser::Reset() {
  FLexer = nullptr;
  FStack.clear();
  FLexers.clear();
  FDepth = 0;
  FInArgs = false;
}

// Turns the parser's own exceptions, such as too deep nesting or too many includes, into a message
// at the place the current lexer had reached. Other exception types pass through to the caller.
void TPasParser::Run() {
  try {
    ParseFile();
  } catch (const ETavikException& e) {
    OnErrorMessage(FLexer, e.what());
  }
}

}  // namespace codeinsight
