/*
 * Implements the string types on top of the array types: reference-counted strings extend dynamic
 * arrays, and short strings extend a static array whose element 0 holds the length. Both reuse the
 * array code for most operators and step in where strings differ, namely one-based indexing,
 * unsharing before a write, and truncation to a short string's capacity. Constant evaluation and
 * code emission follow parallel paths, so a change to one usually needs its counterpart changed
 * too.
 */
#include "engine/types/nlvartypes_string.h"

#include <memory>

#include "engine/foundation/nlstrings.h"
#include "engine/types/nlvartypes_compiler.h"
#include "engine/types/nlvartypes_method.h"

namespace {

// Ansi and short strings have one-byte characters, the other kinds wide ones. Without a compiler
// there is no element type to look up, and the result is null.
TNoltType* ElementOf(ENoltBaseType kind, TNoltCompilerBase* compiler) {
  if (compiler == nullptr) return nullptr;
  return compiler->getBaseType(kind == ntAnsiString || kind == ntShortString ? ntAnsiChar : ntWideChar);
}

bool IsShort(const TNoltType* t) { return t != nullptr && t->BaseType == ntShortString; }

}  // namespace

// --- The reference-counted kinds.

TNoltType_String::TNoltType_String(ENoltBaseType kind, TNoltCompilerBase* compiler, const std::string& name,
                                   PDocPos docPos)
    : TNoltType_DynArray(ElementOf(kind, compiler), compiler, name, docPos) {
  // The dynamic array constructor knows nothing of the string kind, so it is set afterwards; the
  // methods below branch on it.
  BaseType = kind;
  ManagedDecls()->Parent = nullptr;  // strings carry no array helpers
}

TNoltType* TNoltType_String::Clone(bool deepCopy) {
  TDocPos pos = getDocPos();
  auto* clone = new TNoltType_String(BaseType, Compiler, Name(), &pos);
  InitClone(clone, deepCopy);
  clone->CopyHints(*this);
  return clone;
}

// Here value is the address of the variable holding the string pointer, not of the characters,
// hence the load first.
std::string TNoltType_String::ValueToString(const void* value) {
  const void* data = value ? LoadManaged(value) : nullptr;
  if (BaseType == ntAnsiString) return "\"" + std::string(AnsiView(data)) + "\"";
  return (BaseType == ntWideString ? "\" " : "\"") + UTF16ToUTF8(UnicodeView(data)) + "\"";
}

// The low bound is 1 for every string, whatever its value, unlike the zero-based arrays
// underneath.
TNoltGlobalVar* TNoltType_String::LowConstantOf(const void*) {
  return Compiler ? Compiler->getConstant(1, ntInt64) : nullptr;
}

TNoltGlobalVar* TNoltType_String::HighConstantOf(const void* value) {
  // The high bound is the current length, so it needs an actual value. An empty string gives 0,
  // below the low bound of 1, and a loop from low to high then runs zero times.
  if (value == nullptr || Compiler == nullptr) return nullptr;
  return Compiler->getConstant(NoltStringLength(LoadManaged(value)), ntInt64);
}

TNoltGlobalVar* TNoltType_String::NewGlobalVarFromString(const std::u16string& str, const std::string& name,
                                                         PDocPos docPos) {
  TNoltGlobalVar* result = NewGlobalVar(nullptr, name, docPos);
  // The source text is UTF-16: an ansi string is stored as UTF-8, so its length counts bytes,
  // while the other kinds keep the UTF-16 units.
  StoreManaged(result->Ptr, BaseType == ntAnsiString ? NewAnsi(UTF16ToUTF8(str)) : NewUnicode(str));
  return result;
}

// The third argument is the character size in bytes, which must agree with the code page passed
// beside it.
void TNoltType_String::VarSetLength(void*& ptr, int64_t newLength) {
  if (BaseType == ntAnsiString) NoltStringSetLength(ptr, newLength, 1, NoltCodePageUTF8);
  else NoltStringSetLength(ptr, newLength, 2, NoltCodePageUTF16);
}

void TNoltType_String::VarUnique(void*& ptr) { NoltStringUnique(ptr); }

