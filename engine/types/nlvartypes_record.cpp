/*
 * Lays out records and unions in memory and carries out field access, assignment, comparison and
 * finalisation on them. addField places the fields and keeps the size, alignment and
 * initialisation caches that the other methods rely on. Constant evaluation works through
 * temporary variables that view the record's own memory, while Eval emits code that treats the
 * record as one word, as one memory block or field by field. The two faster forms are used only
 * where the bytes alone decide the outcome. A union reuses the record code but puts its fields at
 * offset 0.
 */
#include "engine/types/nlvartypes_record.h"

#include <memory>
#include <vector>

#include "engine/types/nlvartypes_array.h"
#include "engine/types/nlvartypes_compiler.h"
#include "engine/types/nlvartypes_fieldtext.h"
#include "engine/types/nlvartypes_method.h"

// A map passed in is borrowed; only a map created here is deleted by the destructor.
TNoltType_Record::TNoltType_Record(TNoltCompilerBase* compiler, TRecordFieldMap* fieldMap, const std::string& name,
                                   PDocPos docPos)
    : TNoltType(ntRecord, compiler, name, docPos),
      FieldMap(fieldMap ? fieldMap : new TRecordFieldMap(TRecordField{}, dpError, false, "", false)),
      FreeFieldMap(fieldMap == nullptr) {}

TNoltType_Record::~TNoltType_Record() {
  if (FreeFieldMap) delete FieldMap;
}

// Gives the natural alignment of a field: scalars and pointers use their size, arrays that of
// their element, records their own. The alignment argument is the answer for types that have none
// of these.
int64_t FieldAlignment(TNoltType* fieldType, int64_t alignment) {
  if (fieldType == nullptr) return alignment;
  int64_t result;
  switch (fieldType->BaseType) {
    case ntAnsiString:
    case ntWideString:
    case ntUnicodeString:
    case ntPointer:
    case ntDynArray:
    case ntScriptMethod:
    case ntImportedMethod:
    case ntSingle:
    case ntDouble:
    case ntSmallSet: result = fieldType->Size(); break;
    case ntLargeSet: result = 1; break;
    case ntShortString:
    case ntStaticArray: {
      auto* array = NoltCast<TNoltType_DynArray>(fieldType);
      result = array ? FieldAlignment(array->ElementType(), alignment) : alignment;
      break;
    }
    case ntRecord:
      result = NoltCast<TNoltType_Record>(fieldType) ? static_cast<TNoltType_Record*>(fieldType)->Alignment
                                                           : alignment;
      break;
    default: result = fieldType->IsOrdinal(false) ? fieldType->Size() : alignment; break;
  }
  // The rounding in addField subtracts 1 from this value to build a mask, so it must never be
  // below 1.
  return result <= 0 ? 1 : result;
}

void TNoltType_Record::addField(TNoltType* fieldType, const std::string& name, uint16_t alignment) {
  if (SizeCache < 0 || FieldMap->Count() == 0) SizeCache = 0;
  // InitCache is 1 when no field so far needs initialisation and 2 once one does; a later field
  // cannot take it back to 1.
  if (InitCache == 0 || FieldMap->Count() == 0) InitCache = 1;
  // Keys are upper-cased, so names that differ only in letter case collide.
  if (FieldMap->ExistsKey(NoltUpperCase(name))) NoltExceptionFmt("Duplicate declaration \"%s\"", {name});
  const int64_t size = fieldType->Size();
  int64_t offset = SizeCache;
  if (alignment > 1) {
    // The requested alignment caps the natural one. With alignment 8, an Int32 after one byte gets
    // a = 4 and offset (1 + 3) & ~3 = 4. An alignment of 0 or 1 packs the fields. The mask works
    // only for powers of two.
    int64_t a = std::min<int64_t>(FieldAlignment(fieldType, alignment), alignment);
    Alignment = static_cast<uint16_t>(std::max<int64_t>(Alignment, a));
    offset = (offset + a - 1) & ~(a - 1);
  }
  // Offsets are 16-bit: a field past the last representable byte would wrap
  // onto the start of the record.
  if (offset > 65535 || offset + std::max<int64_t>(size, 0) > 65536)
    NoltExceptionFmt("Record field \"%s\" lies beyond offset 65535", {name});
  // The limits above make this cast lossless; a one-byte field at offset 65535 is the last that
  // fits.
  FieldMap->Add(NoltUpperCase(name), TRecordField{static_cast<uint16_t>(offset), fieldType});
  // Stores the unrounded end, so that a small next field can use the space that Size() counts as
  // tail padding.
  SizeCache = offset + size;
  if (InitCache != 2 && fieldType->NeedInitialization()) InitCache = 2;
  // The cached type text lists the fields and would otherwise miss the new one.
  ClearCache();
}

