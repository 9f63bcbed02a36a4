// Requests on self-freeing background threads that hand a result record to
// a callback. Both events run on the worker thread.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "core/httpclient.h"
#include "core/threading.h"

struct TASyncHTTPResult {
  std::string URL;
  EHTTPStatus Response = EHTTPStatus::UNKNOWN;
  std::string Data;  // the body, or the file name of a fetch to a file
  TStringArray Headers;
  std::string Exception;
  double TimeUsed = 0;  // milliseconds
};

using TASyncHTTPFinishEvent = std::function<void(const TASyncHTTPResult& Result)>;
using TASyncHTTPProgressEvent = std::function<void(const std::string& URL, int64_t Position, int64_t Size)>;

// One request on a thread of its own; RequestHeaders is name, value, name,
// value ... The routines below start it and free it once it has ended.
class TURLFetchInBackground final : public TThread {
public:
  // Script callbacks run on it: the stack of a script thread.
  static constexpr size_t STACK_SIZE = DEFAULT_STACK_SIZE;
  TURLFetchInBackground(std::string URL, TStringArray RequestHeaders, std::string DestFile,
                        TASyncHTTPFinishEvent OnFinish, TASyncHTTPProgressEvent OnProgress);

protected:
  void Execute() override;

private:
  std::string FURL, FDestFile;
  TStringArray FRequestHeaders;
  TASyncHTTPFinishEvent FOnFinish;
  TASyncHTTPProgressEvent FOnProgress;
};

class TURLPostInBackground final : public TThread {
public:
  TURLPostInBackground(std::string URL, std::string Data, TStringArray RequestHeaders, TASyncHTTPFinishEvent OnFinish);

protected:
  void Execute() override;

private:
  std::string FURL, FData;
  TStringArray FRequestHeaders;
  TASyncHTTPFinishEvent FOnFinish;
};

// Stops the background requests still running (each fails as aborted and
// still calls its OnFinish) and joins their threads; later requests fail at
// once. The process calls it before it exits, so that no
// request runs into the libraries' clean-up at exit.
void EndBackgroundRequests();

void ASyncHTTPGet(const std::string& URL, const TStringArray& RequestHeaders, TASyncHTTPFinishEvent OnFinish,
                  TASyncHTTPProgressEvent OnProgress = nullptr);
void ASyncHTTPGetFile(const std::string& URL, const TStringArray& RequestHeaders, const std::string& DestFile,
                      TASyncHTTPFinishEvent OnFinish, TASyncHTTPProgressEvent OnProgress = nullptr);
void ASyncHTTPPost(const std::string& URL, const TStringArray& RequestHeaders, const std::string& Data,
                   TASyncHTTPFinishEvent OnFinish);
