#include "core/http_async.h"

#include "core/datetime.h"

namespace {

// Runs one request with a fresh client, filling the record as far as the
// request got; the callback always runs, last.
template <class Request>
void RunRequest(const std::string& url, const TStringArray& headers, const TASyncHTTPFinishEvent& onFinish,
                Request request) {
  TASyncHTTPResult result;
  result.URL = url;
  const double start = HighResolutionTime();
  try {
    TTavikHTTPClient client;
    // The request's own client lives and dies with this thread, which may
    // outlast the script: the report of what a script left behind must not
    // free it under the running request.
    if (auto* tracked = TrackedObjects()) tracked->Remove(&client);
    for (size_t i = 0; i + 1 < headers.size(); i += 2) client.SetRequestHeader(headers[i], headers[i + 1]);
    request(client, result);
    result.Response = client.ResponseStatus();
    result.Headers = client.ResponseHeaders();
  } catch (const std::exception& e) {
    result.Exception = e.what();
  }
  result.TimeUsed = HighResolutionTime() - start;
  if (onFinish) onFinish(result);
}

}  // namespace

TURLFetchInBackground::TURLFetchInBackground(std::string URL, TStringArray RequestHeaders, std::string DestFile,
                                             TASyncHTTPFinishEvent OnFinish, TASyncHTTPProgressEvent OnProgress)
    : TThread(STACK_SIZE),
      FURL(std::move(URL)),
      FDestFile(std::move(DestFile)),
      FRequestHeaders(std::move(RequestHeaders)),
      FOnFinish(std::move(OnFinish)),
      FOnProgress(std::move(OnProgress)) {
  FreeOnTerminate = true;
  Start();  // the class is final: the object is complete here
}

void TURLFetchInBackground::Execute() {
  RunRequest(FURL, FRequestHeaders, FOnFinish, [&](TTavikHTTPClient& client, TASyncHTTPResult& result) {
    if (FOnProgress)
      client.OnDownloadProgress = [&](TTavikHTTPClient*, const std::string& url, const std::string&, int64_t p,
                                      int64_t s) { FOnProgress(url, p, s); };
    if (FDestFile.empty()) {
      result.Data = client.Get(FURL);
    } else {
      client.GetFile(FURL, FDestFile);
      result.Data = FDestFile;
    }
  });
}

TURLPostInBackground::TURLPostInBackground(std::string URL, std::string Data, TStringArray RequestHeaders,
                                           TASyncHTTPFinishEvent OnFinish)
    : TThread(TURLFetchInBackground::STACK_SIZE),
      FURL(std::move(URL)),
      FData(std::move(Data)),
      FRequestHeaders(std::move(RequestHeaders)),
      FOnFinish(std::move(OnFinish)) {
  FreeOnTerminate = true;
  Start();
}

void TURLPostInBackground::Execute() {
  RunRequest(FURL, FRequestHeaders, FOnFinish,
             [&](TTavikHTTPClient& client, TASyncHTTPResult& result) { result.Data = client.Post(FURL, FData); });
}

void ASyncHTTPGet(const std::string& URL, const TStringArray& RequestHeaders, TASyncHTTPFinishEvent OnFinish,
                  TASyncHTTPProgressEvent OnProgress) {
  new TURLFetchInBackground(URL, RequestHeaders, "", std::move(OnFinish), std::move(OnProgress));
}

void ASyncHTTPGetFile(const std::string& URL, const TStringArray& RequestHeaders, const std::string& DestFile,
                      TASyncHTTPFinishEvent OnFinish, TASyncHTTPProgressEvent OnProgress) {
  new TURLFetchInBackground(URL, RequestHeaders, DestFile, std::move(OnFinish), std::move(OnProgress));
}

void ASyncHTTPPost(const std::string& URL, const TStringArray& RequestHeaders, const std::string& Data,
                   TASyncHTTPFinishEvent OnFinish) {
  new TURLPostInBackground(URL, Data, RequestHeaders, std::move(OnFinish));
}
