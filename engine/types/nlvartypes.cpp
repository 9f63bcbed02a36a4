/*
 * Gives script types their shared behaviour: sizes, identity, operator typing, constant folding,
 * code generation and finalisation, along with the variables and result handles these work on. For
 * an operator, ResultType finds the type and OperatorRoutine the routine; EvalConst calls that
 * routine at once, while Eval hands it to the compiler's emitter. When a pair of operand types has
 * no routine, both can fall back to converting one operand to the other's type. Finalisation is an
 * assignment of a zeroed variable, so it uses the same two paths.
 */
#include "engine/types/nlvartypes.h"

#include <cstdlib>
#include <cstring>
#include <limits>
#include <typeinfo>

#include "engine/foundation/nleval_runtime.h"
#include "engine/foundation/nlstrings.h"
#include "engine/types/nlvartypes_compiler.h"
#include "engine/types/nlvartypes_enum.h"
#include "engine/types/nlvartypes_method.h"
#include "engine/types/nlvartypes_ordinal.h"
#include "engine/types/nlvartypes_pointer.h"
#include "engine/types/nlvartypes_string.h"

// Indexed by ENoltBaseType, so the entries must keep the order of the enum. -1 marks kinds whose
// size the base type alone does not tell, such as records and static arrays; NeedInitialization
// answers false for a type whose Size() stays at -1.
const int64_t BaseTypeSizes[NoltBaseTypeCount] = {
    /* Unknown */ -1, /* UInt8 */ 1, /* Int8 */ 1, /* UInt16 */ 2, /* Int16 */ 2, /* UInt32 */ 4,
    /* Int32 */ 4, /* UInt64 */ 8, /* Int64 */ 8, /* Currency */ 8, /* Single */ 4, /* Double */ 8,
    /* Boolean */ 1, /* ByteBool */ 1, /* WordBool */ 2, /* LongBool */ 4, /* AnsiChar */ 1,
    /* WideChar */ 2, /* ShortString */ 256, /* AnsiString */ 8, /* WideString */ 8,
    /* UnicodeString */ 8, /* Variant */ 24, /* SmallEnum */ 4, /* LargeEnum */ 4, /* SmallSet */ 4,
    /* LargeSet */ 32, /* Pointer */ 8, /* Record */ -1, /* Union */ -1, /* DynArray */ 8,
    /* StaticArray */ -1, /* ScriptMethod */ 8, /* ImportedMethod */ 8};

namespace {

template <class T>
constexpr TNoltIntegerBoundCell Cell(T v) {
  // The cast keeps the bits, not always the number: the largest uint64_t is stored as -1, eight
  // bytes of 0xFF, which reads correctly again as a UInt64.
  return {static_cast<int64_t>(v), 0};
}
template <class T>
constexpr TNoltIntegerBoundCell LowCell() {
  return Cell(std::numeric_limits<T>::min());
}
template <class T>
constexpr TNoltIntegerBoundCell HighCell() {
  return Cell(std::numeric_limits<T>::max());
}

}  // namespace

// Both tables follow the order of ENoltBaseType from ntUnknown to ntInt64, and the slots after
// that are zero. BoundConstant picks the cell by IntegerBaseType(), so an enum or boolean type
// uses the cell of the unsigned integer of its size.
const TNoltIntegerBoundCell IntegerLowValues[NoltBaseTypeCount] = {
    {}, LowCell<uint8_t>(), LowCell<int8_t>(), LowCell<uint16_t>(), LowCell<int16_t>(),
    LowCell<uint32_t>(), LowCell<int32_t>(), LowCell<uint64_t>(), LowCell<int64_t>()};
const TNoltIntegerBoundCell IntegerHighValues[NoltBaseTypeCount] = {
    {}, HighCell<uint8_t>(), HighCell<int8_t>(), HighCell<uint16_t>(), HighCell<int16_t>(),
    HighCell<uint32_t>(), HighCell<int32_t>(), HighCell<uint64_t>(), HighCell<int64_t>()};

namespace {

// These two are range tests, so the compound assignments must stay contiguous in the enum, with
// op_AssignDiv first and op_AssignPlus last.
bool IsAssignFamily(EOperator op) { return op >= op_Assign && op <= op_AssignPlus; }
bool IsCompoundAssign(EOperator op) { return op >= op_AssignDiv && op <= op_AssignPlus; }
bool IsUnaryOperator(EOperator op) {
  return op == op_Addr || op == op_Deref || op == op_NOT || op == op_UnaryMinus || op == op_UnaryPlus;
}
// For these operators ResultType does not try to convert an operand. op_Assign has to be among
// them: the conversion step calls AssignableFrom, which asks ResultType about op_Assign, and
// without this stop the two would keep calling each other.
bool IsNoConversionOperator(EOperator op) {
  return op == op_Addr || op == op_Assign || op == op_Deref || op == op_Dot || op == op_NOT ||
         op == op_UnaryMinus || op == op_UnaryPlus;
}

// The arithmetic operator a compound assignment stands for.
EOperator CompoundAssignOperator(EOperator op, const TNoltType* leftType) {
  switch (op) {
    case op_AssignDiv: {
      ENoltBaseType bt = leftType ? leftType->BaseType : ntUnknown;
      // The left type decides between the two divisions. For a Double variable "/=" becomes
      // op_Divide; for an Int32 variable it becomes op_DIV, so 7 /= 2 leaves 3.
      return bt == ntCurrency || bt == ntSingle || bt == ntDouble ? op_Divide : op_DIV;
    }
    case op_AssignMinus: return op_Minus;
    case op_AssignMul: return op_Multiply;
    case op_AssignPlus: return op_Plus;
    default: return op_Unknown;
  }
}

bool COperatorsOn(const TNoltCompilerBase* compiler) { return compiler && compiler->HasOption(coCOperators); }

std::string OperatorName(EOperator op) { return NoltOperatorToString(op); }

[[noreturn]] void RaiseNotSupported(EOperator op) {
  NoltExceptionFmt("Operator \"%s\" is not supported for type", {OperatorName(op)});
}
[[noreturn]] void RaiseNotCompatible(EOperator op, const std::string& text) {
  NoltExceptionFmt("Operator \"%s\" not compatible with \"%s\"", {OperatorName(op), text});
}
[[noreturn]] void RaiseNotCompatibleTypes(EOperator op, const std::string& left, const std::string& right) {
  NoltExceptionFmt("Operator \"%s\" not compatible with types \"%s\" and \"%s\"", {OperatorName(op), left, right});
}

// A null pointer counts as zero, and so does a size of 0 or less, since the loop then looks at no
// byte. Callers for which an unknown size matters must test it themselves.
bool IsZeroValue(const void* p, int64_t size) {
  if (p == nullptr) return true;
  const auto* bytes = static_cast<const uint8_t*>(p);
  for (int64_t i = 0; i < size; ++i)
    if (bytes[i] != 0) return false;
  return true;
}

bool IsBooleanBase(ENoltBaseType bt) { return bt >= ntBoolean && bt <= ntLongBool; }

}  // namespace

bool IsMethodOfObject(const TNoltType* aType) {
  // MemberConst and MemberEval ask this to tell members that may have to be paired with an object
  // from those they can return as they are.
  if (NoltCast<const TNoltType_MethodOfObject>(aType) != nullptr) return true;
  auto* set = NoltCast<const TNoltType_OverloadedMethod>(aType);
  return set != nullptr && set->StaticKind != 1;
}

// --- TNoltType: sizes, texts, identity.

