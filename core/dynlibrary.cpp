/*
 * Opens a shared library and looks up its functions, keeping the first failure as text for the
 * caller to raise.
 */
#include "core/dynlibrary.h"

#include <dlfcn.h>

#include "core/base.h"

TLibraryLoader::TLibraryLoader(const char* soname) {
  FHandle = dlopen(soname, RTLD_NOW | RTLD_LOCAL);
  if (FHandle == nullptr) FError = dlerror();
}

void* TLibraryLoader::Symbol(const char* name) {
  // Also stops here after a failed open, when FHandle is null.
  if (!FError.empty()) return nullptr;
  void* symbol = dlsym(FHandle, name);
  if (symbol == nullptr) FError = std::string(name) + " not found";
  return symbol;
}

void RaiseLibraryMissing(const char* name, const std::string& reason) {
  RaiseTavikException("%s is missing: %s", name, reason);
}
