/*
 * Pins down how the containers grow, fail and own their items: lists, a locked list, a stack, an
 * array buffer, a string builder and a hash map, along with Hash32. Growth is checked through
 * exact capacities, so a changed growth rule fails here even when the stored values stay right.
 * Errors are compared by their text through MessageOf, and ownership by a counter that TCounted
 * raises in its destructor. Each test builds its own containers, so no state passes from one test
 * to the next.
 */
#include "core/containers.h"

#include <gtest/gtest.h>

#include <thread>

namespace {

// A named subclass, because messages carry the class name: TIntList here, TTavikList<int> for the
// plain template.
class TIntList : public TTavikList<int32_t> {};

// Counts its destructions, so tests can see which list freed what.
struct TCounted {
  explicit TCounted(int* destroyed) : Destroyed(destroyed) {}
  ~TCounted() { ++*Destroyed; }
  int* Destroyed;
};

// Turns only ETavikException into text; another exception type escapes and fails the test. An
// action that raises nothing gives a fixed text that matches none of the expected messages, so a
// missing error shows as a mismatch.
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
  // The first Add takes the capacity from 0 to 0 * 2 + 32 = 32; the 33rd item takes it to 32 * 2 +
  // 32 = 96.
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
  // On an empty list Pop reports index -1, while First and Last both report index 0 under the name
  // GetItem. Index 3 is one past the three items, so SetItem cannot be used to append.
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
  // Keeps the objects alive while the list holds bare pointers to them, so a list that freed one
  // would show in the counter.
  std::vector<std::unique_ptr<TCounted>> owned;
  {
    TTavikObjectList<TCounted> keeping(false);
    for (int i = 0; i < 3; ++i) {
      owned.push_back(std::make_unique<TCounted>(&destroyed));
      keeping.Add(owned.back().get());
    }
    keeping.Delete(0);
    keeping.Clear();
    // Leaves one item in the list, so its destructor is tested with something it could wrongly
    // free.
    keeping.Add(owned[0].get());
  }
  EXPECT_EQ(destroyed, 0);
  owned.clear();
  // Clearing the owners raised the counter to 3; the second half counts from zero again.
  destroyed = 0;

  TCounted* a = new TCounted(&destroyed);
  TCounted* b = new TCounted(&destroyed);
  TCounted* c = new TCounted(&destroyed);
  // Lives on the stack and outlasts the check at the end, so its own destruction is not in the
  // expected count. The list must never free it.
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
    // Only a and c are left, so index 2 is out of range. The error must come before anything is
    // freed, which the unchanged counter shows.
    EXPECT_THROW(freeing.Delete(2), ETavikException);
    EXPECT_EQ(destroyed, 1);
  }
  // Remove freed b, and the list's destructor freed a and c.
  EXPECT_EQ(destroyed, 3);
}

TEST(TTavikThreadsafeObjectList, ConcurrentAddAndRemove) {
  TTavikThreadsafeObjectList<int> list;
  std::vector<std::thread> workers;
  // Sized in full before the threads start, so the addresses put into the list stay valid. Each
  // thread adds and removes only addresses from its own vector, so the list must end empty
  // whatever the interleaving. The ints are vector elements, so the list must not free them.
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
  // Pop on an empty stack reports the error under the name GetTop, so callers see one message for
  // both.
  EXPECT_EQ(MessageOf([&] { stack.Pop(); }), "TTavikStack.GetTop: Stack is empty");
  for (int i = 0; i < 40; ++i) stack.Push(std::to_string(i));
  EXPECT_EQ(stack.GetTop(), "39");
  EXPECT_EQ(stack.Pop(), "39");
  EXPECT_EQ(stack.Count(), 39);
  stack.Reset();
  EXPECT_EQ(stack.Count(), 0);
  EXPECT_THROW(stack.Pop(), ETavikException);
}

TEST(TTavikArrayBuffer, GrowthDoublesThenQuadruples) {
  struct Case { int32_t length, by, grown; };
  // Length and extra are added first: a sum of 31 is raised to the minimum of 32, 32 + 1 gives 33
  // * 2 = 66, and 255999 + 1 still doubles to 512000. Above 256000 the factor is four: 256001 * 4
  // = 1024004.
  const Case cases[] = {{0, 1, 32}, {32, 1, 66}, {10, 21, 32}, {255999, 1, 512000}, {256000, 1, 1024004}};
  for (const auto& c : cases) {
    TTavikArrayBuffer<uint8_t> buffer;
    buffer.Init(c.length);
    buffer.Grow(c.by);
    EXPECT_EQ(buffer.Length, c.grown) << c.length << "+" << c.by;
    EXPECT_EQ(buffer.Items.size(), static_cast<size_t>(c.grown));
  }
  TTavikArrayBuffer<int32_t> buffer;
  EXPECT_EQ(buffer.Length, 0);
  for (int i = 0; i < 33; ++i) {
    buffer.Add(i);
    // Length is the allocated size, not the number of items: the 33rd Add finds 32 slots full and
    // grows them to 66.
    EXPECT_EQ(buffer.Length, i < 32 ? 32 : 66);
  }
  EXPECT_EQ(buffer.Items[32], 32);
  buffer.Clear();
  EXPECT_EQ(buffer.Count, 0);
  EXPECT_EQ(buffer.Length, 66);
}

