/*
 * Looks up natives by their header and supplies the text helpers that natives share. A lookup
 * walks the routine tables one after another and raises an engine error when none has the header.
 * The array helpers turn managed string arrays into vectors and back. The text helpers work on
 * bytes: case changes touch ASCII letters only, and trimming narrows a view without copying. The
 * parsers report bad input by returning false, which leaves raising to the caller.
 */
#include "engine/foundation/nleval_library.h"

#include <charconv>
#include <limits>
#include <type_traits>

#include "engine/foundation/nlmessages.h"

void* NoltLibraryRoutine(std::string_view header) {
  for (const TNoltRoutineTable* table : {&NoltMathRoutines(), &NoltStringRoutines(), &NoltDateTimeRoutines(),
                                         &NoltVariantRoutines(), &NoltFileRoutines()})
    for (const TNoltRuntimeRoutine& routine : *table)
      if (routine.Header == header) return routine.Address;
  NoltExceptionFmt("Unknown declaration \"%s\"", {header});
}

namespace nolt_library {

std::vector<std::string> TextArrayArg(void** p, int i) {
  size_t count;
  void* const* items = ArrayArg<void*>(p, i, count);
  std::vector<std::string> texts;
  texts.reserve(count);
  for (size_t k = 0; k < count; ++k) texts.emplace_back(AnsiView(LoadManaged(items + k)));
  return texts;
}

namespace {

template <class S> void StoreTextArray(void* r, const std::vector<S>& items) {
  void* fresh = NoltArrayAllocate(static_cast<int64_t>(items.size()), sizeof(void*));
  for (size_t k = 0; k < items.size(); ++k) StoreManaged(static_cast<void**>(fresh) + k, NewAnsi(items[k]));
  void* old = LoadManaged(r);
  StoreManaged(r, fresh);
  // The new array is complete and in the slot before the old one goes, so items may be views into
  // the old strings. When NoltDecRef reports true the strings are released first, since their
  // pointers lie in the array.
  if (NoltDecRef(old)) {
    for (int64_t k = 0; k < NoltArrayLength(old); ++k) {
      void* text = LoadManaged(static_cast<void**>(old) + k);
      NoltStringRelease(text);
    }
    NoltArrayFree(old);
  }
}

}  // namespace

void ResultTextArray(void* r, const std::vector<std::string>& items) { StoreTextArray(r, items); }
void ResultTextArray(void* r, const std::vector<std::string_view>& items) { StoreTextArray(r, items); }

std::string AsciiUpper(std::string_view s) {
  std::string out(s);
  for (char& c : out)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
  return out;
}

std::string AsciiLower(std::string_view s) {
  std::string out(s);
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
  return out;
}

namespace {
// The cast keeps bytes from 128 up, negative in a signed char, from passing as blanks.
bool IsBlank(char c) { return static_cast<unsigned char>(c) <= 32; }
}  // namespace

std::string_view TrimLeftBlanks(std::string_view s) {
  while (!s.empty() && IsBlank(s.front())) s.remove_prefix(1);
  return s;
}
std::string_view TrimRightBlanks(std::string_view s) {
  while (!s.empty() && IsBlank(s.back())) s.remove_suffix(1);
  return s;
}

int32_t CompareBytes(std::string_view a, std::string_view b, bool ignoreCase) {
  const auto byte = [ignoreCase](char c) {
    const auto u = static_cast<unsigned char>(c);
    // Folding goes to upper case, which decides the order against characters between the two
    // cases: "a" sorts before "_" with ignoreCase and after it without.
    return static_cast<int32_t>(ignoreCase && u >= 'a' && u <= 'z' ? u - 32 : u);
  };
  const size_t n = std::min(a.size(), b.size());
  for (size_t i = 0; i < n; ++i)
    if (byte(a[i]) != byte(b[i])) return byte(a[i]) - byte(b[i]);
  return a.size() < b.size() ? -1 : (a.size() > b.size() ? 1 : 0);
}

bool ParseFloat(std::string_view s, double& value) {
  s = TrimBlanks(s);
  // from_chars accepts no leading plus, so one is dropped first.
  if (!s.empty() && s[0] == '+') s.remove_prefix(1);
  if (s.empty() || s[0] == '+') return false;
  const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), value);
  // Trailing text, as in "1.5x", fails, and so does a value out of range.
  return ec == std::errc() && end == s.data() + s.size();
}

template <class T> bool ParseInteger(std::string_view s, T& value) {
  size_t i = s.find_first_not_of(" \t");
  if (i == std::string_view::npos) return false;
  const bool negative = s[i] == '-';
  if (s[i] == '-' || s[i] == '+') ++i;
  unsigned base = 10;
  if (i < s.size() && (s[i] == '$' || s[i] == 'x' || s[i] == 'X')) base = 16, ++i;
  else if (i + 1 < s.size() && s[i] == '0' && (s[i + 1] == 'x' || s[i + 1] == 'X')) base = 16, i += 2;
  else if (i < s.size() && s[i] == '%') base = 2, ++i;
  else if (i < s.size() && s[i] == '&') base = 8, ++i;
  if (i >= s.size()) return false;
  uint64_t magnitude = 0;
  for (; i < s.size(); ++i) {
    const char c = s[i];
    const unsigned digit = c >= '0' && c <= '9'   ? unsigned(c - '0')
                           : c >= 'A' && c <= 'F' ? unsigned(c - 'A' + 10)
                           : c >= 'a' && c <= 'f' ? unsigned(c - 'a' + 10)
                                                  : 99;
    // Tested before multiplying, so magnitude cannot wrap: at 1844674407370955161 a further
    // decimal 5 gives the largest uint64_t and passes, while a 6 fails. The 99 of a non-digit is
    // above every base.
    if (digit >= base || magnitude > (std::numeric_limits<uint64_t>::max() - digit) / base) return false;
    magnitude = magnitude * base + digit;
  }
  if constexpr (std::is_unsigned_v<T>) {
    if (negative && magnitude != 0) return false;
    if (magnitude > std::numeric_limits<T>::max()) return false;
    value = static_cast<T>(magnitude);
  } else {
    // The negative side reaches one further: for int32_t "-2147483648" passes and "2147483648"
    // fails.
    const uint64_t limit = static_cast<uint64_t>(std::numeric_limits<T>::max()) + (negative ? 1 : 0);
    if (magnitude > limit) return false;
    value = static_cast<T>(negative ? 0 - magnitude : magnitude);
  }
  return true;
}
// The template's body is in this file, so another T needs its own line here to link from other
// units.
template bool ParseInteger<int32_t>(std::string_view, int32_t&);
template bool ParseInteger<int64_t>(std::string_view, int64_t&);
template bool ParseInteger<uint64_t>(std::string_view, uint64_t&);

void RaiseInvalid(std::string_view s, const char* what) { NoltException("\"" + std::string(s) + "\"" + what); }

}  // namespace nolt_library