TNoltType::TNoltType(ENoltBaseType baseType, TNoltCompilerBase* compiler, const std::string& name, PDocPos docPos)
    : TNoltManagingDeclaration(name, docPos, nullptr), BaseType(baseType), Compiler(compiler) {
  ClearCache();
}

ENoltBaseType TNoltType::OperatorResultBaseType(EOperator op, ENoltBaseType left, ENoltBaseType right) const {
  return OperatorResultTypeLookup(op, left, right);
}

TNoltOperatorRoutine TNoltType::OperatorRoutine(EOperator op, ENoltBaseType left, ENoltBaseType right) const {
  return OperatorRoutineLookup(op, left, right);
}

ENoltBaseType TNoltType::IntegerBaseType() {
  // Integers stand for themselves. Booleans, characters and enums map to the unsigned integer of
  // their size, so a 4-byte LongBool gives ntUInt32. ntUnknown means that the type is not ordinal,
  // which IsOrdinal, ValueToInt and BoundConstant rely on.
  if (BaseType >= ntUInt8 && BaseType <= ntInt64) return BaseType;
  switch (BaseType) {
    case ntBoolean:
    case ntByteBool:
    case ntWordBool:
    case ntLongBool:
    case ntAnsiChar:
    case ntWideChar:
    case ntSmallEnum:
    case ntLargeEnum:
      switch (Size()) {
        case 1: return ntUInt8;
        case 2: return ntUInt16;
        case 4: return ntUInt32;
        case 8: return ntUInt64;
        default: return ntUnknown;
      }
    default: return ntUnknown;
  }
}

int64_t TNoltType::Size() {
  // 0 in the cache means "not looked up yet". A size of 0 is therefore stored as -1, so that the
  // two cannot be confused.
  if (SizeCache == 0) {
    SizeCache = BaseTypeSizes[BaseType];
    if (SizeCache == 0) SizeCache = -1;
  }
  return SizeCache;
}

bool TNoltType::NeedInitialization() {
  // InitCache holds 0 for not known, 1 for no and 2 for yes. It depends on the base type alone;
  // the size is asked for on each call, so a type whose size is unknown needs no initialisation
  // even when its kind would.
  if (InitCache == 0) {
    bool never = (BaseType >= ntUnknown && BaseType <= ntShortString) || BaseType == ntSmallEnum ||
                 BaseType == ntLargeEnum || BaseType == ntPointer || BaseType == ntScriptMethod ||
                 BaseType == ntImportedMethod;
    InitCache = never ? 1 : 2;
  }
  return InitCache == 2 && Size() > 0;
}

bool TNoltType::NeedFinalization() {
  // Sets must start out zeroed but own nothing that has to be released, so they are the kinds that
  // need initialisation and no finalisation.
  return BaseType != ntSmallSet && BaseType != ntLargeSet && NeedInitialization();
}

std::string TNoltType::TypeText() {
  if (TextCache.empty()) TextCache = NoltTypeToString(BaseType);
  return TextCache;
}

void TNoltType::InitClone(TNoltType* clone, bool deepCopy) {
  clone->inheritManagedDecls(this, !deepCopy);
  // SameType compares TypeID first, so a clone without the original's ID would count as a
  // different type. Subclasses that build their own clone need this step too.
  clone->TypeID = TypeID;
}

TNoltType* TNoltType::Clone(bool deepCopy) {
  TDocPos pos = getDocPos();
  auto* clone = new TNoltType(BaseType, Compiler, Name(), &pos);
  InitClone(clone, deepCopy);
  return clone;
}

bool TNoltType::SameType(TNoltType* other, bool ignoreClass) {
  if (other == this) return true;
  if (other == nullptr) return false;
  // The typeid test keeps a subclass, such as a subrange, apart from the plain type with the same
  // base; ignoreClass lifts only that test. Size and text are still compared, so two types must
  // agree in both as well as in TypeID.
  return TypeID == other->TypeID && (ignoreClass || typeid(*this) == typeid(*other)) &&
         BaseType == other->BaseType && Size() == other->Size() && TypeText() == other->TypeText();
}

bool TNoltType::AssignableFrom(TNoltType* other) { return ResultType(op_Assign, other, 0) != nullptr; }

void TNoltType::ClearCache() {
  // InitCache is left alone because it follows from the base type. The two bound constants are
  // only forgotten here, not deleted, since BoundConstant registered them with the compiler.
  SizeCache = 0;
  LowCache = nullptr;
  HighCache = nullptr;
  TextCache.clear();
}

std::string TNoltType::ToStringSource(TNoltGlobalVar*) { return ""; }

std::string TNoltType::ValueToString(const void* value) {
  if (value != nullptr && ToStringProcs[BaseType] != nullptr) {
    void* params[1] = {const_cast<void*>(value)};
    void* text = nullptr;
    ToStringProcs[BaseType](params, &text);
    // The conversion routine writes a managed string into text; the TManagedString takes it over,
    // so it is released after the copy into the std::string has been made.
    TManagedString result(text);
    return std::string(AnsiView(result.Get()));
  }
  return TypeText() + " (" + PointerToString(static_cast<const void* const*>(value)) + ")";
}

int64_t TNoltType::ValueToInt(const void* value) {
  // Null reads as 0 and a type that is not ordinal as -1, so a caller cannot tell -1 from a stored
  // value of -1; IsZero looks at the bytes for that reason. A UInt64 above the Int64 range comes
  // back negative.
  if (value == nullptr) return 0;
  // The copy through memcpy lets value point at any address, aligned or not, and the parameter
  // serves only to choose T.
  auto read = [value]<class T>(T) {
    T v;
    std::memcpy(&v, value, sizeof v);
    return static_cast<int64_t>(v);
  };
  switch (IntegerBaseType()) {
    case ntUInt8: return read(uint8_t{});
    case ntInt8: return read(int8_t{});
    case ntUInt16: return read(uint16_t{});
    case ntInt16: return read(int16_t{});
    case ntUInt32: return read(uint32_t{});
    case ntInt32: return read(int32_t{});
    case ntUInt64:
    case ntInt64: return read(int64_t{});
    default: return -1;
  }
}

TNoltGlobalVar* TNoltType::BoundConstant(TNoltGlobalVar*& cache, const TNoltIntegerBoundCell* cells) {
  ENoltBaseType ibt = IntegerBaseType();
  // Made once and then cached. The variable points straight into the static table, which works
  // because NewGlobalVar does not take ownership of memory it is handed. Without a compiler, or
  // for a type that is not ordinal, the answer stays null.
  if (cache == nullptr && Compiler != nullptr && ibt != ntUnknown)
    cache = Compiler->addManaged(NewGlobalVar(const_cast<TNoltIntegerBoundCell*>(&cells[ibt])));
  return cache;
}

TNoltGlobalVar* TNoltType::LowConstant() { return BoundConstant(LowCache, IntegerLowValues); }
TNoltGlobalVar* TNoltType::HighConstant() { return BoundConstant(HighCache, IntegerHighValues); }

TNoltGlobalVar* TNoltType::NewGlobalVar(void* value, const std::string& name, PDocPos docPos) {
  // Without a value the variable gets zeroed memory of its own and manages it. With one it merely
  // points at the caller's memory, which must live at least as long and is neither finalised nor
  // freed by the variable.
  if (value == nullptr) return new TNoltGlobalVar(this, true, true, name, docPos);
  return new TNoltGlobalVar(this, value, false, name, docPos);
}

TNoltGlobalVar* TNoltType::NewGlobalVarFromString(const std::string& str, const std::string& name,
                                                  PDocPos docPos) {
  return NewGlobalVarFromString(UTF8ToUTF16(str), name, docPos);
}

