// libcurl and libssl, opened on their first use. Together they pull in some
// 25 shared libraries (GnuTLS, Kerberos, LDAP, SSH ...) whose loading and
// relocation every start would pay, also of a script that never goes
// online.
//
// A call reads CurlLibrary().easy_setopt(...) for curl_easy_setopt and
// SslLibrary().SSL_read(...) for SSL_read; the types are the headers' own.
#pragma once

#include <curl/curl.h>
#include <openssl/ssl.h>

#include "core/dynlibrary.h"

// curl_<name>, as member <name> (curl's type-checking macros keep the full
// names for themselves).
#define TAVIK_CURL_FUNCTIONS(X)                                                                                      \
  X(global_init)                                                                                                     \
  X(easy_init) X(easy_setopt) X(easy_getinfo) X(easy_perform) X(easy_reset) X(easy_cleanup) X(easy_strerror)        \
  X(slist_append) X(slist_free_all) X(mime_init) X(mime_addpart) X(mime_name) X(mime_filedata) X(mime_free)

#define TAVIK_SSL_FUNCTIONS(X)                                                                                       \
  X(OPENSSL_init_ssl)                                                                                                \
  X(TLS_client_method) X(SSL_CTX_new) X(SSL_CTX_free) X(SSL_CTX_set_default_verify_paths)                            \
  X(SSL_CTX_load_verify_locations) X(SSL_new) X(SSL_free) X(SSL_set_fd) X(SSL_ctrl) X(SSL_set_verify) X(SSL_get0_param) \
  X(SSL_set1_host) X(SSL_connect) X(SSL_get_verify_result) X(SSL_read) X(SSL_write) X(SSL_get_error) X(SSL_pending)

struct TCurlLibrary {
  static constexpr const char* NAME = "libcurl";
  static constexpr const char* SONAME = "libcurl.so.4";
#define TAVIK_CURL_MEMBER(name) decltype(&::curl_##name) name = nullptr;
#define TAVIK_CURL_BIND(name) loader.Bind("curl_" #name, name);
  TAVIK_CURL_FUNCTIONS(TAVIK_CURL_MEMBER)
  void Bind(TLibraryLoader& loader) { TAVIK_CURL_FUNCTIONS(TAVIK_CURL_BIND) }
#undef TAVIK_CURL_BIND
#undef TAVIK_CURL_MEMBER
};

// Raise "libcurl is missing: ..." ("libssl is missing: ...") when the
// library or one of its functions is not there.
inline const TCurlLibrary& CurlLibrary() { return OpenedLibrary<TCurlLibrary>(); }
TAVIK_LIBRARY(TSslLibrary, SslLibrary, "libssl", "libssl.so.3", TAVIK_SSL_FUNCTIONS)
