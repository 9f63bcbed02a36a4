/*
 * Loads libffi at run time and builds on it both calls from script to native routines and
 * callbacks from native code into script. Type managers supply descriptors, a call interface
 * gathers them until Prepare freezes it, and a closure joins such an interface to a handler.
 * ImportClosureHandler leads on to TFFICifManager::Call, while ExportClosureHandler lays out a
 * script frame and runs it on a runner borrowed from a pool. The two directions share thread-local
 * state: Call raises the nesting depth, a failing callback parks its error, and Call rethrows it
 * afterwards. libffi must be loaded before an interface or closure is prepared.
 */
#include "engine/foundation/nlffiwrappers.h"

#include "engine/foundation/nlcoderunner.h"

#include <dlfcn.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <deque>

TLibFFI LibFFI;

TFFIType FFIType_Void{1, 1, FFI_CODE_VOID, nullptr};
// Size and alignment come from the C++ compiler, so only the code has to be matched by hand to the
// type: FFIType_SmallInt becomes size 2, alignment 2, code 8.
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

// Built from the same list as the TFFIABI enum, so an index here is the enum value: entry 2 is
// "FFI_UNIX64". The array length has to follow when the list changes.
constexpr std::array<const char*, 4> ABINames = {
#define TAVIK_FFI_ABI_NAME(name) #name,
    TAVIK_FFI_ABIS(TAVIK_FFI_ABI_NAME)
#undef TAVIK_FFI_ABI_NAME
};

std::string Lower(std::string s) {
  // The unsigned char parameter matters: tolower is undefined for negative values, which a plain
  // char above 127 can give.
  std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return std::tolower(c); });
  return s;
}

template <class F>
bool Lookup(void* handle, const char* name, F& entry) {
  // F is deduced from the TLibFFI field passed in, so the cast gives the symbol exactly the type
  // declared there. A missing symbol leaves the field null.
  entry = reinterpret_cast<F>(dlsym(handle, name));
  return entry != nullptr;
}

// A Debian runtime installs only the versioned name; a development machine
// has both, and the unversioned one is tried first.
struct TLibFFILoader {
  // Runs during static initialization, before main. If neither name opens, LibFFI stays empty and
  // RequireLibFFI reports it at the first use.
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
  // Adds the separator only when needed: "lib" and "libffi.so" give "lib/libffi.so", while an
  // empty folder leaves the bare name, without a slash, for which dlopen searches its own path.
  if (!fileName.empty() && fileName.back() != '/') fileName += '/';
  fileName += name;

