// The errors of the built-in routines, each with its exact message. Their
// working forms are script tests under tests/scripts/builtins.
#include "tests/engine/compiler/nlscript_driver.h"


#include "engine/compiler/nltree_builtin_memory.h"
#include "engine/compiler/nltree_value.h"
#include "engine/foundation/nlmanaged.h"
#include "engine/types/nlvartypes_array.h"
#include "engine/types/nlvartypes_record.h"

namespace {

using namespace nlscript_driver;

void DeclareHostVars(TNoltCompiler& compiler) {
  for (const char* name : {"i", "j"}) compiler.addGlobalVar(compiler.getBaseType(ntInt32), name);
  compiler.addGlobalVar(compiler.getBaseType(ntInt64), "big");
  compiler.addGlobalVar(compiler.getBaseType(ntDouble), "f");
  compiler.addGlobalVar(compiler.getGlobalType("string"), "s");
  compiler.addGlobalVar(compiler.getBaseType(ntPointer), "p");
  compiler.addGlobalVar(compiler.getBaseType(ntBoolean), "ok");
}

std::string RunBuiltins(const std::string& script) { return RunScript(script, "test", DeclareHostVars); }

TEST(BuiltinErrors, AreReportedWithTheirMessages) {
  const struct {
    const char* Script;
    const char* Message;
  } cases[] = {
      {"begin s := ToStr(); end.", "Wrong number of parameters found, expected 1"},
      {"begin WriteLn(IsScriptMethod(5)); end.", "Invalid condition"},
      {"begin WriteLn(IsScriptMethod()); end.", "Wrong number of parameters found, expected 1"},
      {"begin s := GetExceptionMessage; end.", "Can only be used in an except block"},
      {"begin try s := GetExceptionMessage; finally end; end.", "Can only be used in an except block"},
      {"procedure Q; begin s := GetExceptionMessage; end; begin try except Q; end; end.",
       "Can only be used in an except block"},
      {"begin WriteLn(GetScriptMethodName(5)); end.", "Invalid condition"},
      {"begin WriteLn(GetCallerName(p)); end.", "Wrong number of parameters found, expected 1"},
      {"begin s := DumpCallStack(1.5); end.", "Integer expected"},
      {"begin s := DumpCallStack(1, 2); end.", "Too many parameters found"},
      {"begin raise; end.", "Can only be used in an except block"},
      {"begin try finally raise; end; end.", "Can only be used in an except block"},
      {"begin goto 5; end.", "Invalid label"},
      {"begin goto s; end.", "Invalid label"},
      {"label L; begin L: i := 1; L: i := 2; end.", "Invalid label"},
      {"begin label i; end.", "Invalid label"},
      {"begin New(p); end.", "Variable expected"},
      {"begin New(i, j); end.", "Wrong number of parameters found, expected 1"},
      {"begin Dispose(); end.", "Wrong number of parameters found, expected 1"},
      {"begin Dispose(5); end.", "Variable expected"},
      {"begin i := Default(5); end.", "Type expected"},
      {"begin Default(i + 1); end.", "Variable expected"},
      {"begin Swap(i); end.", "Wrong number of parameters found, expected 2"},
      {"begin Swap(i, big); end.", "Don't know which overloaded method to call with params (Int32, Int64)"},
      {"begin SetLength(s); end.", "Wrong number of parameters found, expected 2"},
      {"begin SetLength(i, 2); end.", "Invalid evaluation"},
      {"begin SetLength(s, 2.5); end.", "Invalid evaluation"},
      {"begin SetLength(s, 'x'); end.", "Invalid evaluation"},
      {"begin s := Copy(); end.", "Wrong number of parameters found, expected 1"},
      {"begin s := Copy(s, 1, 2, 3); end.", "Wrong number of parameters found, expected 1"},
      {"begin s := Copy(i); end.", "Invalid evaluation"},
      {"begin s := Copy(s, 1.5); end.", "Invalid evaluation"},
      {"begin Delete(s); end.", "Wrong number of parameters found, expected 2"},
      {"begin Delete(i, 1); end.", "Invalid evaluation"},
      {"begin Insert('a'); end.", "Wrong number of parameters found, expected 2"},
      {"begin Insert('a', i); end.", "Invalid evaluation"},
      {"var ss: ShortString; begin Insert('a', ss); end.", "Invalid evaluation"},
      {"begin WriteLn(PType(Pointer)); end.", "Pointer type expected"},
      {"begin WriteLn(PType(5)); end.", "Pointer type expected"},
      {"begin WriteLn(PType()); end.", "Wrong number of parameters found, expected 1"},
      {"begin i := Length(f); end.", "Invalid evaluation"},
      {"begin i := IndexOf(1, 5); end.", "Array expected"},
      {"begin i := IndexOf(1); end.", "Wrong number of parameters found, expected 2"},
      {"begin ok := Contains(1, s, 2); end.", "Wrong number of parameters found, expected 2"},
      {"begin i := Remove(1, i); end.", "Dynamic array expected"},
      {"begin i := ArrayMin(5); end.", "Array expected"},
      {"var a: array of Int32; begin i := ArrayMin(a, a); end.", "Wrong number of parameters found, expected 1"},
      {"begin f := ArrayStdev(5); end.", "Array expected"},
      {"type R = record x: Int32; end; var a: array of R; x: R; begin x := ArraySum(a); end.",
       "Operator \"+\" is required for type \"R\""},
      {"var a: array of Int32; b: array of string; begin WriteLn(ArrayDifference(a, b)); end.", "Invalid evaluation"},
      {"var a: array of Int32; begin WriteLn(ArrayIntersection(a)); end.",
       "Wrong number of parameters found, expected 2"},
      {"var a: array of Int32; b: array of string; begin ok := ArrayEquals(a, b); end.",
       "Operator \"cmp_Equal\" not compatible with types \"Int32\" and \"string\""},
      {"var a: array of Int32; begin ok := ArrayEquals(a); end.", "Wrong number of parameters found, expected 2"},
      {"begin ok := ArrayEquals(i, s); end.", "Array expected"},
      {"begin WriteLn(Unique(5)); end.", "Array expected"},
      {"begin Sort(); end.", "Wrong number of parameters found, expected 1"},
      {"begin Sort(i); end.", "Array expected"},
      {"type R = record x: Int32; end; var a: array of R; begin Sort(a); end.",
       "Operator \">\" is required for type \"R\""},
      {"var a: array of Int32; begin Sort(a, 5); end.", "Invalid compare method"},
      {"function Cmp(x, y: Int32): Double; begin end; var a: array of Int32; begin Sort(a, @Cmp); end.",
       "Invalid compare method"},
      {"var w: array of Double; begin Sort(s, w, True); end.", "Array expected"},
      {"type TObj = object x: Int32; end; var o: TObj; w: array of Int32; begin Sort(o, w, True); end.", "Array expected"},
      {"begin Reverse(s); end.", "Array expected"},
      {"begin Reverse(); end.", "Wrong number of parameters found, expected 1"},
      {"begin WriteLn(Reversed(5)); end.", "Wrong number of parameters found, expected 1"},
      {"begin WriteLn(Slice(i, 0, 1, 1)); end.", "Array expected"},
      {"begin Objectify(i); end.", "Normal method expected"},
  };
  for (const auto& c : cases) {
    std::string output = RunBuiltins(c.Script);
    EXPECT_NE(output.find(std::string("Error: ") + c.Message), std::string::npos) << c.Script << "\n" << output;
  }
}

// A goto to a position never stored stops the run; it is no compile error.
TEST(BuiltinErrors, GotoToAnUnplacedPositionFailsAtRunTime) {
  std::string output = RunBuiltins("begin WriteLn('before'); p := Pointer(0); goto p; WriteLn('after'); end.");
  EXPECT_EQ(output.rfind("before\nError: Runtime error: \"Invalid jump\"", 0), 0u) << output;
}

// The median of one value is that value; only an empty array has none.
TEST(ArrayStatistics, MedianAndDeviationOfShortAndLongArrays) {
  std::string output = RunScript(
      "var a: array of Double; i: Int32; "
      "begin "
      "  SetLength(a, 1); a[0] := 2.5; WriteLn(ArrayMedian(a)); "
      "  SetLength(a, 4); for i := 0 to 3 do a[i] := 4 - i; WriteLn(ArrayMedian(a)); "
      "  for i := 0 to 3 do a[i] := 2 * (i mod 2) + 4; WriteLn(ArrayStdev(a)); "
      "  SetLength(a, 0); WriteLn(ArrayMedian(a)); "
      "end.",
      "test", [](TNoltCompiler&) {});
  EXPECT_EQ(output.rfind("2.5\n2.5\n1\nError: Runtime error: \"ArrayMedian requires at least one value\"", 0), 0u)
      << output;
}

std::string AnsiText(const void* data) {
  return data ? std::string(static_cast<const char*>(data), static_cast<size_t>(NoltStringLength(data))) : "";
}

// A record of a string and a dynamic array of strings, deep-copied while
// compiling: every string of the copy is a new one with the same text.
TEST(DeepCopy, SharesNoStringOrArrayWithTheSource) {
  TNoltCompiler compiler;
  TNoltType* text = compiler.getGlobalType("string");
  auto* texts = compiler.addManagedType(new TNoltType_DynArray(text, &compiler));
  auto* record = static_cast<TNoltType_Record*>(compiler.addManagedType(new TNoltType_Record(&compiler)));
  record->addField(text, "Name");
  record->addField(texts, "Items");
  TNoltGlobalVar* source = compiler.addManaged(record->NewGlobalVar());
  auto* name = static_cast<void**>(source->Ptr);
  auto* items = reinterpret_cast<void**>(static_cast<uint8_t*>(source->Ptr) + record->Field("Items").Offset);
  *name = NoltAnsiStringFrom("name", 4);
  NoltArraySetLength(*items, 2, sizeof(void*));
  static_cast<void**>(*items)[0] = NoltAnsiStringFrom("one", 3);
  source->setConstant(true);

  TNoltTree_InternalMethod_DeepCopy copy(&compiler, nullptr);
  copy.addArgument(new TNoltTree_GlobalVar(source, &compiler, nullptr));
  ASSERT_TRUE(copy.isConstant());
  TNoltGlobalVar* result = copy.Evaluate();
  auto* copiedName = static_cast<void**>(result->Ptr);
  auto* copiedItems = reinterpret_cast<void**>(static_cast<uint8_t*>(result->Ptr) + record->Field("Items").Offset);
  EXPECT_NE(*copiedName, *name);
  EXPECT_EQ(AnsiText(*copiedName), "name");
  ASSERT_NE(*copiedItems, *items);
  ASSERT_EQ(NoltArrayLength(*copiedItems), 2);
  EXPECT_NE(static_cast<void**>(*copiedItems)[0], static_cast<void**>(*items)[0]);
  EXPECT_EQ(AnsiText(static_cast<void**>(*copiedItems)[0]), "one");
  EXPECT_EQ(static_cast<void**>(*copiedItems)[1], nullptr);  // an empty string stays empty
  EXPECT_EQ(NoltRefCount(*name), 1);

  int32_t offset = -1;
  try {
    copy.Compile(offset);
    ADD_FAILURE() << "compiled";
  } catch (const nlException& e) {
    EXPECT_NE(std::string(e.what()).find("Cannot be evaluated at runtime"), std::string::npos);
  }
}

// The compiler keeps its globals' values and puts them back, as often as
// asked, without sharing a string with the saved copy.
TEST(SavedGlobals, RestoreBringsBackTheSavedValues) {
  TNoltCompiler compiler;
  TNoltGlobalVar* text = compiler.addGlobalVar(compiler.getGlobalType("string"), "SavedText");
  TNoltGlobalVar* number = compiler.addGlobalVar(compiler.getBaseType(ntInt32), "SavedNumber");
  void*& data = *static_cast<void**>(text->Ptr);
  data = NoltAnsiStringFrom("kept", 4);
  number->Value<int32_t>() = 7;
  TNoltCompiler::TNoltSavedGlobalVars saved;
  compiler.SaveGlobalVars(saved);
  for (int round = 0; round < 2; ++round) {
    NoltStringRelease(data);
    data = NoltAnsiStringFrom("changed", 7);
    number->Value<int32_t>() = 9;
    compiler.RestoreGlobalVars(saved);
    EXPECT_EQ(AnsiText(data), "kept");
    EXPECT_EQ(NoltRefCount(data), 1);
    EXPECT_EQ(number->Value<int32_t>(), 7);
  }
  compiler.addGlobalVar(compiler.getBaseType(ntInt32), "Later");
  EXPECT_THROW(compiler.RestoreGlobalVars(saved), nlException);
  compiler.FreeSavedGlobalVars(saved);
  EXPECT_TRUE(saved.empty());
}

}  // namespace
