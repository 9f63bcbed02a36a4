/*
 * Implements the string built-ins on byte strings: classification, number parsing, searching,
 * cutting, replacing, splitting, padding, regular expressions and natural ordering. Text positions
 * are one-based with 0 for "not found", while indices into string arrays are zero-based with -1.
 * Most cutting functions build on StringIndexOf and turn its position back into a zero-based
 * offset for substr. Case-insensitive work folds ASCII letters only and keeps the length, so an
 * offset found in a folded copy also fits the original text. Regular expression functions compile
 * their pattern anew on each call and release it on return.
 */
#include "core/vartype_string.h"

// Must come before the include: pcre2.h uses it to map the unsuffixed names such as pcre2_compile
// to the 8-bit library.
#define PCRE2_CODE_UNIT_WIDTH 8
#include <pcre2.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <cstring>
#include <functional>

#include "core/containers.h"
#include "core/vartype_ordarray.h"

namespace {

// Bytes outside a to z pass unchanged, so multi-byte UTF-8 sequences survive and a folded string
// keeps its length.
constexpr char UpperAscii(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c; }
constexpr char LowerAscii(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c; }
constexpr bool IsDigit(char c) { return c >= '0' && c <= '9'; }
constexpr bool IsHexDigit(char c) {
  return IsDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// An empty string belongs to no class, although all_of alone would return true for it.
template <bool (*Class)(char)>
bool AllOfClass(std::string_view s) {
  return !s.empty() && std::all_of(s.begin(), s.end(), Class);
}

int32_t ToPosition(size_t index) { return static_cast<int32_t>(index) + 1; }

// The smallest period of a value: two occurrences in a text start at least
// this far apart, so a search may resume there without missing an overlap.
size_t Period(std::string_view v) {
  std::vector<size_t> fail(v.size() + 1, 0);
  for (size_t i = 1, k = 0; i < v.size(); ++i) {
    while (k > 0 && v[i] != v[k]) k = fail[k];
    if (v[i] == v[k]) ++k;
    fail[i + 1] = k;
  }
  return v.size() - fail[v.size()];
}

// Calls found(index) for every occurrence (overlaps included) starting at or
// after the zero-based start.
template <class F>
void ForEachOccurrence(std::string_view s, std::string_view v, size_t start, F&& found) {
  // An empty value has no occurrences, which also keeps v[0] below valid and the step above zero.
  if (v.empty() || start >= s.size()) return;
  if (v.size() == 1) {
    const char* base = s.data();
    const char* p = base + start;
    const char* end = base + s.size();
    while ((p = static_cast<const char*>(std::memchr(p, v[0], end - p))) != nullptr) {
      found(static_cast<size_t>(p - base));
      // After a match on the last character p equals end, and memchr over zero bytes returns null
      // and ends the loop.
      ++p;
    }
    return;
  }
  // glibc's memmem (two-way with vector compares) beat a table-driven
  // Boyer-Moore-Horspool on every text of bench/core9. After a match the
  // search resumes one period later: no occurrence can start in between.
  const size_t step = Period(v);
  size_t at = start;
  while (at + v.size() <= s.size()) {
    const void* hit = memmem(s.data() + at, s.size() - at, v.data(), v.size());
    if (hit == nullptr) return;
    const size_t index = static_cast<size_t>(static_cast<const char*>(hit) - s.data());
    found(index);
    // Searching "aaa" in "aaaa" has a step of 1 and finds 0 and 1. The step never exceeds
    // v.size(), so at stays within the text.
    at = index + step;
  }
}

bool EqualsFolded(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (UpperAscii(a[i]) != UpperAscii(b[i])) return false;
  return true;
}

// Both loops stop when b meets e, so a text made up entirely of dropped characters becomes an
// empty string.
std::string TrimBy(std::string_view s, bool left, bool right, const std::function<bool(char)>& drop) {
  size_t b = 0, e = s.size();
  if (left) while (b < e && drop(s[b])) ++b;
  if (right) while (e > b && drop(s[e - 1])) --e;
  return std::string(s.substr(b, e - b));
}

// The cast matters where char is signed: a byte from 128 up would be negative there and count as a
// control character.
bool IsControlOrSpace(char c) { return static_cast<unsigned char>(c) <= 32; }

// A compiled PCRE2 pattern with its match data, freed together.
class TRegExpr {
public:
  explicit TRegExpr(std::string_view pattern) {
    int errorCode = 0;
    PCRE2_SIZE errorOffset = 0;
    // Lengths are passed explicitly, so the views need no terminator and may contain zero bytes.
    // Option 0 leaves the pattern case-sensitive and matches by byte, not by UTF-8 character,
    // unless the pattern itself says otherwise.
    Code = pcre2_compile(reinterpret_cast<PCRE2_SPTR>(pattern.data()), pattern.size(), 0, &errorCode,
                         &errorOffset, nullptr);
    if (Code == nullptr) {
      PCRE2_UCHAR buffer[256];
      pcre2_get_error_message(errorCode, buffer, sizeof(buffer));
      RaiseTavikException("RegExpr: %s at position %d in \"%s\"", reinterpret_cast<const char*>(buffer),
                          static_cast<int64_t>(errorOffset) + 1, std::string(pattern));
    }
    // Sized from the pattern, so there is an offset pair for the whole match and one for each
    // capture group.
    Data = pcre2_match_data_create_from_pattern(Code, nullptr);
  }
  ~TRegExpr() {
    pcre2_match_data_free(Data);
    pcre2_code_free(Code);
  }
  // The object owns both PCRE2 handles; a copy would free them a second time.
  TRegExpr(const TRegExpr&) = delete;
  TRegExpr& operator=(const TRegExpr&) = delete;

  // Matches from the zero-based offset; false when there is no match.
  bool Match(std::string_view s, size_t offset) {
    // Each call overwrites Data, so Start, End and Result describe the latest successful match and
    // must be read before the next call. No match is an ordinary false, whereas other negative
    // codes, such as an exceeded match limit, are raised as errors.
    int rc = pcre2_match(Code, reinterpret_cast<PCRE2_SPTR>(s.data()), s.size(), offset, 0, Data, nullptr);
    if (rc == PCRE2_ERROR_NOMATCH) return false;
    if (rc < 0) {
      PCRE2_UCHAR buffer[256];
      pcre2_get_error_message(rc, buffer, sizeof(buffer));
      RaiseTavikException("RegExpr: %s", reinterpret_cast<const char*>(buffer));
    }
    return true;
  }
  size_t Start() const { return pcre2_get_ovector_pointer(Data)[0]; }
  size_t End() const { return pcre2_get_ovector_pointer(Data)[1]; }

  // Must be given the same text as the preceding Match, because the stored offsets are applied to
  // s.
  TRegExprMatch Result(std::string_view s) const {
    const PCRE2_SIZE* ov = pcre2_get_ovector_pointer(Data);
    uint32_t groups = 0;
    pcre2_pattern_info(Code, PCRE2_INFO_CAPTURECOUNT, &groups);
    TRegExprMatch m;
    m.Position = ToPosition(ov[0]);
    m.Length = static_cast<int32_t>(ov[1] - ov[0]);
    m.Match = std::string(s.substr(ov[0], ov[1] - ov[0]));
    const uint32_t filled = pcre2_get_ovector_count(Data);
    m.Groups.resize(groups);
    // Pair 0 is the whole match, so group g is read from pair g and stored at index g - 1. For
    // "(a)|(b)" on "b", group 1 is unset and stays empty, while group 2 gets position 1 and length
    // 1.
    for (uint32_t g = 1; g <= groups && g < filled; ++g) {
      if (ov[2 * g] == PCRE2_UNSET) continue;  // an unused group stays all-zero
      m.Groups[g - 1] = {ToPosition(ov[2 * g]), static_cast<int32_t>(ov[2 * g + 1] - ov[2 * g]),
                         std::string(s.substr(ov[2 * g], ov[2 * g + 1] - ov[2 * g]))};
    }
    return m;
  }

  // Calls found() after each match, left to right; an empty match moves the
  // next attempt one character on so the scan always ends.
  template <class F>
  void ForEach(std::string_view s, F&& found) {
    size_t offset = 0;
    // The offset may equal the size, so that an empty match at the very end is still found: "x*"
    // on "ab" matches at 0, 1 and 2, and the next offset, 3, ends the loop.
    while (offset <= s.size() && Match(s, offset)) {
      found();
      offset = End() > Start() ? End() : End() + 1;
    }
  }

private:
  pcre2_code* Code = nullptr;
  pcre2_match_data* Data = nullptr;
};

}  // namespace

bool CharIsUpper(char c) { return c >= 'A' && c <= 'Z'; }
bool CharIsLower(char c) { return c >= 'a' && c <= 'z'; }
bool CharIsAlpha(char c) { return CharIsUpper(c) || CharIsLower(c); }
bool CharIsAlphaNum(char c) { return CharIsAlpha(c) || IsDigit(c); }
bool CharIsNumeric(char c) { return IsDigit(c); }

// The case tests demand letters throughout, so "AB 1" is not upper case because of its space and
// digit.
bool StringIsUpper(std::string_view s) { return AllOfClass<CharIsUpper>(s); }
bool StringIsLower(std::string_view s) { return AllOfClass<CharIsLower>(s); }
bool StringIsAlpha(std::string_view s) { return AllOfClass<CharIsAlpha>(s); }
bool StringIsAlphaNum(std::string_view s) { return AllOfClass<CharIsAlphaNum>(s); }
bool StringIsNumeric(std::string_view s) { return AllOfClass<CharIsNumeric>(s); }

// Accepts one '+', then decimal digits or hexadecimal after '$' or "0x", so "+$ff" gives 255. A
// prefix without digits fails. On false the output may already have changed: "12a" stores 12
// before the leftover 'a' is noticed.
bool TryStringToUInt64(std::string_view s, uint64_t& value) {
  if (!s.empty() && s[0] == '+') s.remove_prefix(1);
  int base = 10;
  if (!s.empty() && s[0] == '$') { base = 16; s.remove_prefix(1); }
  else if (s.size() > 1 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X')) { base = 16; s.remove_prefix(2); }
  if (s.empty()) return false;
  auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), value, base);
  // Overflow sets ec, and trailing characters leave end short of the text; both mean failure.
  return ec == std::errc() && end == s.data() + s.size();
}

