#include "engine/compiler/nltree_invoke.h"

#include <memory>

#include "engine/compiler/nltree_builtin_memory.h"
#include "engine/compiler/nltree_jumps.h"
#include "engine/compiler/nltree_openarray.h"
#include "engine/compiler/nltree_operator.h"
#include "engine/compiler/nltree_value.h"
#include "engine/types/nlvartypes_object.h"
#include "engine/types/nlvartypes_pointer.h"
#include "engine/types/nlvartypes_record.h"

namespace {

TNoltGlobalVar* GlobalNamed(TNoltCompilerBase* compiler, const std::string& name) {
  return NoltCast<TNoltGlobalVar>(compiler->GlobalDeclarations->Get(name, cpAll));
}

TNoltTree_ExprBase* MethodNode(TNoltGlobalVar* var, TNoltCompilerBase* compiler, const TDocPos* pos) {
  return var ? new TNoltTree_GlobalVar(var, compiler, pos) : nullptr;
}

std::string ArgumentTypeText(TNoltType* t) {
  if (t == nullptr) return "*unknown*";
  if (t->BaseType == ntUnknown || t->BaseType == ntScriptMethod || t->BaseType == ntImportedMethod ||
      t->Name().empty())
    return t->TypeText();
  return t->Name();
}

// Sets a call's result temporary to its type's default value before the call,
// so a reused temporary does not carry the previous call's value (a routine
// that appends to Result would otherwise append to it).
void DefaultResult(TNoltCompilerBase* compiler, TResVar& result, int32_t& offset, TDocPos* pos) {
  bool writeable = result.Writeable();
  result.setWriteable(true);
  compiler->InitializeVar(result, offset, pos);
  result.setWriteable(writeable);
}

}  // namespace

TNoltTree_Invoke::TNoltTree_Invoke(TNoltTree_ExprBase* methodExpr, TNoltCompilerBase* compiler, const TDocPos* pos)
    : TNoltTree_DestExprBase(compiler, pos) {
  setMethodExpr(methodExpr);
}

TNoltTree_Invoke::TNoltTree_Invoke(TNoltTree_ExprBase* methodExpr, const TNoltTree_Base* source)
    : TNoltTree_DestExprBase(source) {
  setMethodExpr(methodExpr);
}

TNoltTree_Invoke::TNoltTree_Invoke(const std::string& name, TNoltCompilerBase* compiler, const TDocPos* pos)
    : TNoltTree_Invoke(MethodNode(GlobalNamed(compiler, name), compiler, pos), compiler, pos) {}

TNoltTree_Invoke::TNoltTree_Invoke(const std::string& name, const TNoltTree_Base* source)
    : TNoltTree_Invoke(MethodNode(GlobalNamed(source->Compiler, name), source->Compiler, &source->Pos), source) {}

TNoltTree_Invoke::TNoltTree_Invoke(TNoltGlobalVar* method, const TNoltTree_Base* source)
    : TNoltTree_Invoke(MethodNode(method, source->Compiler, &source->Pos), source) {}

TNoltTree_Invoke::~TNoltTree_Invoke() {
  setResolvedIdent(nullptr);
  FreeChild(MethodExpr);
  MethodExpr = nullptr;
  for (int32_t i = 0; i < Arguments.Count(); ++i) FreeChild(Arguments[i]);
}

void TNoltTree_Invoke::setMethodExpr(TNoltTree_ExprBase* node) {
  if (node == MethodExpr) return;
  setResolvedIdent(nullptr);
  ClearCache();
  SetChild(MethodExpr, node);
}

