// Native method types and the built-ins native, Natify and Noltify: script
// routines become native entry addresses and native addresses routines
// scripts call.
#include "engine/compiler/nlcompiler.h"
#include "engine/compiler/nlffi.h"
#include "engine/compiler/nltree_value.h"
#include "engine/foundation/nlmanaged.h"
#include "engine/types/nlvartypes_pointer.h"

// --- The native method type.

TNoltType_NativeMethod::TNoltType_NativeMethod(TNoltType_Method* base, TFFIABI abi, TNoltCompilerBase* compiler,
                                               const std::string& name, PDocPos docPos)
    : TNoltType(ntUnknown, compiler, name, docPos), Base(base), ABI(abi) {}

std::string TNoltType_NativeMethod::TypeText() { return "native[" + ABIToString(ABI) + "] " + Base->TypeText(); }

TNoltType* TNoltType_NativeMethod::Clone(bool deepCopy) {
  auto* clone = new TNoltType_NativeMethod(Base, ABI, Compiler, Name());
  InitClone(clone, deepCopy);
  return clone;
}

bool TNoltType_NativeMethod::SameType(TNoltType* other, bool) {
  if (other == this) return true;
  auto* native = NoltCast<TNoltType_NativeMethod>(other);
  return native != nullptr && (native->Base == Base || Base->SameType(native->Base, true));
}

std::string TNoltType_NativeMethod::ToStringSource(TNoltGlobalVar*) {
  return "begin Result := '" + TypeText() + " (' + System.ToString(" +
         (IsMethodOfObject(Base) ? "System.TMethod" : "Pointer") + "(Param0)) + ')'; end;";
}

namespace {

TNoltType* Narrowed(TNoltType* right, TNoltType_Method* base) {
  if (auto* set = NoltCast<TNoltType_OverloadedMethod>(right))
    if (TNoltGlobalVar* member = set->getMethod(base)) return member->VarType;
  return right;
}

bool IsUntypedPointer(TNoltType* t) {
  auto* p = NoltCast<TNoltType_Pointer>(t);
  return p != nullptr && t->BaseType == ntPointer && p->PType == nullptr;
}

// Runs fn with the value's type seen as another type for the moment.
template <class F>
auto AsType(TNoltType*& slot, TNoltType* t, F fn) {
  TNoltType* kept = slot;
  slot = t;
  struct TRestore {
    TNoltType*& Slot;
    TNoltType* Kept;
    ~TRestore() { Slot = Kept; }
  } restore{slot, kept};
  return fn();
}

}  // namespace

TNoltType* TNoltType_NativeMethod::ResultType(EOperator op, TNoltType* right, EEvalFlags flags) {
  if (op != op_Assign || right == nullptr) {
    TNoltType* answer = Base->ResultType(op, right, flags);
    return answer == Base ? this : answer;
  }
  right = Narrowed(right, Base);
  Objectify = Compiler != nullptr && Compiler->HasOption(coAutoObjectify) && right != nullptr &&
              typeid(*right) == typeid(TNoltType_Method) && IsMethodOfObject(Base) &&
              Base->EqualParams(static_cast<TNoltType_Method*>(right), false, true);
  if (Objectify) return this;
  if (SameType(right, false)) return this;
  if (auto* m = NoltCast<TNoltType_Method>(right); m != nullptr && Base->SameType(m, true)) return this;
  return IsUntypedPointer(right) ? this : nullptr;
}

TNoltGlobalVar* TNoltType_NativeMethod::EvalConst(EOperator op, TNoltGlobalVar* left, TNoltGlobalVar* right,
                                                  EEvalFlags flags) {
  if (left == nullptr) return TNoltType::EvalConst(op, left, right, flags);
  return AsType(left->VarType, Base, [&]() -> TNoltGlobalVar* {
    if (op == op_Assign && right != nullptr && right->VarType == this)
      return AsType(right->VarType, Base, [&] { return Base->EvalConst(op, left, right, flags); });
    return Base->EvalConst(op, left, right, flags);
  });
}

TResVar TNoltType_NativeMethod::Eval(EOperator op, TResVar& dest, TResVar left, TResVar right, EEvalFlags flags,
                                     int32_t& offset, PDocPos pos) {
  if (right.VarType != nullptr) right.VarType = Narrowed(right.VarType, Base);
  if (op == op_Assign && NoltCast<TNoltType_Method>(right.VarType) != nullptr) {
    // A script routine assigned here is natified first.
    auto* compiler = NoltCast<TNoltCompiler>(Compiler);
    if (compiler == nullptr) NoltException("It's impossible!", *pos);
    TNoltTree_ExprBase* routine = new TNoltTree_ResVar(right, Compiler, pos);
    if (Objectify) {
      TNoltTree_InternalMethod* objectify = compiler->Builtins.Create("Objectify", Compiler, pos);
      if (objectify == nullptr) NoltException("It's impossible!", *pos);
      objectify->addArgument(routine);
      routine = objectify;
    }
    TNoltTree_InternalMethod_Natify natify(Compiler, pos);
    natify.addArgument(routine);
    TNoltGlobalVar* convention = Compiler->getGlobalVar("ffi_" + ABIToString(ABI));
    if (convention != nullptr) natify.addArgument(new TNoltTree_GlobalVar(convention, Compiler, pos));
    right = natify.Compile(offset);
  }
  if (NoltCast<TNoltType_NativeMethod>(right.VarType) != nullptr) right.VarType = Base;
  left.VarType = Base;
  return Base->Eval(op, dest, left, right, flags, offset, pos);
}