// Rounds the end of the last field up to the record's alignment, so elements in an array stay
// aligned: an Int32 and a byte end at 5, and with Alignment 4 the size is 8.
int64_t TNoltType_Record::Size() {
  if (SizeCache <= 0) return 0;
  return (SizeCache + Alignment - 1) & ~int64_t{Alignment - 1};
}

// Walks backwards and adds the gap between each field's end and the start of the next, plus
// padding inside the field types. A byte at 0 and an Int32 at 4 give 0 at the tail and 4 - 1 = 3
// between them. Index order must be offset order for this to hold.
int64_t TNoltType_Record::PaddingSize() {
  int64_t next = Size(), total = 0;
  for (int32_t i = FieldMap->Count() - 1; i >= 0; --i) {
    const TRecordField& f = FieldMap->getItemI(i);
    total += next - (f.Offset + f.FieldType->Size()) + f.FieldType->PaddingSize();
    next = f.Offset;
  }
  return total;
}

std::string TNoltType_Record::TypeText() {
  if (TextCache.empty()) TextCache = FieldListTypeText("record", *FieldMap);
  return TextCache;
}

// A shallow clone shares the field map without owning it, so it must not outlive the map's owner.
// A deep clone has its own map, yet its entries still refer to the same field types.
TNoltType* TNoltType_Record::Clone(bool deepCopy) {
  TRecordFieldMap* map = FieldMap;
  if (deepCopy) {
    map = new TRecordFieldMap(TRecordField{}, dpError, false, "", false);
    for (int32_t i = 0; i < FieldMap->Count(); ++i) map->Add(FieldMap->getKey(i), FieldMap->getItemI(i));
  }
  TDocPos pos = getDocPos();
  auto* clone = new TNoltType_Record(Compiler, map, Name(), &pos);
  // The constructor treats any map it is given as borrowed, so ownership of the copied one is set
  // afterwards.
  clone->FreeFieldMap = deepCopy;
  clone->Alignment = Alignment;
  clone->SizeCache = SizeCache;
  clone->InitCache = InitCache;
  clone->CopyHints(*this);
  InitClone(clone, deepCopy);
  return clone;
}

std::string TNoltType_Record::ValueToString(const void* value) {
  std::string text = "{";
  for (int32_t i = 0; i < FieldMap->Count(); ++i) {
    const TRecordField& f = FieldMap->getItemI(i);
    if (i > 0) text += ", ";
    // A null value is passed on as null rather than as null plus an offset, which leaves the text
    // to the field types.
    text += FieldMap->getKey(i) + " = " +
            f.FieldType->ValueToString(value ? static_cast<const uint8_t*>(value) + f.Offset : nullptr);
  }
  return text + "}";
}

bool TNoltType_Record::HasMember(const std::string& name) {
  // Relies on the map answering an unknown name with its default entry, whose FieldType is null.
  return Field(name).FieldType != nullptr || HasSubDeclaration(name, cpAll);
}

// Records are compatible by structure: the same number of fields, with the same names in the same
// order and with types that accept the operator. Offsets are not compared, so differently aligned
// records can still be assigned to each other.
TNoltType* TNoltType_Record::ResultType(EOperator op, TNoltType* right, EEvalFlags flags) {
  auto* r = NoltCast<TNoltType_Record>(right);
  if (r != nullptr && r->FieldMap->Count() == FieldMap->Count() &&
      (op == op_Assign || op == op_cmp_Equal || op == op_cmp_NotEqual)) {
    bool fits = true;
    for (int32_t i = 0; i < FieldMap->Count() && fits; ++i) {
      TNoltType* mine = FieldMap->getItemI(i).FieldType;
      TNoltType* theirs = r->FieldMap->getItemI(i).FieldType;
      fits = FieldMap->getKey(i) == r->FieldMap->getKey(i) &&
             (op == op_Assign ? mine->AssignableFrom(theirs) : mine->ResultType(op, theirs, flags) != nullptr);
    }
    if (fits) return op == op_Assign ? this : Compiler ? Compiler->getBaseType(ntLongBool) : nullptr;
  }
  return TNoltType::ResultType(op, right, flags);
}

