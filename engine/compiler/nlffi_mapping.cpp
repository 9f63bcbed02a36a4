// The script-type side of the libffi bridge: descriptors for script types,
// call interfaces for script method types, and the wrappers built on them.
#include <algorithm>

#include "engine/compiler/nlcompiler.h"
#include "engine/compiler/nlffi.h"
#include "engine/types/nlvartypes_array.h"
#include "engine/types/nlvartypes_record.h"

namespace {

const TFFIType& IntegerDescriptor(ENoltBaseType t) {
  switch (t) {
    case ntUInt8: return FFIType_Byte;
    case ntInt8: return FFIType_ShortInt;
    case ntUInt16: return FFIType_Word;
    case ntInt16: return FFIType_SmallInt;
    case ntUInt32: return FFIType_LongWord;
    case ntInt32: return FFIType_LongInt;
    case ntUInt64: return FFIType_QWord;
    default: return FFIType_Int64;
  }
}

ENoltBaseType UnsignedOfSize(int64_t size) {
  switch (size) {
    case 1: return ntUInt8;
    case 2: return ntUInt16;
    case 4: return ntUInt32;
    case 8: return ntUInt64;
    default: return ntUnknown;
  }
}

bool IsPointerLike(TNoltType* t) {
  switch (t->BaseType) {
    case ntAnsiString: case ntWideString: case ntUnicodeString: case ntPointer: case ntDynArray:
    case ntScriptMethod: case ntImportedMethod:
      return true;
    default:
      return NoltCast<TNoltType_NativeMethod>(t) != nullptr;
  }
}

// A structure of count copies of one element; the element is owned once.
void AddRepeated(TFFITypeManager& structure, TFFITypeManager* element, int64_t count) {
  for (int64_t i = 0; i < count; ++i) structure.AddElement(element, i == 0);
  if (count <= 0) delete element;
}

TFFITypeManager* BytesStructure(int64_t size) {
  auto structure = std::make_unique<TFFITypeManager>();
  AddRepeated(*structure, new TFFITypeManager(FFIType_Byte), size);
  return structure.release();
}

// The alignment libffi gives a descriptor, and whether it holds a float
// (a field libffi passes in SSE registers).
struct TPlacement {
  uint16_t Alignment = 1;
  bool HasFloat = false;
};

TPlacement PlacementOf(const TFFIType& d) {
  if (d.type != FFI_CODE_STRUCT) {
    return {d.alignment, d.type == FFI_CODE_FLOAT || d.type == FFI_CODE_DOUBLE || d.type == FFI_CODE_LONGDOUBLE};
  }
  TPlacement p;
  for (PFFIType* e = d.elements; e != nullptr && *e != nullptr; ++e) {
    TPlacement inner = PlacementOf(**e);
    p.Alignment = std::max(p.Alignment, inner.Alignment);
    p.HasFloat = p.HasFloat || inner.HasFloat;
  }
  return p;
}

// A record as C sees it: its fields at their offsets with byte fillers in
// the gaps. A layout libffi would place differently (packed or misaligned
// fields) travels as plain bytes, which is exact for integer data; with a
// float field in 16 bytes or less the registers would differ, so it is
// refused.
TFFITypeManager* RecordStructure(TNoltType_Record* record) {
  std::vector<TRecordField> fields;
  for (int32_t i = 0; i < record->FieldMap->Count(); ++i) fields.push_back(record->FieldMap->getItemI(i));
  std::stable_sort(fields.begin(), fields.end(),
                   [](const TRecordField& a, const TRecordField& b) { return a.Offset < b.Offset; });
  const int64_t size = record->Size();
  auto structure = std::make_unique<TFFITypeManager>();
  auto* filler = new TFFITypeManager(FFIType_Byte);
  bool fillerOwned = false;
  auto fill = [&](int64_t count) {
    for (int64_t i = 0; i < count; ++i, fillerOwned = true) structure->AddElement(filler, !fillerOwned);
  };
  bool placeable = true, hasFloat = false;
  uint16_t alignment = 1;
  int64_t pos = 0;
  try {
    for (const TRecordField& field : fields) {
      const int64_t fieldSize = field.FieldType->Size();
      if (field.Offset < pos || fieldSize <= 0) {
        placeable = false;
        break;
      }
      std::unique_ptr<TFFITypeManager> element(FFITypeOfScriptType(field.FieldType));
      const TPlacement p = PlacementOf(element->Descriptor());
      hasFloat = hasFloat || p.HasFloat;
      alignment = std::max(alignment, p.Alignment);
      if (field.Offset % p.Alignment != 0) placeable = false;
      fill(field.Offset - pos);
      structure->AddElement(element.release(), true);
      pos = field.Offset + fieldSize;
    }
  } catch (...) {
    if (!fillerOwned) delete filler;
    throw;
  }
  if (pos > size || size % alignment != 0) placeable = false;
  if (placeable) fill(size - pos);
  if (!fillerOwned) delete filler;
  if (placeable) return structure.release();
  if (size <= 16 && hasFloat) NoltException("Invalid cast");
  return BytesStructure(size);
}

// C merges a union with an integer field to INTEGER: its bytes say that.
// An all-float union is its largest field.
TFFITypeManager* UnionStructure(TNoltType_Record* u) {
  TNoltType* largest = nullptr;
  bool allFloat = true;
  for (int32_t i = 0; i < u->FieldMap->Count(); ++i) {
    TNoltType* t = u->FieldMap->getItemI(i).FieldType;
    allFloat = allFloat && (t->BaseType == ntSingle || t->BaseType == ntDouble);
    if (largest == nullptr || t->Size() > largest->Size()) largest = t;
  }
  if (!allFloat || largest->Size() != u->Size()) return BytesStructure(u->Size());
  auto structure = std::make_unique<TFFITypeManager>();
  structure->AddElement(FFITypeOfScriptType(largest), true);
  return structure.release();
}

bool IsRecordOf(TNoltType* t, int64_t size, bool larger) {
  if (t == nullptr || t->BaseType != ntRecord) return false;
  return larger ? t->Size() > size : t->Size() == size;
}

}  // namespace

