/*
 * Gives the engine's dynamic and static array types their behaviour: type rules, indexing,
 * assignment, concatenation, length changes and release. Operations come in two forms: EvalConst
 * and VarSetLength work at once on memory, while Eval and the Emit methods append code to the
 * compiler's emitter. A dynamic array variable holds a pointer to a reference-counted block, nil
 * when empty, so assignment shares the block and a length change copies it if it is shared. A
 * static array keeps its elements in place and borrows a dynamic array view for indexing. Emitted
 * code must release a target's old block before a new one is stored there.
 */
#include "engine/types/nlvartypes_array.h"

#include <cstring>
#include <memory>

#include "engine/foundation/nlmanaged.h"
#include "engine/foundation/nlstrings.h"
#include "engine/types/nlvartypes_compiler.h"
#include "engine/types/nlvartypes_helper.h"
#include "engine/types/nlvartypes_method.h"

namespace {

void* LoadPtr(const void* slot) { return LoadManaged(slot); }

// A view of memory as a value of a type; the caller frees it.
std::unique_ptr<TNoltGlobalVar> View(TNoltType* type, void* at, bool writeable) {
  std::unique_ptr<TNoltGlobalVar> v(new TNoltGlobalVar(type, at, false));
  // A view is either constant or writeable. The copying code makes its target views writeable and
  // its source views constant.
  v->setFlags(!writeable, writeable);
  return v;
}

bool IsReadOnlyNil(const TResVar& r) {
  // Both a constant without storage and one whose storage holds nil count as nil. Eval tests this
  // to send such a source to the branch that just empties the target, so no reference is taken.
  return r.Location == vlGlobalVar && r.GlobalVar != nullptr && r.isReadOnlyConstant() &&
         (r.GlobalVar->Ptr == nullptr || LoadPtr(r.GlobalVar->Ptr) == nullptr);
}

// Drops one holder of an array whose elements hold nothing to release.
void ReleasePlainArray(void* dest, void*, void*) {
  // The slot is cleared after the release, so it is left holding nil. AllocateArray expects such a
  // slot, and the IsEmpty helper reads it as an empty array.
  void* data = LoadPtr(dest);
  NoltArrayRelease(data);
  StoreManaged(dest, nullptr);
}

// Dest := a new zero-filled array of Left (Int64) elements of Right (Int64)
// bytes each; Dest held nil.
void AllocateArray(void* dest, void* left, void* right) {
  int64_t count, size;
  // The operands arrive as untyped addresses, so the numbers are copied out rather than read
  // through a cast pointer.
  std::memcpy(&count, left, sizeof count);
  std::memcpy(&size, right, sizeof size);
  StoreManaged(dest, NoltArrayAllocate(count, static_cast<size_t>(size)));
}

// Dest (LongBool) := the array at Left has one holder, whose release must
// therefore finalise the elements.
void IsSoleHolder(void* dest, void* left, void*) {
  const void* data = LoadPtr(left);
  // A LongBool true is -1, all bits set. A nil array answers 0, so the finalising loop guarded by
  // this answer is skipped for it as well as for a shared block.
  const int32_t answer = data != nullptr && NoltRefCount(data) == 1 ? -1 : 0;
  std::memcpy(dest, &answer, sizeof answer);
}

// A negative offset means that code is appended, so the position is the current code length;
// otherwise the offset itself is the position. Jump distances are worked out from this value.
int32_t CodePosition(TNoltCodeEmitter* e, int32_t offset) { return offset < 0 ? e->CodeLength() : offset; }

// for k := 0 to count - 1 do body(k), compiled inline; count is an Int64.
template <class Body>
void EmitCountedLoop(TNoltCompilerBase* c, const TResVar& count, int32_t& offset, PDocPos pos, Body body) {
  // The test is emitted twice, before the body and after it, so a count of 0 or less skips the
  // body altogether. With a count of 3 the body runs for k = 0, 1 and 2, and the test after the
  // third round ends the loop. The caller keeps ownership of count and must not spill it before
  // the loop is complete, since both tests read it.
  TNoltCodeEmitter* e = c->Emitter;
  TNoltType* int64 = c->getBaseType(ntInt64);
  TNoltType* flagType = c->getBaseType(ntLongBool);
  TResVar none;
  TResVar k = TResVar::New(c->getTempVar(int64, 1));
  TResVar flag = TResVar::New(c->getTempVar(flagType, 1));
  // The condition always lands in flag, so the entry jump can be rewritten
  // in place once the loop's end is known.
  auto test = [&] {
    TResVar into = flag;
    TResVar below = int64->Eval(op_cmp_LessThan, into, k, count, 0, offset, pos);
    // The comparison may put its answer somewhere other than the suggested destination. It is then
    // copied to flag and its own temporary given back.
    if (!(below.Location == vlStackVar && below.StackVar == flag.StackVar)) {
      flagType->Eval(op_Assign, none, flag, below, 0, offset, pos);
      below.Spill(1);
    }
  };
  int64->Eval(op_Assign, none, k, TResVar::New(c->getConstant(0, ntInt64)), 0, offset, pos);
  test();
  // The distance is not known yet, so 0 stands in for it. The position returned is kept so that
  // the jump can be written again after the loop.
  const int32_t entry = e->EmitJumpZero(0, offset, pos, flag);
  const int32_t top = CodePosition(e, offset);
  body(k);
  TResVar next = int64->Eval(op_Plus, none, k, TResVar::New(c->getConstant(1, ntInt64)), 0, offset, pos);
  int64->Eval(op_Assign, none, k, next, 0, offset, pos);
  next.Spill(1);
  test();
  // Distances count from the jump's own position, so the backward one is negative: with top at 40
  // and this jump at 100 it is -60.
  e->EmitJumpNonZero(static_cast<int64_t>(top) - CodePosition(e, offset), offset, pos, flag);
  // A separate variable carries the position for the rewrite, so offset still points behind the
  // loop. With the entry jump at 30 and the loop's end at 110, the distance written is 80.
  int32_t at = entry;
  e->EmitJumpZero(static_cast<int64_t>(CodePosition(e, offset)) - entry, at, pos, flag);
  k.Spill(1);
  flag.Spill(1);
}

}  // namespace

// --- Dynamic arrays.

TNoltType_DynArray::TNoltType_DynArray(TNoltType* elementType, TNoltCompilerBase* compiler, const std::string& name,
                                       PDocPos docPos)
    : TNoltType_Pointer(compiler, elementType, false, name, docPos) {
  // The pointer base class is built first, so the base type has to be replaced here. Clone sets it
  // again afterwards for a type whose base type has since been changed.
  BaseType = ntDynArray;
  AddArrayHelpers();
}

void TNoltType_DynArray::AddArrayHelpers() {
  // Without a compiler, the option or an element type there is nothing to link, and the type
  // simply has no helper members.
  if (Compiler == nullptr || !Compiler->HasOption(coArrayHelpers) || PType == nullptr) return;
  // The element type picks the helper set: numeric elements, nested dynamic arrays, or anything
  // else. The numeric test is a range over the enum, so it depends on the order of the
  // ENoltBaseType values from ntUInt8 to ntDouble.
  const ENoltBaseType bt = PType->BaseType;
  const char* name = bt >= ntUInt8 && bt <= ntDouble ? "!arrayhelpers_dynordinal"
                     : bt == ntDynArray              ? "!arrayhelpers_dynmultidim"
                                                     : "!arrayhelpers_dynsingledim";
  if (TNoltType* helpers = Compiler->getGlobalType(name)) ManagedDecls()->Parent = helpers->ManagedDecls();
}