TNoltGlobalVar* TNoltType::NewGlobalVarFromString(const std::u16string&, const std::string&, PDocPos) {
  // The base type cannot be made from text. The UTF-8 overload converts and forwards to this one,
  // so a subclass that accepts strings needs to override only the UTF-16 form.
  NoltRaiseImpossible();
}

// --- Members.

bool TNoltType::MayHaveMembers() {
  // Members reached through the parent lists (array helpers) count too.
  return BaseType == ntRecord || BaseType == ntUnion || ManagedDecls()->getTotalCount() > 0;
}

bool TNoltType::IsOrdinal(bool orPointer) {
  return IntegerBaseType() != ntUnknown || (orPointer && BaseType == ntPointer);
}

bool TNoltType::HasMember(const std::string& name) {
  if (!MayHaveMembers() || Compiler == nullptr) return false;
  if (HasSubDeclaration(name, cpAll)) return true;
  // Members only a subclass's dot operator knows (record fields) count too.
  TNoltGlobalVar* nameConst = Compiler->getConstant(name, ntAnsiString);
  return ResultType(op_Dot, static_cast<TNoltVar*>(nameConst), 0) != nullptr;
}

bool TNoltType::HasMember(TNoltDeclaration* decl) { return HasSubDeclaration(decl, cpAll); }

bool TNoltType::HasConstantMember(TNoltGlobalVar*, const std::string& name) {
  auto* member = ManagedDecls()->Get<TNoltGlobalVar>(name, cpAll);
  // A declared variable counts only if it is a constant imported method. A name that is not a
  // variable here, such as a field known to a subclass's dot operator, is left to HasMember.
  if (member != nullptr) return member->Constant() && member->BaseType() == ntImportedMethod;
  return HasMember(name);
}

void TNoltType::addSubDeclaration(TNoltDeclaration* decl) {
  if (decl != nullptr && !decl->Name().empty()) {
    if (NoltCast<TNoltGlobalVar>(decl) == nullptr) NoltRaiseImpossible();
    // A member of the type's own hides one it inherits (an array helper of
    // the same name); only its own members and fields clash.
    const std::string& name = decl->Name();
    // cpNone looks at the type's own declarations and cpAll at the inherited ones too. The second
    // half catches a record field: it is in neither list, yet HasMember finds it through the dot
    // operator.
    if (HasSubDeclaration(name, cpNone) || (!HasSubDeclaration(name, cpAll) && HasMember(name)))
      NoltExceptionFmt("Duplicate declaration \"%s\"", {name});
  }
  TNoltManagingDeclaration::addSubDeclaration(decl);
}

// --- Operator typing.

TNoltType* TNoltType::ResultType(EOperator op, TNoltType* right, EEvalFlags flags) {
  // With C operators on, "a += b" is typed as "a := (a + b)", so the sum must have a type and that
  // type must be assignable to a.
  if (IsCompoundAssign(op) && COperatorsOn(Compiler))
    return ResultType(op_Assign, ResultType(CompoundAssignOperator(op, this), right, flags), flags);
  if (op == op_Addr) return Compiler ? Compiler->getPointerType(this, false) : nullptr;

  const ENoltBaseType rightBase = right ? right->BaseType : ntUnknown;
  const ENoltBaseType resultBase = OperatorResultBaseType(op, BaseType, rightBase);
  // An assignment yields the left type itself, not the plain base type from the table, so
  // subranges and other derived types keep their identity.
  if (IsAssignFamily(op) && right != nullptr && resultBase != ntUnknown) return this;

  TNoltType* answer = resultBase != ntUnknown && Compiler ? Compiler->getBaseType(resultBase) : nullptr;
  if (answer != nullptr || right == nullptr || IsNoConversionOperator(op)) return answer;

  // The smaller operand is converted to the larger one's type; at equal size
  // the left type wins when it can take the right operand.
  if (SameType(right, false)) return nullptr;
  TNoltType* candidate = nullptr;
  if (right->AssignableFrom(this)) {
    candidate = right->ResultType(op, right, flags);
    // With a 4-byte left and an 8-byte right that can take it, the right type's answer wins. With
    // the sizes swapped or equal the left type is tried first, and this candidate is used only if
    // that gives nothing.
    if (candidate != nullptr && Size() < right->Size()) return candidate;
  }
  if (AssignableFrom(right))
    if (TNoltType* own = ResultType(op, this, flags)) return own;
  return candidate;
}

TNoltType* TNoltType::ResultType(EOperator op, TNoltVar* right, EEvalFlags flags) {
  if (right == nullptr) return ResultType(op, static_cast<TNoltType*>(nullptr), flags);
  TNoltType* answer = ResultType(op, right->VarType, flags);
  // The dot operator with a constant name can still find a member among the declarations. A nested
  // type answers with itself, a variable with its type.
  if (answer == nullptr && op == op_Dot && MayHaveMembers() && IsConstantStringVar(right)) {
    TNoltDeclaration* decl =
        ManagedDecls()->Get(ConstantStringValue(static_cast<TNoltGlobalVar*>(right)), cpAll);
    if (auto* t = NoltCast<TNoltType>(decl)) return t;
    if (auto* v = NoltCast<TNoltVar>(decl)) return v->VarType;
  }
  return answer;
}

bool TNoltType::IsFoldable(EOperator op, TNoltGlobalVar* left, TNoltGlobalVar* right) {
  if (op != op_Dot && (left == nullptr || left->Constant()) && (right == nullptr || right->Constant()))
    return true;
  if (right == nullptr || !right->Constant()) return false;
  // A member can be picked out at compile time although the object is no constant, because only
  // the name has to be known.
  if (op == op_Dot && MayHaveMembers() && IsConstantStringVar(right))
    return HasConstantMember(left, ConstantStringValue(right));
  // Likewise a constant ordinal index folds even when the array or short string it goes into is a
  // variable. Dynamic arrays and long strings are not in this list.
  if (op == op_Index && (BaseType == ntUnknown || BaseType == ntShortString || BaseType == ntStaticArray))
    return right->HasType() && right->VarType->IsOrdinal(false);
  return false;
}

// --- Constant folding.

TNoltGlobalVar* TNoltType::MemberConst(TNoltGlobalVar* left, const std::string& name, EEvalFlags flags) {
  if (left == nullptr || !HasSubDeclaration(name, cpAll)) NoltExceptionFmt("Unknown declaration \"%s\"", {name});
  TNoltDeclaration* decl = ManagedDecls()->Get(name, cpAll);
  if (decl == nullptr) return nullptr;
  if (auto* t = NoltCast<TNoltType>(decl)) decl = Compiler->getTypeVar(t);
  auto* member = NoltCast<TNoltGlobalVar>(decl);
  if (member == nullptr) NoltRaiseImpossible();
  // Most kinds of member are returned directly. Only a method of an object that is neither
  // constant nor writeable goes on to be bound to left.
  if (!IsMethodOfObject(member->VarType) || member->Constant() || member->Writeable()) return member;

  // Binding stores the address of the object, so the object has to be writeable unless the method
  // is merely being called. On a type, with no object to bind, the member itself is returned.
  if (!(flags & efCallTarget) && !left->Writeable()) {
    if (NoltCast<TNoltType_Type>(this) != nullptr) return member;
    NoltException("Variable expected");
  }
  // A bound method: the code pointer of the member and the object's data.
  TNoltType* methodRecord = Compiler->getGlobalType("TMethod");
  if (methodRecord == nullptr) NoltRaiseImpossible();
  // The variable is allocated with the size of TMethod, two pointers, and only then given the
  // method's type. The first slot gets the code pointer, the second the address of the object's
  // storage.
  TNoltGlobalVar* bound = methodRecord->NewGlobalVar();
  bound->VarType = member->VarType;
  auto* pair = static_cast<void**>(bound->Ptr);
  if (member->Ptr != nullptr) std::memcpy(&pair[0], member->Ptr, sizeof(void*));
  pair[1] = left->Ptr;
  bound->setConstantFlag(left->Writeable());
  return bound;
}

