/*
 * Builds the settings dialog: a tree of captions on the left picks one of ten pages stacked on the
 * right. Each time the dialog is shown, showEvent copies the stored settings into the controls,
 * and OKButtonClick copies them back, writes the settings out and closes. Two groups of controls
 * do not wait for OK: the sliders, position and spacing of the first General page, and the font
 * controls of the Output Box page, store each change as it happens. For those, filling a control
 * also runs its handler, so the code takes care over when handlers are connected, when they are
 * muted and when they must run although nothing moved.
 */
#include "ide/shell/form_settings.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFontInfo>
#include <QFormLayout>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSlider>
#include <QSpinBox>
#include <QSplitter>
#include <QStackedWidget>
#include <QTimer>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <cmath>

#include "core/env.h"
#include "core/settings.h"
#include "ide/controls/fonthelpers.h"
#include "ide/editor/editor.h"
#include "ide/editor/memo.h"
#include "ide/shell/frame_editor_colors.h"
#include "ide/shell/frame_editor_default.h"
#include "ide/shell/frame_editor_keystrokes.h"
#include "ide/shell/frame_editor_tokens.h"
#include "ide/shell/settings_writer.h"
#include "ide/widgets/gui_application.h"

namespace {

// The item data key under which a tree node carries the page it opens. AddPage writes it as a
// QWidget* and the tree's selection handler reads it back as the same type.
constexpr int PageRole = Qt::UserRole + 1;

TTavikSettings& S() { return TavikSettings(); }

// Setting the range can already move the slider: a new one stands at 0, so a range of 7 to 24
// pushes it to 7 and emits valueChanged. Handlers are therefore connected after this returns, or
// building the page would store that value.
QSlider* TrackBar(int Min, int Max) {
  auto* bar = new QSlider(Qt::Horizontal);
  bar->setRange(Min, Max);
  return bar;
}

// Qt clamps whatever is set later to this range, so a stored number outside it shows as the
// nearest bound.
QSpinBox* SpinEdit(int Min, int Max) {
  auto* spin = new QSpinBox();
  spin->setRange(Min, Max);
  return spin;
}

// Sets the control without running its change handler twice for one value.
void SetPosition(QSlider* Bar, int Value) {
  // setValue emits nothing when the value is unchanged, yet the handler also writes the label. On
  // a first load a bar already resting at its minimum of 7 would keep its initial caption, so the
  // signal is sent by hand in that case.
  if (Bar->value() == Value) Q_EMIT Bar->valueChanged(Value);
  else Bar->setValue(Value);
}

// Text for the font page's preview, with a directive, three comment styles, keywords, a string,
// numbers and a range, so that one short sample shows many kinds of token. It is only displayed.
const char* const FontSampleProgram =
    "{$I include.inc}\n"
    "{ brace comment }\n"
    "(* round-bracket comment *)\n"
    "// slash comment\n"
    "type\n"
    "  TBox = record Width, Height: Integer; end;\n"
    "\n"
    "function TBox.Area: Integer;\n"
    "begin\n"
    "  Result := Self.Width * Self.Height;\n"
    "end;\n"
    "\n"
    "procedure Count(var Total: Integer);\n"
    "begin\n"
    "  case Total of\n"
    "    0: WriteLn('none');\n"
    "    1..9: Total := Total + 100;\n"
    "  end;\n"
    "end;\n";

// A group heading: its caption, then a sunken line to the right edge.
QWidget* Divider(const char* Caption) {
  // The caption keeps its natural width and the line, the one item with a stretch factor, takes
  // what is left of the row.
  auto* divider = new QWidget();
  auto* row = new QHBoxLayout(divider);
  row->setContentsMargins(0, 4, 0, 0);
  row->addWidget(new QLabel(Caption));
  auto* line = new QFrame();
  line->setFrameShape(QFrame::HLine);
  line->setFrameShadow(QFrame::Sunken);
  row->addWidget(line, 1);
  return divider;
}

// Appends without clearing, so a second call on the same box would list every font twice. The
// output page calls it once while it is built, the font page on the first show when its box is
// still empty.
void FillFonts(QComboBox* Box) {
  for (const std::string& name : GetFixedPitchFonts()) Box->addItem(QString::fromStdString(name));
}

}  // namespace

