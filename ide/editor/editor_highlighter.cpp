#include "ide/editor/editor_highlighter.h"

#include <Qsci/qsciscintilla.h>

#include <algorithm>
#include <cstring>

#include "core/settings.h"
#include "ide/controls/colors.h"

namespace {

using S = EHighlighterStyle;

constexpr const char* AttributeNames[] = {
#define TAVIK_HIGHLIGHTER_NAME(id, name) name,
    TAVIK_HIGHLIGHTER_ATTRIBUTES(TAVIK_HIGHLIGHTER_NAME)
#undef TAVIK_HIGHLIGHTER_NAME
};

// Sorted, lower case.
constexpr const char* ReservedWords[] = {
    "and",       "array",       "as",        "asm",        "begin",     "case",          "class",
    "const",     "constref",    "constructor", "destructor", "div",     "do",            "downto",
    "else",      "end",         "enum",      "except",     "exports",   "file",          "finalization",
    "finally",   "for",         "function",  "goto",       "if",        "implementation", "in",
    "inherited", "initialization", "inline", "interface",  "is",        "label",         "library",
    "mod",       "nil",         "not",       "object",     "of",        "on",            "operator",
    "or",        "out",         "packed",    "procedure",  "program",   "property",      "raise",
    "record",    "repeat",      "resourcestring", "set",   "shl",       "shr",           "string",
    "then",      "threadvar",   "to",        "try",        "type",      "union",         "unit",
    "until",     "uses",        "var",       "while",      "with",      "xor"};
constexpr const char* Modifiers[] = {"abstract",  "cdecl",     "deprecated", "experimental", "external", "forward",
                                     "native",    "overload",  "override",   "private",      "protected", "public",
                                     "published", "static",    "stdcall",    "strict",       "unimplemented", "virtual"};

bool InSorted(const char* const* Begin, const char* const* End, const char* Word) {
  const auto it = std::lower_bound(Begin, End, Word, [](const char* a, const char* b) { return std::strcmp(a, b) < 0; });
  return it != End && std::strcmp(*it, Word) == 0;
}

bool IsIdentStart(unsigned char C) { return C == '_' || ((C | 32) >= 'a' && (C | 32) <= 'z') || C >= 0x80; }
bool IsIdent(unsigned char C) { return IsIdentStart(C) || (C >= '0' && C <= '9'); }
bool IsDigit(unsigned char C) { return C >= '0' && C <= '9'; }
bool IsHex(unsigned char C) { return IsDigit(C) || ((C | 32) >= 'a' && (C | 32) <= 'f'); }

// Line state: bits 0-3 the range open at the line end, 4-11 the comment
// nesting depth, bit 12 a routine name is expected, 16-27 the block depth.
enum ERange : int { rNone, rBraceComment, rParenComment, rBraceDirective, rParenDirective, rString, rIDEDirective };
constexpr int ExpectNameBit = 1 << 12;

struct TScanner {
  const char* P;
  size_t N;
  char* Styles;
  const TCustomTokens* Custom;
  std::vector<TFoldNode>* Nodes;
  int Range = rNone, Depth = 0, Blocks = 0;
  bool ExpectName = false;
  int Line = 1;
  size_t LineStart = 0;

  void Fill(size_t From, size_t To, S Style) { std::memset(Styles + From, int(Style), To - From); }

  // To the closer (included) or the line end; nested openers deepen.
  size_t ScanRange(size_t I, const char* Closer, const char* Opener) {
    const size_t cl = std::strlen(Closer), ol = Opener ? std::strlen(Opener) : 0;
    while (I < N && P[I] != '\n' && P[I] != '\r') {
      if (ol && I + ol <= N && std::memcmp(P + I, Opener, ol) == 0) {
        ++Depth;
        I += ol;
      } else if (I + cl <= N && std::memcmp(P + I, Closer, cl) == 0) {
        I += cl;
        if (--Depth <= 0) {
          Depth = 0;
          Range = rNone;
          return I;
        }
      } else {
        ++I;
      }
    }
    return I;
  }

  size_t ContinueRange(size_t I) {
    const size_t from = I;
    switch (Range) {
      case rBraceComment: I = ScanRange(I, "}", "{"); Fill(from, I, S::Comment); break;
      case rParenComment: I = ScanRange(I, "*)", "(*"); Fill(from, I, S::Comment); break;
      case rBraceDirective: I = ScanRange(I, "}", nullptr); Fill(from, I, S::Directive); break;
      case rIDEDirective: I = ScanRange(I, "}", nullptr); Fill(from, I, S::IDEDirective); break;
      case rParenDirective: I = ScanRange(I, "*)", nullptr); Fill(from, I, S::Directive); break;
      case rString: {
        while (I < N && P[I] != '"' && P[I] != '\n' && P[I] != '\r') ++I;
        if (I < N && P[I] == '"') {
          ++I;
          Range = rNone;
        }
        Fill(from, I, S::String);
        break;
      }
      default: break;
    }
    return I;
  }

