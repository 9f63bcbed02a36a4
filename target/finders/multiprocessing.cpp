/*
 * Splits an index range over sleeping worker threads and waits for them. Run takes idle workers
 * under FLock, fills in their fields and unlocks StartLock; the worker runs its chunk, locks
 * StartLock again and unlocks IdleLock, on which Run waits. Between those two signals the fields
 * belong to the worker, otherwise to the run that holds it. The pool itself is created on first
 * use.
 */
#include "target/finders/multiprocessing.h"

#include <algorithm>
#include <atomic>
#include <mutex>

#include "core/initializations.h"

TMultiprocessingStrategy MultiprocessingStrategy;

// A worker that sleeps between chunks. IdleLock unlocked: free to be taken;
// StartLock unlocked: a chunk is waiting. Started on its first chunk.
class TTavikMultiprocessing::TPoolThread final : public TThread {
public:
  // Locked at once, so that Execute sleeps at its first wait until a chunk is there.
  TPoolThread() : TThread(STACK_SIZE) { StartLock.Lock(); }
  ~TPoolThread() override {
    // A running chunk ends first. Terminate must come before the unlock, or the worker could wake,
    // find no Method and go back to sleep, and the final wait would not end.
    IdleLock.WaitLocked();
    Terminate();
    StartLock.Unlock();
    TerminateAndWait();
  }

  TWaitableLock IdleLock;
  TWaitableLock StartLock;
  int32_t Index = 0, Lo = 0, Hi = 0;
  TMultiprocessingMethod Method = nullptr;
  void* Data = nullptr;
  // What the chunk raised; read by the run after IdleLock is unlocked again.
  std::exception_ptr Error;

protected:
  void Execute() override {
    for (;;) {
      StartLock.WaitLocked();
      if (Terminated()) break;
      if (Method) {
        try {
          Method(Index, Lo, Hi, Data);
        } catch (...) {
          Error = std::current_exception();
        }
      }
      Method = nullptr;
      Data = nullptr;
      // StartLock is locked before IdleLock is released: once idle, the worker can be taken and
      // started by another run, and a later Lock would swallow that signal.
      StartLock.Lock();
      IdleLock.Unlock();
    }
  }
};

TTavikMultiprocessing::TTavikMultiprocessing(int32_t ThreadCount) {
  for (int32_t i = 0; i < ThreadCount; ++i) FThreads.push_back(std::make_unique<TPoolThread>());
}

TTavikMultiprocessing::~TTavikMultiprocessing() { FThreads.clear(); }

int32_t TTavikMultiprocessing::CalcThreadCount(const TMultiprocessingFamily& Strategy, int32_t Width,
                                               int32_t Height) const {
  if (!Strategy.Enabled || Width < Strategy.SliceWidth || Height < Strategy.SliceHeight) return 1;
  // The division is whole and the test strict: height 1000 with slices of 250 fails at n = 4 (250)
  // and gives 3 (333).
  for (int32_t n = ThreadCount() - 1; n >= 2; --n)
    if (Height / n > Strategy.SliceHeight) return n;
  return 1;
}

namespace {

// The most chunks a range of Length indexes takes without an empty one. The
// split gives chunk 0 one index more than Size, so when every chunk gets a
// single index the last one would start past the end (Length == k).
int32_t MaxChunks(int64_t Length, int32_t Count) {
  // The last chunk starts at Lo + size * (k - 1) + 1, which must not pass Hi. Length 4 with Count
  // 4 has 3 > 2, so k drops to 3: chunks of 2, 1 and 1.
  int64_t k = std::min<int64_t>(Count, Length);
  while (k >= 2 && (Length / k) * (k - 1) > Length - 2) --k;
  return static_cast<int32_t>(std::max<int64_t>(k, 1));
}

}  // namespace

int32_t TTavikMultiprocessing::Run(int32_t Count, int32_t Lo, int32_t Hi, TMultiprocessingMethod Method, void* Data) {
  const int64_t length = int64_t(Hi) - Lo + 1;
  Count = MaxChunks(length, Count);
  if (Count < 2) {
    Method(0, Lo, Hi, Data);
    return 1;
  }

  std::vector<TPoolThread*> taken;
  // Makes testing and locking IdleLock one step, so two runs cannot take the same thread.
  FLock.Enter();
  for (auto& thread : FThreads) {
    if (static_cast<int32_t>(taken.size()) >= Count) break;
    if (thread->IdleLock.IsLocked()) continue;
    thread->IdleLock.Lock();
    taken.push_back(thread.get());
  }
  FLock.Leave();

  if (taken.size() < 2) {
    for (TPoolThread* thread : taken) thread->IdleLock.Unlock();
    Method(0, Lo, Hi, Data);
    return 1;
  }

  const int32_t k = static_cast<int32_t>(taken.size());
  const int32_t size = static_cast<int32_t>(length / k);
  int32_t start = Lo;
  for (int32_t i = 0; i < k; ++i) {
    TPoolThread* thread = taken[i];
    // For 0..9 and k = 3, size is 3 and the chunks are 0..3, 4..6 and 7..9.
    const int32_t end = i == k - 1 ? Hi : (i == 0 ? Lo + size : start + size - 1);
    thread->Index = i;
    thread->Lo = start;
    thread->Hi = end;
    thread->Method = Method;
    thread->Data = Data;
    thread->Error = nullptr;
    // Comes after the fields are set, since the worker may read them at once.
    thread->StartLock.Unlock();
    thread->Start();
    start = end + 1;
  }

  std::exception_ptr first;
  for (TPoolThread* thread : taken) {
    // Each chunk is awaited even after an error, because Data may point into the caller's frame,
    // which a rethrow would unwind.
    thread->IdleLock.WaitLocked();
    if (!first && thread->Error) first = thread->Error;
    thread->Error = nullptr;
  }
  if (first) std::rethrow_exception(first);
  return k;
}

namespace {

std::mutex InstanceLock;
std::unique_ptr<TTavikMultiprocessing> Instance;
std::atomic<TTavikMultiprocessing*> ReadyInstance{nullptr};

}  // namespace

TTavikMultiprocessing& TavikMultiprocessing() {
  if (TTavikMultiprocessing* pool = ReadyInstance.load(std::memory_order_acquire)) return *pool;
  std::lock_guard guard(InstanceLock);
  // Tested again under the lock, as another thread may have built the pool since the load above.
  if (!Instance) Instance = std::make_unique<TTavikMultiprocessing>(std::max(CPUInfo().CoreCount, 1));
  ReadyInstance.store(Instance.get(), std::memory_order_release);
  return *Instance;
}

void TavikMultiprocessingRelease() {
  std::lock_guard guard(InstanceLock);
  // Cleared first, so that new callers go to the lock instead of picking up a pool being
  // destroyed.
  ReadyInstance.store(nullptr, std::memory_order_release);
  Instance.reset();
}

int32_t CalcTemplateFinderThreadCount(int32_t Width, int32_t Height) {
  return TavikMultiprocessing().CalcThreadCount(MultiprocessingStrategy.TemplateFinder, Width, Height);
}
int32_t CalcColorFinderThreadCount(int32_t Width, int32_t Height) {
  return TavikMultiprocessing().CalcThreadCount(MultiprocessingStrategy.ColorFinder, Width, Height);
}
int32_t CalcImageFinderThreadCount(int32_t Width, int32_t Height) {
  return TavikMultiprocessing().CalcThreadCount(MultiprocessingStrategy.ImageFinder, Width, Height);
}

namespace {
const TInitMethodRegistration FreePool(5, &TavikMultiprocessingRelease, "TavikMultiprocessing", 0);
}  // namespace