TEST(TTavikArrayBuffer, ToArrayCopiesOrHandsOver) {
  TTavikArrayBuffer<std::string> buffer;
  for (const char* s : {"a", "b", "c"}) buffer.Add(s);
  // With true the result is trimmed to the three items, while the buffer keeps its 32 slots and
  // its contents.
  EXPECT_EQ(buffer.ToArray(true), (std::vector<std::string>{"a", "b", "c"}));
  EXPECT_EQ(buffer.Length, 32);
  // Must be read before the handover, since afterwards the buffer no longer holds this array.
  const std::string* storage = buffer.Items.data();
  std::vector<std::string> handed = buffer.ToArray(false);
  EXPECT_EQ(handed, (std::vector<std::string>{"a", "b", "c"}));
  EXPECT_EQ(handed.data(), storage);  // the buffer's own array, not a copy
  EXPECT_EQ(buffer.Count, 0);
  buffer.Add("d");  // an emptied buffer is usable again
  EXPECT_EQ(buffer.ToArray(true), std::vector<std::string>{"d"});

  std::vector<std::string> adopted{"x", "y"};
  const std::string* adoptedStorage = adopted.data();
  buffer.InitWith(std::move(adopted));
  EXPECT_EQ(buffer.Items.data(), adoptedStorage);
  // An adopted array counts as completely filled, so the next Add has to grow: 2 + 1 = 3, raised
  // to the minimum of 32.
  EXPECT_EQ(buffer.Length, 2);
  EXPECT_EQ(buffer.Count, 2);
  buffer.Add("z");
  EXPECT_EQ(buffer.Length, 32);
  EXPECT_EQ(buffer.ToArray(true), (std::vector<std::string>{"x", "y", "z"}));
}

TEST(TTavikStringBuilder, GrowsWhenTheTextWouldFillIt) {
  struct Case { int32_t capacity, count, append, grown; };
  // Growth starts from the capacity, not from the used count: 256 + 100 = 356, doubled to 712,
  // though only 156 characters were in use. A sum of 255 gives the minimum of 256, and 200000 +
  // 100000 is multiplied by four. No growth happens while the text stays below the capacity, as
  // with 100 in 512.
  const Case cases[] = {
      {0, 0, 255, 256},     {256, 255, 1, 514},  {0, 0, 256, 512},
      {512, 0, 100, 512},   {256, 156, 100, 712},  // exactly filling it grows it
      {200000, 200000, 100000, 1200000},
  };
  for (const auto& c : cases) {
    TTavikStringBuilder builder;
    // Sets capacity and count directly, to reach each starting state without going through earlier
    // growth.
    builder.Data.resize(c.capacity);
    builder.Count = c.count;
    builder.Append(std::string(c.append, 'x'));
    EXPECT_EQ(builder.Data.size(), static_cast<size_t>(c.grown)) << c.capacity << "+" << c.append;
  }
  TTavikStringBuilder builder;
  // Empty text and zero or negative lengths add nothing and do not even allocate.
  builder.Append("");
  builder.Append("ignored", 0);
  builder.Append("ignored", -3);
  EXPECT_EQ(builder.Data.size(), 0u);
  builder.AppendLine("one");
  // The explicit length keeps the NUL inside the text; a plain C string would end after the t.
  builder.Append(std::string_view("t\0o", 3));
  EXPECT_EQ(builder.Str(), std::string("one\nt\0o", 7));
  EXPECT_EQ(builder.Count, 7);
  EXPECT_EQ(std::move(builder).Str(), std::string("one\nt\0o", 7));
}

TEST(Hash32, MatchesXxHash32) {
  EXPECT_EQ(Hash32(nullptr, 0, 0), 0x02CC5D05u);
  EXPECT_EQ(Hash32(std::string_view(""), 7), 7u);
  EXPECT_EQ(Hash32(std::string_view("abc")), 0x32D153FFu);
  EXPECT_EQ(Hash32("abc", 3, 0), 0x32D153FFu);
  // 39 bytes: the four-lane loop, the 4-byte steps and the single bytes
  EXPECT_EQ(Hash32(std::string_view("Nobody inspects the spammish repetition")), 0xE2293B2Fu);
}

