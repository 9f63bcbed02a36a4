// The host routine table plugins call, and calling script procedures by
// name.
#include "host/plugincallbacks.h"

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <vector>

#include "engine/foundation/nlmanaged.h"
#include "host/scriptcompiler.h"
#include "target/externalcanvas.h"

namespace {

const TTavikScriptPluginCallbacks& Host = PluginCallbacks();

}  // namespace

TEST(PluginCallbacks, TypeInfoIsFoundOrMadeOnceAndMeasured) {
  TScriptCompiler compiler("", "");
  compiler.addGlobalType("record A: Int8; B: Int32; end", "TRec");
  void* rec = Host.GetTypeInfo(&compiler, "TRec");
  ASSERT_NE(rec, nullptr);
  EXPECT_EQ(Host.GetTypeInfoSize(rec), 8);
  EXPECT_EQ(Host.GetTypeInfoFieldOffset(rec, "B"), 4);

  // A type expression is declared once, then found again.
  void* ints = Host.GetTypeInfo(&compiler, "array of Int32");
  ASSERT_NE(ints, nullptr);
  EXPECT_EQ(Host.GetTypeInfo(&compiler, "array of Int32"), ints);
  EXPECT_EQ(Host.GetTypeInfoFieldOffset(ints, "B"), -1);
  EXPECT_EQ(Host.GetTypeInfoSize(nullptr), -1);
  // Failures give nil, never an error.
  EXPECT_EQ(Host.GetTypeInfo(&compiler, "array of TNoSuchType"), nullptr);

  void* arr = Host.AllocateArray(ints, 2);
  EXPECT_EQ(Host.GetArrayLength(arr), 2);
  Host.SetArrayLength(ints, &arr, 5);
  EXPECT_EQ(Host.GetArrayLength(arr), 5);
  EXPECT_EQ(static_cast<int32_t*>(arr)[4], 0);
  NoltArrayRelease(arr);
  // Arrays of a type that is not a dynamic array are refused.
  EXPECT_THROW(Host.AllocateArray(rec, 2), nlException);
}

TEST(PluginCallbacks, RawArraysStartZeroedAndNeverChangeAShared) {
  EXPECT_EQ(Host.AllocateRawArray(4, 0), nullptr);
  EXPECT_EQ(Host.GetArrayLength(nullptr), 0);
  void* arr = Host.AllocateRawArray(4, 3);
  ASSERT_NE(arr, nullptr);
  EXPECT_EQ(NoltArrayHigh(arr), 2);
  EXPECT_EQ(NoltRefCount(arr), 1);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(static_cast<int32_t*>(arr)[i], 0);

  static_cast<int32_t*>(arr)[0] = 7;
  Host.ReAllocateRawArray(&arr, 4, 5);
  EXPECT_EQ(Host.GetArrayLength(arr), 5);
  EXPECT_EQ(static_cast<int32_t*>(arr)[0], 7);
  EXPECT_EQ(static_cast<int32_t*>(arr)[4], 0);

  // Also held by the script: the plugin gets a new zeroed array.
  void* scripts = arr;
  NoltAddRef(scripts);
  Host.ReAllocateRawArray(&arr, 4, 2);
  EXPECT_NE(arr, scripts);
  EXPECT_EQ(Host.GetArrayLength(arr), 2);
  EXPECT_EQ(static_cast<int32_t*>(arr)[0], 0);
  EXPECT_EQ(NoltRefCount(scripts), 1);
  EXPECT_EQ(Host.GetArrayLength(scripts), 5);
  EXPECT_EQ(static_cast<int32_t*>(scripts)[0], 7);

  Host.ReAllocateRawArray(&arr, 4, 0);
  EXPECT_EQ(arr, nullptr);
  NoltArrayRelease(scripts);
}

TEST(PluginCallbacks, StringsMemoryAndErrors) {
  void* text = Host.AllocateString("abc");
  EXPECT_EQ(NoltStringLength(text), 3);
  EXPECT_EQ(NoltRefCount(text), 1);
  NoltStringRelease(text);
  void* wide = Host.AllocateUnicodeString(u"héllo");
  EXPECT_EQ(NoltStringLength(wide), 5);
  NoltStringRelease(wide);

  void* block = Host.AllocMem(16);
  EXPECT_GE(Host.MemSize(block), 16u);
  EXPECT_EQ(static_cast<char*>(block)[15], 0);
  Host.ReAllocMem(&block, 64);
  EXPECT_GE(Host.MemSize(block), 64u);
  Host.FreeMem(block);

  try {
    Host.RaiseException("from the plugin");
    ADD_FAILURE();
  } catch (const ETavikException& e) {
    EXPECT_STREQ(e.what(), "from the plugin");
  }
}