// This overload receives the variable and not just its type, because the field's name is needed to
// find the type.
TNoltType* TNoltType_Record::ResultType(EOperator op, TNoltVar* right, EEvalFlags flags) {
  if (op == op_Dot && IsConstantStringVar(right)) {
    TRecordField f = Field(ConstantStringValue(static_cast<TNoltGlobalVar*>(right)));
    if (f.FieldType != nullptr) return f.FieldType;
  }
  return TNoltType::ResultType(op, right, flags);
}

// The view is a new variable over the record's memory, not a copy. The caller owns the view and
// must not use it after the record's storage is gone. Fields of a constant record inherit its
// flags.
TNoltGlobalVar* TNoltType_Record::FieldView(TNoltGlobalVar* record, const TRecordField& field) {
  TNoltGlobalVar* view = field.FieldType->NewGlobalVar(static_cast<uint8_t*>(record->Ptr) + field.Offset);
  view->CopyFlags(record);
  return view;
}

TNoltGlobalVar* TNoltType_Record::EvalConst(EOperator op, TNoltGlobalVar* left, TNoltGlobalVar* right,
                                            EEvalFlags flags) {
  if (op == op_Dot && left != nullptr && IsConstantStringVar(right)) {
    TRecordField f = Field(ConstantStringValue(right));
    if (f.FieldType != nullptr) return FieldView(left, f);
  }
  auto* r = right ? NoltCast<TNoltType_Record>(right->VarType) : nullptr;
  if (left != nullptr && r != nullptr && op == op_Assign && AssignableFrom(r)) {
    // Fields are paired by index, which depends on AssignableFrom having accepted r.
    for (int32_t i = 0; i < FieldMap->Count(); ++i) {
      const TRecordField& f = FieldMap->getItemI(i);
      std::unique_ptr<TNoltGlobalVar> to(FieldView(left, f));
      std::unique_ptr<TNoltGlobalVar> from(r->FieldView(right, r->FieldMap->getItemI(i)));
      // The view took its flags from left, which may be a constant being given its value, so
      // writing is enabled on the view alone.
      to->setWriteable(true);
      f.FieldType->EvalConst(op_Assign, to.get(), from.get(), flags);
    }
    return left;
  }
  if (left != nullptr && r != nullptr && (op == op_cmp_Equal || op == op_cmp_NotEqual) &&
      ResultType(op, r, flags) != nullptr) {
    TNoltGlobalVar* result = nullptr;
    for (int32_t i = 0; i < FieldMap->Count(); ++i) {
      const TRecordField& f = FieldMap->getItemI(i);
      std::unique_ptr<TNoltGlobalVar> a(FieldView(left, f));
      std::unique_ptr<TNoltGlobalVar> b(r->FieldView(right, r->FieldMap->getItemI(i)));
      // Only the result of the last compared field survives; the caller owns it.
      delete result;
      result = f.FieldType->EvalConst(op, a.get(), b.get(), flags);
      ENoltBaseType bt = result ? result->BaseType() : ntUnknown;
      // The truth value is read below, so a field comparison that did not yield one of the boolean
      // types is stopped here.
      if (bt < ntBoolean || bt > ntLongBool) {
        delete result;
        NoltRaiseImpossible();
      }
      const bool truth = result->ValueToInt() != 0;
      // Equality is settled by the first false, inequality by the first true. Comparing (1, 2)
      // with (1, 3) for equality goes on after the first field and ends with false at the second.
      if (op == op_cmp_Equal ? !truth : truth) break;
    }
    return result;
  }
  return TNoltType::EvalConst(op, left, right, flags);
}

// --- Constants, texts and code of records.

