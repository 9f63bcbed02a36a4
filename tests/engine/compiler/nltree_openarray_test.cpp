// Bracketed constructors: their type without context, constant arrays, sets
// and records, and constructors with run-time elements compiled and run.
#include "engine/compiler/nltree_openarray.h"

#include <gtest/gtest.h>

#include "engine/compiler/nlcompiler.h"
#include "engine/compiler/nltree_value.h"
#include "engine/foundation/nlcoderunner.h"
#include "engine/types/nlvartypes_array.h"
#include "engine/types/nlvartypes_record.h"
#include "engine/types/nlvartypes_set.h"

namespace {

// Each test gets a new compiler, so types and globals declared by one test can't be seen by
// another.
class OpenArrayTest : public ::testing::Test {
protected:
  TNoltCompiler C;

  // The text is the compiler's input only between pushTokenizer and popTokenizer, and what the
  // push returned has to be handed back to the pop. The caller owns the tree.
  std::unique_ptr<TNoltTree_ExprBase> Parse(const std::string& text) {
    TNoltPushedDocumentPtr doc = C.pushTokenizer(text, "", false);
    std::unique_ptr<TNoltTree_ExprBase> result(C.ParseExpression(EParserTokenSet{tk_NULL}, true, true));
    C.popTokenizer(std::move(doc));
    return result;
  }
  TNoltType* Declare(TNoltType* t, const std::string& name) { return C.addGlobalType(C.addManagedType(t), name); }
  // Compiles and runs from offset 0 with no initial variable data. An engine error comes back as
  // its text and success as "", so a test comparing with "" shows the message when it fails.
  std::string Run(const std::string& program) {
    try {
      C.Compile(program);
      TNoltCodeRunner runner(C.Emitter);
      runner.Run(0, {});
    } catch (const nlException& e) {
      return e.what();
    }
    return "";
  }
};

// Without context: integer literals are Int64, so [1, 2, 3] is a static
// array of Int64 over 0..2.
TEST_F(OpenArrayTest, TypesWithoutContext) {
  struct Case {
    const char* Text;
    const char* Type;
  };
  // For [x]: an element that is a variable keeps its declared type, so the result is an array of
  // Int32, not of Int64 as for a literal.
  C.addGlobalVar(C.getBaseType(ntInt32), "x");
  for (const Case& c : {
           Case{"[]", "array of Variant"},
           Case{"[1, 2, 3]", "array [0..2] of Int64"},
           Case{"[1, 2.5]", "array [0..1] of Double"},
           Case{"[x]", "array [0..0] of Int32"},
           Case{"['a', 'b']", "array [0..1] of AnsiChar"},
       }) {
    std::unique_ptr<TNoltTree_ExprBase> tree = Parse(c.Text);
    ASSERT_NE(tree, nullptr) << c.Text;
    ASSERT_NE(tree->GetResultType(), nullptr) << c.Text;
    EXPECT_EQ(tree->GetResultType()->TypeText(), c.Type) << c.Text;
  }
}

// The same text gives different constants by the type asked for: 3..5 adds the members 3, 4 and 5
// to a set, while 1..3 fills the three slots of an array.
TEST_F(OpenArrayTest, ConstantsForAnExpectedType) {
  auto* bytes = new TNoltType_SubRange(TNoltRange{0, 255}, &C, C.getBaseType(ntUInt8));
  C.addManagedType(bytes);
  TNoltType* byteSet = Declare(new TNoltType_Set(bytes, &C), "TByteSet");
  TNoltType* triple = Declare(new TNoltType_StaticArray(1, 3, C.getBaseType(ntInt32), &C), "TTriple");
  TNoltType* list = Declare(new TNoltType_DynArray(C.getBaseType(ntInt64), &C), "TList");
  struct Case {
    TNoltType* Type;
    const char* Text;
    const char* Value;
  };
  for (const Case& c : {
           Case{byteSet, "[1, 3..5, 200]", "[1, 3, 4, 5, 200]"},
           Case{triple, "[7, 8, 9]", "[7, 8, 9]"},
           Case{triple, "[1..3]", "[1, 2, 3]"},
           Case{list, "[4, 5]", "[4, 5]"},
       }) {
    std::unique_ptr<TNoltTree_ExprBase> tree = Parse(c.Text);
    // setExpectedType may return another node in place of the tree, so tree gives up ownership
    // first and folded owns whatever comes back.
    std::unique_ptr<TNoltTree_Base> folded(tree.release()->setExpectedType(c.Type));
    // The cast gives null if the constructor was not folded to a constant.
    auto* value = dynamic_cast<TNoltTree_GlobalVar*>(folded.get());
    ASSERT_NE(value, nullptr) << c.Text;
    EXPECT_EQ(value->Text(), c.Value) << c.Text;
  }
  // A constant list wanted as a dynamic array becomes a static one.
  std::unique_ptr<TNoltTree_Base> folded(Parse("[4, 5]").release()->setExpectedType(list));
  // The bounds 0..1 come from the two elements, as the dynamic type has none to give.
  EXPECT_EQ(ExprResultType(folded.get())->TypeText(), "array [0..1] of Int64");
}

// t has run-time elements: x is 10, so it holds 10, 20 and 3, which add up to 33. The element left
// out of q leaves q.n at 0.
TEST_F(OpenArrayTest, RecordsAndArraysAssignedInAProgram) {
  auto* rec = new TNoltType_Record(&C);
  rec->addField(C.getBaseType(ntInt32), "n");
  rec->addField(C.getBaseType(ntAnsiString), "s");
  Declare(rec, "TPair");
  Declare(new TNoltType_StaticArray(0, 2, C.getBaseType(ntInt64), &C), "TTriple");
  // Capturing has to start before the program writes and is ended by GetCapturedStdout below.
  testing::internal::CaptureStdout();
  EXPECT_EQ(Run("var p, q: TPair; t: TTriple; x: Int64;\n"
                "begin\n"
                "  x := 10;\n"
                "  p := [5, 'five'];\n"
                "  q := [, 'only'];\n"
                "  t := [x, x * 2, 3];\n"

                "  WriteLn(p.n, ' ', p.s, ' ', q.n, ' ', q.s);\n"
                "  WriteLn(t[0] + t[1] + t[2]);\n"

                "end."),
            "");
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "5 five 0 only\n33\n");
}