// This page has no Save: its handlers write to the settings as the controls move. The controls get
// their ranges and entries first and their handlers after, so that construction stores nothing.
TTavikGeneralFrame::TTavikGeneralFrame(QWidget* Parent) : QWidget(Parent) {
  FontSizeTrackBar = TrackBar(7, 24);
  ImageSizeTrackBar = TrackBar(15, 32);
  ToolbarSizeTrackBar = TrackBar(12, 32);
  ScrollBarSizeTrackBar = TrackBar(8, 38);
  ScrollBarArrowSizeTrackBar = TrackBar(1, 10);
  FontSizeLabel = new QLabel("Font Size: Default");
  ImageSizeLabel = new QLabel("Image Size: Default");
  ToolbarSizeCaption = new QLabel("Size: Default");
  ScrollBarSizeLabel = new QLabel("Size: Default");
  ScrollBarArrowSizeLabel = new QLabel("Arrow Size: Default");
  ToolbarPositionComboBox = new QComboBox();
  // The order must match the positions array in the handler below and the indexes in Load. The
  // entries are added before the handler is connected because the first entry added to an empty
  // box becomes current and would be stored as the position.
  ToolbarPositionComboBox->addItems({"Top (Default)", "Left", "Right"});
  ToolbarSpacingSpinEdit = SpinEdit(0, 40);

  // At the minimum a track bar means the default, which the setting stores.
  const auto defaultAtMinimum = [](QSlider* Bar, QLabel* Label, const char* Caption, TTavikSetting* Setting) {
    // The lambda copies the pointers, not the objects, so the label, caption text and setting must
    // live as long as the bar. For the font size bar, position 7 shows "Font Size: Default" and
    // resets the setting, while 12 shows "Font Size: 12" and stores 12. The lowest number itself
    // can thus not be chosen as a size.
    QObject::connect(Bar, &QSlider::valueChanged, Bar, [=](int Value) {
      const bool atDefault = Value == Bar->minimum();
      Label->setText(QString(Caption) + (atDefault ? "Default" : QString::number(Value)));
      if (atDefault) Setting->SetDefault();
      else Setting->SetValue(int64_t(Value));
    });
  };
  defaultAtMinimum(FontSizeTrackBar, FontSizeLabel, "Font Size: ", S().General.CustomFontSize);
  defaultAtMinimum(ImageSizeTrackBar, ImageSizeLabel, "Image Size: ", S().General.CustomImageSize);
  // These store the position and read "Default" when it is the default.
  const auto storePosition = [](QSlider* Bar, QLabel* Label, const char* Caption, TTavikSetting* Setting) {
    // The value is stored before the label is built, because IsDefault has to judge the new value
    // and not the one before it.
    QObject::connect(Bar, &QSlider::valueChanged, Bar, [=](int Value) {
      Setting->SetValue(int64_t(Value));
      Label->setText(QString(Caption) + (Setting->IsDefault() ? "Default" : QString::number(Value)));
    });
  };
  storePosition(ToolbarSizeTrackBar, ToolbarSizeCaption, "Size: ", S().General.ToolbarSize);
  storePosition(ScrollBarSizeTrackBar, ScrollBarSizeLabel, "Size: ", S().General.ScrollBarSize);
  storePosition(ScrollBarArrowSizeTrackBar, ScrollBarArrowSizeLabel, "Arrow Size: ", S().General.ScrollBarArrowSize);
  // The stored word differs from the caption for the first entry: "Top (Default)" is saved as
  // "Top". The range check covers the index of -1 that a combo box reports when nothing is
  // selected.
  QObject::connect(ToolbarPositionComboBox, &QComboBox::currentIndexChanged, this, [](int Index) {
    static const char* const positions[] = {"Top", "Left", "Right"};
    if (Index >= 0 && Index < 3) S().General.ToolbarPosition->SetValue(std::string(positions[Index]));
  });
  QObject::connect(ToolbarSpacingSpinEdit, &QSpinBox::valueChanged, this,
                   [](int Value) { S().General.ToolbarSpacing->SetValue(int64_t(Value)); });

  auto* form = new QFormLayout(this);
  form->addRow(FontSizeLabel, FontSizeTrackBar);
  form->addRow(ImageSizeLabel, ImageSizeTrackBar);
  form->addRow(Divider("Tool Bar"));
  form->addRow(ToolbarSizeCaption, ToolbarSizeTrackBar);
  form->addRow("Position", ToolbarPositionComboBox);
  form->addRow("Spacing", ToolbarSpacingSpinEdit);
  form->addRow(Divider("Scroll Bar"));
  form->addRow(ScrollBarSizeLabel, ScrollBarSizeTrackBar);
  form->addRow(ScrollBarArrowSizeLabel, ScrollBarArrowSizeTrackBar);
}

