#include "host/scriptbase.h"

#include <chrono>
#include <clocale>
#include <cmath>
#include <cstring>
#include <cwctype>
#include <langinfo.h>
#include <limits>
#include <locale.h>
#include <type_traits>
#include <wchar.h>

#include "core/vartype_string.h"
#include "engine/foundation/nleval_runtime.h"
#include "engine/foundation/nlstrings.h"
#include "engine/types/nlvartypes_ordinal.h"
#include "host/scriptcompiler.h"
#include "host/scriptformat.h"

uint32_t ScriptRandSeed = 0;

namespace {

// Argument and result slots need not be aligned for their type.
template <class T> T Arg(void** params, int i) {
  T value;
  std::memcpy(&value, params[i], sizeof value);
  return value;
}
template <class T> void Result(void* result, T value) { std::memcpy(result, &value, sizeof value); }
template <class T> void Out(void** params, int i, T value) { Result<T>(params[i], value); }

// One routine per arity over one parameter type.
template <class T, class R, R (*F)(T)> void Native1(void** p, void* r) { Result<R>(r, F(Arg<T>(p, 0))); }
template <class T, class R, R (*F)(T, T)> void Native2(void** p, void* r) { Result<R>(r, F(Arg<T>(p, 0), Arg<T>(p, 1))); }
template <class T, class R, R (*F)(T, T, T)> void Native3(void** p, void* r) {
  Result<R>(r, F(Arg<T>(p, 0), Arg<T>(p, 1), Arg<T>(p, 2)));
}

template <class T> T Min(T x, T y) { return y < x ? y : x; }
template <class T> T Max(T x, T y) { return x < y ? y : x; }
template <class T> T EnsureRange(T value, T lo, T hi) { return value < lo ? lo : (hi < value ? hi : value); }
template <class T> T Abs(T x) { return x < 0 ? -x : x; }
template <class T> T Sqr(T x) { return x * x; }
template <class T> bool InRange(T value, T lo, T hi) { return lo <= value && value <= hi; }
template <class T> int8_t Sign(T x) { return x > 0 ? 1 : (x < 0 ? -1 : 0); }

double Power(double base, double exponent) { return std::pow(base, exponent); }
double Sqrt(double x) { return std::sqrt(x); }
double ArcTan(double x) { return std::atan(x); }
double Ln(double x) { return std::log(x); }
double Sin(double x) { return std::sin(x); }
double Cos(double x) { return std::cos(x); }
double Exp(double x) { return std::exp(x); }
double Hypot(double x, double y) { return std::hypot(x, y); }
double ArcTan2(double y, double x) { return std::atan2(y, x); }
double Tan(double x) { return std::tan(x); }
double ArcSin(double x) { return std::asin(x); }
double ArcCos(double x) { return std::acos(x); }
double Cotan(double x) { return 1 / std::tan(x); }
double Secant(double x) { return 1 / std::cos(x); }
double Cosecant(double x) { return 1 / std::sin(x); }
double Frac(double x) { return x - std::trunc(x); }
double Int(double x) { return std::trunc(x); }
double CosH(double x) { return std::cosh(x); }
double SinH(double x) { return std::sinh(x); }
double TanH(double x) { return std::tanh(x); }
double ArcCosH(double x) { return std::acosh(x); }
double ArcSinH(double x) { return std::asinh(x); }
double ArcTanH(double x) { return std::atanh(x); }

// Halves round to even, as the language's Round always has.
int64_t Round(double x) { return static_cast<int64_t>(std::nearbyint(x)); }
int64_t Ceil(double x) { return static_cast<int64_t>(std::ceil(x)); }
int64_t Trunc(double x) { return static_cast<int64_t>(std::trunc(x)); }
int64_t Floor(double x) { return static_cast<int64_t>(std::floor(x)); }
// To Precision decimal places.
template <double (*F)(double)> void AtPrecision(void** p, void* r) {
  const double scale = std::pow(10.0, Arg<int8_t>(p, 1));
  Result<double>(r, F(Arg<double>(p, 0) * scale) / scale);
}
double RoundHalfEven(double x) { return std::nearbyint(x); }
double CeilDouble(double x) { return std::ceil(x); }

void SinCos(void** p, void*) {
  const double theta = Arg<double>(p, 0);
  Out<double>(p, 1, std::sin(theta));
  Out<double>(p, 2, std::cos(theta));
}

void DivMod(void** p, void*) {
  const uint32_t dividend = Arg<uint32_t>(p, 0);
  const uint16_t divisor = Arg<uint16_t>(p, 1);
  if (divisor == 0) RaiseTavikException("Division by zero");
  Out<uint16_t>(p, 2, static_cast<uint16_t>(dividend / divisor));
  Out<uint16_t>(p, 3, static_cast<uint16_t>(dividend % divisor));
}

// A linear congruential generator over RandSeed: a script that sets the
// seed gets the same numbers again.
uint32_t NextRandom() { return ScriptRandSeed = ScriptRandSeed * 134775813u + 1u; }
// 0 <= result < range; 0 for an empty range.
int64_t RandomBelow(int64_t range) {
  if (range <= 0) return 0;
  const uint64_t bits = (uint64_t(NextRandom()) << 32) | NextRandom();
  return static_cast<int64_t>(bits % uint64_t(range));
}
double RandomFraction() { return NextRandom() / 4294967296.0; }

// Both bounds included.
void RandomIntRange(void** p, void* r) {
  const int64_t lo = Min(Arg<int64_t>(p, 0), Arg<int64_t>(p, 1));
  const int64_t hi = Max(Arg<int64_t>(p, 0), Arg<int64_t>(p, 1));
  Result<int64_t>(r, lo + RandomBelow(hi - lo + 1));
}
void RandomDoubleRange(void** p, void* r) {
  const double lo = Arg<double>(p, 0);
  Result<double>(r, lo + RandomFraction() * (Arg<double>(p, 1) - lo));
}
void RandomInt(void** p, void* r) { Result<int64_t>(r, RandomBelow(Arg<int64_t>(p, 0))); }
void RandomDouble(void**, void* r) { Result<double>(r, RandomFraction()); }
void Randomize(void**, void*) {
  ScriptRandSeed = static_cast<uint32_t>(std::chrono::steady_clock::now().time_since_epoch().count());
}

template <class F> void* Native(F f) { return reinterpret_cast<void*>(f); }

struct TDeclaration {
  const char* Header;
  void* Native;
};

std::string_view Text(void** p, int i) { return AnsiView(LoadManaged(p[i])); }
void ResultText(void* r, std::string_view text) { MoveManaged(r, NewAnsi(text)); }

template <std::string (*F)(std::string_view)> void TextToText(void** p, void* r) { ResultText(r, F(Text(p, 0))); }

std::string Upper(std::string_view s) { return StringToUpper(s); }
std::string Lower(std::string_view s) { return StringToLower(s); }
std::string Trimmed(std::string_view s) { return StringTrim(s); }
std::string TrimmedLeft(std::string_view s) { return StringTrimLeft(s); }
std::string TrimmedRight(std::string_view s) { return StringTrimRight(s); }

// The first differing bytes' difference, else the order of the lengths.
template <bool IgnoreCase> int32_t ByteOrder(std::string_view a, std::string_view b) {
  const auto byte = [](char c) {
    const auto u = static_cast<unsigned char>(c);
    return IgnoreCase && u >= 'a' && u <= 'z' ? u - 'a' + 'A' : u;
  };
  for (size_t i = 0; i < std::min(a.size(), b.size()); ++i)
    if (byte(a[i]) != byte(b[i])) return static_cast<int32_t>(byte(a[i])) - static_cast<int32_t>(byte(b[i]));
  return a.size() < b.size() ? -1 : (a.size() > b.size() ? 1 : 0);
}
int32_t CompareStr(std::string_view a, std::string_view b) { return ByteOrder<false>(a, b); }
int32_t CompareText(std::string_view a, std::string_view b) { return ByteOrder<true>(a, b); }
template <int32_t (*F)(std::string_view, std::string_view)> void Compare(void** p, void* r) {
  Result<int32_t>(r, F(Text(p, 0), Text(p, 1)));
}
template <int32_t (*F)(std::string_view, std::string_view)> void Same(void** p, void* r) {
  Result<bool>(r, F(Text(p, 0), Text(p, 1)) == 0);
}

// 1-based like the language's strings; 0 when not found.
void Pos(void** p, void* r) {
  const std::string_view sub = Text(p, 0), source = Text(p, 1);
  const int64_t offset = Arg<int64_t>(p, 2);
  size_t at = std::string_view::npos;
  if (offset >= 1 && !sub.empty()) at = source.find(sub, static_cast<size_t>(offset - 1));
  Result<int64_t>(r, at == std::string_view::npos ? 0 : static_cast<int64_t>(at) + 1);
}

// --- UTF-16 text (WideString and UnicodeString share one form).

std::u16string_view Wide(void** p, int i) { return UnicodeView(LoadManaged(p[i])); }
void ResultWide(void* r, std::u16string_view text) { MoveManaged(r, NewUnicode(text)); }

void UTF8Encode(void** p, void* r) { ResultText(r, UTF16ToUTF8(Wide(p, 0))); }
void UTF8Decode(void** p, void* r) { ResultWide(r, UTF8ToUTF16(Text(p, 0))); }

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
template <bool Upper> void WideCase(void** p, void* r) { ResultWide(r, Units(MappedCase<Upper>(CodePoints(Wide(p, 0))))); }

void WideUpCase(void** p, void* r) {
  const char16_t c = Arg<char16_t>(p, 0);
  char16_t upper = c;
  if (c >= 'a' && c <= 'z') upper = static_cast<char16_t>(c - 'a' + 'A');
  else if (c >= 128) upper = Units(MappedCase<true>(std::wstring(1, static_cast<wchar_t>(c))))[0];
  Result<char16_t>(r, upper);
}

int32_t Sign(int value) { return value < 0 ? -1 : (value > 0 ? 1 : 0); }
template <bool IgnoreCase> int32_t WideOrder(std::u16string_view a, std::u16string_view b) {
  std::wstring x = CodePoints(a), y = CodePoints(b);
  if (IgnoreCase) {
    x = MappedCase<true>(std::move(x));
    y = MappedCase<true>(std::move(y));
  }
  return Sign(wcscoll_l(x.c_str(), y.c_str(), TextLocale()));
}
template <bool IgnoreCase> void WideCompare(void** p, void* r) { Result<int32_t>(r, WideOrder<IgnoreCase>(Wide(p, 0), Wide(p, 1))); }
template <bool IgnoreCase> void WideSame(void** p, void* r) { Result<bool>(r, WideOrder<IgnoreCase>(Wide(p, 0), Wide(p, 1)) == 0); }

// The Ansi forms decode the UTF-8 text and map or order it as UTF-16 text.
template <bool Upper> std::string AnsiCase(std::string_view s) {
  return UTF16ToUTF8(Units(MappedCase<Upper>(CodePoints(UTF8ToUTF16(s)))));
}
template <bool IgnoreCase> int32_t AnsiOrder(std::string_view a, std::string_view b) {
  return WideOrder<IgnoreCase>(UTF8ToUTF16(a), UTF8ToUTF16(b));
}

// The flags set: bit 0 rfReplaceAll, bit 1 rfIgnoreCase. S is std::string
// for AnsiString, std::u16string for the UTF-16 kinds.
template <class S> void Replace(void** p, void* r) {
  using View = std::basic_string_view<typename S::value_type>;
  const auto view = [p](int i) {
    if constexpr (std::is_same_v<S, std::string>) return Text(p, i);
    else return Wide(p, i);
  };
  const auto upper = [](View text) {
    if constexpr (std::is_same_v<S, std::string>) return StringToUpper(text);
    else return Units(MappedCase<true>(CodePoints(text)));
  };
  const S s(view(0));
  const S old(view(1));
  const View with = view(2);
  const uint8_t flags = Arg<uint8_t>(p, 3);
  S out;
  const bool all = flags & 1, ignoreCase = flags & 2;
  if (old.empty()) {
    out = s;
  } else {
    const S haystack = ignoreCase ? S(upper(s)) : s;
    const S needle = ignoreCase ? S(upper(old)) : old;
    size_t from = 0;
    for (size_t at; (at = haystack.find(needle, from)) != S::npos;) {
      out.append(s, from, at - from).append(with);
      from = at + needle.size();
      if (!all) break;
    }
    out.append(s, from, S::npos);
  }
  if constexpr (std::is_same_v<S, std::string>) ResultText(r, out);
  else ResultWide(r, out);
}

template <bool Left> void Pad(void** p, void* r) {
  const std::string_view s = Text(p, 0);
  const int64_t length = Arg<int64_t>(p, 1);
  const char c = Arg<char>(p, 2);
  const size_t missing = length > int64_t(s.size()) ? size_t(length) - s.size() : 0;
  ResultText(r, Left ? std::string(missing, c) + std::string(s) : std::string(s) + std::string(missing, c));
}

template <class T> void IntToHex(void** p, void* r) {
  const uint64_t value = static_cast<uint64_t>(Arg<T>(p, 0));
  const int32_t digits = Arg<int32_t>(p, 1);
  std::string hex;
  for (uint64_t v = value; v != 0; v >>= 4) hex.insert(hex.begin(), "0123456789ABCDEF"[v & 15]);
  if (hex.empty()) hex = "0";
  if (int32_t(hex.size()) < digits) hex.insert(0, size_t(digits) - hex.size(), '0');
  ResultText(r, hex);
}

// Integer text: leading blanks and tabs, an optional sign, then decimal
// digits, or hexadecimal after "$", "x", "X", "0x" or "0X", binary after "%",
// octal after "&", and nothing after the digits.
bool ParseInteger(std::string_view s, bool& negative, uint64_t& magnitude) {
  size_t i = s.find_first_not_of(" \t");
  if (i == std::string_view::npos) return false;
  negative = s[i] == '-';
  if (s[i] == '-' || s[i] == '+') ++i;
  unsigned base = 10;
  if (i < s.size() && s[i] == '$') base = 16, ++i;
  else if (i < s.size() && (s[i] == 'x' || s[i] == 'X')) base = 16, ++i;
  else if (i + 1 < s.size() && s[i] == '0' && (s[i + 1] == 'x' || s[i + 1] == 'X')) base = 16, i += 2;
  else if (i < s.size() && s[i] == '%') base = 2, ++i;
  else if (i < s.size() && s[i] == '&') base = 8, ++i;
  if (i >= s.size()) return false;
  magnitude = 0;
  for (; i < s.size(); ++i) {
    const char c = static_cast<char>(std::toupper(static_cast<unsigned char>(s[i])));
    const unsigned digit = c >= '0' && c <= '9' ? unsigned(c - '0') : c >= 'A' && c <= 'F' ? unsigned(c - 'A' + 10) : 99;
    if (digit >= base || magnitude > (std::numeric_limits<uint64_t>::max() - digit) / base) return false;
    magnitude = magnitude * base + digit;
  }
  return true;
}

template <class T> bool ParseNumber(std::string_view s, T& value) {
  if constexpr (std::is_same_v<T, double>) {
    return TryStringToFloat(StringTrim(s), value);
  } else {
    bool negative;
    uint64_t magnitude;
    if (!ParseInteger(s, negative, magnitude)) return false;
    if constexpr (std::is_unsigned_v<T>) {
      if (negative && magnitude != 0) return false;
      value = static_cast<T>(magnitude);
    } else {
      const uint64_t limit = static_cast<uint64_t>(std::numeric_limits<T>::max()) + (negative ? 1 : 0);
      if (magnitude > limit) return false;
      value = static_cast<T>(negative ? 0 - magnitude : magnitude);
    }
    return true;
  }
}
[[noreturn]] void RaiseInvalid(std::string_view text, const char* what) {
  RaiseTavikException("\"" + std::string(text) + "\"" + what);
}
// Without a default a text that is no number is an error.
template <class T, bool WithDefault> void StrToNumber(void** p, void* r) {
  T value;
  if (!ParseNumber(Text(p, 0), value)) {
    if (!WithDefault) RaiseInvalid(Text(p, 0), std::is_same_v<T, double> ? " is an invalid float" : " is an invalid integer");
    value = Arg<T>(p, 1);
  }
  Result<T>(r, value);
}
// Currency is a count of ten-thousandths; an amount beyond its range is no
// currency.
template <bool WithDefault> void StrToCurr(void** p, void* r) {
  // Plain decimal text is read digit by digit, so the ends of the range
  // keep every digit; other forms (blanks, "Inf") go through a float.
  int64_t exact;
  if (NoltCurrencyFromDecimalText(StringTrim(Text(p, 0)), exact)) return Result<int64_t>(r, exact);
  double value;
  if (!ParseNumber(Text(p, 0), value) || !(std::fabs(value * 10000) < 9.2e18)) {
    if (!WithDefault) RaiseInvalid(Text(p, 0), " is an invalid float");
    return Result<int64_t>(r, Arg<int64_t>(p, 1));
  }
  Result<int64_t>(r, static_cast<int64_t>(std::nearbyint(value * 10000)));
}
template <bool WithDefault> void StrToBool(void** p, void* r) {
  const std::string_view s = Text(p, 0);
  double number;
  if (ParseNumber(s, number)) return Result<bool>(r, number != 0);
  const std::string word = StringToUpper(s);
  if (word == "TRUE") return Result<bool>(r, true);
  if (word == "FALSE") return Result<bool>(r, false);
  if (!WithDefault) RaiseInvalid(s, " is not a valid boolean.");
  Result<bool>(r, Arg<bool>(p, 1));
}

void BoolToStr(void** p, void* r) { ResultText(r, Arg<bool>(p, 0) ? Text(p, 1) : Text(p, 2)); }
void StringOfChar(void** p, void* r) {
  const int64_t count = Arg<int64_t>(p, 1);
  ResultText(r, std::string(count > 0 ? size_t(count) : 0, Arg<char>(p, 0)));
}
void UpCase(void** p, void* r) {
  const char c = Arg<char>(p, 0);
  Result<char>(r, c >= 'a' && c <= 'z' ? char(c - 'a' + 'A') : c);
}

void WidePos(void** p, void* r) {
  const std::u16string_view sub = Wide(p, 0), source = Wide(p, 1);
  const int64_t offset = Arg<int64_t>(p, 2);
  size_t at = std::u16string_view::npos;
  if (offset >= 1 && !sub.empty()) at = source.find(sub, static_cast<size_t>(offset - 1));
  Result<int64_t>(r, at == std::u16string_view::npos ? 0 : static_cast<int64_t>(at) + 1);
}

// --- Formatting.

const TNoltVariant* VariantArray(void** p, int i, size_t& count) {
  const auto* first = static_cast<const TNoltVariant*>(LoadManaged(p[i]));
  count = static_cast<size_t>(NoltArrayLength(first));
  return first;
}
void FormatText(void** p, void* r) {
  size_t count;
  const TNoltVariant* args = VariantArray(p, 1, count);
  ResultText(r, FormatVariants(Text(p, 0), args, count));
}
void WideFormat(void** p, void* r) {
  size_t count;
  const TNoltVariant* args = VariantArray(p, 1, count);
  ResultWide(r, UTF8ToUTF16(FormatVariants(UTF16ToUTF8(Wide(p, 0)), args, count)));
}
void FormatFloat(void** p, void* r) { ResultText(r, FormatFloatPicture(Text(p, 0), Arg<double>(p, 1))); }
void FormatCurr(void** p, void* r) { ResultText(r, FormatCurrencyPicture(Text(p, 0), Arg<int64_t>(p, 1))); }

// The engine's number texts, bound to its own natives.
void* EngineNumberText(std::string_view header) {
  for (int i = 0; i < NoltNumberTextRoutineCount; ++i)
    if (NoltNumberTextRoutines[i].Header == header) return NoltNumberTextRoutines[i].Address;
  RaiseTavikException("The engine has no routine \"%s\"", header);
}

}  // namespace