void TNoltTree_Invoke::setResolvedIdent(TNoltTree_ExprBase* node) {
  if (node != nullptr && MethodExpr == nullptr) SetChild(MethodExpr, node);
  if (ResolvedIdent != nullptr && ResolvedIdent != node && ResolvedIdent != MethodExpr) {
    // The old resolved expression may hold the method expression as its
    // operand: take it back before the old one goes.
    if (MethodExpr != nullptr) MethodExpr->setParent(this);
    TNoltTree_ExprBase* old = ResolvedIdent;
    ResolvedIdent = nullptr;
    FreeChild(old);
  }
  ResolvedIdent = node;
  if (node != nullptr && node != MethodExpr) node->setParent(this);
}

int32_t TNoltTree_Invoke::addArgument(TNoltTree_ExprBase* node) {
  int32_t index = Arguments.Add(node);
  ClearCache();
  if (node != nullptr) node->setParent(this);
  return index;
}

void TNoltTree_Invoke::DeleteChild(TNoltTree_Base* node) {
  if (node == MethodExpr) {
    MethodExpr = nullptr;
  } else if (node == ResolvedIdent) {
    ResolvedIdent = nullptr;
  } else {
    // The child is being destroyed and is no longer of its own class: it is
    // found by its address, never cast down.
    for (int32_t i = 0; i < Arguments.Count(); ++i) {
      const TNoltTree_Base* argument = Arguments[i];
      if (argument == node) {
        Arguments.Delete(i);
        break;
      }
    }
  }
  ClearCache();
}

void TNoltTree_Invoke::ClearCache() {
  setResolvedIdent(nullptr);
  TNoltTree_DestExprBase::ClearCache();
  ConstantState = 1;
}

TNoltTypeArray TNoltTree_Invoke::ArgumentTypes() {
  TNoltTypeArray types;
  for (int32_t i = 0; i < Arguments.Count(); ++i) {
    TNoltTree_ExprBase* arg = Arguments[i];
    types.push_back(isEmpty(arg) ? nullptr : arg->GetResultType());
  }
  return types;
}

std::string TNoltTree_Invoke::ArgumentTypesText() {
  std::string text;
  for (TNoltType* t : ArgumentTypes()) {
    if (!text.empty()) text += ", ";
    text += ArgumentTypeText(t);
  }
  return text;
}

void TNoltTree_Invoke::ChooseOverload(TNoltType_OverloadedMethod* set, TNoltType* expected) {
  TNoltType* objectType = nullptr;
  if (auto* op = NoltCast<TNoltTree_Operator>(MethodExpr); op != nullptr && op->Left != nullptr)
    objectType = ExprResultType(op->Left);
  TDocPos pos = Pos;
  int32_t index = set->getMethodIndex(ArgumentTypes(), expected, objectType, &pos);
  if (index < 0) index = OpenArrayOverload(set, expected, true);
  if (index < 0) index = OpenArrayOverload(set, expected, false);
  if (index < 0) index = RoutineValueOverload(set, expected, objectType);
  if (index < 0) return;
  auto* indexOp = new TNoltTree_Operator(op_Index, this);
  indexOp->setLeft(MethodExpr);
  indexOp->setRight(new TNoltTree_Integer(index, this));
  indexOp->Parent = this;
  // Already the call's routine while it folds: the member under it asks
  // whether it is a call target (a call on a value needs no variable).
  ResolvedIdent = indexOp;
  TNoltTree_Base* folded = indexOp->FoldConstants(false);
  auto* foldedExpr = TNoltTree_Base::AsExpr(folded);
  if (folded != indexOp) {
    // The chosen overload became a constant: the method expression comes
    // back to the call and the index node goes.
    auto* left = TNoltTree_Base::AsExpr(indexOp->Left);
    if (left != nullptr) {
      MethodExpr = left;
      left->Parent = this;
    }
    indexOp->Left = nullptr;
    delete indexOp;
    ResolvedIdent = foldedExpr;
    if (foldedExpr) foldedExpr->Parent = this;
  } else {
    MethodExpr = TNoltTree_Base::AsExpr(indexOp->Left);
    ResolvedIdent = indexOp;
  }
}

