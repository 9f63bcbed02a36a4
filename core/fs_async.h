// Background unzipping: a thread that extracts a zip to a folder, reports
// progress and ends with a result record. Both events run on that thread.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "core/threading.h"

struct TASyncUnzipResult {
  std::string ZipFile;
  std::string DestPath;
  bool Success = true;
  std::string Exception;  // the message of the error that ended the extraction
  double TimeUsed = 0;    // milliseconds
};

using TASyncUnzipProgressEvent = std::function<void(int64_t Position, int64_t Total)>;
using TASyncUnzipFinishEvent = std::function<void(const TASyncUnzipResult& Result)>;

// Starts at once and frees itself after calling OnFinish: the pointer is
// not to be used after construction.
class TUnzipInBackground final : public TThread {
public:
  // Script callbacks run on it: the stack of a script thread.
  static constexpr size_t STACK_SIZE = DEFAULT_STACK_SIZE;
  TUnzipInBackground(std::string ZipFile, std::string DestPath, TASyncUnzipProgressEvent OnProgress,
                     TASyncUnzipFinishEvent OnFinish);

protected:
  void Execute() override;

private:
  std::string FZipFile, FDestPath;
  TASyncUnzipProgressEvent FOnProgress;
  TASyncUnzipFinishEvent FOnFinish;
};

void ASyncFileUnZip(const std::string& ZipFile, const std::string& DestPath, TASyncUnzipFinishEvent OnFinish,
                    TASyncUnzipProgressEvent OnProgress = nullptr);
