#include "core/ssl.h"

#include <dlfcn.h>
#include <link.h>

#include <mutex>
#include <string>

#include "core/base.h"
#include "core/cryptolibrary.h"
#include "core/initializations.h"
#include "core/netlibraries.h"

namespace {

// The file the dynamic loader opened for an already loaded library.
std::string LoadedPath(const char* soname) {
  void* handle = dlopen(soname, RTLD_LAZY | RTLD_NOLOAD);
  if (!handle) return "";
  std::string path;
  link_map* map = nullptr;
  if (dlinfo(handle, RTLD_DI_LINKMAP, &map) == 0 && map && map->l_name) path = map->l_name;
  dlclose(handle);
  return path;
}

const TInitMethodRegistration ExtractRegistration(2, ExtractOpenSSL, "Extract OpenSSL", 0);

}  // namespace

bool LoadSSL(bool Debug) {
  static std::once_flag once;
  static bool loaded = false;
  static std::string error;
  std::call_once(once, [] {
    try {
      loaded = SslLibrary().OPENSSL_init_ssl(OPENSSL_INIT_LOAD_SSL_STRINGS | OPENSSL_INIT_LOAD_CRYPTO_STRINGS,
                                             nullptr) == 1;
      if (!loaded) error = CryptoLibrary().ERR_error_string(CryptoLibrary().ERR_get_error(), nullptr);
    } catch (const ETavikException& e) {
      error = e.Message;
    }
  });
  if (Debug) {
    if (loaded) {
      OutputLine("SSL is loaded");
      OutputLine("SSLLib: " + LoadedPath("libssl.so.3"));
      OutputLine("SSLUtil: " + LoadedPath("libcrypto.so.3"));
    } else {
      OutputLine("SSL is not loaded: " + error);
    }
  }
  return loaded;
}

void ExtractOpenSSL() {}
