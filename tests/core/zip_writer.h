// Zip fixtures for tests, written with libzip calls the program itself never
// makes: entries in order, folders for names ending in "/", symbolic links
// on request.
#pragma once

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "core/ziplibrary.h"

struct TEntry {
  std::string name, data;
  bool symlink = false;
};

#define ZIP_WRITER_FUNCTIONS(X) \
  X(zip_open) X(zip_dir_add) X(zip_file_add) X(zip_source_buffer) X(zip_file_set_external_attributes) X(zip_close)
TAVIK_LIBRARY(TZipWriter, OpenZipWriter, "libzip", "libzip.so.4", ZIP_WRITER_FUNCTIONS)

inline void MakeZip(const std::string& file, const std::vector<TEntry>& entries) {
  const TZipWriter& zip = OpenZipWriter();
  int code = 0;
  zip_t* z = zip.zip_open(file.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &code);
  ASSERT_NE(z, nullptr);
  for (const TEntry& e : entries) {
    zip_int64_t i;
    if (e.name.back() == '/') {
      i = zip.zip_dir_add(z, e.name.c_str(), 0);
    } else {
      i = zip.zip_file_add(z, e.name.c_str(), zip.zip_source_buffer(z, e.data.data(), e.data.size(), 0), 0);
    }
    ASSERT_GE(i, 0) << e.name;
    if (e.symlink) zip.zip_file_set_external_attributes(z, i, 0, ZIP_OPSYS_UNIX, (S_IFLNK | 0777u) << 16);
  }
  ASSERT_EQ(zip.zip_close(z), 0);
}
