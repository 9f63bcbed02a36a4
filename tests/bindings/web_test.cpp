// The web routines from a script run by the real executable, against a
// loopback HTTP server and an openssl TLS server with a self-signed
// certificate; no outside network.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include "tests/core/http_test_server.h"
#include "tests/temp_dir.h"
#include "tests/core/tls_test_server.h"
#include "tests/host/tavikprocess.h"

namespace {

class WebScriptTest : public TempFolderTest {
protected:
  // Runs the script with every "$URL" replaced; gives its output without the
  // compile and run lines.
  std::string Run(std::string script, const std::string& url,
                  const std::vector<std::pair<std::string, std::string>>& more = {}) {
    for (size_t at; (at = script.find("$URL")) != std::string::npos;) script.replace(at, 4, url);
    for (const auto& [key, value] : more)
      for (size_t at; (at = script.find(key)) != std::string::npos;) script.replace(at, key.size(), value);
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

TEST_F(WebScriptTest, BackgroundTransfersReportToTheirCallbacks) {
  std::atomic<int> posts{0};
  TTestHTTPServer server([&](const TTestRequest& r) {
    if (r.Method == "POST") ++posts;
    const std::string header = r.Headers.count("x-test") ? r.Headers.at("x-test") : std::string("-");
    return TTestResponse{r.Path == "/gone" ? 404 : 200, r.Method + " " + r.Path + " " + header + " " + r.Body,
                         {"X-Reply: yes"}};
  });
  // Each callback runs on its transfer's thread; the script waits for it.
  const std::string out = Run(R"(
var
  Lock: TLock;
  Done: Integer;
  Lines: TStringArray;
  Progressed: Boolean;
  File: String;

procedure Finished(constref Result: TASyncHTTPResult);
var
  Data: String;
begin
  Data := Result.Data;
  if Data = File then Data := 'the file';
  Lock.Enter();
  Lines += Result.URL.Replace('$URL', '').Replace('http://127.0.0.1:$CLOSED', 'closed') + ' ' + ToString(Result.Response) + ' [' + Data + '] ' +
           ToString('X-Reply: yes' in Result.Headers) + ' failed: ' + ToString(Result.Exception <> '') +
           ' timed: ' + ToString(Result.TimeUsed >= 0);
  Done := Done + 1;
  Lock.Leave();
end;

procedure Progress(URL: String; Position, Size: Int64);
begin
  if URL.EndsWith('/get') and (Position > 0) then Progressed := True;
end;

procedure WaitFor(N: Integer);
var
  I: Integer;
begin
  for I := 1 to 1000 do
  begin
    if Done >= N then Exit;
    Sleep(10);
  end;
end;

begin
  Lock := TLock.Create();
  File := GetTempDir() + 'async_get.txt';
  ASync.HTTPGet('$URL/get', @Finished, @Progress);
  ASync.HTTPGet('$URL/headers', ['X-Test', 'sent'], @Finished);
  ASync.HTTPGet('$URL/gone', @Finished);
  ASync.HTTPGetFile('$URL/file', File, @Finished);
  ASync.HTTPPost('$URL/post', ['X-Test', 'posted'], 'body', @Finished);
  ASync.HTTPGet('http://127.0.0.1:$CLOSED/', @Finished);
  WaitFor(6);
  WriteLn('file: ', FileRead(File));
  FileDelete(File);
  // Without OnFinish the post goes out and nothing reports back.
  ASync.HTTPPost('$URL/quiet', 'x');
  Sleep(300);
  Lines.Sort();
  WriteLn(Lines.Join(#10));
  WriteLn('progress: ', Progressed);
  Lock.Free();
end.
)",
                              server.URL(""), {{"$CLOSED", std::to_string(TTestHTTPServer::ClosedPort())}});
  EXPECT_EQ(out,
            "file: GET /file - \n"
            "/file EHTTPStatus.OK [the file] True failed: False timed: True\n"
            "/get EHTTPStatus.OK [GET /get - ] True failed: False timed: True\n"
            "/gone EHTTPStatus.NOT_FOUND [GET /gone - ] True failed: False timed: True\n"
            "/headers EHTTPStatus.OK [GET /headers sent ] True failed: False timed: True\n"
            "/post EHTTPStatus.OK [POST /post posted body] True failed: False timed: True\n"
            "closed/ InvalidEnum(0) [] False failed: True timed: True\n"
            "progress: True\n");
  EXPECT_EQ(posts.load(), 2);
}

TEST_F(WebScriptTest, ProgressEventsAndBackgroundUnzip) {
  const std::string zip = Root + "served.zip";
  TTestHTTPServer server([&](const TTestRequest& r) {
    if (r.Path == "/zip") {
      std::ifstream in(zip, std::ios::binary);
      return TTestResponse{200, std::string(std::istreambuf_iterator<char>(in), {}), {"Content-Type: application/zip"}};
    }
    return TTestResponse{200, std::string(100000, 'x'), {"Content-Type: text/plain"}};
  });
  const std::string out = Run(R"(
var
  Position, Size: Int64;
  Kind: String;
  Percent: Double;
  Unzipped: Boolean;
  UnzipLine: String;
  UnzipSteps: Integer;

procedure Downloading(Sender: THTTPClient; URL, ContentType: String; Position_, Size_: Int64);
begin
  Position := Position_;
  Size := Size_;
  Kind := ContentType;
end;

procedure Stops(Sender: THTTPClient; URL, ContentType: String; Position_, Size_: Int64);
begin
  raise 'stopped by the handler';
end;

procedure Extracting(Sender: THTTPClient; URL: String; Percent_: Double);
begin
  if URL.EndsWith('/zip') then Percent := Percent_;
end;

procedure UnzipProgress(Position_, Total: Int64);
begin
  UnzipSteps := UnzipSteps + 1;
end;

procedure UnzipDone(constref Result: TASyncUnzipResult);
begin
  UnzipLine := ToString(Result.Success) + ' [' + Result.Exception + '] ' + ToString(Result.ZipFile.EndsWith('.zip'));
  Unzipped := True;
end;

procedure WaitUnzip;
var
  I: Integer;
begin
  for I := 1 to 1000 do
  begin
    if Unzipped then Break;
    Sleep(10);
  end;
  Unzipped := False;
end;

procedure Main;
var
  c: THTTPClient;
  Dir: String;
begin
  c := new THTTPClient;
  WriteLn('none set: ', c.OnDownloadProgress = nil);
  c.OnDownloadProgress := @Downloading;
  WriteLn('set: ', c.OnDownloadProgress <> nil);
  WriteLn(Length(c.Get('$URL/big')), ' ', Position, '/', Size, ' ', Kind);
  c.OnDownloadProgress := @Stops;
  try
    c.Get('$URL/big');
  except
    WriteLn(GetExceptionMessage());
  end;
  c.OnDownloadProgress := nil;
  WriteLn('cleared: ', c.OnDownloadProgress = nil, ' ', Length(c.Get('$URL/big')));

  Dir := '$ROOT';
  FileWrite(Dir + 'one.txt', 'first');
  FileWrite(Dir + 'two.txt', 'second');
  ZipFiles(Dir + 'served.zip', [Dir + 'one.txt', Dir + 'two.txt']);
  c.OnExtractProgress := @Extracting;
  c.GetZip('$URL/zip', Dir + 'fetched');
  WriteLn('extracted: ', Percent, ' ', FileRead(Dir + 'fetched/two.txt'));

  ASync.FileUnZip(Dir + 'served.zip', Dir + 'async', @UnzipDone, @UnzipProgress);
  WaitUnzip();
  WriteLn('unzip: ', UnzipLine, ' ', FileRead(Dir + 'async/one.txt'), ' steps: ', UnzipSteps > 0);
  ASync.FileUnZip(Dir + 'missing.zip', Dir + 'async', @UnzipDone);
  WaitUnzip();
  WriteLn('missing fails: ', UnzipLine.StartsWith('False ['), ' with a message: ', not UnzipLine.Contains('[]'));
end;

begin
  Main;
end.
)",
                              server.URL(""), {{"$ROOT", Root}});
  EXPECT_EQ(out,
            "none set: True\nset: True\n100000 100000/100000 text/plain\nstopped by the handler\n"
            "cleared: True 100000\nextracted: 100 second\nunzip: True [] True first steps: True\n"
            "missing fails: True with a message: True\n");
}

// A transfer still under way when the script ends must not call into the
// script that is gone: its callbacks are dropped and the process ends
// normally.
TEST_F(WebScriptTest, CallbacksAfterTheRunAreDropped) {
  TTestHTTPServer server([](const TTestRequest&) {
    std::this_thread::sleep_for(std::chrono::milliseconds(400));
    return TTestResponse{200, "late", {}};
  });
  const std::string out = Run(R"(
procedure Finished(constref Result: TASyncHTTPResult);
begin
  WriteLn('called after the end: ', Result.Data);
end;

procedure Progress(URL: String; Position, Size: Int64);
begin
  // The body comes only after the script has ended.
  if Position > 0 then
    WriteLn('progress after the end');
end;

begin
  ASync.HTTPGet('$URL/slow', @Finished, @Progress);
  WriteLn('ends');
end.
)",
                              server.URL(""));
  EXPECT_EQ(out, "ends\n");
}

}  // namespace
