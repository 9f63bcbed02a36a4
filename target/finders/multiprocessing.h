// The finder pool: one persistent set of worker threads that runs a method
// over an index range cut into contiguous chunks (bands of rows), and the
// rule that decides per family of finders how many bands an area is worth.
//
// Run hands each taken thread one chunk and waits until all have ended; the
// calling thread computes nothing itself. When other runs hold the threads a
// run gets fewer of them, and with fewer than two it runs inline. The first
// exception of a run (lowest chunk) is rethrown to the caller once every
// chunk has ended, so a failed search raises instead of returning a partial
// result.
#pragma once

#include <algorithm>
#include <cstdint>
#include <exception>
#include <iterator>
#include <memory>
#include <type_traits>
#include <vector>

#include "core/threading.h"

// How one family of finders splits its areas. The script variable is this
// record itself, so the layout is fixed: Enabled, then the two sizes.
struct TMultiprocessingFamily {
  bool Enabled = true;
  int32_t SliceWidth = 250;
  int32_t SliceHeight = 250;
};

struct TMultiprocessingStrategy {
  TMultiprocessingFamily TemplateFinder;
  TMultiprocessingFamily ColorFinder;
  TMultiprocessingFamily ImageFinder;
};
static_assert(sizeof(TMultiprocessingFamily) == 12 && sizeof(TMultiprocessingStrategy) == 36);

// Read without locking at the start of every search; a script's assignment
// changes every later search of the process.
extern TMultiprocessingStrategy MultiprocessingStrategy;

// The work of one chunk: Index is the chunk number, Lo..Hi its inclusive range.
using TMultiprocessingMethod = void (*)(int32_t Index, int32_t Lo, int32_t Hi, void* Data);

class TTavikMultiprocessing {
public:
  static constexpr size_t STACK_SIZE = 262144;

  explicit TTavikMultiprocessing(int32_t ThreadCount);
  ~TTavikMultiprocessing();
  TTavikMultiprocessing(const TTavikMultiprocessing&) = delete;
  TTavikMultiprocessing& operator=(const TTavikMultiprocessing&) = delete;

  int32_t ThreadCount() const { return static_cast<int32_t>(FThreads.size()); }

  // Bands for a Width x Height area: 1 unless the family is enabled, the area
  // is at least a slice in both directions and some n from ThreadCount - 1
  // down to 2 leaves every band taller than SliceHeight.
  int32_t CalcThreadCount(const TMultiprocessingFamily& Strategy, int32_t Width, int32_t Height) const;

  // Runs Method over Lo..Hi in at most Count chunks and returns the chunks
  // used. Chunk 0 covers Lo..Lo + Size (Size = length div k), each further
  // chunk the next Size indexes, the last up to Hi. k never exceeds the
  // range's length and no chunk is ever empty; with Count < 2, a range of
  // fewer than two indexes or fewer than two idle threads, Method runs inline
  // once as (0, Lo, Hi). Callers size per-chunk result slots by Count.
  int32_t Run(int32_t Count, int32_t Lo, int32_t Hi, TMultiprocessingMethod Method, void* Data);

  // The same with any callable f(Index, Lo, Hi).
  template <class F>
  int32_t Run(int32_t Count, int32_t Lo, int32_t Hi, F&& Work) {
    using W = std::remove_reference_t<F>;
    return Run(
        Count, Lo, Hi, [](int32_t i, int32_t lo, int32_t hi, void* d) { (*static_cast<W*>(d))(i, lo, hi); },
        const_cast<void*>(static_cast<const void*>(&Work)));
  }

  // Runs Work(Lo, Hi) per chunk, each returning a sequence (points, matrix
  // rows), and joins the results in chunk order.
  template <class T, class F>
  T RunJoined(int32_t Count, int32_t Lo, int32_t Hi, F&& Work) {
    std::vector<T> parts(std::max(Count, 1));
    Run(Count, Lo, Hi, [&](int32_t i, int32_t lo, int32_t hi) { parts[i] = Work(lo, hi); });
    if (parts.size() == 1) return std::move(parts[0]);
    size_t total = 0;
    for (const T& part : parts) total += part.size();
    T joined;
    joined.reserve(total);
    for (T& part : parts)
      joined.insert(joined.end(), std::make_move_iterator(part.begin()), std::make_move_iterator(part.end()));
    return joined;
  }

  class TPoolThread;

private:
  std::vector<std::unique_ptr<TPoolThread>> FThreads;
  TEnterableLock FLock;
};

// The process's one pool, with a thread per physical core, made by the
// first finder that asks for it (counting the cores reads /proc/cpuinfo);
// released by start-up stage 5.
TTavikMultiprocessing& TavikMultiprocessing();
void TavikMultiprocessingRelease();

// The three families' forms of CalcThreadCount on the global pool.
int32_t CalcTemplateFinderThreadCount(int32_t Width, int32_t Height);
int32_t CalcColorFinderThreadCount(int32_t Width, int32_t Height);
int32_t CalcImageFinderThreadCount(int32_t Width, int32_t Height);
