// The engine's bridge to native code over libffi: the binding, type
// descriptors and call interfaces, closures and the import and export
// wrappers. The script-type side (which script type becomes which
// descriptor) is nlffi in the compiler, which knows the types.
//
// The binding. The engine does not link libffi: the library
// is opened at process start and its five entry points are looked up, so a
// machine without libffi still runs everything that needs no native calls.
// Users test LibFFILoaded or call RequireLibFFI before touching the entry
// points.
#pragma once

#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <exception>
#include <memory>
#include <mutex>
#include <vector>

#include "engine/foundation/nlbase.h"
#include "engine/foundation/nleval.h"
#include "engine/foundation/nlmessages.h"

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

// ---------------------------------------------------------------------------
// Type descriptors and call interfaces built at run time.


class TNoltCodeRunner;
class TNoltCodeEmitterBase;

// Owns one descriptor: a base type's, given at creation, or a structure
// assembled from element managers. Once prepared it never changes, because
// libffi keeps pointers to it in every interface prepared over it.
class TFFITypeManager : public TNoltBaseClass {
public:
  // Prepared at once unless the descriptor is void.
  explicit TFFITypeManager(const TFFIType& descriptor = FFIType_Void);
  ~TFFITypeManager() override;

  void SetDescriptor(const TFFIType& descriptor);
  // The same element may be added several times; owned once frees it once.
  void AddElement(TFFITypeManager* element, bool owned);
  const TFFIType& Descriptor() { return *DescriptorAddress(); }
  PFFIType DescriptorAddress();
  void Prepare();
  bool IsPrepared() const { return FPrepared; }
  size_t ElementCount() const { return FElements.size(); }

private:
  TFFIType FDescriptor;
  std::vector<std::pair<TFFITypeManager*, bool>> FElements;
  std::vector<PFFIType> FElementList;
  bool FPrepared;
};

// Where a result that travels through a hidden pointer argument goes.
enum class EFFIResultPointer : uint8_t { None, First, AfterSelf };

class TFFICifManager : public TNoltBaseClass {
public:
  explicit TFFICifManager(TFFIABI abi = FFI_DEFAULT_ABI);
  ~TFFICifManager() override;

  void AddArgument(TFFITypeManager* manager, bool owned, bool byPointer);
  void AddArgument(const TFFIType& descriptor, bool byPointer);
  // A converter turns libffi's widened return value (8 bytes) into the
  // script result; nil copies the value as libffi wrote it.
  void SetResult(TFFITypeManager* manager, bool owned, TNoltOperatorRoutine converter = nullptr);
  void SetResultPointer(bool resultByPointer, bool afterSelf);
  TFFICallInterface* CifAddress();
  void Prepare();
  bool IsPrepared() const { return FPrepared; }

  TFFIABI ABI() const { return FABI; }
  int32_t ArgumentCount() const { return static_cast<int32_t>(FArguments.size()); }
  TFFITypeManager* Argument(int32_t i) const { return FArguments[i].Manager; }
  bool ArgumentByPointer(int32_t i) const { return FArguments[i].ByPointer; }
  TFFITypeManager* ResultType() const { return FResultType; }
  TNoltOperatorRoutine ResultConverter() const { return FResultConverter; }
  EFFIResultPointer ResultPointer() const { return FResultPointer; }
  // A function: a returned value or a hidden result pointer.
  bool HasResult() const { return FResultType != nullptr || FResultPointer != EFFIResultPointer::None; }
  // The descriptors as handed to libffi (the hidden pointer included).
  const std::vector<PFFIType>& ArgumentTypes() const { return FArgumentTypes; }

