/*
 * Compiles array built-ins by checking the argument types and then emitting calls of "_Array..."
 * routines. Most are rows of one table, read by a single node class that works out the result
 * type, checks the needed operator and makes an ordinary call. Contains and Remove build on the
 * IndexOf row, while Slice prepares its own checked bounds and result variable. Result types are
 * cached in ResultType at the first success. Values used several times are held in temporaries,
 * with guards that release them when an error ends the compile.
 */
#include "engine/compiler/nltree_builtin_arrays.h"

#include <memory>

#include "engine/compiler/nltree_builtin_editing.h"
#include "engine/compiler/nltree_builtin_memory.h"
#include "engine/compiler/nltree_builtin_ordinal.h"
#include "engine/compiler/nltree_if.h"
#include "engine/compiler/nltree_operator.h"
#include "engine/compiler/nltree_statement.h"
#include "engine/compiler/nltree_value.h"
#include "engine/types/nlvartypes_array.h"
#include "engine/types/nlvartypes_method.h"

// Tells GetResultType how to derive the type of a call. arInt32, arIntegerArray and arBoolean are
// settled without looking at the arguments; the others need the array's element type first.
enum EArrayResult : int32_t {
  arInt32,          // an index
  arIntegerArray,   // indices
  arElement,        // one of the elements
  arSum,            // Double for floats, Int64 for integers, else the element
  arNumericDouble,  // Double for numbers, else the element
  arDouble,
  arSameArray,      // both arguments' array type, when they agree
  arCopyType,       // the type a copy of the argument has
  arBoolean,
};

// One row describes one built-in. For IndexOf, Arity 2 and ArrayIndex 1 mean two arguments with
// the array second, as in IndexOf(Item, A); ArrayMin has 1 and 0, as its sole argument is the
// array.
struct TNoltArrayRoutineRule {
  const char* Name;
  const char* Routine;
  int32_t Arity;
  int32_t ArrayIndex;  // the argument whose element type counts
  EOperator Needs;     // op_Unknown when the routine needs none
  EArrayResult Result;
  const char* NoArray;  // the message when the arguments are no arrays
};

namespace {

// IndexOf must stay the first row, because NewIndexOf picks it by position. Nodes and factories
// keep references to rows, which stay valid since the table lives as long as the program.
const TNoltArrayRoutineRule ArrayRoutineRules[] = {
    {"IndexOf", "_ArrayIndexOf", 2, 1, op_cmp_Equal, arInt32, "Array expected"},
    {"IndicesOf", "_ArrayIndicesOf", 2, 1, op_cmp_Equal, arIntegerArray, "Array expected"},
    {"ArrayMin", "_ArrayMin", 1, 0, op_cmp_LessThan, arElement, "Array expected"},
    {"ArrayMax", "_ArrayMax", 1, 0, op_cmp_GreaterThan, arElement, "Array expected"},
    {"ArraySum", "_ArraySum", 1, 0, op_Plus, arSum, "Array expected"},
    {"ArrayMean", "_ArrayMean", 1, 0, op_Plus, arNumericDouble, "Array expected"},
    {"ArrayMedian", "_ArrayMedian", 1, 0, op_Unknown, arNumericDouble, "Array expected"},
    {"ArrayMode", "_ArrayMode", 1, 0, op_cmp_Equal, arElement, "Array expected"},
    {"ArrayVariance", "_ArrayVariance", 1, 0, op_Unknown, arNumericDouble, "Array expected"},
    {"ArrayStdev", "_ArrayStdev", 1, 0, op_Unknown, arDouble, "Array expected"},
    {"ArrayDifference", "_ArrayDifference", 2, 0, op_cmp_Equal, arSameArray, "Invalid evaluation"},
    {"ArraySymDifference", "_ArraySymDifference", 2, 0, op_cmp_Equal, arSameArray, "Invalid evaluation"},
    {"ArrayIntersection", "_ArrayIntersection", 2, 0, op_cmp_Equal, arSameArray, "Invalid evaluation"},
    {"Unique", "_ArrayUnique", 1, 0, op_cmp_Equal, arCopyType, "Array expected"},
    {"ArrayEquals", "_ArrayEquals", 2, 0, op_Unknown, arBoolean, "Array expected"},
};

// Null when the type is not of the array family. GetResultType passes in a null array type too and
// counts on getting null back.
TNoltType* ElementOf(TNoltType* arrayType) {
  auto* array = NoltCast<TNoltType_DynArray>(arrayType);
  return array ? array->PType : nullptr;
}

TNoltType* ArrayFamily(TNoltType* t) { return NoltCast<TNoltType_DynArray>(t) ? t : nullptr; }

// Used for error texts. A missing type gives an empty string, so the message can still be built
// when an element type is null; a type without a name shows its type text.
std::string TypeName(TNoltType* t) {
  if (t == nullptr) return "";
  return t->Name().empty() ? t->TypeText() : t->Name();
}

// Both range tests lean on the order of the base type enumeration: a type added between the end
// points is taken in without any change here.
bool IsNumeric(ENoltBaseType bt) { return bt >= ntUInt8 && bt <= ntDouble; }
bool IsInteger(ENoltBaseType bt) { return bt >= ntUInt8 && bt <= ntInt64; }

}  // namespace

