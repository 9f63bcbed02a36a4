#include "core/base.h"

#include <algorithm>
#include <atomic>
#include <climits>
#include <cmath>
#include <cstdio>

TOutputLineHook OutputLineHook;
int32_t TavikProcessType = 0;

namespace {

struct TSpec {
  bool LeftAlign = false;
  int Width = -1;
  int Precision = -1;
  char Conv = 0;
};

[[noreturn]] void FormatError(std::string_view fmt, const char* why) {
  RaiseTavikException("Format error: " + std::string(why) + " in \"" + std::string(fmt) + "\"");
}

// Inserts thousands separators into the integer part of a plain decimal text.
std::string GroupThousands(const std::string& s) {
  size_t start = (s[0] == '-') ? 1 : 0;
  size_t dot = s.find('.');
  size_t intEnd = dot == std::string::npos ? s.size() : dot;
  std::string out = s.substr(0, start);
  for (size_t i = start; i < intEnd; ++i) {
    out += s[i];
    size_t left = intEnd - i - 1;
    if (left > 0 && left % 3 == 0) out += ',';
  }
  out += s.substr(intEnd);
  return out;
}

std::string Pad(std::string s, const TSpec& spec) {
  if (spec.Width > 0 && static_cast<int>(s.size()) < spec.Width) {
    std::string fill(spec.Width - s.size(), ' ');
    s = spec.LeftAlign ? s + fill : fill + s;
  }
  return s;
}

// printf's text of one value, however long.
template <class T> std::string PrintF(const char* format, T value) {
  char small[128];
  const int n = std::snprintf(small, sizeof small, format, value);
  if (n < 0) return "";
  if (static_cast<size_t>(n) < sizeof small) return std::string(small, n);
  std::string big(static_cast<size_t>(n) + 1, '\0');
  std::snprintf(big.data(), big.size(), format, value);
  big.resize(static_cast<size_t>(n));
  return big;
}

// The text of one placeholder in out; else why the argument does not fit.
const char* FormatOne(const TSpec& spec, const TFormatArg& a, std::string& out) {
  using K = TFormatArg::EKind;
  switch (spec.Conv) {
    case 'd':
    case 'u': {
      if (a.Kind != K::INT && a.Kind != K::UINT) return "integer expected";
      std::string digits = a.Kind == K::INT ? std::to_string(a.Int) : std::to_string(a.UInt);
      if (spec.Precision > 0) {  // minimum digit count, as in the run-time library
        bool neg = digits[0] == '-';
        std::string body = neg ? digits.substr(1) : digits;
        if (static_cast<int>(body.size()) < spec.Precision) body.insert(0, spec.Precision - body.size(), '0');
        digits = neg ? "-" + body : body;
      }
      out = Pad(digits, spec);
      return nullptr;
    }
    case 'x':
    case 'X': {
      if (a.Kind != K::INT && a.Kind != K::UINT) return "integer expected";
      uint64_t v = a.Kind == K::INT ? static_cast<uint64_t>(a.Int) : a.UInt;
      std::string digits = PrintF(spec.Conv == 'x' ? "%llx" : "%llX", static_cast<unsigned long long>(v));
      if (spec.Precision > static_cast<int>(digits.size())) digits.insert(0, spec.Precision - digits.size(), '0');
      out = Pad(digits, spec);
      return nullptr;
    }
    case 'f':
    case 'e':
    case 'g':
    case 'n': {
      if (a.Kind != K::FLOAT) return "float expected";
      const long double v = a.Float;
      int prec = spec.Precision >= 0 ? spec.Precision : (spec.Conv == 'g' ? 15 : 2);
      char conv = spec.Conv == 'n' ? 'f' : spec.Conv;
      if (!std::isfinite(v)) {
        out = Pad(std::isnan(v) ? "Nan" : (v > 0 ? "+Inf" : "-Inf"), spec);
        return nullptr;
      }
      char f[16];
      std::snprintf(f, sizeof f, "%%.%dL%c", prec, conv);
      std::string s = PrintF(f, v);
      if (spec.Conv == 'n') s = GroupThousands(s);
      out = Pad(s, spec);
      return nullptr;
    }
    case 's': {
      if (a.Kind != K::TEXT) return "text expected";
      std::string s(a.Text);
      if (spec.Precision >= 0 && static_cast<int>(s.size()) > spec.Precision) s.resize(spec.Precision);
      out = Pad(s, spec);
      return nullptr;
    }
    case 'p': {
      if (a.Kind != K::POINTER) return "pointer expected";
      out = Pad(PrintF("%016llX", static_cast<unsigned long long>(reinterpret_cast<uintptr_t>(a.Ptr))), spec);
      return nullptr;
    }
  }
  return "unknown placeholder";
}

}  // namespace