int32_t TNoltTree_Invoke::OpenArrayOverload(TNoltType_OverloadedMethod* set, TNoltType* expected, bool strict) {
  for (int32_t i = 0; i < set->Count(); ++i) {
    TNoltType_Method* m = set->MemberType(i);
    if (m == nullptr) continue;
    int32_t explicitCount = m->ExplicitParamCount();
    bool lastHasDefault = m->Params->Count() > 0 && m->Params->getItem(m->Params->Count() - 1).Default != nullptr;
    if (explicitCount != Arguments.Count() && !lastHasDefault) continue;
    TNoltTypeArray types = ArgumentTypes();
    bool anyArray = false, fits = true;
    for (int32_t a = 0; a < Arguments.Count() && fits; ++a) {
      auto* array = TNoltTree_Base::AsOpenArray(Arguments[a]);
      if (array == nullptr) continue;
      anyArray = true;
      int32_t p = a + m->ImplicitParams;
      TNoltType* paramType = p < m->Params->Count() ? m->Params->getItem(p).VarType : nullptr;
      fits = paramType != nullptr && TNoltTree_OpenArray::CanCastTo(array, paramType, strict);
      if (fits) types[a] = paramType;
    }
    if (anyArray && fits && set->getMethodIndex(types, expected) == i) return i;
  }
  return -1;
}

int32_t TNoltTree_Invoke::RoutineValueOverload(TNoltType_OverloadedMethod* set, TNoltType* expected,
                                               TNoltType* objectType) {
  TNoltTypeArray types = ArgumentTypes();
  bool anyRoutine = false;
  for (int32_t a = 0; a < Arguments.Count(); ++a)
    if (auto* call = NoltCast<TNoltTree_Invoke>(Arguments[a]))
      if (TNoltType* routine = call->RoutineNamedAlone()) {
        types[a] = routine;
        anyRoutine = true;
      }
  if (!anyRoutine) return -1;
  TDocPos pos = Pos;
  return set->getMethodIndex(types, expected, objectType, &pos);
}

TNoltTree_ExprBase* TNoltTree_Invoke::ResolvedExpr(TNoltType* expected) {
  if (ResolvedIdent == nullptr && !isEmpty(MethodExpr)) {
    if (auto* set = NoltCast<TNoltType_OverloadedMethod>(MethodExpr->GetResultType()))
      ChooseOverload(set, expected);
    else if (expected == nullptr)
      return MethodExpr;
  }
  if (ResolvedIdent != nullptr) return ResolvedIdent;
  return expected != nullptr ? nullptr : MethodExpr;
}

TNoltTree_Base* TNoltTree_Invoke::setExpectedType(TNoltType* t) {
  if (t != nullptr) setResolvedIdent(nullptr);
  ResolvedExpr(t);
  return this;
}

TNoltType* TNoltTree_Invoke::GetResultType() {
  if (ResultType == nullptr) {
    TNoltTree_ExprBase* resolved = ResolvedExpr();
    if (!isEmpty(resolved))
      if (auto* method = NoltCast<TNoltType_Method>(resolved->GetResultType())) ResultType = method->Res;
  }
  return ResultType;
}

