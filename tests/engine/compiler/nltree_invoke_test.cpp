// Calls of native routines through the compiler: overload choice, its
// ambiguity report, argument checks, and results written into variables.
#include "engine/compiler/nltree_invoke.h"

#include <gtest/gtest.h>

#include "engine/compiler/nlcompiler.h"
#include "engine/compiler/nltree_value.h"
#include "engine/foundation/nlcoderunner.h"
#include "engine/foundation/nlstrings.h"
#include "engine/types/nlvartypes_array.h"
#include "engine/types/nlvartypes_record.h"

namespace {

// Written by the native routines below. Globals outlive a test, so SetUp clears them.
int64_t LastInt = 0;
std::string LastText;

// Each entry of params points to an argument's storage, not to its value. The type read here must
// match the one in the registered header, Int32 in this case.
void TakeInt(void** params) { LastInt = *static_cast<int32_t*>(params[0]); }
// The slot holds a pointer to the string's data, so it is loaded first and then viewed. The copy
// into LastText keeps the text after the call.
void TakeText(void** params) { LastText = std::string(AnsiView(LoadManaged(params[0]))); }
void Twice(void** params, void* result) { *static_cast<int64_t*>(result) = 2 * *static_cast<int64_t*>(params[0]); }
// For a var parameter the entry points to the caller's own variable, so the increment is seen by
// the script.
void Bump(void** params) { ++*static_cast<int64_t*>(params[0]); }

// Gives each test a new compiler with four native routines. Run compiles and executes a body,
// while ErrorOf only compiles it and hands back the error.
class InvokeTest : public ::testing::Test {
protected:
  TNoltCompiler C;

  void SetUp() override {
    LastInt = 0;
    LastText.clear();
    // The cast drops the C++ signature, so nothing checks the header against the function. A
    // procedure takes only params; a function also takes the pointer its result is written to.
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
    // Reached when the body compiles. The empty message makes a test that expects an error text
    // fail.
    return nlException("", TDocPos{});
  }
};

TEST_F(InvokeTest, OverloadChosenByArgumentType) {
  Run("Take(40 + 2); Take('a' + 'b');");
  EXPECT_EQ(LastInt, 42);
  EXPECT_EQ(LastText, "ab");
}

TEST_F(InvokeTest, AmbiguousOrUnfittingCallListsTheOverloads) {
  // A Double fits neither Int32 nor string. The report is worded the same for no fitting overload
  // as for several.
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
  // Twice(5) is 10, plus 1 is 11, doubled is 22, and Bump makes it 23. x is declared before Run
  // because its name must resolve while compiling.
  Run("x := Twice(Twice(5) + 1); Bump(x);");
  EXPECT_EQ(x->ValueToInt(), 23);
}

TEST_F(InvokeTest, ArgumentErrors) {
  struct Case {
    const char* Body;
    const char* Error;
  };
  for (const Case& c : {
           // A var parameter needs a variable to write to, and the literal 1 is none.
           Case{"Bump(1);", "Variable expected"},
           Case{"Twice(1, 2);", "Too many parameters found"},
           Case{"Twice();", "No default value for parameter 1 found"},
           Case{"x();", "Unknown declaration \"x\""},
       }) {
    // A new compiler for each case keeps a failed compile from affecting the next. It has no x,
    // which the last case depends on.
    TNoltCompiler fresh;
    fresh.addGlobalFunc("function Twice(i: Int64): Int64;", reinterpret_cast<void*>(&Twice));
    fresh.addGlobalFunc("procedure Bump(var i: Int64);", reinterpret_cast<void*>(&Bump));
    try {
      fresh.Compile(std::string("begin\n") + c.Body + "\nend.");
      // Reached only if no error was thrown. ADD_FAILURE does not leave the test, so the remaining
      // cases still run.
      ADD_FAILURE() << c.Body;
    } catch (const nlException& e) {
      EXPECT_EQ(e.Error(), c.Error) << c.Body;
    }
  }
}

TEST_F(InvokeTest, BadHeadersNameTheHeader) {
  try {
    // The header is parsed at registration, so the error comes from this call, before there is a
    // script. That is why the message quotes the header.
    C.addGlobalFunc("procedure P(a: NoSuchType)", nullptr);
    FAIL();
  } catch (const nlException& e) {
    EXPECT_EQ(e.Error(), "Unknown declaration \"NoSuchType\" in \"procedure P(a: NoSuchType)\"");
  }
}

}  // namespace

