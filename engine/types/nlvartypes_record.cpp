#include "engine/types/nlvartypes_record.h"

#include <memory>

#include "engine/types/nlvartypes_compiler.h"

TNoltType_Record::TNoltType_Record(TNoltCompilerBase* compiler, TRecordFieldMap* fieldMap, const std::string& name,
                                   PDocPos docPos)
    : TNoltType(ntRecord, compiler, name, docPos),
      FieldMap(fieldMap ? fieldMap : new TRecordFieldMap(TRecordField{}, dpError, false, "", false)),
      FreeFieldMap(fieldMap == nullptr) {}

TNoltType_Record::~TNoltType_Record() {
  if (FreeFieldMap) delete FieldMap;
}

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
    case ntRecord:
      result = dynamic_cast<TNoltType_Record*>(fieldType) ? static_cast<TNoltType_Record*>(fieldType)->Alignment
                                                           : alignment;
      break;
    default: result = fieldType->IsOrdinal(false) ? fieldType->Size() : alignment; break;
  }
  return result <= 0 ? 1 : result;
}

void TNoltType_Record::addField(TNoltType* fieldType, const std::string& name, uint16_t alignment) {
  if (SizeCache < 0 || FieldMap->Count() == 0) SizeCache = 0;
  if (InitCache == 0 || FieldMap->Count() == 0) InitCache = 1;
  if (FieldMap->ExistsKey(NoltUpperCase(name))) NoltExceptionFmt("Duplicate declaration \"%s\"", {name});
  const int64_t size = fieldType->Size();
  int64_t offset = SizeCache;
  if (alignment > 1) {
    int64_t a = std::min<int64_t>(FieldAlignment(fieldType, alignment), alignment);
    Alignment = static_cast<uint16_t>(std::max<int64_t>(Alignment, a));
    offset = (offset + a - 1) & ~(a - 1);
  }
  // Offsets are 16-bit: a field past the last representable byte would wrap
  // onto the start of the record.
  if (offset > 65535 || offset + std::max<int64_t>(size, 0) > 65536)
    NoltExceptionFmt("Record field \"%s\" lies beyond offset 65535", {name});
  FieldMap->Add(NoltUpperCase(name), TRecordField{static_cast<uint16_t>(offset), fieldType});
  SizeCache = offset + size;
  if (InitCache != 2 && fieldType->NeedInitialization()) InitCache = 2;
  ClearCache();
}

int64_t TNoltType_Record::Size() {
  if (SizeCache <= 0) return 0;
  return (SizeCache + Alignment - 1) & ~int64_t{Alignment - 1};
}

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
  if (TextCache.empty()) {
    std::string text = "record ";
    for (int32_t i = 0; i < FieldMap->Count(); ++i) {
      const TRecordField& f = FieldMap->getItemI(i);
      text += "[" + std::to_string(f.Offset) + "]" + FieldMap->getKey(i) + ": " + f.FieldType->TypeText() + "; ";
    }
    TextCache = text + "end";
  }
  return TextCache;
}

TNoltType* TNoltType_Record::Clone(bool deepCopy) {
  TRecordFieldMap* map = FieldMap;
  if (deepCopy) {
    map = new TRecordFieldMap(TRecordField{}, dpError, false, "", false);
    for (int32_t i = 0; i < FieldMap->Count(); ++i) map->Add(FieldMap->getKey(i), FieldMap->getItemI(i));
  }
  TDocPos pos = getDocPos();
  auto* clone = new TNoltType_Record(Compiler, map, Name(), &pos);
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
    text += FieldMap->getKey(i) + " = " +
            f.FieldType->ValueToString(value ? static_cast<const uint8_t*>(value) + f.Offset : nullptr);
  }
  return text + "}";
}

bool TNoltType_Record::HasMember(const std::string& name) {
  return Field(name).FieldType != nullptr || HasSubDeclaration(name, cpAll);
}

TNoltType* TNoltType_Record::ResultType(EOperator op, TNoltType* right, EEvalFlags flags) {
  auto* r = dynamic_cast<TNoltType_Record*>(right);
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

TNoltType* TNoltType_Record::ResultType(EOperator op, TNoltVar* right, EEvalFlags flags) {
  if (op == op_Dot && IsConstantStringVar(right)) {
    TRecordField f = Field(ConstantStringValue(static_cast<TNoltGlobalVar*>(right)));
    if (f.FieldType != nullptr) return f.FieldType;
  }
  return TNoltType::ResultType(op, right, flags);
}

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
  auto* r = right ? dynamic_cast<TNoltType_Record*>(right->VarType) : nullptr;
  if (left != nullptr && r != nullptr && op == op_Assign && AssignableFrom(r)) {
    for (int32_t i = 0; i < FieldMap->Count(); ++i) {
      const TRecordField& f = FieldMap->getItemI(i);
      std::unique_ptr<TNoltGlobalVar> to(FieldView(left, f));
      std::unique_ptr<TNoltGlobalVar> from(r->FieldView(right, r->FieldMap->getItemI(i)));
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
      delete result;
      result = f.FieldType->EvalConst(op, a.get(), b.get(), flags);
      ENoltBaseType bt = result ? result->BaseType() : ntUnknown;
      if (bt < ntBoolean || bt > ntLongBool) {
        delete result;
        NoltRaiseImpossible();
      }
      const bool truth = result->ValueToInt() != 0;
      if (op == op_cmp_Equal ? !truth : truth) break;
    }
    return result;
  }
  return TNoltType::EvalConst(op, left, right, flags);
}
