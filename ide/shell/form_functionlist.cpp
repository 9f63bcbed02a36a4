#include "ide/shell/form_functionlist.h"

#include <QApplication>
#include <QTimer>
#include <QVBoxLayout>

#include "core/env.h"
#include "core/fs.h"
#include "core/settings.h"
#include "core/threading.h"
#include "ide/controls/ide_images.h"
#include "ide/editor/codeinsight/codeinsight.h"
#include "ide/editor/codeinsight/declarations.h"
#include "ide/editor/codeinsight/includes.h"
#include "ide/editor/editor.h"
#include "ide/ide_events.h"
#include "ide/shell/form_tabs.h"
#include "ide/shell/ide_tab.h"

TTavikFunctionListForm* TavikFunctionListForm = nullptr;

namespace {

constexpr int IDLE_INTERVAL_MS = 350;
constexpr size_t HINT_MAX = 100;
constexpr int DATA_ROLE = Qt::UserRole + 1;

void SetData(TTavikTreeNode* Node, TFunctionListNodeData Data) {
  Node->setData(0, DATA_ROLE, QVariant::fromValue(static_cast<void*>(new TFunctionListNodeData(std::move(Data)))));
}

// Frees the data of the node and its children before the nodes go.
void FreeData(TTavikTreeNode* Node) {
  for (int i = 0; i < Node->childCount(); i++) FreeData(Node->child(i));
  delete FunctionListData(Node);
  Node->setData(0, DATA_ROLE, QVariant());
}

void ClearChildren(TTavikTreeNode* Node) {
  for (int i = Node->childCount() - 1; i >= 0; i--) {
    TTavikTreeNode* child = Node->child(i);
    FreeData(child);
    delete child;
  }
}

void AddDeclaration(TTavikTreeView* Tree, TTavikTreeNode* Parent, codeinsight::TDeclaration* Declaration,
                    EFunctionListKind Kind) {
  if (Declaration->Name().empty()) return;
  TTavikTreeNode* node =
      Tree->AddChildNode(Parent, Declaration->FullName(), codeinsight::DeclarationImageIndex(Declaration));
  const auto pos = Declaration->DocPos();
  SetData(node, {Kind, Declaration->Header(), pos.FileName, "", pos.Line, Declaration->StartPos, Declaration->EndPos});
}

// Includes and plugins keep their nodes while their parse is unchanged.
void Reconcile(TTavikTreeView* Tree, TTavikTreeNode* Parent, const std::vector<codeinsight::TCodetoolsInclude*>& Parsers,
               EFunctionListKind FileKind, EFunctionListKind DeclarationKind) {
  std::vector<std::string> hashes;
  for (auto* parser : Parsers) hashes.push_back(parser->Hash());
  for (int i = Parent->childCount() - 1; i >= 0; i--) {
    TTavikTreeNode* child = Parent->child(i);
    TFunctionListNodeData* data = FunctionListData(child);
    if (data == nullptr || std::find(hashes.begin(), hashes.end(), data->Hash) == hashes.end()) {
      FreeData(child);
      delete child;
    }
  }
  for (size_t p = 0; p < Parsers.size(); p++) {
    bool present = false;
    for (int i = 0; i < Parent->childCount() && !present; i++)
      present = FunctionListData(Parent->child(i)) != nullptr && FunctionListData(Parent->child(i))->Hash == hashes[p];
    if (present) continue;
    const std::string file = Parsers[p]->FileName();
    const std::string relative = file.starts_with(TavikEnv::TavikPath) ? file.substr(TavikEnv::TavikPath.size()) : file;
    TTavikTreeNode* node = Tree->AddChildNode(Parent, TTavikPath::PathExtractNameWithoutExt(file), 1);
    SetData(node, {FileKind, relative, file, hashes[p], 0, 0, 0});
    for (codeinsight::TDeclaration* declaration : Parsers[p]->Items().ToArray())
      AddDeclaration(Tree, node, declaration, DeclarationKind);
  }
}

}  // namespace

TFunctionListNodeData* FunctionListData(TTavikTreeNode* Node) {
  return Node != nullptr ? static_cast<TFunctionListNodeData*>(Node->data(0, DATA_ROLE).value<void*>()) : nullptr;
}

std::string FunctionListHint(const std::string& Hint) {
  return Hint.size() > HINT_MAX ? Hint.substr(0, HINT_MAX) + " ..." : Hint;
}

