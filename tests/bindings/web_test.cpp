// The web routines from a script run by the real executable, against a
// loopback HTTP server and an openssl TLS server with a self-signed
// certificate; no outside network.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "tests/core/http_test_server.h"
#include "tests/core/temp_folder.h"
#include "tests/core/tls_test_server.h"
#include "tests/host/tavikprocess.h"

namespace {

class WebScriptTest : public TempFolderTest {
protected:
  // Runs the script with every "$URL" replaced; gives its output without the
  // compile and run lines.
  std::string Run(std::string script, const std::string& url) {
    for (size_t at; (at = script.find("$URL")) != std::string::npos;) script.replace(at, 4, url);
    std::ofstream(Root + "web.tavik") << script;
    const TTavikRun run = RunTavik({"--run", Root + "web.tavik"});
    std::istringstream lines(run.Out);
    std::string out;
    for (std::string line; std::getline(lines, line);)
      if (line.rfind("Succesfully", 0) != 0) out += line + "\n";
    EXPECT_EQ(run.ExitCode, 0) << run.Out << run.Err;
    return out;
  }
};

TEST_F(WebScriptTest, ClientRequestsAndStatusNames) {
  TTestHTTPServer server([](const TTestRequest& r) {
    if (r.Path == "/json") return TTestResponse{200, R"({"a": [1, 2]})", {"Content-Type: application/json"}};
    if (r.Path == "/teapot") return TTestResponse{418, "short and stout", {}};
    return TTestResponse{200, r.Method + " " + r.Path + " [" + r.Body + "] " +
                                  (r.Headers.count("x-test") ? r.Headers.at("x-test") : std::string("-")),
                         {"X-Reply: yes"}};
  });
  // Objects live in locals, which free them on the way out.
  const std::string out = Run(R"(
procedure Main;
var
  c: THTTPClient;
  j: TJSONItem;
  status: EHTTPStatus;
begin
  WriteLn(HTTPClient.Get('$URL/plain'), ' ', HTTPClient.ResponseStatus, ' ', HTTPClient.ResponseHeader['X-Reply']);
  c := new THTTPClient;
  c.RequestHeader['X-Test'] := 'sent';
  WriteLn(c.Post('$URL/form', 'a=1'), ' ', c.RequestHeader['X-Test']);
  WriteLn(c.Put('$URL/p', 'b'), ' | ', c.Patch('$URL/p', 'c'), ' | ', c.Delete('$URL/p', 'd'));
  Write(c.Get('$URL/teapot'), ' ');
  // Properties read their Self from a variable.
  status := c.ResponseStatus;
  Write(status.AsInteger, ' ', status.AsString, ' ');
  status := EHTTPStatus(299);
  WriteLn(status.AsString, ' ', c.Head('$URL/teapot'));
  j := c.GetJson('$URL/json');
  WriteLn(j.Format([EJSONFormatOption.NO_WHITESPACE]));
  WriteLn(URLFetch('$URL/fetch'), ' ', URLFetchToFile('$URL/file', GetTempDir + 'web_fetch.txt'), ' ',
          FileRead(GetTempDir + 'web_fetch.txt'));
  FileDelete(GetTempDir + 'web_fetch.txt');
  WriteLn(URLEncode('a b&c'), ' ', URLDecode('a%20b%26c'));
  c.ConnectTimeout := 1234;
  WriteLn(c.ConnectTimeout, ' ', c.VerifyPeer);
end;

begin
  Main;
end.
)",
                              server.URL(""));
  EXPECT_EQ(out,
            "GET /plain [] - EHTTPStatus.OK yes\n"
            "POST /form [a=1] sent sent\n"
            "PUT /p [b] sent | PATCH /p [c] sent | DELETE /p [d] sent\n"
            "short and stout 418 IM_A_TEAPOT EHTTPStatus(299) EHTTPStatus.IM_A_TEAPOT\n"
            "{\"a\":[1,2]}\n"
            "GET /fetch [] - True GET /file [] -\n"
            "a%20b%26c a b&c\n"
            "1234 True\n");
}

TEST_F(WebScriptTest, SocketTalksToLoopbackServer) {
  TTestHTTPServer server([](const TTestRequest& r) { return TTestResponse{200, "sock " + r.Path, {}}; });
  const std::string out = Run(R"(
var
  s: TInternetSocket;
  reply: String;
begin
  s := TInternetSocket.Create('127.0.0.1', $URL);
  s.Connect;
  WriteLn(s.WriteString('GET /raw HTTP/1.1'#13#10'Host: x'#13#10#13#10) > 0);
  reply := s.ReadStringUntil('sock /raw', 5000);
  WriteLn(reply.EndsWith('sock /raw'), ' ', s.RemoteAddress <> '');
  s.Close;
  s.Free;
  WriteLn(s = nil);
  try s.Free; except WriteLn('freed twice'); end;
  try s.Connect; except WriteLn(GetExceptionMessage); end;
end.
)",
                              std::to_string(server.Port()));
  EXPECT_EQ(out, "True\nTrue True\nTrue\n" + std::string("TInternetSocket.Connect: Object is nil\n"));
}

TEST_F(WebScriptTest, CertificatesAreCheckedUnlessTurnedOff) {
  TTLSTestServer server(Root);
  ASSERT_TRUE(server.Ready);
  const std::string out = Run(R"(
procedure Main;
var
  c: THTTPClient;
begin
  c := new THTTPClient;
  try c.Get('$URL'); WriteLn('accepted'); except WriteLn('refused'); end;
  c.VerifyPeer := False;
  try c.Get('$URL'); WriteLn('accepted ', c.ResponseStatus); except WriteLn('refused'); end;
end;

begin
  Main;
end.
)",
                              "https://localhost:" + std::to_string(server.Port) + "/");
  EXPECT_EQ(out, "refused\naccepted EHTTPStatus.OK\n");
}

}  // namespace