// Each control set here runs its handler if its value changes, so loading also stores the value
// back. The sliders go through SetPosition because their labels must be refreshed even when the
// position stays the same.
void TTavikGeneralFrame::Load() {
  const std::string position = S().General.ToolbarPosition->AsString();
  // Any other stored word leaves the box at its present entry and the setting untouched.
  if (position == "Top") ToolbarPositionComboBox->setCurrentIndex(0);
  else if (position == "Left") ToolbarPositionComboBox->setCurrentIndex(1);
  else if (position == "Right") ToolbarPositionComboBox->setCurrentIndex(2);
  SetPosition(ToolbarSizeTrackBar, int(S().General.ToolbarSize->AsInteger()));
  // A plain setValue is enough here: the spin box shows its own number and has no label to refresh
  // when the value is unchanged.
  ToolbarSpacingSpinEdit->setValue(int(S().General.ToolbarSpacing->AsInteger()));
  // The default is asked for explicitly and shown as the minimum, which the handler turns back
  // into the default. Passing the default's own number instead could put the bar on an ordinary
  // size and store it as a chosen one.
  SetPosition(FontSizeTrackBar, S().General.CustomFontSize->IsDefault() ? FontSizeTrackBar->minimum()
                                                                        : int(S().General.CustomFontSize->AsInteger()));
  SetPosition(ScrollBarSizeTrackBar, int(S().General.ScrollBarSize->AsInteger()));
  SetPosition(ScrollBarArrowSizeTrackBar, int(S().General.ScrollBarArrowSize->AsInteger()));
  // A stored size below the bar's range is raised to its minimum of 15, which the handler treats
  // as the default; a stored 24 stays 24. Without the clamp SetPosition would compare the bar with
  // a position it cannot take.
  SetPosition(ImageSizeTrackBar, std::max(ImageSizeTrackBar->minimum(), int(S().General.CustomImageSize->AsInteger())));
}

// These boxes have no handlers. A tick stays in the control until the form's OK calls Save, and
// after Cancel the next show loads the stored values over it.
TTavikCodetoolsFrame::TTavikCodetoolsFrame(QWidget* Parent) : QWidget(Parent) {
  IgnoreDirectiveCheckbox = new QCheckBox("Ignore {%CODETOOLS OFF} directive");
  CompletionKeywordsCheckbox = new QCheckBox("Add Keywords");
  AutoOpenCompletionCheckbox = new QCheckBox("Automatically open on \".\"");
  AutoOpenParamHintCheckbox = new QCheckBox(" Automatically open on \"(\"");
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(IgnoreDirectiveCheckbox);
  layout->addWidget(Divider("Completion Box"));
  layout->addWidget(CompletionKeywordsCheckbox);
  layout->addWidget(AutoOpenCompletionCheckbox);
  layout->addWidget(Divider("Parameter Hint"));
  layout->addWidget(AutoOpenParamHintCheckbox);
  layout->addStretch();
}

void TTavikCodetoolsFrame::Load() {
  IgnoreDirectiveCheckbox->setChecked(S().CodeTools.IgnoreIDEDirective->AsBoolean());
  CompletionKeywordsCheckbox->setChecked(S().CodeTools.CompletionAddKeywords->AsBoolean());
  AutoOpenCompletionCheckbox->setChecked(S().CodeTools.CompletionOpenAutomatically->AsBoolean());
  AutoOpenParamHintCheckbox->setChecked(S().CodeTools.ParamHintOpenAutomatically->AsBoolean());
}

