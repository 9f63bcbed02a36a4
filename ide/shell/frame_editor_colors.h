// The settings page of the editor's colours: a tree of the colour
// attributes (groups from the part of the name before the point), the
// colours and font styles of the selected one, and a preview editor whose
// attributes are what the page edits. OK writes them to the data folder's
// "colors_editor.ini" and points `Editor.CustomColors` at it.
#pragma once

#include <QListWidget>
#include <QWidget>
#include <functional>
#include <string>

#include "image/colormath.h"

class QCheckBox;
class QGroupBox;
class QLabel;
class QPushButton;
class QSpinBox;
class TTavikEditor;
class TTavikEditorAttribute;
class TTavikTreeView;

// The standard colours by name after a first entry that picks any colour
// with the colour dialog; every entry carries its colour.
class TTavikColorListBox : public QListWidget {
public:
  explicit TTavikColorListBox(QWidget* Parent = nullptr);
  void AddColor(const QString& Caption, TColor Color);
  TColor ColorAt(int Row) const;
  // Selects the entry of that colour, searched from the second entry on;
  // a colour none has gets a "Custom (r, g, b)" entry of its own.
  void SelectColor(TColor Color);
  // The user's choice, after the custom entry's dialog (when confirmed).
  std::function<void(TColor Color)> OnSelect;
  // Asks for the custom colour; the colour dialog unless replaced.
  std::function<bool(TColor& Color)> OnPickCustom;

private:
  bool FSelecting = false;
  TColor FShownColor = 0;
};

class TEditorColorsFrame : public QWidget {
public:
  explicit TEditorColorsFrame(QWidget* Parent);
  ~TEditorColorsFrame() override;
  void Load();
  void Save();

  // The buttons' work without their dialogs. The URL must be https; a
  // failure raises with the reason and leaves the attributes as they were.
  void LoadFromFile(const std::string& FileName);
  void LoadFromURL(const std::string& URL);
  // Saves under the name with ".ini" for its extension, points
  // `Editor.CustomColors` at it and tells every follower.
  void SaveToFile(const std::string& FileName);
  // The selected attribute and its default; null when none is selected.
  TTavikEditorAttribute* SelectedAttribute() const;
  TTavikEditorAttribute* SelectedDefault() const;
  bool SelectAttribute(const std::string& Group, const std::string& Name);

  QPushButton *LoadButton, *ButtonLoadFromURL, *SaveAsButton, *ResetButton, *ButtonResetAttribute;
  QWidget *Panel2, *Panel3, *AlphaPanel;
  QGroupBox* GroupBox3;
  TTavikTreeView* TreeView;
  QLabel *Label1, *AlphaLabel, *LabelForeground, *LabelBackground, *LabelFrame;
  QListWidget* CheckListBox1;
  QSpinBox *ForegroundAlphaEdit, *BackgroundAlphaEdit;
  TTavikColorListBox *ForegoundColorBox, *BackgroundColorBox, *FrameColorBox;
  TTavikEditor* Preview;   // follows the colour and key settings
  TTavikEditor* Defaults;  // never shown: the default values

private:
  void FillTree();
  void ShowAttribute();
  void StyleChanged();
  void AlphaChanged();
  void ColorChosen(TColor TTavikEditorAttribute::*Member, TTavikColorListBox* Box, TColor Color);
  void ResetAll();
  bool Updating = false;
};
