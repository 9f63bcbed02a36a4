// Components, string lists and streams: the layer's parts that need no
// application.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "ide/widgets/gui_streams.h"
#include "ide/widgets/gui_strings.h"

using namespace gui;

namespace {

// Counts the calls of an event. TMethod pairs a code pointer with a data pointer, and Notify gets
// the latter back as self, so the counter has to stay alive while a list holds its Method().
struct TCounter {
  int Calls = 0;
  static void Notify(void* self, TObject*) { ++static_cast<TCounter*>(self)->Calls; }
  TMethod Method() { return {reinterpret_cast<void*>(&Notify), this}; }
};

TEST(GuiComponents, OwnerFreesWhatItOwnsAndFreedObjectsLeaveTheSet) {
  auto* owner = new TComponent(nullptr);
  auto* child = new TComponent(owner);
  auto* grandchild = new TComponent(child);
  child->SetName("Child");
  // Names are matched without regard to case, which is also why "CHILD" is refused below as a
  // duplicate of "Child".
  EXPECT_EQ(owner->FindComponent("child"), child);
  EXPECT_EQ(owner->ComponentCount(), 1);
  // The grandchild belongs to child and is not counted here, so index 1 is already past the end.
  EXPECT_THROW(owner->GetComponent(1), std::exception);
  EXPECT_THROW(child->SetName("1x"), std::exception);
  auto* sibling = new TComponent(owner);
  EXPECT_THROW(sibling->SetName("CHILD"), std::exception);

  delete child;  // leaves its owner's list and takes its own along
  // The pointers dangle by now and serve only as addresses to ask about. Creating an object
  // between the delete and these checks could reuse an address and spoil them.
  EXPECT_FALSE(TObject::IsLive(child));
  EXPECT_FALSE(TObject::IsLive(grandchild));
  EXPECT_EQ(owner->ComponentCount(), 1);
  delete owner;
  EXPECT_FALSE(TObject::IsLive(sibling));
  EXPECT_EQ(TStringList().ClassName(), "TStringList");
  EXPECT_TRUE(TMemoryStream::ClassInfo.InheritsFrom(&TStream::ClassInfo));
  EXPECT_FALSE(TStream::ClassInfo.InheritsFrom(&TMemoryStream::ClassInfo));
}

TEST(GuiStrings, ValuesNamesAndText) {
  TStringList list;
  // Each of \r\n, \r and \n ends one line, and the last one opens no empty fourth line. Text()
  // writes them all back as \n.
  list.SetText("a=1\r\nb=2\rc\n");
  EXPECT_EQ(list.Count(), 3);
  EXPECT_EQ(list.Text(), "a=1\nb=2\nc\n");
  EXPECT_EQ(list.Value("B"), "2");
  EXPECT_EQ(list.Name(0), "a");
  EXPECT_EQ(list.Name(2), "");
  list.SetValue("b", "");  // an empty value removes the line
  list.SetValue("d", "4");
  EXPECT_EQ(list.ToStringArray(), (std::vector<std::string>{"a=1", "c", "d=4"}));
  list.SetValueFromIndex(1, "x");
  EXPECT_EQ(list.Get(1), "c=x");
  EXPECT_THROW(list.Get(3), std::exception);
  list.AddStrings(std::vector<std::string>{});
  EXPECT_EQ(list.Count(), 3);
}

TEST(GuiStrings, SortedFindCustomSortAndChangeEvents) {
  TStringList list;
  TCounter changes;
  list.OnChange = changes.Method();
  list.AddStrings(std::vector<std::string>{"pear", "Apple", "fig"});
  EXPECT_EQ(changes.Calls, 1);  // one per update batch
  list.SetSorted(true);
  EXPECT_EQ(list.ToStringArray(), (std::vector<std::string>{"Apple", "fig", "pear"}));
  int32_t index;
  EXPECT_TRUE(list.Find("FIG", index));
  EXPECT_EQ(index, 1);
  // On a miss, index is where the string would go: "grape" belongs between "fig" at 1 and "pear"
  // at 2.
  EXPECT_FALSE(list.Find("grape", index));
  EXPECT_EQ(index, 2);
  EXPECT_EQ(list.Add("banana"), 1);
  // A caller's choice of place could break the order, so a sorted list refuses Insert, while Add
  // picks the place itself.
  EXPECT_THROW(list.Insert(0, "x"), std::exception);
  list.SetSorted(false);
  // Longest first: a negative result puts a before b. "banana" has 6 characters, ahead of "Apple"
  // with 5.
  list.CustomSort([](TStringList* l, int32_t a, int32_t b) {
    return static_cast<int32_t>(l->Get(b).size()) - static_cast<int32_t>(l->Get(a).size());
  });
  EXPECT_EQ(list.Get(0), "banana");
  // The counter is declared after the list and so destroyed before it; clearing the handler also
  // keeps the list from pointing at a dead counter.
  list.OnChange = TMethod{};
  const int before = changes.Calls;
  list.Clear();
  EXPECT_EQ(changes.Calls, before);
}

TEST(GuiStrings, OwnsObjectsFreesThem) {
  auto* object = new TStringList;
  {
    TStringList list;
    list.OwnsObjects = true;
    // The list takes over the object here, so the test must not delete it.
    list.AddObject("x", object);
  }
  EXPECT_FALSE(TObject::IsLive(object));
}

TEST(GuiStreams, MemoryStringAndLengthPrefixedStrings) {
  TMemoryStream stream;
  stream.WriteAnsiString("hello");
  stream.WriteWord(0xFFFF);
  stream.WriteByte(7);
  // A four-byte length, the five characters, the word and the byte: 12 in all.
  EXPECT_EQ(stream.Size(), 4 + 5 + 2 + 1);
  stream.SetPosition(0);
  EXPECT_EQ(stream.ReadAnsiString(), "hello");
  EXPECT_EQ(stream.ReadByte(), 0xFF);
  // A negative position is stored as given, neither clamped nor refused.
  stream.SetPosition(-1);
  EXPECT_EQ(stream.Position(), -1);
  stream.SetPosition(stream.Size());
  EXPECT_THROW(stream.ReadDWord(), std::exception);

  TStringStream text("abc");
  EXPECT_EQ(text.ReadString(2), "ab");
  // The read left the position at 2, so "XY" overwrites the "c" and runs one past the old end.
  text.WriteString("XY");
  EXPECT_EQ(text.DataString(), "abXY");
  TMemoryStream copy;
  // A count of 0 copies the whole source from its start, although text stands at its end, position
  // 4.
  EXPECT_EQ(copy.CopyFrom(text, 0), 4);
  EXPECT_THROW(TStream().Read(nullptr, 1), std::exception);
}

TEST(GuiStreams, FilePositionsPastTwoGiB) {
  char name[] = "/tmp/gui_stream_XXXXXX";
  const int fd = mkstemp(name);
  ASSERT_GE(fd, 0);
  close(fd);
  // 2147483658, just above the largest int32_t. The shift is done in 64 bits because the result
  // would not fit an int.
  const int64_t far = (int64_t{1} << 31) + 10;  // sparse: nothing is written below
  {
    // The scope closes the stream before the file is removed.
    TFileStream file(name, TFileStream::fmOpenReadWrite);
    file.SetPosition(far);
    file.WriteDWord(0xDEADBEEF);
    EXPECT_EQ(file.Position(), far + 4);
    EXPECT_EQ(file.Size(), far + 4);
    EXPECT_EQ(file.Seek(-4, ESeekOrigin::Ending), far);
    EXPECT_EQ(file.ReadDWord(), 0xDEADBEEFu);
  }
  std::remove(name);
  EXPECT_THROW(TFileStream("/nonexistent/x", TFileStream::fmOpenRead), std::exception);
}

}  // namespace
