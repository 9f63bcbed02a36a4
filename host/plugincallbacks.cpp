#include "host/plugincallbacks.h"

#include <malloc.h>

#include <cstdlib>
#include <cstring>
#include <memory>

#include "core/baseclass.h"
#include "core/threading.h"
#include "engine/foundation/nlcoderunner.h"
#include "engine/foundation/nlmanaged.h"
#include "engine/types/nlvartypes_array.h"
#include "engine/types/nlvartypes_method.h"
#include "engine/types/nlvartypes_record.h"
#include "host/scriptcompiler.h"
#include "target/externalcanvas.h"

namespace {

// The engine allocates script arrays and strings with malloc, so that is the
// program's memory manager.
void* PluginGetMem(size_t size) { return std::malloc(size); }

size_t PluginFreeMem(void* p) {
  const size_t size = p ? malloc_usable_size(p) : 0;
  std::free(p);
  return size;
}

void* PluginAllocMem(size_t size) { return std::calloc(1, size); }

void* PluginReAllocMem(void** p, size_t size) {
  *p = std::realloc(*p, size);
  return *p;
}

size_t PluginMemSize(void* p) { return p ? malloc_usable_size(p) : 0; }

[[noreturn]] void PluginRaiseException(const char* message) { RaiseTavikException(message ? message : ""); }

void PluginRunOnMainThread(void (*proc)(void*), void* data) {
  RunOnMainThread([proc, data] { proc(data); });
}

void* PluginGetTypeInfo(void* compilerHandle, const char* name) {
  auto* compiler = static_cast<TScriptCompiler*>(compilerHandle);
  const std::string text = name ? name : "";
  TNoltType* made = nullptr;
  try {
    if (auto* type = dynamic_cast<TNoltType*>(compiler->getDeclaration(text))) return type;
    const std::string cached = "GetTypeInfo::" + text;
    if (auto* type = dynamic_cast<TNoltType*>(compiler->GlobalDeclarations->Get(cached, cpNone))) return type;
    made = compiler->addGlobalType(text, "_GetTypeInfo");
    made->setName(cached);
    return made;
  } catch (...) {
    delete made;
    return nullptr;
  }
}

TNoltType* AsType(void* typeInfo) {
  return typeInfo ? dynamic_cast<TNoltType*>(static_cast<TNoltBaseDeclClass*>(typeInfo)) : nullptr;
}

intptr_t PluginGetTypeInfoSize(void* typeInfo) {
  TNoltType* type = AsType(typeInfo);
  return type ? type->Size() : -1;
}

intptr_t PluginGetTypeInfoFieldOffset(void* typeInfo, const char* fieldName) {
  auto* record = dynamic_cast<TNoltType_Record*>(AsType(typeInfo));
  if (record == nullptr || fieldName == nullptr) return -1;
  return record->Field(fieldName).Offset;
}

void* PluginAllocateRawArray(intptr_t elementSize, intptr_t length) {
  if (elementSize * length <= 0) return nullptr;
  return NoltArrayAllocate(length, static_cast<size_t>(elementSize));
}

void PluginReAllocateRawArray(void** arr, intptr_t elementSize, intptr_t newLength) {
  if (*arr != nullptr && NoltRefCount(*arr) > 1) {
    // Shared with the script: the plugin gets an array of its own and the
    // script's stays as it was.
    NoltDecRef(*arr);
    *arr = nullptr;
  }
  if (elementSize * newLength <= 0) {
    NoltArrayRelease(*arr);
    return;
  }
  NoltArraySetLength(*arr, newLength, static_cast<size_t>(elementSize));
}

TNoltType_DynArray* DynArrayType(void* typeInfo) {
  auto* type = dynamic_cast<TNoltType_DynArray*>(AsType(typeInfo));
  if (type == nullptr) NoltException("Invalid evaluation");
  return type;
}

void* PluginAllocateArray(void* typeInfo, intptr_t length) {
  // Zero is how every element type starts, managed ones included.
  TNoltType_DynArray* type = DynArrayType(typeInfo);
  if (length <= 0) return nullptr;
  return NoltArrayAllocate(length, static_cast<size_t>(type->ElementType()->Size()));
}

void PluginSetArrayLength(void* typeInfo, void** arr, intptr_t newLength) {
  TNoltType_DynArray* type = DynArrayType(typeInfo);
  // Cutting managed elements would need their finalisation, which only the
  // script's own SetLength has.
  if (type->ElementType()->NeedFinalization() && newLength < NoltArrayLength(*arr))
    NoltException("Invalid evaluation");
  NoltArraySetLength(*arr, newLength, static_cast<size_t>(type->ElementType()->Size()));
}

void* PluginAllocateString(const char* text) {
  return text && *text ? NoltAnsiStringFrom(text, static_cast<int64_t>(std::strlen(text))) : nullptr;
}

void* PluginAllocateUnicodeString(const char16_t* text) {
  if (text == nullptr || *text == 0) return nullptr;
  int64_t length = 0;
  while (text[length] != 0) ++length;
  return NoltUnicodeStringFrom(text, length);
}

intptr_t PluginGetArrayLength(void* arr) { return NoltArrayLength(arr); }

// Canvases reach plugins as opaque handles; a nil one is the plugin's
// mistake and reported as such instead of being followed.
TTavikExternalCanvas& Canvas(void* canvas, const char* routine) {
  if (canvas == nullptr) RaiseTavikException("%s: Canvas is nil", routine);
  return *static_cast<TTavikExternalCanvas*>(canvas);
}

// Freed silently with the script's other leftovers; AutoUpdate makes a
// plugin target keep the canvas at its size.
void* PluginCanvasCreate(bool autoUpdate) {
  auto* canvas = new TTavikExternalCanvas;
  canvas->FreeOnTerminate = true;
  canvas->AutoResize = autoUpdate;
  return canvas;
}

void PluginCanvasSetMemory(void* canvas, void* data, int32_t width, int32_t height) {
  Canvas(canvas, "ExternalCanvasSetMemory").SetMemory(static_cast<TColorBGRA*>(data), width, height);
}

void PluginCanvasSetSize(void* canvas, int32_t width, int32_t height) {
  Canvas(canvas, "ExternalCanvasSetSize").Resize(width, height);
}

void PluginCanvasSetUserData(void* canvas, void* userData) {
  Canvas(canvas, "ExternalCanvasSetUserData").UserData = userData;
}

void* PluginCanvasGetUserData(void* canvas) { return Canvas(canvas, "ExternalCanvasGetUserData").UserData; }

void PluginSetName(void* object, const char* name) {
  if (object != nullptr) static_cast<TTavikBaseClass*>(object)->Name = name ? name : "";
}

const TTavikScriptPluginCallbacks Callbacks = {
    PluginRunOnMainThread,   PluginGetMem,          PluginFreeMem,
    PluginAllocMem,          PluginReAllocMem,      PluginMemSize,
    PluginRaiseException,    PluginGetTypeInfo,     PluginGetTypeInfoSize,
    PluginGetTypeInfoFieldOffset, PluginAllocateRawArray, PluginReAllocateRawArray,
    PluginAllocateArray,     PluginAllocateString,  PluginAllocateUnicodeString,
    PluginSetArrayLength,    PluginGetArrayLength,  PluginCanvasCreate,
    PluginCanvasSetMemory,   PluginCanvasSetSize,   PluginCanvasSetUserData,
    PluginCanvasGetUserData, PluginSetName,
};

}  // namespace

