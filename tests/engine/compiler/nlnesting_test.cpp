// Source nested past the compiler's limit ends with a compile error at the
// place where the nesting goes too deep, whatever does the nesting; source
// nested a little less compiles as usual.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "engine/compiler/nlcompiler.h"

namespace {

// Generates sources of a chosen nesting depth and compiles each at two depths, one on either side
// of the compiler's limit. Every case pairs a generator with the position expected at 5000 levels;
// the same generator at 900 levels has to compile. CompileError supplies the text to compare, with
// an empty string meaning success. The expected columns follow from the exact prefixes and
// repeated pieces, so changing either moves them.
std::string Repeat(const std::string& text, int n) {
  std::string result;
  result.reserve(text.size() * n);
  for (int i = 0; i < n; ++i) result += text;
  return result;
}

// Returns what(), which includes the position, since these tests check the place as well as the
// message.
std::string CompileError(const std::string& script) {
  TNoltCompiler compiler;
  try {
    compiler.Compile(script);
  } catch (const nlException& e) {
    return e.what();
  }
  return "";
}

const char* const Head =
    "var i: Int32; a: array of Int32; b: Boolean;\n"
    "function F(x: Int32): Int32; begin Result := x; end;\n";

TEST(NestingTest, TooDeepSourceFailsWhereItGoesTooDeep) {
  struct Case {
    const char* What;
    std::function<std::string(int)> Source;
    const char* Error;  // at 5000 levels
  };
  const std::string begin = std::string(Head) + "begin\n";
  for (const Case& c : {
           Case{"signs", [&](int n) { return begin + "i := " + Repeat("-(", n) + "i" + Repeat(")", n) + ";\nend."; },
                "line 4, column 1998"},
           Case{"not", [&](int n) { return begin + "b := " + Repeat("not ", n) + "b;\nend."; },
                "line 4, column 3990"},
           Case{"a long chain", [&](int n) { return begin + "i := 1" + Repeat(" + i", n) + ";\nend."; },
                "line 4, column 3996"},
           Case{"right operands",
                [&](int n) { return begin + "i := " + Repeat("(i + ", n) + "1" + Repeat(")", n) + ";\nend."; },
                "line 4, column 4989"},
           Case{"calls", [&](int n) { return begin + "i := " + Repeat("F(", n) + "1" + Repeat(")", n) + ";\nend."; },
                "line 4, column 2000"},
           Case{"indexes", [&](int n) { return begin + "i := " + Repeat("a[", n) + "0" + Repeat("]", n) + ";\nend."; },
                "line 4, column 2000"},
           Case{"arrays",
                [&](int n) { return begin + "i := Length(" + Repeat("[", n) + "1" + Repeat("]", n) + ");\nend."; },
                "line 4, column 1010"},
           Case{"blocks", [&](int n) { return begin + Repeat("begin ", n) + Repeat("end; ", n) + "\nend."; },
                "line 4, column 5995"},
           Case{"ifs", [&](int n) { return begin + Repeat("if b then ", n) + "i := 1;\nend."; },
                "line 4, column 9974"},
           Case{"types", [&](int n) { return "type T = " + Repeat("array of ", n) + "Int32;\nbegin\nend."; },
                "line 1, column 9001"},
           Case{"records",
                [&](int n) { return "type T = " + Repeat("record a: ", n) + "Int32;" + Repeat(" end;", n) + "\nbegin\nend."; },
                "line 1, column 10000"},
           Case{"routines",
                [&](int n) { return Repeat("procedure P;\n", n) + Repeat("begin end;\n", n) + "begin\nend."; },
                "line 1001, column 1"},
       }) {
    EXPECT_EQ(CompileError(c.Source(5000)), std::string("Nested too deeply (more than 1000 levels) at ") + c.Error)
        << c.What;
    // The same generator must give valid source, or a plain syntax error could pass for the limit.
    EXPECT_EQ(CompileError(c.Source(900)), "") << c.What;
  }
  // Parentheses alone build no deeper tree.
  EXPECT_EQ(CompileError(begin + "i := " + Repeat("(", 100000) + "1" + Repeat(")", 100000) + ";\nend."), "");
}

}  // namespace