// --- Calls of generated routines.

TNoltTree_InternalMethod_ArrayRoutine::TNoltTree_InternalMethod_ArrayRoutine(TNoltCompilerBase* compiler,
                                                                             const TDocPos* pos,
                                                                             const TNoltArrayRoutineRule& rule)
    : TNoltTree_InternalMethod(compiler, pos), FRule(rule) {}

TNoltType* TNoltTree_InternalMethod_ArrayRoutine::ArrayArgumentType() {
  // A wrong count or an empty argument gives null instead of an error, because a type may be asked
  // for before Compile has checked the call.
  if (Arguments.Count() != FRule.Arity) return nullptr;
  for (int32_t i = 0; i < Arguments.Count(); ++i)
    if (isEmpty(Arguments[i])) return nullptr;
  return ArrayFamily(Arguments[FRule.ArrayIndex]->GetResultType());
}

TNoltType* TNoltTree_InternalMethod_ArrayRoutine::GetResultType() {
  // Only a type that was found is cached. A null answer is worked out again at the next call, so
  // arguments that become usable later still count.
  if (ResultType != nullptr) return ResultType;
  auto base = [this](ENoltBaseType bt) { return Compiler->getBaseType(bt); };
  // These types are known even when the arguments are wrong. Compile therefore checks the array
  // type separately and does not rely on a null result type.
  switch (FRule.Result) {
    case arInt32: return ResultType = base(ntInt32);
    case arIntegerArray: return ResultType = Compiler->getGlobalType("TIntegerArray");
    case arBoolean: return ResultType = base(ntBoolean);
    default: break;
  }
  TNoltType* arrayType = ArrayArgumentType();
  TNoltType* element = ElementOf(arrayType);
  if (element == nullptr) return nullptr;
  ENoltBaseType bt = element->BaseType;
  switch (FRule.Result) {
    case arElement: ResultType = element; break;
    case arSum:
      // Widens the sum: an array of UInt8 gives Int64 and an array of Double gives Double. Any
      // other element type, such as a string, keeps its own type, as its plus operator yields
      // that.
      ResultType = bt >= ntCurrency && bt <= ntDouble ? base(ntDouble) : IsInteger(bt) ? base(ntInt64) : element;
      break;
    case arNumericDouble: ResultType = IsNumeric(bt) ? base(ntDouble) : element; break;
    case arDouble: ResultType = base(ntDouble); break;
    case arSameArray: {
      // When the second argument is no array or has another type, ResultType stays null, and
      // Compile turns that into the row's message.
      TNoltType* other = ArrayFamily(Arguments[1]->GetResultType());
      if (other != nullptr && arrayType->SameType(other, true)) ResultType = arrayType;
      break;
    }
    // The result can differ from the argument's type: a static array comes back as a dynamic one.
    case arCopyType: ResultType = CopyResultType(Compiler, arrayType); break;
    default: break;
  }
  return ResultType;
}

