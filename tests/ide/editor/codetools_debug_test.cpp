/*
 * Fills the debug form's tree from a parsed script and from the include cache, and reads the
 * captions back. Two helpers flatten the tree widget into plain lists, so that the tests can
 * compare strings. The keyword dictionary has to exist before either fill.
 */
#include "ide/editor/codetools_debug.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "core/base.h"
#include "ide/controls/component_treeview.h"
#include "ide/editor/codeinsight/codeinsight.h"

namespace {

using namespace codeinsight;

// The item list covers nodes at every depth, so those with a parent are left out.
std::vector<TTavikTreeNode*> TopLevel(const TTavikTreeView& Tree) {
  std::vector<TTavikTreeNode*> top;
  for (TTavikTreeNode* node : Tree.GetItems())
    if (!node->parent()) top.push_back(node);
  return top;
}

std::vector<std::string> Captions(TTavikTreeNode* Node) {
  std::vector<std::string> out;
  for (int i = 0; i < Node->childCount(); ++i) out.push_back(Node->child(i)->text(0).toStdString());
  return out;
}

TEST(CodetoolsDebug, SymbolTableTree) {
  CreateKeywordDictionary();
  TCodetoolsDebugForm form("Symbol Table", nullptr);
  // Four declarations give three nodes: A and B have their own, while both methods are filed under
  // their type TFoo and share the third.
  FillSymbolTable(*form.Tree, "var A, B: Int32;\nprocedure TFoo.Bar; external;\nfunction TFoo.Baz: Int32; external;", "");
  const auto items = TopLevel(*form.Tree);
  ASSERT_EQ(items.size(), 3u);
  EXPECT_EQ(items[0]->text(0).toStdString(), "A");
  EXPECT_EQ(items[2]->text(0).toStdString(), "Bar");  // the first declaration's name, not the key TFOO
  EXPECT_EQ(Captions(items[2]), (std::vector<std::string>{"TDeclaration_MethodOfType (Bar) [procedure]",
                                                          "TDeclaration_MethodOfType (Baz) [function]"}));
}

TEST(CodetoolsDebug, CacheTree) {
  CreateKeywordDictionary();
  CreateCodetoolsIncludes();
  TCodetoolsDebugForm form("Cache", nullptr);
  FillCache(*form.Tree);
  EXPECT_EQ(form.Tree->GetCount(), 0);

  const std::string path = std::filesystem::temp_directory_path() / ("ci_debug_" + std::to_string(getpid()) + ".inc");
  std::ofstream(path) << "var X, Y: Int32;\n";
  // Swallows the line the cache prints when it parses a file; the hook is cleared right after the
  // lookup.
  OutputLineHook = [](const std::string&) {};
  TCodetoolsInclude* entry = CodetoolsIncludes()->GetInclude({}, nullptr, path);
  OutputLineHook = nullptr;
  FillCache(*form.Tree);
  const auto items = TopLevel(*form.Tree);
  ASSERT_EQ(items.size(), 1u);
  EXPECT_EQ(items[0]->text(0).toStdString(), std::filesystem::path(path).filename().string());
  const std::vector<std::string> lines = Captions(items[0]);
  ASSERT_EQ(lines.size(), 8u);
  EXPECT_EQ(lines[0].rfind("Size: 0.00 MB", 0), 0u);
  EXPECT_EQ(lines[2], "Symbol Count: 2");
  // The reference taken by GetInclude above is still held, and is given back before the cache is
  // freed.
  EXPECT_EQ(lines[4], "Ref Count: 1");
  EXPECT_EQ(lines[5], "Last Used: 0");
  // The bar alone means no defines and no open conditionals.
  EXPECT_EQ(lines[6], "InDefines: |");
  EXPECT_EQ(lines[7], "Class counts");
  EXPECT_EQ(Captions(items[0]->child(7))[0], "TDeclaration_Var: 2");
  CodetoolsIncludes()->Release({entry});
  FreeCodetoolsIncludes();
  std::filesystem::remove(path);
}

}  // namespace