namespace {

int32_t Touches = 0;
// The counter shows whether the right operand ran at all, which the Boolean result alone cannot
// tell.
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
           // x is 1 when this runs, so x > 1 is false and decides the "and": Touch is skipped and
           // the count stays 0. The last case has the same expression and result, but without the
           // option its count is 1.
           Case{"(x > 1) and Touch()", true, 0, false},
           Case{"(x = 1) and Touch()", true, 1, true},
           Case{"(x = 1) or Touch()", true, 0, true},
           Case{"(x > 1) or Touch()", true, 1, true},
           Case{"(x > 1) and Touch()", false, 1, false},
       }) {
    TNoltCompiler C;
    // The option is on in a new compiler, so only the cases without it change anything. The mask
    // clears that one bit and keeps the others.
    if (!c.BoolEval) C.setOptions(C.Options & ~CompilerOptionBit(coBoolEval));
    C.addGlobalFunc("function Touch(): Boolean;", reinterpret_cast<void*>(&Touch));
    C.addGlobalVar(C.getBaseType(ntInt64), "x");
    TNoltGlobalVar* b = C.addGlobalVar(C.getBaseType(ntBoolean), "b");
    C.Compile(std::string("begin x := 1; b := ") + c.Expr + "; end.");
    // Touches is shared by all cases, so it is cleared before each run.
    Touches = 0;
    TNoltCodeRunner runner(C.Emitter);
    runner.Run(0, {});
    EXPECT_EQ(Touches, c.Touches) << c.Expr;
    EXPECT_EQ(b->ValueToInt() != 0, c.Result) << c.Expr;
  }
}

}  // namespace

namespace {

int64_t PropertyValue = 0;
int32_t PropertyReads = 0;
// Counts its calls so that a test can tell how often the script really read the property.
void ReadValue(void**, void* result) {
  ++PropertyReads;
  *static_cast<int64_t*>(result) = PropertyValue;
}
void WriteValue(void** params) { PropertyValue = *static_cast<int64_t*>(params[0]); }
void Seven(void**, void* result) { *static_cast<int64_t*>(result) = 7; }

class PropertyTest : public InvokeTest {
protected:
  void SetUp() override {
    // This override hides the base SetUp from gtest, so it must be called here, or the routines
    // and resets of InvokeTest would be missing.
    InvokeTest::SetUp();
    PropertyValue = 0;
    PropertyReads = 0;
    // A property is registered as two routines of one name: the header with a result reads it, the
    // one with a parameter writes it.
    C.addGlobalFunc("property Value: Int64;", reinterpret_cast<void*>(&ReadValue));
    C.addGlobalFunc("property Value(v: Int64);", reinterpret_cast<void*>(&WriteValue));
    C.addGlobalFunc("function Seven(): Int64;", reinterpret_cast<void*>(&Seven));
  }
};

TEST_F(PropertyTest, ReadsWritesAndCompoundWrites) {
  TNoltGlobalVar* x = C.addGlobalVar(C.getBaseType(ntInt64), "x");
  // Value is 5, so x is 50; then 5 + 3 gives 8 and 8 * 2 gives 16. The plain assignment does not
  // read the property.
  Run("Value := 5; x := Value * 10; Value += 3; Value *= 2;");
  EXPECT_EQ(x->ValueToInt(), 50);
  EXPECT_EQ(PropertyValue, 16);
  EXPECT_EQ(PropertyReads, 3);  // the read for x and one per compound write
}

// With autoinvoke a routine named alone is called; its address is the routine.
TEST_F(PropertyTest, RoutinesNamedAloneAreCalled) {
  TNoltGlobalVar* x = C.addGlobalVar(C.getBaseType(ntInt64), "x");
  // 7 + 7 * 2 is 21, with Seven called once for each mention.
  Run("x := Seven + Seven * 2;");
  EXPECT_EQ(x->ValueToInt(), 21);

  // Parses a lone expression without a program around it: push the text, parse up to its end, then
  // hand the document back to popTokenizer. The caller owns the resulting tree.
  TNoltPushedDocumentPtr doc = C.pushTokenizer("@Seven", "", false);
  std::unique_ptr<TNoltTree_ExprBase> address(C.ParseExpression(EParserTokenSet{tk_NULL}));
  C.popTokenizer(std::move(doc));
  // The "@" keeps autoinvoke from making a call, so the tree is the routine's variable and not an
  // invoke node.
  EXPECT_TRUE(TreeIs<TNoltTree_GlobalVar>(address.get()));
  EXPECT_EQ(ExprResultType(address.get())->BaseType, ntImportedMethod);
}

}  // namespace

