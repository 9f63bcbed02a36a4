/*
 * Runs the HTTP client against servers on the loopback address and checks its results, errors,
 * callbacks and written files; status names and URL coding are checked without a connection. The
 * plain responder picks an answer by request path on its own thread, while the client runs on the
 * test's thread or, for background requests, hands its result to a promise. That responder serves
 * one connection at a time, so a slow answer holds up the next request and the slow cases stand
 * last in their tests. Expected failures are compared as exception text, where an empty string
 * means nothing was raised.
 */
#include "core/httpclient.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <future>
#include <sstream>

#include "core/fs.h"
#include "core/http_async.h"
#include "core/zip.h"
#include "http_test_server.h"
#include "bounded_wait.h"
#include "tests/temp_dir.h"
#include "tests/raised_by.h"
#include "tls_test_server.h"

namespace {

// Runs on the responder's thread, so it works only from its arguments. A path not listed falls
// through to the 404 at the end, which is how "/missing" gets its answer.
TTestResponse Route(const TTestRequest& r, const std::string& zip) {
  if (r.Path == "/hello") return {200, "hello", {"Content-Type: text/plain"}};
  if (r.Path == "/redirect") return {302, "", {"Location: /hop"}};
  if (r.Path == "/hop") return {301, "", {"Location: /final"}};
  if (r.Path == "/final") return {200, "final body", {}};
  if (r.Path == "/loop") return {302, "", {"Location: /loop"}};
  if (r.Path == "/tofile") return {302, "", {"Location: file:///etc/hostname"}};
  if (r.Path == "/zip") return {200, zip, {"Content-Type: application/zip"}};
  // Sleeps 2500 ms before sending a byte, well past the 1000 ms read/write time-out the client is
  // given for this path.
  if (r.Path == "/stall") {
    std::this_thread::sleep_for(std::chrono::milliseconds(2500));
    return {200, "late", {}};
  }
  if (r.Path == "/json") return {200, R"({"a": [1, 2]})", {}};
  if (r.Path == "/setcookie") return {200, "", {"Set-Cookie: session=abc; Path=/"}};
  // Sends back method|cookie|user-agent|content-type|body, so a test can see what the client
  // really sent. The responder stores header names in lower case, hence the lower-case lookups; an
  // absent header gives an empty field instead of making at() throw.
  if (r.Path == "/echo") {
    auto h = [&](const char* n) { return r.Headers.count(n) ? r.Headers.at(n) : std::string(); };
    return {200, r.Method + "|" + h("cookie") + "|" + h("user-agent") + "|" + h("content-type") + "|" + r.Body, {}};
  }
  return {404, "no such page", {}};
}

}  // namespace