  enum EDirection { ScriptToNative, NativeToScript };
  // Fills args for one call. Script to native: input is the engine's
  // parameter array (slot i: the address of argument i's value, or the
  // variable itself for one by reference) and resultCell holds the result's
  // address. Native to script: input is libffi's list of argument addresses;
  // args gets each declared argument's address in the script's order, then
  // the result address the native caller supplied when there is a hidden
  // pointer (resultCell receives libffi's slot of it).
  void BuildArgumentList(std::vector<void*>& args, void** input, void** resultCell, EDirection direction);
  // The same into args, which has room for ArgumentListSize entries.
  void BuildArgumentList(void** args, void** input, void** resultCell, EDirection direction);
  size_t ArgumentListSize() const {
    return FArguments.size() + (FResultPointer != EFFIResultPointer::None ? 1 : 0);
  }
  // Calls func with the script parameter array (or, without takeAddresses,
  // a list already in libffi's form). An error a script callback raised
  // beneath this call is raised here, once the native routine returned.
  void Call(void* func, void* result, void** params, bool takeAddresses = true);

private:
  struct TArgument {
    TFFITypeManager* Manager;
    bool Owned;
    bool ByPointer;
  };
  void RequireOpen() const;

  TFFICallInterface FCif{};
  TFFIABI FABI;
  std::vector<TArgument> FArguments;
  std::vector<PFFIType> FArgumentTypes;
  TFFITypeManager* FResultType = nullptr;
  bool FResultTypeOwned = false;
  EFFIResultPointer FResultPointer = EFFIResultPointer::None;
  TNoltOperatorRoutine FResultConverter = nullptr;
  size_t FResultSize = 0;
  bool FPrepared = false;
};

// ---------------------------------------------------------------------------
// Errors of script callbacks. A script callback runs beneath native frames
// (qsort calling a comparator): an error must not unwind through them. The
// callback keeps it as its thread's pending error and returns zero; the
// native call that started it (TFFICifManager::Call) raises it once the
// native routine has returned, so the script sees it at its own call.

// The number of native calls this thread is inside of.
int32_t FFINativeCallDepth();
// Counts as a native call for its scope: native code that calls a script
// callback itself (an event it raises) holds one, so that an error of the
// callback waits as the pending error for it to raise.
struct TNativeCallScope {
  TNativeCallScope();
  ~TNativeCallScope();
  TNativeCallScope(const TNativeCallScope&) = delete;
  TNativeCallScope& operator=(const TNativeCallScope&) = delete;
};
// Takes the pending error of this thread (nil when there is none).
std::exception_ptr TakeFFIPendingError();
// Called with an error of a callback entered on a thread with no script
// call beneath it (a thread the native library started); the host reports
// it as a script thread's error. Without a handler it goes to stderr.
extern void (*OnFFIUnhandledError)(std::exception_ptr error);

// ---------------------------------------------------------------------------
// Closures.

// A libffi closure: an executable address that enters Handler with the
// call's arguments and the address of UserData.
template <class T>
class TFFIClosureManager : public TNoltBaseClass {
public:
  TFFIClosureManager(TFFICifManager* cif, TFFIClosureFunc handler) : Cif(cif), Handler(handler) {
    RequireLibFFI();
    Closure = LibFFI.closure_alloc(FFI_CLOSURE_SIZE, &FFunc);
  }
  ~TFFIClosureManager() override {
    if (UserDataFinalizer) UserDataFinalizer(&UserData);
    if (OwnsCif) delete Cif;
    if (Closure != nullptr) LibFFI.closure_free(Closure);
  }

  void Prepare() {
    if (Prepared) return;
    if (Cif == nullptr || Handler == nullptr || Closure == nullptr) NoltException("Cannot prepare object");
    if (LibFFI.prep_closure_loc(Closure, Cif->CifAddress(), Handler, &UserData, FFunc) != FFI_OK)
      NoltException("Cannot prepare object");
    Prepared = true;
  }
  // The address native code calls.
  void* Func() {
    Prepare();
    return FFunc;
  }
  // A closure over the same interface and handler with a copy of the user
  // data; it owns neither and has no finalizer, so the template alone frees
  // what the data refers to. Prepared, so it can be shared at once.
  std::unique_ptr<TFFIClosureManager> Copy() const {
    auto copy = std::make_unique<TFFIClosureManager>(Cif, Handler);
    copy->OwnsCif = false;
    copy->UserData = UserData;
    return copy;
  }

