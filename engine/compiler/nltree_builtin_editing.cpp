/*
 * Compiles SetLength, Copy, Delete and Insert for strings and arrays into calls of run-time
 * routines. Each Compile loads the edited value into a variable, checks its type, and then picks a
 * string routine by string kind or an "_Array..." routine that also gets the element size and
 * helper routines. Held values are released by a TSpillAll guard. TBorrowingCall lends the node's
 * own arguments to a generated call and takes them back, so the node keeps its children. The
 * helpers for lengths, element routines and copy types also serve other built-ins.
 */
#include "engine/compiler/nltree_builtin_editing.h"

#include <memory>
#include <vector>

#include "engine/compiler/nltree_builtin_ordinal.h"
#include "engine/compiler/nltree_loop.h"
#include "engine/compiler/nltree_operator.h"
#include "engine/compiler/nltree_value.h"
#include "engine/types/nlvartypes_array.h"
#include "engine/types/nlvartypes_object.h"
#include "engine/types/nlvartypes_pointer.h"

namespace {

// Relies on the string kinds lying together in the base type enumeration, from ntShortString to
// ntUnicodeString; the integer test below does the same.
bool IsStringBaseType(ENoltBaseType bt) { return bt >= ntShortString && bt <= ntUnicodeString; }
bool IsIntegerBaseType(ENoltBaseType bt) { return bt >= ntUInt8 && bt <= ntInt64; }

// Used for strings and arrays alike, through their common pointer base. Null means that the type
// has no elements, and callers turn that into an error where they need one.
TNoltType* ElementType(TNoltType* t) {
  auto* pointer = NoltCast<TNoltType_Pointer>(t);
  return pointer ? pointer->PType : nullptr;
}

// The run-time routine of a string kind: prefix + "_" + name.
std::string StringRoutine(ENoltBaseType bt, const char* name) {
  // AnsiString with "Insert" gives "_AStr_Insert". Whatever is not one of the first three kinds
  // falls to "_UStr_", so callers must have made sure that the type is a string.
  const char* prefix = bt == ntShortString ? "_SStr_" : bt == ntAnsiString ? "_AStr_" : bt == ntWideString ? "_WStr_" : "_UStr_";
  return std::string(prefix) + name;
}

// Stands for an argument left out, so that those after it keep their positions in the call.
TNoltTree_ExprBase* Empty(const TNoltTree_Base* source) { return new TNoltTree_ExprBase(source); }

// Works on its own copy: the caller's value keeps its array type, which is still needed for
// lengths and element access.
TResVar AsPointer(TResVar value, TNoltCompilerBase* compiler) {
  value.VarType = compiler->getBaseType(ntPointer);
  return value;
}

// Compiles node into a typed variable (not the value stack); false when it
// cannot be.
bool CompileVariable(TNoltTree_ExprBase* node, TResVar& value, int32_t& offset) {
  return !TNoltTree_Base::isEmpty(node) && node->CompileToTemporary(offset, value, 0) && value.HasType();
}

// Releases the held values however the compile ends.
struct TSpillAll {
  // Points at locals of the compiling method. They must be declared before the guard, so that they
  // still exist when it releases them.
  std::vector<TResVar*> Values;
  ~TSpillAll() {
    for (TResVar* v : Values) v->Spill(1);
  }
};

// A generated call that borrows arguments of the built-in: they are given
// back in order when the call is done with.
class TBorrowingCall {
public:
  TBorrowingCall(const std::string& name, TNoltTree_InternalMethod* owner)
      : FCall(name, owner), FHung(FCall, owner), FOwner(owner) {}
  ~TBorrowingCall() {
    // Runs before the members are destroyed. Each lent node is swapped for a placeholder in the
    // call, then returned to its old slot and parent; otherwise the dying call would take the
    // built-in's arguments with it.
    for (auto& [index, node] : FBorrowed) {
      TNoltTree_ExprBase* placeholder = Empty(&FCall);
      placeholder->Parent = &FCall;
      FCall.Arguments.setItem(FCall.Arguments.IndexOf(node), placeholder);
      FOwner->Arguments.setItem(index, node);
      node->Parent = FOwner;
    }
  }
  void Add(TNoltTree_ExprBase* node) { FCall.addArgument(node); }
  // The owner's argument index, or an empty entry when it has none there.
  void Borrow(int32_t index) {
    TNoltTree_ExprBase* node = index < FOwner->Arguments.Count() ? FOwner->Arguments[index] : nullptr;
    // Lets callers lend an optional argument without checking the count: Delete(S, 2) still passes
    // an empty third argument.
    if (TNoltTree_Base::isEmpty(node)) {
      FCall.addArgument(Empty(&FCall));
      return;
    }
    // The owner's slot keeps a placeholder while the call has the node.
    FOwner->Arguments.setItem(index, nullptr);
    FCall.Arguments.Add(node);
    node->Parent = &FCall;
    // The index is kept because the node must return to the very slot it came from, however many
    // generated arguments surround it in the call.
    FBorrowed.push_back({index, node});
  }
  TResVar Compile(int32_t& offset) { return FCall.Compile(offset); }

private:
  TNoltTree_Invoke FCall;
  // Comes after FCall, so it is destroyed first and unhooks the call from its owner before the
  // call itself goes.
  TNoltStackChild FHung;
  TNoltTree_InternalMethod* FOwner;
  std::vector<std::pair<int32_t, TNoltTree_ExprBase*>> FBorrowed;
};

}  // namespace