void TNoltTree_Invoke::CheckInvokable(TNoltType* methodType) {
  TNoltTree_ExprBase* resolved = ResolvedExpr();
  TDocPos at = resolved ? resolved->Pos : Pos;
  if (auto* set = NoltCast<TNoltType_OverloadedMethod>(methodType)) {
    std::string detail;
    if (set->Count() > 0) {
      detail = NoltFormat("Available \"%s\" methods:", {MethodOwnerName(set)});
      for (int32_t i = 0; i < set->Count(); ++i) detail += "\n> " + set->Member(i)->VarType->TypeText();
    }
    const char* fmt = set->MethodDef == mdProperty ? "Don't know which property to call with params (%s)"
                                                    : "Don't know which overloaded method to call with params (%s)";
    NoltExceptionFmt(fmt, {ArgumentTypesText()}, at, detail);
  }
  auto* method = NoltCast<TNoltType_Method>(methodType);
  if (method == nullptr) NoltException("Cannot invoke identifier", at);
  // A construct method fills the object New has made; called otherwise it
  // would write through an object that does not exist.
  if (NoltCast<TNoltType_Object>(method->Res) != nullptr && method->Name() == "Construct" &&
      NoltCast<TNoltTree_InternalMethod_New>(Parent) == nullptr)
    NoltException("Cannot invoke construct like this. The `new` operator is requried", at);
  if (!HasOption(coHints)) return;
  const TNoltDeclarationHints& hints = method->Hints;
  std::string name = MethodOwnerName(method);
  if (hints.Has(dhDeprecated)) {
    if (hints.Message.empty()) Compiler->Hint("Method \"%s\" is deprecated", {name}, at);
    else Compiler->Hint("Method \"%s\" is deprecated \"%s\"", {name, hints.Message}, at);
  }
  if (hints.Has(dhExperimental)) Compiler->Hint("Method \"%s\" is experimental", {name}, at);
  if (hints.Has(dhUnimplemented)) Compiler->Hint("Method \"%s\" is not implemented", {name}, at);
}

TNoltTree_ExprBase* TNoltTree_Invoke::ArgumentOf(int32_t i, int32_t implicitCount) {
  return i < implicitCount ? nullptr : Arguments[i - implicitCount];
}

TResVar TNoltTree_Invoke::ConvertArgument(const TNoltParameter& param, TResVar value, bool toStack,
                                          TNoltTree_Base* at, int32_t& offset) {
  TDocPos pos = at ? at->Pos : Pos;
  if (param.ParType == ppVar || param.ParType == ppOut || param.VarType == nullptr ||
      !param.VarType->AssignableFrom(value.VarType)) {
    auto* method = NoltCast<TNoltType_Method>(ExprResultType(ResolvedExpr()));
    std::string detail = method ? NoltFormat("Expected parameters for \"%s\":", {MethodOwnerName(method)}) + "\n> " +
                                      method->TypeText()
                                : "";
    NoltExceptionFmt("Expected variable of type \"%s\", got \"%s\"",
                     {param.VarType ? param.VarType->TypeText() : "", value.VarType ? value.VarType->TypeText() : ""},
                     pos, detail);
  }
  TResVar target = toStack ? Compiler->getTempStackVar(param.VarType)
                           : TResVar::New(Compiler->getTempVar(param.VarType));
  target.setWriteable(true);
  TResVar none;
  try {
    param.VarType->Eval(op_Assign, none, target, value, 2, offset, &pos);
  } catch (const nlException& e) {
    NoltReraiseAt(e, pos);
  }
  value.Spill();
  return target;
}

bool TNoltTree_Invoke::CompileIntoArgument(const TNoltParameter& param, TNoltTree_ExprBase* arg, int32_t& offset,
                                           TResVar& value) {
  auto* op = NoltCast<TNoltTree_Operator>(arg);
  if (op == nullptr || !IsWrappingIntegerOperator(op->Op) || op->Dest.Location != vlNone ||
      IsByReference(param.ParType) || param.VarType == nullptr)
    return false;
  if (param.VarType->BaseType != ntInt32 && param.VarType->BaseType != ntUInt32) return false;
  const TNoltType* result = op->GetResultType();
  if (result == nullptr || result->BaseType < ntUInt8 || result->BaseType > ntInt64 || BaseTypeSizes[result->BaseType] <= 4)
    return false;
  op->setDest(Compiler->getTempStackVar(param.VarType));
  TResVar v = op->Compile(offset);
  const bool written = op->Dest.Location != vlNone;
  op->Dest = TResVar{};
  if (written) return true;
  // The operation left its wide result on the value stack, where the
  // argument goes: it moves to a temporary and is converted from there.
  value = Compiler->PopToTemporary(v, offset, &op->Pos);
  return false;
}

