// The declaration-tree parser: wraps the grammar's operations so that each
// opens a node before the inherited rule and closes it after, the tree's
// nesting following the grammar's. After the parse it files the top-level
// declarations into its symbol table.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "ide/editor/codeinsight/declarations.h"
#include "ide/editor/codeinsight/pasparser.h"
#include "ide/editor/codeinsight/symboltable.h"

namespace codeinsight {

class TCodeParser : public TPasParser {
public:
  TCodeParser();
  ~TCodeParser() override;

  // 0 script, dump section or generated text; 1 include; 2 plugin.
  int32_t Kind = 0;
  TDeclarationList ManagedItems;
  std::unique_ptr<TDeclaration_Root> Root;
  TDeclarationList& Items() const { return Root->Items; }
  TSymbolTable SymbolTable;
  TLexerEvent OnInclude, OnLibrary;
  // Errors at or after the caret in the main text are not reported: that
  // text is being typed. -1 when unset.
  int32_t CaretPos = -1;

  virtual std::string Hash();
  virtual int32_t MemSize() const;
  int32_t MaxStackDepth() const { return FMaxStackDepth; }

  void Run() override;
  void Reset() override;

  void OnErrorMessage(TPasLexer* lexer, const std::string& message) override;
  void OnLibraryDirect(TPasLexer* lexer) override;
  void OnIncludeDirect(TPasLexer* lexer) override;
  void Anchor() override;
  void AdditiveOperator() override;
  void DynamicArrayType() override;
  void StaticArrayType() override;
  void FieldDeclaration() override;
  void ConstantDeclaration() override;
  void ConstantExpression() override;
  void ConstantName() override;
  void ConstantType() override;
  void ConstantValue() override;
  void EnumElementName() override;
  void EnumElement() override;
  void EnumType() override;
  void ScopedEnumType() override;
  void TypeCopy() override;
  void Expression() override;
  void FieldName() override;
  void GenericSpecialization() override;
  void GenericName() override;
  void GenericParameter() override;
  void MultiplicativeOperator() override;
  void NativeType() override;
  void PointerType() override;
  void MethodDeclaration() override;
  void MethodOfTypeDeclaration() override;
  void MethodDirective() override;
  void MethodObjectName() override;
  void MethodName() override;
  void MethodResultType() override;
  void ParameterGroup() override;
  void FormalParameterList() override;
  void ParameterName() override;
  void ParameterType() override;
  void ProceduralType() override;
  void RecordType() override;
  void ObjectType() override;
  void UnionType() override;
  void RelationalOperator() override;
  void SetType() override;
  void TypeDeclaration() override;
  void TypeIdentifier() override;
  void TypeAlias() override;
  void Type() override;
  void TypeName() override;
  void VarDeclaration() override;
  void VarName() override;
  void WithStatement() override;
  void WithExpressionList() override;

protected:
  TDeclaration* Top() const { return FStack.back(); }
  template <class C>
  C* Open();
  void Close();
  template <class C, class F>
  void Around(F inherited) {
    Open<C>();
    inherited();
    Close();
  }
  template <class C, class F>
  void CollectNames(F inherited);

private:
  friend class TDeclaration;
  std::vector<TDeclaration*> FStack;
  int32_t FMaxStackDepth = 0;
  std::optional<std::string> FHash;
};

}  // namespace codeinsight
