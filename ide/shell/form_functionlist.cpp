/*
 * Shows, for each script tab, a tree of the declarations in its script, includes, plugins and the
 * built-in sections, and keeps it in step with the text. A background thread does the parsing
 * while the user is idle: it calls BeginRefresh on the main thread to copy the script, parses by
 * itself, then calls EndRefresh on the main thread to fill the tree. Filling keeps the nodes whose
 * content is unchanged, so expansion survives edits. IDE events add, activate and retire the
 * pages, and a page closed while the thread exists is deleted only between two parses. Hidden
 * sections and their order live in the settings, whose change handlers update every page.
 */
#include "ide/shell/form_functionlist.h"

#include <QApplication>
#include <QDockWidget>
#include <QDropEvent>
#include <QMainWindow>
#include <QMenu>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>
#include <condition_variable>
#include <set>

#include "core/env.h"
#include "core/fs.h"
#include "core/mainthreadcaller.h"
#include "core/settings.h"
#include "core/threading.h"
#include "core/vartype_string.h"
#include "ide/controls/component_images.h"
#include "ide/controls/ide_images.h"
#include "ide/editor/codeinsight/codeinsight.h"
#include "ide/editor/codeinsight/declarations.h"
#include "ide/editor/codeinsight/includes.h"
#include "ide/editor/editor.h"
#include "ide/editor/showdeclaration.h"
#include "ide/ide_events.h"
#include "ide/shell/dockinghelpers.h"
#include "ide/shell/form_main.h"
#include "ide/shell/form_tabs.h"
#include "ide/shell/ide_tab.h"
#include "target/platform/nativeinterface.h"

// Set at the end of the form's basic setup and cleared first thing in its destructor, so calls
// queued to the main thread can test whether the form still exists.
TTavikFunctionListForm* TavikFunctionListForm = nullptr;

