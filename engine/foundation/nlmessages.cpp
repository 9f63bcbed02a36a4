#include "engine/foundation/nlmessages.h"

#include <cstdio>

namespace {

struct TSpec {
  std::string Flags;
  int Width = -1;
  int Precision = -1;
  char Conversion = 0;
};

// Parses "%[flags][width][.precision]conv" starting after the '%'; returns
// the index after the conversion character, or npos when the text ends first.
size_t ParseSpec(std::string_view fmt, size_t i, TSpec& spec) {
  while (i < fmt.size() && std::string_view("-0+ ").find(fmt[i]) != std::string_view::npos)
    spec.Flags += fmt[i++];
  auto readNumber = [&](int& into) {
    if (i >= fmt.size() || fmt[i] < '0' || fmt[i] > '9') return;
    into = 0;
    while (i < fmt.size() && fmt[i] >= '0' && fmt[i] <= '9') into = into * 10 + (fmt[i++] - '0');
  };
  readNumber(spec.Width);
  if (i < fmt.size() && fmt[i] == '.') {
    ++i;
    spec.Precision = 0;
    readNumber(spec.Precision);
  }
  if (i >= fmt.size()) return std::string_view::npos;
  spec.Conversion = fmt[i];
  return i + 1;
}

std::string CFormat(const std::string& cfmt, auto value) {
  char small[128];
  int n = std::snprintf(small, sizeof small, cfmt.c_str(), value);
  if (n < 0) return "";
  if (static_cast<size_t>(n) < sizeof small) return std::string(small, n);
  std::string big(n + 1, '\0');
  std::snprintf(big.data(), big.size(), cfmt.c_str(), value);
  big.resize(n);
  return big;
}

std::string CSpec(const TSpec& spec, const char* lengthModifier, char conversion) {
  std::string s = "%" + spec.Flags;
  if (spec.Width >= 0) s += std::to_string(spec.Width);
  if (spec.Precision >= 0) s += "." + std::to_string(spec.Precision);
  return s + lengthModifier + conversion;
}

std::string Pad(std::string text, const TSpec& spec) {
  if (spec.Width < 0 || text.size() >= static_cast<size_t>(spec.Width)) return text;
  std::string fill(spec.Width - text.size(), ' ');
  return spec.Flags.find('-') != std::string::npos ? text + fill : fill + text;
}

std::string FormatOne(const TSpec& spec, const TNoltFormatArg& arg) {
  using EKind = TNoltFormatArg::EKind;
  const char conv = spec.Conversion;
  switch (conv) {
    case 'd':
    case 'u':
    case 'x':
    case 'X':
      switch (arg.Kind) {
        case EKind::Int:
          if (conv == 'd') return CFormat(CSpec(spec, "ll", 'd'), static_cast<long long>(arg.Int));
          return CFormat(CSpec(spec, "ll", conv), static_cast<unsigned long long>(arg.Int));
        case EKind::UInt:
          return CFormat(CSpec(spec, "ll", conv == 'd' ? 'u' : conv),
                         static_cast<unsigned long long>(arg.UInt));
        case EKind::Pointer:
          return CFormat(CSpec(spec, "ll", conv == 'd' ? 'u' : conv),
                         static_cast<unsigned long long>(reinterpret_cast<uintptr_t>(arg.Ptr)));
        case EKind::Float:
          return CFormat(CSpec(spec, "ll", 'd'), static_cast<long long>(arg.Float));
        case EKind::Text: return Pad(std::string(arg.Text), spec);
      }
      break;
    case 'f':
    case 'e':
    case 'g':
    case 'n': {
      long double v = arg.Kind == EKind::Float  ? arg.Float
                      : arg.Kind == EKind::Int  ? static_cast<long double>(arg.Int)
                      : arg.Kind == EKind::UInt ? static_cast<long double>(arg.UInt)
                                                : 0;
      if (arg.Kind == EKind::Text) return Pad(std::string(arg.Text), spec);
      return CFormat(CSpec(spec, "L", conv == 'n' ? 'f' : conv), v);
    }
    case 'c':
      if (arg.Kind == EKind::Int || arg.Kind == EKind::UInt)
        return Pad(std::string(1, static_cast<char>(arg.Kind == EKind::Int ? arg.Int : arg.UInt)),
                   spec);
      break;
    case 'p': {
      uint64_t address = arg.Kind == EKind::Pointer ? reinterpret_cast<uintptr_t>(arg.Ptr)
                         : arg.Kind == EKind::UInt  ? arg.UInt
                                                    : static_cast<uint64_t>(arg.Int);
      if (arg.Kind != EKind::Text && arg.Kind != EKind::Float)
        return Pad(CFormat("%016llX", static_cast<unsigned long long>(address)), spec);
      break;
    }
    default: break;
  }
  // %s, and every mismatch the cases above leave over.
  switch (arg.Kind) {
    case EKind::Text: {
      std::string text(arg.Text);
      if (conv == 's' && spec.Precision >= 0 && text.size() > static_cast<size_t>(spec.Precision))
        text.resize(spec.Precision);
      return Pad(text, spec);
    }
    case EKind::Int: return Pad(std::to_string(arg.Int), spec);
    case EKind::UInt: return Pad(std::to_string(arg.UInt), spec);
    case EKind::Float: return Pad(CFormat("%Lg", arg.Float), spec);
    case EKind::Pointer: return Pad(CFormat("%p", arg.Ptr), spec);
  }
  return "";
}

[[noreturn]] void Raise(const std::string& msg, const TDocPos& docPos,
                        const std::string& stackTrace, const std::string& hint) {
  throw nlException(msg, docPos, stackTrace, hint);
}

}  // namespace

