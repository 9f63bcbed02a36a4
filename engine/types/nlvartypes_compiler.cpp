#include "engine/types/nlvartypes_compiler.h"

#include <algorithm>
#include <charconv>
#include <tuple>

#include "engine/types/nlvartypes_enum.h"
#include "engine/types/nlvartypes_method.h"
#include "engine/types/nlvartypes_object.h"
#include "engine/types/nlvartypes_pointer.h"
#include "engine/types/nlvartypes_set.h"

namespace {

// The name no local scope may declare, in any letter case.
const std::string ReservedNames = NoltLowerCase("|System|");

// Sizes of the prologue instructions the epilogue rewrites.
constexpr int32_t TryPushSize = NoltOpcodeLength(ocPushTry);
constexpr int32_t FrameSize = NoltOpcodeLength(ocPushVarFrame);
constexpr int32_t TryOnlyFinally = -2;

}  // namespace

bool DeclaredBefore(const TNoltDeclaration* a, const TNoltDeclaration* b) {
  const TDocPos pa = a->getDocPos(), pb = b->getDocPos();
  return std::tie(pa.FileName, pa.Line, pa.Col) < std::tie(pb.FileName, pb.Line, pb.Col);
}

// --- Scopes.

TNoltStackInfo::TNoltStackInfo(bool alwaysInitialize, TNoltStackInfo* owner, bool freeVars)
    : TNoltDeclarationList(nullptr, false), Owner(owner), FreeVars(freeVars), AlwaysInitialize(alwaysInitialize) {}

TNoltStackInfo::~TNoltStackInfo() {
  for (int32_t i = VarStack.Count() - 1; i >= 0; --i) {
    TNoltStackVar* v = VarStack.getItem(i);
    if (FreeVars) delete v;
    else v->setStack(nullptr);
  }
}

void TNoltStackInfo::Clear() {
  if (FreeDecls) Delete(&NoltIsA<TNoltVar>, true);
  TNoltDeclarationList::Clear();
}

void TNoltStackInfo::addDeclaration(TNoltDeclaration* decl) {
  if (decl == nullptr) return;
  const std::string& name = decl->Name();
  bool duplicate = Collection().ExistsItem(decl) ||
                   (!name.empty() && (hasDeclaration(name, cpAll, true) ||
                                      ReservedNames.find("|" + NoltLowerCase(name) + "|") != std::string::npos));
  if (duplicate) NoltExceptionFmt("Duplicate declaration \"%s\"", {name});
  // A declaration belongs to one list at a time, so the scope becomes its
  // list; the scope frees only its variables.
  TNoltDeclarationList::addDeclaration(decl);
}

namespace {

template <class Pred>
int64_t SumSizes(const TNoltStackVarList& vars, Pred pred) {
  int64_t sum = 0;
  for (int32_t i = 0; i < vars.Count(); ++i)
    if (pred(vars.getItem(i))) sum += vars.getItem(i)->Size();
  return sum;
}
bool IsParameter(const TNoltStackVar* v) { return NoltCast<const TNoltParameterVar>(v) != nullptr; }

}  // namespace

int64_t TNoltStackInfo::TotalSize() const { return VarStack.Count() == 0 ? 0 : NoltFrameLayout(VarStack, nullptr); }
int64_t TNoltStackInfo::TotalParamSize() const { return SumSizes(VarStack, IsParameter); }
// What the frame grows by once the call has placed the parameters: the other
// variables and the padding.
int64_t TNoltStackInfo::TotalNoParamSize() const { return TotalSize() - TotalParamSize(); }

bool TNoltStackInfo::NeedInitialization() const {
  if (AlwaysInitialize) return true;
  for (int32_t i = 0; i < VarStack.Count(); ++i)
    if (VarStack.getItem(i)->NeedInitialization()) return true;
  return false;
}

bool TNoltStackInfo::NeedFinalization() const {
  for (int32_t i = 0; i < VarStack.Count(); ++i)
    if (VarStack.getItem(i)->NeedFinalization()) return true;
  return false;
}

