/*
 * Reads what a shared library declares into strings of its own, then passes these on to a
 * compiler. The constructor does all the reading: it looks up the exports, copies headers, types
 * and source text, and attaches the plugin last. Import must come after that and works from the
 * stored copies, while Dump turns the same copies into text. Every export is optional: a lookup
 * that finds nothing leaves a null pointer, which is tested before each call.
 */
#include "host/scriptplugin.h"

#include <dlfcn.h>

#include <memory>

#include "core/script_pluginloader.h"
#include "host/plugincallbacks.h"
#include "host/scriptcompiler.h"

namespace {

// The plugin writes C texts; blanks and control characters around them are
// not part of the declaration.
std::string TrimControl(const std::string& text) {
  // The casts matter where char is signed: a UTF-8 byte above 127 would be negative there and be
  // cut as if it were a blank. A text of blanks only gives an empty string.
  size_t first = 0;
  size_t last = text.size();
  while (first < last && static_cast<unsigned char>(text[first]) < 33) ++first;
  while (last > first && static_cast<unsigned char>(text[last - 1]) < 33) --last;
  return text.substr(first, last - first);
}

// Adds the semicolon only when it is missing; an empty text becomes ";".
std::string WithSemicolon(std::string text) {
  if (text.empty() || text.back() != ';') text += ';';
  return text;
}

// A fresh zeroed buffer of the ABI's size, so that a plugin that writes
// nothing leaves an empty text rather than garbage.
struct TTextBuffer {
  std::unique_ptr<char[]> Data{new char[TTavikScriptPlugin::TEXT_BUFFER_SIZE]()};
  // Cut at the last byte too, should a plugin fill the whole buffer.
  std::string Text() const { return std::string(Data.get(), strnlen(Data.get(), TTavikScriptPlugin::TEXT_BUFFER_SIZE)); }
};

// Null when the library lacks the name. Nothing checks that T matches the plugin's real signature,
// so the aliases in the class must agree with the ABI.
template <class T> T Export(void* handle, const char* name) { return reinterpret_cast<T>(dlsym(handle, name)); }

constexpr std::string_view NativeMarker = "native;";

}  // namespace

TTavikScriptPlugin::TTavikScriptPlugin(const std::string& fileName, const TStringArray& searchFolders)
    : FFileName(fileName) {
  FHandle = LoadPlugin(FFileName, searchFolders);
  Load();
}

TTavikScriptPlugin::~TTavikScriptPlugin() {
  if (FOnDetach) {
    try {
      FOnDetach();
    } catch (...) {
    }
  }
  // The library itself stays loaded: the process-wide loader hands the same
  // handle to every later load of the name, which must not find it closed.
}