std::string TNoltType_DynArray::TypeText() {
  // The text is cached on first use and depends on BaseType at that moment. IndexEval therefore
  // asks for it before it changes BaseType for a while.
  if (TextCache.empty()) {
    if (BaseType == ntDynArray) TextCache = PType ? "array of " + PType->TypeText() : "array";
    else TextCache = TNoltType_Pointer::TypeText();
  }
  return TextCache;
}

TNoltType* TNoltType_DynArray::Clone(bool deepCopy) {
  // The constructor gives the copy the dynamic array base type, so the original's BaseType is put
  // back after InitClone.
  TDocPos pos = getDocPos();
  auto* clone = new TNoltType_DynArray(PType, Compiler, Name(), &pos);
  InitClone(clone, deepCopy);
  clone->BaseType = BaseType;
  clone->CopyHints(*this);
  return clone;
}

std::string TNoltType_DynArray::ToStringSource(TNoltGlobalVar* toString) {
  // Builds the script source of a ToString body for this array type. The overload of ToString that
  // accepts the element type is looked up first, and its index is written into the text. An empty
  // string means that no source can be made, for instance because no overload fits the element.
  auto* set = toString ? NoltCast<TNoltType_OverloadedMethod>(toString->VarType) : nullptr;
  if (set == nullptr || Compiler == nullptr || PType == nullptr) return "";
  const int32_t d = set->getMethodIndex({PType}, Compiler->getBaseType(ntAnsiString));
  if (d < 0) return "";
  // The generated code passes the address of the first element, which for a static array is at its
  // low bound: an array [5..7] yields Param0[5]. The length test in the script comes first because
  // an empty array has no such element.
  TNoltGlobalVar* low = LowConstantOf(nullptr);
  const std::string lowText = std::to_string(low ? low->ValueToInt() : 0);
  return "  function _ElementToString(p: System.ConstPointer): System.string; static;\n"
         "  begin\n"
         "    Result := System.ToString[" + std::to_string(d) + "](p^);\n"
         "  end;\n"
         "type\n"
         "  TArrayToString = private function(constref Arr; AToString: System.ConstPointer; Len, Size: System.SizeInt): System.string;\n"
         "var\n"
         "  Len: System.SizeInt;\n"
         "begin\n"
         "  Len := System.Length(Param0);\n"
         "  if (Len <= 0) then\n"
         "    Result := '[]'\n"
         "  else\n"
         "    Result := TArrayToString(System._ArrayToString)(\n"
         "      Param0[" + lowText + "],\n"
         "      _ElementToString, Len, System.SizeOf(Param0[0]));\n"
         "end;";
}

namespace {

std::string ElementsText(TNoltType* element, const uint8_t* first, int64_t count) {
  // Elements are taken to lie back to back, one element size apart. Three integers give "[1, 2,
  // 3]", and a count of 0 gives "[]" without touching first.
  std::string text = "[";
  for (int64_t i = 0; i < count; ++i) {
    if (i > 0) text += ", ";
    text += element->ValueToString(first + i * element->Size());
  }
  return text + "]";
}

}  // namespace

std::string TNoltType_DynArray::ValueToString(const void* value) {
  // The argument is the address of the variable, not of the elements, so the block pointer is
  // loaded from it before the length and the elements are read.
  if (value == nullptr || PType == nullptr) return "[]";
  const void* data = LoadPtr(value);
  return ElementsText(PType, static_cast<const uint8_t*>(data), NoltArrayLength(data));
}

TNoltGlobalVar* TNoltType_DynArray::LowConstantOf(const void*) {
  return Compiler ? Compiler->getConstant(0, ntInt64) : nullptr;
}

TNoltGlobalVar* TNoltType_DynArray::HighConstantOf(const void* value) {
  // Without a value the upper bound is unknown at compile time. The null result tells RangeCheck
  // to leave the test to run time.
  if (value == nullptr || Compiler == nullptr) return nullptr;
  return Compiler->getConstant(NoltArrayHigh(LoadPtr(value)), ntInt64);
}

TNoltType* TNoltType_DynArray::ResultType(EOperator op, TNoltType* right, EEvalFlags flags) {
  // Says which type an operation yields. Assignment takes nil or an array with the same element
  // type, and plus takes a single element or such an array. What is not settled here goes to the
  // pointer rules.
  if (op == op_Index) return PType;
  auto* r = NoltCast<TNoltType_DynArray>(right);
  const bool sameElements = r != nullptr && PType != nullptr && PType->SameType(r->PType, true);
  // The right type must be of exactly this class or a static array. Another class derived from the
  // dynamic array passes the cast above but is not accepted here.
  const bool sameFamily = r != nullptr && NoltCast<TNoltType_DynArray>(right) != nullptr &&
                          (typeid(*right) == typeid(*this) || NoltCast<TNoltType_StaticArray>(right) != nullptr);
  if (BaseType == ntDynArray && PType != nullptr) {
    if (op == op_Assign && ((sameFamily && sameElements) || NoltCast<TNoltType_NilPointer>(right) != nullptr))
      return this;
    if (op == op_Plus && (PType->AssignableFrom(right) || (sameFamily && sameElements))) return this;
  }
  return TNoltType_Pointer::ResultType(op, right, flags);
}

TNoltType* TNoltType_DynArray::ResultType(EOperator op, TNoltVar* right, EEvalFlags flags) {
  if (op == op_Dot)
    if (TNoltType_ArrayHelper* helper = ArrayHelperProperty(this, right)) {
      switch (helper->Info().Result) {
        case hrE: return PType;
        case hrInt64: return Compiler->getBaseType(ntInt64);
        default: return Compiler->getBaseType(ntLongBool);
      }
    }
  return TNoltType_Pointer::ResultType(op, right, flags);
}

