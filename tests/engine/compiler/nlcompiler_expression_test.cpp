// The expression parser through the compiler: precedence and associativity
// by folding, signs, literals, the parser's errors, and whole programs of
// assignments compiled and run.
#include <gtest/gtest.h>

#include "engine/compiler/nlcompiler.h"
#include "engine/compiler/nltree_operator.h"
#include "engine/compiler/nltree_value.h"
#include "engine/foundation/nlcoderunner.h"
#include "engine/foundation/nlstrings.h"

namespace {

class ExpressionTest : public ::testing::Test {
protected:
  TNoltCompiler C;

  // The folded tree of text, read up to the end of the text.
  std::unique_ptr<TNoltTree_ExprBase> Parse(const std::string& text, bool doFold = true) {
    TNoltPushedDocumentPtr doc = C.pushTokenizer(text, "", false);
    std::unique_ptr<TNoltTree_ExprBase> result;
    try {
      result.reset(C.ParseExpression(EParserTokenSet{tk_NULL}, true, doFold));
    } catch (...) {
      C.popTokenizer(std::move(doc));
      throw;
    }
    C.popTokenizer(std::move(doc));
    return result;
  }
  std::string Value(const std::string& text) {
    std::unique_ptr<TNoltTree_ExprBase> tree = Parse(text);
    auto* value = dynamic_cast<TNoltTree_GlobalVar*>(tree.get());
    if (value == nullptr) return "<not constant>";
    // Comparisons give LongBool -1; booleans read as their truth.
    if (IsBooleanBaseType(value->GetResultType()->BaseType)) return value->IntValue() ? "True" : "False";
    return value->Text();
  }
  std::string ErrorOf(const std::string& text) {
    try {
      Parse(text);
    } catch (const nlException& e) {
      return e.what();
    }
    return "";
  }
};

TEST_F(ExpressionTest, PrecedenceAndAssociativity) {
  struct Case {
    const char* Text;
    const char* Value;
  };
  for (const Case& c : {
           Case{"1 + 2 * 3", "7"},
           Case{"(1 + 2) * 3", "9"},
           Case{"10 - 4 - 3", "3"},
           Case{"2 ** 3 ** 2", "512"},
           Case{"100 div 7 mod 4", "2"},
           Case{"1 shl 2 + 1", "5"},
           Case{"1 + 2 = 3", "True"},
           Case{"3 > 1 + 1", "True"},
           Case{"not 1 = -2", "True"},  // not binds before =
           Case{"6 xor 3 and 1", "7"},
           Case{"$FF_FF + %1010", "65545"},
           Case{"1_000 * 2", "2000"},
           Case{"7 / 2", "3.5"},
       }) {
    EXPECT_EQ(Value(c.Text), c.Value) << c.Text;
  }
}

// A sign may follow every binary operator, whatever its level.
TEST_F(ExpressionTest, Signs) {
  struct Case {
    const char* Text;
    const char* Value;
  };
  for (const Case& c : {
           Case{"2 - -3", "5"},
           Case{"2 + -3", "-1"},
           Case{"- -5", "5"},
           Case{"+5", "5"},
           Case{"-2 ** 2", "4"},
           Case{"2 * -3", "-6"},
           Case{"2 = -2", "False"},
           Case{"1 or -2", "-1"},
           Case{"5 xor -1", "-6"},
           Case{"not -1", "0"},
           Case{"2 - +3", "-1"},
           Case{"-$10", "-16"},
           Case{"-9223372036854775808", "-9223372036854775808"},
       }) {
    EXPECT_EQ(Value(c.Text), c.Value) << c.Text;
  }
}

TEST_F(ExpressionTest, LiteralsJoinAndTakeTheirTypes) {
  struct Case {
    const char* Text;
    ENoltBaseType Type;
    const char* Value;
  };
  for (const Case& c : {
           Case{"'it''s'", ntAnsiString, "it's"},
           Case{"#65'B'", ntAnsiString, "AB"},
           Case{"'x'", ntAnsiChar, "x"},
           Case{"''", ntAnsiString, ""},
           Case{"42", ntInt64, "42"},
           Case{"9223372036854775808", ntUInt64, "9223372036854775808"},
           Case{"1.5e+3", ntDouble, "1500"},
       }) {
    std::unique_ptr<TNoltTree_ExprBase> tree = Parse(c.Text);
    auto* value = dynamic_cast<TNoltTree_GlobalVar*>(tree.get());
    ASSERT_NE(value, nullptr) << c.Text;
    EXPECT_EQ(value->GetResultType()->BaseType, c.Type) << c.Text;
    std::string text = c.Type == ntAnsiString ? ConstantStringValue(value->GlobalVar) : value->Text();
    EXPECT_EQ(text, c.Value) << c.Text;
  }
}

TEST_F(ExpressionTest, TreeShapeBeforeFolding) {
  std::unique_ptr<TNoltTree_ExprBase> tree = Parse("1 - 2 - 3", false);
  auto* outer = dynamic_cast<TNoltTree_Operator*>(tree.get());
  ASSERT_NE(outer, nullptr);
  EXPECT_EQ(outer->Op, op_Minus);
  EXPECT_TRUE(TreeIs<TNoltTree_Operator>(outer->Left));
  EXPECT_TRUE(TreeIs<TNoltTree_Integer>(outer->Right));

  C.addGlobalVar(C.getBaseType(ntInt64), "x");
  C.addGlobalVar(C.getBaseType(ntInt64), "y");
  tree = Parse("x := y := 1");
  auto* assign = dynamic_cast<TNoltTree_Operator*>(tree.get());
  ASSERT_NE(assign, nullptr);
  EXPECT_EQ(assign->Op, op_Assign);
  EXPECT_TRUE(TreeIs<TNoltTree_GlobalVar>(assign->Left));
  auto* inner = dynamic_cast<TNoltTree_Operator*>(assign->Right);
  ASSERT_NE(inner, nullptr);
  EXPECT_EQ(inner->Op, op_Assign);
  EXPECT_EQ(inner->Parent, assign);
}

TEST_F(ExpressionTest, EmptyExpressionsAtAnEndToken) {
  EXPECT_EQ(Parse(""), nullptr);
  EXPECT_EQ(Parse("()"), nullptr);
}

TEST_F(ExpressionTest, ParserErrors) {
  struct Case {
    const char* Text;
    const char* Error;
  };
  for (const Case& c : {
           Case{"1 2", "Operator expected at line 1, column 3"},
           Case{"1 * * 2", "Expression expected at line 1, column 5"},
           Case{"(1 + 2", "Closing parenthesis expected at line 1, column 7"},
           Case{"1 + 2)", "Found closing parenthesis without matching opening parenthesis at line 1, column 6"},
           Case{"nothing + 1", "Unknown declaration \"nothing\" at line 1, column 1"},
           Case{"1 +", "Invalid evaluation at line 1, column 3"},
       }) {
    EXPECT_EQ(ErrorOf(c.Text), c.Error) << c.Text;
  }
}

// Whole programs: statements compiled into the emitter and run.
TEST_F(ExpressionTest, ProgramOfAssignmentsRuns) {
  TNoltGlobalVar* x = C.addGlobalVar(C.getBaseType(ntInt64), "x");
  TNoltGlobalVar* s = C.addGlobalVar(C.getBaseType(ntAnsiString), "s");
  TNoltGlobalVar* b = C.addGlobalVar(C.getBaseType(ntBoolean), "b");
  C.Compile(
      "begin\n"
      "  x := 1 + 2 * 3;\n"
      "  x += x * 2;\n"
      "  s := 'a' + 'b';\n"
      "  s += 'c';\n"
      "  b := (x > 20) and (s = 'abc');\n"
      "end.");
  TNoltCodeRunner runner(C.Emitter);
  runner.Run(0, {});
  EXPECT_EQ(x->ValueToInt(), 21);
  EXPECT_EQ(AnsiView(LoadManaged(s->Ptr)), "abc");
  EXPECT_EQ(b->ValueToInt(), 1);
}

TEST_F(ExpressionTest, AssigningAConstantFailsAtTheTarget) {
  try {
    C.Compile("begin\n  True := False;\nend.");
    FAIL();
  } catch (const nlException& e) {
    EXPECT_EQ(std::string(e.what()), "Target cannot be assigned to at line 2, column 3");
  }
}

}  // namespace

