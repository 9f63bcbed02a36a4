#include "core/http_async.h"

#include <algorithm>
#include <iterator>
#include <memory>
#include <mutex>
#include <vector>

#include "core/baseclass.h"
#include "core/datetime.h"

namespace {

// The request threads not yet joined, and whether the process is ending.
// The threads are joined, not only waited for: a thread's own state in the
// TLS library is freed as the thread exits, which must happen before the
// process does.
struct TBackgroundRequests {
  std::mutex Lock;
  std::vector<std::unique_ptr<TThread>> Threads;
  std::atomic<bool> Ending{false};
};

TBackgroundRequests& BackgroundRequests() {
  static auto* requests = new TBackgroundRequests;  // outlives every request thread
  return *requests;
}

void JoinAndFree(std::vector<std::unique_ptr<TThread>>& threads) {
  for (std::unique_ptr<TThread>& thread : threads) thread->WaitFor();
  threads.clear();
}

// Starts a request's thread and keeps it until it is joined; the threads
// that have finished meanwhile are joined and freed here.
void Launch(std::unique_ptr<TThread> thread) {
  TBackgroundRequests& requests = BackgroundRequests();
  std::vector<std::unique_ptr<TThread>> finished;
  {
    std::lock_guard<std::mutex> guard(requests.Lock);
    auto done = std::stable_partition(requests.Threads.begin(), requests.Threads.end(),
                                      [](const std::unique_ptr<TThread>& t) { return !t->Finished(); });
    std::move(done, requests.Threads.end(), std::back_inserter(finished));
    requests.Threads.erase(done, requests.Threads.end());
    thread->Start();
    requests.Threads.push_back(std::move(thread));
  }
  JoinAndFree(finished);
}

// Runs one request with a fresh client, filling the record as far as the
// request got; the callback always runs, last.
template <class Request>
void RunRequest(const std::string& url, const TStringArray& headers, const TASyncHTTPFinishEvent& onFinish,
                Request request) {
  TBackgroundRequests& requests = BackgroundRequests();
  TASyncHTTPResult result;
  result.URL = url;
  const double start = HighResolutionTime();
  try {
    if (requests.Ending) RaiseTavikException("The program is ending");
    // The request's own client lives and dies with this thread, which may
    // outlast the script: the report of what a script left behind must not
    // see it, let alone free it under the running request.
    TUntrackedObjectsScope untracked;
    TTavikHTTPClient client;
    client.AbortFlag = &requests.Ending;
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
  requests.Ending = true;
  // A callback of a request that is ending may still start another.
  for (;;) {
    std::vector<std::unique_ptr<TThread>> threads;
    {
      std::lock_guard<std::mutex> guard(requests.Lock);
      threads.swap(requests.Threads);
    }
    if (threads.empty()) return;
    JoinAndFree(threads);
  }
}

TURLFetchInBackground::TURLFetchInBackground(std::string URL, TStringArray RequestHeaders, std::string DestFile,
                                             TASyncHTTPFinishEvent OnFinish, TASyncHTTPProgressEvent OnProgress)
    : TThread(STACK_SIZE),
      FURL(std::move(URL)),
      FDestFile(std::move(DestFile)),
      FRequestHeaders(std::move(RequestHeaders)),
      FOnFinish(std::move(OnFinish)),
      FOnProgress(std::move(OnProgress)) {}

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
      FOnFinish(std::move(OnFinish)) {}

void TURLPostInBackground::Execute() {
  RunRequest(FURL, FRequestHeaders, FOnFinish,
             [&](TTavikHTTPClient& client, TASyncHTTPResult& result) { result.Data = client.Post(FURL, FData); });
}

void ASyncHTTPGet(const std::string& URL, const TStringArray& RequestHeaders, TASyncHTTPFinishEvent OnFinish,
                  TASyncHTTPProgressEvent OnProgress) {
  Launch(std::make_unique<TURLFetchInBackground>(URL, RequestHeaders, "", std::move(OnFinish), std::move(OnProgress)));
}

void ASyncHTTPGetFile(const std::string& URL, const TStringArray& RequestHeaders, const std::string& DestFile,
                      TASyncHTTPFinishEvent OnFinish, TASyncHTTPProgressEvent OnProgress) {
  Launch(std::make_unique<TURLFetchInBackground>(URL, RequestHeaders, DestFile, std::move(OnFinish),
                                                 std::move(OnProgress)));
}

void ASyncHTTPPost(const std::string& URL, const TStringArray& RequestHeaders, const std::string& Data,
                   TASyncHTTPFinishEvent OnFinish) {
  Launch(std::make_unique<TURLPostInBackground>(URL, Data, RequestHeaders, std::move(OnFinish)));
}