TFFITypeManager* FFITypeOfScriptType(TNoltType* t) {
  if (t == nullptr || t->Size() <= 0) return new TFFITypeManager();
  const ENoltBaseType intBase = t->IntegerBaseType();
  if (intBase != ntUnknown) return new TFFITypeManager(IntegerDescriptor(intBase));
  if (IsPointerLike(t)) return new TFFITypeManager(FFIType_Pointer);
  switch (t->BaseType) {
    // The scaled integer, in both directions.
    case ntCurrency: return new TFFITypeManager(FFIType_Int64);
    case ntSingle: return new TFFITypeManager(FFIType_Single);
    case ntDouble: return new TFFITypeManager(FFIType_Double);
    case ntShortString: case ntVariant: case ntLargeSet: return BytesStructure(t->Size());
    case ntSmallSet: return new TFFITypeManager(IntegerDescriptor(UnsignedOfSize(t->Size())));
    case ntRecord:
    case ntUnion: {
      auto* record = NoltCast<TNoltType_Record>(t);
      if (record == nullptr || record->FieldMap->Count() == 0) NoltException("Invalid cast");
      return t->BaseType == ntRecord ? RecordStructure(record) : UnionStructure(record);
    }
    case ntStaticArray: {
      auto* array = NoltCast<TNoltType_StaticArray>(t);
      if (array == nullptr || array->Hi < array->Lo) NoltException("Invalid cast");
      auto structure = std::make_unique<TFFITypeManager>();
      AddRepeated(*structure, FFITypeOfScriptType(array->ElementType()), array->Count());
      return structure.release();
    }
    default: return new TFFITypeManager();
  }
}

bool ParamTravelsAsPointer(const TNoltParameter& param, TFFIABI abi) {
  TNoltType* t = param.VarType;
  if (t == nullptr || IsByReference(param.ParType)) return true;
  // A const record of two eightbytes goes in registers like any by-value
  // record; the script's const convention passes larger ones by address.
  if (abi == FFI_UNIX64 && param.ParType == ppConst && IsRecordOf(t, 16, false)) return false;
  if (t->BaseType == ntShortString || t->BaseType == ntLargeSet) return true;
  if (param.ParType == ppConst && IsRecordOf(t, 8, true)) return true;
  return t->BaseType == ntVariant || t->BaseType == ntStaticArray;
}

TFFITypeManager* FFITypeOfParam(const TNoltParameter& param, TFFIABI abi) {
  if (ParamTravelsAsPointer(param, abi)) return new TFFITypeManager(FFIType_Pointer);
  return FFITypeOfScriptType(param.VarType);
}

bool ResultTravelsAsPointer(TNoltType* t, TFFIABI abi) {
  switch (t->BaseType) {
    case ntShortString: case ntAnsiString: case ntWideString: case ntUnicodeString: case ntVariant:
    case ntLargeSet: case ntStaticArray:
      return true;
    default:
      break;
  }
  if (t->NeedFinalization()) return true;
  return abi == FFI_UNIX64 && t->BaseType == ntRecord && t->Size() >= 17;
}

TFFITypeManager* FFITypeOfResult(TNoltType* t) { return FFITypeOfScriptType(t); }