TNoltDeclaration* TNoltStackInfo::getDeclaration(const std::string& name, ENoltCheckParent checkParent,
                                                 bool checkWith) {
  if (checkWith)
    for (auto with = WithStack.rbegin(); with != WithStack.rend(); ++with) {
      const TNoltWithDeclRec& rec = (*with)->WithDeclRec;
      if (rec.WithType != nullptr && rec.WithType->HasMember(name)) return with->get();
    }
  return Get(name, checkParent);
}

bool TNoltStackInfo::hasDeclaration(const std::string& name, ENoltCheckParent checkParent, bool checkWith) {
  if (checkWith)
    for (auto with = WithStack.rbegin(); with != WithStack.rend(); ++with) {
      const TNoltWithDeclRec& rec = (*with)->WithDeclRec;
      if (rec.WithType != nullptr && rec.WithType->HasMember(name)) return true;
    }
  return HasSubDeclaration(name, checkParent);
}

bool TNoltStackInfo::hasDeclaration(TNoltDeclaration* decl, ENoltCheckParent checkParent, bool checkWith) {
  if (checkWith)
    for (auto with = WithStack.rbegin(); with != WithStack.rend(); ++with) {
      const TNoltWithDeclRec& rec = (*with)->WithDeclRec;
      if (rec.WithType != nullptr && rec.WithType->HasMember(decl)) return true;
    }
  return HasSubDeclaration(decl, checkParent);
}

TNoltStackTempVar* TNoltStackInfo::getTempVar(TNoltType* varType, int32_t lock) {
  if (varType == nullptr) return nullptr;
  TNoltStackTempVar* result = nullptr;
  if (ReuseTemps)
    for (int32_t i = 0; i < VarStack.Count() && result == nullptr; ++i) {
      TNoltStackTempVar* temp = VarStack.getItem(i)->AsTempVar();
      if (temp != nullptr && !temp->isLocked() && temp->VarType != nullptr && temp->VarType->SameType(varType, true)) {
        temp->VarType = varType;
        temp->setConstant(false);
        result = temp;
      }
    }
  if (result == nullptr) result = static_cast<TNoltStackTempVar*>(addVar(varType, ""));
  result->IncLock(lock);
  return result;
}

TNoltStackVar* TNoltStackInfo::addVar(TNoltStackVar* stackVar) {
  if (stackVar == nullptr) return nullptr;
  stackVar->setStack(&VarStack);
  addDeclaration(stackVar);
  return stackVar;
}

TNoltStackVar* TNoltStackInfo::addVar(TNoltType* varType, const std::string& name) {
  if (name.empty()) return addVar(new TNoltStackTempVar(varType));
  return addVar(new TNoltStackVar(varType, nullptr, name));
}

TNoltParameterVar* TNoltStackInfo::addVar(EParameterPassing parType, TNoltType* varType, const std::string& name) {
  TDocPos pos = varType ? varType->getDocPos() : TDocPos{};
  auto* param = new TNoltParameterVar(parType, varType, nullptr, name, varType ? &pos : nullptr);
  addVar(param);
  return param;
}

TNoltStackInheritedVar* TNoltStackInfo::addInheritedVar(TNoltStackVar* var) {
  auto* proxy = new TNoltStackInheritedVar(var, nullptr);
  addVar(proxy);
  return proxy;
}

TNoltStackVar* TNoltStackInfo::getInheritedVar(TNoltVar* var) const {
  if (var == nullptr) return nullptr;
  for (int32_t i = 0; i < VarStack.Count(); ++i)
    if (VarStack.getItem(i) == var) return VarStack.getItem(i);
  for (int32_t i = 0; i < VarStack.Count(); ++i)
    if (auto* proxy = NoltCast<TNoltStackInheritedVar>(VarStack.getItem(i)))
      if (proxy->Parent == var) return proxy;
  return nullptr;
}

void TNoltStackInfo::popWith(int32_t count) {
  for (int32_t i = 0; i < count && !WithStack.empty(); ++i) WithStack.pop_back();
}

