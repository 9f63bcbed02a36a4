/*
 * Drives the settings dialog through its own controls and checks three things against each other:
 * what a page shows, what the settings store holds, and what lands in the data folder. A test
 * usually puts values into the store, shows the dialog so that the pages load them, edits
 * controls, then ends with OK or reject and reads the store or the files again. The dialog can be
 * shown repeatedly, and a new showing loads the stored values afresh. Editors created beside the
 * dialog, and counting change handlers, show when a saved change reaches its followers.
 */
#include "ide/shell/form_settings.h"

#include <gtest/gtest.h>

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QFontInfo>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSlider>
#include <QSpinBox>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QTimer>
#include <sys/stat.h>

#include "core/env.h"
#include "core/fs.h"
#include "core/ini.h"
#include "core/settings.h"
#include "ide/controls/component_treeview.h"
#include "ide/controls/fonthelpers.h"
#include "ide/editor/editor.h"
#include "ide/editor/editor_attributes.h"
#include "ide/editor/memo.h"
#include "ide/shell/frame_editor_colors.h"
#include "ide/shell/frame_editor_default.h"
#include "ide/shell/frame_editor_keystrokes.h"
#include "ide/shell/frame_editor_tokens.h"
#include "target/platform/keycodes.h"

namespace {

// Gives a test its own data folder, settings store and dialog. The store and the data path are
// global, so the fixture builds them in a fixed order and undoes them in reverse.
class SettingsDialog : public ::testing::Test {
protected:
  // The pages write their files into the data folder: a fresh one per test.
  void SetUp() override {
    // The path is process-wide and outlives the test, so the old value is kept for TearDown. The
    // switch comes before the store and the dialog are created, so both start with the temporary
    // folder.
    SavedDataPath = TavikEnv::DataPath;
    // The slash at the end is needed because file names are appended directly, as in DataPath +
    // "editor_keys.ini".
    TavikEnv::DataPath = DataDir.path().toStdString() + "/";
    CreateTavikSettings();
    Dialog = std::make_unique<TTavikSettingsForm>();
  }
  // The dialog goes first because its pages work on the store, and the path is put back only after
  // both are gone.
  void TearDown() override {
    Dialog.reset();
    FreeTavikSettings();
    TavikEnv::DataPath = SavedDataPath;
  }
  // Counts the calls of the setting's change handlers.
  std::unique_ptr<TManagedTavikSetting> CountCalls(TTavikSetting* Setting, int& Calls) {
    // The handler holds Calls by reference, so the counter has to outlive the handle. Tests
    // declare the counter first and keep the handle in a later local, which is therefore destroyed
    // before the counter and before TearDown frees the store.
    return TTavikSettings::RegisterChangeHandler(Setting, {&Calls, [&Calls](TTavikSetting&) { ++Calls; }}, false);
  }
  // QTemporaryDir removes the folder with its files on destruction, which happens with the fixture
  // object, after TearDown has run.
  QTemporaryDir DataDir;
  std::string SavedDataPath;
  std::unique_ptr<TTavikSettingsForm> Dialog;
};

TEST_F(SettingsDialog, FontSizeAtTheMinimumStoresTheDefault) {
  // 12 is an ordinary size and shows as itself, in the slider and in the label. It also gives the
  // later move to 7 a stored value to replace with 0.
  TavikSettings().General.CustomFontSize->SetValue(int64_t(12));
  Dialog->show();
  EXPECT_EQ(Dialog->GeneralFrame->FontSizeTrackBar->value(), 12);
  EXPECT_EQ(Dialog->GeneralFrame->FontSizeLabel->text().toStdString(), "Font Size: 12");
  // The lowest position stands for the default, so 0 is stored and not 7. The store changes as the
  // slider moves, without OK.
  Dialog->GeneralFrame->FontSizeTrackBar->setValue(7);
  EXPECT_EQ(TavikSettings().General.CustomFontSize->AsInteger(), 0);
  EXPECT_EQ(Dialog->GeneralFrame->FontSizeLabel->text().toStdString(), "Font Size: Default");
  // The image size's default (0) shows as the minimum.
  EXPECT_EQ(Dialog->GeneralFrame->ImageSizeTrackBar->value(), 15);
  // Placing the slider at 15 for a stored 0 must not write 15 back, or merely showing the page
  // would turn the default into a fixed size.
  EXPECT_EQ(TavikSettings().General.CustomImageSize->AsInteger(), 0);
}

TEST_F(SettingsDialog, CancelKeepsLiveSettingsOnly) {
  Dialog->show();
  // The toolbar size is a live setting: it is stored as the slider moves, so reject leaves 30 in
  // place. The margin and the backup interval wait for OK and fall back to 80 and 3.
  Dialog->GeneralFrame->ToolbarSizeTrackBar->setValue(30);
  EXPECT_EQ(Dialog->GeneralFrame->ToolbarSizeCaption->text().toStdString(), "Size: 30");
  Dialog->EditorGeneralFrame->RightMarginEdit->setValue(120);
  Dialog->BackupFrame->BackupIntervalEdit->setValue(9);
  Dialog->reject();
  EXPECT_EQ(TavikSettings().General.ToolbarSize->AsInteger(), 30);
  EXPECT_EQ(TavikSettings().Editor.RightMargin->AsInteger(), 80);
  EXPECT_EQ(TavikSettings().ScriptBackup.Interval->AsInteger(), 3);

  Dialog->show();
  // The same two edits are made again after the rejected showing, so the only difference is OK:
  // now 120 and 9 are stored.
  Dialog->EditorGeneralFrame->RightMarginEdit->setValue(120);
  Dialog->BackupFrame->BackupIntervalEdit->setValue(9);
  Dialog->OKButtonClick();
  EXPECT_EQ(TavikSettings().Editor.RightMargin->AsInteger(), 120);
  EXPECT_EQ(TavikSettings().ScriptBackup.Interval->AsInteger(), 9);
}

TEST_F(SettingsDialog, AnUnknownToolbarPositionLeavesTheChoice) {
  TavikSettings().General.ToolbarPosition->SetValue(std::string("Left"));
  Dialog->show();
  EXPECT_EQ(Dialog->GeneralFrame->ToolbarPositionComboBox->currentIndex(), 1);
  // Showing a visible widget does nothing in Qt, so the dialog has to be hidden for the next show
  // to load the pages again.
  Dialog->hide();
  // "Middle" matches no entry of the box. Index 1 is left over from "Left", and the unknown text
  // stays in the store unchanged.
  TavikSettings().General.ToolbarPosition->SetValue(std::string("Middle"));
  Dialog->show();
  EXPECT_EQ(Dialog->GeneralFrame->ToolbarPositionComboBox->currentIndex(), 1);
  EXPECT_EQ(TavikSettings().General.ToolbarPosition->AsString(), "Middle");
}

TEST_F(SettingsDialog, ShowPageWinsOverTheFirstPage) {
  std::string shown;
  // ShowPage returns only when the dialog closes, so the check has to run from inside its event
  // loop. The timer is set before the call, notes the page and rejects; without the reject the
  // test would hang.
  QTimer::singleShot(100, Dialog.get(), [&] {
    shown = Dialog->CurrentPage();
    Dialog->reject();
  });
  Dialog->ShowPage("Output Box");
  EXPECT_EQ(shown, "Output Box");
  // A plain showing starts on the first page.
  Dialog->show();
  EXPECT_EQ(Dialog->CurrentPage(), "Tavik");
}

TEST_F(SettingsDialog, TheTreeListsTheTenPagesInOrder) {
  std::vector<std::string> captions;
  for (int root = 0; root < Dialog->TreeView->topLevelItemCount(); ++root) {
    QTreeWidgetItem* node = Dialog->TreeView->topLevelItem(root);
    // The colon marks a root node, so one flat list shows both order and nesting, and the two
    // "General" pages can be told apart by the root before them.
    captions.push_back(node->text(0).toStdString() + ":");
    for (int i = 0; i < node->childCount(); ++i) captions.push_back(node->child(i)->text(0).toStdString());
  }
  EXPECT_EQ(captions, (std::vector<std::string>{"Tavik:", "General", "Code Tools", "Output Box", "Script Backup",
                                                 "Editor:", "General", "Font", "Colors", "Token Colors",
                                                 "Default Script", "Keybindings"}));
  Dialog->show();
  // The root "Editor" leads to the same frame as its first child, "General".
  Dialog->TreeView->setCurrentItem(Dialog->TreeView->topLevelItem(1));
  EXPECT_EQ(Dialog->Notebook->currentWidget(), Dialog->EditorGeneralFrame);
}

TEST_F(SettingsDialog, TheDocumentationCommentAndFontPreviewFollowTheControls) {
  TavikSettings().Editor.DocumentationComment->SetValue(std::string("(*\n  Doc\n*)"));
  Dialog->show();
  EXPECT_EQ(Dialog->EditorGeneralFrame->DocCommentMemo->Text(), "(*\n  Doc\n*)");
  Dialog->EditorGeneralFrame->DocCommentMemo->SetText("{ Doc }");
  // The preview follows the spin box at once while the store keeps its old size, so the two are
  // compared before OK and again after it.
  Dialog->EditorFontFrame->FontSizeSpinEdit->setValue(61);
  EXPECT_EQ(Dialog->EditorFontFrame->Preview->EditorFont().pointSize(), 61);
  EXPECT_NE(TavikSettings().Editor.FontSize->AsInteger(), 61);  // only OK writes it
  Dialog->OKButtonClick();
  EXPECT_EQ(TavikSettings().Editor.DocumentationComment->AsString(), "{ Doc }");
  EXPECT_EQ(TavikSettings().Editor.FontSize->AsInteger(), 61);
}

TEST_F(SettingsDialog, OKWithoutChangesNotifiesOnlyTheFilePages) {
  // Values a page could round-trip wrongly (line breaks, separators).
  TavikSettings().Editor.CustomTokenAttris->SetValue(std::string("a=Comment,b=Number,"));
  // The text mixes \r\n and \n on purpose. A memo that unified the line breaks would hand back a
  // different string, and OK would then report a change the user did not make.
  TavikSettings().Editor.DefaultScript->SetValue(std::string("begin\r\n  x;\n\nend."));
  TavikSettings().Editor.DocumentationComment->SetValue(std::string("(*\r\n*)"));
  // A font of the list shows as itself; OK leaves it as it is.
  const TStringArray fonts = GetFixedPitchFonts();
  ASSERT_FALSE(fonts.empty());
  // The name comes from the machine's own fixed pitch list, so the font box can show it without a
  // substitute.
  TavikSettings().Editor.FontName->SetValue(fonts.back());
  Dialog->show();
  std::vector<std::string> notified;
  std::vector<std::unique_ptr<TManagedTavikSetting>> guards;
  for (const auto& setting : TavikSettings().List()) {
    // The plain pointer is copied into the handler, because the loop variable is gone after its
    // pass while the handler runs later, during OK.
    TTavikSetting* s = setting.get();
    // Handlers are registered after the dialog is shown, so only what OK does is recorded.
    guards.push_back(TTavikSettings::RegisterChangeHandler(
        s, {&notified, [&notified, s](TTavikSetting&) { notified.push_back(s->Section + "." + s->Name); }}, false));
  }
  // The colours and the keystrokes are kept in files of their own, and OK notifies their followers
  // even when the stored value stays the same. Any further name in the list would mean that a page
  // altered a value on its way through the controls.
  Dialog->OKButtonClick();
  EXPECT_EQ(notified, (std::vector<std::string>{"Editor.CustomColors", "Editor.Keystrokes"}));
}

// OK keeps the font the editors show: one never chosen, or one the screen
// lacks, stays as it is (the list shows the font the editors have instead);
// a name the user chooses from the list is taken.
TEST_F(SettingsDialog, OKKeepsTheEditorsFontUntilANameIsChosen) {
  const TStringArray fonts = GetFixedPitchFonts();
  // Two fonts are needed because the last part switches from the shown one to another.
  ASSERT_GE(fonts.size(), 2u);
  for (const std::string stored : {"", "No Such Font"}) {
    TavikSettings().Editor.FontName->SetValue(stored);
    // The editor is created after the name is stored, so its family is what the system supplies
    // for an empty or missing font. That family is the reference for the rest of the pass.
    TTavikEditor editor;
    const QString family = QFontInfo(editor.EditorFont()).family();
    // The line height would reveal a changed font even where the family name stays the same.
    const long lineHeight = editor.SendScintilla(QsciScintillaBase::SCI_TEXTHEIGHT, 0UL);
    TTavikSettingsForm dialog;
    dialog.show();
    EXPECT_EQ(dialog.EditorFontFrame->FontsNameComboBox->currentText().toStdString(), family.toStdString());
    dialog.OKButtonClick();
    EXPECT_EQ(TavikSettings().Editor.FontName->AsString(), stored);
    EXPECT_EQ(QFontInfo(editor.EditorFont()).family().toStdString(), family.toStdString()) << stored;
    EXPECT_EQ(editor.SendScintilla(QsciScintillaBase::SCI_TEXTHEIGHT, 0UL), lineHeight) << stored;
  }
  Dialog->show();
  QComboBox* names = Dialog->EditorFontFrame->FontsNameComboBox;
  // Takes row 1 if row 0 is current and row 0 otherwise, so the index really changes.
  const int other = names->currentIndex() == 0 ? 1 : 0;
  names->setCurrentIndex(other);
  // QComboBox sends activated for user actions only and not for setCurrentIndex, so the signal is
  // sent by hand. It is what separates a chosen name from one the page merely displays.
  Q_EMIT names->activated(other);  // as the user's choice
  Dialog->OKButtonClick();
  EXPECT_EQ(TavikSettings().Editor.FontName->AsString(), names->itemText(other).toStdString());
}

// What OK sets is in the settings file at once, not only when the IDE
// ends; a file that cannot be written is reported, once per reason.
TEST_F(SettingsDialog, OKWritesTheSettingsFileAtOnce) {
  const std::string file = TTavikSettings::FileName();
  Dialog->show();
  Dialog->BackupFrame->BackupIntervalEdit->setValue(7);
  Dialog->OKButtonClick();
  // Reads the file itself and not the store. A missing key would give the empty default and fail
  // the check.
  EXPECT_EQ(INIFileRead(file, "ScriptBackup", "Interval", ""), "7");

  std::vector<std::string> lines;
  // The hook is global and refers to a local vector, so it has to be cleared before the test ends.
  OutputLineHook = [&lines](const std::string& Line) { lines.push_back(Line); };
  chmod(file.c_str(), 0444);
  // Two different values make both rounds a real change with a save to attempt. Both fail for the
  // same reason, and the single expected line shows that the second report is held back.
  for (int interval : {9, 11}) {
    Dialog->show();
    Dialog->BackupFrame->BackupIntervalEdit->setValue(interval);
    Dialog->OKButtonClick();
  }
  OutputLineHook = nullptr;
  EXPECT_EQ(lines, std::vector<std::string>{"Settings: Cannot write \"" + file +
                                            "\": Permission denied. Notes and settings are not saved."});
  // The failed saves leave the earlier content whole: the file still has 7, neither 9 nor 11.
  EXPECT_EQ(INIFileRead(file, "ScriptBackup", "Interval", ""), "7");
  chmod(file.c_str(), 0644);
}

// Token colours.

std::vector<std::string> Captions(const QListWidget* List) {
  std::vector<std::string> captions;
  for (int i = 0; i < List->count(); ++i) captions.push_back(List->item(i)->text().toStdString());
  return captions;
}

TEST_F(SettingsDialog, TokenColorsSkipPartsWithAnEmptyHalf) {
  // Three parts: "a=Comment" is complete, "=Number" lacks the token and "b=" lacks the attribute.
  // Only the first becomes an entry.
  TavikSettings().Editor.CustomTokenAttris->SetValue(std::string("a=Comment,=Number,b=,"));
  Dialog->show();
  TEditorCustomTokenAttriFrame* page = Dialog->EditorCustomTokenAttriFrame;
  EXPECT_EQ(Captions(page->ListBox), (std::vector<std::string>{"Token \"a\" Attribute: Comment"}));
  // Showing the page selects no entry, so there is nothing the edit could write to.
  EXPECT_FALSE(page->EditToken->isEnabled());
  // A new entry is dropped while either half is empty.
  page->ButtonAdd->click();
  EXPECT_EQ(page->ListBox->item(1)->text().toStdString(), "Token: \"\" Attribute:");
  page->ListBox->setCurrentRow(1);
  page->EditToken->setText("x");
  // Index -1 clears the attribute, so the new entry has the token "x" but still one empty half and
  // is left out on OK.
  page->ComboAttributes->setCurrentIndex(-1);
  Dialog->OKButtonClick();
  EXPECT_EQ(TavikSettings().Editor.CustomTokenAttris->AsString(), "a=Comment,");
}

TEST_F(SettingsDialog, AnUnknownTokenAttributeIsKeptUntilTheEntryIsEdited) {
  TavikSettings().Editor.CustomTokenAttris->SetValue(std::string("x=Foo,y=String,"));
  Dialog->show();
  TEditorCustomTokenAttriFrame* page = Dialog->EditorCustomTokenAttriFrame;
  EXPECT_EQ(page->ComboAttributes->findText("Assembler"), -1);
  EXPECT_EQ(page->ComboAttributes->findText("PasDoc-Keyword"), -1);
  // Selecting the entry fills the controls, and "Reserved word" stands in for the unknown "Foo".
  // That filling must not count as an edit, or a mere look at the entry would overwrite its
  // attribute.
  page->ListBox->setCurrentRow(0);
  EXPECT_TRUE(page->EditToken->isEnabled());
  EXPECT_EQ(page->EditToken->text().toStdString(), "x");
  EXPECT_EQ(page->ComboAttributes->currentText().toStdString(), "Reserved word");
  page->ListBox->setCurrentRow(1);
  page->ComboAttributes->setCurrentText("Number");
  EXPECT_EQ(page->ListBox->item(1)->text().toStdString(), "Token \"y\" Attribute: Number");
  Dialog->OKButtonClick();
  EXPECT_EQ(TavikSettings().Editor.CustomTokenAttris->AsString(), "x=Foo,y=Number,");

  Dialog->show();
  page->ListBox->setCurrentRow(0);
  // Changing the token is an edit of the whole entry, so it now takes the attribute the box
  // displays: "x=Foo" becomes "z=Reserved word".
  page->EditToken->setText("z");
  page->ListBox->setCurrentRow(1);
  page->ButtonRemove->click();
  // After the removal no entry is selected, so the controls are disabled again.
  EXPECT_FALSE(page->ComboAttributes->isEnabled());
  Dialog->OKButtonClick();
  EXPECT_EQ(TavikSettings().Editor.CustomTokenAttris->AsString(), "z=Reserved word,");
}

// Default script.

TEST_F(SettingsDialog, TheDefaultScriptPageMovesItsThreeSettings) {
  // Type 0 belongs to the page that loads a file and type 1 to the page that holds a script. The
  // radio button ids are the same numbers.
  TavikSettings().Editor.DefaultScriptType->SetValue(int64_t(0));
  TavikSettings().Editor.DefaultScriptFile->SetValue(std::string("/tmp/start.tavik"));
  Dialog->show();
  TEditorDefaultFrame* page = Dialog->EditorDefaultFrame;
  EXPECT_EQ(page->Notebook1->currentWidget(), page->PageLoadFile);
  EXPECT_EQ(page->FileNameEdit1->text().toStdString(), "/tmp/start.tavik");
  EXPECT_EQ(page->Memo1->Text(), "begin\n  WriteLn('Hello World');\nend.");
  page->RadioItems->button(1)->click();
  EXPECT_EQ(page->Notebook1->currentWidget(), page->PageSetScript);
  page->Memo1->SetText("begin end.");
  Dialog->OKButtonClick();
  EXPECT_EQ(TavikSettings().Editor.DefaultScriptType->AsInteger(), 1);
  EXPECT_EQ(TavikSettings().Editor.DefaultScript->AsString(), "begin end.");
  // Switching the type leaves the file name alone, so the user can return to it later.
  EXPECT_EQ(TavikSettings().Editor.DefaultScriptFile->AsString(), "/tmp/start.tavik");
}

// Keybindings.

int IndexOf(const TTavikKeystrokes& Keys, int Command, int Nth = 0) {
  // Nth is counted down only on a match, since && stops at the first false part. With Nth = 1 the
  // first match compares 1 with 0 and leaves 0, and the second match is returned. Too few matches
  // give -1.
  for (int i = 0; i < int(Keys.size()); ++i)
    if (Keys[size_t(i)].Command == Command && Nth-- == 0) return i;
  return -1;
}

// Picks the binding's key and shift state through the page's controls.
void Rebind(TTavikEditorHotkeyFrame* Page, int Index, int Key, bool Ctrl, bool Shift) {
  // The selection comes first: the controls act on the selected binding, and selecting another one
  // loads that binding's values into them.
  Page->Tree->SetSelected(Page->NodeOf(Index));
  Page->ComboKey->setCurrentIndex(Page->ComboKey->findData(Key));
  Page->CheckboxCtrl->setChecked(Ctrl);
  Page->CheckboxShift->setChecked(Shift);
  Page->CheckboxAlt->setChecked(false);
}

TEST_F(SettingsDialog, KeybindingsAtTheirDefaultsWriteNoFile) {
  int calls = 0;
  auto guard = CountCalls(TavikSettings().Editor.Keystrokes, calls);
  Dialog->show();
  Dialog->OKButtonClick();
  // An empty setting stands for the default bindings, so no file is needed to describe them.
  EXPECT_EQ(TavikSettings().Editor.Keystrokes->AsString(), "");
  EXPECT_FALSE(TTavikFile::FileExists(TavikEnv::DataPath + "editor_keys.ini"));
  EXPECT_EQ(calls, 1);  // the followers hear of it though nothing changed
}

TEST_F(SettingsDialog, TheFirstBindingOfACommandIsTheOneEditedAndSaved) {
  // Created before any change, so the later lookups show that an editor already open picks up new
  // bindings.
  TTavikEditor follower(nullptr, UseKeystrokes);
  int calls = 0;
  auto guard = CountCalls(TavikSettings().Editor.Keystrokes, calls);
  Dialog->show();
  TTavikEditorHotkeyFrame* page = Dialog->EditorKeystrokesFrame;
  EXPECT_TRUE(page->CheckboxMeta->isHidden());
  EXPECT_FALSE(page->GroupBox1->isEnabled());
  // Copy has two default bindings, Ctrl+Ins first and Ctrl+C second. Only the first can be edited,
  // so the test needs both indexes.
  const int first = IndexOf(page->Keystrokes(), ecCopy), second = IndexOf(page->Keystrokes(), ecCopy, 1);
  ASSERT_GE(second, 0);
  EXPECT_EQ(page->NodeOf(first)->text(0).toStdString(), "Copy - Ctrl+Ins");

  // A later binding is shown but cannot be changed.
  page->Tree->SetSelected(page->NodeOf(second));
  EXPECT_EQ(page->GroupBox1->title().toStdString(), "Copy");
  EXPECT_FALSE(page->GroupBox1->isEnabled());

  Rebind(page, first, 'L', true, false);
  EXPECT_TRUE(page->GroupBox1->isEnabled());
  EXPECT_EQ(page->NodeOf(first)->text(0).toStdString(), "Copy - Ctrl+L");
  EXPECT_TRUE(page->NodeOf(first)->font(0).bold());
  EXPECT_FALSE(page->NodeOf(second)->font(0).bold());
  // A second command changed, then reset, loses its section.
  const int paste = IndexOf(page->Keystrokes(), ecPaste);
  Rebind(page, paste, 'P', true, true);
  EXPECT_TRUE(page->NodeOf(paste)->font(0).bold());
  // Resets the selected binding alone: Paste returns to its default while the change to Copy stays
  // and is saved.
  page->ButtonReset->click();
  EXPECT_FALSE(page->NodeOf(paste)->font(0).bold());
  EXPECT_EQ(page->Keystrokes()[size_t(paste)], page->DefaultKeystrokes()[size_t(paste)]);
  Dialog->OKButtonClick();

  const std::string file = TavikEnv::DataPath + "editor_keys.ini";
  EXPECT_EQ(TavikSettings().Editor.Keystrokes->AsString(), file);
  EXPECT_EQ(calls, 1);
  const TTavikIniFile ini(file);
  // Only commands that differ from their defaults get a section, so Paste leaves no trace in the
  // file.
  EXPECT_EQ(ini.ReadSections(), TStringArray{"ecCopy"});
  // The key is stored as its decimal code, 76 for 'L', and the shift state as a number, 4 for Ctrl
  // alone.
  EXPECT_EQ(ini.ReadString("ecCopy", "Key", ""), "76");
  EXPECT_EQ(ini.ReadString("ecCopy", "Shift", ""), "4");
  // An open editor follows, and the second binding stays.
  EXPECT_EQ(FindKeyCommand(follower.Keystrokes, 'L', ssCtrl), ecCopy);
  EXPECT_EQ(FindKeyCommand(follower.Keystrokes, 'C', ssCtrl), ecCopy);
  // Copy moved from Ctrl+Ins to Ctrl+L, so the old key is free and the lookup returns 0, meaning
  // no command.
  EXPECT_EQ(FindKeyCommand(follower.Keystrokes, uint16_t(EKeyCode::INSERT), ssCtrl), 0);

  // The next showing reads the file back; Reset Defaults drops it at once.
  Dialog->show();
  EXPECT_EQ(page->Keystrokes()[size_t(first)].Key, 'L');
  EXPECT_TRUE(page->NodeOf(first)->font(0).bold());
  page->ButtonResetDefaults->click();
  EXPECT_EQ(TavikSettings().Editor.Keystrokes->AsString(), "");
  EXPECT_EQ(FindKeyCommand(follower.Keystrokes, uint16_t(EKeyCode::INSERT), ssCtrl), ecCopy);
  EXPECT_FALSE(page->NodeOf(first)->font(0).bold());
}

// Colours.

// A user's click on the named entry.
void Choose(QListWidget* Box, const char* Caption) {
  // Without a match value(0) gives a null pointer and nothing gets selected. The exact match keeps
  // a colour name from hitting a longer one that contains it.
  Box->setCurrentItem(Box->findItems(Caption, Qt::MatchExactly).value(0));
}

TEST_F(SettingsDialog, ColorListsSelectStandardColorsAndAddCustomOnes) {
  TTavikColorListBox box;
  const int count = box.count();
  // A TColor holds red in the lowest byte, then green, then blue, so 0x0000FF is red.
  box.SelectColor(0x0000FF);
  EXPECT_EQ(box.currentItem()->text().toStdString(), "Red");
  box.SelectColor(NoAttributeColor);
  EXPECT_EQ(box.currentItem()->text().toStdString(), "Transparent");
  // This colour is not in the list, so an entry is added. Its bytes from the lowest up are 1, 2
  // and 3, the order the caption uses.
  box.SelectColor(0x030201);
  EXPECT_EQ(box.count(), count + 1);
  EXPECT_EQ(box.currentItem()->text().toStdString(), "Custom (1, 2, 3)");
  // The colour the custom entry picked is searched for past that entry.
  TColor chosen = -1;
  // Stands in for the colour dialog: true accepts the colour written to the reference. 0x654321
  // reads as red 0x21 = 33, green 0x43 = 67 and blue 0x65 = 101.
  box.OnPickCustom = [](TColor& Color) {
    Color = 0x654321;
    return true;
  };
  // Selects the colour again from inside the handler, so the box has to cope with a nested
  // selection and end on the new entry instead of row 0.
  box.OnSelect = [&](TColor Color) {
    chosen = Color;
    box.SelectColor(Color);
  };
  box.setCurrentRow(0);
  EXPECT_EQ(chosen, 0x654321);
  EXPECT_EQ(box.currentItem()->text().toStdString(), "Custom (33, 67, 101)");
  EXPECT_EQ(box.count(), count + 2);
  // A dialog left without a colour shows the colour from before.
  box.OnPickCustom = [](TColor&) { return false; };
  chosen = -1;
  // The current row had moved on to the picked colour, so going to row 0 is a change again and
  // opens the picker once more.
  box.setCurrentRow(0);
  EXPECT_EQ(chosen, -1);
  EXPECT_EQ(box.currentItem()->text().toStdString(), "Custom (33, 67, 101)");
}

TEST_F(SettingsDialog, TheColorPageShowsWhatTheAttributeHas) {
  Dialog->show();
  TEditorColorsFrame* page = Dialog->EditorColorsFrame;
  // Showing selects the first "Background": the editor's own colour.
  ASSERT_NE(page->SelectedAttribute(), nullptr);
  EXPECT_EQ(page->SelectedAttribute()->Name, "Editor.Background");
  EXPECT_EQ(page->LabelForeground->text().toStdString(), "Color");
  // isHidden tells whether the widget itself was hidden. isVisible would also be false for a
  // control whose page is not the current one.
  EXPECT_TRUE(page->BackgroundColorBox->isHidden());
  EXPECT_TRUE(page->AlphaPanel->isHidden());
  ASSERT_TRUE(page->SelectAttribute("Editor", "Selected"));
  EXPECT_EQ(page->LabelForeground->text().toStdString(), "Foreground");
  EXPECT_FALSE(page->BackgroundColorBox->isHidden());
  EXPECT_FALSE(page->AlphaPanel->isHidden());
  EXPECT_EQ(page->BackgroundAlphaEdit->value(), 220);
  page->BackgroundAlphaEdit->setValue(100);
  EXPECT_EQ(page->SelectedAttribute()->BackAlpha, 100);
  ASSERT_TRUE(page->SelectAttribute("Highlighter", "Comment"));
  EXPECT_EQ(page->CheckListBox1->item(0)->checkState(), Qt::Checked);  // comments are bold
  // Sets a bit behind the page's back. Ticking item 1 may add only its own bit, 2, so the result
  // has to be 1 | 2 | 8 = 11; rebuilding the style from the check marks alone would lose the 8.
  page->SelectedAttribute()->Style |= 8;
  page->CheckListBox1->item(1)->setCheckState(Qt::Checked);
  EXPECT_EQ(page->SelectedAttribute()->Style, 1 | 2 | 8);
  // The reset drops both added bits, leaving bold alone, and brings the check marks back in line
  // with the attribute.
  page->ButtonResetAttribute->click();
  EXPECT_EQ(page->SelectedAttribute()->Style, 1);
  EXPECT_EQ(page->CheckListBox1->item(1)->checkState(), Qt::Unchecked);
  // Every listed attribute has a group and a name.
  for (TTavikTreeNode* node : page->TreeView->GetItems())
    EXPECT_EQ(node->parent() == nullptr, node->childCount() > 0) << node->text(0).toStdString();
}

TEST_F(SettingsDialog, SavingTheColorsReachesAnOpenEditor) {
  TTavikEditor follower(nullptr, UseColors);
  const TColor before = follower.EditorColor();
  // The editor must not be red already, or the later checks could pass without any change
  // arriving.
  ASSERT_NE(before, 0x0000FF);
  int calls = 0;
  auto guard = CountCalls(TavikSettings().Editor.CustomColors, calls);
  Dialog->show();
  TEditorColorsFrame* page = Dialog->EditorColorsFrame;
  Choose(page->ForegoundColorBox, "Red");
  EXPECT_EQ(page->SelectedAttribute()->Foreground, 0x0000FF);
  EXPECT_EQ(page->Preview->EditorColor(), 0x0000FF);
  EXPECT_EQ(follower.EditorColor(), before);  // not before OK
  Dialog->OKButtonClick();
  const std::string file = TavikEnv::DataPath + "colors_editor.ini";
  EXPECT_TRUE(TTavikFile::FileExists(file));
  // The setting holds the path of the colour file and not the colours. A second save leaves the
  // path as it is, so followers have to be told even though the value is equal.
  EXPECT_EQ(TavikSettings().Editor.CustomColors->AsString(), file);
  EXPECT_EQ(follower.EditorColor(), 0x0000FF);
  EXPECT_EQ(calls, 1);
  // The same file again still tells the followers.
  Dialog->show();
  Dialog->OKButtonClick();
  EXPECT_EQ(calls, 2);
}

TEST_F(SettingsDialog, ColorEditsLeftByCancelAreDroppedWithoutAFile) {
  Dialog->show();
  TEditorColorsFrame* page = Dialog->EditorColorsFrame;
  const TColor original = page->SelectedAttribute()->Foreground;
  Choose(page->ForegoundColorBox, "Lime");
  Dialog->reject();
  // The new showing loads the attributes from the store again, which discards the rejected colour.
  Dialog->show();
  EXPECT_EQ(page->SelectedAttribute()->Foreground, original);
  EXPECT_EQ(TavikSettings().Editor.CustomColors->AsString(), "");
}

TEST_F(SettingsDialog, ColorFilesSaveUnderIniAndLoadBack) {
  Dialog->show();
  TEditorColorsFrame* page = Dialog->EditorColorsFrame;
  Choose(page->ForegoundColorBox, "Navy");
  // Only the last extension is replaced, so "mine.colors.txt" becomes "mine.colors.ini". The
  // setting points to the new file at once, without OK.
  page->SaveToFile(TavikEnv::DataPath + "mine.colors.txt");
  const std::string file = TavikEnv::DataPath + "mine.colors.ini";
  EXPECT_TRUE(TTavikFile::FileExists(file));
  EXPECT_EQ(TavikSettings().Editor.CustomColors->AsString(), file);
  // Navy is removed from the page first, so finding 0x800000 afterwards proves that it was read
  // from the file.
  page->ResetButton->click();
  EXPECT_NE(page->SelectedAttribute()->Foreground, 0x800000);
  page->LoadFromFile(file);
  EXPECT_EQ(page->SelectedAttribute()->Foreground, 0x800000);
  EXPECT_EQ(page->ForegoundColorBox->currentItem()->text().toStdString(), "Navy");
}

TEST_F(SettingsDialog, ColorsComeOnlyOverHttps) {
  Dialog->show();
  TEditorColorsFrame* page = Dialog->EditorColorsFrame;
  const TColor before = page->SelectedAttribute()->Foreground;
  std::string message;
  try {
    // If nothing is thrown, message stays empty and the search below fails. The text must name the
    // protocol, which sets this refusal apart from a failed connection.
    page->LoadFromURL("http://127.0.0.1:9/colors.ini");
  } catch (const std::exception& e) {
    message = e.what();
  }
  // Refused before any connection is tried.
  EXPECT_NE(message.find("Protocol \"http\""), std::string::npos) << message;
  EXPECT_EQ(page->SelectedAttribute()->Foreground, before);
}

}  // namespace