void TTavikCodetoolsFrame::Save() {
  S().CodeTools.IgnoreIDEDirective->SetValue(IgnoreDirectiveCheckbox->isChecked());
  S().CodeTools.ParamHintOpenAutomatically->SetValue(AutoOpenParamHintCheckbox->isChecked());
  S().CodeTools.CompletionAddKeywords->SetValue(CompletionKeywordsCheckbox->isChecked());
  S().CodeTools.CompletionOpenAutomatically->SetValue(AutoOpenCompletionCheckbox->isChecked());
}

// The page mixes two ways of storing: the font name, size and anti-aliasing are stored as they
// change, the clear option only by Save.
TTavikOutputBoxFrame::TTavikOutputBoxFrame(QWidget* Parent) : QWidget(Parent) {
  CheckBox1 = new QCheckBox("Clear On Script Compile/Run");
  CheckBox1->setToolTip("Clear output box when script is compiled or run.");
  FontNameComboBox = new QComboBox();
  // Filled before the handler below is connected, since adding the first font selects it and would
  // otherwise overwrite the stored font name.
  FillFonts(FontNameComboBox);
  FontSizeSpinEdit = SpinEdit(0, 100);
  AntiAliasingCheckbox = new QCheckBox("Anti Aliasing");
  auto* reset = new QPushButton("Reset Font To Default");
  // FLoading tells a change made by Load from one made by the user; only the latter may reach the
  // settings.
  QObject::connect(FontNameComboBox, &QComboBox::currentTextChanged, this, [this](const QString& Name) {
    if (!FLoading) S().OutputBox.FontName->SetValue(Name.toStdString());
  });
  QObject::connect(FontSizeSpinEdit, &QSpinBox::valueChanged, this, [this](int Value) {
    if (!FLoading) S().OutputBox.FontSize->SetValue(int64_t(Value));
  });
  QObject::connect(AntiAliasingCheckbox, &QCheckBox::toggled, this, [this](bool On) {
    if (!FLoading) S().OutputBox.FontAntiAliased->SetValue(On);
  });
  QObject::connect(reset, &QPushButton::clicked, this, [this] {
    S().OutputBox.FontSize->SetDefault();
    S().OutputBox.FontName->SetDefault();
    S().OutputBox.FontAntiAliased->SetDefault();
    // The controls do not follow the settings by themselves, so they are read again after the
    // reset. Load mutes the handlers, which keeps the restored defaults from being stored as
    // explicit values.
    Load();
  });
  auto* form = new QFormLayout(this);
  form->addRow(CheckBox1);
  form->addRow("Font Name", FontNameComboBox);
  form->addRow("Font Size", FontSizeSpinEdit);
  form->addRow(AntiAliasingCheckbox);
  form->addRow(reset);
}

void TTavikOutputBoxFrame::Load() {
  // Must be set before the first font control is touched and cleared after the last. A new early
  // return between the two would leave the handlers muted and later font changes unsaved.
  FLoading = true;
  CheckBox1->setChecked(S().OutputBox.OutputClearOnCompile->AsBoolean());
  AntiAliasingCheckbox->setChecked(S().OutputBox.FontAntiAliased->AsBoolean());
  FontSizeSpinEdit->setValue(int(S().OutputBox.FontSize->AsInteger()));
  // findText gives -1 for a font the list lacks, which leaves the box without a selection and its
  // text empty. Because FLoading is still set, that empty name does not replace the stored one.
  FontNameComboBox->setCurrentIndex(
      FontNameComboBox->findText(QString::fromStdString(S().OutputBox.FontName->AsString())));
  FLoading = false;
}

// Only the clear option is left to store here; the font settings were written by their handlers.
void TTavikOutputBoxFrame::Save() { S().OutputBox.OutputClearOnCompile->SetValue(CheckBox1->isChecked()); }