  void Node(size_t At, bool Open) {
    if (Open) {
      if (Nodes) Nodes->push_back({Line, int(At - LineStart) + 1, Blocks, true});
      ++Blocks;
    } else {
      if (Blocks > 0) --Blocks;
      if (Nodes) Nodes->push_back({Line, int(At - LineStart) + 1, Blocks, false});
    }
  }

  void Word(size_t From, size_t To) {
    char lower[24];
    const size_t len = To - From;
    S style = S::Identifier;
    bool known = len < sizeof(lower);
    if (known) {
      for (size_t k = 0; k < len; ++k) lower[k] = char(std::tolower((unsigned char)P[From + k]));
      lower[len] = 0;
    }
    const bool expected = ExpectName;
    ExpectName = false;
    if (known && InSorted(std::begin(ReservedWords), std::end(ReservedWords), lower)) {
      style = S::ReservedWord;
      const std::string_view w(lower, len);
      if (w == "begin" || w == "case" || w == "try" || w == "repeat" || w == "record" || w == "asm") Node(From, true);
      else if (w == "end" || w == "until") Node(From, false);
      else if (w == "procedure" || w == "function" || w == "constructor" || w == "destructor" || w == "operator")
        ExpectName = true;
    } else if (known && InSorted(std::begin(Modifiers), std::end(Modifiers), lower)) {
      style = S::Modifier;
    } else if (expected) {
      style = S::ProcedureHeaderName;
      // A qualified name (TType.Method) keeps the name style across the dots.
      if (To < N && P[To] == '.') ExpectName = true;
    }
    if (Custom && !Custom->empty() && known) {
      const auto it = Custom->find(std::string_view(lower, len));
      if (it != Custom->end()) {
        const int custom = TTavikEditorHighlighter::StyleOfKind(it->second);
        if (custom >= 0) style = S(custom);
      }
    }
    Fill(From, To, style);
  }

  // One token from I; returns the index after it.
  size_t Token(size_t I) {
    const unsigned char c = (unsigned char)P[I];
    size_t j = I + 1;
    if (c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v') {
      while (j < N && (P[j] == ' ' || P[j] == '\t' || P[j] == '\f' || P[j] == '\v')) ++j;
      Fill(I, j, S::Space);
      return j;
    }
    if (IsIdentStart(c)) {
      while (j < N && IsIdent((unsigned char)P[j])) ++j;
      Word(I, j);
      return j;
    }
    if (c != '.') ExpectName = false;
    if (IsDigit(c)) {
      while (j < N && IsDigit((unsigned char)P[j])) ++j;
      if (j + 1 < N && P[j] == '.' && IsDigit((unsigned char)P[j + 1])) {
        ++j;
        while (j < N && IsDigit((unsigned char)P[j])) ++j;
      }
      if (j < N && (P[j] | 32) == 'e') {
        size_t k = j + 1;
        if (k < N && (P[k] == '+' || P[k] == '-')) ++k;
        if (k < N && IsDigit((unsigned char)P[k])) {
          j = k;
          while (j < N && IsDigit((unsigned char)P[j])) ++j;
        }
      }
      Fill(I, j, S::Number);
      return j;
    }
    switch (c) {
      case '$':
        while (j < N && IsHex((unsigned char)P[j])) ++j;
        Fill(I, j, S::Number);
        return j;
      case '%':
        while (j < N && (P[j] == '0' || P[j] == '1')) ++j;
        Fill(I, j, j > I + 1 ? S::Number : S::Symbol);
        return j;
      case '&':
        while (j < N && P[j] >= '0' && P[j] <= '7') ++j;
        Fill(I, j, j > I + 1 ? S::Number : S::Symbol);
        return j;
      case '#':
        if (j < N && P[j] == '$') {
          ++j;
          while (j < N && IsHex((unsigned char)P[j])) ++j;
        } else {
          while (j < N && IsDigit((unsigned char)P[j])) ++j;
        }
        Fill(I, j, S::String);
        return j;
      case '\'':
        while (j < N && P[j] != '\n' && P[j] != '\r') {
          if (P[j] == '\'') {
            if (j + 1 < N && P[j + 1] == '\'') {
              j += 2;
              continue;
            }
            ++j;
            break;
          }
          ++j;
        }
        Fill(I, j, S::String);
        return j;
      case '"':
        Fill(I, j, S::String);
        Range = rString;
        return ContinueRange(j);
      case '/':
        if (j < N && P[j] == '/') {
          while (j < N && P[j] != '\n' && P[j] != '\r') ++j;
          Fill(I, j, S::Comment);
          return j;
        }
        break;
      case '{': {
        Depth = 1;
        const bool directive = j < N && P[j] == '$', ide = j < N && P[j] == '%';
        Range = directive ? rBraceDirective : ide ? rIDEDirective : rBraceComment;
        Fill(I, j, directive ? S::Directive : ide ? S::IDEDirective : S::Comment);
        return ContinueRange(j);
      }
      case '(':
        if (j < N && P[j] == '*') {
          Depth = 1;
          const bool directive = j + 1 < N && P[j + 1] == '$';
          Range = directive ? rParenDirective : rParenComment;
          Fill(I, j + 1, directive ? S::Directive : S::Comment);
          return ContinueRange(j + 1);
        }
        break;
      default:
        break;
    }
    // Symbols: a run of one character, and the two-character operators whole.
    if (j < N && ((c == ':' && P[j] == '=') || (c == '<' && (P[j] == '=' || P[j] == '>')) || (c == '>' && P[j] == '=') ||
                  ((c == '+' || c == '-' || c == '*' || c == '/') && P[j] == '=') || (c == '.' && P[j] == '.')))
      ++j;
    else if (c >= 0x80)
      while (j < N && ((unsigned char)P[j] & 0xC0) == 0x80) ++j;  // one character
    Fill(I, j, S::Symbol);
    return j;
  }

