/*
 * Exercises the foundation containers and helpers through their public calls: hashing, lists,
 * string lists and maps, stack, notifier, buffer, dictionary, array reversal and variant
 * arguments. Most containers take a null item in the constructor and hand it back from a failed
 * lookup, while misuse such as a bad index on writing raises an nlException whose text ErrorOf
 * returns. Duplicate policy, sorting and case folding are set per container, and the tests combine
 * them where they affect one another. Expected values follow from the sequence of calls, so the
 * order of statements within a test matters.
 */
#include "engine/foundation/nltypes.h"

#include "engine/foundation/nlmanaged.h"

#include <gtest/gtest.h>

#include "tests/engine/foundation/nlerror_of.h"

namespace {

TEST(NlMurmurHash2, KnownValues) {
  EXPECT_EQ(MurmurHash2("", 0), 0u);
  // Reference values of the published algorithm.
  EXPECT_EQ(MurmurHash2("a", 0), 0x92685F5Eu);
  // Four bytes are one full block without a tail; "hello world" below is two blocks and a
  // three-byte tail, and "a" above is a tail alone.
  EXPECT_EQ(MurmurHash2("abcd", 0), 0x26873021u);
  EXPECT_EQ(MurmurHash2("hello world", 0), 0x44A81419u);
  // The seed must take part in the hash, so that one text gives different values under different
  // seeds.
  EXPECT_NE(MurmurHash2("abc", 53), MurmurHash2("abc", 97));
}

TEST(NlList, DuplicatePolicies) {
  TNoltList<int> ignore(-1, dpIgnore, false), accept(-1, dpAccept, false), error(-1, dpError, false);
  EXPECT_EQ(ignore.Add(5), 0);
  // A refused duplicate is reported as -1, not as the index of the item already there.
  EXPECT_EQ(ignore.Add(5), -1);
  EXPECT_EQ(ignore.Count(), 1);
  accept.Add(5);
  EXPECT_EQ(accept.Add(5), 1);
  error.Add(5);
  // The message carries the fixed text "_T" in place of the value 5.
  EXPECT_EQ(ErrorOf([&] { error.Add(5); }), "Duplicate declaration \"_T\"");
}

TEST(NlList, SortedInsertAndSearch) {
  TNoltList<uint32_t> list(0, dpAccept, true);
  for (uint32_t v : {30u, 10u, 20u, 10u, 40u}) list.Add(v);
  EXPECT_EQ(list.ExportToArray(), (std::vector<uint32_t>{10, 10, 20, 30, 40}));
  // With equal items the search must go on to the first of them, not stop at whichever a binary
  // search meets.
  EXPECT_EQ(list.IndexOf(10), 0);
  EXPECT_EQ(list.IndexOf(30), 3);
  // A missing item is just some negative number here, so callers should test for < 0 and not for
  // -1.
  EXPECT_LT(list.IndexOf(25), 0);
  EXPECT_EQ(list.IndicesOf(10), (TIntegerArray{0, 1}));
  // Moving an item by hand would break the order that searching relies on, so a sorted list
  // refuses.
  EXPECT_EQ(ErrorOf([&] { list.MoveItem(0, 2); }), "It's impossible!");
  // One 10 leaves index 0 and 35 lands at index 3, between 30 and 40.
  list.setItem(0, 35);  // a sorted list re-files the new value
  EXPECT_EQ(list.ExportToArray(), (std::vector<uint32_t>{10, 20, 30, 35, 40}));

  // Signed values order as unsigned numbers.
  TNoltList<int32_t> signedList(0, dpAccept, true);
  // As an unsigned number -1 is 0xFFFFFFFF, which puts it after 1.
  signedList.Add(-1);
  signedList.Add(1);
  EXPECT_EQ(signedList.ExportToArray(), (std::vector<int32_t>{1, -1}));
}

TEST(NlList, SwitchingToSortedReappliesPolicy) {
  TNoltList<int> list(0, dpAccept, false);
  for (int v : {3, 1, 3, 2, 1}) list.Add(v);
  // The policy has to be in place before setSorted, which files the five items under it and keeps
  // three.
  list.Duplicates = dpIgnore;
  list.setSorted(true);
  EXPECT_EQ(list.ExportToArray(), (std::vector<int>{1, 2, 3}));
}

TEST(NlList, IndexBoundsAndMoves) {
  TNoltList<int> list(-99, dpAccept, false);
  for (int v : {0, 1, 2, 3}) list.Add(v);
  // Reading outside the list gives the null item, whereas writing or deleting there raises.
  EXPECT_EQ(list.getItem(-1), -99);
  EXPECT_EQ(list.getItem(4), -99);
  EXPECT_EQ(ErrorOf([&] { list.setItem(-1, 0); }), "Invalid index \"-1\"");
  EXPECT_EQ(ErrorOf([&] { list.Delete(4); }), "Invalid index \"4\"");

  // Item 0 ends up at index 3 and the items between slide down by one.
  list.MoveItem(0, 3);
  EXPECT_EQ(list.ExportToArray(), (std::vector<int>{1, 2, 3, 0}));
  // This undoes the move above, giving 0, 1, 2, 3 again before the swap.
  list.MoveItem(3, 0);
  list.MoveItem(0, 9);  // outside: nothing
  list.SwapItem(0, 3);
  EXPECT_EQ(list.ExportToArray(), (std::vector<int>{3, 1, 2, 0}));
  // Delete returns the removed item, which here happens to equal its index.
  EXPECT_EQ(list.Delete(1), 1);
  EXPECT_EQ(list.ExportToArray(), (std::vector<int>{3, 2, 0}));
  EXPECT_EQ(list.Insert(7, 1), 1);
  EXPECT_EQ(list.ExportToArray(), (std::vector<int>{3, 7, 2, 0}));
  // An index past the end leaves the item at the end and says so.
  EXPECT_EQ(list.Insert(8, 50), 4);
  // Deleting by value reports a missing item with the null item and raises nothing.
  EXPECT_EQ(list.DeleteItem(42), -99);
}

TEST(NlStringList, CaseRulesAndDuplicates) {
  TNoltStringList insensitive("", dpError, false, false);
  insensitive.Add("abc");
  // Without case sensitivity the text is stored in upper case, so the original spelling is lost;
  // the error below still quotes the text as it was passed.
  EXPECT_EQ(insensitive[0], "ABC");
  EXPECT_EQ(insensitive.IndexOf("Abc"), 0);
  EXPECT_EQ(ErrorOf([&] { insensitive.Add("aBc"); }), "Duplicate declaration \"aBc\"");

  TNoltStringList sensitive;
  sensitive.Add("abc");
  EXPECT_EQ(sensitive[0], "abc");
  EXPECT_EQ(sensitive.IndexOf("Abc"), -1);
  EXPECT_TRUE(sensitive.ExistsItem("abc"));
}

TEST(NlStringList, SortedByHashKeepsStringsWithTheirHashes) {
  TNoltStringList list("", dpAccept, true, true);
  std::vector<std::string> words = {"alpha", "beta", "gamma", "delta", "epsilon", "beta"};
  for (const std::string& w : words) list.Add(w);
  EXPECT_EQ(list.Count(), 6);
  // Less-or-equal, because the two "beta" entries have the same hash.
  for (int32_t i = 1; i < list.Count(); ++i)
    EXPECT_LE(MurmurHash2(list[i - 1]), MurmurHash2(list[i]));
  // The search goes by hash, so it returns the right word only while strings and hashes are moved
  // together.
  for (const std::string& w : words) EXPECT_EQ(list[list.IndexOf(w)], w);
  EXPECT_EQ(list.IndicesOf("beta").size(), 2u);
  // Deleting must take out the string and its hash at the same position, or the later lookups
  // would be off by one.
  list.Delete(list.IndexOf("gamma"));
  EXPECT_FALSE(list.ExistsItem("gamma"));
  EXPECT_TRUE(list.ExistsItem("delta"));

  TNoltStringList plain;
  for (const char* w : {"x", "y", "z"}) plain.Add(w);
  EXPECT_EQ(plain.Implode(", "), "x, y, z");
  plain.setItem(0, "w");
  EXPECT_EQ(plain.Implode(""), "wyz");
  EXPECT_EQ(TNoltStringList().Implode(","), "");
}

TEST(NlStringMap, KeysItemsAndCase) {
  TNoltStringMap<int> map(-1, dpError, false, "", false);
  map.Add("One", 1);
  map.Add("two", 2);
  // setItem adds a missing key and overwrites a present one, so these four calls leave three
  // entries; Add on a present key raises instead.
  map.setItem("Three", 3);
  map.setItem("ONE", 11);
  EXPECT_EQ(map.Count(), 3);
  EXPECT_EQ(map["one"], 11);
  EXPECT_EQ(map.getKey(1), "TWO");
  EXPECT_EQ(map["four"], -1);
  EXPECT_EQ(ErrorOf([&] { map.Add("Two", 0); }), "Duplicate declaration \"Two\"");
  EXPECT_EQ(map.KeyOfItem(3), "THREE");

  // The new key is folded as well, and the item stays at its index.
  map.ChangeKey(0, "Uno");
  EXPECT_EQ(map.getKey(0), "UNO");
  EXPECT_EQ(map.getItemI(0), 11);
  EXPECT_EQ(map.Delete("two"), 2);
  EXPECT_EQ(map.Count(), 2);

  TNoltStringMap<int> copy(-1);
  // The exported keys are the folded ones, hence the lookup of "THREE".
  copy.ImportFromArrays(map.ExportToArrays());
  EXPECT_EQ(copy["THREE"], 3);
  EXPECT_EQ(copy.Count(), 2);
}

TEST(NlStringMap, SortingKeepsItemsWithTheirKeys) {
  TNoltStringMap<int> map(-1);
  for (int i = 0; i < 20; ++i) map.Add("key" + std::to_string(i), i);
  // Keys and items must be reordered by the same permutation, or a key would find another key's
  // number.
  map.setSorted(true);
  for (int i = 0; i < 20; ++i) EXPECT_EQ(map["key" + std::to_string(i)], i);
}

TEST(NlKeyValueList, ValuesFollowSortedKeys) {
  int a, b, c;
  TNoltKeyValueList<int*, std::string> list(nullptr, "none");
  // Whether the compiler lays out a, b and c upwards or downwards, adding b first makes a later
  // key go in ahead of it, so the values have to shift along.
  list.Add(&b, "b");
  list.Add(&a, "a");
  list.Add(&c, "c");
  EXPECT_EQ(list.GetValue(&a), "a");
  EXPECT_EQ(list.GetValue(&b), "b");
  EXPECT_EQ(list.GetValue(&c), "c");
  int other;
  EXPECT_EQ(list.GetValue(&other), "none");
}

TEST(NlStack, GrowsAndGuardsItsRange) {
  TNoltStack<int> stack(0);
  // An empty stack raises rather than returning its null item.
  EXPECT_EQ(ErrorOf([&] { stack.Pop(); }), "Out of stack range");
  EXPECT_EQ(ErrorOf([&] { stack.Top(); }), "Out of stack range");
  for (int i = 0; i < 10; ++i) EXPECT_EQ(stack.Push(i), i);
  EXPECT_EQ(stack.Count(), 10);
  EXPECT_EQ(stack.Top(), 9);
  EXPECT_EQ(stack.Pop(), 9);
  // The export holds the nine live items, not the reserved room.
  EXPECT_EQ(stack.ExportToArray().size(), 9u);
  stack.Reset();
  EXPECT_EQ(stack.Count(), 0);
  // The last array element becomes the top.
  stack.ImportFromArray({4, 5});
  EXPECT_EQ(stack.Pop(), 5);
}

// Records what it hears as its name and the sender, such as "A1". Log is borrowed and must outlive
// the listener.
struct TListener {
  std::vector<std::string>* Log;
  std::string Name;
  void Heard(int sender) { Log->push_back(Name + std::to_string(sender)); }
};

TEST(NlNotifier, CallsLastRegisteredFirstOnce) {
  std::vector<std::string> log;
  TListener a{&log, "A"}, b{&log, "B"};
  TNoltNotifier<int> notifier;
  auto procA = TNoltNotifyProc<int>::Of<&TListener::Heard>(&a);
  auto procB = TNoltNotifyProc<int>::Of<&TListener::Heard>(&b);
  notifier.AddProc(procA);
  notifier.AddProc(procB);
  // A second registration is ignored and doesn't move A to the end; if it did, A would be heard
  // before B.
  notifier.AddProc(procA);
  notifier.Notify(1);
  EXPECT_EQ(log, (std::vector<std::string>{"B1", "A1"}));
  // Both procs use the same method, so telling them apart depends on the object they're bound to.
  notifier.DeleteProc(procB);
  notifier.Notify(2);
  EXPECT_EQ(log.back(), "A2");
  EXPECT_EQ(notifier.Count(), 1);
}

TEST(NlArrayBuffer, RangeChecksAndDelete) {
  TNoltArrayBuffer<int> buffer;
  for (int v : {1, 2, 3}) buffer.Add(v);
  // Items is the reserved room and Count the part in use. Index 3 exists in Items, yet the check
  // below refuses it, since high is Count - 1.
  EXPECT_EQ(buffer.Items.size(), 4u);
  EXPECT_EQ(ErrorOf([&] { buffer.getItem(3); }), "Index out of range (index:3, low:0, high:2)");
  EXPECT_EQ(ErrorOf([&] { buffer.setItem(-1, 0); }), "Index out of range (index:-1, low:0, high:2)");
  buffer.Delete(0);
  EXPECT_EQ(buffer.Count, 2);
  EXPECT_EQ(buffer.getItem(0), 2);
  // Two remaining plus three new elements outgrow the four slots, and the room goes from 4 to 12.
  for (int v = 0; v < 3; ++v) buffer.Add(v);
  EXPECT_EQ(buffer.Items.size(), 12u);
}

TEST(NlUniqueStringDictionary, CaseInsensitivePerfectHash) {
  TNoltUniqueStringDictionary<int> dict(-1, 1024);
  EXPECT_EQ(dict.Get("anything"), -1);
  const char* names[] = {"begin", "end", "if", "then", "else", "while", "do", "repeat", "until"};
  for (int i = 0; i < 9; ++i) dict.Add(names[i], i);
  for (int i = 0; i < 9; ++i) EXPECT_EQ(dict.Get(NoltUpperCase(names[i])), i);
  EXPECT_EQ(dict.Get("x"), -1);               // shorter than every key
  EXPECT_EQ(dict.Get("unreasonably"), -1);    // longer than every key
  // Its length lies within the range of the keys, so the length test can't reject it; a slot that
  // is hit still needs its text compared.
  EXPECT_EQ(dict.Get("thon"), -1);
  dict.Add("case", 9);  // added after a build: the next lookup rebuilds
  EXPECT_EQ(dict.Get("Case"), 9);

  TNoltUniqueStringDictionary<int> clash(-1, 1024);
  clash.Add("Name", 1);
  // The two names are equal once folded, so no hash can part them. Add accepts both, and the error
  // comes from the build in the first Get.
  clash.Add("NAME", 2);
  EXPECT_EQ(ErrorOf([&] { clash.Get("name"); }), "Need more hash buckets (currently 1024)");
}

TEST(NlReverseArray, AllElementSizes) {
  std::vector<int32_t> words = {1, 2, 3, 4, 5};
  // The arguments are the element size and the last index, not the count: 4 and 4 mean five 4-byte
  // elements.
  ReverseArray(words.data(), 4, 4);
  EXPECT_EQ(words, (std::vector<int32_t>{5, 4, 3, 2, 1}));
  std::vector<int64_t> longs = {1, 2};
  ReverseArray(longs.data(), 8, 1);
  EXPECT_EQ(longs, (std::vector<int64_t>{2, 1}));
  char text[] = "abcdef";  // three 2-byte elements
  ReverseArray(text, 2, 2);
  EXPECT_STREQ(text, "efcdab");
  // A null array is left alone even with a last index of 10.
  ReverseArray(nullptr, 4, 10);
}

}  // namespace