TEST(HTTP, StatusNamesAndURLCoding) {
  int named = 0;
// The status list applies its argument to each entry, so this counts the entries by expanding to
// one increment apiece.
#define COUNT(name, code) ++named;
  TAVIK_HTTP_STATUSES(COUNT)
#undef COUNT
  EXPECT_EQ(named, 54);
  EXPECT_EQ(HTTPStatusAsString(EHTTPStatus::NOT_FOUND), "NOT_FOUND");
  // A value outside the list still gets a readable text, made of the type's name and the number.
  EXPECT_EQ(HTTPStatusAsString(static_cast<EHTTPStatus>(299)), "EHTTPStatus(299)");
  EXPECT_EQ(HTTPStatusAsInteger(EHTTPStatus::IM_A_TEAPOT), 418);

  struct Case { std::string plain, encoded; };
  // Each row is checked in both directions. A space becomes %20 rather than a plus sign, and "_"
  // and "~" are escaped too, although URLs allow them as they are.
  const Case cases[] = {
      {"a b_c/d~", "a%20b%5Fc%2Fd%7E"},
      {"!$'()*,-.AZaz09", "!$'()*,-.AZaz09"},
      {"\"#%&+:;<=>?@[\\]^`{|}", "%22%23%25%26%2B%3A%3B%3C%3D%3E%3F%40%5B%5C%5D%5E%60%7B%7C%7D"},
      {"\x01\x7f\xff", "%01%7F%FF"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(URLEncode(c.plain), c.encoded);
    EXPECT_EQ(URLDecode(c.encoded), c.plain);
  }
  // A percent sign without two hex digits after it is dropped and decoding goes on with the next
  // character: in "%41%4" the first escape gives "A", the second loses its sign and leaves "4".
  EXPECT_EQ(URLDecode("100%"), "100");
  EXPECT_EQ(URLDecode("%zz1"), "zz1");
  EXPECT_EQ(URLDecode("1%4"), "14");
  EXPECT_EQ(URLDecode("%41%4"), "A4");
  EXPECT_EQ(URLDecode(""), "");
}

class HTTPTest : public TempFolderTest {
protected:
  void SetUp() override {
    TempFolderTest::SetUp();
    // The folder entry is added before the file in it; the extraction test expects the names
    // reported in this order.
    ZipAppend(Root + "pack.zip", "pack/", "");
    ZipAppend(Root + "pack.zip", "pack/a.txt", "A");
    Zip = TTavikFile::FileRead(Root + "pack.zip");
    // The handler reads Zip from the server's thread, so Zip must be filled before the server
    // starts and not change while it runs.
    Server = std::make_unique<TTestHTTPServer>([this](const TTestRequest& r) { return Route(r, Zip); });
  }
  void TearDown() override {
    // Destroying the server joins its thread, so no handler is running once the fixture's folder
    // is cleaned up.
    Server.reset();
    TempFolderTest::TearDown();
  }
  std::string URL(const std::string& path) const { return Server->URL(path); }
  std::string Zip;
  std::unique_ptr<TTestHTTPServer> Server;
};

TEST_F(HTTPTest, GetHeadRedirects) {
  TTavikHTTPClient client;
  EXPECT_EQ(client.RequestHeader("user-agent"), "Mozilla/5.0 (compatible; Tavik/2000; Target/Linux-x86_64)");
  int finished = 0, statuses = 0;
  int64_t position = 0;
  client.OnDownloadFinish = [&](TTavikHTTPClient*) { ++finished; };
  client.OnResponseStatus = [&](TTavikHTTPClient*, int32_t) { ++statuses; };
  // Keeps only the last reported position, which must equal the body's length once the transfer is
  // over.
  client.OnDownloadProgress = [&](TTavikHTTPClient*, const std::string&, const std::string&, int64_t p, int64_t) {
    position = p;
  };
  EXPECT_EQ(client.Get(URL("/hello")), "hello");
  EXPECT_EQ(client.ResponseStatus(), EHTTPStatus::OK);
  EXPECT_EQ(client.ContentType, "text/plain");
  EXPECT_EQ(client.ResponseHeader("content-length"), "5");
  EXPECT_EQ(position, 5);
  EXPECT_EQ(finished, 1);

  EXPECT_EQ(client.Get(URL("/redirect")), "final body");
  // After redirects the client's URL is the address that finally answered, not the one asked for.
  EXPECT_EQ(client.URL, URL("/final"));
  // The status callback fires for every hop: one for /hello, then three for the redirect chain.
  EXPECT_EQ(statuses, 4);  // hello, 302, 301, 200

  // An HTTP error status is a normal result: Head returns it and Get returns the error page's
  // body, neither raising.
  EXPECT_EQ(client.Head(URL("/missing")), EHTTPStatus::NOT_FOUND);
  EXPECT_EQ(client.Get(URL("/missing")), "no such page");
  EXPECT_EQ(client.ResponseStatus(), EHTTPStatus::NOT_FOUND);
  EXPECT_EQ(client.GetJson(URL("/json"))->FindPath("a[1]")->AsInt(), 2);
  std::ostringstream stream;
  stream << "x";
  // The body is appended to what the stream already holds, and the result counts only the 5 bytes
  // received, not the "x" before them.
  EXPECT_EQ(client.Get(URL("/hello"), stream), 5);
  EXPECT_EQ(stream.str(), "xhello");

  // Case-blind schemes stay; a bare address is taken as https, which the
  // plain responder cannot speak.
  EXPECT_EQ(client.Get("HTTP://127.0.0.1:" + std::to_string(Server->Port()) + "/hello"), "hello");
  client.ConnectTimeout = 500;  // the responder never answers a TLS greeting
  EXPECT_NE(RaisedBy([&] { client.Get("127.0.0.1:" + std::to_string(Server->Port()) + "/hello"); }), "");
  client.ConnectTimeout = 3000;
  // The completed address stays in URL even though the request failed.
  EXPECT_TRUE(client.URL.starts_with("https://127.0.0.1:"));

  // This path redirects to itself, so the client must give up by itself; following on would never
  // end.
  EXPECT_NE(RaisedBy([&] { client.Get(URL("/loop")); }), "");
  EXPECT_NE(RaisedBy([&] { client.Get(URL("/tofile")); }), "");  // never reads a local file
  EXPECT_NE(RaisedBy([&] { client.Get("file:///etc/hostname"); }), "");
  EXPECT_NE(RaisedBy([&] { client.Get("http://127.0.0.1:" + std::to_string(TTestHTTPServer::ClosedPort()) + "/"); }),
            "");
  // A server that goes quiet ends the transfer once the read/write time-out
  // passes without a byte (last: the responder stays busy for a while).
  client.ReadWriteTimeout = 1000;
  EXPECT_NE(RaisedBy([&] { client.Get(URL("/stall")); }).find("too slow"), std::string::npos);
}

TEST_F(HTTPTest, BodiesCookiesAndFiles) {
  TTavikHTTPClient client;
  // The calls are stored as functions so that they run one by one in the loop below, each against
  // the same client.
  struct Case { std::function<std::string()> call; std::string want; };
  const std::string ua = client.RequestHeader("User-Agent");
  const Case cases[] = {
      {[&] { return client.Post(URL("/echo"), "p"); }, "POST||" + ua + "|application/x-www-form-urlencoded|p"},
      {[&] { return client.Put(URL("/echo"), "u"); }, "PUT||" + ua + "|application/x-www-form-urlencoded|u"},
      {[&] { return client.Delete(URL("/echo"), "d"); }, "DELETE||" + ua + "|application/x-www-form-urlencoded|d"},
      {[&] { return client.Options(URL("/echo"), "o"); }, "OPTIONS||" + ua + "|application/x-www-form-urlencoded|o"},
      {[&] { return client.Patch(URL("/echo"), "x"); }, "PATCH||" + ua + "|application/x-www-form-urlencoded|x"},
      {[&] { return client.PostForm(URL("/echo"), "a=1&b=2"); }, "POST||" + ua + "|application/x-www-form-urlencoded|a=1&b=2"},
  };
  for (const Case& c : cases) EXPECT_EQ(c.call(), c.want);
  TTavikFile::FileWrite(Root + "upload.txt", "file content");
  const std::string multipart = client.PostFormFile(URL("/echo"), "field", Root + "upload.txt");
  EXPECT_NE(multipart.find("multipart/form-data"), std::string::npos);
  EXPECT_NE(multipart.find("name=\"field\""), std::string::npos);
  EXPECT_NE(multipart.find("file content"), std::string::npos);

  client.Get(URL("/setcookie"));
  EXPECT_EQ(client.Cookies(), (TStringArray{"session=abc"}));
  // 16 characters cover "GET|session=abc|": 3 for the method, 11 for the cookie and 2 bars. The
  // cookie's Path attribute is kept out of both the list and the request.
  EXPECT_EQ(client.Get(URL("/echo")).substr(0, 16), "GET|session=abc|");
  // The new list replaces the stored cookies: the session cookie is no longer sent. The order of
  // the two is left open.
  client.SetCookies({"x=1", "y=2"});
  const std::string sent = client.Get(URL("/echo"));
  EXPECT_TRUE(sent.starts_with("GET|x=1; y=2|") || sent.starts_with("GET|y=2; x=1|")) << sent;
  client.SetRequestHeader("User-Agent", "other");
  // Reset drops the cookies and puts the default user agent back in place of "other".
  client.Reset();
  EXPECT_TRUE(client.Cookies().empty());
  EXPECT_EQ(client.Get(URL("/echo")), "GET||" + ua + "||");

  const std::string file = Root + "got.txt";
  EXPECT_TRUE(client.GetFile(URL("/hello"), file));
  EXPECT_EQ(TTavikFile::FileRead(file), "hello");
  struct stat got, usual;
  TTavikFile::FileWrite(Root + "usual.txt", "x");
  ASSERT_EQ(stat(file.c_str(), &got), 0);
  ASSERT_EQ(stat((Root + "usual.txt").c_str(), &usual), 0);
  EXPECT_EQ(got.st_mode & 0777, usual.st_mode & 0777);  // not a private temporary's
  // Removed so that the file count further down sees only what the client left behind.
  std::remove((Root + "usual.txt").c_str());
  EXPECT_FALSE(client.GetFile(URL("/missing"), file));  // an error page never replaces the file
  EXPECT_EQ(TTavikFile::FileRead(file), "hello");
  // The answer is a 200 with an empty body; this too counts as no download, and no empty file is
  // left.
  EXPECT_FALSE(client.GetFile(URL("/setcookie"), Root + "empty.txt"));
  EXPECT_EQ(TTavikDir::DirListFiles(Root, false).size(), 3u);  // pack.zip, upload.txt, got.txt: no temporaries

  EXPECT_EQ(RaisedBy([&] { client.GetZip(URL("/missing"), Root + "nothing"); }), "Unexpected response status code: 404");
  EXPECT_FALSE(TTavikDir::DirExists(Root + "nothing"));
  std::string extracted;
  bool done = false;
  client.OnExtractProgress = [&](TTavikHTTPClient*, const std::string& name, int64_t, int64_t) { extracted += name + ";"; };
  client.OnExtractFinish = [&](TTavikHTTPClient*) { done = true; };
  // Callbacks get the names as stored in the archive, but the leading "pack/" is dropped on disk,
  // so pack/a.txt lands in unzipped/a.txt.
  client.GetZip(URL("/zip"), Root + "unzipped");
  EXPECT_EQ(TTavikFile::FileRead(Root + "unzipped/a.txt"), "A");
  EXPECT_EQ(extracted, "pack/;pack/a.txt;");
  EXPECT_TRUE(done);
}

TEST_F(HTTPTest, Background) {
  // Here failed means that no HTTP answer came: the status is then UNKNOWN and Exception holds the
  // reason. A 404 is an answer and leaves Exception empty.
  struct Case { std::string url; EHTTPStatus status; std::string data; bool failed; };
  const Case cases[] = {
      {URL("/echo"), EHTTPStatus::OK, "GET||agent||", false},
      {URL("/missing"), EHTTPStatus::NOT_FOUND, "no such page", false},
      {"http://127.0.0.1:" + std::to_string(TTestHTTPServer::ClosedPort()) + "/", EHTTPStatus::UNKNOWN, "", true},
  };
  for (const Case& c : cases) {
    // The callback holds this promise by reference, so the wait below must end before the loop's
    // body does.
    std::promise<TASyncHTTPResult> done;
    ASyncHTTPGet(c.url, {"User-Agent", "agent"}, [&](const TASyncHTTPResult& r) { done.set_value(r); });
    const TASyncHTTPResult r = WaitFor(done.get_future());
    EXPECT_EQ(r.URL, c.url);
    EXPECT_EQ(r.Response, c.status) << c.url;
    EXPECT_EQ(r.Data, c.data);
    EXPECT_EQ(!r.Exception.empty(), c.failed) << r.Exception;
  }
  std::promise<TASyncHTTPResult> posted;
  ASyncHTTPPost(URL("/echo"), {}, "body", [&](const TASyncHTTPResult& r) { posted.set_value(r); });
  EXPECT_EQ(WaitFor(posted.get_future()).Data.substr(0, 5), "POST|");
  std::promise<TASyncHTTPResult> filed;
  int64_t position = 0;
  ASyncHTTPGetFile(URL("/hello"), {}, Root + "bg.txt", [&](const TASyncHTTPResult& r) { filed.set_value(r); },
                   [&](const std::string&, int64_t p, int64_t) { position = p; });
  // For a download to a file, Data holds the file's path instead of the body. Waiting for the
  // promise first also makes the position written by the progress callback readable here.
  EXPECT_EQ(WaitFor(filed.get_future()).Data, Root + "bg.txt");
  EXPECT_EQ(position, 5);
  EXPECT_EQ(TTavikFile::FileRead(Root + "bg.txt"), "hello");
}

using HTTPSTest = TempFolderTest;

TEST_F(HTTPSTest, VerifiesCertificateAndName) {
  TTLSTestServer server(Root);
  ASSERT_TRUE(server.Ready);
  struct Case { const char* host; bool useCA; bool verify; bool works; };
  const Case cases[] = {
      {"localhost", false, true, false},   // self-signed: not in the system's store
      {"localhost", true, true, true},     // trusted through CAFile
      {"127.0.0.1", true, true, false},    // trusted, but not the name on the certificate
      {"127.0.0.1", false, false, true},   // checks switched off
  };
  for (const Case& c : cases) {
    // A new client for each row, so that no CA file, switched-off check or open connection carries
    // over to the next.
    TTavikHTTPClient client;
    client.VerifyPeer = c.verify;
    if (c.useCA) client.CAFile = server.Cert;
    const std::string url = "https://" + std::string(c.host) + ":" + std::to_string(server.Port) + "/";
    std::string body;
    const std::string error = RaisedBy([&] { body = client.Get(url); });
    EXPECT_EQ(error.empty(), c.works) << c.host << " " << error;
    if (c.works) {
      EXPECT_EQ(client.ResponseStatus(), EHTTPStatus::OK);
    }
  }
}

// Servers that lie or never stop: a response cut off inside its headers, a
// length past 64 bits, endless headers or bodies, and silence end in errors
// rather than in an empty 200 or memory without end.
TEST(HTTPHostile, ResponsesThatNeverAddUp) {
  // 3 MiB: under the client's default limit of 256 MiB, over the 1 MiB set later. Declared before
  // the server, whose handler refers to it, so it outlives the serving thread.
  const std::string huge(3u << 20, 'x');
  TTestHTTPServer server([&](const TTestRequest& r) -> TTestResponse {
    // The connection closes without the blank line that ends the headers, so the 200 already
    // received must not count as a response.
    if (r.Path == "/cut") return RawResponse("HTTP/1.1 200 OK\r\nX-A: b\r\n");
    if (r.Path == "/length")
      return RawResponse("HTTP/1.1 200 OK\r\nContent-Length: 99999999999999999999999\r\n\r\nbody");
    if (r.Path == "/header") return RawResponse("HTTP/1.1 200 OK\r\nX-Big: " + huge + "\r\n\r\n");
    // Each line is only about 50 bytes, but 8000 of them come to some 400 kB, so the limit has to
    // cover the headers together and not just a single line.
    if (r.Path == "/headers") {
      std::string many = "HTTP/1.1 200 OK\r\n";
      for (int i = 0; i < 8000; ++i) many += "X-" + std::to_string(i) + ": " + std::string(40, 'v') + "\r\n";
      return RawResponse(many + "\r\n");
    }
    // Promises 10 bytes, sends 2 and stays open for 4000 ms, so the client's 1000 ms time-out ends
    // the wait before the connection closes.
    if (r.Path == "/silent") return RawResponse("HTTP/1.1 200 OK\r\nContent-Length: 10\r\n\r\nab", 4000);
    return {200, huge, {}};
  });
  TTavikHTTPClient client;
  EXPECT_EQ(client.ReadWriteTimeout, 60000);
  EXPECT_EQ(client.MaxResponseSize, int64_t{256} << 20);
  EXPECT_EQ(RaisedBy([&] { client.Get(server.URL("/cut")); }), "Response ended inside its headers");
  EXPECT_EQ(RaisedBy([&] { client.Get(server.URL("/length")); }), "Invalid Content-Length \"99999999999999999999999\"");
  EXPECT_EQ(RaisedBy([&] { client.Get(server.URL("/header")); }), "Response header too large");
  EXPECT_EQ(RaisedBy([&] { client.Get(server.URL("/headers")); }), "Response header too large");

  // 1 << 20 is the 1048576 named in the errors. GetJson goes under the same limit as Get because
  // it too holds the whole body in memory.
  client.MaxResponseSize = 1 << 20;
  EXPECT_EQ(RaisedBy([&] { client.Get(server.URL("/body")); }), "Response too large (more than 1048576 bytes)");
  EXPECT_EQ(RaisedBy([&] { client.GetJson(server.URL("/body")); }), "Response too large (more than 1048576 bytes)");
  std::ostringstream stream;  // not held by the client: no limit
  EXPECT_EQ(client.Get(server.URL("/body"), stream), static_cast<int64_t>(huge.size()));

  client.ReadWriteTimeout = 1000;
  // rfind with position 0 matches only at the start, so this checks the message's beginning and
  // leaves the rest open.
  EXPECT_EQ(RaisedBy([&] { client.Get(server.URL("/silent")); }).rfind("Operation too slow", 0), 0u);
}

TEST_F(HTTPTest, HttpsOnlyRefusesPlainHttp) {
  TTavikHTTPClient client;
  client.HttpsOnly = true;
  EXPECT_FALSE(RaisedBy([&] { client.Get(URL("/hello")); }).empty());
  // The same client and address work once the flag is off, which shows that the flag caused the
  // refusal and that it left the client usable.
  client.HttpsOnly = false;
  EXPECT_EQ(client.Get(URL("/hello")), "hello");
}
