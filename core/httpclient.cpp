/*
 * Sends HTTP requests through libcurl and hands the answer to a string, a stream, a file or a zip
 * extractor. Every request goes through Perform, which resets the handle, sets its options anew,
 * and runs the transfer; libcurl's C callbacks come back through a TTransfer on Perform's stack,
 * which passes body bytes to the sink the caller chose. An exception from a sink or an event
 * handler is held there and rethrown once libcurl has returned. Request headers, cookies and the
 * handle carry over from one request to the next, while the response fields are replaced by each.
 */
#include "core/httpclient.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <exception>
#include <filesystem>

#include "core/fs.h"
#include "core/jsonparser.h"
#include "core/netlibraries.h"
#include "core/ssl.h"
#include "core/threading.h"
#include "core/vartype_string.h"
#include "core/zip.h"

namespace {

constexpr int32_t kVersion = 2000;
constexpr const char* kPlatform = "Linux-x86_64";

// libcurl's process-wide set-up, before the first handle exists.
void GlobalInit() {
  // A function-local static is initialised once, even when several threads make their first handle
  // together.
  static const bool done = CurlLibrary().global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK;
  (void)done;
}

// Only s is lowered, so prefix must be given in lower case.
bool StartsWithNoCase(std::string_view s, std::string_view prefix) {
  if (s.size() < prefix.size()) return false;
  for (size_t i = 0; i < prefix.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(s[i])) != prefix[i]) return false;
  return true;
}

// A bare address ("example.com/x") is taken as https; any other scheme stays
// and is refused by the transfer, which speaks http and https only.
std::string FixScheme(const std::string& url) {
  if (StartsWithNoCase(url, "http://") || StartsWithNoCase(url, "https://")) return url;
  if (url.find("://") != std::string::npos) return url;
  return "https://" + url;
}

bool SameNameNoCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) return false;
  return true;
}

// Takes the text only when the number fills it to the end: "80x" stops after 2 of 3 characters and
// raises, as do empty text and a value too large for an int.
int32_t ParseInteger(const std::string& s) {
  size_t used = 0;
  int32_t v = 0;
  try {
    v = std::stoi(s, &used);
  } catch (const std::exception&) {
    used = 0;
  }
  if (used == 0 || used != s.size()) RaiseTavikException("\"%s\" is an invalid integer", s);
  return v;
}

// A private file in the temporary folder, removed with the object.
class TTemporaryFile {
public:
  TTemporaryFile() {
    std::string pattern = (std::filesystem::temp_directory_path() / "tavik-download-XXXXXX").string();
    // Replaces the six X's in place with the name it created; the file is readable and writable by
    // its owner only.
    const int fd = mkstemp(pattern.data());
    if (fd < 0) RaiseTavikException("Unable to create file \"%s\"", pattern);
    File.reset(fdopen(fd, "wb"));
    FName = pattern;
    // The stream did not take over the descriptor, and a constructor that raises gets no
    // destructor call, so both the descriptor and the file are released here.
    if (!File) {
      close(fd);
      unlink(FName.c_str());
      RaiseTavikException("Unable to create file \"%s\"", FName);
    }
  }
  ~TTemporaryFile() {
    // Does nothing after Finish, which has already given the stream up.
    File.reset();
    unlink(FName.c_str());
  }
  TTemporaryFile(const TTemporaryFile&) = delete;
  TTemporaryFile& operator=(const TTemporaryFile&) = delete;

  void Write(const char* data, size_t n) {
    if (std::fwrite(data, 1, n, File.get()) != n) RaiseTavikException("Unable to write file \"%s\"", FName);
  }
  // Needed before the file is read by its name: until then the last bytes may still sit in the
  // stream's buffer, and a full disk may show only at this close. The stream is released first so
  // that the destructor does not close it twice; no Write may follow.
  void Finish() {
    if (std::fclose(File.release()) != 0) RaiseTavikException("Unable to write file \"%s\"", FName);
  }
  const std::string& Name() const { return FName; }

private:
  std::unique_ptr<FILE, int (*)(FILE*)> File{nullptr, std::fclose};
  std::string FName;
};

}  // namespace

