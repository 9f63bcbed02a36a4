// The program's compiler: class types over native classes and natively
// implemented overloads added to existing routines.
#include "host/scriptcompiler.h"

#include <gtest/gtest.h>

#include "bindings/import_base.h"
#include "engine/foundation/nlcoderunner.h"
#include "engine/foundation/nleval_library.h"
#include "geometry/random.h"
#include "host/scriptbase.h"

namespace {

// Compiles text on a compiler that prepare has declared into; the error
// text, empty on success.
template <class Prepare>
std::string CompileError(const std::string& text, Prepare prepare) {
  TScriptCompiler compiler(text, "test.tavik");
  prepare(compiler);
  try {
    compiler.Compile();
  } catch (const nlException& e) {
    return e.what();
  }
  return "";
}

const TNativeClass BaseClass{"TBase", nullptr};
const TNativeClass DerivedClass{"TDerived", &BaseClass};
const TNativeClass OtherClass{"TOther", nullptr};

void DeclareClasses(TScriptCompiler& compiler) {
  compiler.addClass("TBase", "Pointer", &BaseClass);
  compiler.addClass("TDerived", "TBase", &DerivedClass);
  compiler.addClass("TOther", "Pointer", &OtherClass);
}

void TwiceInt(void** params, void* result) { *static_cast<int64_t*>(result) = 2 * *static_cast<int64_t*>(params[0]); }
void TwiceDouble(void** params, void* result) { *static_cast<double*>(result) = 2 * *static_cast<double*>(params[0]); }

}  // namespace

TEST(ScriptCompiler, ClassTypesAcceptTheirDescendantsOnly) {
  const std::string vars = "var b: TBase; d: TDerived; o: TOther;\nbegin\n  ";
  EXPECT_EQ(CompileError(vars + "b := d;\n  b := b;\n  d := d;\nend.", DeclareClasses), "");
  for (const char* assignment : {"d := b;", "o := b;", "b := o;"})
    EXPECT_EQ(CompileError(vars + assignment + "\nend.", DeclareClasses).rfind("Can't assign", 0), 0u) << assignment;
}

TEST(ScriptCompiler, AddClassNeedsADeclaredPointerParent) {
  TScriptCompiler compiler("", "");
  const std::pair<const char*, const char*> parentAndError[] = {
      {"TMissing", "Unknown declaration \"TMissing\""},
      {"Int32", "Pointer type expected"},
  };
  for (auto [parent, error] : parentAndError) {
    try {
      compiler.addClass("TFoo", parent, &BaseClass);
      ADD_FAILURE() << parent;
    } catch (const nlException& e) {
      EXPECT_STREQ(e.what(), error);
    }
  }
}

TEST(ScriptCompiler, MagicAddsANativeOverload) {
  TScriptCompiler compiler("begin\n  WriteLn(Twice(21), ' ', Twice(1.25));\nend.", "test.tavik");
  ::Declare(compiler, nullptr, OutputRoutineDeclarations());
  compiler.addGlobalFunc("function Twice(x: Int64): Int64; overload;", reinterpret_cast<void*>(&TwiceInt));
  compiler.addMagic("Twice", {"Double"}, {ppNormal}, "Double", reinterpret_cast<void*>(&TwiceDouble));
  compiler.Compile();
  std::string out;
  OutputLineHook = [&out](const std::string& piece) { out += piece + "|"; };
  TNoltCodeRunner runner(compiler.Emitter);
  runner.Run(0, {});
  OutputLineHook = nullptr;
  EXPECT_EQ(out, "42| |2.5||");

  struct Case {
    std::string Name, ParamType, Error;
  };
  const Case cases[] = {
      {"Missing", "Double", "addMagic \"Missing\" is incorrect"},
      // A routine declared without overload is no overload set.
      {"_Write", "Double", "addMagic \"_Write\" is incorrect"},
      {"Twice", "TNoSuchType", "Type \"TNoSuchType\" not found"},
  };
  for (const Case& c : cases) {
    try {
      compiler.addMagic(c.Name, {c.ParamType}, {ppNormal}, "", reinterpret_cast<void*>(&TwiceDouble));
      ADD_FAILURE() << c.Name;
    } catch (const ETavikException& e) {
      EXPECT_EQ(std::string(e.what()), c.Error);
    }
  }
}

namespace {

// Compiles and runs a script on a compiler that declare has prepared; what
// it printed, "|" after each piece.
template <class Declare>
std::string RunOutput(const std::string& text, Declare declare) {
  TScriptCompiler compiler(text, "test.tavik");
  ::Declare(compiler, nullptr, OutputRoutineDeclarations());
  declare(compiler);
  compiler.Compile();
  std::string out;
  OutputLineHook = [&out](const std::string& piece) { out += piece + "|"; };
  try {
    TNoltCodeRunner runner(compiler.Emitter);
    runner.Run(0, {});
  } catch (...) {
    OutputLineHook = nullptr;
    throw;
  }
  OutputLineHook = nullptr;
  return out;
}

int32_t Cube(int32_t x) { return x * x * x; }
struct TRec {
  int64_t A, B, C;
};
int64_t SumRecord(TRec r) { return r.A + r.B + r.C; }
int32_t Twice(int32_t (*callback)(int32_t), int32_t x) { return callback(callback(x)); }

}  // namespace