namespace {

void AddPairs(void** params, void* result) {
  // A record parameter arrives as a pointer to the record. Its only field is an Int64 at the
  // start, so it can be read as one.
  auto* a = static_cast<int64_t*>(params[0]);
  auto* b = static_cast<int64_t*>(params[1]);
  *static_cast<int64_t*>(result) = *a + *b;
}

// "+" on a record type without an operator of its own calls the global
// overload "!op_ADD".
TEST(OperatorOverloadTest, RecordSumCallsTheScriptOverload) {
  TNoltCompiler C;
  auto* pair = new TNoltType_Record(&C);
  pair->addField(C.getBaseType(ntInt64), "n");
  C.addGlobalType(C.addManagedType(pair), "TPair");
  // The third argument is the result type. Returning the record itself lets one sum be an operand
  // of the next.
  auto* method = C.addManaged(new TNoltType_Method(&C, nullptr, pair, "!op_ADD"));
  method->addParam({ppConstRef, pair, nullptr});
  method->addParam({ppConstRef, pair, nullptr});
  auto* set = C.addManaged(new TNoltType_OverloadedMethod(&C, "!op_ADD"));
  // The operator is looked up as a global by this name, so the variable holds the whole overload
  // set. The method is added to the set before the script is compiled.
  C.addGlobalVar(set->NewSetVar("!op_ADD"), "!op_ADD");
  set->addMethod(method->NewRoutineVar(reinterpret_cast<void*>(&AddPairs), "!op_ADD"));
  TNoltGlobalVar* a = C.addGlobalVar(pair, "a");
  TNoltGlobalVar* c = C.addGlobalVar(pair, "c");
  // a + a gives 40, and [2] is taken as a record with n = 2, so the second call gives 42. a must
  // still be 20 afterwards.
  C.Compile("begin a := [20]; c := a + a + [2]; end.");
  TNoltCodeRunner runner(C.Emitter);
  runner.Run(0, {});
  EXPECT_EQ(a->Value<int64_t>(), 20);
  EXPECT_EQ(c->Value<int64_t>(), 42);
}

}  // namespace

