#include "ide/shell/form_backups.h"

#include <Qsci/qsciscintilla.h>

#include <QEvent>
#include <QLabel>
#include <QDockWidget>
#include <QMainWindow>
#include <QStyle>
#include <QStackedLayout>

#include "core/datetime.h"
#include "core/env.h"
#include "core/fs.h"
#include "core/threading.h"
#include "core/zip.h"
#include "ide/ide_events.h"
#include "ide/controls/component_buttonpanel.h"
#include "ide/controls/component_splitter.h"
#include "ide/controls/component_theme.h"
#include "ide/controls/controlhelpers.h"
#include "ide/controls/dialog.h"
#include "ide/controls/component_treeview.h"
#include "ide/controls/ide_images.h"
#include "ide/editor/editor.h"
#include "ide/shell/form_main.h"
#include "ide/shell/form_tabs.h"
#include "ide/shell/ide_tab.h"
#include "ide/widgets/gui_application.h"

namespace {

constexpr int FolderImage = 42, FileImage = 41;
constexpr int ArchiveRole = Qt::UserRole + 1, EntryRole = Qt::UserRole + 2, SizeRole = Qt::UserRole + 3;
constexpr const char* NoFileCaption = "(no file selected)";
constexpr const char* ReadingCaption = "(reading)";
// Another Tavik on the same data folder holds the Backups folder's lock
// (it writes a copy, or lists or reads them): the window waits for it.
constexpr const char* WaitingCaption = "(waiting for another Tavik that is using the Backups folder)";

// A copy opened from a backup is text no file holds: its tab counts as
// modified (the tool bar's Save, the question at close, and Open, which
// reuses an untouched untitled tab, all go by that), yet no undo step keeps
// a second copy of a text that may be 100 MB, so the tab costs what the
// same file opened costs. Undo has nothing to take back.
void SetUnsavedText(TTavikEditor* Editor, const std::string& Text) {
  // Steps that change nothing, around a save point that the last one loses:
  // the text stays modified whatever is undone, until it is saved. The
  // undo comes while the editor still holds its short text, since undoing
  // brings the caret into view, which lays out its whole line.
  Editor->SendScintilla(QsciScintillaBase::SCI_EMPTYUNDOBUFFER);
  Editor->SendScintilla(QsciScintillaBase::SCI_ADDUNDOACTION, 0UL, 0L);
  Editor->SendScintilla(QsciScintillaBase::SCI_SETSAVEPOINT);
  Editor->SendScintilla(QsciScintillaBase::SCI_UNDO);
  Editor->SendScintilla(QsciScintillaBase::SCI_SETUNDOCOLLECTION, 0UL);
  Editor->SetText(Text);
  Editor->SendScintilla(QsciScintillaBase::SCI_SETUNDOCOLLECTION, 1UL);
  Editor->SendScintilla(QsciScintillaBase::SCI_ADDUNDOACTION, 0UL, 0L);
}

std::string WithoutZip(std::string Name) {
  for (size_t at; (at = Name.find(".zip")) != std::string::npos;) Name.erase(at, 4);
  return Name;
}

}  // namespace

std::string ReadBackupCopy(const std::string& Archive, const std::string& Entry, int64_t MaxSize,
                           const std::function<void()>& OnWait) {
  // The backup writer replaces the archive while it appends, under this
  // lock: read without it, the archive could change under the reader
  // between its look at the size and its read, and look damaged.
  const TTavikFileUpdateLock lock(Archive, OnWait);
  const TByteArray data = ZipExtractEntry(Archive, Entry, MaxSize);
  return std::string(data.begin(), data.end());
}

std::vector<TBackupFile> LoadBackups(const std::string& Folder, const std::function<void()>& OnWait) {
  std::vector<TBackupFile> backups;
  for (const std::string& file : TTavikDir::DirSearch(Folder, "*.zip", false)) {
    TBackupFile& backup = backups.emplace_back();
    backup.Name = WithoutZip(TTavikPath::PathExtractName(file));
    backup.Path = file;
    try {
      // The directory only: a copy's text is read when it is chosen, so the
      // list costs the same for copies of any length. Under the writer's
      // lock, as a copy is read.
      const TTavikFileUpdateLock lock(file, OnWait);
      for (const TZipEntryInfo& entry : ZipListEntries(file))
        backup.Entries.push_back(
            {DateTimeToString(UniversalToLocal(UnixToDateTime(entry.ModTime)), "ddddd tt"), entry.Name, entry.Size});
    } catch (const std::exception&) {
      // A damaged archive lists nothing; the others follow.
    }
  }
  return backups;
}

