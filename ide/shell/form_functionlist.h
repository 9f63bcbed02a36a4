// The function list: for the current script tab, a tree of what the script
// declares, what its includes and plugins declare, and the script library's
// own declarations grouped in their sections ("Tavik"), which the user may
// hide and reorder. One page per script tab; the current tab's page is
// refreshed off the main thread, with the page's own code insight, while
// the IDE is idle. A double click goes to the declaration.
#pragma once

#include <QWidget>
#include <atomic>
#include <memory>
#include <string>
#include <vector>

#include "ide/controls/component_notebook.h"
#include "ide/controls/component_treeview.h"
#include "ide/controls/imagelist.h"

class QAction;
class QMenu;
class QTimer;
class TManagedEvent;
class TManagedTavikSetting;
namespace codeinsight {
class TCodeinsight;
class TDeclaration;
}  // namespace codeinsight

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

class TTavikFunctionListNode : public QTreeWidgetItem {
public:
  EFunctionListKind Kind = EFunctionListKind::TOP;
  // The declaration's header, or a file node's path (relative to the
  // program folder when inside it); empty shows no hint.
  std::string Hint;
  // The declaration's or file's file; a library section's name for the
  // library's declarations.
  std::string FileName;
  // The include or plugin parse the node was made of.
  std::string Hash;
  int32_t Line = 0, StartPos = 0, EndPos = 0;
};

// What a declaration's node shows (caption, image, hint and the nodes
// below it) and where its double click leads. Made from a parse off the
// main thread, so that the main thread only compares and copies.
struct TFunctionListEntry {
  QString Caption;
  int Image = -1;
  std::string Hint, FileName;
  int32_t Line = 0, StartPos = 0, EndPos = 0;
  std::vector<TFunctionListEntry> Children;
};

// The entries of a parse's script declarations (what the update thread makes).
std::vector<TFunctionListEntry> FunctionListScriptEntries(codeinsight::TCodeinsight& Insight);

// Null for a node the function list did not make.
TTavikFunctionListNode* FunctionListNode(TTavikTreeNode* Node);
// A hint is cut to 100 characters and " ...".
std::string FunctionListHint(const std::string& Hint);

// The images of the list's nodes, by index: 0 group (the top-level nodes,
// an include of several files), 1 file or library section, 2 routine,
// 3 type, 4 variable, constant or field, 5 property, 6 enum element,
// 7 anchor.
int FunctionListImageIndex(const codeinsight::TDeclaration* Declaration);

class TTavikFunctionListPage : public TTavikPage {
public:
  explicit TTavikFunctionListPage(TTavikImageList* Images);
  ~TTavikFunctionListPage() override;

  int32_t TabUID = 0;
  bool NeedsUpdate = true;
  TTavikTreeView* TreeView;
  TTavikFunctionListNode *ScriptNode, *IncludesNode, *PluginsNode;
  // Made by the first update.
  TTavikFunctionListNode* TavikNode = nullptr;
  QMenu* Popup;
  QAction* ShowHintItem;
  QMenu* SectionsMenu;

  // An update in three steps: on the main thread, take the tab's text and
  // open a tree update (false: nothing to do, nothing opened); on the
  // update thread, parse; on the main thread, fill the tree and close the
  // update. The tree update is closed whatever the parse did.
  bool BeginRefresh();
  void Parse();
  void EndRefresh();
  // On the update thread after the fill: the parse's entries go there
  // rather than on the main thread.
  void ReleaseEntries() { FScriptEntries = {}; }
  // Fills the tree from a parse (the last step of an update). Script
  // nodes that show the same as the parse's entries are kept, only their
  // positions follow; the rest is rebuilt.
  void Fill(codeinsight::TCodeinsight& Insight);
  // The same with the script's entries made beforehand.
  void Fill(const std::vector<TFunctionListEntry>& Script, codeinsight::TCodeinsight& Insight);

  // The library sections under "Tavik", in tree order.
  std::vector<TTavikFunctionListNode*> Sections() const;
  void ApplyHiddenSections();
  void ApplyCustomOrder();
  // Collapses the tree and opens the four top-level nodes again.
  void CollapseAll();
  // The page "Open Tavik Documentation" opens for the selected node.
  std::string DocumentationURL() const;
  // Stores the order of the sections with Dragged put before the last
  // section whose row's top lies above Y (the inner tree's viewport).
  void DropSection(TTavikFunctionListNode* Dragged, int Y);

private:
  void FillScript(const std::vector<TFunctionListEntry>& Entries);
  void BuildTavikNode();
  void BuildPopup();
  void RebuildSectionsMenu();

  std::unique_ptr<codeinsight::TCodeinsight> FInsight;
  std::string FScript, FFileName;
  uint64_t FChangeStamp = 0;
  bool FExpandScript = false;
  // The script's entries of the parse being filled.
  std::vector<TFunctionListEntry> FScriptEntries;
  std::vector<std::unique_ptr<TManagedEvent>> FEvents;
  std::unique_ptr<TManagedTavikSetting> FHiddenHandler, FOrderHandler;
};

class TTavikFunctionListForm : public QWidget {
public:
  explicit TTavikFunctionListForm(QWidget* Parent);
  ~TTavikFunctionListForm() override;

  TTavikFunctionListPage* PageOf(int32_t TabUID) const;
  TTavikFunctionListPage* ActivePage() const;
  // Starts the update thread (code insight has its declarations): while
  // the IDE is idle, every 350 ms the active page updates, then the pages
  // of closed tabs go.
  void StartUpdates();

  TTavikNotebook* Notebook;
  TTavikImageList Images;
  // No input for a while: set by the idle timer, cleared by user input.
  std::atomic<bool> Idle{false};

protected:
  bool eventFilter(QObject* Watched, QEvent* Event) override;

private:
  class TUpdateThread;
  void FreeClosedPages();

  QTimer* FIdleTimer;
  std::unique_ptr<TUpdateThread> FUpdateThread;
  std::vector<TTavikFunctionListPage*> FPagesToFree;
  std::atomic<bool> FHasPagesToFree{false};
  std::vector<std::unique_ptr<TManagedEvent>> FEvents;
};

extern TTavikFunctionListForm* TavikFunctionListForm;