  void* handle = dlopen(fileName.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (handle == nullptr) return;
  // Stored before the lookups, because CloseLibFFI works from LibFFI.Handle when one of them
  // fails.
  LibFFI.Handle = handle;
  bool complete = Lookup(handle, "ffi_prep_cif", LibFFI.prep_cif) && Lookup(handle, "ffi_call", LibFFI.call) &&
                  Lookup(handle, "ffi_closure_alloc", LibFFI.closure_alloc) &&
                  Lookup(handle, "ffi_closure_free", LibFFI.closure_free) &&
                  Lookup(handle, "ffi_prep_closure_loc", LibFFI.prep_closure_loc);
  if (!complete) CloseLibFFI();
}

// Resetting the record also nulls the entry points, so closures have to be destroyed first: their
// destructor calls closure_free through LibFFI. If dlclose fails, handle and entry points stay as
// they were.
void CloseLibFFI() {
  if (LibFFI.Handle == nullptr || dlclose(LibFFI.Handle) != 0) return;
  LibFFI = TLibFFI{};
}

bool LibFFILoaded() { return LibFFI.Handle != nullptr; }

void RequireLibFFI() {
  if (!LibFFILoaded()) throw EAssertionFailed("libffi is not loaded");
}

std::string ABIToString(TFFIABI abi) {
  // The range test comes before the indexing, so a number cast to TFFIABI from elsewhere gives an
  // empty string instead of a read outside the table.
  if (abi < 0 || static_cast<size_t>(abi) >= ABINames.size()) return "";
  std::string name = ABINames[abi];
  if (name[0] == '_') return "";
  // Drops the four characters of "FFI_": "FFI_UNIX64" becomes "unix64".
  return Lower(name.substr(4));
}

TFFIABI StringToABI(const std::string& text) {
  std::string name = Lower(text);
  // The prefix is added unless it is there with something after it, so "UNIX64" is looked up as
  // "ffi_unix64". A reserved name starting with underscores gets the prefix too and therefore
  // matches no entry.
  if (name.size() < 5 || name.compare(0, 4, "ffi_") != 0) name = "ffi_" + name;
  for (size_t i = 0; i < ABINames.size(); i++)
    if (Lower(ABINames[i]) == name) return static_cast<TFFIABI>(i);
  return FFI_UNKNOWN_ABI;
}

// --- Type managers.

TFFITypeManager::TFFITypeManager(const TFFIType& descriptor)
    : FDescriptor(descriptor), FPrepared(descriptor.type != FFI_CODE_VOID) {}

TFFITypeManager::~TFFITypeManager() {
  // Elements added without ownership are left alone; whoever holds them must keep them alive as
  // long as this manager, whose descriptor points into theirs.
  for (auto& [element, owned] : FElements)
    if (owned) delete element;
}

void TFFITypeManager::SetDescriptor(const TFFIType& descriptor) {
  // A manager created with a non-void descriptor counts as prepared from the start, so only one
  // created as void can still take a descriptor or elements.
  if (FPrepared) NoltException("Cannot alter an already prepared object");
  FDescriptor = descriptor;
}

void TFFITypeManager::AddElement(TFFITypeManager* element, bool owned) {
  if (FPrepared) NoltException("Cannot alter an already prepared object");
  FElements.emplace_back(element, owned);
}

// The address points into this object, so the manager must outlive every interface or structure
// that was prepared with it.
PFFIType TFFITypeManager::DescriptorAddress() {
  Prepare();
  return &FDescriptor;
}

void TFFITypeManager::Prepare() {
  // Without elements nothing is frozen: a void manager stays open and its descriptor is used as it
  // stands.
  if (FPrepared || FElements.empty()) return;
  FElementList.clear();
  // Prepares nested structures on the way, since asking an element for its address prepares that
  // element first.
  for (auto& element : FElements) FElementList.push_back(element.first->DescriptorAddress());
  // libffi finds the end of a structure's elements by this null. The descriptor keeps the vector's
  // data pointer, so the list must not grow once the descriptor is set.
  FElementList.push_back(nullptr);
  // libffi computes a structure's size and alignment when an interface
  // over it is prepared.
  FDescriptor = TFFIType{0, 0, FFI_CODE_STRUCT, FElementList.data()};
  FPrepared = true;
}

// --- Call interfaces.

TFFICifManager::TFFICifManager(TFFIABI abi) : FABI(abi) {}

TFFICifManager::~TFFICifManager() {
  // Reopens the object so that SetResult passes RequireOpen and frees an owned result type;
  // otherwise the check would fail inside a destructor.
  FPrepared = false;
  SetResult(nullptr, false);
  for (TArgument& argument : FArguments)
    if (argument.Owned) delete argument.Manager;
}

void TFFICifManager::RequireOpen() const {
  if (FPrepared) NoltException("Cannot alter an already prepared object");
}

void TFFICifManager::AddArgument(TFFITypeManager* manager, bool owned, bool byPointer) {
  RequireOpen();
  FArguments.push_back({manager, owned, byPointer});
}

void TFFICifManager::AddArgument(const TFFIType& descriptor, bool byPointer) {
  RequireOpen();
  FArguments.push_back({new TFFITypeManager(descriptor), true, byPointer});
}

void TFFICifManager::SetResult(TFFITypeManager* manager, bool owned, TNoltOperatorRoutine converter) {
  RequireOpen();
  // Setting the same manager again keeps it alive, so its ownership or converter can be changed
  // without freeing it.
  if (FResultTypeOwned && FResultType != manager) delete FResultType;
  FResultType = manager;
  FResultTypeOwned = owned;
  FResultConverter = converter;
  // A returned value replaces a hidden pointer, so a SetResultPointer call made earlier is undone
  // here.
  FResultPointer = EFFIResultPointer::None;
}

void TFFICifManager::SetResultPointer(bool resultByPointer, bool afterSelf) {
  RequireOpen();
  const EFFIResultPointer wanted = !resultByPointer ? EFFIResultPointer::None
                                   : afterSelf      ? EFFIResultPointer::AfterSelf
                                                    : EFFIResultPointer::First;
  // Asking for the current mode changes nothing. In particular, passing false while a returned
  // value is set keeps that value's type.
  if (wanted == FResultPointer) return;
  // A hidden result pointer and a returned value exclude each other.
  SetResult(nullptr, false);
  // Assigned after SetResult, which resets the mode to None.
  FResultPointer = wanted;
}

TFFICallInterface* TFFICifManager::CifAddress() {
  Prepare();
  return &FCif;
}

void TFFICifManager::Prepare() {
  if (FPrepared) return;
  RequireLibFFI();
  // Starting from an empty list lets Prepare be tried again after a failure without doubling the
  // arguments, as FPrepared is set only at the end.
  FArgumentTypes.clear();
  for (TArgument& argument : FArguments) FArgumentTypes.push_back(argument.Manager->DescriptorAddress());
  if (FResultPointer != EFFIResultPointer::None) {
    // The hidden pointer goes in front and, for AfterSelf, changes places with the first argument:
    // [ptr, self, x] becomes [self, ptr, x]. With no declared argument there is nothing to swap
    // and it stays first.
    FArgumentTypes.insert(FArgumentTypes.begin(), &FFIType_Pointer);
    if (FResultPointer == EFFIResultPointer::AfterSelf && FArgumentTypes.size() > 1)
      std::swap(FArgumentTypes[0], FArgumentTypes[1]);
  }
  PFFIType result = FResultType != nullptr ? FResultType->DescriptorAddress() : &FFIType_Void;
  static PFFIType noArguments[] = {&FFIType_Void};
  // libffi keeps this pointer in FCif, which is why FArgumentTypes is a member and no arguments
  // may be added after preparing.
  PFFIType* list = FArgumentTypes.empty() ? noArguments : FArgumentTypes.data();
  if (LibFFI.prep_cif(&FCif, FABI, static_cast<unsigned>(FArgumentTypes.size()), result, list) != FFI_OK)
    NoltException("Cannot prepare object");
  // Known now: libffi computes the size of a structure while preparing.
  FResultSize = result->size;
  FPrepared = true;
}

void TFFICifManager::BuildArgumentList(std::vector<void*>& args, void** input, void** resultCell,
                                       EDirection direction) {
  args.clear();
  // A null input gives an empty list, which RunExport then takes as no arguments to copy.
  if (input == nullptr) return;
  args.resize(ArgumentListSize());
  BuildArgumentList(args.data(), input, resultCell, direction);
}

void TFFICifManager::BuildArgumentList(void** args, void** input, void** resultCell, EDirection direction) {
  const size_t n = FArguments.size();
  const bool hidden = FResultPointer != EFFIResultPointer::None;
  const bool afterSelf = FResultPointer == EFFIResultPointer::AfterSelf && n > 0;
  if (direction == ScriptToNative) {
    // The hidden pointer is libffi's argument 0 (1 after Self); the value
    // libffi passes for it is the result's address kept in resultCell.
    const size_t first = hidden ? 1 : 0;
    // libffi wants the address of each argument's value. For an argument by pointer that value is
    // the pointer itself, so the address of its slot in input is passed; otherwise the slot
    // already holds the value's address.
    for (size_t i = 0; i < n; ++i)
      args[first + i] = FArguments[i].ByPointer ? static_cast<void*>(&input[i]) : input[i];
    if (hidden) {
      args[0] = resultCell;
      if (afterSelf) std::swap(args[0], args[1]);
    }
    return;
  }
  // Native to script: libffi's inputs in its order, the script's order out.
  size_t inputIndex = 0;
  // SIZE_MAX is an index that is never reached, so without a hidden pointer nothing is skipped.
  const size_t hiddenIndex = !hidden ? SIZE_MAX : afterSelf ? 1 : 0;
  for (size_t i = 0; i < n; ++i, ++inputIndex) {
    // Steps over the hidden pointer. With AfterSelf and two declared arguments, input [self, ptr,
    // x] is read at 0 and 2 and args becomes [self, x, result address].
    if (inputIndex == hiddenIndex) ++inputIndex;
    void* in = input[inputIndex];
    // The reverse of the other direction: for an argument by pointer, libffi's slot is read once
    // to get the variable's address.
    args[i] = FArguments[i].ByPointer ? *static_cast<void**>(in) : in;
  }
  if (hidden) {
    if (resultCell != nullptr) *resultCell = input[hiddenIndex];
    args[n] = *static_cast<void**>(input[hiddenIndex]);
  }
}

namespace {

thread_local int32_t NativeCallDepth = 0;
// While this is set, further callbacks on the thread return zero without running, so whoever
// raises the error must also clear it, as TakeFFIPendingError does.
thread_local std::exception_ptr PendingError;

void ReportToStderr(std::exception_ptr error) {
  try {
    std::rethrow_exception(error);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "%s\n", e.what());
  } catch (...) {
    std::fprintf(stderr, "Unknown error in a native callback\n");
  }
}

}  // namespace