TNoltGlobalVar* TNoltType::TryConvertConst(bool convertRight, EOperator op, TNoltGlobalVar* left,
                                           TNoltGlobalVar* right, EEvalFlags flags) {
  TNoltGlobalVar* from = convertRight ? right : left;
  TNoltGlobalVar* to = convertRight ? left : right;
  // Both operands must be given, as they are used unchecked. Equal types are refused because
  // converting between them would lead EvalConst back to the same failure.
  if (!left->HasType() && !right->HasType()) return nullptr;
  if (left->HasType() && left->VarType->SameType(right->VarType, false)) return nullptr;
  if (!to->HasType()) return nullptr;
  TNoltType* target = to->VarType;
  if (from->HasType() && !target->AssignableFrom(from->VarType)) return nullptr;

  TNoltGlobalVar* converted = nullptr;
  TNoltGlobalVar* answer = nullptr;
  try {
    if (from->HasType()) {
      converted = target->NewGlobalVar();
      // An unnamed variable starts out constant, so it is made writeable for the assignment.
      // CopyFlags afterwards gives it the flags of the operand it replaces, and the constness of
      // the result is derived from those.
      converted->setWriteable(true);
      target->EvalConst(op_Assign, converted, from, 0);
    } else {
      // An operand without a type is not converted; its memory is simply viewed as the target
      // type.
      converted = target->NewGlobalVar(from->Ptr);
    }
    converted->CopyFlags(from);
    answer = convertRight ? target->EvalConst(op, left, converted, flags)
                          : target->EvalConst(op, converted, right, flags);
  } catch (const std::exception&) {
    // A failure in this direction only means null here; EvalConst then tries the other direction
    // and raises its own error if that fails too.
    answer = nullptr;
  }
  // An operator may hand back one of its operands, as an assignment does with its left one. The
  // converted variable then is the answer and must survive.
  if (answer != converted) delete converted;
  return answer;
}

TNoltGlobalVar* TNoltType::EvalConst(EOperator op, TNoltGlobalVar* left, TNoltGlobalVar* right,
                                     EEvalFlags flags) {
  if (left == nullptr && right == nullptr) RaiseNotSupported(op);
  // Returns the operand itself, not a copy, so a caller may not assume that the answer is a new
  // variable it can delete.
  if (op == op_UnaryPlus) return left;
  if (IsCompoundAssign(op) && COperatorsOn(Compiler)) {
    TNoltGlobalVar* value = EvalConst(CompoundAssignOperator(op, left ? left->VarType : nullptr), left, right, flags);
    // The intermediate value is ours: it goes once it has been assigned.
    std::unique_ptr<TNoltGlobalVar> owned(value != left && value != right && value->List() == nullptr ? value
                                                                                                       : nullptr);
    return EvalConst(op_Assign, left, value, flags);
  }

  TNoltGlobalVar* answer = nullptr;
  TNoltType* resultType = nullptr;
  TNoltOperatorRoutine routine = nullptr;
  bool computed = false;
  if (right == nullptr) {
    resultType = ResultType(op, static_cast<TNoltType*>(nullptr), flags);
    if (op == op_Addr && left != nullptr && !left->Writeable()) {
      // A constant has an address only when the caller allows it and the constant has a name. The
      // pointer type asked for next is the one for constants.
      if (!(flags & efAddressOfConst) || left->Name().empty()) NoltException("Variable expected");
      resultType = Compiler->getPointerType(this, true);
    }
    if (left != nullptr &&
        (resultType != nullptr || (op == op_Deref && (!left->HasType() || left->BaseType() == ntPointer)))) {
      if (op == op_Addr) {
        // The pointer value is not copied: the new variable's memory is the Ptr field of left
        // itself. It is therefore valid only as long as left exists, and it changes when left->Ptr
        // does.
        answer = new TNoltGlobalVar(resultType, static_cast<void*>(&left->Ptr), false);
        computed = true;
      } else if (op == op_Deref) {
        // Reads the pointer stored in left and lets the answer refer to its target without owning
        // it. A null pointer gives a variable without memory, not an error.
        void* target = left->Ptr ? *static_cast<void**>(left->Ptr) : nullptr;
        answer = new TNoltGlobalVar(resultType, target, false);
        computed = true;
      }
    }
    if (!computed) routine = OperatorRoutine(op, BaseType, ntUnknown);
  } else {
    // A routine may exist for the two base types although this type refuses the assignment.
    // Skipping the lookup then leads to the "Can't assign" error below.
    if (!(op == op_Assign && !AssignableFrom(right->VarType)))
      routine = OperatorRoutine(op, BaseType, right->BaseType());
    resultType = ResultType(op, static_cast<TNoltVar*>(right), flags);
  }

  if (!computed && resultType != nullptr && routine != nullptr && routine != InvalidEvaluationRoutine) {
    if (IsAssignFamily(op)) {
      if (right == nullptr) NoltException("Invalid assignment");
      // Assignment routines take the destination first and the source second; the other operators
      // take the result first, then left and right.
      routine(left->Ptr, right->Ptr, nullptr);
      return left;
    }
    // Folding may raise (division by zero): the result must not outlive it.
    std::unique_ptr<TNoltGlobalVar> result(resultType->NewGlobalVar());
    routine(result->Ptr, left ? left->Ptr : nullptr, right ? right->Ptr : nullptr);
    answer = result.release();
    computed = true;
  }

  if (!computed) {
    if (op == op_Dot && right != nullptr && IsConstantStringVar(right))
      return MemberConst(left, ConstantStringValue(right), flags);
    if (op == op_Assign && right != nullptr && right->HasType())
      NoltExceptionFmt("Can't assign \"%s\" to \"%s\"", {right->VarType->TypeText(), TypeText()});
    const bool sameTypes = left != nullptr && left->HasType() && right != nullptr && right->HasType() &&
                           left->VarType->SameType(right->VarType, false);
    if (IsUnaryOperator(op) || right == nullptr || sameTypes) {
      if (IsUnaryOperator(op) || sameTypes) RaiseNotCompatible(op, TypeText());
      RaiseNotSupported(op);
    }
    // The smaller operand is converted first. With a 2-byte left and a 4-byte right, leftFirst is
    // true and the left becomes the right's type; the opposite direction follows if that fails.
    const bool leftFirst = left != nullptr && left->HasType() && right->HasType() &&
                           left->VarType->Size() < right->VarType->Size();
    if (left != nullptr) {
      answer = TryConvertConst(!leftFirst, op, left, right, flags);
      if (answer == nullptr) answer = TryConvertConst(leftFirst, op, left, right, flags);
    }
    if (answer == nullptr)
      RaiseNotCompatibleTypes(op, TypeText(), right->HasType() ? right->VarType->TypeText() : "Unknown");
  }

  // Assignments and members are left out because they answer with variables that already exist,
  // whose flags must not change. Other results are constant only when each operand is.
  if (!IsAssignFamily(op) && op != op_Dot && answer != nullptr && left != nullptr) {
    answer->setConstantFlag(left->Constant() && (right == nullptr || right->Constant()));
    answer->setWriteable(false);
  }
  return answer;
}