const TTavikScriptPluginCallbacks& PluginCallbacks() { return Callbacks; }

TTavikPluginMemoryManager ProgramMemoryManager() {
  TTavikPluginMemoryManager manager{};
  manager.GetMem = reinterpret_cast<void*>(&PluginGetMem);
  manager.FreeMem = reinterpret_cast<void*>(&PluginFreeMem);
  manager.AllocMem = reinterpret_cast<void*>(&PluginAllocMem);
  manager.ReAllocMem = reinterpret_cast<void*>(&PluginReAllocMem);
  manager.MemSize = reinterpret_cast<void*>(&PluginMemSize);
  return manager;
}

void CallProc(TScriptCompiler& compiler, const std::string& name) {
  auto* routine = dynamic_cast<TNoltGlobalVar*>(compiler.GlobalDeclarations->Get(name, cpNone));
  auto* method = routine ? dynamic_cast<TNoltType_Method*>(routine->VarType) : nullptr;
  if (method == nullptr || method->BaseType != ntScriptMethod || method->Res != nullptr ||
      method->Params->Count() != 0)
    RaiseTavikException("CallProc: Invalid procedure \"%s\"", name);
  TCodePos start;
  std::memcpy(&start, routine->Ptr, sizeof start);
  TNoltCodeRunner runner(compiler.Emitter);
  runner.Run(start.Value, {});
}