// Called without a null test, so a replacement must be a real function. It runs while native
// frames are still on the stack, so it must not let an exception out.
void (*OnFFIUnhandledError)(std::exception_ptr error) = &ReportToStderr;

int32_t FFINativeCallDepth() { return NativeCallDepth; }

TNativeCallScope::TNativeCallScope() { ++NativeCallDepth; }
TNativeCallScope::~TNativeCallScope() { --NativeCallDepth; }

std::exception_ptr TakeFFIPendingError() {
  std::exception_ptr error = PendingError;
  PendingError = nullptr;
  return error;
}

// Prepares on first use, builds libffi's address list, calls, then stores the result by one of
// three routes: through the converter, as a plain value, or not at all when there is no result
// type. With a hidden pointer the native routine writes the result itself.
void TFFICifManager::Call(void* func, void* result, void** params, bool takeAddresses) {
  Prepare();
  // For a hidden result, libffi is given the address of this local, so it has to live until the
  // call has returned.
  void* resultCell = result;
  // Most routines take a handful of arguments: no allocation for them.
  void* small[16];
  std::vector<void*> large;
  void** avalue = params;
  if (takeAddresses) {
    const size_t count = ArgumentListSize();
    if (count > std::size(small)) large.resize(count);
    // Up to 16 entries use the stack array, 17 or more the vector. No arguments or no parameter
    // array gives libffi a null list.
    avalue = count == 0 || params == nullptr ? nullptr : count > std::size(small) ? large.data() : small;
    if (avalue != nullptr) BuildArgumentList(avalue, params, &resultCell, ScriptToNative);
  }
  {
    // The scope ends before the pending error is raised, so the depth is already back to its
    // former value when the error leaves, and the guard lowers it even if the converter throws.
    TNativeCallScope scope;
    if (FResultConverter != nullptr) {
      uint64_t buffer = 0;
      LibFFI.call(&FCif, reinterpret_cast<void (*)()>(func), &buffer, avalue);
      if (result != nullptr) FResultConverter(result, &buffer, nullptr);
    } else if (FResultType != nullptr) {
      // libffi writes at least a whole register for scalars.
      alignas(16) uint8_t buffer[16];
      // Results of 8 bytes or more go straight to the caller's storage. A 4-byte LongInt goes
      // through the buffer, as libffi's 8-byte write would overrun its variable; the copy then
      // takes the low 4 bytes, which come first on this platform.
      void* target = result != nullptr && FResultSize >= 8 ? result : buffer;
      LibFFI.call(&FCif, reinterpret_cast<void (*)()>(func), target, avalue);
      if (target == buffer && result != nullptr) std::memcpy(result, buffer, FResultSize);
    } else {
      LibFFI.call(&FCif, reinterpret_cast<void (*)()>(func), nullptr, avalue);
    }
  }
  // Taking the error clears it before the throw. If this call was itself made inside a callback,
  // that callback's handler parks the error again for the next Call outward.
  if (PendingError) std::rethrow_exception(TakeFFIPendingError());
}

