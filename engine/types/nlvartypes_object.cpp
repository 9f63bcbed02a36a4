#include "engine/types/nlvartypes_object.h"

#include <memory>

#include "engine/foundation/nlmanaged.h"
#include "engine/foundation/nlstrings.h"
#include "engine/types/nlvartypes_compiler.h"
#include "engine/types/nlvartypes_fieldtext.h"
#include "engine/types/nlvartypes_method.h"
#include "engine/types/nlvartypes_record.h"

namespace {

TObjectFieldMap* NewFieldMap() { return new TObjectFieldMap(TObjectField{}, dpError, false, "", false); }

bool NamesField(const TNoltType_Object* self, TNoltVar* right) {
  return IsConstantStringVar(right) &&
         self->Field(ConstantStringValue(static_cast<TNoltGlobalVar*>(right))).FieldType != nullptr;
}

}  // namespace

TNoltType_Object::TNoltType_Object(TNoltCompilerBase* compiler, TObjectFieldMap* fieldMap, const std::string& name,
                                   PDocPos docPos)
    : TNoltType_DynArray(compiler ? compiler->getBaseType(ntUInt8) : nullptr, compiler, name, docPos),
      FieldMap(fieldMap ? fieldMap : NewFieldMap()),
      FreeFieldMap(fieldMap == nullptr) {
  ManagedDecls()->Parent = nullptr;  // objects carry no array helpers
}

TNoltType_Object::~TNoltType_Object() {
  if (FreeFieldMap) delete FieldMap;
}

void TNoltType_Object::addField(TNoltType* fieldType, const std::string& name) {
  // Offsets are 16-bit: a field past the last representable byte would wrap
  // onto the start of the object.
  if (DataSize > 65535) NoltExceptionFmt("Object field \"%s\" lies beyond offset 65535", {name});
  FieldMap->setItem(NoltUpperCase(name), TObjectField{static_cast<uint16_t>(DataSize), fieldType});
  DataSize += static_cast<int32_t>(fieldType->Size());
}

void TNoltType_Object::addConstant(TNoltType* constType, TNoltGlobalVar* value, const std::string& name) {
  std::unique_ptr<TNoltGlobalVar> member(new TNoltGlobalVar(constType, true, true));
  member->setName(name);
  if (value != nullptr) {
    member->setWriteable(true);
    constType->EvalConst(op_Assign, member.get(), value, efAssignTarget);
  }
  member->setConstant(true);
  addSubDeclaration(member.get());
  member.release();
}

std::string TNoltType_Object::TypeText() {
  if (TextCache.empty()) TextCache = FieldListTypeText("object", *FieldMap);
  return TextCache;
}

TNoltType* TNoltType_Object::Clone(bool deepCopy) {
  TNoltType_Object* clone;
  if (deepCopy) {
    clone = new TNoltType_Object(Compiler, nullptr, Name());
    clone->FieldMap->ImportFromArrays(FieldMap->ExportToArrays());
  } else {
    clone = new TNoltType_Object(Compiler, FieldMap, Name());
  }
  clone->inheritManagedDecls(this, !deepCopy);
  clone->TypeID = TypeID;
  clone->DataSize = DataSize;
  clone->CopyHints(*this);
  return clone;
}

std::string TNoltType_Object::ToStringSource(TNoltGlobalVar* toString) {
  return FieldListToStringSource("begin  if (Param0 = nil) then    Exit(\"nil\");  ", *FieldMap, toString);
}

bool TNoltType_Object::HasMember(const std::string& name) {
  return Field(name).FieldType != nullptr || HasSubDeclaration(name, cpAll);
}

bool TNoltType_Object::HasConstantMember(TNoltGlobalVar* left, const std::string& name) {
  if (Field(name).FieldType != nullptr) return false;
  return TNoltType_DynArray::HasConstantMember(left, name);
}

TNoltType* TNoltType_Object::ResultType(EOperator op, TNoltVar* right, EEvalFlags flags) {
  if (op == op_Dot && NamesField(this, right))
    return Field(ConstantStringValue(static_cast<TNoltGlobalVar*>(right))).FieldType;
  return TNoltType_DynArray::ResultType(op, right, flags);
}