TResVar TNoltType_DynArray::HelperPropertyEval(int32_t helper, TResVar left, int32_t& offset, PDocPos pos) {
  TNoltType* int64 = Compiler->getBaseType(ntInt64);
  TResVar none;
  auto lengthOrHigh = [&](bool high) {
    // A static array's length and upper bound follow from its type, so they become constants and
    // no code is emitted. A dynamic array needs a run-time call and a temporary, which the caller
    // has to give back.
    if (BaseType == ntStaticArray) {
      TNoltGlobalVar* c = high ? HighConstantOf(nullptr) : Compiler->getConstant(static_cast<TNoltType_StaticArray*>(this)->Count(), ntInt64);
      return TResVar::New(c);
    }
    TResVar result = TResVar::New(Compiler->getTempVar(int64, 1));
    Compiler->Emitter->EmitEval(high ? GetDynArrayHighRoutine() : GetDynArrayLengthRoutine(), offset, pos, result, left,
                                NullResVar);
    return result;
  };
  switch (helper) {
    case ahpLow: return TResVar::New(LowConstantOf(nullptr));
    case ahpHigh: return lengthOrHigh(true);
    case ahpLength: return lengthOrHigh(false);
    case ahpFirst:
    case ahpLast: {
      // First uses the low bound and Last the upper bound, so for a dynamic array of length 3 they
      // read elements 0 and 2.
      TResVar index = helper == ahpFirst ? TResVar::New(LowConstantOf(nullptr)) : lengthOrHigh(true);
      TResVar result = TResVar::New(Compiler->getTempVar(PType, 1));
      // Always checked at run time: an empty array has no first element.
      TResVar element = Eval(op_Index, none, left, index, efCheckIndex, offset, pos);
      // The element is copied into a temporary of its own, so the result does not point into the
      // array once the helper is done.
      PType->Eval(op_Assign, none, result, element, 0, offset, pos);
      element.Spill(1);
      // The upper bound of a dynamic array occupies a temporary, whereas a constant index has none
      // to return.
      if (index.Location == vlStackVar) index.Spill(1);
      result.setConstant(true);
      return result;
    }
    case ahpIsEmpty: {
      TResVar result = TResVar::New(Compiler->getTempVar(Compiler->getBaseType(ntLongBool), 1));
      // An empty dynamic array is nil, so the variable is compared as a plain pointer and its
      // length need not be read.
      TResVar pointer = left;
      pointer.VarType = Compiler->getBaseType(ntPointer);
      TResVar into = result;
      TResVar answer = pointer.VarType->Eval(op_cmp_Equal, into, pointer,
                                             TResVar::New(Compiler->getConstant("nil", ntPointer)), 0, offset, pos);
      // As with any comparison, the answer may land elsewhere. It is moved into result so that the
      // caller gets the LongBool temporary reserved above.
      if (!(answer.Location == vlStackVar && answer.StackVar == result.StackVar)) {
        Compiler->getBaseType(ntLongBool)->Eval(op_Assign, none, result, answer, 0, offset, pos);
        answer.Spill(1);
      }
      result.setConstant(true);
      return result;
    }
    default: NoltRaiseImpossible();
  }
}

void TNoltType_DynArray::VarSetLength(void*& ptr, int64_t newLength) {
  // Resizes the block that ptr refers to and updates ptr, which counts as one holder. It allocates
  // for nil, copies a shared block, and otherwise changes the block in place. The new length may
  // be 0, which leaves nil. Callers must store the updated pointer back, as the overload below
  // does.
  if (BaseType != ntDynArray) NoltException("Invalid evaluation");
  if (PType == nullptr) return;
  const int64_t size = PType->Size();
  // Zero and negative lengths, and elements without a size, all count as empty and are represented
  // by nil instead of a block.
  const bool empty = newLength * size < 1;
  if (ptr == nullptr) {
    if (!empty) ptr = NoltArrayAllocate(newLength, static_cast<size_t>(size));
    return;
  }
  const int64_t oldLength = NoltArrayLength(ptr);
  // This comes before the test for an equal length, so setting the same length on a shared array
  // still gives this holder a block of its own.
  if (NoltRefCount(ptr) >= 2) {
    // Copy on write: the other holders keep the old block.
    NoltDecRef(ptr);
    void* fresh = nullptr;
    VarSetLength(fresh, newLength);
    // Copies the elements that both lengths have in common. Growing from 2 to 5 copies indexes 1
    // and 0 and leaves the rest as allocated; for a new length of 0 the loop does not run, so the
    // missing block is not touched. Assignment through the element type, rather than a raw copy,
    // lets managed elements do their own counting.
    for (int64_t i = std::min(oldLength, newLength) - 1; i >= 0; --i) {
      auto to = View(PType, static_cast<uint8_t*>(fresh) + i * size, true);
      auto from = View(PType, static_cast<uint8_t*>(ptr) + i * size, false);
      PType->EvalConst(op_Assign, to.get(), from.get(), 0);
    }
    ptr = fresh;
    return;
  }
  if (oldLength == newLength) return;
  // Elements that fall away must let go of what they hold while their memory still exists.
  // Shrinking from 5 to 2 finalises indexes 2, 3 and 4. The lower limit of 0 keeps a negative
  // length from giving a negative index.
  if (newLength < oldLength && PType->NeedFinalization())
    for (int64_t i = std::max<int64_t>(newLength, 0); i < oldLength; ++i) {
      auto element = View(PType, static_cast<uint8_t*>(ptr) + i * size, false);
      PType->FinalizeValue(element.get(), false, nullptr);
    }
  if (empty) {
    NoltArrayFree(ptr);
    ptr = nullptr;
    return;
  }
  NoltArraySetLength(ptr, newLength, static_cast<size_t>(size));
}

void TNoltType_DynArray::VarSetLength(TNoltGlobalVar* var, int64_t newLength) {
  // The resize works on a local copy of the pointer, and the result is stored through
  // StoreManaged, because the slot has to be read and written with the managed access functions.
  void* data = var->IsZero() ? nullptr : LoadPtr(var->Ptr);
  VarSetLength(data, newLength);
  StoreManaged(var->Ptr, data);
}

void TNoltType_DynArray::CheckConstIndex(TNoltGlobalVar* arrayVar, TNoltVar* indexVar, EEvalFlags flags) {
  auto* index = NoltCast<TNoltGlobalVar>(indexVar);
  if (arrayVar == nullptr || index == nullptr) NoltException("Invalid evaluation");
  if (!index->HasType() || !index->VarType->IsOrdinal(false))
    NoltExceptionFmt("Invalid index \"%s\"", {index->HasType() ? index->VarType->TypeText() : "Unknown"});
  // The type of the index is checked in any case; the bounds are compared only if the caller asks
  // for it.
  if (!(flags & efCheckConstIndex)) return;
  int64_t i = index->ValueToInt();
  if (BaseType == ntAnsiString || BaseType == ntWideString || BaseType == ntUnicodeString) ++i;
  TNoltGlobalVar* lo = LowConstantOf(arrayVar->Ptr);
  TNoltGlobalVar* hi = HighConstantOf(arrayVar->Ptr);
  // A bound that is null is unknown and is left out of the comparison, so an index can be rejected
  // by one known bound alone. The message then names just the bounds that exist.
  if ((lo && i < lo->ValueToInt()) || (hi && i > hi->ValueToInt())) {
    if (lo && hi)
      NoltExceptionFmt("Index out of range (index:%d, low:%d, high:%d)", {i, lo->ValueToInt(), hi->ValueToInt()});
    if (lo) NoltExceptionFmt("Index out of range (index:%d, low:%d)", {i, lo->ValueToInt()});
    NoltExceptionFmt("Index out of range (index:%d, high:%d)", {i, hi->ValueToInt()});
  }
}

