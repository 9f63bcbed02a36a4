#include "ide/editor/codeinsight/codeinsight.h"

#include <gtest/gtest.h>

#include "ide/editor/codeinsight/completionfilter.h"
#include "ide/editor/codeinsight/exprparser.h"
#include "ide/editor/codeinsight/pseudodeclarations.h"
#include "tests/ide/editor/codeinsight/codeinsight_test_util.h"

namespace {

using namespace codeinsight;
using codeinsight_test::TLogCapture;

std::vector<std::string> Names(const TDeclarationArray& decls) {
  std::vector<std::string> names;
  for (const TDeclaration* d : decls) names.push_back(d->Name());
  return names;
}

// The caret right after the first occurrence of Marker, which is removed.
struct TScript {
  explicit TScript(std::string text, const std::string& marker = "|") {
    const size_t at = text.find(marker);
    Caret = at == std::string::npos ? -1 : static_cast<int32_t>(at);
    if (at != std::string::npos) text.erase(at, marker.size());
    Text = text;
  }
  std::string Text;
  int32_t Caret;
};

void Load(TCodeinsight& ci, const std::string& marked) {
  const TScript script(marked);
  ci.SetScript(script.Text, "", script.Caret);
  ci.Run();
}

TEST(Codeinsight, LocalsOfRoutinesAndMethods) {
  TCodeinsight ci;
  Load(ci,
       "procedure WriteLn; external;\n"
       "type TFoo = record A: Int32; end;\n"
       "function TFoo.Bar(X: Int32): Int32;\n"
       "var WriteLn: Int32;\n"
       "  procedure Inner(Y: Int32);\n"
       "  const C = 1;\n"
       "  begin | end;\n"
       "begin end;\n");
  // The caret's routine first, then its enclosing one, whose nested routines
  // come last; Self and Result from the innermost routine that has them.
  EXPECT_EQ(Names(ci.GetLocals()), (std::vector<std::string>{"C", "Y", "Self", "Result", "WriteLn", "X", "Inner"}));
  // The local hides the global routine.
  ASSERT_EQ(ci.GetSymbols("writeln").size(), 1u);
  EXPECT_TRUE(IsExactly<TDeclaration_Var>(ci.GetSymbols("writeln")[0]));
  EXPECT_EQ(Names(ci.GetGlobals()), (std::vector<std::string>{"WriteLn", "TFoo"}));

  Load(ci, "var G: Int32;\nbegin | end.");
  EXPECT_TRUE(ci.GetLocals().empty());
  ci.SetScript("procedure P(A: Int32); begin end;", "", -1);
  ci.Run();
  EXPECT_TRUE(ci.GetLocals().empty());
}

TEST(Codeinsight, WithStatementsGiveTheMembersOfTheirTargets) {
  TCodeinsight ci;
  Load(ci,
       "type TA = record AX: Int32; end;\n"
       "type TB = record BX: Int32; end;\n"
       "type TC = record CX: Int32; end;\n"
       "var A: TA; B: TB; C: TC;\n"
       "procedure P;\n"
       "begin\n"
       "  with A, B do\n"
       "    with C do | ;\n"
       "end;\n");
  EXPECT_EQ(Names(ci.GetLocals()), (std::vector<std::string>{"CX", "AX", "BX"}));
}

TEST(Codeinsight, ExpressionItems) {
  const struct {
    const char* text;
    TExpressionItems items;
  } cases[] = {
      {"a.b[1]^.c", {{"a"}, {"b", true, 1, false, true}, {"c"}}},
      {"Foo(x, y).Bar", {{"Foo"}, {"Bar"}}},
      {"'abc'.Length", {{"String"}, {"Length"}}},
      {"p^.m[1, 2][3]", {{"p", true, 0, true, false}, {"m", true, 3, false, false}}},
      {"(x).y", {}},
      {"12.y", {}},
  };
  for (const auto& c : cases) EXPECT_EQ(ParseExpressionItems(c.text), c.items) << c.text;
}

TEST(Codeinsight, ExpressionsResolveThroughTypes) {
  TCodeinsight ci;
  Load(ci,
       "type String = AnsiString;\n"
       "type Char = record Code: Int32; end;\n"
       "type TPoint = record X, Y: Int32; end;\n"
       "type PPoint = ^TPoint;\n"
       "type TList = record Count: Int32; end;\n"
       "property TList.Items(Index: Int32): TPoint; external;\n"
       "function TList.First: TPoint; external;\n"
       "var S: String; P: array of TPoint; Q: PPoint; L: TList;\n");
  const struct {
    const char* text;
    const char* found;  // the class and name of the result, "" for none
  } cases[] = {
      {"S[1]", "TDeclaration_TypeRecord (Char)"},
      {"L.Items[0]", "TDeclaration_TypeRecord (TPoint)"},
      {"L.Items[0].Y", "TDeclaration_Field (Y) [TPoint]"},
      {"P[0].X", "TDeclaration_Field (X) [TPoint]"},
      {"Q^.Y", "TDeclaration_Field (Y) [TPoint]"},
      {"L.First().X", "TDeclaration_Field (X) [TPoint]"},
      {"L.Count", "TDeclaration_Field (Count) [TList]"},
      {"Nope.X", ""},
  };
  TLogCapture log;
  for (const auto& c : cases) {
    TDeclaration* d = ci.ParseExpression(c.text);
    EXPECT_EQ(d ? d->DumpText() : "", c.found) << c.text;
  }
  EXPECT_EQ(log.Lines, (std::vector<std::string>{"Failed resolving Nope"}));
  TDeclarationArray members;
  ci.ParseExpression("L.Co", members);
  EXPECT_EQ(Names(members), (std::vector<std::string>{"Items", "First", "Count"}));
}

TEST(Codeinsight, MembersWalkParentsTwentyDeep) {
  std::string text = "type T0 = record F0: Int32; end;\nprocedure T0.S; static; external;\nprocedure T0.M; external;\n";
  for (int i = 1; i <= 25; ++i) text += "type T" + std::to_string(i) + " = T" + std::to_string(i - 1) + ";\n";
  text += "type TSelf = TSelf;\nprocedure TSelf.Own; static; external;\n";
  TCodeinsight ci;
  ci.SetScript(text, "", -1);
  ci.Run();
  const auto members = [&](const char* name) { return Names(ci.GetMembersOfType(ci.GetSymbols(name)[0], true)); };
  EXPECT_EQ(members("T0"), (std::vector<std::string>{"S", "M", "F0"}));
  EXPECT_EQ(members("T1"), (std::vector<std::string>{"M", "F0"}));  // a parent's static method is not a member
  EXPECT_EQ(members("T19"), (std::vector<std::string>{"M", "F0"}));
  EXPECT_TRUE(members("T20").empty());  // T0 is the 21st
  EXPECT_EQ(members("TSelf"), (std::vector<std::string>{"Own"}));
}

TEST(PseudoDeclarations, ArrayHelpersByKind) {
  TCodeinsight ci;
  ci.SetScript(
      "type Int32 = Int32;\n"
      "type TIntArr = array of Int32;\n"
      "type TMat = array of array of Int32;\n"
      "type TFixed = array[0..9] of Int32;\n"
      "type TPoint = record X: Int32; end;\n"
      "var P: array of TPoint;\n",
      "", -1);
  ci.Run();
  TDeclaration* intArr = ci.GetSymbols("TIntArr")[0];
  TDeclaration* mat = ci.GetSymbols("TMat")[0];
  TDeclaration* fixed = ci.GetSymbols("TFixed")[0];
  TDeclaration* anonymous = ci.ResolveVarType(static_cast<TDeclaration_Var*>(ci.GetSymbols("P")[0])->VarType());
  EXPECT_EQ(GetArrayHelperType(intArr, ci), ahtDynOrdinal);
  EXPECT_EQ(GetArrayHelperType(mat, ci), ahtDynMulti);
  EXPECT_EQ(GetArrayHelperType(fixed, ci), ahtStatic);
  EXPECT_EQ(GetArrayHelperType(anonymous, ci), ahtDynSingle);
  EXPECT_EQ(ArrayHelperText(ahtDynOrdinal, "TIntArr", "Int32", "TIntArr")
                .rfind("procedure TIntArr.SetLength(NewLength: Integer); external;\n", 0),
            0u);

  const auto helpers = [&](TDeclaration* d) { return GetArrayHelpers(ci, d); };
  EXPECT_EQ(helpers(intArr).size(), 41u);
  EXPECT_EQ(helpers(mat).size(), 25u);
  EXPECT_EQ(helpers(fixed).size(), 16u);
  EXPECT_EQ(helpers(anonymous).size(), 34u);
  EXPECT_EQ(helpers(intArr), helpers(intArr));  // the same cached parser
  const auto header = [](const TDeclarationArray& decls, const std::string& name) {
    for (const TDeclaration* d : decls)
      if (d->Name() == name) return d->Header();
    return std::string("(none)");
  };
  EXPECT_EQ(header(helpers(intArr), "Copy"), "function TIntArr.Copy: TIntArr");
  EXPECT_EQ(header(helpers(anonymous), "Copy"), "function array.Copy: array of TPoint");
  for (const char* missing : {"Remove", "Unique", "Equals", "Contains", "Median"})
    EXPECT_EQ(header(helpers(mat), missing), "(none)") << missing;
  for (const char* missing : {"SetLength", "Pop", "Delete", "Insert", "Sort"})
    EXPECT_EQ(header(helpers(fixed), missing), "(none)") << missing;
  EXPECT_EQ(helpers(intArr)[0]->DocPos().FileName, "ArrayHelpers");
  // Members of an array type include its helpers.
  EXPECT_EQ(ci.GetMembersOfType(intArr, true).size(), 41u);
}

TEST(PseudoDeclarations, GenericContainers) {
  TCodeinsight ci;
  ci.SetScript(
      "type TScores = TMap<String, Int32>;\n"
      "type TS = TStringMap<Int32>;\n"
      "type TLower = tmap<string, Int32>;\n"
      "type TBad = TMap<Int32>;\n"
      "type TOther = TList<Int32>;\n"
      "var H: THeap<Double>;\n"
      "var B: TArrayBuffer<TPoint>;\n",
      "", -1);
  ci.Run();
  const auto methods = [&](const char* name) {
    TDeclaration* d = ci.GetSymbols(name)[0];
    if (auto* var = dynamic_cast<TDeclaration_Var*>(d)) d = ci.ResolveVarType(var->VarType());
    return GetGenericMethods(d);
  };
  const TDeclarationArray scores = methods("TScores");
  ASSERT_EQ(scores.size(), 17u);
  EXPECT_EQ(scores[0]->Header(), "function TScores.Exists(Key: String): Boolean");
  EXPECT_EQ(scores[0]->DocPos().FileName, "!GenericMap::TScores::String, Int32");
  EXPECT_EQ(methods("TS").size(), 21u);
  EXPECT_EQ(methods("TS")[0]->Header(), "function TS.Exists(Key: String): Boolean");
  EXPECT_EQ(methods("TLower").size(), 17u);
  EXPECT_NE(methods("TLower")[0]->DocPos().FileName, scores[0]->DocPos().FileName);
  EXPECT_TRUE(methods("TBad").empty());
  EXPECT_TRUE(methods("TOther").empty());
  const TDeclarationArray heap = methods("H");
  ASSERT_EQ(heap.size(), 7u);
  EXPECT_EQ(heap[0]->DocPos().FileName, "!GenericHeap::::Double");
  EXPECT_EQ(static_cast<TDeclaration_MethodOfType*>(heap[0])->ObjectName, "THeap");
  EXPECT_EQ(methods("B").size(), 10u);
  EXPECT_EQ(methods("TScores"), scores);  // cached
}

TEST(CompletionFilter, RanksByPositionAndCoverageLocalsFirst) {
  TCodeinsight ci;
  Load(ci,
       "var StrPos, Position, Pos, Other: Int32;\n"
       "procedure TFoo.Over; override; external;\n"
       "operator + (A, B: Int32): Int32; external;\n"
       "procedure P(Postfix: Int32); begin | end;\n");
  TCompletionFilter filter;
  filter.Decls = ci.GetGlobals();
  filter.LocalDecls = ci.GetLocals();
  const auto rows = [&] {
    std::vector<std::string> out;
    for (int32_t i = 0; i < filter.ItemCount(); ++i)
      out.push_back(filter.GetDecl(i)->Name() + (filter.Weight(i) ? ":" + std::to_string(filter.Weight(i)) : ""));
    return out;
  };
  EXPECT_EQ(filter.Filter("pos"), 0);
  // The local comes first though its weight is worse (100 + 100 - 43).
  EXPECT_EQ(rows(), (std::vector<std::string>{"Postfix:157", "Pos:100", "Position:162", "StrPos:450"}));
  EXPECT_EQ(filter.Filter(""), 0);
  EXPECT_EQ(rows(), (std::vector<std::string>{"Postfix", "Other", "P", "Pos", "Position", "StrPos"}));
  EXPECT_EQ(filter.Filter("zzz"), -1);
  EXPECT_EQ(filter.GetDecl(0), nullptr);
}

TEST(CompletionFilter, KindColumnsAndDetails) {
  TCodeinsight ci;
  Load(ci,
       "type TAlias = TAlias; type TOther = Int32; type E = (EA); type S = set of (SA);\n"
       "var V: Int32 = 5;\n"
       "function F(A: Int32; S: String): Boolean; external;\n"
       "property TBox.Width(Value: Int32); external;\n");
  const auto find = [&](const char* name) { return ci.GetSymbols(name).back(); };
  const struct {
    const char* name;
    const char* kind;
    const char* row;
    const char* hint;
  } cases[] = {
      {"TAlias", "type", "", ""},
      {"TOther", "type", " = Int32", " = Int32"},
      {"EA", "enum", ": E", ": E"},
      {"SA", "enum", ": S", ": S"},
      {"V", "var", ": Int32", ": Int32 = 5"},
      {"F", "function", "(A: Int32; S: String): Boolean", "(A: Int32; S: String): Boolean"},
      {"TBox", "property", ": Int32", ": Int32"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(KindColumnFormat(find(c.name)).Text, c.kind) << c.name;
    EXPECT_EQ(DeclarationDetail(find(c.name), false), c.row) << c.name;
    EXPECT_EQ(DeclarationDetail(find(c.name), true), c.hint) << c.name;
  }
  EXPECT_EQ(KindColumnFormat(find("F")).Color, 0x00FFE119u);
}

}  // namespace