TResVar TNoltTree_InternalMethod_ArrayRoutine::Compile(int32_t& offset) {
  // Drops a destination set by the caller, so the answer is to be taken from the returned value.
  Dest = NullResVar;
  bool countFits = Arguments.Count() == FRule.Arity;
  for (int32_t i = 0; countFits && i < Arguments.Count(); ++i) countFits = !isEmpty(Arguments[i]);
  if (!countFits) NoltExceptionFmt("Wrong number of parameters found, expected %d", {FRule.Arity}, Pos);
  TNoltType* arrayType = ArrayArgumentType();
  if (arrayType == nullptr || GetResultType() == nullptr) NoltException(FRule.NoArray, Pos);
  TNoltType* element = ElementOf(arrayType);
  // The boolean result type is fixed, so GetResultType has not looked at the second argument; it
  // is checked here. The direction matters: the first array's elements must accept the second's.
  if (FRule.Result == arBoolean) {
    TNoltType* other = ArrayFamily(Arguments[1]->GetResultType());
    if (other == nullptr) NoltException(FRule.NoArray, Pos);
    TNoltType* otherElement = ElementOf(other);
    if (element == nullptr || otherElement == nullptr || !element->AssignableFrom(otherElement))
      NoltExceptionFmt("Operator \"%s\" not compatible with types \"%s\" and \"%s\"",
                       {"cmp_Equal", TypeName(element), TypeName(otherElement)},
                       Pos);
  }
  // The element type needs the operator only if no overload of the routine already fits these
  // arguments and result. A declared overload thus makes the built-in usable for elements that
  // lack, say, a less-than operator.
  if (FRule.Needs != op_Unknown && !HasMethodOverload(Compiler, FRule.Routine, ArgumentTypes(), ResultType))
    RequireOperators(Compiler, {FRule.Needs}, element, Pos);
  TNoltGlobalVar* routine = Compiler->getGlobalVar(FRule.Routine);
  if (routine == nullptr) NoltExceptionFmt("Unknown declaration \"%s\"", {FRule.Routine}, Pos);
  // Set after the checks, so a failed check leaves the method expression as it was. From here on
  // the node compiles like any call.
  setMethodExpr(new TNoltTree_GlobalVar(routine, this));
  return TNoltTree_InternalMethod::Compile(offset);
}

// --- Contains and Remove.

namespace {

// The caller owns the new node. It takes compiler and position from source, so errors point at the
// built-in that was written.
TNoltTree_InternalMethod_ArrayRoutine* NewIndexOf(TNoltTree_Base* source) {
  return new TNoltTree_InternalMethod_ArrayRoutine(source->Compiler, &source->Pos, ArrayRoutineRules[0]);
}

}  // namespace

TNoltTree_InternalMethod_Contains::TNoltTree_InternalMethod_Contains(TNoltCompilerBase* compiler, const TDocPos* pos)
    : TNoltTree_InternalMethod(compiler, pos) {
  ResultType = compiler->getBaseType(ntLongBool);
}

TResVar TNoltTree_InternalMethod_Contains::Compile(int32_t& offset) {
  // No argument check is needed here: the IndexOf node checks count and types itself when the
  // comparison compiles it.
  TNoltTree_Operator found(op_cmp_GreaterThan, this);
  // The comparison answers where the caller asks, so a caller that needs
  // the answer in a variable does not find it on the value stack.
  found.setDest(Dest);
  auto* indexOf = NewIndexOf(this);
  // The arguments move to the IndexOf node. The own list is emptied first, so that no node sits in
  // two lists.
  std::vector<TNoltTree_ExprBase*> moved = Arguments.ExportToArray();
  Arguments.Clear();
  for (TNoltTree_ExprBase* arg : moved) indexOf->addArgument(arg);
  found.setLeft(indexOf);
  // IndexOf answers -1 for no match and 0 for a match at the first element, so the test has to be
  // greater than -1, not greater than 0.
  found.setRight(new TNoltTree_Integer(-1, this));
  TResVar result = found.Compile(offset);
  Dest = found.Dest;
  return result;
}

TNoltType* TNoltTree_InternalMethod_Remove::GetResultType() {
  // The answer has the type of the item looked for, not the array's element type; the assignment
  // in the generated body converts if they differ.
  if (ResultType == nullptr && Arguments.Count() > 0 && !isEmpty(Arguments[0]))
    ResultType = Arguments[0]->GetResultType();
  return ResultType;
}

