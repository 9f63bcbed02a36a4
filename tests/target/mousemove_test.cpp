/*
 * Moves the real pointer of a display and checks the path by the teleports it is made of, first
 * with blocking moves and then with TASyncMouse, which moves on a thread of its own. A recording
 * target notes each teleport through an event handler. Most tests place the pointer, clear the
 * record and then move, so that the placing itself is not counted. Arrival is checked to within
 * one pixel, not exactly.
 */
#include "target/mousemove.h"

#include <gtest/gtest.h>

#include <cmath>
#include <regex>

#include "core/base.h"
#include "target/asyncmouse.h"
#include "target/target.h"
#include "x11_fixture.h"

namespace {

// A desktop target that records where each teleport went.
struct TRecordingTarget {
  // The handler keeps this, so the object must stay where it was built for as long as its target
  // can teleport.
  TRecordingTarget() {
    Target.AddEvent(ETargetEvent::MOUSE_TELEPORT, [this](TTavikTarget&, void*, const TTargetEventData& e) {
      std::lock_guard guard(Lock);
      Steps.push_back(TPoint{e.MouseTeleport.X, e.MouseTeleport.Y});
    });
  }
  // For use while a background move may still be adding steps; tests with blocking moves read
  // Steps directly.
  size_t StepCount() {
    std::lock_guard guard(Lock);
    return Steps.size();
  }
  TTavikTarget Target;
  std::mutex Lock;
  std::vector<TPoint> Steps;
};

double Distance(TPoint a, TPoint b) { return std::hypot(double(a.X) - b.X, double(a.Y) - b.Y); }

}  // namespace

TEST(HumanMouse, ArrivesInManySmallSteps) {
  TAVIK_REQUIRE_DISPLAY();
  TRecordingTarget rec;
  rec.Target.MouseTeleport(TPoint{100, 100});
  rec.Steps.clear();
  rec.Target.MouseMove(TPoint{700, 400});
  ASSERT_GT(rec.Steps.size(), 10u);
  EXPECT_LE(Distance(rec.Target.MouseXY(), TPoint{700, 400}), 1.0);
  for (size_t i = 1; i < rec.Steps.size(); ++i) EXPECT_LT(Distance(rec.Steps[i - 1], rec.Steps[i]), 40.0);

  // Already there: no step at all.
  const TPoint here = rec.Target.MouseXY();
  rec.Steps.clear();
  // Uses the position actually reached, as the move may have ended a pixel away from (700, 400).
  rec.Target.MouseMove(here);
  EXPECT_TRUE(rec.Steps.empty());
}

TEST(HumanMouse, WithoutWindThePathIsStraight) {
  TAVIK_REQUIRE_DISPLAY();
  TRecordingTarget rec;
  rec.Target.Options().MouseWind = 0;
  rec.Target.MouseTeleport(TPoint{200, 200});
  rec.Steps.clear();
  rec.Target.MouseMove(TPoint{900, 550});
  ASSERT_FALSE(rec.Steps.empty());
  // Distance of each step from the line through start and destination.
  const double dx = 700, dy = 350, len = std::hypot(dx, dy);
  // The cross product divided by the line's length is the distance from the line. A step one pixel
  // below it is 700 / 782.6 = 0.89 away, so rounding to whole pixels passes.
  for (const TPoint& p : rec.Steps)
    EXPECT_LE(std::abs((p.X - 200) * dy - (p.Y - 200) * dx) / len, 1.0) << p.X << "," << p.Y;
}

TEST(HumanMouse, CallbackStopsOrRedirects) {
  TAVIK_REQUIRE_DISPLAY();
  TRecordingTarget rec;
  rec.Target.MouseTeleport(TPoint{300, 300});
  rec.Steps.clear();
  // The callback runs before the first teleport, so stopping there leaves the pointer unmoved.
  HumanMouseMove(rec.Target, TPoint{800, 300},
                 [](double&, double&, double&, double&, bool& stop) { stop = true; });
  EXPECT_TRUE(rec.Steps.empty());

  int calls = 0;
  HumanMouseMove(rec.Target, TPoint{800, 300}, [&](double&, double&, double& dx, double& dy, bool&) {
    // The destination is passed by reference and changed just once, on the fifth call. Arriving at
    // (300, 700) shows that the move keeps the new value for all later steps.
    if (++calls == 5) {
      dx = 300;
      dy = 700;
    }
  });
  EXPECT_LE(Distance(rec.Target.MouseXY(), TPoint{300, 700}), 1.0);
}

TEST(HumanMouse, TimeoutAndBadSpeedRaise) {
  TAVIK_REQUIRE_DISPLAY();
  TTavikTarget target;
  target.MouseTeleport(TPoint{10, 20});
  target.Options().MouseTimeout = 0;
  // Even when already at the destination.
  EXPECT_THROW(
      {
        try {
          target.MouseMove(TPoint{10, 20});
        } catch (const ETavikException& e) {
          EXPECT_STREQ(e.what(), "MouseMove timed out after 0ms. Start: (10,20), Dest: (10,20)");
          // Thrown on so that the outer check still sees the exception's type after the message
          // has been compared.
          throw;
        }
      },
      ETavikException);
  // With time to spare again, only the speed can make the next moves raise.
  target.Options().MouseTimeout = 15000;
  for (double speed : {0.0, -1.0}) {
    target.Options().MouseSpeed = speed;
    EXPECT_THROW(target.MouseMove(TPoint{500, 500}), ETavikException) << speed;
  }
  // None of the failed moves shifted the pointer.
  EXPECT_EQ(target.MouseXY(), (TPoint{10, 20}));
}