void TNoltType_Record::addConstant(TNoltType* constType, TNoltGlobalVar* value, const std::string& name) {
  // Held here until the declaration list has taken it, so that an exception in the assignment or
  // in addSubDeclaration does not leak it.
  std::unique_ptr<TNoltGlobalVar> member(constType->NewGlobalVar(nullptr, name));
  if (value != nullptr) constType->EvalConst(op_Assign, member.get(), value, efAssignTarget);
  // Set only after the value has been stored.
  member->setConstant(true);
  addSubDeclaration(member.get());
  member.release();
}

std::string TNoltType_Record::ToStringSource(TNoltGlobalVar* toString) {
  return FieldListToStringSource("begin ", *FieldMap, toString);
}

// Emits no code: a field of a stack value is the same location with a larger offset, and a field
// of a global is a view of its memory. The extra lock matches the Spill(1) that Eval later applies
// to field references.
TResVar TNoltType_Record::FieldEval(const TResVar& res, const TRecordField& field) {
  TResVar result = res.IncLock(1);
  result.VarType = field.FieldType;
  switch (res.Location) {
    case vlEvalStack:
    case vlStackVar: result.IncOffset(field.Offset); break;
    case vlGlobalVar:
      // The compiler keeps the view, since code emitted later refers to it.
      result.GlobalVar = Compiler->addManaged(
          field.FieldType->NewGlobalVar(static_cast<uint8_t*>(res.GlobalVar->Ptr) + field.Offset));
      break;
    default: NoltRaiseImpossible();
  }
  result.CopyFlags(res);
  return result;
}

// Goes through op_Dot with a constant name, so fields are resolved by the same path as in script
// expressions.
TResVar TNoltType_Record::FieldByName(TResVar left, const std::string& name, EEvalFlags flags, int32_t& offset,
                                      PDocPos pos) {
  TResVar none;
  return Eval(op_Dot, none, left, TResVar::New(Compiler->getConstant(name, ntAnsiString)), flags, offset, pos);
}

// Records of these sizes can be copied or compared as one unsigned integer; a size such as 3 or 12
// has no such type and gives null.
TNoltType* TNoltType_Record::WordType() {
  switch (Size()) {
    case 1: return Compiler->getBaseType(ntUInt8);
    case 2: return Compiler->getBaseType(ntUInt16);
    case 4: return Compiler->getBaseType(ntUInt32);
    case 8: return Compiler->getBaseType(ntUInt64);
    default: return nullptr;
  }
}

// The routine receives three addresses, in the order a, b, size, so the size constant too is
// passed by reference. For a move, the source therefore comes before the target.
void TNoltType_Record::EmitMemoryCall(TNoltGlobalVar* routine, const TResVar& a, const TResVar& b,
                                      const TResVar* result, int32_t& offset, PDocPos pos) {
  TResVar sizeConst = TResVar::New(Compiler->getConstant(Size(), ntInt64));
  for (const TResVar* arg : std::initializer_list<const TResVar*>{&a, &b, &sizeConst}) {
    TResVar slot = Compiler->getTempStackVar(ntPointer);
    Compiler->Emitter->EmitEval(OperatorRoutine(op_Addr, ntUnknown, ntUnknown), offset, pos, slot, *arg, NullResVar);
  }
  if (result) Compiler->Emitter->EmitCallNativeFunc(24, offset, pos, TResVar::New(routine), *result);
  else Compiler->Emitter->EmitCallNativeProc(24, offset, pos, TResVar::New(routine));
}

