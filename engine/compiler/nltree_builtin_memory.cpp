#include "engine/compiler/nltree_builtin_memory.h"

#include <cstring>
#include <memory>
#include <typeinfo>

#include "engine/compiler/nltree_builtin_editing.h"
#include "engine/compiler/nltree_operator.h"
#include "engine/compiler/nltree_value.h"
#include "engine/foundation/nlmanaged.h"
#include "engine/types/nlvartypes_array.h"
#include "engine/types/nlvartypes_method.h"
#include "engine/types/nlvartypes_record.h"
#include "engine/types/nlvartypes_object.h"
#include "engine/types/nlvartypes_pointer.h"

namespace {

void RequireOneArgument(TNoltTree_Invoke* node) {
  if (node->Arguments.Count() != 1 || TNoltTree_Base::isEmpty(node->Arguments[0]))
    NoltExceptionFmt("Wrong number of parameters found, expected %d", {1}, node->Pos);
}

TNoltType* Unwrapped(TNoltType* t) {
  if (auto* typeType = NoltCast<TNoltType_Type>(t)) return typeType->TType;
  return t;
}

// The target type of a typed pointer variable; "Variable expected" for a
// pointer to constant data.
TNoltType* PointerTarget(TNoltTree_Base* node, TNoltType* pointerType, const TDocPos& argPos) {
  auto* pointer = NoltCast<TNoltType_Pointer>(pointerType);
  if (pointer == nullptr) NoltException("It's impossible!", node->Pos);
  if (pointer->PConst) NoltException("Variable expected", argPos);
  return pointer->PType;
}

TNoltGlobalVar* DefaultValue(TNoltCompilerBase* compiler, TNoltType* t) {
  return compiler->addManaged(t->NewGlobalVar());
}

// target := value, both already compiled; target keeps its own lock.
void Assign(TNoltTree_Base* source, const TResVar& target, TNoltTree_ExprBase* value, int32_t& offset) {
  TNoltTree_Operator assign(op_Assign, source);
  assign.setLeft(new TNoltTree_ResVar(target.IncLock(), source));
  assign.setRight(value);
  assign.Compile(offset);
}

}  // namespace

void CompileResetToDefault(TNoltTree_Base* source, const TResVar& var, int32_t& offset) {
  Assign(source, var, new TNoltTree_GlobalVar(DefaultValue(source->Compiler, var.VarType), source), offset);
}

void CompileFreshObject(TNoltTree_Base* source, const TResVar& object, int32_t& offset) {
  auto* objectType = static_cast<TNoltType_Object*>(object.VarType);
  for (int64_t length : {int64_t{0}, int64_t{objectType->DataSize}}) {
    TNoltTree_InternalMethod_SetLength resize(source->Compiler, &source->Pos);
    resize.CompilerOptions = source->CompilerOptions;
    resize.addArgument(new TNoltTree_ResVar(object.IncLock(), source));
    resize.addArgument(new TNoltTree_Integer(length, source));
    resize.Compile(offset);
  }
}

// --- New.

TNoltTree_InternalMethod_New::TNoltTree_InternalMethod_New(TNoltCompilerBase* compiler, const TDocPos* pos)
    : TNoltTree_InternalMethod(compiler, pos) {
  SpecialParam = spTypeArguments;
}

TNoltType* TNoltTree_InternalMethod_New::GetResultType() {
  if (ResultType == nullptr && Arguments.Count() > 0 && !isEmpty(Arguments[0]))
    if (auto* typeType = NoltCast<TNoltType_Type>(Arguments[0]->GetResultType())) ResultType = typeType->TType;
  return ResultType;
}

