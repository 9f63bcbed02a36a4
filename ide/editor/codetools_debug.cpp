/*
 * Fills a tree view with what code insight knows, either the symbols of one script or the entries
 * of the shared include cache, and shows it in a modal dialog. Both Show functions build the form
 * on the stack, fill its tree and then block in exec, so the window shows a snapshot taken before
 * it opened.
 */
#include "ide/editor/codetools_debug.h"

#include <QScreen>
#include <QVBoxLayout>
#include <algorithm>
#include <map>

#include "core/base.h"
#include "core/fs.h"
#include "ide/controls/component_treeview.h"
#include "ide/editor/codeinsight/codeinsight.h"

using namespace codeinsight;

TCodetoolsDebugForm::TCodetoolsDebugForm(const std::string& Caption, TTavikImageList* Images)
    : Tree(new TTavikTreeView(this)) {
  setWindowTitle(QString::fromStdString(Caption));
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(Tree);
  if (Images) Tree->SetImages(Images);
  resize(800, 800);
}

void FillSymbolTable(TTavikTreeView& Tree, const std::string& Script, const std::string& FileName) {
  TCodeinsight ci;
  ci.SetScript(Script, FileName, -1);
  ci.Run();
  Tree.BeginUpdate();
  for (const TSymbolTable::TItem& item : ci.Symbols().Items) {
    // The first declaration captions the node in its own spelling, since the table's Name is
    // upper-cased; an entry without declarations has none to offer.
    if (item.Decls.empty()) continue;
    TTavikTreeNode* node = Tree.AddNode(item.Decls[0]->Name());
    for (const TDeclaration* d : item.Decls) Tree.AddChildNode(node, d->DumpText(), DeclarationImageIndex(d));
  }
  Tree.EndUpdate();
}

void FillCache(TTavikTreeView& Tree) {
  TCodetoolsIncludes* cache = CodetoolsIncludes();
  if (!cache) return;
  Tree.BeginUpdate();
  // The lock is held while the entries are read. The catch below gives it back and ends the tree
  // update before passing the error on.
  cache->Lock();
  try {
    for (const auto& entry : cache->Entries()) {
      TTavikTreeNode* node = Tree.AddNode(TTavikPath::PathExtractName(entry->FileName()), 41);
      const auto line = [&](const std::string& text, int image = 64) { return Tree.AddChildNode(node, text, image); };
      // 1048576 is 1024 * 1024: 1572864 bytes show as 1.50 MB.
      line(Format("Size: %.2f MB", entry->MemSize() / 1048576.0));
      line("Declaration Count: " + std::to_string(entry->ManagedItems.Count()));
      line("Symbol Count: " + std::to_string(entry->SymbolTable.Count()));
      line("Max Stack Depth: " + std::to_string(entry->MaxStackDepth()));
      line("Ref Count: " + std::to_string(entry->RefCount));
      line("Last Used: " + std::to_string(entry->LastUsed));
      line("InDefines: " + entry->InDefines.Text(), -1);
      std::map<std::string, int> classes;
      for (const TDeclaration* d : entry->ManagedItems.ToArray()) ++classes[d->ClassName()];
      std::vector<std::pair<std::string, int>> counts(classes.begin(), classes.end());
      // The map yields the names in order, and the stable sort keeps that order among equal
      // counts: A 2, B 5, C 2 becomes B, A, C.
      std::stable_sort(counts.begin(), counts.end(), [](const auto& a, const auto& b) { return a.second > b.second; });
      TTavikTreeNode* classNode = line("Class counts", 45);
      for (const auto& [name, count] : counts) Tree.AddChildNode(classNode, name + ": " + std::to_string(count), 64);
    }
  } catch (...) {
    cache->Unlock();
    Tree.EndUpdate();
    throw;
  }
  cache->Unlock();
  Tree.EndUpdate();
}

void ShowSymbolTable(const std::string& Script, const std::string& FileName, TTavikImageList* Images) {
  TCodetoolsDebugForm form("Symbol Table", Images);
  FillSymbolTable(*form.Tree, Script, FileName);
  form.exec();
}

void ShowCache(TTavikImageList* Images) {
  TCodetoolsDebugForm form("Cache", Images);
  FillCache(*form.Tree);
  form.exec();
}
