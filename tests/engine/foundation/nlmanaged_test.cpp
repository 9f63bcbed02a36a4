#include "engine/foundation/nlmanaged.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

namespace {

int64_t At(const void* data, int offset) {
  int64_t v;
  std::memcpy(&v, static_cast<const char*>(data) + offset, 8);
  return v;
}

TEST(NlManaged, ArrayLayout) {
  void* a = NoltArrayAllocate(3, 4);
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(At(a, -16), 1);
  EXPECT_EQ(At(a, -8), 2);
  EXPECT_EQ(static_cast<int32_t*>(a)[2], 0);
  EXPECT_EQ(NoltArrayLength(a), 3);
  NoltArrayRelease(a);
  EXPECT_EQ(a, nullptr);

  EXPECT_EQ(NoltArrayAllocate(0, 4), nullptr);
  EXPECT_EQ(NoltArrayHigh(nullptr), -1);
  EXPECT_EQ(NoltArrayLength(nullptr), 0);
}

TEST(NlManaged, StringLayoutAndTerminator) {
  void* s = NoltAnsiStringFrom("hello", 5);
  EXPECT_EQ(At(s, -16), 1);
  EXPECT_EQ(At(s, -8), 5);
  uint16_t codePage, elementSize;
  std::memcpy(&codePage, static_cast<char*>(s) - 24, 2);
  std::memcpy(&elementSize, static_cast<char*>(s) - 22, 2);
  EXPECT_EQ(codePage, NoltCodePageUTF8);
  EXPECT_EQ(elementSize, 1);
  EXPECT_STREQ(static_cast<const char*>(s), "hello");
  NoltStringRelease(s);

  void* u = NoltUnicodeStringFrom(u"ab", 2);
  EXPECT_EQ(NoltStringLength(u), 2);
  EXPECT_EQ(static_cast<char16_t*>(u)[2], 0);
  NoltStringRelease(u);
  EXPECT_EQ(NoltAnsiStringFrom("", 0), nullptr);
}

TEST(NlManaged, SharedValuesCopyOnChange) {
  void* s = NoltAnsiStringFrom("abc", 3);
  void* t = s;
  NoltAddRef(t);
  EXPECT_EQ(NoltRefCount(s), 2);
  NoltStringSetLength(t, 5, 1, NoltCodePageUTF8);
  EXPECT_NE(t, s);
  EXPECT_EQ(NoltRefCount(s), 1);
  EXPECT_STREQ(static_cast<const char*>(s), "abc");
  EXPECT_EQ(std::string(static_cast<const char*>(t), 5), std::string("abc\0\0", 5));
  EXPECT_EQ(static_cast<char*>(t)[5], 0);
  NoltStringSetLength(t, 2, 1, NoltCodePageUTF8);
  EXPECT_STREQ(static_cast<const char*>(t), "ab");
  NoltStringRelease(t);
  NoltStringRelease(s);

  void* a = NoltArrayAllocate(2, 8);
  static_cast<int64_t*>(a)[1] = 42;
  void* b = a;
  NoltAddRef(b);
  NoltArraySetLength(b, 4, 8);
  EXPECT_NE(a, b);
  EXPECT_EQ(static_cast<int64_t*>(b)[1], 42);
  EXPECT_EQ(static_cast<int64_t*>(b)[3], 0);
  EXPECT_EQ(NoltArrayHigh(b), 3);
  NoltArraySetLength(b, 0, 8);
  EXPECT_EQ(b, nullptr);
  NoltArrayRelease(a);
}

TEST(NlManaged, ReferenceCountsAreAtomic) {
  void* a = NoltArrayAllocate(1, 1);
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t)
    threads.emplace_back([a] {
      for (int i = 0; i < 20000; ++i) NoltAddRef(a);
      for (int i = 0; i < 20000; ++i) NoltDecRef(a);
    });
  for (std::thread& t : threads) t.join();
  EXPECT_EQ(NoltRefCount(a), 1);
  EXPECT_TRUE(NoltDecRef(a));
  NoltArrayFree(a);
}

}  // namespace