// --- native(M[, ABI]).

TNoltTree_InternalMethod_Native::TNoltTree_InternalMethod_Native(TNoltCompilerBase* compiler, const TDocPos* pos)
    : TNoltTree_InternalMethod(compiler, pos), ABIType(compiler->getGlobalType("TFFI_ABI")) {
  SpecialParam = spExpression;
}

namespace {

TNoltType* ArgumentType(TNoltTree_ExprBase* arg) {
  TNoltType* t = TNoltTree_Base::isEmpty(arg) ? nullptr : arg->GetResultType();
  if (auto* named = NoltCast<TNoltType_Type>(t)) return named->TType;
  return t;
}

}  // namespace

bool TNoltTree_InternalMethod_Native::isConstant() {
  if (ConstantState == 0) {
    TNoltType* t = Arguments.Count() >= 1 && !isEmpty(Arguments[0]) ? Arguments[0]->GetResultType() : nullptr;
    auto* named = NoltCast<TNoltType_Type>(t);
    SetConstantState(named != nullptr && NoltCast<TNoltType_Method>(named->TType) != nullptr);
  }
  return ConstantState == 2;
}

TNoltType* TNoltTree_InternalMethod_Native::GetResultType() {
  if (ResultType != nullptr) return ResultType;
  const int32_t count = Arguments.Count();
  if (count < 1 || count > 2 || isEmpty(Arguments[0])) return nullptr;
  TFFIABI abi = FFI_UNIX64;
  if (count == 2 && !isEmpty(Arguments[1])) {
    TNoltTree_ExprBase* convention = Arguments[1];
    abi = FFI_UNKNOWN_ABI;
    TNoltType* t = convention->GetResultType();
    if (convention->isConstant() && ABIType != nullptr && t != nullptr && t->SameType(ABIType, false)) {
      const int64_t value = convention->Evaluate()->ValueToInt();
      if (value > FFI_UNKNOWN_ABI && value < FFI_LAST_ABI && !ABIToString(static_cast<TFFIABI>(value)).empty())
        abi = static_cast<TFFIABI>(value);
    }
  }
  if (auto* method = NoltCast<TNoltType_Method>(ArgumentType(Arguments[0])))
    ResultType = Compiler->addManagedType(new TNoltType_NativeMethod(method, abi, Compiler, "", &Pos));
  return ResultType;
}

TNoltType_NativeMethod* TNoltTree_InternalMethod_Native::NativeType() {
  return NoltCast<TNoltType_NativeMethod>(GetResultType());
}

void TNoltTree_InternalMethod_Native::CheckArgumentCount() {
  if (Arguments.Count() < 1 || Arguments.Count() > 2 || isEmpty(Arguments[0]))
    NoltExceptionFmt("Wrong number of parameters found, expected %d", {2}, Pos);
}

void TNoltTree_InternalMethod_Native::CheckABI(TNoltType_NativeMethod* t) {
  if (t->ABI != FFI_UNKNOWN_ABI) return;
  TNoltTree_ExprBase* convention = Arguments[1];
  if (!convention->isConstant()) NoltException("Constant expression expected", convention->Pos);
  NoltExceptionFmt("%s expected", {ABIType != nullptr ? ABIType->TypeText() : "TFFI_ABI"}, convention->Pos);
}

TNoltGlobalVar* TNoltTree_InternalMethod_Native::Evaluate() {
  if (ConstantValue != nullptr) return ConstantValue;
  CheckArgumentCount();
  if (!isConstant() || NativeType() == nullptr) NoltException("Invalid cast", Arguments[0]->Pos);
  CheckABI(NativeType());
  ConstantValue = Compiler->getTypeVar(NativeType());
  return ConstantValue;
}

TResVar TNoltTree_InternalMethod_Native::Compile(int32_t&) { return TResVar::New(Evaluate()); }

// --- Natify and Noltify.