TResVar TNoltTree_InternalMethod_New::Compile(int32_t& offset) {
  Dest = NullResVar;
  if (auto* objectType = NoltCast<TNoltType_Object>(GetResultType())) return CompileObject(objectType, offset);
  RequireOneArgument(this);
  TNoltTree_ExprBase* arg = Arguments[0];
  TResVar var = arg->Compile(offset);
  try {
    TNoltType* target = var.VarType;
    bool pointerMode = target != nullptr && target->BaseType == ntPointer;
    if (pointerMode) target = PointerTarget(this, target, arg->Pos);
    if (target == nullptr || !var.Writeable()) NoltException("Variable expected", arg->Pos);
    TNoltTree_ExprBase* value;
    if (pointerMode) {
      auto* alloc = new TNoltTree_Invoke("AllocMem", this);
      alloc->addArgument(new TNoltTree_Integer(target->Size(), arg));
      value = alloc;
    } else {
      value = new TNoltTree_GlobalVar(DefaultValue(Compiler, target), arg);
    }
    Assign(arg, var, value, offset);
  } catch (...) {
    var.Spill(1);
    throw;
  }
  var.Spill(1);
  return TResVar{};
}

TResVar TNoltTree_InternalMethod_New::CompileObject(TNoltType* objectType, int32_t& offset) {
  if (Arguments.Count() < 1 || isEmpty(Arguments[0]))
    NoltExceptionFmt("Wrong number of parameters found, expected %d", {1}, Pos);
  TResVar result = TResVar::New(Compiler->getTempVar(objectType, 1));
  result.setWriteable(true);
  CompileFreshObject(this, result, offset);
  auto member = std::make_unique<TNoltTree_Operator>(op_Dot, this);
  member->setLeft(new TNoltTree_VarType(objectType, this));
  member->setRight(new TNoltTree_Field("Construct", this));
  if (member->GetResultType() != nullptr) {
    TNoltTree_Invoke construct(member.release(), this);
    TNoltStackChild hung(construct, this);
    construct.ResultVar = result;
    while (Arguments.Count() > 1) construct.addArgument(Arguments[1]);
    TNoltTree_ExprBase* chosen = construct.ResolvedExpr();
    TDocPos at = chosen ? chosen->Pos : Pos;
    auto* method = NoltCast<TNoltType_Method>(chosen ? chosen->GetResultType() : nullptr);
    if (method == nullptr) NoltException("Invalid construct method", at);
    if (NoltCast<TNoltType_MethodOfObject>(method) != nullptr)
      NoltExceptionFmt("Invalid construct method: \"%s\"", {"Not static method"}, at);
    if (method->Res == nullptr || !method->Res->SameType(objectType, true))
      NoltExceptionFmt("Invalid construct method: \"%s\"", {"Result is not object type"}, at);
    result = construct.Compile(offset);
  }
  result.setConstant(true);
  return result;
}

// --- Dispose.

TNoltTree_InternalMethod_Dispose::TNoltTree_InternalMethod_Dispose(TNoltCompilerBase* compiler, const TDocPos* pos)
    : TNoltTree_InternalMethod(compiler, pos) {
  SpecialParam = spExpression;
}

TResVar TNoltTree_InternalMethod_Dispose::Compile(int32_t& offset) {
  Dest = NullResVar;
  RequireOneArgument(this);
  TNoltTree_ExprBase* arg = Arguments[0];
  TResVar var = arg->Compile(offset);
  try {
    TNoltType* target = var.VarType;
    bool pointerMode = !FunctionOnly && target != nullptr && target->BaseType == ntPointer;
    if (pointerMode) target = PointerTarget(this, target, arg->Pos);
    if ((target == nullptr && !pointerMode) || !var.Writeable()) NoltException("Variable expected", arg->Pos);
    auto pointee = [&]() -> TNoltTree_ExprBase* {
      if (!pointerMode) return new TNoltTree_ResVar(var.IncLock(), this);
      auto* deref = new TNoltTree_Operator(op_Deref, this);
      deref->setLeft(new TNoltTree_ResVar(var.IncLock(), this));
      return deref;
    };
    bool hasRoutine = target != nullptr && HasMethodOverload(Compiler, "_Dispose", {target}, nullptr);
    if (hasRoutine) {
      TNoltTree_Invoke dispose("_Dispose", this);
      dispose.addArgument(pointee());
      TResVar done = dispose.Compile(offset);
      done.Spill(1);
    } else if (pointerMode && target != nullptr && target->NeedFinalization()) {
      // No generated routine yet: the target's managed content is released
      // in place, so freeing the memory loses nothing.
      std::unique_ptr<TNoltTree_ExprBase> deref(pointee());
      TResVar content = deref->Compile(offset);
      Compiler->FinalizeVar(content, offset, &Pos);
      content.Spill(1);
    }
    if (!FunctionOnly) {
      if (pointerMode) {
        TNoltTree_Invoke freeMem("FreeMem", this);
        freeMem.addArgument(new TNoltTree_ResVar(var.IncLock(), this));
        freeMem.Compile(offset);
      } else if (!hasRoutine) {
        CompileResetToDefault(arg, var, offset);
      }
    }
  } catch (...) {
    var.Spill(1);
    throw;
  }
  var.Spill(1);
  return TResVar{};
}