// --- Import closures.

void ImportClosureHandler(TFFICallInterface*, void*, void** args, void* userData) {
  auto* data = static_cast<TImportClosureData*>(userData);
  // args holds the addresses of the arguments: the first is the parameter array, the second the
  // result's address. The second was declared only for a function, so args[1] is read only then.
  void* result = data->NativeCif->HasResult() ? *static_cast<void**>(args[1]) : nullptr;
  data->NativeCif->Call(data->NativeFunc, result, *static_cast<void***>(args[0]));
}

void FreeImportClosureData(TImportClosureData* data) {
  if (data->OwnsNativeCif) delete data->NativeCif;
  data->NativeCif = nullptr;
}

std::unique_ptr<TImportClosure> NoltImportWrapper(void* nativeFunc, TFFICifManager* cif) {
  // Takes ownership before anything can throw, so cif is freed even when libffi is not loaded. The
  // raw pointer stays usable below because the closure owns the object after release.
  std::unique_ptr<TFFICifManager> owned(cif);
  RequireLibFFI();
  // Two interfaces are involved: entry describes how the engine calls the closure, cif describes
  // the native routine behind it. The closure owns entry as its Cif and frees cif through the
  // finalizer.
  auto entry = std::make_unique<TFFICifManager>(FFI_UNIX64);
  entry->AddArgument(FFIType_Pointer, false);
  if (cif->HasResult()) entry->AddArgument(FFIType_Pointer, false);
  auto closure = std::make_unique<TImportClosure>(entry.release(), &ImportClosureHandler);
  closure->UserDataFinalizer = &FreeImportClosureData;
  closure->UserData = {nativeFunc, owned.release(), true};
  // Preparing here means that later calls, including those through copies, which share this
  // interface, find it ready and do not alter it.
  cif->Prepare();
  closure->Prepare();
  return closure;
}

