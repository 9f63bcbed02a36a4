/*
 * Pins down the edge cases of the string helpers: character classes, comparison, search, regular
 * expressions, extraction, splitting, padding, ranges, sorting and date parsing. Positions inside
 * a string count from 1 and 0 means not found, while indexes into arrays count from 0 and -1 means
 * not found. Most helpers answer missing or odd input with an empty result or a fallback; a bad
 * regular expression and an unknown date format raise instead. Tables of cases print their input
 * on failure.
 */
#include "core/vartype_string.h"

#include <gtest/gtest.h>

using Strings = TStringArray;
using Ints = TIntegerArray;

TEST(StringClasses, NeedEveryCharacterAndAreAsciiOnly) {
  EXPECT_TRUE(StringIsUpper("ABC"));
  EXPECT_FALSE(StringIsUpper("AB C"));
  EXPECT_FALSE(StringIsUpper(""));
  EXPECT_FALSE(StringIsNumeric("-1"));
  EXPECT_TRUE(StringIsAlphaNum("a1B2"));
  EXPECT_FALSE(StringIsAlpha("\xC3\xA9"));  // UTF-8 letters are not ASCII letters
  EXPECT_TRUE(StringIsInteger("-9223372036854775808"));
  // The accepted range runs from the lowest signed to the highest unsigned 64-bit value; one more,
  // on the next line, is refused.
  EXPECT_TRUE(StringIsInteger("18446744073709551615"));  // fits unsigned only
  EXPECT_FALSE(StringIsInteger("18446744073709551616"));
  EXPECT_FALSE(StringIsInteger("1.5"));
  EXPECT_TRUE(StringIsFloat("1.5e3"));
  EXPECT_FALSE(StringIsFloat("1,5"));
}

TEST(StringCompare, FoldsCaseAndFallsBackToLength) {
  EXPECT_LT(StringCompare("abc", "ABD"), 0);
  EXPECT_EQ(StringCompare("abc", "ABC"), 0);
  // All shared characters match, so the lengths decide: 2 - 3 = -1.
  EXPECT_EQ(StringCompare("ab", "abc"), -1);
  EXPECT_TRUE(StringEquals("Abc", "aBC", false));
  EXPECT_FALSE(StringEquals("Abc", "aBC"));
  EXPECT_EQ(StringHash("abc"), 0x32D153FFu);  // xxHash32 reference value
  EXPECT_NE(StringHash("abc", 1), StringHash("abc"));
}

TEST(StringSimilarity, UsesEditDistance) {
  EXPECT_EQ(LevenshteinDistance("kitten", "sitting"), 3);
  // Three edits over the longer length of 7 give 1 - 3/7 = 4/7.
  EXPECT_DOUBLE_EQ(StringSimilarity("kitten", "sitting"), 4.0 / 7.0);
  // Two empty strings have no length to divide by and count as equal.
  EXPECT_DOUBLE_EQ(StringSimilarity("", ""), 1);
  EXPECT_EQ(LevenshteinDistance("", "abc"), 3);
  EXPECT_EQ(LevenshteinDistance("abcXdef", "abcdef"), 1);
  // Rows longer than the on-stack buffer.
  EXPECT_EQ(LevenshteinDistance("x" + std::string(600, 'a'), std::string(600, 'a') + "y"), 2);
  // No character is shared: 650 replacements and 50 deletions make 700.
  EXPECT_EQ(LevenshteinDistance(std::string(700, 'a'), std::string(650, 'b')), 700);
}

TEST(StringCase, Conversions) {
  EXPECT_EQ(StringSwapCase("aB1"), "Ab1");
  EXPECT_EQ(StringCapitalize("hELLO"), "Hello");
  // The double space between the words stays, while the single space at the end is dropped.
  EXPECT_EQ(StringCapitalizeWords("hELLO  wORLD "), "Hello  World");
}

