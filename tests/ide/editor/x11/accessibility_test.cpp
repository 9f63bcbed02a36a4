// The script editor with an assistive technology listening, as a screen
// reader has it on the AT-SPI bus: the copy of the text it keeps from what
// it is told follows every edit, and an edit of thousands of changes (a
// Replace All, its undo and redo) is told to it once, not once a change.
#include <gtest/gtest.h>

#include <QAccessible>
#include <QApplication>
#include <QCheckBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <cstdlib>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "ide/controls/component_theme.h"
#include "ide/editor/editor.h"
#include "ide/editor/editor_commands.h"
#include "ide/editor/editor_findreplace.h"
#include "ide/editor/editor_modifiedlines.h"
#include "ide/widgets/gui_application.h"
#include "tests/ide/accessibility_bus.h"

namespace {

bool BusStarted = false, Active = false;

// A text event as the bridge would pass it on to the screen reader.
struct TTold {
  QObject* Object;
  int Position;
  int Removed;  // characters
  QString Inserted;
};
std::vector<TTold> Told;

void Record(QAccessibleEvent* Event) {
  switch (Event->type()) {
    case QAccessible::TextInserted: {
      const auto* e = static_cast<QAccessibleTextInsertEvent*>(Event);
      Told.push_back({e->object(), e->changePosition(), 0, e->textInserted()});
      break;
    }
    case QAccessible::TextRemoved: {
      const auto* e = static_cast<QAccessibleTextRemoveEvent*>(Event);
      Told.push_back({e->object(), e->changePosition(), int(e->textRemoved().size()), {}});
      break;
    }
    case QAccessible::TextUpdated: {
      const auto* e = static_cast<QAccessibleTextUpdateEvent*>(Event);
      Told.push_back({e->object(), e->changePosition(), int(e->textRemoved().size()), e->textInserted()});
      break;
    }
    default:
      break;
  }
}

class AssistedEditing : public ::testing::Test {
protected:
  void SetUp() override {
    if (std::getenv("DISPLAY") == nullptr) GTEST_SKIP() << "no X display";
    if (!BusStarted) GTEST_SKIP() << "no AT-SPI bus (" << TAccessibilityBus::Launcher << ", dbus-daemon)";
    ASSERT_TRUE(Active) << "the accessibility bridge did not come up on the bus";
    Editor = std::make_unique<TTavikEditor>();
    Editor->resize(600, 400);
    Editor->show();
    FPrevious = QAccessible::installUpdateHandler(Record);
  }
  void TearDown() override {
    if (Editor) QAccessible::installUpdateHandler(FPrevious);
    Told.clear();
  }

  void Load(const std::string& Text) {
    Editor->SetText(Text);
    Editor->ResetChangedLines();
    QApplication::processEvents();
    Known = QString::fromStdString(Editor->Text());
    Told.clear();
  }
  // What the editor told since the last call, applied to the known text
  // (offsets count characters); the number of changes it was told.
  int TakeTold() {
    int count = 0;
    for (const TTold& t : Told)
      if (t.Object == Editor.get()) {
        Known.replace(t.Position, t.Removed, t.Inserted);
        ++count;
      }
    Told.clear();
    return count;
  }
  void Key(int KeyCode, Qt::KeyboardModifiers Modifiers, const QString& Text = {}) {
    QKeyEvent press(QEvent::KeyPress, KeyCode, Modifiers, Text);
    QKeyEvent release(QEvent::KeyRelease, KeyCode, Modifiers, Text);
    QApplication::sendEvent(Editor.get(), &press);
    QApplication::sendEvent(Editor.get(), &release);
  }
  void ReplaceAll(const std::string& Find, const std::string& With) {
    TTavikEditorReplace replace;
    replace.Editor = Editor.get();
    TTavikFindDialog* d = replace.Dialog();
    d->FindText->setText(QString::fromStdString(Find));
    d->ReplaceText->setText(QString::fromStdString(With));
    d->MatchCase->setChecked(true);
    d->WholeWord->setChecked(true);
    d->EntireScope->setChecked(true);
    d->PromptOnReplace->setChecked(false);
    replace.DialogReplace(true);
  }

  std::unique_ptr<TTavikEditor> Editor;
  QString Known;  // the text as the assistive technology knows it

private:
  QAccessible::UpdateHandler FPrevious = nullptr;
};

TEST_F(AssistedEditing, TheTextItKnowsFollowsEachEditToldOnce) {
  // A two-byte letter before every match: offsets that counted bytes would
  // drift from the text.
  std::string text;
  for (int i = 0; i < 300; ++i)
    text += "  Inc(Count, \xC3\xA4" + std::to_string(i) + ");\n  WriteLn('\xC3\xA4', Counter);\n";
  Load(text);
  const struct {
    const char* Name;
    std::function<void()> Edit;
  } edits[] = {
      {"a typed key", [&] {
         Editor->SetCaret(3, 3);
         Key(Qt::Key_X, Qt::NoModifier, "x");
       }},
      {"Replace All", [&] { ReplaceAll("Count", "Total"); }},
      {"Ctrl+Z", [&] { Key(Qt::Key_Z, Qt::ControlModifier); }},
      {"Edit > Redo", [&] { Editor->ExecuteCommand(ecRedo); }},
      {"Edit > Undo", [&] { Editor->ExecuteCommand(ecUndo); }},
      {"Backspace", [&] {
         Editor->SetCaret(4, 5);
         Key(Qt::Key_Backspace, Qt::NoModifier);
       }},
      {"a replacement that changes the length", [&] { ReplaceAll("Count", "N"); }},
  };
  for (const auto& e : edits) {
    const std::string before = Editor->Text();
    e.Edit();
    QApplication::processEvents();
    ASSERT_NE(Editor->Text(), before) << e.Name;
    EXPECT_EQ(TakeTold(), 1) << e.Name;
    EXPECT_EQ(Known.toStdString(), Editor->Text()) << e.Name;
  }
  // The editor's own listeners still hear of every change.
  using S = TTavikEditorModifiedLinesGutter::ELineState;
  EXPECT_EQ(Editor->ModifiedLinesGutter()->LineState(5), S::Modified);
  EXPECT_EQ(Editor->ModifiedLinesGutter()->LineState(6), S::Unchanged);
}

}  // namespace

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  // The bus comes before the application, which finds it as it starts.
  std::optional<TAccessibilityBus> bus;
  if (std::getenv("DISPLAY") != nullptr) {
    BusStarted = bus.emplace().Started();
    qputenv("QT_QPA_PLATFORM", "xcb");
  } else {
    qputenv("QT_QPA_PLATFORM", "offscreen");
  }
  gui::EnsureApplication();
  TavikComponentTheme = new TTavikComponentTheme();
  Active = BusStarted && TAccessibilityBus::WaitUntilActive();
  const int result = RUN_ALL_TESTS();
  delete TavikComponentTheme;
  TavikComponentTheme = nullptr;
  return result;
}
