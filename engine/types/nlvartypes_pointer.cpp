/*
 * Gives pointer types, and the types of labels and of type names used as values, their texts,
 * clones, compatibility rules and operators. ResultType tells whether an operator applies and what
 * type it yields, EvalConst computes the value at once, and Eval emits code for it. For pointers,
 * the latter two handle indexing themselves and pass other operators to TNoltType, then correct
 * the constant and writeable flags of the result. The derived types narrow these rules or answer
 * member names first, and fall back on their base class for the rest.
 */
#include "engine/types/nlvartypes_pointer.h"

#include <cstring>
#include <memory>
#include <typeinfo>

#include "engine/foundation/nlstrings.h"
#include "engine/types/nlvartypes_enum.h"
#include "engine/types/nlvartypes_method.h"
#include "engine/types/nlvartypes_ordinal.h"

#include "engine/types/nlvartypes_compiler.h"

// T must have the constructor of TNoltType_Pointer; the nil and strict types inherit it, while a
// label type has a different one and so clones itself. The clone is given the same PType even when
// deepCopy is set.
template <class T>
T* TNoltType_Pointer::ClonePointer(bool deepCopy) {
  TDocPos pos = getDocPos();
  auto* clone = new T(Compiler, PType, PConst, Name(), &pos);
  InitClone(clone, deepCopy);
  clone->CopyHints(*this);
  return clone;
}

std::string TNoltType_Pointer::TypeText() {
  if (TextCache.empty()) {
    std::string base = TNoltType::TypeText();
    if (BaseType == ntPointer) {
      // The target's text is nested, so a pointer to a constant pointer to T reads "^^const T".
      if (PType != nullptr) TextCache = (PConst ? "^const " : "^") + PType->TypeText();
      else TextCache = PConst ? "const" + base : base;
    } else {
      TextCache = base;
    }
  }
  return TextCache;
}

TNoltType* TNoltType_Pointer::Clone(bool deepCopy) { return ClonePointer<TNoltType_Pointer>(deepCopy); }
TNoltType* TNoltType_NilPointer::Clone(bool deepCopy) { return ClonePointer<TNoltType_NilPointer>(deepCopy); }
TNoltType* TNoltType_StrictPointer::Clone(bool deepCopy) { return ClonePointer<TNoltType_StrictPointer>(deepCopy); }

TNoltType* TNoltType_Label::Clone(bool deepCopy) {
  TDocPos pos = getDocPos();
  auto* clone = new TNoltType_Label(Compiler, Name(), &pos);
  InitClone(clone, deepCopy);
  clone->CopyHints(*this);
  return clone;
}

// With ignoreClass set, an untyped pointer matches a typed one, whatever their constness. The
// typeid test keeps this shortcut to objects of exactly the same class, so a nil type does not
// match a plain pointer through it.
bool TNoltType_Pointer::SameType(TNoltType* other, bool ignoreClass) {
  if (ignoreClass && other != nullptr && other->TypeID == TypeID && typeid(*other) == typeid(*this) &&
      other->BaseType == BaseType) {
    auto* p = static_cast<TNoltType_Pointer*>(other);
    if (PType == nullptr || p->PType == nullptr) return true;
  }
  return TNoltType::SameType(other, ignoreClass);
}

// A null answer means that the operator does not apply; this is also what dereferencing an untyped
// pointer gives, as its PType is null. Indexing yields a pointer to the element, not the element.
TNoltType* TNoltType_Pointer::ResultType(EOperator op, TNoltType* right, EEvalFlags flags) {
  if (op == op_Deref) return PType;
  if (op == op_Index) return this;
  auto* rp = NoltCast<TNoltType_Pointer>(right);
  if (op == op_Assign && rp != nullptr && rp->BaseType == BaseType) {
    // Targets are compared only when both sides have one, so an untyped pointer can be assigned to
    // a typed one and the reverse.
    if (PType != nullptr && rp->PType != nullptr && !PType->SameType(rp->PType, true)) return nullptr;
    // Constness may be gained but not dropped: ^T goes into ^const T, while ^const T into ^T is
    // refused.
    if (!PConst && rp->PConst) return nullptr;
    return this;
  }
  TNoltType* answer = TNoltType::ResultType(op, right, flags);
  // Pointer arithmetic keeps the target and its constness.
  auto* ap = NoltCast<TNoltType_Pointer>(answer);
  // The general rule may answer with a plain untyped pointer. For a ^const T operand it is
  // exchanged here for ^const T, so a later dereference still knows its target.
  if (ap != nullptr && ap != this && ap->BaseType == ntPointer && ap->PType == nullptr && Compiler != nullptr)
    return Compiler->getPointerType(PType, PConst);
  return answer;
}