void TNoltTree_Invoke::PushAddress(const TResVar& value, int32_t& offset, const TDocPos& pos) {
  // The raw address routine: a routine reads even a literal through its
  // address, which the typed address operator refuses. An untyped reference
  // (a var parameter without type) passes on the address it holds.
  TNoltType* valueType = value.VarType != nullptr ? value.VarType : Compiler->getBaseType(ntPointer);
  TNoltOperatorRoutine addr = valueType->OperatorRoutine(op_Addr, valueType->BaseType, ntUnknown);
  TDocPos at = pos;
  Compiler->Emitter->EmitEval(addr, offset, &at, Compiler->getTempStackVar(ntPointer), value, NullResVar);
}

TResVar TNoltTree_Invoke::CompileCallOfKind(TNoltType_Method* method, const TResVar& methodValue,
                                            std::vector<TResVar>& values, int32_t implicitCount, ENoltBaseType kind,
                                            int32_t& offset) {
  TResVar selfCopy;
  if (IsMethodOfObject(method) && methodValue.Location != vlEvalStack) selfCopy = PushSelf(method, methodValue, offset);
  TResVar result = kind == ntImportedMethod ? CompileNativeCall(method, methodValue, values, implicitCount, offset)
                                            : CompileScriptCall(method, methodValue, values, implicitCount, offset);
  selfCopy.DecLock();
  return result;
}

TResVar TNoltTree_Invoke::CompileDispatch(TNoltType_Method* method, const TResVar& methodValue,
                                          std::vector<TResVar>& values, int32_t implicitCount, int32_t& offset) {
  TNoltCodeEmitter* e = Compiler->Emitter;
  TDocPos pos = Pos;
  // The value's first 8 bytes tell a script routine's code from a native one.
  TNoltType* pointerType = Compiler->getBaseType(ntPointer);
  TResVar code = methodValue;
  code.VarType = pointerType;
  ConvertArgument({ppNormal, pointerType, nullptr}, code.IncLock(), true, nullptr, offset);
  e->EmitOp(ocIsScriptMethod, offset, &pos);
  TResVar isScript = Compiler->getTempStackVar(Compiler->getBaseType(ntInt32));
  const int32_t toNative = EmitCondJumpPlaceholder(e, false, offset, &pos, isScript);
  std::vector<TResVar> scriptValues = values;
  TResVar scriptResult = CompileCallOfKind(method, methodValue, scriptValues, implicitCount, ntScriptMethod, offset);
  for (TResVar& v : scriptValues) v.DecLock();
  // Both kinds deliver into the same place.
  Dest = scriptResult;
  bool tracking = e->StackTracking;
  e->StackTracking = false;
  const int32_t toEnd = e->EmitJump(TCodeOffset{0}, offset, &pos);
  e->StackTracking = tracking;
  PatchCondJump(e, false, toNative, CodePosition(e, offset), &pos, isScript);
  TResVar result = CompileCallOfKind(method, methodValue, values, implicitCount, ntImportedMethod, offset);
  int32_t at = toEnd;
  e->EmitJump(TCodeOffset{CodePosition(e, offset) - toEnd}, at, &pos);
  if (method->Res != nullptr && result.Location != scriptResult.Location) NoltRaiseImpossible();
  // The result is in a temporary of its own, never in the caller's target.
  Dest = TResVar{};
  return result;
}