namespace {

int64_t Items[4] = {};
// The index is used as it comes, so scripts must keep to 0..3, the size of Items.
void ReadItem(void** params, void* result) { *static_cast<int64_t*>(result) = Items[*static_cast<int64_t*>(params[0])]; }
void WriteItem(void** params) { Items[*static_cast<int64_t*>(params[0])] = *static_cast<int64_t*>(params[1]); }

TEST(IndexedPropertyTest, ReadsWritesAndCompoundWrites) {
  TNoltCompiler C;
  C.addGlobalFunc("property Item(i: Int64): Int64;", reinterpret_cast<void*>(&ReadItem));
  // The writer takes the index first and the new value last, the order WriteItem reads them in.
  C.addGlobalFunc("property Item(i, v: Int64);", reinterpret_cast<void*>(&WriteItem));
  TNoltGlobalVar* x = C.addGlobalVar(C.getBaseType(ntInt64), "x");
  // x is 5 * 10 + 4 = 54. The compound write then reads 5 and stores 6 at the same index.
  C.Compile("begin Item[2] := 5; Item[1] := 4; x := Item[2] * 10 + Item[1]; Item[2] += 1; end.");
  TNoltCodeRunner runner(C.Emitter);
  runner.Run(0, {});
  EXPECT_EQ(x->ValueToInt(), 54);
  EXPECT_EQ(Items[2], 6);

  TNoltCompiler empty;
  empty.addGlobalFunc("property Item(i: Int64): Int64;", reinterpret_cast<void*>(&ReadItem));
  try {
    empty.Compile("begin WriteLn(Item[]); end.");
    FAIL();
  } catch (const nlException& e) {
    EXPECT_EQ(e.Error(), "Expected at least one index value");
  }
}

}  // namespace

namespace {

TEST(MethodLookupTest, FindMethodPointerAndHasMethodOverload) {
  TNoltCompiler C;
  C.addGlobalFunc("procedure Take(i: Int32); overload;", reinterpret_cast<void*>(&TakeInt));
  C.addGlobalFunc("procedure Take(s: string); overload;", reinterpret_cast<void*>(&TakeText));
  TNoltType* i32 = C.getBaseType(ntInt32);
  // The arguments are looked up by type alone, without a script. The last one is the result type,
  // null for a procedure.
  TResVar found = FindMethodPointer(&C, "Take", {i32}, nullptr);
  ASSERT_NE(found.GlobalVar, nullptr);
  EXPECT_EQ(found.VarType, C.getBaseType(ntPointer));
  // The variable is a pointer constant, so its storage holds the address of the native routine.
  EXPECT_EQ(*static_cast<void**>(found.GlobalVar->Ptr), reinterpret_cast<void*>(&TakeInt));
  // No set of that name, or no fitting overload: the nil constant.
  for (TResVar none : {FindMethodPointer(&C, "Nothing", {i32}, nullptr),
                       FindMethodPointer(&C, "Take", {i32, i32}, nullptr)}) {
    // A failed lookup still gives a variable. Callers must test the pointer stored in it, not
    // GlobalVar itself.
    ASSERT_NE(none.GlobalVar, nullptr);
    EXPECT_EQ(*static_cast<void**>(none.GlobalVar->Ptr), nullptr);
  }
  EXPECT_TRUE(HasMethodOverload(&C, "Take", {i32}, nullptr));
  // An Int64 is not narrowed to fit the Int32 overload.
  EXPECT_FALSE(HasMethodOverload(&C, "Take", {C.getBaseType(ntInt64)}, nullptr));
  // Take returns nothing, so asking for an Int32 result finds no overload even though the
  // parameter fits.
  EXPECT_FALSE(HasMethodOverload(&C, "Take", {i32}, i32));
}

// An untyped pointer read where an Int64 is wanted reads an Int64.
TEST(DerefTest, UntypedPointerReadsTheExpectedType) {
  TNoltCompiler C;
  int64_t hostValue = 41;
  TNoltGlobalVar* p = C.addGlobalVar(C.getBaseType(ntPointer), "p");
  *static_cast<void**>(p->Ptr) = &hostValue;
  TNoltGlobalVar* x = C.addGlobalVar(C.getBaseType(ntInt64), "x");
  // p^ has no type of its own and takes that of x, so all eight bytes of hostValue are read: 41,
  // then 42.
  C.Compile("begin x := p^; x += 1; end.");
  TNoltCodeRunner runner(C.Emitter);
  runner.Run(0, {});
  EXPECT_EQ(x->ValueToInt(), 42);
}

}  // namespace

