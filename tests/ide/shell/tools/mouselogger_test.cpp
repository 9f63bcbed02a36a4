#include "ide/shell/tools/mouselogger.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <chrono>
#include <mutex>
#include <thread>

#include "core/threading.h"
#include "ide/ide_events.h"

namespace {

TEST(MouseLogger, PositionsAreCutToSixteenBitsEach) {
  const struct {
    TPoint In, Out;
  } cases[] = {
      {{0, 0}, {0, 0}},          {{-1, -1}, {-1, -1}},         {{32767, -32768}, {32767, -32768}},
      {{32768, 40000}, {-32768, -25536}}, {{-32769, 65536}, {32767, 0}}, {{123, -456}, {123, -456}},
  };
  for (const auto& c : cases) EXPECT_EQ(UnpackMousePosition(PackMousePosition(c.In)), c.Out) << c.In.X << ", " << c.In.Y;
  EXPECT_EQ(PackMousePosition({1, 2}), 0x00020001u);
}

// Hands the logger positions from the test and counts the reports that
// reach the main thread.
class LoggerFixture : public ::testing::Test {
protected:
  void SetUp() override {
    TavikIDEEvents = new TTavikIDEEvents();
    TavikIDEEvents->Register(ETavikIDEEvent::MOUSELOGGER_CHANGE,
                             {[](void* self, void* sender) {
                                auto* fixture = static_cast<LoggerFixture*>(self);
                                auto* report = static_cast<TMouseLoggerReport*>(sender);
                                fixture->Reports.push_back({report->X, report->Y});
                              },
                              this});
  }
  void TearDown() override {
    delete TavikIDEEvents;
    TavikIDEEvents = nullptr;
  }

  void Set(std::optional<TPoint> P) {
    std::lock_guard lock(Lock);
    Position = P;
  }
  TTavikMouseLogger::TPositionQuery Query() {
    return [this](TWindowHandle&) {
      std::lock_guard lock(Lock);
      Rounds++;
      return Position;
    };
  }
  // Serves the main-thread queue until the logger has polled Count more times.
  void Serve(int Count) {
    int target;
    {
      std::lock_guard lock(Lock);
      target = Rounds + Count;
    }
    while (true) {
      DrainMainThreadQueue();
      {
        std::lock_guard lock(Lock);
        if (Rounds >= target) break;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    DrainMainThreadQueue();
  }

  std::mutex Lock;
  std::optional<TPoint> Position;
  int Rounds = 0;
  std::vector<TPoint> Reports;
};

TEST_F(LoggerFixture, ReportsChangesOnlyAndHiddenOnce) {
  Set(TPoint{10, 20});
  TTavikMouseLogger logger(Query());
  Serve(3);  // at rest after the first report
  Set(std::nullopt);
  Serve(3);  // hidden: (-1, -1) once
  Set(TPoint{70000, -5});
  Serve(2);
  ASSERT_EQ(Reports.size(), 3u);
  EXPECT_EQ(Reports[0], (TPoint{10, 20}));
  EXPECT_EQ(Reports[1], (TPoint{-1, -1}));
  EXPECT_EQ(Reports[2], (TPoint{4464, -5}));
}

TEST_F(LoggerFixture, PausedLoggerPollsNothingAndEndsPromptly) {
  Set(TPoint{1, 1});
  auto logger = std::make_unique<TTavikMouseLogger>(Query());
  Serve(2);  // the first report is queued before the second round
  int before;
  {
    std::lock_guard lock(Lock);
    before = Rounds;
  }
  // A round already under way may finish; none starts after it.
  logger->SetPaused(true);
  std::this_thread::sleep_for(std::chrono::milliseconds(3 * TTavikMouseLogger::IntervalMs));
  {
    std::lock_guard lock(Lock);
    EXPECT_LE(Rounds, before + 1);
  }
  logger.reset();  // joins the paused thread at once
  DrainMainThreadQueue();
  EXPECT_EQ(Reports.size(), 1u);
}

}  // namespace
