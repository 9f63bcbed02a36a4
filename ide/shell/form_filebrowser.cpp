/*
 * Shows a folder and all that lies under it as a tree, with a file filter and a context menu.
 * Refresh lists the folder on a worker into a plain TFolderListing, and Fill turns that into nodes
 * on the main thread, the only place where the tree is touched. Folder paths end in a separator
 * and file paths do not; the lookup of parent nodes depends on that. FUpdating keeps a second
 * listing from starting before the first has been filled in, and FAlive tells a queued fill
 * whether the form still exists.
 */
#include "ide/shell/form_filebrowser.h"

#include <fnmatch.h>

#include <QApplication>
#include <QClipboard>
#include <QDockWidget>
#include <QMainWindow>
#include <QMenu>
#include <QVBoxLayout>
#include <unordered_map>

#include "core/env.h"
#include "core/fs.h"
#include "core/settings.h"
#include "core/threading.h"
#include "core/vartype_string.h"
#include "ide/controls/component_images.h"
#include "ide/controls/component_treeview.h"
#include "ide/controls/ide_images.h"
#include "ide/ide_events.h"
#include "ide/shell/dockinghelpers.h"
#include "ide/shell/form_tabs.h"
#include "target/platform/nativeinterface.h"

namespace {

constexpr int FolderImage = 42;

// The folder that holds Path, with its trailing slash. The search starts at the last character but
// one, so that a folder's own trailing slash is passed over: "/a/b/" gives "/a/", and "/a/b/c.txt"
// gives "/a/b/". "/" gives itself.
std::string Parent(const std::string& Path) {
  const size_t at = Path.find_last_of('/', Path.size() - 2);
  return at == std::string::npos ? std::string() : Path.substr(0, at + 1);
}

// The caption of a node: "/a/b/" and "/a/b" both give "b". Without any slash npos + 1 is 0, so the
// whole text is returned.
std::string LastComponent(std::string Path) {
  while (Path.size() > 1 && Path.back() == '/') Path.pop_back();
  return Path.substr(Path.find_last_of('/') + 1);
}

std::string WithSep(const std::string& Path) { return TTavikPath::PathIncludeTrailingSep(Path); }

}  // namespace

// Runs on the worker, so it must not touch the form or its widgets. Root gets its trailing
// separator here because Fill uses it as the key under which Parent's results find the root node.
TFolderListing ListFolder(const std::string& Root) {
  TFolderListing listing;
  listing.Root = WithSep(TTavikPath::PathNormalize(Root));
  listing.Folders = TTavikDir::DirListDirectories(listing.Root, true);
  listing.Files = TTavikDir::DirListFiles(listing.Root, true);
  return listing;
}

// The ending is compared with case, so "a.TAVIK" gets the image of an ordinary file.
int FileImageIndex(const std::string& Path) { return Path.ends_with(".tavik") ? 40 : 41; }

// Each mask has to match the whole path, not just the file name. Without FNM_PATHNAME a "*" also
// runs across slashes, so "*.tavik;*.txt" finds such files at any depth, while a bare "a.txt" does
// not match "/t/a.txt". Case is ignored and empty masks, as after a trailing ";", are skipped.
bool MatchesFileMasks(const std::string& Path, const std::string& Masks) {
  for (const std::string& mask : StringSplit(Masks, ";", true))
    if (!mask.empty() && fnmatch(mask.c_str(), Path.c_str(), FNM_CASEFOLD) == 0) return true;
  return false;
}