// --- page

TTavikFunctionListPage::TTavikFunctionListPage()
    : FInsight(std::make_shared<codeinsight::TCodeinsight>()), FAlive(std::make_shared<bool>(true)) {
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  TreeView = new TTavikTreeView(this);
  TreeView->SetImages(&TavikIDEImages());
  layout->addWidget(TreeView);
  ScriptNode = TreeView->AddNode("Script", 0);
  IncludesNode = TreeView->AddNode("Includes", 0);
  PluginsNode = TreeView->AddNode("Plugins", 0);
  for (TTavikTreeNode* top : {ScriptNode, IncludesNode, PluginsNode}) SetData(top, {});

  TreeView->SetOnDoubleClick([](TTavikTreeView* tree) {
    TFunctionListNodeData* data = FunctionListData(tree->GetSelected());
    if (data == nullptr || TavikScriptTabsForm == nullptr) return;
    if (data->Kind == EFunctionListKind::INCLUDE_FILE) {
      TavikScriptTabsForm->Open(data->FileName, true);
    } else if (data->Kind == EFunctionListKind::SCRIPT) {
      // A declaration of another file opens it first.
      TTavikScriptTab* tab = TavikScriptTabsForm->GetCurrentTab();
      if (tab != nullptr && !data->FileName.empty() && data->FileName != tab->FileName() &&
          data->FileName != tab->ScriptTitle() && TavikScriptTabsForm->Open(data->FileName, true))
        tab = TavikScriptTabsForm->GetCurrentTab();
      if (tab == nullptr) return;
      tab->Editor()->SendScintilla(QsciScintilla::SCI_SETSEL, long(data->StartPos - 1), long(data->EndPos - 1));
      tab->Editor()->SetTopLine(std::max(1, data->Line + 1 - tab->Editor()->LinesInWindow() / 2));
    }
  });
  TreeView->SetOnSelectionChange([](TTavikTreeView* tree) {
    if (TavikIDEEvents != nullptr && tree->GetSelected() != nullptr)
      TavikIDEEvents->Notify(ETavikIDEEvent::FUNCTIONLIST_SELECTION, tree->GetSelected());
  });
  TreeView->OnGetNodeHint = [](TTavikTreeView*, std::string& hint, TTavikTreeNode* node) {
    // Hints show while the setting is on (the setting's own name says so).
    TFunctionListNodeData* data = FunctionListData(node);
    hint = data != nullptr && TavikSettings().FunctionList.ShowMouseoverHint->AsBoolean() ? FunctionListHint(data->Hint)
                                                                                        : std::string();
  };
}

TTavikFunctionListPage::~TTavikFunctionListPage() {
  *FAlive = false;
  for (TTavikTreeNode* top : TreeView->GetItems()) FreeData(top);
}

void TTavikFunctionListPage::Update() {
  if (!NeedsUpdate || FUpdating || TavikScriptTabsForm == nullptr) return;
  TTavikScriptTab* tab = TavikScriptTabsForm->FindTab(TabUID);
  if (tab == nullptr) return;
  NeedsUpdate = false;
  FUpdating = true;
  const std::string text = tab->GetScript();
  const std::string file = tab->FileName().empty() ? tab->ScriptTitle() : tab->FileName();
  // The parse has the page's code insight to itself; the tree is filled on
  // the main thread only while the page still exists.
  RunInThread(
      [insight = FInsight, alive = FAlive, text, file, this] {
        try {
          insight->SetScript(text, file, -1);
          insight->Run();
        } catch (const std::exception& e) {
          OutputLine("[TTavikFunctionListForm.DoUpdateThread]: " + std::string(e.what()));
        }
        QueueOnMainThread([insight, alive, this] {
          if (!*alive) return;
          FUpdating = false;
          Fill(*insight);
        });
      },
      true);
}

void TTavikFunctionListPage::Fill(codeinsight::TCodeinsight& Insight) {
  const bool expandScript = ScriptNode->isExpanded() || ScriptNode->childCount() == 0;
  TreeView->BeginUpdate();
  ClearChildren(ScriptNode);
  for (codeinsight::TDeclaration* declaration : Insight.ScriptParser().Items().ToArray())
    AddDeclaration(TreeView, ScriptNode, declaration, EFunctionListKind::SCRIPT);
  Reconcile(TreeView, IncludesNode, Insight.IncludeParsers(), EFunctionListKind::INCLUDE_FILE, EFunctionListKind::SCRIPT);
  Reconcile(TreeView, PluginsNode, Insight.PluginParsers(), EFunctionListKind::PLUGIN_FILE, EFunctionListKind::PLUGIN);
  ScriptNode->setExpanded(expandScript);
  TreeView->EndUpdate();
}