// --- Default.

bool TNoltTree_InternalMethod_Default::isConstant() {
  if (ConstantState == 0)
    SetConstantState(Arguments.Count() == 1 && !isEmpty(Arguments[0]) && Arguments[0]->isConstant());
  return ConstantState == 2;
}

TNoltType* TNoltTree_InternalMethod_Default::GetResultType() {
  if (ResultType == nullptr && Arguments.Count() == 1 && !isEmpty(Arguments[0]))
    ResultType = Unwrapped(Arguments[0]->GetResultType());
  return ResultType;
}

TNoltGlobalVar* TNoltTree_InternalMethod_Default::Evaluate() {
  if (ConstantValue != nullptr) return ConstantValue;
  RequireOneArgument(this);
  auto* typeType = NoltCast<TNoltType_Type>(Arguments[0]->GetResultType());
  if (typeType == nullptr || typeType->TType == nullptr) NoltException("Type expected", Pos);
  ConstantValue = DefaultValue(Compiler, typeType->TType);
  return ConstantValue;
}

TResVar TNoltTree_InternalMethod_Default::Compile(int32_t& offset) {
  // The answer is the variable itself, never the caller's destination.
  Dest = NullResVar;
  RequireOneArgument(this);
  // A constant is a type's default value, or the reason it is none.
  if (isConstant()) return TResVar::New(Evaluate());
  TNoltTree_ExprBase* arg = Arguments[0];
  TResVar var = arg->Compile(offset);
  if (!var.HasType() || NoltCast<TNoltType_Type>(var.VarType) != nullptr) {
    var.Spill(1);
    NoltException("Cannot be evaluated at runtime", Pos);
  }
  if (!var.Writeable()) {
    var.Spill(1);
    NoltException("Variable expected", Pos);
  }
  if (NoltCast<TNoltType_Object>(var.VarType) != nullptr) CompileFreshObject(this, var, offset);
  else CompileResetToDefault(arg, var, offset);
  return var;
}

// --- Swap.

TNoltTree_InternalMethod_Swap::TNoltTree_InternalMethod_Swap(TNoltCompilerBase* compiler, const TDocPos* pos)
    : TNoltTree_InternalMethod(compiler, pos) {
  if (TNoltGlobalVar* swap = compiler->getGlobalVar("_Swap")) setMethodExpr(new TNoltTree_GlobalVar(swap, this));
}

TResVar TNoltTree_InternalMethod_Swap::Compile(int32_t& offset) {
  if (Arguments.Count() != 2 || isEmpty(Arguments[0]) || isEmpty(Arguments[1]))
    NoltExceptionFmt("Wrong number of parameters found, expected %d", {2}, Pos);
  TNoltType* a = Arguments[0]->GetResultType();
  TNoltType* b = Arguments[1]->GetResultType();
  if (a == nullptr || b == nullptr || a->Size() <= 0 || a->Size() != b->Size() || !a->SameType(b, true))
    NoltExceptionFmt("Don't know which overloaded method to call with params (%s)", {ArgumentTypesText()}, Pos);
  auto* size = new TNoltTree_Integer(a->Size(), this);
  addArgument(size);
  struct TTakeBack {
    TNoltTree_InternalMethod_Swap* Self;
    TNoltTree_ExprBase* Size;
    ~TTakeBack() {
      Size->setParent(nullptr);
      delete Size;
    }
  } takeBack{this, size};
  return TNoltTree_InternalMethod::Compile(offset);
}

