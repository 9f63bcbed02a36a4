/*
 * Gets declaration dumps from a child process and caches them on disk, and runs procedures on
 * worker threads while the caller waits. A dump passes from cache lookup to child, temporary file
 * and rename, and is returned split at its zero bytes. Each procedure is wrapped in a worker that
 * starts on construction and is waited for on destruction; what ended it is turned into text once
 * it has finished.
 */
#include "ide/ide_utils.h"

#include <unistd.h>

#include <QCoreApplication>
#include <atomic>
#include <memory>
#include <thread>

#include "core/digest.h"
#include "core/env.h"
#include "core/fs.h"
#include "core/threading.h"
#include "target/platform/process.h"

namespace {

// The sanitizer build's child takes several seconds for a dump on a busy
// machine; the release build's limit would make its dumps fail at random.
#if defined(__SANITIZE_ADDRESS__)
constexpr int32_t DumpTimeout = 20000;
#else
constexpr int32_t DumpTimeout = 5000;
#endif

std::string WithOutput(const std::string& message, const std::string& output) {
  return output.empty() ? message : message + ": " + output;
}

// Unique per process and call, so concurrent dumps never share a file.
std::string TemporaryDumpName(const std::string& CacheFile) {
  static std::atomic<uint32_t> counter{0};
  return CacheFile + "." + std::to_string(getpid()) + "." + std::to_string(counter++) + ".tmp";
}

}  // namespace

TStringArray SplitDumpItems(const std::string& Text) {
  TStringArray items;
  size_t start = 0;
  // A zero at the end adds no item, but two in a row do: the bytes a, 0, 0, b, 0 give "a", "" and
  // "b".
  while (start < Text.size()) {
    size_t end = Text.find('\0', start);
    if (end == std::string::npos) end = Text.size();
    items.emplace_back(Text, start, end - start);
    start = end + 1;
  }
  return items;
}

TStringArray RunDump(const std::string& FileName, const TStringArray& Args) {
  // Args take no part in the cache name, so a given file has to be dumped with the same Args each
  // time.
  const std::string cacheFile = TavikEnv::DumpsPath + TTavikFile::FileHash(FileName, EHashAlgo::SHA1);
  if (TTavikFile::FileIsRegular(cacheFile)) return SplitDumpItems(TTavikFile::FileRead(cacheFile));

  const std::string tempFile = TemporaryDumpName(cacheFile);
  TStringArray params = Args;
  params.push_back(tempFile);
  std::string output;
  try {
    const TProcessOutcome outcome = RunProcessWithTimeout(TavikExecutable(), params, DumpTimeout, output);
    if (outcome.TimedOut) RaiseTavikException("Timed out");
    if (outcome.ExitCode != 0) RaiseTavikException("Dump failed (exit code %d)", outcome.ExitCode);
    if (!TTavikFile::FileExists(tempFile)) RaiseTavikException("Unable to open file \"%s\"", tempFile);
    // Read before the rename, so the result does not depend on whose file ends up in the cache.
    const std::string dump = TTavikFile::FileRead(tempFile);
    // Another process may have cached the same digest meanwhile; either file
    // holds the same dump.
    if (!TTavikFile::FileRename(tempFile, cacheFile)) TTavikFile::FileDelete(tempFile);
    return SplitDumpItems(dump);
  } catch (const std::exception& e) {
    // The errors raised above land here too: the partial file goes, and the child's output is
    // added to the message.
    TTavikFile::FileDelete(tempFile);
    RaiseTavikException(WithOutput(e.what(), output));
  }
}

namespace {

constexpr size_t WorkerStackSize = 262144;

class TRunInThread final : public TThread {
public:
  explicit TRunInThread(TApplicationHelper::TProc Proc) : TThread(WorkerStackSize), FProc(std::move(Proc)) {
    Start();
  }
  // Execute uses FProc, which is destroyed right after this body, so the thread must have ended by
  // then.
  ~TRunInThread() override { WaitFor(); }

  // Meant for a finished worker. Rethrowing is how the stored exception's type is found.
  std::string ErrorText() const {
    if (!FatalException) return "";
    try {
      std::rethrow_exception(FatalException);
    } catch (const std::exception& e) {
      return e.what();
    } catch (...) {
      return "Unknown exception";
    }
  }

protected:
  void Execute() override { FProc(); }

private:
  TApplicationHelper::TProc FProc;
};

void WaitProcessingMessages(const TRunInThread& Worker, int SleepMs) {
  // The end of the worker is noticed up to SleepMs late, plus the time the messages take.
  while (!Worker.Finished()) {
    TApplicationHelper::ProcessMessages();
    std::this_thread::sleep_for(std::chrono::milliseconds(SleepMs));
  }
}

}  // namespace

void TApplicationHelper::ProcessMessages() {
  // Off the main thread this does nothing, so the waiting loop above merely sleeps between its
  // checks.
  if (!IsMainThread()) return;
  if (QCoreApplication::instance() != nullptr)
    QCoreApplication::processEvents();
  else
    DrainMainThreadQueue();
}

std::string TApplicationHelper::RunInThread(const TProc& Proc) {
  if (!Proc) return "Proc=nil";
  TRunInThread worker(Proc);
  WaitProcessingMessages(worker, 50);
  return worker.ErrorText();
}

std::string TApplicationHelper::RunInThreadAndWait(const TProc& Proc, const TProc& IdleProc) {
  if (!Proc) return "Proc=nil";
  if (!IdleProc) return "IdleProc=nil";
  // The loop has no pause of its own, so IdleProc sets how busy the wait is. If IdleProc raises,
  // the worker's destructor still waits for Proc.
  TRunInThread worker(Proc);
  while (!worker.Finished()) IdleProc();
  return worker.ErrorText();
}

void TApplicationHelper::RunInThreadsAndWait(const std::vector<TProc>& Procs) {
  std::vector<std::unique_ptr<TRunInThread>> workers;
  for (const TProc& proc : Procs)
    if (proc) workers.push_back(std::make_unique<TRunInThread>(proc));
  // All workers are already running here, so waiting for them in order takes about as long as the
  // slowest one.
  for (auto& worker : workers) {
    WaitProcessingMessages(*worker, 25);
    worker.reset();
  }
}

std::string RunPluginDump(const std::string& PluginFile) {
  try {
    std::string text;
    for (const std::string& item : RunDump(PluginFile, {"--dumpplugin=" + PluginFile})) text += item;
    return text;
  } catch (const std::exception& e) {
    OutputLine(e.what());
    return {};
  }
}