namespace {


// A bracketed argument picks the first overload, in declaration order,
// whose parameter takes every element.
TEST(OpenArrayOverloadTest, BracketedArgumentsChooseByElementType) {
  TNoltCompiler C;
  auto* set = C.addManaged(new TNoltType_OverloadedMethod(&C, "Sum"));
  C.addGlobalVar(set->NewSetVar("Sum"), "Sum");
  // The order sets the member numbers used below: 0 takes strings, 1 takes Int64.
  for (ENoltBaseType element : {ntAnsiString, ntInt64}) {
    auto* arrayType = C.addManagedType(new TNoltType_DynArray(C.getBaseType(element), &C));
    auto* method = C.addManaged(new TNoltType_Method(&C, nullptr, C.getBaseType(ntInt64), "Sum"));
    method->addParam({ppConstRef, arrayType, nullptr});
    // No native address is needed, because the calls are only parsed and never run.
    set->addMethod(method->NewRoutineVar(nullptr, "Sum"));
  }
  struct Case {
    const char* Text;
    int32_t Overload;
  };
  // The string overload comes first and must refuse the numbers, so the first case gives 1; the
  // second fits it at once and gives 0.
  for (const Case& c : {Case{"Sum([1, 2, 39])", 1}, Case{"Sum(['a', 'b'])", 0}}) {
    TNoltPushedDocumentPtr doc = C.pushTokenizer(c.Text, "", false);
    std::unique_ptr<TNoltTree_ExprBase> tree(C.ParseExpression(EParserTokenSet{tk_NULL}));
    C.popTokenizer(std::move(doc));
    auto* call = dynamic_cast<TNoltTree_Invoke*>(tree.get());
    ASSERT_NE(call, nullptr) << c.Text;
    // The invoke node keeps the routine it settled on, and comparing its variable with the set's
    // member tells which overload won.
    auto* chosen = dynamic_cast<TNoltTree_GlobalVar*>(call->ResolvedExpr());
    ASSERT_NE(chosen, nullptr) << c.Text;
    EXPECT_EQ(chosen->GlobalVar, set->Member(c.Overload)) << c.Text;
  }
}

}  // namespace

namespace {

// Calls of marked routines give hints in the order of the marks, only
// while the hints option is on.
TEST(MethodHintTest, DeprecatedAndExperimentalCallsHint) {
  for (bool hintsOn : {true, false}) {
    TNoltCompiler C;
    if (!hintsOn) C.setOptions(C.Options & ~CompilerOptionBit(coHints));
    // The script is compiled but not run, so TakeInt is never called and need not match the
    // header.
    TNoltGlobalVar* old = C.addGlobalFunc("procedure Old();", reinterpret_cast<void*>(&TakeInt));
    auto* type = static_cast<TNoltType_Method*>(old->VarType);
    type->addHint(dhDeprecated, "use New");
    type->addHint(dhExperimental);
    std::vector<std::string> hints;
    // Hints are given while compiling, so the handler must be set before Compile.
    C.OnHint = [&](TNoltCompilerBase*, const std::string& msg) { hints.push_back(msg); };
    C.Compile("begin\n  Old();\nend.");
    if (hintsOn) {
      // ASSERT stops here on a wrong count, as the next lines index the list.
      ASSERT_EQ(hints.size(), 2u);
      EXPECT_EQ(hints[0], "Method \"Old\" is deprecated \"use New\" at line 2, column 3");
      EXPECT_EQ(hints[1], "Method \"Old\" is experimental at line 2, column 3");
    } else {
      EXPECT_TRUE(hints.empty());
    }
  }
}

}  // namespace