void TNoltType_DynArray::RangeCheck(TResVar& arrayRes, TResVar& indexRes, EEvalFlags flags, int32_t& offset,
                                    PDocPos pos) {
  // Checks an index before an element is addressed: at compile time where index and bounds are
  // known, otherwise with emitted code. Both operands are references because the index may be
  // replaced here, and the caller must go on with the replaced one.
  if (!indexRes.HasType()) NoltException("Invalid evaluation");
  if (!indexRes.VarType->IsOrdinal(false)) NoltExceptionFmt("Invalid index \"%s\"", {indexRes.VarType->TypeText()});
  if (!(flags & (efCheckConstIndex | efCheckIndex))) return;
  // The contents of a variable can change before the code runs, so a value is handed to the bound
  // functions only for a read-only constant. For other dynamic arrays the upper bound stays
  // unknown.
  const bool constArray = arrayRes.Location == vlGlobalVar && arrayRes.isReadOnlyConstant();
  TNoltGlobalVar* lo = LowConstantOf(constArray ? arrayRes.GlobalVar->Ptr : nullptr);
  TNoltGlobalVar* hi = HighConstantOf(constArray ? arrayRes.GlobalVar->Ptr : nullptr);
  if ((flags & efCheckConstIndex) && indexRes.Location == vlGlobalVar && indexRes.isReadOnlyConstant()) {
    const int64_t i = indexRes.GlobalVar->ValueToInt();
    if ((lo && i < lo->ValueToInt()) || (hi && i > hi->ValueToInt())) {
      if (lo && hi)
        NoltExceptionFmt("Index out of range (index:%d, low:%d, high:%d)", {i, lo->ValueToInt(), hi->ValueToInt()});
      if (lo) NoltExceptionFmt("Index out of range (index:%d, low:%d)", {i, lo->ValueToInt()});
      NoltExceptionFmt("Index out of range (index:%d, high:%d)", {i, hi->ValueToInt()});
    }
    // For an array [5..7], a constant index of 6 ends here without emitted code. For a dynamic
    // variable hi is null, so the same index goes on to the run-time check.
    if (lo && hi) return;  // inside both known bounds: nothing to check at run time
  }
  if (!(flags & efCheckIndex)) return;
  // Enumerations and similar ordinals are treated as the integer type they are based on, since the
  // check routine is chosen by base type.
  indexRes.VarType = Compiler->getBaseType(indexRes.VarType->IntegerBaseType());
  // The index is read twice, by the check and by the element access. A value on the evaluation
  // stack can be popped once, so it moves to a temporary first.
  if (indexRes.Location == vlEvalStack) {
    TNoltStackTempVar* temp = Compiler->getTempVar(indexRes.VarType, 1);
    Compiler->Emitter->EmitPopStackToVar(indexRes.VarType->Size(), temp->Offset(), offset, pos);
    indexRes = TResVar::New(temp);
  }
  // A dynamic array's length is found at run time by a routine made for the index type. Other
  // kinds compare against low and high values that are worked out here.
  if (BaseType == ntDynArray)
    Compiler->Emitter->EmitEval(GetIndexCheckRoutine(indexRes.VarType->BaseType), offset, pos, arrayRes, arrayRes,
                                indexRes);
  else
    EmitBoundsCheck(arrayRes, indexRes, lo, hi, offset, pos);
}

void EmitNativeProcCall(TNoltCompilerBase* compiler, TNoltGlobalVar* routine, std::initializer_list<TResVar> args,
                        int32_t& offset, PDocPos pos) {
  // The routine receives its arguments by address: one pointer is placed for each, in the order
  // given. Three arguments make 24 bytes. The operands must stay alive until the call has been
  // emitted.
  for (const TResVar& arg : args) {
    TResVar slot = compiler->getTempStackVar(ntPointer);
    compiler->Emitter->EmitEval(GetOperatorRoutine(op_Addr, ntUnknown, ntUnknown), offset, pos, slot, arg, NullResVar);
  }
  compiler->Emitter->EmitCallNativeProc(static_cast<uint16_t>(8 * args.size()), offset, pos, TResVar::New(routine));
}

void TNoltType_DynArray::EmitBoundsCheck(TResVar& arrayRes, TResVar& indexRes, TNoltGlobalVar* lo,
                                         TNoltGlobalVar* hi, int32_t& offset, PDocPos pos) {
  TNoltGlobalVar* check = Compiler->getGlobalVar("_RangeCheck");
  if (check == nullptr) NoltRaiseImpossible();
  TNoltType* sizeInt = Compiler->getBaseType(ntInt64);
  TResVar none;
  std::vector<TResVar> temps;
  // The routine reads three SizeInt values.
  auto asSizeInt = [&](const TResVar& value) {
    if (value.VarType->BaseType == ntInt64) return value;
    TResVar wide = TResVar::New(Compiler->getTempVar(sizeInt, 1));
    sizeInt->Eval(op_Assign, none, wide, value, 0, offset, pos);
    temps.push_back(wide);
    return wide;
  };
  auto constant = [&](TNoltGlobalVar* c) { return TResVar::New(Compiler->getConstant(c->ValueToInt(), ntInt64)); };
  TResVar index = asSizeInt(indexRes);
  TResVar low = constant(lo);
  TResVar high;
  // A known upper bound is used as a constant, except for a short string, where the current length
  // is the limit that counts. A string without a known bound has its length fetched at run time.
  if (hi != nullptr && BaseType != ntShortString) {
    high = constant(hi);
  } else if (BaseType == ntShortString) {
    // The current length is the value's first byte.
    TResVar length = arrayRes;
    length.VarType = Compiler->getBaseType(ntUInt8);
    high = asSizeInt(length);
  } else {
    high = TResVar::New(Compiler->getTempVar(sizeInt, 1));
    temps.push_back(high);
    Compiler->Emitter->EmitEval(GetStringLengthRoutine(), offset, pos, high, arrayRes, NullResVar);
  }
  EmitNativeProcCall(Compiler, check, {index, low, high}, offset, pos);
  // The temporaries were passed by address, so they are given back only after the call.
  for (TResVar& t : temps) t.Spill(1);
}

TNoltGlobalVar* TNoltType_DynArray::IndexConst(TNoltGlobalVar* left, TNoltGlobalVar* right, EEvalFlags flags) {
  CheckConstIndex(left, right, flags);
  // With no block the element variable is created without memory instead of at an address computed
  // from nil. The index counts from 0, and the element takes over the flags of the array.
  uint8_t* data = static_cast<uint8_t*>(left->Ptr ? LoadPtr(left->Ptr) : nullptr);
  TNoltGlobalVar* element = PType->NewGlobalVar(data ? data + right->ValueToInt() * PType->Size() : nullptr);
  element->CopyFlags(left);
  return element;
}

TNoltGlobalVar* TNoltType_DynArray::EvalConst(EOperator op, TNoltGlobalVar* left, TNoltGlobalVar* right,
                                              EEvalFlags flags) {
  if (op == op_Index && PType != nullptr) return IndexConst(left, right, flags);
  if (op == op_Assign && BaseType == ntDynArray && left != nullptr && right != nullptr &&
      AssignableFrom(right->VarType)) {
    if (right->BaseType() == ntDynArray) {
      void* source = right->Ptr ? LoadPtr(right->Ptr) : nullptr;
      void* old = LoadPtr(left->Ptr);
      // When both sides already share a block, or both are nil, there is nothing to do and no
      // count changes.
      if (source == old) return left;
      // The new reference is taken before the old value goes: the source
      // may live inside the old value (a := a[0]).
      NoltAddRef(source);
      // Setting the length to 0 drops this holder. If it was the last one, the elements are
      // finalised and the block freed; otherwise the block stays with the others.
      VarSetLength(old, 0);
      StoreManaged(left->Ptr, source);
      return left;
    }
    if (auto* s = NoltCast<TNoltType_StaticArray>(right->VarType)) {
      // The target gets the static array's length first, which also separates it from other
      // holders. Positions then count from 0 on both sides, so an array [5..7] fills elements 0 to
      // 2.
      VarSetLength(left, s->Count());
      uint8_t* data = static_cast<uint8_t*>(LoadPtr(left->Ptr));
      for (int64_t k = 0; k < s->Count(); ++k) {
        auto to = View(PType, data + k * PType->Size(), true);
        auto from = View(s->PType, static_cast<uint8_t*>(right->Ptr) + k * s->PType->Size(), false);
        PType->EvalConst(op_Assign, to.get(), from.get(), 0);
      }
      return left;
    }
    if (NoltCast<TNoltType_NilPointer>(right->VarType) != nullptr) {
      VarSetLength(left, 0);
      return left;
    }
    NoltRaiseImpossible();
  }
  if (op == op_Plus && BaseType == ntDynArray && left != nullptr && right != nullptr && PType != nullptr &&
      PType->AssignableFrom(right->VarType)) {
    TNoltGlobalVar* result = NewGlobalVar();
    result->setWriteable(true);
    // The result first shares the block of left. Growing it by one then makes a copy, because the
    // block has at least two holders, and left keeps its own elements. For [1, 2] + 3, n is 2, the
    // new length is 3 and the value goes to index 2.
    EvalConst(op_Assign, result, left, 0);
    const int64_t n = NoltArrayLength(LoadPtr(result->Ptr));
    VarSetLength(result, n + 1);
    auto last = View(PType, static_cast<uint8_t*>(LoadPtr(result->Ptr)) + n * PType->Size(), true);
    PType->EvalConst(op_Assign, last.get(), right, 0);
    // The sum is constant only if both operands are, and it is no longer writeable once it has
    // been filled.
    result->setFlags(left->Constant() && right->Constant(), false);
    return result;
  }
  return TNoltType_Pointer::EvalConst(op, left, right, flags);
}