// The copy shares both interfaces with the template and frees neither, so the template must
// outlive it.
std::unique_ptr<TImportClosure> CopyImportClosure(const TImportClosure& templ, void* nativeFunc) {
  std::unique_ptr<TImportClosure> copy = templ.Copy();
  copy->UserData.NativeFunc = nativeFunc;
  copy->UserData.OwnsNativeCif = false;
  copy->Prepare();
  return copy;
}

// --- Runner pools.

namespace {

// Callback runners are small: a callback is a short script method.
void SizeCallbackRunner(TNoltCodeRunner& runner) {
  runner.ValueStackSize = 2048;
  runner.VarStackSize = 1024;
  runner.VarStackStackSize = 4;
  runner.TryStackSize = 8;
  runner.CallStackSize = 8;
}

std::mutex PoolsLock;
std::vector<TFFIRunnerPool*> Pools;

}  // namespace

TFFIRunnerPool::TFFIRunnerPool(TNoltCodeEmitterBase* code) : FCode(code) {
  std::lock_guard<std::mutex> guard(PoolsLock);
  Pools.push_back(this);
}

TFFIRunnerPool::~TFFIRunnerPool() {
  std::lock_guard<std::mutex> guard(PoolsLock);
  std::erase(Pools, this);
}

TNoltCodeRunner* TFFIRunnerPool::Take() {
  std::unique_lock<std::mutex> guard(FLock);
  TNoltCodeRunner* runner;
  if (!FFree.empty()) {
    runner = FFree.back();
    FFree.pop_back();
  } else {
    // Creates the runner outside the lock so that other threads can take and return runners
    // meanwhile.
    guard.unlock();
    auto made = std::make_unique<TNoltCodeRunner>(FCode);
    SizeCallbackRunner(*made);
    runner = made.get();
    guard.lock();
    FRunners.push_back(std::move(made));
  }
  // Tested after the lock is held again: a Stop that ran while the runner was being made did not
  // find it in FRunners, and this catches it.
  if (FStopped) runner->Stop();
  return runner;
}

