#include "ide/shell/tools/form_colorpickhistory.h"

#include <QApplication>
#include <QClipboard>
#include <QMenu>
#include <QVBoxLayout>

#include "core/base.h"
#include "core/settings.h"
#include "ide/controls/component_buttonpanel.h"
#include "ide/controls/component_toolbar.h"
#include "ide/controls/component_treeview.h"
#include "ide/widgets/gui_application.h"
#include "ide/controls/dialog.h"
#include "ide/shell/dockinghelpers.h"
#include "ide/shell/form_main.h"
#include "ide/shell/ide_maintoolbar.h"
#include "ide/shell/colorswatch.h"
#include "ide/shell/settings_writer.h"

TTavikColorPickHistoryForm* TavikColorPickHistoryForm = nullptr;

namespace {

void PutInt32(std::string& Out, int32_t Value) {
  const auto u = static_cast<uint32_t>(Value);
  for (int shift = 0; shift < 32; shift += 8) Out.push_back(static_cast<char>((u >> shift) & 0xFF));
}

int32_t GetInt32(std::string_view Data, size_t At) {
  uint32_t u = 0;
  for (int i = 0; i < 4; i++) u |= uint32_t(static_cast<uint8_t>(Data[At + i])) << (8 * i);
  return static_cast<int32_t>(u);
}

void CopyToClipboard(const std::string& Text) { QApplication::clipboard()->setText(QString::fromStdString(Text)); }

}  // namespace

std::string EncodeColorPicks(const std::vector<TColorPick>& Picks) {
  std::string out;
  out.reserve(Picks.size() * 12);
  for (const TColorPick& pick : Picks) {
    PutInt32(out, pick.Point.X);
    PutInt32(out, pick.Point.Y);
    PutInt32(out, static_cast<int32_t>(pick.Color));
  }
  return out;
}

std::vector<TColorPick> DecodeColorPicks(std::string_view Data) {
  std::vector<TColorPick> picks;
  for (size_t at = 0; at + 12 <= Data.size(); at += 12)
    picks.push_back({{GetInt32(Data, at), GetInt32(Data, at + 4)}, static_cast<TColor>(GetInt32(Data, at + 8))});
  return picks;
}

TColorPickTexts ColorPickTexts(TPoint Point, TColor Color) {
  const TColorHSL hsl = ColorToHSL(Color);
  return {Format("%d, %d", Point.X, Point.Y), Format("%d, %d, %d", ColorR(Color), ColorG(Color), ColorB(Color)),
          Format("%.2f, %.2f, %.2f", hsl.H, hsl.S, hsl.L)};
}

std::string CopyTextOfCaption(const std::string& Caption) {
  const size_t at = Caption.find(": ");
  return at == std::string::npos ? Caption : Caption.substr(at + 2);
}

TTavikColorPickHistoryForm::TTavikColorPickHistoryForm(QWidget* Parent) : QWidget(Parent, Qt::Window) {
  setObjectName("TavikColorPickHistoryForm");
  setWindowTitle("Color Picker History");
  resize(gui::Scale96ToScreen(500), gui::Scale96ToScreen(400));

  ContextMenu = new QMenu(this);
  MenuItemCopy = ContextMenu->addAction("Copy", [this] { Copy(); });
  MenuItemCopyPoint = ContextMenu->addAction("Copy Point", [this] { CopyPoint(); });
  MenuItemCopyRGB = ContextMenu->addAction("Copy RGB", [this] { CopyRGB(); });
  MenuItemCopyHSL = ContextMenu->addAction("Copy HSL", [this] { CopyHSL(); });
  ContextMenu->addSeparator();
  MenuItemDelete = ContextMenu->addAction("Delete", [this] { DeleteSelected(); });
  MenuItemClear = ContextMenu->addAction("Clear", [this] { Clear(); });
  connect(ContextMenu, &QMenu::aboutToShow, this, [this] { ContextMenuPopup(); });

  Tree = new TTavikTreeView(this, [] { return new TColorNode(); });
  Tree->SetFilterVisible(false);
  Tree->Tree->setContextMenuPolicy(Qt::CustomContextMenu);
  connect(Tree->Tree, &QWidget::customContextMenuRequested, this,
          [this](const QPoint& At) { ContextMenu->popup(Tree->Tree->viewport()->mapToGlobal(At)); });
  Tree->AddKeyEventHandler(Qt::Key_C, Qt::ControlModifier, [this](TTavikTreeView*, int& Key, Qt::KeyboardModifiers) {
    Copy();
    Key = 0;
  });
  Tree->AddKeyEventHandler(Qt::Key_Delete, Qt::NoModifier, [this](TTavikTreeView*, int& Key, Qt::KeyboardModifiers) {
    DeleteSelected();
    Key = 0;
  });
  ShowColorSwatchRows(*Tree, [](QTreeWidgetItem* Node) { return static_cast<TColorNode*>(Node)->Color; }, 1.5);

  auto* buttons = new TTavikButtonPanel(this);
  buttons->ButtonOk->hide();
  buttons->ButtonCancel->hide();
  buttons->ButtonClose->hide();
  PickButton = buttons->AddButton();
  PickButton->SetCaption("Pick Color");
  PickButton->SetControlIndex(int(buttons->FlowPanel->children().size()));
  PickButton->OnClick = [](TTavikButton*) {
    if (TavikMainToolBar != nullptr && TavikMainToolBar->ColorPicker != nullptr) TavikMainToolBar->ColorPicker->Click();
  };

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  layout->addWidget(Tree, 1);
  layout->addWidget(buttons);

  Load();
}

