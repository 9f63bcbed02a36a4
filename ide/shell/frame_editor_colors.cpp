/*
 * Lets the user edit the editor's colours on a live preview and keeps them in an INI file. The
 * preview editor's attributes are the working copy: the tree picks one by index, ShowAttribute
 * copies it into the controls, and the controls' handlers write changes back and call Changed. A
 * second, hidden editor supplies the default values at the same indexes, so both lists must stay
 * in the same order. Load resets the working copy before reading the configured file, and Save
 * writes it out and points the setting at the result.
 */
#include "ide/shell/frame_editor_colors.h"

#include <QCheckBox>
#include <QColorDialog>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QInputDialog>
#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include "core/base.h"
#include "core/env.h"
#include "core/httpclient.h"
#include "core/settings.h"
#include "ide/controls/colors.h"
#include "ide/controls/component_treeview.h"
#include "ide/widgets/gui_application.h"
#include "ide/controls/dialog.h"
#include "ide/editor/editor.h"
#include "ide/editor/editor_attributes.h"
#include "ide/shell/settings_notify.h"

namespace {

// The same number as AttributeRole, without a clash: this one is used on colour list entries, the
// other on tree nodes.
constexpr int ColorRole = Qt::UserRole + 1;
constexpr int AttributeRole = Qt::UserRole + 1;
const char* const ColorFileName = "colors_editor.ini";

// Mixes a directive, a comment, a record, a method, strings, numbers and a range, so that a change
// to many of the attributes can be seen at once.
const char* const SampleProgram =
    "program Preview;\n"
    "{$I include.inc}\n"
    "\n"
    "{ brace comment }\n"
    "type\n"
    "  TPoint2 = record X, Y: Integer; end;\n"
    "\n"
    "function TPoint2.Sum: Integer;\n"
    "begin\n"
    "  Result := Self.X + Self.Y * 2;\n"
    "end;\n"
    "\n"
    "procedure Greet(var Count: Integer);\n"
    "var\n"
    "  Name: String;\n"
    "begin\n"
    "  Name := 'Hello' + ' ' + 'World';\n"
    "  Count := (Count + 10) div 3;\n"
    "  case Count of\n"
    "    0..5: WriteLn(Name);\n"
    "  end;\n"
    "end;\n"
    "\n"
    "begin\n"
    "end.\n";

struct TNamedColor {
  const char* Name;
  TColor Color;
};
// Values hold red in the lowest byte and blue in the third, so Maroon, a dark red, is 0x000080 and
// Blue is 0xFF0000. Transparent is the special value for no colour.
constexpr TNamedColor StandardColors[] = {
    {"Black", 0x000000},   {"Maroon", 0x000080}, {"Green", 0x008000}, {"Olive", 0x008080},
    {"Navy", 0x800000},    {"Purple", 0x800080}, {"Teal", 0x808000},  {"Gray", 0x808080},
    {"Silver", 0xC0C0C0},  {"Red", 0x0000FF},    {"Lime", 0x00FF00},  {"Yellow", 0x00FFFF},
    {"Blue", 0xFF0000},    {"Fuchsia", 0xFF00FF}, {"Aqua", 0xFFFF00}, {"White", 0xFFFFFF},
    {"Transparent", NoAttributeColor},
};

// No colour is drawn as a clear square, leaving just the grey border. The rectangle is given as 13
// because a one pixel pen draws from 0 to 13, which fills the 14 pixels.
QIcon Swatch(TColor Color) {
  QPixmap pixmap(14, 14);
  pixmap.fill(Color == NoAttributeColor ? QColor(Qt::transparent) : ToQColor(Color));
  QPainter painter(&pixmap);
  painter.setPen(Qt::gray);
  painter.drawRect(0, 0, 13, 13);
  return QIcon(pixmap);
}

// Every value a user can change; the name, kind and painter stay.
void CopyValues(TTavikEditorAttribute& To, const TTavikEditorAttribute& From) {
  To.Background = From.Background;
  To.Foreground = From.Foreground;
  To.Frame = From.Frame;
  To.Style = From.Style;
  To.StyleMask = From.StyleMask;
  To.BackAlpha = From.BackAlpha;
  To.ForeAlpha = From.ForeAlpha;
  // Announces the new values once, after all of them are in place.
  To.Changed();
}

// "Group.Name" splits into its two parts; other names are not listed.
bool SplitAttributeName(const std::string& Name, std::string& Group, std::string& Caption) {
  // Exactly one point is accepted: "A.B" gives group A and caption B, while "A" and "A.B.C" are
  // refused and get no node in the tree.
  const size_t point = Name.find('.');
  if (point == std::string::npos || Name.find('.', point + 1) != std::string::npos) return false;
  Group = Name.substr(0, point);
  Caption = Name.substr(point + 1);
  return true;
}

// In the order of the check list's rows, which ShowAttribute and StyleChanged index with the same
// i.
constexpr int StyleBits[] = {1, 2, 4};  // bold, italic, underline

}  // namespace

