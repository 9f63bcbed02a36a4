// A native script plugin: a shared library that adds routines, types and
// script source to a script. Loading asks it for its declarations; importing
// declares them to a compiler and hands the plugin the host routine table.
// The exports and their record layouts are an ABI that plugins are built
// against.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/base.h"

class TScriptCompiler;

struct TTavikScriptPluginType {
  std::string Name;
  // Always ends with ";".
  std::string Definition;
};

struct TTavikScriptPluginMethod {
  // Always ends with ";", without the native-convention marker.
  std::string Header;
  void* Address = nullptr;
  // Follows the engine's own native convention rather than the C one.
  bool Native = false;
};

extern "C" {
struct TTavikScriptPluginInfo {
  int32_t Version;
  int32_t MajorVersion;
  const char* FileName;
  void* Compiler;
};

// The allocator record a plugin may adopt, field for field.
struct TTavikPluginMemoryManager {
  void* NeedLock;
  void* GetMem;
  void* FreeMem;
  void* FreeMemSize;
  void* AllocMem;
  void* ReAllocMem;
  void* MemSize;
  void* InitThread;
  void* DoneThread;
  void* RelocateHeap;
  void* GetHeapStatus;
  void* GetFPCHeapStatus;
};
}

class TTavikScriptPlugin {
public:
  static constexpr int32_t PLUGIN_VERSION = 2000;
  static constexpr size_t TEXT_BUFFER_SIZE = 4096;

  // Finds and loads the library (the extra folders are searched first) and
  // reads its declarations. Raises the loader's errors.
  TTavikScriptPlugin(const std::string& fileName, const TStringArray& searchFolders);
  // Detaches (ignoring the plugin's errors) and unloads.
  ~TTavikScriptPlugin();
  TTavikScriptPlugin(const TTavikScriptPlugin&) = delete;
  TTavikScriptPlugin& operator=(const TTavikScriptPlugin&) = delete;

  void Import(TScriptCompiler& compiler);
  // The declaration lines of a declaration dump.
  TStringArray Dump() const;

  void NotifyPause() const;
  void NotifyResume() const;
  void NotifyStop() const;

  const std::string& FileName() const { return FFileName; }
  const std::string& Code() const { return FCode; }
  const std::vector<TTavikScriptPluginType>& Types() const { return FTypes; }
  const std::vector<TTavikScriptPluginMethod>& Functions() const { return FFunctions; }

private:
  using TGetCount = int32_t (*)();
  using TGetFunctionInfo = int32_t (*)(int32_t index, void** address, char** header);
  using TGetTypeInfo = int32_t (*)(int32_t index, char** name, char** definition);
  using TGetCode = void (*)(char** code);
  using TSetMemManager = void (*)(TTavikPluginMemoryManager memoryManager);
  using TRegister = void (*)(TTavikScriptPluginInfo* info, const void* methods);
  using TAttach = void (*)(void* data);
  using TNotify = void (*)();

  std::string FFileName;
  void* FHandle = nullptr;
  TTavikScriptPluginInfo FInfo{};
  TTavikPluginMemoryManager FMemoryManager{};
  TGetFunctionInfo FGetFunctionInfo = nullptr;
  TGetCount FGetFunctionCount = nullptr;
  TGetTypeInfo FGetTypeInfo = nullptr;
  TGetCount FGetTypeCount = nullptr;
  TGetCode FGetCode = nullptr;
  TGetCount FGetCodeLength = nullptr;
  TSetMemManager FSetPluginMemManager = nullptr;
  TRegister FRegisterTavikPlugin = nullptr;
  TAttach FOnAttach = nullptr;
  TNotify FOnDetach = nullptr;
  TNotify FOnPause = nullptr;
  TNotify FOnResume = nullptr;
  TNotify FOnStop = nullptr;
  std::string FCode;
  std::vector<TTavikScriptPluginType> FTypes;
  std::vector<TTavikScriptPluginMethod> FFunctions;

  void Load();
};
