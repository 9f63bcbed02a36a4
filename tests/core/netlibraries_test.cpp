#include "core/netlibraries.h"

#include <gtest/gtest.h>

#include "core/httpclient.h"
#include "core/ssl.h"
#include "tests/loaded_library.h"

// Its own process: nothing else here may open the libraries first.
TEST(NetLibraries, OpenedByTheFirstUseOnly) {
  ASSERT_FALSE(Loaded("libcurl.so.4"));
  ASSERT_FALSE(Loaded("libssl.so.3"));
  {
    // What every script's client does before any request.
    TTavikHTTPClient client;
    client.SetRequestHeader("Accept", "*/*");
    client.Reset();
    EXPECT_TRUE(client.Cookies().empty());
  }
  EXPECT_FALSE(Loaded("libcurl.so.4"));

  TTavikHTTPClient client;
  client.SetCookies({});
  EXPECT_TRUE(Loaded("libcurl.so.4"));
  EXPECT_TRUE(client.Cookies().empty());

  EXPECT_TRUE(LoadSSL(false));
  EXPECT_TRUE(Loaded("libssl.so.3"));
  EXPECT_NE(SslLibrary().TLS_client_method(), nullptr);
}