TTavikBackupFrame::TTavikBackupFrame(QWidget* Parent) : QWidget(Parent) {
  BackupEnabledCheckbox = new QCheckBox("Automatically Backup Scripts");
  BackupIntervalEdit = SpinEdit(0, 100);
  // The path is read once, when the page is built; Load does not refresh it.
  LabelBackupDirectory = new QLabel(QString::fromStdString(TavikEnv::BackupsPath));
  auto* interval = new QHBoxLayout();
  interval->addWidget(new QLabel("Backup Interval"));
  interval->addWidget(BackupIntervalEdit);
  interval->addWidget(new QLabel("Minutes"));
  interval->addStretch();
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(BackupEnabledCheckbox);
  layout->addLayout(interval);
  layout->addWidget(new QLabel("Script backups are located at:"));
  layout->addWidget(LabelBackupDirectory);
  layout->addStretch();
}

void TTavikBackupFrame::Load() {
  BackupEnabledCheckbox->setChecked(S().ScriptBackup.Enabled->AsBoolean());
  BackupIntervalEdit->setValue(int(S().ScriptBackup.Interval->AsInteger()));
}

void TTavikBackupFrame::Save() {
  S().ScriptBackup.Enabled->SetValue(BackupEnabledCheckbox->isChecked());
  S().ScriptBackup.Interval->SetValue(int64_t(BackupIntervalEdit->value()));
}

// Only the documentation comment passes through this page's own Load and Save. The other controls
// are filled by the form's showEvent and read by its OKButtonClick, so a new control here needs a
// line in both or its own in Load and Save.
TEditorGeneralFrame::TEditorGeneralFrame(QWidget* Parent) : QWidget(Parent) {
  CaretPastEOLCheckBox = new QCheckBox("Allow Caret Past EOL");
  VisibleRightMarginCheckbox = new QCheckBox("Visible");
  RightMarginEdit = SpinEdit(0, 1000);
  CompleteBeginCheckbox = new QCheckBox("\"begin\" add \"end\"");
  CompleteParenthesesCheckbox = new QCheckBox("\"(\" add \")\"");
  CompleteIndexCheckbox = new QCheckBox("\"[\" add \"]\"");
  DocCommentMemo = new TTavikMemo();
  auto* margin = new QHBoxLayout();
  margin->addWidget(VisibleRightMarginCheckbox);
  margin->addWidget(new QLabel("Value"));
  margin->addWidget(RightMarginEdit);
  margin->addStretch();
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(CaretPastEOLCheckBox);
  layout->addWidget(new QLabel("Right Margin"));
  layout->addLayout(margin);
  layout->addWidget(CompleteBeginCheckbox);
  layout->addWidget(CompleteParenthesesCheckbox);
  layout->addWidget(CompleteIndexCheckbox);
  layout->addWidget(new QLabel("Documentation Comment"));
  layout->addWidget(DocCommentMemo, 1);
}

void TEditorGeneralFrame::Load() {
  DocCommentMemo->SetText(S().Editor.DocumentationComment->AsString());
}

void TEditorGeneralFrame::Save() { S().Editor.DocumentationComment->SetValue(DocCommentMemo->Text()); }

