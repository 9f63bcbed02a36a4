// The binding frame: wrappers generated from native signatures read and
// write script values, check handles, and script object values free their
// instance exactly once.
#include "bindings/binding.h"

#include <gtest/gtest.h>

#include "bindings/import_base.h"
#include "bindings/script_objectutil.h"
#include "engine/foundation/nlcoderunner.h"
#include "geometry/point.h"
#include "host/script.h"
#include "host/scriptcompiler.h"

namespace {

struct TThing : TTavikBaseClass {
  explicit TThing(int32_t v) : Value(v) { ++Alive; }
  ~TThing() override { --Alive; }
  int32_t Value;
  static inline int32_t Alive = 0;
};

const TDeclaration Things[] = {
    Type("THandle", "type Pointer"),
    Func<"function NewHandle(V: Integer): THandle;", [](int32_t v) { return new TThing(v); }>(),
    Func<"function THandle.Value: Integer;", [](TThing* self) { return self->Value; }>(),
    Func<"procedure THandle.Free;", [](TThing*& self) {
      delete self;
      self = nullptr;
    }>(),
    Func<"function TThing.Construct(V: Integer): TThing; static;",
         [](int32_t v) { return TNewObject<TThing>{new TThing(v)}; }>(),
    Func<"procedure TThing.Destroy;", [](TScriptObjectValue self) { FreeScriptObject(self); }>(),
    Func<"function TThing.Value: Integer;", [](TObjectArg<TThing> self) { return self->Value; }>(),
    Func<"function TThing.Alive: Integer; static;", [] { return TThing::Alive; }>(),
    Func<"procedure TThing.SetManaged(Value: Boolean);",
         [](TScriptObjectValue self, bool value) { SetScriptObjectManaged(self, value); }>(),
    Func<"procedure Grow(var A: TStringArray; out N: Integer; out S: String; out P: TPointArray);",
         [](TStringArray& a, int32_t& n, TOut<std::string>&, TOut<TPointArray>& p) {
           a.push_back("x" + std::to_string(a.size()));
           n = static_cast<int32_t>(a.size());
           p.Value = {{1, 2}};
         }>(),
    Constant("ANSWER", "Int32", "42"),
    Source("function Twice(X: Integer): Integer;", "begin\n  Result := 2 * X;\nend;"),
    Delayed("Later", "function Thrice(X: Integer): Integer;\nbegin\n  Result := Twice(X) + X;\nend;", "Thrice"),
    Delayed("Broken", "function Fails: Integer;\nbegin\n  Result := Missing;\nend;", "Fails"),
    Func<"function Nested(N: Integer): T2DStringArray;", [](int32_t n) {
      return std::vector<TStringArray>(static_cast<size_t>(n), TStringArray{"a", "bc"});
    }>(),
};

// Compiles and runs what the compiler holds; the output, "|" after each
// piece, and the run-time error, if any, at the end.
std::string RunCompiled(TScriptCompiler& compiler) {
  compiler.Compile();
  std::string out;
  OutputLineHook = [&out](const std::string& piece) { out += piece + "|"; };
  try {
    TNoltCodeRunner(compiler.Emitter).Run(0, {});
    TNoltCodeRunner(compiler.Emitter).Run(compiler.GlobalsFinalization, {});
  } catch (const std::exception& e) {
    out += std::string("error: ") + e.what();
  }
  OutputLineHook = nullptr;
  return out;
}

// Runs text on a compiler with the test declarations.
std::string RunScript(const std::string& text) {
  TScriptCompiler compiler(text, "test.tavik");
  Declare(compiler, nullptr, OutputRoutineDeclarations());
  Declare(compiler, nullptr, {{Type("Integer", "Int32"), Type("T2DStringArray", "array of TStringArray"),
                               Type("TPoint", "record X, Y: Int32; end"), Type("TPointArray", "array of TPoint")}});
  AddScriptObjectType(compiler, "TThing");
  Declare(compiler, nullptr, Things);
  return RunCompiled(compiler);
}

std::string ErrorText(const std::string& out) {
  const size_t at = out.find("error: ");
  if (at == std::string::npos) return "";
  // Runtime error: "<message>" at line ...
  const size_t open = out.find('"', at), close = out.rfind("\" at line");
  return out.substr(open + 1, close - open - 1);
}

TEST(BindingFrame, HandleChecks) {
  struct Case {
    const char* Body;
    const char* Error;
  };
  const Case cases[] = {
      {"h := NewHandle(4); WriteLn(h.Value); h.Free; WriteLn(h = nil); h.Free;", ""},
      {"WriteLn(h.Value);", "THandle.Value: Object is nil"},
      {"h := NewHandle(4); g := h; h.Free; WriteLn(g.Value);", "THandle.Value: Object was freed"},
      {"h := NewHandle(4); g := h; h.Free; g.Free;", "THandle.Free: Object was freed"},
      {"WriteLn(t.Value);", "TThing.Value: Object is nil"},
  };
  for (const Case& c : cases) {
    const std::string out = RunScript(std::string("var h, g: THandle; t: TThing;\nbegin\n") + c.Body + "\nend.");
    EXPECT_EQ(ErrorText(out), c.Error) << c.Body << " -> " << out;
  }
  EXPECT_EQ(TThing::Alive, 0);
}

TEST(BindingFrame, ScriptObjectsFreeTheirInstanceOnce) {
  // Wherever the last holder lets go, the native Destroy frees the instance
  // once, however many variables shared the record.
  const char* const releases[] = {
      "a := new TThing(7); b := a; WriteLn(b.Value, ' ', TThing.Alive);",
      "a := new TThing(1); a := new TThing(2); a := nil; b := new TThing(3); b := a;",
      "SetLength(arr, 3); for i := 0 to 2 do arr[i] := new TThing(i); SetLength(arr, 1); Delete(arr, 0, 1);",
      "arr := [new TThing(1), new TThing(2)]; h.Thing := arr[1]; arr := nil;",
      "h.Thing := new TThing(1); hs := [h, h]; h.Thing := nil;",
  };
  for (const char* body : releases) {
    const std::string out = RunScript(std::string("type THolder = record Thing: TThing; end;\nvar g: TThing;\n"
                                                  "procedure P;\nvar a, b: TThing; arr: array of TThing; i: Integer;\n"
                                                  "  h: THolder; hs: array of THolder;\nbegin\n") +
                                      body + "\n  g := new TThing(0);\nend;\nbegin\n  P;\n  WriteLn(TThing.Alive);\nend.");
    EXPECT_EQ(out.substr(out.size() - 3), "1||") << body << " -> " << out;
    EXPECT_EQ(TThing::Alive, 0) << body;
  }
  // Copies share one record: Destroy through one frees the instance, the
  // other then holds a nil Instance, and a second Destroy does nothing.
  EXPECT_EQ(ErrorText(RunScript("var a, b: TThing;\nbegin\n  a := new TThing(7);\n  b := a;\n  WriteLn(a.Value + b.Value);\n"
                                "  b.Destroy;\n  a.Destroy;\n  WriteLn(a.Value);\nend.")),
            "TThing.Value: Object is nil");
  EXPECT_EQ(TThing::Alive, 0);
  // An unmanaged value never frees its instance.
  EXPECT_EQ(RunScript("var a: TThing;\nbegin\n  a := new TThing(1);\n  a.SetManaged(False);\n  a.Destroy;\nend."), "");
  EXPECT_EQ(TThing::Alive, 1);
  for (TThing* leaked : GetTrackedObjects<TThing>()) delete leaked;
}

TEST(BindingFrame, ConstantsAndScriptSource) {
  EXPECT_EQ(RunScript("begin\n  WriteLn(Twice(ANSWER));\nend."), "84||");
  // Named source is made when first named; an error inside it keeps the
  // source's own file and position.
  EXPECT_EQ(RunScript("begin\n  WriteLn(Thrice(ANSWER));\nend."), "126||");
  try {
    RunScript("begin\n  WriteLn(Fails());\nend.");
    ADD_FAILURE() << "Fails compiled";
  } catch (const nlException& e) {
    EXPECT_STREQ(e.what(), "Unknown declaration \"Missing\" at line 4, column 13 in file \"Broken\"");
  }
  EXPECT_THROW(RunScript("begin\n  ANSWER := 1;\nend."), nlException);
}

TEST(BindingFrame, VarOutAndNestedValues) {
  EXPECT_EQ(RunScript("var a: TStringArray; n: Integer; s: String; p: TPointArray;\nbegin\n  s := 'old'; p := [[5, 5], [6, 6]];\n"
                "  Grow(a, n, s, p); Grow(a, n, s, p);\n  WriteLn(a, ' ', n, ' [', s, '] ', p);\n"
                "  WriteLn(Nested(2));\nend."),
            "[x0, x1]| |2| [||] |[{X = 1, Y = 2}]||[[a, bc], [a, bc]]||");
}

TEST(BindingFrame, BoundRoutinesGetTheScriptObject) {
  TTavikScript script;
  const TDeclaration bound[] = {
      Method<"function ScriptHasChannel: Boolean;", [](TTavikScript& s) { return s.Communication() != nullptr; }>(),
      Method<"procedure NeedsChannel;", [](TTavikScript& s) { RequireCommunication(s, "NeedsChannel"); }>(),
  };
  TScriptCompiler compiler("begin\n  WriteLn(ScriptHasChannel);\n  NeedsChannel;\nend.", "test.tavik");
  ::Declare(compiler, nullptr, OutputRoutineDeclarations());
  ::Declare(compiler, &script, bound);
  const std::string out = RunCompiled(compiler);
  EXPECT_EQ(out.substr(0, 9), "False||er");
  EXPECT_EQ(ErrorText(out), "NeedsChannel requires Tavik communication");
}

TEST(BindingFrame, RowsThatDisagreeWithTheirHeadersFailWhenMade) {
  struct Case {
    TDeclaration Row;
    const char* Error;
  };
  const Case cases[] = {
      {Type<int64_t>("TWrong", "Int32"), "TWrong import is wrong"},
      {Func<"function Sum(A, B: Int32): Int32;", [](int32_t a) { return a; }>(),
       "Sum: the native takes 1 arguments and gives a result, the header passes 2 and takes a result"},
      {Func<"procedure TPoint.Clear;", [] {}>(), "TPoint.Clear: the native takes 0 arguments, the header passes 1"},
      {Func<"function Half(A: Int32): Int32;", [](int32_t) {}>(),
       "Half: the native takes 1 arguments, the header passes 1 and takes a result"},
      // A Single the header declares Double must be widened by the native.
      {Func<"function Ratio: Double;", [] { return 0.5f; }>(), "Ratio: the result is 4 bytes in the native, 8 in the header"},
      {Func<"procedure Flag(B: Boolean);", [](int32_t) {}>(), "Flag: parameter 1 is 4 bytes in the native, 1 in the header"},

  };
  for (const Case& c : cases) {
    TScriptCompiler compiler("", "");
    Declare(compiler, nullptr, {{Type("TPoint", "record X, Y: Int32; end")}});
    try {
      Declare(compiler, nullptr, {{c.Row}});
      compiler.Pending().MakeAll();
      ADD_FAILURE() << c.Error;
    } catch (const ETavikException& e) {
      EXPECT_STREQ(e.what(), c.Error);
    }
  }
}

// Rows are found by the key worked out when the row was built; a row
// without one (built by hand) is found by reading its header when it is
// registered, and both find the same declarations.
TEST(BindingFrame, RowsWithoutKeysAreFoundByTheirHeaders) {
  TDeclaration rows[] = {
      Type("TPair", "record A, B: Int32; end"),
      Func<"function TPair.Sum: Int32;", [](TPoint p) { return p.X + p.Y; }>(),
      Func<"function MakePair(A, B: Int32): TPair;", [](int32_t a, int32_t b) { return TPoint{a, b}; }>(),
      Source("function TPair.Twice: Int32;", "begin\n  Result := 2 * Self.Sum();\nend;"),
      Func<"operator + (L, R: TPair): TPair;", [](TPoint l, TPoint r) { return TPoint{l.X + r.X, l.Y + r.Y}; }>(),
  };
  for (const bool keyed : {true, false}) {
    if (!keyed)
      for (TDeclaration& row : rows) row.Key = {};
    TScriptCompiler compiler("begin\n  WriteLn((MakePair(1, 2) + MakePair(3, 4)).Twice());\nend.", "test.tavik");
    Declare(compiler, nullptr, OutputRoutineDeclarations());
    Declare(compiler, nullptr, rows);
    EXPECT_EQ(RunCompiled(compiler), "20||") << (keyed ? "keyed" : "read from the headers");
  }
}

TEST(BindingFrame, QualifiedNames) {
  const std::pair<const char*, const char*> cases[] = {
      {"procedure TBaseClass.Free;", "TBaseClass.Free"},
      {"function TImage.GetPixel(X, Y: Integer): TColor;", "TImage.GetPixel"},
      {"property TBaseClass.Name(Value: String)", "TBaseClass.Name"},
      {"TBaseClass.Name", "TBaseClass.Name"},
  };
  for (const auto& [header, name] : cases) EXPECT_EQ(RoutineQualifiedName(header), name);
}

}  // namespace