namespace {

using namespace codeinsight;

constexpr int IDLE_INTERVAL_MS = 350;
constexpr int UPDATE_INTERVAL_MS = 350;
// In bytes, and for display only: the nodes keep the full hint.
constexpr size_t HINT_MAX = 100;
constexpr int DOCUMENTATION_IMAGE = 8;

// The node images: where each comes from in the IDE's image list.
constexpr int GROUP_IMAGE = 0, FILE_IMAGE = 1;
// The position in this table is the image number used by the nodes. A property, for instance, has
// node image 5 and so shows IDE image 63. A changed order must be matched in
// FunctionListImageIndex and the constants above.
constexpr int IDE_IMAGE_OF[] = {42, 41, 43, 45, 46, 63, 48, 49};

auto& Settings() { return TavikSettings().FunctionList; }

TTavikFunctionListNode* AddNode(TTavikTreeView* Tree, TTavikTreeNode* Parent, const std::string& Caption, int Image,
                                EFunctionListKind Kind) {
  // The static cast relies on the node factory given to the tree in the page's constructor. A null
  // Parent makes a top-level node.
  auto* node = static_cast<TTavikFunctionListNode*>(Tree->AddChildNode(Parent, Caption, Image));
  node->Kind = Kind;
  return node;
}

// Keeps helpers with a leading underscore, overrides and operators out of the built-in sections.
// It applies to methods alone: a type or constant with a leading underscore is still listed.
bool IsSkippedBuiltin(const TDeclaration* Declaration) {
  const auto* method = dynamic_cast<const TDeclaration_Method*>(Declaration);
  return method != nullptr && (method->Name().starts_with("_") || method->IsOverride() || method->IsOperator());
}

// What a record or enum lists below itself; a field of an anonymous record
// or enum type lists that type's items in turn.
const TDeclarationArray* ListedItems(const TDeclaration* Declaration) {
  if (const auto* record = dynamic_cast<const TDeclaration_TypeRecord*>(Declaration)) return &record->Fields();
  if (const auto* enumeration = dynamic_cast<const TDeclaration_TypeEnum*>(Declaration)) return &enumeration->Elements();
  // Only a type written out in the field itself is followed. A field whose type is referred to by
  // name has no record or enum as first item here and gets no children.
  if (const auto* field = dynamic_cast<const TDeclaration_Field*>(Declaration))
    if (const TDeclaration_VarType* type = field->VarType(); type != nullptr && type->Items.Count() > 0)
      if (dynamic_cast<const TDeclaration_TypeRecord*>(type->Items[0]) != nullptr ||
          dynamic_cast<const TDeclaration_TypeEnum*>(type->Items[0]) != nullptr)
        return ListedItems(type->Items[0]);
  return nullptr;
}

std::string HintOf(const TDeclaration* Declaration) {
  // Properties are methods to the parser, but their header is put together separately, so they
  // must be picked out before the general case.
  if (const auto* method = dynamic_cast<const TDeclaration_Method*>(Declaration); method != nullptr && method->IsProperty())
    return PropertyHeader(method, true);
  return Declaration->Header();
}

// The entry of a declaration, appended to Into; none for a declaration the
// list leaves out.
void AddEntry(std::vector<TFunctionListEntry>& Into, const TDeclaration* Declaration, EFunctionListKind Kind,
              bool Listed = false) {
  // A declaration without a name would make a blank line in the tree.
  if (Declaration->Name().empty()) return;
  if (Kind == EFunctionListKind::BUILTIN && IsSkippedBuiltin(Declaration)) return;
  // The recursion below appends to entry.Children and never to Into, so this reference stays valid
  // throughout.
  TFunctionListEntry& entry = Into.emplace_back();
  entry.Caption = QString::fromStdString(Declaration->FullName());
  entry.Image = FunctionListImageIndex(Declaration);
  const TDocPos pos = Declaration->DocPos();
  entry.FileName = pos.FileName;
  entry.Line = pos.Line;
  entry.StartPos = Declaration->StartPos;
  entry.EndPos = Declaration->EndPos;
  // A declaration with items below it gets no hint, nor do the items themselves; Listed marks
  // those. The kind is passed down, so the exclusions for built-ins hold at every depth.
  if (const TDeclarationArray* items = ListedItems(Declaration)) {
    for (const TDeclaration* item : *items) AddEntry(entry.Children, item, Kind, true);
  } else if (!Listed) {
    entry.Hint = HintOf(Declaration);
  }
}

// Builds a whole branch from plain data. The entries may come from another thread, but this part
// needs the main thread.
TTavikFunctionListNode* AddEntryNode(TTavikTreeView* Tree, TTavikTreeNode* Parent, const TFunctionListEntry& Entry,
                                     EFunctionListKind Kind) {
  TTavikFunctionListNode* node = AddNode(Tree, Parent, std::string(), Entry.Image, Kind);
  node->setText(0, Entry.Caption);
  node->Hint = Entry.Hint;
  node->FileName = Entry.FileName;
  node->Line = Entry.Line;
  node->StartPos = Entry.StartPos;
  node->EndPos = Entry.EndPos;
  for (const TFunctionListEntry& child : Entry.Children) AddEntryNode(Tree, node, child, Kind);
  return node;
}

void AddDeclaration(TTavikTreeView* Tree, TTavikTreeNode* Parent, const TDeclaration* Declaration,
                    EFunctionListKind Kind) {
  // AddEntry leaves the vector empty for a declaration that is not listed, so there is either one
  // node or none.
  std::vector<TFunctionListEntry> entry;
  AddEntry(entry, Declaration, Kind);
  if (!entry.empty()) AddEntryNode(Tree, Parent, entry.front(), Kind);
}

// Whether Node shows what Entry shows, all the way down.
bool ShowsEntry(TTavikTreeNode* Node, const TFunctionListEntry& Entry, EFunctionListKind Kind) {
  const TTavikFunctionListNode* node = FunctionListNode(Node);
  // Positions are left out of the comparison on purpose, since MoveToEntry can update them
  // cheaply. The number of children is compared here so that the loop below indexes both sides
  // within range.
  if (node == nullptr || node->Kind != Kind || node->childCount() != int(Entry.Children.size()) ||
      NodeImageIndex(node) != Entry.Image || node->Hint != Entry.Hint || node->text(0) != Entry.Caption)
    return false;
  for (size_t i = 0; i < Entry.Children.size(); i++)
    if (!ShowsEntry(Node->child(int(i)), Entry.Children[i], Kind)) return false;
  return true;
}

// Gives a node that shows Entry the entry's positions, all the way down.
void MoveToEntry(TTavikTreeNode* Node, const TFunctionListEntry& Entry) {
  // Valid only for a node that ShowsEntry accepted: the node is taken to be of the right type with
  // exactly the entry's children, and neither is checked again.
  TTavikFunctionListNode* node = FunctionListNode(Node);
  if (node->FileName != Entry.FileName) node->FileName = Entry.FileName;
  node->Line = Entry.Line;
  node->StartPos = Entry.StartPos;
  node->EndPos = Entry.EndPos;
  for (size_t i = 0; i < Entry.Children.size(); i++) MoveToEntry(Node->child(int(i)), Entry.Children[i]);
}

std::string RelativeToProgram(const std::string& Path) {
  // A path outside the program folder has no useful relative form and is shown whole.
  return TTavikPath::PathIsInDir(Path, TavikEnv::TavikPath) ? TTavikPath::PathExtractRelative(TavikEnv::TavikPath, Path)
                                                           : Path;
}

TTavikFunctionListNode* AddFileNode(TTavikTreeView* Tree, TTavikTreeNode* Parent, const std::string& Path, int Image,
                                    EFunctionListKind Kind) {
  // The caption is the bare name, so "lib/math.tavik" shows as "math". The hint tells files of the
  // same name apart by their path.
  TTavikFunctionListNode* node = AddNode(Tree, Parent, TTavikPath::PathExtractNameWithoutExt(Path), Image, Kind);
  node->Hint = RelativeToProgram(Path);
  node->FileName = Path;
  return node;
}

// A node's place below its top-level node, by captions.
std::string PathOf(TTavikTreeNode* Node) {
  // For "Add" in "math" below "Includes" this gives "math\nAdd": the top-level node is left out.
  // Overloads with equal captions share one place, so if one of them was open, all of their
  // replacements open.
  std::string path = Node->text(0).toStdString();
  for (TTavikTreeNode* up = Node->parent(); up != nullptr && up->parent() != nullptr; up = up->parent())
    path = up->text(0).toStdString() + "\n" + path;
  return path;
}

// The places of the expanded nodes among those a fill deletes, so that the
// nodes made in their stead open as they were.
using TExpandedPlaces = std::set<std::string>;

void SaveExpanded(TTavikTreeNode* Node, TExpandedPlaces& Expanded) {
  if (Node->isExpanded()) Expanded.insert(PathOf(Node));
  for (int i = 0; i < Node->childCount(); i++) SaveExpanded(Node->child(i), Expanded);
}

void DeleteNode(TTavikTreeNode* Node, TExpandedPlaces& Expanded) {
  // Must precede the delete, which removes the item from the tree along with everything below it.
  SaveExpanded(Node, Expanded);
  delete Node;
}

// A new node (in its place already) and those below it open as their
// places were.
void ApplyExpanded(TTavikTreeNode* Node, const TExpandedPlaces& Expanded) {
  if (Expanded.empty()) return;  // new nodes start closed
  Node->setExpanded(Expanded.contains(PathOf(Node)));
  for (int i = 0; i < Node->childCount(); i++) ApplyExpanded(Node->child(i), Expanded);
}

// Includes and plugins keep their nodes while their parse is unchanged.
void Reconcile(TTavikTreeView* Tree, TTavikTreeNode* Parent, const std::vector<TCodetoolsInclude*>& Parsers,
               EFunctionListKind FileKind, EFunctionListKind DeclarationKind) {
  // A parse is recognised by its hash. A node whose hash is no longer among the parsers goes, a
  // hash without a node gets a new one, and the rest is left untouched with its expansion. Two
  // parsers with the same hash share one node.
  std::vector<std::string> hashes;
  for (TCodetoolsInclude* parser : Parsers) hashes.push_back(parser->Hash());
  const auto hashOf = [](TTavikTreeNode* node) {
    TTavikFunctionListNode* own = FunctionListNode(node);
    return own != nullptr ? own->Hash : std::string();
  };
  TExpandedPlaces expanded;
  // Backwards, because a deletion moves the following children up by one.
  for (int i = Parent->childCount() - 1; i >= 0; i--)
    if (std::find(hashes.begin(), hashes.end(), hashOf(Parent->child(i))) == hashes.end())
      DeleteNode(Parent->child(i), expanded);
  for (size_t p = 0; p < Parsers.size(); p++) {
    bool present = false;
    for (int i = 0; i < Parent->childCount() && !present; i++) present = hashOf(Parent->child(i)) == hashes[p];
    if (present) continue;
    TCodetoolsInclude* parser = Parsers[p];
    // A parse that spans several files becomes a group with a node for each run of declarations
    // from one file; with a single file the declarations hang directly below it.
    const bool severalFiles = parser->GetLexerCount() > 1;
    TTavikFunctionListNode* node =
        AddFileNode(Tree, Parent, parser->FileName(), severalFiles ? GROUP_IMAGE : FILE_IMAGE, FileKind);
    node->Hash = hashes[p];
    TTavikTreeNode* run = node;
    std::string runFile;
    for (const TDeclaration* declaration : parser->Items().ToArray()) {
      if (severalFiles) {
        const std::string file = declaration->DocPos().FileName;
        // A new file node begins whenever the file changes from one declaration to the next.
        // Declarations from files A, A, B, A therefore make three nodes, the last a second one for
        // A, which keeps the order of the parse.
        if (run == node || file != runFile) {
          run = AddFileNode(Tree, node, file, FILE_IMAGE, EFunctionListKind::INCLUDE_FILE);
          runFile = file;
        }
      }
      AddDeclaration(Tree, run, declaration, DeclarationKind);
    }
    // Comes after the children have been made, as it also restores the expansion of those below.
    ApplyExpanded(node, expanded);
  }
}

std::string HiddenText(const std::vector<std::string>& Names) {
  std::string text;
  // The brackets keep a name from matching inside a longer one: looking for "[Math]" does not find
  // "[MathEx]".
  for (const std::string& name : Names) text += "[" + name + "]";
  return text;
}

// Event handlers here are plain function pointers that receive their owner as an untyped pointer.
// It must be the object that was registered, as the cast checks nothing.
TTavikFunctionListForm* FormFrom(void* Self) { return static_cast<TTavikFunctionListForm*>(Self); }
TTavikFunctionListPage* PageFrom(void* Self) { return static_cast<TTavikFunctionListPage*>(Self); }

}  // namespace