std::string HTTPStatusAsString(EHTTPStatus s) {
  switch (s) {
// The status list expands to one case per entry, so the names follow the list by themselves; a
// code outside it gives its number, as in "EHTTPStatus(n)".
#define TAVIK_HTTP_STATUS_NAME(name, code) \
  case EHTTPStatus::name: return #name;
    TAVIK_HTTP_STATUSES(TAVIK_HTTP_STATUS_NAME)
#undef TAVIK_HTTP_STATUS_NAME
    default: return "EHTTPStatus(" + std::to_string(static_cast<int32_t>(s)) + ")";
  }
}

// What the C callbacks of one transfer reach: the client, where the body
// goes, and the first exception a handler raised (rethrown after the
// transfer, since no exception may cross libcurl).
struct TTavikHTTPClient::TTransfer {
  TTavikHTTPClient* Client;
  const TSink* Sink;
  std::exception_ptr Failure;
  // Starts below zero so that a first report at position 0 still reaches the handler.
  curl_off_t LastPosition = -1;
  int64_t HeaderBytes = 0;      // of the response under way
  bool HeadersDone = false;     // the final response's blank line came
  bool Stopped = false;         // ended for the script's stop, not for an error

  // Runs f and tells whether it ended without an exception. The callbacks turn false into the
  // value that makes libcurl give up, and Perform then rethrows Failure. Only the first exception
  // is kept, as it is the cause.
  template <class F>
  bool Guard(F&& f) {
    try {
      f();
      return true;
    } catch (...) {
      if (!Failure) Failure = std::current_exception();
      return false;
    }
  }

  // A returned count other than the one offered makes libcurl end the transfer with a write error.
  static size_t OnBody(char* data, size_t size, size_t n, void* self) {
    auto* t = static_cast<TTransfer*>(self);
    return t->Guard([&] { (*t->Sink)(data, size * n); }) ? size * n : 0;
  }

  static size_t OnHeader(char* data, size_t size, size_t n, void* self) {
    auto* t = static_cast<TTransfer*>(self);
    // The data has no closing NUL, so its length is given. The line end is stripped below, which
    // makes the blank line after the headers arrive as empty text.
    std::string line(data, size * n);
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
    return t->Guard([&] { t->Header(line); }) ? size * n : 0;
  }

  // Sorts the lines into three kinds: a status line starts a response over, an empty line ends its
  // headers, and any other is checked and stored. The status line itself is not stored, so
  // FResponseHeaders holds header lines only.
  void Header(const std::string& line) {
    TTavikHTTPClient& c = *Client;
    HeaderBytes += static_cast<int64_t>(line.size());
    if (HeaderBytes > HTTP_MAX_HEADER_SIZE) RaiseTavikException("Response header too large");
    if (line.starts_with("HTTP/")) {
      // A new response (after a redirect or an interim 1xx) replaces the last.
      c.FResponseHeaders.clear();
      // The count starts over with each response, so a chain of redirects does not add up to the
      // limit.
      HeaderBytes = static_cast<int64_t>(line.size());
      HeadersDone = false;
      const size_t space = line.find(' ');
      // In "HTTP/1.1 404 Not Found" the space is at index 8, and atoi reads from index 9 up to the
      // next space, giving 404. A line without a space gives 0.
      c.FResponseStatus = static_cast<EHTTPStatus>(space == std::string::npos ? 0 : std::atoi(line.c_str() + space + 1));
      if (c.OnResponseStatus) c.OnResponseStatus(&c, static_cast<int32_t>(c.FResponseStatus));
    } else if (line.empty()) {
      // The blank line of an interim 1xx response leaves HeadersDone false, so a connection that
      // ends after it is reported by Perform as ended inside the headers.
      if (static_cast<int32_t>(c.FResponseStatus) >= 200) {
        HeadersDone = true;
        // Set before the handler runs, so that it and the later progress events can read the type.
        c.ContentType = c.ResponseHeader("Content-Type");
        if (c.OnHeadersReceived) c.OnHeadersReceived(&c);
      }
    } else {
      CheckContentLength(line);
      c.FResponseHeaders.push_back(line);
    }
  }