TNoltType_Type::TNoltType_Type(TNoltType* aType, TNoltCompilerBase* compiler, const std::string& name,
                               PDocPos docPos)
    : TNoltType(ntUnknown, compiler, name, docPos), TType(aType) {
  // Chaining the declarations to those of the described type lets member lookups reach them
  // through this type.
  if (aType != nullptr) ManagedDecls()->Parent = aType->ManagedDecls();
}

TNoltType* TNoltType_Type::Clone(bool deepCopy) {
  TDocPos pos = getDocPos();
  auto* clone = new TNoltType_Type(TType, Compiler, Name(), &pos);
  InitClone(clone, deepCopy);
  return clone;
}

// A member of a constant left side counts as constant, whatever kind of member it is.
bool TNoltType_Type::HasConstantMember(TNoltGlobalVar* left, const std::string& name) {
  if (left != nullptr && left->Constant() && HasMember(name)) return true;
  return TNoltType::HasConstantMember(left, name);
}

// value is the address of the pointer variable, so it is read once to get the pointer and the
// target is formatted from there. A nil pointer shows its address text alone; a typed one adds the
// target's text in parentheses.
std::string TNoltType_Pointer::ValueToString(const void* value) {
  std::string text = PointerToString(static_cast<const void* const*>(value));
  if (PType != nullptr && value != nullptr) {
    const void* target = *static_cast<const void* const*>(value);
    if (target != nullptr) {
      try {
        text += "(" + PType->ValueToString(target) + ")";
      } catch (const std::exception&) {
        // The pointed value cannot be read; the address alone is shown.
      }
    }
  }
  return text;
}

TNoltGlobalVar* TNoltType_Pointer::NewGlobalVar(void* value, const std::string& name, PDocPos docPos, bool asValue) {
  if (!asValue) {
    // The variable gets no storage here, whereas passing null on to the base method would make it
    // allocate some.
    if (value == nullptr) return new TNoltGlobalVar(this, false, false, name, docPos);
    return TNoltType::NewGlobalVar(value, name, docPos);
  }
  TNoltGlobalVar* result = TNoltType::NewGlobalVar(nullptr, name, docPos);
  // Copies the bits of the pointer itself into the new storage, not the data it points to.
  std::memcpy(result->Ptr, &value, sizeof value);
  return result;
}

TNoltGlobalVar* TNoltType_Pointer::NewGlobalVarFromString(const std::u16string& str, const std::string& name,
                                                          PDocPos docPos) {
  std::string text = UTF16ToUTF8(str);
  // "NIL" gives a null pointer and "$10" the address 16; other text raises the integer
  // conversion's error.
  void* value = NoltLowerCase(text) == "nil"
                    ? nullptr
                    : reinterpret_cast<void*>(static_cast<uintptr_t>(NoltStrToInt64(text)));
  // Without asValue the parsed address would become the variable's storage instead of its content.
  return NewGlobalVar(value, name, docPos, true);
}

namespace {

// The index retyped as the integer type of its width for the duration.
struct TIndexRetype {
  TNoltType* Saved;
  TNoltType** Slot;
  // Both errors are raised before the slot is changed, so there is nothing to restore when
  // construction fails.
  TIndexRetype(TNoltType*& slot, TNoltCompilerBase* compiler) : Saved(slot), Slot(&slot) {
    if (slot == nullptr || !slot->IsOrdinal(false)) {
      if (slot == nullptr) NoltException("Invalid evaluation");
      NoltExceptionFmt("Invalid index \"%s\"", {slot->TypeText()});
    }
    // Gives an ordinal index, such as an enumeration, an integer type that can be multiplied and
    // added.
    slot = compiler->getBaseType(slot->IntegerBaseType());
  }
  // Runs on exceptions too, so the caller's variable gets its own type back when the evaluation
  // fails.
  ~TIndexRetype() { *Slot = Saved; }
};

}  // namespace