// The plugin-target library of the target tests makes its debug canvas
// through these routines: it sets the memory, a user data it reads back and
// a name; a second export resizes the canvas.
TEST(PluginCallbacks, ExternalCanvasesFromAPlugin) {
  void* lib = dlopen(TARGET_TEST_PLUGIN, RTLD_NOW);
  ASSERT_NE(lib, nullptr) << dlerror();
  auto registerPlugin = reinterpret_cast<void (*)(void*, const void*)>(dlsym(lib, "RegisterTavikPlugin"));
  auto request =
      reinterpret_cast<void* (*)(const char*, void**)>(dlsym(lib, "TavikPluginTarget_RequestWithDebugImage"));
  auto resize = reinterpret_cast<void (*)(int32_t, int32_t)>(dlsym(lib, "TestResizeCanvas"));
  ASSERT_TRUE(registerPlugin && request && resize);
  registerPlugin(nullptr, &Host);

  for (const bool autoUpdate : {true, false}) {
    void* handle = nullptr;
    void* target = request(autoUpdate ? "auto" : "fixed", &handle);
    ASSERT_NE(handle, nullptr);
    auto* canvas = static_cast<TTavikExternalCanvas*>(handle);
    EXPECT_TRUE(canvas->FreeOnTerminate);
    EXPECT_EQ(canvas->AutoResize, autoUpdate);
    EXPECT_EQ(canvas->UserData, target);
    EXPECT_EQ(Host.ExternalCanvasGetUserData(canvas), target);
    EXPECT_EQ(canvas->Name, "debug canvas");
    EXPECT_EQ(canvas->Width(), 100);
    EXPECT_EQ(canvas->Height(), 50);
    EXPECT_EQ(canvas->Image().Data(), canvas->Data());  // over the plugin's memory
    canvas->SetDoubleBuffered(true);
    resize(120, 60);
    EXPECT_EQ(canvas->Width(), 120);
    EXPECT_EQ(canvas->Image().Height(), 60);
    delete canvas;
  }

  std::vector<TColorBGRA> pixels(4);
  TTavikExternalCanvas own;
  Host.ExternalCanvasSetMemory(&own, pixels.data(), 2, 2);
  EXPECT_EQ(own.Data(), pixels.data());
  const std::vector<std::pair<const char*, std::function<void()>>> nils = {
      {"ExternalCanvasSetMemory", [] { Host.ExternalCanvasSetMemory(nullptr, nullptr, 1, 1); }},
      {"ExternalCanvasSetSize", [] { Host.ExternalCanvasSetSize(nullptr, 1, 1); }},
      {"ExternalCanvasSetUserData", [] { Host.ExternalCanvasSetUserData(nullptr, nullptr); }},
      {"ExternalCanvasGetUserData", [] { Host.ExternalCanvasGetUserData(nullptr); }},
  };
  for (const auto& [routine, call] : nils) {
    try {
      call();
      ADD_FAILURE() << routine;
    } catch (const ETavikException& e) {
      EXPECT_EQ(std::string(e.what()), std::string(routine) + ": Canvas is nil");
    }
  }
}

TEST(CallProc, RunsParameterlessScriptProceduresOnly) {
  TScriptCompiler compiler(
      "var Calls: Int32;\n"
      "procedure Count; begin Calls := Calls + 1; end;\n"
      "function Answer: Int32; begin Result := 42; end;\n"
      "procedure Takes(X: Int32); begin end;\n"
      "procedure Fails; var z: Int32; begin Calls := 1 div z; end;\n"
      "begin end.",
      "test.tavik");
  compiler.addGlobalFunc("procedure Native;", nullptr);
  compiler.Compile();
  CallProc(compiler, "Count");
  CallProc(compiler, "Count");
  auto* calls = dynamic_cast<TNoltGlobalVar*>(compiler.GlobalDeclarations->Get("Calls", cpNone));
  ASSERT_NE(calls, nullptr);
  EXPECT_EQ(*static_cast<int32_t*>(calls->Ptr), 2);

  for (const char* name : {"Answer", "Takes", "Native", "Missing", "Calls"}) {
    try {
      CallProc(compiler, name);
      ADD_FAILURE() << name;
    } catch (const ETavikException& e) {
      EXPECT_EQ(std::string(e.what()), "CallProc: Invalid procedure \"" + std::string(name) + "\"");
    }
  }
  EXPECT_THROW(CallProc(compiler, "Fails"), nlException);
}