// --- form

TTavikFunctionListForm::TTavikFunctionListForm(QWidget* Parent) : QWidget(Parent) {
  setWindowTitle("Function List");
  setObjectName("FunctionList");
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  Notebook = new TTavikNotebook(this, [] { return new TTavikFunctionListPage(); });
  layout->addWidget(Notebook);
  // Restarted by every change: it fires once the IDE has been idle.
  IdleTimer = new QTimer(this);
  IdleTimer->setSingleShot(true);
  IdleTimer->setInterval(IDLE_INTERVAL_MS);
  QObject::connect(IdleTimer, &QTimer::timeout, this, [this] {
    if (TTavikFunctionListPage* page = ActivePage()) page->Update();
  });
  TavikFunctionListForm = this;

  auto on = [this](ETavikIDEEvent Kind, void (*Handler)(void*, void*)) {
    FEvents.push_back(TavikIDEEvents->RegisterManaged(Kind, {Handler, this}));
  };
  on(ETavikIDEEvent::TAB_ADDED, [](void* self, void* sender) {
    auto* form = static_cast<TTavikFunctionListForm*>(self);
    if (TTavikScriptTab* tab = ScriptTabOf(sender)) {
      auto* page = static_cast<TTavikFunctionListPage*>(form->Notebook->AddPage());
      page->TabUID = tab->UID();
    }
  });
  on(ETavikIDEEvent::TAB_CHANGE, [](void* self, void* sender) {
    auto* form = static_cast<TTavikFunctionListForm*>(self);
    if (TTavikScriptTab* tab = ScriptTabOf(sender))
      if (TTavikFunctionListPage* page = form->PageOf(tab->UID())) {
        form->Notebook->SetActivePage(page);
        page->NeedsUpdate = true;
        if (codeinsight::CodetoolsSetup) form->IdleTimer->start();
      }
  });
  on(ETavikIDEEvent::TAB_MODIFIED, [](void* self, void* sender) {
    auto* form = static_cast<TTavikFunctionListForm*>(self);
    if (TTavikScriptTab* tab = ScriptTabOf(sender))
      if (TTavikFunctionListPage* page = form->PageOf(tab->UID())) page->NeedsUpdate = true;
  });
  on(ETavikIDEEvent::TAB_CARETMOVED, [](void* self, void* sender) {
    // Typing moves the caret: the idle wait starts again.
    auto* form = static_cast<TTavikFunctionListForm*>(self);
    if (TTavikScriptTab* tab = ScriptTabOf(sender))
      if (TTavikFunctionListPage* page = form->PageOf(tab->UID())) {
        page->NeedsUpdate = true;
        if (codeinsight::CodetoolsSetup) form->IdleTimer->start();
      }
  });
  on(ETavikIDEEvent::TAB_CLOSED, [](void* self, void* sender) {
    auto* form = static_cast<TTavikFunctionListForm*>(self);
    if (TTavikScriptTab* tab = ScriptTabOf(sender))
      if (TTavikFunctionListPage* page = form->PageOf(tab->UID())) page->deleteLater();
  });
  // Arrives on the stage-2 thread: only the updates' start moves over.
  on(ETavikIDEEvent::CODETOOLS_SETUP, [](void*, void*) {
    QueueOnMainThread([] {
      if (TavikFunctionListForm != nullptr) TavikFunctionListForm->StartUpdates();
    });
  });
}

TTavikFunctionListForm::~TTavikFunctionListForm() { TavikFunctionListForm = nullptr; }

void TTavikFunctionListForm::StartUpdates() { IdleTimer->start(); }

TTavikFunctionListPage* TTavikFunctionListForm::PageOf(int32_t TabUID) const {
  for (int i = 0; i < Notebook->GetPageCount(); i++)
    if (auto* page = static_cast<TTavikFunctionListPage*>(Notebook->GetPage(i)); page->TabUID == TabUID) return page;
  return nullptr;
}

TTavikFunctionListPage* TTavikFunctionListForm::ActivePage() const {
  return static_cast<TTavikFunctionListPage*>(Notebook->GetActivePage());
}
