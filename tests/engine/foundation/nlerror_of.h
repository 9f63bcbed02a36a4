// The message of an expected engine error in the foundation tests.
#pragma once

#include <functional>
#include <string>

#include "engine/foundation/nlmessages.h"

// What f raises, or "(nothing raised)" so a missing error reads plainly.
inline std::string ErrorOf(const std::function<void()>& f) {
  try {
    f();
  } catch (const nlException& e) {
    return e.Message();
  }
  return "(nothing raised)";
}