TTavikFunctionListNode* FunctionListNode(TTavikTreeNode* Node) { return dynamic_cast<TTavikFunctionListNode*>(Node); }

std::string FunctionListHint(const std::string& Hint) {
  // A hint of 130 bytes becomes its first 100 followed by " ...", while one of exactly 100 stays
  // whole.
  return Hint.size() > HINT_MAX ? Hint.substr(0, HINT_MAX) + " ..." : Hint;
}

int FunctionListImageIndex(const TDeclaration* Declaration) {
  const std::string kind = DeclarationKindText(Declaration);
  if (kind == "property") return 5;
  if (kind == "function" || kind == "procedure" || kind == "operator") return 2;
  if (kind == "type") return 3;
  if (kind == "var" || kind == "const") return 4;
  if (kind == "enumelement") return 6;
  if (kind == "anchor") return 7;
  // No image for any other kind.
  return -1;
}

std::vector<TFunctionListEntry> FunctionListScriptEntries(TCodeinsight& Insight) {
  // Makes plain data without touching a widget, which lets Parse call it on the update thread.
  // What remains for the main thread is the comparison and the changes to the tree.
  std::vector<TFunctionListEntry> entries;
  for (const TDeclaration* declaration : Insight.ScriptParser().Items().ToArray())
    AddEntry(entries, declaration, EFunctionListKind::SCRIPT);
  return entries;
}

// --- page

