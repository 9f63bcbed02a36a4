/*
 * Checks the lexer beneath codeinsight: the tokens it yields, the keyword table, conditional
 * compilation, directive callbacks and positions. Most cases go through a helper that turns a text
 * into a line of token names, so an expectation reads like the input. Conditionals and directives
 * are handled inside the lexer while it looks for the next token, so a reader sees their effect
 * but receives no token for them.
 */
#include "ide/editor/codeinsight/paslexer.h"

#include <gtest/gtest.h>

#include "tests/ide/editor/codeinsight/codeinsight_test_util.h"

namespace {

using namespace codeinsight;

// The tokens a reader receives (junk skipped), by name, blank-separated.
std::string Tokens(const std::string& text, const std::vector<std::string>& defines = {}) {
  // Defines have to be added before the first token is read, because a conditional may open the
  // text.
  TPasLexer lexer(text, "");
  for (const auto& d : defines) lexer.AddDefine(d);
  std::string out;
  // The lexer starts in front of the first token, hence one advance before the loop; tokNull marks
  // the end. Identifiers carry their text, since the name alone would not tell them apart.
  for (lexer.NextNoJunk(); lexer.Token() != tokNull; lexer.NextNoJunk())
    out += (out.empty() ? "" : " ") + TokenName(lexer.Token()) + (lexer.Token() == tokIdentifier ? ":" + lexer.TokenText() : "");
  return out;
}

TEST(PasLexer, TokenNamesFollowTheListsOrder) {
  EXPECT_EQ(LexerTokenCount, 114);
  EXPECT_EQ(TokenName(tokUnknown), "Unknown");
  EXPECT_EQ(TokenName(tokSemiColon), "SemiColon");
  EXPECT_EQ(TokenName(tokUnion), "Union");
  // Fixes the number as well as the name, so inserting a token earlier in the list shows up here.
  EXPECT_EQ(static_cast<int>(tokUnion), 80);
  EXPECT_EQ(TokenName(tokPowAsgn), "PowAsgn");
  EXPECT_EQ(KeywordTokens().size(), 57u);
}

TEST(PasLexer, ScansMixedTexts) {
  // Cases where one more character changes the result. In 1..5 the first point must not be taken
  // into the number, while 1e5 stays an integer constant because it has no point. A doubled quote
  // belongs to its string, and a quoted text of one character becomes AsciiChar. Both comment
  // styles nest. A stray closing brace ends the scan, so nothing follows a in that case. An
  // unterminated string stops at the line end, and the next line reads normally.
  const struct {
    const char* text;
    const char* tokens;
  } cases[] = {
      {"a := b + 1;", "Identifier:a Assign Identifier:b Plus IntegerConst SemiColon"},
      {"x **= 2; y *= 3; z /= 4; w -= 1; v += 1", "Identifier:x PowAsgn IntegerConst SemiColon Identifier:y MulAsgn "
                                                  "IntegerConst SemiColon Identifier:z DivAsgn IntegerConst SemiColon "
                                                  "Identifier:w MinusAsgn IntegerConst SemiColon Identifier:v "
                                                  "PlusAsgn IntegerConst"},
      {"1..5", "IntegerConst DotDot IntegerConst"},
      {"1.5 1e5 $FF %101 #13 #$0A", "Float IntegerConst IntegerConst IntegerConst AsciiChar AsciiChar"},
      {"'it''s' 'a' \"a\" \"ab\"", "StringConst AsciiChar AsciiChar StringConst"},
      {"BEGIN Begin begin beginx abcdefghijk", "Begin Begin Begin Identifier:beginx Identifier:abcdefghijk"},
      {"@@p @q ^ <> <= >= < > (. .)", "DoubleAddressOp Identifier:p AddressOp Identifier:q PointerSymbol NotEqual "
                                      "LowerEqual GreaterEqual Lower Greater RoundOpen Point SquareClose"},
      {"(* a (* b *) c *) x { a { b } c } y // z\nw", "Identifier:x Identifier:y Identifier:w"},
      {"a } b", "Identifier:a"},
      {"\x80 ~", "Unknown Unknown"},
      {"'unterminated\nnext", "StringConst Identifier:next"},
  };
  for (const auto& c : cases) EXPECT_EQ(Tokens(c.text), c.tokens) << c.text;
}

TEST(PasLexer, KeywordSlotsAreFixedByTheSeed) {
  const TKeywordDictionary<ELexerToken>& dict = *KeywordDictionary();
  // The slot follows from the seed, the table size and the word, so a change to the hashing shows
  // here even if lookups still work.
  EXPECT_EQ(dict.Slot("begin"), 588u);
  EXPECT_EQ(dict.Slot("end"), 392u);
  EXPECT_EQ(dict.MaxKeyLength(), 10);
  EXPECT_EQ(dict.Get("constref"), tokConstRef);
  // Every word but the keyword itself in its slot reads as an identifier:
  // there is no probing, only one comparison.
  EXPECT_EQ(dict.Get("xyz"), tokIdentifier);
  // With a size of 1, any two words share the only slot. The second Add must throw rather than
  // overwrite the first word, because a lookup could not find both.
  TKeywordDictionary<ELexerToken> clash(123, tokIdentifier);
  clash.SetSize(1);
  clash.Add("a", tokAnd);
  try {
    clash.Add("b", tokBegin);
    FAIL() << "no error";
  } catch (const std::exception& e) {
    EXPECT_STREQ(e.what(), "Different seed needed!");
  }
}

TEST(PasLexer, ConditionalsAndDefines) {
  // Names match in any case. In a dead branch the inner conditionals are still paired but nothing
  // in them takes effect: with only B defined, the ELSE of the inner IFDEF B yields no y, and a
  // DEFINE there is ignored. Defining A twice stores it twice, so one UNDEF leaves it defined. The
  // define !CODETOOLS makes the lexer disregard the OFF and ON markers.
  const struct {
    const char* text;
    std::vector<std::string> defines;
    const char* tokens;
  } cases[] = {
      {"{$IFDEF X}a{$ELSE}b{$ENDIF}", {}, "Identifier:b"},
      {"{$IFDEF X}a{$ELSE}b{$ENDIF}", {"x"}, "Identifier:a"},
      {"{$IFNDEF X}a{$ENDIF}c", {}, "Identifier:a Identifier:c"},
      {"{$IFDEF A}{$IFDEF B}x{$ELSE}y{$ENDIF}{$ENDIF}z", {"B"}, "Identifier:z"},
      {"{$DEFINE abc}{$IFDEF ABC}a{$ENDIF}", {}, "Identifier:a"},
      {"{$DEFINE A}{$DEFINE A}{$UNDEF A}{$IFDEF A}still{$ENDIF}", {}, "Identifier:still"},
      {"{$IF DEFINED(Q)}q{$ELSE}n{$ENDIF}", {"Q"}, "Identifier:q"},
      // A condition other than DEFINED counts as live, its ELSE stays paired.
      {"{$IF X > 1}a{$ELSE}b{$ENDIF}c", {}, "Identifier:a Identifier:c"},
      {"{$IFDEF N}{$DEFINE D}{$ENDIF}{$IFDEF D}d{$ENDIF}", {}, ""},
      {"{%CODETOOLS OFF}x{%CODETOOLS ON}y", {}, "Identifier:y"},
      {"{%CODETOOLS OFF}x{%CODETOOLS ON}y", {"!CODETOOLS"}, "Identifier:x Identifier:y"},
  };
  for (const auto& c : cases) EXPECT_EQ(Tokens(c.text, c.defines), c.tokens) << c.text;
}

TEST(PasLexer, DirectivesReachTheirEvents) {
  TPasLexer lexer("{$I+}{$I inc\\file.inc}{$INCLUDE_ONCE x}{$LOADLIB lib}{$H-}{$SCOPEDENUMS ON}{%ANCHOR here}", "");
  std::vector<std::string> seen;
  // Reading the parameter as a file name also turns the backslash into a slash.
  lexer.OnIncludeDirect = [&](TPasLexer* l) { seen.push_back("include " + l->DirectiveParamAsFileName()); };
  lexer.OnLibraryDirect = [&](TPasLexer* l) { seen.push_back("library " + l->DirectiveParam()); };
  lexer.OnCompilerDirective = [&](TPasLexer* l) { seen.push_back("directive " + l->DirectiveName()); };
  lexer.OnIDEDirective = [&](TPasLexer* l) { seen.push_back("ide " + l->DirectiveName() + " " + l->DirectiveParam()); };
  lexer.NextNoJunk();
  EXPECT_EQ(lexer.Token(), tokNull);
  EXPECT_EQ(seen, (std::vector<std::string>{"directive I+", "include inc/file.inc", "include x", "library lib",
                                            "directive H-", "directive SCOPEDENUMS", "ide ANCHOR here"}));
  // The switch is remembered as a define with a leading exclamation mark, which puts it among the
  // defines that are saved and restored.
  EXPECT_TRUE(lexer.IsDefined("!scopedenums"));
}

TEST(PasLexer, PositionsLookAheadAndSavedDefines) {
  TPasLexer lexer("a\r\n  b\rc\n", "f.tavik");
  // Nothing is looked up ahead until InitAhead is called.
  EXPECT_EQ(lexer.AheadToken(), tokNull);
  lexer.NextNoJunk();
  EXPECT_EQ(lexer.GetDocPos().Line, 0);
  EXPECT_EQ(lexer.GetDocPos().Col, 0);
  // Looking ahead does not move the lexer: it sees b, and the next advance still delivers b.
  lexer.InitAhead();
  EXPECT_EQ(lexer.AheadToken(), tokIdentifier);
  lexer.NextNoJunk();
  EXPECT_EQ(lexer.GetDocPos().Line, 1);
  EXPECT_EQ(lexer.GetDocPos().Col, 2);
  lexer.NextNoJunk();
  EXPECT_EQ(lexer.GetDocPos().Line, 2);
  EXPECT_EQ(lexer.GetDocPos().FileName, "f.tavik");

  TPasLexer defines("{$DEFINE A}{$IFDEF A}{$IFDEF B}", "");
  defines.NextNoJunk();
  const TSaveDefinesRec saved = defines.SaveDefines();
  // The defines come first, one per line, then a bar and one letter for each conditional still
  // open: T for IFDEF A, F for IFDEF B.
  EXPECT_EQ(saved.Text(), "A\n|TF");
  TPasLexer other("", "");
  other.LoadDefines(saved);
  EXPECT_TRUE(other.SaveDefines() == saved);
  EXPECT_TRUE(other.IsDefined("a"));
}

TEST(PasLexer, LogLinesCarryLineAndColumn) {
  codeinsight_test::TLogCapture log;
  // Line and column are printed as passed, without adding 1, and an empty file name drops the file
  // part.
  CodetoolsLogPosition("x expected", 3, 4, "");
  CodetoolsLogPosition("y expected", 1, 0, "dir/f.tavik");
  EXPECT_EQ(log.Lines, (std::vector<std::string>{"\"x expected\" at line 3, column 4",
                                                 "\"y expected\" at line 1, column 0 in file \"dir/f.tavik\""}));
}

}  // namespace