TTavikColorPickHistoryForm::~TTavikColorPickHistoryForm() {
  Save();
  if (TavikColorPickHistoryForm == this) TavikColorPickHistoryForm = nullptr;
}

void TTavikColorPickHistoryForm::Add(TPoint Point, TColor Color, bool Select) {
  AddNode(Point, Color, Select);
  Changed();
}

void TTavikColorPickHistoryForm::AddNode(TPoint Point, TColor Color, bool Select) {
  auto* node = static_cast<TColorNode*>(Tree->AddNode(ColorToStr(Color)));
  const TColorPickTexts texts = ColorPickTexts(Point, Color);
  node->Color = Color;
  node->Point = Point;
  node->PointText = texts.Point;
  node->RGBText = texts.RGB;
  node->HSLText = texts.HSL;
  Tree->AddChildNode(node, "- Point: " + texts.Point);
  Tree->AddChildNode(node, "- RGB: " + texts.RGB);
  Tree->AddChildNode(node, "- HSL: " + texts.HSL);
  if (Select) {
    Tree->SetSelected(node);
    node->setExpanded(true);
  }
}

std::vector<TColorPick> TTavikColorPickHistoryForm::Picks() const {
  std::vector<TColorPick> picks;
  for (int i = 0; i < Tree->Tree->topLevelItemCount(); i++) {
    auto* node = static_cast<TColorNode*>(Tree->Tree->topLevelItem(i));
    picks.push_back({node->Point, node->Color});
  }
  return picks;
}

void TTavikColorPickHistoryForm::Load() {
  Tree->BeginUpdate();
  for (const TColorPick& pick : DecodeColorPicks(TavikSettings().General.ColorPickerHistory->AsString()))
    AddNode(pick.Point, pick.Color, false);
  Tree->EndUpdate();
}

void TTavikColorPickHistoryForm::Save() {
  TavikSettings().General.ColorPickerHistory->SetValue(EncodeColorPicks(Picks()));
}

void TTavikColorPickHistoryForm::Changed() {
  Save();
  WriteTavikSettingsSoon();
}

void TTavikColorPickHistoryForm::ShowDocked() {
  if (TavikMainForm == nullptr || TavikMainForm->Docking == nullptr) return;
  if (auto* site = dynamic_cast<TTavikDockSite*>(parentWidget())) TavikMainForm->Docking->ShowDockSite(site);
}

TColorNode* TTavikColorPickHistoryForm::SelectedNode() const { return static_cast<TColorNode*>(Tree->GetSelected()); }

void TTavikColorPickHistoryForm::Copy() {
  if (TColorNode* node = SelectedNode()) CopyToClipboard(CopyTextOfCaption(node->text(0).toStdString()));
}

void TTavikColorPickHistoryForm::CopyPoint() {
  if (TColorNode* node = SelectedNode()) CopyToClipboard(node->PointText);
}

void TTavikColorPickHistoryForm::CopyRGB() {
  if (TColorNode* node = SelectedNode()) CopyToClipboard(node->RGBText);
}

void TTavikColorPickHistoryForm::CopyHSL() {
  if (TColorNode* node = SelectedNode()) CopyToClipboard(node->HSLText);
}

void TTavikColorPickHistoryForm::DeleteSelected() {
  TColorNode* node = SelectedNode();
  if (node == nullptr || node->parent() != nullptr) return;
  Tree->DeleteSelected();
  Changed();
}

void TTavikColorPickHistoryForm::Clear() {
  if (TavikQuestionDlg("Tavik", "Clear the entire list?") != ETavikDialogButton::YES) return;
  Tree->Clear();
  Changed();
}

void TTavikColorPickHistoryForm::ContextMenuPopup() {
  TColorNode* node = SelectedNode();
  if (node == nullptr) return;
  const bool top = node->parent() == nullptr;
  for (QAction* item : {MenuItemCopyPoint, MenuItemCopyRGB, MenuItemCopyHSL, MenuItemDelete}) item->setEnabled(top);
}
