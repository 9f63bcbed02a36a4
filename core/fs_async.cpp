/*
 * Extracts a zip on a thread of its own that holds copies of both paths and the two callbacks, so
 * the caller may go on at once. Execute turns an exception from the extraction into a failed
 * result, and the finish callback gets success and failure alike.
 */
#include "core/fs_async.h"

#include "core/datetime.h"
#include "core/zip.h"

TUnzipInBackground::TUnzipInBackground(std::string ZipFile, std::string DestPath,
                                       TASyncUnzipProgressEvent OnProgress, TASyncUnzipFinishEvent OnFinish)
    : TThread(STACK_SIZE),
      FZipFile(std::move(ZipFile)),
      FDestPath(std::move(DestPath)),
      FOnProgress(std::move(OnProgress)),
      FOnFinish(std::move(OnFinish)) {
  // Must come before Start, since the thread may end before this constructor returns.
  FreeOnTerminate = true;
  Start();  // the class is final: the object is complete here
}

void TUnzipInBackground::Execute() {
  TASyncUnzipResult result;
  result.ZipFile = FZipFile;
  result.DestPath = FDestPath;
  const double start = HighResolutionTime();
  try {
    ZipExtractAll(FZipFile, FDestPath, FOnProgress);
  } catch (const std::exception& e) {
    result.Success = false;
    result.Exception = e.what();
  }
  result.TimeUsed = HighResolutionTime() - start;
  // Runs after the time is taken, so TimeUsed leaves out the callback's own work.
  if (FOnFinish) FOnFinish(result);
}

void ASyncFileUnZip(const std::string& ZipFile, const std::string& DestPath, TASyncUnzipFinishEvent OnFinish,
                    TASyncUnzipProgressEvent OnProgress) {
  new TUnzipInBackground(ZipFile, DestPath, std::move(OnProgress), std::move(OnFinish));
}
