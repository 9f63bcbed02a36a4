#include "core/containers.h"

#include <gtest/gtest.h>

#include <thread>

namespace {

class TIntList : public TTavikList<int32_t> {};

// Counts its destructions, so tests can see which list freed what.
struct TCounted {
  explicit TCounted(int* destroyed) : Destroyed(destroyed) {}
  ~TCounted() { ++*Destroyed; }
  int* Destroyed;
};

template <class F>
std::string MessageOf(F action) {
  try {
    action();
  } catch (const ETavikException& e) {
    return e.what();
  }
  return "(nothing raised)";
}

}  // namespace

TEST(TTavikList, GrowsToTwiceItsLengthPlus32) {
  TIntList list;
  EXPECT_EQ(list.Capacity(), 0);
  list.Add(1);
  EXPECT_EQ(list.Capacity(), 32);
  for (int i = 2; i <= 32; ++i) list.Add(i);
  EXPECT_EQ(list.Capacity(), 32);
  list.Add(33);
  EXPECT_EQ(list.Capacity(), 96);
  list.Clear();
  EXPECT_EQ(list.Count(), 0);
  EXPECT_EQ(list.Capacity(), 96);
}

TEST(TTavikList, BadIndexesRaiseWithTheClassNameAndLeaveTheListUnchanged) {
  TIntList empty;
  TIntList list;
  for (int v : {10, 20, 30}) list.Add(v);
  struct Case { std::function<void()> action; std::string message; };
  const Case cases[] = {
      {[&] { empty.Pop(); }, "TIntList.Pop: Index -1 out of bounds"},
      {[&] { empty.First(); }, "TIntList.GetItem: Index 0 out of bounds"},
      {[&] { empty.Last(); }, "TIntList.GetItem: Index 0 out of bounds"},
      {[&] { list.GetItem(-1); }, "TIntList.GetItem: Index -1 out of bounds"},
      {[&] { list.GetItem(3); }, "TIntList.GetItem: Index 3 out of bounds"},
      {[&] { list.SetItem(3, 0); }, "TIntList.SetItem: Index 3 out of bounds"},
      {[&] { list.Delete(3); }, "TIntList.Delete: Index 3 out of bounds"},
  };
  for (const auto& c : cases) EXPECT_EQ(MessageOf(c.action), c.message);
  EXPECT_EQ(list.ToArray(), (std::vector<int32_t>{10, 20, 30}));
  TTavikList<int32_t> plain;
  EXPECT_EQ(MessageOf([&] { plain.Pop(); }), "TTavikList<int>.Pop: Index -1 out of bounds");
}

TEST(TTavikList, DeleteMovesLaterItemsDown) {
  TIntList list;
  for (int v : {1, 2, 3, 4}) list.Add(v);
  list.Delete(1);
  EXPECT_EQ(list.ToArray(), (std::vector<int32_t>{1, 3, 4}));
  list.Delete(2);
  EXPECT_EQ(list.ToArray(), (std::vector<int32_t>{1, 3}));
  list.SetItem(0, 9);
  EXPECT_EQ(list.First(), 9);
  EXPECT_EQ(list.Last(), 3);
  EXPECT_EQ(list.Pop(), 3);
  EXPECT_EQ(list.Count(), 1);
}

TEST(TTavikObjectList, FreesOnlyWithFreeObjects) {
  int destroyed = 0;
  std::vector<std::unique_ptr<TCounted>> owned;
  {
    TTavikObjectList<TCounted> keeping(false);
    for (int i = 0; i < 3; ++i) {
      owned.push_back(std::make_unique<TCounted>(&destroyed));
      keeping.Add(owned.back().get());
    }
    keeping.Delete(0);
    keeping.Clear();
    keeping.Add(owned[0].get());
  }
  EXPECT_EQ(destroyed, 0);
  owned.clear();
  destroyed = 0;

  TCounted* a = new TCounted(&destroyed);
  TCounted* b = new TCounted(&destroyed);
  TCounted* c = new TCounted(&destroyed);
  TCounted outside(&destroyed);
  {
    TTavikObjectList<TCounted> freeing(true);
    for (auto* o : {a, b, c}) freeing.Add(o);
    EXPECT_EQ(freeing.IndexOf(c), 2);
    EXPECT_EQ(freeing.IndexOf(&outside), -1);
    freeing.Remove(&outside);  // absent: nothing happens
    freeing.Remove(b);
    EXPECT_EQ(destroyed, 1);
    EXPECT_EQ(freeing.ToArray(), (std::vector<TCounted*>{a, c}));
    EXPECT_THROW(freeing.Delete(2), ETavikException);
    EXPECT_EQ(destroyed, 1);
  }
  EXPECT_EQ(destroyed, 3);
}

TEST(TTavikThreadsafeObjectList, ConcurrentAddAndRemove) {
  TTavikThreadsafeObjectList<int> list;
  std::vector<std::thread> workers;
  std::vector<std::vector<int>> values(4, std::vector<int>(500));
  for (auto& v : values)
    workers.emplace_back([&list, &v] {
      for (int& x : v) list.Add(&x);
      for (int& x : v) list.Remove(&x);
    });
  for (auto& w : workers) w.join();
  EXPECT_EQ(list.Count(), 0);
  int x = 0;
  list.Add(&x);
  list.Lock();  // re-entrant: the list's own operations take the lock again
  EXPECT_EQ(list.First(), &x);
  EXPECT_EQ(list.GetItem(0), &x);
  list.Unlock();
  EXPECT_THROW(list.GetItem(1), ETavikException);
}

TEST(TTavikStack, PushPopAndEmptyMessage) {
  TTavikStack<std::string> stack;
  EXPECT_EQ(MessageOf([&] { stack.GetTop(); }), "TTavikStack.GetTop: Stack is empty");
  EXPECT_EQ(MessageOf([&] { stack.Pop(); }), "TTavikStack.GetTop: Stack is empty");
  for (int i = 0; i < 40; ++i) stack.Push(std::to_string(i));
  EXPECT_EQ(stack.GetTop(), "39");
  EXPECT_EQ(stack.Pop(), "39");
  EXPECT_EQ(stack.Count(), 39);
  stack.Reset();
  EXPECT_EQ(stack.Count(), 0);
  EXPECT_THROW(stack.Pop(), ETavikException);
}