TNoltGlobalVar* TNoltType_Pointer::EvalConst(EOperator op, TNoltGlobalVar* left, TNoltGlobalVar* right,
                                             EEvalFlags flags) {
  if (op != op_Index) {
    TNoltGlobalVar* result = TNoltType::EvalConst(op, left, right, flags);
    // A dereference of a pointer to variable data may be written; nothing
    // else becomes writeable, and only a dereference loses constness.
    if (result != nullptr && result != left && !(op >= op_Assign && op <= op_AssignPlus)) {
      // Read before the flags are changed, so that a result which was already writeable stays
      // writeable even behind a pointer to constant data.
      const bool wasWriteable = result->Writeable();
      result->setConstantFlag(op != op_Deref && result->Constant());
      result->setWriteable((op == op_Deref && !PConst) || wasWriteable);
    }
    return result;
  }
  if (right == nullptr) NoltException("Invalid evaluation");
  TIndexRetype retype(right->VarType, Compiler);
  // Owns the scaled index until the addition is done; when the element size is 1, offset is the
  // caller's variable and must not be freed here. For 4-byte elements, index 3 becomes 12.
  std::unique_ptr<TNoltGlobalVar> product;
  TNoltGlobalVar* offset = right;
  if (ElementSize() > 1) {
    product.reset(right->VarType->EvalConst(op_Multiply, right, Compiler->getConstant(ElementSize()), 0));
    offset = product.get();
  }
  TNoltGlobalVar* result = TNoltType::EvalConst(op_Plus, left, offset, flags);
  // The new pointer is as constant or writeable as the one that was indexed.
  result->CopyFlags(left);
  return result;
}

TResVar TNoltType_Pointer::Eval(EOperator op, TResVar& dest, TResVar left, TResVar right, EEvalFlags flags,
                                int32_t& offset, PDocPos pos) {
  if (op != op_Index) {
    TResVar result = TNoltType::Eval(op, dest, left, right, flags, offset, pos);
    if (!(op >= op_Assign && op <= op_AssignPlus) && result.Location != vlNone) {
      const bool wasWriteable = result.Writeable();
      result.setConstantFlag(op != op_Deref && result.isConstant());
      result.setWriteable((op == op_Deref && !PConst) || wasWriteable);
    }
    return result;
  }
  if (right.Location == vlNone) NoltException("Invalid evaluation");
  // right is a by-value copy, so the retyping touches this copy's type and not the caller's
  // TResVar.
  TIndexRetype retype(right.VarType, Compiler);
  const int64_t size = ElementSize();
  TResVar result;
  // These element sizes have a routine that scales and adds in one step. Other sizes multiply
  // first and then add; a size of 1 needs the addition alone.
  if (PType != nullptr && (size == 4 || size == 8 || size == 16 || size == 24 || size == 32)) {
    result.VarType = Compiler->getPointerType(PType, PConst);
    Compiler->getDestVar(dest, result, op_Index);
    Compiler->Emitter->EmitEval(GetPointerIndexRoutine(static_cast<int32_t>(size), right.VarType->BaseType), offset,
                                pos, result, left, right);
  } else {
    TResVar step = right;
    TResVar none;
    if (size > 1) {
      TNoltGlobalVar* sizeConst = Compiler->getConstant(size);
      // A constant index is scaled now, without emitting code: size 12 and index 3 give the
      // constant 36. The compiler keeps the product because the emitted code refers to it.
      if (right.Location == vlGlobalVar && right.isReadOnlyConstant()) {
        step = TResVar::New(Compiler->addManaged(right.VarType->EvalConst(op_Multiply, right.GlobalVar, sizeConst, 0)));
      } else {
        step = right.VarType->Eval(op_Multiply, none, right, TResVar::New(sizeConst), 0, offset, pos);
      }
    }
    result = TNoltType::Eval(op_Plus, dest, left, step, flags, offset, pos);
    // Only a scaled step was made here; with size 1, step is the index itself and is left to the
    // caller.
    if (size > 1) step.Spill(1);
  }
  const bool readOnly = left.isReadOnlyConstant();
  result.setConstant(readOnly);
  return result;
}

// The type is compared by identity, so even a clone of this type is refused as a source. Operators
// other than assignment follow the ordinary pointer rules.
TNoltType* TNoltType_StrictPointer::ResultType(EOperator op, TNoltType* right, EEvalFlags flags) {
  if (op == op_Assign && right != this && NoltCast<TNoltType_NilPointer>(right) == nullptr) return nullptr;
  return TNoltType_Pointer::ResultType(op, right, flags);
}