  int State() const {
    return (Range & 0xF) | ((std::min(Depth, 255) & 0xFF) << 4) | (ExpectName ? ExpectNameBit : 0) |
           ((std::min(Blocks, 0xFFF)) << 16);
  }

  void Run(int InitialState, std::vector<int>* LineStates) {
    Range = InitialState & 0xF;
    Depth = (InitialState >> 4) & 0xFF;
    ExpectName = (InitialState & ExpectNameBit) != 0;
    Blocks = FoldDepthOfState(InitialState);
    size_t i = 0;
    if (Range != rNone && N > 0) i = ContinueRange(0);
    while (i < N) {
      const char c = P[i];
      if (c == '\n' || c == '\r') {
        size_t j = i + 1;
        if (c == '\r' && j < N && P[j] == '\n') ++j;
        Fill(i, j, S::Space);
        if (LineStates) LineStates->push_back(State());
        ++Line;
        LineStart = j;
        i = j;
        if (Range != rNone && i < N) i = ContinueRange(i);
        continue;
      }
      i = Token(i);
    }
    if (LineStates && (N == 0 || (P[N - 1] != '\n' && P[N - 1] != '\r'))) LineStates->push_back(State());
  }
};

}  // namespace

const char* HighlighterAttributeName(int Style) {
  return Style >= 0 && Style < HighlighterStyleCount ? AttributeNames[Style] : "";
}

bool IsListedHighlighterAttribute(int Style) {
  return Style > int(S::Assembler) && Style < int(S::PasDocKeyword);
}

void ScanScriptText(const char* Text, size_t Length, int State, const TCustomTokens* CustomTokens,
                    char* Styles, std::vector<int>* LineStates, std::vector<TFoldNode>* Nodes, int FirstLine) {
  TScanner scanner{Text, Length, Styles, CustomTokens, Nodes};
  scanner.Line = FirstLine;
  scanner.Run(State, LineStates);
}

std::vector<TFoldNode> ScanFoldNodes(const std::string& Text) {
  std::vector<TFoldNode> nodes;
  std::string styles(Text.size(), '\0');
  ScanScriptText(Text.data(), Text.size(), 0, nullptr, styles.data(), nullptr, &nodes);
  return nodes;
}

TTavikEditorHighlighter::TTavikEditorHighlighter(QObject* Owner) : QsciLexerCustom(Owner) {
  ResetCustomTokens();
  try {
    FSettingHandler = TTavikSettings::RegisterChangeHandler(
        TavikSettings().Editor.CustomTokenAttris, {this, [this](TTavikSetting& s) { LoadCustomTokens(s.AsString()); }},
        true);
  } catch (const std::exception&) {
    // Without a settings store only "new" is a custom token.
  }
}

TTavikEditorHighlighter::~TTavikEditorHighlighter() = default;

QString TTavikEditorHighlighter::description(int Style) const {
  return Style >= 0 && Style < HighlighterStyleCount ? QString(AttributeNames[Style]) : QString();
}

const char* TTavikEditorHighlighter::wordCharacters() const {
  return "_0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ";
}

QColor TTavikEditorHighlighter::defaultColor(int Style) const {
  switch (S(Style)) {
    case S::ReservedWord: return QColor(199, 125, 187);
    case S::String: return QColor(232, 191, 106);
    case S::Symbol: return QColor(190, 20, 20);
    case S::Comment: return QColor(95, 130, 107);
    case S::Identifier: return QColor(242, 242, 242);
    case S::Number: return QColor(87, 170, 247);
    case S::Directive: return QColor(13, 161, 149);
    default: return editor() != nullptr ? editor()->color() : QColor(242, 242, 242);
  }
}