bool TryStringToInt64(std::string_view s, int64_t& value) {
  bool negative = !s.empty() && s[0] == '-';
  if (negative) s.remove_prefix(1);
  else if (!s.empty() && s[0] == '+') s.remove_prefix(1);
  // The sign is already stripped, and TryStringToUInt64 would accept another '+', so a second sign
  // is refused here to keep "-+5" from parsing.
  if (s.empty() || s[0] == '-' || s[0] == '+') return false;
  // Parsing into a separate variable leaves the caller's value untouched on failure.
  uint64_t magnitude = 0;
  if (!TryStringToUInt64(s, magnitude)) return false;
  if (negative) {
    // The negative range reaches one further than the positive one, so a magnitude of exactly 2^63
    // is allowed here and yields INT64_MIN.
    if (magnitude > uint64_t(INT64_MAX) + 1) return false;
    // Negated while unsigned, since negating 2^63 as a signed value would overflow.
    value = static_cast<int64_t>(0 - magnitude);
  } else {
    if (magnitude > uint64_t(INT64_MAX)) return false;
    value = static_cast<int64_t>(magnitude);
  }
  return true;
}

bool TryStringToFloat(std::string_view s, double& value) {
  // from_chars does not take a leading '+', so it is removed first. Parsing ignores the locale:
  // the decimal separator is always '.'.
  if (!s.empty() && s[0] == '+') s.remove_prefix(1);
  if (s.empty() || s[0] == '+') return false;
  auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), value, std::chars_format::general);
  return ec == std::errc() && end == s.data() + s.size();
}

