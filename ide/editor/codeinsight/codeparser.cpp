#include "ide/editor/codeinsight/codeparser.h"

#include <algorithm>

#include "core/base.h"

namespace codeinsight {

TCodeParser::TCodeParser() : Root(std::make_unique<TDeclaration_Root>()) { FStack.push_back(Root.get()); }

TCodeParser::~TCodeParser() { TCodeParser::Reset(); }

template <class C>
C* TCodeParser::Open() {
  C* node = new C(this, Top(), GetLexer()->TokenPos(), GetLexer()->TokenPos());
  Top()->Items.Add(node);
  FStack.push_back(node);
  FMaxStackDepth = std::max(FMaxStackDepth, static_cast<int32_t>(FStack.size()));
  return node;
}

void TCodeParser::Close() {
  if (FStack.size() <= 1) RaiseTavikException("TTavikStack.GetTop: Stack is empty");
  TDeclaration* node = FStack.back();
  FStack.pop_back();
  node->EndPos = FPrevTokenEnd;
}

// Several names of one declaration (var A, B: T = V) become one node each,
// sharing the type and value children that a stub collected.
template <class C, class F>
void TCodeParser::CollectNames(F inherited) {
  const int32_t start = GetLexer()->TokenPos();
  auto* stub = new TDeclaration_VarStub(this, Top(), start, start);
  FStack.push_back(stub);
  inherited();
  Close();
  TDeclaration* type = stub->Items.GetFirstByClass<TDeclaration_VarType>();
  TDeclaration* value = stub->Items.GetFirstByClass<TDeclaration_VarDefault>();
  for (const auto& name : stub->Names) {
    const int32_t here = GetLexer()->TokenPos();
    C* node = new C(this, Top(), here, here);
    node->SetName(name.Name);
    if (type) node->Items.Add(type);
    if (value) node->Items.Add(value);
    node->DefToken = stub->DefToken;
    node->StartPos = name.StartPos;
    node->EndPos = name.EndPos;
    Top()->Items.Add(node);
  }
  stub->Names.clear();
}

void TCodeParser::Run() {
  TPasParser::Run();
  SymbolTable.AddParser(*this);
}

void TCodeParser::Reset() {
  TPasParser::Reset();
  FHash.reset();
  ManagedItems.Clear(true);
  Root->Items.Clear(false);
  FStack.assign(1, Root.get());
  FMaxStackDepth = 0;
  CaretPos = -1;
  SymbolTable.Clear();
}

std::string TCodeParser::Hash() {
  if (!FHash) {
    std::string hash = FLexer ? FLexer->SaveDefines().Text() : TSaveDefinesRec().Text();
    for (int32_t i = 0; i < GetLexerCount(); ++i)
      hash += GetOwnedLexer(i)->FileName() + std::to_string(GetOwnedLexer(i)->FileTime());
    FHash = std::move(hash);
  }
  return *FHash;
}

int32_t TCodeParser::MemSize() const {
  int32_t size = 0;
  for (const TDeclaration* d : ManagedItems.ToArray()) size += d->MemSize();
  return size;
}

void TCodeParser::OnErrorMessage(TPasLexer* lexer, const std::string& message) {
  if (!lexer) {
    CodetoolsLog(message);
    return;
  }
  if (GetLexerCount() > 0 && lexer == GetOwnedLexer(0) && CaretPos != -1 && CaretPos <= lexer->TokenPos()) return;
  const TDocPos pos = lexer->GetDocPos();
  CodetoolsLogPosition(message, pos.Line + 1, pos.Col, pos.FileName);
}

void TCodeParser::OnLibraryDirect(TPasLexer* lexer) {
  if (OnLibrary) OnLibrary(lexer);
}

void TCodeParser::OnIncludeDirect(TPasLexer* lexer) {
  if (OnInclude) OnInclude(lexer);
}

void TCodeParser::Anchor() {
  const int32_t here = GetLexer()->TokenPos();
  auto* anchor = new TDeclaration_Anchor(this, Root.get(), here, here);
  anchor->SetName(GetLexer()->DirectiveParam());
  Root->Items.Add(anchor);
  TPasParser::Anchor();
}

void TCodeParser::AdditiveOperator() {
  if (Is<TDeclaration_WithExpression>(Top()))
    Around<TDeclaration_WithExpressionOp>([this] { TPasParser::AdditiveOperator(); });
  else
    TPasParser::AdditiveOperator();
}

void TCodeParser::MultiplicativeOperator() {
  if (Is<TDeclaration_WithExpression>(Top()))
    Around<TDeclaration_WithExpressionOp>([this] { TPasParser::MultiplicativeOperator(); });
  else
    TPasParser::MultiplicativeOperator();
}

void TCodeParser::RelationalOperator() {
  if (Is<TDeclaration_WithExpression>(Top()))
    Around<TDeclaration_WithExpressionOp>([this] { TPasParser::RelationalOperator(); });
  else
    TPasParser::RelationalOperator();
}

void TCodeParser::DynamicArrayType() {
  Around<TDeclaration_TypeArray>([this] { TPasParser::DynamicArrayType(); });
}

void TCodeParser::StaticArrayType() {
  Around<TDeclaration_TypeStaticArray>([this] { TPasParser::StaticArrayType(); });
}

void TCodeParser::FieldDeclaration() {
  if (Is<TDeclaration_TypeRecord>(Top()) || Is<TDeclaration_TypeUnion>(Top()))
    CollectNames<TDeclaration_Field>([this] { TPasParser::FieldDeclaration(); });
  else
    TPasParser::FieldDeclaration();
}

void TCodeParser::ConstantDeclaration() {
  CollectNames<TDeclaration_Const>([this] { TPasParser::ConstantDeclaration(); });
}

void TCodeParser::ConstantExpression() {
  if (auto* stub = dynamic_cast<TDeclaration_ParamStub*>(Top())) {
    // A parameter's default follows its "=", which the hints show.
    stub->DefToken = FPrevToken;
    Around<TDeclaration_VarDefault>([this] { TPasParser::ConstantExpression(); });
  } else {
    TPasParser::ConstantExpression();
  }
}

void TCodeParser::ConstantName() { VarName(); }

void TCodeParser::ConstantType() {
  if (Is<TDeclaration_VarStub>(Top()))
    Around<TDeclaration_VarType>([this] { TPasParser::ConstantType(); });
  else
    TPasParser::ConstantType();
}

void TCodeParser::ConstantValue() {
  if (auto* stub = dynamic_cast<TDeclaration_VarStub*>(Top())) {
    stub->DefToken = FPrevToken;
    Around<TDeclaration_VarDefault>([this] { TPasParser::ConstantValue(); });
  } else {
    TPasParser::ConstantValue();
  }
}

void TCodeParser::EnumElementName() {
  if (Is<TDeclaration_EnumElement>(Top()))
    Around<TDeclaration_EnumElementName>([this] { TPasParser::EnumElementName(); });
  else
    TPasParser::EnumElementName();
}

void TCodeParser::EnumElement() {
  if (Is<TDeclaration_TypeSet>(Top()) || Is<TDeclaration_TypeEnum>(Top()))
    Around<TDeclaration_EnumElement>([this] { TPasParser::EnumElement(); });
  else
    TPasParser::EnumElement();
}

void TCodeParser::EnumType() {
  if (Is<TDeclaration_TypeSet>(Top()))
    TPasParser::EnumType();
  else
    Around<TDeclaration_TypeEnum>([this] { TPasParser::EnumType(); });
}

void TCodeParser::ScopedEnumType() {
  Around<TDeclaration_TypeEnumScoped>([this] { TPasParser::ScopedEnumType(); });
}

void TCodeParser::TypeCopy() {
  Open<TDeclaration_TypeCopy>();
  Around<TDeclaration_VarType>([this] { TPasParser::TypeCopy(); });
  Close();
}

void TCodeParser::Expression() {
  if (Is<TDeclaration_WithExpressions>(Top()))
    Around<TDeclaration_WithExpression>([this] { TPasParser::Expression(); });
  else
    TPasParser::Expression();
}

void TCodeParser::FieldName() { VarName(); }

void TCodeParser::GenericSpecialization() {
  Around<TDeclaration_TypeGeneric>([this] { TPasParser::GenericSpecialization(); });
}

void TCodeParser::GenericName() {
  Around<TDeclaration_GenericSpecialize>([this] { TPasParser::GenericName(); });
}

void TCodeParser::GenericParameter() {
  Around<TDeclaration_GenericParam>([this] { TPasParser::GenericParameter(); });
}

void TCodeParser::NativeType() {
  Around<TDeclaration_TypeNativeMethod>([this] { TPasParser::NativeType(); });
}

void TCodeParser::PointerType() {
  Open<TDeclaration_TypePointer>();
  Around<TDeclaration_VarType>([this] { TPasParser::PointerType(); });
  Close();
}

namespace {
EMethodType MethodTypeOf(ELexerToken token, bool withProperty) {
  switch (token) {
    case tokFunction: return mtFunction;
    case tokOperator: return mtOperator;
    case tokProperty: return withProperty ? mtProperty : mtProcedure;
    default: return mtProcedure;
  }
}
}  // namespace

void TCodeParser::MethodDeclaration() {
  Open<TDeclaration_Method>()->MethodType = MethodTypeOf(Tok(), false);
  TPasParser::MethodDeclaration();
  Close();
}

void TCodeParser::MethodOfTypeDeclaration() {
  TDeclaration_Method* method = Tok() == tokProperty ? static_cast<TDeclaration_Method*>(Open<TDeclaration_Property>())
                                                     : Open<TDeclaration_MethodOfType>();
  method->MethodType = MethodTypeOf(Tok(), true);
  TPasParser::MethodOfTypeDeclaration();
  Close();
}

void TCodeParser::MethodDirective() {
  if (auto* method = dynamic_cast<TDeclaration_Method*>(Top())) {
    if (Tok() == tokOverload) method->Directives |= mdOverload;
    if (Tok() == tokOverride) method->Directives |= mdOverride;
    if (Tok() == tokStatic) method->Directives |= mdStatic;
  }
  TPasParser::MethodDirective();
}

void TCodeParser::MethodObjectName() {
  if (auto* method = dynamic_cast<TDeclaration_MethodOfType*>(Top())) method->ObjectName = GetLexer()->TokenText();
  Around<TDeclaration_MethodObjectName>([this] { Type(); });
}

void TCodeParser::MethodName() {
  if (Is<TDeclaration_Method>(Top())) Top()->SetName(GetLexer()->TokenText());
  TPasParser::MethodName();
}

void TCodeParser::MethodResultType() {
  if (Is<TDeclaration_Method>(Top()) || Is<TDeclaration_TypeMethod>(Top()))
    Around<TDeclaration_MethodResult>([this] { Type(); });
  else
    TPasParser::MethodResultType();
}

void TCodeParser::ParameterGroup() {
  const int32_t start = GetLexer()->TokenPos();
  auto* stub = new TDeclaration_ParamStub(this, Top(), start, start);
  FStack.push_back(stub);
  if (Tok() == tokConst || Tok() == tokConstRef || Tok() == tokOut || Tok() == tokVar) stub->ParamType = Tok();
  TPasParser::ParameterGroup();
  Close();
  TDeclaration* group = Open<TDeclaration_ParamGroup>();
  TDeclaration* type = stub->Items.GetFirstByClass<TDeclaration_VarType>();
  TDeclaration* value = stub->Items.GetFirstByClass<TDeclaration_VarDefault>();
  for (const auto& name : stub->Names) {
    const int32_t here = GetLexer()->TokenPos();
    auto* param = new TDeclaration_Parameter(this, group, here, here);
    param->SetName(name.Name);
    if (type) param->Items.Add(type);
    if (value) param->Items.Add(value);
    param->DefToken = stub->DefToken;
    param->ParamType = stub->ParamType;
    param->StartPos = name.StartPos;
    param->EndPos = name.EndPos;
    group->Items.Add(param);
  }
  stub->Names.clear();
  Close();
}

void TCodeParser::FormalParameterList() {
  Around<TDeclaration_ParamList>([this] { TPasParser::FormalParameterList(); });
}

void TCodeParser::ParameterName() { VarName(); }

void TCodeParser::ParameterType() {
  Around<TDeclaration_VarType>([this] { TPasParser::ParameterType(); });
}

void TCodeParser::ProceduralType() {
  if (Is<TDeclaration_TypeStub>(Top()) || Is<TDeclaration_VarType>(Top())) {
    const EMethodType type = MethodTypeOf(Tok(), false);
    Open<TDeclaration_TypeMethod>();
    Open<TDeclaration_Method>()->MethodType = type;
    TPasParser::ProceduralType();
    Close();
    Close();
  } else {
    TPasParser::ProceduralType();
  }
}

void TCodeParser::RecordType() {
  Around<TDeclaration_TypeRecord>([this] { TPasParser::RecordType(); });
}

void TCodeParser::ObjectType() {
  Around<TDeclaration_TypeObject>([this] { TPasParser::ObjectType(); });
}

void TCodeParser::UnionType() {
  Around<TDeclaration_TypeUnion>([this] { TPasParser::UnionType(); });
}

void TCodeParser::SetType() {
  Around<TDeclaration_TypeSet>([this] { TPasParser::SetType(); });
}

void TCodeParser::TypeDeclaration() {
  const int32_t start = GetLexer()->TokenPos();
  auto* stub = new TDeclaration_TypeStub(this, Top(), start, start);
  FStack.push_back(stub);
  TPasParser::TypeDeclaration();
  Close();
  if (stub->Items.Count() > 0) {
    TDeclaration* type = stub->Items.GetItem(0);
    type->SetName(stub->TypeName);
    Top()->Items.Add(type);
  }
}

void TCodeParser::TypeIdentifier() {
  Open<TDeclaration_Identifier>()->SetName(GetLexer()->TokenText());
  TPasParser::TypeIdentifier();
  Close();
}

void TCodeParser::TypeAlias() {
  Open<TDeclaration_TypeAlias>();
  Around<TDeclaration_VarType>([this] { TPasParser::TypeAlias(); });
  Close();
}

void TCodeParser::Type() {
  TDeclaration* top = Top();
  if (Is<TDeclaration_VarStub>(top) || Is<TDeclaration_TypeArray>(top) || Is<TDeclaration_MethodResult>(top) ||
      Is<TDeclaration_MethodObjectName>(top))
    Around<TDeclaration_VarType>([this] { TPasParser::Type(); });
  else
    TPasParser::Type();
}

void TCodeParser::TypeName() {
  if (auto* stub = dynamic_cast<TDeclaration_TypeStub*>(Top())) stub->TypeName = GetLexer()->TokenText();
  TPasParser::TypeName();
}

void TCodeParser::VarDeclaration() {
  CollectNames<TDeclaration_Var>([this] { TPasParser::VarDeclaration(); });
}

void TCodeParser::VarName() {
  if (auto* stub = dynamic_cast<TDeclaration_VarStub*>(Top())) {
    const int32_t start = GetLexer()->TokenPos();
    if (Tok() == tokIdentifier) stub->Names.push_back({GetLexer()->TokenText(), start, start + GetLexer()->TokenLength()});
  }
  TPasParser::VarName();
}

void TCodeParser::WithStatement() {
  Around<TDeclaration_WithStatement>([this] { TPasParser::WithStatement(); });
}

void TCodeParser::WithExpressionList() {
  Around<TDeclaration_WithExpressions>([this] { TPasParser::WithExpressionList(); });
}

}  // namespace codeinsight
