/*
 * Turns Pascal-like script text into one style byte per text byte, plus fold depths and fold
 * nodes, in a single forward pass. TScanner does the work: Run walks the lines, Token cuts the
 * tokens, and Word looks identifiers up in a shared keyword table and in the custom tokens.
 * Whatever is open at a line end is packed into an int, so a scan can resume at a line start from
 * the state of the line above. styleText relies on this: it keeps those ints in FLineStates and
 * rescans from the line it is asked for. Loading the custom token setting recolours the editor.
 */
#include "ide/editor/editor_highlighter.h"

#include <Qsci/qsciscintilla.h>

#include <algorithm>
#include <cstring>

#include "core/settings.h"
#include "ide/controls/colors.h"

namespace {

using S = EHighlighterStyle;

// Indexed by style number, so the order of the attribute list has to agree with the values of
// EHighlighterStyle.
constexpr const char* AttributeNames[] = {
#define TAVIK_HIGHLIGHTER_NAME(id, name) name,
    TAVIK_HIGHLIGHTER_ATTRIBUTES(TAVIK_HIGHLIGHTER_NAME)
#undef TAVIK_HIGHLIGHTER_NAME
};

// What a reserved word or modifier does besides its colour.
enum class EWord : unsigned char { Reserved, OpensBlock, ClosesBlock, NameFollows, Modifier };

// Find compares folded text byte for byte, so an entry with a capital letter would never match.
struct TKeyword {
  std::string_view Text;  // lower case
  EWord Kind;
};

// "end" and "until" both take one level off the block depth, whichever word opened it. Modifiers
// differ from reserved words in colour and have no effect on blocks or on the expected name.
constexpr TKeyword Keywords[] = {
    {"and", EWord::Reserved},         {"array", EWord::Reserved},        {"as", EWord::Reserved},
    {"asm", EWord::OpensBlock},       {"begin", EWord::OpensBlock},      {"case", EWord::OpensBlock},
    {"class", EWord::Reserved},       {"const", EWord::Reserved},        {"constref", EWord::Reserved},
    {"constructor", EWord::NameFollows}, {"destructor", EWord::NameFollows}, {"div", EWord::Reserved},
    {"do", EWord::Reserved},          {"downto", EWord::Reserved},       {"else", EWord::Reserved},
    {"end", EWord::ClosesBlock},      {"enum", EWord::Reserved},         {"except", EWord::Reserved},
    {"exports", EWord::Reserved},     {"file", EWord::Reserved},         {"finalization", EWord::Reserved},
    {"finally", EWord::Reserved},     {"for", EWord::Reserved},          {"function", EWord::NameFollows},
    {"goto", EWord::Reserved},        {"if", EWord::Reserved},           {"implementation", EWord::Reserved},
    {"in", EWord::Reserved},          {"inherited", EWord::Reserved},    {"initialization", EWord::Reserved},
    {"inline", EWord::Reserved},      {"interface", EWord::Reserved},    {"is", EWord::Reserved},
    {"label", EWord::Reserved},       {"library", EWord::Reserved},      {"mod", EWord::Reserved},
    {"nil", EWord::Reserved},         {"not", EWord::Reserved},          {"object", EWord::Reserved},
    {"of", EWord::Reserved},          {"on", EWord::Reserved},           {"operator", EWord::NameFollows},
    {"or", EWord::Reserved},          {"out", EWord::Reserved},          {"packed", EWord::Reserved},
    {"procedure", EWord::NameFollows}, {"program", EWord::Reserved},     {"property", EWord::Reserved},
    {"raise", EWord::Reserved},       {"record", EWord::OpensBlock},     {"repeat", EWord::OpensBlock},
    {"resourcestring", EWord::Reserved}, {"set", EWord::Reserved},       {"shl", EWord::Reserved},
    {"shr", EWord::Reserved},         {"string", EWord::Reserved},       {"then", EWord::Reserved},
    {"threadvar", EWord::Reserved},   {"to", EWord::Reserved},           {"try", EWord::OpensBlock},
    {"type", EWord::Reserved},        {"union", EWord::Reserved},        {"unit", EWord::Reserved},
    {"until", EWord::ClosesBlock},    {"uses", EWord::Reserved},         {"var", EWord::Reserved},
    {"while", EWord::Reserved},       {"with", EWord::Reserved},         {"xor", EWord::Reserved},
    {"abstract", EWord::Modifier},    {"cdecl", EWord::Modifier},        {"deprecated", EWord::Modifier},
    {"experimental", EWord::Modifier}, {"external", EWord::Modifier},    {"forward", EWord::Modifier},
    {"native", EWord::Modifier},      {"overload", EWord::Modifier},     {"override", EWord::Modifier},
    {"private", EWord::Modifier},     {"protected", EWord::Modifier},    {"public", EWord::Modifier},
    {"published", EWord::Modifier},   {"static", EWord::Modifier},       {"stdcall", EWord::Modifier},
    {"strict", EWord::Modifier},      {"unimplemented", EWord::Modifier}, {"virtual", EWord::Modifier}};

// Short runs compare and fill inline; a library call costs more than the
// work for a token of a few bytes.
inline bool SameBytes(const char* A, const char* B, size_t Length) {
  for (size_t k = 0; k < Length; ++k)
    if (A[k] != B[k]) return false;
  return true;
}

// Words longer than this are no keyword, nor a custom token.
constexpr size_t LongestFoldedWord = 23;

// The keywords by a hash of their text: a word is folded to lower case and
// hashed in one pass, then compared with at most a few entries.
class TKeywordTable {
public:
  static constexpr size_t Slots = 256;  // a power of two, over twice the words