TResVar TNoltType_DynArray::IndexEval(TResVar& dest, TResVar left, TResVar right, EEvalFlags flags, int32_t& offset,
                                      PDocPos pos) {
  // The check has to come before BaseType is changed below, because it picks its routine by that
  // field.
  RangeCheck(left, right, flags, offset, pos);
  // The cached answers must describe the array, not the pointer it poses as
  // while its element address is computed.
  NeedInitialization();
  TypeText();
  const ENoltBaseType saved = BaseType;
  // With this base type the pointer code treats the block pointer as the address of element 0 and
  // scales the index by the element size.
  BaseType = ntPointer;
  TResVar result;
  try {
    if (!left.ByPointer) {
      if (dest.Location == vlEvalStack) dest = NullResVar;
      result = TNoltType_Pointer::Eval(op_Index, dest, left, right, flags, offset, pos);
      // The temporary now holds the address of the element, not its value. This flag makes later
      // reads and writes go through it.
      result.ByPointer = true;
    } else {
      TResVar none;
      // Here the slot of left already holds the address of the array variable. The element's
      // address is computed as a separate value and then dereferenced.
      TResVar address = TNoltType_Pointer::Eval(op_Index, none, left, right, flags, offset, pos);
      result = address.VarType->Eval(op_Deref, dest, address, NullResVar, 0, offset, pos);
      address.Spill(1);
    }
  } catch (...) {
    // The type object is shared by everything that uses this type, so BaseType must be restored
    // even when an error ends the compilation of this index.
    BaseType = saved;
    throw;
  }
  BaseType = saved;
  result.VarType = PType;
  // The element inherits constness and writeability from the array operand, so an element of a
  // read-only array stays read-only.
  result.setConstantFlag(left.isConstant());
  result.setWriteable(left.Writeable());
  return result;
}

TResVar TNoltType_DynArray::Eval(EOperator op, TResVar& dest, TResVar left, TResVar right, EEvalFlags flags,
                                 int32_t& offset, PDocPos pos) {
  // Picks the emitting code for an operation. The order of the branches matters: a target on the
  // value stack comes before the other assignments, and nil before the general case, whose
  // reference handling it does not need. What no branch takes goes to the pointer type.
  if (op == op_Index && PType != nullptr) return IndexEval(dest, left, right, flags, offset, pos);
  if (op == op_Dot && right.Location == vlGlobalVar)
    if (TNoltType_ArrayHelper* helper = ArrayHelperProperty(this, right.GlobalVar)) {
      dest = NullResVar;
      if (helper->Helper == ahpPop) return EmitPop(left, offset, pos);
      return HelperPropertyEval(helper->Helper, left, offset, pos);
    }
  if (op == op_Plus && BaseType == ntDynArray && PType != nullptr && right.HasType()) {
    auto* r = NoltCast<TNoltType_DynArray>(right.VarType);
    // An array with the same element type is appended element by element. Any other operand that
    // the element type accepts is appended as one element.
    const bool array = r != nullptr && (r->BaseType == ntDynArray || r->BaseType == ntStaticArray) &&
                       r->PType != nullptr && PType->SameType(r->PType, true);
    if (array || PType->AssignableFrom(right.VarType)) return EmitConcat(dest, left, right, array, offset, pos);
  }
  if (op == op_Assign && BaseType == ntDynArray && left.Location == vlEvalStack && right.HasType() &&
      AssignableFrom(right.VarType)) {
    dest = NullResVar;
    return AssignToValueStack(left, right, flags, offset, pos);
  }
  if (op == op_Assign && BaseType == ntDynArray && right.HasType() &&
      (NoltCast<TNoltType_NilPointer>(right.VarType) != nullptr ||
       (right.VarType->BaseType == ntDynArray && IsReadOnlyNil(right)))) {
    // Nil empties the array: the old value is released.
    dest = NullResVar;
    // The release also stores nil in the variable, so no assignment has to follow.
    Compiler->FinalizeVar(left, offset, pos);
    return left;
  }
  if (op == op_Assign && BaseType == ntDynArray && PType != nullptr && right.HasType() &&
      AssignableFrom(right.VarType))
    if (auto* s = NoltCast<TNoltType_StaticArray>(right.VarType); s != nullptr && s->BaseType == ntStaticArray) {
      // The old value goes, a new array of the static length takes its
      // place, and the static array's own assignment fills it.
      dest = NullResVar;
      TResVar none;
      // The variable must be nil when the new block is stored, since EmitAllocate finalises
      // temporaries only and would otherwise overwrite a live reference.
      Compiler->FinalizeVar(left, offset, pos);
      EmitAllocate(left, TResVar::New(Compiler->getConstant(s->Count(), ntInt64)), offset, pos);
      TResVar first = Eval(op_Index, none, left, TResVar::New(Compiler->getConstant(0, ntInt64)), 0, offset, pos);
      // The elements of the new block lie in a row like those of the static array, so element 0
      // can be treated as a whole value of that type.
      first.VarType = s;
      s->Eval(op_Assign, none, first, right, 0, offset, pos);
      first.Spill(1);
      return left;
    }
  if (op == op_Assign && BaseType == ntDynArray && right.HasType() && AssignableFrom(right.VarType) &&
      right.VarType->BaseType == ntDynArray && !IsReadOnlyNil(right)) {
    // The new reference goes into a temporary first, then the old value is
    // released and the reference moved in: the source may live inside the
    // old value (a := a[0]) and must not be read after it is freed.
    dest = NullResVar;
    TNoltType* word = Compiler->getBaseType(ntUInt64);
    TResVar none;
    TResVar temp = TResVar::New(Compiler->getTempVar(this, 1));
    // A reused temporary may still hold the array of its last use.
    Compiler->FinalizeVar(temp, offset, pos);
    // For a := a on a block with one holder, the count goes to 2 here, back to 1 when left is
    // finalised, and the reference then moves over. The block is not freed in between.
    TNoltType_Pointer::Eval(op_Assign, none, temp, right, flags, offset, pos);
    Compiler->FinalizeVar(left, offset, pos);
    // Seen as 64-bit words, the two variables can be copied without touching the reference count,
    // so the reference is moved and not duplicated.
    TResVar leftWord = left, tempWord = temp;
    leftWord.VarType = word;
    tempWord.VarType = word;
    const bool wasWriteable = left.Writeable();
    if (!wasWriteable) leftWord.setWriteable(true);
    word->Eval(op_Assign, none, leftWord, tempWord, 0, offset, pos);
    if (!wasWriteable) leftWord.setWriteable(false);
    // The temporary no longer owns the block. If it kept the pointer, finalising it at its next
    // use would release a reference that belongs to left.
    word->Eval(op_Assign, none, tempWord, TResVar::New(Compiler->getConstant(0, ntUInt64)), 0, offset, pos);
    temp.Spill(1);
    return left;
  }
  return TNoltType_Pointer::Eval(op, dest, left, right, flags, offset, pos);
}