TNoltOperatorRoutine ResultConverterOf(TNoltType* t) {
  if (t == nullptr) return nullptr;
  std::unique_ptr<TFFITypeManager> m(FFITypeOfScriptType(t));
  const TFFIType& d = m->Descriptor();
  const bool narrowInteger = d.type >= FFI_CODE_UINT8 && d.type <= FFI_CODE_SINT32 && d.size < 8;
  if (!narrowInteger) return nullptr;
  TNoltOperatorRoutine r = GetOperatorRoutine(op_Assign, UnsignedOfSize(static_cast<int64_t>(d.size)), ntUInt64);
  return r == InvalidEvalProc ? nullptr : r;
}

TFFICifManager* CifOfMethodType(TNoltType_Method* method, TFFIABI abi) {
  if (method == nullptr) return nullptr;
  auto cif = std::make_unique<TFFICifManager>(abi);
  const bool ofObject = IsMethodOfObject(method);
  if (TNoltType* r = method->Res) {
    if (ResultTravelsAsPointer(r, abi)) cif->SetResultPointer(true, ofObject);
    else cif->SetResult(FFITypeOfResult(r), true, ResultConverterOf(r));
  }
  if (ofObject) {
    TNoltParameter self{ppVar, nullptr, nullptr};
    if (auto* ofType = NoltCast<TNoltType_MethodOfType>(method)) self = {ofType->SelfParam, ofType->ObjectType, nullptr};
    cif->AddArgument(FFITypeOfParam(self, abi), true, ParamTravelsAsPointer(self, abi));
  }
  for (int32_t i = 0; i < method->Params->Count(); ++i) {
    const TNoltParameter& p = method->Params->getItem(i);
    cif->AddArgument(FFITypeOfParam(p, abi), true, ParamTravelsAsPointer(p, abi));
  }
  return cif.release();
}

TNoltType_Method* MethodTypeOfHeader(TNoltCompiler* compiler, const std::string& header) {
  TNoltHostDocument document(*compiler, header + ";", "ffi");
  compiler->Expect(EParserTokenSet{tk_kw_Function, tk_kw_Procedure, tk_kw_Operator, tk_kw_Property}, true, false);
  std::string name;
  TNoltType_Method* method = compiler->ParseMethodHeader(name, false);
  if (method == nullptr) NoltException("Invalid evaluation");
  return method;
}

TFFICifManager* CifOfHeader(TNoltCompiler* compiler, const std::string& header, TFFIABI abi) {
  return CifOfMethodType(MethodTypeOfHeader(compiler, header), abi);
}

std::unique_ptr<TImportClosure> NoltImportWrapper(void* nativeFunc, TNoltType_Method* method, TFFIABI abi) {
  RequireLibFFI();
  return NoltImportWrapper(nativeFunc, CifOfMethodType(method, abi));
}

std::unique_ptr<TImportClosure> NoltImportWrapper(void* nativeFunc, TNoltCompiler* compiler,
                                                  const std::string& header, TFFIABI abi) {
  RequireLibFFI();
  return NoltImportWrapper(nativeFunc, CifOfHeader(compiler, header, abi));
}

std::vector<TExportClosureParamInfo> ExportParamInfo(TNoltType_Method* method) {
  std::vector<TExportClosureParamInfo> info;
  if (IsMethodOfObject(method)) info.emplace_back();
  for (int32_t i = 0; i < method->Params->Count(); ++i) {
    const TNoltParameter& p = method->Params->getItem(i);
    TExportClosureParamInfo entry;
    if (p.VarType != nullptr && (p.ParType == ppNormal || p.ParType == ppConst)) {
      TNoltType* t = p.VarType;
      entry.Size = t->Size();
      if (entry.Size == BaseTypeSizes[t->BaseType]) {
        TNoltOperatorRoutine copy = GetOperatorRoutine(op_Assign, t->BaseType, t->BaseType);
        entry.CopyProc = copy == InvalidEvalProc ? nullptr : copy;
      }
      if (entry.CopyProc == nullptr && t->NeedFinalization())
        NoltExceptionFmt("Type \"%s\" cannot be used in this FFI context", {t->Name().empty() ? t->TypeText() : t->Name()});
    }
    info.push_back(entry);
  }
  if (method->Res != nullptr) info.emplace_back();
  return info;
}

std::unique_ptr<TExportClosure> NoltExportWrapper(TNoltCodeEmitterBase* code, PCodePos codePos,
                                                  TNoltType_Method* method, TFFIABI abi) {
  if (method == nullptr) return nullptr;
  RequireLibFFI();
  std::vector<TExportClosureParamInfo> info = ExportParamInfo(method);
  return NoltExportWrapper(code, codePos, CifOfMethodType(method, abi), std::move(info));
}
