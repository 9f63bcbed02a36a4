// The methods scripts call on String and Char values. Self is the first
// argument; SetLength, Pop, Insert, DeleteIndex and DeleteRange change the
// caller's string in place, every other method returns a new value.
#include <algorithm>

#include "engine/foundation/nleval_library.h"
#include "engine/foundation/nleval_text.h"
#include "engine/foundation/nlmessages.h"

using namespace nolt_library;

namespace {

// ---- The three edit rules

// A start below 1 counts as 1 (the count stays); the count is cut at the end.
std::string_view CopyPart(std::string_view s, int64_t start, int64_t count) {
  if (start < 1) start = 1;
  if (count <= 0 || start > static_cast<int64_t>(s.size())) return {};
  return s.substr(static_cast<size_t>(start - 1), static_cast<size_t>(count));
}
// Nothing for a start outside the string or a count of 0 or less.
std::string DeletePart(std::string_view s, int64_t start, int64_t count) {
  if (start < 1 || start > static_cast<int64_t>(s.size()) || count <= 0) return std::string(s);
  std::string out(s);
  out.erase(static_cast<size_t>(start - 1), static_cast<size_t>(count));
  return out;
}
std::string InsertPart(std::string_view s, std::string_view text, int64_t index) {
  std::string out(s);
  if (text.empty()) return out;
  if (index < 1) index = 1;
  out.insert(std::min(static_cast<size_t>(index - 1), out.size()), text);
  return out;
}

std::string_view Self(void** p) { return Text(p, 0); }
void SetSelf(void** p, std::string_view text) { MoveManaged(p[0], NewAnsi(text)); }

void SetLength(void** p) {
  const int32_t length = Arg<int32_t>(p, 1);
  std::string s(Self(p));
  s.resize(length > 0 ? static_cast<size_t>(length) : 0, ' ');
  SetSelf(p, s);
}
void Length(void** p, void* r) { Result<int32_t>(r, static_cast<int32_t>(Self(p).size())); }
void Low(void**, void* r) { Result<int32_t>(r, 1); }

[[noreturn]] void RaiseOutOfRange(int64_t index, int64_t high) {
  NoltExceptionFmt("Index out of range (index:%d, low:%d, high:%d)", {index, 1, high});
}
void Pop(void** p, void* r) {
  const std::string_view s = Self(p);
  if (s.empty()) RaiseOutOfRange(0, 0);
  const char last = s.back();
  SetSelf(p, s.substr(0, s.size() - 1));
  Result<char>(r, last);
}
void First(void** p, void* r) {
  if (Self(p).empty()) RaiseOutOfRange(1, 0);
  Result<char>(r, Self(p).front());
}
void Last(void** p, void* r) {
  if (Self(p).empty()) RaiseOutOfRange(0, 0);
  Result<char>(r, Self(p).back());
}

void Insert(void** p) { SetSelf(p, InsertPart(Self(p), Text(p, 1), Arg<int32_t>(p, 2))); }
void DeleteIndex(void** p) { SetSelf(p, DeletePart(Self(p), Arg<int32_t>(p, 1), 1)); }
void DeleteRange(void** p) {
  const int64_t start = Arg<int32_t>(p, 1), stop = Arg<int32_t>(p, 2);
  SetSelf(p, DeletePart(Self(p), start, stop - start + 1));
}
void Copy(void** p, void* r) { AssignManaged(r, LoadManaged(p[0])); }
void CopyRange(void** p, void* r) {
  const int64_t start = Arg<int32_t>(p, 1), stop = Arg<int32_t>(p, 2);
  ResultText(r, CopyPart(Self(p), start, stop - start + 1));
}
void Replace(void** p, void* r) {
  const uint8_t flags = Arg<uint8_t>(p, 3);
  ResultText(r, ReplaceText<std::string>(Self(p), Text(p, 1), Text(p, 2), flags & 1, flags & 2));
}

void IndexOf(void** p, void* r) { Result<int32_t>(r, static_cast<int32_t>(PosOf(Text(p, 1), Self(p), Arg<int32_t>(p, 2)))); }

// From the last place Value fits, less Offset - 1 places, down to 1; -1
// when absent.
void LastIndexOf(void** p, void* r) {
  const std::string_view s = Self(p), value = Text(p, 1);
  const int64_t offset = Arg<int32_t>(p, 2);
  int32_t found = -1;
  if (!s.empty() && !value.empty()) {
    const int64_t lastFit = static_cast<int64_t>(s.size()) - static_cast<int64_t>(value.size()) + 1;
    for (int64_t at = std::min(lastFit - offset + 1, lastFit); at >= 1; --at)
      if (s.compare(static_cast<size_t>(at - 1), value.size(), value) == 0) {
        found = static_cast<int32_t>(at);
        break;
      }
  }
  Result<int32_t>(r, found);
}

// A separator at the very end adds no empty last piece.
void Split(void** p, void* r) {
  const std::string_view s = Self(p), separator = Text(p, 1);
  const bool excludeEmpty = Arg<uint8_t>(p, 2) != 0;
  std::vector<std::string_view> pieces;
  if (separator.empty()) {
    pieces.push_back(s);
  } else {
    const auto add = [&](std::string_view piece) {
      if (!(excludeEmpty && piece.empty())) pieces.push_back(piece);
    };
    size_t start = 0;
    for (size_t at; start < s.size() && (at = s.find(separator, start)) != std::string_view::npos;
         start = at + separator.size())
      add(s.substr(start, at - start));
    if (start < s.size()) add(s.substr(start));
  }
  ResultTextArray(r, pieces);
}

std::string Folded(std::string_view s, bool caseSensitive) { return caseSensitive ? std::string(s) : AsciiLower(s); }
void Contains(void** p, void* r) {
  const bool caseSensitive = Arg<uint8_t>(p, 2) != 0;
  ResultBool(r, PosOf<std::string_view>(Folded(Text(p, 1), caseSensitive), Folded(Self(p), caseSensitive), 1) > 0);
}
void Count(void** p, void* r) {
  const bool caseSensitive = Arg<uint8_t>(p, 2) != 0;
  const std::string s = Folded(Self(p), caseSensitive), value = Folded(Text(p, 1), caseSensitive);
  int32_t count = 0;
  if (!value.empty())
    for (size_t at = s.find(value); at != std::string::npos; at = s.find(value, at + value.size())) ++count;
  Result<int32_t>(r, count);
}
void Equals(void** p, void* r) {
  ResultBool(r, CompareBytes(Text(p, 1), Self(p), Arg<uint8_t>(p, 2) == 0) == 0);
}
void CompareTo(void** p, void* r) { Result<int32_t>(r, CompareBytes(Self(p), Text(p, 1), true)); }
template <bool Left> void PadTo(void** p, void* r) { ResultText(r, PadText(Self(p), Arg<int32_t>(p, 1), Arg<char>(p, 2), Left)); }

template <bool Start> void EndTest(void** p, void* r) {
  const std::string_view s = Self(p), value = Text(p, 1);
  const bool caseSensitive = Arg<uint8_t>(p, 2) != 0;
  if (value.empty()) return ResultBool(r, false);
  const int64_t size = static_cast<int64_t>(value.size());
  const std::string_view part = Start ? CopyPart(s, 1, size)
                                      : CopyPart(s, static_cast<int64_t>(s.size()) - size + 1, size);
  ResultBool(r, caseSensitive ? part == value : CompareBytes(part, value, true) == 0);
}

// ---- Conversions

// "." is the decimal separator whatever the format settings say.
template <class T, bool WithDefault> void ToFloat(void** p, void* r) {
  if constexpr (WithDefault) Result<T>(r, static_cast<T>(StrToFloatDotDef(Self(p), Arg<T>(p, 1))));
  else Result<T>(r, static_cast<T>(StrToFloatDot(Self(p))));
}
void IsFloat(void** p, void* r) {
  double value;
  ResultBool(r, ParseFloat(Self(p), value));
}
void IsInteger(void** p, void* r) {
  int64_t i;
  uint64_t u;
  ResultBool(r, ParseInteger<int64_t>(Self(p), i) || ParseInteger<uint64_t>(Self(p), u));
}

// ---- Character classes

bool IsUpperByte(char c) { return c >= 'A' && c <= 'Z'; }
bool IsLowerByte(char c) { return c >= 'a' && c <= 'z'; }
bool IsAlphaByte(char c) { return IsUpperByte(c) || IsLowerByte(c); }
bool IsDigitByte(char c) { return c >= '0' && c <= '9'; }
bool IsAlphaNumByte(char c) { return IsAlphaByte(c) || IsDigitByte(c); }

template <bool (*Class)(char)> void AllOf(void** p, void* r) {
  const std::string_view s = Self(p);
  ResultBool(r, !s.empty() && std::all_of(s.begin(), s.end(), Class));
}
template <bool (*Class)(char)> void CharIs(void** p, void* r) { ResultBool(r, Class(Arg<char>(p, 0))); }
void CharToUpper(void** p, void* r) {
  const char c = Arg<char>(p, 0);
  Result<char>(r, IsLowerByte(c) ? static_cast<char>(c - 32) : c);
}
void CharToLower(void** p, void* r) {
  const char c = Arg<char>(p, 0);
  Result<char>(r, IsUpperByte(c) ? static_cast<char>(c + 32) : c);
}

}  // namespace

