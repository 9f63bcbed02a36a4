/*
 * Lists key bindings in a tree and lets the user change key and shift state of the selected one.
 * Each node carries its binding's index in FKeystrokes, and the same index in FDefaultKeystrokes
 * gives the default it is compared with. Load has to run first, since it fills the key box, the
 * defaults and the tree. Edits go straight into FKeystrokes, while Save turns the differences into
 * the key file. Updating is set while code fills the controls, so their signals are not taken for
 * user edits.
 */
#include "ide/shell/frame_editor_keystrokes.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

#include "core/env.h"
#include "core/ini.h"
#include "core/settings.h"
#include "ide/controls/component_divider.h"
#include "ide/controls/component_treeview.h"
#include "ide/shell/settings_notify.h"

namespace {

constexpr int BindingRole = Qt::UserRole + 1;
const char* const KeyFileName = "editor_keys.ini";

// The command's name without its "ec" prefix, then the key with its shift
// state.
std::string BindingText(const TTavikKeyBinding& Binding) {
  std::string text = EditorCommandToName(Binding.Command);
  // "ecCopy" becomes "Copy"; a command without a name gives an empty text, with no key appended.
  if (text.rfind("ec", 0) == 0) text.erase(0, 2);
  if (!text.empty()) text += " - " + KeyCodeToText(Binding.Key, Binding.Shift);
  return text;
}

}  // namespace

TTavikEditorHotkeyFrame::TTavikEditorHotkeyFrame(QWidget* Parent) : QWidget(Parent) {
  ButtonResetDefaults = new QPushButton("Reset Defaults");
  DividerBevel1 = new TTavikDivider();
  Tree = new TTavikTreeView();
  TreeFilterEdit1 = Tree->FilterEdit;
  GroupBox1 = new QGroupBox();
  GroupBox1->setEnabled(false);
  ComboKey = new QComboBox();
  CheckboxAlt = new QCheckBox("Alt");
  CheckboxShift = new QCheckBox("Shift");
  CheckboxCtrl = new QCheckBox("Ctrl");
  CheckboxMeta = new QCheckBox("Meta");
  ButtonReset = new QPushButton("Reset");

  Tree->SetOnSelectionChange([this](TTavikTreeView*) { SelectionChanged(); });
  for (QCheckBox* box : {CheckboxAlt, CheckboxShift, CheckboxCtrl, CheckboxMeta})
    connect(box, &QCheckBox::toggled, this, [this] { ShiftChanged(); });
  connect(ComboKey, &QComboBox::currentIndexChanged, this, [this] { KeyChanged(); });
  connect(ButtonReset, &QPushButton::clicked, this, [this] { ResetSelected(); });
  connect(ButtonResetDefaults, &QPushButton::clicked, this, [this] { ResetDefaults(); });

  auto* group = new QGridLayout(GroupBox1);
  group->addWidget(ComboKey, 0, 0, 1, 4);
  group->addWidget(CheckboxAlt, 1, 0);
  group->addWidget(CheckboxShift, 1, 1);
  group->addWidget(CheckboxCtrl, 1, 2);
  group->addWidget(CheckboxMeta, 1, 3);
  group->addWidget(ButtonReset, 2, 0);
  auto* top = new QHBoxLayout();
  top->addWidget(ButtonResetDefaults);
  top->addStretch();
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(top);
  layout->addWidget(DividerBevel1);
  layout->addWidget(Tree, 1);
  layout->addWidget(GroupBox1);
}

bool TTavikEditorHotkeyFrame::IsChanged(int Index) const {
  // An index past either list, or the -1 that stands for no selection, counts as unchanged.
  if (Index < 0 || Index >= int(FKeystrokes.size()) || Index >= int(FDefaultKeystrokes.size())) return false;
  const TTavikKeyBinding &b = FKeystrokes[size_t(Index)], &d = FDefaultKeystrokes[size_t(Index)];
  return b.Key != d.Key || b.Shift != d.Shift;
}

