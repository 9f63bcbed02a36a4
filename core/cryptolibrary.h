// libcrypto, opened on its first use: some 17,000 relocations that a start
// would pay for every script, also one that never hashes, signs a token or
// goes online. libssl and libzip bring it in themselves when they open.
//
// A call reads CryptoLibrary().EVP_Digest(...); the types are the headers'
// own.
#pragma once

#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <openssl/x509v3.h>

#include "core/dynlibrary.h"

#define TAVIK_CRYPTO_FUNCTIONS(X)                                              \
  X(EVP_md5) X(EVP_sha1) X(EVP_sha256) X(EVP_sha512) X(EVP_Digest) X(HMAC)     \
  X(EVP_MD_CTX_new) X(EVP_MD_CTX_free) X(EVP_DigestInit_ex)                   \
  X(EVP_DigestUpdate) X(EVP_DigestFinal_ex)                                    \
  X(ERR_get_error) X(ERR_error_string)                                         \
  X(X509_VERIFY_PARAM_set1_ip_asc) X(X509_verify_cert_error_string)

// Raises "libcrypto is missing: ..." when it or one of its functions is not
// there.
TAVIK_LIBRARY(TCryptoLibrary, CryptoLibrary, "libcrypto", "libcrypto.so.3", TAVIK_CRYPTO_FUNCTIONS)