std::string FormatV(std::string_view fmt, std::initializer_list<TFormatArg> args) {
  std::string out;
  auto next = args.begin();
  for (size_t i = 0; i < fmt.size(); ++i) {
    char c = fmt[i];
    if (c != '%') {
      out += c;
      continue;
    }
    if (++i >= fmt.size()) FormatError(fmt, "unfinished placeholder");
    if (fmt[i] == '%') {
      out += '%';
      continue;
    }
    TSpec spec;
    if (fmt[i] == '-') {
      spec.LeftAlign = true;
      ++i;
    }
    auto readNumber = [&](int& into) {
      if (i < fmt.size() && fmt[i] >= '0' && fmt[i] <= '9') {
        into = 0;
        while (i < fmt.size() && fmt[i] >= '0' && fmt[i] <= '9') into = into * 10 + (fmt[i++] - '0');
      }
    };
    readNumber(spec.Width);
    if (i < fmt.size() && fmt[i] == '.') {
      ++i;
      spec.Precision = 0;
      readNumber(spec.Precision);
    }
    if (i >= fmt.size()) FormatError(fmt, "unfinished placeholder");
    spec.Conv = static_cast<char>(std::tolower(static_cast<unsigned char>(fmt[i])));
    if (fmt[i] == 'X') spec.Conv = 'X';
    if (next == args.end()) FormatError(fmt, "missing argument");
    std::string piece;
    if (const char* why = FormatOne(spec, *next++, piece)) FormatError(fmt, why);
    out += piece;
  }
  return out;
}

TRaiseHook RaiseTavikExceptionHook = nullptr;

void RaiseTavikException(const std::string& message) {
  if (RaiseTavikExceptionHook != nullptr) RaiseTavikExceptionHook();
  throw ETavikException(message);
}

namespace {

// Set when a thread ended mid-line: standard output then stands after its
// text until the next line end, which a line of the program's own must not
// be glued to.
std::atomic<bool> OutputMidLine{false};

// What this thread's DebugWrite calls gave since its last line end. It goes
// out with the rest of its line, so that a line reaches standard output in
// one write whatever other threads write meanwhile; a thread that ends
// mid-line writes what it has.
struct TLineStart {
  std::string Text;
  ~TLineStart() {
    if (Text.empty()) return;
    std::fwrite(Text.data(), 1, Text.size(), stdout);
    std::fflush(stdout);
    OutputMidLine = true;
  }
};
thread_local TLineStart LineStart;

}  // namespace

void OutputLine(const std::string& text) {
  if (OutputLineHook) {
    OutputLineHook(text);
    return;
  }
  // One write per line, so that lines of several threads never interleave.
  std::string line = std::move(LineStart.Text);
  LineStart.Text.clear();
  line += text;
  line += '\n';
  std::fwrite(line.data(), 1, line.size(), stdout);
  std::fflush(stdout);
  OutputMidLine = false;
}

void OutputProgramLine(const std::string& text) {
  if (!OutputLineHook) {
    if (!LineStart.Text.empty()) LineStart.Text += '\n';
    else if (OutputMidLine) LineStart.Text = "\n";
  }
  OutputLine(text);
}

void OutputLine(EOutputLineFlags flags, const std::string& text) {
  // A flagged line is the program's own (timing, errors, leaks, tools): the
  // IDE reads the flags only at a line start. The prefix is for the IDE's
  // output box only: its own hook, or the IDE reading a script process it
  // started (process type 3). A terminal or a log file gets the bare text.
  if (OutputLineHook || TavikProcessType == 3)
    OutputProgramLine(EncodeOutputLineFlags(flags) + text);
  else
    OutputProgramLine(text);
}

void DebugWrite(const std::string& text) {
  if (OutputLineHook) {
    OutputLineHook(text);
    return;
  }
  // Only the new text is searched for a line end: a script writing many
  // pieces of one line (progress dots) must not rescan what it has.
  std::string& pending = LineStart.Text;
  const size_t end = text.rfind('\n');
  if (end == std::string::npos) {
    pending += text;
    return;
  }
  pending.append(text, 0, end + 1);
  std::fwrite(pending.data(), 1, pending.size(), stdout);
  OutputMidLine = false;
  pending.assign(text, end + 1, std::string::npos);
}

std::string EncodeOutputLineFlags(EOutputLineFlags flags) {
  char digits[8];
  std::snprintf(digits, sizeof digits, "%06X", flags & 0xFFFFFFu);
  return std::string(2, '\0') + digits;
}

EOutputLineFlags DecodeOutputLineFlags(std::string& line) {
  if (line.size() < 8 || line[0] != '\0' || line[1] != '\0') return 0;
  EOutputLineFlags flags = 0;
  for (int i = 2; i < 8; ++i) {
    char c = line[i];
    int d;
    if (c >= '0' && c <= '9') d = c - '0';
    else if (c >= 'A' && c <= 'F') d = c - 'A' + 10;
    else if (c >= 'a' && c <= 'f') d = c - 'a' + 10;
    else {
      flags = 0;
      break;
    }
    flags = flags * 16 + d;
  }
  line.erase(0, 8);
  return flags;
}