TResVar TNoltType_Record::Eval(EOperator op, TResVar& dest, TResVar left, TResVar right, EEvalFlags flags,
                               int32_t& offset, PDocPos pos) {
  if (op == op_Dot && IsConstantStringResVar(right)) {
    TRecordField f = Field(ConstantStringValue(right.GlobalVar));
    if (f.FieldType != nullptr) {
      dest = NullResVar;
      return FieldEval(left, f);
    }
  }
  auto* r = NoltCast<TNoltType_Record>(right.VarType);
  // A target on the evaluation stack with fields that need initialisation has its own path; the
  // code below assumes a target that can be assigned in place.
  if (op == op_Assign && r != nullptr && AssignableFrom(r) && left.Location == vlEvalStack && NeedInitialization()) {
    dest = NullResVar;
    return AssignToValueStack(left, right, flags, offset, pos);
  }
  if (op == op_Assign && r != nullptr && AssignableFrom(r)) {
    dest = NullResVar;
    TResVar none;
    TNoltType* word = WordType();
    // Copying raw bytes is right only for identical layouts without managed fields, whose
    // references would not be counted. Padding does not matter here, since copying it changes no
    // field. A target on the evaluation stack is copied whole only if it fits one word.
    const bool wholeValue = !NeedInitialization() && SameType(r, true) && Size() > 0 &&
                            !(left.Location == vlEvalStack && word == nullptr);
    TNoltGlobalVar* move = wholeValue && word == nullptr ? Compiler->getGlobalVar("!move") : nullptr;
    if (wholeValue && word != nullptr) {
      TResVar l = left, rr = right;
      // Only the local copies are retyped; the operands keep their record type.
      l.VarType = word;
      rr.VarType = word;
      word->Eval(op_Assign, none, l, rr, 0, offset, pos);
    } else if (move != nullptr) {
      EmitMemoryCall(move, right, left, nullptr, offset, pos);
    } else {
      // Field by field (also where the memory routine is not declared).
      for (int32_t i = 0; i < FieldMap->Count(); ++i) {
        TResVar lf = FieldByName(left, FieldMap->getKey(i), efAssignTarget, offset, pos);
        TResVar rf = r->FieldByName(right, r->FieldMap->getKey(i), 0, offset, pos);
        FieldMap->getItemI(i).FieldType->Eval(op_Assign, none, lf, rf, 0, offset, pos);
        lf.Spill(1);
        rf.Spill(1);
      }
    }
    TResVar result = left;
    result.VarType = this;
    return result;
  }
  if ((op == op_cmp_Equal || op == op_cmp_NotEqual) && r != nullptr && ResultType(op, r, flags) != nullptr) {
    dest = NullResVar;
    TNoltType* longBool = Compiler->getBaseType(ntLongBool);
    TResVar none;
    TNoltType* word = WordType();
    // Unlike assignment, comparison also requires that there is no padding, because leftover bytes
    // between fields could make equal records look different.
    const bool wholeValue = !NeedInitialization() && SameType(r, true) && Size() > 0 && PaddingSize() == 0;
    TNoltGlobalVar* compare = wholeValue && word == nullptr ? Compiler->getGlobalVar("!cmp") : nullptr;
    if (wholeValue && word != nullptr) {
      TResVar l = left, rr = right;
      l.VarType = word;
      rr.VarType = word;
      // The word type handles op directly, so the inversion at the end is not needed on this path.
      return word->Eval(op, dest, l, rr, flags, offset, pos);
    }
    TResVar result = TResVar::New(Compiler->getTempVar(longBool, 1));
    if (compare != nullptr) {
      EmitMemoryCall(compare, left, right, &result, offset, pos);
    } else {
      std::vector<int32_t> jumps;
      for (int32_t i = 0; i < FieldMap->Count(); ++i) {
        TResVar a = FieldByName(left, FieldMap->getKey(i), 0, offset, pos);
        TResVar b = r->FieldByName(right, r->FieldMap->getKey(i), 0, offset, pos);
        TResVar into = result;
        TResVar equal = a.VarType->Eval(op_cmp_Equal, into, a, b, 0, offset, pos);
        // The field's comparison may leave its answer somewhere else than in result, but the jump
        // below tests result, so the answer is copied there.
        if (!(equal.Location == vlStackVar && equal.StackVar == result.StackVar)) {
          longBool->Eval(op_Assign, none, result, equal, 0, offset, pos);
          equal.Spill(1);
        }
        // The target is not known yet, so the jump is emitted with distance 0 and its position is
        // kept for patching. It leaves the sequence at the first unequal field.
        jumps.push_back(Compiler->Emitter->EmitJumpZero(0, offset, pos, result));
        a.Spill(1);
        b.Spill(1);
      }
      // A negative offset means that code is appended, so the current end is the code length.
      const int32_t end = offset >= 0 ? offset : Compiler->Emitter->CodeLength();
      for (int32_t at : jumps) {
        int32_t rewrite = at;
        // Writes the same jump over the placeholder with its real distance: one at 100 with the
        // end at 160 gets 60. The copy in rewrite keeps the position used in the subtraction
        // separate from the reference argument.
        Compiler->Emitter->EmitJumpZero(end - at, rewrite, pos, result);
      }
    }
    // The fields were tested for equality even for op_cmp_NotEqual, so the answer is inverted. The
    // jumps land before this step, which turns an early false into true.
    if (op == op_cmp_NotEqual)
      Compiler->Emitter->EmitEval(longBool->OperatorRoutine(op_NOT, ntLongBool, ntUnknown), offset, pos, result,
                                  result, NullResVar);
    return result;
  }
  return TNoltType::Eval(op, dest, left, right, flags, offset, pos);
}

