// The program's HTTP and HTTPS client over libcurl: a fixed User-Agent,
// cookies kept in memory, redirects (at most 16, http and https only),
// progress and status events, and download-and-extract of zip archives.
//
// TLS is verified: the server's certificate against the system's trust store
// (or CAFile) and its host name. A URL without a scheme is taken as https.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "core/baseclass.h"
#include "core/json.h"

class TTavikZipExtractor;

// The status codes; a code outside the table keeps its number unnamed.
#define TAVIK_HTTP_STATUSES(X)                                                                                    \
  X(CONTINUE, 100) X(SWITCHING_PROTOCOLS, 101) X(PROCESSING, 102) X(EARLY_HINTS, 103) X(OK, 200) X(CREATED, 201) \
  X(ACCEPTED, 202) X(NONAUTHORITATIVE_INFORMATION, 203) X(NO_CONTENT, 204) X(RESET_CONTENT, 205)                \
  X(PARTIAL_CONTENT, 206) X(MULTIPLE_CHOICES, 300) X(MOVED_PERMANENTLY, 301) X(FOUND, 302) X(SEE_OTHER, 303)     \
  X(NOT_MODIFIED, 304) X(USE_PROXY, 305) X(TEMPORARY_REDIRECT, 307) X(PERMANENT_REDIRECT, 308)                   \
  X(BAD_REQUEST, 400) X(UNAUTHORIZED, 401) X(PAYMENT_REQUIRED, 402) X(FORBIDDEN, 403) X(NOT_FOUND, 404)          \
  X(METHOD_NOT_ALLOWED, 405) X(NOT_ACCEPTABLE, 406) X(PROXY_AUTHENTICATION_REQUIRED, 407)                       \
  X(REQUEST_TIMEOUT, 408) X(CONFLICT, 409) X(GONE, 410) X(LENGTH_REQUIRED, 411) X(PRECONDITION_FAILED, 412)      \
  X(REQUEST_ENTITY_TOO_LARGE, 413) X(REQUEST_URI_TOO_LONG, 414) X(UNSUPPORTED_MEDIA_TYPE, 415)                  \
  X(REQUESTED_RANGE_NOT_SATISFIABLE, 416) X(EXPECTATION_FAILED, 417) X(IM_A_TEAPOT, 418)                        \
  X(MISDIRECTED_REQUEST, 421) X(UNPROCESSABLE_ENTITY, 422) X(LOCKED, 423) X(FAILED_DEPENDENCY, 424)             \
  X(TOO_EARLY, 425) X(UPGRADE_REQUIRED, 426) X(PRECONDITION_REQUIRED, 428) X(TOO_MANY_REQUESTS, 429)            \
  X(REQUEST_HEADER_FIELDS_TOO_LARGE, 431) X(UNAVAILABLE_FOR_LEGAL_REASONS, 451) X(INTERNAL_SERVER_ERROR, 500)   \
  X(NOT_IMPLEMENTED, 501) X(BAD_GATEWAY, 502) X(SERVICE_UNAVAILABLE, 503) X(GATEWAY_TIMEOUT, 504)               \
  X(VERSION_NOT_SUPPORTED, 505)

#define TAVIK_HTTP_STATUS_ENUM(name, code) name = code,
enum class EHTTPStatus : int32_t { UNKNOWN = 0, TAVIK_HTTP_STATUSES(TAVIK_HTTP_STATUS_ENUM) };
#undef TAVIK_HTTP_STATUS_ENUM

inline int32_t HTTPStatusAsInteger(EHTTPStatus s) { return static_cast<int32_t>(s); }
// The name from the table, or "EHTTPStatus(299)".
std::string HTTPStatusAsString(EHTTPStatus s);

constexpr int32_t HTTP_DEFAULT_READ_WRITE_TIMEOUT = 60000;            // milliseconds
constexpr int64_t HTTP_DEFAULT_MAX_RESPONSE_SIZE = int64_t{256} << 20;  // 256 MiB
// The most bytes the header lines of one response may take: "Response
// header too large" beyond.
constexpr int64_t HTTP_MAX_HEADER_SIZE = int64_t{256} << 10;  // 256 KiB

class TTavikHTTPClient : public TTavikBaseClass {
public:
  using TNotifyEvent = std::function<void(TTavikHTTPClient* Sender)>;
  using TDownloadingEvent = std::function<void(TTavikHTTPClient* Sender, const std::string& URL,
                                               const std::string& ContentType, int64_t Position, int64_t Size)>;
  using TExtractingEvent =
      std::function<void(TTavikHTTPClient* Sender, const std::string& FileName, int64_t Position, int64_t Size)>;

  TTavikHTTPClient();
  // Proxy is "host:port"; Auth, when not empty, "user:password".
  TTavikHTTPClient(const std::string& Proxy, const std::string& Auth);
  ~TTavikHTTPClient() override;

  // Empties cookies and request headers and sets the User-Agent.
  void Reset();

