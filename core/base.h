// The program's error and output conventions: one exception class for the
// program's own errors, one routine through which every user-facing line is
// written, and the flag prefix that carries display flags through a pipe.
#pragma once

#include <cstdint>
#include <exception>
#include <functional>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

// The library's array types. Native code works on std::vector; the bindings
// convert to and from the script engine's reference-counted arrays.
using TStringArray = std::vector<std::string>;
using TIntegerArray = std::vector<int32_t>;
using TInt64Array = std::vector<int64_t>;
using TSingleArray = std::vector<float>;
using TDoubleArray = std::vector<double>;
using TByteArray = std::vector<uint8_t>;

class ETavikException : public std::exception {
public:
  explicit ETavikException(std::string message) : Message(std::move(message)) {}
  const char* what() const noexcept override { return Message.c_str(); }
  std::string Message;
};

// One argument of a Format call. Integers, floats, characters and texts
// convert implicitly, so callers write Format("%s has %d items", name, n).
class TFormatArg {
public:
  enum class EKind { INT, UINT, FLOAT, TEXT, POINTER };

  template <class T>
    requires std::is_integral_v<T>
  TFormatArg(T v) {
    if constexpr (std::is_same_v<T, bool>) { Kind = EKind::INT; Int = v; }
    else if constexpr (std::is_signed_v<T>) { Kind = EKind::INT; Int = v; }
    else { Kind = EKind::UINT; UInt = v; }
  }
  TFormatArg(float v) : Kind(EKind::FLOAT), Float(v) {}
  TFormatArg(double v) : Kind(EKind::FLOAT), Float(v) {}
  TFormatArg(long double v) : Kind(EKind::FLOAT), Float(v) {}
  TFormatArg(const char* v) : Kind(EKind::TEXT), Text(v ? v : "") {}
  TFormatArg(const std::string& v) : Kind(EKind::TEXT), Text(v) {}
  TFormatArg(std::string_view v) : Kind(EKind::TEXT), Text(v) {}
  TFormatArg(const void* v) : Kind(EKind::POINTER), Ptr(v) {}

  EKind Kind;
  int64_t Int = 0;
  uint64_t UInt = 0;
  long double Float = 0;
  std::string_view Text;
  const void* Ptr = nullptr;
};

// Formats with the placeholders %d %u %x %X %s %f %e %g %n %p and %%, each
// with optional "-" flag, width and precision ("%.2f", "%5d", "%-8s").
// A placeholder without an argument, or of the wrong kind, raises
// ETavikException "Format error: ..." before anything is written.
std::string FormatV(std::string_view fmt, std::initializer_list<TFormatArg> args);

template <class... A>
std::string Format(std::string_view fmt, const A&... args) {
  return FormatV(fmt, {TFormatArg(args)...});
}

[[noreturn]] void RaiseTavikException(const std::string& message);
// Called by RaiseTavikException before it throws; the IDE process sets it to
// record where its errors are raised, script processes leave it empty.
using TRaiseHook = void (*)();
extern TRaiseHook RaiseTavikExceptionHook;

template <class A0, class... A>
[[noreturn]] void RaiseTavikException(std::string_view fmt, const A0& a0, const A&... args) {
  RaiseTavikException(Format(fmt, a0, args...));
}

// Display flags of an output line, one bit each.
enum class EOutputLineFlag : uint32_t {
  CLEAR = 1,
  YELLOW = 2,
  RED = 4,
  GREEN = 8,
  FOCUS = 16,
};
using EOutputLineFlags = uint32_t;

constexpr EOutputLineFlags operator|(EOutputLineFlag a, EOutputLineFlag b) {
  return static_cast<uint32_t>(a) | static_cast<uint32_t>(b);
}
constexpr EOutputLineFlags operator|(EOutputLineFlags a, EOutputLineFlag b) {
  return a | static_cast<uint32_t>(b);
}
constexpr bool HasFlag(EOutputLineFlags set, EOutputLineFlag f) {
  return (set & static_cast<uint32_t>(f)) != 0;
}

// Set by the IDE's output window while it exists; receives each line as given.
using TOutputLineHook = std::function<void(const std::string&)>;
extern TOutputLineHook OutputLineHook;

// 0 until the program entry sets it: 1 IDE, 2 headless script process,
// 3 script process started by the IDE.
extern int32_t TavikProcessType;

void OutputLine(const std::string& text);
void OutputLine(EOutputLineFlags flags, const std::string& text);
inline void OutputLine(EOutputLineFlag flag, const std::string& text) {
  OutputLine(static_cast<EOutputLineFlags>(flag), text);
}

template <class A0, class... A>
void OutputLine(std::string_view fmt, const A0& a0, const A&... args) {
  OutputLine(Format(fmt, a0, args...));
}

template <class A0, class... A>
void OutputLine(EOutputLineFlags flags, std::string_view fmt, const A0& a0, const A&... args) {
  OutputLine(flags, Format(fmt, a0, args...));
}

template <class A0, class... A>
void OutputLine(EOutputLineFlag flag, std::string_view fmt, const A0& a0, const A&... args) {
  OutputLine(static_cast<EOutputLineFlags>(flag), Format(fmt, a0, args...));
}

// A line of the program's own (a runner's line, an error, a skipped entry),
// never the end of a script's line: when the output stands mid-line (this
// thread's Write without a line end, which goes out first, or the text of a
// thread that ended mid-line), the line starts a line of its own. Every
// flagged line is written this way.
void OutputProgramLine(const std::string& text);

// Writes text without a line end. Without a hook the text waits on its
// thread up to its line's end (a line break in it, or the thread's next
// OutputLine, which completes the line), so one line is one write.
void DebugWrite(const std::string& text);

// Two NUL characters and the set as six upper-case hex digits.
std::string EncodeOutputLineFlags(EOutputLineFlags flags);
// Returns the flags of a prefixed line and strips the prefix; lines without a
// prefix give the empty set and stay unchanged.
EOutputLineFlags DecodeOutputLineFlags(std::string& line);

inline const char* BooleanToString(bool b) { return b ? "True" : "False"; }
