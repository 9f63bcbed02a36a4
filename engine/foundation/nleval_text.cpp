// The string routines: encoding and case, comparison, searching and
// replacing, trims and pads, number texts and their conversions back,
// and formatting. Byte routines treat strings as 8-bit text in ASCII case;
// the Ansi and Wide forms follow the locale's case mapping and collation.
#include <clocale>
#include <cwctype>
#include <langinfo.h>
#include <locale.h>
#include <type_traits>
#include <wchar.h>

#include "engine/foundation/nleval_library.h"
#include "engine/foundation/nleval_text.h"
#include "engine/foundation/nlmessages.h"

using namespace nolt_library;

namespace {


template <bool IgnoreCase> void Compare(void** p, void* r) { Result<int32_t>(r, CompareBytes(Text(p, 0), Text(p, 1), IgnoreCase)); }
void SameText(void** p, void* r) { ResultBool(r, CompareBytes(Text(p, 0), Text(p, 1), true) == 0); }

// ---- Locale case and collation

// Case and collation follow the user's locale; one without Unicode (C,
// POSIX) would leave every letter beyond ASCII as it is, so Unicode's own
// rules stand in for it.
locale_t TextLocale() {
  static const locale_t locale = [] {
    constexpr int mask = LC_CTYPE_MASK | LC_COLLATE_MASK;
    locale_t user = newlocale(mask, "", nullptr);
    if (user != nullptr && std::string_view(nl_langinfo_l(CODESET, user)) == "UTF-8") return user;
    if (locale_t unicode = newlocale(mask, "C.UTF-8", nullptr)) {
      if (user != nullptr) freelocale(user);
      return unicode;
    }
    return user != nullptr ? user : duplocale(LC_GLOBAL_LOCALE);
  }();
  return locale;
}

// Code points, with a lone surrogate kept as it is.
std::wstring CodePoints(std::u16string_view text) {
  std::wstring points;
  points.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    const char16_t unit = text[i];
    if (unit >= 0xD800 && unit < 0xDC00 && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] < 0xE000)
      points += static_cast<wchar_t>(0x10000 + ((unit - 0xD800) << 10) + (text[++i] - 0xDC00));
    else
      points += static_cast<wchar_t>(unit);
  }
  return points;
}
std::u16string Units(std::wstring_view points) {
  std::u16string text;
  text.reserve(points.size());
  for (wchar_t point : points) {
    const auto c = static_cast<uint32_t>(point);
    if (c >= 0x10000) {
      text += static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10));
      text += static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF));
    } else {
      text += static_cast<char16_t>(c);
    }
  }
  return text;
}

template <bool Upper> std::wstring MappedCase(std::wstring points) {
  for (wchar_t& c : points) c = static_cast<wchar_t>(Upper ? towupper_l(c, TextLocale()) : towlower_l(c, TextLocale()));
  return points;
}
template <bool Upper> std::u16string WideMapped(std::u16string_view s) { return Units(MappedCase<Upper>(CodePoints(s))); }
template <bool Upper> void WideCase(void** p, void* r) { ResultWide(r, WideMapped<Upper>(Wide(p, 0))); }

template <bool IgnoreCase> int32_t WideOrder(std::u16string_view a, std::u16string_view b) {
  std::wstring x = CodePoints(a), y = CodePoints(b);
  if (IgnoreCase) {
    x = MappedCase<true>(std::move(x));
    y = MappedCase<true>(std::move(y));
  }
  const int order = wcscoll_l(x.c_str(), y.c_str(), TextLocale());
  return order < 0 ? -1 : (order > 0 ? 1 : 0);
}
template <bool IgnoreCase> void WideCompare(void** p, void* r) { Result<int32_t>(r, WideOrder<IgnoreCase>(Wide(p, 0), Wide(p, 1))); }
template <bool IgnoreCase> void WideSame(void** p, void* r) { ResultBool(r, WideOrder<IgnoreCase>(Wide(p, 0), Wide(p, 1)) == 0); }