bool StringIsInteger(std::string_view s) {
  int64_t i;
  uint64_t u;
  // The second attempt admits values from 2^63 to 2^64 - 1, which do not fit a signed integer.
  return TryStringToInt64(s, i) || TryStringToUInt64(s, u);
}

bool StringIsFloat(std::string_view s) {
  double d;
  return TryStringToFloat(s, d);
}

bool StringEquals(std::string_view s, std::string_view other, bool caseSensitive) {
  return caseSensitive ? s == other : EqualsFolded(s, other);
}

// Ignores ASCII case, and only the sign of the result is meaningful, as it can be a byte
// difference. Folding to upper case puts letters before '_': "a" against "_" gives 65 - 95 = -30.
// When one text is a prefix of the other, the shorter comes first.
int32_t StringCompare(std::string_view s, std::string_view other) {
  const size_t n = std::min(s.size(), other.size());
  for (size_t i = 0; i < n; ++i) {
    int d = static_cast<unsigned char>(UpperAscii(s[i])) - static_cast<unsigned char>(UpperAscii(other[i]));
    if (d != 0) return d;
  }
  return s.size() < other.size() ? -1 : (s.size() > other.size() ? 1 : 0);
}

int32_t LevenshteinDistance(std::string_view a, std::string_view b) {
  if (a.size() > b.size()) std::swap(a, b);  // a is the shorter, outer string
  // Common ends do not affect the distance, so "abcd" and "abxd" shrink to "c" and "x". Testing
  // only a for emptiness is enough, because b is never shorter and both lose one character at a
  // time.
  while (!a.empty() && a.back() == b.back()) { a.remove_suffix(1); b.remove_suffix(1); }
  while (!a.empty() && a.front() == b.front()) { a.remove_prefix(1); b.remove_prefix(1); }
  if (a.empty()) return static_cast<int32_t>(b.size());

  // Texts of up to 510 characters after trimming use the stack row and need no allocation; b needs
  // one cell more than its length.
  constexpr size_t STACK_ROW = 511;
  std::array<int32_t, STACK_ROW> stackRow;
  std::vector<int32_t> heapRow;
  int32_t* row = stackRow.data();
  if (b.size() + 1 > STACK_ROW) {
    heapRow.resize(b.size() + 1);
    row = heapRow.data();
  }
  // Row 0 is the cost of building the first j characters of b from nothing, which is j insertions.
  for (size_t j = 0; j <= b.size(); ++j) row[j] = static_cast<int32_t>(j);
  for (size_t i = 0; i < a.size(); ++i) {
    int32_t diagonal = row[0];
    row[0] = static_cast<int32_t>(i + 1);
    for (size_t j = 0; j < b.size(); ++j) {
      // One row serves as two: cells up to j already belong to the current row, and those after it
      // still to the previous one. The old value must be saved before it is overwritten, because
      // it is the diagonal neighbour of the next cell.
      int32_t above = row[j + 1];
      row[j + 1] = std::min({above + 1, row[j] + 1, diagonal + (a[i] == b[j] ? 0 : 1)});
      diagonal = above;
    }
  }
  return row[b.size()];
}

