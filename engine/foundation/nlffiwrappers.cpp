#include "engine/foundation/nlffiwrappers.h"

#include <dlfcn.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdint>

TLibFFI LibFFI;

TFFIType FFIType_Void{1, 1, FFI_CODE_VOID, nullptr};
TFFIType FFIType_Byte = TFFIBaseType<uint8_t>::Descriptor(FFI_CODE_UINT8);
TFFIType FFIType_ShortInt = TFFIBaseType<int8_t>::Descriptor(FFI_CODE_SINT8);
TFFIType FFIType_Word = TFFIBaseType<uint16_t>::Descriptor(FFI_CODE_UINT16);
TFFIType FFIType_SmallInt = TFFIBaseType<int16_t>::Descriptor(FFI_CODE_SINT16);
TFFIType FFIType_LongWord = TFFIBaseType<uint32_t>::Descriptor(FFI_CODE_UINT32);
TFFIType FFIType_LongInt = TFFIBaseType<int32_t>::Descriptor(FFI_CODE_SINT32);
TFFIType FFIType_QWord = TFFIBaseType<uint64_t>::Descriptor(FFI_CODE_UINT64);
TFFIType FFIType_Int64 = TFFIBaseType<int64_t>::Descriptor(FFI_CODE_SINT64);
TFFIType FFIType_Single = TFFIBaseType<float>::Descriptor(FFI_CODE_FLOAT);
TFFIType FFIType_Double = TFFIBaseType<double>::Descriptor(FFI_CODE_DOUBLE);
TFFIType FFIType_CExtended = TFFIBaseType<long double>::Descriptor(FFI_CODE_LONGDOUBLE);
TFFIType FFIType_Pointer = TFFIBaseType<void*>::Descriptor(FFI_CODE_POINTER);

namespace {

constexpr std::array<const char*, 4> ABINames = {
#define TAVIK_FFI_ABI_NAME(name) #name,
    TAVIK_FFI_ABIS(TAVIK_FFI_ABI_NAME)
#undef TAVIK_FFI_ABI_NAME
};

std::string Lower(std::string s) {
  std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return std::tolower(c); });
  return s;
}

template <class F>
bool Lookup(void* handle, const char* name, F& entry) {
  entry = reinterpret_cast<F>(dlsym(handle, name));
  return entry != nullptr;
}

// A Debian runtime installs only the versioned name; a development machine
// has both, and the unversioned one is tried first.
struct TLibFFILoader {
  TLibFFILoader() {
    OpenLibFFI("", "libffi.so");
    if (!LibFFILoaded()) OpenLibFFI("", "libffi.so.8");
  }
  ~TLibFFILoader() { CloseLibFFI(); }
} LibFFILoader;

}  // namespace

void OpenLibFFI(const std::string& folder, const std::string& name) {
  CloseLibFFI();
  std::string fileName = folder;
  if (!fileName.empty() && fileName.back() != '/') fileName += '/';
  fileName += name;

  void* handle = dlopen(fileName.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (handle == nullptr) return;
  LibFFI.Handle = handle;
  bool complete = Lookup(handle, "ffi_prep_cif", LibFFI.prep_cif) && Lookup(handle, "ffi_call", LibFFI.call) &&
                  Lookup(handle, "ffi_closure_alloc", LibFFI.closure_alloc) &&
                  Lookup(handle, "ffi_closure_free", LibFFI.closure_free) &&
                  Lookup(handle, "ffi_prep_closure_loc", LibFFI.prep_closure_loc);
  if (!complete) CloseLibFFI();
}

void CloseLibFFI() {
  if (LibFFI.Handle == nullptr || dlclose(LibFFI.Handle) != 0) return;
  LibFFI = TLibFFI{};
}

bool LibFFILoaded() { return LibFFI.Handle != nullptr; }

void RequireLibFFI() {
  if (!LibFFILoaded()) throw EAssertionFailed("libffi is not loaded");
}

std::string ABIToString(TFFIABI abi) {
  if (abi < 0 || static_cast<size_t>(abi) >= ABINames.size()) return "";
  std::string name = ABINames[abi];
  if (name[0] == '_') return "";
  return Lower(name.substr(4));
}

TFFIABI StringToABI(const std::string& text) {
  std::string name = Lower(text);
  if (name.size() < 5 || name.compare(0, 4, "ffi_") != 0) name = "ffi_" + name;
  for (size_t i = 0; i < ABINames.size(); i++)
    if (Lower(ABINames[i]) == name) return static_cast<TFFIABI>(i);
  return FFI_UNKNOWN_ABI;
}
