#include "ide/editor/codeinsight/codeparser.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <optional>
#include <fstream>

#include "tests/ide/editor/codeinsight/codeinsight_test_util.h"
#include "tests/temp_dir.h"

namespace {

using namespace codeinsight;
using codeinsight_test::TLogCapture;

std::unique_ptr<TCodeParser> Parse(const std::string& text, int32_t caret = -1) {
  auto parser = std::make_unique<TCodeParser>();
  parser->SetScript(text, "");
  parser->CaretPos = caret;
  parser->Run();
  return parser;
}

TDeclaration* Top(const TCodeParser& p, int32_t i) { return p.Items().GetItem(i); }

TEST(CodeParser, HeadersOfEveryKind) {
  const struct {
    const char* text;
    int32_t index;
    const char* header;
  } cases[] = {
      {"var A, B: Integer = 5;", 0, "var A: Integer = 5"},
      {"var A, B: Integer = 5;", 1, "var B: Integer = 5"},
      {"var X;", 0, "var X"},
      {"var S := 'a\tb';", 0, "var S := 'a#9b'"},
      {"const Max := 10;", 0, "const Max := 10"},
      {"const C: Int32 = 3;", 0, "const C = 3"},
      {"function TPoint.Distance(Other: TPoint): Double; begin end;", 0,
       "function TPoint.Distance(Other: TPoint): Double"},
      {"procedure Foo; begin end;", 0, "procedure Foo"},
      {"procedure P(const A, B: Int32; var S: String = ''); external;", 0,
       "procedure P(const A, B: Int32; var S: String = '')"},
      {"type TIntArr = array of Int32;", 0, "type TIntArr = array of Int32"},
      // Each run of white space is one blank, a comment is dropped: the runs
      // either side of it stay two blanks.
      {"type R = record (* c *) X,\n  Y: Int32; end;", 0, "type R = record  X, Y: Int32; end"},
      {"procedure Log(const S: String; {the text}\n  var N: Int32); begin end;", 0,
       "procedure Log(const S: String;  var N: Int32)"},
      {"{%ANCHOR Here}", 0, "Anchor \"Here\""},
  };
  for (const auto& c : cases) {
    auto parser = Parse(c.text);
    ASSERT_GT(parser->Items().Count(), c.index) << c.text;
    EXPECT_EQ(Top(*parser, c.index)->Header(), c.header) << c.text;
  }
}

TEST(CodeParser, SharedChildrenAndNameRanges) {
  const std::string text = "var A, B: Integer = 5;";
  auto parser = Parse(text);
  ASSERT_EQ(parser->Items().Count(), 2);
  auto* a = static_cast<TDeclaration_Var*>(Top(*parser, 0));
  auto* b = static_cast<TDeclaration_Var*>(Top(*parser, 1));
  EXPECT_EQ(a->VarType(), b->VarType());
  EXPECT_EQ(a->Items.GetFirstByClass<TDeclaration_VarDefault>(), b->Items.GetFirstByClass<TDeclaration_VarDefault>());
  EXPECT_EQ(a->Text(), "A");
  EXPECT_EQ(b->Text(), "B");
  EXPECT_EQ(a->DefToken, tokEqual);
  EXPECT_EQ(parser->SymbolTable.Get("a").size(), 1u);
  EXPECT_EQ(parser->SymbolTable.Get("B").size(), 1u);
}

TEST(CodeParser, DumpOfASmallTree) {
  auto parser = Parse("procedure Foo; var X; begin end;");
  EXPECT_EQ(parser->Root->Dump(),
            "-- TDeclaration_Root\n"
            "---- TDeclaration_Method (Foo) [procedure]\n"
            "------ TDeclaration_Var (X)\n"
            "---- TDeclaration_Method (Foo) [procedure]\n"
            "-- TDeclaration_Root\n");
}

TEST(CodeParser, DumpLinesOfMethodsParametersAndTypes) {
  auto parser = Parse(
      "procedure TFoo.Bar(A: Int32; out B: Int32); override; static; external;\n"
      "property TBox.Width(Value: Int32); external;\n"
      "type TArr = array of array of Int32;\n"
      "type TA = TB;\n"
      "type R = record F: Int32; end;\n");
  ASSERT_EQ(parser->Items().Count(), 5);
  const TDeclaration* bar = Top(*parser, 0);
  EXPECT_EQ(bar->DumpText(), "TDeclaration_MethodOfType (Bar) [procedure] [override] [static]");
  const auto params = static_cast<const TDeclaration_Method*>(bar)->Params();
  ASSERT_EQ(params.size(), 2u);
  EXPECT_EQ(params[0]->DumpText(), "TDeclaration_Parameter (A) [normal]");
  EXPECT_EQ(params[1]->DumpText(), "TDeclaration_Parameter (B) [out]");

  auto* width = dynamic_cast<TDeclaration_Property*>(Top(*parser, 1));
  ASSERT_NE(width, nullptr);
  EXPECT_EQ(width->MethodType, mtProperty);
  EXPECT_EQ(width->ObjectName, "TBox");
  EXPECT_EQ(width->DumpText(), "TDeclaration_Property (Width) [property] <write>");
  const auto* self = width->Items.GetFirstByClass<TDeclaration_MethodObjectName>();
  ASSERT_NE(self, nullptr);
  EXPECT_EQ(self->Name(), "Self");
  EXPECT_EQ(self->VarType()->Items.GetFirstByClass<TDeclaration_Identifier>()->Name(), "TBox");

  EXPECT_EQ(Top(*parser, 2)->DumpText(), "TDeclaration_TypeArray (TArr) [array of Int32] <1>");
  EXPECT_EQ(Top(*parser, 3)->DumpText(), "TDeclaration_TypeAlias (TA) [TB]");
  const auto* record = static_cast<TDeclaration_TypeRecord*>(Top(*parser, 4));
  ASSERT_EQ(record->Fields().size(), 1u);
  EXPECT_EQ(record->Fields()[0]->DumpText(), "TDeclaration_Field (F) [R]");
}

TEST(CodeParser, EnumsAndSetsInTheSymbolTable) {
  auto parser = Parse(
      "type E = (Red, Green);\n"
      "type S = set of (Up, Down);\n"
      "type E2 = enum(X, Y);\n"
      "type T = 1..10;\n"
      "procedure TFoo.Bar; begin end;\n");
  const TSymbolTable& table = parser->SymbolTable;
  std::vector<std::string> names;
  for (const auto& item : table.Items) names.push_back(item.Name);
  EXPECT_EQ(names, (std::vector<std::string>{"E", "RED", "GREEN", "S", "UP", "DOWN", "E2", "TFOO"}));
  EXPECT_TRUE(table.Get("Bar").empty());
  EXPECT_TRUE(table.Get("").empty());
  EXPECT_EQ(table.Get("green"), table.Get("GREEN"));
  const auto* scoped = static_cast<TDeclaration_TypeEnum*>(table.Get("E2")[0]);
  ASSERT_EQ(scoped->Elements().size(), 2u);
  EXPECT_EQ(scoped->Elements()[0]->Name(), "X");
  EXPECT_EQ(scoped->Elements()[0]->Header(), "E2.X");
  EXPECT_EQ(static_cast<TDeclaration_TypeEnum*>(table.Get("E")[0])->Elements()[0]->Header(), "Red");
}

TEST(CodeParser, RecordParentIsReadAndFieldsFollow) {
  auto parser = Parse("type R = record(TBase) A, B: Int32; end;");
  ASSERT_EQ(parser->Items().Count(), 1);
  EXPECT_EQ(static_cast<TDeclaration_TypeRecord*>(Top(*parser, 0))->Fields().size(), 2u);
}

TEST(CodeParser, ErrorsAreLoggedBeforeTheCaretOnly) {
  const std::string text = "var a: Int32;\nvar b Int32;\n";
  {
    TLogCapture log;
    Parse(text);
    // The message is quoted as a whole, its own quotes included.
    EXPECT_EQ(log.Lines,
              (std::vector<std::string>{"\"\"SemiColon\" expected but found \"Int32\"\" at line 2, column 6"}));
  }
  {
    TLogCapture log;
    Parse(text, 5);  // before the error: it is being typed
    EXPECT_TRUE(log.Lines.empty());
  }
  {
    TLogCapture log;
    Parse("begin\n  x := 1\nend.");  // no ';' needed before end
    EXPECT_EQ(log.Lines, (std::vector<std::string>{}));
  }
}

TEST(CodeParser, StatementsAndExpressionsKeepTheParseGoing) {
  TLogCapture log;
  auto parser = Parse(
      "procedure P;\n"
      "var i: Int32;\n"
      "begin\n"
      "  a := b; a += b; c.d[1]^.e(x, y: z);\n"
      "  for i := 0 to 10 do if i = 1 then Break else Continue;\n"
      "  for s in list do ;\n"
      "  case i of 1, 2: x(); 3..4: begin end; else y; end;\n"
      "  try x; except x; finally y; end;\n"
      "  with A, B do ;\n"
      "  repeat until True;\n"
      "  while x do raise 'no';\n"
      "  lbl: x;\n"
      "end;\n"
      "function F(x: Int32 = 5): array of Int32; begin end;\n"
      "begin end.\n"
      "var Late: Int32;");
  EXPECT_TRUE(log.Lines.empty()) << log.Lines[0];
  ASSERT_EQ(parser->Items().Count(), 2);
  EXPECT_EQ(Top(*parser, 1)->Header(), "function F(x: Int32 = 5): array of Int32");
}

TEST(CodeParser, DeepNestingEndsTheParseNotTheProgram) {
  TLogCapture log;
  auto parser = Parse("var a := " + std::string(100000, '(') + ";");
  ASSERT_EQ(log.Lines.size(), 1u);
  EXPECT_NE(log.Lines[0].find("Nesting too deep"), std::string::npos);
}

// Follows every include by pushing a lexer of that file.
class TIncludingParser : public TCodeParser {
public:
  void OnIncludeDirect(TPasLexer* lexer) override {
    const std::string folder = std::filesystem::path(lexer->FileName()).parent_path().string();
    PushLexer(TPasLexer::CreateFromFile(folder + "/" + lexer->DirectiveParamAsFileName()));
  }
};

class IncludeTest : public ::testing::Test {
protected:
  void SetUp() override {
    FFolder = FDir.emplace("ci_parser").Path;
  }
  void TearDown() override { FDir.reset(); }
  std::string Write(const std::string& name, const std::string& text) {
    const std::string path = (FFolder / name).string();
    std::ofstream(path) << text;
    return path;
  }
  std::optional<TTempDir> FDir;
  std::filesystem::path FFolder;
};

TEST_F(IncludeTest, DefinesOfAnIncludeStayAndSelfIncludeStops) {
  Write("defs.inc", "{$DEFINE FROMINC}\nvar InInclude: Int32;\n");
  const std::string main = Write("main.tavik", "{$I defs.inc}\n{$IFDEF FROMINC}var After: Int32;{$ENDIF}\n");
  TIncludingParser parser;
  parser.SetFile(main);
  parser.Run();
  ASSERT_EQ(parser.Items().Count(), 2);
  EXPECT_EQ(Top(parser, 0)->Name(), "InInclude");
  EXPECT_EQ(Top(parser, 0)->DocPos().FileName, (FFolder / "defs.inc").string());
  EXPECT_EQ(Top(parser, 1)->Name(), "After");
  EXPECT_EQ(parser.GetLexerCount(), 2);

  TLogCapture log;
  const std::string self = Write("self.inc", "{$I self.inc}\n");
  parser.SetFile(self);
  parser.Run();
  EXPECT_EQ(parser.GetLexerCount(), 101);
  ASSERT_EQ(log.Lines.size(), 1u);
  EXPECT_EQ(log.Lines[0].rfind("\"Recursive include\" at line", 0), 0u) << log.Lines[0];
}

// Code insight reads includes on the IDE's thread: one naming a pipe or a
// device is read as empty instead of blocking the IDE for ever.
TEST_F(IncludeTest, AnIncludeThatIsNoRegularFileIsEmpty) {
  const std::string pipe = (FFolder / "pipe.inc").string();
  ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
  for (const std::string& file : {pipe, std::string("/dev/zero"), FFolder.string()})
    EXPECT_TRUE(TPasLexer::CreateFromFile(file)->Doc().empty()) << file;
}

TEST(CodeParser, NilLexerAndListBounds) {
  TCodeParser parser;
  try {
    parser.GetLexer();
    FAIL();
  } catch (const std::exception& e) {
    EXPECT_STREQ(e.what(), "Parser has a nil lexer");
  }
  for (int32_t index : {-1, 0}) {
    try {
      parser.Items().GetItem(index);
      FAIL();
    } catch (const std::exception& e) {
      EXPECT_EQ(e.what(), "TDeclarationList.GetItem: Index " + std::to_string(index) + " out of bounds");
    }
  }
  EXPECT_EQ(parser.Items().ItemAtPosition(1), nullptr);
  EXPECT_TRUE(parser.Items().GetByClass<TDeclaration>(false, true).empty());
}

TEST(CodeParser, SearchesByClassAndPosition) {
  const std::string text = "procedure P(A: Int32); const C = 1; var V: Int32; begin end;";
  auto parser = Parse(text);
  const TDeclaration* p = Top(*parser, 0);
  EXPECT_EQ(p->Items.GetByClass<TDeclaration_Var>(true, false).size(), 1u);   // V only
  EXPECT_EQ(p->Items.GetByClass<TDeclaration_Var>(false, false).size(), 2u);  // and C
  EXPECT_EQ(p->Items.GetByClass<TDeclaration_Var>(false, true).size(), 3u);   // and A
  const int32_t vPos = static_cast<int32_t>(text.find("V:")) + 1;
  EXPECT_EQ(parser->Items().ItemAtPosition(vPos)->Name(), "V");
  EXPECT_EQ(parser->Items().ItemAtPosition(vPos + 1)->Name(), "V");  // EndPos is inclusive
  EXPECT_EQ(parser->Items().ItemAtPosition(static_cast<int32_t>(text.size()) + 5), nullptr);
}

TEST(CodeParser, KindsImagesAndPropertyLists) {
  auto parser = Parse(
      "property TBox.Width: Int32; external;\n"
      "property TBox.Width(Value: Int32); external;\n"
      "property TMap.Value(Key: String; Value: Int32); external;\n"
      "procedure TBox.Grow; override; external;\n"
      "var V: Int32; const C = 1; type T = Int32; type E = (EA);\n"
      "function F: Int32; external;\n");
  TDeclarationArray all = parser->Items().ToArray();
  const auto* getter = static_cast<TDeclaration_Method*>(all[0]);
  const auto* setter = static_cast<TDeclaration_Method*>(all[1]);
  EXPECT_EQ(PropertyHeader(getter, true), "property TBox.Width: Int32");
  EXPECT_EQ(PropertyHeader(setter, true), "property TBox.Width: Int32");
  EXPECT_EQ(PropertyHeader(static_cast<TDeclaration_Method*>(all[2]), true), "property TMap.Value[Key: String]: Int32");

  EXPECT_EQ(RemoveDuplicateProperties({all[0], all[1]}), (TDeclarationArray{all[1]}));
  EXPECT_EQ(RemoveDuplicateProperties({all[0]}), (TDeclarationArray{all[0]}));
  EXPECT_EQ(RemoveDuplicateProperties({all[0], all[4], all[1]}), (TDeclarationArray{all[4], all[1]}));
  EXPECT_EQ(RemoveOverridingMethods(all), (TDeclarationArray{all[0], all[1], all[2], all[8]}));

  std::vector<std::string> kinds;
  std::vector<int32_t> images;
  for (TDeclaration* d : all) {
    kinds.push_back(DeclarationKindText(d));
    images.push_back(DeclarationImageIndex(d));
  }
  EXPECT_EQ(kinds, (std::vector<std::string>{"property", "property", "property", "procedure", "var", "const",
                                             "type", "type", "function"}));
  EXPECT_EQ(images, (std::vector<int32_t>{63, 63, 63, 43, 46, 47, 45, 45, 43}));
  TDeclaration_Keyword keyword("begin");
  EXPECT_EQ(keyword.Name(), "begin");
  EXPECT_EQ(keyword.Text(), "");
  EXPECT_EQ(DeclarationImageIndex(&keyword), -1);
  EXPECT_EQ(DeclarationKindText(&keyword), "keyword");
  EXPECT_EQ(DeclarationKindText(static_cast<TDeclaration_TypeEnum*>(all[7])->Elements()[0]), "enumelement");
}

TEST(SymbolTable, HashesOrderAndMerging) {
  EXPECT_EQ(SymbolHash(""), 2166136261u);
  EXPECT_EQ(SymbolHash("A"), 3289118412u);
  TDeclaration_Keyword a("a"), b("b"), c("c"), d("d");
  TSymbolTable mine, other;
  mine.Add("Foo", &a);
  mine.Add("", &d);
  other.Add("FOO", &b);
  other.Add("Bar", &c);
  mine.Extend(other);
  EXPECT_EQ(mine.Get("foo"), (TDeclarationArray{&a, &b}));
  EXPECT_EQ(mine.Items.back().Name, "BAR");
  EXPECT_EQ(mine.TotalCount, 4);
  EXPECT_EQ(mine.IndexOf(""), -1);
  TSymbolTable copy = mine.Copy();
  copy.Add("foo", &c);
  EXPECT_EQ(mine.Get("FOO").size(), 2u);
  EXPECT_EQ(copy.Get("FOO").size(), 3u);
  // Enough names to grow the index several times.
  std::vector<std::unique_ptr<TDeclaration_Keyword>> many;
  for (int i = 0; i < 1000; ++i) {
    many.push_back(std::make_unique<TDeclaration_Keyword>("n" + std::to_string(i)));
    copy.Add(many.back()->Name(), many.back().get());
  }
  for (int i = 0; i < 1000; i += 97) EXPECT_EQ(copy.Get("N" + std::to_string(i))[0], many[i].get());
  EXPECT_EQ(copy.IndexOf("n999"), copy.Count() - 1);
}

}  // namespace