  // A length past 64 bits would be taken as no length at all, and the body
  // as whatever comes until the connection ends.
  static void CheckContentLength(const std::string& line) {
    constexpr std::string_view name = "content-length:";
    if (!StartsWithNoCase(line, name)) return;
    const std::string value = StringTrim(std::string_view(line).substr(name.size()));
    int64_t n = 0;
    // Reads digits without skipping blanks and reports overflow: "9223372036854775808", one past
    // the largest int64_t, sets ec. The end must also be reached, so "12, 12" is refused.
    const auto [end, ec] = std::from_chars(value.data(), value.data() + value.size(), n);
    if (value.empty() || ec != std::errc() || end != value.data() + value.size() || n < 0)
      RaiseTavikException("Invalid Content-Length \"%s\"", value);
  }

  // libcurl calls this during the whole transfer, also while no data comes, which is what lets a
  // stalled request be ended. A non-zero result aborts it.
  static int OnProgress(void* self, curl_off_t total, curl_off_t now, curl_off_t, curl_off_t) {
    auto* t = static_cast<TTransfer*>(self);
    // A stop request ends the transfer: the script is not left waiting on it.
    if (ScriptStopRequested()) {
      t->Stopped = true;
      return 1;
    }
    // Stopped stays false here, so unlike a script's stop this abort makes Perform raise.
    if (t->Client->AbortFlag != nullptr && t->Client->AbortFlag->load()) return 1;
    // Calls without new bytes are not passed on.
    if (now == t->LastPosition || !t->Client->OnDownloadProgress) return 0;
    t->LastPosition = now;
    TTavikHTTPClient& c = *t->Client;
    return t->Guard([&] { c.OnDownloadProgress(&c, c.URL, c.ContentType, now, total); }) ? 0 : 1;
  }
};

// Sets only the default User-Agent; the libcurl handle is made by the first call that needs it.
TTavikHTTPClient::TTavikHTTPClient() { Reset(); }

// Proxy is "host:port" and the port is required: without a colon ParseInteger gets empty text and
// raises.
TTavikHTTPClient::TTavikHTTPClient(const std::string& Proxy, const std::string& Auth) : TTavikHTTPClient() {
  const size_t colon = Proxy.find(':');
  const std::string host = Proxy.substr(0, colon);
  const int32_t port = ParseInteger(colon == std::string::npos ? "" : Proxy.substr(colon + 1));
  FProxy = host + ":" + std::to_string(port);
  if (!Auth.empty()) {
    // Split at the first colon, so a password may hold more of them: "user:a:b" gives "user" and
    // "a:b".
    const size_t c = Auth.find(':');
    FProxyUser = Auth.substr(0, c);
    FProxyPassword = c == std::string::npos ? "" : Auth.substr(c + 1);
  }
}

TTavikHTTPClient::~TTavikHTTPClient() {
  if (FCurl) CurlLibrary().easy_cleanup(FCurl);
}

namespace {

// The in-memory cookie engine is started by a cookie command, which lasts
// through the per-request resets; a cookie file name would not (each reset
// drops its list unfreed).
void StartEmptyCookies(CURL* handle) {
  // Adding any cookie starts the engine; "ALL" then erases the whole store, this one included. On
  // a running engine the pair simply empties it.
  CurlLibrary().easy_setopt(handle, CURLOPT_COOKIELIST, "Set-Cookie: tavik=1");
  CurlLibrary().easy_setopt(handle, CURLOPT_COOKIELIST, "ALL");
}

}  // namespace

// Makes the handle on first use and keeps it for the client's life, which is how connections and
// cookies are shared between its requests.
void* TTavikHTTPClient::Handle() {
  if (FCurl) return FCurl;
  GlobalInit();
  FCurl = CurlLibrary().easy_init();
  if (!FCurl) RaiseTavikException("TTavikHTTPClient: libcurl could not be initialised");
  StartEmptyCookies(FCurl);
  return FCurl;
}

// A client without a handle yet has no cookies to drop.
void TTavikHTTPClient::Reset() {
  // Drops cookies and request headers only; proxy, timeouts and limits keep their values.
  if (FCurl) StartEmptyCookies(FCurl);
  FRequestHeaders.clear();
  SetRequestHeader("User-Agent", Format("Mozilla/5.0 (compatible; Tavik/%d; Target/%s)", kVersion, kPlatform));
}

