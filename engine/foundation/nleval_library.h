// The engine's default run-time library: the natives behind the math,
// string, date-time, Variant and file declarations of the compiler's base
// library. Each unit exports one table of {header, native} in declaration
// order; the compiler declares every entry under its header, and a host
// that keeps its own lists takes the natives from these tables by header.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/foundation/nleval_numbertext.h"
#include "engine/foundation/nleval_numeric.h"
#include "engine/foundation/nleval_runtime.h"
#include "engine/foundation/nlstrings.h"

struct TNoltRoutineTable {
  const TNoltRuntimeRoutine* Routines;
  int Count;
  const TNoltRuntimeRoutine* begin() const { return Routines; }
  const TNoltRuntimeRoutine* end() const { return Routines + Count; }
};

// Functions, so that a table may name natives of other units (IntToStr)
// whatever the order in which the units start.
const TNoltRoutineTable& NoltMathRoutines();
const TNoltRoutineTable& NoltStringRoutines();  // the String and Char methods last
const TNoltRoutineTable& NoltDateTimeRoutines();
const TNoltRoutineTable& NoltVariantRoutines();
const TNoltRoutineTable& NoltFileRoutines();

// The native of a library header (any of the tables above); raises "Unknown declaration "%s"" when no table has it.
void* NoltLibraryRoutine(std::string_view header);

// --- The process's random generator (MT19937), shared by every thread.

// The seed scripts see as RandSeed. A draw that finds it changed reseeds
// the generator from it and stores its complement.
extern uint32_t NoltRandSeed;
uint32_t NoltRandom32();
// RandSeed := whole seconds since 1970 (UTC), truncated to 32 bits.
void NoltRandomize();

// --- The formatter of Format, WideFormat and String.Format.

// Fmt with each specifier replaced by its argument: "%" [index ":"] ["-"]
// [width] ["." precision] letter, with "*" for a width or precision taken
// from the next argument and one of d u x e f g n m p s; "%%" gives "%".
// Raises the engine error "Invalid format specifier : ", "Invalid argument
// index in format " or "Missing argument in format " followed by Fmt in
// double quotes.
class TNoltFormatArg;
class TVarRecList;
std::string NoltFormatList(std::string_view fmt, std::span<const TNoltFormatArg> args);
std::string NoltFormat(std::string_view fmt, const TVarRecList& args);
// The same over script Variants: fills a TVarRecList from them first.
std::string NoltFormatVariants(std::string_view fmt, const TNoltVariant* args, size_t count);
// Value written by a picture ("0", "#", ".", ",", "E+"/"E-", quoted text,
// ";" between the positive, negative and zero sections).
std::string NoltFormatFloat(std::string_view picture, double value);
std::string NoltFormatCurr(std::string_view picture, int64_t amount);

// --- Shared pieces of the library's natives.

namespace nolt_library {

// Table entries: a function (Params, Result) or a procedure (Params).
template <void (*F)(void**, void*)> TNoltRuntimeRoutine Func(const char* header) {
  return {header, reinterpret_cast<void*>(F)};
}
template <void (*F)(void**)> TNoltRuntimeRoutine Proc(const char* header) {
  return {header, reinterpret_cast<void*>(F)};
}

template <class T> T Arg(void** p, int i) { return LoadAs<T>(p[i]); }
template <class T> void Out(void** p, int i, T v) { StoreAs<T>(p[i], v); }
template <class T> void Result(void* r, T v) { StoreAs<T>(r, v); }
// Booleans are one byte, 1 or 0.
inline void ResultBool(void* r, bool v) { StoreAs<uint8_t>(r, v ? 1 : 0); }

inline std::string_view Text(void** p, int i) { return AnsiView(LoadManaged(p[i])); }
inline std::u16string_view Wide(void** p, int i) { return UnicodeView(LoadManaged(p[i])); }
inline void ResultText(void* r, std::string_view text) { MoveManaged(r, NewAnsi(text)); }
inline void ResultWide(void* r, std::u16string_view text) { MoveManaged(r, NewUnicode(text)); }
// A routine from the first argument's text to a new text.
template <std::string (*F)(std::string_view)> void TextToText(void** p, void* r) { ResultText(r, F(Text(p, 0))); }

// An open-array argument: its first element and its length.
template <class T> const T* ArrayArg(void** p, int i, size_t& count) {
  const auto* first = static_cast<const T*>(LoadManaged(p[i]));
  count = static_cast<size_t>(NoltArrayLength(first));
  return first;
}
std::vector<std::string> TextArrayArg(void** p, int i);
// Slot := a new array of strings, releasing the array it held.
void ResultTextArray(void* r, const std::vector<std::string>& items);
void ResultTextArray(void* r, const std::vector<std::string_view>& items);

// ASCII-only case and the blank trims (bytes of value 32 or less).
std::string AsciiUpper(std::string_view s);
std::string AsciiLower(std::string_view s);
std::string_view TrimLeftBlanks(std::string_view s);
std::string_view TrimRightBlanks(std::string_view s);
inline std::string_view TrimBlanks(std::string_view s) { return TrimLeftBlanks(TrimRightBlanks(s)); }
inline std::string Trimmed(std::string_view s) { return std::string(TrimBlanks(s)); }
inline std::string TrimmedLeft(std::string_view s) { return std::string(TrimLeftBlanks(s)); }
inline std::string TrimmedRight(std::string_view s) { return std::string(TrimRightBlanks(s)); }
// CompareStr and CompareText.
int32_t CompareBytes(std::string_view a, std::string_view b, bool ignoreCase);
// Pos: 1-based, 0 when absent, for an empty needle or an offset outside.
template <class V> int64_t PosOf(V sub, V source, int64_t offset) {
  if (sub.empty() || offset < 1 || offset > static_cast<int64_t>(source.size())) return 0;
  const size_t at = source.find(sub, static_cast<size_t>(offset - 1));
  return at == V::npos ? 0 : static_cast<int64_t>(at) + 1;
}
// Decimal text with "." as the separator and an optional exponent, blanks
// around it allowed.
bool ParseFloat(std::string_view s, double& value);
// Integer text: blanks and tabs, a sign, decimal digits or "$", "x", "0x",
// "%" or "&" digits. False when the value does not fit T.
template <class T> bool ParseInteger(std::string_view s, T& value);
[[noreturn]] void RaiseInvalid(std::string_view s, const char* what);
// The TDateTime of Unix seconds, in UTC or moved to local time.
double UnixToDateTime(int64_t seconds, bool returnUTC);

}  // namespace nolt_library