TTavikFunctionListPage::TTavikFunctionListPage(TTavikImageList* Images)
    : FInsight(std::make_unique<TCodeinsight>()) {
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  TreeView = new TTavikTreeView(this, [] {
    auto* node = new TTavikFunctionListNode();
    node->setFlags(Qt::ItemIsSelectable | Qt::ItemIsEnabled);  // sections alone may be dragged
    return node;
  });
  TreeView->SetImages(Images);
  layout->addWidget(TreeView);
  // These three nodes exist as long as the page. Fills change only what lies below them, so
  // pointers to them stay valid.
  ScriptNode = AddNode(TreeView, nullptr, "Script", GROUP_IMAGE, EFunctionListKind::TOP);
  IncludesNode = AddNode(TreeView, nullptr, "Includes", GROUP_IMAGE, EFunctionListKind::TOP);
  PluginsNode = AddNode(TreeView, nullptr, "Plugins", GROUP_IMAGE, EFunctionListKind::TOP);

  TreeView->SetOnDoubleClick([](TTavikTreeView* tree) {
    TTavikFunctionListNode* node = FunctionListNode(tree->GetSelected());
    if (node == nullptr) return;
    // Groups, sections and plugin files have no action of their own here.
    switch (node->Kind) {
      case EFunctionListKind::INCLUDE_FILE:
        if (TavikScriptTabsForm != nullptr) TavikScriptTabsForm->Open(node->FileName, true);
        break;
      case EFunctionListKind::BUILTIN:
        // Uses the node's hint as the declaration's text, which is why nodes hold it at full
        // length and the cut is made only for the tooltip.
        ShowInternalDeclaration(node->Hint, node->FileName);
        break;
      case EFunctionListKind::SCRIPT:
        GoToPosition(node->StartPos, node->EndPos, node->Line, node->FileName);
        break;
      case EFunctionListKind::PLUGIN:
        ShowPluginDeclaration(node->Hint, node->FileName);
        break;
      default:
        break;
    }
  });
  TreeView->SetOnSelectionChange([](TTavikTreeView* tree) {
    NotifyIDE(ETavikIDEEvent::FUNCTIONLIST_SELECTION, tree->GetSelected());
  });
  TreeView->OnGetNodeHint = [](TTavikTreeView*, std::string& Hint, TTavikTreeNode* Node) {
    TTavikFunctionListNode* node = FunctionListNode(Node);
    Hint = node != nullptr && Settings().ShowMouseoverHint->AsBoolean() ? FunctionListHint(node->Hint) : std::string();
  };
  TreeView->OnAfterFilter = [this](TTavikTreeView* tree) {
    // Filtering opens branches to show what it found. Once the filter is cleared the tree goes
    // back to its top level.
    if (!tree->GetFilter().empty()) return;
    tree->BeginUpdate();
    CollapseAll();
    tree->EndUpdate();
  };
  TreeView->OnDragOver = [this](TTavikTreeView* tree, QDragMoveEvent* Event, bool& Accept) {
    TTavikFunctionListNode* dragged = FunctionListNode(tree->GetSelected());
    // Accepts a section of this very tree and nothing else. Another page's tree holds sections
    // too, but dropping one of those here would bring in a node that is not in this page's list.
    Accept = Event->source() == tree->Tree && dragged != nullptr && dragged->Kind == EFunctionListKind::SECTION &&
             dragged->parent() == TavikNode;
  };
  TreeView->OnDragDrop = [this](TTavikTreeView* tree, QDropEvent* Event) {
    TTavikFunctionListNode* dragged = FunctionListNode(tree->GetSelected());
    if (dragged != nullptr && dragged->Kind == EFunctionListKind::SECTION)
      DropSection(dragged, Event->position().toPoint().y());
  };
  BuildPopup();

  const auto on = [this](ETavikIDEEvent Kind, void (*Handler)(void*, void*)) {
    // The page keeps the managed registrations in FEvents, so they last as long as it does.
    // Without an event hub nothing is registered.
    if (TavikIDEEvents != nullptr) FEvents.push_back(TavikIDEEvents->RegisterManaged(Kind, {Handler, this}));
  };
  const auto markOwnTab = [](void* self, void* sender) {
    // Each page hears the events of all tabs and reacts to its own alone. Setting the flag is
    // enough, as the update thread asks for it on its next pass.
    if (TTavikScriptTab* tab = ScriptTabOf(sender); tab != nullptr && tab->UID() == PageFrom(self)->TabUID)
      PageFrom(self)->NeedsUpdate = true;
  };
  on(ETavikIDEEvent::TAB_MODIFIED, markOwnTab);
  on(ETavikIDEEvent::TAB_CHANGE, markOwnTab);
  FHiddenHandler = TTavikSettings::RegisterChangeHandler(
      Settings().HiddenTavikSections, {this, [this](TTavikSetting&) { ApplyHiddenSections(); }}, false);
  FOrderHandler = TTavikSettings::RegisterChangeHandler(
      Settings().CustomOrder, {this, [this](TTavikSetting&) { ApplyCustomOrder(); }}, false);
}

TTavikFunctionListPage::~TTavikFunctionListPage() = default;