// The controls act on the preview alone. Nothing reaches the editors' settings until the form's
// OKButtonClick reads the controls, and the form's showEvent fills them, font list included.
TEditorFontFrame::TEditorFontFrame(QWidget* Parent) : QWidget(Parent) {
  FontsNameComboBox = new QComboBox();
  FontSizeSpinEdit = SpinEdit(0, 100);
  FontAntiAliasedCheckbox = new QCheckBox("Anti-Aliased");
  EditorPanel = new QWidget();
  // Follows the editors' font until the controls move it.
  Preview = new TTavikEditor(EditorPanel);
  Preview->SetText(FontSampleProgram);
  // Setting the text counts as an edit, so the change marks are reset to show the sample as
  // unmodified.
  Preview->ResetChangedLines();
  Preview->setReadOnly(true);
  // Runs for changes made by code as well as by the user. The name is empty while the box has no
  // selection, and the preview then keeps its font.
  QObject::connect(FontsNameComboBox, &QComboBox::currentTextChanged, this, [this](const QString& Name) {
    if (!Name.isEmpty()) Preview->SetEditorFontName(Name.toStdString());
  });
  // Qt emits activated only when the user picks an entry, not when code sets the index. This is
  // what separates a chosen font from the one showEvent merely displays, and OKButtonClick stores
  // the name only if it was chosen.
  QObject::connect(FontsNameComboBox, &QComboBox::activated, this, [this] { FFontNameChosen = true; });
  QObject::connect(FontSizeSpinEdit, &QSpinBox::valueChanged, this,
                   [this](int Size) { Preview->SetEditorFontSize(Size); });
  QObject::connect(FontAntiAliasedCheckbox, &QCheckBox::toggled, this,
                   [this](bool On) { Preview->SetFontAntialiasing(On); });
  auto* panel = new QVBoxLayout(EditorPanel);
  panel->setContentsMargins(0, 0, 0, 0);
  panel->addWidget(Preview);
  auto* top = new QFormLayout();
  top->addRow("Font Name", FontsNameComboBox);
  top->addRow("Font Size", FontSizeSpinEdit);
  top->addRow(FontAntiAliasedCheckbox);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(top);
  layout->addWidget(EditorPanel, 1);
}

TTavikSettingsForm::TTavikSettingsForm(QWidget* Parent) : QDialog(Parent) {
  setObjectName("TavikSettingsForm");
  setWindowTitle("Settings");
  // At a scale of one the dialog opens at 800 by 600 and cannot be made smaller than 600 by 450,
  // three quarters of each side.
  const int width = gui::Scale96ToScreen(800), height = gui::Scale96ToScreen(600);
  resize(width, height);
  setMinimumSize(int(std::lround(width * 0.75)), int(std::lround(height * 0.75)));
  TreeView = new QTreeWidget(this);
  TreeView->setHeaderHidden(true);
  TreeView->setEditTriggers(QAbstractItemView::NoEditTriggers);
  TreeView->setRootIsDecorated(false);
  Notebook = new QStackedWidget(this);

  GeneralFrame = new TTavikGeneralFrame(Notebook);
  CodetoolsFrame = new TTavikCodetoolsFrame(Notebook);
  OutputBoxFrame = new TTavikOutputBoxFrame(Notebook);
  BackupFrame = new TTavikBackupFrame(Notebook);
  EditorGeneralFrame = new TEditorGeneralFrame(Notebook);
  EditorFontFrame = new TEditorFontFrame(Notebook);
  EditorColorsFrame = new TEditorColorsFrame(Notebook);
  EditorCustomTokenAttriFrame = new TEditorCustomTokenAttriFrame(Notebook);
  EditorDefaultFrame = new TEditorDefaultFrame(Notebook);
  EditorKeystrokesFrame = new TTavikEditorHotkeyFrame(Notebook);
  auto* tavik = new QTreeWidgetItem(TreeView, {"Tavik"});
  tavik->setToolTip(0, tavik->text(0));
  AddPage(tavik, "General", GeneralFrame);
  AddPage(tavik, "Code Tools", CodetoolsFrame);
  AddPage(tavik, "Output Box", OutputBoxFrame);
  AddPage(tavik, "Script Backup", BackupFrame);
  auto* editor = new QTreeWidgetItem(TreeView, {"Editor"});
  editor->setToolTip(0, editor->text(0));
  AddPage(editor, "General", EditorGeneralFrame);
  AddPage(editor, "Font", EditorFontFrame);
  AddPage(editor, "Colors", EditorColorsFrame);
  AddPage(editor, "Token Colors", EditorCustomTokenAttriFrame);
  AddPage(editor, "Default Script", EditorDefaultFrame);
  AddPage(editor, "Keybindings", EditorKeystrokesFrame);
  TreeView->expandAll();
  // The current item can become null, hence the first check; the second skips a node without a
  // page. A root normally has one, given to it by AddPage.
  connect(TreeView, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem* Node) {
    if (Node != nullptr)
      if (auto* page = Node->data(0, PageRole).value<QWidget*>()) Notebook->setCurrentWidget(page);
  });

  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  connect(buttons, &QDialogButtonBox::accepted, this, [this] { OKButtonClick(); });
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  auto* splitter = new QSplitter(this);
  splitter->addWidget(TreeView);
  splitter->addWidget(Notebook);
  // Index 1 is the page stack: it takes the extra width when the dialog grows, while the tree
  // keeps its own. At a scale of one the split starts at 180 and 620.
  splitter->setStretchFactor(1, 1);
  splitter->setSizes({gui::Scale96ToScreen(180), width - gui::Scale96ToScreen(180)});
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(splitter, 1);
  layout->addWidget(buttons);
}