// Returns a new node that the caller owns. The array value gets its own lock, so it may be
// released independently of the node.
TNoltTree_ExprBase* LengthOf(const TResVar& array, const TNoltTree_Base* source) {
  auto* length = new TNoltTree_InternalMethod_Length(source->Compiler, &source->Pos);
  length->addArgument(new TNoltTree_ResVar(array.IncLock(), source));
  // A length known at compile time becomes a plain constant, and the call node made for the
  // question is deleted again.
  if (length->isConstant()) {
    TNoltGlobalVar* value = length->Evaluate();
    delete length;
    return new TNoltTree_GlobalVar(value, source);
  }
  return length;
}

TResVar ElementCopyRoutine(TNoltCompilerBase* compiler, TNoltType* elementType) {
  // Looks for the "_Assign" that takes the element type on both sides, so run-time routines can
  // copy elements without knowing their type.
  return FindMethodPointer(compiler, "_Assign", {elementType, elementType}, nullptr);
}

TResVar ElementDisposeRoutine(TNoltCompilerBase* compiler, TNoltType* elementType) {
  // An object element is one holder of its object: releasing it disposes of
  // the object only when it was the last.
  return FindMethodPointer(compiler, "_Dispose", {elementType}, nullptr);
}

// Decides what can be copied at all: null means the type cannot. ShortString becomes AnsiString
// and a static array becomes a dynamic one; other strings and dynamic arrays keep their type.
TNoltType* CopyResultType(TNoltCompilerBase* compiler, TNoltType* t) {
  if (t == nullptr) return nullptr;
  if (t->BaseType == ntShortString) return compiler->getBaseType(ntAnsiString);
  if (t->BaseType == ntStaticArray) return NewDynArrayType(compiler, ElementType(t));
  if (IsStringBaseType(t->BaseType) || t->BaseType == ntDynArray) return t;
  return nullptr;
}

TNoltType* NewDynArrayType(TNoltCompilerBase* compiler, TNoltType* elementType) {
  // Callers must use the returned type, not assume it is the object built here. As each call
  // builds one, they keep the answer in ResultType.
  return compiler->addManagedType(new TNoltType_DynArray(elementType, compiler));
}

// --- SetLength.

