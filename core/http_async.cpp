#include "core/http_async.h"

#include <condition_variable>
#include <mutex>

#include "core/datetime.h"

namespace {

// The background requests in flight, and whether the process is ending.
struct TBackgroundRequests {
  std::mutex Lock;
  std::condition_variable Left;
  int32_t Running = 0;
  std::atomic<bool> Ending{false};
};

TBackgroundRequests& BackgroundRequests() {
  static auto* requests = new TBackgroundRequests;  // outlives every request thread
  return *requests;
}

void CountBackgroundRequest(int32_t change) {
  TBackgroundRequests& requests = BackgroundRequests();
  std::lock_guard<std::mutex> guard(requests.Lock);
  requests.Running += change;
  if (requests.Running == 0) requests.Left.notify_all();
}

// Counted from before the thread starts, so that EndBackgroundRequests
// waits for it too; uncounted again when no thread could be started.
template <class Thread>
void StartCounted(Thread& thread) {
  CountBackgroundRequest(1);
  try {
    thread.Start();
  } catch (...) {
    CountBackgroundRequest(-1);
    throw;
  }
}

// Runs one request with a fresh client, filling the record as far as the
// request got; the callback always runs, last.
template <class Request>
void RunRequest(const std::string& url, const TStringArray& headers, const TASyncHTTPFinishEvent& onFinish,
                Request request) {
  TBackgroundRequests& requests = BackgroundRequests();
  struct TLeave {
    ~TLeave() { CountBackgroundRequest(-1); }
  } leave;
  TASyncHTTPResult result;
  result.URL = url;
  const double start = HighResolutionTime();
  try {
    if (requests.Ending) RaiseTavikException("The program is ending");
    TTavikHTTPClient client;
    client.AbortFlag = &requests.Ending;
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

void EndBackgroundRequests() {
  TBackgroundRequests& requests = BackgroundRequests();
  std::unique_lock<std::mutex> guard(requests.Lock);
  requests.Ending = true;
  requests.Left.wait(guard, [&] { return requests.Running == 0; });
}

TURLFetchInBackground::TURLFetchInBackground(std::string URL, TStringArray RequestHeaders, std::string DestFile,
                                             TASyncHTTPFinishEvent OnFinish, TASyncHTTPProgressEvent OnProgress)
    : TThread(STACK_SIZE),
      FURL(std::move(URL)),
      FDestFile(std::move(DestFile)),
      FRequestHeaders(std::move(RequestHeaders)),
      FOnFinish(std::move(OnFinish)),
      FOnProgress(std::move(OnProgress)) {
  FreeOnTerminate = true;
  StartCounted(*this);  // the class is final: the object is complete here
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
  StartCounted(*this);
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
