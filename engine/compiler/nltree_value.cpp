#include "engine/compiler/nltree_value.h"

#include <algorithm>

#include "engine/foundation/nlstrings.h"

namespace {

std::string WithoutUnderscores(std::string text) {
  text.erase(std::remove(text.begin(), text.end(), '_'), text.end());
  return text;
}

// Literals are Int64 unless the text only fits the unsigned 64-bit type.
ENoltBaseType IntegerLiteralBaseType(const std::string& text) {
  return IntegerLiteralType(text) == ntUInt64 ? ntUInt64 : ntInt64;
}

TNoltGlobalVar* IntegerConstant(TNoltCompilerBase* compiler, const std::string& text) {
  std::string digits = WithoutUnderscores(text);
  return compiler->getConstant(digits, IntegerLiteralBaseType(digits));
}

TNoltGlobalVar* CharConstant(TNoltCompilerBase* compiler, char16_t c) {
  return compiler->getConstant(UTF16ToUTF8(std::u16string(1, c)), c > 255 ? ntWideChar : ntAnsiChar);
}

}  // namespace

// --- Result variables.

TNoltTree_ResVar::TNoltTree_ResVar(const TResVar& resVar, TNoltCompilerBase* compiler, const TDocPos* pos)
    : TNoltTree_NoFold(compiler, pos), ResVar(resVar) {
  ClearCache();
}

TNoltTree_ResVar::TNoltTree_ResVar(const TResVar& resVar, const TNoltTree_Base* source)
    : TNoltTree_NoFold(source), ResVar(resVar) {
  ClearCache();
}

void TNoltTree_ResVar::ClearCache() {
  TNoltTree_NoFold::ClearCache();
  ResultType = ResVar.VarType;
  bool global = ResVar.Location == vlGlobalVar && ResVar.GlobalVar != nullptr;
  ConstantValue = global ? ResVar.GlobalVar : nullptr;
  SetConstantState(global && ResVar.GlobalVar->isConstant());
}

TNoltGlobalVar* TNoltTree_ResVar::Evaluate() {
  if (ResVar.Location != vlGlobalVar) NoltException("Invalid evaluation", Pos);
  return TNoltTree_NoFold::Evaluate();
}

// --- Global variables and literals.

TNoltTree_GlobalVar::TNoltTree_GlobalVar(TNoltGlobalVar* var, TNoltCompilerBase* compiler, const TDocPos* pos)
    : TNoltTree_NoFold(compiler, pos) {
  SetVar(var);
}

TNoltTree_GlobalVar::TNoltTree_GlobalVar(TNoltGlobalVar* var, const TNoltTree_Base* source)
    : TNoltTree_NoFold(source) {
  SetVar(var);
}

TNoltTree_GlobalVar::TNoltTree_GlobalVar(const std::string& text, ENoltBaseType baseType,
                                         TNoltCompilerBase* compiler, const TDocPos* pos)
    : TNoltTree_NoFold(compiler, pos) {
  SetVar(compiler->getConstant(text, baseType));
}

TNoltTree_GlobalVar::TNoltTree_GlobalVar(const std::string& text, ENoltBaseType baseType,
                                         const TNoltTree_Base* source)
    : TNoltTree_NoFold(source) {
  SetVar(Compiler->getConstant(text, baseType));
}

void TNoltTree_GlobalVar::SetVar(TNoltGlobalVar* var) {
  // A free-standing variable becomes the compiler's to free.
  if (var != nullptr && Compiler != nullptr && var->List() == nullptr) Compiler->addManagedDecl(var);
  GlobalVar = var;
  ClearCache();
}

void TNoltTree_GlobalVar::ClearCache() {
  TNoltTree_NoFold::ClearCache();
  if (GlobalVar == nullptr) {
    SetConstantState(false);
    return;
  }
  ResultType = GlobalVar->VarType;
  ConstantValue = GlobalVar;
  SetConstantState(GlobalVar->isConstant());
}

std::string TNoltTree_GlobalVar::Text() const {
  if (GlobalVar == nullptr) return "";
  if (GlobalVar->VarType == nullptr || GlobalVar->Ptr == nullptr) return GlobalVar->Name();
  return GlobalVar->ValueToString();
}

int64_t TNoltTree_GlobalVar::IntValue() const {
  if (GlobalVar == nullptr) return 0;
  if (GlobalVar->VarType == nullptr || GlobalVar->Ptr == nullptr) return -1;
  return GlobalVar->ValueToInt();
}

