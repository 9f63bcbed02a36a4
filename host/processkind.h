// What this process is: decided once by the program entry from the command
// line, before any other thread starts, and read by whatever reports to the
// IDE or the terminal. The value lives in the core's TavikProcessType.
#pragma once

#include <cstdint>

#include "core/base.h"

enum class EProcessKind : int32_t {
  IDE = 1,
  SCRIPT = 2,           // headless, without an IDE channel
  SCRIPT_WITH_IDE = 3,  // headless, started by the IDE with a channel
};

inline void SetProcessKind(EProcessKind kind) { TavikProcessType = static_cast<int32_t>(kind); }
// 0 (no kind) until the entry has decided.
inline EProcessKind ProcessKind() { return static_cast<EProcessKind>(TavikProcessType); }
