// The settings page of extra token colours: words the highlighter colours
// with a chosen attribute, kept in `Editor.CustomTokenAttris` as
// "token=Attribute," parts.
#pragma once

#include <QWidget>

class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QListWidgetItem;
class QPushButton;

class TEditorCustomTokenAttriFrame : public QWidget {
public:
  explicit TEditorCustomTokenAttriFrame(QWidget* Parent);
  void Load();
  void Save();

  QPushButton *ButtonAdd, *ButtonRemove;
  QListWidget* ListBox;
  QLabel *LabelToken, *LabelAttribute;
  QLineEdit* EditToken;
  QComboBox* ComboAttributes;

private:
  void AddEntry(const QString& Token, const QString& Attribute, const QString& Caption);
  void ClearControls();
  void SelectionChanged();
  void ControlChanged();
  // True while the frame itself fills the controls.
  bool Updating = false;
};