// --- Objectify.

TNoltType* TNoltTree_InternalMethod_Objectify::GetResultType() {
  if (ResultType == nullptr && Arguments.Count() == 1 && !isEmpty(Arguments[0])) {
    TNoltType* t = Arguments[0]->GetResultType();
    if (t != nullptr && typeid(*t) == typeid(TNoltType_Method)) {
      auto* method = static_cast<TNoltType_Method*>(t);
      ResultType = Compiler->addManagedType(new TNoltType_MethodOfObject(Compiler, method->Params, method->Res));
    }
  }
  return ResultType;
}

TResVar TNoltTree_InternalMethod_Objectify::Compile(int32_t& offset) {
  Dest = NullResVar;
  RequireOneArgument(this);
  if (GetResultType() == nullptr) NoltException("Normal method expected", Pos);
  TNoltGlobalVar* set = Compiler->getGlobalVar("_Objectify");
  auto* overloads = set ? NoltCast<TNoltType_OverloadedMethod>(set->VarType) : nullptr;
  if (overloads == nullptr || !overloads->OnMissingOverload)
    NoltExceptionFmt("Unknown declaration \"%s\"", {"_Objectify"}, Pos);
  TNoltGlobalVar* forward = overloads->OnMissingOverload(overloads, nullptr, {}, ResultType);
  if (forward == nullptr || forward->Ptr == nullptr) NoltException("It's impossible!", Pos);
  TResVar method = Arguments[0]->Compile(offset);
  auto** self = reinterpret_cast<void**>(static_cast<uint8_t*>(forward->Ptr) + 8);
  if (method.Location == vlGlobalVar) {
    if (method.GlobalVar->Ptr == nullptr) NoltException("It's impossible!", Pos);
    *self = method.GlobalVar->Ptr;
    method.Spill(1);
    TResVar result = TResVar::New(forward);
    result.setConstant(true);
    return result;
  }
  // The method is known only at run time: it is kept in a temporary of the
  // enclosing routine, which self points at.
  TResVar held = TResVar::New(Compiler->getTempVar(ntPointer, 1));
  held.setWriteable(true);
  TResVar value = method;
  value.VarType = held.VarType;
  TResVar none;
  held.VarType->Eval(op_Assign, none, held, value, 0, offset, &Pos);
  method.Spill(1);
  // A variable of its own over the self part: moving the routine's own
  // variable would move where its code is kept.
  auto* selfPart = new TNoltGlobalVar(Compiler->getBaseType(ntPointer), static_cast<void*>(self), false);
  Compiler->addManagedDecl(selfPart);
  TResVar selfField = TResVar::New(selfPart);
  selfField.setWriteable(true, false);
  TNoltTree_Operator assign(op_Assign, this);
  assign.setLeft(new TNoltTree_ResVar(selfField, this));
  auto* address = new TNoltTree_Operator(op_Addr, this);
  address->setLeft(new TNoltTree_ResVar(held.IncLock(), this));
  assign.setRight(address);
  assign.Compile(offset);
  TResVar result = TResVar::New(forward);
  result.setConstant(true);
  return result;
}

// --- Deep copy.

