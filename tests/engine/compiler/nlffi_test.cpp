// Native interop: how script types travel to C, and script code calling a C
// library that calls scripts back (from several threads, and again from
// inside a callback).
#include <gtest/gtest.h>

#include <cstring>
#include <mutex>

#include "engine/compiler/nlcompiler.h"
#include "engine/compiler/nlffi.h"
#include "engine/foundation/nlcoderunner.h"
#include "engine/types/nlvartypes_array.h"
#include "nlscript_driver.h"

namespace {

// Checks the interop layer in two ways. The TInterop tests inspect the call interfaces, type
// mappings and closures that a compiler builds from routine headers, without running script code.
// The InteropScripts tests pass whole programs to RunWithLibrary, which binds them to the test
// library, and compare what they write. ErrorOf turns a raised nlException into its bare message,
// so a refusal can be compared as text; its fallback string makes a missing exception fail the
// comparison. The last test also shares the Reported list with a global error hook.
std::string ErrorOf(const std::function<void()>& f) {
  try {
    f();
  } catch (const nlException& e) {
    return e.Error();
  }
  return "(nothing raised)";
}

// Each test gets a compiler of its own with these types declared, so what a test adds does not
// reach the next. The digits in R8, R12, R16 and R24 are the record's size in bytes; the
// convention tests depend on those sizes.
struct TInterop : testing::Test {
  TNoltCompiler C;
  void SetUp() override {
    InitializeFFI(&C, ffiAll);
    C.addGlobalType("record A, B: Double; end", "R16");
    C.addGlobalType("record A, B, C: Int32; end", "R12");
    C.addGlobalType("record A, B, C: Int64; end", "R24");
    C.addGlobalType("record A: Int64; end", "R8");
    C.addGlobalType("record I: Int64; D: Double; end", "RIntDouble");
    C.addGlobalType("union I: Int32; D: Double; end", "UIntDouble");
    C.addGlobalType("union S: Single; D: Double; end", "UFloats");
    C.addGlobalType("record S: string; end", "RString");
    C.addGlobalType("packed record B: UInt8; D: Double; end", "RPacked");
  }
  // Returns an interface that is already prepared and therefore frozen: a test that wants to add
  // arguments has to build its own. The caller owns it.
  std::unique_ptr<TFFICifManager> Cif(const std::string& header) {
    std::unique_ptr<TFFICifManager> cif(CifOfHeader(&C, header, FFI_UNIX64));
    cif->Prepare();
    return cif;
  }
  std::unique_ptr<TFFITypeManager> Mapped(const std::string& typeName) {
    return std::unique_ptr<TFFITypeManager>(FFITypeOfScriptType(C.getGlobalType(typeName)));
  }
};

// Which arguments libffi gets as addresses, and where the result goes.
TEST_F(TInterop, ParametersAndResultsTravelAsTheConventionSays) {
  // ArgumentTypes counts what libffi is given, so a hidden result pointer adds one: F(x: Int32):
  // R24 has x plus the pointer, 2 in all, while the 16-byte R16 comes back in registers and leaves
  // 1. A const record goes by value at 8 or 16 bytes and by address at 12 or 24, whereas a plain
  // R24 parameter stays by value.
  struct TCase {
    const char* Header;
    bool ByPointer;
    EFFIResultPointer ResultPointer;
    int32_t ArgumentTypes;
  } cases[] = {
      {"procedure P(const r: R16)", false, EFFIResultPointer::None, 1},
      {"procedure P(const r: R12)", true, EFFIResultPointer::None, 1},
      {"procedure P(const r: R24)", true, EFFIResultPointer::None, 1},
      {"procedure P(const r: R8)", false, EFFIResultPointer::None, 1},
      {"procedure P(var r: R8)", true, EFFIResultPointer::None, 1},
      {"procedure P(r: R24)", false, EFFIResultPointer::None, 1},
      {"procedure P(var x)", true, EFFIResultPointer::None, 1},
      {"function F(x: Int32): R16", false, EFFIResultPointer::None, 1},
      {"function F(x: Int32): R24", false, EFFIResultPointer::First, 2},
      {"function F(x: Int32): string", false, EFFIResultPointer::First, 2},
  };
  for (const TCase& c : cases) {
    std::unique_ptr<TFFICifManager> cif = Cif(c.Header);
    EXPECT_EQ(cif->ArgumentByPointer(0), c.ByPointer) << c.Header;
    EXPECT_EQ(cif->ResultPointer(), c.ResultPointer) << c.Header;
    EXPECT_EQ(static_cast<int32_t>(cif->ArgumentTypes().size()), c.ArgumentTypes) << c.Header;
  }
  std::unique_ptr<TFFICifManager> noArguments = Cif("procedure P");
  EXPECT_EQ(noArguments->ArgumentCount(), 0);
  EXPECT_EQ(noArguments->ResultType(), nullptr);
  EXPECT_EQ(Cif("function F(x: Int32): R16")->ResultType()->Descriptor().size, 16u);
}

TEST_F(TInterop, AMethodOfObjectTakesTheHiddenResultAfterSelf) {
  // The hidden pointer comes second here because Self keeps the first place; a plain function puts
  // it first.
  auto* method = dynamic_cast<TNoltType_Method*>(C.addGlobalType("function(x: Int32): string of object", "TM"));
  ASSERT_NE(method, nullptr);
  std::unique_ptr<TFFICifManager> cif(CifOfMethodType(method, FFI_UNIX64));
  EXPECT_EQ(cif->ResultPointer(), EFFIResultPointer::AfterSelf);
  // Self, the hidden pointer, x.
  void* self = reinterpret_cast<void*>(0x5E1F);
  int32_t x = 7;
  // The script's list holds Self itself but the address of x. libffi reads each argument through
  // its entry, so args[0] must be the address of the slot that holds Self, while the address of x
  // is passed on unchanged.
  void* params[] = {self, &x};
  void* result = nullptr;
  std::vector<void*> args;
  cif->BuildArgumentList(args, params, &result, TFFICifManager::ScriptToNative);
  ASSERT_EQ(args.size(), 3u);
  EXPECT_EQ(args[0], &params[0]);
  EXPECT_EQ(args[1], static_cast<void*>(&result));
  EXPECT_EQ(args[2], &x);
}

// Records become structures of their fields, so libffi places them as C
// does: floats in SSE registers, integers in general ones.
TEST_F(TInterop, RecordsMapToTheirFields) {
  struct TCase {
    const char* Type;
    std::vector<uint16_t> Codes;
  } cases[] = {
      {"R16", {FFI_CODE_DOUBLE, FFI_CODE_DOUBLE}},
      {"RIntDouble", {FFI_CODE_SINT64, FFI_CODE_DOUBLE}},
      {"R12", {FFI_CODE_SINT32, FFI_CODE_SINT32, FFI_CODE_SINT32}},
      // C merges a union with an integer field to INTEGER: its bytes.
      {"UIntDouble", std::vector<uint16_t>(8, FFI_CODE_UINT8)},
      {"UFloats", {FFI_CODE_DOUBLE}},
  };
  for (const TCase& c : cases) {
    std::unique_ptr<TFFITypeManager> m = Mapped(c.Type);
    const TFFIType& d = m->Descriptor();
    // Only a structure has an element list to walk, so a wrong kind has to end the test here. The
    // list ends with a null pointer, as libffi requires.
    ASSERT_EQ(d.type, FFI_CODE_STRUCT) << c.Type;
    std::vector<uint16_t> codes;
    for (PFFIType* e = d.elements; *e != nullptr; ++e) codes.push_back((*e)->type);
    EXPECT_EQ(codes, c.Codes) << c.Type;
  }
  // A misplaced float in 16 bytes or less cannot go where C puts it.
  EXPECT_EQ(ErrorOf([&] { Mapped("RPacked"); }), "Invalid cast");
  // Simple types are not wrapped in a structure. Currency travels as a 64-bit integer and so in a
  // general register, not in a floating-point one.
  EXPECT_EQ(std::unique_ptr<TFFITypeManager>(FFITypeOfScriptType(C.getBaseType(ntBoolean)))->Descriptor().type, FFI_CODE_UINT8);
  EXPECT_EQ(std::unique_ptr<TFFITypeManager>(FFITypeOfScriptType(C.getBaseType(ntCurrency)))->Descriptor().type, FFI_CODE_SINT64);
}

TEST_F(TInterop, APreparedInterfaceCannotChange) {
  std::unique_ptr<TFFICifManager> cif = Cif("procedure P(x: Int32)");
  EXPECT_EQ(ErrorOf([&] { cif->AddArgument(FFIType_LongInt, false); }), "Cannot alter an already prepared object");
  EXPECT_EQ(ErrorOf([&] { cif->SetResultPointer(true, false); }), "Cannot alter an already prepared object");
  // The refused calls must leave the interface as it was, with its one argument.
  EXPECT_EQ(cif->ArgumentCount(), 1);
  // Matches the start of the message only, since the text after it names the token.
  EXPECT_EQ(ErrorOf([&] { MethodTypeOfHeader(&C, "begin end"); }).rfind("Found unexpected token", 0), 0u);
}

TEST_F(TInterop, ClosureListsTakeNoOperators) {
  auto* list = dynamic_cast<TNoltType_DynArray*>(C.getGlobalVar("!ffi_natify_closures")->VarType);
  ASSERT_NE(list, nullptr);
  TNoltType* disposer = list->ElementType();
  EXPECT_TRUE(disposer->NeedFinalization());
  // Asking for the result type answers null for an unsupported operator, while evaluating it
  // raises. The null operands show that the refusal comes before either is read.
  EXPECT_EQ(disposer->ResultType(op_Plus, disposer, 0), nullptr);
  EXPECT_EQ(ErrorOf([&] { disposer->EvalConst(op_Plus, nullptr, nullptr, 0); }),
            "Operator \"Plus\" not compatible with \"!ClosureDisposer\"");
}

bool ReturnsTrue() { return true; }

TEST_F(TInterop, ABooleanResultIsStoredAsOneByte) {
  std::unique_ptr<TImportClosure> import =
      NoltImportWrapper(reinterpret_cast<void*>(&ReturnsTrue), &C, "function F: Boolean", FFI_UNIX64);
  // libffi widens a small integer result to a full register, so the wrapper has to narrow it
  // before storing. The 0x55 is a guard: it changes if more than one byte is written.
  uint8_t result[2] = {0, 0x55};
  // An import closure is called with the parameter list and the place for the result. F has no
  // parameters, so the list may be null.
  reinterpret_cast<void (*)(void**, void*)>(import->Func())(nullptr, result);
  EXPECT_EQ(result[0], 1);
  EXPECT_EQ(result[1], 0x55);
}

TEST_F(TInterop, ExportParametersDescribeTheFrame) {
  std::vector<TExportClosureParamInfo> info =
      ExportParamInfo(MethodTypeOfHeader(&C, "function F(a: Int32; var b: Double): Int32"));
  // The result has an entry of its own after the two parameters. A size of -1 marks an entry
  // passed as an address, which takes 8 bytes in the frame: 4 for a, 8 for b and 8 for the result
  // make 20, with no padding after a.
  ASSERT_EQ(info.size(), 3u);
  EXPECT_EQ(info[0].Size, 4);
  EXPECT_NE(info[0].CopyProc, nullptr);
  EXPECT_EQ(info[1].Size, -1);
  EXPECT_EQ(info[2].Size, -1);
  EXPECT_EQ(TotalParamSizeOf(info), 20);
  // A record holding a string is refused by value but accepted by constref, where only its address
  // travels. A procedure has no result entry, hence the count of 1.
  EXPECT_EQ(ErrorOf([&] { ExportParamInfo(MethodTypeOfHeader(&C, "procedure P(r: RString)")); }),
            "Type \"RString\" cannot be used in this FFI context");
  EXPECT_EQ(ExportParamInfo(MethodTypeOfHeader(&C, "procedure P(constref r: RString)")).size(), 1u);
}

TEST_F(TInterop, CopiesShareTheTemplatesRunners) {
  std::unique_ptr<TExportClosure> templ =
      NoltExportWrapper(C.Emitter, nullptr, MethodTypeOfHeader(&C, "procedure P(x: Int32)"), FFI_UNIX64);
  // Borrowed from the template, which must outlive every use of this pointer below.
  TFFIRunnerPool* runners = templ->UserData.Runners;
  std::unique_ptr<TExportClosure> copy = CopyExportClosure(*templ, TCodePos{0});
  EXPECT_EQ(copy->UserData.Runners, runners);
  EXPECT_NE(copy->Func(), templ->Func());
  copy.reset();
  // Still the template's: taking a runner works.
  runners->GiveBack(runners->Take());
  EXPECT_EQ(runners->RunnerCount(), 1u);
  // A stop of the script reaches the callbacks' runners.
  StopFFICallbacks(C.Emitter);
  TNoltCodeRunner* runner = runners->Take();
  EXPECT_EQ(runner->GetState(), TNoltCodeRunner::StateStopped);
  runners->GiveBack(runner);
}

// --- Script code calling the test library.

std::string RunWithLibrary(const std::string& declarations, const std::string& body) {
  // Each LIB in the declarations becomes the library's path, so no other name there may contain
  // these capitals. The search resumes after the inserted text; otherwise a path that itself
  // contains LIB would be replaced without end. The body is left as written.
  const std::string lib = FFI_TEST_LIBRARY;
  std::string text = declarations;
  for (size_t at = text.find("LIB"); at != std::string::npos; at = text.find("LIB", at + lib.size()))
    text.replace(at, 3, lib);
  return nlscript_driver::RunScript(text + "\nbegin\n" + body + "\nend.", "ffi.tavik",
                                    [](TNoltCompiler& c) { InitializeFFI(&c, ffiAll); });
}

TEST(InteropScripts, RecordsUnionsAndCurrencyTravelLikeC) {
  // The records cover different routes: two doubles in floating-point registers, an integer and a
  // double in one of each kind, and 24 bytes in memory with a hidden result pointer.
  const std::string declarations = R"(
type
  TTwoDoubles = record X, Y: Double; end;
  TIntDouble = record I: Int64; D: Double; end;
  TThreeInts = record A, B, C: Int64; end;
  TIntOrDouble = union I: Int32; D: Double; end;
function ScaleTwoDoubles(v: TTwoDoubles; k: Double): TTwoDoubles; external 'ScaleTwoDoubles@LIB';
function SumTwoDoubles(v: TTwoDoubles): Double; external 'SumTwoDoubles@LIB';
function MakeIntDouble(i: Int64; d: Double): TIntDouble; external 'MakeIntDouble@LIB';
function SumIntDouble(v: TIntDouble): Double; external 'SumIntDouble@LIB';
function AddThreeInts(a, b: TThreeInts): TThreeInts; external 'AddThreeInts@LIB';
function LowOfUnion(u: TIntOrDouble): Int32; external 'LowOfUnion@LIB';
function UnionOfDouble(d: Double): TIntOrDouble; external 'UnionOfDouble@LIB';
function DoubleCurrency(c: Currency): Currency; external 'DoubleCurrency@LIB';
var
  dd: TTwoDoubles;
  id: TIntDouble;
  a, b: TThreeInts;
  u: TIntOrDouble;)";
  // Scaling 1.5 and -2 by 4 gives 6 and -8, whose sum is -2. Setting u.D to 0 clears all eight
  // bytes of the union before -77 fills the lower four.
  const std::string body = R"(
  dd.X := 1.5; dd.Y := -2;
  dd := ScaleTwoDoubles(dd, 4);
  WriteLn(dd.X, ' ', dd.Y, ' ', SumTwoDoubles(dd));
  id := MakeIntDouble(40, 0.25);
  WriteLn(id.I, ' ', id.D, ' ', SumIntDouble(id));
  a.A := 1; a.B := 2; a.C := 3; b.A := 10; b.B := 20; b.C := 30;
  b := AddThreeInts(a, b);
  WriteLn(b.A, ' ', b.B, ' ', b.C);
  u.I := 0; u.D := 0; u.I := -77;
  WriteLn(LowOfUnion(u));
  u := UnionOfDouble(0.5);
  WriteLn(u.D);
  WriteLn(DoubleCurrency(1.2345));)";
  EXPECT_EQ(RunWithLibrary(declarations, body), "6 -8 -2\n40 0.25 40.25\n11 22 33\n-77\n0.5\n2.469\n");
}

