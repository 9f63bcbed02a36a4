/*
 * Exercises the tokenizer and the number literal helpers with small texts whose tokens, values,
 * positions or errors are known. Token streams go through Scan, which drives a
 * TNoltTokenizerString to tk_NULL, and scanning errors go through ErrorOf, which wraps Scan and
 * returns the exception's message. Tests on look-ahead, positions and directives hold a tokenizer
 * themselves, because the state it is left in between calls is what they check. The number tests
 * at the end call free functions and need no tokenizer.
 */
#include "engine/compiler/nlparser.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <vector>

#include "engine/foundation/nlmessages.h"

namespace {

// The defaulted comparison lets whole token vectors be compared at once, and the stream operator
// makes gtest print a mismatch as kind and text.
struct TTok {
  EParserToken Kind;
  std::string Text;
  friend bool operator==(const TTok&, const TTok&) = default;
  friend std::ostream& operator<<(std::ostream& os, const TTok& t) {
    return os << TokenKindText(t.Kind) << " '" << t.Text << "'";
  }
};

// Every token of the text, trivia included, up to tk_NULL.
std::vector<TTok> Scan(const std::string& text, bool skipBlanks = true) {
  TNoltTokenizerString tokenizer(text);
  std::vector<TTok> result;
  // The end marker is tested before anything is stored, so it does not appear in the result and an
  // empty text gives an empty vector. Only tk_WhiteSpace is dropped; line breaks and comments stay
  // and must be listed in the expected tokens.
  while (tokenizer.Next() != tk_NULL)
    if (!skipBlanks || tokenizer.Tok != tk_WhiteSpace) result.push_back({tokenizer.Tok, tokenizer.TokenText()});
  return result;
}

// Discards the tokens and keeps the message with its position. A text that scans without error
// gives an empty string, so a case that stops raising fails its comparison.
std::string ErrorOf(const std::string& text) {
  try {
    Scan(text);
  } catch (const nlException& e) {
    return e.Message();
  }
  return "";
}

TEST(Tokenizer, TokenStreams) {
  struct TCase {
    std::string Text;
    std::vector<TTok> Tokens;
  };
  // Several rows fix where a token ends. An exponent belongs to a float only with a point before
  // it and a sign after the e: "1.5e+3" is one token, "1.5e3" splits into 1.5 and e3. In "1..5"
  // the first point must not be taken for a decimal point, or the range would be lost. "(*)"
  // already is a whole comment, nested comments close level by level, and a doubled quote gives
  // two adjacent string tokens instead of one.
  const std::vector<TCase> cases = {
      {"x:=1.5e+3;", {{tk_Identifier, "x"}, {tk_op_Assign, ":="}, {tk_typ_Float, "1.5e+3"}, {tk_sym_SemiColon, ";"}}},
      {"1.5e3", {{tk_typ_Float, "1.5"}, {tk_Identifier, "e3"}}},
      {"1e5", {{tk_typ_Integer, "1"}, {tk_Identifier, "e5"}}},
      {"1..5", {{tk_typ_Integer, "1"}, {tk_sym_DotDot, ".."}, {tk_typ_Integer, "5"}}},
      {"$ %2", {{tk_Unknown, "$"}, {tk_Unknown, "%"}, {tk_typ_Integer, "2"}}},
      {"BEGIN Begin beginx at", {{tk_kw_Begin, "BEGIN"}, {tk_kw_Begin, "Begin"}, {tk_Identifier, "beginx"}, {tk_kw_At, "at"}}},
      {"a and B xor c", {{tk_Identifier, "a"}, {tk_op_AND, "and"}, {tk_Identifier, "B"}, {tk_op_XOR, "xor"}, {tk_Identifier, "c"}}},
      {">= <= <> < > = ** *= /= += -= // c\n",
       {{tk_cmp_GreaterThanOrEqual, ">="}, {tk_cmp_LessThanOrEqual, "<="}, {tk_cmp_NotEqual, "<>"},
        {tk_cmp_LessThan, "<"}, {tk_cmp_GreaterThan, ">"}, {tk_cmp_Equal, "="}, {tk_op_Power, "**"},
        {tk_op_AssignMul, "*="}, {tk_op_AssignDiv, "/="}, {tk_op_AssignPlus, "+="},
        {tk_op_AssignMinus, "-="}, {tk_Comment, "// c"}, {tk_NewLine, "\n"}}},
      {"(*)x", {{tk_Comment, "(*)"}, {tk_Identifier, "x"}}},
      {"(* (* *) *)x", {{tk_Comment, "(* (* *) *)"}, {tk_Identifier, "x"}}},
      {"a{ { } }b", {{tk_Identifier, "a"}, {tk_Comment, "{ { } }"}, {tk_Identifier, "b"}}},
      {"'it''s'", {{tk_typ_String, "'it'"}, {tk_typ_String, "'s'"}}},
      {"\"two\nlines\"", {{tk_typ_HereString, "\"two\nlines\""}}},
      {"#65#$41#x", {{tk_typ_Char, "#65"}, {tk_typ_Char, "#$41"}, {tk_Unknown, "#x"}, }},
      {"\r\n\r\n", {{tk_NewLine, "\r\n"}, {tk_NewLine, "\r\n"}}},
      {"\r\r", {{tk_NewLine, "\r"}, {tk_NewLine, "\r"}}},
      {"! ~", {{tk_Unknown, "!"}, {tk_Unknown, "~"}}},
  };
  for (const TCase& c : cases) EXPECT_EQ(Scan(c.Text), c.Tokens) << c.Text;
  // A zero byte ends the document, whatever follows it.
  EXPECT_EQ(Scan(std::string("a\0b", 3)), (std::vector<TTok>{{tk_Identifier, "a"}}));
  EXPECT_TRUE(Scan("").empty());
}

TEST(Tokenizer, LiteralValues) {
  struct TCase {
    std::string Text;
    EParserToken Kind;
    uint64_t Value;
  };
  // Underscores between digits are skipped, in hex too. The last two rows give the same number:
  // all bits set is both the largest uint64 and the result for a literal one above it, so the
  // value alone does not tell them apart.
  const std::vector<TCase> ints = {
      {"1_000", tk_typ_Integer, 1000},
      {"$FF_FF", tk_typ_Integer_Hex, 65535},
      {"%1010", tk_typ_Integer_Bin, 10},
      {"18446744073709551615", tk_typ_Integer, ~uint64_t{0}},
      {"18446744073709551616", tk_typ_Integer, ~uint64_t{0}},  // does not convert
  };
  for (const TCase& c : ints) {
    TNoltTokenizerString t(c.Text);
    EXPECT_EQ(t.Next(), c.Kind) << c.Text;
    EXPECT_EQ(t.TokenUInt(), c.Value) << c.Text;
  }
  TNoltTokenizerString f("1.5e+3 2_0.2_5");
  // Next reads 1.5e+3, and NextNoSpace then steps over the blank to 2_0.2_5. Both 1500 and 20.25
  // have exact binary forms, so comparing with EXPECT_EQ is sound.
  f.Next();
  EXPECT_EQ(f.TokFloat(), 1500.0L);
  f.NextNoSpace();
  EXPECT_EQ(f.TokFloat(), 20.25L);
  // 321 is 256 + 65, so the last row pins that a code above 255 wraps to its low byte and gives
  // 'A' as well.
  for (const char* text : {"#65", "#$41", "#321"}) {
    TNoltTokenizerString c(text);
    EXPECT_EQ(c.Next(), tk_typ_Char);
    EXPECT_EQ(c.TokChar(), u'A') << text;
  }
}

TEST(Tokenizer, Errors) {
  EXPECT_EQ(ErrorOf("a\n  { open"), "Unclosed comment at line 2, column 3");
  EXPECT_EQ(ErrorOf("x (* (* *)"), "Unclosed comment at line 1, column 3");
  EXPECT_EQ(ErrorOf("s := 'broken\n';"), "EOL while scanning string literal at line 1, column 6");
  // A single-quoted string reports EOL even when the text ends rather than the line; the
  // double-quoted form may span lines and so reports EOF.
  EXPECT_EQ(ErrorOf(" 'end"), "EOL while scanning string literal at line 1, column 2");
  EXPECT_EQ(ErrorOf("\"open"), "EOF while scanning string literal at line 1, column 1");
  // With no handler set, a directive is an error.
  EXPECT_EQ(ErrorOf("{$R+}"), "Unknown compiler directive at line 1, column 1");

  TNoltTokenizerString t("begin");
  try {
    t.Expect(tk_sym_SemiColon, true, false);
    FAIL();
  } catch (const nlException& e) {
    // Error() is the message without the position that Message() appends. The found token is
    // quoted by its text, the expected one by its kind name.
    EXPECT_EQ(e.Error(), "Found unexpected token \"begin\", expected \"SemiColon\"");
  }
  TDocPos fixed{7, 9, "fixed.tavik"};
  TNoltTokenizerString o("\n\n 'x");
  o.OverridePos = &fixed;
  try {
    while (o.Next() != tk_NULL) {}
    FAIL();
  } catch (const nlException& e) {
    EXPECT_EQ(e.DocPos(), fixed);
  }
}

TEST(Tokenizer, PositionsAndLines) {
  // Mixes the three line ending styles: "\r\n" counts as one break, and so does a lone "\r" or
  // "\n".
  TNoltTokenizerString t("a\r\nb\rc {x\ny}\n\n  d", "doc.tavik");
  auto nextWord = [&] {
    t.NextNoTrivia();
    return t.DocPos();
  };
  EXPECT_EQ(nextWord(), (TDocPos{1, 1, "doc.tavik"}));
  EXPECT_EQ(nextWord(), (TDocPos{2, 1, "doc.tavik"}));
  EXPECT_EQ(nextWord(), (TDocPos{3, 1, "doc.tavik"}));
  // The comment spans a line break: the line grows by it.
  const TDocPos d = nextWord();
  EXPECT_EQ(t.TokenText(), "d");
  EXPECT_EQ(d.Line, 6u);
  EXPECT_EQ(d.Col, 3u);

  TNoltTokenizerString unnamed("x");
  // The name is set after construction and before the first Next, and DocPos reports it from
  // there.
  unnamed.StartPos.FileName = "!default";
  unnamed.Next();
  EXPECT_EQ(unnamed.DocPos().FileName, "!default");
}

TEST(Tokenizer, PeekAndStepBackLeaveThePosition) {
  TNoltTokenizerString t("a b 'c");
  t.Next();
  // The saved state is the yardstick: after a peek the position must equal it, or the next read
  // would skip a token.
  const TTokenizerState before = t.SaveState();
  EXPECT_EQ(t.PeekNoSpace(), tk_Identifier);
  EXPECT_EQ(t.Pos, before.Pos);
  t.NextNoSpace();
  EXPECT_EQ(t.TokenText(), "b");
  // A peek that raises still restores.
  const TTokenizerState atB = t.SaveState();
  EXPECT_THROW(t.PeekNoSpace(), nlException);
  EXPECT_EQ(t.Pos, atB.Pos);
  EXPECT_EQ(t.Tok, tk_Identifier);
  // The flag must be lowered on the exception path too, along with position and token, so that the
  // tokenizer remains usable after a failed peek.
  EXPECT_FALSE(t.InPeek);

  TNoltTokenizerString s("ab:=c");
  s.Next();
  s.Next();
  // StepBack returns the kind of the token it leaves, ":=", while Tok becomes the one before it.
  // The following Next reads ":=" again.
  EXPECT_EQ(s.StepBack(), tk_op_Assign);
  EXPECT_EQ(s.Tok, tk_Identifier);
  EXPECT_EQ(s.Next(), tk_op_Assign);
  EXPECT_EQ(s.TokenText(), ":=");
}

TEST(Tokenizer, Directives) {
  struct TSeen {
    std::string Name, Argument;
  };
  std::vector<TSeen> seen;
  // The name is the leading word and the argument is the rest up to the matching brace, so "R+"
  // splits into "R" and "+". Inner braces are balanced, blanks after the name are dropped, and
  // blanks at the end of the argument are kept.
  TNoltTokenizerString t("{$R+}{$DEFINE X := {a}\n b }{$IF}{$I file.inc} z");
  t.OnHandleDirective = [&](TNoltTokenizerBase*, const std::string& name, const std::string& arg) {
    seen.push_back({name, arg});
    // True reports the directive as handled; Next still delivers it as a tk_Directive token.
    return true;
  };
  std::vector<EParserToken> kinds;
  while (t.Next() != tk_NULL) kinds.push_back(t.Tok);
  // A fatal check, because the lines below index into the vector.
  ASSERT_EQ(seen.size(), 4u);
  EXPECT_EQ(seen[0].Name, "R");
  EXPECT_EQ(seen[0].Argument, "+");
  EXPECT_EQ(seen[1].Name, "DEFINE");
  EXPECT_EQ(seen[1].Argument, "X := {a}\n b ");
  EXPECT_EQ(seen[2].Name, "IF");
  EXPECT_EQ(seen[2].Argument, "");
  EXPECT_EQ(seen[3].Argument, "file.inc");
  EXPECT_EQ(kinds, (std::vector<EParserToken>{tk_Directive, tk_Directive, tk_Directive, tk_Directive,
                                               tk_WhiteSpace, tk_Identifier}));
  // Line counts from zero, unlike the line in DocPos, so one break gives 1.
  EXPECT_EQ(t.Line, 1u);  // the break inside the directive counted

  // Braces unbalanced at the end of the text fail the closing check.
  TNoltTokenizerString open("{$DEFINE X {");
  open.OnHandleDirective = [](TNoltTokenizerBase*, const std::string&, const std::string&) { return true; };
  try {
    open.Next();
    FAIL();
  } catch (const nlException& e) {
    EXPECT_TRUE(e.Error().starts_with("Found unexpected token \"")) << e.Error();
    EXPECT_TRUE(e.Error().ends_with("expected \"}\"")) << e.Error();
  }
  // A directive name must be a word.
  TNoltTokenizerString bad("{$+}");
  // Needs a handler, since without one the directive would raise anyway and the check of its name
  // would not be what is tested.
  bad.OnHandleDirective = open.OnHandleDirective;
  EXPECT_THROW(bad.Next(), nlException);
}

TEST(Tokenizer, KindTextAndOperators) {
  // The sym_, typ_ and kw_ prefixes are cut in these names, while op_ and cmp_ stay; tk_kw_At
  // keeps its prefix as an exception.
  EXPECT_EQ(TokenKindText(tk_sym_SemiColon), "SemiColon");
  EXPECT_EQ(TokenKindText(tk_typ_Integer_Hex), "Integer_Hex");
  EXPECT_EQ(TokenKindText(tk_kw_Begin), "Begin");
  EXPECT_EQ(TokenKindText(tk_kw_At), "kw_At");
  EXPECT_EQ(TokenKindText(tk_op_Plus), "op_Plus");
  EXPECT_EQ(TokenKindText(tk_cmp_Equal), "cmp_Equal");
  EXPECT_EQ(TokenKindText(tk_Identifier), "Identifier");
  EXPECT_EQ(TokenToOperator(tk_cmp_Equal), op_cmp_Equal);
  EXPECT_EQ(TokenToOperator(tk_op_Index), op_Index);
  EXPECT_EQ(TokenToOperator(tk_op_XOR), op_XOR);
  // Kinds that stand for no operator map to op_Unknown instead of raising.
  EXPECT_EQ(TokenToOperator(tk_sym_Comma), op_Unknown);
  EXPECT_EQ(TokenToOperator(tk_kw_With), op_Unknown);
}

TEST(Tokenizer, FileDocumentEndsEveryLine) {
  const std::string path = ::testing::TempDir() + "nlparser_file.inc";
  {
    // Binary mode keeps "\r\n" as written on every platform. The enclosing block closes the
    // stream, so the text is on disk before the tokenizer opens the file.
    std::ofstream out(path, std::ios::binary);
    out << "a\r\nb";
  }
  TNoltTokenizerFile f(path);
  // Line ends become "\n", and the last line gets one although the file has none.
  EXPECT_EQ(f.Doc(), "a\nb\n");
  EXPECT_EQ(f.FileName, path);
  std::remove(path.c_str());
}

TEST(NumberLiterals, IntegerTypes) {
  // The narrowest type wins, and at equal width the signed one: 127 is Int8, 128 is UInt8, 256 is
  // Int16. Sixteen hex F digits are the bits of a signed -1 and give Int8, whereas the same amount
  // in decimal gives UInt64.
  const std::vector<std::pair<std::string, ENoltBaseType>> texts = {
      {"127", ntInt8}, {"128", ntUInt8}, {"255", ntUInt8}, {"256", ntInt16}, {"-129", ntInt16},
      {"-128", ntInt8}, {"65535", ntUInt16}, {"4294967295", ntUInt32}, {"4294967296", ntInt64},
      {"18446744073709551615", ntUInt64}, {"", ntUnknown}, {"$FF", ntUInt8},
      {"$FFFFFFFFFFFFFFFF", ntInt8}, {"&17", ntInt8}, {"%11111111", ntUInt8},
  };
  for (const auto& [text, type] : texts) EXPECT_EQ(IntTypeOfText(text), type) << text;

  EXPECT_EQ(CombineIntTypes(ntInt8, ntUInt8, false), ntInt8);
  // With true the result is widened to hold both sides, so Int8 with UInt8 needs Int16. UInt64
  // with Int64 has nothing wider to go to and ends at Int64.
  EXPECT_EQ(CombineIntTypes(ntInt8, ntUInt8, true), ntInt16);
  EXPECT_EQ(CombineIntTypes(ntUInt32, ntInt8, true), ntInt64);
  EXPECT_EQ(CombineIntTypes(ntUInt64, ntInt64, true), ntInt64);
  EXPECT_EQ(CombineIntTypes(ntInt8, ntDouble, true), ntUnknown);
  // The second argument is a size in bytes. 16 is more than the widest type has, so the result
  // stops at Int64; signedness is kept.
  EXPECT_EQ(WidenIntType(ntInt32, 16), ntInt64);
  EXPECT_EQ(WidenIntType(ntUInt8, 4), ntUInt32);
  EXPECT_EQ(DetermineIntType(3, true), ntUnknown);
  EXPECT_EQ(DetermineIntType(2, false), ntUInt16);
  EXPECT_EQ(DetermineIntType(8, true), ntInt64);
  EXPECT_EQ(IntTypeOfLiteral("300", ntUInt8, false), ntInt16);

  // Ranges get signed types only: 0..200 would fit UInt8 but gives Int16, and 0..40000 gives
  // Int32.
  const std::vector<std::tuple<int64_t, int64_t, ENoltBaseType>> ranges = {
      {0, 100, ntInt8}, {0, 200, ntInt16}, {0, 1000, ntInt16}, {0, 40000, ntInt32},
      {-5, 5, ntInt8}, {0, 255, ntInt16}, {-1, 4294967295, ntInt64},
  };
  for (const auto& [lo, hi, type] : ranges) EXPECT_EQ(CommonIntType(lo, hi), type) << lo << ".." << hi;
}

TEST(NumberLiterals, FloatsUseThePoint) {
  EXPECT_EQ(StrToFloatDot("1.5"), 1.5L);
  EXPECT_EQ(StrToFloatDot("-2.5e2"), -250.0L);
  EXPECT_THROW(StrToFloatDot("1,5"), nlException);
  EXPECT_THROW(StrToFloatDot(""), nlException);
  // The Def variant returns the given default where the plain one raises.
  EXPECT_EQ(StrToFloatDotDef("x", -1), -1.0L);
  EXPECT_EQ(FloatToStrDot(1.5L), "1.5");
  // Prints the short form, without the digits by which a long double differs from 0.1.
  EXPECT_EQ(FloatToStrDot(0.1L), "0.1");
  EXPECT_EQ(FloatToStrDot(100.0L), "100");
}

}  // namespace
