/*
 * Captures the output of two LoadSSL calls and one ExtractOpenSSL call, and expects exactly three
 * lines: the loaded message, then the full paths of libssl.so.3 and libcrypto.so.3.
 */
#include "core/ssl.h"

#include <gtest/gtest.h>

#include "core/base.h"

TEST(SSL, LoadsTheSystemLibraries) {
  std::vector<std::string> lines;
  OutputLineHook = [&](const std::string& line) { lines.push_back(line); };
  EXPECT_TRUE(LoadSSL(true));
  EXPECT_TRUE(LoadSSL());
  ExtractOpenSSL();  // nothing embedded: writes nothing
  // The hook refers to the local list, so it is cleared before an assertion can leave the test.
  OutputLineHook = nullptr;
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[0], "SSL is loaded");
  EXPECT_TRUE(lines[1].starts_with("SSLLib: /")) << lines[1];
  EXPECT_TRUE(lines[1].ends_with("/libssl.so.3")) << lines[1];
  EXPECT_TRUE(lines[2].starts_with("SSLUtil: /")) << lines[2];
  EXPECT_TRUE(lines[2].ends_with("/libcrypto.so.3")) << lines[2];
}