TResVar TNoltTree_Invoke::PushSelf(TNoltType_Method* method, const TResVar& methodValue, int32_t& offset) {
  auto* ofType = NoltCast<TNoltType_MethodOfType>(method);
  TDocPos pos = Pos;
  // The routine variable itself, named without an object, has no self.
  if (methodValue.Location == vlGlobalVar && IsUnboundMember(methodValue.GlobalVar))
    NoltExceptionFmt("Variable expected. \"%s\" is not a static method", {MethodOwnerName(method)},
                     MethodExpr ? MethodExpr->Pos : Pos);
  auto* pair = NoltCast<TNoltType_Record>(static_cast<TNoltType_MethodOfObject*>(method)->TMethodType);
  if (pair == nullptr) NoltRaiseImpossible();
  TResVar asPair = methodValue;
  asPair.VarType = pair;
  TResVar none;
  TResVar selfField =
      pair->Eval(op_Dot, none, asPair, TResVar::New(Compiler->getConstant("Self", ntAnsiString)), 0, offset, &pos);
  TNoltType* pointerType = Compiler->getBaseType(ntPointer);
  // A bound value is constant when its object may be changed through it:
  // a read-only object gets a copy that the method may change instead.
  const bool byCopy = ofType != nullptr && (ofType->SelfParam == ppVar || ofType->SelfParam == ppOut) &&
                      !methodValue.isConstant();
  if (!byCopy) {
    // The conversion releases its value, which shares the method value's lock.
    selfField.IncLock();
    ConvertArgument({ppNormal, pointerType, nullptr}, selfField, true, nullptr, offset);
    return TResVar{};
  }
  TNoltType* objectType = ofType->ObjectType;
  // A pointer, object or array handle copied still reaches the same data;
  // a record or other value copied does not, so writing it is refused.
  if (ChangesObject() && objectType->BaseType != ntPointer && objectType->BaseType != ntDynArray)
    NoltException("Target cannot be assigned to", MethodExpr ? MethodExpr->Pos : Pos);
  TResVar copy = TResVar::New(Compiler->getTempVar(objectType));
  copy.setWriteable(true);
  TResVar typedSelf = selfField;
  typedSelf.VarType = Compiler->getPointerType(objectType, false);
  TResVar object = typedSelf.VarType->Eval(op_Deref, none, typedSelf, NullResVar, 0, offset, &pos);
  objectType->Eval(op_Assign, none, copy, object, 0, offset, &pos);
  object.Spill();
  PushAddress(copy, offset, pos);
  return copy;
}

TResVar TNoltTree_Invoke::ImplicitArgument(const TNoltParameter& param, const TDocPos& pos) {
  TDocPos at = pos;
  auto* global = NoltCast<TNoltGlobalVar>(param.Default);
  TResVar value = global ? TResVar::New(global) : TResVar::New(static_cast<TNoltStackVar*>(param.Default));
  return value.InScope(Compiler->StackInfo, &at);
}