// --- Code generation.

TResVar TNoltType::MemberEval(TResVar& dest, const TResVar& left, const std::string& name, EEvalFlags flags,
                              int32_t& offset, PDocPos pos) {
  dest = NullResVar;
  if (!HasSubDeclaration(name, cpAll)) NoltExceptionFmt("Unknown declaration \"%s\"", {name});
  TNoltDeclaration* decl = ManagedDecls()->Get(name, cpAll);
  if (decl == nullptr) return NullResVar;
  if (auto* t = NoltCast<TNoltType>(decl)) decl = Compiler->getTypeVar(t);
  auto* member = NoltCast<TNoltGlobalVar>(decl);
  if (member == nullptr) NoltRaiseImpossible();
  TResVar answer = TResVar::New(member);
  // The same rule as in MemberConst, applied to code generation: members that need no object are
  // returned without emitting anything.
  if (!IsMethodOfObject(answer.VarType) || answer.isConstant() || answer.Writeable()) return answer;

  TNoltType* methodType = answer.VarType;
  TNoltType* methodRecord = Compiler->getGlobalType("TMethod");
  if (methodRecord == nullptr) NoltRaiseImpossible();
  TResVar bound = TResVar::New(Compiler->getTempVar(methodRecord, 1));
  // Only this handle gets the method's type. The stack slot behind it keeps the type and thereby
  // the size of TMethod, which has room for both pointers.
  bound.VarType = methodType;
  if (!(flags & efCallTarget) && !left.Writeable()) NoltException("Variable expected");
  Compiler->Emitter->EmitEval(OperatorRoutine(op_Dot, ntUnknown, ntPointer), offset, pos, bound, answer,
                              left.IncLock(1));
  bound.setConstantFlag(left.Writeable());
  return bound;
}

bool TNoltType::TryConvertEval(bool convertRight, EOperator op, TResVar& dest, TResVar left, TResVar right,
                               EEvalFlags flags, int32_t& offset, PDocPos pos, TResVar& answer) {
  TResVar& from = convertRight ? right : left;
  const TResVar& to = convertRight ? left : right;
  if (!left.HasType() && !right.HasType()) return false;
  // The same conditions as in TryConvertConst. Left and right are copies, so retyping one of them
  // below does not reach the caller.
  if (left.HasType() && left.VarType->SameType(right.VarType, false)) return false;
  if (!to.HasType()) return false;
  TNoltType* target = to.VarType;
  if (from.HasType() && !target->AssignableFrom(from.VarType)) return false;

  // A failed attempt must leave no code behind: the bytes it appended and
  // the depth it counted are taken back.
  TNoltCodeEmitter* emitter = Compiler->Emitter;
  const int32_t startLength = emitter->CodeLength();
  const int32_t startDepth = emitter->StackDepth();
  const int32_t startMax = emitter->MaxStackDepth();
  const int32_t startOffset = offset;
  TResVar converted = NullResVar;
  try {
    if (!from.HasType()) {
      if (from.Location == vlNone) return false;
      // An untyped operand simply takes the target type, with no temporary and no extra
      // instruction for the conversion.
      from.VarType = target;
      answer = target->Eval(op, dest, left, right, flags, offset, pos);
    } else {
      converted = TResVar::New(Compiler->getTempVar(target, 1));
      TResVar none = NullResVar;
      target->Eval(op_Assign, none, converted, from, 0, offset, pos);
      answer = convertRight ? target->Eval(op, dest, left, converted, flags, offset, pos)
                            : target->Eval(op, dest, converted, right, flags, offset, pos);
      // The temporary is given back unless the operator left its result in that very slot; the
      // caller then holds it through answer.
      if (!(answer.Location == vlStackVar && answer.StackVar == converted.StackVar)) converted.Spill(1);
    }
    return true;
  } catch (const std::exception&) {
    converted.Spill(1);
    if (startOffset < 0 && emitter->CodeLength() > startLength) {
      emitter->Delete(startLength, emitter->CodeLength() - startLength);
      emitter->SetStack(startDepth, startMax);
    }
    offset = startOffset;
    return false;
  }
}

TResVar TNoltType::AssignToValueStack(TResVar left, TResVar right, EEvalFlags flags, int32_t& offset, PDocPos pos) {
  TResVar none;
  TResVar temp = TResVar::New(Compiler->getTempVar(this, 1));
  // Comes before the assignment, so that a value already in the slot is not overwritten while it
  // still owns something. The push afterwards copies Size() bytes from the temporary's place in
  // the frame.
  Compiler->FinalizeVar(temp, offset, pos);
  Eval(op_Assign, none, temp, right, flags, offset, pos);
  Compiler->Emitter->EmitPushVarToStack(Size(), temp.StackVar->Offset(), offset, pos);
  temp.Spill(1);
  return left;
}

// "i := a + b" with an Int32 or UInt32 variable i and a wider integer sum:
// the routine that stores the sum's low 32 bits in i itself, which is all
// the assignment after a wide temporary would store (nil when that does not
// hold). Only for a plain integer variable (not a subrange or enum, whose
// assignment is its own) and the default routine of the operand types.
TNoltOperatorRoutine TNoltType::NarrowIntoDest(EOperator op, TNoltOperatorRoutine routine, const TResVar& dest,
                                               const TResVar& right, const TNoltType* result) const {
  if (dest.Location == vlNone || !dest.HasType() || result == nullptr || !right.HasType()) return nullptr;
  const ENoltBaseType target = dest.VarType->BaseType;
  // The result must be an integer wider than 4 bytes. For Int32 operands with an Int64 sum,
  // 2147483647 + 1 gives 2147483648, whose low 32 bits read as -2147483648 in an Int32 variable,
  // the same as when the wide sum is assigned.
  if ((target != ntInt32 && target != ntUInt32) || result->BaseType < ntUInt8 || result->BaseType > ntInt64 ||
      BaseTypeSizes[result->BaseType] <= 4)
    return nullptr;
  if (typeid(*dest.VarType) != typeid(*Compiler->getBaseType(target))) return nullptr;
  const ENoltBaseType rightType = right.VarType->BaseType;
  // If a subclass supplies its own routine for the operator, the narrow form would bypass it, so
  // the ordinary route is kept.
  if (routine != DefaultOperatorRoutine(op, BaseType, rightType)) return nullptr;
  return NarrowIntegerRoutine(op, BaseType, rightType);
}

