// The String, Char and TStringArray methods of scripts over the program's
// text helpers. The receiver of an editing method is the caller's variable,
// changed in place.
#include "bindings/binding.h"
#include "bindings/imports.h"
#include "core/vartype_string.h"
#include "engine/foundation/nleval_library.h"

// The regular-expression records cross as their script layouts: two Int32,
// the Match reference, then (for a match) the groups' array reference.
template <>
struct TScriptValue<TRegExprGroup>
    : TRecordValue<TRegExprGroup, 16, TField<&TRegExprGroup::Position, 0>, TField<&TRegExprGroup::Length, 4>,
                   TField<&TRegExprGroup::Match, 8>> {};
template <>
struct TScriptValue<TRegExprMatch>
    : TRecordValue<TRegExprMatch, 24, TField<&TRegExprMatch::Position, 0>, TField<&TRegExprMatch::Length, 4>,
                   TField<&TRegExprMatch::Match, 8>, TField<&TRegExprMatch::Groups, 16>> {};

namespace {

[[noreturn]] void RaiseIndex(int32_t index, int32_t high) {
  RaiseTavikException("Index out of range (index:%d, low:%d, high:%d)", index, 1, high);
}

// The first or the last character; an empty text raises the index error.
// Kept out of line: inlined into the wrapper it trips a false
// "may be used uninitialized" of GCC 12.
[[gnu::noinline]] char EndChar(std::string_view s, bool first) {
  if (s.empty()) RaiseIndex(first ? 1 : 0, 0);
  return first ? s.front() : s.back();
}

int32_t LengthOf(const std::string& s) { return static_cast<int32_t>(s.size()); }

std::string_view CharsOf(const std::vector<char>& chars) { return {chars.data(), chars.size()}; }

// The engine's formatter over the script's Variants, so that String.Format
// and Format agree on every specifier.
std::string FormatArgs(const std::string& fmt, const void* args) {
  return NoltFormatVariants(fmt, static_cast<const TNoltVariant*>(args),
                            static_cast<size_t>(NoltArrayLength(args)));
}

}  // namespace