TResVar TNoltTree_InternalMethod_Remove::Compile(int32_t& offset) {
  Dest = NullResVar;
  if (Arguments.Count() != 2) NoltExceptionFmt("Wrong number of parameters found, expected %d", {2}, Pos);
  TResVar item, array, index;
  // Declared before the first value is made, so each later error exit releases whatever is held by
  // then.
  struct TRelease {
    TResVar *A, *B, *C;
    ~TRelease() {
      A->Spill(1);
      B->Spill(1);
      C->Spill(1);
    }
  } release{&item, &array, &index};
  // Item and array are compiled once, into temporaries. The array is used by the search, the read
  // and the deletion, and an expression with side effects must not run three times.
  if (isEmpty(Arguments[0]) || !Arguments[0]->CompileToTemporary(offset, item, 0)) NoltException("Invalid evaluation", Pos);
  if (isEmpty(Arguments[1]) || !Arguments[1]->CompileToTemporary(offset, array, 0)) NoltException("Invalid evaluation", Pos);
  // A static array has a fixed length and cannot lose an element, so only dynamic arrays pass.
  if (!array.HasType() || array.VarType->BaseType != ntDynArray) NoltException("Dynamic array expected", Pos);
  TNoltType* resultType = GetResultType();
  if (resultType == nullptr) NoltException("Invalid evaluation", Pos);
  TResVar result = TResVar::New(Compiler->getTempVar(resultType, 1));
  // A reused temporary may hold an earlier answer: not found means default.
  CompileResetToDefault(this, result, offset);
  {
    // The search node is needed just until its answer is in index; the block destroys it before
    // the condition is built.
    std::unique_ptr<TNoltTree_InternalMethod_ArrayRoutine> indexOf(NewIndexOf(this));
    indexOf->addArgument(new TNoltTree_ResVar(item.IncLock(), this));
    indexOf->addArgument(new TNoltTree_ResVar(array.IncLock(), this));
    if (!indexOf->CompileToTemporary(offset, index, 0)) NoltException("Invalid evaluation", Pos);
  }
  // Generates: if index > -1, then result := array[index] and Delete(array, index, 1). With A =
  // [4, 7, 9] and item 7, index is 1, the result is 7 and A becomes [4, 9].
  TNoltTree_If found(this);
  auto* test = new TNoltTree_Operator(op_cmp_GreaterThan, this);
  test->setLeft(new TNoltTree_ResVar(index.IncLock(), this));
  test->setRight(new TNoltTree_Integer(-1, this));
  found.setCondition(test);
  auto* body = new TNoltTree_StatementList(this);
  auto* take = new TNoltTree_Operator(op_Assign, this);
  auto* element = new TNoltTree_Operator(op_Index, this);
  element->setLeft(new TNoltTree_ResVar(array.IncLock(), this));
  element->setRight(new TNoltTree_ResVar(index.IncLock(), this));
  take->setLeft(new TNoltTree_ResVar(result.IncLock(), this));
  take->setRight(element);
  // The read must come before the deletion: afterwards the same index names the following element,
  // or none.
  body->addStatement(take);
  auto* drop = new TNoltTree_InternalMethod_Delete(Compiler, &Pos);
  // The node is made from compiler and position alone, so the options in force at this call have
  // to be copied by hand.
  drop->CompilerOptions = CompilerOptions;
  drop->addArgument(new TNoltTree_ResVar(array.IncLock(), this));
  drop->addArgument(new TNoltTree_ResVar(index.IncLock(), this));
  drop->addArgument(new TNoltTree_Integer(1, this));
  body->addStatement(drop);
  found.setBody(body);
  found.Compile(offset);
  // The answer is a temporary, so it is marked constant and cannot be used as the target of an
  // assignment.
  result.setConstant(true);
  return result;
}

// --- Slice.

TNoltType* TNoltTree_InternalMethod_Slice::GetResultType() {
  if (ResultType == nullptr && Arguments.Count() > 0 && !isEmpty(Arguments[0])) {
    TNoltType* t = Arguments[0]->GetResultType();
    if (t != nullptr && t->BaseType == ntDynArray) ResultType = t;
    else if (t != nullptr && t->BaseType == ntStaticArray) ResultType = NewDynArrayType(Compiler, ElementOf(t));
  }
  return ResultType;
}

