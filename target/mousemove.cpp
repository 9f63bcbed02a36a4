/*
 * Moves the pointer to a destination in timed steps, each adding wind and a pull toward the goal
 * to a velocity that carries over from the step before. HumanMouseMove draws one random speed from
 * the target's options and the distance, and derives pauses, step limit and slowdown radius from
 * it. HumanMouseMovePath then runs the loop until it arrives, is stopped or woken, or runs out of
 * time.
 */
#include "target/mousemove.h"

#include <algorithm>
#include <chrono>
#include <cmath>

#include "core/base.h"
#include "engine/foundation/nlwakeup.h"
#include "geometry/random.h"
#include "geometry/rounding.h"
#include "target/target.h"

namespace {

constexpr double SQRT3 = 1.73205080756888;
constexpr double SQRT5 = 2.23606797749979;

int64_t NowMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

// A wind component: decays, then gains a random push of up to W either way.
double Gust(double current, double w) {
  return current / SQRT3 + (Random(static_cast<int32_t>(2 * Round(w) + 1)) - w) / SQRT5;
}

}  // namespace

void HumanMouseMove(TTavikTarget& Target, TPoint Dest, const TMouseStepCallback& StepCallback) {
  const TTavikTargetOptions& opt = Target.Options();
  // Written as a negated comparison so that NaN is refused too.
  if (!(opt.MouseSpeed > 0))
    RaiseTavikException("MouseMove: MouseSpeed must be greater than 0, it is %.2f", opt.MouseSpeed);
  const TPoint start = Target.MouseXY();
  const double distance = std::hypot(double(start.X) - Dest.X, double(start.Y) - Dest.Y);
  // Longer ways go faster: 2500 pixels give (50 / 50 + 1) / 10 = 0.2, so a MouseSpeed of 10 starts
  // from a speed of 2 and a shortest pause of 2.5 ms.
  const double speed = RandomLeft(opt.MouseSpeed, opt.MouseSpeed * 1.5) *
                       static_cast<double>(std::pow(static_cast<long double>(distance), 0.5L) / 50 + 1) / 10;
  const double targetArea = RandomLeft(8.5, 20.0) * speed;
  const double maxStep = RandomLeft(10.0, 12.5) * speed;
  HumanMouseMovePath(Target,
                     TMousePath{start, Dest, opt.MouseGravity, opt.MouseWind, 5 / speed, 10 / speed, maxStep,
                                targetArea, opt.MouseTimeout},
                     StepCallback);
}

void HumanMouseMovePath(TTavikTarget& Target, const TMousePath& Path,
                        const TMouseStepCallback& StepCallback) {
  // The position stays fractional; only the teleport rounds, so steps below one pixel still add
  // up.
  double x = Path.Start.X, y = Path.Start.Y;
  double destX = Path.Dest.X, destY = Path.Dest.Y;
  double vx = 0, vy = 0, wx = 0, wy = 0;
  double w = Path.Wind;
  double m = Path.MaxStep;
  double lastDestX = destX, lastDestY = destY;
  const int64_t deadline = NowMs() + Path.Timeout;

  while (NowMs() < deadline) {
    if (StepCallback) {
      bool stop = false;
      // Runs before the distance is measured, so a position or destination it changes already
      // counts in this step.
      StepCallback(x, y, destX, destY, stop);
      if (stop) return;
    }
    const double d = std::hypot(x - destX, y - destY);
    // Also keeps the divisions by d below away from zero.
    if (d <= 0.5) break;

    // A destination moved out of reach gets the full step limit back.
    if ((destX != lastDestX || destY != lastDestY) && d > Path.TargetArea) m = Path.MaxStep;
    lastDestX = destX;
    lastDestY = destY;

    if (d > Path.TargetArea) {
      // w only ever shrinks, even when the destination later moves away.
      w = std::min(w, d);
      wx = Gust(wx, w);
      wy = Gust(wy, w);
    } else {
      wx /= SQRT3;
      wy /= SQRT3;
      // Near the goal the limit falls step by step, 20 to 8.9, 4.0 and 1.8, and is then redrawn
      // from 3 upward so that the pointer keeps moving.
      if (m < 3)
        m = Random() * 3 + 3;
      else
        m /= SQRT5;
    }

    vx += wx + Path.Gravity * (destX - x) / d;
    vy += wy + Path.Gravity * (destY - y) / d;
    if (std::hypot(vx, vy) > m) {
      const double clip = Random() * (m * 0.5) + m / 3;
      const double len = std::sqrt(vx * vx + vy * vy);
      vx = vx / len * clip;
      vy = vy / len * clip;
    }
    x += vx;
    y += vy;
    // Longer steps pause longer: one of length m waits MaxWait.
    const double wait = std::hypot(vx, vy) / m * (Path.MaxWait - Path.MinWait) + Path.MinWait;
    Target.MouseTeleport(TPoint{RoundToInt32(x), RoundToInt32(y)});
    // A stop request ends the move where it is: the runner serves it next.
    if (!NoltSleepUnlessWoken(std::chrono::milliseconds(Round(wait)))) return;
  }

  // A stop by the callback or a wake-up has returned before this check and raises nothing.
  if (NowMs() >= deadline)
    RaiseTavikException("MouseMove timed out after %dms. Start: (%d,%d), Dest: (%d,%d)", Path.Timeout,
                        Path.Start.X, Path.Start.Y, RoundToInt32(destX), RoundToInt32(destY));
}