TResVar TNoltType::Eval(EOperator op, TResVar& dest, TResVar left, TResVar right, EEvalFlags flags,
                        int32_t& offset, PDocPos pos) {
  if (left.Location == vlNone && right.Location == vlNone) RaiseNotSupported(op);
  if (op == op_UnaryPlus) {
    dest = NullResVar;
    return left;
  }
  if (IsCompoundAssign(op) && COperatorsOn(Compiler)) {
    // Offering left as the destination lets the operator store its result there directly. A value
    // that ends up elsewhere is a temporary and is given back after the assignment.
    dest = left;
    TResVar value = Eval(CompoundAssignOperator(op, left.VarType), dest, left, right, flags, offset, pos);
    TResVar result = Eval(op_Assign, dest, left, value, flags, offset, pos);
    if (!(value.Location == left.Location && value.StackVar == left.StackVar && value.GlobalVar == left.GlobalVar))
      value.Spill(1);
    return result;
  }

  TResVar answer = NullResVar;
  answer.VarType = ResultType(op, right.VarType, flags);
  if (op == op_Addr && !left.Writeable()) {
    // A compiler temporary does not count as named, nor does a global constant without a name, so
    // neither can have its address taken through efAddressOfConst.
    bool named = (left.Location == vlStackVar && left.StackVar != nullptr &&
                  NoltCast<TNoltStackTempVar>(left.StackVar) == nullptr) ||
                 (left.Location == vlGlobalVar && left.GlobalVar != nullptr && !left.GlobalVar->Name().empty());
    if (!(flags & efAddressOfConst) || !named) NoltException("Variable expected");
    answer.VarType = Compiler->getPointerType(this, true);
  }
  // A dereference of an untyped pointer has no type: a placeholder stands in
  // while the instruction is planned and goes afterwards.
  std::unique_ptr<TNoltType> placeholder;
  if (answer.VarType == nullptr && op == op_Deref && (!left.HasType() || left.VarType->BaseType == ntPointer)) {
    placeholder = std::make_unique<TNoltType>(ntUnknown, Compiler);
    answer.VarType = placeholder.get();
  }
  auto dropPlaceholder = [&](TResVar& r) {
    // The placeholder is destroyed when Eval returns, so a result that still points to it must go
    // back to having no type.
    if (placeholder && r.VarType == placeholder.get()) r.VarType = nullptr;
  };

  TNoltOperatorRoutine routine = nullptr;
  if (!(op == op_Assign && !AssignableFrom(right.VarType)))
    routine = OperatorRoutine(op, BaseType, right.HasType() ? right.VarType->BaseType : ntUnknown);

  // The order of these fallbacks matters: member names come first, then the specific assignment
  // error, and conversion is tried only for binary operators on different types.
  if (answer.VarType == nullptr || routine == nullptr || routine == InvalidEvaluationRoutine) {
    if (op == op_Dot && IsConstantStringResVar(right))
      return MemberEval(dest, left, ConstantStringValue(right.GlobalVar), flags, offset, pos);
    if (op == op_Assign && right.HasType())
      NoltExceptionFmt("Can't assign \"%s\" to \"%s\"", {right.VarType->TypeText(), TypeText()});
    const bool sameTypes = left.HasType() && right.HasType() && left.VarType->SameType(right.VarType, false);
    if (IsUnaryOperator(op) || sameTypes) RaiseNotCompatible(op, TypeText());
    const bool leftFirst = left.HasType() && right.HasType() && left.VarType->Size() < right.VarType->Size();
    TResVar converted;
    if (TryConvertEval(!leftFirst, op, dest, left, right, flags, offset, pos, converted) ||
        TryConvertEval(leftFirst, op, dest, left, right, flags, offset, pos, converted))
      return converted;
    RaiseNotCompatibleTypes(op, TypeText(), right.HasType() ? right.VarType->TypeText() : "Unknown");
  }

  if (TNoltOperatorRoutine narrow = NarrowIntoDest(op, routine, dest, right, answer.VarType)) {
    // The routine and the answer's type are switched together, and before getDestVar, so that the
    // answer is matched with dest as the 4-byte value the routine now writes.
    routine = narrow;
    answer.VarType = dest.VarType;
  }
  Compiler->getDestVar(dest, answer, op);
  if (IsAssignFamily(op)) {
    if (!left.HasType() || !right.HasType() || dest.Location != vlNone) NoltException("Invalid assignment");
    Compiler->Emitter->EmitEval(routine, offset, pos, left, right, NullResVar);
    return left;
  }
  Compiler->Emitter->EmitEval(routine, offset, pos, answer, left, right);
  // The slot received an address, not the value, so later uses have to go through the pointer.
  if (op == op_Deref) answer.ByPointer = answer.Location == vlStackVar;
  dropPlaceholder(answer);
  return answer;
}

TResVar TNoltType::Eval(EOperator op, TResVar& dest, TResVar left, TResVar right, EEvalFlags flags, PDocPos pos) {
  // A negative offset means that code is appended at the end. It is also the case in which
  // TryConvertEval can cut its code off again.
  int32_t offset = -1;
  return Eval(op, dest, left, right, flags, offset, pos);
}

// --- Finalisation.

void TNoltType::FinalizeValue(TResVar value, int32_t& offset, bool useCompiler, PDocPos pos) {
  if (value.Location == vlNone || !NeedFinalization()) return;
  if (value.Location == vlGlobalVar && value.GlobalVar != nullptr) {
    const void* p = value.GlobalVar->Ptr;
    int64_t size = Size();
    // Nothing is held, so nothing needs releasing. This also ends a recursion: the zero variable
    // made below is managed too, and its destructor comes back here with all bytes zero.
    if (p == nullptr || IsZeroValue(p, size)) return;
  }
  const bool wasWriteable = value.Writeable();
  // The flag belongs to the variable behind the handle, not to this copy, so it must be put back
  // on each way out, including an exception.
  if (!wasWriteable) value.setWriteable(true);
  const bool registered = useCompiler && Compiler != nullptr;
  std::unique_ptr<TNoltGlobalVar> ownedZero;
  TNoltGlobalVar* zero = NewGlobalVar();
  // Emitted code refers to the zero variable when it runs, long after this call, so the compiler
  // keeps it. Without a compiler the assignment happens here and the variable is dropped at the
  // end.
  if (registered) Compiler->addManagedDecl(zero);
  else ownedZero.reset(zero);
  try {
    if (registered) {
      TResVar dest = NullResVar;
      Eval(op_Assign, dest, value, TResVar::New(zero), 0, offset, pos);
    } else if (value.Location == vlGlobalVar && value.GlobalVar != nullptr) {
      EvalConst(op_Assign, value.GlobalVar, zero, 0);
    }
  } catch (...) {
    if (!wasWriteable) value.setWriteable(false);
    throw;
  }
  if (!wasWriteable) value.setWriteable(false);
}

void TNoltType::FinalizeValue(TResVar value, bool useCompiler, PDocPos pos) {
  int32_t offset = -1;
  FinalizeValue(value, offset, useCompiler, pos);
}
void TNoltType::FinalizeValue(TNoltVar* value, int32_t& offset, bool useCompiler, PDocPos pos) {
  FinalizeValue(TResVar::New(value), offset, useCompiler, pos);
}
void TNoltType::FinalizeValue(TNoltVar* value, bool useCompiler, PDocPos pos) {
  int32_t offset = -1;
  FinalizeValue(TResVar::New(value), offset, useCompiler, pos);
}

// --- Variables.

TNoltVar::TNoltVar(TNoltType* varType, const std::string& name, PDocPos docPos, TNoltDeclarationList* list)
    : TNoltDeclaration(name, docPos, list), VarType(varType) {
  // A variable without a name starts out as a constant; code that wants to fill one calls
  // setWriteable first.
  setConstant(name.empty());
}

TNoltStackVar::TNoltStackVar(TNoltType* varType, TNoltStackVarList* stack, const std::string& name,
                             PDocPos docPos, TNoltDeclarationList* list)
    : TNoltVar(varType, name, docPos, list) {
  setStack(stack);
}

// Leaving the list here keeps it from holding a pointer to a destroyed variable.
TNoltStackVar::~TNoltStackVar() { setStack(nullptr); }

void TNoltStackVar::setStack(TNoltStackVarList* stack) {
  // Setting the same list again must do nothing: removing and adding the variable would move it to
  // the end and change its offset.
  if (stack == FStack) return;
  if (FStack != nullptr) FStack->DeleteItem(this);
  FStack = stack;
  if (FStack != nullptr) FStack->Add(this);
}