void DeclareStringBase(TScriptCompiler& c) {
  c.addGlobalType("set of (rfReplaceAll, rfIgnoreCase)", "TReplaceFlags");
  const TDeclaration routines[] = {
      {"function UTF8Encode(s: WideString): AnsiString; overload;", Native(&UTF8Encode)},
      {"function UTF8Encode(s: UnicodeString): AnsiString; overload;", Native(&UTF8Encode)},
      {"function UTF8Decode(s: AnsiString): WideString; overload;", Native(&UTF8Decode)},
      {"function UTF8Decode(s: AnsiString): UnicodeString; overload;", Native(&UTF8Decode)},
      {"function UpperCase(s: string): string;", Native(&TextToText<Upper>)},
      {"function LowerCase(s: string): string;", Native(&TextToText<Lower>)},
      {"function AnsiUpperCase(s: string): string;", Native(&TextToText<AnsiCase<true>>)},
      {"function AnsiLowerCase(s: string): string;", Native(&TextToText<AnsiCase<false>>)},
      {"function Trim(s: string): string;", Native(&TextToText<Trimmed>)},
      {"function TrimLeft(s: string): string;", Native(&TextToText<TrimmedLeft>)},
      {"function TrimRight(s: string): string;", Native(&TextToText<TrimmedRight>)},
      {"function UpCase(c: AnsiChar): AnsiChar; overload;", Native(&UpCase)},
      {"function UpCase(c: WideChar): WideChar; overload;", Native(&WideUpCase)},
      {"function CompareStr(s1, s2: string): Int32;", Native(&Compare<CompareStr>)},
      {"function CompareText(s1, s2: string): Int32;", Native(&Compare<CompareText>)},
      {"function AnsiCompareStr(s1, s2: string): Int32;", Native(&Compare<AnsiOrder<false>>)},
      {"function AnsiCompareText(s1, s2: string): Int32;", Native(&Compare<AnsiOrder<true>>)},
      {"function SameText(s1, s2: string): Boolean;", Native(&Same<CompareText>)},
      {"function AnsiSameText(s1, s2: string): Boolean;", Native(&Same<AnsiOrder<true>>)},
      {"function AnsiSameStr(s1, s2: string): Boolean;", Native(&Same<AnsiOrder<false>>)},
      {"function WideUpperCase(s: WideString): WideString;", Native(&WideCase<true>)},
      {"function WideLowerCase(s: WideString): WideString;", Native(&WideCase<false>)},
      {"function WideCompareStr(s1, s2: WideString): Int32;", Native(&WideCompare<false>)},
      {"function WideCompareText(s1, s2: WideString): Int32;", Native(&WideCompare<true>)},
      {"function WideSameText(s1, s2: WideString): Boolean;", Native(&WideSame<true>)},
      {"function WideSameStr(s1, s2: WideString): Boolean;", Native(&WideSame<false>)},
      {"function WideFormat(Fmt: WideString; Args: array of Variant): WideString;", Native(&WideFormat)},
      {"function Pos(Substr, Source: AnsiString; Offset: SizeInt = 1): SizeInt; overload;", Native(&Pos)},
      {"function Pos(Substr, Source: WideString; Offset: SizeInt = 1): SizeInt; overload;", Native(&WidePos)},
      {"function Pos(Substr, Source: UnicodeString; Offset: SizeInt = 1): SizeInt; overload;", Native(&WidePos)},
      {"function StringReplace(S, OldPattern, NewPattern: string; Flags: TReplaceFlags = [rfReplaceAll]): string;",
       Native(&Replace<std::string>)},
      {"function UnicodeStringReplace(S, OldPattern, NewPattern: UnicodeString; Flags: TReplaceFlags = [rfReplaceAll]): UnicodeString;",
       Native(&Replace<std::u16string>)},
      {"function WideStringReplace(S, OldPattern, NewPattern: WideString; Flags: TReplaceFlags = [rfReplaceAll]): WideString;",
       Native(&Replace<std::u16string>)},
      {"function PadL(s: string; Len: SizeInt; c: Char = ' '): string;", Native(&Pad<true>)},
      {"function PadR(s: string; Len: SizeInt; c: Char = ' '): string;", Native(&Pad<false>)},
      {"function IntToHex(Value: Int64; Digits: Int32 = 1): string; overload;", Native(&IntToHex<int64_t>)},
      {"function IntToHex(Value: UInt64; Digits: Int32 = 1): string; overload;", Native(&IntToHex<uint64_t>)},
      {"function IntToStr(i: Int64): string; overload;", EngineNumberText("function IntToStr(i: Int64): string; overload;")},
      {"function IntToStr(i: UInt64): string; overload;", EngineNumberText("function IntToStr(i: UInt64): string; overload;")},
      {"function StrToInt(s: string): Int32; overload;", Native(&StrToNumber<int32_t, false>)},
      {"function StrToInt(s: string; Def: Int32): Int32; overload;", Native(&StrToNumber<int32_t, true>)},
      {"function StrToInt64(s: string): Int64; overload;", Native(&StrToNumber<int64_t, false>)},
      {"function StrToInt64(s: string; Def: Int64): Int64; overload;", Native(&StrToNumber<int64_t, true>)},
      {"function StrToUInt64(s: string): UInt64; overload;", Native(&StrToNumber<uint64_t, false>)},
      {"function StrToUInt64(s: string; Def: UInt64): UInt64; overload;", Native(&StrToNumber<uint64_t, true>)},
      {"function StrToFloat(s: string): Double; overload;", Native(&StrToNumber<double, false>)},
      {"function StrToFloat(s: string; Def: Double): Double; overload;", Native(&StrToNumber<double, true>)},
      {"function StrToCurr(s: string): Currency; overload;", Native(&StrToCurr<false>)},
      {"function StrToCurr(s: string; Def: Currency): Currency; overload;", Native(&StrToCurr<true>)},
      {"function StrToBool(s: string): Boolean; overload;", Native(&StrToBool<false>)},
      {"function StrToBool(s: string; Default: Boolean): Boolean; overload;", Native(&StrToBool<true>)},
      {"function BoolToStr(B: Boolean; TrueS: string = 'True'; FalseS: string = 'False'): string;", Native(&BoolToStr)},
      {"function FloatToStr(f: Double): string;", EngineNumberText("function FloatToStr(f: Double): string;")},
      {"function CurrToStr(Value: Currency): string;", EngineNumberText("function CurrToStr(Value: Currency): string;")},
      {"function Format(Fmt: string; Args: array of Variant): string;", Native(&FormatText)},
      {"function FormatCurr(Format: string; Value: Currency): string;", Native(&FormatCurr)},
      {"function FormatFloat(Format: string; Value: Double): string;", Native(&FormatFloat)},
      {"function StringOfChar(c: Char; l: SizeInt): string;", Native(&StringOfChar)},
  };
  for (const TDeclaration& d : routines) c.addGlobalFunc(d.Header, d.Native);
}