void TFFIRunnerPool::GiveBack(TNoltCodeRunner* runner) {
  std::lock_guard<std::mutex> guard(FLock);
  FFree.push_back(runner);
}

// Goes through FRunners, which owns every runner of the pool, busy or free; FFree only borrows
// those that are idle.
void TFFIRunnerPool::Stop() {
  std::lock_guard<std::mutex> guard(FLock);
  FStopped = true;
  for (auto& runner : FRunners) runner->Stop();
}

size_t TFFIRunnerPool::RunnerCount() {
  std::lock_guard<std::mutex> guard(FLock);
  return FRunners.size();
}

void StopFFICallbacks(TNoltCodeEmitterBase* code) {
  // Holding PoolsLock keeps a pool from being destroyed during the loop. Stop takes the pool's own
  // lock inside it, so code holding a pool's lock must not ask for PoolsLock.
  std::lock_guard<std::mutex> guard(PoolsLock);
  for (TFFIRunnerPool* pool : Pools)
    if (pool->Code() == code) pool->Stop();
}

// --- Export closures.

int32_t TotalParamSizeOf(const std::vector<TExportClosureParamInfo>& info) {
  int64_t total = 0;
  // Entries are packed without padding: sizes -1, 4 and 16 give 8 + 4 + 16 = 28.
  for (const TExportClosureParamInfo& entry : info) total += entry.Size < 0 ? 8 : entry.Size;
  return static_cast<int32_t>(total);
}

namespace {

struct TRunnerLease {
  TFFIRunnerPool& Pool;
  TNoltCodeRunner* Runner;
  explicit TRunnerLease(TFFIRunnerPool& pool) : Pool(pool), Runner(pool.Take()) {}
  ~TRunnerLease() { Pool.GiveBack(Runner); }
};

void RunExport(TExportClosureData& data, void* ret, void** args) {
  // Buffers per nesting level, kept for the thread's next callbacks.
  struct TBuffers {
    std::vector<void*> List;
    TByteArray Frame;
  };
  // A deque, because growing it at the end keeps references to existing elements valid: an outer
  // callback still uses its List and Frame while a nested one adds a level.
  thread_local std::deque<TBuffers> levels;
  thread_local int32_t depth = 0;
  if (levels.size() <= static_cast<size_t>(depth)) levels.resize(depth + 1);
  std::vector<void*>& list = levels[depth].List;
  void* resultCell = nullptr;
  data.Cif->BuildArgumentList(list, args, &resultCell, TFFICifManager::NativeToScript);
  TByteArray& frame = levels[depth].Frame;
  // Clearing the frame means CopyProc writes over zeros and not over what the level's previous
  // callback left.
  frame.assign(data.TotalParamSize, 0);
  size_t pos = 0;
  for (size_t i = 0; i < list.size() && i < data.ParamInfo.size(); ++i) {
    const TExportClosureParamInfo& info = data.ParamInfo[i];
    if (info.Size < 0) {
      // Copies the address itself into the frame, not what it points to; a hidden result's
      // address, last in the list, travels this way.
      std::memcpy(frame.data() + pos, &list[i], 8);
      pos += 8;
    } else {
      if (info.CopyProc != nullptr) info.CopyProc(frame.data() + pos, list[i], nullptr);
      else std::memcpy(frame.data() + pos, list[i], info.Size);
      pos += info.Size;
    }
  }
  // A returned value: the script writes it straight into libffi's slot.
  if (data.Cif->ResultType() != nullptr) std::memcpy(frame.data() + pos, &ret, 8);
  TRunnerLease lease(*data.Runners);
  // Raised only around the run, where script code can start native calls that call back; those use
  // the next level's buffers. Both ways out lower it again.
  ++depth;
  try {
    lease.Runner->Run(data.CodePos->Value, frame);
  } catch (...) {
    --depth;
    throw;
  }
  --depth;
}

}  // namespace