TTavikFileBrowserForm::TTavikFileBrowserForm(QWidget* Parent, std::string Folder)
    : QWidget(Parent, Qt::Window), FFolder(Folder.empty() ? TavikEnv::TavikPath : std::move(Folder)) {
  setObjectName("TavikFileBrowserForm");
  setWindowTitle("File Browser");

  // The factory makes the tree's nodes TTavikFileBrowserNode objects, which the static_casts in
  // Fill rely on.
  TreeView = new TTavikTreeView(this, [] { return new TTavikFileBrowserNode(); });
  TreeView->SetImages(&TavikIDEImages());
  TreeView->OnGetNodeHint = [this](TTavikTreeView*, std::string& Hint, TTavikTreeNode* Node) {
    Hint = NodeHint(dynamic_cast<TTavikFileBrowserNode*>(Node));
  };
  TreeView->OnCustomFilter = [](TTavikTreeView*, const std::string& Text, TTavikTreeNode* Node) {
    auto* node = dynamic_cast<TTavikFileBrowserNode*>(Node);
    Node->setHidden(!Text.empty() && (node == nullptr || !MatchesFileMasks(node->Path, Text)));
  };
  TreeView->OnAfterFilter = [this](TTavikTreeView* View) {
    // Only a cleared filter resets the tree: everything is collapsed and the root opened again,
    // leaving the first level in view.
    if (!View->GetFilter().empty()) return;
    View->FullCollapse();
    if (QTreeWidgetItem* root = View->Tree->topLevelItem(0)) root->setExpanded(true);
  };
  TreeView->SetOnDoubleClick([this](TTavikTreeView*) {
    TTavikFileBrowserNode* node = Selected();
    if (node == nullptr) return;
    // A double click opens only text files in a tab and ignores others; the menu's Open makes no
    // such test.
    if (node->IsDirectory) NativeInterface().OpenDirectory(node->Path);
    else if (TTavikFile::FileIsText(node->Path) && TavikScriptTabsForm != nullptr)
      TavikScriptTabsForm->Open(node->Path, true);
  });

  Popup = new QMenu(this);
  Popup->setStyle(TavikMenuStyle());  // the IDE's menu item heights
  PopupMenu_Open = Popup->addAction(QIcon(QPixmap::fromImage(TavikIDEImages().Image(40, 16))), "Open",
                                    [this] { OpenSelected(false); });
  PopupMenu_OpenExternally = Popup->addAction("Open Externally", [this] { OpenSelected(true); });
  Popup->addSeparator();
  PopupMenu_CopyFullPath = Popup->addAction("Copy Full Path", [this] { CopySelectedPath(false); });
  PopupMenu_CopyRelativePath = Popup->addAction("Copy Relative Path", [this] { CopySelectedPath(true); });
  Popup->addSeparator();
  PopupMenu_Refresh = Popup->addAction("Refresh", [this] { Refresh(); });
  PopupMenu_UseFileMaskFiltering = Popup->addAction("Use File Mask For Filtering");
  PopupMenu_UseFileMaskFiltering->setCheckable(true);
  // triggered comes from the user's click and not from setChecked, so the settings handler below
  // can update the tick without writing the setting back.
  QObject::connect(PopupMenu_UseFileMaskFiltering, &QAction::triggered, this,
                   [](bool Checked) { TavikSettings().General.FileBrowserMasks->SetValue(Checked); });
  QObject::connect(Popup, &QMenu::aboutToShow, this, [this] { PopupPopup(); });
  TreeView->Tree->setContextMenuPolicy(Qt::CustomContextMenu);
  // A scroll area reports the position in its viewport's coordinates, hence the mapping through
  // the viewport and not the tree.
  QObject::connect(TreeView->Tree, &QWidget::customContextMenuRequested, this,
                   [this](const QPoint& At) { Popup->popup(TreeView->Tree->viewport()->mapToGlobal(At)); });

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(TreeView);

  FMasksHandler = TTavikSettings::RegisterChangeHandler(TavikSettings().General.FileBrowserMasks,
                                                        {this, [this](TTavikSetting& S) {
                                                           PopupMenu_UseFileMaskFiltering->setChecked(S.AsBoolean());
                                                           TreeView->UseCustomFilter = S.AsBoolean();
                                                           // The filter text now means something else, as masks
                                                           // or as plain text, so a filter in use is applied
                                                           // again.
                                                           if (!TreeView->GetFilter().empty()) TreeView->Filter();
                                                         }},
                                                        true);
  if (TavikIDEEvents != nullptr)
    FSplitterHandler = TavikIDEEvents->RegisterManaged(
        ETavikIDEEvent::DOCK_SPLITTER_DBLCLICK,
        {[](void* Self, void* Sender) { static_cast<TTavikFileBrowserForm*>(Self)->SplitterDoubleClicked(Sender); }, this});
  Refresh();
}

// Sender must be a TTavikDockSplitter, as the cast is unchecked. The width asked for is that of
// the tree's present content.
void TTavikFileBrowserForm::SplitterDoubleClicked(void* Sender) {
  FitDockedWidth(this, static_cast<TTavikDockSplitter*>(Sender), TreeView->GetContentWidth());
}

// Queued calls hold their own reference to the flag, so they can still read it once the form is
// gone.
TTavikFileBrowserForm::~TTavikFileBrowserForm() { *FAlive = false; }

void TTavikFileBrowserForm::Refresh() {
  if (FUpdating) return;
  FUpdating = true;
  // The worker gets a copy of the folder's path and passes the form's pointer on unused. It is
  // followed only on the main thread, after the flag has been checked.
  RunInThread(
      [this, alive = FAlive, folder = FFolder] {
        auto listing = std::make_shared<TFolderListing>(ListFolder(folder));
        QueueOnMainThread([this, alive, listing] {
          if (*alive) Fill(*listing);
        });
      },
      true);
}

