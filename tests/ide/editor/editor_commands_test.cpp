#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QTest>
#include <filesystem>
#include <fstream>

#include "core/settings.h"
#include "ide/editor/editor.h"
#include "ide/editor/editor_commands.h"
#include "target/platform/keycodes.h"
#include "tests/temp_dir.h"

namespace {

constexpr uint8_t S = ssShift, A = ssAlt, C = ssCtrl;

TEST(EditorCommands, DefaultBindingsInTableOrder) {
  TTavikKeystrokes keys;
  ResetDefaultKeystrokes(keys);
  ASSERT_EQ(keys.size(), 87u);
  // Spot rows across the table, by their 1-based number.
  const struct {
    int Row;
    uint16_t Key;
    uint8_t Shift;
    int Command;
  } rows[] = {
      {1, 38, 0, ecUp},           {10, 37, C | S, ecSelWordLeft}, {32, 45, C, ecCopy},
      {36, 8, 0, ecDeleteLastChar}, {37, 8, S, ecDeleteLastChar}, {40, 8, A | S, ecRedo},
      {43, 67, C, ecCopy},        {54, 49, A | S, 371},           {63, 48, A | S, 380},
      {64, 189, A | S, 381},      {65, 187, A | S, 382},          {66, 77, A, 383},
      {69, 9, S, ecShiftTab},     {76, 34, C | A | S, ecColSelPageBottom}, {82, 35, C | A | S, ecColSelEditorBottom},
      {83, 13, C, ecCodeComplete}, {84, 32, C | S, ecParamHint},  {85, 32, C, ecCompletionBox},
      {86, 191, C, ecCommentSelection}, {87, 68, C, ecDocumentation},
  };
  for (const auto& r : rows) EXPECT_EQ(keys[size_t(r.Row - 1)], (TTavikKeyBinding{r.Key, r.Shift, r.Command})) << r.Row;
  // The own commands are reserved in their order.
  EXPECT_EQ(ecParamHint, ecCompletionBox + 1);
  EXPECT_EQ(ecCodeComplete, ecCompletionBox + 4);
}

TEST(EditorCommands, NamesConvertBothWays) {
  ReserveEditorCommands();
  const struct {
    int Command;
    const char* Name;
  } cases[] = {
      {ecUp, "ecUp"},
      {ecSelectAll, "ecSelectAll"},
      {ecCompletionBox, "ecCompletionBox"},
      {ecDocumentation, "ecDocumentation"},
      {19000, "ecSynCompletionExecute"},
      {19001, "ecSynAutoCompletionExecute"},
      {371, "371"},  // fold commands have no name of their own
  };
  for (const auto& c : cases) {
    EXPECT_EQ(EditorCommandToName(c.Command), c.Name);
    EXPECT_EQ(NameToEditorCommand(c.Name), c.Command);
  }
  EXPECT_EQ(NameToEditorCommand("ecNoSuchThing"), 0);
  EXPECT_EQ(NameToEditorCommand("eccompletionbox"), 0);  // exact case
  EXPECT_EQ(EditorCommandToName(123456), "");
  EXPECT_TRUE(IsEditingCommand(ecChar));
  EXPECT_TRUE(IsEditingCommand(ecDuplicateSelection));
  EXPECT_FALSE(IsEditingCommand(ecCopy));
  EXPECT_FALSE(IsEditingCommand(ecUp));
}

TEST(EditorCommands, QtKeysMapToTheUnshiftedKey) {
  const struct {
    int Qt;
    uint16_t Key;
  } cases[] = {
      {Qt::Key_A, 65},       {Qt::Key_Z, 90},        {Qt::Key_1, 49},       {Qt::Key_Exclam, 49},
      {Qt::Key_ParenRight, 48}, {Qt::Key_Backtab, 9}, {Qt::Key_Tab, 9},      {Qt::Key_Return, 13},
      {Qt::Key_Enter, 13},   {Qt::Key_Minus, 189},    {Qt::Key_Underscore, 189}, {Qt::Key_Plus, 187},
      {Qt::Key_Equal, 187},  {Qt::Key_Slash, 191},    {Qt::Key_Question, 191}, {Qt::Key_PageUp, 33},
      {Qt::Key_End, 35},     {Qt::Key_F1, 112},       {Qt::Key_Delete, 46},  {Qt::Key_Shift, 0},
  };
  for (const auto& c : cases) EXPECT_EQ(QtKeyToKeyCode(c.Qt), c.Key) << c.Qt;
  EXPECT_EQ(QtModifiersToShift(int(Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier)), C | A | S);
}

TEST(EditorCommands, KeyCodesGoBackToTheirUnshiftedQtKey) {
  for (int code = 0; code < 256; ++code) {
    if (const int qt = KeyCodeToQtKey(uint16_t(code)); qt != 0) {
      EXPECT_EQ(QtKeyToKeyCode(qt), code) << code;
    }
  }
  EXPECT_EQ(KeyCodeToQtKey(uint16_t(EKeyCode::NUM_1)), Qt::Key_1);
  EXPECT_EQ(KeyCodeToQtKey(uint16_t(EKeyCode::OEM_MINUS)), Qt::Key_Minus);
  EXPECT_EQ(KeyCodeToQtKey(uint16_t(EKeyCode::NUMPAD_0)), 0);
  const struct {
    EKeyCode Key;
    uint8_t Shift;
    const char* Text;
  } cases[] = {
      {EKeyCode::C, C, "Ctrl+C"},           {EKeyCode::INSERT, C, "Ctrl+Ins"}, {EKeyCode::UP, C | S, "Ctrl+Shift+Up"},
      {EKeyCode::OEM_1, 0, ";"},            {EKeyCode::F5, A, "Alt+F5"},       {EKeyCode::NUMPAD_0, C, "Ctrl+NUMPAD_0"},
      {EKeyCode::NUMPAD_0, 0, "NUMPAD_0"},
  };
  for (const auto& c : cases) EXPECT_EQ(KeyCodeToText(uint16_t(c.Key), c.Shift), c.Text) << c.Text;
}

class KeyFile : public ::testing::Test {
protected:
  void TearDown() override { std::filesystem::remove(File); }
  std::string Write(const std::string& Text) {
    std::ofstream(File) << Text;
    return File;
  }
  std::string File = (ProcessTempFolder() / "tavik_editor_keys_test.ini").string();
};

TEST_F(KeyFile, RebindsTheFirstBindingOfACommand) {
  TTavikKeystrokes keys;
  ResetDefaultKeystrokes(keys);
  const TTavikKeystrokes defaults = keys;
  LoadEditorKeystrokesFromFile(keys, Write("[ecCopy]\nKey=76\nShift=4\n"
                                           "[ecUndo]\nKey=81\n"            // no Shift: ignored
                                           "[ecNoSuchThing]\nKey=1\nShift=0\n"
                                           "[371]\nKey=112\nShift=0\n"));
  EXPECT_EQ(keys[31], (TTavikKeyBinding{76, 4, ecCopy}));
  EXPECT_EQ(keys[42], (TTavikKeyBinding{67, 4, ecCopy}));  // Ctrl+C stays
  EXPECT_EQ(keys[53], (TTavikKeyBinding{112, 0, 371}));
  for (size_t i = 0; i < keys.size(); ++i) {
    if (i == 31 || i == 53) continue;
    EXPECT_EQ(keys[i], defaults[i]) << i;
  }
}

TEST_F(KeyFile, TheSettingRebindsEditorsThatUseIt) {
  CreateTavikSettings();
  {
    TTavikEditor withKeys(nullptr, UseKeystrokes), without(nullptr, 0);
    TavikSettings().Editor.Keystrokes->SetValue(Write("[ecCopy]\nKey=76\nShift=4\n"));
    EXPECT_EQ(FindKeyCommand(withKeys.Keystrokes, 76, C), ecCopy);
    EXPECT_EQ(FindKeyCommand(withKeys.Keystrokes, 45, C), 0);
    EXPECT_EQ(FindKeyCommand(without.Keystrokes, 45, C), ecCopy);
    // Ctrl+C still copies, Ctrl+L now too.
    withKeys.SetText("word");
    withKeys.SendScintilla(QsciScintillaBase::SCI_SETSEL, 0UL, 4L);
    QApplication::clipboard()->setText("");
    QTest::keyClick(&withKeys, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QApplication::clipboard()->text().toStdString(), "word");
    withKeys.SendScintilla(QsciScintillaBase::SCI_SETSEL, 0UL, 2L);
    QTest::keyClick(&withKeys, Qt::Key_L, Qt::ControlModifier);
    EXPECT_EQ(QApplication::clipboard()->text().toStdString(), "wo");
    TavikSettings().Editor.Keystrokes->SetDefault();
    EXPECT_EQ(FindKeyCommand(withKeys.Keystrokes, 45, C), ecCopy);
  }
  FreeTavikSettings();
}

TEST(EditorKeys, BoundKeysOnlyAreTakenFromShortcuts) {
  TTavikEditor editor;
  QKeyEvent bound(QEvent::ShortcutOverride, Qt::Key_Z, Qt::ControlModifier);
  QCoreApplication::sendEvent(&editor, &bound);
  EXPECT_TRUE(bound.isAccepted());
  QKeyEvent unbound(QEvent::ShortcutOverride, Qt::Key_F, Qt::ControlModifier);
  QCoreApplication::sendEvent(&editor, &unbound);
  EXPECT_FALSE(unbound.isAccepted());
  // Alt+Shift+1 reaches the fold command although Qt reports "!".
  int seen = 0;
  editor.AddCommandHook(&seen, [&](bool After, bool&, int& Command, std::string&) {
    if (!After) seen = Command;
  });
  QTest::keyClick(&editor, Qt::Key_Exclam, Qt::AltModifier | Qt::ShiftModifier);
  EXPECT_EQ(seen, 371);
  QTest::keyClick(&editor, Qt::Key_Backtab, Qt::ShiftModifier);
  EXPECT_EQ(seen, ecShiftTab);
  editor.RemoveCommandHook(&seen);
}

TEST(EditorKeys, FoldCommandsCloseBlocksByDepth) {
  TTavikEditor editor;
  editor.resize(300, 300);
  editor.show();
  editor.SetText("begin\n  begin\n    x;\n  end;\nend.\nbegin\nend.");
  auto expanded = [&](int Line) {
    return editor.SendScintilla(QsciScintillaBase::SCI_GETFOLDEXPANDED, (unsigned long)(Line - 1)) != 0;
  };
  QTest::keyClick(&editor, Qt::Key_At, Qt::AltModifier | Qt::ShiftModifier);  // Alt+Shift+2: level 2
  EXPECT_TRUE(expanded(1));
  EXPECT_FALSE(expanded(2));
  QTest::keyClick(&editor, Qt::Key_Exclam, Qt::AltModifier | Qt::ShiftModifier);  // level 1
  EXPECT_FALSE(expanded(1));
  EXPECT_FALSE(expanded(6));
  QTest::keyClick(&editor, Qt::Key_ParenRight, Qt::AltModifier | Qt::ShiftModifier);  // level 0: all open
  EXPECT_TRUE(expanded(1));
  EXPECT_TRUE(expanded(2));
  editor.SetCaret(3, 3);
  QTest::keyClick(&editor, Qt::Key_Underscore, Qt::AltModifier | Qt::ShiftModifier);  // fold the current block
  EXPECT_FALSE(expanded(2));
  EXPECT_TRUE(expanded(1));
  QTest::keyClick(&editor, Qt::Key_Plus, Qt::AltModifier | Qt::ShiftModifier);
  EXPECT_TRUE(expanded(2));
}

}  // namespace