  // Network, TLS and protocol failures raise ETavikException with the
  // transfer's error text; so does a response cut off inside its headers
  // ("Response ended inside its headers") or with a Content-Length that is
  // no 64-bit number ("Invalid Content-Length "%s""). Every code is allowed
  // unless said otherwise.
  std::string Get(const std::string& URL);
  // Appends the body to Stream; the count of bytes written.
  int64_t Get(const std::string& URL, std::ostream& Stream);
  std::unique_ptr<TJSONItem> GetJson(const std::string& URL);
  // True when a 2xx response delivered a body; the file is replaced only
  // then, through a temporary file beside it.
  bool GetFile(const std::string& URL, const std::string& LocalFileName);
  // Only 200 is allowed ("Unexpected response status code: %d"). The body
  // goes to a temporary file, which is extracted and removed.
  void GetZip(const std::string& URL, const std::string& OutputPath, bool Flat = false,
              const TStringArray& IgnoreList = {});
  EHTTPStatus Head(const std::string& URL);
  std::string Post(const std::string& URL, const std::string& Data);
  std::string Put(const std::string& URL, const std::string& PostData);
  std::string Delete(const std::string& URL, const std::string& PostData);
  std::string Options(const std::string& URL, const std::string& PostData);
  std::string Patch(const std::string& URL, const std::string& PostData);
  // Data is already URL-encoded form fields.
  std::string PostForm(const std::string& URL, const std::string& Data);
  std::string PostFormFile(const std::string& URL, const std::string& FieldName, const std::string& FileName);

  // Cookies as "name=value" lines; setting replaces them all.
  TStringArray Cookies() const;
  void SetCookies(const TStringArray& Cookies);
  std::string RequestHeader(const std::string& Name) const;
  void SetRequestHeader(const std::string& Name, const std::string& Value);
  std::string ResponseHeader(const std::string& Name) const;
  const TStringArray& ResponseHeaders() const { return FResponseHeaders; }
  EHTTPStatus ResponseStatus() const { return FResponseStatus; }

  // The URL of the latest request, the last destination after redirects.
  std::string URL;
  std::string ContentType;
  int32_t ConnectTimeout = 3000;
  // 0: none; else a transfer that moves no byte for this long fails with
  // "Operation too slow ...". A silent server holds no request for ever
  // unless the script asks for that.
  int32_t ReadWriteTimeout = HTTP_DEFAULT_READ_WRITE_TIMEOUT;
  // What "moves" means for ReadWriteTimeout: fewer bytes a second than this,
  // on average over that time, count as standing still.
  int32_t MinBytesPerSecond = 1;
  // 0: none; else a transfer still running after this long fails with
  // "Operation timed out after ...".
  int32_t TotalTimeout = 0;
  // 0: none; else a GetZip or GetFile body beyond this many bytes stops
  // there and fails with "Download too large (more than %d bytes)".
  int64_t MaxDownloadSize = 0;
  // The most bytes a response body kept in memory may hold (Get, GetJson,
  // Post ...); a larger one fails with "Response too large (more than %d
  // bytes)". Downloads to files and streams are not held in memory and have
  // no such limit.
  int64_t MaxResponseSize = HTTP_DEFAULT_MAX_RESPONSE_SIZE;
  bool VerifyPeer = true;
  std::string CAFile;  // another trust file than the system's
  // Refuses plain http for the request and every redirect it follows.
  bool HttpsOnly = false;

  // When set and true, a running transfer stops at its next progress check
  // (about once a second while nothing moves) and fails.
  const std::atomic<bool>* AbortFlag = nullptr;

  TDownloadingEvent OnDownloadProgress;
  TExtractingEvent OnExtractProgress;
  std::function<void(TTavikHTTPClient* Sender, const std::string& URL)> OnConnecting;
  TNotifyEvent OnHeadersReceived;
  std::function<void(TTavikHTTPClient* Sender, int32_t Status)> OnResponseStatus;
  // After each completed GET body.
  TNotifyEvent OnDownloadFinish;
  TNotifyEvent OnExtractFinish;
  // Given GetZip's extractor before it runs: for its limits and its
  // skipped entries.
  std::function<void(TTavikZipExtractor& Extractor)> OnPrepareExtract;

private:
  struct TTransfer;
  using TSink = std::function<void(const char* data, size_t n)>;
  void Perform(const std::string& method, const std::string& url, const std::string* body, const TSink& sink,
               void* mime = nullptr);
  std::string WithBody(const std::string& method, const std::string& url, const std::string& body);
  // Appends to body what the transfer delivers, up to MaxResponseSize.
  TSink InMemory(std::string& body) const;
  // The sink, failing past MaxDownloadSize bytes.
  TSink Limited(TSink sink) const;
  int64_t GetInto(const std::string& url, const TSink& sink);

  // The curl handle, made (and libcurl opened) on the first call that needs
  // it: every script starts with a client, few of them go online.
  void* Handle();

  void* FCurl = nullptr;  // the handle keeps connections and cookies between requests
  std::vector<std::pair<std::string, std::string>> FRequestHeaders;
  TStringArray FResponseHeaders;
  EHTTPStatus FResponseStatus = EHTTPStatus::UNKNOWN;
  std::string FProxy, FProxyUser, FProxyPassword;
};

// A temporary client's Get and GetFile.
std::string URLFetch(const std::string& URL);
bool URLFetchToFile(const std::string& URL, const std::string& FileName);

// Percent-encodes every byte but letters, digits and ! $ ' ( ) * , - .
std::string URLEncode(std::string_view S);
// Reads "%XX"; a "%" without two hex digits after it is dropped.
std::string URLDecode(std::string_view S);