std::string TTavikHTTPClient::RequestHeader(const std::string& Name) const {
  for (const auto& [name, value] : FRequestHeaders)
    if (SameNameNoCase(name, Name)) return value;
  return "";
}

// Names match without regard to case, so a header is held once; a replaced one keeps its place and
// its first spelling.
void TTavikHTTPClient::SetRequestHeader(const std::string& Name, const std::string& Value) {
  for (auto& [name, value] : FRequestHeaders)
    if (SameNameNoCase(name, Name)) {
      value = Value;
      return;
    }
  FRequestHeaders.emplace_back(Name, Value);
}

// Gives the first line of that name, trimmed, and ignores later ones. Empty text stands both for a
// missing header and for an empty value.
std::string TTavikHTTPClient::ResponseHeader(const std::string& Name) const {
  for (const std::string& line : FResponseHeaders) {
    const size_t colon = line.find(':');
    if (colon != std::string::npos && SameNameNoCase(std::string_view(line).substr(0, colon), Name))
      return StringTrim(std::string_view(line).substr(colon + 1));
  }
  return "";
}

TStringArray TTavikHTTPClient::Cookies() const {
  TStringArray out;
  curl_slist* list = nullptr;
  // Asking for cookies does not create a handle. The list libcurl returns belongs to the caller,
  // hence the free below.
  if (!FCurl || CurlLibrary().easy_getinfo(FCurl, CURLINFO_COOKIELIST, &list) != CURLE_OK) return out;
  // Netscape lines: domain, tail match, path, secure, expiry, name, value.
  for (curl_slist* l = list; l; l = l->next) {
    const TStringArray fields = StringSplit(l->data, "\t", false);
    // Domain, path and expiry are left out: a line whose last two fields are "id" and "42" gives
    // "id=42". Shorter lines are skipped.
    if (fields.size() >= 7) out.push_back(fields[5] + "=" + fields[6]);
  }
  CurlLibrary().slist_free_all(list);
  return out;
}

// Replaces the whole store: the old cookies are erased first, then each text is read as the value
// of a Set-Cookie header.
void TTavikHTTPClient::SetCookies(const TStringArray& Cookies) {
  CURL* handle = Handle();
  CurlLibrary().easy_setopt(handle, CURLOPT_COOKIELIST, "ALL");
  for (const std::string& c : Cookies) CurlLibrary().easy_setopt(handle, CURLOPT_COOKIELIST, ("Set-Cookie: " + c).c_str());
}