TResVar TNoltTree_InternalMethod_SetLength::Compile(int32_t& offset) {
  Dest = NullResVar;
  // The index operations built for nested lengths stay in range by
  // construction.
  CompilerOptions &= ~CompilerOptionBit(coRangeChecks);
  if (Arguments.Count() < 2 || isEmpty(Arguments[0]) || isEmpty(Arguments[1]))
    NoltExceptionFmt("Wrong number of parameters found, expected %d", {2}, Pos);
  // The length is read into a variable once, because both the resizing call and the loop over
  // nested arrays use it.
  TResVar array, length;
  TSpillAll spill{{&array, &length}};
  if (!CompileVariable(Arguments[0], array, offset)) NoltException("Invalid evaluation", Pos);
  TNoltType* arrayType = array.VarType;
  ENoltBaseType bt = arrayType->BaseType;
  if (!IsStringBaseType(bt) && bt != ntDynArray) NoltException("Invalid evaluation", Pos);
  TNoltType* elementType = ElementType(arrayType);
  if (!CompileVariable(Arguments[1], length, offset) || elementType == nullptr ||
      !IsIntegerBaseType(length.VarType->BaseType))
    NoltException("Invalid evaluation", Pos);

  // Objects share the dynamic array base type, so this test has to come before the general path.
  // They are resized with their own routine, which gets the matching "_DisposeObject", and further
  // lengths play no part.
  if (auto* objectType = NoltCast<TNoltType_Object>(arrayType)) {
    TNoltTree_Invoke call("_ObjectSetLength", this);
    call.addArgument(new TNoltTree_ResVar(AsPointer(array, Compiler).IncLock(), Arguments[0]));
    call.addArgument(new TNoltTree_ResVar(length.IncLock(), Arguments[1]));
    call.addArgument(new TNoltTree_ResVar(FindMethodPointer(Compiler, "_DisposeObject", {objectType}, nullptr), this));
    return call.Compile(offset);
  }
  TResVar result;
  {
    TNoltTree_Invoke call(bt == ntDynArray ? std::string("_ArraySetLength") : StringRoutine(bt, "SetLen"), this);
    // A string goes in as itself, so the routine sees its type; a dynamic array goes in as an
    // untyped pointer.
    call.addArgument(new TNoltTree_ResVar((bt == ntDynArray ? AsPointer(array, Compiler) : array).IncLock(), Arguments[0]));
    call.addArgument(new TNoltTree_ResVar(length.IncLock(), Arguments[1]));
    // A short string has a fixed capacity, so its routine also gets the type's high bound.
    if (bt == ntShortString) call.addArgument(new TNoltTree_GlobalVar(arrayType->HighConstant(), Arguments[0]));
    if (bt == ntDynArray) {
      call.addArgument(new TNoltTree_Integer(elementType->Size(), Arguments[0]));
      // Shrinking has to release the elements cut off, so the routine gets a dispose helper
      // besides the copy helper.
      call.addArgument(new TNoltTree_ResVar(ElementDisposeRoutine(Compiler, elementType), this));
      call.addArgument(new TNoltTree_ResVar(ElementCopyRoutine(Compiler, elementType), this));
    }
    result = call.Compile(offset);
  }
  // Comes after the outer resize, since the loop indexes elements that must exist by then.
  if (Arguments.Count() > 2) CompileNested(array, length, offset);
  return result;
}

// For SetLength(A, 3, 4) this generates a loop with i from 0 to 2 around SetLength(A[i], 4). Still
// more lengths recurse: the inner node has over two arguments itself and makes its own loop. A
// length of 0 gives the limit -1, so the body never runs.
void TNoltTree_InternalMethod_SetLength::CompileNested(const TResVar& array, const TResVar& length, int32_t& offset) {
  TResVar counter = TResVar::New(Compiler->getTempVar(ntInt64, 1));
  TSpillAll spill{{&counter}};
  TResVar none;
  // The start value is assigned directly through the type, before the loop is compiled, as the
  // loop node is given just a counter and a limit.
  counter.VarType->Eval(op_Assign, none, counter, TResVar::New(Compiler->getConstant(0, ntInt64)), 0, offset, &Pos);
  TNoltTree_For loop(this);
  loop.LoopType = ltTo;
  loop.setCounter(new TNoltTree_ResVar(counter.IncLock(), this));
  auto* limit = new TNoltTree_Operator(op_Minus, this);
  limit->setLeft(new TNoltTree_ResVar(length.IncLock(), Arguments[1]));
  limit->setRight(new TNoltTree_Integer(1, this));
  loop.setLimit(limit);
  auto* inner = new TNoltTree_InternalMethod_SetLength(Compiler, &Pos);
  // Passes on the options with range checks already switched off, so the indexing in deeper levels
  // is compiled the same way.
  inner->CompilerOptions = CompilerOptions;
  auto* element = new TNoltTree_Operator(op_Index, Arguments[0]);
  element->setLeft(new TNoltTree_ResVar(array.IncLock(), Arguments[0]));
  element->setRight(new TNoltTree_ResVar(counter.IncLock(), Arguments[0]));
  inner->addArgument(element);
  // The further lengths are lent: they stay the outer node's children.
  for (int32_t i = 2; i < Arguments.Count(); ++i) inner->Arguments.Add(Arguments[i]);
  loop.setBody(inner);
  // Destroyed before loop, because it is declared later. It cuts the inner list down to the
  // element it owns, so that destroying the loop does not reach the lent lengths, even after an
  // error.
  struct TTakeBack {
    TNoltTree_InternalMethod_SetLength* Inner;
    ~TTakeBack() {
      while (Inner->Arguments.Count() > 1) Inner->Arguments.Delete(Inner->Arguments.Count() - 1);
    }
  } takeBack{inner};
  loop.Compile(offset);
}

