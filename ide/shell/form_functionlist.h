// The function list: for the current script tab, a tree of what the script
// declares and what its includes and plugins declare, refreshed with the
// tab's own code-insight object off the main thread once the IDE has been
// idle for a moment; a double click goes to the declaration.
#pragma once

#include <QWidget>
#include <memory>
#include <string>
#include <vector>

#include "ide/controls/component_notebook.h"
#include "ide/controls/component_treeview.h"

class QTimer;
class TManagedEvent;
namespace codeinsight {
class TCodeinsight;
class TDeclaration;
}

// What a node stands for.
enum class EFunctionListKind : int32_t {
  TOP = 0,
  SECTION = 1,
  INCLUDE_FILE = 2,
  PLUGIN_FILE = 3,
  BUILTIN = 4,
  SCRIPT = 5,
  PLUGIN = 6,
};

struct TFunctionListNodeData {
  EFunctionListKind Kind = EFunctionListKind::TOP;
  std::string Hint, FileName, Hash;
  int32_t Line = 0, StartPos = 0, EndPos = 0;
};

// The node's data, null for a node the list did not make.
TFunctionListNodeData* FunctionListData(TTavikTreeNode* Node);
// A hint is cut to 100 characters and " ...".
std::string FunctionListHint(const std::string& Hint);

class TTavikFunctionListPage : public TTavikPage {
public:
  TTavikFunctionListPage();
  ~TTavikFunctionListPage() override;

  int32_t TabUID = 0;
  bool NeedsUpdate = true;
  TTavikTreeView* TreeView;
  TTavikTreeNode *ScriptNode, *IncludesNode, *PluginsNode;

  // Parses the tab's text off the main thread and fills the tree with the
  // result; does nothing while an update runs or when nothing changed.
  void Update();
  bool Updating() const { return FUpdating; }

private:
  void Fill(codeinsight::TCodeinsight& Insight);
  std::shared_ptr<codeinsight::TCodeinsight> FInsight;
  std::shared_ptr<bool> FAlive;
  bool FUpdating = false;
};

class TTavikFunctionListForm : public QWidget {
public:
  explicit TTavikFunctionListForm(QWidget* Parent);
  ~TTavikFunctionListForm() override;

  TTavikFunctionListPage* PageOf(int32_t TabUID) const;
  TTavikFunctionListPage* ActivePage() const;
  // Starts the idle updates (code insight has its declarations).
  void StartUpdates();

  TTavikNotebook* Notebook;
  QTimer* IdleTimer;

private:
  std::vector<std::unique_ptr<TManagedEvent>> FEvents;
};

extern TTavikFunctionListForm* TavikFunctionListForm;