// Emits a call to the overload of UniqueString that takes this string type. Failing to find one is
// treated as an internal error, not as a mistake in the user's source.
void TNoltType_String::EmitUnique(int32_t& offset, PDocPos pos, const TResVar& strRes) {
  TNoltGlobalVar* routine = Compiler->getGlobalVar("UniqueString");
  auto* set = routine ? NoltCast<TNoltType_OverloadedMethod>(routine->VarType) : nullptr;
  if (set != nullptr) routine = set->getMethod(TNoltTypeArray{this});
  if (routine == nullptr) NoltRaiseImpossible();
  EmitNativeProcCall(Compiler, routine, {strRes}, offset, pos);
}

TNoltGlobalVar* TNoltType_String::EvalConst(EOperator op, TNoltGlobalVar* left, TNoltGlobalVar* right,
                                            EEvalFlags flags) {
  if (op == op_Index && left != nullptr && right != nullptr) {
    // The element is about to be written, so the string must stop sharing its characters first, or
    // the write would show through other references. Unsharing may move the data, so the pointer
    // is stored back.
    if (flags & efAssignTarget) {
      void* data = LoadManaged(left->Ptr);
      VarUnique(data);
      StoreManaged(left->Ptr, data);
    }
    // Zero-based from here on; the index check adds the 1 back.
    TNoltGlobalVar* index = right;
    // Index 3 becomes 2. An index that isn't ordinal is passed on unchanged for the array code to
    // deal with.
    if (right->HasType() && right->VarType->IsOrdinal(false)) index = Compiler->getConstant(right->ValueToInt() - 1);
    return TNoltType_DynArray::EvalConst(op, left, index, flags);
  }
  return TNoltType_DynArray::EvalConst(op, left, right, flags);
}

TResVar TNoltType_String::Eval(EOperator op, TResVar& dest, TResVar left, TResVar right, EEvalFlags flags,
                               int32_t& offset, PDocPos pos) {
  if (op != op_Index) return TNoltType_DynArray::Eval(op, dest, left, right, flags, offset, pos);
  // Must be emitted before the element address is computed; otherwise that address could still
  // point into the shared block.
  if (flags & efAssignTarget) EmitUnique(offset, pos, left);
  TResVar result = TNoltType_DynArray::Eval(op, dest, left, right, flags, offset, pos);
  // The offset correction below makes sense for a result reached through a pointer, where Offset
  // is added to the address.
  if (!result.ByPointer) NoltRaiseImpossible();
  // Turns the one-based index into a zero-based position by moving back one character. With
  // two-byte characters, S[3] is computed at byte 6 and corrected to byte 4.
  result.Offset -= static_cast<int32_t>(PType->Size());
  return result;
}

// --- ShortString.

TNoltType_ShortString::TNoltType_ShortString(TNoltCompilerBase* compiler, uint8_t capacity, const std::string& name,
                                             PDocPos docPos)
    : TNoltType_StaticArray(0, capacity, ElementOf(ntShortString, compiler), compiler, name, docPos) {
  // The array runs from 0 to capacity with the length in element 0, so a capacity of 10 takes 11
  // characters and text starts at element 1.
  BaseType = ntShortString;
}

std::string TNoltType_ShortString::TypeText() {
  if (TextCache.empty()) TextCache = "ShortString[" + std::to_string(Capacity()) + "]";
  return TextCache;
}

TNoltType* TNoltType_ShortString::Clone(bool deepCopy) {
  TDocPos pos = getDocPos();
  auto* clone = new TNoltType_ShortString(Compiler, Capacity(), Name(), &pos);
  InitClone(clone, deepCopy);
  clone->CopyHints(*this);
  return clone;
}

std::string TNoltType_ShortString::ValueToString(const void* value) {
  return value ? "\"" + std::string(ShortView(value)) + "\"" : "\"\"";
}

TNoltGlobalVar* TNoltType_ShortString::LowConstantOf(const void*) {
  return Compiler ? Compiler->getConstant(1, ntUInt8) : nullptr;
}

// With a value this is its current length, read from the first byte; without one it is the
// capacity. Eval relies on the second form to obtain the capacity as a constant operand.
TNoltGlobalVar* TNoltType_ShortString::HighConstantOf(const void* value) {
  if (Compiler == nullptr) return nullptr;
  return Compiler->getConstant(value ? *static_cast<const uint8_t*>(value) : Capacity(), ntUInt8);
}

