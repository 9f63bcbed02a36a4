// The native bodies of the script's String and Char methods, the string
// operators "*" and "in", and the string array built-ins. Strings are byte
// strings indexed from 1 (0 means "not found"); letter classes and case
// changes are ASCII only.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/base.h"
#include "core/datetime.h"

// Character classes.
bool CharIsUpper(char c);
bool CharIsLower(char c);
bool CharIsAlpha(char c);
bool CharIsAlphaNum(char c);
bool CharIsNumeric(char c);

// True when the text is not empty and every character has the class.
bool StringIsUpper(std::string_view s);
bool StringIsLower(std::string_view s);
bool StringIsAlpha(std::string_view s);
bool StringIsAlphaNum(std::string_view s);
bool StringIsNumeric(std::string_view s);
// Converts as a signed or an unsigned 64-bit integer.
bool StringIsInteger(std::string_view s);
// Converts as a float with "." as the decimal separator.
bool StringIsFloat(std::string_view s);

// The conversions behind the tests above; false when the text does not convert.
bool TryStringToInt64(std::string_view s, int64_t& value);
bool TryStringToUInt64(std::string_view s, uint64_t& value);
bool TryStringToFloat(std::string_view s, double& value);

// Comparison.
bool StringEquals(std::string_view s, std::string_view other, bool caseSensitive = true);
// Case-insensitive: difference of the first differing folded bytes, else -1/0/1 by length.
int32_t StringCompare(std::string_view s, std::string_view other);
int32_t LevenshteinDistance(std::string_view a, std::string_view b);
double StringSimilarity(std::string_view s, std::string_view other);
// Hash32 (xxHash32) of the text's bytes.
uint32_t StringHash(std::string_view s, uint32_t seed = 0);

// Case.
std::string StringToUpper(std::string_view s);
std::string StringToLower(std::string_view s);
std::string StringSwapCase(std::string_view s);
std::string StringCapitalize(std::string_view s);
std::string StringCapitalizeWords(std::string_view s);

// Search. Positions are 1-based, 0 is "not found".
int32_t StringIndexOf(std::string_view s, std::string_view value);
int32_t StringIndexOf(std::string_view s, std::string_view value, int32_t offset);
int32_t StringLastIndexOf(std::string_view s, std::string_view value);
int32_t StringLastIndexOf(std::string_view s, std::string_view value, int32_t offset);
TIntegerArray StringIndicesOf(std::string_view s, std::string_view value);
TIntegerArray StringIndicesOf(std::string_view s, std::string_view value, int32_t offset);
int32_t StringCount(std::string_view s, std::string_view value, bool caseSensitive = true);
bool StringContains(std::string_view s, std::string_view value, bool caseSensitive = true);
bool StringContainsAny(std::string_view s, const TStringArray& values, bool caseSensitive = true);
bool StringStartsWith(std::string_view s, std::string_view value, bool caseSensitive = true);
bool StringEndsWith(std::string_view s, std::string_view value, bool caseSensitive = true);
std::string StringBefore(std::string_view s, std::string_view value);
std::string StringAfter(std::string_view s, std::string_view value);
std::string StringBetween(std::string_view s, std::string_view s1, std::string_view s2);
TStringArray StringBetweenAll(std::string_view s, std::string_view s1, std::string_view s2);
// Before, the occurrence, after; three empty strings when there is none.
// Without case sensitivity the search runs on upper-cased copies.
TStringArray StringPartition(std::string_view s, std::string_view value, bool caseSensitive = true);
std::string StringReplace(std::string_view s, std::string_view oldValue, std::string_view newValue,
                          bool caseSensitive = true);

// Regular expressions (PCRE2 syntax). An invalid pattern raises ETavikException.
struct TRegExprGroup {
  int32_t Position = 0;
  int32_t Length = 0;
  std::string Match;
};
struct TRegExprMatch {
  int32_t Position = 0;
  int32_t Length = 0;
  std::string Match;
  std::vector<TRegExprGroup> Groups;
};
using TRegExprMatchArray = std::vector<TRegExprMatch>;

bool StringRegExprExists(std::string_view s, std::string_view pattern);
TRegExprMatch StringRegExprFind(std::string_view s, std::string_view pattern);
TRegExprMatchArray StringRegExprFindAll(std::string_view s, std::string_view pattern);
TStringArray StringRegExprSplit(std::string_view s, std::string_view pattern);

// Extraction, trimming, splitting, joining.
std::string StringExtract(std::string_view s, std::string_view chars);
int64_t StringExtractInteger(std::string_view s, int64_t def = -1);
double StringExtractFloat(std::string_view s, double def = -1);
TStringArray StringExtractNumbers(std::string_view s);
std::string StringTrim(std::string_view s);
std::string StringTrimLeft(std::string_view s);
std::string StringTrimRight(std::string_view s);
std::string StringTrim(std::string_view s, std::string_view trimChars);
std::string StringTrimLeft(std::string_view s, std::string_view trimChars);
std::string StringTrimRight(std::string_view s, std::string_view trimChars);
TStringArray StringSplit(std::string_view s, std::string_view separator, bool excludeEmpty = true);
TStringArray StringSplitLines(std::string_view s);
// The values with glue between them (String.Join, TStringArray.Join, Char.Join).
std::string StringJoin(std::string_view glue, const TStringArray& values);

// Padding and conversion.
std::string StringPadLeft(std::string_view s, int32_t count, char paddingChar = ' ');
std::string StringPadRight(std::string_view s, int32_t count, char paddingChar = ' ');
std::string StringPadCenter(std::string_view s, int32_t count, char paddingChar = ' ');
TByteArray StringToBytes(std::string_view s);
// Fmt (any case): "" default settings, "iso", "iso8601" (to UTC), "unix"
// (digits only, seconds to UTC). Def when the text does not convert; an
// unknown Fmt raises "String.ToDateTime: Fmt "%s" not recognized".
TDateTime StringToDateTime(std::string_view s, std::string_view fmt, TDateTime def);
std::string BytesToString(const TByteArray& bytes);

// Operators: Left * Right and Left in Right.
std::string StringRepeat(std::string_view s, int32_t count);
bool StringIn(std::string_view left, std::string_view right);
bool StringIn(std::string_view left, const TStringArray& right);

// Pascal-style range helpers used by other units (1-based, clipped).
std::string StringCopyRange(std::string_view s, int32_t startIndex, int32_t endIndex);
std::string StringDeleteRange(std::string_view s, int32_t startIndex, int32_t endIndex);
std::string StringInsert(std::string_view s, std::string_view value, int32_t index);

// String array built-ins. The sort is in place and uses the natural order.
void StringArraySort(TStringArray& a);
TStringArray StringArrayUnique(const TStringArray& a);
int32_t StringArrayIndexOf(std::string_view value, const TStringArray& a);
TIntegerArray StringArrayIndicesOf(std::string_view value, const TStringArray& a);
// Natural text order: <0, 0 or >0. Digit runs compare as numbers.
int32_t NaturalCompare(std::string_view a, std::string_view b);