namespace {

// Calls the run-time routine name with the node's argument (borrowed),
// the closure list and the index of the template in it.
TResVar CompileRuntimeCall(TNoltTree_Base* node, const std::string& name, TNoltTree_ExprBase* arg,
                           TNoltGlobalVar* closures, int64_t index, TNoltType* resultType, int32_t& offset) {
  TNoltTree_Invoke call(name, node);
  // Borrowed: the node keeps the argument in its own list.
  arg->Parent = nullptr;
  call.addArgument(arg);
  call.addArgument(new TNoltTree_GlobalVar(closures, node));
  call.addArgument(new TNoltTree_Integer(index, node));
  TResVar result;
  try {
    result = call.Compile(offset);
  } catch (...) {
    arg->Parent = node;
    throw;
  }
  arg->Parent = node;
  result.VarType = resultType;
  return result;
}

void*& ListStorage(TNoltGlobalVar* closures) {
  if (closures == nullptr || closures->Ptr == nullptr) NoltException("It's impossible!");
  return *static_cast<void**>(closures->Ptr);
}

template <class T>
int64_t AppendTemplate(TNoltGlobalVar* closures, std::unique_ptr<T> templ, const TDocPos& pos) {
  if (templ == nullptr) NoltException("It's impossible!", pos);
  void*& list = ListStorage(closures);
  const int64_t index = list == nullptr ? 0 : NoltArrayLength(list);
  AppendClosure(list, templ.release());
  return index;
}

// Errors of the mapping are the argument's.
template <class F>
auto AtArgument(TNoltTree_ExprBase* arg, F make) {
  try {
    return make();
  } catch (const nlException& e) {
    if (e.DocPos().IsKnown()) throw;
    NoltException(e.Error(), arg->Pos);
  }
}

}  // namespace

TNoltTree_InternalMethod_Natify::TNoltTree_InternalMethod_Natify(TNoltCompilerBase* compiler, const TDocPos* pos)
    : TNoltTree_InternalMethod_Native(compiler, pos), Closures(compiler->getGlobalVar("!ffi_natify_closures")) {}

TNoltGlobalVar* TNoltTree_InternalMethod_Natify::Evaluate() { NoltException("Cannot be evaluated as constant", Pos); }

TResVar TNoltTree_InternalMethod_Natify::Compile(int32_t& offset) {
  CheckArgumentCount();
  TNoltType_NativeMethod* t = NativeType();
  TNoltTree_ExprBase* routine = Arguments[0];
  if (isConstant() || t == nullptr) NoltException("Invalid cast", routine->Pos);
  CheckABI(t);
  const int64_t index = AppendTemplate(
      Closures, AtArgument(routine, [&] { return NoltExportWrapper(Compiler->Emitter, nullptr, t->Base, t->ABI); }),
      routine->Pos);
  Dest = NullResVar;
  return CompileRuntimeCall(this, IsMethodOfObject(t->Base) ? "!ffi_natify_method" : "!ffi_natify", routine,
                            Closures, index, t, offset);
}

TNoltTree_InternalMethod_Noltify::TNoltTree_InternalMethod_Noltify(TNoltCompilerBase* compiler, const TDocPos* pos)
    : TNoltTree_InternalMethod(compiler, pos), Closures(compiler->getGlobalVar("!ffi_noltify_closures")) {}

TNoltType* TNoltTree_InternalMethod_Noltify::GetResultType() {
  if (ResultType != nullptr || Arguments.Count() != 1 || isEmpty(Arguments[0])) return ResultType;
  auto* native = NoltCast<TNoltType_NativeMethod>(Arguments[0]->GetResultType());
  if (native == nullptr) return nullptr;
  ResultType = native->Base;
  if (ResultType->BaseType != ntImportedMethod) {
    ResultType = native->Base->Clone(false);
    ResultType->setBaseType(ntImportedMethod);
    Compiler->addManagedType(ResultType);
  }
  return ResultType;
}

TNoltGlobalVar* TNoltTree_InternalMethod_Noltify::Evaluate() { NoltException("Cannot be evaluated as constant", Pos); }

TResVar TNoltTree_InternalMethod_Noltify::Compile(int32_t& offset) {
  if (Arguments.Count() != 1 || isEmpty(Arguments[0]))
    NoltExceptionFmt("Wrong number of parameters found, expected %d", {1}, Pos);
  TNoltTree_ExprBase* pointer = Arguments[0];
  if (GetResultType() == nullptr) NoltException("Invalid cast", pointer->Pos);
  auto* native = static_cast<TNoltType_NativeMethod*>(pointer->GetResultType());
  const int64_t index = AppendTemplate(
      Closures, AtArgument(pointer, [&] { return NoltImportWrapper(nullptr, native->Base, native->ABI); }),
      pointer->Pos);
  Dest = NullResVar;
  return CompileRuntimeCall(this, IsMethodOfObject(native->Base) ? "!ffi_noltify_method" : "!ffi_noltify", pointer,
                            Closures, index, ResultType, offset);
}
