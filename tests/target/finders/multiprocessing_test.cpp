// The IDE's units see Qt's empty `slots` keyword macro; the header must still
// compile (and RunJoined below still work) with it defined.
#define slots
#include "target/finders/multiprocessing.h"
#undef slots

#include <gtest/gtest.h>
#include <pthread.h>

#include <atomic>
#include <mutex>
#include <stdexcept>
#include <thread>

namespace {

struct TChunk {
  int32_t Index, Lo, Hi;
  bool operator==(const TChunk&) const = default;
};

// Runs a recording method and returns the chunks in index order.
std::vector<TChunk> Chunks(TTavikMultiprocessing& pool, int32_t count, int32_t lo, int32_t hi,
                           int32_t* used = nullptr) {
  std::mutex lock;
  std::vector<TChunk> chunks;
  const int32_t n = pool.Run(count, lo, hi, [&](int32_t i, int32_t l, int32_t h) {
    std::lock_guard guard(lock);
    chunks.push_back({i, l, h});
  });
  if (used) *used = n;
  std::sort(chunks.begin(), chunks.end(), [](const TChunk& a, const TChunk& b) { return a.Index < b.Index; });
  return chunks;
}

}  // namespace

TEST(Multiprocessing, StrategyDefaultsAndThreadCounts) {
  const TMultiprocessingStrategy s;
  for (const TMultiprocessingFamily& f : {s.TemplateFinder, s.ColorFinder, s.ImageFinder}) {
    EXPECT_TRUE(f.Enabled);
    EXPECT_EQ(f.SliceWidth, 250);
    EXPECT_EQ(f.SliceHeight, 250);
  }
  TTavikMultiprocessing eight(8), two(2);
  const TMultiprocessingFamily off{false, 250, 250}, on{};
  const struct {
    TTavikMultiprocessing& Pool;
    TMultiprocessingFamily Strategy;
    int32_t Width, Height, Expected;
  } cases[] = {
      {eight, on, 1920, 1080, 4},                              // 1080 div 5 = 216 is not above 250, div 4 = 270 is
      {eight, off, 1920, 1080, 1}, {eight, on, 250, 1080, 4},  // exactly SliceWidth passes
      {eight, on, 249, 1080, 1},   {eight, on, 1920, 249, 1},
      {eight, on, 1920, 750, 2},  // 750 div 3 = 250 is not above 250
      {eight, on, 1920, 751, 2},   {eight, on, 1920, 752, 2},
      {eight, on, 1920, 753, 3},   {eight, on, 1920, 100000, 7},  // never more than ThreadCount - 1 bands
      {two, on, 1920, 100000, 1},                                 // two cores never split
  };
  for (const auto& c : cases)
    EXPECT_EQ(c.Pool.CalcThreadCount(c.Strategy, c.Width, c.Height), c.Expected) << c.Width << "x" << c.Height;
}

TEST(Multiprocessing, SplitsRowsLikeAFullHDAreaOnEightCores) {
  TTavikMultiprocessing pool(8);
  int32_t used;
  EXPECT_EQ(Chunks(pool, pool.CalcThreadCount({}, 1920, 1080), 0, 1079, &used),
            (std::vector<TChunk>{{0, 0, 270}, {1, 271, 540}, {2, 541, 810}, {3, 811, 1079}}));
  EXPECT_EQ(used, 4);
  EXPECT_EQ(Chunks(pool, 3, 10, 19), (std::vector<TChunk>{{0, 10, 13}, {1, 14, 16}, {2, 17, 19}}));
  // Chunk results joined in chunk order, whatever order they finish in.
  const std::vector<int32_t> joined = pool.RunJoined<std::vector<int32_t>>(5, 1, 40, [](int32_t lo, int32_t hi) {
    std::this_thread::sleep_for(std::chrono::milliseconds(40 - lo));
    std::vector<int32_t> v;
    for (int32_t i = lo; i <= hi; ++i) v.push_back(i);
    return v;
  });
  ASSERT_EQ(joined.size(), 40u);
  for (int32_t i = 0; i < 40; ++i) EXPECT_EQ(joined[i], i + 1);
}

TEST(Multiprocessing, FewChunksOrShortRangesRunInlineOrNeverEmpty) {
  TTavikMultiprocessing pool(8);
  for (int32_t count : {-1, 0, 1}) {
    pthread_t caller = pthread_self(), ran{};
    EXPECT_EQ(pool.Run(count, 5, 99,
                       [&](int32_t i, int32_t lo, int32_t hi) {
                         ran = pthread_self();
                         EXPECT_EQ((TChunk{i, lo, hi}), (TChunk{0, 5, 99}));
                       }),
              1);
    EXPECT_TRUE(pthread_equal(caller, ran));
  }
  EXPECT_EQ(Chunks(pool, 8, 3, 2), (std::vector<TChunk>{{0, 3, 2}}));  // an empty range runs once, inline
  // Every chunk non-empty and the chunks exactly covering the range, for
  // ranges around the chunk count (a range of k indexes would leave the
  // last of k chunks empty).
  for (int32_t length = 1; length <= 20; ++length)
    for (int32_t count = 2; count <= 8; ++count) {
      int32_t used;
      const std::vector<TChunk> chunks = Chunks(pool, count, 100, 100 + length - 1, &used);
      ASSERT_EQ(static_cast<int32_t>(chunks.size()), used);
      EXPECT_LE(used, std::max(length - 1, 1));
      int32_t next = 100;
      for (const TChunk& c : chunks) {
        EXPECT_EQ(c.Lo, next) << length << "/" << count;
        EXPECT_GE(c.Hi, c.Lo) << length << "/" << count;
        next = c.Hi + 1;
      }
      EXPECT_EQ(next, 100 + length);
    }
}

TEST(Multiprocessing, TheFirstRaisingChunkReachesTheCallerAfterAllEnded) {
  TTavikMultiprocessing pool(4);
  std::atomic<int> finished{0};
  try {
    pool.Run(4, 0, 99, [&](int32_t i, int32_t, int32_t) {
      if (i == 0) std::this_thread::sleep_for(std::chrono::milliseconds(20));
      if (i == 1 || i == 3) throw std::runtime_error("chunk " + std::to_string(i));
      ++finished;
    });
    ADD_FAILURE() << "nothing raised";
  } catch (const std::runtime_error& e) {
    EXPECT_STREQ(e.what(), "chunk 1");
  }
  EXPECT_EQ(finished, 2);
  // The threads are idle again and serve the next run.
  EXPECT_EQ(Chunks(pool, 4, 0, 99).size(), 4u);
}

TEST(Multiprocessing, ConcurrentRunsShareThePoolAndComplete) {
  TTavikMultiprocessing pool(4);
  auto runs = [&] {
    for (int round = 0; round < 200; ++round) {
      std::atomic<int64_t> sum{0};
      const int32_t used = pool.Run(4, 1, 1000, [&](int32_t, int32_t lo, int32_t hi) {
        for (int32_t v = lo; v <= hi; ++v) sum += v;
      });
      EXPECT_GE(used, 1);
      EXPECT_LE(used, 4);
      EXPECT_EQ(sum, 500500);
    }
  };
  std::thread a(runs), b(runs);
  runs();
  a.join();
  b.join();
}

TEST(Multiprocessing, TheGlobalPoolHasAThreadPerCore) {
  EXPECT_EQ(TavikMultiprocessing().ThreadCount(), std::max(CPUInfo().CoreCount, 1));
  EXPECT_EQ(CalcColorFinderThreadCount(10, 10), 1);
}