void TNoltType_Record::FinalizeValue(TResVar value, int32_t& offset, bool useCompiler, PDocPos pos) {
  if (value.Location == vlNone) return;
  const bool emit = useCompiler && Compiler != nullptr;
  for (int32_t i = 0; i < FieldMap->Count(); ++i) {
    const TRecordField& f = FieldMap->getItemI(i);
    // Fields without managed content are skipped, so plain data costs no code.
    if (!f.FieldType->NeedFinalization()) continue;
    TResVar field = value;
    field.VarType = f.FieldType;
    std::unique_ptr<TNoltGlobalVar> view;
    switch (value.Location) {
      case vlGlobalVar: {
        TNoltGlobalVar* v = f.FieldType->NewGlobalVar(static_cast<uint8_t*>(value.GlobalVar->Ptr) + f.Offset);
        v->CopyFlags(value.GlobalVar);
        // Emitted code keeps referring to the view, so the compiler takes it over; when finalising
        // directly, the view is needed for this one field only and is freed at the end of the
        // iteration.
        if (emit) Compiler->addManagedDecl(v);
        else view.reset(v);
        field.GlobalVar = v;
        break;
      }
      case vlStackVar: field.IncOffset(f.Offset); break;
      default: NoltRaiseImpossible();
    }
    if (emit) Compiler->FinalizeVar(field, offset, pos);
    else f.FieldType->FinalizeValue(field, offset, false, pos);
  }
}

// --- Unions.

TNoltType_Union::TNoltType_Union(TNoltCompilerBase* compiler, TRecordFieldMap* fieldMap, const std::string& name,
                                 PDocPos docPos)
    : TNoltType_Record(compiler, fieldMap, name, docPos) {
  // Replaces the ntRecord set by the base constructor. InitCache can start at 1 and stay there
  // because addField refuses types that need initialisation.
  BaseType = ntUnion;
  InitCache = 1;
}

std::string TNoltType_Union::TypeText() {
  if (TextCache.empty()) {
    std::string text = "union ";
    for (int32_t i = 0; i < FieldMap->Count(); ++i)
      text += FieldMap->getKey(i) + ": " + FieldMap->getItemI(i).FieldType->TypeText() + "; ";
    TextCache = text + "end";
  }
  return TextCache;
}

TNoltType* TNoltType_Union::Clone(bool deepCopy) {
  TRecordFieldMap* map = FieldMap;
  if (deepCopy) {
    map = new TRecordFieldMap(TRecordField{}, dpError, false, "", false);
    for (int32_t i = 0; i < FieldMap->Count(); ++i) map->Add(FieldMap->getKey(i), FieldMap->getItemI(i));
  }
  TDocPos pos = getDocPos();
  auto* clone = new TNoltType_Union(Compiler, map, Name(), &pos);
  clone->FreeFieldMap = deepCopy;
  clone->SizeCache = SizeCache;
  clone->CopyHints(*this);
  InitClone(clone, deepCopy);
  return clone;
}

// Fields that need initialisation or finalisation are refused, because they share their bytes and
// nothing records which one is in use. The alignment argument is ignored.
void TNoltType_Union::addField(TNoltType* fieldType, const std::string& name, uint16_t) {
  if (fieldType == nullptr || fieldType->NeedInitialization() || fieldType->NeedFinalization())
    NoltException("Invalid union type");
  if (FieldMap->ExistsKey(NoltUpperCase(name))) NoltExceptionFmt("Duplicate declaration \"%s\"", {name});
  if (SizeCache < 0) SizeCache = 0;
  FieldMap->Add(NoltUpperCase(name), TRecordField{0, fieldType});
  // The size is that of the largest field: an Int32 followed by a Double gives 4 and then 8.
  SizeCache = std::max(SizeCache, fieldType->Size());
  ClearCache();
}
