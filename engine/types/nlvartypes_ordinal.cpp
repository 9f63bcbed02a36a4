/*
 * Turns literal text into the native values of the scalar types and wraps Variant values in
 * variables. The text arrives as UTF-16, is narrowed to UTF-8 and then goes to an integer,
 * floating point, currency or character parser picked at compile time by the base type. Text that
 * a parser rejects raises an error instead of giving a default value. No state is shared apart
 * from errno, which the integer parser resets itself.
 */
#include "engine/types/nlvartypes_ordinal.h"

#include <cctype>
#include <cerrno>
#include <cfenv>
#include <cmath>
#include <cstdlib>
#include <string_view>

#include "engine/foundation/nlmessages.h"
#include "engine/foundation/nlstrings.h"

namespace {

// Takes the sign and the "$" off by hand and leaves only digits to strtoull, so "-$10" gives base
// 16, magnitude 16 and the result -16.
template <class T>
T ParseInteger(const std::string& text) {
  bool negative = false;
  size_t i = 0;
  if (i < text.size() && (text[i] == '-' || text[i] == '+')) negative = text[i++] == '-';
  int base = 10;
  if (i < text.size() && text[i] == '$') {
    base = 16;
    ++i;
  }
  // Reached by empty text and by a lone "-", "+" or "$".
  if (i >= text.size()) NoltExceptionFmt("\"%s\" is an invalid integer", {text});
  const char* begin = text.c_str() + i;
  char* end = nullptr;
  errno = 0;
  unsigned long long magnitude = std::strtoull(begin, &end, base);
  // strtoull accepts a sign of its own, so without the test on *begin "--5" would pass as a
  // number. Comparing end with the full size also refuses trailing characters.
  if (end != text.c_str() + text.size() || errno == ERANGE || *begin == '-' || *begin == '+')
    NoltExceptionFmt("\"%s\" is an invalid integer", {text});
  if constexpr (std::is_signed_v<T>) {
    if (magnitude > (negative ? uint64_t{1} << 63 : (uint64_t{1} << 63) - 1))
      NoltExceptionFmt("\"%s\" is an invalid integer", {text});
    // Subtracting 1 before the negation keeps the lowest value in range: 2^63 becomes -(2^63 - 1)
    // - 1, where negating 2^63 directly would overflow.
    return static_cast<T>(negative ? -static_cast<int64_t>(magnitude - 1) - 1 : static_cast<int64_t>(magnitude));
  } else {
    // "-0" is accepted for unsigned types, "-1" is not.
    if (negative && magnitude != 0) NoltExceptionFmt("\"%s\" is an invalid integer", {text});
    return static_cast<T>(magnitude);
  }
}

// "." is the decimal point whatever the locale.
long double StrToFloatDot(const std::string& text) {
  char* end = nullptr;
  long double value = text.empty() ? 0 : std::strtold(text.c_str(), &end);
  // strtold skips leading blanks, hence the separate test on the first character.
  if (text.empty() || end != text.c_str() + text.size() || std::isspace(static_cast<unsigned char>(text[0])))
    NoltExceptionFmt("\"%s\" is an invalid floating point value", {text});
  return value;
}

// A single UTF-16 unit is the character itself, so "7" gives code 55; longer text is a character
// code, so "#65" and "65" both give 65.
template <class T>
T CharFromText(const std::u16string& str, const std::string& typeText) {
  if (str.size() == 1) {
    if constexpr (sizeof(T) == 2) return static_cast<T>(str[0]);
    std::string narrow = UTF16ToUTF8(str);
    // Only ASCII fits one UTF-8 byte; other characters become "?" in the one-byte type.
    return narrow.size() == 1 ? static_cast<T>(static_cast<uint8_t>(narrow[0])) : static_cast<T>('?');
  }
  try {
    std::string text = UTF16ToUTF8(str);
    if (!text.empty() && text[0] == '#') text.erase(0, 1);
    return static_cast<T>(ParseInteger<int32_t>(text));
  } catch (...) {
    NoltExceptionFmt("Invalid value for type \"%s\"", {typeText});
  }
}

}  // namespace