  // Seeded with the length, then 31 * h + byte, wrapping as unsigned arithmetic does. "do" gives
  // (2 * 31 + 100) * 31 + 111 = 5133, and 5133 & 255 is slot 13. TScanner::Word repeats this
  // formula while folding; change both together or keywords are no longer found.
  static unsigned Hash(std::string_view Lower) {
    unsigned h = unsigned(Lower.size());
    for (char c : Lower) h = h * 31 + (unsigned char)c;
    return h;
  }

  // Linear probing: a word whose slot is taken moves to the next free one, going from 255 back to
  // 0. The slots point into the static Keywords array, so nothing is copied or freed.
  TKeywordTable() {
    for (const TKeyword& k : Keywords) {
      size_t slot = Hash(k.Text) & (Slots - 1);
      while (FSlots[slot] != nullptr) slot = (slot + 1) & (Slots - 1);
      FSlots[slot] = &k;
    }
  }

  // Walks the same probe sequence as the constructor and returns null at the first empty slot. The
  // loop has no other stop for an unknown word, so the table must never be full.
  const TKeyword* Find(std::string_view Lower, unsigned HashOfLower) const {
    for (size_t slot = HashOfLower & (Slots - 1);; slot = (slot + 1) & (Slots - 1)) {
      const TKeyword* k = FSlots[slot];
      if (k == nullptr || (k->Text.size() == Lower.size() && SameBytes(k->Text.data(), Lower.data(), Lower.size())))
        return k;
    }
  }

private:
  const TKeyword* FSlots[Slots] = {};
};

// Built on the first call and shared by all scanners after that; it is not changed once
// constructed.
const TKeywordTable& KeywordTable() {
  static const TKeywordTable table;
  return table;
}

// Only ASCII letters fold: a keyword or custom token never matches a byte
// of a multi-byte character.
inline char FoldCase(unsigned char C) { return char(unsigned(C - 'A') < 26u ? C | 32 : C); }

// Bytes from 0x80 up count as letters, so a name with multi-byte UTF-8 characters stays one token.
// The | 32 maps ASCII capitals onto the small letters for the range test.
bool IsIdentStart(unsigned char C) { return C == '_' || ((C | 32) >= 'a' && (C | 32) <= 'z') || C >= 0x80; }
bool IsIdent(unsigned char C) { return IsIdentStart(C) || (C >= '0' && C <= '9'); }
bool IsDigit(unsigned char C) { return C >= '0' && C <= '9'; }
bool IsHex(unsigned char C) { return IsDigit(C) || ((C | 32) >= 'a' && (C | 32) <= 'f'); }

// Line state: bits 0-3 the range open at the line end, 4-11 the comment
// nesting depth, bit 12 a routine name is expected, 16-27 the block depth.
enum ERange : int { rNone, rBraceComment, rParenComment, rBraceDirective, rParenDirective, rString, rIDEDirective };
constexpr int ExpectNameBit = 1 << 12;

// State of one scan over N bytes at P. Styles must have room for N bytes. Custom and Nodes may be
// null: without custom tokens CustomLengths stays 0, and without Nodes just the depth is counted.
// ScanScriptText initialises the first five fields by position, so their order matters.
struct TScanner {
  const char* P;
  size_t N;
  char* Styles;
  const TCustomTokens* Custom;
  std::vector<TFoldNode>* Nodes;
  const TKeywordTable& Keywords = KeywordTable();
  // Bit n set: some custom token has n bytes (a quick no for most words).
  unsigned CustomLengths = 0;
  // Depth counts nested comment openers and means something only while a range is open; Blocks
  // counts open code blocks and runs on through the whole text.
  int Range = rNone, Depth = 0, Blocks = 0;
  // Set after a word such as "procedure" and kept over spaces and line breaks until the next word
  // or other token.
  bool ExpectName = false;
  int Line = 1;
  // Offset of the current line's first byte, from which Node works out its column.
  size_t LineStart = 0;

