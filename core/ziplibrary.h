// libzip, opened on its first use (with libcrypto and libbz2, which it
// links): only scripts that read or write archives need it.
//
// A call reads ZipLibrary().zip_open(...); the types are the header's own.
#pragma once

#include <zip.h>

#include "core/dynlibrary.h"

#define TAVIK_ZIP_FUNCTIONS(X)                                                                              \
  X(zip_open) X(zip_open_from_source) X(zip_close) X(zip_discard) X(zip_strerror)                           \
  X(zip_error_init) X(zip_error_init_with_code) X(zip_error_strerror) X(zip_error_fini)                     \
  X(zip_get_num_entries) X(zip_get_name) X(zip_name_locate) X(zip_stat) X(zip_stat_index) X(zip_stat_init)  \
  X(zip_file_get_external_attributes) X(zip_fopen) X(zip_fopen_index) X(zip_fread) X(zip_fclose)            \
  X(zip_file_strerror) X(zip_file_add) X(zip_source_buffer) X(zip_source_buffer_create) X(zip_source_file)  \
  X(zip_source_free)

// Raises "libzip is missing: ..." when it or one of its functions is not
// there.
TAVIK_LIBRARY(TZipLibrary, ZipLibrary, "libzip", "libzip.so.4", TAVIK_ZIP_FUNCTIONS)
