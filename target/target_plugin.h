// The PLUGIN kind: pixels and input from a native library exporting the
// TavikPluginTarget_ functions. The target resolves them when it is set; a
// missing one is reported when its operation is first used. The second form
// of set-up also hands out a canvas over the plugin's memory for overlays,
// which a thread keeps at the size of the target.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

#include "core/threading.h"
#include "image/colormath.h"

class TTavikExternalCanvas;

// OP(name, result, parameters): the library's exports, each named
// "TavikPluginTarget_" + name, in the order of the record; C calling
// convention. "var" arguments are pointers the plugin writes through.
#define TAVIK_PLUGIN_TARGET_EXPORTS(OP)                                                                     \
  OP(Request, void*, const char* Args)                                                                      \
  OP(RequestWithDebugImage, void*, const char* Args, TTavikExternalCanvas** Canvas)                         \
  OP(Release, void, void* Target)                                                                           \
  OP(GetDimensions, void, void* Target, int32_t* Width, int32_t* Height)                                    \
  OP(GetImageData, bool, void* Target, int32_t X, int32_t Y, int32_t Width, int32_t Height,                 \
     TColorBGRA** Data, int32_t* DataWidth)                                                                 \
  OP(MousePressed, bool, void* Target, int32_t Button)                                                      \
  OP(MousePosition, void, void* Target, int32_t* X, int32_t* Y)                                             \
  OP(MouseTeleport, void, void* Target, int32_t X, int32_t Y)                                               \
  OP(MouseUp, void, void* Target, int32_t Button)                                                           \
  OP(MouseDown, void, void* Target, int32_t Button)                                                         \
  OP(MouseScroll, void, void* Target, int32_t Scrolls)                                                      \
  OP(KeyDown, void, void* Target, int32_t Key)                                                              \
  OP(KeyUp, void, void* Target, int32_t Key)                                                                \
  OP(KeySend, void, void* Target, const char* Text, int32_t TextLength, const int32_t* SleepTimes)          \
  OP(KeyPressed, bool, void* Target, int32_t Key)

// Keeps a debug canvas at the size the plugin reports: asks every second,
// resizes on a change. Stops when its owner frees it or the canvas goes; a
// failed resize (a canvas in direct mode) ends it as well.
class TUpdateDebugImageThread final : public TThread {
public:
  static constexpr size_t STACK_SIZE = 262144;
  static constexpr int32_t INTERVAL_MS = 1000;
  // How soon it tries again while another thread holds the canvas.
  static constexpr int32_t BUSY_RETRY_MS = 50;

  using TGetDimensions = void (*)(void* Target, int32_t* Width, int32_t* Height);
  // Starts at once.
  TUpdateDebugImageThread(TTavikExternalCanvas* Canvas, void* Target, TGetDimensions GetDimensions);
  ~TUpdateDebugImageThread() override;

  // Asks the thread to end, wakes it and waits for it.
  void Stop();

protected:
  void Execute() override;

private:
  TTavikExternalCanvas* FCanvas;
  void* FTarget;
  TGetDimensions FGetDimensions;
  std::mutex FMutex;
  std::condition_variable FWake;
};

struct TTavikPluginTarget {
  void* Lib = nullptr;
  // The library's path as found, relative to the program folder.
  std::string FileName;
  // The plugin's handle, passed first to every export but the requests.
  void* Target = nullptr;
  std::unique_ptr<TUpdateDebugImageThread> DebugImageThread;
#define TAVIK_PLUGIN_TARGET_FIELD(name, result, ...) result (*name)(__VA_ARGS__) = nullptr;
  TAVIK_PLUGIN_TARGET_EXPORTS(TAVIK_PLUGIN_TARGET_FIELD)
#undef TAVIK_PLUGIN_TARGET_FIELD
};

// Loads the library (once per requested name for the whole process) and
// resolves the exports; a missing one stays nil. A library that cannot be
// found or loaded raises "LoadPluginTarget: " and the loader's message.
TTavikPluginTarget LoadPluginTarget(const std::string& Plugin);
// Loads and asks the plugin for a target (an empty Args is passed as an
// empty text), raising when the request export is missing. The second form
// also receives the plugin's canvas; one made for automatic resizing gets a
// TUpdateDebugImageThread when the plugin can report its dimensions.
TTavikPluginTarget RequestPluginTarget(const std::string& Plugin, const std::string& Args);
TTavikPluginTarget RequestPluginTarget(const std::string& Plugin, const std::string& Args,
                                       TTavikExternalCanvas*& Canvas);

// What both library kinds share: LoadPlugin, with its errors raised again
// as plain exceptions behind Prefix, and the found file relative to the
// program folder. Returns the library handle.
void* LoadTargetLibrary(const std::string& Plugin, const char* Prefix, std::string& FileName);
// The address of an exported symbol, or null.
void* TargetLibrarySymbol(void* Lib, const std::string& Name);
template <class F>
void ResolveExport(void* Lib, const std::string& Name, F*& Entry) {
  Entry = reinterpret_cast<F*>(TargetLibrarySymbol(Lib, Name));
}