namespace {

// target, zero-filled, receives a copy of source that shares nothing.
void CopyUnshared(TNoltCompilerBase* compiler, TNoltType* t, const void* source, void* target) {
  switch (t->BaseType) {
    case ntRecord:
      if (auto* record = NoltCast<TNoltType_Record>(t); record && t->NeedInitialization()) {
        for (int32_t i = 0; i < record->FieldMap->Count(); ++i) {
          const TRecordField& field = record->FieldMap->getItemI(i);
          CopyUnshared(compiler, field.FieldType, static_cast<const uint8_t*>(source) + field.Offset,
                       static_cast<uint8_t*>(target) + field.Offset);
        }
        return;
      }
      break;
    case ntDynArray:
      if (auto* array = NoltCast<TNoltType_DynArray>(t); array && array->PType != nullptr &&
                                                               NoltCast<TNoltType_Object>(t) == nullptr) {
        const void* from = *static_cast<void* const*>(source);
        void*& to = *static_cast<void**>(target);
        if (from == to) return;
        const int64_t length = from ? NoltArrayLength(from) : 0;
        const auto size = static_cast<size_t>(array->PType->Size());
        NoltArraySetLength(to, length, size);
        if (length == 0) return;
        if (!array->PType->NeedInitialization()) {
          std::memcpy(to, from, static_cast<size_t>(length) * size);
          return;
        }
        for (int64_t i = 0; i < length; ++i)
          CopyUnshared(compiler, array->PType, static_cast<const uint8_t*>(from) + i * size,
                       static_cast<uint8_t*>(to) + i * size);
        return;
      }
      break;
    case ntShortString: std::memcpy(target, source, 256); return;
    case ntAnsiString:
    case ntWideString:
    case ntUnicodeString: {
      const void* from = *static_cast<void* const*>(source);
      void*& to = *static_cast<void**>(target);
      NoltStringRelease(to);
      if (from == nullptr) return;
      const TNoltStringHeader* header = NoltStringHeader(from);
      to = NoltStringAllocate(header->Length, header->ElementSize, header->CodePage);
      std::memcpy(to, from, static_cast<size_t>(header->Length) * header->ElementSize);
      return;
    }
    default: break;
  }
  // Everything else (static arrays included) is assigned as a whole.
  std::unique_ptr<TNoltGlobalVar> from(t->NewGlobalVar(const_cast<void*>(source)));
  std::unique_ptr<TNoltGlobalVar> to(t->NewGlobalVar(target));
  t->EvalConst(op_Assign, to.get(), from.get(), 0);
}

}  // namespace

TNoltGlobalVar* NewUnsharedCopy(TNoltCompilerBase* compiler, TNoltGlobalVar* source) {
  TNoltGlobalVar* copy = source->VarType->NewGlobalVar();
  CopyUnshared(compiler, source->VarType, source->Ptr, copy->Ptr);
  return copy;
}

bool TNoltTree_InternalMethod_DeepCopy::isConstant() {
  if (ConstantState == 0)
    SetConstantState(Arguments.Count() == 1 && !isEmpty(Arguments[0]) && Arguments[0]->isConstant());
  return ConstantState == 2;
}

TNoltType* TNoltTree_InternalMethod_DeepCopy::GetResultType() {
  if (ResultType == nullptr && Arguments.Count() == 1 && !isEmpty(Arguments[0]))
    ResultType = Unwrapped(Arguments[0]->GetResultType());
  return ResultType;
}

TNoltGlobalVar* TNoltTree_InternalMethod_DeepCopy::Evaluate() {
  if (ConstantValue != nullptr) return ConstantValue;
  RequireOneArgument(this);
  TNoltGlobalVar* source = Arguments[0]->Evaluate();
  TNoltType* t = GetResultType();
  if (source == nullptr || t == nullptr) NoltException("Invalid evaluation", Pos);
  TNoltGlobalVar* copy = t->NewGlobalVar();
  CopyUnshared(Compiler, t, source->Ptr, copy->Ptr);
  ConstantValue = Compiler->addManaged(copy);
  return ConstantValue;
}

TResVar TNoltTree_InternalMethod_DeepCopy::Compile(int32_t&) { NoltException("Cannot be evaluated at runtime", Pos); }

void RegisterMemoryBuiltins(TNoltBuiltinRegistry& registry) {
  registry.Add<TNoltTree_InternalMethod_New>("New");
  registry.Add<TNoltTree_InternalMethod_Dispose>("Dispose");
  registry.Add<TNoltTree_InternalMethod_Default>("Default");
  registry.Add<TNoltTree_InternalMethod_Swap>("Swap");
  registry.Add<TNoltTree_InternalMethod_Objectify>("Objectify");
}
