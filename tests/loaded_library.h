// For the tests of libraries opened on first use.
#pragma once

#include <dlfcn.h>

// Whether soname is loaded into this process; never loads it.
inline bool Loaded(const char* soname) {
  void* handle = dlopen(soname, RTLD_LAZY | RTLD_NOLOAD);
  if (handle != nullptr) dlclose(handle);
  return handle != nullptr;
}

// TLibrary's table under a soname that is nowhere.
template <class TLibrary>
struct TMissingLibrary : TLibrary {
  static constexpr const char* SONAME = "libtavik-missing.so.0";
};

// What opening such a library raises.
constexpr const char* MISSING_REASON =
    "libtavik-missing.so.0: cannot open shared object file: No such file or directory";