// The Ansi forms decode the UTF-8 text and map or order it as UTF-16 text.
template <bool Upper> std::string AnsiCase(std::string_view s) { return UTF16ToUTF8(WideMapped<Upper>(UTF8ToUTF16(s))); }
template <bool IgnoreCase> void AnsiCompare(void** p, void* r) {
  Result<int32_t>(r, WideOrder<IgnoreCase>(UTF8ToUTF16(Text(p, 0)), UTF8ToUTF16(Text(p, 1))));
}
template <bool IgnoreCase> void AnsiSame(void** p, void* r) {
  ResultBool(r, WideOrder<IgnoreCase>(UTF8ToUTF16(Text(p, 0)), UTF8ToUTF16(Text(p, 1))) == 0);
}

void UpCase(void** p, void* r) {
  const char c = Arg<char>(p, 0);
  Result<char>(r, c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c);
}
void WideUpCase(void** p, void* r) {
  const char16_t c = Arg<char16_t>(p, 0);
  char16_t upper = c;
  if (c >= 'a' && c <= 'z') upper = static_cast<char16_t>(c - 32);
  else if (c >= 128) upper = WideMapped<true>(std::u16string_view(&c, 1))[0];
  Result<char16_t>(r, upper);
}

void UTF8Encode(void** p, void* r) { ResultText(r, UTF16ToUTF8(Wide(p, 0))); }
void UTF8Decode(void** p, void* r) { ResultWide(r, UTF8ToUTF16(Text(p, 0))); }

// ---- Searching and replacing

void Pos(void** p, void* r) { Result<int64_t>(r, PosOf(Text(p, 0), Text(p, 1), Arg<int64_t>(p, 2))); }
void WidePos(void** p, void* r) { Result<int64_t>(r, PosOf(Wide(p, 0), Wide(p, 1), Arg<int64_t>(p, 2))); }

template <class S> S Upper(std::basic_string_view<typename S::value_type> text) {
  if constexpr (std::is_same_v<S, std::string>) return AsciiUpper(text);
  else return WideMapped<true>(text);
}

// The flags set: bit 0 rfReplaceAll, bit 1 rfIgnoreCase. S is std::string
// for AnsiString, std::u16string for the UTF-16 kinds.
template <class S> void Replace(void** p, void* r) {
  using V = std::basic_string_view<typename S::value_type>;
  V s, old, with;
  if constexpr (std::is_same_v<S, std::string>) s = Text(p, 0), old = Text(p, 1), with = Text(p, 2);
  else s = Wide(p, 0), old = Wide(p, 1), with = Wide(p, 2);
  const uint8_t flags = Arg<uint8_t>(p, 3);
  S out = ReplaceText<S>(s, old, with, flags & 1, flags & 2);
  if constexpr (std::is_same_v<S, std::string>) ResultText(r, out);
  else ResultWide(r, out);
}

void LastDelimiter(void** p, void* r) {
  const size_t at = Text(p, 1).find_last_of(Text(p, 0));
  Result<int64_t>(r, at == std::string_view::npos ? 0 : static_cast<int64_t>(at) + 1);
}
void IsDelimiter(void** p, void* r) {
  const std::string_view delimiters = Text(p, 0), s = Text(p, 1);
  const int64_t index = Arg<int64_t>(p, 2);
  ResultBool(r, index >= 1 && index <= static_cast<int64_t>(s.size()) &&
                    delimiters.find(s[static_cast<size_t>(index - 1)]) != std::string_view::npos);
}

// ---- Building text

