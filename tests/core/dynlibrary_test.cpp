#include "core/dynlibrary.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <functional>
#include <string>

#include "core/cryptolibrary.h"
#include "core/digest.h"
#include "core/netlibraries.h"
#include "core/zip.h"
#include "core/ziplibrary.h"
#include "tests/loaded_library.h"
#include "tests/raised_by.h"

// Declared only: a function no library has.
extern "C" int tavik_no_such_function();

namespace {

#define ZLIB_TEST_FUNCTIONS(X) X(zlibVersion) X(tavik_no_such_function)
TAVIK_LIBRARY(TZlibWithMissingFunction, OpenZlibWithMissingFunction, "zlib", "libz.so.1", ZLIB_TEST_FUNCTIONS)

}  // namespace

// Its own process: nothing else here may open the libraries first.
TEST(DynLibrary, OpenedByTheFirstUseOnly) {
  // In this order: libzip brings libcrypto along.
  const TLibraryUse uses[] = {
      {"libcrypto.so.3",
       [] { EXPECT_EQ(HashString(EHashAlgo::SHA1, "abc"), "a9993e364706816aba3e25717850c26c9cd0d89d"); }},
      {"libzip.so.4", [] { EXPECT_TRUE(ZipReadEntries(TAVIK_TEST_SOURCE_DIR "/dynlibrary_test.cpp").empty()); }},
  };
  // What runs without them: hashes of the program's own, an absent archive.
  EXPECT_EQ(HashString(EHashAlgo::CRC32, "abc"), "352441C2");
  EXPECT_TRUE(ZipReadEntries("/nonexistent/a.zip").empty());
  ExpectOpenedByFirstUseOnly(uses);
}

TEST(DynLibrary, MissingLibraryOrFunctionIsAnError) {
  struct TCase {
    std::string Expected;
    std::function<void()> Open;
  };
  const std::string missing = std::string(" is missing: ") + MISSING_REASON;
  const TCase cases[] = {
      {"libcurl" + missing, [] { OpenedLibrary<TMissingLibrary<TCurlLibrary>>(); }},
      {"libssl" + missing, [] { OpenedLibrary<TMissingLibrary<TSslLibrary>>(); }},
      {"libcrypto" + missing, [] { OpenedLibrary<TMissingLibrary<TCryptoLibrary>>(); }},
      {"libzip" + missing, [] { OpenedLibrary<TMissingLibrary<TZipLibrary>>(); }},
      {"zlib is missing: tavik_no_such_function not found", [] { OpenZlibWithMissingFunction(); }},
  };
  for (const TCase& c : cases) {
    EXPECT_EQ(RaisedBy(c.Open), c.Expected);
    // Every later use fails the same way.
    EXPECT_EQ(RaisedBy(c.Open), c.Expected);
  }
}