void TTavikFileBrowserForm::Fill(const TFolderListing& Listing) {
  TreeView->BeginUpdate();
  TreeView->Clear();
  auto* root = static_cast<TTavikFileBrowserNode*>(TreeView->AddNode(LastComponent(Listing.Root), FolderImage));
  root->Path = Listing.Root;
  root->IsDirectory = true;
  // Keys end in a separator. The root is entered beforehand because it is where folderNode's
  // recursion stops, so every listed path has to lie under it.
  std::unordered_map<std::string, TTavikFileBrowserNode*> folders{{Listing.Root, root}};
  // A recursive listing names a folder's contents before the folder, so a
  // folder's node is made when the first thing in it needs it.
  std::function<TTavikFileBrowserNode*(const std::string&)> folderNode = [&](const std::string& Path) {
    if (auto found = folders.find(Path); found != folders.end()) return found->second;
    // The parent is made first, however many levels are missing. With root "/t/", "/t/a/b/" asks
    // for "/t/a/", which finds "/t/"; then a and b are made. When the listing comes to "/t/a"
    // later, the node is found and not made twice.
    TTavikFileBrowserNode* parent = folderNode(Parent(Path));
    auto* node = static_cast<TTavikFileBrowserNode*>(TreeView->AddChildNode(parent, LastComponent(Path), FolderImage));
    node->Path = Path;
    node->IsDirectory = true;
    folders[Path] = node;
    return node;
  };
  // This pass also gives empty folders a node, which no file would ask for.
  for (const std::string& folder : Listing.Folders) folderNode(WithSep(folder));
  for (const std::string& file : Listing.Files) {
    auto* node = static_cast<TTavikFileBrowserNode*>(
        TreeView->AddChildNode(folderNode(Parent(file)), LastComponent(file), FileImageIndex(file)));
    node->Path = file;
  }
  root->setExpanded(true);
  TreeView->EndUpdate();
  // Cleared only once the tree is filled, so a Refresh asked for during the listing or the filling
  // is dropped, not queued.
  FUpdating = false;
}

// The root and its direct children get no hint: for a direct child the relative path would only
// repeat the caption.
std::string TTavikFileBrowserForm::NodeHint(TTavikFileBrowserNode* Node) const {
  if (Node == nullptr || Node->parent() == nullptr || Node->parent()->parent() == nullptr) return "";
  return TTavikPath::PathExtractRelative(WithSep(FFolder), Node->Path);
}

// Null when nothing is selected, so callers check before use.
TTavikFileBrowserNode* TTavikFileBrowserForm::Selected() const {
  return dynamic_cast<TTavikFileBrowserNode*>(TreeView->GetSelected());
}

void TTavikFileBrowserForm::OpenSelected(bool Externally) {
  TTavikFileBrowserNode* node = Selected();
  if (node == nullptr) return;
  if (!Externally) {
    // Folders do not come here from the menu, since PopupPopup disables Open for them.
    if (TavikScriptTabsForm != nullptr) TavikScriptTabsForm->Open(node->Path, true);
  } else if (node->IsDirectory) {
    NativeInterface().OpenDirectory(node->Path);
  } else {
    NativeInterface().OpenFile(node->Path);
  }
}

// A folder's full path is copied with its trailing separator, as the node stores it.
void TTavikFileBrowserForm::CopySelectedPath(bool Relative) {
  if (TTavikFileBrowserNode* node = Selected())
    QApplication::clipboard()->setText(QString::fromStdString(
        Relative ? TTavikPath::PathExtractRelative(WithSep(FFolder), node->Path) : node->Path));
}

void TTavikFileBrowserForm::PopupPopup() {
  // Captions and states are reset first, as they remain from the last time the menu was shown and
  // would otherwise name an earlier node when nothing is selected.
  PopupMenu_Open->setText("Open");
  PopupMenu_OpenExternally->setText("Open Externally");
  PopupMenu_Open->setEnabled(false);
  PopupMenu_OpenExternally->setEnabled(false);
  if (TTavikFileBrowserNode* node = Selected()) {
    const QString caption = node->text(0);
    PopupMenu_Open->setText("Open \"" + caption + "\"");
    PopupMenu_Open->setEnabled(!node->IsDirectory);
    PopupMenu_OpenExternally->setText("Open Externally \"" + caption + "\"");
    PopupMenu_OpenExternally->setEnabled(true);
  }
}
