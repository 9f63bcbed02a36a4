// Calls of native routines through the compiler: overload choice, its
// ambiguity report, argument checks, and results written into variables.
#include "engine/compiler/nltree_invoke.h"

#include <gtest/gtest.h>

#include "engine/compiler/nlcompiler.h"
#include "engine/foundation/nlcoderunner.h"
#include "engine/foundation/nlstrings.h"

namespace {

int64_t LastInt = 0;
std::string LastText;

void TakeInt(void** params) { LastInt = *static_cast<int32_t*>(params[0]); }
void TakeText(void** params) { LastText = std::string(AnsiView(LoadManaged(params[0]))); }
void Twice(void** params, void* result) { *static_cast<int64_t*>(result) = 2 * *static_cast<int64_t*>(params[0]); }
void Bump(void** params) { ++*static_cast<int64_t*>(params[0]); }

class InvokeTest : public ::testing::Test {
protected:
  TNoltCompiler C;

  void SetUp() override {
    LastInt = 0;
    LastText.clear();
    C.addGlobalFunc("procedure Take(i: Int32); overload;", reinterpret_cast<void*>(&TakeInt));
    C.addGlobalFunc("procedure Take(s: string); overload;", reinterpret_cast<void*>(&TakeText));
    C.addGlobalFunc("function Twice(i: Int64): Int64;", reinterpret_cast<void*>(&Twice));
    C.addGlobalFunc("procedure Bump(var i: Int64);", reinterpret_cast<void*>(&Bump));
  }
  void Run(const std::string& body) {
    C.Compile("begin\n" + body + "\nend.");
    TNoltCodeRunner runner(C.Emitter);
    runner.Run(0, {});
  }
  nlException ErrorOf(const std::string& body) {
    try {
      C.Compile("begin\n" + body + "\nend.");
    } catch (const nlException& e) {
      return e;
    }
    return nlException("", TDocPos{});
  }
};

TEST_F(InvokeTest, OverloadChosenByArgumentType) {
  Run("Take(40 + 2); Take('a' + 'b');");
  EXPECT_EQ(LastInt, 42);
  EXPECT_EQ(LastText, "ab");
}

TEST_F(InvokeTest, AmbiguousOrUnfittingCallListsTheOverloads) {
  nlException e = ErrorOf("Take(1.5);");
  EXPECT_EQ(e.Error(), "Don't know which overloaded method to call with params (Double)");
  EXPECT_EQ(e.DocPos().Line, 2u);
  EXPECT_EQ(e.Hint(),
            "Available \"Take\" methods:\n"
            "> procedure(Int32)\n"
            "> procedure(string)");
}

TEST_F(InvokeTest, FunctionResultsAndVarParameters) {
  TNoltGlobalVar* x = C.addGlobalVar(C.getBaseType(ntInt64), "x");
  Run("x := Twice(Twice(5) + 1); Bump(x);");
  EXPECT_EQ(x->ValueToInt(), 23);
}

TEST_F(InvokeTest, ArgumentErrors) {
  struct Case {
    const char* Body;
    const char* Error;
  };
  for (const Case& c : {
           Case{"Bump(1);", "Variable expected"},
           Case{"Twice(1, 2);", "Too many parameters found"},
           Case{"Twice();", "No default value for parameter 1 found"},
           Case{"x();", "Unknown declaration \"x\""},
       }) {
    TNoltCompiler fresh;
    fresh.addGlobalFunc("function Twice(i: Int64): Int64;", reinterpret_cast<void*>(&Twice));
    fresh.addGlobalFunc("procedure Bump(var i: Int64);", reinterpret_cast<void*>(&Bump));
    try {
      fresh.Compile(std::string("begin\n") + c.Body + "\nend.");
      ADD_FAILURE() << c.Body;
    } catch (const nlException& e) {
      EXPECT_EQ(e.Error(), c.Error) << c.Body;
    }
  }
}

TEST_F(InvokeTest, BadHeadersNameTheHeader) {
  try {
    C.addGlobalFunc("procedure P(a: NoSuchType)", nullptr);
    FAIL();
  } catch (const nlException& e) {
    EXPECT_EQ(e.Error(), "Unknown type \"NoSuchType\" in \"procedure P(a: NoSuchType)\"");
  }
}

}  // namespace

namespace {

int32_t Touches = 0;
void Touch(void**, void* result) {
  ++Touches;
  *static_cast<uint8_t*>(result) = 1;
}

// With the booleval option "and" and "or" skip the right operand when the
// left one decides; without it both are always evaluated.
TEST(ShortCircuitTest, RightOperandRunsOnlyWhenNeeded) {
  struct Case {
    const char* Expr;
    bool BoolEval;
    int32_t Touches;
    bool Result;
  };
  for (const Case& c : {
           Case{"(x > 1) and Touch()", true, 0, false},
           Case{"(x = 1) and Touch()", true, 1, true},
           Case{"(x = 1) or Touch()", true, 0, true},
           Case{"(x > 1) or Touch()", true, 1, true},
           Case{"(x > 1) and Touch()", false, 1, false},
       }) {
    TNoltCompiler C;
    if (!c.BoolEval) C.setOptions(C.Options & ~CompilerOptionBit(coBoolEval));
    C.addGlobalFunc("function Touch(): Boolean;", reinterpret_cast<void*>(&Touch));
    C.addGlobalVar(C.getBaseType(ntInt64), "x");
    TNoltGlobalVar* b = C.addGlobalVar(C.getBaseType(ntBoolean), "b");
    C.Compile(std::string("begin x := 1; b := ") + c.Expr + "; end.");
    Touches = 0;
    TNoltCodeRunner runner(C.Emitter);
    runner.Run(0, {});
    EXPECT_EQ(Touches, c.Touches) << c.Expr;
    EXPECT_EQ(b->ValueToInt() != 0, c.Result) << c.Expr;
  }
}

}  // namespace
