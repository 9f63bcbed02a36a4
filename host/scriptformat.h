// The formatting routines of scripts: Format over an array of Variants, and
// numbers written by a picture (FormatFloat, FormatCurr).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "engine/foundation/nlvariant.h"

// Format's text with one argument per Variant, in order: integers as
// integers, floats and currency as floats, booleans and strings (whole) as
// text, and every other kind as its Variant text, which only %s takes.
// Raises FormatList's errors.
std::string FormatVariants(std::string_view fmt, const TNoltVariant* args, size_t count);

// A picture is up to three sections split by ";": for positive, negative
// and zero values (a missing or empty one falls back to the first, which
// then shows a minus sign for a negative value). In a section "0" is a digit
// always shown, "#" a digit shown when significant, the first "." the
// decimal point (shown when fraction digits follow), "," anywhere before it
// groups thousands, "E+", "E-", "e+" or "e-" followed by "0"s writes an
// exponent of at least that many digits ("+" also shows a positive sign),
// text in single or double quotes is copied without them, and any other
// character is copied. Rounding is half away from zero on the exact value.
// An empty picture gives the general number text.
std::string FormatFloatPicture(std::string_view picture, double value);
// The same for a currency amount in ten-thousandths, exact to the last digit.
std::string FormatCurrencyPicture(std::string_view picture, int64_t amount);