TNoltGlobalVar* TNoltType_ShortString::NewGlobalVarFromString(const std::u16string& str, const std::string& name,
                                                              PDocPos docPos) {
  // A constant keeps the whole capacity, as the run-time assignment does.
  std::string text = UTF16ToUTF8(str);
  // Capacity counts UTF-8 bytes, not characters, so a letter such as é uses two of it.
  if (text.size() > Capacity()) text.resize(Capacity());
  TNoltGlobalVar* result = NewGlobalVar(nullptr, name, docPos);
  StoreShort(result->Ptr, text);
  return result;
}

// Here ptr addresses the string itself, not a separate block. Changing the length rewrites the
// length byte and leaves the characters as they were.
void TNoltType_ShortString::VarSetLength(void*& ptr, int64_t newLength) {
  if (newLength < 0 || newLength > Capacity()) NoltException("Out of type range");
  *static_cast<uint8_t*>(ptr) = static_cast<uint8_t>(newLength);
}

TNoltGlobalVar* TNoltType_ShortString::EvalConst(EOperator op, TNoltGlobalVar* left, TNoltGlobalVar* right,
                                                 EEvalFlags flags) {
  // Handles assignment to strings with a capacity below 255; at 255 the array code takes over.
  if (op == op_Assign && left != nullptr && right != nullptr && AssignableFrom(right->VarType) && Capacity() <= 254) {
    // The routine takes the capacity as an operand by address, so it needs a variable of its own.
    uint8_t capacity = Capacity();
    TNoltOperatorRoutine truncating = OperatorRoutine(op_Assign, ntShortString, ntUInt8);
    // A short string of another capacity can be cut directly. For a target of 10 and a source of
    // 20, the routine receives 10 as the limit.
    if (IsShort(right->VarType) && static_cast<TNoltType_ShortString*>(right->VarType)->Capacity() != capacity) {
      truncating(left->Ptr, right->Ptr, &capacity);
      return left;
    }
    // Other sources go in two steps: convert into a temporary of the general short string type,
    // then cut that to this capacity. This leaves the conversions to one type.
    TNoltType* full = Compiler->getBaseType(ntShortString);
    // The owner frees the temporary even if the conversion raises.
    std::unique_ptr<TNoltGlobalVar> temp(full->NewGlobalVar());
    temp->setWriteable(true);
    full->EvalConst(op_Assign, temp.get(), right, 0);
    truncating(left->Ptr, temp->Ptr, &capacity);
    return left;
  }
  return TNoltType_StaticArray::EvalConst(op, left, right, flags);
}

// Emits at run time the same two assignment routes that EvalConst takes for constants, and must
// keep the same conditions.
TResVar TNoltType_ShortString::Eval(EOperator op, TResVar& dest, TResVar left, TResVar right, EEvalFlags flags,
                                    int32_t& offset, PDocPos pos) {
  if (op == op_Assign && right.HasType() && AssignableFrom(right.VarType) && Capacity() <= 254) {
    // The value is written straight to left, which is also returned, so dest is cleared to show it
    // was not used.
    dest = NullResVar;
    TNoltOperatorRoutine truncating = OperatorRoutine(op_Assign, ntShortString, ntUInt8);
    TResVar capacity = TResVar::New(HighConstantOf(nullptr));
    if (IsShort(right.VarType) && static_cast<TNoltType_ShortString*>(right.VarType)->Capacity() != Capacity()) {
      Compiler->Emitter->EmitEval(truncating, offset, pos, left, right, capacity);
      return left;
    }
    TNoltType* full = Compiler->getBaseType(ntShortString);
    // The converted text lives in a compiler temporary until the truncating copy has been emitted,
    // so the order of the two emissions matters.
    TResVar temp = TResVar::New(Compiler->getTempVar(full, 1));
    TResVar none;
    full->Eval(op_Assign, none, temp, right, 0, offset, pos);
    Compiler->Emitter->EmitEval(truncating, offset, pos, left, temp, capacity);
    temp.Spill(1);
    return left;
  }
  return TNoltType_StaticArray::Eval(op, dest, left, right, flags, offset, pos);
}