TTavikColorListBox::TTavikColorListBox(QWidget* Parent) : QListWidget(Parent) {
  // Must stay row 0: the row handler treats that row as the colour picker, and SelectColor starts
  // its search after it.
  AddColor("Custom...", 0);
  for (const TNamedColor& c : StandardColors) AddColor(c.Name, c.Color);
  // Kept in a member, so the way a custom colour is asked for can be replaced. False means
  // cancelled and leaves Color untouched.
  OnPickCustom = [this](TColor& Color) {
    const QColor chosen = QColorDialog::getColor(ToQColor(Color), this);
    if (!chosen.isValid()) return false;
    // Packs the parts in TColor's order: red 255, green 128, blue 0 becomes 0x0080FF.
    Color = TColor(chosen.red() | chosen.green() << 8 | chosen.blue() << 16);
    return true;
  };
  // Reports only the user's choices; FSelecting holds back the row changes that SelectColor makes.
  // Row 0 opens the picker first, starting from the custom colour picked last, and the result is
  // stored in that row for the next time.
  connect(this, &QListWidget::currentRowChanged, this, [this](int Row) {
    if (FSelecting || Row < 0 || !OnSelect) return;
    TColor color = ColorAt(Row);
    if (Row == 0) {
      if (!OnPickCustom(color)) {
        // Also moves the current row off "Custom...", so that clicking it again is a row change
        // and opens the picker once more.
        SelectColor(FShownColor);  // nothing chosen: back to the colour shown before
        return;
      }
      item(0)->setData(ColorRole, int(color));
    }
    OnSelect(color);
  });
}

void TTavikColorListBox::AddColor(const QString& Caption, TColor Color) {
  auto* entry = new QListWidgetItem(Swatch(Color), Caption, this);
  entry->setData(ColorRole, int(Color));
}

TColor TTavikColorListBox::ColorAt(int Row) const { return TColor(item(Row)->data(ColorRole).toInt()); }

// Shows a colour without reporting it through OnSelect. A colour not in the list gets its own
// entry, so 0x0080FF is added as "Custom (255, 128, 0)", and later calls find that entry instead
// of adding another.
void TTavikColorListBox::SelectColor(TColor Color) {
  FSelecting = true;
  FShownColor = Color;
  int row = -1;
  // Starts at 1, since row 0 holds the last picked colour and would otherwise match it.
  for (int i = 1; i < count() && row < 0; ++i)
    if (ColorAt(i) == Color) row = i;
  if (row < 0) {
    AddColor(QString::asprintf("Custom (%d, %d, %d)", Color & 0xFF, (Color >> 8) & 0xFF, (Color >> 16) & 0xFF),
             Color);
    row = count() - 1;
  }
  setCurrentRow(row);
  scrollToItem(item(row));
  FSelecting = false;
}