TResVar TNoltTree_Invoke::CompileScriptCall(TNoltType_Method* method, const TResVar& methodValue,
                                            std::vector<TResVar>& values, int32_t implicitCount, int32_t& offset) {
  int32_t count = method->Params->Count();
  int64_t areaSize = IsMethodOfObject(method) ? 8 : 0;
  // A value moved onto the value stack is the call's from then on, and no
  // clean-up releases it before the call's frame holds it: an error raised,
  // or a stop served, while a later argument is worked out would lose it.
  // So when an argument needs releasing, every argument is first worked out
  // in order into a place of its own, and the arguments go onto the stack
  // together, by moves that neither raise nor let a stop in.
  bool staged = false;
  for (int32_t i = implicitCount; i < count && !staged; ++i) {
    const TNoltParameter& param = method->Params->getItem(i);
    staged = !IsByReference(param.ParType) && param.VarType != nullptr && param.VarType->NeedFinalization();
  }
  auto push = [&](int32_t i, TResVar& v, TDocPos pos) {
    const TNoltParameter& param = method->Params->getItem(i);
    if (IsByReference(param.ParType) || param.VarType == nullptr) {
      PushAddress(v, offset, pos);
      areaSize += 8;
    } else {
      if (staged) {
        Compiler->PushToStack(v, offset, &pos);
      } else {
        // The slot the value is assigned into may hold a value an earlier
        // call moved out; an assignment would release that again.
        if (param.VarType->NeedFinalization()) Compiler->Emitter->EmitZeroStackTop(param.VarType->Size(), offset, &pos);
        ConvertArgument(param, v, true, ArgumentOf(i, implicitCount), offset);
      }
      // The copy on the stack is the argument now; the value it was made
      // from was released by the conversion or moved and must not be
      // released again after the call, when its slot may hold the call's
      // result.
      v = TResVar{};
      areaSize += param.VarType->Size();
    }
  };
  for (int32_t i = 0; i < count; ++i) {
    const TNoltParameter& param = method->Params->getItem(i);
    TNoltTree_ExprBase* arg = ArgumentOf(i, implicitCount);
    TDocPos pos = arg ? arg->Pos : Pos;
    try {
      // Hidden parameters pass the variables they stand for.
      if (i < implicitCount) {
        values[i] = ImplicitArgument(param, pos);
      } else if (values[i].Location == vlNone && !values[i].HasType()) {
        // Staged arguments go onto the stack together, after all of them.
        if (!staged && CompileIntoArgument(param, arg, offset, values[i])) {
          areaSize += param.VarType->Size();
          continue;
        }
        if (values[i].Location == vlNone && !values[i].HasType()) arg->CompileToTemporary(offset, values[i], 0);
      }
      TResVar& v = values[i];
      if (v.Location == vlEvalStack || (!v.HasType() && param.VarType != nullptr))
        NoltException("Cannot invoke identifier", pos);
      if (IsByReference(param.ParType) || param.VarType == nullptr) {
        if ((param.ParType == ppVar || param.ParType == ppOut) && !v.Writeable())
          NoltException("Variable expected", pos);
        if (param.VarType != nullptr && !param.VarType->SameType(v.VarType, false)) {
          if (param.ParType != ppConstRef) NoltException("Variable expected", pos);
          v = ConvertArgument(param, v, false, arg, offset);
        }
      } else if (staged) {
        // A copy, taken now: a later argument may change the variable.
        v = ConvertArgument(param, v, false, arg, offset);
      }
      if (!staged) push(i, v, pos);
    } catch (const nlException& e) {
      NoltReraiseAt(e, pos);
    }
  }
  for (int32_t i = 0; staged && i < count; ++i) {
    TNoltTree_ExprBase* arg = ArgumentOf(i, implicitCount);
    push(i, values[i], arg ? arg->Pos : Pos);
  }
  TDocPos pos = Pos;
  TResVar result;
  if (method->Res != nullptr) {
    // A place given for the result (New's object) receives it directly.
    if (ResultVar.Location != vlNone) {
      result = ResultVar;
    } else {
      // The routine writes through the address it is given, so the result
      // gets a temporary of its own type: the caller's destination may be of
      // another type, or be read by the routine while it runs.
      result.VarType = method->Res;
      Dest = TResVar{};
      Dest.Location = vlStackVar;
      Compiler->getDestVar(Dest, result, op_Unknown);
      if (HasOption(coMemoryInit)) DefaultResult(Compiler, result, offset, &pos);
    }
    PushAddress(result, offset, pos);
    areaSize += 8;
  } else {
    Dest = TResVar{};
  }
  Compiler->Emitter->EmitCallScriptMethod(static_cast<uint16_t>(areaSize), offset, &pos, methodValue);
  return result;
}