TResVar TNoltTree_InternalMethod_Slice::Compile(int32_t& offset) {
  Dest = NullResVar;
  TResVar array;
  // The result type is asked for first: it is null for an empty list, which keeps Arguments[0]
  // from being read when there is none.
  if (GetResultType() == nullptr || isEmpty(Arguments[0]) || !Arguments[0]->CompileToTemporary(offset, array, 0))
    NoltException("Array expected", Pos);
  if (Arguments.Count() != 4) {
    // The guard that releases the array is set up further down, so this exit has to release it by
    // hand.
    array.Spill(1);
    NoltExceptionFmt("Wrong number of parameters found, expected %d", {4}, Pos);
  }
  TNoltType* element = ElementOf(array.VarType);
  // The bounds are read once and checked before any element is read: a
  // step of 0 or a part outside the array is an error, not a bad read.
  TResVar bounds[3];
  struct TRelease {
    TResVar* Array;
    TResVar* Bounds;
    ~TRelease() {
      Array->Spill(1);
      for (int i = 0; i < 3; ++i) Bounds[i].Spill(1);
    }
  } release{&array, bounds};
  TNoltType* sizeInt = Compiler->getBaseType(ntInt64);
  for (int32_t i = 0; i < 3; ++i) {
    TNoltTree_ExprBase* arg = Arguments[i + 1];
    TResVar value;
    if (isEmpty(arg) || !arg->CompileToTemporary(offset, value, 0)) NoltException("Invalid evaluation", Pos);
    if (!IsInteger(value.VarType->IntegerBaseType())) {
      value.Spill(1);
      NoltException("Invalid evaluation", arg->Pos);
    }
    // Each bound is copied into an Int64 variable of its own, whatever integer type it came in, so
    // the check and the slice see the same values. The assignment gets value without an extra
    // lock, and it is not spilled here, so its hold goes over to the node.
    bounds[i] = TResVar::New(Compiler->getTempVar(sizeInt, 1));
    TNoltTree_Operator assign(op_Assign, arg);
    assign.setLeft(new TNoltTree_ResVar(bounds[i].IncLock(), arg));
    assign.setRight(new TNoltTree_ResVar(value, arg));
    assign.Compile(offset);
  }
  TResVar result = TResVar::New(Compiler->getTempVar(ResultType, 1));
  Compiler->InitializeVar(result, offset, &Pos);
  TResVar source = array;
  // Only this copy of the reference is made writeable, since taking an address is refused for a
  // constant; array itself keeps its state.
  source.setWriteable(true, false);
  if (array.VarType->BaseType == ntDynArray) source.VarType = Compiler->getBaseType(ntPointer);
  auto sourceNode = [&]() -> TNoltTree_ExprBase* {
    // A dynamic array is passed as its own pointer, while a static array needs its address taken.
    // Each call makes a new node.
    if (array.VarType->BaseType == ntDynArray) return new TNoltTree_ResVar(source.IncLock(), this);
    auto* address = new TNoltTree_Operator(op_Addr, this);
    address->setLeft(new TNoltTree_ResVar(source.IncLock(), this));
    return address;
  };
  auto lengthNode = [&] { return LengthOf(array, this); };
  {
    // For Slice(A, 1, 4, 2) on five elements this emits _ArraySliceCheck(5, 1, 4, 2). It must stay
    // ahead of the slicing call, which relies on checked bounds.
    TNoltTree_Invoke check("_ArraySliceCheck", this);
    check.addArgument(lengthNode());
    for (TResVar& bound : bounds) check.addArgument(new TNoltTree_ResVar(bound.IncLock(), this));
    check.Compile(offset);
  }
  TResVar resultPointer = result;
  // The routine serves all element types, so the result goes in as an untyped pointer; the element
  // size and the copy routine tell it how to fill the array.
  resultPointer.VarType = Compiler->getBaseType(ntPointer);
  TNoltTree_Invoke slice("_ArraySlice", this);
  slice.addArgument(sourceNode());
  slice.addArgument(new TNoltTree_Integer(element->Size(), this));
  slice.addArgument(lengthNode());
  for (TResVar& bound : bounds) slice.addArgument(new TNoltTree_ResVar(bound.IncLock(), this));
  slice.addArgument(new TNoltTree_ResVar(ElementCopyRoutine(Compiler, element), this));
  slice.addArgument(new TNoltTree_ResVar(resultPointer.IncLock(), this));
  slice.Compile(offset);
  result.setConstant(true);
  return result;
}

void RegisterArrayBuiltins(TNoltBuiltinRegistry& registry) {
  for (const TNoltArrayRoutineRule& rule : ArrayRoutineRules)
    registry.Add(rule.Name, [&rule](TNoltCompilerBase* c, const TDocPos* p) {
      // The capture refers to the table row, not to the loop variable's scope, so the factory can
      // be called long after the loop has ended.
      return new TNoltTree_InternalMethod_ArrayRoutine(c, p, rule);
    });
  registry.Add<TNoltTree_InternalMethod_Contains>("Contains");
  registry.Add<TNoltTree_InternalMethod_Remove>("Remove");
  registry.Add<TNoltTree_InternalMethod_Slice>("Slice");
}