TNoltDeclStack::TNoltDeclStack(TNoltManagingDeclaration* declaration, TNoltStackInfo* owner)
    : TNoltStackInfo(false, owner, false), Declaration(declaration) {
  Parent = declaration->ManagedDecls();
}

void TNoltDeclStack::addDeclaration(TNoltDeclaration* decl) { Declaration->addSubDeclaration(decl); }
TNoltStackVar* TNoltDeclStack::addVar(TNoltStackVar*) { NoltRaiseImpossible(); }
void TNoltEmptyStack::addDeclaration(TNoltDeclaration*) { NoltRaiseImpossible(); }

TNoltStackInfo* EmptyStackInfo() {
  static TNoltEmptyStack empty(true, nullptr, true);
  return &empty;
}

// --- The compiler base.

TNoltCompilerBase::TNoltCompilerBase(TNoltCodeEmitter* emitter, bool manageEmitter) : ManageEmitter(manageEmitter) {
  setOptions(DefaultCompilerOptions);
  setAlignment(8);
  Emitter = emitter != nullptr ? emitter : new TNoltCodeEmitter();
  GlobalDeclarations = std::make_unique<TNoltCompilerGlobalDeclList>();
  ManagedDeclarations = std::make_unique<TNoltCompilerManagedDeclList>();
  TypeVarCache = std::make_unique<TNoltKeyValueList<const void*, TNoltGlobalVar*>>(nullptr, nullptr);
  for (auto& cache : ConstantCache) cache = std::make_unique<TNoltStringMap<TNoltGlobalVar*>>(nullptr);
  LoadBaseTypes(BaseTypes, this);
  BaseTypesDictionary = std::make_unique<TNoltUniqueStringDictionary<TNoltType*>>(nullptr, 1024);
  for (TNoltType* t : BaseTypes)
    if (t != nullptr) BaseTypesDictionary->Add(t->Name(), t);
}

TNoltCompilerBase::~TNoltCompilerBase() {
  Clear();
  setEmitter(nullptr);
  BaseTypesDictionary.reset();
  GlobalDeclarations.reset();
  ManagedDeclarations.reset();
  TypeVarCache.reset();
  for (auto& cache : ConstantCache) cache.reset();
  ClearBaseTypes(BaseTypes, true);
}

void TNoltCompilerBase::Reset() {
  Options = BaseOptions;
  Alignment = BaseAlignment;
  Hints.clear();
  if (Emitter != nullptr) Emitter->Reset();
  while (DecStackInfo(0, StackInfo != nullptr && StackInfo->Owner == nullptr && StackInfo != EmptyStackInfo()) !=
         nullptr) {
  }
}

void TNoltCompilerBase::setEmitter(TNoltCodeEmitter* emitter) {
  if (ManageEmitter && Emitter != nullptr) delete Emitter;
  Emitter = emitter;
  if (Emitter != nullptr) Emitter->Reset();
}

void TNoltCompilerBase::Clear() {
  ClearBaseTypes(BaseTypes, false);
  for (TNoltDeclarationList* list :
       {static_cast<TNoltDeclarationList*>(GlobalDeclarations.get()), static_cast<TNoltDeclarationList*>(ManagedDeclarations.get())}) {
    list->Delete(&NoltIsA<TNoltVar>, true);
    list->Delete(&NoltIsA<TNoltType_OverloadedMethod>, true);
  }
  GlobalDeclarations->Clear();
  ManagedDeclarations->Clear();
  for (auto& cache : ConstantCache) cache->Clear();
  TypeVarCache = std::make_unique<TNoltKeyValueList<const void*, TNoltGlobalVar*>>(nullptr, nullptr);
  Reset();
}

void TNoltCompilerBase::InitializeVar(const TResVar& varRes, int32_t& offset, PDocPos pos) {
  FinalizeVar(varRes, offset, pos);
}
void TNoltCompilerBase::InitializeVar(const TResVar& varRes, PDocPos pos) {
  int32_t offset = -1;
  InitializeVar(varRes, offset, pos);
}