void ImportString(TTavikScript& script) {
  using S = const std::string&;
  static constexpr TDeclaration table[] = {
      Type<TRegExprGroup>("TRegExprGroup", "record\n  Position: Integer;\n  Length: Integer;\n  Match: String;\nend;"),
      Type("TRegExprGroupArray", "array of TRegExprGroup"),
      Type<TRegExprMatch>("TRegExprMatch",
           "record\n  Position: Integer;\n  Length: Integer;\n  Match: String;\n\n  Groups: TRegExprGroupArray;\nend;"),
      Type("TRegExprMatchArray", "array of TRegExprMatch"),

      Func<"procedure String.SetLength(NewLen: Int32);",
           [](std::string& s, int32_t length) { s.resize(length > 0 ? static_cast<size_t>(length) : 0); }>(),
      Property<"String", "Length", "Int32", [](S s) { return LengthOf(s); }, nullptr>(),
      Property<"String", "Low", "Int32", [](S) { return int32_t{1}; }, nullptr>(),
      Property<"String", "High", "Int32", [](S s) { return LengthOf(s); }, nullptr>(),
      Property<"String", "Pop", "Char", [](std::string& s) {
        if (s.empty()) RaiseIndex(0, 0);
        const char last = s.back();
        s.pop_back();
        return last;
      }, nullptr>(),
      Property<"String", "First", "Char", [](S s) { return EndChar(s, true); }, nullptr>(),
      Property<"String", "Last", "Char", [](S s) { return EndChar(s, false); }, nullptr>(),
      Property<"String", "IsUpper", "Boolean", [](S s) { return StringIsUpper(s); }, nullptr>(),
      Property<"String", "IsLower", "Boolean", [](S s) { return StringIsLower(s); }, nullptr>(),
      Property<"String", "IsAlpha", "Boolean", [](S s) { return StringIsAlpha(s); }, nullptr>(),
      Property<"String", "IsAlphaNum", "Boolean", [](S s) { return StringIsAlphaNum(s); }, nullptr>(),
      Property<"String", "IsNumeric", "Boolean", [](S s) { return StringIsNumeric(s); }, nullptr>(),
      Property<"String", "IsInteger", "Boolean", [](S s) { return StringIsInteger(s); }, nullptr>(),
      Property<"String", "IsFloat", "Boolean", [](S s) { return StringIsFloat(s); }, nullptr>(),
      Func<"procedure String.Insert(Value: String; Index: Int32);",
           [](std::string& s, S value, int32_t index) { s = StringInsert(s, value, index); }>(),
      Func<"procedure String.DeleteIndex(Index: Integer);",
           [](std::string& s, int32_t index) { s = StringDeleteRange(s, index, index); }>(),
      Func<"procedure String.DeleteRange(StartIndex, EndIndex: Int32);",
           [](std::string& s, int32_t first, int32_t last) { s = StringDeleteRange(s, first, last); }>(),
      Func<"function String.Copy: String", [](S s) { return s; }>(),
      Func<"function String.CopyRange(StartIndex, EndIndex: Int32): String",
           [](S s, int32_t first, int32_t last) { return StringCopyRange(s, first, last); }>(),

      Func<"function String.Equals(Other: String; CaseSensitive: Boolean = True): Boolean;",
           [](S s, S o, bool cs) { return StringEquals(s, o, cs); }>(),
      Func<"function String.Compare(Other: String): Integer;", [](S s, S o) { return StringCompare(s, o); }>(),
      Func<"function String.Similarity(Other: String): Double;", [](S s, S o) { return StringSimilarity(s, o); }>(),
      Func<"function String.Hash(Seed: UInt32 = 0): UInt32;", [](S s, uint32_t seed) { return StringHash(s, seed); }>(),
      Func<"function String.ToUpper: String;", [](S s) { return StringToUpper(s); }>(),
      Func<"function String.ToLower: String;", [](S s) { return StringToLower(s); }>(),
      Func<"function String.Capitalize: String;", [](S s) { return StringCapitalize(s); }>(),
      Func<"function String.CapitalizeWords: String;", [](S s) { return StringCapitalizeWords(s); }>(),
      Func<"function String.SwapCase: String;", [](S s) { return StringSwapCase(s); }>(),
      Func<"function String.Before(Value: String): String;", [](S s, S v) { return StringBefore(s, v); }>(),
      Func<"function String.After(Value: String): String;", [](S s, S v) { return StringAfter(s, v); }>(),
      Func<"function String.Between(S1, S2: String): String;", [](S s, S a, S b) { return StringBetween(s, a, b); }>(),
      Func<"function String.BetweenAll(S1, S2: String): TStringArray;",
           [](S s, S a, S b) { return StringBetweenAll(s, a, b); }>(),
      Func<"function String.RegExprSplit(Pattern: String): TStringArray;",
           [](S s, S p) { return StringRegExprSplit(s, p); }>(),
      Func<"function String.RegExprFindAll(Pattern: String): TRegExprMatchArray;",
           [](S s, S p) { return StringRegExprFindAll(s, p); }>(),
      Func<"function String.RegExprFind(Pattern: String): TRegExprMatch;",
           [](S s, S p) { return StringRegExprFind(s, p); }>(),
      Func<"function String.RegExprExists(Pattern: String): Boolean;",
           [](S s, S p) { return StringRegExprExists(s, p); }>(),
      Func<"function String.IndexOf(Value: String): Integer; overload;", [](S s, S v) { return StringIndexOf(s, v); }>(),
      Func<"function String.IndexOf(Value: String; Offset: Integer): Integer; overload;",
           [](S s, S v, int32_t offset) { return StringIndexOf(s, v, offset); }>(),
      Func<"function String.LastIndexOf(Value: String): Integer; overload;",
           [](S s, S v) { return StringLastIndexOf(s, v); }>(),
      Func<"function String.LastIndexOf(Value: String; Offset: Integer): Integer; overload;",
           [](S s, S v, int32_t offset) { return StringLastIndexOf(s, v, offset); }>(),
      Func<"function String.IndicesOf(Value: String): TIntegerArray; overload;",
           [](S s, S v) { return StringIndicesOf(s, v); }>(),
      Func<"function String.IndicesOf(Value: String; Offset: Integer): TIntegerArray; overload;",
           [](S s, S v, int32_t offset) { return StringIndicesOf(s, v, offset); }>(),
      Func<"function String.Extract(Chars: array of Char): String;",
           [](S s, const std::vector<char>& chars) { return StringExtract(s, CharsOf(chars)); }>(),
      Func<"function String.ExtractInteger(Default: Int64 = -1): Int64;",
           [](S s, int64_t def) { return StringExtractInteger(s, def); }>(),
      Func<"function String.ExtractFloat(Default: Double = -1): Double;",
           [](S s, double def) { return StringExtractFloat(s, def); }>(),
      Func<"function String.ExtractNumbers(): TStringArray;", [](S s) { return StringExtractNumbers(s); }>(),
      Func<"function String.Trim: String; overload;", [](S s) { return StringTrim(s); }>(),
      Func<"function String.Trim(TrimChars: array of Char): String; overload;",
           [](S s, const std::vector<char>& chars) { return StringTrim(s, CharsOf(chars)); }>(),
      Func<"function String.TrimLeft: String; overload;", [](S s) { return StringTrimLeft(s); }>(),
      Func<"function String.TrimLeft(TrimChars: array of Char): String; overload;",
           [](S s, const std::vector<char>& chars) { return StringTrimLeft(s, CharsOf(chars)); }>(),
      Func<"function String.TrimRight: String; overload;", [](S s) { return StringTrimRight(s); }>(),
      Func<"function String.TrimRight(TrimChars: array of Char): String; overload;",
           [](S s, const std::vector<char>& chars) { return StringTrimRight(s, CharsOf(chars)); }>(),
      Func<"function String.StartsWith(Value: String; CaseSensitive: Boolean = True): Boolean;",
           [](S s, S v, bool cs) { return StringStartsWith(s, v, cs); }>(),
      Func<"function String.EndsWith(Value: String; CaseSensitive: Boolean = True): Boolean;",
           [](S s, S v, bool cs) { return StringEndsWith(s, v, cs); }>(),
      Func<"function String.Partition(Value: String): TStringArray;", [](S s, S v) { return StringPartition(s, v); }>(),
      Func<"function String.Replace(OldValue, NewValue: String; CaseSensitive: Boolean = True): String;",
           [](S s, S o, S n, bool cs) { return StringReplace(s, o, n, cs); }>(),
      Func<"function String.Count(Value: String; CaseSensitive: Boolean = True): Integer;",
           [](S s, S v, bool cs) { return StringCount(s, v, cs); }>(),
      Func<"function String.Contains(Value: String; CaseSensitive: Boolean = True): Boolean; overload",
           [](S s, S v, bool cs) { return StringContains(s, v, cs); }>(),
      Func<"function String.ContainsAny(Values: TStringArray; CaseSensitive: Boolean = True): Boolean;",
           [](S s, const TStringArray& values, bool cs) { return StringContainsAny(s, values, cs); }>(),
      Func<"function String.Join(Values: TStringArray): String;",
           [](S glue, const TStringArray& values) { return StringJoin(glue, values); }>(),
      Func<"function String.Split(Seperator: String; ExcludeEmpty: Boolean = True): TStringArray;",
           [](S s, S sep, bool excludeEmpty) { return StringSplit(s, sep, excludeEmpty); }>(),
      Func<"function String.SplitLines: TStringArray;", [](S s) { return StringSplitLines(s); }>(),
      Func<"function String.PadLeft(Count: Integer; PaddingChar: Char = #32): String",
           [](S s, int32_t count, char c) { return StringPadLeft(s, count, c); }>(),
      Func<"function String.PadRight(Count: Integer; PaddingChar: Char = #32): String",
           [](S s, int32_t count, char c) { return StringPadRight(s, count, c); }>(),
      Func<"function String.PadCenter(ACount: Integer; PaddingChar: Char = #32): String",
           [](S s, int32_t count, char c) { return StringPadCenter(s, count, c); }>(),
      Func<"function String.Format(Args: TVariantArray): String;", [](S s, const void* args) {
        return FormatArgs(s, args);
      }>(),
      Func<"function String.ToBytes: TByteArray; overload;", [](S s) { return StringToBytes(s); }>(),
      // The conversions of StrToBool, StrToInt64 and StrToFloat, with their
      // messages.
      Source("function String.ToBoolean: Boolean; overload;", "begin\n  Result := StrToBool(Self);\nend;"),
      Source("function String.ToBoolean(Default: Boolean): Boolean; overload;",
             "begin\n  Result := StrToBool(Self, Default);\nend;"),
      Source("function String.ToInt: Int64; overload;", "begin\n  Result := StrToInt64(Self);\nend;"),
      Source("function String.ToInt(Default: Int64): Int64; overload;",
             "begin\n  Result := StrToInt64(Self, Default);\nend;"),
      Source("function String.ToFloat: Double; overload;", "begin\n  Result := StrToFloat(Self);\nend;"),
      Source("function String.ToFloat(Default: Double): Double; overload;",
             "begin\n  Result := StrToFloat(Self, Default);\nend;"),
      Func<"function String.ToDateTime(Fmt: String; Def: TDateTime): TDateTime;",
           [](S s, S fmt, double def) { return StringToDateTime(s, fmt, def); }>(),

      Func<"function TStringArray.Join(Glue: String): String;",
           [](const TStringArray& values, S glue) { return StringJoin(glue, values); }>(),
      Property<"Char", "IsUpper", "Boolean", [](char c) { return CharIsUpper(c); }, nullptr>(),
      Property<"Char", "IsLower", "Boolean", [](char c) { return CharIsLower(c); }, nullptr>(),
      Property<"Char", "IsAlpha", "Boolean", [](char c) { return CharIsAlpha(c); }, nullptr>(),
      Property<"Char", "IsAlphaNum", "Boolean", [](char c) { return CharIsAlphaNum(c); }, nullptr>(),
      Property<"Char", "IsNumeric", "Boolean", [](char c) { return CharIsNumeric(c); }, nullptr>(),
      Func<"function Char.Join(Values: TStringArray): String;",
           [](char glue, const TStringArray& values) { return StringJoin(std::string(1, glue), values); }>(),
  };
  Declare(script, table);
}