TTavikBackupsForm::TTavikBackupsForm(QWidget* Parent) : QWidget(Parent, Qt::Window) {
  setObjectName("TavikBackupsForm");
  setWindowTitle("Backups");
  resize(gui::Scale96ToScreen(800), gui::Scale96ToScreen(600));

  TreeView = new TTavikTreeView(this);
  TreeView->SetImages(&TavikIDEImages());
  TreeView->FilterTopLevelOnly = true;
  TreeView->CollapseOnEmptyFilter = true;
  TreeView->SetOnSelectionChange([this](TTavikTreeView*) { SelectionChanged(); });
  TreeView->SetOnDoubleClick([this](TTavikTreeView*) { OpenPreview(); });

  auto* right = new QWidget(this);
  auto* stack = FPreviewStack = new QStackedLayout(right);
  RightPanel = new QLabel(NoFileCaption, right);
  RightPanel->setAlignment(Qt::AlignCenter);
  RightPanel->installEventFilter(this);  // a click on it reloads as activating the window does
  EnsureTavikComponentTheme();
  SetThemeColors(RightPanel, TavikComponentTheme->ColorBackground);
  // The preview leaves the corner between its scroll bars to the panel
  // under it, as a script tab's page does.
  SetThemeColors(right, TavikComponentTheme->ColorFrame);
  Editor = new TTavikEditor(right, 0);
  Editor->setReadOnly(true);
  stack->addWidget(RightPanel);
  stack->addWidget(Editor);
  stack->setCurrentWidget(RightPanel);

  Splitter = new TTavikSplitter(Qt::Horizontal, this);
  Splitter->addWidget(TreeView);
  Splitter->addWidget(right);
  Splitter->setStretchFactor(1, 1);

  ButtonPanel = new TTavikButtonPanel(this);
  ButtonPanel->ButtonOk->SetCaption("Open");
  ButtonPanel->CloseOnOk = false;
  ButtonPanel->ButtonOk->OnClick = [this](TTavikButton*) { OpenPreview(); };
  // Cancel closes this window (its site when it floats), never the main one.
  ButtonPanel->CloseOnCancel = false;
  ButtonPanel->ButtonCancel->OnClick = [this](TTavikButton*) { close(); };

  LayOutOverButtonPanel(this, Splitter, ButtonPanel);
  AnswerDialogKeys(this, [this] { OpenPreview(); });

  // Docked, the window has no Cancel of its own; floating, it has.
  if (TavikIDEEvents != nullptr)
    for (const ETavikIDEEvent kind : {ETavikIDEEvent::DOCK_DOCKED, ETavikIDEEvent::DOCK_FLOATING})
      FEvents.push_back(TavikIDEEvents->RegisterManaged(
          kind, {kind == ETavikIDEEvent::DOCK_DOCKED
                     ? +[](void* Self, void* Sender) { static_cast<TTavikBackupsForm*>(Self)->DockChanged(Sender, true); }
                     : +[](void* Self, void* Sender) { static_cast<TTavikBackupsForm*>(Self)->DockChanged(Sender, false); },
                 this}));
}

void TTavikBackupsForm::DockChanged(void* Site, bool Docked) {
  if (Site == nullptr || Site != static_cast<void*>(parentWidget())) return;
  ButtonPanel->ButtonCancel->setVisible(!Docked);
  Refresh();
}

TTavikBackupsForm::~TTavikBackupsForm() { *FAlive = false; }

void TTavikBackupsForm::showEvent(QShowEvent* Event) {
  QWidget::showEvent(Event);
  // A layout may dock the window without a dock event (a stored layout, a
  // restart): its state is taken as it is, and a docked window, which is
  // never activated on its own, loads its list when it shows.
  auto* site = dynamic_cast<QDockWidget*>(parentWidget());
  ButtonPanel->ButtonCancel->setVisible(site == nullptr || site->isFloating());
  Refresh();
  if (!FSplitterPlaced) {
    // The list takes a quarter, the preview the rest.
    FSplitterPlaced = true;
    const int total = Splitter->width() > 0 ? Splitter->width() : width();
    Splitter->setSizes({total / 4, total - total / 4});
  }
  // As wide as the separators between the docks, so that it looks like them.
  if (TavikMainForm != nullptr)
    Splitter->setHandleWidth(
        TavikMainForm->style()->pixelMetric(QStyle::PM_DockWidgetSeparatorExtent, nullptr, TavikMainForm));
}

bool TTavikBackupsForm::eventFilter(QObject* Watched, QEvent* Event) {
  if (Watched == RightPanel && Event->type() == QEvent::MouseButtonRelease) Refresh();
  return false;
}

void TTavikBackupsForm::changeEvent(QEvent* Event) {
  QWidget::changeEvent(Event);
  if (Event->type() == QEvent::ActivationChange && isActiveWindow()) Refresh();
}

void TTavikBackupsForm::Refresh() {
  const auto now = std::chrono::steady_clock::now();
  if (FRefreshed && now - FLastRefresh <= ReloadInterval) return;
  FRefreshed = true;
  FLastRefresh = now;
  FLoading = true;
  RunInThread(
      [this, alive = FAlive, folder = TavikEnv::BackupsPath] {
        const auto waiting = [this, alive] {
          QueueOnMainThread([this, alive] {
            if (*alive) ShowWaiting();
          });
        };
        auto backups = std::make_shared<std::vector<TBackupFile>>(LoadBackups(folder, waiting));
        QueueOnMainThread([this, alive, backups] {
          if (!*alive) return;
          FillTree(*backups);
          FLoading = false;
          if (RightPanel->text() == WaitingCaption) ShowPanel(NoFileCaption);
        });
      },
      true);
}