const TNoltRoutineTable& NoltStringMethods() {
  static const TNoltRuntimeRoutine Routines[] = {
      Proc<SetLength>("procedure String.SetLength(NewLen: Int32);"),
      Func<Length>("property String.Length: Int32;"),
      Func<Low>("property String.Low: Int32;"),
      Func<Length>("property String.High: Int32;"),
      Func<Pop>("property String.Pop: Char;"),
      Func<First>("property String.First: Char;"),
      Func<Last>("property String.Last: Char;"),
      Proc<Insert>("procedure String.Insert(Value: String; Index: Int32);"),
      Proc<DeleteIndex>("procedure String.DeleteIndex(Index: Int32);"),
      Proc<DeleteRange>("procedure String.DeleteRange(StartIndex, EndIndex: Int32);"),
      Func<Copy>("function String.Copy: String"),
      Func<CopyRange>("function String.CopyRange(StartIndex, EndIndex: Int32): String"),
      Func<Replace>("function String.Replace(OldValue, NewValue: String; ReplaceFlags: TReplaceFlags = [rfReplaceAll]): String;"),
      Func<TextToText<AsciiUpper>>("function String.ToUpper: String;"),
      Func<TextToText<AsciiLower>>("function String.ToLower: String;"),
      Func<IndexOf>("function String.IndexOf(Value: String; Offset: Int32 = 1): Int32;"),
      Func<LastIndexOf>("function String.LastIndexOf(Value: String; Offset: Int32 = 1): Int32;"),
      Func<TextToText<Trimmed>>("function String.Trim: String;"),
      Func<TextToText<TrimmedLeft>>("function String.TrimLeft: String;"),
      Func<TextToText<TrimmedRight>>("function String.TrimRight: String;"),
      Func<Split>("function String.Split(Seperator: String; ExcludeEmpty: Boolean = True): TStringArray;"),
      Func<Contains>("function String.Contains(Value: String; CaseSenstive: Boolean = True): Boolean;"),
      Func<Count>("function String.Count(Value: String; CaseSenstive: Boolean = True): Int32;"),
      Func<Equals>("function String.Equals(Other: String; CaseSenstive: Boolean = True): Boolean;"),
      Func<CompareTo>("function String.Compare(Other: String): Int32;"),
      Func<PadTo<true>>("function String.PadLeft(Count: Int32; PaddingChar: Char = #32): String"),
      Func<PadTo<false>>("function String.PadRight(Count: Int32; PaddingChar: Char = #32): String"),
      Func<EndTest<true>>("function String.StartsWith(Value: string; CaseSenstive: Boolean = True): Boolean"),
      Func<EndTest<false>>("function String.EndsWith(Value: string; CaseSenstive: Boolean = True): Boolean"),
      Func<StrToBool<false>>("function String.ToBoolean: Boolean; overload;"),
      Func<StrToBool<true>>("function String.ToBoolean(DefValue: Boolean): Boolean; overload;"),
      Func<StrToInteger<int32_t, false>>("function String.ToInt32: Int32; overload;"),
      Func<StrToInteger<int32_t, true>>("function String.ToInt32(DefValue: Int32): Int32; overload;"),
      Func<StrToInteger<int64_t, false>>("function String.ToInt64: Int64; overload;"),
      Func<StrToInteger<int64_t, true>>("function String.ToInt64(DefValue: Int64): Int64; overload;"),
      Func<ToFloat<float, false>>("function String.ToSingle: Single; overload;"),
      Func<ToFloat<float, true>>("function String.ToSingle(DefValue: Single): Single; overload;"),
      Func<ToFloat<double, false>>("function String.ToDouble: Double; overload;"),
      Func<ToFloat<double, true>>("function String.ToDouble(DefValue: Double): Double; overload;"),
      Func<AllOf<IsUpperByte>>("property String.IsUpper: Boolean;"),
      Func<AllOf<IsLowerByte>>("property String.IsLower: Boolean;"),
      Func<AllOf<IsAlphaByte>>("property String.IsAlpha: Boolean;"),
      Func<AllOf<IsAlphaNumByte>>("property String.IsAlphaNum: Boolean;"),
      Func<AllOf<IsDigitByte>>("property String.IsNumeric: Boolean;"),
      Func<IsFloat>("property String.IsFloat: Boolean;"),
      Func<IsInteger>("property String.IsInteger: Boolean;"),
      Func<CharToUpper>("property Char.ToUpper: Char;"),
      Func<CharToLower>("property Char.ToLower: Char;"),
      Func<CharIs<IsUpperByte>>("property Char.IsUpper: Boolean;"),
      Func<CharIs<IsLowerByte>>("property Char.IsLower: Boolean;"),
      Func<CharIs<IsAlphaByte>>("property Char.IsAlpha: Boolean;"),
      Func<CharIs<IsAlphaNumByte>>("property Char.IsAlphaNum: Boolean;"),
      Func<CharIs<IsDigitByte>>("property Char.IsNumeric: Boolean;"),
  };
  static const TNoltRoutineTable Table{Routines, static_cast<int>(std::size(Routines))};
  return Table;
}
