// Shared libraries opened with dlopen on their first use. A process that
// never needs one (most scripts never read a TIFF, hash, unzip or go online)
// then neither loads nor relocates it, nor the libraries it pulls in.
//
// A library is a struct of function pointers, each typed as the library's
// own header declares it, with the library's name and soname:
//
//   #define TAVIK_TIFF_FUNCTIONS(X) X(TIFFOpen) X(TIFFClose)
//   TAVIK_LIBRARY(TTiffLibrary, TiffLibrary, "libtiff", "libtiff.so.6", TAVIK_TIFF_FUNCTIONS)
//
// TiffLibrary(), that is OpenedLibrary<TTiffLibrary>(), opens it once per
// process and returns the filled table, or raises "libtiff is missing:
// <reason>" when the library or one of its functions is not there (on this
// call and every later one).
#pragma once

#include <string>

class TLibraryLoader {
public:
  explicit TLibraryLoader(const char* soname);

  // Looks name up; after the first failure nothing more is looked up.
  template <class TFunction>
  void Bind(const char* name, TFunction& function) {
    function = reinterpret_cast<TFunction>(Symbol(name));
  }
  // Why the library is not usable, empty when all was found.
  const std::string& Error() const { return FError; }

private:
  void* Symbol(const char* name);

  void* FHandle = nullptr;
  std::string FError;
};

[[noreturn]] void RaiseLibraryMissing(const char* name, const std::string& reason);

template <class TLibrary>
const TLibrary& OpenedLibrary() {
  struct TOpened {
    TLibrary Library;
    std::string Error;
  };
  static const TOpened opened = [] {
    TOpened result;
    TLibraryLoader loader(TLibrary::SONAME);
    result.Library.Bind(loader);
    result.Error = loader.Error();
    return result;
  }();
  if (!opened.Error.empty()) RaiseLibraryMissing(TLibrary::NAME, opened.Error);
  return opened.Library;
}

// A member per function the list names, and the Bind that fills them.
#define TAVIK_LIBRARY_MEMBER(name) decltype(&::name) name = nullptr;
#define TAVIK_LIBRARY_BIND(name) loader.Bind(#name, name);
#define TAVIK_LIBRARY_FUNCTIONS(LIST) \
  LIST(TAVIK_LIBRARY_MEMBER)          \
  void Bind(TLibraryLoader& loader) { LIST(TAVIK_LIBRARY_BIND) }

// The struct TYPE of the library NAME_ (soname SONAME_) whose functions
// LIST names, and ACCESSOR(), which opens it on its first call.
#define TAVIK_LIBRARY(TYPE, ACCESSOR, NAME_, SONAME_, LIST)                 \
  struct TYPE {                                                             \
    static constexpr const char* NAME = NAME_;                              \
    static constexpr const char* SONAME = SONAME_;                          \
    TAVIK_LIBRARY_FUNCTIONS(LIST)                                           \
  };                                                                        \
  inline const TYPE& ACCESSOR() { return OpenedLibrary<TYPE>(); }
