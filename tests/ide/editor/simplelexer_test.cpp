/*
 * Checks the Pascal lexer token by token and the formatter by whole scripts. The lexer tests
 * flatten a text into pairs of kind and exact source text, blanks and line breaks included, so a
 * lost or shifted character shows up as a mismatch. The formatter tests compare the complete
 * output or, for deep nesting and stray closers, only ask that something comes back.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ide/editor/simpleformatter.h"
#include "ide/editor/simplelexer.h"

namespace {

// Every token up to the end, as kind and text.
std::vector<std::pair<int, std::string>> Tokens(const std::string& Text) {
  TSimplePasLexer lexer;
  lexer.Init(Text);
  std::vector<std::pair<int, std::string>> tokens;
  // Init already leaves the first token current, so it is read before Next is called; tkNull marks
  // the end and is not listed.
  while (lexer.TokenID != tkNull) {
    tokens.emplace_back(lexer.TokenID, std::string(lexer.Token()));
    lexer.Next();
  }
  return tokens;
}
using T = std::vector<std::pair<int, std::string>>;

TEST(SimpleLexer, Keywords) {
  for (const char* word : {"BEGIN", "begin", "Begin"}) EXPECT_EQ(Tokens(word), (T{{tkBegin, word}}));
  EXPECT_EQ(Tokens("begin1 begin_"), (T{{tkIdentifier, "begin1"}, {tkSpace, " "}, {tkIdentifier, "begin_"}}));
  // Every keyword is found from its letter sum, in any case.
  const struct {
    const char* Word;
    // Written as plain numbers, so the test pins the values themselves and fails if these token
    // kinds are renumbered.
    int Kind;
  } all[] = {{"and", 22},      {"ARRAY", 23},    {"as", 24},      {"case", 26},     {"const", 27},
             {"constref", 28}, {"div", 29},      {"do", 30},      {"downto", 31},   {"else", 32},
             {"end", 33},      {"except", 34},   {"external", 35}, {"finally", 36},  {"for", 37},
             {"forward", 38},  {"function", 39}, {"goto", 40},    {"if", 41},       {"in", 42},
             {"inherited", 43}, {"is", 44},      {"label", 45},   {"mod", 46},      {"not", 47},
             {"of", 48},       {"operator", 49}, {"or", 50},      {"out", 51},      {"overload", 52},
             {"override", 53}, {"packed", 54},   {"private", 55}, {"procedure", 56}, {"program", 57},
             {"property", 58}, {"protected", 59}, {"raise", 60},  {"record", 61},   {"repeat", 62},
             {"set", 63},      {"shl", 64},      {"shr", 65},     {"static", 66},   {"then", 67},
             {"to", 68},       {"try", 69},      {"type", 70},    {"until", 71},    {"var", 72},
             {"while", 73},    {"with", 74},     {"xor", 75},     {"Self", tkIdentifier}, {"fo", tkIdentifier}};
  // The last entry, fo, has the same letters as of and hence the same sum, so the word itself must
  // be compared before it counts as a keyword.
  for (const auto& k : all) EXPECT_EQ(Tokens(k.Word), (T{{k.Kind, k.Word}})) << k.Word;
  // private and protected are names when an expression or declaration follows.
  EXPECT_EQ(Tokens("private:"), (T{{tkIdentifier, "private"}, {tkColon, ":"}}));
  // Blanks are skipped when looking for what follows, but a line break ends the search, as the
  // next case shows.
  EXPECT_EQ(Tokens("protected  ."), (T{{tkIdentifier, "protected"}, {tkSpace, "  "}, {tkPoint, "."}}));
  EXPECT_EQ(Tokens("private\n"), (T{{tkPrivate, "private"}, {tkCRLF, "\n"}}));
}

TEST(SimpleLexer, NumbersStringsAndSymbols) {
  // A point joins the number only when it is not the first of two: 1..5 is two integers around a
  // range, while 1.25 is one float.
  EXPECT_EQ(Tokens("1..5"), (T{{tkInteger, "1"}, {tkDotDot, ".."}, {tkInteger, "5"}}));
  EXPECT_EQ(Tokens("1.25"), (T{{tkFloat, "1.25"}}));
  EXPECT_EQ(Tokens("12e3"), (T{{tkInteger, "12e3"}}));
  EXPECT_EQ(Tokens("$1Fg"), (T{{tkHex, "$1F"}, {tkIdentifier, "g"}}));
  EXPECT_EQ(Tokens("#13#10"), (T{{tkChar, "#13"}, {tkChar, "#10"}}));
  // A doubled quote stays inside the string: '''x' is opening quote, doubled quote, x and closing
  // quote, one token.
  EXPECT_EQ(Tokens("'ab' '''x'"), (T{{tkString, "'ab'"}, {tkSpace, " "}, {tkString, "'''x'"}}));
  EXPECT_EQ(Tokens("'open\nx"), (T{{tkString, "'open"}, {tkCRLF, "\n"}, {tkIdentifier, "x"}}));
  // Two-character symbols win over their first character, and the pairs (. and .) give the same
  // kinds as square brackets.
  EXPECT_EQ(Tokens(":= += -= *= /= : = <> <= < >= > ^ @ / * - + , ; ( ) [ ] (. .) ."),
            (T{{tkAssign, ":="}, {tkSpace, " "}, {tkCompoundAssign, "+="}, {tkSpace, " "},
               {tkCompoundAssign, "-="}, {tkSpace, " "}, {tkCompoundAssign, "*="}, {tkSpace, " "},
               {tkCompoundAssign, "/="}, {tkSpace, " "}, {tkColon, ":"}, {tkSpace, " "}, {tkEqual, "="},
               {tkSpace, " "}, {tkNotEqual, "<>"}, {tkSpace, " "}, {tkLowerEqual, "<="}, {tkSpace, " "},
               {tkLower, "<"}, {tkSpace, " "}, {tkGreaterEqual, ">="}, {tkSpace, " "}, {tkGreater, ">"},
               {tkSpace, " "}, {tkPointer, "^"}, {tkSpace, " "}, {tkAt, "@"}, {tkSpace, " "}, {tkSlash, "/"},
               {tkSpace, " "}, {tkStar, "*"}, {tkSpace, " "}, {tkMinus, "-"}, {tkSpace, " "}, {tkPlus, "+"},
               {tkSpace, " "}, {tkComma, ","}, {tkSpace, " "}, {tkSemiColon, ";"}, {tkSpace, " "},
               {tkRoundOpen, "("}, {tkSpace, " "}, {tkRoundClose, ")"}, {tkSpace, " "}, {tkSquareOpen, "["},
               {tkSpace, " "}, {tkSquareClose, "]"}, {tkSpace, " "}, {tkSquareOpen, "(."}, {tkSpace, " "},
               {tkSquareClose, ".)"}, {tkSpace, " "}, {tkPoint, "."}}));
  // Each byte here that starts no known token comes out alone as tkUnknown, so the lexer still
  // moves on to the end.
  EXPECT_EQ(Tokens("}!\"\xC3"), (T{{tkUnknown, "}"}, {tkUnknown, "!"}, {tkUnknown, "\""}, {tkUnknown, "\xC3"}}));
  EXPECT_EQ(Tokens("a\r\nb\rc"), (T{{tkIdentifier, "a"}, {tkCRLF, "\r\n"}, {tkIdentifier, "b"}, {tkCRLF, "\r"},
                                    {tkIdentifier, "c"}}));
  // The text ends at a zero character.
  EXPECT_EQ(Tokens(std::string("a\0b", 3)), (T{{tkIdentifier, "a"}}));
}

TEST(SimpleLexer, CommentsAndDirectives) {
  // A comment over several lines is cut at each line break, and being inside it carries over: two
  // has no brace of its own yet is tkBorComment.
  EXPECT_EQ(Tokens("{ one\ntwo\nthree }x"),
            (T{{tkBorComment, "{ one"}, {tkCRLF, "\n"}, {tkBorComment, "two"}, {tkCRLF, "\n"},
               {tkBorComment, "three }"}, {tkIdentifier, "x"}}));
  EXPECT_EQ(Tokens("(* a\n*)y"), (T{{tkAnsiComment, "(* a"}, {tkCRLF, "\n"}, {tkAnsiComment, "*)"}, {tkIdentifier, "y"}}));
  EXPECT_EQ(Tokens("(*$I x*){$R+}// z\nw"), (T{{tkDirective, "(*$I x*)"}, {tkDirective, "{$R+}"},
                                              {tkSlashComment, "// z"}, {tkCRLF, "\n"}, {tkIdentifier, "w"}}));
}

TEST(Formatter, Layout) {
  // Keywords are lowered while names keep their case, and three blank lines shrink to one. A
  // procedure right after another's heading is nested and indented, unless forward has ended the
  // first.
  const struct {
    const char* Script;
    const char* Formatted;
  } cases[] = {
      {"", ""},
      {"IF A THEN B;", "if A then\n  B;\n"},
      {"if a then begin b; end;", "if a then\nbegin\n  b;\nend;\n"},
      {"x:=1;\n\n\n\ny:=2;\nz:=3;", "x := 1;\n\ny := 2;\nz := 3;\n"},
      {"f(a,b+c)[1]  ;", "f(a, b + c)[1];\n"},
      {"if a then x else y;", "if a then\n  x\nelse\n  y;\n"},
      {"try x; except y; end;", "try\n  x;\nexcept\n  y;\nend;\n"},
      {"repeat x; until a>b;", "repeat\n  x;\nuntil a > b;\n"},
      {"type T = record a: Int32; end;", "type\n  T = record\n    a: Int32;\n  end;\n"},
      {"x; // note\ny;", "x;\n// note\ny;\n"},
      {"{$I foo.inc}\nbegin end.", "{$I foo.inc}\n\nbegin\nend."},
      {"begin\n  case x of 1: a; 2: begin b; end; end;\nend.",
       "begin\n  case x of\n    1: a;\n    2:\n      begin\n        b;\n      end;\n  end;\nend."},
      {"procedure A;\nprocedure B;\nbegin x; end;\nvar i: Int32;\nbegin B; end;",
       "procedure A;\n\n  procedure B;\n  begin\n    x;\n  end;\n\nvar\n  i: Int32;\nbegin\n  B;\nend;\n"},
      {"procedure A; forward;\nbegin end.", "procedure A; forward;\n\nbegin\nend."},
  };
  for (const auto& c : cases) EXPECT_EQ(FormatScript(c.Script), c.Formatted) << c.Script;
}

TEST(Formatter, DeepNestingStaysInBounds) {
  // Each round opens a block and a procedure, 3000 openings in all, but only 1500 ends follow; the
  // point is that formatting finishes, not what the layout looks like.
  std::string script;
  for (int i = 0; i < 1500; ++i) script += "begin procedure p; ";
  for (int i = 0; i < 1500; ++i) script += "end; ";
  const std::string formatted = FormatScript(script);
  EXPECT_FALSE(formatted.empty());
  // Closers, a colon, of and else with nothing open before them must still give some output.
  std::string unbalanced = "end; until x; end. ) ] : of else";
  EXPECT_FALSE(FormatScript(unbalanced).empty());
}

}  // namespace