// The count is returned in a temporary that the caller must spill.
TResVar TNoltType_DynArray::EmitLength(const TResVar& array, int32_t& offset, PDocPos pos) {
  TResVar count = TResVar::New(Compiler->getTempVar(Compiler->getBaseType(ntInt64), 1));
  Compiler->Emitter->EmitEval(GetDynArrayLengthRoutine(), offset, pos, count, array, NullResVar);
  return count;
}

void TNoltType_DynArray::EmitAllocate(const TResVar& target, const TResVar& count, int32_t& offset, PDocPos pos) {
  // A reused temporary may still hold the array it was given last time.
  if (target.Location == vlStackVar && NoltCast<TNoltStackTempVar>(target.StackVar) != nullptr)
    Compiler->FinalizeVar(target, offset, pos);
  TResVar size = TResVar::New(Compiler->getConstant(PType->Size(), ntInt64));
  Compiler->Emitter->EmitEval(&AllocateArray, offset, pos, target, count, size);
}

void TNoltType_DynArray::EmitCopyElements(const TResVar& target, const TResVar& start, const TResVar& source,
                                          const TResVar& count, int32_t& offset, PDocPos pos) {
  // Emits a loop that assigns count elements of source to target from position start on. For a
  // source array [5..7] and start 2, the round with k = 0 reads source[5] and writes target[2]. No
  // index checks are emitted, so the target must already be long enough.
  TNoltType* int64 = Compiler->getBaseType(ntInt64);
  // A static source counts from its own low bound.
  auto* fixed = NoltCast<TNoltType_StaticArray>(source.VarType);
  const int64_t low = fixed != nullptr && fixed->BaseType == ntStaticArray ? fixed->Lo : 0;
  EmitCountedLoop(Compiler, count, offset, pos, [&](const TResVar& k) {
    TResVar none;
    TResVar at = int64->Eval(op_Plus, none, start, k, 0, offset, pos);
    TResVar index = low == 0 ? k : int64->Eval(op_Plus, none, k, TResVar::New(Compiler->getConstant(low, ntInt64)), 0,
                                               offset, pos);
    TResVar from = source.VarType->Eval(op_Index, none, source, index, 0, offset, pos);
    TResVar to = Eval(op_Index, none, target, at, 0, offset, pos);
    PType->Eval(op_Assign, none, to, from, 0, offset, pos);
    to.Spill(1);
    from.Spill(1);
    // With a low bound of 0, index is the loop counter itself, which belongs to the loop and must
    // not be given back here.
    if (low != 0) index.Spill(1);
    at.Spill(1);
  });
}

TResVar TNoltType_DynArray::EmitConcat(TResVar& dest, const TResVar& left, const TResVar& right, bool rightIsArray,
                                       int32_t& offset, PDocPos pos) {
  // Builds the sum in a new block, so both operands keep theirs. For [1, 2] + [3, 4] the counts
  // are 2 and 2, the block has 4 elements, the left ones go to 0 and 1 and the right ones start at
  // 2.
  TNoltType* int64 = Compiler->getBaseType(ntInt64);
  TResVar none;
  dest = NullResVar;
  // Operands are read more than once; a value-stack operand is taken into a
  // temporary, which then owns it. The right one lies on top.
  TResVar r = Compiler->PopToTemporary(right, offset, pos);
  TResVar l = Compiler->PopToTemporary(left, offset, pos);
  TResVar result = TResVar::New(Compiler->getTempVar(this, 1));
  TResVar leftCount = EmitLength(l, offset, pos);
  auto* fixed = NoltCast<TNoltType_StaticArray>(r.VarType);
  const bool rightIsStatic = rightIsArray && fixed != nullptr && fixed->BaseType == ntStaticArray;
  // The right count is a constant for a static array, a run-time length for a dynamic one, and 1
  // for a single element.
  TResVar rightCount = rightIsStatic  ? TResVar::New(Compiler->getConstant(fixed->Count(), ntInt64))
                       : rightIsArray ? EmitLength(r, offset, pos)
                                      : TResVar::New(Compiler->getConstant(1, ntInt64));
  TResVar total = int64->Eval(op_Plus, none, leftCount, rightCount, 0, offset, pos);
  EmitAllocate(result, total, offset, pos);
  total.Spill(1);
  const TResVar zero = TResVar::New(Compiler->getConstant(0, ntInt64));
  EmitCopyElements(result, zero, l, leftCount, offset, pos);
  if (rightIsArray) {
    EmitCopyElements(result, leftCount, r, rightCount, offset, pos);
    rightCount.Spill(1);
  } else {
    // The first free position is the left count, because the left elements fill 0 to leftCount -
    // 1.
    TResVar last = Eval(op_Index, none, result, leftCount, 0, offset, pos);
    PType->Eval(op_Assign, none, last, r, 0, offset, pos);
    last.Spill(1);
  }
  // The left count also served as the start position for the right part, so it is kept until both
  // parts are written.
  leftCount.Spill(1);
  // A changed location shows that the operand was taken from the value stack into a temporary made
  // here. Other operands belong to the caller and are left alone.
  if (r.Location != right.Location) r.Spill(1);
  if (l.Location != left.Location) l.Spill(1);
  return result;
}

TResVar TNoltType_DynArray::EmitPop(TResVar left, int32_t& offset, PDocPos pos) {
  TNoltType* int64 = Compiler->getBaseType(ntInt64);
  TResVar none;
  // The upper bound serves twice: as index of the last element and as length of what remains. For
  // [1, 2, 3] it is 2, so element 2 is returned and the two elements before it are copied.
  TResVar high = TResVar::New(Compiler->getTempVar(int64, 1));
  Compiler->Emitter->EmitEval(GetDynArrayHighRoutine(), offset, pos, high, left, NullResVar);
  // Always checked: an empty array has nothing to give.
  TResVar result = TResVar::New(Compiler->getTempVar(PType, 1));
  TResVar element = Eval(op_Index, none, left, high, efCheckIndex, offset, pos);
  // The last element is copied out before left is replaced below, because that assignment may free
  // the block it lives in.
  PType->Eval(op_Assign, none, result, element, 0, offset, pos);
  element.Spill(1);
  // The rest goes into a new array, so that another holder of the old one
  // keeps all of its elements.
  TResVar rest = TResVar::New(Compiler->getTempVar(this, 1));
  EmitAllocate(rest, high, offset, pos);
  EmitCopyElements(rest, TResVar::New(Compiler->getConstant(0, ntInt64)), left, high, offset, pos);
  high.Spill(1);
  const bool wasWriteable = left.Writeable();
  // Popping changes the variable even when the operand is marked read-only, so the mark is lifted
  // for this assignment and set back afterwards.
  if (!wasWriteable) left.setWriteable(true);
  Eval(op_Assign, none, left, rest, 0, offset, pos);
  if (!wasWriteable) left.setWriteable(false);
  rest.Spill(1);
  result.setConstant(true);
  return result;
}