template <bool Left> void Pad(void** p, void* r) {
  ResultText(r, PadText(Text(p, 0), Arg<int64_t>(p, 1), Arg<char>(p, 2), Left));
}
void QuotedStr(void** p, void* r) {
  std::string out = "'";
  for (char c : Text(p, 0)) {
    out += c;
    if (c == '\'') out += c;
  }
  ResultText(r, out + "'");
}
void StringOfChar(void** p, void* r) {
  const int64_t count = Arg<int64_t>(p, 1);
  ResultText(r, std::string(count > 0 ? static_cast<size_t>(count) : 0, Arg<char>(p, 0)));
}
template <class T> void IntToHex(void** p, void* r) {
  const uint64_t value = static_cast<uint64_t>(Arg<T>(p, 0));
  const int32_t digits = Arg<int32_t>(p, 1);
  std::string hex;
  for (uint64_t v = value; v != 0; v >>= 4) hex.insert(hex.begin(), "0123456789ABCDEF"[v & 15]);
  if (hex.empty()) hex = "0";
  if (static_cast<int32_t>(hex.size()) < digits) hex.insert(0, static_cast<size_t>(digits) - hex.size(), '0');
  ResultText(r, hex);
}
void BoolToStr(void** p, void* r) { ResultText(r, Arg<uint8_t>(p, 0) ? Text(p, 1) : Text(p, 2)); }

// ---- Conversion from text

template <bool WithDefault> void StrToFloat(void** p, void* r) {
  double value;
  if (!ParseFloat(Text(p, 0), value)) {
    if (!WithDefault) RaiseInvalid(Text(p, 0), " is an invalid float");
    value = Arg<double>(p, 1);
  }
  Result<double>(r, value);
}
// Currency counts ten-thousandths; an amount beyond its range is no currency.
template <bool WithDefault> void StrToCurr(void** p, void* r) {
  // Plain decimal text is read digit by digit, so the ends of the range keep
  // every digit; other forms (blanks, "Inf") go through a float.
  int64_t exact;
  if (NoltCurrencyFromDecimalText(TrimBlanks(Text(p, 0)), exact)) return Result<int64_t>(r, exact);
  double value;
  if (!ParseFloat(Text(p, 0), value) || !(std::fabs(value * 10000) < 9.2e18)) {
    if (!WithDefault) RaiseInvalid(Text(p, 0), " is an invalid float");
    return Result<int64_t>(r, Arg<int64_t>(p, 1));
  }
  Result<int64_t>(r, static_cast<int64_t>(std::nearbyint(value * 10000)));
}

// ---- Formatting

void Format(void** p, void* r) {
  size_t count;
  const TNoltVariant* args = ArrayArg<TNoltVariant>(p, 1, count);
  ResultText(r, NoltFormatVariants(Text(p, 0), args, count));
}
void WideFormat(void** p, void* r) {
  size_t count;
  const TNoltVariant* args = ArrayArg<TNoltVariant>(p, 1, count);
  ResultWide(r, UTF8ToUTF16(NoltFormatVariants(UTF16ToUTF8(Wide(p, 0)), args, count)));
}
void FormatFloat(void** p, void* r) { ResultText(r, NoltFormatFloat(Text(p, 0), Arg<double>(p, 1))); }
void FormatCurr(void** p, void* r) { ResultText(r, NoltFormatCurr(Text(p, 0), Arg<int64_t>(p, 1))); }

void* NumberText(const char* header) {
  for (int i = 0; i < NoltNumberTextRoutineCount; ++i)
    if (std::string_view(NoltNumberTextRoutines[i].Header) == header) return NoltNumberTextRoutines[i].Address;
  return nullptr;
}
TNoltRuntimeRoutine NumberTextRoutine(const char* header) { return {header, NumberText(header)}; }

}  // namespace

template <class S>
S ReplaceText(std::basic_string_view<typename S::value_type> s, std::basic_string_view<typename S::value_type> old,
              std::basic_string_view<typename S::value_type> with, bool all, bool ignoreCase) {
  if (old.empty()) return S(s);
  S upperS, upperOld;
  if (ignoreCase) upperS = Upper<S>(s), upperOld = Upper<S>(old);
  const std::basic_string_view<typename S::value_type> haystack = ignoreCase ? upperS : s;
  const std::basic_string_view<typename S::value_type> needle = ignoreCase ? upperOld : old;
  S out;
  size_t from = 0;
  for (size_t at; (at = haystack.find(needle, from)) != S::npos;) {
    out.append(s.substr(from, at - from)).append(with);
    from = at + needle.size();
    if (!all) break;
  }
  out.append(s.substr(from));
  return out;
}
template std::string ReplaceText<std::string>(std::string_view, std::string_view, std::string_view, bool, bool);
template std::u16string ReplaceText<std::u16string>(std::u16string_view, std::u16string_view, std::u16string_view,
                                                    bool, bool);