bool TTavikEditorHotkeyFrame::IsEditable(int Index) const {
  if (Index < 0 || Index >= int(FKeystrokes.size())) return false;
  // With the commands A, B, A, indexes 0 and 1 are editable and 2 is not, because index 0 already
  // has its command.
  for (int i = 0; i < Index; ++i)
    if (FKeystrokes[size_t(i)].Command == FKeystrokes[size_t(Index)].Command) return false;
  return true;
}

QTreeWidgetItem* TTavikEditorHotkeyFrame::NodeOf(int Index) const {
  for (QTreeWidgetItem* node : Tree->GetItems())
    if (node->data(0, BindingRole).toInt() == Index) return node;
  return nullptr;
}

int TTavikEditorHotkeyFrame::SelectedIndex() const {
  QTreeWidgetItem* node = Tree->GetSelected();
  return node != nullptr ? node->data(0, BindingRole).toInt() : -1;
}

void TTavikEditorHotkeyFrame::Load() {
  // Done on the first Load only; repeating it would list every key twice.
  if (!Initialized) {
    CheckboxMeta->hide();
    // Keys Qt has no name for get no item.
    auto addKeys = [this](int From, int To) {
      for (int code = From; code <= To; ++code)
        if (KeyCodeToQtKey(uint16_t(code)) != 0)
          ComboKey->addItem(QString::fromStdString(KeyCodeToText(uint16_t(code), 0)), code);
    };
    // The first item added to an empty combo box becomes current and emits a signal, which
    // KeyChanged must ignore.
    Updating = true;
    addKeys(0, 145);
    addKeys(166, 223);
    ComboKey->setCurrentIndex(-1);
    Updating = false;
    ResetDefaultKeystrokes(FDefaultKeystrokes);
    Initialized = true;
  }
  // Node indexes refer to this list, so the tree is rebuilt whenever the list is reloaded.
  LoadEditorKeystrokes(FKeystrokes, true);
  Tree->BeginUpdate();
  Tree->Clear();
  for (size_t i = 0; i < FKeystrokes.size(); ++i) {
    TTavikTreeNode* node = Tree->AddNode(BindingText(FKeystrokes[i]));
    node->setData(0, BindingRole, int(i));
    RefreshNode(node);
  }
  Tree->EndUpdate();
  // Brings the group box in line with the rebuilt tree, whose old nodes are gone.
  SelectionChanged();
}

void TTavikEditorHotkeyFrame::RefreshNode(QTreeWidgetItem* Node) {
  const int index = Node->data(0, BindingRole).toInt();
  Node->setText(0, QString::fromStdString(BindingText(FKeystrokes[size_t(index)])));
  QFont font = Node->font(0);
  // Set both ways, so a binding put back to its default loses the bold again.
  font.setBold(IsChanged(index));
  Node->setFont(0, font);
}

void TTavikEditorHotkeyFrame::SelectionChanged() {
  QTreeWidgetItem* node = Tree->GetSelected();
  if (node == nullptr) {
    GroupBox1->setTitle("");
    GroupBox1->setEnabled(false);
    return;
  }
  const int index = node->data(0, BindingRole).toInt();
  const TTavikKeyBinding& b = FKeystrokes[size_t(index)];
  // Without the flag, going from a Ctrl binding to a Shift one would check Shift while Ctrl is
  // still checked, and ShiftChanged would store both in the newly selected binding.
  Updating = true;
  CheckboxShift->setChecked(b.Shift & ssShift);
  CheckboxAlt->setChecked(b.Shift & ssAlt);
  CheckboxCtrl->setChecked(b.Shift & ssCtrl);
  CheckboxMeta->setChecked(b.Shift & ssMeta);
  // A key without an item gives -1: the box goes blank and the binding keeps its key.
  ComboKey->setCurrentIndex(ComboKey->findData(int(b.Key)));
  Updating = false;
  // Refreshed before the title is taken from the node's text; ResetSelected also relies on this to
  // update the node.
  RefreshNode(node);
  // The part before the first " - " is the command name alone.
  GroupBox1->setTitle(node->text(0).section(" - ", 0, 0));
  GroupBox1->setEnabled(IsEditable(index));
}