TEditorColorsFrame::TEditorColorsFrame(QWidget* Parent) : QWidget(Parent) {
  LoadButton = new QPushButton("Load From File");
  ButtonLoadFromURL = new QPushButton("Load From URL");
  SaveAsButton = new QPushButton("Save To File");
  ResetButton = new QPushButton("Reset");

  Panel3 = new QWidget();
  Panel3->setFixedHeight(gui::Scale96ToScreen(250));
  Preview = new TTavikEditor(Panel3, UseColors | UseKeystrokes);
  Preview->SetText(SampleProgram);
  // Setting the text counts as an edit, so the change marks are cleared to leave the sample
  // looking untouched.
  Preview->ResetChangedLines();
  Preview->setReadOnly(true);
  auto* previewLayout = new QVBoxLayout(Panel3);
  previewLayout->setContentsMargins(0, 0, 0, 0);
  previewLayout->addWidget(Preview);
  // Made without UseColors and never written to in this frame, so its attributes can serve as the
  // source for both reset buttons.
  Defaults = new TTavikEditor(this, UseKeystrokes);
  Defaults->hide();

  GroupBox3 = new QGroupBox("Customize");
  TreeView = new TTavikTreeView();
  TreeView->SetFilterVisible(false);
  ButtonResetAttribute = new QPushButton("Reset Selected");
  Label1 = new QLabel("Font Styles");
  CheckListBox1 = new QListWidget();
  for (const char* style : {"Bold", "Italic", "Underline"}) {
    auto* entry = new QListWidgetItem(style, CheckListBox1);
    entry->setFlags(entry->flags() | Qt::ItemIsUserCheckable);
    entry->setCheckState(Qt::Unchecked);
  }
  // High enough for the three styles without scrolling: rows of 17 pixels and a frame of 1 give 51
  // + 5 + 2 = 58.
  CheckListBox1->setFixedHeight(CheckListBox1->sizeHintForRow(0) * 3 + 5 + 2 * CheckListBox1->frameWidth());
  AlphaLabel = new QLabel("Alpha");
  AlphaPanel = new QWidget();
  ForegroundAlphaEdit = new QSpinBox();
  ForegroundAlphaEdit->setRange(0, 255);
  BackgroundAlphaEdit = new QSpinBox();
  BackgroundAlphaEdit->setRange(0, 255);
  auto* alpha = new QGridLayout(AlphaPanel);
  alpha->setContentsMargins(0, 0, 0, 0);
  alpha->addWidget(new QLabel("Foreground"), 0, 0);
  alpha->addWidget(ForegroundAlphaEdit, 0, 1);
  alpha->addWidget(new QLabel("Background"), 1, 0);
  alpha->addWidget(BackgroundAlphaEdit, 1, 1);

  Panel2 = new QWidget();
  LabelForeground = new QLabel("Foreground");
  LabelBackground = new QLabel("Background");
  LabelFrame = new QLabel("Frame");
  ForegoundColorBox = new TTavikColorListBox();
  BackgroundColorBox = new TTavikColorListBox();
  FrameColorBox = new TTavikColorListBox();
  auto* colors = new QGridLayout(Panel2);
  colors->setContentsMargins(0, 0, 0, 0);
  colors->addWidget(LabelForeground, 0, 0);
  colors->addWidget(LabelBackground, 0, 1);
  colors->addWidget(LabelFrame, 0, 2);
  colors->addWidget(ForegoundColorBox, 1, 0);
  colors->addWidget(BackgroundColorBox, 1, 1);
  colors->addWidget(FrameColorBox, 1, 2);
  colors->addWidget(Label1, 2, 0);
  colors->addWidget(CheckListBox1, 3, 0);
  colors->addWidget(AlphaLabel, 2, 1);
  colors->addWidget(AlphaPanel, 3, 1, Qt::AlignTop);
  for (TTavikColorListBox* box : {ForegoundColorBox, BackgroundColorBox, FrameColorBox})
    box->setMinimumHeight(gui::Scale96ToScreen(120));

  auto* side = new QVBoxLayout();
  side->addWidget(TreeView, 1);
  side->addWidget(ButtonResetAttribute);
  auto* customize = new QHBoxLayout(GroupBox3);
  customize->addLayout(side, 2);
  customize->addWidget(Panel2, 3);

  auto* buttons = new QHBoxLayout();
  for (QPushButton* b : {LoadButton, ButtonLoadFromURL, SaveAsButton, ResetButton}) buttons->addWidget(b);
  buttons->addStretch();
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(buttons);
  layout->addWidget(Panel3);
  layout->addWidget(GroupBox3, 1);

  // The handlers are connected after the controls have been filled, so the initial ranges and
  // check states do not reach them.
  ForegoundColorBox->OnSelect = [this](TColor C) {
    ColorChosen(&TTavikEditorAttribute::Foreground, ForegoundColorBox, C);
  };
  BackgroundColorBox->OnSelect = [this](TColor C) {
    ColorChosen(&TTavikEditorAttribute::Background, BackgroundColorBox, C);
  };
  FrameColorBox->OnSelect = [this](TColor C) { ColorChosen(&TTavikEditorAttribute::Frame, FrameColorBox, C); };
  connect(CheckListBox1, &QListWidget::itemChanged, this, [this] { StyleChanged(); });
  connect(ForegroundAlphaEdit, &QSpinBox::valueChanged, this, [this] { AlphaChanged(); });
  connect(BackgroundAlphaEdit, &QSpinBox::valueChanged, this, [this] { AlphaChanged(); });
  TreeView->SetOnSelectionChange([this](TTavikTreeView*) { ShowAttribute(); });
  connect(ButtonResetAttribute, &QPushButton::clicked, this, [this] {
    // SelectedDefault needs no test of its own: it looks at the same tree node and is null exactly
    // when SelectedAttribute is.
    if (TTavikEditorAttribute* a = SelectedAttribute()) CopyValues(*a, *SelectedDefault());
    ShowAttribute();
  });
  connect(ResetButton, &QPushButton::clicked, this, [this] {
    ResetAll();
    ShowAttribute();
  });
  connect(LoadButton, &QPushButton::clicked, this, [this] {
    const QString name = QFileDialog::getOpenFileName(this, "Load Editor Colors",
                                                      QString::fromStdString(TavikEnv::DataPath), "INI Files (*.ini)");
    if (!name.isEmpty()) LoadFromFile(name.toStdString());
  });
  connect(ButtonLoadFromURL, &QPushButton::clicked, this, [this] {
    bool ok = false;
    const QString url = QInputDialog::getText(this, "Tavik - Editor Colors", "Enter URL", QLineEdit::Normal, "", &ok);
    if (!ok) return;
    // A failed download or a refused status arrives as an exception and is shown here, so it does
    // not escape into Qt's event loop.
    try {
      LoadFromURL(url.toStdString());
    } catch (const std::exception& e) {
      TavikMessageDlg("Tavik - Editor Colors", e.what());
    }
  });
  connect(SaveAsButton, &QPushButton::clicked, this, [this] {
    const QString name = QFileDialog::getSaveFileName(this, "Save Editor Colors",
                                                      QString::fromStdString(TavikEnv::DataPath + "colors"),
                                                      "Colors Files (*.ini)");
    if (!name.isEmpty()) SaveToFile(name.toStdString());
  });

  // Last, because the nodes are made from the preview's attributes and selecting one fills
  // controls that must exist by then.
  FillTree();
}