namespace {

TEST(NlVarRecList, VariantsBecomeTypedArguments) {
  std::string longText(300, 'x');
  std::u16string longWide(300, u'y');
  void* ansi = NoltAnsiStringFrom(longText.data(), 300);
  void* wide = NoltUnicodeStringFrom(longWide.data(), 300);
  TVariantTemp v[7];
  // 200 fits a byte only when unsigned; read as signed it would print -56.
  VariantMakeInt(v[0].V, VarByte, 200);
  VariantMakeInt(v[1].V, VarInt64, -5000000000);
  VariantMakeExtended(v[2].V, 2.5);
  VariantMakeCurrency(v[3].V, 12345);  // 1.2345
  VariantMakeBool(v[4].V, true);
  VariantMakeAnsi(v[5].V, ansi);
  VariantMakeUnicode(v[6].V, wide);
  // The variants must hold references of their own, because the creator's are dropped here, before
  // the texts are read.
  NoltStringRelease(ansi);
  NoltStringRelease(wide);

  TVarRecList list;
  TNoltVariant raw[7];
  // Fill takes a contiguous run of TNoltVariant, so the variants are taken out of their wrappers
  // first.
  for (int i = 0; i < 7; ++i) raw[i] = v[i].V;
  list.Fill(raw, 7);
  EXPECT_EQ(list.Format("%d %d %.1f %.4f %s"), "200 -5000000000 2.5 1.2345 True");
  EXPECT_EQ(list.VarRecs()[5].Text, longText);  // whole, never cut to 255
  EXPECT_EQ(list.VarRecs()[6].Text, std::string(300, 'y'));
}

}  // namespace