// One minus the distance relative to the longer text: "kitten" and "sitting" have distance 3 and
// length 7, giving 4 / 7, about 0.57. Two empty texts count as identical, which also avoids
// dividing by zero.
double StringSimilarity(std::string_view s, std::string_view other) {
  const size_t longest = std::max(s.size(), other.size());
  if (longest == 0) return 1;
  return static_cast<double>(static_cast<int64_t>(longest) - LevenshteinDistance(s, other)) /
         static_cast<double>(longest);
}

uint32_t StringHash(std::string_view s, uint32_t seed) { return Hash32(s, seed); }

std::string StringToUpper(std::string_view s) {
  std::string r(s);
  for (char& c : r) c = UpperAscii(c);
  return r;
}

std::string StringToLower(std::string_view s) {
  std::string r(s);
  for (char& c : r) c = LowerAscii(c);
  return r;
}

std::string StringSwapCase(std::string_view s) {
  std::string r(s);
  for (char& c : r) c = CharIsUpper(c) ? LowerAscii(c) : UpperAscii(c);
  return r;
}

// Lowers everything after the first character too: "hELLO wORLD" becomes "Hello world".
std::string StringCapitalize(std::string_view s) {
  std::string r = StringToLower(s);
  if (!r.empty()) r[0] = UpperAscii(r[0]);
  return r;
}

std::string StringCapitalizeWords(std::string_view s) {
  // Empty pieces are kept so that several spaces between words survive the join: "a  b" splits
  // into "a", "" and "b".
  TStringArray words = StringSplit(s, " ", false);
  for (std::string& w : words) w = StringCapitalize(w);
  return StringJoin(" ", words);
}

int32_t StringIndexOf(std::string_view s, std::string_view value) { return StringIndexOf(s, value, 1); }

int32_t StringIndexOf(std::string_view s, std::string_view value, int32_t offset) {
  // The offset is the one-based first position at which a match may start; anything outside the
  // text gives 0 instead of an error.
  if (value.empty() || offset < 1 || static_cast<size_t>(offset) > s.size()) return 0;
  size_t p = s.find(value, offset - 1);
  return p == std::string_view::npos ? 0 : ToPosition(p);
}

int32_t StringLastIndexOf(std::string_view s, std::string_view value) {
  return StringLastIndexOf(s, value, static_cast<int32_t>(s.size()));
}

int32_t StringLastIndexOf(std::string_view s, std::string_view value, int32_t offset) {
  if (value.empty() || offset < 1) return 0;
  // The text is cut at offset, so a match must end there at the latest, not merely start before
  // it. In "abab" with offset 3, "ab" is found at 1, because the second one ends at 4.
  std::string_view head = s.substr(0, std::min<size_t>(offset, s.size()));
  size_t p = head.rfind(value);
  return p == std::string_view::npos ? 0 : ToPosition(p);
}

TIntegerArray StringIndicesOf(std::string_view s, std::string_view value) { return StringIndicesOf(s, value, 1); }

// Overlapping occurrences are reported: "aa" in "aaa" gives 1 and 2. StringCount counts them the
// same way, while StringReplace does not overlap.
TIntegerArray StringIndicesOf(std::string_view s, std::string_view value, int32_t offset) {
  TIntegerArray result;
  if (offset < 1) return result;
  ForEachOccurrence(s, value, static_cast<size_t>(offset - 1), [&](size_t i) { result.push_back(ToPosition(i)); });
  return result;
}

int32_t StringCount(std::string_view s, std::string_view value, bool caseSensitive) {
  int32_t n = 0;
  if (caseSensitive) {
    ForEachOccurrence(s, value, 0, [&](size_t) { ++n; });
  } else {
    std::string ls = StringToLower(s), lv = StringToLower(value);
    ForEachOccurrence(ls, lv, 0, [&](size_t) { ++n; });
  }
  return n;
}