TEST(StringSearch, Positions) {
  EXPECT_EQ(StringIndexOf("abcabc", "c"), 3);
  // The search starts at position 4, but the result still counts from the start of the string.
  EXPECT_EQ(StringIndexOf("abcabc", "c", 4), 6);
  // An empty search text is never found, and a start outside the string, such as 0 or 4 for "abc",
  // finds nothing either.
  EXPECT_EQ(StringIndexOf("abc", ""), 0);
  EXPECT_EQ(StringIndexOf("abc", "a", 0), 0);
  EXPECT_EQ(StringIndexOf("abc", "a", 4), 0);
  EXPECT_EQ(StringLastIndexOf("abcabc", "bc"), 5);
  // The match at 5 would cover positions 5 and 6, so the one at 2 is returned.
  EXPECT_EQ(StringLastIndexOf("abcabc", "bc", 5), 2);  // must lie within the first 5
  EXPECT_EQ(StringLastIndexOf("abcabc", "bc", 99), 5);
  // Matches may overlap: "aa" starts at 1, 2 and 3 in "aaaa". StringCount follows the same rule.
  EXPECT_EQ(StringIndicesOf("aaaa", "aa"), (Ints{1, 2, 3}));
  EXPECT_EQ(StringCount("aaaa", "aa"), 3);
  EXPECT_EQ(StringIndicesOf("xaxa", "xa", 2), (Ints{3}));
  EXPECT_EQ(StringIndicesOf("abababab", "abab"), (Ints{1, 3, 5}));
  EXPECT_EQ(StringIndicesOf("a.b.c", "."), (Ints{2, 4}));
  EXPECT_EQ(StringCount("AaAa", "aa", false), 3);
  EXPECT_TRUE(StringContains("Hello", "ELL", false));
  EXPECT_FALSE(StringContainsAny("Hello", {}));
  // An empty prefix does not count as a match, unlike with std::string::starts_with.
  EXPECT_FALSE(StringStartsWith("abc", ""));
  EXPECT_TRUE(StringEndsWith("abC", "bc", false));
}

TEST(StringSearch, MarkersAndReplace) {
  EXPECT_EQ(StringBefore("a=b=c", "="), "a");
  EXPECT_EQ(StringAfter("a=b=c", "="), "b=c");
  // The first closing marker after the opening one ends the piece.
  EXPECT_EQ(StringBetween("x[a]b]", "[", "]"), "a");
  // A missing marker gives an empty string, not the whole text, so it looks the same as an empty
  // piece.
  for (const std::string& missing : {StringBefore("abc", "x"), StringAfter("abc", "x"), StringBetween("abc", "a", "x")})
    EXPECT_EQ(missing, "");
  // Each pair uses up both of its markers, so "c", which lies between two pairs, is not returned.
  EXPECT_EQ(StringBetweenAll("a\"b\"c\"d\"", "\"", "\""), (Strings{"b", "d"}));
  EXPECT_EQ(StringBetweenAll("x]a[b]", "[", "]"), (Strings{"b"}));
  EXPECT_EQ(StringPartition("key=value", "="), (Strings{"key", "=", "value"}));
  // Without the separator there are still three elements, all empty, so callers can index the
  // result.
  EXPECT_EQ(StringPartition("abc", "x"), (Strings{"", "", ""}));
  // The middle element is the separator as it stands in the text, here "X".
  EXPECT_EQ(StringPartition("aXb", "x", false), (Strings{"a", "X", "b"}));
  EXPECT_EQ(StringReplace("aaa", "a", "aa"), "aaaaaa");  // replaced text is not re-scanned
  EXPECT_EQ(StringReplace("Hello hello", "HELLO", "bye", false), "bye bye");
}

TEST(StringRegExpr, FindSplitAndErrors) {
  EXPECT_TRUE(StringRegExprExists("abc123", "[0-9]+"));
  TRegExprMatch m = StringRegExprFind("ab12cd", "([a-z])([0-9]+)(x)?");
  EXPECT_EQ(m.Position, 2);
  EXPECT_EQ(m.Length, 3);
  EXPECT_EQ(m.Match, "b12");
  // Groups leaves out the whole match: index 0 is the first parenthesis. The optional third group
  // has its place although it matched nothing.
  ASSERT_EQ(m.Groups.size(), 3u);
  EXPECT_EQ(m.Groups[1].Position, 3);
  EXPECT_EQ(m.Groups[1].Match, "12");
  EXPECT_EQ(m.Groups[2].Position, 0);  // unused group stays zero
  EXPECT_EQ(StringRegExprFind("abc", "x").Position, 0);
  TRegExprMatchArray all = StringRegExprFindAll("a1b22c", "[0-9]+");
  ASSERT_EQ(all.size(), 2u);
  EXPECT_EQ(all[1].Position, 4);
  // "x*" matches the empty string before "a", before "b" and at the end, which makes three.
  EXPECT_EQ(StringRegExprFindAll("ab", "x*").size(), 3u);  // empty matches end the scan
  // The empty piece after the last match is kept here, while StringSplit drops it.
  EXPECT_EQ(StringRegExprSplit("a1b2", "[0-9]"), (Strings{"a", "b", ""}));
  EXPECT_EQ(StringRegExprSplit("abc", "[0-9]"), (Strings{"abc"}));
  EXPECT_THROW(StringRegExprExists("abc", "(unclosed"), ETavikException);
}