// These programs are only compiled, as the errors are raised before any code runs. The columns
// count "begin " too: the body starts at column 7, so the bracket is at 12 and 'a' at 16.
TEST_F(OpenArrayTest, ElementsThatDoNotFit) {
  struct Case {
    const char* Body;
    const char* Error;
  };
  for (const Case& c : {
           // The second element has no field to go to.
           Case{"r := [1, 2];", "Invalid evaluation at line 2, column 12"},
           Case{"t := [x, x, x];", "Expression is not a valid range at line 2, column 12"},
           Case{"t := [x, 'a'];", "Invalid open array element (AnsiChar) (index: 1) at line 2, column 16"},
       }) {
    // A new compiler for each case lets TOne and TTwo be declared again and keeps a failed
    // compilation from affecting the next.
    TNoltCompiler fresh;
    auto* one = new TNoltType_Record(&fresh);
    one->addField(fresh.getBaseType(ntInt32), "n");
    fresh.addGlobalType(fresh.addManagedType(one), "TOne");
    fresh.addGlobalType(fresh.addManagedType(new TNoltType_StaticArray(0, 1, fresh.getBaseType(ntInt64), &fresh)),
                        "TTwo");
    try {
      fresh.Compile(std::string("var r: TOne; t: TTwo; x: Int64;\nbegin ") + c.Body + " end.");
      // Reached only when the compilation raised nothing; the failure is recorded and the
      // remaining cases still run.
      ADD_FAILURE() << c.Body;
    } catch (const nlException& e) {
      EXPECT_EQ(std::string(e.what()), c.Error) << c.Body;
    }
  }
}

}  // namespace