// A mime form takes precedence over body, and with neither the request has no body. A mime form
// must have been made from this client's Handle. HTTP error statuses do not raise; callers look at
// FResponseStatus.
void TTavikHTTPClient::Perform(const std::string& method, const std::string& url, const std::string* body,
                               const TSink& sink, void* mime) {
  CURL* c = Handle();
  CurlLibrary().easy_reset(c);  // keeps connections and cookies
  URL = FixScheme(url);
  // Cleared before anything can fail, so that a failed request does not show the previous one's
  // answer.
  ContentType.clear();
  FResponseHeaders.clear();
  FResponseStatus = EHTTPStatus::UNKNOWN;
  if (StartsWithNoCase(URL, "https://")) LoadSSL();

  TTransfer transfer{this, &sink, nullptr};
  // Starts empty, so that after a failure an empty text means libcurl wrote no details and its
  // general message for the code is used.
  char error[CURL_ERROR_SIZE] = "";
  CurlLibrary().easy_setopt(c, CURLOPT_URL, URL.c_str());
  // One list serves the first request and the redirects, so with HttpsOnly a redirect to plain
  // http fails too.
  const char* protocols = HttpsOnly ? "https" : "http,https";
  CurlLibrary().easy_setopt(c, CURLOPT_PROTOCOLS_STR, protocols);
  CurlLibrary().easy_setopt(c, CURLOPT_REDIR_PROTOCOLS_STR, protocols);
  CurlLibrary().easy_setopt(c, CURLOPT_FOLLOWLOCATION, 1L);
  CurlLibrary().easy_setopt(c, CURLOPT_MAXREDIRS, 16L);
  // Keeps libcurl from using signals for its timeouts, which does not work in a program with
  // several threads.
  CurlLibrary().easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
  CurlLibrary().easy_setopt(c, CURLOPT_ERRORBUFFER, error);
  CurlLibrary().easy_setopt(c, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(ConnectTimeout));
  // The timeout is a minimum speed held over a time: the transfer fails when it stays below
  // MinBytesPerSecond that long. The limit is at least 1 because 0 would switch the check off, and
  // milliseconds are rounded up for the same reason: 1500 gives 2 seconds, and 1 gives 1 rather
  // than 0.
  if (ReadWriteTimeout > 0) {
    CurlLibrary().easy_setopt(c, CURLOPT_LOW_SPEED_LIMIT, static_cast<long>(std::max(MinBytesPerSecond, 1)));
    CurlLibrary().easy_setopt(c, CURLOPT_LOW_SPEED_TIME, static_cast<long>((ReadWriteTimeout + 999) / 1000));
  }
  // Covers the request from start to end, however well it flows; 0 or less sets no such limit.
  if (TotalTimeout > 0) CurlLibrary().easy_setopt(c, CURLOPT_TIMEOUT_MS, static_cast<long>(TotalTimeout));
  CurlLibrary().easy_setopt(c, CURLOPT_SSL_VERIFYPEER, VerifyPeer ? 1L : 0L);
  // The value 2 demands that the certificate names the host. VerifyPeer turns both checks on or
  // off together.
  CurlLibrary().easy_setopt(c, CURLOPT_SSL_VERIFYHOST, VerifyPeer ? 2L : 0L);
  if (!CAFile.empty()) CurlLibrary().easy_setopt(c, CURLOPT_CAINFO, CAFile.c_str());
  if (!FProxy.empty()) {
    CurlLibrary().easy_setopt(c, CURLOPT_PROXY, FProxy.c_str());
    if (!FProxyUser.empty()) {
      CurlLibrary().easy_setopt(c, CURLOPT_PROXYUSERNAME, FProxyUser.c_str());
      CurlLibrary().easy_setopt(c, CURLOPT_PROXYPASSWORD, FProxyPassword.c_str());
    }
  }
  // libcurl keeps only a pointer to the list, so it must live until easy_perform has returned.
  std::unique_ptr<curl_slist, void (*)(curl_slist*)> headers(nullptr, CurlLibrary().slist_free_all);
  for (const auto& [name, value] : FRequestHeaders) {
    // "Name;" is how an empty header is sent.
    const std::string line = value.empty() ? name + ";" : name + ": " + value;
    // The append returns the head of the list; releasing the old head first keeps reset from
    // freeing the list just extended.
    headers.reset(CurlLibrary().slist_append(headers.release(), line.c_str()));
  }
  CurlLibrary().easy_setopt(c, CURLOPT_HTTPHEADER, headers.get());
  // As a custom method, HEAD would leave libcurl waiting for a body that never comes. GET is the
  // default after the reset, and POST follows from setting a form or a body below; other methods
  // only replace the word sent.
  if (method == "HEAD") CurlLibrary().easy_setopt(c, CURLOPT_NOBODY, 1L);
  else if (method != "GET" && method != "POST") CurlLibrary().easy_setopt(c, CURLOPT_CUSTOMREQUEST, method.c_str());
  if (mime) {
    CurlLibrary().easy_setopt(c, CURLOPT_MIMEPOST, static_cast<curl_mime*>(mime));
  } else if (body) {
    // The body is not copied, so the caller's string must stay unchanged during the transfer. Its
    // size is given apart, so it may hold NULs.
    CurlLibrary().easy_setopt(c, CURLOPT_POSTFIELDS, body->data());
    CurlLibrary().easy_setopt(c, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body->size()));
  }
  CurlLibrary().easy_setopt(c, CURLOPT_WRITEFUNCTION, &TTransfer::OnBody);
  CurlLibrary().easy_setopt(c, CURLOPT_WRITEDATA, &transfer);
  CurlLibrary().easy_setopt(c, CURLOPT_HEADERFUNCTION, &TTransfer::OnHeader);
  CurlLibrary().easy_setopt(c, CURLOPT_HEADERDATA, &transfer);
  CurlLibrary().easy_setopt(c, CURLOPT_XFERINFOFUNCTION, &TTransfer::OnProgress);
  CurlLibrary().easy_setopt(c, CURLOPT_XFERINFODATA, &transfer);
  // Progress calls are off by default; without this neither a stop request nor AbortFlag would be
  // noticed.
  CurlLibrary().easy_setopt(c, CURLOPT_NOPROGRESS, 0L);

  if (OnConnecting) OnConnecting(this, URL);
  const CURLcode rc = CurlLibrary().easy_perform(c);
  char* effective = nullptr;
  // After redirects this is the last address reached. It is copied, since the text belongs to the
  // handle, and it is set before the checks below so that it holds after a failure too.
  if (CurlLibrary().easy_getinfo(c, CURLINFO_EFFECTIVE_URL, &effective) == CURLE_OK && effective) URL = effective;
  // Checked ahead of rc, which would only say that a callback ended the transfer and hide the real
  // cause.
  if (transfer.Failure) std::rethrow_exception(transfer.Failure);
  // What came so far is the answer: the script ends before it looks at it.
  if (transfer.Stopped) return;
  // libcurl refuses one header line past its own limit as if memory ran out.
  if (rc == CURLE_OUT_OF_MEMORY && !transfer.HeadersDone) RaiseTavikException("Response header too large");
  if (rc != CURLE_OK) RaiseTavikException(error[0] ? error : CurlLibrary().easy_strerror(rc));
  if (!transfer.HeadersDone) RaiseTavikException("Response ended inside its headers");
  // libcurl writes a long through this pointer, so the variable may not be narrower.
  long code = 0;
  CurlLibrary().easy_getinfo(c, CURLINFO_RESPONSE_CODE, &code);
  FResponseStatus = static_cast<EHTTPStatus>(code);
}

