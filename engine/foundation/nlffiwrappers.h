// The engine's binding to libffi. The engine does not link libffi: the library
// is opened at process start and its five entry points are looked up, so a
// machine without libffi still runs everything that needs no native calls.
// Users test LibFFILoaded or call RequireLibFFI before touching the entry
// points.
#pragma once

#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>

// libffi's type descriptor, field for field.
struct TFFIType {
  size_t size;
  uint16_t alignment;
  uint16_t type;
  TFFIType** elements;  // nil-terminated for structures, else nullptr
};
using PFFIType = TFFIType*;

// libffi's type codes.
enum EFFITypeCode : uint16_t {
  FFI_CODE_VOID = 0,
  FFI_CODE_FLOAT = 2,
  FFI_CODE_DOUBLE = 3,
  FFI_CODE_LONGDOUBLE = 4,
  FFI_CODE_UINT8 = 5,
  FFI_CODE_SINT8 = 6,
  FFI_CODE_UINT16 = 7,
  FFI_CODE_SINT16 = 8,
  FFI_CODE_UINT32 = 9,
  FFI_CODE_SINT32 = 10,
  FFI_CODE_UINT64 = 11,
  FFI_CODE_SINT64 = 12,
  FFI_CODE_STRUCT = 13,
  FFI_CODE_POINTER = 14,
};

// The calling conventions, with names as libffi spells them.
#define TAVIK_FFI_ABIS(X) \
  X(FFI_UNKNOWN_ABI)      \
  X(__FFI_DEPRECATED_1)   \
  X(FFI_UNIX64)           \
  X(FFI_LAST_ABI)

enum TFFIABI : int32_t {
#define TAVIK_FFI_ABI_ENUM(name) name,
  TAVIK_FFI_ABIS(TAVIK_FFI_ABI_ENUM)
#undef TAVIK_FFI_ABI_ENUM
};
// The convention of this platform, used wherever none is given.
constexpr TFFIABI FFI_DEFAULT_ABI = FFI_UNIX64;

// libffi's call interface: opaque, filled only by ffi_prep_cif.
struct alignas(8) TFFICallInterface {
  uint8_t Opaque[32];
};
// The size asked of ffi_closure_alloc; the block is filled only by
// ffi_prep_closure_loc.
constexpr size_t FFI_CLOSURE_SIZE = 80;

// ffi_status
enum TFFIStatus : int32_t { FFI_OK = 0, FFI_BAD_TYPEDEF = 1, FFI_BAD_ABI = 2, FFI_BAD_ARGTYPE = 3 };

using TFFIClosureFunc = void (*)(TFFICallInterface* cif, void* ret, void** args, void* userData);

// The five entry points, null while libffi is not loaded. They sit in a
// record rather than under libffi's own global names: the program also loads
// libraries that link libffi themselves, and a global variable called
// ffi_call in the executable would take the place of libffi's function.
struct TLibFFI {
  void* Handle = nullptr;
  TFFIStatus (*prep_cif)(TFFICallInterface* cif, TFFIABI abi, unsigned nargs, PFFIType rtype,
                         PFFIType* atypes) = nullptr;
  void (*call)(TFFICallInterface* cif, void (*fn)(), void* rvalue, void** avalue) = nullptr;
  void* (*closure_alloc)(size_t size, void** code) = nullptr;
  void (*closure_free)(void* closure) = nullptr;
  TFFIStatus (*prep_closure_loc)(void* closure, TFFICallInterface* cif, TFFIClosureFunc fun, void* userData,
                                 void* codeloc) = nullptr;
};
extern TLibFFI LibFFI;

// The base descriptors, built once and never freed, named after the engine's
// base types.
extern TFFIType FFIType_Void;
extern TFFIType FFIType_Byte;
extern TFFIType FFIType_ShortInt;
extern TFFIType FFIType_Word;
extern TFFIType FFIType_SmallInt;
extern TFFIType FFIType_LongWord;
extern TFFIType FFIType_LongInt;
extern TFFIType FFIType_QWord;
extern TFFIType FFIType_Int64;
extern TFFIType FFIType_Single;
extern TFFIType FFIType_Double;
extern TFFIType FFIType_CExtended;
extern TFFIType FFIType_Pointer;

// The descriptor of a native type: its size, the alignment it gets after a
// single byte in a record, the given code and no elements.
template <class T>
struct TFFIBaseType {
  static constexpr uint16_t Alignment() {
    struct Probe {
      uint8_t Pad;
      T Field;
    };
    return static_cast<uint16_t>(offsetof(Probe, Field));
  }
  static constexpr TFFIType Descriptor(uint16_t code) { return {sizeof(T), Alignment(), code, nullptr}; }
};

// The run-time library's assertion failure; RequireLibFFI raises it rather
// than an engine error, since a missing libffi is a fault of the set-up, not
// of a script.
class EAssertionFailed : public std::logic_error {
public:
  using std::logic_error::logic_error;
};

// Closes what is open, then opens folder + name (a bare name is searched on
// the loader's path) and looks up the five entry points; a missing one closes
// the library again. Never raises.
void OpenLibFFI(const std::string& folder, const std::string& name);
// Forgets the library and its entry points, unless the loader refuses to
// close it.
void CloseLibFFI();
bool LibFFILoaded();
// Raises EAssertionFailed "libffi is not loaded" when it is not.
void RequireLibFFI();

// unix64 for FFI_UNIX64, unknown_abi, last_abi; empty for reserved names.
std::string ABIToString(TFFIABI abi);
// Accepts "unix64" and "ffi_unix64" alike, without regard to case;
// FFI_UNKNOWN_ABI when the name is none of the conventions.
TFFIABI StringToABI(const std::string& text);