  bool Prepared = false;
  void* Closure = nullptr;
  TFFICifManager* Cif;
  TFFIClosureFunc Handler;
  T UserData{};
  bool OwnsCif = true;
  void (*UserDataFinalizer)(T* data) = nullptr;

private:
  void* FFunc = nullptr;
};

// An import closure's data: the native routine and its signature.
struct TImportClosureData {
  void* NativeFunc = nullptr;
  TFFICifManager* NativeCif = nullptr;
  bool OwnsNativeCif = false;
};
using TImportClosure = TFFIClosureManager<TImportClosureData>;

void ImportClosureHandler(TFFICallInterface* cif, void* ret, void** args, void* userData);
void FreeImportClosureData(TImportClosureData* data);
// The native routine as a routine of the engine's imported shape (the
// parameter array, and the result's address for a function); owns cif.
// Prepared. The caller owns the closure.
std::unique_ptr<TImportClosure> NoltImportWrapper(void* nativeFunc, TFFICifManager* cif);

// The code runners of one export closure template, shared by its copies.
// Every call takes a runner of its own: calls from several threads at once
// and calls made again from inside a callback each get one, made on demand
// when all are busy. Runners are small (callbacks are short) and kept for
// the next call.
class TFFIRunnerPool : public TNoltBaseClass {
public:
  explicit TFFIRunnerPool(TNoltCodeEmitterBase* code);
  ~TFFIRunnerPool() override;

  TNoltCodeRunner* Take();
  void GiveBack(TNoltCodeRunner* runner);
  // Stops the runners that are running now, and those taken until Resume.
  void Stop();
  size_t RunnerCount();
  TNoltCodeEmitterBase* Code() const { return FCode; }

private:
  TNoltCodeEmitterBase* FCode;
  std::mutex FLock;
  std::vector<std::unique_ptr<TNoltCodeRunner>> FRunners;
  std::vector<TNoltCodeRunner*> FFree;
  bool FStopped = false;
};

// Stops every callback runner running code (the script is being stopped).
void StopFFICallbacks(TNoltCodeEmitterBase* code);

struct TExportClosureParamInfo {
  int64_t Size = -1;  // -1: handed over as an 8-byte address
  TNoltOperatorRoutine CopyProc = nullptr;
};

struct TExportClosureData {
  TFFIRunnerPool* Runners = nullptr;
  TCodePos CodePosValue{};
  PCodePos CodePos = nullptr;
  TFFICifManager* Cif = nullptr;
  std::vector<TExportClosureParamInfo> ParamInfo;
  int32_t TotalParamSize = 0;
};
using TExportClosure = TFFIClosureManager<TExportClosureData>;

void ExportClosureHandler(TFFICallInterface* cif, void* ret, void** args, void* userData);
void FreeExportClosureData(TExportClosureData* data);
// The frame bytes ParamInfo describes: 8 for each address.
int32_t TotalParamSizeOf(const std::vector<TExportClosureParamInfo>& info);
// An export closure template for the interface (owned) and parameter
// description; the code position comes with each copy (or codePos).
std::unique_ptr<TExportClosure> NoltExportWrapper(TNoltCodeEmitterBase* code, PCodePos codePos, TFFICifManager* cif,
                                                  std::vector<TExportClosureParamInfo> paramInfo);
// A copy of an export template bound to a script routine.
std::unique_ptr<TExportClosure> CopyExportClosure(const TExportClosure& templ, TCodePos codePos);
// A copy of an import template bound to a native routine.
std::unique_ptr<TImportClosure> CopyImportClosure(const TImportClosure& templ, void* nativeFunc);