TNoltTree_VarType::TNoltTree_VarType(TNoltType* aType, TNoltCompilerBase* compiler, const TDocPos* pos)
    : TNoltTree_GlobalVar(compiler->getTypeVar(aType), compiler, pos), VarType(aType) {}

TNoltTree_VarType::TNoltTree_VarType(TNoltType* aType, const TNoltTree_Base* source)
    : TNoltTree_GlobalVar(source->Compiler->getTypeVar(aType), source), VarType(aType) {}

TNoltTree_Integer::TNoltTree_Integer(const std::string& text, TNoltCompilerBase* compiler, const TDocPos* pos)
    : TNoltTree_GlobalVar(IntegerConstant(compiler, text), compiler, pos) {}

TNoltTree_Integer::TNoltTree_Integer(const std::string& text, const TNoltTree_Base* source)
    : TNoltTree_GlobalVar(IntegerConstant(source->Compiler, text), source) {}

TNoltTree_Integer::TNoltTree_Integer(int64_t value, const TNoltTree_Base* source)
    : TNoltTree_Integer(std::to_string(value), source) {}

TNoltTree_Float::TNoltTree_Float(const std::string& text, TNoltCompilerBase* compiler, const TDocPos* pos)
    : TNoltTree_GlobalVar(WithoutUnderscores(text), ntDouble, compiler, pos), Text(WithoutUnderscores(text)) {}

TNoltTree_Base* TNoltTree_Float::setExpectedType(TNoltType* t) {
  if (t != nullptr && t->BaseType == ntCurrency && GlobalVar != nullptr && GlobalVar->VarType->BaseType != ntCurrency)
    SetVar(Compiler->getConstant(Text, ntCurrency));
  return this;
}

TNoltTree_String::TNoltTree_String(const std::string& text, TNoltCompilerBase* compiler, const TDocPos* pos)
    : TNoltTree_GlobalVar(text, ntAnsiString, compiler, pos) {}

TNoltTree_String::TNoltTree_String(const std::string& text, const TNoltTree_Base* source)
    : TNoltTree_GlobalVar(text, ntAnsiString, source) {}

TNoltTree_Char::TNoltTree_Char(char16_t c, TNoltCompilerBase* compiler, const TDocPos* pos)
    : TNoltTree_GlobalVar(CharConstant(compiler, c), compiler, pos) {}

// --- With references.

TNoltTree_WithVar::TNoltTree_WithVar(TResVar* withVar, TNoltType* withType, TNoltCompilerBase* compiler,
                                     const TDocPos* pos)
    : TNoltTree_ExprBase(compiler, pos), WithVar(withVar), WithType(withType) {
  ClearCache();
}

void TNoltTree_WithVar::ClearCache() {
  TNoltTree_ExprBase::ClearCache();
  ResultType = WithType;
}

bool TNoltTree_WithVar::isConstant() {
  if (ConstantState == 0) {
    bool constant = WithVar != nullptr && WithVar->Location == vlGlobalVar && WithVar->GlobalVar != nullptr &&
                    WithVar->GlobalVar->isConstant();
    ConstantValue = constant ? WithVar->GlobalVar : nullptr;
    SetConstantState(constant);
  }
  return TNoltTree_ExprBase::isConstant();
}

TNoltGlobalVar* TNoltTree_WithVar::Evaluate() {
  isConstant();
  return ConstantValue;
}

TResVar TNoltTree_WithVar::Compile(int32_t&) {
  if (WithVar == nullptr || WithVar->Location == vlNone) NoltException("Invalid with-reference", Pos);
  TDocPos pos = Pos;
  return WithVar->InScope(Compiler->StackInfo, &pos).IncLock();
}

// --- Ranges.

TNoltTree_Range::~TNoltTree_Range() {
  FreeChild(Lo);
  FreeChild(Hi);
}

void TNoltTree_Range::DeleteChild(TNoltTree_Base* node) {
  if (node == Lo) Lo = nullptr;
  if (node == Hi) Hi = nullptr;
}

int64_t TNoltTree_Range::Count() const {
  auto* lo = NoltCast<TNoltTree_GlobalVar>(Lo);
  auto* hi = NoltCast<TNoltTree_GlobalVar>(Hi);
  if (isEmpty(lo) || isEmpty(hi) || !lo->isConstant() || !hi->isConstant()) return -1;
  return std::max<int64_t>(hi->IntValue() - lo->IntValue() + 1, 0);
}