// The library's routines that call a script callback.
const std::string CallbackRoutines = R"(
type
  TIntCallback = native(type function(x: Int32): Int32);
function SumFromThreads(fn: TIntCallback): Int64; external 'SumFromThreads@LIB';
function CallBack(fn: TIntCallback; value: Int32): Int32; external 'CallBack@LIB';
)";

// Every call of a callback takes a runner of its own: calls from eight
// threads at once, and a callback that calls back into itself.
TEST(InteropScripts, CallbacksRunFromManyThreadsAndReEntered) {
  // The loop in Square adds x mod 50 to r and the last line takes it off again: for 57, r reaches
  // 7 and the result is 3249 + 7 - 7. Calls that shared their locals would spoil the sum.
  const std::string declarations = CallbackRoutines + R"(
var
  Again: TIntCallback;

function Square(x: Int32): Int32;
var
  i, r: Int32;
begin
  r := 0;
  for i := 1 to x mod 50 do
    r := r + 1;
  Result := x * x + r - x mod 50;
end;

function Depth(x: Int32): Int32;
begin
  if x = 0 then
    Result := 0
  else
    Result := 1 + CallBack(Again, x - 1);
end;)";
  // Again is set before the first call because Depth passes it on at every level. Starting from
  // 20, each level adds 1 until x is 0, so 21 calls of Depth are active at the deepest point.
  const std::string body = R"(
  WriteLn(SumFromThreads(Natify(@Square)));
  Again := @Depth;
  WriteLn(CallBack(Again, 20));)";
  // The sum of the squares of 0 .. 1599.
  EXPECT_EQ(RunWithLibrary(declarations, body), "1364053600\n20\n");
}

