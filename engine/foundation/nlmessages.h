// The engine's one error class, the rule that appends a source position to a
// message, the raise operations every part of the engine uses, and the
// engine's own printf-like formatter (the engine uses nothing of the
// program, so it cannot borrow the program's).
#pragma once

#include <cstdint>
#include <exception>
#include <initializer_list>
#include <string>
#include <string_view>
#include <type_traits>

#include "engine/foundation/nlbase.h"

// One argument of NoltFormat. Integers, floats, characters, texts and
// pointers convert implicitly.
class TNoltFormatArg {
public:
  enum class EKind { Int, UInt, Float, Text, Pointer };

  template <class T>
    requires std::is_integral_v<T>
  TNoltFormatArg(T v) {
    if constexpr (std::is_signed_v<T> || std::is_same_v<T, bool>) {
      Kind = EKind::Int;
      Int = static_cast<int64_t>(v);
    } else {
      Kind = EKind::UInt;
      UInt = static_cast<uint64_t>(v);
    }
  }
  template <class T>
    requires std::is_enum_v<T>
  TNoltFormatArg(T v) : TNoltFormatArg(static_cast<std::underlying_type_t<T>>(v)) {}
  TNoltFormatArg(double v) : Kind(EKind::Float), Float(v) {}
  TNoltFormatArg(long double v) : Kind(EKind::Float), Float(v) {}
  TNoltFormatArg(const char* v) : Kind(EKind::Text), Text(v ? v : "") {}
  TNoltFormatArg(const std::string& v) : Kind(EKind::Text), Text(v) {}
  TNoltFormatArg(std::string_view v) : Kind(EKind::Text), Text(v) {}
  TNoltFormatArg(const void* v) : Kind(EKind::Pointer), Ptr(v) {}

  EKind Kind = EKind::Int;
  int64_t Int = 0;
  uint64_t UInt = 0;
  long double Float = 0;
  std::string_view Text;
  const void* Ptr = nullptr;
};

using TNoltFormatArgs = std::initializer_list<TNoltFormatArg>;

// Formats with %d %u %x %X %s %f %e %g %p %c and %%, each with the flags
// "-", "0", "+" and " ", a width and a precision ("%.2f", "%5d", "%-8s").
// An argument of another kind than its placeholder is shown as well as it
// can be (a number for %s, a text for %d), and a placeholder without an
// argument stays as written: formatting an error message must not fail.
std::string NoltFormatV(std::string_view fmt, const TNoltFormatArg* args, size_t count);
inline std::string NoltFormat(std::string_view fmt, TNoltFormatArgs args) {
  return NoltFormatV(fmt, args.begin(), args.size());
}

// The declarations or syntax-tree nodes whose position an error takes: the
// first one with a known position (nil entries allowed).
using TNoltDeclArgs = std::initializer_list<const TNoltBaseDeclClass*>;
TDocPos DocPosOf(TNoltDeclArgs decls);

// "%s at line %d, column %d" when line and column are set, then
// " in file "%s"" when there is a file name (even when they are not).
std::string FormatLocation(const std::string& msg, const TDocPos& docPos);

class nlException : public std::exception {
public:
  // The message is msg with its location appended when the position is known.
  nlException(const std::string& msg, const TDocPos& docPos,
              const std::string& stackTrace = "", const std::string& hint = "");

  const char* what() const noexcept override { return FMessage.c_str(); }
  const std::string& Message() const { return FMessage; }
  const TDocPos& DocPos() const { return FDocPos; }
  // The bare error text as raised, without position.
  const std::string& Error() const { return FError; }
  // The script call stack at a run-time error, lines separated by "\n".
  const std::string& StackTrace() const { return FStackTrace; }
  // Extra explanation shown below the error, lines separated by "\n".
  const std::string& Hint() const { return FHint; }

private:
  std::string FMessage;
  TDocPos FDocPos;
  std::string FError;
  std::string FStackTrace;
  std::string FHint;
};

[[noreturn]] void NoltException(const std::string& msg, const std::string& hint = "");
[[noreturn]] void NoltException(const std::string& msg, const TDocPos& docPos,
                                const std::string& hint = "");
[[noreturn]] void NoltException(const std::string& msg, TNoltDeclArgs decls,
                                const std::string& hint = "");

// NoltExceptionFmt("Duplicate declaration \"%s\"", {name}, docPos)
[[noreturn]] void NoltExceptionFmt(std::string_view fmt, TNoltFormatArgs args,
                                   const std::string& hint = "");
[[noreturn]] void NoltExceptionFmt(std::string_view fmt, TNoltFormatArgs args,
                                   const TDocPos& docPos, const std::string& hint = "");
[[noreturn]] void NoltExceptionFmt(std::string_view fmt, TNoltFormatArgs args,
                                   TNoltDeclArgs decls, const std::string& hint = "");

// Raises e's error again at another position, keeping its stack trace and
// hint; the message is rebuilt from the bare error so no location repeats.
[[noreturn]] void NoltReraiseAt(const nlException& e, const TDocPos& docPos);
[[noreturn]] void NoltReraiseAt(const nlException& e, TNoltDeclArgs decls);

// The error that ends a script run: "Runtime error: "%s"" around the inner
// text. The first form keeps the position of an engine error: the runner
// uses it for an nlException itself (not a subclass) whose position is known.
// The second, for every other exception, takes its message and the position
// of the failing instruction when the runner knows it, else EmptyDocPos.
[[noreturn]] void NoltExceptionRuntime(const nlException& e, const std::string& stackTrace);
[[noreturn]] void NoltExceptionRuntime(const std::exception& e, const std::string& stackTrace,
                                       const TDocPos& docPos);
