// What the program offers native plugins: one table of host routines (memory,
// errors into the script, script types, arrays and strings, main-thread
// calls, external canvases), the allocator record, and calling a
// parameterless script procedure by name.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "host/scriptplugin.h"

class TScriptCompiler;

extern "C" {
// The order and signatures of these fields are the ABI plugins are built
// against; all use the C calling convention.
struct TTavikScriptPluginCallbacks {
  void (*RunOnMainThread)(void (*proc)(void* data), void* data);
  void* (*GetMem)(size_t size);
  size_t (*FreeMem)(void* p);
  void* (*AllocMem)(size_t size);
  void* (*ReAllocMem)(void** p, size_t size);
  size_t (*MemSize)(void* p);
  void (*RaiseException)(const char* message);
  void* (*GetTypeInfo)(void* compiler, const char* name);
  intptr_t (*GetTypeInfoSize)(void* typeInfo);
  intptr_t (*GetTypeInfoFieldOffset)(void* typeInfo, const char* fieldName);
  void* (*AllocateRawArray)(intptr_t elementSize, intptr_t length);
  void (*ReAllocateRawArray)(void** arr, intptr_t elementSize, intptr_t newLength);
  void* (*AllocateArray)(void* typeInfo, intptr_t length);
  void* (*AllocateString)(const char* text);
  void* (*AllocateUnicodeString)(const char16_t* text);
  void (*SetArrayLength)(void* typeInfo, void** arr, intptr_t newLength);
  intptr_t (*GetArrayLength)(void* arr);
  void* (*ExternalCanvasCreate)(bool autoUpdate);
  void (*ExternalCanvasSetMemory)(void* canvas, void* data, int32_t width, int32_t height);
  void (*ExternalCanvasSetSize)(void* canvas, int32_t width, int32_t height);
  void (*ExternalCanvasSetUserData)(void* canvas, void* userData);
  void* (*ExternalCanvasGetUserData)(void* canvas);
  void (*ExternalCanvasSetName)(void* object, const char* name);
};
}
static_assert(sizeof(TTavikScriptPluginCallbacks) == 23 * sizeof(void*));

// The one table every plugin receives; read-only.
const TTavikScriptPluginCallbacks& PluginCallbacks();
// The program's allocator as the record plugins adopt.
TTavikPluginMemoryManager ProgramMemoryManager();

// Runs the global script procedure name (no parameters, no result) on a
// code runner of its own on this thread. Raises "CallProc: Invalid procedure
// "%s"" for anything else; the procedure's errors pass on.
void CallProc(TScriptCompiler& compiler, const std::string& name);
