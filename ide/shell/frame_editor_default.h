// The settings page of the script a new tab starts with: a file to load or
// a text of its own (`Editor.DefaultScriptType` 0 or 1).
#pragma once

#include <QWidget>

class QButtonGroup;
class QGroupBox;
class QLabel;
class QLineEdit;
class QStackedWidget;
class QToolButton;
class TTavikMemo;

class TEditorDefaultFrame : public QWidget {
public:
  explicit TEditorDefaultFrame(QWidget* Parent);
  void Load();
  void Save();

  QGroupBox* RadioGroup1;
  // Item 0 "Load File", item 1 "Set Script"; -1 when none is checked.
  QButtonGroup* RadioItems;
  QStackedWidget* Notebook1;
  QWidget *PageLoadFile, *PageSetScript;
  QLabel *LabelFileName, *Label1;
  QLineEdit* FileNameEdit1;
  QToolButton* FileNameBrowseButton;
  TTavikMemo* Memo1;
};