void TTavikBackupsForm::FillTree(const std::vector<TBackupFile>& Backups) {
  TreeView->BeginUpdate();
  TreeView->Clear();
  for (const TBackupFile& file : Backups) {
    TTavikTreeNode* archive = TreeView->AddNode(file.Name, FolderImage);
    for (const TBackupEntry& entry : file.Entries) {
      TTavikTreeNode* node = TreeView->AddChildNode(archive, entry.Name, FileImage);
      node->setData(0, ArchiveRole, QString::fromStdString(file.Path));
      node->setData(0, EntryRole, QString::fromStdString(entry.Entry));
      node->setData(0, SizeRole, qlonglong(entry.Size));
    }
  }
  TreeView->EndUpdate();
}

bool TTavikBackupsForm::SelectedEntry(std::string& Archive, std::string& Entry, int64_t& Size) const {
  TTavikTreeNode* node = TreeView->GetSelected();
  if (node == nullptr || node->parent() == nullptr) return false;
  Archive = node->data(0, ArchiveRole).toString().toStdString();
  Entry = node->data(0, EntryRole).toString().toStdString();
  Size = node->data(0, SizeRole).toLongLong();
  return true;
}

void TTavikBackupsForm::ShowPanel(const std::string& Caption) {
  RightPanel->setText(QString::fromStdString(Caption));
  // The stack sizes only the page it shows: showing and hiding its pages
  // directly would leave the preview at the size it was made with.
  FPreviewStack->setCurrentWidget(RightPanel);
}

void TTavikBackupsForm::ShowWaiting() {
  if (FPreviewStack->currentWidget() == RightPanel) ShowPanel(WaitingCaption);
}

void TTavikBackupsForm::ReadEntry(const std::string& Archive, const std::string& Entry, int64_t MaxSize,
                                  std::function<void()> Waiting,
                                  std::function<void(std::string& Text, const std::string& Error)> Done) {
  RunInThread(
      [alive = FAlive, Archive, Entry, MaxSize, Waiting = std::move(Waiting), Done = std::move(Done)] {
        auto text = std::make_shared<std::string>();
        std::string error;
        const auto waiting = [&] {
          if (Waiting)
            QueueOnMainThread([alive, Waiting] {
              if (*alive) Waiting();
            });
        };
        try {
          *text = ReadBackupCopy(Archive, Entry, MaxSize, waiting);
        } catch (const std::exception& e) {
          // Changed or damaged since the list was read.
          error = e.what();
        }
        QueueOnMainThread([alive, text, error, Done] {
          if (*alive) Done(*text, error);
        });
      },
      true);
}

void TTavikBackupsForm::SelectionChanged() {
  const uint64_t request = ++FPreviewRequest;
  std::string archive, entry;
  int64_t size = 0;
  if (!SelectedEntry(archive, entry, size) || size == 0) return ShowPanel(NoFileCaption);
  if (size > PreviewLimit) return ShowPanel(Format("(too long to preview: %d bytes; Open opens it in a tab)", size));
  ShowPanel(ReadingCaption);
  const auto waiting = [this, request] {
    if (request == FPreviewRequest) ShowWaiting();
  };
  ReadEntry(archive, entry, PreviewLimit, waiting, [this, request](std::string& Script, const std::string& Error) {
    // Another node was chosen meanwhile: the panel is its own.
    if (request != FPreviewRequest) return;
    if (!Error.empty()) return ShowPanel(Error);
    Editor->SetText(Script);
    // A stored copy shown is no edit: no line is marked as changed.
    Editor->ResetChangedLines();
    FPreviewStack->setCurrentWidget(Editor);
  });
}

void TTavikBackupsForm::OpenPreview() {
  if (TavikScriptTabsForm == nullptr) return;
  if (!Editor->isHidden()) return OpenInTab(Editor->Text());
  // Not previewed (too long, or still being read): read for the tab.
  std::string archive, entry;
  int64_t size = 0;
  if (FOpening || !SelectedEntry(archive, entry, size) || size == 0) return;
  FOpening = true;
  ReadEntry(archive, entry, ZIP_ENTRY_MEMORY_LIMIT, nullptr, [this](std::string& Script, const std::string& Error) {
    FOpening = false;
    if (!Error.empty()) TavikMessageDlg("Tavik", "Exception while opening backup: " + Error);
    else OpenInTab(Script);
  });
}

void TTavikBackupsForm::OpenInTab(const std::string& Script) {
  if (TavikScriptTabsForm == nullptr) return;
  if (TTavikScriptTab* tab = TavikScriptTabsForm->AddTab()) SetUnsavedText(tab->Editor(), Script);
}