int64_t NoltStrToInt64(const std::string& text) { return ParseInteger<int64_t>(text); }



template <ENoltBaseType BT>
typename TNoltType_Scalar<BT>::T TNoltType_Scalar<BT>::ValueFromText(const std::u16string& str) {
  if constexpr (BT == ntAnsiChar || BT == ntWideChar) {
    return CharFromText<T>(str, TypeText());
  } else if constexpr (BT == ntSingle || BT == ntDouble) {
    return static_cast<T>(StrToFloatDot(UTF16ToUTF8(str)));
  } else if constexpr (BT == ntCurrency) {
    // Scaled and rounded to nearest, ties to even.
    std::string text = UTF16ToUTF8(str);
    int64_t exact;
    if (NoltCurrencyFromDecimalText(text, exact)) return exact;
    // Reached only when the exact decimal conversion declines the text. The range test below is
    // written negated so that a NaN, which fails both comparisons, also ends at INT64_MIN.
    const long double count = std::nearbyintl(StrToFloatDot(text) * 10000.0L);
    // A value past the range (or no number) has no count: the lowest one
    // stands for it, as for out-of-range rounding.
    if (!(count >= -0x1p63L && count < 0x1p63L)) return INT64_MIN;
    return static_cast<int64_t>(count);
  } else {
    // Parsed at 64 bits, then cut to the type's width without a range check.
    constexpr bool isUnsigned = BT == ntUInt8 || BT == ntUInt16 || BT == ntUInt32 || BT == ntUInt64;
    // "300" as ntUInt8 therefore gives 44, while "-1" raises for the unsigned types.
    std::string text = UTF16ToUTF8(str);
    if constexpr (isUnsigned) return static_cast<T>(ParseInteger<uint64_t>(text));
    else return static_cast<T>(ParseInteger<int64_t>(text));
  }
}

// ValueFromText has its body in this file only, so a scalar type used elsewhere needs its
// instantiation here.
template class TNoltType_Scalar<ntUInt8>;
template class TNoltType_Scalar<ntInt8>;
template class TNoltType_Scalar<ntUInt16>;
template class TNoltType_Scalar<ntInt16>;
template class TNoltType_Scalar<ntUInt32>;
template class TNoltType_Scalar<ntInt32>;
template class TNoltType_Scalar<ntUInt64>;
template class TNoltType_Scalar<ntInt64>;
template class TNoltType_Scalar<ntSingle>;
template class TNoltType_Scalar<ntDouble>;
template class TNoltType_Scalar<ntCurrency>;
template class TNoltType_Scalar<ntAnsiChar>;
template class TNoltType_Scalar<ntWideChar>;

TNoltType* TNoltType_Variant::Clone(bool deepCopy) {
  TDocPos pos = getDocPos();
  auto* clone = new TNoltType_Variant(Compiler, Name(), &pos);
  InitClone(clone, deepCopy);
  return clone;
}

TNoltGlobalVar* TNoltType_Variant::NewGlobalVarOf(const TNoltVariant& value, const std::string& name,
                                                  PDocPos docPos) {
  TNoltGlobalVar* result = NewGlobalVar(nullptr, name, docPos);
  VariantCopy(*static_cast<TNoltVariant*>(result->Ptr), value);
  return result;
}

TNoltGlobalVar* TNoltType_Variant::NewGlobalVarFromString(const std::u16string& str, const std::string& name,
                                                          PDocPos docPos) {
  // The temporaries need to last only until NewGlobalVarOf has made its copy.
  TVariantTemp temp;
  TManagedString text(NewUnicode(str));
  VariantMakeUnicode(temp.V, text.Get());
  return NewGlobalVarOf(temp.V, name, docPos);
}
