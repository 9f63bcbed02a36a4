#include "engine/foundation/nlmessages.h"

#include <gtest/gtest.h>

namespace {

class TPlaced : public TNoltBaseDeclClass {
public:
  explicit TPlaced(TDocPos pos) : Pos(std::move(pos)) {}
  TDocPos getDocPos() const override { return Pos; }
  TDocPos Pos;
};

template <class F>
nlException Catch(F raise) {
  try {
    raise();
  } catch (const nlException& e) {
    return e;
  }
  ADD_FAILURE() << "nothing raised";
  return nlException("", EmptyDocPos);
}

TEST(NlMessages, MessageCarriesLocationOnlyWhenLineAndColumnKnown) {
  struct TCase {
    TDocPos Pos;
    const char* Message;
  } cases[] = {
      {{3, 7, "a.tavik"}, "x at line 3, column 7 in file \"a.tavik\""},
      {{3, 7, ""}, "x at line 3, column 7"},
      {{3, 0, "a.tavik"}, "x"},
      {{0, 7, "a.tavik"}, "x"},
      {{}, "x"},
  };
  for (const TCase& c : cases) {
    nlException e = Catch([&] { NoltException("x", c.Pos); });
    EXPECT_EQ(e.Message(), c.Message);
    EXPECT_STREQ(e.what(), c.Message);
    EXPECT_EQ(e.Error(), "x");
    EXPECT_EQ(e.DocPos(), c.Pos);
  }
}

TEST(NlMessages, FormatLocationAddsFilePartEvenWithoutLine) {
  EXPECT_EQ(FormatLocation("x", {0, 0, "a.tavik"}), "x in file \"a.tavik\"");
  EXPECT_EQ(FormatLocation("x", {}), "x");
}

TEST(NlMessages, FormattedRaiseAndHint) {
  nlException e = Catch([] {
    NoltExceptionFmt("Index out of range (index:%d, low:%d, high:%d)", {5, 0, int64_t(-1)},
                     TDocPos{2, 4, ""}, "see here");
  });
  EXPECT_EQ(e.Error(), "Index out of range (index:5, low:0, high:-1)");
  EXPECT_EQ(e.Message(), "Index out of range (index:5, low:0, high:-1) at line 2, column 4");
  EXPECT_EQ(e.Hint(), "see here");
  EXPECT_EQ(Catch([] { NoltExceptionFmt("Duplicate declaration \"%s\"", {"Foo"}); }).Message(),
            "Duplicate declaration \"Foo\"");
}

TEST(NlMessages, PositionFromDeclsIsFirstFullyKnown) {
  TPlaced halfKnown({5, 0, "h.tavik"}), known({8, 2, "k.tavik"}), empty({});
  nlException e = Catch([&] { NoltException("x", {nullptr, &halfKnown, &empty, &known}); });
  EXPECT_EQ(e.DocPos(), known.Pos);
  EXPECT_EQ(e.Message(), "x at line 8, column 2 in file \"k.tavik\"");

  e = Catch([&] { NoltExceptionFmt("%s!", {"y"}, {nullptr, &empty, &halfKnown}); });
  EXPECT_EQ(e.DocPos(), EmptyDocPos);
  EXPECT_EQ(e.Message(), "y!");
}

TEST(NlMessages, ReraiseReplacesOnlyThePosition) {
  nlException inner("bad", {1, 1, "inner.tavik"}, "trace", "hint");
  nlException e = Catch([&] { NoltReraiseAt(inner, TDocPos{9, 3, "user.tavik"}); });
  EXPECT_EQ(e.Message(), "bad at line 9, column 3 in file \"user.tavik\"");
  EXPECT_EQ(e.StackTrace(), "trace");
  EXPECT_EQ(e.Hint(), "hint");
}

TEST(NlMessages, RuntimeErrorWrapsInnerText) {
  nlException inner("Division by zero", {4, 2, ""}, "", "a hint");
  nlException e = Catch([&] { NoltExceptionRuntime(inner, "main\n"); });
  EXPECT_EQ(e.Error(), "Runtime error: \"Division by zero\"");
  EXPECT_EQ(e.Message(), "Runtime error: \"Division by zero\" at line 4, column 2");
  EXPECT_EQ(e.DocPos(), inner.DocPos());
  EXPECT_EQ(e.StackTrace(), "main\n");
  EXPECT_EQ(e.Hint(), "");

  std::runtime_error foreign("boom");
  e = Catch([&] { NoltExceptionRuntime(foreign, "", TDocPos{7, 1, "s.tavik"}); });
  EXPECT_EQ(e.Message(), "Runtime error: \"boom\" at line 7, column 1 in file \"s.tavik\"");
}

TEST(NlMessages, FormatterSpecifiers) {
  struct TCase {
    std::string Got, Want;
  } cases[] = {
      {NoltFormat("%d|%5d|%-4d|%03d", {-12, 7, 3, 5}), "-12|    7|3   |005"},
      {NoltFormat("%u %x %X", {uint64_t(18446744073709551615ull), 255, 255}),
       "18446744073709551615 ff FF"},
      {NoltFormat("%.2f %s", {1.005e3, "ms"}), "1005.00 ms"},
      {NoltFormat("%s|%6s|%-6s|%.2s", {"ab", "ab", "ab", "abc"}), "ab|    ab|ab    |ab"},
      {NoltFormat("100%% %c", {'A'}), "100% A"},
      {NoltFormat("%p", {reinterpret_cast<const void*>(uintptr_t(255))}), "00000000000000FF"},
      // Mismatched kinds and missing arguments never fail.
      {NoltFormat("%s and %d", {42, "text"}), "42 and text"},
      {NoltFormat("%s and %d", {"only"}), "only and %d"},
      {NoltFormat("trailing %", {}), "trailing %"},
  };
  for (const TCase& c : cases) EXPECT_EQ(c.Got, c.Want);
}

}  // namespace
