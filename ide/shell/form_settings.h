// The settings dialog: a tree of pages, each a frame that reads its settings
// when the dialog is shown and writes them on OK. The tool bar, scroll bar,
// IDE font and output font controls apply at once, so Cancel keeps them.
#pragma once

#include <QDialog>
#include <QWidget>
#include <string>

class QCheckBox;
class QComboBox;
class QLabel;
class QSlider;
class QSpinBox;
class QStackedWidget;
class QTreeWidget;
class QTreeWidgetItem;
class TEditorColorsFrame;
class TEditorCustomTokenAttriFrame;
class TEditorDefaultFrame;
class TTavikEditor;
class TTavikEditorHotkeyFrame;
class TTavikMemo;

class TTavikGeneralFrame : public QWidget {
public:
  explicit TTavikGeneralFrame(QWidget* Parent);
  void Load();
  QSlider *FontSizeTrackBar, *ImageSizeTrackBar, *ToolbarSizeTrackBar, *ScrollBarSizeTrackBar,
      *ScrollBarArrowSizeTrackBar;
  QLabel *FontSizeLabel, *ImageSizeLabel, *ToolbarSizeCaption, *ScrollBarSizeLabel, *ScrollBarArrowSizeLabel;
  QComboBox* ToolbarPositionComboBox;
  QSpinBox* ToolbarSpacingSpinEdit;
};

class TTavikCodetoolsFrame : public QWidget {
public:
  explicit TTavikCodetoolsFrame(QWidget* Parent);
  void Load();
  void Save();
  QCheckBox *IgnoreDirectiveCheckbox, *CompletionKeywordsCheckbox, *AutoOpenCompletionCheckbox,
      *AutoOpenParamHintCheckbox;
};

class TTavikOutputBoxFrame : public QWidget {
public:
  explicit TTavikOutputBoxFrame(QWidget* Parent);
  void Load();
  void Save();
  QCheckBox *CheckBox1, *AntiAliasingCheckbox;
  QComboBox* FontNameComboBox;
  QSpinBox* FontSizeSpinEdit;

private:
  bool FLoading = false;
};

class TTavikBackupFrame : public QWidget {
public:
  explicit TTavikBackupFrame(QWidget* Parent);
  void Load();
  void Save();
  QCheckBox* BackupEnabledCheckbox;
  QSpinBox* BackupIntervalEdit;
  QLabel* LabelBackupDirectory;
};

// The editor's general options; the dialog moves its check boxes and margin.
class TEditorGeneralFrame : public QWidget {
public:
  explicit TEditorGeneralFrame(QWidget* Parent);
  void Load();
  void Save();
  QCheckBox *CaretPastEOLCheckBox, *VisibleRightMarginCheckbox, *CompleteBeginCheckbox, *CompleteParenthesesCheckbox,
      *CompleteIndexCheckbox;
  QSpinBox* RightMarginEdit;
  TTavikMemo* DocCommentMemo;
};

// The editor font with a preview of a sample script; the dialog moves its
// controls to and from the settings itself.
class TEditorFontFrame : public QWidget {
public:
  explicit TEditorFontFrame(QWidget* Parent);
  // Whether the user chose a name from the list: until then the list only
  // shows the font the editors have, which may be no setting at all.
  bool FontNameChosen() const { return FFontNameChosen; }
  QComboBox* FontsNameComboBox;
  QSpinBox* FontSizeSpinEdit;
  QCheckBox* FontAntiAliasedCheckbox;
  QWidget* EditorPanel;
  TTavikEditor* Preview;

private:
  bool FFontNameChosen = false;
};

class TTavikSettingsForm : public QDialog {
public:
  explicit TTavikSettingsForm(QWidget* Parent = nullptr);

  // Shows the dialog on the first page of that caption (queued, so it comes
  // after the showing has selected the first page).
  int ShowPage(const std::string& Caption);
  void OKButtonClick();
  // The caption of the page shown.
  std::string CurrentPage() const;

  QTreeWidget* TreeView;
  QStackedWidget* Notebook;
  TTavikGeneralFrame* GeneralFrame;
  TTavikCodetoolsFrame* CodetoolsFrame;
  TTavikOutputBoxFrame* OutputBoxFrame;
  TTavikBackupFrame* BackupFrame;
  TEditorGeneralFrame* EditorGeneralFrame;
  TEditorFontFrame* EditorFontFrame;
  TEditorColorsFrame* EditorColorsFrame;
  TEditorCustomTokenAttriFrame* EditorCustomTokenAttriFrame;
  TEditorDefaultFrame* EditorDefaultFrame;
  TTavikEditorHotkeyFrame* EditorKeystrokesFrame;

protected:
  void showEvent(QShowEvent* Event) override;

private:
  QTreeWidgetItem* AddPage(QTreeWidgetItem* Root, const std::string& Caption, QWidget* Frame);
};