TEditorColorsFrame::~TEditorColorsFrame() = default;

// Group nodes are made when their first attribute turns up. Each child stores the attribute's
// index in the preview's list, so sorting the tree afterwards does not break the link.
void TEditorColorsFrame::FillTree() {
  TreeView->BeginUpdate();
  const auto& attributes = Preview->Attributes()->Attributes();
  for (size_t i = 0; i < attributes.size(); ++i) {
    std::string group, caption;
    if (!SplitAttributeName(attributes[i]->Name, group, caption)) continue;
    TTavikTreeNode* parent = nullptr;
    for (TTavikTreeNode* node : TreeView->GetItems())
      if (node->text(0).toStdString() == group) {
        parent = node;
        break;
      }
    if (parent == nullptr) parent = TreeView->AddNode(group);
    TreeView->AddChildNode(parent, caption)->setData(0, AttributeRole, int(i));
  }
  TreeView->Tree->sortItems(0, Qt::AscendingOrder);
  TreeView->FullExpand();
  TreeView->EndUpdate();
}

// Null without a selection and on a group node, which carries no index; the handlers then change
// nothing. The pointer belongs to the preview's attributes.
TTavikEditorAttribute* TEditorColorsFrame::SelectedAttribute() const {
  TTavikTreeNode* node = TreeView->GetSelected();
  if (node == nullptr || !node->data(0, AttributeRole).isValid()) return nullptr;
  return Preview->Attributes()->Attributes()[size_t(node->data(0, AttributeRole).toInt())].get();
}

