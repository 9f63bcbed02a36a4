#include "engine/foundation/nlcast.h"

#include <gtest/gtest.h>

#include <thread>

namespace {

struct TRoot {
  virtual ~TRoot() = default;
  int RootData = 1;
};
struct TLeft : TRoot {};
struct TInterface {
  virtual ~TInterface() = default;
  int InterfaceData = 2;
};
// The interface lies at a distance from the object's start, so a cast to it
// and back adjusts the pointer.
struct TBoth : TLeft, TInterface {};
struct TOther : TRoot {};

// Every answer must equal dynamic_cast's, the first time (the table is
// filled) and the second (read from it), also for two classes taking turns.
TEST(NlCast, AgreesWithDynamicCast) {
  TRoot root;
  TLeft left;
  TBoth both;
  TOther other;
  TRoot* const roots[] = {&root, &left, static_cast<TLeft*>(&both), &other, nullptr};
  for (int round = 0; round < 2; ++round)
    for (TRoot* p : roots) {
      EXPECT_EQ(NoltCast<TLeft>(p), dynamic_cast<TLeft*>(p));
      EXPECT_EQ(NoltCast<TBoth>(p), dynamic_cast<TBoth*>(p));
      EXPECT_EQ(NoltCast<TInterface>(p), dynamic_cast<TInterface*>(p));
      EXPECT_EQ(NoltCast<const TOther>(static_cast<const TRoot*>(p)), dynamic_cast<const TOther*>(p));
    }
  TInterface* face = &both;
  ASSERT_NE(static_cast<void*>(face), static_cast<void*>(&both));
  for (int round = 0; round < 2; ++round) {
    EXPECT_EQ(NoltCast<TBoth>(face), &both);
    EXPECT_EQ(NoltCast<TRoot>(face), static_cast<TRoot*>(&both));
    EXPECT_EQ(NoltCast<TBoth>(face)->InterfaceData, 2);
  }
}

// Each thread keeps its own table: answers on another thread agree too.
TEST(NlCast, EachThreadAnswersAlike) {
  TBoth both;
  TOther other;
  std::thread worker([&] {
    for (int i = 0; i < 1000; ++i) {
      EXPECT_EQ(NoltCast<TInterface>(static_cast<TRoot*>(&other)), nullptr);
      EXPECT_EQ(NoltCast<TInterface>(static_cast<TLeft*>(&both)), static_cast<TInterface*>(&both));
    }
  });
  for (int i = 0; i < 1000; ++i) EXPECT_EQ(NoltCast<TLeft>(static_cast<TRoot*>(&other)), nullptr);
  worker.join();
}

}  // namespace