TEST(InteropScripts, ACallbackErrorIsRaisedAfterTheNativeCallReturns) {
  const std::string declarations = CallbackRoutines + R"(
function Fails(x: Int32): Int32;
begin
  if x = 3 then raise 'three';
  Result := x;
end;)";
  // The second call must return 4 normally, so the first error may not linger.
  const std::string body = R"(
  try
    CallBack(Natify(@Fails), 3);
  except
    WriteLn('caught ', GetExceptionMessage);
  end;
  WriteLn(CallBack(Natify(@Fails), 4));)";
  EXPECT_EQ(RunWithLibrary(declarations, body), "caught three\n4\n");
}

// Guards Reported, because Report runs on whichever thread the failing callback ran on.
std::mutex ReportedLock;
std::vector<std::string> Reported;

void Report(std::exception_ptr error) {
  try {
    // An exception_ptr can be examined only by throwing it again. The text is copied because the
    // exception may not outlive the handler.
    std::rethrow_exception(error);
  } catch (const std::exception& e) {
    std::lock_guard<std::mutex> guard(ReportedLock);
    Reported.push_back(e.what());
  }
}

// A thread the library started has no script call to take the error: the
// host reports it, and the callback gives the library zero.
TEST(InteropScripts, ACallbackErrorOnAForeignThreadIsReported) {
  const std::string declarations = CallbackRoutines + R"(
function FailsAtFive(x: Int32): Int32;
begin
  if x = 5 then raise 'five';
  Result := 1;
end;)";
  Reported.clear();
  // The hook is global, so it is put back for later tests. The check in between is an EXPECT,
  // which lets the restoring line run even when the output differs.
  auto kept = OnFFIUnhandledError;
  OnFFIUnhandledError = &Report;
  // Of the 1600 calls, the one for 5 yields zero and the others 1, hence 1599.
  EXPECT_EQ(RunWithLibrary(declarations, "  WriteLn(SumFromThreads(Natify(@FailsAtFive)));"), "1599\n");
  OnFFIUnhandledError = kept;
  // Stops the test before Reported[0] is read from an empty list.
  ASSERT_EQ(Reported.size(), 1u);
  EXPECT_EQ(Reported[0].rfind("Runtime error: \"five\"", 0), 0u) << Reported[0];
}

}  // namespace