void TTavikFunctionListPage::BuildPopup() {
  Popup = new QMenu(this);
  Popup->setStyle(TavikMenuStyle());
  QAction* documentation = Popup->addAction("Open Tavik Documentation", [this] {
    NativeInterface().OpenURL(DocumentationURL());
  });
  documentation->setIcon(QIcon(QPixmap::fromImage(
      TavikIDEImages().Image(DOCUMENTATION_IMAGE, ImageWidthForPPI(logicalDpiY())))));
  ShowHintItem = Popup->addAction("Show Mouse-over tooltip");
  ShowHintItem->setCheckable(true);
  // Qt emits triggered for a user's action but not for setChecked, so bringing the check mark up
  // to date before the menu opens does not write the setting.
  QObject::connect(ShowHintItem, &QAction::triggered, this,
                   [](bool Checked) { Settings().ShowMouseoverHint->SetValue(Checked); });
  Popup->addSeparator();
  Popup->addAction("Collapse all", [this] {
    TreeView->BeginUpdate();
    CollapseAll();
    TreeView->EndUpdate();
  });
  // Only the setting is written; the change handler registered by each page then shows or hides
  // its sections.
  Popup->addAction("Show all", [] { Settings().HiddenTavikSections->SetValue(std::string()); });
  Popup->addAction("Hide all", [this] {
    std::vector<std::string> names;
    for (TTavikFunctionListNode* section : Sections()) names.push_back(section->text(0).toStdString());
    Settings().HiddenTavikSections->SetValue(HiddenText(names));
  });
  SectionsMenu = new QMenu("Hide/Show Section", Popup);
  SectionsMenu->setStyle(TavikMenuStyle());
  Popup->addMenu(SectionsMenu);
  // The settings are shared by all pages, so the menu is brought up to date each time it opens
  // rather than when it is built.
  QObject::connect(Popup, &QMenu::aboutToShow, this, [this] {
    ShowHintItem->setChecked(Settings().ShowMouseoverHint->AsBoolean());
    RebuildSectionsMenu();
  });
  TreeView->Tree->setContextMenuPolicy(Qt::CustomContextMenu);
  QObject::connect(TreeView->Tree, &QWidget::customContextMenuRequested, this,
                   [this](const QPoint& At) { Popup->popup(TreeView->Tree->viewport()->mapToGlobal(At)); });
}

void TTavikFunctionListPage::RebuildSectionsMenu() {
  // Also deletes the actions of the previous opening, along with their connections.
  SectionsMenu->clear();
  const std::string hidden = Settings().HiddenTavikSections->AsString();
  for (TTavikFunctionListNode* section : Sections()) {
    const std::string name = section->text(0).toStdString();
    QAction* item = SectionsMenu->addAction(QString::fromStdString(name));
    item->setCheckable(true);
    item->setChecked(hidden.find("[" + name + "]") == std::string::npos);
    QObject::connect(item, &QAction::triggered, this, [this] {
      // The setting is written as a whole from all the check marks, since each name occurs in it
      // only if its section is hidden.
      std::vector<std::string> unchecked;
      for (QAction* each : SectionsMenu->actions())
        if (!each->isChecked()) unchecked.push_back(each->text().toStdString());
      Settings().HiddenTavikSections->SetValue(HiddenText(unchecked));
    });
  }
}

// Main thread. Takes copies of everything Parse needs, so the thread never reads the editor. A
// result of true leaves the tree in an open update, and the caller must then call EndRefresh
// whatever becomes of the parse.
bool TTavikFunctionListPage::BeginRefresh() {
  TTavikScriptTab* tab = TavikScriptTabsForm != nullptr ? TavikScriptTabsForm->FindTab(TabUID) : nullptr;
  if (tab == nullptr) return false;
  // The tab tells TAB_MODIFIED only when its caption changes: the editor's
  // change stamp tells every change of the text.
  if (!NeedsUpdate && tab->Editor()->ChangeStamp() == FChangeStamp) return false;
  // Cleared before the parse, so that a change typed meanwhile asks again.
  NeedsUpdate = false;
  FScript = tab->GetScript();
  FFileName = tab->FileName();
  // Script and stamp are read in one go on the main thread, so no edit can come between them and
  // the stamp describes exactly the text copied.
  FChangeStamp = tab->Editor()->ChangeStamp();
  // An empty node counts as expanded, so the first declarations of a page appear opened; after
  // that the user's choice is kept.
  FExpandScript = ScriptNode->isExpanded() || ScriptNode->childCount() == 0;
  TreeView->BeginUpdate();
  return true;
}

// Runs on the update thread and works only on the copied script, the page's own parser and the
// entries, never on the tree.
void TTavikFunctionListPage::Parse() {
  FInsight->SetScript(FScript, FFileName, -1);
  FInsight->Run();
  FScriptEntries = FunctionListScriptEntries(*FInsight);
}

void TTavikFunctionListPage::EndRefresh() {
  // Closes the update opened in BeginRefresh on every way out, including an exception from Fill;
  // otherwise the tree would stay frozen.
  struct TClose {
    TTavikTreeView* Tree;
    ~TClose() { Tree->EndUpdate(); }
  } close{TreeView};
  Fill(FScriptEntries, *FInsight);
  // After the fill, when the node has the children that the expansion is about.
  ScriptNode->setExpanded(FExpandScript);
}

void TTavikFunctionListPage::Fill(TCodeinsight& Insight) { Fill(FunctionListScriptEntries(Insight), Insight); }

void TTavikFunctionListPage::Fill(const std::vector<TFunctionListEntry>& Script, TCodeinsight& Insight) {
  TreeView->BeginUpdate();
  FillScript(Script);
  Reconcile(TreeView, IncludesNode, Insight.IncludeParsers(), EFunctionListKind::INCLUDE_FILE,
            EFunctionListKind::SCRIPT);
  Reconcile(TreeView, PluginsNode, Insight.PluginParsers(), EFunctionListKind::PLUGIN_FILE, EFunctionListKind::PLUGIN);
  // The built-in sections are built at the first fill and then kept, since they do not depend on
  // the script.
  if (TavikNode == nullptr) BuildTavikNode();
  // New nodes meet the filter being typed.
  if (!TreeView->GetFilter().empty()) TreeView->Filter();
  TreeView->EndUpdate();
}

