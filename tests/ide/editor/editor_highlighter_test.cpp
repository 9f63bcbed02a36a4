/*
 * Script text is scanned into one style byte per text byte, and the tests read those bytes back to
 * see how each word was classed. Most call the scanner directly through the two helpers below; the
 * later ones let an editor style the text and read the result from Scintilla. A scan can stop at a
 * line end and go on from the state recorded there, so several tests compare a resumed or
 * piecewise scan with one scan of the whole text. Tests that change a setting create the settings
 * first and free them only after their editors are gone.
 */
#include <gtest/gtest.h>

#include "core/settings.h"
#include "ide/editor/editor.h"
#include "ide/editor/editor_highlighter.h"

namespace {

using S = EHighlighterStyle;

// The style of every byte of Text, scanned from the start.
std::string Styles(const std::string& Text, const TCustomTokens* Custom = nullptr,
                   std::vector<int>* States = nullptr) {
  // The scanner writes into this buffer by position, so it must be exactly as long as the text.
  std::string styles(Text.size(), '\0');
  // The start state 0 means that the text begins outside any comment or string. States, when
  // given, receives one state per line, the one in force at that line's end.
  ScanScriptText(Text.data(), Text.size(), 0, Custom, styles.data(), States);
  return styles;
}

// Looks at the first byte of the first occurrence of Part, so Part must occur in Text and must not
// turn up earlier inside another word.
S StyleAt(const std::string& Text, const std::string& Part, const TCustomTokens* Custom = nullptr) {
  return S(Styles(Text, Custom)[Text.find(Part)]);
}

// Each part is looked up at its first occurrence: "x" is the parameter in the header, not the
// variable assigned below. The "d }" part shows that a brace inside a "(*" comment does not end
// it, and "lines\"" that a double-quoted string runs on over a line end.
TEST(Highlighter, TokensTakeTheirAttributes) {
  const std::string text =
      "procedure TFoo.Bar(x: Int32); overload;\n"
      "begin // note\n"
      "  x := $1F + 12.5e3 + #13 + 'it''s';\n"
      "  {$IFDEF X} {%MAINFILE a} (* c { d } *) \"two\n"
      "lines\" y\n"
      "end;";
  const struct {
    const char* Part;
    S Style;
  } cases[] = {
      {"procedure", S::ReservedWord}, {"TFoo", S::ProcedureHeaderName}, {"Bar", S::ProcedureHeaderName},
      {"x", S::Identifier},          {"overload", S::Modifier},       {"// note", S::Comment},
      {"$1F", S::Number},             {"12.5e3", S::Number},           {"#13", S::String},
      {"'it''s'", S::String},         {":=", S::Symbol},               {"{$IFDEF", S::Directive},
      {"{%MAIN", S::IDEDirective},    {"(* c", S::Comment},            {"d }", S::Comment},
      {"*)", S::Comment},             {"\"two", S::String},            {"lines\"", S::String},
      {"y\n", S::Identifier},          {"end", S::ReservedWord},
  };
  const std::string styles = Styles(text);
  for (const auto& c : cases) {
    const size_t at = text.find(c.Part);
    ASSERT_NE(at, std::string::npos) << c.Part;
    // The whole part is checked, not just its first byte, so a token that changes style halfway is
    // caught, such as a number that ends at its decimal point.
    for (size_t k = 0; k < std::strlen(c.Part); ++k) {
      // Blanks and line ends inside a part are left out, so the test does not say which style they
      // get.
      if (text[at + k] == ' ' || text[at + k] == '\n') continue;
      EXPECT_EQ(S(styles[at + k]), c.Style) << c.Part << " @" << k;
    }
  }
}

// The first line opens two braces and closes one, so the comment is still one level deep at its
// end; the "}" after "still" closes it and the "x" behind it is code again.
TEST(Highlighter, NestedCommentsAndStringsCarryAcrossLines) {
  std::vector<int> states;
  const std::string text = "{ a { b }\nstill } x\n\"open\nclosed\" z";
  const std::string styles = Styles(text, nullptr, &states);
  EXPECT_EQ(S(styles[text.find("still")]), S::Comment);
  EXPECT_EQ(S(styles[text.find("x\n")]), S::Identifier);
  EXPECT_EQ(S(styles[text.find("closed")]), S::String);
  EXPECT_EQ(S(styles[text.find("z")]), S::Identifier);
  // The last line has no line end and still gets a state, which makes four.
  ASSERT_EQ(states.size(), 4u);
  EXPECT_NE(states[0], 0);  // inside the comment
  EXPECT_EQ(states[1], 0);
  // Scanning the second line alone from the first line's state gives the same.
  const std::string second = "still } x\n";
  std::string part(second.size(), '\0');
  // Given the state recorded after line one, the scanner treats "still" as comment text. From
  // state 0 it would see an ordinary word and then a stray brace.
  ScanScriptText(second.data(), second.size(), states[0], nullptr, part.data(), nullptr);
  EXPECT_EQ(part, styles.substr(text.find("still"), second.size()));
}

// A node is made where a block opens and where it closes; "if a then" makes none. Lines and
// columns count from 1, so the inner begin behind two blanks is at column 3. Levels count from 0,
// and a closing node has the level of the node that opened its block, which is how the two can be
// paired.
TEST(Highlighter, FoldNodesHaveColumnsAndLevels) {
  const auto nodes = ScanFoldNodes("begin\n  if a then\n  begin\n  end;\nend.");
  ASSERT_EQ(nodes.size(), 4u);
  EXPECT_EQ((std::vector<int>{nodes[0].Line, nodes[0].Column, nodes[0].Level, nodes[0].Open}), (std::vector<int>{1, 1, 0, 1}));
  EXPECT_EQ((std::vector<int>{nodes[1].Line, nodes[1].Column, nodes[1].Level, nodes[1].Open}), (std::vector<int>{3, 3, 1, 1}));
  EXPECT_EQ((std::vector<int>{nodes[2].Line, nodes[2].Column, nodes[2].Level, nodes[2].Open}), (std::vector<int>{4, 3, 1, 0}));
  EXPECT_EQ((std::vector<int>{nodes[3].Line, nodes[3].Column, nodes[3].Level, nodes[3].Open}), (std::vector<int>{5, 1, 0, 0}));
}

// Custom tokens give single words a style of their own. The word "new" is there without being
// loaded, is matched in any case, and outlives each load; all other words are replaced by the next
// load.
TEST(Highlighter, CustomTokens) {
  TTavikEditorHighlighter highlighter;
  // The tokens are fetched anew at each call, so a check after LoadCustomTokens sees the words
  // just loaded.
  auto style = [&](const std::string& Text, const std::string& Word) {
    return StyleAt(Text, Word, &highlighter.CustomTokens());
  };
  EXPECT_EQ(style("x := new T; New(y)", "new"), S::ReservedWord);
  EXPECT_EQ(style("x := new T; New(y)", "New"), S::ReservedWord);
  // The list mixes good items with ones that have no effect: an attribute name in the wrong case,
  // an empty item between two commas, and a word without "=". The item for "baz" names an existing
  // attribute, Space, yet the word stays an identifier.
  highlighter.LoadCustomTokens("foo=reserved word,bar=Reserved word,,baz=Space,qux=Number,nothing");
  EXPECT_EQ(style("foo", "foo"), S::Identifier);  // the name's case must match exactly
  EXPECT_EQ(style("BAR", "BAR"), S::ReservedWord);
  EXPECT_EQ(style("baz", "baz"), S::Identifier);
  EXPECT_EQ(style("qux", "qux"), S::Number);
  EXPECT_EQ(style("new", "new"), S::ReservedWord);
  // An empty list takes the loaded words away again and leaves one entry, "new".
  highlighter.LoadCustomTokens("");
  EXPECT_EQ(style("bar", "bar"), S::Identifier);
  EXPECT_EQ(highlighter.CustomTokens().size(), 1u);
  const std::vector<std::string> names = TTavikEditorHighlighter::GetAttributeNames();
  // The order is compared along with the names, so adding or moving an attribute must be followed
  // here.
  EXPECT_EQ(names, (std::vector<std::string>{"Comment", "IDE Directive", "Identifier", "Reserved word", "Modifier",
                                             "Number", "Space", "String", "Symbol", "Procedure header name",
                                             "Case label", "Directive"}));
}

TEST(Highlighter, TheSettingReachesEveryEditor) {
  CreateTavikSettings();
  {
    // The inner block ends the editor's life before FreeTavikSettings runs, so no editor outlives
    // the settings it listens to. The editor exists before the value is set, so the change has to
    // reach it by notification and not at construction.
    TTavikEditor editor;
    TavikSettings().Editor.CustomTokenAttris->SetValue(std::string("Widget=String"));
    // Words are stored in lower case, which is what lets "Widget" in the text match whatever its
    // spelling.
    EXPECT_EQ(editor.Highlighter()->CustomTokens().count("widget"), 1u);
    editor.SetText("x := Widget;");
    // Column 8 is inside "Widget", which starts at column 6; column 3 further down is on the ":=".
    // The attribute is asked for as "string", so this query ignores case, unlike the list of
    // custom tokens.
    editor.SetCaret(1, 8);
    EXPECT_TRUE(editor.IsHighlighterAttribute({"string"}));
    editor.SetCaret(1, 3);
    EXPECT_FALSE(editor.IsHighlighterAttribute({"String", "Comment"}));
    TavikSettings().Editor.CustomTokenAttris->SetDefault();
  }
  FreeTavikSettings();
}

TEST(Highlighter, TheCaretQueryStylesFromTheCaretsLine) {
  TTavikEditor editor;
  editor.SetText("{ a comment\nstill it }\nx := 'text';\ny := 1;\n");
  // A comment begun on an earlier line is seen from the caret's line.
  editor.SetCaret(2, 3);
  EXPECT_TRUE(editor.IsHighlighterAttribute({"Comment"}));
  editor.SetCaret(3, 9);
  EXPECT_TRUE(editor.IsHighlighterAttribute({"String"}));
  // The lines above the caret's are left as they are styled.
  const int marked = 31;
  editor.SendScintilla(QsciScintillaBase::SCI_STARTSTYLING, 0UL);
  editor.SendScintilla(QsciScintillaBase::SCI_SETSTYLING, 4UL, long(marked));
  editor.SendScintilla(QsciScintillaBase::SCI_STARTSTYLING, (unsigned long)editor.Offset(4, 1));
  editor.SetCaret(4, 3);
  EXPECT_FALSE(editor.IsHighlighterAttribute({"Comment", "String"}));
  EXPECT_EQ(editor.SendScintilla(QsciScintillaBase::SCI_GETSTYLEAT, 0UL), marked);
}

// The editor styles a long range in pieces of lines, keeping each line's
// state itself: the styles and fold levels it sets are those of one scan of
// the whole text, for ranges that open at one line and close thousands of
// lines later, across CRLF and CR line ends, with mixed-case keywords and
// words as long as the keyword lookup reads.
TEST(Highlighter, TheEditorStylesLongTextsAsOneScan) {
  // The eight pieces repeat to give 20,000 lines. The two long words have 23 and 24 letters, and
  // "beginx" starts like a keyword without being one.
  const std::string lines[] = {
      "PROCEDURE TFoo.Bar; Begin { open",     "  still (* nested *) comment\r\n",
      "} END; \"a string\r",                 "  going on\" ReCoRd x: Int32; end;",
      "abcdefghijklmnopqrstuvw abcdefghijklmnopqrstuvwx beginx Until Repeat",
      "(* paren $FF 'x' \n",                   "  *) 'it''s' #13 // c",
      "{$IFDEF X} {%MAIN} asm nop end; try finally end; caSE x of 1: ; end;"};
  std::string text;
  for (int i = 0; i < 20000; ++i) {
    text += lines[i % 8];
    // Only pieces without a line end of their own get a "\n", so the CRLF and the lone CR stay as
    // they are in the text.
    if (text.back() != '\n' && text.back() != '\r') text += '\n';
  }
  TTavikEditor editor;
  editor.SetText(text);
  const long length = editor.SendScintilla(QsciScintillaBase::SCI_GETLENGTH);
  // Editor positions are compared byte by byte with the scanner's output, which works only if the
  // editor kept every byte, line ends included.
  ASSERT_EQ(size_t(length), text.size());
  // An end of -1 means the end of the document, so everything is styled now and not just the part
  // that would be painted.
  editor.SendScintilla(QsciScintillaBase::SCI_COLOURISE, 0UL, -1L);
  std::vector<int> states;
  const std::string expected = Styles(text, &editor.Highlighter()->CustomTokens(), &states);
  std::string styles(text.size(), '\0');
  for (long at = 0; at < length; ++at) styles[size_t(at)] = char(editor.SendScintilla(QsciScintillaBase::SCI_GETSTYLEAT, (unsigned long)at));
  EXPECT_EQ(styles, expected);
  // The text ends with a line end, after which Scintilla counts one more, empty line. The scanner
  // records no state for it, hence the difference of one.
  ASSERT_EQ(long(states.size()), editor.SendScintilla(QsciScintillaBase::SCI_GETLINECOUNT) - 1);
  int depth = 0, wrong = 0;
  for (size_t line = 0; line < states.size(); ++line) {
    // A line's fold level is the depth at its start, and it is a header when the depth at its end
    // is greater. A line entered at depth 2 and left at depth 3 must have the base level plus 2
    // and the header flag; the next line then starts from 3. Mismatches are counted, so a broken
    // rule gives one failure and not thousands.
    const int after = FoldDepthOfState(states[line]);
    const long level = editor.SendScintilla(QsciScintillaBase::SCI_GETFOLDLEVEL, (unsigned long)line);
    if ((level & QsciScintillaBase::SC_FOLDLEVELNUMBERMASK) != QsciScintillaBase::SC_FOLDLEVELBASE + depth ||
        bool(level & QsciScintillaBase::SC_FOLDLEVELHEADERFLAG) != (after > depth))
      ++wrong;
    depth = after;
  }
  EXPECT_EQ(wrong, 0);
  // Restyled from a line deep inside, after an edit there.
  editor.SendScintilla(QsciScintillaBase::SCI_INSERTTEXT, (unsigned long)(length / 2), "{");
  editor.SendScintilla(QsciScintillaBase::SCI_COLOURISE, 0UL, -1L);
  // The inserted brace shifts every later byte by one, so the text is read back and scanned afresh
  // instead of reusing the earlier result.
  const std::string edited = editor.Text();
  std::string after(edited.size(), '\0');
  for (size_t at = 0; at < edited.size(); ++at) after[at] = char(editor.SendScintilla(QsciScintillaBase::SCI_GETSTYLEAT, (unsigned long)at));
  EXPECT_EQ(after, Styles(edited, &editor.Highlighter()->CustomTokens()));
}

}  // namespace
