// This process's resident memory, for the tests whose point is what an
// operation keeps or takes on its way.
#pragma once

#include <cstdint>
#include <fstream>
#include <string>

// A "kB" field of /proc/self/status in bytes; -1 when it is not there.
inline int64_t ProcStatusBytes(const std::string& Field) {
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);)
    if (line.starts_with(Field + ":")) return std::stoll(line.substr(Field.size() + 1)) * 1024;
  return -1;
}

inline int64_t ResidentBytes() { return ProcStatusBytes("VmRSS"); }

// The peak starts again from the resident memory of now.
inline void ResetPeakResident() { std::ofstream("/proc/self/clear_refs") << "5"; }

inline int64_t PeakResidentBytes() { return ProcStatusBytes("VmHWM"); }

// The sanitizer's allocator holds freed memory back (its quarantine)
// instead of reusing it: bounds on what an operation takes on its way hold
// only without it.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool FreedMemoryIsReused = false;
#else
constexpr bool FreedMemoryIsReused = true;
#endif