std::string NoltFormatV(std::string_view fmt, const TNoltFormatArg* args, size_t count) {
  std::string out;
  out.reserve(fmt.size() + 16 * count);
  const TNoltFormatArg* next = args;
  const TNoltFormatArg* const end = args + count;
  size_t i = 0;
  while (i < fmt.size()) {
    size_t percent = fmt.find('%', i);
    if (percent == std::string_view::npos) {
      out.append(fmt.substr(i));
      break;
    }
    out.append(fmt.substr(i, percent - i));
    if (percent + 1 < fmt.size() && fmt[percent + 1] == '%') {
      out += '%';
      i = percent + 2;
      continue;
    }
    TSpec spec;
    size_t after = ParseSpec(fmt, percent + 1, spec);
    if (after == std::string_view::npos || next == end) {
      // Nothing to put there: keep the placeholder as written.
      size_t stop = after == std::string_view::npos ? fmt.size() : after;
      out.append(fmt.substr(percent, stop - percent));
      i = stop;
      continue;
    }
    out += FormatOne(spec, *next++);
    i = after;
  }
  return out;
}

TDocPos DocPosOf(TNoltDeclArgs decls) {
  for (const TNoltBaseDeclClass* decl : decls) {
    if (decl == nullptr) continue;
    TDocPos pos = decl->DocPos();
    if (pos.IsKnown()) return pos;
  }
  return EmptyDocPos;
}

std::string FormatLocation(const std::string& msg, const TDocPos& docPos) {
  std::string result = msg;
  if (docPos.Line > 0 && docPos.Col > 0)
    result = NoltFormat("%s at line %d, column %d", {result, docPos.Line, docPos.Col});
  if (!docPos.FileName.empty()) result = NoltFormat("%s in file \"%s\"", {result, docPos.FileName});
  return result;
}

nlException::nlException(const std::string& msg, const TDocPos& docPos,
                         const std::string& stackTrace, const std::string& hint)
    : FMessage(docPos.IsKnown() ? FormatLocation(msg, docPos) : msg),
      FDocPos(docPos),
      FError(msg),
      FStackTrace(stackTrace),
      FHint(hint) {}

void NoltException(const std::string& msg, const std::string& hint) {
  Raise(msg, EmptyDocPos, "", hint);
}
void NoltException(const std::string& msg, const TDocPos& docPos, const std::string& hint) {
  Raise(msg, docPos, "", hint);
}
void NoltException(const std::string& msg, TNoltDeclArgs decls, const std::string& hint) {
  Raise(msg, DocPosOf(decls), "", hint);
}

void NoltExceptionFmt(std::string_view fmt, TNoltFormatArgs args, const std::string& hint) {
  Raise(NoltFormat(fmt, args), EmptyDocPos, "", hint);
}
void NoltExceptionFmt(std::string_view fmt, TNoltFormatArgs args, const TDocPos& docPos,
                      const std::string& hint) {
  Raise(NoltFormat(fmt, args), docPos, "", hint);
}
void NoltExceptionFmt(std::string_view fmt, TNoltFormatArgs args, TNoltDeclArgs decls,
                      const std::string& hint) {
  Raise(NoltFormat(fmt, args), DocPosOf(decls), "", hint);
}

void NoltReraiseAt(const nlException& e, const TDocPos& docPos) {
  Raise(e.Error(), docPos, e.StackTrace(), e.Hint());
}
void NoltReraiseAt(const nlException& e, TNoltDeclArgs decls) {
  Raise(e.Error(), DocPosOf(decls), e.StackTrace(), e.Hint());
}

void NoltExceptionRuntime(const nlException& e, const std::string& stackTrace) {
  Raise(NoltFormat("Runtime error: \"%s\"", {e.Error()}), e.DocPos(), stackTrace, "");
}
void NoltExceptionRuntime(const std::exception& e, const std::string& stackTrace,
                          const TDocPos& docPos) {
  Raise(NoltFormat("Runtime error: \"%s\"", {e.what()}), docPos, stackTrace, "");
}