bool StringContains(std::string_view s, std::string_view value, bool caseSensitive) {
  return StringContainsAny(s, {std::string(value)}, caseSensitive);
}

// An empty value is never contained, because StringIndexOf returns 0 for it. Without case
// sensitivity the text is lowered once, but each value again as it is tested.
bool StringContainsAny(std::string_view s, const TStringArray& values, bool caseSensitive) {
  if (caseSensitive) {
    return std::any_of(values.begin(), values.end(), [&](const std::string& v) { return StringIndexOf(s, v) > 0; });
  }
  std::string ls = StringToLower(s);
  return std::any_of(values.begin(), values.end(),
                     [&](const std::string& v) { return StringIndexOf(ls, StringToLower(v)) > 0; });
}

bool StringStartsWith(std::string_view s, std::string_view value, bool caseSensitive) {
  // An empty value is neither a start nor an end of any text, in line with the search functions.
  if (value.empty() || value.size() > s.size()) return false;
  return StringEquals(s.substr(0, value.size()), value, caseSensitive);
}

bool StringEndsWith(std::string_view s, std::string_view value, bool caseSensitive) {
  if (value.empty() || value.size() > s.size()) return false;
  return StringEquals(s.substr(s.size() - value.size()), value, caseSensitive);
}

// Returns an empty string both when the value is missing and when it stands at the very start.
std::string StringBefore(std::string_view s, std::string_view value) {
  int32_t p = StringIndexOf(s, value);
  return p > 0 ? std::string(s.substr(0, p - 1)) : std::string();
}

std::string StringAfter(std::string_view s, std::string_view value) {
  int32_t p = StringIndexOf(s, value);
  return p > 0 ? std::string(s.substr(p - 1 + value.size())) : std::string();
}

std::string StringBetween(std::string_view s, std::string_view s1, std::string_view s2) {
  int32_t p1 = StringIndexOf(s, s1);
  if (p1 == 0) return {};
  // The one-based position just after s1. For "a[bc]d" p1 is 2, from is 3 and p2 is 5, so
  // substr(2, 2) gives "bc". If s1 ends the text, from lies past the end and the search for s2
  // returns 0.
  const int32_t from = p1 + static_cast<int32_t>(s1.size());
  int32_t p2 = StringIndexOf(s, s2, from);
  if (p2 == 0) return {};
  return std::string(s.substr(from - 1, p2 - from));
}

TStringArray StringBetweenAll(std::string_view s, std::string_view s1, std::string_view s2) {
  TStringArray result;
  int32_t at = 1;
  while (true) {
    int32_t p1 = StringIndexOf(s, s1, at);
    if (p1 == 0) break;
    const int32_t from = p1 + static_cast<int32_t>(s1.size());
    int32_t p2 = StringIndexOf(s, s2, from);
    if (p2 == 0) break;
    result.emplace_back(s.substr(from - 1, p2 - from));
    // Resumes after the closing s2, so one delimiter cannot close a piece and open the next: with
    // "|" on both sides, "|a|b|" gives only "a".
    at = p2 + static_cast<int32_t>(s2.size());
  }
  return result;
}

TStringArray StringPartition(std::string_view s, std::string_view value, bool caseSensitive) {
  int32_t p = caseSensitive ? StringIndexOf(s, value) : StringIndexOf(StringToUpper(s), StringToUpper(value));
  // Without a match the three parts are all empty; the text is not handed back in the first part.
  if (p == 0) return {"", "", ""};
  // Cut from the original text, so the middle part keeps its own case: "Hello" split at "L"
  // without case sensitivity gives "He", "l" and "lo".
  return {std::string(s.substr(0, p - 1)), std::string(s.substr(p - 1, value.size())),
          std::string(s.substr(p - 1 + value.size()))};
}

std::string StringReplace(std::string_view s, std::string_view oldValue, std::string_view newValue,
                          bool caseSensitive) {
  if (oldValue.empty()) return std::string(s);
  std::string foldedText, foldedOld;
  // The search runs on text and old, which may be folded copies, while the output is cut from s
  // and keeps its case. The folded strings are declared outside the block because the views point
  // into them until the end.
  std::string_view text = s, old = oldValue;
  if (!caseSensitive) {
    foldedText = StringToUpper(s);
    foldedOld = StringToUpper(oldValue);
    text = foldedText;
    old = foldedOld;
  }
  std::string result;
  size_t at = 0;
  // Continues behind the replaced piece in the source text, so inserted text is never searched
  // again and replacing "a" with "aa" ends. Matches do not overlap: "aaa" with "aa" replaced by
  // "b" gives "ba".
  for (size_t p; (p = text.find(old, at)) != std::string_view::npos; at = p + old.size()) {
    result.append(s.substr(at, p - at));
    result.append(newValue);
  }
  result.append(s.substr(at));
  return result;
}