namespace {

// The callback's runner reports an error as its own run-time error; the
// script that made the native call sees the error itself, at the place in
// the callback that raised it.
std::exception_ptr CallbackError(std::exception_ptr error) {
  try {
    std::rethrow_exception(error);
  } catch (const nlException& e) {
    static const std::string prefix = "Runtime error: \"";
    const std::string& text = e.Error();
    // Strips the wrapper, so Runtime error: "Bad index" becomes Bad index. The text must be longer
    // than the prefix, or the opening quote could pass for the closing one.
    if (text.size() > prefix.size() && text.compare(0, prefix.size(), prefix) == 0 && text.back() == '"')
      return std::make_exception_ptr(
          nlException(text.substr(prefix.size(), text.size() - prefix.size() - 1), e.DocPos(), e.StackTrace()));
  } catch (...) {
  }
  return error;
}

}  // namespace

void ExportClosureHandler(TFFICallInterface*, void* ret, void** args, void* userData) {
  auto& data = *static_cast<TExportClosureData*>(userData);
  TFFITypeManager* resultType = data.Cif->ResultType();
  // A structure is cleared at its exact size, a scalar over at least 8 bytes because libffi reads
  // a whole register from ret: a 4-byte integer clears 8, a 6-byte structure 6.
  const size_t resultSize = resultType == nullptr ? 0
                            : resultType->Descriptor().type == FFI_CODE_STRUCT
                                ? resultType->Descriptor().size
                                : std::max<size_t>(8, resultType->Descriptor().size);
  if (resultSize > 0) std::memset(ret, 0, resultSize);
  // An earlier callback of the same native call failed: the rest do
  // nothing until that call returns and raises the error.
  if (PendingError) return;
  try {
    RunExport(data, ret, args);
  } catch (...) {
    // Cleared a second time because the script writes directly into ret and may have stored part
    // of a result before failing.
    if (resultSize > 0) std::memset(ret, 0, resultSize);
    if (NativeCallDepth > 0) PendingError = CallbackError(std::current_exception());
    else OnFFIUnhandledError(std::current_exception());
  }
}

void FreeExportClosureData(TExportClosureData* data) {
  // The closure's destructor runs this before deleting its Cif. Copies have no finalizer, so the
  // shared pool goes with the template.
  delete data->Runners;
  data->Runners = nullptr;
}

std::unique_ptr<TExportClosure> NoltExportWrapper(TNoltCodeEmitterBase* code, PCodePos codePos, TFFICifManager* cif,
                                                  std::vector<TExportClosureParamInfo> paramInfo) {
  std::unique_ptr<TFFICifManager> owned(cif);
  RequireLibFFI();
  cif->Prepare();
  auto closure = std::make_unique<TExportClosure>(owned.release(), &ExportClosureHandler);
  closure->UserDataFinalizer = &FreeExportClosureData;
  TExportClosureData& data = closure->UserData;
  data.Runners = new TFFIRunnerPool(code);
  // Only the pointer is stored and it is read at each callback, so the position may be filled in
  // later but must outlive the closure.
  data.CodePos = codePos;
  data.Cif = cif;
  // Computed before the move below, which leaves paramInfo without its entries.
  data.TotalParamSize = TotalParamSizeOf(paramInfo);
  data.ParamInfo = std::move(paramInfo);
  closure->Prepare();
  return closure;
}

std::unique_ptr<TExportClosure> CopyExportClosure(const TExportClosure& templ, TCodePos codePos) {
  std::unique_ptr<TExportClosure> copy = templ.Copy();
  copy->UserData.CodePosValue = codePos;
  // Copy brought over the template's pointer; it has to be aimed at the copy's own value, or the
  // callback would run the template's routine.
  copy->UserData.CodePos = &copy->UserData.CodePosValue;
  copy->Prepare();
  return copy;
}