TEST(StringExtract, NumbersAndCharacters) {
  EXPECT_EQ(StringExtract("a1b2", "12"), "12");
  EXPECT_EQ(StringExtract("a1b2", ""), "");
  // A second dot ends a number, so "1.2.3" gives "1.2" and "3", while a dot at the end stays, as
  // in "5.".
  EXPECT_EQ(StringExtractNumbers("abc 12.5 -3 $FF 1.2.3 5."), (Strings{"12.5", "-3", "$FF", "1.2", "3", "5."}));
  // A sign or "$" without a digit after it is no number.
  EXPECT_EQ(StringExtractNumbers("-$1a x$ -x"), (Strings{"-$1a"}));
  // Digits are joined across other characters: "-12" and "3" become -123.
  EXPECT_EQ(StringExtractInteger("abc-12x3"), -123);
  EXPECT_EQ(StringExtractInteger("1-2"), -1);
  // The fallback is -1, so a caller cannot tell it from a real -1.
  EXPECT_EQ(StringExtractInteger("none"), -1);
  EXPECT_DOUBLE_EQ(StringExtractFloat("v=1.25;"), 1.25);
  EXPECT_DOUBLE_EQ(StringExtractFloat("x", 7), 7);
}

TEST(StringTrim, ControlsOrGivenCharacters) {
  EXPECT_EQ(StringTrim("\t a b \n"), "a b");
  EXPECT_EQ(StringTrimLeft("  a "), "a ");
  EXPECT_EQ(StringTrimRight("  a "), "  a");
  EXPECT_EQ(StringTrim("xxaxx", "x"), "a");
  EXPECT_EQ(StringTrim("xxx", "x"), "");
  EXPECT_EQ(StringTrimRight("abc", "x"), "abc");
}

TEST(StringSplit, Rules) {
  struct Case { std::string text, sep; bool excludeEmpty; Strings want; };
  // One empty piece at the end is dropped even when empty pieces are kept; leading and inner ones
  // stay. Empty text gives no pieces, and an empty separator gives the text whole.
  const Case cases[] = {
      {"a,b,", ",", false, {"a", "b"}},
      {",a", ",", false, {"", "a"}},
      {",a", ",", true, {"a"}},
      {"a,,b", ",", false, {"a", "", "b"}},
      {"", ",", false, {}},
      {"a,b", "", true, {"a,b"}},
      {"a--b--", "--", true, {"a", "b"}},
  };
  for (const Case& c : cases) EXPECT_EQ(StringSplit(c.text, c.sep, c.excludeEmpty), c.want) << c.text;
  EXPECT_EQ(StringSplitLines("a\r\nb\n\nc\n"), (Strings{"a", "b", "", "c"}));
  // A lone carriage return does not end a line.
  EXPECT_EQ(StringSplitLines("a\rb\nc"), (Strings{"a\rb", "c"}));
  EXPECT_EQ(StringJoin(", ", {"a", "b", "c"}), "a, b, c");
  EXPECT_EQ(StringJoin(", ", {"a"}), "a");
  EXPECT_EQ(StringJoin(", ", {}), "");
}

TEST(StringPad, LeftRightCenter) {
  EXPECT_EQ(StringPadLeft("7", 3, '0'), "007");
  EXPECT_EQ(StringPadRight("abcd", 3), "abcd");
  EXPECT_EQ(StringPadCenter("ab", 6, '*'), "**ab**");
  // Three fill characters are needed; the odd one goes to the left, giving two and one.
  EXPECT_EQ(StringPadCenter("abc", 6, '*'), "**abc*");
  EXPECT_EQ(StringPadCenter("abc", 2, '*'), "abc");
}