// --- Static arrays.

TNoltType_StaticArray::TNoltType_StaticArray(int64_t lo, int64_t hi, TNoltType* elementType,
                                             TNoltCompilerBase* compiler, const std::string& name, PDocPos docPos)
    : TNoltType_DynArray(elementType, compiler, name, docPos), Lo(lo), Hi(hi) {
  // The base constructor has set the dynamic array kind, which is replaced here.
  BaseType = ntStaticArray;
  // Records whether initialisation is needed, 2 for yes and 1 for no, as given by the element
  // type.
  InitCache = elementType != nullptr && elementType->NeedInitialization() ? 2 : 1;
  // The base constructor has already run the dynamic array's version of AddArrayHelpers. Its link
  // is removed so that those helpers do not remain when the static set is not found or not wanted.
  ManagedDecls()->Parent = nullptr;
  AddArrayHelpers();
}

void TNoltType_StaticArray::AddArrayHelpers() {
  if (Compiler == nullptr || !Compiler->HasOption(coArrayHelpers) || PType == nullptr) return;
  if (TNoltType* helpers = Compiler->getGlobalType("!arrayhelpers_static")) ManagedDecls()->Parent = helpers->ManagedDecls();
}

int64_t TNoltType_StaticArray::Size() {
  // A cached 0 means not computed yet. An array [5..7] of 4-byte elements gives 3 * 4 = 12, and -1
  // marks a missing element type.
  if (SizeCache == 0) SizeCache = PType ? Count() * PType->Size() : -1;
  return SizeCache;
}

int64_t TNoltType_StaticArray::PaddingSize() { return PType ? Count() * PType->PaddingSize() : 0; }

std::string TNoltType_StaticArray::TypeText() {
  if (TextCache.empty()) {
    // For another base type the text comes from the parent class, which keeps it in the cache
    // itself.
    if (BaseType != ntStaticArray) return TNoltType_DynArray::TypeText();
    TextCache = "array [" + std::to_string(Lo) + ".." + std::to_string(Hi) + "]";
    if (PType) TextCache += " of " + PType->TypeText();
  }
  return TextCache;
}

TNoltType* TNoltType_StaticArray::Clone(bool deepCopy) {
  TDocPos pos = getDocPos();
  auto* clone = new TNoltType_StaticArray(Lo, Hi, PType, Compiler, Name(), &pos);
  InitClone(clone, deepCopy);
  clone->BaseType = BaseType;
  clone->CopyHints(*this);
  return clone;
}

std::string TNoltType_StaticArray::ValueToString(const void* value) {
  // The elements lie directly at value, so no block pointer is loaded as it is for a dynamic
  // array.
  if (value == nullptr || PType == nullptr) return "[]";
  return ElementsText(PType, static_cast<const uint8_t*>(value), Count());
}

TNoltGlobalVar* TNoltType_StaticArray::LowConstantOf(const void*) {
  // Both bounds come from the type, so the value is ignored and range checks know them even for
  // variables.
  return Compiler ? Compiler->getConstant(Lo, ntInt64) : nullptr;
}
TNoltGlobalVar* TNoltType_StaticArray::HighConstantOf(const void*) {
  return Compiler ? Compiler->getConstant(Hi, ntInt64) : nullptr;
}

TNoltType* TNoltType_StaticArray::ResultType(EOperator op, TNoltType* right, EEvalFlags flags) {
  if (op == op_Assign && BaseType == ntStaticArray) {
    auto* r = NoltCast<TNoltType_StaticArray>(right);
    // The lengths must match, not the bounds: array [0..2] accepts array [5..7], since both span
    // 2. Elements need to be assignable, not identical.
    if (r != nullptr && r->Hi - r->Lo == Hi - Lo && PType != nullptr && PType->AssignableFrom(r->PType)) return this;
    // The pointer rule would pass any static array of the same element
    // type, and the copy would overrun a smaller target.
    if (r != nullptr) return nullptr;
  }
  return TNoltType_DynArray::ResultType(op, right, flags);
}

TNoltGlobalVar* TNoltType_StaticArray::EvalConst(EOperator op, TNoltGlobalVar* left, TNoltGlobalVar* right,
                                                 EEvalFlags flags) {
  if (op == op_Index && PType != nullptr) {
    CheckConstIndex(left, right, flags);
    auto* at = static_cast<uint8_t*>(left->Ptr);
    TNoltGlobalVar* element =
        PType->NewGlobalVar(at ? at + (right->ValueToInt() - Lo) * PType->Size() : nullptr);
    element->CopyFlags(left);
    return element;
  }
  if (op == op_Assign && BaseType == ntStaticArray && left != nullptr && right != nullptr &&
      AssignableFrom(right->VarType)) {
    auto* r = static_cast<TNoltType_StaticArray*>(right->VarType);
    // Positions are paired from the start of both arrays, and each side advances by its own
    // element size, because the element types may differ.
    for (int64_t k = 0; k < Count(); ++k) {
      auto to = View(PType, static_cast<uint8_t*>(left->Ptr) + k * PType->Size(), true);
      auto from = View(r->PType, static_cast<uint8_t*>(right->Ptr) + k * r->PType->Size(), false);
      PType->EvalConst(op_Assign, to.get(), from.get(), 0);
    }
    return left;
  }
  return TNoltType_DynArray::EvalConst(op, left, right, flags);
}

TResVar TNoltType_StaticArray::ElementAt(const TResVar& res, int64_t k, TNoltType* elementType) {
  // Describes the element at position k, counted from 0 whatever the low bound, without emitting
  // code. A global array gets a new variable over the element's memory, handed to the compiler's
  // managed objects; a stack array has its offset moved. Other locations cannot be addressed this
  // way and raise an error.
  TResVar element = res;
  element.VarType = elementType;
  const int64_t at = k * elementType->Size();
  switch (res.Location) {
    case vlGlobalVar:
      element.GlobalVar = Compiler->addManaged(
          elementType->NewGlobalVar(static_cast<uint8_t*>(res.GlobalVar->Ptr) + at));
      element.GlobalVar->CopyFlags(res.GlobalVar);
      break;
    case vlStackVar: element.IncOffset(static_cast<int32_t>(at)); break;
    default: NoltRaiseImpossible();
  }
  return element;
}

