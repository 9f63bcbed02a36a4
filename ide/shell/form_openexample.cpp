#include "ide/shell/form_openexample.h"

#include <QGuiApplication>
#include <QLabel>
#include <QScreen>
#include <QVBoxLayout>
#include <algorithm>
#include <cctype>

#include "core/fs.h"
#include "ide/controls/colors.h"
#include "ide/controls/component_buttonpanel.h"
#include "ide/controls/component_splitter.h"
#include "ide/controls/component_theme.h"
#include "ide/controls/component_treeview.h"
#include "ide/controls/dialog.h"
#include "ide/controls/ide_images.h"
#include "ide/editor/editor.h"
#include "ide/shell/dockinghelpers.h"
#include "ide/shell/form_tabs.h"
#include "ide/shell/ide_tab.h"
#include "ide/widgets/gui_application.h"

namespace {

constexpr std::string_view ResourcePrefix = "EXAMPLE_";

TExampleNode* AsExample(QTreeWidgetItem* Node) { return dynamic_cast<TExampleNode*>(Node); }

}  // namespace

std::string ExampleCaption(std::string_view ResourceName) {
  if (ResourceName.substr(0, ResourcePrefix.size()) == ResourcePrefix) ResourceName.remove_prefix(ResourcePrefix.size());
  std::string caption(ResourceName);
  bool wordStart = true;
  for (char& c : caption) {
    if (c == '-' || c == '_') c = ' ';
    const auto u = static_cast<unsigned char>(c);
    c = static_cast<char>(wordStart ? std::toupper(u) : std::tolower(u));
    wordStart = c == ' ';
  }
  return caption;
}

TTavikOpenExampleForm::TTavikOpenExampleForm(QWidget* Parent) : QWidget(Parent, Qt::Window) {
  setObjectName("TavikOpenExampleForm");
  setWindowTitle("Open Example");
  setMinimumSize(400, 300);
  resize(gui::Scale96ToScreen(800), gui::Scale96ToScreen(600));

  Splitter = new TTavikSplitter(Qt::Horizontal, this);
  Splitter->setChildrenCollapsible(false);

  LeftPanel = new QWidget(Splitter);
  TreeView = new TTavikTreeView(LeftPanel, [] { return new TExampleNode(); });
  TreeView->SetImages(&TavikIDEImages());
  TreeView->SetOnSelectionChange([this](TTavikTreeView*) { SelectionChanged(); });
  TreeView->SetOnDoubleClick([this](TTavikTreeView*) { OpenAndClose(); });
  auto* left = new QVBoxLayout(LeftPanel);
  left->setContentsMargins(0, 0, 0, 0);
  left->addWidget(TreeView);

  // The preview covers the panel's caption while it is shown.
  RightPanel = new QLabel("(no example selected)", Splitter);
  RightPanel->setAlignment(Qt::AlignCenter);
  RightPanel->setAutoFillBackground(true);
  QPalette palette = RightPanel->palette();
  palette.setColor(QPalette::Window, ToQColor(TavikComponentTheme->ColorBackground));
  palette.setColor(QPalette::WindowText, ToQColor(TavikComponentTheme->ColorFont));
  RightPanel->setPalette(palette);
  Editor = new TTavikEditor(RightPanel, 0);
  Editor->setReadOnly(true);
  auto* right = new QVBoxLayout(RightPanel);
  right->setContentsMargins(0, 0, 0, 0);
  right->addWidget(Editor);
  Editor->hide();

  Splitter->addWidget(LeftPanel);
  Splitter->addWidget(RightPanel);
  Splitter->setStretchFactor(1, 1);

  // Ok closes the window as the panel does, then opens the example.
  ButtonPanel = new TTavikButtonPanel(this);
  ButtonPanel->ButtonOk->OnClick = [this](TTavikButton*) { OpenExample(); };

  LayOutOverButtonPanel(this, Splitter, ButtonPanel);

  TavikNode = TreeView->AddNode("Tavik", PackageImage);
  AddBuiltInExamples();
  SizeLeftPanel();
  AnswerDialogKeys(this, [this] { OpenAndClose(); });
}

void TTavikOpenExampleForm::AddBuiltInExamples() {
  TreeView->BeginUpdate();
  for (const TExampleResource& resource : ExampleResources())
    AsExample(TreeView->AddChildNode(TavikNode, ExampleCaption(resource.Name), ExampleImage))->Script = resource.Script;
  TreeView->EndUpdate();
}

void TTavikOpenExampleForm::AddPackageExamples(const std::string& Name, const TStringArray& Files) {
  const QString caption = QString::fromStdString(Name);
  TreeView->BeginUpdate();
  // The built-in group stays even for a package of that name.
  for (int i = TreeView->Tree->topLevelItemCount() - 1; i >= 0; i--)
    if (QTreeWidgetItem* node = TreeView->Tree->topLevelItem(i); node != TavikNode && node->text(0) == caption)
      delete node;
  QTreeWidgetItem* group = TreeView->AddNode(Name, PackageImage);
  for (const std::string& file : Files)
    AsExample(TreeView->AddChildNode(group, TTavikPath::PathExtractNameWithoutExt(file), ExampleImage))->FileName = file;
  TreeView->EndUpdate();
  SizeLeftPanel();
}

void TTavikOpenExampleForm::ShowPreview(const std::string& Text) {
  Editor->SetText(Text);
  Editor->show();
}

void TTavikOpenExampleForm::SelectionChanged() {
  const TExampleNode* node = AsExample(TreeView->GetSelected());
  if (node != nullptr && !node->Script.empty()) return ShowPreview(node->Script);
  if (node != nullptr && !node->FileName.empty() && TTavikFile::FileIsRegular(node->FileName)) {
    try {
      return ShowPreview(TTavikFile::FileRead(node->FileName));
    } catch (const std::exception&) {
      // Unreadable: no preview, as for a file that is gone.
    }
  }
  Editor->hide();
}

void TTavikOpenExampleForm::OpenExample() {
  if (Editor->isHidden() || TavikScriptTabsForm == nullptr) return;
  if (TTavikScriptTab* tab = TavikScriptTabsForm->AddTab()) tab->Editor()->SetText(Editor->Text());
}

void TTavikOpenExampleForm::OpenAndClose() {
  if (Editor->isHidden()) return;
  OpenExample();
  close();
}

void TTavikOpenExampleForm::SizeLeftPanel() {
  const int width = TreeView->GetContentWidth() + 1;
  Splitter->setSizes({width, std::max(1, Splitter->width() - Splitter->handleWidth() - width)});
}

void TTavikOpenExampleForm::showEvent(QShowEvent* Event) {
  QWidget::showEvent(Event);
  if (!FShown) {
    FShown = true;
    const QWidget* main = parentWidget();
    const QRect area = main != nullptr ? main->frameGeometry() : QGuiApplication::primaryScreen()->availableGeometry();
    move(area.center() - rect().center());
  }
  Splitter->setHandleWidth(DockSplitterWidth());
  TreeView->ClearSelection();
  TreeView->SetSelected(nullptr);
  SelectionChanged();
  TreeView->FullExpand();
  SizeLeftPanel();
}