// Puts the page into the stack and links a new node to it. The order of calls matters: it sets the
// order in the tree and decides which page the root itself opens.
QTreeWidgetItem* TTavikSettingsForm::AddPage(QTreeWidgetItem* Root, const std::string& Caption, QWidget* Frame) {
  Notebook->addWidget(Frame);
  auto* node = new QTreeWidgetItem(Root, {QString::fromStdString(Caption)});
  node->setData(0, PageRole, QVariant::fromValue(Frame));
  // The tree is narrow: its hints give the whole caption.
  node->setToolTip(0, node->text(0));
  // A root shows its first page.
  if (!Root->data(0, PageRole).isValid()) Root->setData(0, PageRole, QVariant::fromValue(Frame));
  return node;
}

// Runs on every show, so edits dropped with Cancel in the controls loaded here are replaced by the
// stored values when the dialog opens again.
void TTavikSettingsForm::showEvent(QShowEvent* Event) {
  QDialog::showEvent(Event);
  TTavikSettings& s = S();
  QComboBox* fonts = EditorFontFrame->FontsNameComboBox;
  // True on the first show only; later shows keep the list and its selection.
  if (fonts->count() == 0) {
    // What the editors show, taken from the preview before the list moves it.
    const QString family = QFontInfo(EditorFontFrame->Preview->EditorFont()).family();
    // The first font added becomes current at once and changes the preview through
    // currentTextChanged, which is why the family had to be read beforehand.
    FillFonts(fonts);
    int shown = fonts->findText(QString::fromStdString(s.Editor.FontName->AsString()));
    if (shown < 0) {
      // No font set, or one the screen lacks: the editors show the system's
      // monospace font, which the list may not count as fixed-pitch. The
      // list shows it all the same.
      shown = fonts->findText(family);
      // Finds the first entry that does not sort before the family, ignoring case, and inserts
      // there. With A, C and E in the list, D lands at index 2; a family after all others goes to
      // the end, and an empty list takes it at 0. This keeps alphabetical order only if the list
      // already has it.
      if (shown < 0 && !family.isEmpty()) {
        shown = 0;
        while (shown < fonts->count() && fonts->itemText(shown).compare(family, Qt::CaseInsensitive) < 0) shown++;
        fonts->insertItem(shown, family);
      }
    }
    // The index is still -1 if neither the stored font nor a family name was found; the first
    // entry is shown then.
    fonts->setCurrentIndex(std::max(shown, 0));
  }
  // The font page has no Load call, so its size and anti-aliasing are filled here, and their
  // handlers pass any change on to the preview.
  EditorFontFrame->FontSizeSpinEdit->setValue(int(s.Editor.FontSize->AsInteger()));
  EditorFontFrame->FontAntiAliasedCheckbox->setChecked(s.Editor.AntiAliased->AsBoolean());
  EditorGeneralFrame->RightMarginEdit->setValue(int(s.Editor.RightMargin->AsInteger()));
  EditorGeneralFrame->VisibleRightMarginCheckbox->setChecked(s.Editor.RightMarginVisible->AsBoolean());
  EditorGeneralFrame->CaretPastEOLCheckBox->setChecked(s.Editor.AllowCaretPastEOL->AsBoolean());
  EditorGeneralFrame->CompleteBeginCheckbox->setChecked(s.Editor.AutomaticallyCompleteBegin->AsBoolean());
  EditorGeneralFrame->CompleteParenthesesCheckbox->setChecked(s.Editor.AutomaticallyCompleteParentheses->AsBoolean());
  EditorGeneralFrame->CompleteIndexCheckbox->setChecked(s.Editor.AutomaticallyCompleteIndex->AsBoolean());
  GeneralFrame->Load();
  CodetoolsFrame->Load();
  EditorGeneralFrame->Load();
  EditorCustomTokenAttriFrame->Load();
  EditorColorsFrame->Load();
  EditorDefaultFrame->Load();
  EditorKeystrokesFrame->Load();
  OutputBoxFrame->Load();
  BackupFrame->Load();
  // Selecting the first root shows the General page, whatever page was open last. ShowPage has to
  // wait until after this to select another one.
  TreeView->setCurrentItem(TreeView->topLevelItem(0));
}