// --- Copy.

TNoltType* TNoltTree_InternalMethod_Copy::GetResultType() {
  // Without a first argument the type stays unknown and nothing is cached, so a later call can
  // still find it.
  if (ResultType != nullptr || Arguments.Count() < 1 || isEmpty(Arguments[0])) return ResultType;
  return ResultType = CopyResultType(Compiler, Arguments[0]->GetResultType());
}

TResVar TNoltTree_InternalMethod_Copy::Compile(int32_t& offset) {
  Dest = NullResVar;
  int32_t count = Arguments.Count();
  if (count < 1 || count > 3 || isEmpty(Arguments[0]))
    NoltExceptionFmt("Wrong number of parameters found, expected %d", {1}, Pos);
  TResVar array, start;
  TSpillAll spill{{&array, &start}};
  if (!CompileVariable(Arguments[0], array, offset)) NoltException("Invalid evaluation", Pos);
  ENoltBaseType bt = array.VarType->BaseType;
  bool isString = IsStringBaseType(bt);
  if (!isString && bt != ntDynArray && bt != ntStaticArray) NoltException("Invalid evaluation", Pos);
  TNoltType* elementType = ElementType(array.VarType);
  TNoltType* resultType = GetResultType();
  if (resultType == nullptr) NoltException("Invalid evaluation", Pos);
  TNoltTree_ExprBase* startNode = nullptr;
  if (count >= 2 && !isEmpty(Arguments[1])) {
    // Starts as unknown, so a start that cannot be compiled fails the same integer test as one of
    // a wrong type.
    ENoltBaseType startType = ntUnknown;
    if (CompileVariable(Arguments[1], start, offset)) startType = start.VarType->IntegerBaseType();
    if (!IsIntegerBaseType(startType)) NoltException("Invalid evaluation", Pos);
    // The value is viewed as its plain integer type, so the routine call and the subtraction below
    // work on a base type.
    start.VarType = Compiler->getBaseType(startType);
    startNode = new TNoltTree_ResVar(start.IncLock(), Arguments[1]);
  }
  // The routine reads its source through an address, which a constant
  // refuses: this reference alone may be written.
  TResVar source = array;
  source.setWriteable(true, false);
  TNoltTree_ExprBase* arrayNode = new TNoltTree_ResVar(bt == ntDynArray ? AsPointer(source, Compiler).IncLock() : source.IncLock(), Arguments[0]);
  if (bt == ntStaticArray) {
    if (startNode != nullptr) {
      // Static arrays count from their low bound; the routine from 0.
      auto* fromZero = new TNoltTree_Operator(op_Minus, Arguments[1]);
      fromZero->setLeft(startNode);
      fromZero->setRight(new TNoltTree_GlobalVar(array.VarType->LowConstant(), Arguments[1]));
      startNode = fromZero;
    }
    auto* address = new TNoltTree_Operator(op_Addr, Arguments[0]);
    address->setLeft(arrayNode);
    arrayNode = address;
  }
  TResVar result = TResVar::New(Compiler->getTempVar(resultType, 1));
  // The routine writes through a reference to this variable, and a reused temporary may still hold
  // an old value, so it is initialized first.
  Compiler->InitializeVar(result, offset, &Pos);
  try {
    // Copy(S, 2, 3) on an AnsiString emits _AStr_Copy(S, 2, 3, result). Arrays get the length,
    // element size and copy routine before the result. The call lives inside the try block, so the
    // count argument is back in place before the handler runs.
    TBorrowingCall call(isString ? StringRoutine(bt, "Copy") : std::string("_ArrayCopy"), this);
    call.Add(arrayNode);
    call.Add(startNode ? startNode : Empty(this));
    call.Borrow(2);
    if (!isString) {
      call.Add(LengthOf(array, Arguments[0]));
      call.Add(new TNoltTree_Integer(elementType->Size(), this));
      call.Add(new TNoltTree_ResVar(ElementCopyRoutine(Compiler, elementType), this));
    }
    call.Add(new TNoltTree_ResVar((isString ? result : AsPointer(result, Compiler)).IncLock(), this));
    TResVar done = call.Compile(offset);
    // The answer is in result; whatever the call itself returns is dropped.
    done.Spill(1);
  } catch (...) {
    // The result is not in the guard's list, because on success it goes to the caller still held.
    // Only a failure releases it here.
    result.Spill(1);
    throw;
  }
  result.setConstant(true);
  return result;
}