// The helpers the bindings declare with, each used by a script.
TEST(ScriptCompiler, ImportHelpersDeclareWhatScriptsUse) {
  EXPECT_EQ(RunOutput("var p: TPair;\nbegin\n  p.A := 2; p.B := 3;\n  WriteLn(Twice(p.A + p.B));\nend.",
                      [](TScriptCompiler& c) {
                        c.addGlobalTypeLines({"record", "  A, B: Int32;", "end"}, "TPair");
                        c.addGlobalFuncLines("function Twice(X: Int32): Int32;", {"begin", "  Result := 2 * X;", "end;"});
                      }),
            "10||");
  // Source after the main program, with its own settings: the script's
  // hints or loose syntax do not reach it.
  EXPECT_EQ(RunOutput("begin\n  WriteLn('main');\nend.",
                      [](TScriptCompiler& c) {
                        c.addDelayedCodeLines({"var Later: Int32 := 7;", "begin", "  WriteLn(Later);", "end."}, "Later");
                      }),
            "main||7||");
  // A C routine called through libffi.
  EXPECT_EQ(RunOutput("begin\n  WriteLn(Cube(3));\nend.",
                      [](TScriptCompiler& c) {
                        c.addPluginFunction("function Cube(X: Int32): Int32;", reinterpret_cast<void*>(&Cube),
                                            FFI_DEFAULT_ABI);
                      }),
            "27||");
}

// Records travel by value as C passes them: a 24-byte one in memory.
TEST(ScriptCompiler, PluginFunctionsTakeRecordsByValue) {
  EXPECT_EQ(RunOutput("var r: TRec;\nbegin\n  r.A := 1; r.B := 20; r.C := 300;\n  WriteLn(SumRecord(r));\nend.",
                      [](TScriptCompiler& c) {
                        c.addGlobalType("record A, B, C: Int64; end", "TRec");
                        c.addPluginFunction("function SumRecord(R: TRec): Int64;", reinterpret_cast<void*>(&SumRecord),
                                            FFI_DEFAULT_ABI);
                      }),
            "321||");
}

// A callback type of the bindings: script routines become C callbacks.
TEST(ScriptCompiler, CallbackTypesTakeScriptRoutines) {
  EXPECT_EQ(RunOutput("function AddOne(x: Int32): Int32;\nbegin\n  Result := x + 1;\nend;\n"
                      "begin\n  WriteLn(Twice(@AddOne, 5));\nend.",
                      [](TScriptCompiler& c) {
                        c.addCallbackType("function(x: Int32): Int32", "TIntCallback", FFI_DEFAULT_ABI);
                        c.addPluginFunction("function Twice(Callback: TIntCallback; X: Int32): Int32;",
                                            reinterpret_cast<void*>(&Twice), FFI_DEFAULT_ABI);
                      }),
            "7||");
}

TEST(ScriptCompiler, BaseSetsReplaceTheEnginesOwn) {
  // The engine's sets declare these; the program's do not (its script
  // library declares what scripts get for variants, files and dates).
  const char* const engineOnly[] = {"HoursPerDay", "Null",      "TVarType",    "LineEnding", "DirectorySeparator",
                                    "Chr",         "QuotedStr", "LastDelimiter", "IsDelimiter", "EncodeDate",
                                    "DateToStr",   "VarType",   "FindFiles"};
  TNoltCompiler engine;
  TScriptCompiler program("", "");
  for (const char* name : engineOnly) {
    EXPECT_NE(engine.GlobalDeclarations->Get(name, cpNone), nullptr) << name;
    EXPECT_EQ(program.GlobalDeclarations->Get(name, cpNone), nullptr) << name;
  }
  for (const char* name : {"Pi", "TReplaceFlags", "TDateTime", "Format", "Sleep", "RandSeed"})
    EXPECT_NE(program.GlobalDeclarations->Get(name, cpNone), nullptr) << name;
  // Loading again declares nothing twice.
  EXPECT_NO_THROW(program.LoadBaseDefinitions());
  EXPECT_NO_THROW(engine.LoadBaseDefinitions());
}

TEST(ScriptCompiler, ProgramScriptsSeeNoEngineOnlyRoutine) {
  const std::pair<const char*, const char*> uses[] = {
      {"QuotedStr('a')", "QuotedStr"}, {"Chr(65)", "Chr"},          {"'a,b'.Split(',')", "Split"},
      {"EncodeDate(2026, 1, 5)", "EncodeDate"}, {"VarType(1)", "VarType"}, {"FindFiles('.')", "FindFiles"}};
  for (const auto& [use, name] : uses)
    EXPECT_EQ(CompileError(std::string("begin\n  WriteLn(") + use + ");\nend.", [](TScriptCompiler&) {})
                  .rfind("Unknown declaration \"" + std::string(name) + "\"", 0),
              0u)
        << use;
}

TEST(ScriptBase, GeometryDrawsFromTheScriptsGenerator) {
  UseScriptRandomGenerator();
  SetRandSeed(42);
  EXPECT_EQ(NoltRandSeed, 42u);
  const double first = Random();
  EXPECT_EQ(GetRandSeed(), ~42u);  // the draw reseeded from 42
  NoltRandSeed = 42;
  EXPECT_EQ(NoltRandom32() / 4294967296.0, first);
}