namespace {

// The alignment must be a power of two for the mask to work. 13 aligned to 8 gives (13 + 7) & ~7 =
// 16.
int64_t AlignUp(int64_t at, int64_t alignment) { return (at + alignment - 1) & ~(alignment - 1); }

}  // namespace

// Asked for at every use of a variable: one virtual call per variable
// before it, no type test.
int64_t NoltFrameLayout(const TNoltStackVarList& vars, const TNoltStackVar* upTo) {
  // Walks the variables in list order. Sizes 1, 4 and 8 with alignments to match land at 0, 4 and
  // 8, and the whole frame takes 16 bytes. With upTo null the answer is the total, rounded up to
  // 8; a variable not in the list gives -1.
  int64_t at = 0;
  for (int32_t i = 0; i < vars.Count(); ++i) {
    TNoltStackVar* v = vars.getItem(i);
    const int64_t size = v->Size();
    at = AlignUp(at, v->FrameAlignment(size));
    if (v == upTo) return at;
    at += size;
  }
  return upTo == nullptr ? AlignUp(at, 8) : -1;
}

int32_t TNoltStackVar::Offset() const {
  if (FStack == nullptr) return 0;
  // Worked out anew each time, because the place depends on the sizes and alignments of all
  // variables before it. An offset kept by a caller is stale once one of those changes.
  return static_cast<int32_t>(NoltFrameLayout(*FStack, this));
}

TNoltStackTempVar::TNoltStackTempVar(TNoltType* varType, TNoltStackVarList* stack, const std::string& name,
                                     PDocPos docPos, TNoltDeclarationList* list)
    : TNoltStackVar(varType, stack, name, docPos, list) {
  // Temporaries usually have no name, which would make them constant; the results of instructions
  // have to be stored in them.
  setConstant(false);
}

TNoltParameterVar::TNoltParameterVar(EParameterPassing parType, TNoltType* varType, TNoltStackVarList* stack,
                                     const std::string& name, PDocPos docPos, TNoltDeclarationList* list)
    : TNoltStackVar(varType, stack, name, docPos, list), ParType(parType) {
  FPacked = true;
  setConstant(parType == ppConst || parType == ppConstRef);
}

TNoltVar* TNoltStackInheritedVar::Root(TNoltVar* var) {
  // One step is enough, since the constructor stores the root as Parent and so a proxy never
  // points to another proxy.
  auto* proxy = NoltCast<TNoltStackInheritedVar>(var);
  return proxy ? proxy->Parent : var;
}

int TNoltStackInheritedVar::Depth(TNoltVar* var) {
  return NoltCast<TNoltStackInheritedVar>(var) ? 2 : 1;
}

// A proxy of a proxy stands for the same outer variable, one "!" deeper.
TNoltStackInheritedVar::TNoltStackInheritedVar(TNoltVar* parentVar, TNoltStackVarList* stack,
                                               TNoltDeclarationList* list)
    : TNoltParameterVar(Root(parentVar)->isConstant() ? ppConstRef : ppVar, Root(parentVar)->VarType, stack,
                        std::string(Depth(parentVar), '!') + Root(parentVar)->Name(), nullptr, list),
      Parent(Root(parentVar)) {
  setDocPos(Parent->getDocPos());
}

TNoltGlobalVar::TNoltGlobalVar(TNoltType* varType, bool allocate, bool doManage, const std::string& name,
                               PDocPos docPos, TNoltDeclarationList* list)
    : TNoltVar(varType, name, docPos, list), DoManage(doManage) {
  int64_t size = Size();
  if (allocate && size > 0) {
    // The 16 extra bytes leave room to move the start up to a multiple of 16, by 15 at most:
    // 0x1008 becomes 0x1010. AllocPtr keeps the original address, the only one free accepts. The
    // memory starts zeroed, and FinalizeValue relies on that for its zero variable.
    AllocPtr = std::calloc(1, static_cast<size_t>(size) + 16);
    if (AllocPtr == nullptr) throw std::bad_alloc();
    auto address = reinterpret_cast<uintptr_t>(AllocPtr);
    Ptr = reinterpret_cast<void*>((address + 15) & ~uintptr_t{15});
  }
}

TNoltGlobalVar::TNoltGlobalVar(TNoltType* varType, void* ptr, bool doManage, const std::string& name,
                               PDocPos docPos, TNoltDeclarationList* list)
    : TNoltGlobalVar(varType, false, doManage, name, docPos, list) {
  // With doManage set the destructor passes this pointer to free, so it must then come from malloc
  // or calloc; otherwise it stays the caller's.
  Ptr = ptr;
}

TNoltGlobalVar::~TNoltGlobalVar() {
  if (Ptr != nullptr && DoManage) {
    if (VarType != nullptr) {
      try {
        // Runs before the memory is freed, as strings and the like are reached through it. VarType
        // must therefore outlive each managed variable of its type.
        VarType->FinalizeValue(this, false, nullptr);
      } catch (const std::exception&) {
        // A destructor cannot report; the memory is freed all the same.
      }
    }
    std::free(AllocPtr != nullptr ? AllocPtr : Ptr);
  }
}

std::string TNoltGlobalVar::ValueToString() {
  return Ptr != nullptr && VarType != nullptr ? VarType->ValueToString(Ptr) : Name();
}

int64_t TNoltGlobalVar::ValueToInt() {
  return Ptr != nullptr && VarType != nullptr ? VarType->ValueToInt(Ptr) : -1;
}

TNoltGlobalVar* TNoltGlobalVar::Clone(bool deepCopy) {
  TDocPos pos = getDocPos();
  TNoltGlobalVar* clone;
  if (!deepCopy) {
    // The shallow clone shares the memory without managing it, so it must not be used after the
    // original is gone.
    clone = new TNoltGlobalVar(VarType, Ptr, false, Name(), &pos);
  } else {
    clone = new TNoltGlobalVar(VarType, true, true, Name(), &pos);
    if (VarType != nullptr) {
      // Needed for the assignment even if the original is constant; CopyFlags at the end restores
      // the original's state.
      clone->setWriteable(true);
      try {
        VarType->EvalConst(op_Assign, clone, this, 0);
      } catch (...) {
        delete clone;
        throw;
      }
    }
  }
  clone->CopyFlags(this);
  return clone;
}

bool TNoltGlobalVar::AssignableFrom(const TNoltVar* other) const {
  return other != nullptr && VarType != nullptr && VarType->AssignableFrom(other->VarType);
}

bool TNoltGlobalVar::IsZero() {
  int64_t asInt = ValueToInt();
  if (asInt == 0) return true;
  // -1 stands for "not an integer" as well as for the number, so the bytes decide from here on. A
  // genuine -1 has bytes other than zero and still gives false.
  if (asInt != -1) return false;
  if (VarType == nullptr) return false;
  int64_t size = VarType->Size();
  return size < 0 || IsZeroValue(Ptr, size);
}

bool TNoltGlobalVar::SameValue(TNoltVar* other) {
  auto* right = NoltCast<TNoltGlobalVar>(other);
  if (right == nullptr || VarType == nullptr) return false;
  // Runs the script's own equality operator. Types that cannot be compared raise from EvalConst
  // instead of giving false.
  std::unique_ptr<TNoltGlobalVar> result(VarType->EvalConst(op_cmp_Equal, this, right, 0));
  return result != nullptr && IsBooleanBase(result->BaseType()) && result->ValueToInt() != 0;
}

// --- Result variables.