// Counts the body bytes the sink has taken. OnDownloadFinish does not run when Perform raises.
int64_t TTavikHTTPClient::GetInto(const std::string& url, const TSink& sink) {
  int64_t n = 0;
  Perform("GET", url, nullptr, [&](const char* data, size_t size) {
    sink(data, size);
    n += static_cast<int64_t>(size);
  });
  if (OnDownloadFinish) OnDownloadFinish(this);
  return n;
}

// Wraps a sink with a running total kept in the closure, hence mutable. With a limit of 100,
// chunks of 60 and 50 bring it to 110, and the second raises before the inner sink sees it. A
// limit of 0 or less returns the sink unwrapped.
TTavikHTTPClient::TSink TTavikHTTPClient::Limited(TSink sink) const {
  if (MaxDownloadSize <= 0) return sink;
  return [sink = std::move(sink), limit = MaxDownloadSize, done = int64_t{0}](const char* data, size_t n) mutable {
    done += static_cast<int64_t>(n);
    if (done > limit) RaiseTavikException("Download too large (more than %d bytes)", limit);
    sink(data, n);
  };
}

// Holds a reference to body, which must outlive the sink. Unlike in Limited, 0 does not mean
// unlimited here: it refuses the first byte. A body of exactly the limit is accepted.
TTavikHTTPClient::TSink TTavikHTTPClient::InMemory(std::string& body) const {
  return [&body, limit = MaxResponseSize](const char* data, size_t n) {
    if (static_cast<int64_t>(body.size() + n) > limit)
      RaiseTavikException("Response too large (more than %d bytes)", limit);
    body.append(data, n);
  };
}

// The body comes back whatever the status, so an error page looks like any other text until the
// status is read.
std::string TTavikHTTPClient::Get(const std::string& URL) {
  std::string body;
  GetInto(URL, InMemory(body));
  return body;
}

// Bytes go to the stream as they arrive, so a transfer that fails leaves the earlier part in it.
int64_t TTavikHTTPClient::Get(const std::string& URL, std::ostream& Stream) {
  return GetInto(URL, [&](const char* data, size_t n) {
    if (!Stream.write(data, static_cast<std::streamsize>(n))) RaiseTavikException("TTavikHTTPClient.Get: Stream write failed");
  });
}