TEST(StringOperators, RepeatAndIn) {
  EXPECT_EQ(StringRepeat("ab", 3), "ababab");
  EXPECT_EQ(StringRepeat("ab", 0), "");
  EXPECT_EQ(StringRepeat("ab", -1), "");
  // The array form looks inside each element, so "b" is found in "abc".
  EXPECT_TRUE(StringIn("b", Strings{"x", "abc"}));
  EXPECT_FALSE(StringIn("", "abc"));
  EXPECT_FALSE(StringIn("d", Strings{"abc"}));
}

TEST(StringRanges, ClipLikeThePascalRoutines) {
  // Both ends count from 1 and are included: 2 to 4 is "bcd".
  EXPECT_EQ(StringCopyRange("abcdef", 2, 4), "bcd");
  // The count is 2 - 0 + 1 = 3, taken from the first character on.
  EXPECT_EQ(StringCopyRange("abcdef", 0, 2), "abc");  // start below 1 keeps the count
  EXPECT_EQ(StringCopyRange("abcdef", 5, 99), "ef");
  EXPECT_EQ(StringCopyRange("abcdef", 4, 3), "");
  EXPECT_EQ(StringDeleteRange("abcdef", 2, 3), "adef");
  EXPECT_EQ(StringDeleteRange("abcdef", 7, 9), "abcdef");
  EXPECT_EQ(StringInsert("abc", "X", 2), "aXbc");
  EXPECT_EQ(StringInsert("abc", "X", 99), "abcX");
  // The length is given because the literal alone would end at its zero byte.
  EXPECT_EQ(BytesToString(StringToBytes(std::string("a\0b", 3))), std::string("a\0b", 3));
}

TEST(StringArray, NaturalSortUniqueAndSearch) {
  Strings a{"a10", "a9", "B1"};
  StringArraySort(a);
  // Runs of digits compare as numbers, so 9 comes before 10, and case does not put "B1" first.
  EXPECT_EQ(a, (Strings{"a9", "a10", "B1"}));
  Strings b{"x", "", "1", "01", "item 2", "item 10", "item2"};
  StringArraySort(b);
  // "01" equals "1" in value and follows it. Spaces do not outweigh the numbers: both forms of
  // item 2 come before item 10.
  EXPECT_EQ(b, (Strings{"", "1", "01", "item2", "item 2", "item 10", "x"}));
  EXPECT_LT(NaturalCompare("a99999999999999999999", "a100000000000000000000"), 0);  // beyond 64 bits
  // Case matters here, so "a" and "A" both stay.
  EXPECT_EQ(StringArrayUnique({"a", "A", "a", "b"}), (Strings{"a", "A", "b"}));
  EXPECT_EQ(StringArrayIndexOf("b", {"a", "b", "b"}), 1);
  EXPECT_EQ(StringArrayIndexOf("c", {"a"}), -1);
  EXPECT_EQ(StringArrayIndicesOf("b", {"b", "a", "b"}), (Ints{0, 2}));
  EXPECT_TRUE(StringArrayIndicesOf("c", {"a"}).empty());
}

TEST(StringToDateTime, FormatsAndFallback) {
  // None of the valid dates below gives this value, so getting it back shows that the fallback was
  // used.
  const TDateTime def = -7;
  EXPECT_EQ(StringToDateTime("not a date", "", def), def);
  EXPECT_EQ(StringToDateTime("0", "UNIX", def), EncodeDate(1970, 1, 1));
  EXPECT_EQ(StringToDateTime("-5", "unix", def), def);
  EXPECT_EQ(StringToDateTime("", "unix", def), def);
  EXPECT_EQ(StringToDateTime("21-12-2026 10:30:00", "", def), EncodeDate(2026, 12, 21) + EncodeTime(10, 30, 0, 0));
  EXPECT_EQ(StringToDateTime("2026-12-21T10:30:00", "iso", def), EncodeDate(2026, 12, 21) + EncodeTime(10, 30, 0, 0));
  // The offset is taken off, so 10:30 at +01:00 becomes 9:30. Times are fractions of a day, hence
  // the tolerance.
  EXPECT_NEAR(StringToDateTime("2026-12-21T10:30:00+01:00", "ISO8601", def),
              EncodeDate(2026, 12, 21) + EncodeTime(9, 30, 0, 0), 1e-9);
  try {
    StringToDateTime("x", "xml", def);
    // Reached only if nothing was raised.
    FAIL();
  } catch (const ETavikException& e) {
    EXPECT_STREQ(e.what(), "String.ToDateTime: Fmt \"xml\" not recognized");
  }
}