// --- Delete.

TResVar TNoltTree_InternalMethod_Delete::Compile(int32_t& offset) {
  Dest = NullResVar;
  int32_t count = Arguments.Count();
  if (count < 2 || count > 3 || isEmpty(Arguments[0]) || isEmpty(Arguments[1]))
    NoltExceptionFmt("Wrong number of parameters found, expected %d", {2}, Pos);
  TResVar array;
  TSpillAll spill{{&array}};
  if (!CompileVariable(Arguments[0], array, offset)) NoltException("Invalid evaluation", Pos);
  ENoltBaseType bt = array.VarType->BaseType;
  // Static arrays are refused, as their length cannot change.
  if (!IsStringBaseType(bt) && bt != ntDynArray) NoltException("Invalid evaluation", Pos);
  TNoltType* elementType = ElementType(array.VarType);
  // Delete(A, 1, 2) on a dynamic array emits _ArrayDelete(A, 1, 2, size, dispose, copy). A string
  // routine gets just the first three.
  TBorrowingCall call(bt == ntDynArray ? std::string("_ArrayDelete") : StringRoutine(bt, "Delete"), this);
  call.Add(new TNoltTree_ResVar((bt == ntDynArray ? AsPointer(array, Compiler) : array).IncLock(), Arguments[0]));
  call.Borrow(1);
  call.Borrow(2);
  if (bt == ntDynArray) {
    call.Add(new TNoltTree_Integer(elementType->Size(), this));
    call.Add(new TNoltTree_ResVar(ElementDisposeRoutine(Compiler, elementType), this));
    call.Add(new TNoltTree_ResVar(ElementCopyRoutine(Compiler, elementType), this));
  }
  return call.Compile(offset);
}

// --- Insert.

