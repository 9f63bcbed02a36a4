// The script highlighter: styles script text for the editor, gives the
// component its fold levels, and keeps a table of custom tokens (words
// coloured with a chosen attribute whatever they are otherwise; "new" is
// always a reserved word). The scanner is its own: it needs every raw token,
// directives and skipped text too, and must never fail on bad text.
#pragma once

#include <Qsci/qscilexercustom.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

class TManagedTavikSetting;

// Lower-case token text to custom-token kind; looked up without copying.
using TCustomTokens = std::map<std::string, int, std::less<>>;

// One style per attribute, in the attribute order; the last four are
// never produced (the attribute list leaves them out).
#define TAVIK_HIGHLIGHTER_ATTRIBUTES(X) \
  X(Assembler, "Assembler")             \
  X(Comment, "Comment")                 \
  X(IDEDirective, "IDE Directive")      \
  X(Identifier, "Identifier")           \
  X(ReservedWord, "Reserved word")      \
  X(Modifier, "Modifier")               \
  X(Number, "Number")                   \
  X(Space, "Space")                     \
  X(String, "String")                   \
  X(Symbol, "Symbol")                   \
  X(ProcedureHeaderName, "Procedure header name") \
  X(CaseLabel, "Case label")            \
  X(Directive, "Directive")             \
  X(PasDocKeyword, "PasDoc-Keyword")    \
  X(PasDocSymbol, "PasDoc-Symbol")      \
  X(PasDocUnknown, "PasDoc-Unknown")

enum class EHighlighterStyle : int {
#define TAVIK_HIGHLIGHTER_STYLE(id, name) id,
  TAVIK_HIGHLIGHTER_ATTRIBUTES(TAVIK_HIGHLIGHTER_STYLE)
#undef TAVIK_HIGHLIGHTER_STYLE
  Count
};
constexpr int HighlighterStyleCount = int(EHighlighterStyle::Count);
const char* HighlighterAttributeName(int Style);
// Whether the attribute list (and so the colour file) carries the style.
bool IsListedHighlighterAttribute(int Style);

// A block opening or closing word on a line: begin, case, try, repeat,
// record, asm open; end and until close. Level is the nesting depth before
// the node (an opening begin at top level has Level 0, its end too).
struct TFoldNode {
  int Line;    // 1-based
  int Column;  // 1-based byte column of the word
  int Level;
  bool Open;
};

// The scanner over a run of whole lines. State is the value carried from
// the end of the line before (0 at the start of the text); Styles receives
// one style byte per byte of Text; LineStates the state after each line
// (line breaks included, a last line without one too).
void ScanScriptText(const char* Text, size_t Length, int State, const TCustomTokens* CustomTokens,
                    char* Styles, std::vector<int>* LineStates, std::vector<TFoldNode>* Nodes = nullptr,
                    int FirstLine = 1);
// The fold level (block nesting) a line state carries.
inline int FoldDepthOfState(int State) { return (State >> 16) & 0xFFF; }
// Every fold node of a text.
std::vector<TFoldNode> ScanFoldNodes(const std::string& Text);

class TTavikEditorHighlighter : public QsciLexerCustom {
public:
  explicit TTavikEditorHighlighter(QObject* Owner = nullptr);
  ~TTavikEditorHighlighter() override;

  const char* language() const override { return "Tavik"; }
  QString description(int Style) const override;
  void styleText(int Start, int End) override;
  QColor defaultColor(int Style) const override;
  QFont defaultFont(int Style) const override;
  bool caseSensitive() const override { return false; }
  const char* wordCharacters() const override;

  // Custom tokens: lower-case text to kind (1 Comment, 2 Identifier,
  // 3 Reserved word, 4 Modifier, 6 Number, 7 Space, 8 String, 9 Symbol,
  // 10 Directive); other kinds colour nothing.
  void ResetCustomTokens();
  void AddCustomToken(const std::string& Token, int Kind);
  const TCustomTokens& CustomTokens() const { return FCustomTokens; }
  // `Editor.CustomTokenAttris`: "token=Attribute name,..." (exact names).
  void LoadCustomTokens(const std::string& Setting);
  // The attribute names the lists show (the four never produced left out).
  static std::vector<std::string> GetAttributeNames();
  // The style a custom-token kind colours with, -1 for none.
  static int StyleOfKind(int Kind);

private:
  TCustomTokens FCustomTokens;
  // The scanner's state after each styled line, from the first line on.
  std::vector<int> FLineStates;
  std::unique_ptr<TManagedTavikSetting> FSettingHandler;
};