void TNoltCompilerBase::FinalizeVar(const TResVar& varRes, int32_t& offset, PDocPos pos) {
  if (varRes.Location != vlNone && varRes.HasType()) varRes.VarType->FinalizeValue(varRes, offset, true, pos);
}
void TNoltCompilerBase::FinalizeVar(const TResVar& varRes, PDocPos pos) {
  int32_t offset = -1;
  FinalizeVar(varRes, offset, pos);
}

TResVar TNoltCompilerBase::PushToStack(TResVar varRes, int32_t& offset, PDocPos pos) {
  if (varRes.Location != vlStackVar || !varRes.HasType()) return varRes;
  varRes.DecLock(1);
  int64_t size = varRes.VarType->Size();
  if (size > 0)
    Emitter->EmitPushVarToStack(size, int64_t{varRes.StackVar->Offset()} + varRes.Offset, offset, pos);
  varRes.Location = vlEvalStack;
  varRes.StackVar = nullptr;
  varRes.StackWriteable = false;
  return varRes;
}

TResVar TNoltCompilerBase::PopToTemporary(const TResVar& value, int32_t& offset, PDocPos pos) {
  if (value.Location != vlEvalStack || !value.HasType()) return value;
  TNoltStackTempVar* temp = getTempVar(value.VarType, 1);
  // A reused temporary may still hold a managed value of its last use.
  FinalizeVar(TResVar::New(temp), offset, pos);
  Emitter->EmitPopStackToVar(value.VarType->Size(), temp->Offset(), offset, pos);
  return TResVar::New(temp);
}

TNoltStackInfo* TNoltCompilerBase::IncStackInfo(TNoltStackInfo* stackInfo, int32_t& offset, bool emit, PDocPos pos) {
  if (stackInfo == nullptr || stackInfo == EmptyStackInfo()) {
    StackInfo = stackInfo;
    return stackInfo;
  }
  if (stackInfo != StackInfo) stackInfo->Owner = StackInfo;
  stackInfo->OldMaxStack = Emitter->MaxStackDepth();
  stackInfo->OldStackPos = Emitter->SetStack(0, 0);
  if (emit) {
    // Placeholders the epilogue rewrites once the frame's sizes are known.
    bool tracking = Emitter->StackTracking;
    Emitter->StackTracking = false;
    int32_t at = Emitter->EmitPushTry(TCodeOffset{0}, TryOnlyFinally, offset, pos);
    Emitter->EmitPushVarFrame(0, offset, pos);
    Emitter->EmitEnsureStack(0, offset, pos);
    Emitter->StackTracking = tracking;
    stackInfo->CodePos = at;
  }
  StackInfo = stackInfo;
  return stackInfo;
}

TNoltStackInfo* TNoltCompilerBase::IncStackInfo(int32_t& offset, bool emit, PDocPos pos) {
  return IncStackInfo(new TNoltStackInfo(HasOption(coMemoryInit), StackInfo, true), offset, emit, pos);
}

TNoltStackInfo* TNoltCompilerBase::IncStackInfo(bool emit) {
  int32_t offset = -1;
  return IncStackInfo(offset, emit, nullptr);
}