  // To is exclusive and must not be below From: the unsigned difference would wrap to a huge
  // length. An empty run writes nothing.
  void Fill(size_t From, size_t To, S Style) {
    if (To - From > 16) {
      std::memset(Styles + From, int(Style), To - From);
      return;
    }
    for (size_t k = From; k < To; ++k) Styles[k] = char(Style);
  }

  // To the closer (included) or the line end; nested openers deepen.
  size_t ScanRange(size_t I, const char* Closer, const char* Opener) {
    // Depth must already count the opener that began the range. In "{a{b}c}" it goes 1, 2 at the
    // inner brace, 1 at the first closer and 0 at the last, which ends the comment there. With a
    // null Opener nothing nests and the first closer ends the range. At a line break the scan
    // stops before the break with Range still set, so the range carries on in the next line.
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
      // A double-quoted string has no nesting and no escapes: the next quote ends it, and a line
      // break leaves it open.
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

  // An opener records the depth before it is counted and a closer the depth after, so a matching
  // pair carries the same number: an outermost "begin" and its "end" both get 0. Columns are
  // 1-based and count bytes. A closer with nothing open leaves the depth at 0 but is still
  // recorded.
  void Node(size_t At, bool Open) {
    if (Open) {
      if (Nodes) Nodes->push_back({Line, int(At - LineStart) + 1, Blocks, true});
      ++Blocks;
    } else {
      if (Blocks > 0) --Blocks;
      if (Nodes) Nodes->push_back({Line, int(At - LineStart) + 1, Blocks, false});
    }
  }

  // Styles one identifier and applies its side effects. The expected name is used up by whatever
  // word comes next; a keyword in that place keeps its keyword style.
  void Word(size_t From, size_t To) {
    const size_t len = To - From;
    S style = S::Identifier;
    const bool expected = ExpectName;
    ExpectName = false;
    // This test keeps the fold below inside its fixed buffer and the length shift within 32 bits.
    if (len > LongestFoldedWord) {
      if (expected) NameAt(To, style);
      Fill(From, To, style);
      return;
    }
    char lower[LongestFoldedWord];
    // Must give the same value as TKeywordTable::Hash for the folded word.
    unsigned hash = unsigned(len);
    for (size_t k = 0; k < len; ++k) {
      lower[k] = FoldCase((unsigned char)P[From + k]);
      hash = hash * 31 + (unsigned char)lower[k];
    }
    const std::string_view word(lower, len);
    const TKeyword* keyword = Keywords.Find(word, hash);
    if (keyword == nullptr) {
      if (expected) NameAt(To, style);
    } else if (keyword->Kind == EWord::Modifier) {
      style = S::Modifier;
    } else {
      style = S::ReservedWord;
      if (keyword->Kind == EWord::OpensBlock) Node(From, true);
      else if (keyword->Kind == EWord::ClosesBlock) Node(From, false);
      else if (keyword->Kind == EWord::NameFollows) ExpectName = true;
    }
    // With "new" as the sole custom token just bit 3 is set, so words of other lengths skip the
    // map lookup. A null Custom is never followed, as no bit is set then.
    if (CustomLengths & (1u << len)) {
      const auto it = Custom->find(word);
      if (it != Custom->end()) {
        // The custom style replaces the colour alone: a block word among the custom tokens still
        // opens or closes its block. A kind without a style gives -1 and leaves the word as it
        // was.
        const int custom = TTavikEditorHighlighter::StyleOfKind(it->second);
        if (custom >= 0) style = S(custom);
      }
    }
    Fill(From, To, style);
  }

  // A routine's name; a qualified one (TType.Method) keeps the name style
  // across the dots.
  void NameAt(size_t To, S& Style) {
    // In "procedure TForm.Click;" the dot right after TForm renews the expectation, so Click is
    // styled as a name too. In "function Foo: Integer" nothing renews it and Integer stays an
    // identifier.
    Style = S::ProcedureHeaderName;
    if (To < N && P[To] == '.') ExpectName = true;
  }

  // One token from I; returns the index after it.
  size_t Token(size_t I) {
    // Needs I < N. The result is at least I + 1, which is what guarantees that Run's loop ends.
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
    // Spaces and words have returned by now. A dot keeps the expectation for a qualified name;
    // other characters, a comment's opener included, drop it.
    if (c != '.') ExpectName = false;
    if (IsDigit(c)) {
      while (j < N && IsDigit((unsigned char)P[j])) ++j;
      // The dot belongs to the number only with a digit behind it, so "1..5" becomes 1, the symbol
      // ".." and 5.
      if (j + 1 < N && P[j] == '.' && IsDigit((unsigned char)P[j + 1])) {
        ++j;
        while (j < N && IsDigit((unsigned char)P[j])) ++j;
      }
      if (j < N && (P[j] | 32) == 'e') {
        // Looks ahead with k and moves j only once a digit is found: "1e+5" is one number, while
        // "2e" is the number 2 followed by the identifier e.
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
      // Without a binary digit behind it the sign is a plain symbol; '&' below works the same way
      // with octal digits.
      case '%':
        while (j < N && (P[j] == '0' || P[j] == '1')) ++j;
        Fill(I, j, j > I + 1 ? S::Number : S::Symbol);
        return j;
      case '&':
        while (j < N && P[j] >= '0' && P[j] <= '7') ++j;
        Fill(I, j, j > I + 1 ? S::Number : S::Symbol);
        return j;
      // Character codes such as #13 or #$0D take the string colour.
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
        // A doubled quote stays inside, so 'it''s' is one string. An unclosed one ends at the line
        // end and, unlike a double-quoted string, opens no range for the next line.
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
        // Counts the brace just read. The marker behind it picks the range, and just the plain
        // comment nests.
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
          // Goes on after the star, so that "(*)" does not close itself with the star of its own
          // opener.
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

  // Packs what Run unpacks. A line ending in a comment two deep inside one block gives 1 | 2 << 4
  // | 1 << 16 = 65569. The caps of 255 and 4095 stop a deep nesting from spilling into the
  // neighbouring bits.
  int State() const {
    return (Range & 0xF) | ((std::min(Depth, 255) & 0xFF) << 4) | (ExpectName ? ExpectNameBit : 0) |
           ((std::min(Blocks, 0xFFF)) << 16);
  }

  // Appends one state per line break, and one more for a last line without a break or for empty
  // text: "a\nb" adds two, "a\n" one. Callers that index the states by line depend on this count.
  void Run(int InitialState, std::vector<int>* LineStates) {
    Range = InitialState & 0xF;
    Depth = (InitialState >> 4) & 0xFF;
    ExpectName = (InitialState & ExpectNameBit) != 0;
    Blocks = FoldDepthOfState(InitialState);
    size_t i = 0;
    // The piece may begin inside a comment or string opened above it; this has to be finished
    // before tokens are cut.
    if (Range != rNone && N > 0) i = ContinueRange(0);
    while (i < N) {
      const char c = P[i];
      if (c == '\n' || c == '\r') {
        size_t j = i + 1;
        // CR LF is one break; a CR or LF alone is one as well.
        if (c == '\r' && j < N && P[j] == '\n') ++j;
        Fill(i, j, S::Space);
        if (LineStates) LineStates->push_back(State());
        ++Line;
        LineStart = j;
        i = j;
        // On an empty line this returns at once and the next turn records the unchanged state.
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

// Both bounds are exclusive and rest on the order of the style enum: a style added between them
// becomes listed.
bool IsListedHighlighterAttribute(int Style) {
  return Style > int(S::Assembler) && Style < int(S::PasDocKeyword);
}

// Writes exactly Length bytes to Styles and appends to LineStates and Nodes without clearing them,
// which lets styleText collect several pieces in one vector. State is 0 at the start of a text,
// otherwise the state of the line above.
void ScanScriptText(const char* Text, size_t Length, int State, const TCustomTokens* CustomTokens,
                    char* Styles, std::vector<int>* LineStates, std::vector<TFoldNode>* Nodes, int FirstLine) {
  TScanner scanner{Text, Length, Styles, CustomTokens, Nodes};
  scanner.Line = FirstLine;
  if (CustomTokens != nullptr)
    for (const auto& [token, kind] : *CustomTokens)
      if (token.size() <= LongestFoldedWord) scanner.CustomLengths |= 1u << token.size();
  scanner.Run(State, LineStates);
}

// The scanner writes styles unconditionally, so it gets a buffer that is then dropped. Custom
// tokens are left out because they affect colours, not blocks.
std::vector<TFoldNode> ScanFoldNodes(const std::string& Text) {
  std::vector<TFoldNode> nodes;
  std::string styles(Text.size(), '\0');
  ScanScriptText(Text.data(), Text.size(), 0, nullptr, styles.data(), nullptr, &nodes);
  return nodes;
}

// The default token is set first, so it is there even if registering the handler throws.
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

// An empty description tells QScintilla that the number is not a style of this lexer.
QString TTavikEditorHighlighter::description(int Style) const {
  return Style >= 0 && Style < HighlighterStyleCount ? QString(AttributeNames[Style]) : QString();
}

// The component's own notion of a word; the scanner goes by IsIdent, so a change here does not
// alter the colouring.
const char* TTavikEditorHighlighter::wordCharacters() const {
  return "_0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ";
}

// Styles without a colour of their own follow the editor's text colour, or a light grey while the
// lexer is attached to no editor.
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

// Widens the request to whole lines, since states exist per line, and leaves FLineStates ending at
// the last line styled.
void TTavikEditorHighlighter::styleText(int Start, int End) {
  QsciScintilla* e = editor();
  if (e == nullptr || End <= Start) return;
  const long firstLine = e->SendScintilla(QsciScintillaBase::SCI_LINEFROMPOSITION, (unsigned long)Start);
  // End is exclusive: taking its own line would restyle one line too many when the range ends just
  // after a break.
  const long lastLine = e->SendScintilla(QsciScintillaBase::SCI_LINEFROMPOSITION, (unsigned long)std::max(Start, End - 1));
  const long length = e->SendScintilla(QsciScintillaBase::SCI_GETLENGTH);
  // The component asks from the line of its styled end, or from an earlier
  // line after a change: the states of the lines above are all current, and
  // those from here on are written anew as the lines are styled.
  FLineStates.resize(size_t(firstLine));
  // The first line has none above it and starts with nothing open.
  int state = firstLine > 0 ? FLineStates.back() : 0;
  long from = e->SendScintilla(QsciScintillaBase::SCI_POSITIONFROMLINE, (unsigned long)firstLine);
  // Sets the styling position once; each SCI_SETSTYLINGEX below moves it on by the bytes it
  // styled, so the pieces must follow one another without gaps.
  startStyling(int(from));
  // A few thousand lines at a time, read in place: styling a whole big file
  // needs no copy of its text nor a style buffer of its size.
  constexpr long LinesPerPiece = 4096;
  std::string styles;
  for (long line = firstLine; line <= lastLine; line += LinesPerPiece) {
    const long pieceEnd = std::min(lastLine + 1, line + LinesPerPiece);
    long to = e->SendScintilla(QsciScintillaBase::SCI_POSITIONFROMLINE, (unsigned long)pieceEnd);
    // A line past the last one can yield -1; the piece then runs to the end of the text.
    if (to < from) to = length;
    // This points into the component's own buffer, so it is read before the next call that changes
    // the document and not kept.
    const auto* text = reinterpret_cast<const char*>(
        e->SendScintilla(QsciScintillaBase::SCI_GETRANGEPOINTER, (unsigned long)from, long(to - from)));
    styles.resize(size_t(to - from));
    ScanScriptText(text, styles.size(), state, &FCustomTokens, styles.data(), &FLineStates);
    e->SendScintilla(QsciScintillaBase::SCI_SETSTYLINGEX, (unsigned long)styles.size(), styles.data());
    // A changed fold level costs the component a notice and a repaint of
    // the margin: only the changed ones are set.
    int depth = FoldDepthOfState(state);
    // A line's level is the depth before it, and it is a fold header when the depth after it is
    // greater. A "begin" line at depth 0 is a header at the base level, its body is at base + 1,
    // and so is the "end" line, which thus folds away with the body. "begin end" on one line makes
    // no header.
    for (size_t k = size_t(line); k < FLineStates.size(); ++k) {
      const int after = FoldDepthOfState(FLineStates[k]);
      const long level =
          (QsciScintillaBase::SC_FOLDLEVELBASE + depth) | (after > depth ? QsciScintillaBase::SC_FOLDLEVELHEADERFLAG : 0);
      if (e->SendScintilla(QsciScintillaBase::SCI_GETFOLDLEVEL, (unsigned long)k) != level)
        e->SendScintilla(QsciScintillaBase::SCI_SETFOLDLEVEL, (unsigned long)k, level);
      depth = after;
    }
    // A scan adds at least one state, so back() is valid here; it carries open ranges and block
    // depth into the next piece.
    state = FLineStates.back();
    from = to;
  }
}

void TTavikEditorHighlighter::ResetCustomTokens() {
  FCustomTokens.clear();
  AddCustomToken("new", 3);
}

// Stored in lower case because Word looks up the folded text. Adding a token again replaces its
// kind. The editor is not recoloured here; LoadCustomTokens does that once at the end.
void TTavikEditorHighlighter::AddCustomToken(const std::string& Token, int Kind) {
  std::string lower = Token;
  for (char& c : lower) c = char(std::tolower((unsigned char)c));
  FCustomTokens[lower] = Kind;
}

// Maps the kind numbers kept with the tokens to styles; -1 means the word keeps the style it would
// have anyway.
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

// Reads a list such as "foo=Comment,bar=Number" and replaces all earlier tokens with it, "new"
// excepted. Names are matched exactly, with no trimming and no folding of case, and entries with
// an unknown name are skipped. For a token listed twice the later entry counts.
void TTavikEditorHighlighter::LoadCustomTokens(const std::string& Setting) {
  // Only these attributes can be chosen, each with its kind.
  static constexpr std::pair<const char*, int> Choices[] = {
      {"Comment", 1}, {"Identifier", 2}, {"Reserved word", 3}, {"Modifier", 4},
      {"Number", 6},  {"String", 8},     {"Symbol", 9},        {"Directive", 10}};
  ResetCustomTokens();
  size_t start = 0;
  // Ends because start goes to one past the comma, or past the end of the text after the last
  // part. An empty setting or a trailing comma yields an empty part, which is skipped.
  while (start <= Setting.size()) {
    size_t comma = Setting.find(',', start);
    if (comma == std::string::npos) comma = Setting.size();
    const std::string part = Setting.substr(start, comma - start);
    start = comma + 1;
    if (part.empty()) continue;
    // Splits at the first '='. A part without one gets an empty attribute, which matches none of
    // the choices.
    const size_t eq = part.find('=');
    const std::string token = eq == std::string::npos ? std::string() : part.substr(0, eq);
    const std::string attribute = eq == std::string::npos ? std::string() : part.substr(eq + 1);
    for (const auto& [name, kind] : Choices)
      if (attribute == name) AddCustomToken(token, kind);
  }
  // Text already styled keeps its old colours until it is scanned again; before the lexer is
  // attached there is no text to restyle.
  if (editor() != nullptr) editor()->recolor();
}

std::vector<std::string> TTavikEditorHighlighter::GetAttributeNames() {
  std::vector<std::string> names;
  for (int style = 0; style < HighlighterStyleCount; ++style)
    if (IsListedHighlighterAttribute(style)) names.push_back(AttributeNames[style]);
  return names;
}
