#include "target/target_plugin.h"

#include <dlfcn.h>

#include <chrono>
#include <stdexcept>

#include "core/env.h"
#include "core/fs.h"
#include "core/script_pluginloader.h"
#include "target/externalcanvas.h"
#include "target/target.h"

namespace {

TTavikPluginTarget& P(void* target) { return *static_cast<TTavikPluginTarget*>(target); }

// The entry point, or the error that names the missing export.
template <class F>
F* Need(F* Entry, const char* Name) {
  if (Entry == nullptr) RaiseTavikException("TavikPluginTarget: \"TavikPluginTarget_%s\" is not exported", Name);
  return Entry;
}
#define PLUGIN_CALL(target, name, ...) Need(P(target).name, #name)(P(target).Target __VA_OPT__(, ) __VA_ARGS__)

int32_t ButtonCode(EMouseButton Button) { return static_cast<int32_t>(MouseButtonToXButton(Button)); }

void GetDimensions(void* t, int32_t& width, int32_t& height) { PLUGIN_CALL(t, GetDimensions, &width, &height); }
bool GetImageData(void* t, int32_t x, int32_t y, int32_t width, int32_t height, TColorBGRA*& data,
                  int32_t& dataWidth) {
  return PLUGIN_CALL(t, GetImageData, x, y, width, height, &data, &dataWidth);
}
// The plugin answers for its own source; nothing to ask.
bool IsValid(void*) { return true; }
void KeyDown(void* t, EKeyCode key) { PLUGIN_CALL(t, KeyDown, static_cast<int32_t>(key)); }
void KeyUp(void* t, EKeyCode key) { PLUGIN_CALL(t, KeyUp, static_cast<int32_t>(key)); }
void KeySend(void* t, const char* text, int32_t length, const int32_t* sleeps) {
  PLUGIN_CALL(t, KeySend, text, length, sleeps);
}
bool KeyPressed(void* t, EKeyCode key) { return PLUGIN_CALL(t, KeyPressed, static_cast<int32_t>(key)); }
void MouseTeleport(void* t, TPoint p) { PLUGIN_CALL(t, MouseTeleport, p.X, p.Y); }
TPoint MousePosition(void* t) {
  TPoint p{0, 0};
  PLUGIN_CALL(t, MousePosition, &p.X, &p.Y);
  return p;
}
bool MousePressed(void* t, EMouseButton button) { return PLUGIN_CALL(t, MousePressed, ButtonCode(button)); }
void MouseDown(void* t, EMouseButton button) { PLUGIN_CALL(t, MouseDown, ButtonCode(button)); }
void MouseUp(void* t, EMouseButton button) { PLUGIN_CALL(t, MouseUp, ButtonCode(button)); }
void MouseScroll(void* t, int32_t scrolls) { PLUGIN_CALL(t, MouseScroll, scrolls); }

}  // namespace

void* LoadTargetLibrary(const std::string& Plugin, const char* Prefix, std::string& FileName) {
  std::string found = Plugin;
  void* lib;
  try {
    lib = LoadPlugin(found);
  } catch (const std::exception& e) {
    throw std::runtime_error(std::string(Prefix) + e.what());
  }
  FileName = TTavikPath::PathExtractRelative(TavikEnv::TavikPath, found);
  return lib;
}

void* TargetLibrarySymbol(void* Lib, const std::string& Name) { return dlsym(Lib, Name.c_str()); }

TTavikPluginTarget LoadPluginTarget(const std::string& Plugin) {
  TTavikPluginTarget p;
  p.Lib = LoadTargetLibrary(Plugin, "LoadPluginTarget: ", p.FileName);
#define TAVIK_PLUGIN_TARGET_RESOLVE(name, ...) ResolveExport(p.Lib, "TavikPluginTarget_" #name, p.name);
  TAVIK_PLUGIN_TARGET_EXPORTS(TAVIK_PLUGIN_TARGET_RESOLVE)
#undef TAVIK_PLUGIN_TARGET_RESOLVE
  return p;
}

TTavikPluginTarget RequestPluginTarget(const std::string& Plugin, const std::string& Args) {
  TTavikPluginTarget p = LoadPluginTarget(Plugin);
  p.Target = Need(p.Request, "Request")(Args.c_str());
  return p;
}

TTavikPluginTarget RequestPluginTarget(const std::string& Plugin, const std::string& Args,
                                       TTavikExternalCanvas*& Canvas) {
  TTavikPluginTarget p = LoadPluginTarget(Plugin);
  p.Target = Need(p.RequestWithDebugImage, "RequestWithDebugImage")(Args.c_str(), &Canvas);
  if (Canvas && Canvas->AutoResize && p.GetDimensions)
    p.DebugImageThread = std::make_unique<TUpdateDebugImageThread>(Canvas, p.Target, p.GetDimensions);
  return p;
}

TTargetOperations PluginTargetOperations() {
  TTargetOperations ops;
  TAVIK_LIBRARY_TARGET_OPERATIONS(ops);
  return ops;
}

TUpdateDebugImageThread::TUpdateDebugImageThread(TTavikExternalCanvas* Canvas, void* Target,
                                                 TGetDimensions GetDimensions)
    : TThread(STACK_SIZE), FCanvas(Canvas), FTarget(Target), FGetDimensions(GetDimensions) {
  FCanvas->SetDestroyHook([this] {
    Stop();
    std::lock_guard<std::mutex> guard(FMutex);
    FCanvas = nullptr;
  });
  Start();
}

TUpdateDebugImageThread::~TUpdateDebugImageThread() {
  Stop();
  std::lock_guard<std::mutex> guard(FMutex);
  if (FCanvas) FCanvas->SetDestroyHook({});
}

void TUpdateDebugImageThread::Stop() {
  {
    std::lock_guard<std::mutex> guard(FMutex);
    Terminate();
  }
  FWake.notify_all();
  WaitFor();
}

void TUpdateDebugImageThread::Execute() {
  int32_t lastWidth = 0, lastHeight = 0;
  while (!Terminated()) {
    int32_t width = 0, height = 0;
    FGetDimensions(FTarget, &width, &height);
    int32_t wait = INTERVAL_MS;
    if (width != lastWidth || height != lastHeight) {
      try {
        if (FCanvas->TryResize(width, height)) {
          lastWidth = width;
          lastHeight = height;
        } else {
          wait = BUSY_RETRY_MS;
        }
      } catch (const std::exception&) {
        return;
      }
    }
    std::unique_lock<std::mutex> lock(FMutex);
    FWake.wait_for(lock, std::chrono::milliseconds(wait), [this] { return Terminated(); });
  }
}