TNoltStackInfo* TNoltCompilerBase::DecStackInfo(int32_t& offset, uint32_t flags, bool doFree, PDocPos pos) {
  TNoltStackInfo* scope = StackInfo;
  if (scope == nullptr || scope == EmptyStackInfo()) return nullptr;
  TNoltStackInfo* result = scope->Owner;
  if (flags & dsEmit) {
    int32_t tryPos = scope->CodePos;
    int32_t stackPos = tryPos + TryPushSize + FrameSize;
    // Without variables of its own the scope opens no frame, so it must not
    // close one either: that would drop the enclosing frame. Finalisation
    // adds temporaries and may call routines (an object's Destroy), whose
    // frames start where this one ends: a scope that finalises keeps a frame,
    // sized once that code is written.
    const bool ownsFrame =
        scope->TotalNoParamSize() > 0 || scope->NeedFinalization() || (flags & dsFinalizeGlobals) != 0;
    if (!ownsFrame) {
      Emitter->Delete(tryPos + TryPushSize, FrameSize, offset);
      stackPos -= FrameSize;
    }
    Emitter->EmitPopTry(offset, pos);
    const int32_t tryDist = (offset < 0 ? Emitter->CodeLength() : offset) - tryPos;
    int32_t at = tryPos;
    Emitter->EmitPushTry(TCodeOffset{tryDist}, TryOnlyFinally, at, pos);

    const bool reuse = scope->ReuseTemps;
    scope->ReuseTemps = false;
    try {
      for (int32_t i = 0; i < scope->VarCount(); ++i) {
        TNoltStackVar* v = scope->Vars(i);
        if (v->NeedFinalization()) FinalizeVar(TResVar::New(v), offset, pos);
      }
      if (flags & dsFinalizeGlobals) {
        // The global list is a dictionary: released in the order of the text.
        TNoltDeclArray globals = GlobalDeclarations->Collection().GetByClass(&NoltIsA<TNoltGlobalVar>);
        std::erase_if(globals, [](TNoltDeclaration* d) {
          auto* gv = static_cast<TNoltGlobalVar*>(d);
          return !gv->getDocPos().IsKnown() || gv->isConstant() || !TypeHoldsObject(gv->VarType);
        });
        std::sort(globals.begin(), globals.end(), DeclaredBefore);
        for (TNoltDeclaration* gv : globals) FinalizeVar(TResVar::New(static_cast<TNoltGlobalVar*>(gv)), offset, nullptr);
      }
    } catch (...) {
      scope->ReuseTemps = reuse;
      throw;
    }
    scope->ReuseTemps = reuse;

    if (flags & dsScriptMethod) {
      Emitter->EmitReturnUnwind(offset, pos);
    } else {
      if (ownsFrame) Emitter->EmitPopVarFrame(offset, pos);
      Emitter->EmitEndTry(offset, pos);
    }
    at = tryPos + TryPushSize;
    const bool zeroed = scope->NeedInitialization();
    if (ownsFrame) {
      if (flags & dsScriptMethod) {
        if (zeroed) Emitter->EmitGrowVarFrameZeroed(scope->TotalNoParamSize(), at, pos);
        else Emitter->EmitGrowVarFrame(scope->TotalNoParamSize(), at, pos);
      } else if (zeroed) {
        Emitter->EmitPushVarFrameZeroed(scope->TotalSize(), at, pos);
      } else {
        Emitter->EmitPushVarFrame(scope->TotalSize(), at, pos);
      }
    }
    const int32_t maxStack = Emitter->MaxStackDepth();
    if (maxStack <= 0) {
      Emitter->Delete(stackPos, FrameSize, offset);
      at = tryPos;
      Emitter->EmitPushTry(TCodeOffset{tryDist - FrameSize}, TryOnlyFinally, at, pos);
    } else {
      at = stackPos;
      bool tracking = Emitter->StackTracking;
      Emitter->StackTracking = false;
      Emitter->EmitEnsureStack(maxStack, at, pos);
      Emitter->StackTracking = tracking;
    }
  }
  Emitter->SetStack(scope->OldStackPos, scope->OldMaxStack);
  StackInfo = result;
  if (doFree) delete scope;
  return result;
}

TNoltStackInfo* TNoltCompilerBase::DecStackInfo(uint32_t flags, bool doFree) {
  int32_t offset = -1;
  return DecStackInfo(offset, flags, doFree, nullptr);
}

TNoltType* TNoltCompilerBase::getBaseType(const std::string& name) { return BaseTypesDictionary->Get(name); }

TNoltDeclaration* TNoltCompilerBase::addLocalDecl(TNoltDeclaration* decl, TNoltStackInfo* stackInfo) {
  if (decl == nullptr) return nullptr;
  if (stackInfo != nullptr) stackInfo->addDeclaration(decl);
  else GlobalDeclarations->addDeclaration(decl);
  return decl;
}

TNoltDeclaration* TNoltCompilerBase::addGlobalDeclUnchecked(TNoltDeclaration* decl) {
  if (decl != nullptr) GlobalDeclarations->addDeclaration(decl);
  return decl;
}