bool StringRegExprExists(std::string_view s, std::string_view pattern) {
  TRegExpr re(pattern);
  return re.Match(s, 0);
}

TRegExprMatch StringRegExprFind(std::string_view s, std::string_view pattern) {
  TRegExpr re(pattern);
  return re.Match(s, 0) ? re.Result(s) : TRegExprMatch();
}

TRegExprMatchArray StringRegExprFindAll(std::string_view s, std::string_view pattern) {
  TRegExpr re(pattern);
  TRegExprMatchArray result;
  re.ForEach(s, [&] { result.push_back(re.Result(s)); });
  return result;
}

TStringArray StringRegExprSplit(std::string_view s, std::string_view pattern) {
  TRegExpr re(pattern);
  TStringArray result;
  size_t pieceStart = 0;
  re.ForEach(s, [&] {
    result.emplace_back(s.substr(pieceStart, re.Start() - pieceStart));
    pieceStart = re.End();
  });
  // The rest is added even when empty, unlike in StringSplit: "a,b," split at "," gives "a", "b"
  // and "".
  result.emplace_back(s.substr(std::min(pieceStart, s.size())));
  return result;
}

std::string StringExtract(std::string_view s, std::string_view chars) {
  std::string result;
  if (chars.empty()) return result;
  std::array<bool, 256> keep{};
  // Indexed by unsigned byte, since a signed char from 128 up would give a negative index.
  for (char c : chars) keep[static_cast<unsigned char>(c)] = true;
  for (char c : s)
    if (keep[static_cast<unsigned char>(c)]) result += c;
  return result;
}

// Joins the digits and minus signs of the whole text before parsing, so "a1b2" gives 12. "5-3"
// stays "5-3", which does not parse and gives def.
int64_t StringExtractInteger(std::string_view s, int64_t def) {
  int64_t v;
  return TryStringToInt64(StringExtract(s, "-0123456789"), v) ? v : def;
}

// Works like StringExtractInteger with dots kept as well: "v1.25" gives 1.25, while "1.2.3" leaves
// a second dot over and gives def.
double StringExtractFloat(std::string_view s, double def) {
  double v;
  return TryStringToFloat(StringExtract(s, ".-0123456789"), v) ? v : def;
}

// Finds separate numbers: an optional '-', then '$' with hex digits, or decimal digits with an
// optional fraction. "x-5 $1F 3.5.2" gives "-5", "$1F", "3.5" and "2", as a number takes at most
// one dot.
TStringArray StringExtractNumbers(std::string_view s) {
  TStringArray result;
  const size_t n = s.size();
  // Reading past the end yields a zero character, which is no digit, so the look-ahead and the
  // digit loops need no bounds checks of their own.
  auto at = [&](size_t i) { return i < n ? s[i] : '\0'; };
  size_t i = 0;
  while (i < n) {
    const size_t start = i;
    const size_t sign = s[i] == '-' ? 1 : 0;
    if (at(i + sign) == '$' && IsHexDigit(at(i + sign + 1))) {
      i += sign + 1;
      while (IsHexDigit(at(i))) ++i;
    } else if (IsDigit(at(i + sign))) {
      i += sign;
      while (IsDigit(at(i))) ++i;
      if (at(i) == '.') {
        ++i;
        while (IsDigit(at(i))) ++i;
      }
    } else {
      ++i;
      continue;
    }
    result.emplace_back(s.substr(start, i - start));
  }
  return result;
}

std::string StringTrim(std::string_view s) { return TrimBy(s, true, true, IsControlOrSpace); }
std::string StringTrimLeft(std::string_view s) { return TrimBy(s, true, false, IsControlOrSpace); }
std::string StringTrimRight(std::string_view s) { return TrimBy(s, false, true, IsControlOrSpace); }

// trimChars is a set of single characters, not a prefix or suffix to match as a whole; an empty
// set trims nothing.
std::string StringTrim(std::string_view s, std::string_view trimChars) {
  return TrimBy(s, true, true, [&](char c) { return trimChars.find(c) != std::string_view::npos; });
}
std::string StringTrimLeft(std::string_view s, std::string_view trimChars) {
  return TrimBy(s, true, false, [&](char c) { return trimChars.find(c) != std::string_view::npos; });
}
std::string StringTrimRight(std::string_view s, std::string_view trimChars) {
  return TrimBy(s, false, true, [&](char c) { return trimChars.find(c) != std::string_view::npos; });
}

