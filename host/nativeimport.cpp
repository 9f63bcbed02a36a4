#include "host/nativeimport.h"

#include <cstring>

#include "core/base.h"
#include "engine/types/nlvartypes_method.h"

namespace {

// The C type of a value of the script type; nil when there is none.
PFFIType ValueType(TNoltType* type) {
  if (type == nullptr) return nullptr;
  switch (type->BaseType) {
    case ntUInt8: case ntBoolean: case ntByteBool: case ntAnsiChar: return &FFIType_Byte;
    case ntInt8: return &FFIType_ShortInt;
    case ntUInt16: case ntWordBool: case ntWideChar: return &FFIType_Word;
    case ntInt16: return &FFIType_SmallInt;
    case ntUInt32: case ntLongBool: return &FFIType_LongWord;
    case ntInt32: return &FFIType_LongInt;
    case ntUInt64: return &FFIType_QWord;
    case ntInt64: case ntCurrency: return &FFIType_Int64;
    case ntSingle: return &FFIType_Single;
    case ntDouble: return &FFIType_Double;
    // Strings and dynamic arrays are references to their first element.
    case ntAnsiString: case ntWideString: case ntUnicodeString: case ntDynArray:
    case ntPointer: case ntScriptMethod: case ntImportedMethod: return &FFIType_Pointer;
    case ntSmallEnum: case ntSmallSet:
      switch (type->Size()) {
        case 1: return &FFIType_Byte;
        case 2: return &FFIType_Word;
        case 4: return &FFIType_LongWord;
        case 8: return &FFIType_QWord;
        default: return nullptr;
      }
    default: return nullptr;
  }
}

}  // namespace

TNativeImport::TNativeImport(TNoltType_Method* header, void* target, TFFIABI abi) : FTarget(target) {
  RequireLibFFI();
  for (int32_t i = 0; i < header->Params->Count(); ++i) {
    const TNoltParameter& param = header->Params->getItem(i);
    const bool byReference = param.ParType == ppVar || param.ParType == ppOut || param.ParType == ppConstRef ||
                             param.VarType == nullptr;
    PFFIType argType = byReference ? &FFIType_Pointer : ValueType(param.VarType);
    if (argType == nullptr)
      RaiseTavikException("Parameter %d of \"%s\" cannot be passed to a native routine", i + 1,
                          header->TypeText());
    FArgTypes.push_back(argType);
    FByReference.push_back(byReference);
  }
  if (header->Res != nullptr) {
    FResultType = ValueType(header->Res);
    if (FResultType == nullptr)
      RaiseTavikException("The result of \"%s\" cannot be returned by a native routine",
                          header->TypeText());
    FResultSize = FResultType->size;
  }
  if (LibFFI.prep_cif(&FTargetCall, abi, static_cast<unsigned>(FArgTypes.size()), FResultType, FArgTypes.data()) !=
          FFI_OK ||
      LibFFI.prep_cif(&FEntryCall, FFI_DEFAULT_ABI, 2, &FFIType_Void, FEntryArgTypes) != FFI_OK)
    RaiseTavikException("Invalid native calling convention %d", static_cast<int32_t>(abi));
  FClosure = LibFFI.closure_alloc(FFI_CLOSURE_SIZE, &FEntry);
  if (FClosure == nullptr || LibFFI.prep_closure_loc(FClosure, &FEntryCall, &Call, this, FEntry) != FFI_OK) {
    if (FClosure != nullptr) LibFFI.closure_free(FClosure);
    RaiseTavikException("Cannot create a native entry point");
  }
}

TNativeImport::~TNativeImport() {
  if (FClosure != nullptr && LibFFI.closure_free != nullptr) LibFFI.closure_free(FClosure);
}

void TNativeImport::Call(TFFICallInterface*, void*, void** args, void* self) {
  auto* import = static_cast<TNativeImport*>(self);
  void** params = *static_cast<void***>(args[0]);
  void* result = *static_cast<void**>(args[1]);
  std::vector<void*> values(import->FArgTypes.size());
  for (size_t i = 0; i < values.size(); ++i)
    // By reference the routine gets the variable's address, which is what
    // the engine's slot already holds; so it passes the slot itself.
    values[i] = import->FByReference[i] ? static_cast<void*>(&params[i]) : params[i];
  // libffi widens small results to a whole register.
  alignas(16) uint8_t buffer[16] = {};
  LibFFI.call(&import->FTargetCall, reinterpret_cast<void (*)()>(import->FTarget), buffer, values.data());
  if (import->FResultSize > 0 && result != nullptr) std::memcpy(result, buffer, import->FResultSize);
}