namespace {
// Relies on the comparison operators being contiguous in EOperator, from op_cmp_Equal to
// op_cmp_NotEqual.
bool IsComparison(EOperator op) { return op >= op_cmp_Equal && op <= op_cmp_NotEqual; }
}  // namespace

// Refuses quietly with null, while EvalConst and Eval raise an error for the same operators.
TNoltType* TNoltType_Label::ResultType(EOperator op, TNoltType* right, EEvalFlags flags) {
  return IsComparison(op) ? TNoltType_Pointer::ResultType(op, right, flags) : nullptr;
}

TNoltGlobalVar* TNoltType_Label::EvalConst(EOperator op, TNoltGlobalVar* left, TNoltGlobalVar* right,
                                           EEvalFlags flags) {
  if (!IsComparison(op)) NoltExceptionFmt("Operator \"%s\" not compatible with \"%s\"", {NoltOperatorToString(op), "label"});
  return TNoltType_Pointer::EvalConst(op, left, right, flags);
}

TResVar TNoltType_Label::Eval(EOperator op, TResVar& dest, TResVar left, TResVar right, EEvalFlags flags,
                              int32_t& offset, PDocPos pos) {
  if (!IsComparison(op)) NoltExceptionFmt("Operator \"%s\" not compatible with \"%s\"", {NoltOperatorToString(op), "label"});
  return TNoltType_Pointer::Eval(op, dest, left, right, flags, offset, pos);
}

// --- The type value of an enumeration.

TNoltType_Enum* TNoltType_TypeEnum::Enum() const { return NoltCast<TNoltType_Enum>(TType); }

TNoltType* TNoltType_TypeEnum::Clone(bool deepCopy) {
  TDocPos pos = getDocPos();
  auto* clone = new TNoltType_TypeEnum(TType, Compiler, Name(), &pos);
  InitClone(clone, deepCopy);
  return clone;
}

bool TNoltType_TypeEnum::MayHaveMembers() { return Enum() != nullptr || TNoltType_Type::MayHaveMembers(); }

bool TNoltType_TypeEnum::HasMember(const std::string& name) {
  if (Enum() != nullptr && Enum()->hasMemberName(name)) return true;
  return TNoltType_Type::HasMember(name);
}

// Enumeration members are constants of the type, so left is not consulted for them.
bool TNoltType_TypeEnum::HasConstantMember(TNoltGlobalVar* left, const std::string& name) {
  if (Enum() != nullptr && Enum()->hasMemberName(name)) return true;
  return TNoltType_Type::HasConstantMember(left, name);
}

// The name must be known at compile time. The constant string test comes before the cast because
// only such a variable may be read as a TNoltGlobalVar.
bool TNoltType_TypeEnum::NamesMember(TNoltVar* right) {
  return Enum() != nullptr && IsConstantStringVar(right) &&
         Enum()->hasMemberName(ConstantStringValue(static_cast<TNoltGlobalVar*>(right)));
}

// The member has the type of the enumeration, not of this type value.
TNoltType* TNoltType_TypeEnum::ResultType(EOperator op, TNoltVar* right, EEvalFlags flags) {
  if (op == op_Dot && NamesMember(right)) return Enum();
  return TNoltType_Type::ResultType(op, right, flags);
}

TNoltGlobalVar* TNoltType_TypeEnum::EvalConst(EOperator op, TNoltGlobalVar* left, TNoltGlobalVar* right,
                                              EEvalFlags flags) {
  // Builds a new variable from the member's name, using the enumeration's own text conversion.
  if (op == op_Dot && NamesMember(right)) return Enum()->NewGlobalVarFromString(ConstantStringValue(right));
  return TNoltType_Type::EvalConst(op, left, right, flags);
}

// Produces script source. The cast to Pointer makes the inner call convert an untyped pointer
// instead of calling this same conversion again. The target's text is added only when the
// overloads in toString accept PType, as the generated call would otherwise have nothing to bind
// to.
std::string TNoltType_Pointer::ToStringSource(TNoltGlobalVar* toString) {
  std::string text = "begin Result := System.ToString(Pointer(Param0));";
  auto* set = toString ? NoltCast<TNoltType_OverloadedMethod>(toString->VarType) : nullptr;
  if (PType != nullptr && set != nullptr && set->getMethod({PType}) != nullptr)
    text += "if (Param0 <> nil) then try  Result := Result + ' (' + System.ToString(Param0^) + ')';except end;";
  return text + "end;";
}
