#include "core/netlibraries.h"

#include <dlfcn.h>

#include <string>

#include "core/base.h"

namespace {

// Opens soname and fills every member through resolve; the error text of
// the first failure, empty when all was found.
template <class TLibrary, class TResolve>
std::string Open(const char* soname, TLibrary& library, TResolve resolve) {
  void* handle = dlopen(soname, RTLD_NOW | RTLD_LOCAL);
  if (handle == nullptr) return dlerror();
  std::string missing;
  resolve(handle, library, missing);
  return missing;
}

template <class TFunction>
void Bind(void* handle, const char* name, TFunction& function, std::string& missing) {
  if (!missing.empty()) return;
  function = reinterpret_cast<TFunction>(dlsym(handle, name));
  if (function == nullptr) missing = std::string(name) + " not found";
}

template <class TLibrary>
const TLibrary& Checked(const char* what, const TLibrary& library, const std::string& error) {
  if (!error.empty()) RaiseTavikException("%s is missing: %s", what, error);
  return library;
}

}  // namespace

const TCurlLibrary& CurlLibrary() {
  static TCurlLibrary library;
  static const std::string error = Open("libcurl.so.4", library, [](void* handle, TCurlLibrary& l, std::string& missing) {
#define TAVIK_CURL_BIND(name) Bind(handle, "curl_" #name, l.name, missing);
    TAVIK_CURL_FUNCTIONS(TAVIK_CURL_BIND)
#undef TAVIK_CURL_BIND
  });
  return Checked("libcurl", library, error);
}

const TSslLibrary& SslLibrary() {
  static TSslLibrary library;
  static const std::string error = Open("libssl.so.3", library, [](void* handle, TSslLibrary& l, std::string& missing) {
#define TAVIK_SSL_BIND(name) Bind(handle, #name, l.name, missing);
    TAVIK_SSL_FUNCTIONS(TAVIK_SSL_BIND)
#undef TAVIK_SSL_BIND
  });
  return Checked("libssl", library, error);
}