// An edit inside a routine moves the declarations after it without
// changing what they show: those nodes stay and take their new positions.
// Only the run between the unchanged heads and tails is made anew, so a
// big script costs no rebuild per key.
void TTavikFunctionListPage::FillScript(const std::vector<TFunctionListEntry>& Entries) {
  // With A B C D shown and A X C D wanted, head is 1 and tail is 2. Only B is deleted and only X
  // is made, while the others just receive new positions.
  const int shown = ScriptNode->childCount(), wanted = int(Entries.size());
  int head = 0;
  while (head < shown && head < wanted && ShowsEntry(ScriptNode->child(head), Entries[head], EFunctionListKind::SCRIPT))
    head++;
  int tail = 0;
  // Both bounds leave out the head, so that no node or entry is counted twice. With A A shown and
  // A wanted, the head takes the one entry, the tail stays 0 and the second node is deleted.
  while (tail < shown - head && tail < wanted - head &&
         ShowsEntry(ScriptNode->child(shown - 1 - tail), Entries[wanted - 1 - tail], EFunctionListKind::SCRIPT))
    tail++;
  TExpandedPlaces expanded;
  for (int i = shown - 1 - tail; i >= head; i--) DeleteNode(ScriptNode->child(i), expanded);
  for (int i = head; i < wanted - tail; i++) {
    TTavikFunctionListNode* node = AddEntryNode(TreeView, ScriptNode, Entries[i], EFunctionListKind::SCRIPT);
    // AddEntryNode appends at the end, so with a tail present the node is moved up to its place.
    // This has to happen before ApplyExpanded, because an item taken out of the tree loses its
    // expansion.
    if (tail > 0) ScriptNode->insertChild(i, ScriptNode->takeChild(ScriptNode->childCount() - 1));
    ApplyExpanded(node, expanded);
  }
  // The node now has exactly as many children as there are entries, so one index serves both.
  // Nodes just made are skipped, as they have their positions already.
  for (int i = 0; i < wanted; i++)
    if (i < head || i >= wanted - tail) MoveToEntry(ScriptNode->child(i), Entries[i]);
}

void TTavikFunctionListPage::BuildTavikNode() {
  TavikNode = AddNode(TreeView, nullptr, "Tavik", GROUP_IMAGE, EFunctionListKind::TOP);
  for (const std::unique_ptr<TCodeParser>& parser : TCodeinsight::BaseIncludes()) {
    // The second test also guards the access to lexer 0 below.
    if (parser->Items().Count() == 0 || parser->GetLexerCount() == 0) continue;
    const std::string name = parser->GetOwnedLexer(0)->FileName();
    if (name.empty() || name.starts_with("!")) continue;
    TTavikFunctionListNode* section = AddNode(TreeView, TavikNode, name, FILE_IMAGE, EFunctionListKind::SECTION);
    section->FileName = name;
    // The node factory makes items that cannot be dragged; sections get the flag back so that they
    // can be reordered.
    section->setFlags(section->flags() | Qt::ItemIsDragEnabled);
    for (const TDeclaration* declaration : RemoveDuplicateProperties(parser->Items().ToArray()))
      AddDeclaration(TreeView, section, declaration, EFunctionListKind::BUILTIN);
    // A section whose every declaration is left out is as good as empty.
    if (section->childCount() == 0) delete section;
  }
  TavikNode->setExpanded(true);
  // Both settings are applied here because their handlers find no sections to work on until this
  // node exists.
  ApplyHiddenSections();
  ApplyCustomOrder();
}

// In the order shown, hidden sections included; empty before the first fill.
std::vector<TTavikFunctionListNode*> TTavikFunctionListPage::Sections() const {
  std::vector<TTavikFunctionListNode*> sections;
  if (TavikNode != nullptr)
    for (int i = 0; i < TavikNode->childCount(); i++)
      if (TTavikFunctionListNode* node = FunctionListNode(TavikNode->child(i))) sections.push_back(node);
  return sections;
}

void TTavikFunctionListPage::ApplyHiddenSections() {
  const std::string hidden = Settings().HiddenTavikSections->AsString();
  for (TTavikFunctionListNode* section : Sections()) {
    const bool hide = hidden.find("[" + section->text(0).toStdString() + "]") != std::string::npos;
    // Disabled keeps a section out of the filter's reach, which would show it.
    section->setDisabled(hide);
    section->setHidden(hide);
  }
}

void TTavikFunctionListPage::ApplyCustomOrder() {
  if (TavikNode == nullptr) return;
  const TStringArray names = StringSplit(Settings().CustomOrder->AsString(), ",");
  const int count = TavikNode->childCount();
  TreeView->BeginUpdate();
  // Puts the i-th name at place i. Sections A, B, C with the setting "C,A," become C, A, B: C
  // moves from 2 to 0, which leaves A at 1, where it belongs. Sections the setting does not name
  // follow in their previous order.
  for (int i = 0; i < int(names.size()) && i < count; i++)
    for (int at = 0; at < count; at++) {
      TTavikTreeNode* section = TavikNode->child(at);
      if (section->text(0).toStdString() != names[i]) continue;
      if (at != i) {
        // Taking an item out of the tree closes it, so its state is carried over by hand.
        const bool expanded = section->isExpanded();
        TavikNode->insertChild(i, TavikNode->takeChild(at));
        section->setExpanded(expanded);
      }
      break;
    }
  TreeView->EndUpdate();
}

