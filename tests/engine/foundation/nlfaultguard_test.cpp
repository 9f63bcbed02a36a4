#include "engine/foundation/nlfaultguard.h"

#include <gtest/gtest.h>
#include <sys/mman.h>

#include <cstdint>

namespace {

// Two pages, the second unreadable: the probe tells the readable ranges
// from those that reach into the second page, without faulting.
TEST(FaultGuard, MemoryReadableFindsTheEndOfReadableMemory) {
  const size_t Page = 4096;
  auto* Base = static_cast<uint8_t*>(mmap(nullptr, 2 * Page, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0));
  ASSERT_NE(Base, MAP_FAILED);
  ASSERT_EQ(mprotect(Base + Page, Page, PROT_NONE), 0);
  struct TCase {
    const void* P;
    size_t Size;
    bool Readable;
  };
  const TCase Cases[] = {
      {Base, Page, true},
      {Base + 100, 0, true},
      {Base + Page - 8, 8, true},
      {Base + Page - 8, 9, false},
      {Base, 2 * Page, false},
      {Base + Page, 1, false},
      {nullptr, 8, false},
      {reinterpret_cast<const void*>(UINTPTR_MAX - 3), 8, false},  // wraps around
  };
  for (const TCase& C : Cases)
    EXPECT_EQ(NoltMemoryReadable(C.P, C.Size), C.Readable) << C.P << " + " << C.Size;
  munmap(Base, 2 * Page);
}

}  // namespace