void DeclareMathBase(TScriptCompiler& c) {
  c.addGlobalValue<double>(ntDouble, 3.141592653589793, "Pi")->setConstant(true);
  const TDeclaration both[] = {
      {"function Min(x, y: Int64): Int64; overload;", Native(&Native2<int64_t, int64_t, Min<int64_t>>)},
      {"function Min(x, y: Double): Double; overload;", Native(&Native2<double, double, Min<double>>)},
      {"function Max(x, y: Int64): Int64; overload;", Native(&Native2<int64_t, int64_t, Max<int64_t>>)},
      {"function Max(x, y: Double): Double; overload;", Native(&Native2<double, double, Max<double>>)},
      {"function EnsureRange(Value, Min, Max: Int64): Int64; overload;",
       Native(&Native3<int64_t, int64_t, EnsureRange<int64_t>>)},
      {"function EnsureRange(Value, Min, Max: Double): Double; overload;",
       Native(&Native3<double, double, EnsureRange<double>>)},
      {"function Abs(x: Int64): Int64; overload;", Native(&Native1<int64_t, int64_t, Abs<int64_t>>)},
      {"function Abs(x: Double): Double; overload;", Native(&Native1<double, double, Abs<double>>)},
      {"function Sqr(x: Int64): Int64; overload;", Native(&Native1<int64_t, int64_t, Sqr<int64_t>>)},
      {"function Sqr(x: Double): Double; overload;", Native(&Native1<double, double, Sqr<double>>)},
      {"function InRange(Value, Min, Max: Int64): Boolean; overload;", Native(&Native3<int64_t, bool, InRange<int64_t>>)},
      {"function InRange(Value, Min, Max: Double): Boolean; overload;", Native(&Native3<double, bool, InRange<double>>)},
      {"function Sign(AValue: Int64): Int8; overload;", Native(&Native1<int64_t, int8_t, Sign<int64_t>>)},
      {"function Sign(AValue: Double): Int8; overload;", Native(&Native1<double, int8_t, Sign<double>>)},
  };
  const TDeclaration onDouble[] = {
      {"function Power(Base, Exponent: Double): Double;", Native(&Native2<double, double, Power>)},
      {"function Sqrt(x: Double): Double;", Native(&Native1<double, double, Sqrt>)},
      {"function ArcTan(x: Double): Double;", Native(&Native1<double, double, ArcTan>)},
      {"function Ln(x: Double): Double;", Native(&Native1<double, double, Ln>)},
      {"function Sin(x: Double): Double;", Native(&Native1<double, double, Sin>)},
      {"function Cos(x: Double): Double;", Native(&Native1<double, double, Cos>)},
      {"function Exp(x: Double): Double;", Native(&Native1<double, double, Exp>)},
      {"function Hypot(x, y: Double): Double;", Native(&Native2<double, double, Hypot>)},
      {"function ArcTan2(x, y: Double): Double;", Native(&Native2<double, double, ArcTan2>)},
      {"function Tan(x: Double): Double;", Native(&Native1<double, double, Tan>)},
      {"function ArcSin(x: Double): Double;", Native(&Native1<double, double, ArcSin>)},
      {"function ArcCos(x: Double): Double;", Native(&Native1<double, double, ArcCos>)},
      {"function Cotan(x: Double): Double;", Native(&Native1<double, double, Cotan>)},
      {"function Secant(x: Double): Double;", Native(&Native1<double, double, Secant>)},
      {"function Cosecant(x: Double): Double;", Native(&Native1<double, double, Cosecant>)},
      {"function Frac(x: Double): Double;", Native(&Native1<double, double, Frac>)},
      {"function Int(x: Double): Double;", Native(&Native1<double, double, Int>)},
      {"function CosH(x: Double): Double;", Native(&Native1<double, double, CosH>)},
      {"function SinH(x: Double): Double;", Native(&Native1<double, double, SinH>)},
      {"function TanH(x: Double): Double;", Native(&Native1<double, double, TanH>)},
      {"function ArcCosH(x: Double): Double;", Native(&Native1<double, double, ArcCosH>)},
      {"function ArcSinH(x: Double): Double;", Native(&Native1<double, double, ArcSinH>)},
      {"function ArcTanH(x: Double): Double;", Native(&Native1<double, double, ArcTanH>)},
      {"function Round(x: Double): Int64; overload;", Native(&Native1<double, int64_t, Round>)},
      {"function Round(x: Double; Precision: Int8): Double; overload;", Native(&AtPrecision<RoundHalfEven>)},
      {"function Ceil(x: Double): Int64; overload;", Native(&Native1<double, int64_t, Ceil>)},
      {"function Ceil(x: Double; Precision: Int8): Double; overload;", Native(&AtPrecision<CeilDouble>)},
      {"function Trunc(x: Double): Int64;", Native(&Native1<double, int64_t, Trunc>)},
      {"function Floor(x: Double): Int64;", Native(&Native1<double, int64_t, Floor>)},
      {"procedure SinCos(theta: Double; out sinus, cosinus: Double);", Native(&SinCos)},
      {"procedure DivMod(Dividend: UInt32; Divisor: UInt16; var Result, Remainder: UInt16);", Native(&DivMod)},
  };
  for (const TDeclaration& d : both) c.addGlobalFunc(d.Header, d.Native);
  for (const TDeclaration& d : onDouble) c.addGlobalFunc(d.Header, d.Native);
}

void DeclareRandomBase(TScriptCompiler& c) {
  c.addGlobalVar(ntUInt32, &ScriptRandSeed, "RandSeed");
  const TDeclaration routines[] = {
      {"function Random(min, max: Int64): Int64; overload;", Native(&RandomIntRange)},
      {"function Random(min, max: Double): Double; overload;", Native(&RandomDoubleRange)},
      {"function Random(l: Int64): Int64; overload;", Native(&RandomInt)},
      {"function Random: Double; overload;", Native(&RandomDouble)},
      {"procedure Randomize;", Native(&Randomize)},
  };
  for (const TDeclaration& d : routines) c.addGlobalFunc(d.Header, d.Native);
}