const TResVar NullResVar{};

TResVar TResVar::New(TNoltVar* var) {
  TResVar res;
  if (var == nullptr) return res;
  res.VarType = var->VarType;
  if (auto* sv = NoltCast<TNoltStackVar>(var)) {
    res.Location = vlStackVar;
    res.StackVar = sv;
    // A parameter passed by reference holds an address in its slot, so the handle must say that
    // its value lies behind a pointer.
    if (auto* param = NoltCast<TNoltParameterVar>(sv)) res.ByPointer = param->IsByReference();
  } else if (auto* gv = NoltCast<TNoltGlobalVar>(var)) {
    res.Location = vlGlobalVar;
    res.GlobalVar = gv;
  }
  return res;
}

TNoltVar* TResVar::Var() const {
  if (Location == vlGlobalVar) return GlobalVar;
  if (Location == vlStackVar) return StackVar;
  return nullptr;
}

bool TResVar::isConstant() const {
  if (TNoltVar* v = Var()) return v->Constant();
  // Values on the evaluation stack have no variable to carry a flag, so the handle keeps it in
  // StackWriteable. A handle with no location at all counts as constant.
  if (Location == vlEvalStack) return !StackWriteable;
  return true;
}

bool TResVar::Writeable() const {
  if (Location == vlEvalStack) return ByPointer || StackWriteable;
  if (TNoltVar* v = Var()) return v->Writeable();
  return false;
}

void TResVar::setConstantFlag(bool value, bool changeStack) {
  // For a stack or global variable this changes the variable itself, and each handle to it sees
  // the new state.
  if (TNoltVar* v = Var()) v->setConstantFlag(value);
  else if (Location == vlEvalStack && changeStack) StackWriteable = !value;
}

void TResVar::setWriteable(bool value, bool changeStack) {
  if (TNoltVar* v = Var()) v->setWriteable(value);
  else if (Location == vlEvalStack && changeStack) StackWriteable = value;
}

TResVar TResVar::IncLock(int32_t count) const {
  if (count > 0 && Location == vlStackVar)
    if (auto* temp = NoltCast<TNoltStackTempVar>(StackVar)) temp->IncLock(count);
  return *this;
}

TResVar TResVar::DecLock(int32_t count) const {
  if (count > 0 && Location == vlStackVar)
    if (auto* temp = NoltCast<TNoltStackTempVar>(StackVar)) temp->DecLock(count);
  return *this;
}

void TResVar::Spill(int32_t count) {
  // Gives up the locks and empties the handle, so a second Spill on the same handle releases
  // nothing more.
  DecLock(count);
  *this = NullResVar;
}

void TResVar::IncOffset(int32_t count) {
  // For a global variable it is the variable's own Ptr that moves, not this handle, so other
  // handles to it move along. Freeing is unaffected when the memory came with an AllocPtr.
  if (ByPointer || (Location == vlStackVar && StackVar != nullptr)) Offset += count;
  else if (Location == vlGlobalVar && GlobalVar != nullptr)
    GlobalVar->Ptr = static_cast<uint8_t*>(GlobalVar->Ptr) + count;
  else if (Location == vlEvalStack) Offset -= count;
}

TResVar TResVar::InScope(TNoltStackInfo* scope, PDocPos pos) const {
  TResVar copy = *this;
  if (Location != vlStackVar || StackVar == nullptr || scope == nullptr || StackVar->Stack() == &scope->VarStack)
    return copy;
  // A variable of another frame is reached through a proxy parameter in this scope. Proxies are
  // passed by reference, hence ByPointer; a null answer means that no enclosing scope can supply
  // the variable.
  copy.StackVar = scope->getInheritedVar(StackVar);
  copy.ByPointer = true;
  if (copy.StackVar == nullptr) {
    if (pos != nullptr) NoltException("Parent declaration is out of scope", *pos);
    NoltException("Parent declaration is out of scope", StackVar->getDocPos());
  }
  return copy;
}

// --- Helpers.

bool IsConstantStringVar(const TNoltVar* var) {
  auto* gv = NoltCast<const TNoltGlobalVar>(var);
  return gv != nullptr && gv->isConstant() && gv->BaseType() == ntAnsiString && gv->Ptr != nullptr;
}

bool IsConstantStringResVar(const TResVar& res) {
  return res.Location == vlGlobalVar && res.isReadOnlyConstant() && res.HasType() &&
         res.VarType->BaseType == ntAnsiString && res.GlobalVar != nullptr && res.GlobalVar->Ptr != nullptr;
}

std::string ConstantStringValue(const TNoltGlobalVar* var) {
  // Ptr is the address of the string pointer, not of the characters, so one load is needed first.
  // Ptr must not be null; both tests above check that.
  return std::string(AnsiView(LoadManaged(var->Ptr)));
}

// --- The base-type table.

void LoadBaseTypes(TNoltBaseTypeTable& table, TNoltCompilerBase* compiler) {
  // The type's own BaseType chooses the slot. Kinds such as enums, sets, records, arrays and
  // methods get no entry here and leave their slots as they were.
  auto put = [&table](TNoltType* t) { table[t->BaseType] = t; };
  auto named = [](ENoltBaseType bt) { return NoltTypeToString(bt); };
  put(new TNoltType_UInt8(compiler, named(ntUInt8)));
  put(new TNoltType_Int8(compiler, named(ntInt8)));
  put(new TNoltType_UInt16(compiler, named(ntUInt16)));
  put(new TNoltType_Int16(compiler, named(ntInt16)));
  put(new TNoltType_UInt32(compiler, named(ntUInt32)));
  put(new TNoltType_Int32(compiler, named(ntInt32)));
  put(new TNoltType_UInt64(compiler, named(ntUInt64)));
  put(new TNoltType_Int64(compiler, named(ntInt64)));
  put(new TNoltType_Single(compiler, named(ntSingle)));
  put(new TNoltType_Double(compiler, named(ntDouble)));
  put(new TNoltType_Currency(compiler, named(ntCurrency)));
  // The wide booleans copy Boolean, so it comes first.
  put(new TNoltType_Boolean(compiler, named(ntBoolean)));
  put(new TNoltType_ByteBool(compiler, named(ntByteBool)));
  put(new TNoltType_WordBool(compiler, named(ntWordBool)));
  put(new TNoltType_LongBool(compiler, named(ntLongBool)));
  put(new TNoltType_AnsiChar(compiler, named(ntAnsiChar)));
  put(new TNoltType_WideChar(compiler, named(ntWideChar)));
  // 255 characters and the length byte make up the 256 bytes listed for ntShortString in
  // BaseTypeSizes.
  put(new TNoltType_ShortString(compiler, 255, named(ntShortString)));
  put(new TNoltType_String(ntAnsiString, compiler, named(ntAnsiString)));
  put(new TNoltType_String(ntWideString, compiler, named(ntWideString)));
  put(new TNoltType_String(ntUnicodeString, compiler, named(ntUnicodeString)));
  put(new TNoltType_Variant(compiler, named(ntVariant)));
  put(new TNoltType_Pointer(compiler, nullptr, false, named(ntPointer)));
}

void ClearBaseTypes(TNoltBaseTypeTable& table, bool doFree) {
  for (TNoltType*& t : table) {
    if (t == nullptr) continue;
    if (doFree) {
      delete t;
      t = nullptr;
    } else {
      // This mode empties the types but keeps them in the table. Members can then go while the
      // base types still exist, which matters because a managed variable is finalised through its
      // VarType.
      t->ClearSubDeclarations();
    }
  }
}