namespace {
// Four int32_t fields leave no padding, so hashing and comparing the raw bytes is the same as
// comparing the fields. A field that brought padding would let equal keys differ.
struct TBoxKey {
  int32_t X1, Y1, X2, Y2;
};
// Has no TDictionaryKey specialisation, so a dictionary over it depends on the functions passed
// in.
struct TOpaqueKey {
  int32_t V;
};
uint32_t OpaqueHash(const TOpaqueKey& k) { return static_cast<uint32_t>(k.V); }
bool OpaqueEqual(const TOpaqueKey& a, const TOpaqueKey& b) { return a.V == b.V; }
uint32_t ConstantHash(const std::string&) { return 42; }
}  // namespace
// Stands outside the unnamed namespace because a specialisation must be declared in a namespace
// enclosing its template, and before the first dictionary that uses it.
template <>
struct TDictionaryKey<TBoxKey> : TRawBytesDictionaryKey<TBoxKey> {};

// Mask is the bucket count minus one. The table grows when the count reaches half the buckets: 256
// items in 512 buckets give 1024. At 32768 items it still doubles, to 131072 buckets; at 65536 it
// goes from 131072 to 524288.
TEST(TDictionary, GrowsAtOneElementPerTwoBucketsAndQuadruplesFrom50000) {
  TDictionary<int32_t, int32_t> map;
  EXPECT_EQ(map.Mask(), 511u);
  std::vector<std::pair<int32_t, uint32_t>> masks;  // (count, mask) after each growth
  uint32_t mask = map.Mask();
  for (int32_t i = 1; i <= 65536; ++i) {
    map.AddOrSet(i * 7, i);
    // Stores the new mask in the same expression, so each growth is recorded once.
    if (map.Mask() != mask) masks.emplace_back(map.Count(), mask = map.Mask());
    if (i == 255) {
      EXPECT_EQ(map.Mask(), 511u);
    }
  }
  const std::vector<std::pair<int32_t, uint32_t>> expected = {
      {256, 1023},    {512, 2047},     {1024, 4095},    {2048, 8191},     {4096, 16383},
      {8192, 32767},  {16384, 65535},  {32768, 131071}, {65536, 524287}};
  EXPECT_EQ(masks, expected);
  for (int32_t i = 1; i <= 65536; i += 997) EXPECT_EQ(map.GetDef(i * 7, -1), i);
  // 8 is not a multiple of 7, so it was never added and the default comes back.
  EXPECT_EQ(map.GetDef(8, -1), -1);
}

TEST(TDictionary, AddOrSetReplacesAndDefaultsPerKeyType) {
  TDictionary<std::string, int32_t> names;
  names.AddOrSet("image", 1);
  names.AddOrSet("Image", 2);
  names.AddOrSet("image", 3);
  EXPECT_EQ(names.Count(), 2);
  EXPECT_EQ(names.GetDef("image", -1), 3);
  EXPECT_EQ(names.GetDef("IMAGE", -1), -1);

  TDictionary<std::string, int32_t> colliding(&ConstantHash);  // one bucket, told apart by equality
  for (const char* s : {"a", "b", "c"}) colliding.AddOrSet(s, s[0]);
  EXPECT_EQ(colliding.GetDef("b", 0), 'b');
  EXPECT_EQ(colliding.Count(), 3);

  TDictionary<TBoxKey, bool> boxes;
  boxes.AddOrSet({1, 2, 3, 4}, true);
  EXPECT_TRUE(boxes.Contains({1, 2, 3, 4}));
  EXPECT_FALSE(boxes.Contains({1, 2, 3, 5}));

  TDictionary<int64_t, bool> wide;
  // The low 32 bits of this key are zero, so a dictionary that cut keys to 32 bits would take it
  // for 0.
  wide.AddOrSet(int64_t(1) << 40, true);
  EXPECT_TRUE(wide.Contains(int64_t(1) << 40));
  EXPECT_FALSE(wide.Contains(0));
  // Low half times 31, xor high half: 93 ^ 5 = 88.
  EXPECT_EQ(TDictionaryKey<int64_t>::Hash((int64_t(5) << 32) | 3), 3u * 31u ^ 5u);
  EXPECT_EQ(TDictionaryKey<int32_t>::Hash(-1), 0xFFFFFFFFu);
}

TEST(TDictionary, KeyTypeWithoutDefaultsNeedsFunctions) {
  using TMap = TDictionary<TOpaqueKey, int32_t>;
  // With both functions absent the hash function is the one reported; the comparison is reported
  // only once a hash is given.
  EXPECT_EQ(MessageOf([] { TMap map; }), "HashFunc required");
  EXPECT_EQ(MessageOf([] { TMap map(&OpaqueHash); }), "CompareFunc required");
  TMap map(&OpaqueHash, &OpaqueEqual);
  map.AddOrSet({3}, 9);
  // Stops the test on null, because the next line writes through the pointer. That write changes
  // the stored value in place.
  ASSERT_NE(map.Find({3}), nullptr);
  *map.Find({3}) = 10;
  EXPECT_EQ(map.GetDef({3}, 0), 10);
}
