// For the tests of libraries opened on first use.
#pragma once

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <functional>
#include <span>

// Whether soname is loaded into this process; never loads it.
inline bool Loaded(const char* soname) {
  void* handle = dlopen(soname, RTLD_LAZY | RTLD_NOLOAD);
  if (handle != nullptr) dlclose(handle);
  return handle != nullptr;
}

// A library and something the program does that needs it.
struct TLibraryUse {
  const char* SoName;
  std::function<void()> Use;
};

// Runs the uses in order: before each, neither its library nor those of the
// uses after it are loaded; after it, its own is.
inline void ExpectOpenedByFirstUseOnly(std::span<const TLibraryUse> uses) {
  for (size_t i = 0; i < uses.size(); ++i) {
    for (size_t j = i; j < uses.size(); ++j) ASSERT_FALSE(Loaded(uses[j].SoName)) << uses[j].SoName;
    uses[i].Use();
    EXPECT_TRUE(Loaded(uses[i].SoName)) << uses[i].SoName;
  }
}

// TLibrary's table under a soname that is nowhere.
template <class TLibrary>
struct TMissingLibrary : TLibrary {
  static constexpr const char* SONAME = "libtavik-missing.so.0";
};

// What opening such a library raises.
constexpr const char* MISSING_REASON =
    "libtavik-missing.so.0: cannot open shared object file: No such file or directory";