std::unique_ptr<TJSONItem> TTavikHTTPClient::GetJson(const std::string& URL) { return JSONParseString(Get(URL)); }

bool TTavikHTTPClient::GetFile(const std::string& URL, const std::string& LocalFileName) {
  // Beside the target, so the rename stays on one file system, and with the
  // usual permissions (mkstemp would make it private).
  static std::atomic<uint32_t> serial{0};
  // The process id and the serial keep processes and threads fetching to the same target apart, as
  // in "a.zip.4711-3.part". A bad path raises here, before any request is sent.
  const std::string temp = Format("%s.%d-%u.part", CheckedPath(LocalFileName), getpid(), ++serial);
  // O_EXCL refuses a name that exists already, a symbolic link included.
  const int fd = open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  if (fd < 0) RaiseTavikException("Unable to create file \"%s\"", temp);
  std::unique_ptr<FILE, int (*)(FILE*)> file(fdopen(fd, "wb"), std::fclose);
  int64_t size = 0;
  try {
    size = GetInto(URL, Limited([&](const char* data, size_t n) {
      if (std::fwrite(data, 1, n, file.get()) != n) RaiseTavikException("Unable to write file \"%s\"", temp);
    }));
    // Inside the try, so that a failure to flush the last bytes removes the temporary file too.
    // The released pointer keeps the handler's reset from closing it again.
    if (std::fclose(file.release()) != 0) RaiseTavikException("Unable to write file \"%s\"", temp);
  } catch (...) {
    file.reset();
    unlink(temp.c_str());
    throw;
  }
  const int32_t code = static_cast<int32_t>(FResponseStatus);
  // A status outside 200 to 299, an empty body or a failed rename gives false and leaves the
  // target as it was; the rename is tried only when the first checks pass. Transfer and write
  // errors raise instead.
  if (code < 200 || code > 299 || size == 0 || std::rename(temp.c_str(), LocalFileName.c_str()) != 0) {
    unlink(temp.c_str());
    return false;
  }
  return true;
}

void TTavikHTTPClient::GetZip(const std::string& URL, const std::string& OutputPath, bool Flat,
                              const TStringArray& IgnoreList) {
  // On disk, not in memory: an archive may be as large as the server likes.
  TTemporaryFile temp;
  // Calls Perform rather than GetInto, so that OnDownloadFinish waits until the status is checked
  // and the file closed.
  Perform("GET", URL, nullptr, Limited([&](const char* data, size_t n) { temp.Write(data, n); }));
  // Only 200 will do; other success codes such as 206 raise as well.
  if (FResponseStatus != EHTTPStatus::OK)
    RaiseTavikException("Unexpected response status code: %d", static_cast<int32_t>(FResponseStatus));
  temp.Finish();
  if (OnDownloadFinish) OnDownloadFinish(this);
  TTavikZipExtractor extractor;
  extractor.InputFile = temp.Name();
  extractor.OutputPath = OutputPath;
  extractor.Flat = Flat;
  extractor.IgnoreList = IgnoreList;
  extractor.OnProgress = [this](TTavikZipExtractor*, const std::string& name, int64_t p, int64_t s) {
    if (OnExtractProgress) OnExtractProgress(this, name, p, s);
  };
  extractor.OnFinish = [this](TTavikZipExtractor*) {
    if (OnExtractFinish) OnExtractFinish(this);
  };
  // Runs after the settings above are made, so the handler can still change them. The temporary
  // file is removed when this function is left, also by an exception.
  if (OnPrepareExtract) OnPrepareExtract(extractor);
  extractor.Extract();
}

EHTTPStatus TTavikHTTPClient::Head(const std::string& URL) {
  Perform("HEAD", URL, nullptr, [](const char*, size_t) {});
  return FResponseStatus;
}

// Passes data even when it is empty: setting a body is what makes libcurl send a POST, and with
// none at all the request would go out as a GET.
std::string TTavikHTTPClient::WithBody(const std::string& method, const std::string& url, const std::string& data) {
  std::string body;
  Perform(method, url, &data, InMemory(body));
  return body;
}