TTavikEditorAttribute* TEditorColorsFrame::SelectedDefault() const {
  TTavikTreeNode* node = TreeView->GetSelected();
  if (node == nullptr || !node->data(0, AttributeRole).isValid()) return nullptr;
  return Defaults->Attributes()->Attributes()[size_t(node->data(0, AttributeRole).toInt())].get();
}

// The parent's text is compared as well, since the same caption can occur in several groups. False
// leaves the selection as it was.
bool TEditorColorsFrame::SelectAttribute(const std::string& Group, const std::string& Name) {
  for (TTavikTreeNode* node : TreeView->GetItems())
    if (node->parent() != nullptr && node->parent()->text(0).toStdString() == Group &&
        node->text(0).toStdString() == Name) {
      TreeView->SetSelected(node);
      return true;
    }
  return false;
}

void TEditorColorsFrame::ShowAttribute() {
  TTavikEditorAttribute* a = SelectedAttribute();
  if (a == nullptr) return;
  // Filling the controls fires their change signals. Without this flag, setting the foreground
  // alpha would run AlphaChanged, which would write the background alpha of the attribute shown
  // before into the new one; the style checks would mix in the same way.
  Updating = true;
  ForegoundColorBox->SelectColor(a->Foreground);
  BackgroundColorBox->SelectColor(a->Background);
  FrameColorBox->SelectColor(a->Frame);
  // Attributes without alpha leave the old numbers in the hidden edits, and AlphaChanged tests
  // HasAlpha so that they are not written.
  if (a->HasAlpha) {
    ForegroundAlphaEdit->setValue(a->ForeAlpha);
    BackgroundAlphaEdit->setValue(a->BackAlpha);
  }
  AlphaLabel->setVisible(a->HasAlpha);
  AlphaPanel->setVisible(a->HasAlpha);
  // An attribute with a single colour uses the foreground box for it, under the plain label
  // "Color", and the other two boxes are hidden.
  const bool single = a->SingleColor();
  LabelForeground->setText(single ? "Color" : "Foreground");
  for (QWidget* w : std::initializer_list<QWidget*>{LabelBackground, BackgroundColorBox, LabelFrame, FrameColorBox})
    w->setVisible(!single);
  for (int i = 0; i < 3; ++i)
    CheckListBox1->item(i)->setCheckState((a->Style & StyleBits[i]) ? Qt::Checked : Qt::Unchecked);
  Updating = false;
}