TNoltDeclaration* TNoltCompilerBase::addManagedDecl(TNoltDeclaration* decl) {
  if (decl != nullptr && decl->List() == nullptr) ManagedDeclarations->addDeclaration(decl);
  return decl;
}

TNoltStackVar* TNoltCompilerBase::addStackVar(TNoltType* varType, const std::string& name) {
  return StackInfo->addVar(varType, name);
}

ENoltBaseType IntegerLiteralType(const std::string& text) {
  if (text.empty()) return ntUnknown;
  int64_t v = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
  if (ec != std::errc() || end != text.data() + text.size()) return ntUInt64;
  if (v >= INT8_MIN && v <= INT8_MAX) return ntInt8;
  if (v >= 0 && v <= UINT8_MAX) return ntUInt8;
  if (v >= INT16_MIN && v <= INT16_MAX) return ntInt16;
  if (v >= 0 && v <= UINT16_MAX) return ntUInt16;
  if (v >= INT32_MIN && v <= INT32_MAX) return ntInt32;
  if (v >= 0 && v <= UINT32_MAX) return ntUInt32;
  return ntInt64;
}

TNoltGlobalVar* TNoltCompilerBase::getConstant(const std::string& str, ENoltBaseType baseType) {
  ENoltBaseType effective = baseType;
  if (baseType == ntUnknown) {
    effective = IntegerLiteralType(str);
  } else if (baseType <= ntInt64) {
    ENoltBaseType literal = IntegerLiteralType(str);
    if (literal != ntUnknown && BaseTypeSizes[literal] > BaseTypeSizes[baseType]) effective = literal;
  }
  TNoltGlobalVar* cached = ConstantCache[effective]->getItem(str);
  if (cached != nullptr) return cached;
  if (BaseTypes[effective] == nullptr) NoltRaiseImpossible();  // no literal of this kind (empty text)
  TNoltGlobalVar* result = addManaged(BaseTypes[effective]->NewGlobalVarFromString(str));
  ConstantCache[effective]->Add(str, result);
  return result;
}

TNoltGlobalVar* TNoltCompilerBase::getConstant(int64_t value, ENoltBaseType baseType) {
  return getConstant(std::to_string(value), baseType);
}

TNoltGlobalVar* TNoltCompilerBase::getLabel(int32_t codePos) {
  if (codePos < 0) codePos = Emitter->CodeLength();
  TNoltGlobalVar* label = addManaged(getGlobalType("!label")->NewGlobalVar());
  auto* pos = static_cast<TCodePos*>(label->Ptr);
  pos->Value = static_cast<uint64_t>(codePos);
  Emitter->AddCodePointer(pos, "");
  return label;
}

void TNoltCompilerBase::getDestVar(TResVar& dest, TResVar& res, EOperator op) {
  auto newTemporary = [&] {
    res.Location = vlStackVar;
    res.StackVar = op == op_Deref ? getTempVar(ntPointer, 1) : getTempVar(res.VarType, 1);
    res.StackVar->setConstant(true);
    dest = NullResVar;
  };
  if (op >= op_Assign && op <= op_AssignPlus) {
    dest = NullResVar;
    return;
  }
  if (op != op_Deref && dest.Location != vlNone && res.HasType() && res.VarType->SameType(dest.VarType, false)) {
    res = dest;
    return;
  }
  if (!res.HasType()) {
    res.Location = vlEvalStack;
    dest = NullResVar;
    return;
  }
  if (op == op_Deref) return newTemporary();
  if (dest.Location == vlEvalStack && !dest.HasType()) {
    res.Location = vlEvalStack;
    dest = NullResVar;
    return;
  }
  ENoltBaseType bt = res.VarType->BaseType;
  if ((bt >= ntUInt8 && bt <= ntWideChar) || (bt >= ntSmallEnum && bt <= ntLargeSet)) {
    if (dest.Location == vlStackVar && !dest.HasType()) return newTemporary();
    res.Location = vlEvalStack;
    dest = NullResVar;
    return;
  }
  newTemporary();
}