std::string TTavikHTTPClient::Post(const std::string& URL, const std::string& Data) { return WithBody("POST", URL, Data); }
std::string TTavikHTTPClient::Put(const std::string& URL, const std::string& PostData) {
  return WithBody("PUT", URL, PostData);
}
std::string TTavikHTTPClient::Delete(const std::string& URL, const std::string& PostData) {
  return WithBody("DELETE", URL, PostData);
}
std::string TTavikHTTPClient::Options(const std::string& URL, const std::string& PostData) {
  return WithBody("OPTIONS", URL, PostData);
}
std::string TTavikHTTPClient::Patch(const std::string& URL, const std::string& PostData) {
  return WithBody("PATCH", URL, PostData);
}

std::string TTavikHTTPClient::PostForm(const std::string& URL, const std::string& Data) {
  // The form's content type holds for this request only.
  const auto saved = FRequestHeaders;
  // Replaces a Content-Type the caller had set; the saved list brings it back on both ways out.
  // Data is sent as it stands, so its fields must be encoded already.
  SetRequestHeader("Content-Type", "application/x-www-form-urlencoded");
  std::string body;
  try {
    body = WithBody("POST", URL, Data);
  } catch (...) {
    FRequestHeaders = saved;
    throw;
  }
  FRequestHeaders = saved;
  return body;
}

std::string TTavikHTTPClient::PostFormFile(const std::string& URL, const std::string& FieldName,
                                           const std::string& FileName) {
  // The form is owned here and must live until Perform returns, since libcurl only keeps a pointer
  // to it.
  std::unique_ptr<curl_mime, void (*)(curl_mime*)> mime(CurlLibrary().mime_init(Handle()), CurlLibrary().mime_free);
  curl_mimepart* part = CurlLibrary().mime_addpart(mime.get());
  CurlLibrary().mime_name(part, FieldName.c_str());
  // Attaches the file by name; its content is read during the transfer instead of being loaded
  // here.
  if (CurlLibrary().mime_filedata(part, FileName.c_str()) != CURLE_OK)
    RaiseTavikException("Unable to open file \"%s\"", FileName);
  std::string body;
  Perform("POST", URL, nullptr, InMemory(body), mime.get());
  return body;
}

// Uses a new client for each call, so no cookies, headers or connections carry over.
std::string URLFetch(const std::string& URL) {
  TTavikHTTPClient client;
  return client.Get(URL);
}

bool URLFetchToFile(const std::string& URL, const std::string& FileName) {
  TTavikHTTPClient client;
  return client.GetFile(URL, FileName);
}

// Works byte by byte, so "é" in UTF-8 becomes "%C3%A9", and a space becomes "%20", not "+". The
// escaped set includes ":" and "/", so this is for one part of an address, not a whole one.
std::string URLEncode(std::string_view S) {
  static const char* hex = "0123456789ABCDEF";
  static constexpr std::string_view kEscaped = "\"#%&+/:;<=>?@[\\]^_`{|}~";
  std::string out;
  out.reserve(S.size());
  for (char ch : S) {
    // A plain char may be negative, which would break both the range test and the index into hex.
    const auto c = static_cast<uint8_t>(ch);
    if (c <= 32 || c >= 127 || kEscaped.find(ch) != std::string_view::npos) {
      out += '%';
      out += hex[c >> 4];
      out += hex[c & 15];
    } else {
      out += ch;
    }
  }
  return out;
}

// Leaves "+" as it is, and the result may hold NULs, from "%00".
std::string URLDecode(std::string_view S) {
  auto digit = [](char c) {
    return c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1;
  };
  std::string out;
  out.reserve(S.size());
  for (size_t i = 0; i < S.size(); ++i) {
    if (S[i] != '%') {
      out += S[i];
      continue;
    }
    if (i + 2 >= S.size()) continue;  // a "%" among the last two bytes is dropped
    const int hi = digit(S[i + 1]), lo = digit(S[i + 2]);
    // "%2F" gives 2 and 15, so 2 << 4 | 15 = 47, which is "/". With a wrong digit only the "%" is
    // dropped and the next characters are copied as usual: "%zz" gives "zz".
    if (hi >= 0 && lo >= 0) {
      out += static_cast<char>(hi << 4 | lo);
      i += 2;
    }
  }
  return out;
}
