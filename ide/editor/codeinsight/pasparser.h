// The code-insight parser: recursive descent over the script language in
// which every construct is a virtual operation, so a subclass can wrap any
// of them (the declaration-tree parser builds its nodes that way). It is
// tolerant: a missing token is reported to the error sink and nothing is
// consumed, so a half-typed script still yields the declarations around the
// damage. Includes are read through a stack of lexers that subclasses push.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "ide/editor/codeinsight/paslexer.h"

namespace codeinsight {

// The grammar's rules without arguments, in slot order.
#define CODEINSIGHT_PARSER_RULES(X)                                                                                 \
  X(Anchor) X(NextToken) X(SkipJunk) X(SemiColon) X(AdditiveOperator) X(RecordParent) X(DynamicArrayType)           \
  X(StaticArrayType) X(MethodBlock) X(CaseLabel) X(CaseSelector) X(CaseStatement) X(CharString) X(FieldDeclaration) \
  X(CompoundStatement) X(ConstantTyped) X(ConstantDeclaration) X(ConstantAssignValue) X(ConstantEqualValue)         \
  X(ConstantExpression) X(ConstantName) X(ConstantType) X(ConstantValue) X(ConstantValueTyped) X(ConstSection)      \
  X(DeclarationSection) X(Designator) X(DeprecatedDirective) X(EmptyStatement) X(EnumElementName) X(EnumElement)    \
  X(EnumType) X(ScopedEnumType) X(ExceptBlock) X(FinallyBlock) X(TypeCopy) X(Expression) X(ExpressionList)          \
  X(ExternalDirective) X(Factor) X(UnionField) X(UnionFieldList) X(FieldNameList) X(FieldName) X(ForStatement)      \
  X(ForwardDirective) X(GenericSpecialization) X(GenericName) X(GenericParameter) X(Identifier) X(IdentifierList)   \
  X(IfStatement) X(LabelSection) X(LabeledStatement) X(LabelId) X(MultiplicativeOperator) X(Number) X(NativeType)   \
  X(OrdinalType) X(ParseFile) X(PointerType) X(MethodDeclaration) X(MethodOfTypeDeclaration) X(MethodDirective)     \
  X(MethodObjectName) X(MethodDirectives) X(MethodBody) X(MethodName) X(MethodResultType) X(ParameterGroup)         \
  X(FormalParameterList) X(ParameterName) X(ParameterNameList) X(ParameterType) X(ProceduralType)                   \
  X(QualifiedIdentifier) X(QualifiedIdentifierList) X(RaiseStatement) X(FloatConstant) X(FieldList) X(RecordType)   \
  X(ObjectType) X(UnionType) X(RelationalOperator) X(RepeatStatement) X(SetConstructor) X(SetElement) X(SetType)    \
  X(SimpleExpression) X(SimpleStatement) X(SimpleType) X(AnsiComment) X(BorComment) X(SlashesComment) X(WhiteSpace) \
  X(Statement) X(StatementList) X(VariableReferenceHook) X(StructuredType) X(SubrangeType) X(Term) X(TryStatement)  \
  X(DefaultValue) X(TypeDeclaration) X(TypeIdentifier) X(TypeAlias) X(Type) X(TypeName) X(TypeSection)              \
  X(VarEqualDefault) X(VarAssignDefault) X(VarDeclaration) X(VariableReferenceBody) X(VariableReference)            \
  X(VariableSuffix) X(VarName) X(VarNameList) X(VarSection) X(WhileStatement) X(WithStatement) X(WithExpressionList)

class TPasParser {
public:
  TPasParser();
  virtual ~TPasParser();
  TPasParser(const TPasParser&) = delete;
  TPasParser& operator=(const TPasParser&) = delete;

  virtual void PushLexer(std::unique_ptr<TPasLexer> lexer);
  virtual void PopLexer();
  virtual void OnErrorMessage(TPasLexer* lexer, const std::string& message) = 0;
  virtual void OnLibraryDirect(TPasLexer* lexer);
  virtual void OnIncludeDirect(TPasLexer* lexer);
  virtual void OnCompilerDirective(TPasLexer* lexer);
  virtual void OnIDEDirective(TPasLexer* lexer);
  virtual void Expected(ELexerToken token);
#define CODEINSIGHT_RULE_DECL(name) virtual void name();
  CODEINSIGHT_PARSER_RULES(CODEINSIGHT_RULE_DECL)
#undef CODEINSIGHT_RULE_DECL
  virtual void CopyDefinesFrom(const TPasParser& other);
  virtual void SetScript(const std::string& script, const std::string& fileName);
  virtual void SetFile(const std::string& fileName);
  virtual void Reset();
  virtual void Run();

  // Raises "Parser has a nil lexer" when there is none.
  TPasLexer* GetLexer() const;
  int32_t GetLexerCount() const { return static_cast<int32_t>(FLexers.size()); }
  TPasLexer* GetOwnedLexer(int32_t index) const { return FLexers[index].get(); }
  bool HasLexer() const { return FLexer != nullptr; }

protected:
  ELexerToken Tok() const { return FLexer ? FLexer->Token() : tokNull; }
  // Leaves every include that has no token left for the file that included
  // it. The lexer meets a directive while it scans for the includer's next
  // token, so an empty include is at its end as soon as it is pushed; left
  // on the stack it would end the includer's parse.
  void PopEndedLexers();
  // The token after the current one.
  ELexerToken Ahead() const;
  // The token after the token after the current one.
  ELexerToken Ahead2() const;

  TPasLexer* FLexer = nullptr;
  ELexerToken FPrevToken = tokUnknown;
  int32_t FPrevTokenEnd = 0;  // right after the previous token
  bool FInArgs = false;

private:
  void EnumBody();
  void RecordBody();
  void MethodHeader(ELexerToken kind, bool ofType);

  std::vector<std::unique_ptr<TPasLexer>> FLexers;
  std::vector<TPasLexer*> FStack;
  int32_t FDepth = 0;
  friend struct TParseDepth;
};

}  // namespace codeinsight