void TTavikFunctionListPage::DropSection(TTavikFunctionListNode* Dragged, int Y) {
  std::vector<TTavikFunctionListNode*> order = Sections();
  TTavikFunctionListNode* before = nullptr;
  // Ends with the last visible section whose top edge lies above the drop point, and the dragged
  // one goes right after it. A drop among the children of an open section thus counts as after
  // that section, and one above the first section puts it at the front.
  for (TTavikFunctionListNode* section : order)
    if (!section->isHidden() && TreeView->Tree->visualItemRect(section).top() < Y) before = section;
  // Dropped on its own place. The return is also needed because the search for before would fail
  // once Dragged has been erased.
  if (before == Dragged) return;
  order.erase(std::find(order.begin(), order.end(), Dragged));
  order.insert(before != nullptr ? std::find(order.begin(), order.end(), before) : order.begin(), Dragged);
  std::string text;
  for (TTavikFunctionListNode* section : order) text += section->text(0).toStdString() + ",";
  // No node is moved here: the setting's change handler reorders this page and the others alike.
  Settings().CustomOrder->SetValue(text);
}

void TTavikFunctionListPage::CollapseAll() {
  TreeView->FullCollapse();
  // FullCollapse closes the top-level nodes too, and these are opened again so that their direct
  // children stay in view. The built-in node is still null before the first fill.
  for (TTavikTreeNode* top : {ScriptNode, IncludesNode, PluginsNode, TavikNode})
    if (top != nullptr) top->setExpanded(true);
}

std::string TTavikFunctionListPage::DocumentationURL() const {
  TTavikFunctionListNode* node = FunctionListNode(TreeView->GetSelected());
  while (node != nullptr && node->Kind == EFunctionListKind::BUILTIN) node = FunctionListNode(node->parent());
  if (node == nullptr || node->Kind != EFunctionListKind::SECTION) return TavikDocumentationURL;
  // A declaration leads to the page of the section it is in. The name is percent-encoded, so a
  // section "My Unit" ends in "/api/My%20Unit".
  return std::string(TavikDocumentationURL) + "/api/" +
         QUrl::toPercentEncoding(node->text(0)).toStdString();
}

// --- update thread

class TTavikFunctionListForm::TUpdateThread final : public TThread {
public:
  explicit TUpdateThread(TTavikFunctionListForm* Form) : FForm(Form) {}
  // The thread has to end here, while the members that Execute uses still exist.
  ~TUpdateThread() override { Stop(); }

  // Main thread: ends the thread without waiting on a call it has pending.
  void Stop() {
    // The order matters. The flag keeps the loop from starting another pass, Abandon lets go of a
    // call that waits for the main thread, and only then can the main thread wait for the end
    // without both waiting on each other.
    Terminate();
    MainThread.Abandon();
    TerminateAndWait();
  }

  TMainThreadCaller MainThread;

protected:
  void Execute() override {
    try {
      while (!Terminated()) {
        if (FForm->Idle) Pass();
        std::unique_lock<std::mutex> lock(FSleepLock);
        // Sleeps between passes but wakes at once on termination. The condition is tested under
        // the lock, so an end requested just before the wait is noticed.
        FWake.wait_for(lock, std::chrono::milliseconds(UPDATE_INTERVAL_MS), [this] { return Terminated(); });
      }
    } catch (const std::exception& e) {
      OutputLine("[TTavikFunctionListForm.DoUpdateThread]: " + std::string(e.what()));
    }
  }

  void TerminatedSet() override {
    // Taking the lock keeps the notification from falling between the sleeper's test and its wait,
    // where it would be lost for a full interval.
    std::lock_guard<std::mutex> lock(FSleepLock);
    FWake.notify_all();
  }

private:
  void Pass() {
    TTavikFunctionListPage* page = nullptr;
    // The lambda may refer to locals because the call waits for its result. False means that the
    // thread is being stopped, so nothing may follow.
    if (!MainThread.Call([&] {
          page = FForm->ActivePage();
          // A page with nothing new is dropped here, before its tree has been put into an update.
          if (page != nullptr && !page->BeginRefresh()) page = nullptr;
        }))
      return;
    if (page != nullptr) {
      // Whatever the parse does, the tree's update is closed.
      std::exception_ptr error;
      try {
        page->Parse();
      } catch (...) {
        error = std::current_exception();
      }
      if (!MainThread.Call([page] { page->EndRefresh(); })) return;
      // Only after EndRefresh has read the entries on the main thread.
      page->ReleaseEntries();
      if (error) std::rethrow_exception(error);
    }
    // At this point the thread holds no page, so the closed ones can be deleted. They go on the
    // main thread, as widgets must.
    if (FForm->FHasPagesToFree) MainThread.Call([this] { FForm->FreeClosedPages(); });
  }

  TTavikFunctionListForm* FForm;
  std::mutex FSleepLock;
  std::condition_variable FWake;
};

// --- form