std::string PadText(std::string_view s, int64_t length, char c, bool left) {
  const size_t missing = length > static_cast<int64_t>(s.size()) ? static_cast<size_t>(length) - s.size() : 0;
  return left ? std::string(missing, c) + std::string(s) : std::string(s) + std::string(missing, c);
}

bool ParseBool(std::string_view s, bool& value) {
  double number;
  if (ParseFloat(s, number)) {
    value = number != 0;
    return true;
  }
  const std::string word = AsciiUpper(s);
  if (word != "TRUE" && word != "FALSE") return false;
  value = word == "TRUE";
  return true;
}

const TNoltRoutineTable& NoltStringRoutines() {
  static const TNoltRuntimeRoutine Routines[] = {
      Func<UTF8Encode>("function UTF8Encode(s: WideString): AnsiString; overload;"),
      Func<UTF8Encode>("function UTF8Encode(s: UnicodeString): AnsiString; overload;"),
      Func<UTF8Decode>("function UTF8Decode(s: AnsiString): WideString; overload;"),
      Func<UTF8Decode>("function UTF8Decode(s: AnsiString): UnicodeString; overload;"),
      Func<TextToText<AsciiUpper>>("function UpperCase(s: string): string;"),
      Func<TextToText<AsciiLower>>("function LowerCase(s: string): string;"),
      Func<UpCase>("function UpCase(c: AnsiChar): AnsiChar; overload;"),
      Func<WideUpCase>("function UpCase(c: WideChar): WideChar; overload;"),
      Func<Compare<false>>("function CompareStr(s1, s2: string): Int32;"),
      Func<Compare<true>>("function CompareText(s1, s2: string): Int32;"),
      Func<SameText>("function SameText(s1, s2: string): Boolean;"),
      Func<TextToText<AnsiCase<true>>>("function AnsiUpperCase(s: string): string;"),
      Func<TextToText<AnsiCase<false>>>("function AnsiLowerCase(s: string): string;"),
      Func<AnsiCompare<false>>("function AnsiCompareStr(s1, s2: string): Int32;"),
      Func<AnsiCompare<true>>("function AnsiCompareText(s1, s2: string): Int32;"),
      Func<AnsiSame<true>>("function AnsiSameText(s1,s2: string): Boolean;"),
      Func<AnsiSame<false>>("function AnsiSameStr(s1,s2: string): Boolean;"),
      Func<WideCase<true>>("function WideUpperCase(s: WideString): WideString;"),
      Func<WideCase<false>>("function WideLowerCase(s: WideString): WideString;"),
      Func<WideCompare<false>>("function WideCompareStr(s1, s2: WideString): Int32;"),
      Func<WideCompare<true>>("function WideCompareText(s1, s2: WideString): Int32;"),
      Func<WideSame<true>>("function WideSameText(s1,s2: WideString): Boolean;"),
      Func<WideSame<false>>("function WideSameStr(s1,s2: WideString): Boolean;"),
      Func<WideFormat>("function WideFormat(Fmt: WideString; Args: array of Variant): WideString;"),
      Func<Pos>("function Pos(Substr, Source: AnsiString; Offset: SizeInt = 1): SizeInt; overload;"),
      Func<WidePos>("function Pos(Substr, Source: WideString; Offset: SizeInt = 1): SizeInt; overload;"),
      Func<WidePos>("function Pos(Substr, Source: UnicodeString; Offset: SizeInt = 1): SizeInt; overload;"),
      Func<Replace<std::string>>(
          "function StringReplace(S, OldPattern, NewPattern: string; Flags: TReplaceFlags = [rfReplaceAll]): string;"),
      Func<Replace<std::u16string>>(
          "function UnicodeStringReplace(S, OldPattern, NewPattern: UnicodeString; Flags: TReplaceFlags = "
          "[rfReplaceAll]): UnicodeString;"),
      Func<Replace<std::u16string>>(
          "function WideStringReplace(S, OldPattern, NewPattern: WideString; Flags: TReplaceFlags = "
          "[rfReplaceAll]): WideString;"),
      Func<TextToText<Trimmed>>("function Trim(s: string): string;"),
      Func<TextToText<TrimmedLeft>>("function TrimLeft(s: string): string;"),
      Func<TextToText<TrimmedRight>>("function TrimRight(s: string): string;"),
      Func<Pad<true>>("function PadL(s: string; Len: SizeInt; c: Char = ' '): string;"),
      Func<Pad<false>>("function PadR(s: string; Len: SizeInt; c: Char = ' '): string;"),
      Func<QuotedStr>("function QuotedStr(s: string): string;"),
      Func<IntToHex<int64_t>>("function IntToHex(Value: Int64; Digits: Int32 = 1): string; overload;"),
      Func<IntToHex<uint64_t>>("function IntToHex(Value: UInt64; Digits: Int32 = 1): string; overload;"),
      NumberTextRoutine("function IntToStr(i: Int64): string; overload;"),
      NumberTextRoutine("function IntToStr(i: UInt64): string; overload;"),
      Func<StrToInteger<int32_t, false>>("function StrToInt(s: string): Int32; overload;"),
      Func<StrToInteger<int32_t, true>>("function StrToInt(s: string; Def: Int32): Int32; overload;"),
      Func<StrToInteger<int64_t, false>>("function StrToInt64(s: string): Int64; overload;"),
      Func<StrToInteger<int64_t, true>>("function StrToInt64(s: string; Def: Int64): Int64; overload;"),
      Func<StrToInteger<uint64_t, false>>("function StrToUInt64(s: string): UInt64; overload;"),
      Func<StrToInteger<uint64_t, true>>("function StrToUInt64(s: string; Def: UInt64): UInt64; overload;"),
      NumberTextRoutine("function FloatToStr(f: Double): string;"),
      Func<StrToFloat<false>>("function StrToFloat(s: string): Double; overload;"),
      Func<StrToFloat<true>>("function StrToFloat(s: string; Def: Double): Double; overload;"),
      NumberTextRoutine("function CurrToStr(Value: Currency): string;"),
      Func<StrToCurr<false>>("function StrToCurr(s: string): Currency; overload;"),
      Func<StrToCurr<true>>("function StrToCurr(s: string; Def: Currency): Currency; overload;"),
      Func<StrToBool<false>>("function StrToBool(s: string): Boolean; overload;"),
      Func<StrToBool<true>>("function StrToBool(s: string; Default: Boolean): Boolean; overload;"),
      Func<BoolToStr>("function BoolToStr(B: Boolean; TrueS: string = 'True'; FalseS: string = 'False'): string;"),
      Func<Format>("function Format(Fmt: string; Args: array of Variant): string;"),
      Func<FormatCurr>("function FormatCurr(Format: string; Value: Currency): string;"),
      Func<FormatFloat>("function FormatFloat(Format: string; Value: Double): string;"),
      Func<LastDelimiter>("function LastDelimiter(Delimiters, s: string): SizeInt;"),
      Func<IsDelimiter>("Function IsDelimiter(Delimiters, s: string; Index: SizeInt): Boolean;"),
      Func<StringOfChar>("function StringOfChar(c: Char; l: SizeInt): string;"),
  };
  static const std::vector<TNoltRuntimeRoutine> All = [] {
    std::vector<TNoltRuntimeRoutine> all(std::begin(Routines), std::end(Routines));
    all.insert(all.end(), NoltStringMethods().begin(), NoltStringMethods().end());
    return all;
  }();
  static const TNoltRoutineTable Table{All.data(), static_cast<int>(All.size())};
  return Table;
}