TResVar TNoltType_StaticArray::Eval(EOperator op, TResVar& dest, TResVar left, TResVar right, EEvalFlags flags,
                                    int32_t& offset, PDocPos pos) {
  if (op == op_Index && PType != nullptr) {
    // The check uses the declared bounds, so it has to run before the low bound is subtracted from
    // the index.
    RangeCheck(left, right, flags, offset, pos);
    TResVar none;
    TResVar index = right;
    if (Lo != 0) {
      // A constant index is shifted at compile time: a[7] in an array [5..7] becomes position 2.
      // Otherwise a subtraction is emitted.
      if (right.Location == vlGlobalVar && right.isReadOnlyConstant()) {
        index = TResVar::New(Compiler->getConstant(right.GlobalVar->ValueToInt() - Lo));
      } else {
        index.VarType = Compiler->getBaseType(right.VarType->IntegerBaseType());
        index = index.VarType->Eval(op_Minus, none, index, TResVar::New(Compiler->getConstant(Lo, ntInt64)), 0,
                                    offset, pos);
      }
    }
    const bool wasWriteable = left.Writeable();
    // The mark is lifted while the array's address is taken and restored below, before the element
    // copies its flags from left.
    if (!wasWriteable) left.setWriteable(true);
    TResVar address;
    // A by-pointer operand without an offset already has the array's address in its slot. That
    // slot is then used as the pointer, and no address needs to be computed.
    const bool reuse = left.ByPointer && left.Offset < 1;
    if (reuse) {
      address = left;
      address.ByPointer = false;
      address.VarType = Compiler->getPointerType(PType, PConst);
    } else {
      address = Compiler->getPointerType(this, false)->Eval(op_Addr, none, left, NullResVar, 0, offset, pos);
      address.VarType = Compiler->getPointerType(PType, PConst);
    }
    // The view is a dynamic array type with the same elements, made once and kept. The static
    // array's address takes the place of the block pointer a dynamic array variable would hold, so
    // the existing index code can be used.
    if (ViewType == nullptr)
      ViewType = static_cast<TNoltType_DynArray*>(Compiler->addManagedType(new TNoltType_DynArray(PType, Compiler)));
    // The check flags are removed because the view would check a dynamic array's length, and a
    // static array has no such block.
    TResVar result = ViewType->Eval(op_Index, dest, address, index, flags & ~efCheckIndex & ~efCheckConstIndex,
                                    offset, pos);
    // A reused address is the caller's own operand, so it is not given back here.
    if (!reuse) address.Spill(1);
    if (index.Location != right.Location || index.StackVar != right.StackVar) index.Spill(1);
    if (!wasWriteable) left.setWriteable(false);
    result.setConstantFlag(left.isConstant());
    result.setWriteable(left.Writeable());
    return result;
  }
  if (op == op_Assign && BaseType == ntStaticArray && right.HasType() && AssignableFrom(right.VarType)) {
    auto* r = static_cast<TNoltType_StaticArray*>(right.VarType);
    dest = NullResVar;
    TResVar none;
    const int64_t size = Size();
    // A small array without managed elements is copied as one integer: array [0..3] of a 1-byte
    // type has 4 bytes and moves as a UInt32. Other sizes, and element types that differ, take the
    // longer path.
    if (!NeedInitialization() && SameType(r, true) && (size == 1 || size == 2 || size == 4 || size == 8)) {
      TNoltType* word = Compiler->getBaseType(size == 1 ? ntUInt8 : size == 2 ? ntUInt16 : size == 4 ? ntUInt32 : ntUInt64);
      TResVar l = left, rr = right;
      l.VarType = word;
      rr.VarType = word;
      word->Eval(op_Assign, none, l, rr, 0, offset, pos);
      return left;
    }
    // Elements cannot be addressed one by one on the value stack.
    if (left.Location == vlEvalStack) return AssignToValueStack(left, right, flags, offset, pos);
    // Element by element, pairing positions from each array's own low bound.
    for (int64_t k = 0; k < Count(); ++k) {
      TResVar to = ElementAt(left, k, PType);
      TResVar from = ElementAt(right, k, r->PType);
      PType->Eval(op_Assign, none, to, from, 0, offset, pos);
    }
    return left;
  }
  return TNoltType_DynArray::Eval(op, dest, left, right, flags, offset, pos);
}

void TNoltType_StaticArray::FinalizeValue(TResVar value, int32_t& offset, bool useCompiler, PDocPos pos) {
  // Arrays whose elements hold nothing to release end here, without emitting anything.
  if (value.Location == vlNone || PType == nullptr || !NeedFinalization()) return;
  if (useCompiler && Compiler != nullptr) {
    const bool wasWriteable = value.Writeable();
    if (!wasWriteable) value.setWriteable(true);
    // Emits a separate release for each position. The array itself has no block or count to drop.
    for (int64_t k = 0; k < Count(); ++k) Compiler->FinalizeVar(ElementAt(value, k, PType), offset, pos);
    if (!wasWriteable) value.setWriteable(false);
    return;
  }
  // Without the compiler the elements are finalised at once, which needs real memory. A stack
  // location exists only when the code runs.
  if (value.Location != vlGlobalVar) NoltRaiseImpossible();
  for (int64_t k = 0; k < Count(); ++k) {
    auto element = View(PType, static_cast<uint8_t*>(value.GlobalVar->Ptr) + k * PType->Size(), false);
    PType->FinalizeValue(element.get(), useCompiler, pos);
  }
}

bool TNoltType_DynArray::ContentNeedsFinalization() { return PType->NeedFinalization(); }

void TNoltType_DynArray::EmitFinalizeContent(const TResVar& value, int32_t& offset, PDocPos pos) {
  // Finalises the elements and leaves the block in place; the caller releases that afterwards. It
  // is meant to run under the sole-holder test, since with another holder the elements are still
  // in use.
  TResVar count = EmitLength(value, offset, pos);
  EmitCountedLoop(Compiler, count, offset, pos, [&](const TResVar& k) {
    TResVar none;
    TResVar element = Eval(op_Index, none, value, k, 0, offset, pos);
    Compiler->FinalizeVar(element, offset, pos);
    element.Spill(1);
  });
  count.Spill(1);
}

void TNoltType_DynArray::FinalizeValue(TResVar value, int32_t& offset, bool useCompiler, PDocPos pos) {
  // Emitted release: one routine drops the holder and frees the block with
  // the last one, which first finalises managed elements.
  if (useCompiler && Compiler != nullptr && BaseType == ntDynArray && PType != nullptr && value.Location != vlNone) {
    if (ContentNeedsFinalization()) {
      TNoltCodeEmitter* e = Compiler->Emitter;
      TResVar sole = TResVar::New(Compiler->getTempVar(Compiler->getBaseType(ntLongBool), 1));
      e->EmitEval(&IsSoleHolder, offset, pos, sole, value, NullResVar);
      // Skips the elements when the array is nil or shared. The distance is filled in below, once
      // the end of the loop is known.
      const int32_t skip = e->EmitJumpZero(0, offset, pos, sole);
      const bool wasWriteable = value.Writeable();
      if (!wasWriteable) value.setWriteable(true);
      EmitFinalizeContent(value, offset, pos);
      if (!wasWriteable) value.setWriteable(false);
      // The jump is written again at its old position through a separate variable, so emission
      // continues at offset.
      int32_t at = skip;
      e->EmitJumpZero(static_cast<int64_t>(CodePosition(e, offset)) - skip, at, pos, sole);
      sole.Spill(1);
    }
    // The elements had to be finalised first, because this may free their memory. The variable is
    // left nil, so releasing it again finds no block.
    Compiler->Emitter->EmitEval(&ReleasePlainArray, offset, pos, value, value, NullResVar);
    return;
  }
  TNoltType_Pointer::FinalizeValue(value, offset, useCompiler, pos);
}