namespace {

TEST_F(ExpressionTest, ConstantCastsRelabelOrConvert) {
  struct Case {
    const char* Text;
    ENoltBaseType Type;
    const char* Value;
  };
  for (const Case& c : {
           Case{"UInt8('A')", ntUInt8, "65"},         // same size: re-labelled
           Case{"Int32(UInt8(255))", ntInt32, "255"},  // converted by assignment
           Case{"AnsiChar(66)", ntAnsiChar, "B"},      // ordinals of other sizes
           Case{"Int8(255)", ntInt8, "-1"},
           Case{"UnicodeString('ab')", ntUnicodeString, "\"ab\""},
       }) {
    std::unique_ptr<TNoltTree_ExprBase> tree = Parse(c.Text);
    auto* value = dynamic_cast<TNoltTree_GlobalVar*>(tree.get());
    ASSERT_NE(value, nullptr) << c.Text;
    EXPECT_EQ(value->GetResultType()->BaseType, c.Type) << c.Text;
    EXPECT_EQ(value->Text(), c.Value) << c.Text;
  }
  // Folding gives up quietly; compiling reports the cast.
  std::unique_ptr<TNoltTree_ExprBase> bad = Parse("Int32('abc')");
  try {
    bad->Compile();
    ADD_FAILURE();
  } catch (const nlException& e) {
    EXPECT_EQ(std::string(e.what()), "Invalid cast at line 1, column 7");
  }
  EXPECT_EQ(ErrorOf("Int32(1, 2)"), "Found unexpected token \",\", expected \"ParenthesisClose\" at line 1, column 8");
}

TEST_F(ExpressionTest, CastsAtRunTime) {
  C.addGlobalVar(C.getBaseType(ntInt64), "big");
  TNoltGlobalVar* small = C.addGlobalVar(C.getBaseType(ntInt32), "small");
  TNoltGlobalVar* b = C.addGlobalVar(C.getBaseType(ntUInt8), "b");
  C.Compile("begin big := 4294967297; small := Int32(big) + 1; b := UInt8(small + 255); end.");
  TNoltCodeRunner runner(C.Emitter);
  runner.Run(0, {});
  EXPECT_EQ(small->ValueToInt(), 2);
  EXPECT_EQ(b->ValueToInt(), 1);
}

}  // namespace
