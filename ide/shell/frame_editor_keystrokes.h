// The settings page of the editor's key bindings. Only the first binding of
// each command can be changed: that is the one the key file ("editor_keys.ini",
// one section per command with "Key" and "Shift") re-binds; the later
// bindings of a command are listed but stay as they are. Changed bindings
// are drawn in bold.
#pragma once

#include <QWidget>

#include "ide/editor/editor_commands.h"

class QCheckBox;
class QComboBox;
class QGroupBox;
class QPushButton;
class QTreeWidgetItem;
class TTavikDivider;
class TTavikEdit;
class TTavikTreeView;

class TTavikEditorHotkeyFrame : public QWidget {
public:
  explicit TTavikEditorHotkeyFrame(QWidget* Parent);
  void Load();
  void Save();

  QPushButton *ButtonResetDefaults, *ButtonReset;
  TTavikDivider* DividerBevel1;
  TTavikTreeView* Tree;
  TTavikEdit* TreeFilterEdit1;  // the tree's own filter box
  QGroupBox* GroupBox1;
  QComboBox* ComboKey;
  QCheckBox *CheckboxAlt, *CheckboxShift, *CheckboxCtrl, *CheckboxMeta;

  // The bindings the page edits (defaults plus the key file's overrides),
  // and the defaults they are compared with, position by position.
  const TTavikKeystrokes& Keystrokes() const { return FKeystrokes; }
  const TTavikKeystrokes& DefaultKeystrokes() const { return FDefaultKeystrokes; }
  bool IsChanged(int Index) const;
  // The first binding of its command: the only kind the page changes.
  bool IsEditable(int Index) const;
  // The node showing that binding.
  QTreeWidgetItem* NodeOf(int Index) const;

private:
  int SelectedIndex() const;
  void RefreshNode(QTreeWidgetItem* Node);
  void SelectionChanged();
  void ShiftChanged();
  void KeyChanged();
  void ResetSelected();
  void ResetDefaults();

  bool Initialized = false;
  bool Updating = false;
  TTavikKeystrokes FKeystrokes, FDefaultKeystrokes;
};
