// What the string routines share with the String and Char methods.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "engine/foundation/nleval_library.h"

// S with the first (or every, left to right, without overlap) occurrence of
// Old replaced by With; ignoreCase compares upper-cased texts (ASCII for
// 8-bit text, the locale's mapping for UTF-16).
template <class S>
S ReplaceText(std::basic_string_view<typename S::value_type> s, std::basic_string_view<typename S::value_type> old,
              std::basic_string_view<typename S::value_type> with, bool all, bool ignoreCase);
// Length minus Length(s) copies of c before (left) or after s; never shorter.
std::string PadText(std::string_view s, int64_t length, char c, bool left);
// A number (non-zero is true), or "True"/"False" in any case.
bool ParseBool(std::string_view s, bool& value);

// StrToInt, StrToInt64, StrToUInt64 and StrToBool, also as the methods
// String.ToInt32, ToInt64 and ToBoolean: without a default a text the
// conversion refuses raises, with one (the second argument) that comes back.
template <class T, bool WithDefault> void StrToInteger(void** p, void* r) {
  T value;
  if (!nolt_library::ParseInteger<T>(nolt_library::Text(p, 0), value)) {
    if (!WithDefault) nolt_library::RaiseInvalid(nolt_library::Text(p, 0), " is an invalid integer");
    value = nolt_library::Arg<T>(p, 1);
  }
  nolt_library::Result<T>(r, value);
}
template <bool WithDefault> void StrToBool(void** p, void* r) {
  bool value;
  if (!ParseBool(nolt_library::Text(p, 0), value)) {
    if (!WithDefault) nolt_library::RaiseInvalid(nolt_library::Text(p, 0), " is not a valid boolean.");
    value = nolt_library::Arg<uint8_t>(p, 1) != 0;
  }
  nolt_library::ResultBool(r, value);
}

// The String and Char methods, in declaration order.
const TNoltRoutineTable& NoltStringMethods();