TResVar TNoltTree_InternalMethod_Insert::Compile(int32_t& offset) {
  Dest = NullResVar;
  int32_t count = Arguments.Count();
  if (count < 2 || count > 4 || isEmpty(Arguments[0]) || isEmpty(Arguments[1]))
    NoltExceptionFmt("Wrong number of parameters found, expected %d", {2}, Pos);
  TResVar target, source, element;
  TSpillAll spill{{&target, &source, &element}};
  // The destination is compiled before the item, because its type decides how the item is read.
  if (!CompileVariable(Arguments[1], target, offset)) NoltException("Invalid evaluation", Pos);
  ENoltBaseType bt = target.VarType->BaseType;
  if (bt != ntAnsiString && bt != ntWideString && bt != ntUnicodeString && bt != ntDynArray)
    NoltException("Invalid evaluation", Pos);
  TNoltType* elementType = ElementType(target.VarType);
  // The item takes the destination's type, else its element type.
  if (TNoltTree_Base* adapted = Arguments[0]->setExpectedType(target.VarType); adapted != Arguments[0]) {
    Arguments.setItem(0, TreeAs<TNoltTree_ExprBase>(adapted));
    if (adapted) adapted->Parent = this;
  }
  if (elementType != nullptr)
    if (TNoltTree_Base* adapted = Arguments[0]->setExpectedType(elementType); adapted != Arguments[0]) {
      Arguments.setItem(0, TreeAs<TNoltTree_ExprBase>(adapted));
      if (adapted) adapted->Parent = this;
    }
  if (!CompileVariable(Arguments[0], source, offset) || elementType == nullptr) NoltException("Invalid evaluation", Pos);
  TResVar item = source;
  // Makes just this copy writeable, so that a constant item can have its address taken below.
  item.setWriteable(true, false);
  TNoltTree_ExprBase* sourceNode = nullptr;
  TNoltTree_ExprBase* sourceCount = nullptr;
  if (bt == ntDynArray) {
    TNoltType* sourceType = source.VarType;
    bool staticOfElements = sourceType->BaseType == ntStaticArray && ElementType(sourceType) != nullptr &&
                            ElementType(sourceType)->SameType(elementType, true);
    // Three forms are told apart: an array of the destination's type, a static array of the same
    // elements, and a single element. The first is passed as a pointer, the other two by address.
    if (target.VarType->SameType(sourceType, true)) {
      sourceNode = new TNoltTree_ResVar(AsPointer(item, Compiler).IncLock(), Arguments[0]);
    } else if (elementType->AssignableFrom(sourceType) || staticOfElements) {
      // A static array of matching elements counts as several elements, even if the element type
      // would accept it as one value.
      bool single = elementType->AssignableFrom(sourceType) && !staticOfElements;
      if (single && !elementType->SameType(sourceType, true)) {
        // One element of another type: converted into a temporary first.
        element = TResVar::New(Compiler->getTempVar(elementType, 1));
        TNoltTree_Operator assign(op_Assign, this);
        assign.setLeft(new TNoltTree_ResVar(element.IncLock(), this));
        assign.setRight(new TNoltTree_ResVar(source.IncLock(), Arguments[0]));
        assign.Compile(offset);
        // From here on the address is taken of the converted copy, whose size matches the
        // destination's elements; the original may be smaller or larger.
        item = element;
      }
      auto* address = new TNoltTree_Operator(op_Addr, Arguments[0]);
      address->setLeft(new TNoltTree_ResVar(item.IncLock(), Arguments[0]));
      sourceNode = address;
      if (single) sourceCount = new TNoltTree_Integer(1, Arguments[0]);
    } else {
      NoltExceptionFmt("Don't know which overloaded method to call with params (%s)", {ArgumentTypesText()}, Pos);
    }
  } else {
    sourceNode = new TNoltTree_ResVar(item.IncLock(), Arguments[0]);
  }
  TBorrowingCall call(bt == ntDynArray ? std::string("_ArrayInsert") : StringRoutine(bt, "Insert"), this);
  call.Add(sourceNode);
  call.Add(new TNoltTree_ResVar((bt == ntDynArray ? AsPointer(target, Compiler) : target).IncLock(), Arguments[1]));
  call.Borrow(2);
  call.Borrow(3);
  if (bt == ntDynArray) {
    // A single element has the count 1. Both array forms leave sourceCount null and use the
    // source's length, so a static array of three elements inserts three.
    call.Add(sourceCount ? sourceCount : LengthOf(source, Arguments[0]));
    call.Add(new TNoltTree_Integer(elementType->Size(), this));
    // The same element helpers as in Delete: the routine works on raw memory and needs them to
    // release and copy elements properly.
    call.Add(new TNoltTree_ResVar(ElementDisposeRoutine(Compiler, elementType), this));
    call.Add(new TNoltTree_ResVar(ElementCopyRoutine(Compiler, elementType), this));
  }
  return call.Compile(offset);
}

void RegisterEditingBuiltins(TNoltBuiltinRegistry& registry) {
  registry.Add<TNoltTree_InternalMethod_SetLength>("SetLength");
  registry.Add<TNoltTree_InternalMethod_Copy>("Copy");
  registry.Add<TNoltTree_InternalMethod_Delete>("Delete");
  registry.Add<TNoltTree_InternalMethod_Insert>("Insert");
}