TEST(HumanMouse, AreaMovesOnlyWhenOutsideOrForced) {
  TAVIK_REQUIRE_DISPLAY();
  TRecordingTarget rec;
  const TBox box{400, 400, 440, 430};
  rec.Target.MouseTeleport(TPoint{410, 410});
  rec.Steps.clear();
  rec.Target.MouseMove(box);
  EXPECT_TRUE(rec.Steps.empty());
  rec.Target.MouseMove(box, true);
  // One pixel of margin, because a move to a point on the edge may end just outside.
  EXPECT_TRUE(box.Expand(1).Contains(rec.Target.MouseXY()));
  rec.Target.MouseTeleport(TPoint{50, 50});
  rec.Target.MouseMove(box);
  EXPECT_TRUE(box.Expand(1).Contains(rec.Target.MouseXY()));

  // A diamond around (600, 300).
  const TQuad quad{TPoint{600, 260}, TPoint{640, 300}, TPoint{600, 340}, TPoint{560, 300}};
  rec.Target.MouseTeleport(TPoint{600, 300});
  rec.Steps.clear();
  rec.Target.MouseMove(quad);
  EXPECT_TRUE(rec.Steps.empty());
  rec.Target.MouseTeleport(TPoint{100, 600});
  rec.Target.MouseMove(quad);
  EXPECT_TRUE(quad.Expand(1).Contains(rec.Target.MouseXY()));
  rec.Target.MouseTeleport(TPoint{600, 262});  // inside, at the top corner
  rec.Steps.clear();
  rec.Target.MouseMove(quad, true);
  EXPECT_FALSE(rec.Steps.empty());
}

TEST(ASyncMouse, MovesInTheBackgroundAndCanBeRedirected) {
  TAVIK_REQUIRE_DISPLAY();
  TRecordingTarget rec;
  rec.Target.MouseTeleport(TPoint{100, 800});
  // Declared after the recorder, so it is destroyed first and its thread cannot teleport a target
  // that is gone.
  TASyncMouse mouse(rec.Target);
  EXPECT_TRUE(mouse.Wait(0));  // idle from the start

  mouse.Move(TPoint{1500, 800});
  EXPECT_TRUE(mouse.IsMoving());
  EXPECT_FALSE(mouse.Wait(0));
  // Makes sure the new destination reaches a move already under way.
  WaitUntil([&] { return rec.StepCount() >= 5; });
  mouse.SetDestination(TPoint{100, 100});
  EXPECT_EQ(mouse.Destination(), (TPoint{100, 100}));
  EXPECT_TRUE(mouse.Wait(15000));
  EXPECT_FALSE(mouse.IsMoving());
  EXPECT_LE(Distance(rec.Target.MouseXY(), TPoint{100, 100}), 1.0);

  // To where it already is: ends at the first step without teleporting.
  const size_t before = rec.StepCount();
  mouse.Move(rec.Target.MouseXY());
  EXPECT_TRUE(mouse.Wait(2000));
  EXPECT_EQ(rec.StepCount(), before);

  // Accuracy ends the move early.
  mouse.Move(TPoint{600, 100}, 50);
  ASSERT_TRUE(mouse.Wait(15000));
  // The move covers 500 pixels and may end once within 50. The upper limit of 51 allows for
  // rounding, and the lower one of 10 shows that it did not go on to the destination.
  const double left = Distance(rec.Target.MouseXY(), TPoint{600, 100});
  EXPECT_LE(left, 51.0);
  EXPECT_GT(left, 10.0);
}

TEST(ASyncMouse, StopAndFailedMovesLeaveItUsable) {
  TAVIK_REQUIRE_DISPLAY();
  TRecordingTarget rec;
  rec.Target.MouseTeleport(TPoint{100, 500});
  TASyncMouse mouse(rec.Target);
  mouse.Move(TPoint{1800, 500});
  WaitUntil([&] { return rec.StepCount() >= 3; });
  // Returns only when the move has ended, so the position read next is final.
  mouse.Stop();
  EXPECT_FALSE(mouse.IsMoving());
  const TPoint stopped = rec.Target.MouseXY();
  EXPECT_GT(Distance(stopped, TPoint{1800, 500}), 5.0);
  // Gives a stray step time to show itself.
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_EQ(rec.Target.MouseXY(), stopped);

  std::vector<std::string> lines;
  // An exception on the mouse's thread cannot reach the caller, so the failure is expected as one
  // line of output. The hook refers to a local list and is taken away again once the move has
  // ended.
  OutputLineHook = [&](const std::string& line) { lines.push_back(line); };
  rec.Target.Options().MouseTimeout = 0;
  mouse.Move(TPoint{200, 200});
  // Wait reports that the move is over, not that it succeeded.
  EXPECT_TRUE(mouse.Wait(5000));
  OutputLineHook = nullptr;
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_TRUE(std::regex_search(lines[0], std::regex("MouseMove timed out after 0ms"))) << lines[0];

  rec.Target.Options().MouseTimeout = 15000;
  mouse.Move(TPoint{200, 200});
  EXPECT_TRUE(mouse.Wait(15000));
  EXPECT_LE(Distance(rec.Target.MouseXY(), TPoint{200, 200}), 1.0);

  // Destroyed during a move: the move ends and nothing runs on afterwards.
  {
    const size_t before = rec.StepCount();
    TASyncMouse leaving(rec.Target);
    leaving.Move(TPoint{1800, 900});
    // The scope must end in mid-move, so that the destructor is what stops it.
    WaitUntil([&] { return rec.StepCount() >= before + 3; });
  }
  const size_t steps = rec.StepCount();
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_EQ(rec.StepCount(), steps);
}
