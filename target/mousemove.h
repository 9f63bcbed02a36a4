// Human-like mouse movement: the pointer travels to the destination in many
// small teleports along a path pulled toward it by gravity and pushed sideways
// by a random wind, with step lengths and pauses scaled by a random speed.
#pragma once

#include <cstdint>
#include <functional>

#include "geometry/point.h"

class TTavikTarget;

// Called before every step with the current position and destination; it may
// move the destination or set Stop to end the move without error.
using TMouseStepCallback =
    std::function<void(double& X, double& Y, double& DestX, double& DestY, bool& Stop)>;

// Moves the target's pointer from where it is to Dest with the speed, gravity,
// wind and time-out of the target's options. Raises on time-out, and for a
// MouseSpeed of 0 or below (the pauses are divided by it).
void HumanMouseMove(TTavikTarget& Target, TPoint Dest, const TMouseStepCallback& StepCallback = {});

struct TMousePath {
  TPoint Start;
  TPoint Dest;
  double Gravity;
  double Wind;
  double MinWait;
  double MaxWait;
  double MaxStep;
  double TargetArea;
  int32_t Timeout;  // milliseconds
};

void HumanMouseMovePath(TTavikTarget& Target, const TMousePath& Path, const TMouseStepCallback& StepCallback);