TNoltGlobalVar* TNoltType_Object::EvalConst(EOperator op, TNoltGlobalVar* left, TNoltGlobalVar* right,
                                            EEvalFlags flags) {
  if (op == op_Dot && left != nullptr && NamesField(this, right)) {
    TObjectField f = Field(ConstantStringValue(right));
    auto* data = static_cast<uint8_t*>(left->Ptr ? LoadManaged(left->Ptr) : nullptr);
    TNoltGlobalVar* result = f.FieldType->NewGlobalVar(data ? data + f.Offset : nullptr);
    result->CopyFlags(left);
    return result;
  }
  return TNoltType_DynArray::EvalConst(op, left, right, flags);
}

TResVar TNoltType_Object::Eval(EOperator op, TResVar& dest, TResVar left, TResVar right, EEvalFlags flags,
                               int32_t& offset, PDocPos pos) {
  if (op == op_Dot && IsConstantStringResVar(right) && Field(ConstantStringValue(right.GlobalVar)).FieldType) {
    dest = NullResVar;
    TObjectField f = Field(ConstantStringValue(right.GlobalVar));
    TResVar reference = left;
    TNoltType* pointer = Compiler->getBaseType(ntPointer);
    reference.VarType = pointer;
    TResVar sum = pointer->Eval(op_Plus, dest, reference, TResVar::New(Compiler->getConstant(f.Offset)), flags,
                                offset, pos);
    TResVar result = sum.VarType->Eval(op_Deref, dest, sum, NullResVar, 0, offset, pos);
    result.CopyFlags(left);
    result.VarType = f.FieldType;
    return result;
  }
  return TNoltType_DynArray::Eval(op, dest, left, right, flags, offset, pos);
}

void TNoltType_Object::VarSetLength(void*& ptr, int64_t newLength) {
  if (newLength == 0 && ptr != nullptr && NoltRefCount(ptr) == 1)
    for (int32_t i = 0; i < FieldMap->Count(); ++i) {
      const TObjectField& f = FieldMap->getItemI(i);
      if (!f.FieldType->NeedFinalization()) continue;
      // A view of the field's storage, which stays the block's.
      std::unique_ptr<TNoltGlobalVar> field(new TNoltGlobalVar(f.FieldType, static_cast<uint8_t*>(ptr) + f.Offset, false));
      field->setFlags(false, true);
      f.FieldType->FinalizeValue(field.get(), false, nullptr);
    }
  TNoltType_DynArray::VarSetLength(ptr, newLength);
}

bool TNoltType_Object::ContentNeedsFinalization() {
  if (HasSubDeclaration("Destroy", cpAll)) return true;
  for (int32_t i = 0; i < FieldMap->Count(); ++i)
    if (FieldMap->getItemI(i).FieldType->NeedFinalization()) return true;
  return false;
}

void TNoltType_Object::EmitFinalizeContent(const TResVar& value, int32_t& offset, PDocPos pos) {
  // One generated routine per type runs Destroy (native or script-written)
  // and then releases the managed fields, so every release path of the last
  // holder does exactly that.
  TNoltGlobalVar* setVar = Compiler->getGlobalVar("_DisposeObject");
  auto* set = setVar ? NoltCast<TNoltType_OverloadedMethod>(setVar->VarType) : nullptr;
  TNoltGlobalVar* dispose = set ? set->getMethod({this}) : nullptr;
  if (dispose == nullptr) NoltRaiseImpossible();
  TNoltOperatorRoutine addr = OperatorRoutine(op_Addr, BaseType, ntUnknown);
  Compiler->Emitter->EmitEval(addr, offset, pos, Compiler->getTempStackVar(ntPointer), value, NullResVar);
  Compiler->Emitter->EmitCallScriptMethod(8, offset, pos, TResVar::New(dispose));
}

bool TypeHoldsObject(TNoltType* aType) {
  if (aType == nullptr) return false;
  if (NoltCast<TNoltType_Object>(aType) != nullptr) return true;
  if (auto* record = NoltCast<TNoltType_Record>(aType)) {
    for (int32_t i = 0; i < record->FieldMap->Count(); ++i)
      if (TypeHoldsObject(record->FieldMap->getItemI(i).FieldType)) return true;
    return false;
  }
  if (auto* array = NoltCast<TNoltType_DynArray>(aType)) return TypeHoldsObject(array->ElementType());
  return false;
}