// Gathers the values of all controls that wait for OK into the settings, then writes them out,
// then closes. A page's Save added after the write would change the settings in memory without
// being part of that write.
void TTavikSettingsForm::OKButtonClick() {
  TTavikSettings& s = S();
  // The list shows the editors' font until the user chooses: taking it
  // unchosen would pin an unset font to the list's entry, whose lines can
  // stand at other heights than the font the editors show.
  if (EditorFontFrame->FontNameChosen() && !EditorFontFrame->FontsNameComboBox->currentText().isEmpty())
    s.Editor.FontName->SetValue(EditorFontFrame->FontsNameComboBox->currentText().toStdString());
  s.Editor.FontSize->SetValue(int64_t(EditorFontFrame->FontSizeSpinEdit->value()));
  s.Editor.AntiAliased->SetValue(EditorFontFrame->FontAntiAliasedCheckbox->isChecked());
  s.Editor.AllowCaretPastEOL->SetValue(EditorGeneralFrame->CaretPastEOLCheckBox->isChecked());
  s.Editor.RightMargin->SetValue(int64_t(EditorGeneralFrame->RightMarginEdit->value()));
  s.Editor.RightMarginVisible->SetValue(EditorGeneralFrame->VisibleRightMarginCheckbox->isChecked());
  s.Editor.AutomaticallyCompleteBegin->SetValue(EditorGeneralFrame->CompleteBeginCheckbox->isChecked());
  s.Editor.AutomaticallyCompleteIndex->SetValue(EditorGeneralFrame->CompleteIndexCheckbox->isChecked());
  s.Editor.AutomaticallyCompleteParentheses->SetValue(EditorGeneralFrame->CompleteParenthesesCheckbox->isChecked());
  CodetoolsFrame->Save();
  EditorGeneralFrame->Save();
  EditorColorsFrame->Save();
  EditorCustomTokenAttriFrame->Save();
  EditorDefaultFrame->Save();
  EditorKeystrokesFrame->Save();
  OutputBoxFrame->Save();
  BackupFrame->Save();
  // Written at once: what was set here must outlive a crash of the IDE.
  WriteTavikSettings();
  accept();
}

// Opens the dialog modally at the node with this caption and returns the dialog's result code. An
// unknown caption still opens it, at the first root. Where two nodes share a caption, as both
// General pages do, the first match is taken.
int TTavikSettingsForm::ShowPage(const std::string& Caption) {
  const QList<QTreeWidgetItem*> found =
      TreeView->findItems(QString::fromStdString(Caption), Qt::MatchExactly | Qt::MatchRecursive);
  if (!found.isEmpty()) {
    QTreeWidgetItem* node = found.first();
    // Selecting the node right away would be undone, because exec shows the dialog and showEvent
    // selects the first root. A zero timer fires only once exec's event loop runs, after that. The
    // node pointer stays valid since nodes are made in the constructor and live with the tree.
    QTimer::singleShot(0, this, [this, node] { TreeView->setCurrentItem(node); });
  }
  return exec();
}

// Gives the caption of the selected node, not of the page on view: with the Editor root selected
// it returns "Editor" although that root shows its General page. Without a selection the result is
// empty.
std::string TTavikSettingsForm::CurrentPage() const {
  QTreeWidgetItem* node = TreeView->currentItem();
  return node != nullptr ? node->text(0).toStdString() : "";
}