TStringArray StringSplit(std::string_view s, std::string_view separator, bool excludeEmpty) {
  // An empty separator would match at the same place forever, so the text is returned as one
  // piece.
  if (separator.empty()) return {std::string(s)};
  TStringArray result;
  size_t at = 0;
  for (size_t p; (p = s.find(separator, at)) != std::string_view::npos; at = p + separator.size()) {
    if (p > at || !excludeEmpty) result.emplace_back(s.substr(at, p - at));
  }
  // An empty piece after the last separator is left out even when empty pieces are wanted: "a,b,"
  // gives "a" and "b", whereas ",a" gives "" and "a". An empty text gives an empty array.
  if (at < s.size()) result.emplace_back(s.substr(at));
  return result;
}

TStringArray StringSplitLines(std::string_view s) {
  TStringArray result;
  size_t at = 0;
  for (size_t p; (p = s.find('\n', at)) != std::string_view::npos; at = p + 1) {
    // A '\r' is removed only directly before '\n'. The p > at test keeps the look back inside the
    // current line, which also avoids reading before the start of the text.
    size_t end = (p > at && s[p - 1] == '\r') ? p - 1 : p;
    result.emplace_back(s.substr(at, end - at));
  }
  if (at < s.size()) result.emplace_back(s.substr(at));
  return result;
}

std::string StringJoin(std::string_view glue, const TStringArray& values) {
  std::string result;
  for (size_t i = 0; i < values.size(); ++i) {
    if (i > 0) result.append(glue);
    result.append(values[i]);
  }
  return result;
}

// Count is the total length wanted, not the number of characters to add; a text already that long
// is returned uncut.
std::string StringPadLeft(std::string_view s, int32_t count, char paddingChar) {
  std::string r(s);
  if (count > static_cast<int32_t>(s.size())) r.insert(0, count - s.size(), paddingChar);
  return r;
}

std::string StringPadRight(std::string_view s, int32_t count, char paddingChar) {
  std::string r(s);
  if (count > static_cast<int32_t>(s.size())) r.append(count - s.size(), paddingChar);
  return r;
}

std::string StringPadCenter(std::string_view s, int32_t count, char paddingChar) {
  const int32_t len = static_cast<int32_t>(s.size());
  if (len >= count) return std::string(s);
  // Each half is rounded down separately and the right side takes the rest: length 3 in 6 gets 3 -
  // 1 = 2 on the left and 1 on the right, length 2 in 5 gets 1 and 2.
  std::string r(count / 2 - len / 2, paddingChar);
  r.append(s);
  r.append(count - r.size(), paddingChar);
  return r;
}

TByteArray StringToBytes(std::string_view s) { return TByteArray(s.begin(), s.end()); }

TDateTime StringToDateTime(std::string_view s, std::string_view fmt, TDateTime def) {
  const std::string kind = StringToLower(fmt);
  TDateTime value = def;
  bool ok = false;
  if (kind.empty()) {
    ok = TryTextToDateTime(s, value);
  } else if (kind == "iso") {
    ok = TryISOTextToDateTime(s, value);
  } else if (kind == "iso8601") {
    ok = TryISO8601ToDateTime(s, value);
  } else if (kind == "unix") {
    int64_t seconds;
    // Only plain digits pass, although TryStringToInt64 would also take a sign or a hex prefix;
    // "-5" therefore gives def.
    ok = StringIsNumeric(s) && TryStringToInt64(s, seconds);
    if (ok) value = UnixToDateTime(seconds);
  } else {
    RaiseTavikException("String.ToDateTime: Fmt \"%s\" not recognized", std::string(fmt));
  }
  // The parsers write into value, so def is returned explicitly rather than whatever a failed
  // attempt left there.
  return ok ? value : def;
}

std::string BytesToString(const TByteArray& bytes) { return std::string(bytes.begin(), bytes.end()); }

std::string StringRepeat(std::string_view s, int32_t count) {
  std::string r;
  if (count <= 0 || s.empty()) return r;
  r.reserve(s.size() * count);
  for (int32_t i = 0; i < count; ++i) r.append(s);
  return r;
}

bool StringIn(std::string_view left, std::string_view right) { return StringIndexOf(right, left) > 0; }

// True when left occurs inside some element, not only when it equals one: "a" is in an array
// holding "cat".
bool StringIn(std::string_view left, const TStringArray& right) {
  return std::any_of(right.begin(), right.end(), [&](const std::string& e) { return StringIn(left, e); });
}

std::string StringCopyRange(std::string_view s, int32_t startIndex, int32_t endIndex) {
  // Both ends are included: 2 to 4 of "hello" is 3 characters, "ell". The sum is done in 64 bits
  // because 0 to 2147483647 would overflow 32.
  int64_t count = int64_t(endIndex) - startIndex + 1;
  int64_t start = std::max<int64_t>(startIndex, 1) - 1;
  if (count <= 0 || start >= static_cast<int64_t>(s.size())) return {};
  return std::string(s.substr(start, count));
}

