// Number texts read the same way by the compiler's literals, the type
// system's constants and the run-time library.
#pragma once

#include <cstdint>
#include <string_view>

// Decimal text ([sign] digits [. digits] [e [sign] digits]) as a count of
// ten-thousandths, exact to the last digit; false for any other form and
// for values outside the 64-bit range.
bool NoltCurrencyFromDecimalText(std::string_view text, int64_t& value);
// Float text with "." as the decimal separator whatever the locale; the
// first form raises "\"%s\" is an invalid float" for text that is no number.
long double StrToFloatDot(std::string_view s);
long double StrToFloatDotDef(std::string_view s, long double def);