TTavikFunctionListForm::TTavikFunctionListForm(QWidget* Parent) : QWidget(Parent) {
  setWindowTitle("Function List");
  setObjectName("FunctionList");
  Images.RegisterResolutions({16, 24, 32});
  Images.OnGetWidthForPPI = [](int, int PPI) { return ImageWidthForPPI(PPI); };
  // Added in the table's order, which is what makes its positions valid as image numbers.
  for (int index : IDE_IMAGE_OF) {
    const TTavikImageList& ide = TavikIDEImages();
    Images.AddMultipleResolutions({ide.Image(index, 16), ide.Image(index, 24), ide.Image(index, 32)});
  }
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  // Every page of the notebook is made by this factory, which is what the casts from notebook
  // pages in this form rely on. The pages share one image list owned by the form.
  Notebook = new TTavikNotebook(this, [this] { return new TTavikFunctionListPage(&Images); });
  layout->addWidget(Notebook);

  // Idle once no input came for a moment; input ends it at once.
  FIdleTimer = new QTimer(this);
  FIdleTimer->setSingleShot(true);
  FIdleTimer->setInterval(IDLE_INTERVAL_MS);
  QObject::connect(FIdleTimer, &QTimer::timeout, this, [this] { Idle = true; });
  FIdleTimer->start();
  // Installed on the application, because input goes to whichever widget has the focus and typing
  // in the editor must count as well.
  qApp->installEventFilter(this);
  TavikFunctionListForm = this;

  const auto on = [this](ETavikIDEEvent Kind, void (*Handler)(void*, void*)) {
    if (TavikIDEEvents != nullptr) FEvents.push_back(TavikIDEEvents->RegisterManaged(Kind, {Handler, this}));
  };
  on(ETavikIDEEvent::TAB_ADDED, [](void* self, void* sender) {
    if (TTavikScriptTab* tab = ScriptTabOf(sender)) {
      auto* page = static_cast<TTavikFunctionListPage*>(FormFrom(self)->Notebook->AddPage());
      page->TabUID = tab->UID();
      // Makes the first pass parse the tab even if its text never changes.
      page->NeedsUpdate = true;
    }
  });
  on(ETavikIDEEvent::TAB_CHANGE, [](void* self, void* sender) {
    if (TTavikScriptTab* tab = ScriptTabOf(sender))
      if (TTavikFunctionListPage* page = FormFrom(self)->PageOf(tab->UID())) FormFrom(self)->Notebook->SetActivePage(page);
  });
  on(ETavikIDEEvent::TAB_CLOSED, [](void* self, void* sender) {
    TTavikFunctionListForm* form = FormFrom(self);
    TTavikScriptTab* tab = ScriptTabOf(sender);
    TTavikFunctionListPage* page = tab != nullptr ? form->PageOf(tab->UID()) : nullptr;
    if (page == nullptr) return;
    // Without a thread nobody else can be using the page, so it goes at once.
    if (form->FUpdateThread == nullptr) {
      delete page;
      return;
    }
    // The update thread may be parsing for it: it goes on that thread's
    // next pass, out of the notebook meanwhile.
    page->hide();
    // The new parent takes the page out of the notebook, so PageOf and ActivePage no longer find
    // it, and keeps it owned by the form until it is deleted.
    page->setParent(form);
    form->FPagesToFree.push_back(page);
    // Set after the page is in the list. The thread tests this flag alone and leaves the list
    // itself to the main thread.
    form->FHasPagesToFree = true;
  });
  on(ETavikIDEEvent::DOCK_SPLITTER_DBLCLICK, [](void* self, void* sender) {
    TTavikFunctionListForm* form = FormFrom(self);
    if (TTavikFunctionListPage* page = form->ActivePage())
      FitDockedWidth(form, static_cast<TTavikDockSplitter*>(sender), page->TreeView->GetContentWidth());
  });
  // Arrives on the stage-2 thread: only the thread's start moves over.
  on(ETavikIDEEvent::CODETOOLS_SETUP, [](void*, void*) {
    QueueOnMainThread([] {
      if (TavikFunctionListForm != nullptr) TavikFunctionListForm->StartUpdates();
    });
  });
}

TTavikFunctionListForm::~TTavikFunctionListForm() {
  TavikFunctionListForm = nullptr;
  // The thread uses the form and its pages, so it must have ended before any of them is deleted;
  // leaving this to the members' destruction would not put it ahead of the loop below.
  FUpdateThread.reset();
  for (TTavikFunctionListPage* page : FPagesToFree) delete page;
}

void TTavikFunctionListForm::StartUpdates() {
  // A repeated setup event must not start a second thread over the same pages.
  if (FUpdateThread != nullptr) return;
  FUpdateThread = std::make_unique<TUpdateThread>(this);
  FUpdateThread->Start();
}

void TTavikFunctionListForm::FreeClosedPages() {
  FHasPagesToFree = false;
  // The list is emptied before the first page is deleted, so no pointer to a deleted page remains
  // in it.
  for (TTavikFunctionListPage* page : std::exchange(FPagesToFree, {})) delete page;
}

bool TTavikFunctionListForm::eventFilter(QObject* Watched, QEvent* Event) {
  switch (Event->type()) {
    case QEvent::KeyPress:
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
    case QEvent::Wheel:
      // Each key, click or wheel turn starts the wait afresh: keys 200 ms apart hold the updates
      // off, and they resume 350 ms after the last one. A parse already running is not
      // interrupted.
      Idle = false;
      FIdleTimer->start();
      break;
    default:
      break;
  }
  // The input is only observed and goes on to its receiver.
  return QWidget::eventFilter(Watched, Event);
}

// Null for a tab without a page, which includes one whose page has been retired.
TTavikFunctionListPage* TTavikFunctionListForm::PageOf(int32_t TabUID) const {
  for (int i = 0; i < Notebook->GetPageCount(); i++)
    if (auto* page = static_cast<TTavikFunctionListPage*>(Notebook->GetPage(i)); page->TabUID == TabUID) return page;
  return nullptr;
}

TTavikFunctionListPage* TTavikFunctionListForm::ActivePage() const {
  return static_cast<TTavikFunctionListPage*>(Notebook->GetActivePage());
}