TResVar TNoltTree_Invoke::CompileNativeCall(TNoltType_Method* method, const TResVar& methodValue,
                                            std::vector<TResVar>& values, int32_t implicitCount, int32_t& offset) {
  int32_t count = method->Params->Count();
  for (int32_t i = 0; i < count; ++i) {
    const TNoltParameter& param = method->Params->getItem(i);
    TNoltTree_ExprBase* arg = ArgumentOf(i, implicitCount);
    TDocPos pos = arg ? arg->Pos : Pos;
    try {
      if (values[i].Location == vlNone && !values[i].HasType()) arg->CompileToTemporary(offset, values[i], 0);
      TResVar& v = values[i];
      if (v.Location == vlEvalStack || (!v.HasType() && param.VarType != nullptr))
        NoltException("Cannot invoke identifier", pos);
      if ((param.ParType == ppVar || param.ParType == ppOut) && !v.Writeable())
        NoltException("Variable expected", pos);
      if (param.VarType != nullptr && !param.VarType->SameType(v.VarType, false))
        v = ConvertArgument(param, v, false, arg, offset);
      PushAddress(v, offset, pos);
    } catch (const nlException& e) {
      NoltReraiseAt(e, pos);
    }
  }
  int64_t areaSize = int64_t{count} * 8 + (IsMethodOfObject(method) ? 8 : 0);
  TDocPos pos = Pos;
  if (method->Res == nullptr) {
    Dest = TResVar{};
    Compiler->Emitter->EmitCallNativeProc(static_cast<uint16_t>(areaSize), offset, &pos, methodValue);
    return TResVar{};
  }
  TResVar result;
  if (ResultVar.Location != vlNone) {
    result = ResultVar;
  } else {
    result.VarType = method->Res;
    if (Dest.Location == vlNone) Dest.Location = vlStackVar;
    Compiler->getDestVar(Dest, result, op_Unknown);
    if (HasOption(coForeignCallMode)) DefaultResult(Compiler, result, offset, &pos);
  }
  Compiler->Emitter->EmitCallNativeFunc(static_cast<uint16_t>(areaSize), offset, &pos, methodValue, result);
  return result;
}

TResVar TNoltTree_Invoke::Compile(int32_t& offset) {
  TNoltTree_ExprBase* resolved = ResolvedExpr();
  if (isEmpty(resolved)) NoltException("Invalid evaluation", Pos);
  TResVar methodValue = resolved->Compile(offset);
  CheckInvokable(methodValue.VarType);
  auto* method = static_cast<TNoltType_Method*>(methodValue.VarType);
  if (HasOption(coForeignCallMode)) Dest = TResVar{};
  int32_t implicitCount = method->ImplicitParams;
  int32_t paramCount = method->Params->Count();
  if (Arguments.Count() + implicitCount > paramCount) {
    TNoltTree_ExprBase* extra = Arguments[paramCount - implicitCount];
    NoltException("Too many parameters found", extra ? extra->Pos : Pos);
  }
  std::vector<TResVar> values(paramCount);
  for (int32_t i = implicitCount; i < paramCount; ++i) {
    const TNoltParameter& param = method->Params->getItem(i);
    TNoltTree_ExprBase* arg = ArgumentOf(i, implicitCount);
    if (isEmpty(arg)) {
      if (param.Default == nullptr)
        NoltExceptionFmt("No default value for parameter %d found", {i + 1 - implicitCount}, arg ? arg->Pos : Pos);
      TDocPos pos = arg ? arg->Pos : Pos;
      // A default is a constant, or a variable of the calling routine.
      values[i] = ImplicitArgument(param, pos);
      if ((param.ParType == ppVar || param.ParType == ppOut) && !values[i].Writeable())
        NoltException("Variable expected", pos);
    } else {
      int32_t at = Arguments.IndexOf(arg);
      TNoltTree_ExprBase* slot = arg;
      // The old argument is gone or detached once the answer differs.
      if (ExpectChild(slot, param.VarType)) Arguments.setItem(at, slot);
    }
  }
  TResVar result = method->BaseType == ntImportedMethod || method->BaseType == ntScriptMethod
                       ? CompileCallOfKind(method, methodValue, values, implicitCount, method->BaseType, offset)
                       : CompileDispatch(method, methodValue, values, implicitCount, offset);
  methodValue.DecLock();
  for (TResVar& v : values) v.DecLock();
  return result;
}