// One handler for the three boxes: the member pointer says which colour to write. Selecting it in
// the box again turns a picked custom colour from row 0 into an entry of its own; that selection
// is silent, so it does not call back here.
void TEditorColorsFrame::ColorChosen(TColor TTavikEditorAttribute::*Member, TTavikColorListBox* Box, TColor Color) {
  TTavikEditorAttribute* a = SelectedAttribute();
  if (a == nullptr) return;
  a->*Member = Color;
  Box->SelectColor(a->*Member);
  a->Changed();
}

void TEditorColorsFrame::StyleChanged() {
  TTavikEditorAttribute* a = SelectedAttribute();
  if (Updating || a == nullptr) return;
  // Bits the page has no check for (strike-out) stay as loaded.
  int style = a->Style & ~(1 | 2 | 4);
  for (int i = 0; i < 3; ++i)
    if (CheckListBox1->item(i)->checkState() == Qt::Checked) style |= StyleBits[i];
  a->Style = style;
  a->Changed();
}

void TEditorColorsFrame::AlphaChanged() {
  TTavikEditorAttribute* a = SelectedAttribute();
  if (Updating || a == nullptr || !a->HasAlpha) return;
  a->ForeAlpha = ForegroundAlphaEdit->value();
  a->BackAlpha = BackgroundAlphaEdit->value();
  a->Changed();
}

// Pairs the two lists by index, so both editors must create their attributes in the same order and
// number.
void TEditorColorsFrame::ResetAll() {
  const auto& attributes = Preview->Attributes()->Attributes();
  const auto& defaults = Defaults->Attributes()->Attributes();
  for (size_t i = 0; i < attributes.size(); ++i) CopyValues(*attributes[i], *defaults[i]);
}

void TEditorColorsFrame::LoadFromFile(const std::string& FileName) {
  Preview->Attributes()->LoadFromFile(FileName);
  ShowAttribute();
}

// Throws for a status outside 200 to 299, so an error page is not read as colours. An empty answer
// is ignored and the current colours stay.
void TEditorColorsFrame::LoadFromURL(const std::string& URL) {
  // Colours are data; they come only over verified TLS.
  TTavikHTTPClient client;
  client.HttpsOnly = true;
  const std::string text = client.Get(URL);
  const int status = HTTPStatusAsInteger(client.ResponseStatus());
  if (status < 200 || status > 299)
    throw ETavikException(Format("Unexpected response status code: %d", status));
  if (text.empty()) return;
  Preview->Attributes()->LoadFromText(text);
  ShowAttribute();
}

void TEditorColorsFrame::SaveToFile(const std::string& FileName) {
  const QFileInfo info(QString::fromStdString(FileName));
  // Drops the last extension and then adds .ini: "dark.txt" becomes "dark.ini", "dark.old.txt"
  // becomes "dark.old.ini", and "dark" becomes "dark.ini".
  const QString base = info.fileName().contains('.') ? info.fileName().section('.', 0, -2) : info.fileName();
  const std::string name = (info.dir().filePath(base) + ".ini").toStdString();
  Preview->Attributes()->SaveToFile(name);
  // The file is written before the setting changes, so whoever is notified can already read it.
  // Saving through the button therefore also makes the chosen file the configured one.
  SetValueAndNotify(TavikSettings().Editor.CustomColors, name);
}

void TEditorColorsFrame::Load() {
  // A missing file loads nothing, so what an earlier Cancel left behind
  // goes back to the defaults first.
  ResetAll();
  Preview->Attributes()->LoadFromFile(TavikSettings().Editor.CustomColors->AsString());
  // Selects the first node with this caption, so the page opens with an attribute in its controls.
  for (TTavikTreeNode* node : TreeView->GetItems())
    if (node->text(0) == "Background") {
      TreeView->SetSelected(node);
      break;
    }
  // Called explicitly because the node may have been selected already, in which case no selection
  // change would refresh the controls after the reload.
  ShowAttribute();
}

// Writes to the fixed file in the data folder and points the setting there, even when the colours
// were loaded from another file.
void TEditorColorsFrame::Save() { SaveToFile(TavikEnv::DataPath + ColorFileName); }