QFont TTavikEditorHighlighter::defaultFont(int Style) const {
  QFont font = QsciLexerCustom::defaultFont(Style);
  if (S(Style) == S::Comment || S(Style) == S::Directive) font.setBold(true);
  return font;
}

void TTavikEditorHighlighter::styleText(int Start, int End) {
  QsciScintilla* e = editor();
  if (e == nullptr || End <= Start) return;
  const long firstLine = e->SendScintilla(QsciScintillaBase::SCI_LINEFROMPOSITION, (unsigned long)Start);
  const long lastLine = e->SendScintilla(QsciScintillaBase::SCI_LINEFROMPOSITION, (unsigned long)std::max(Start, End - 1));
  const long from = e->SendScintilla(QsciScintillaBase::SCI_POSITIONFROMLINE, (unsigned long)firstLine);
  long to = e->SendScintilla(QsciScintillaBase::SCI_POSITIONFROMLINE, (unsigned long)(lastLine + 1));
  if (to < from) to = e->SendScintilla(QsciScintillaBase::SCI_GETLENGTH);
  const int state = firstLine > 0 ? int(e->SendScintilla(QsciScintillaBase::SCI_GETLINESTATE, (unsigned long)(firstLine - 1))) : 0;
  const QByteArray text = e->bytes(int(from), int(to));
  const size_t length = size_t(to - from);
  std::string styles(length, '\0');
  std::vector<int> states;
  states.reserve(size_t(lastLine - firstLine + 1));
  ScanScriptText(text.constData(), length, state, &FCustomTokens, styles.data(), &states);
  startStyling(int(from));
  e->SendScintilla(QsciScintillaBase::SCI_SETSTYLINGEX, (unsigned long)length, styles.data());
  int depth = FoldDepthOfState(state);
  for (size_t k = 0; k < states.size(); ++k) {
    const unsigned long line = (unsigned long)(firstLine + long(k));
    const int after = FoldDepthOfState(states[k]);
    int level = (QsciScintillaBase::SC_FOLDLEVELBASE + depth) | (after > depth ? QsciScintillaBase::SC_FOLDLEVELHEADERFLAG : 0);
    e->SendScintilla(QsciScintillaBase::SCI_SETFOLDLEVEL, line, long(level));
    e->SendScintilla(QsciScintillaBase::SCI_SETLINESTATE, line, long(states[k]));
    depth = after;
  }
}

void TTavikEditorHighlighter::ResetCustomTokens() {
  FCustomTokens.clear();
  AddCustomToken("new", 3);
}

void TTavikEditorHighlighter::AddCustomToken(const std::string& Token, int Kind) {
  std::string lower = Token;
  for (char& c : lower) c = char(std::tolower((unsigned char)c));
  FCustomTokens[lower] = Kind;
}

int TTavikEditorHighlighter::StyleOfKind(int Kind) {
  switch (Kind) {
    case 1: return int(S::Comment);
    case 2: return int(S::Identifier);
    case 3: return int(S::ReservedWord);
    case 4: return int(S::Modifier);
    case 6: return int(S::Number);
    case 7: return int(S::Space);
    case 8: return int(S::String);
    case 9: return int(S::Symbol);
    case 10: return int(S::Directive);
    default: return -1;
  }
}

void TTavikEditorHighlighter::LoadCustomTokens(const std::string& Setting) {
  // Only these attributes can be chosen, each with its kind.
  static constexpr std::pair<const char*, int> Choices[] = {
      {"Comment", 1}, {"Identifier", 2}, {"Reserved word", 3}, {"Modifier", 4},
      {"Number", 6},  {"String", 8},     {"Symbol", 9},        {"Directive", 10}};
  ResetCustomTokens();
  size_t start = 0;
  while (start <= Setting.size()) {
    size_t comma = Setting.find(',', start);
    if (comma == std::string::npos) comma = Setting.size();
    const std::string part = Setting.substr(start, comma - start);
    start = comma + 1;
    if (part.empty()) continue;
    const size_t eq = part.find('=');
    const std::string token = eq == std::string::npos ? std::string() : part.substr(0, eq);
    const std::string attribute = eq == std::string::npos ? std::string() : part.substr(eq + 1);
    for (const auto& [name, kind] : Choices)
      if (attribute == name) AddCustomToken(token, kind);
  }
  if (editor() != nullptr) editor()->recolor();
}

std::vector<std::string> TTavikEditorHighlighter::GetAttributeNames() {
  std::vector<std::string> names;
  for (int style = 0; style < HighlighterStyleCount; ++style)
    if (IsListedHighlighterAttribute(style)) names.push_back(AttributeNames[style]);
  return names;
}