void TTavikEditorHotkeyFrame::ShiftChanged() {
  const int index = SelectedIndex();
  // IsEditable also rejects the -1 of an empty selection.
  if (Updating || !IsEditable(index)) return;
  // The whole shift state is rebuilt from the boxes. The Meta box is hidden but still filled from
  // the binding, so toggling another box keeps a Meta bit.
  FKeystrokes[size_t(index)].Shift = uint8_t((CheckboxShift->isChecked() ? ssShift : 0) |
                                             (CheckboxAlt->isChecked() ? ssAlt : 0) |
                                             (CheckboxCtrl->isChecked() ? ssCtrl : 0) |
                                             (CheckboxMeta->isChecked() ? ssMeta : 0));
  RefreshNode(Tree->GetSelected());
}

void TTavikEditorHotkeyFrame::KeyChanged() {
  const int index = SelectedIndex();
  // Text typed into the box names no key: nothing changes.
  if (Updating || !IsEditable(index) || ComboKey->currentIndex() < 0) return;
  FKeystrokes[size_t(index)].Key = uint16_t(ComboKey->currentData().toInt());
  RefreshNode(Tree->GetSelected());
}

void TTavikEditorHotkeyFrame::ResetSelected() {
  const int index = SelectedIndex();
  if (!IsEditable(index)) return;
  TTavikKeyBinding& b = FKeystrokes[size_t(index)];
  // The first default of the command is the counterpart of its first binding, the only one
  // editable here. If none matches, the binding stays as it is.
  for (const TTavikKeyBinding& d : FDefaultKeystrokes)
    if (d.Command == b.Command) {
      b.Key = d.Key;
      b.Shift = d.Shift;
      break;
    }
  // Shows the restored values in the controls and redraws the node.
  SelectionChanged();
}

void TTavikEditorHotkeyFrame::ResetDefaults() {
  // Takes effect at once, without waiting for Save; the reload then replaces unsaved edits too.
  SetValueAndNotify(TavikSettings().Editor.Keystrokes, "");
  Load();
}

void TTavikEditorHotkeyFrame::Save() {
  TTavikSetting* setting = TavikSettings().Editor.Keystrokes;
  bool changed = false;
  // One binding that differs from its default is enough to need the key file; with none, the
  // setting is emptied and the file is not touched.
  for (int i = 0; i < int(FKeystrokes.size()); ++i) changed = changed || IsChanged(i);
  if (changed) {
    const std::string fileName = TavikEnv::DataPath + KeyFileName;
    TTavikIniFile ini(fileName, true);
    // Each section follows the command's first binding alone.
    for (int i = 0; i < int(FKeystrokes.size()); ++i) {
      const TTavikKeyBinding& b = FKeystrokes[size_t(i)];
      const std::string name = EditorCommandToName(b.Command);
      // Later bindings must be skipped: if a command's first binding is changed and its second is
      // not, the second would erase the section the first has just written.
      if (name.empty() || !IsEditable(i)) continue;
      if (IsChanged(i)) {
        ini.WriteString(name, "Key", std::to_string(b.Key));
        ini.WriteString(name, "Shift", std::to_string(b.Shift));
      } else {
        // An earlier Save may have left a section here, which would override the default again.
        ini.EraseSection(name);
      }
    }
    // The file is written before the setting is announced, so whoever reads it on the notification
    // finds the new contents.
    ini.UpdateFile();
    SetValueAndNotify(setting, fileName);
  } else {
    SetValueAndNotify(setting, "");
  }
}