TNoltStackTempVar* TNoltCompilerBase::getTempVar(TNoltType* varType, int32_t lock) {
  return StackInfo->getTempVar(varType, lock);
}

TResVar TNoltCompilerBase::getTempStackVar(TNoltType* varType) {
  TResVar res;
  res.VarType = varType;
  res.Location = vlEvalStack;
  return res;
}

TNoltType_Pointer* TNoltCompilerBase::getPointerType(TNoltType* pType, bool pConst) {
  return addManaged(new TNoltType_Pointer(this, pType, pConst));
}

TNoltGlobalVar* TNoltCompilerBase::getTypeVar(TNoltType* aType) {
  // A set type stands for its element range.
  if (auto* set = NoltCast<TNoltType_Set>(aType)) aType = set->Range;
  TNoltGlobalVar* cached = TypeVarCache->GetValue(aType);
  if (cached != nullptr) return cached;
  TNoltType* typeType = NoltCast<TNoltType_Enum>(aType) ? new TNoltType_TypeEnum(aType, this)
                                                              : new TNoltType_Type(aType, this);
  addManagedType(typeType);
  TNoltGlobalVar* result = addManaged(typeType->NewGlobalVar());
  TypeVarCache->Add(aType, result);
  return result;
}

TNoltGlobalVar* TNoltCompilerBase::getGlobalVar(const std::string& name) {
  return GlobalDeclarations->Get<TNoltGlobalVar>(name, cpNone);
}

TNoltType* TNoltCompilerBase::getGlobalType(const std::string& name) {
  return GlobalDeclarations->Get<TNoltType>(name, cpNone);
}

TNoltDeclaration* TNoltCompilerBase::getDeclaration(const std::string& name, TNoltStackInfo* stackInfo,
                                                    bool localOnly, bool checkWith) {
  TNoltStackInfo* s = stackInfo;
  for (; s != nullptr; s = s->Owner) {
    TNoltDeclaration* found = s->getDeclaration(name, localOnly ? cpOneLevel : cpAll, checkWith);
    if (auto* sv = NoltCast<TNoltStackVar>(found); sv != nullptr && sv->Stack() != &stackInfo->VarStack) {
      found = stackInfo->getInheritedVar(sv);
      if (found == nullptr) NoltExceptionFmt("Declaration \"%s\" out of scope", {name});
    }
    if (found != nullptr) return found;
    if (localOnly) return nullptr;
  }
  if (TNoltDeclaration* global = GlobalDeclarations->Get(name, cpAll)) return global;
  return getBaseType(name);
}

bool TNoltCompilerBase::hasDeclaration(const std::string& name, TNoltStackInfo* stackInfo, bool localOnly,
                                       bool checkWith) {
  if (stackInfo != nullptr && stackInfo->hasDeclaration(name, localOnly ? cpOneLevel : cpAll, checkWith))
    return true;
  if (stackInfo != nullptr && localOnly) return false;
  return GlobalDeclarations->HasSubDeclaration(name, cpNone) || getBaseType(name) != nullptr;
}

bool TNoltCompilerBase::hasDeclaration(TNoltDeclaration* decl, TNoltStackInfo* stackInfo, bool localOnly,
                                       bool checkWith) {
  if (decl == nullptr) return false;
  if (stackInfo != nullptr && stackInfo->hasDeclaration(decl, localOnly ? cpOneLevel : cpAll, checkWith))
    return true;
  if (stackInfo != nullptr && localOnly) return false;
  return GlobalDeclarations->HasSubDeclaration(decl, cpNone) || getBaseType(decl->Name()) != nullptr;
}

void TNoltCompilerBase::Hint(std::string_view fmt, TNoltFormatArgs args, const TDocPos& docPos) {
  std::string msg = FormatLocation(NoltFormat(fmt, args), docPos);
  if (OnHint) OnHint(this, msg);
  else Hints += msg + "\n";
}

TNoltGlobalVar* TNoltCompilerBase::addGlobalFunc(TNoltType_Method*, const std::string&, const std::string&, PDocPos) {
  NoltRaiseImpossible();
}
