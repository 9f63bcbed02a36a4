// The errors of expressions in whole scripts, with their exact texts and
// positions: parsing, constructors, casts, sets, calls and assignments.
// Also the argument forms that only built-ins have, host properties, and
// the limit on how deep source may nest.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "engine/compiler/nlcompiler.h"
#include "engine/compiler/nltree_builtin.h"
#include "engine/compiler/nltree_value.h"
#include "engine/foundation/nlcoderunner.h"

namespace {

std::string CompileError(TNoltCompiler& compiler, const std::string& script) {
  try {
    compiler.Compile(script);
  } catch (const nlException& e) {
    return e.what();
  }
  return "";
}

std::string CompileError(const std::string& script) {
  TNoltCompiler compiler;
  return CompileError(compiler, script);
}

// Every case is one statement after these declarations; columns count from
// the statement's first character, which stands at column 1 of line 4.
const char* const Declarations =
    "type TP = record X, Y: Int32; end; TC = (Red, Green);\n"
    "var p: TP; i: Int32; d: Double; s: array[0..1] of Int32; procedure One(a: Int32); begin end;"
    " procedure Two(var a: Int32; b: Int32); begin end;\n";

TEST(ExpressionErrorsTest, StatementsReportTheirFaultWhereItIs) {
  struct Case {
    const char* Statement;
    const char* Error;
  };
  for (const Case& c : {
           Case{"i := 1 2;", "Operator expected at line 4, column 8"},
           Case{"i := -i 2;", "Operator expected at line 4, column 9"},
           Case{"i := 1 * * 2;", "Expression expected at line 4, column 10"},
           Case{"i := 1 + ;", "Invalid evaluation at line 4, column 3"},  // i + 1 leaves := alone,
           Case{"i := (1;", "Closing parenthesis expected at line 4, column 8"},
           Case{"One(1;", "Closing parenthesis expected at line 4, column 6"},
           Case{"i := i.;", "Identifier expected at line 4, column 8"},
           Case{"i := nothing;", "Unknown declaration \"nothing\" at line 4, column 6"},
           Case{"i := Int32(1, 2);", "Found unexpected token \",\", expected \"ParenthesisClose\" at line 4, column 13"},
           // Constructors that do not fit their target.
           Case{"p := [1, 'x'];", "Invalid open array element (AnsiChar) (index: 1) at line 4, column 10"},
           Case{"p := [1, 2, 3];", "Invalid evaluation at line 4, column 6"},
           Case{"i := [1];", "Invalid evaluation at line 4, column 6"},
           Case{"s := [i, i, i];", "Expression is not a valid range at line 4, column 6"},
           Case{"WriteLn(d in [1, 2]);", "Invalid set at line 4, column 11"},
           Case{"WriteLn(i in [1, 300]);", "Invalid constant (Byte) set at line 4, column 11"},
           Case{"i := Int32(p);", "Invalid cast at line 4, column 12"},
           // Calls.
           Case{"One(1, 2);", "Too many parameters found at line 4, column 8"},
           Case{"Two(i);", "No default value for parameter 2 found at line 4, column 4"},
           Case{"Two(5, 1);", "Variable expected at line 4, column 5"},
           Case{"One('x');", "Expected variable of type \"Int32\", got \"AnsiChar\" at line 4, column 5"},
           Case{"i(3);", "Cannot invoke identifier at line 4, column 1"},
           Case{"Red := Green;", "Target cannot be assigned to at line 4, column 1"},
       }) {
    TNoltCompiler compiler;
    std::string script = std::string(Declarations) + "begin\n" + c.Statement + "\nend.";
    EXPECT_EQ(CompileError(compiler, script), c.Error) << c.Statement;
  }
}

// Members of values that are no variables. A property write reaches its
// object through Self; where the object is a record value (a result, a
// cast of one, a constant), the write would change a copy only and is
// refused at the member; through a pointer the copy still reaches the
// record. A property is never called with parentheses, whatever its
// receiver.
TEST(ExpressionErrorsTest, MembersOfResultsKeepTheRulesOfVariables) {
  const std::string declarations =
      "type TR = record X: Int32; end; PR = ^TR; var r: TR;\n"
      "property TR.V: Int32; begin Result := Self.X; end; property TR.V(a: Int32); begin Self.X := a; end;\n"
      "function Make: TR; begin end; function Ptr: PR; begin Result := @r; end; const C: TR = [1];\n";
  struct Case {
    const char* Statement;
    const char* Error;
  };
  for (const Case& c : {
           Case{"Make.V := 1;", "Target cannot be assigned to at line 5, column 5"},
           Case{"Make().V += 1;", "Target cannot be assigned to at line 5, column 7"},
           Case{"TR(Make).V := 1;", "Target cannot be assigned to at line 5, column 9"},
           Case{"C.V := 1;", "Target cannot be assigned to at line 5, column 2"},
           Case{"Make.X := 1;", "Target cannot be assigned to at line 5, column 5"},
           Case{"Ptr^.V := 1; Ptr^.X := 2; r.V := 3;", ""},
           Case{"r.V(1);", "Cannot invoke property like this at line 5, column 4"},
           Case{"Make.V(1);", "Cannot invoke property like this at line 5, column 7"},
           Case{"Make(1);", "Too many parameters found at line 5, column 6"},
           Case{"Make()(1);", "Cannot invoke identifier at line 5, column 5"},
           // A value that fails on its own says why, not that no overload fits.
           Case{"r.V := r.Nope;", "Unknown declaration \"Nope\" at line 5, column 9"},
       }) {
    TNoltCompiler compiler;
    EXPECT_EQ(CompileError(compiler, declarations + "begin\n" + c.Statement + "\nend."), c.Error) << c.Statement;
  }
}

TEST(ExpressionErrorsTest, ArgumentConversionNamesTheExpectedParameters) {
  TNoltCompiler compiler;
  try {
    compiler.Compile(std::string(Declarations) + "begin\nOne('x');\nend.");
    FAIL();
  } catch (const nlException& e) {
    EXPECT_EQ(e.Hint(), "Expected parameters for \"One\":\n> procedure(Int32)");
  }
}

// A built-in whose arguments are types between "<" and ">", as the host's
// generic containers take them.
class TGenericProbe : public TNoltTree_InternalMethod {
public:
  TGenericProbe(TNoltCompilerBase* compiler, const TDocPos* pos) : TNoltTree_InternalMethod(compiler, pos) {
    SpecialParam = spGenericTypes;
  }
  static inline std::vector<std::string> Seen;
  TNoltType* GetResultType() override { return nullptr; }
  using TNoltTree_Base::Compile;
  TResVar Compile(int32_t&) override {
    Seen.clear();
    for (int32_t i = 0; i < Arguments.Count(); ++i) {
      auto* type = dynamic_cast<TNoltTree_VarType*>(Arguments[i]);
      Seen.push_back(type == nullptr ? "?" : type->VarType->Name().empty() ? type->VarType->TypeText() : type->VarType->Name());
    }
    return TResVar{};
  }
};

TEST(SpecialArgumentsTest, GenericTypeListsAndTypesWrittenOut) {
  auto compile = [](const std::string& body) {
    TNoltCompiler compiler;
    compiler.Builtins.Add("TProbe", [](TNoltCompilerBase* c, const TDocPos* p) { return new TGenericProbe(c, p); });
    return CompileError(compiler, "type TE = (A, B);\nbegin\n" + body + "\nend.");
  };
  EXPECT_EQ(compile("TProbe<Int32, TE, string>;"), "");
  EXPECT_EQ(TGenericProbe::Seen, (std::vector<std::string>{"Int32", "TE", "string"}));
  EXPECT_EQ(compile("TProbe<Int32;"), "Closing parenthesis expected at line 3, column 13");
  EXPECT_EQ(compile("TProbe Int32;"), "Closing parenthesis expected at line 3, column 8");
  // "type" and a type written out stand for that type as a value.
  EXPECT_EQ(compile("TProbe<type array[1..2] of TE, Int8>;"), "");
  EXPECT_EQ(TGenericProbe::Seen, (std::vector<std::string>{"array [1..2] of (A=0, B=1)", "Int8"}));
}

int64_t Cells[4] = {};
double Level = 0;
void ReadCell(void** params, void* result) { *static_cast<int64_t*>(result) = Cells[*static_cast<int64_t*>(params[0])]; }
void WriteCell(void** params) { Cells[*static_cast<int64_t*>(params[0])] = *static_cast<int64_t*>(params[1]); }
void ReadLevel(void**, void* result) { *static_cast<double*>(result) = Level; }
void WriteLevel(void** params) { Level = *static_cast<double*>(params[0]); }

class HostPropertyTest : public ::testing::Test {
protected:
  TNoltCompiler C;
  void SetUp() override {
    Cells[0] = Cells[1] = Cells[2] = Cells[3] = 0;
    Level = 0;
    C.addGlobalFunc("property Cell(i: Int64): Int64;", reinterpret_cast<void*>(&ReadCell));
    C.addGlobalFunc("property Cell(i, v: Int64);", reinterpret_cast<void*>(&WriteCell));
    C.addGlobalFunc("property Level: Double;", reinterpret_cast<void*>(&ReadLevel));
    C.addGlobalFunc("property Level(v: Double);", reinterpret_cast<void*>(&WriteLevel));
  }
};

// "/=" divides integers with div and floats with "/"; every compound form
// reads the old value through the reading routine first.
TEST_F(HostPropertyTest, CompoundWritesUseTheOperatorOfTheValueType) {
  C.Compile(
      "var k: Int64;\n"
      "begin\n"
      "  k := 1;\n"
      "  Cell[k] := 9; Cell[k] /= 2;\n"
      "  Cell[k + 1] := 5; Cell[k + 1] -= 7; Cell[k + 1] *= 3;\n"
      "  Cell[0] := Cell[1] + Cell[2];\n"
      "  Level := 9; Level /= 2; Level += Cell[0];\n"
      "end.");
  TNoltCodeRunner runner(C.Emitter);
  runner.Run(0, {});
  EXPECT_EQ(Cells[1], 4);
  EXPECT_EQ(Cells[2], -6);
  EXPECT_EQ(Cells[0], -2);
  EXPECT_DOUBLE_EQ(Level, 2.5);
}

TEST_F(HostPropertyTest, MisusedPropertiesAreRefused) {
  struct Case {
    const char* Statement;
    const char* Error;
  };
  for (const Case& c : {
           Case{"Cell[];", "Expected at least one index value at line 2, column 6"},
           Case{"Cell[1;", "Closing bracket expected at line 2, column 7"},
           Case{"Level(1);", "Cannot invoke property like this at line 2, column 6"},
       }) {
    TNoltCompiler compiler;
    compiler.addGlobalFunc("property Cell(i: Int64): Int64;", reinterpret_cast<void*>(&ReadCell));
    compiler.addGlobalFunc("property Level: Double;", reinterpret_cast<void*>(&ReadLevel));
    EXPECT_EQ(CompileError(compiler, std::string("begin\n") + c.Statement + "\nend."), c.Error) << c.Statement;
  }
}

// Source nested past the compiler's limit ends with a compile error at the
// place where the nesting goes too deep, whatever does the nesting; source
// nested a little less compiles as usual.
std::string Repeat(const std::string& text, int n) {
  std::string result;
  result.reserve(text.size() * n);
  for (int i = 0; i < n; ++i) result += text;
  return result;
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
    EXPECT_EQ(CompileError(c.Source(900)), "") << c.What;
  }
  // Parentheses alone build no deeper tree.
  EXPECT_EQ(CompileError(begin + "i := " + Repeat("(", 100000) + "1" + Repeat(")", 100000) + ";\nend."), "");
}

}  // namespace
