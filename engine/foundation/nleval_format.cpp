// The formatter of Format, WideFormat and String.Format over a list of typed
// arguments, and the picture formats of FormatFloat and FormatCurr.
#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>
#include <span>
#include <vector>

#include "engine/foundation/nleval_library.h"
#include "engine/foundation/nlmessages.h"
#include "engine/foundation/nltypes.h"

namespace {

using EKind = TNoltFormatArg::EKind;

// One parsed specifier, filled by NoltFormatList and read by FormatOne. In Width and Precision -1
// means not given, which differs from a precision of 0: "%.0f" prints no decimals while "%f"
// prints two.
struct TSpec {
  bool LeftAlign = false;
  int Width = -1;
  int Precision = -1;
  char Conv = 0;
};

// Inserts thousands separators into the integer part of a plain decimal text.
std::string GroupThousands(const std::string& s) {
  // Skipping the sign keeps a comma from following it: in "-123456" six digits come after the
  // minus, a multiple of three. The result is "-123,456".
  const size_t start = s[0] == '-' ? 1 : 0;
  const size_t dot = s.find('.');
  const size_t intEnd = dot == std::string::npos ? s.size() : dot;
  std::string out = s.substr(0, start);
  for (size_t i = start; i < intEnd; ++i) {
    out += s[i];
    const size_t left = intEnd - i - 1;
    if (left > 0 && left % 3 == 0) out += ',';
  }
  return out + s.substr(intEnd);
}

std::string Padded(std::string s, const TSpec& spec) {
  if (spec.Width > 0 && static_cast<int>(s.size()) < spec.Width) {
    const std::string fill(static_cast<size_t>(spec.Width) - s.size(), ' ');
    s = spec.LeftAlign ? s + fill : fill + s;
  }
  return s;
}

// printf's text of one value, however long.
template <class T> std::string PrintF(const char* format, T value) {
  char small[128];
  // snprintf returns the full length even when it cuts the text, so the first try also gives the
  // size for a second. With the terminating zero, 127 characters fit here and 128 do not.
  const int n = std::snprintf(small, sizeof small, format, value);
  if (n < 0) return "";
  if (static_cast<size_t>(n) < sizeof small) return std::string(small, static_cast<size_t>(n));
  std::string big(static_cast<size_t>(n) + 1, '\0');
  std::snprintf(big.data(), big.size(), format, value);
  big.resize(static_cast<size_t>(n));
  return big;
}

// The text of one specifier; false when the argument is of a kind the
// letter does not take.
bool FormatOne(const TSpec& spec, const TNoltFormatArg& a, std::string& out) {
  const bool integral = a.Kind == EKind::Int || a.Kind == EKind::UInt;
  switch (spec.Conv) {
    case 'd':
    case 'u': {
      if (!integral) return false;
      // The sign comes off before zeros are inserted, so the precision counts digits alone: -5
      // with precision 3 gives "-005". Signedness follows the argument's kind, not the letter.
      const bool negative = a.Kind == EKind::Int && a.Int < 0;
      std::string digits = a.Kind == EKind::Int ? std::to_string(a.Int) : std::to_string(a.UInt);
      if (negative) digits.erase(0, 1);
      // The precision is a minimum count of digits.
      if (spec.Precision > static_cast<int>(digits.size())) digits.insert(0, static_cast<size_t>(spec.Precision) - digits.size(), '0');
      out = Padded(negative ? "-" + digits : digits, spec);
      return true;
    }
    case 'x': {
      if (!integral) return false;
      const uint64_t v = a.Kind == EKind::Int ? static_cast<uint64_t>(a.Int) : a.UInt;
      std::string digits = PrintF("%llX", static_cast<unsigned long long>(v));
      if (spec.Precision > static_cast<int>(digits.size())) digits.insert(0, static_cast<size_t>(spec.Precision) - digits.size(), '0');
      out = Padded(digits, spec);
      return true;
    }
    case 'e':
    case 'f':
    case 'g':
    case 'n':
    case 'm': {
      if (a.Kind != EKind::Float) return false;
      const long double v = a.Float;
      if (!std::isfinite(v)) {
        out = Padded(std::isnan(v) ? "Nan" : (v > 0 ? "+Inf" : "-Inf"), spec);
        return true;
      }
      const int precision = spec.Precision >= 0 ? spec.Precision : (spec.Conv == 'g' ? 15 : 2);
      const char conv = spec.Conv == 'n' || spec.Conv == 'm' ? 'f' : spec.Conv;
      char format[16];
      std::snprintf(format, sizeof format, "%%.%dL%c", precision, conv);
      std::string s = PrintF(format, v);
      // Money is a number with grouped thousands.
      if (spec.Conv == 'n' || spec.Conv == 'm') s = GroupThousands(s);
      out = Padded(s, spec);
      return true;
    }
    case 's': {
      if (a.Kind != EKind::Text) return false;
      std::string s(a.Text);
      // For text the precision is a maximum in bytes: "abcdef" with precision 3 gives "abc".
      if (spec.Precision >= 0 && static_cast<int>(s.size()) > spec.Precision) s.resize(static_cast<size_t>(spec.Precision));
      out = Padded(s, spec);
      return true;
    }
    case 'p': {
      if (a.Kind != EKind::Pointer) return false;
      out = Padded(PrintF("%016llX", static_cast<unsigned long long>(reinterpret_cast<uintptr_t>(a.Ptr))), spec);
      return true;
    }
  }
  return false;
}

[[noreturn]] void RaiseFormat(std::string_view fmt, const char* what) {
  NoltException(std::string(what) + "\"" + std::string(fmt) + "\"");
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

std::string NoltFormatList(std::string_view fmt, std::span<const TNoltFormatArg> args) {
  constexpr const char* badSpecifier = "Invalid format specifier : ";
  constexpr const char* badIndex = "Invalid argument index in format ";
  std::string out;
  // Index of the argument to be taken next. An explicit index moves it and later specifiers go on
  // from there: "%1:s %s" over a, b, c gives "b c".
  size_t next = 0;
  const auto takeInteger = [&]() -> int64_t {
    if (next >= args.size()) RaiseFormat(fmt, badIndex);
    const TNoltFormatArg& a = args[next++];
    if (a.Kind == EKind::Int) return a.Int;
    // Capped before the cast, since a UInt above INT64_MAX would otherwise turn negative and count
    // as none.
    if (a.Kind == EKind::UInt) return static_cast<int64_t>(std::min<uint64_t>(a.UInt, INT32_MAX));
    RaiseFormat(fmt, badIndex);
  };
  for (size_t i = 0; i < fmt.size(); ++i) {
    if (fmt[i] != '%') {
      out += fmt[i];
      continue;
    }
    if (++i >= fmt.size()) RaiseFormat(fmt, badSpecifier);
    if (fmt[i] == '%') {
      out += '%';
      continue;
    }
    // Digits here may be an argument index or a width; only a colon behind them tells, so they are
    // scanned without moving i.
    size_t digitsEnd = i;
    while (digitsEnd < fmt.size() && IsDigit(fmt[digitsEnd])) ++digitsEnd;
    if (digitsEnd < fmt.size() && fmt[digitsEnd] == ':') {
      if (digitsEnd == i) RaiseFormat(fmt, "Missing argument in format ");
      next = 0;
      // Stopping at args.size() keeps a long index from overflowing, and the bounds checks made
      // before an argument is taken still reject it.
      for (; i < digitsEnd; ++i) next = std::min<size_t>(next * 10 + static_cast<size_t>(fmt[i] - '0'), args.size());
      ++i;
    }
    TSpec spec;
    if (i < fmt.size() && fmt[i] == '-') {
      spec.LeftAlign = true;
      ++i;
    }
    // A count is digits or "*", which takes the next argument; a negative
    // count from an argument counts as none.
    const auto readCount = [&](int& into) {
      if (i < fmt.size() && fmt[i] == '*') {
        ++i;
        into = static_cast<int>(std::clamp<int64_t>(takeInteger(), -1, INT32_MAX));
        return;
      }
      // Without digits the field keeps what it had: -1 for the width, 0 for a precision given as a
      // bare point.
      if (i >= fmt.size() || !IsDigit(fmt[i])) return;
      int64_t count = 0;
      while (i < fmt.size() && IsDigit(fmt[i])) count = std::min<int64_t>(count * 10 + (fmt[i++] - '0'), INT32_MAX);
      into = static_cast<int>(count);
    };
    readCount(spec.Width);
    if (i < fmt.size() && fmt[i] == '.') {
      ++i;
      spec.Precision = 0;
      readCount(spec.Precision);
    }
    if (i >= fmt.size()) RaiseFormat(fmt, badSpecifier);
    spec.Conv = static_cast<char>(std::tolower(static_cast<unsigned char>(fmt[i])));
    if (std::string_view("duxefgnmps").find(spec.Conv) == std::string_view::npos) RaiseFormat(fmt, badSpecifier);
    // By now any "*" counts have taken their arguments, so the value comes after them: "%*.*f"
    // over 8, 2, 3.14159 gives 3.14 right-aligned in eight columns.
    if (next >= args.size()) RaiseFormat(fmt, badIndex);
    std::string piece;
    if (!FormatOne(spec, args[next++], piece)) RaiseFormat(fmt, badIndex);
    out += piece;
  }
  return out;
}

std::string NoltFormat(std::string_view fmt, const TVarRecList& args) { return NoltFormatList(fmt, args.VarRecs()); }

std::string NoltFormatVariants(std::string_view fmt, const TNoltVariant* args, size_t count) {
  TVarRecList list;
  list.Fill(args, count);
  return NoltFormat(fmt, list);
}

namespace {

// An exact decimal value: Int without leading zeros (empty below 1), Frac
// without trailing zeros.
struct TDecimal {
  bool Negative = false;
  std::string Int;
  std::string Frac;
  // Relies on Normalized having dropped the zeros; an Int of "0" would count as non-zero.
  bool IsZero() const { return Int.empty() && Frac.empty(); }
};

// Restores the form that IsZero and the digit counts in WriteSection depend on: "007" and "500"
// become "7" and "5". When all digits are zeros the search gives npos, which the min turns into
// the whole length.
TDecimal Normalized(TDecimal d) {
  d.Int.erase(0, std::min(d.Int.find_first_not_of('0'), d.Int.size()));
  const size_t last = d.Frac.find_last_not_of('0');
  d.Frac.resize(last == std::string::npos ? 0 : last + 1);
  return d;
}

TDecimal FromDouble(double value) {
  // A double's decimal expansion ends within 1074 places, and the C library
  // prints it exactly; 309 integer digits at most.
  char buffer[1400];
  // At most 309 digits, the point, 1074 places and the terminating zero make 1385 characters,
  // within the buffer. fabs leaves the sign to Negative, where -0.0 counts as not negative.
  const int n = std::snprintf(buffer, sizeof buffer, "%.1074f", std::fabs(value));
  const std::string text(buffer, static_cast<size_t>(n));
  const size_t point = text.find('.');
  return Normalized({value < 0, text.substr(0, point), text.substr(point + 1)});
}

TDecimal FromCurrency(int64_t amount) {
  // Negating in unsigned arithmetic also covers INT64_MIN, whose magnitude does not fit int64_t.
  const uint64_t magnitude = amount < 0 ? 0 - static_cast<uint64_t>(amount) : static_cast<uint64_t>(amount);
  std::string digits = std::to_string(magnitude);
  // The last four digits are the decimals, so the split needs at least five: 25 becomes "00025",
  // then "0" and "0025", which is 0.0025.
  if (digits.size() < 5) digits.insert(0, 5 - digits.size(), '0');
  return Normalized({amount < 0, digits.substr(0, digits.size() - 4), digits.substr(digits.size() - 4)});
}

// The value times 10^-places.
TDecimal Shifted(const TDecimal& d, int64_t places) {
  // Treats the digits as one run and moves only the point. 12.5 shifted by 1 gives 1.25; shifted
  // by 3 the point would be at -1, so one zero goes in front and the result is 0.0125.
  std::string digits = d.Int + d.Frac;
  int64_t point = static_cast<int64_t>(d.Int.size()) - places;
  if (point < 0) {
    digits.insert(0, static_cast<size_t>(-point), '0');
    point = 0;
  }
  if (point > static_cast<int64_t>(digits.size())) digits.append(static_cast<size_t>(point) - digits.size(), '0');
  return Normalized({d.Negative, digits.substr(0, static_cast<size_t>(point)), digits.substr(static_cast<size_t>(point))});
}

// Half away from zero.
TDecimal Rounded(TDecimal d, size_t places) {
  if (d.Frac.size() <= places) return d;
  // The digits are exact, so the first dropped one decides alone. A double written as 2.675 is
  // stored slightly below that, so two places give 2.67.
  const bool up = d.Frac[places] >= '5';
  d.Frac.resize(places);
  if (!up) return Normalized(d);
  std::string digits = d.Int + d.Frac;
  // Trailing nines turn to zeros until a digit can take the carry; if none can, a new 1 goes in
  // front. For 9.96 to one place, "99" becomes "00", then "100", split into "10" and "0".
  size_t i = digits.size();
  while (i > 0 && digits[i - 1] == '9') digits[--i] = '0';
  if (i == 0) digits.insert(digits.begin(), '1');
  else ++digits[i - 1];
  const size_t intSize = digits.size() - places;
  return Normalized({d.Negative, digits.substr(0, intSize), digits.substr(intSize)});
}

// What a section asks for, read once before it is written.
struct TSectionLayout {
  size_t IntPlaceholders = 0;
  size_t IntZeros = 0;  // digits always shown before the point
  size_t FracPlaceholders = 0;
  size_t FracZeros = 0;  // digits always shown after the point
  bool Grouping = false;
  bool Scientific = false;
};

// Gives the index of the matching quote, or the size when there is none, so an unclosed quote runs
// to the end of the text. The other quote character inside is plain text.
size_t QuoteEnd(std::string_view s, size_t open) {
  const size_t close = s.find(s[open], open + 1);
  return close == std::string_view::npos ? s.size() : close;
}

bool IsExponentAt(std::string_view s, size_t i) {
  return (s[i] == 'E' || s[i] == 'e') && i + 1 < s.size() && (s[i + 1] == '+' || s[i + 1] == '-');
}

TSectionLayout ReadLayout(std::string_view section) {
  TSectionLayout layout;
  bool afterPoint = false;
  size_t firstIntZero = std::string_view::npos;
  for (size_t i = 0; i < section.size(); ++i) {
    const char c = section[i];
    if (c == '\'' || c == '"') {
      i = QuoteEnd(section, i);
    } else if (IsExponentAt(section, i)) {
      layout.Scientific = true;
      // Zeros behind the exponent sign set the exponent's width and must not count as
      // placeholders.
      break;
    } else if (c == '0' || c == '#') {
      if (afterPoint) {
        ++layout.FracPlaceholders;
        if (c == '0') layout.FracZeros = layout.FracPlaceholders;
      } else {
        if (c == '0' && firstIntZero == std::string_view::npos) firstIntZero = layout.IntPlaceholders;
        ++layout.IntPlaceholders;
      }
    } else if (c == '.') {
      afterPoint = true;
    } else if (c == ',' && !afterPoint) {
      layout.Grouping = true;
    }
  }
  // Zeros are forced from the first "0" up to the point, even across "#": "#0##" forces three.
  // After the point they are forced up to the last "0", so ".0#0" forces three as well.
  if (firstIntZero != std::string_view::npos) layout.IntZeros = layout.IntPlaceholders - firstIntZero;
  if (layout.Scientific) layout.Grouping = false;
  return layout;
}

// Writes the section with the digits of a value already rounded to its
// layout; exponent is used when the layout is scientific.
std::string WriteSection(std::string_view section, const TSectionLayout& layout, const TDecimal& value,
                         int64_t exponent) {
  std::string intDigits = value.Int;
  if (intDigits.size() < layout.IntZeros) intDigits.insert(0, layout.IntZeros - intDigits.size(), '0');
  std::string frac = value.Frac;
  if (frac.size() < layout.FracZeros) frac.append(layout.FracZeros - frac.size(), '0');

  std::string out;
  size_t nextInt = 0;  // the next digit of intDigits to write
  const auto writeIntDigitsTo = [&](size_t end) {
    for (; nextInt < end; ++nextInt) {
      out += intDigits[nextInt];
      const size_t left = intDigits.size() - 1 - nextInt;
      if (layout.Grouping && left > 0 && left % 3 == 0) out += ',';
    }
  };
  // Digits beyond the placeholders all go to the first one.
  const size_t extra = intDigits.size() > layout.IntPlaceholders ? intDigits.size() - layout.IntPlaceholders : 0;
  size_t intSeen = 0, fracSeen = 0;
  bool afterPoint = false;
  for (size_t i = 0; i < section.size(); ++i) {
    const char c = section[i];
    if (c == '\'' || c == '"') {
      const size_t close = QuoteEnd(section, i);
      out.append(section.substr(i + 1, close - i - 1));
      i = close;
    } else if (layout.Scientific && IsExponentAt(section, i)) {
      writeIntDigitsTo(intDigits.size());
      out += c;
      // A minus shows with both forms, a plus only with "E+". The zeros that follow give the least
      // number of exponent digits: "E+00" with exponent 4 writes "E+04".
      if (exponent < 0) out += '-';
      else if (section[i + 1] == '+') out += '+';
      size_t digits = 0;
      for (i += 2; i < section.size() && section[i] == '0'; ++i) ++digits;
      std::string e = std::to_string(exponent < 0 ? -exponent : exponent);
      if (e.size() < digits) e.insert(0, digits - e.size(), '0');
      out += e;
      out.append(section.substr(i));
      return out;
    } else if (c == '0' || c == '#') {
      if (afterPoint) {
        if (fracSeen < frac.size()) out += frac[fracSeen];
        ++fracSeen;
      } else {
        // Placeholder intSeen stands for digit intSeen + extra - (the
        // number of placeholders short of the digits).
        ++intSeen;
        // With fewer digits than placeholders the leading ones write nothing; with more, the first
        // writes several. For "##-##", 123 is one short and gives "1-23", while 12345 has an extra
        // of 1, so the first placeholder writes "12" and the result is "123-45".
        const size_t digitsShort = layout.IntPlaceholders - (intDigits.size() - extra);
        if (intSeen > digitsShort) writeIntDigitsTo(intSeen - digitsShort + extra);
      }
    } else if (c == '.' && !afterPoint) {
      // Digits that no placeholder has taken must come out before the point: ".00" with 12.5 gives
      // "12.50". The point itself is left out when there are no decimals, so "0.##" with 5 gives
      // "5".
      writeIntDigitsTo(intDigits.size());
      afterPoint = true;
      if (!frac.empty()) out += '.';
    } else if (c != ',') {
      out += c;
    }
  }
  writeIntDigitsTo(intDigits.size());
  return out;
}

// The list has at least one entry, even for an empty picture, so FormatPicture can read
// sections[0] without a check. Semicolons within quotes do not split.
std::vector<std::string_view> Sections(std::string_view picture) {
  std::vector<std::string_view> sections;
  size_t start = 0;
  for (size_t i = 0; i < picture.size(); ++i) {
    if (picture[i] == '\'' || picture[i] == '"') i = QuoteEnd(picture, i);
    else if (picture[i] == ';') {
      sections.push_back(picture.substr(start, i - start));
      start = i + 1;
    }
  }
  sections.push_back(picture.substr(start));
  return sections;
}

std::string FormatPicture(std::string_view picture, const TDecimal& value) {
  const std::vector<std::string_view> sections = Sections(picture);
  std::string_view section = sections[0];
  bool showMinus = value.Negative;
  // The section is chosen from the value before rounding, and an empty section falls back to the
  // first. A negative section brings its own marks, so no minus is added: -5 with "0;(0)" gives
  // "(5)".
  if (value.IsZero() && sections.size() > 2 && !sections[2].empty()) {
    section = sections[2];
    showMinus = false;
  } else if (value.Negative && sections.size() > 1 && !sections[1].empty()) {
    section = sections[1];
    showMinus = false;
  }

  const TSectionLayout layout = ReadLayout(section);
  TDecimal rounded;
  int64_t exponent = 0;
  if (layout.Scientific && !value.IsZero()) {
    // The exponent that leaves as many integer digits as placeholders.
    const size_t firstDigit = (value.Int + value.Frac).find_first_not_of('0');
    // The power of ten of the first non-zero digit: 0.00123 has an empty Int and two zeros in
    // front, so 0 - 1 - 2 gives -3.
    const int64_t leading = static_cast<int64_t>(value.Int.size()) - 1 - static_cast<int64_t>(firstDigit);
    const int64_t intDigits = std::max<int64_t>(static_cast<int64_t>(layout.IntPlaceholders), 1);
    exponent = leading - (intDigits - 1);
    rounded = Rounded(Shifted(value, exponent), layout.FracPlaceholders);
    // Rounding can carry into one more integer digit: 9.996 with "0.00E+00" becomes 10, so the
    // unrounded value is shifted again with the next exponent and gives "1.00E+01".
    if (static_cast<int64_t>(rounded.Int.size()) > intDigits)
      rounded = Rounded(Shifted(value, ++exponent), layout.FracPlaceholders);
  } else {
    rounded = Rounded(value, layout.FracPlaceholders);
  }
  const std::string text = WriteSection(section, layout, rounded, exponent);
  // A negative value that rounds to zero loses its minus: -0.001 with "0.00" gives "0.00".
  return showMinus && !rounded.IsZero() ? "-" + text : text;
}

}  // namespace

std::string NoltFormatFloat(std::string_view picture, double value) {
  // Infinities and NaN have no decimal digits for FromDouble to split.
  if (picture.empty() || !std::isfinite(value)) return FloatToText(value);
  return FormatPicture(picture, FromDouble(value));
}

std::string NoltFormatCurr(std::string_view picture, int64_t amount) {
  if (picture.empty()) return FloatToText(static_cast<long double>(amount) / 10000.0L);
  // FromCurrency splits the integer itself, so the picture works on exact decimals without a
  // floating-point division.
  return FormatPicture(picture, FromCurrency(amount));
}