std::string StringDeleteRange(std::string_view s, int32_t startIndex, int32_t endIndex) {
  int64_t count = int64_t(endIndex) - startIndex + 1;
  std::string r(s);
  // A start outside the text or a reversed range leaves the text unchanged; an end past the text
  // is cut off by erase.
  if (startIndex < 1 || static_cast<size_t>(startIndex) > s.size() || count <= 0) return r;
  r.erase(startIndex - 1, count);
  return r;
}

std::string StringInsert(std::string_view s, std::string_view value, int32_t index) {
  std::string r(s);
  // Clamped to 1 through size + 1, so a low index prepends and a high one appends; string::insert
  // would throw past the end.
  size_t at = static_cast<size_t>(std::clamp<int64_t>(index, 1, static_cast<int64_t>(s.size()) + 1) - 1);
  r.insert(at, value);
  return r;
}

// Orders text the way people read numbers in it: "a2" comes before "a10", because after the equal
// "a" the digit runs compare as 2 and 10. Other runs go through StringCompare and so ignore ASCII
// case.
int32_t NaturalCompare(std::string_view a, std::string_view b) {
  if (a.empty() || b.empty()) return (a.empty() ? 0 : 1) - (b.empty() ? 0 : 1);
  size_t i = 0, j = 0;
  while (i < a.size() && j < b.size()) {
    // Skipped spaces do not take part in the text comparison; they count only as width when two
    // numbers are equal.
    size_t spacesA = 0, spacesB = 0;
    while (i < a.size() && a[i] == ' ') { ++i; ++spacesA; }
    while (j < b.size() && b[j] == ' ') { ++j; ++spacesB; }
    if (i < a.size() && j < b.size() && IsDigit(a[i]) && IsDigit(b[j])) {
      const size_t runA = i, runB = j;
      while (i < a.size() && IsDigit(a[i])) ++i;
      while (j < b.size() && IsDigit(b[j])) ++j;
      // Compare the digit runs as numbers of any length: leading zeros off,
      // then the longer number is larger, then digit by digit.
      std::string_view numA = a.substr(runA, i - runA), numB = b.substr(runB, j - runB);
      auto significant = [](std::string_view n) {
        size_t z = n.find_first_not_of('0');
        return z == std::string_view::npos ? std::string_view() : n.substr(z);
      };
      std::string_view sigA = significant(numA), sigB = significant(numB);
      if (sigA.size() != sigB.size()) return sigA.size() < sigB.size() ? -1 : 1;
      if (int c = sigA.compare(sigB); c != 0) return c < 0 ? -1 : 1;
      // Numbers of equal value are told apart by written width, leading spaces and zeros included,
      // so "7" comes before "07".
      const size_t widthA = spacesA + numA.size(), widthB = spacesB + numB.size();
      if (widthA != widthB) return widthA < widthB ? -1 : 1;
      continue;
    }
    const size_t runA = i, runB = j;
    while (i < a.size() && !IsDigit(a[i])) ++i;
    while (j < b.size() && !IsDigit(b[j])) ++j;
    // When only one side stands at a digit and the other has text left, the digit side's run is
    // empty and sorts first. If both runs are empty, one text has ended, so the loop cannot get
    // stuck.
    if (int c = StringCompare(a.substr(runA, i - runA), b.substr(runB, j - runB)); c != 0) return c;
  }
  // Reached when the compared runs were all equal; the total length decides, so "A" and "a" give
  // 0.
  return a.size() < b.size() ? -1 : (a.size() > b.size() ? 1 : 0);
}

void StringArraySort(TStringArray& a) {
  // The shared sort is not stable, so strings that compare as equal, such as "A" and "a", may end
  // up in either order.
  TavikQuickSort(a, [](const std::string& x, const std::string& y) { return NaturalCompare(x, y) < 0; });
}

// Keeps the first of equal strings in the original order. Equality is exact, so "A" and "a" both
// stay, although NaturalCompare treats them as equal.
TStringArray StringArrayUnique(const TStringArray& a) {
  TStringArray result;
  result.reserve(a.size());
  TDictionary<std::string, bool> seen;
  for (const std::string& s : a)
    if (!seen.Contains(s)) {
      seen.AddOrSet(s, true);
      result.push_back(s);
    }
  return result;
}

// Compares whole elements with case and returns a zero-based index or -1, unlike StringIndexOf,
// where 0 means not found.
int32_t StringArrayIndexOf(std::string_view value, const TStringArray& a) {
  auto it = std::find(a.begin(), a.end(), value);
  return it == a.end() ? -1 : static_cast<int32_t>(it - a.begin());
}

TIntegerArray StringArrayIndicesOf(std::string_view value, const TStringArray& a) {
  TIntegerArray result;
  for (size_t i = 0; i < a.size(); ++i)
    if (a[i] == value) result.push_back(static_cast<int32_t>(i));
  return result;
}