void TTavikScriptPlugin::Load() {
  FGetFunctionInfo = Export<TGetFunctionInfo>(FHandle, "GetFunctionInfo");
  FGetFunctionCount = Export<TGetCount>(FHandle, "GetFunctionCount");
  FGetTypeInfo = Export<TGetTypeInfo>(FHandle, "GetTypeInfo");
  FGetTypeCount = Export<TGetCount>(FHandle, "GetTypeCount");
  FGetCode = Export<TGetCode>(FHandle, "GetCode");
  FGetCodeLength = Export<TGetCount>(FHandle, "GetCodeLength");
  FSetPluginMemManager = Export<TSetMemManager>(FHandle, "SetPluginMemManager");
  FOnAttach = Export<TAttach>(FHandle, "OnAttach");
  FOnDetach = Export<TNotify>(FHandle, "OnDetach");
  FOnPause = Export<TNotify>(FHandle, "OnPause");
  FOnResume = Export<TNotify>(FHandle, "OnResume");
  FOnStop = Export<TNotify>(FHandle, "OnStop");
  FRegisterTavikPlugin = Export<TRegister>(FHandle, "RegisterTavikPlugin");

  if (FGetFunctionCount && FGetFunctionInfo) {
    const int32_t count = FGetFunctionCount();
    for (int32_t i = 0; i < count; ++i) {
      TTextBuffer buffer;
      char* text = buffer.Data.get();
      TTavikScriptPluginMethod method;
      // The plugin must write into the buffer that text points to: the result is read from the
      // buffer, so pointing text elsewhere has no effect.
      FGetFunctionInfo(i, &method.Address, &text);
      method.Header = WithSemicolon(TrimControl(buffer.Text()));
      const std::string& h = method.Header;
      // The semicolon was added before this test, so "procedure Foo; native" matches too. Its 22
      // characters, semicolon included, lose the last 7, and trimming the rest leaves "procedure
      // Foo;". The size test comes first because the subtraction would wrap on a shorter header.
      method.Native = h.size() >= NativeMarker.size() && h.compare(h.size() - NativeMarker.size(), NativeMarker.size(), NativeMarker) == 0;
      if (method.Native) method.Header = WithSemicolon(TrimControl(h.substr(0, h.size() - NativeMarker.size())));
      FFunctions.push_back(std::move(method));
    }
  }
  if (FGetTypeCount && FGetTypeInfo) {
    const int32_t count = FGetTypeCount();
    for (int32_t i = 0; i < count; ++i) {
      TTextBuffer name;
      TTextBuffer definition;
      char* nameText = name.Data.get();
      char* definitionText = definition.Data.get();
      FGetTypeInfo(i, &nameText, &definitionText);
      FTypes.push_back({TrimControl(name.Text()), WithSemicolon(TrimControl(definition.Text()))});
    }
  }
  if (FGetCodeLength && FGetCode) {
    const int32_t length = FGetCodeLength();
    if (length > 0) {
      // One zeroed byte more than the reported length leaves room for a terminator. The text ends
      // at the first zero byte, or at length if there is none.
      std::unique_ptr<char[]> buffer(new char[static_cast<size_t>(length) + 1]());
      char* text = buffer.get();
      FGetCode(&text);
      FCode = std::string(buffer.get(), strnlen(buffer.get(), static_cast<size_t>(length)));
    }
  }
  if (FOnAttach) FOnAttach(nullptr);
}

void TTavikScriptPlugin::Import(TScriptCompiler& compiler) {
  // Types go in before the functions, so a header that names one finds it already declared.
  for (const TTavikScriptPluginType& type : FTypes) compiler.addGlobalType(type.Definition, type.Name);
  for (const TTavikScriptPluginMethod& method : FFunctions) {
    // A native routine is registered by its bare address; the others go in with the platform's
    // default C calling convention.
    if (method.Native)
      compiler.addGlobalFunc(method.Header, method.Address);
    else
      compiler.addPluginFunction(method.Header, method.Address, FFI_DEFAULT_ABI);
  }
  if (!FCode.empty()) compiler.addPluginCode(FCode);

  FMemoryManager = ProgramMemoryManager();
  if (FSetPluginMemManager) FSetPluginMemManager(FMemoryManager);
  // The plugin receives a pointer to this member, and FileName points into FFileName, so both stay
  // valid only as long as this object lives. All fields are set before the plugin is called.
  FInfo.Version = PLUGIN_VERSION;
  FInfo.MajorVersion = PLUGIN_VERSION;
  FInfo.FileName = FFileName.c_str();
  FInfo.Compiler = &compiler;
  if (FRegisterTavikPlugin) FRegisterTavikPlugin(&FInfo, &PluginCallbacks());
}

TStringArray TTavikScriptPlugin::Dump() const {
  TStringArray lines;
  for (const TTavikScriptPluginType& type : FTypes) lines.push_back("type " + type.Name + " = " + type.Definition);
  // The header already ends with ";", so the line reads "procedure Foo;external;". The native
  // marker was cut off while loading and does not show here.
  for (const TTavikScriptPluginMethod& method : FFunctions) lines.push_back(method.Header + "external;");
  if (!FCode.empty()) lines.push_back(FCode);
  return lines;
}

// Does nothing for a plugin without the export. Unlike the detach call in the destructor, no
// exception is caught here.
void TTavikScriptPlugin::NotifyPause() const {
  if (FOnPause) FOnPause();
}

void TTavikScriptPlugin::NotifyResume() const {
  if (FOnResume) FOnResume();
}

void TTavikScriptPlugin::NotifyStop() const {
  if (FOnStop) FOnStop();
}
