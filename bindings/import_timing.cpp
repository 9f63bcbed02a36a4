#include <chrono>

#include "bindings/binding.h"
#include "bindings/imports.h"

namespace {

// Milliseconds since 1970-01-01 of the wall clock.
int64_t WallClockMilliseconds() {
  using namespace std::chrono;
  return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

}  // namespace

void ImportTiming(TTavikScript& script) {
  static const TDeclaration table[] = {
      Func<"function Time: Int64;", WallClockMilliseconds>(),
  };
  Declare(script, table);
}
