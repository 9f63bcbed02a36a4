// The script editor with an assistive technology listening, as a screen
// reader has it on the AT-SPI bus: the copy of the text it keeps from what
// it is told follows every edit, and an edit of thousands of changes (a
// Replace All, its undo and redo) is told to it once, not once a change; a
// key at the end of a long file, and what the screen reader asks after it,
// costs what it costs at the top.
#include <gtest/gtest.h>

#include <QAccessible>
#include <QApplication>
#include <QCheckBox>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "ide/editor/editor.h"
#include "ide/editor/editor_commands.h"
#include "ide/editor/editor_findreplace.h"
#include "ide/editor/editor_modifiedlines.h"
#include "tests/ide/accessibility_bus.h"
#include "tests/ide/accessibility_tests_main.h"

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
std::optional<int> ToldCaret;  // the caret's offset it was told last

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
    case QAccessible::TextCaretMoved:
      ToldCaret = static_cast<QAccessibleTextCursorEvent*>(Event)->cursorPosition();
      break;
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
    ToldCaret.reset();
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
      {"a key typed over a selection", [&] {
         Editor->SetCaret(7, 3);
         Editor->SendScintilla(QsciScintillaBase::SCI_SETANCHOR, (unsigned long)Editor->Offset(9, 6));
         Key(Qt::Key_Y, Qt::NoModifier, "y");
       }},
      {"Return, with the new line's indent", [&] {
         Editor->SetCaret(10, 8);
         Key(Qt::Key_Return, Qt::NoModifier, "\r");
       }},
      {"an input method's text", [&] {
         Editor->SetCaret(12, 4);
         QInputMethodEvent commit;
         commit.setCommitString("\u00e4\u00f6");
         QApplication::sendEvent(Editor.get(), &commit);
       }},
      {"the screen reader's own edit", [&] {
         QAccessible::queryAccessibleInterface(Editor.get())->editableTextInterface()->replaceText(20, 30, "\u00e4z");
       }},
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



TEST_F(AssistedEditing, WhatItReadsCountsCharacters) {
  Load("  WriteLn('\xC3\xA4\xC3\xB6', x);\nend;\n");
  QAccessibleTextInterface* text = QAccessible::queryAccessibleInterface(Editor.get())->textInterface();
  ASSERT_NE(text, nullptr);
  EXPECT_EQ(text->text(0, -1), Known);
  EXPECT_EQ(text->characterCount(), Known.size());
  using A = QAccessible;
  const struct {
    const char* Name;
    std::function<QString(int*, int*)> Read;
    QString Expected;
    int Start, End;
  } reads[] = {
      {"a two-byte letter", [&](int* s, int* e) { return text->textAtOffset(12, A::CharBoundary, s, e); }, "\u00f6", 12, 13},
      {"a word", [&](int* s, int* e) { return text->textAtOffset(4, A::WordBoundary, s, e); }, "WriteLn", 2, 9},
      {"the word after", [&](int* s, int* e) { return text->textAfterOffset(4, A::WordBoundary, s, e); }, "('", 9, 11},
      {"the space before", [&](int* s, int* e) { return text->textBeforeOffset(4, A::WordBoundary, s, e); }, "  ", 0, 2},
      {"a word of two-byte letters", [&](int* s, int* e) { return text->textAtOffset(12, A::WordBoundary, s, e); },
       "\u00e4\u00f6", 11, 13},
      {"the second line", [&](int* s, int* e) { return text->textAtOffset(21, A::LineBoundary, s, e); }, "end;\n", 20, 25},
      {"the line before", [&](int* s, int* e) { return text->textBeforeOffset(21, A::LineBoundary, s, e); },
       "  WriteLn('\u00e4\u00f6', x);\n", 0, 20},
      {"nothing after the end", [&](int* s, int* e) { return text->textAfterOffset(21, A::LineBoundary, s, e); }, "", 25,
       25},
  };
  for (const auto& r : reads) {
    int start = -1, end = -1;
    EXPECT_EQ(r.Read(&start, &end), r.Expected) << r.Name;
    EXPECT_EQ(start, r.Start) << r.Name;
    EXPECT_EQ(end, r.End) << r.Name;
  }
  text->setSelection(0, 11, 15);
  int start = -1, end = -1;
  text->selection(0, &start, &end);
  EXPECT_EQ(Editor->selectedText(), "\u00e4\u00f6',");
  EXPECT_EQ(std::make_pair(start, end), std::make_pair(11, 15));
  text->setCursorPosition(13);
  EXPECT_EQ(text->cursorPosition(), 13);
  EXPECT_EQ(Editor->CaretColumn(), 16) << "the byte after the two letters";
  EXPECT_EQ(text->offsetAtPoint(text->characterRect(12).center()), 12);
}

// What a screen reader asks once the caret has moved: where the caret is and
// the line it is on.
struct TReading {
  int Caret = -1;
  QString Line;
};

TReading Read(QWidget* Control) {
  QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(Control);
  QAccessibleTextInterface* text = accessible != nullptr ? accessible->textInterface() : nullptr;
  if (text == nullptr) return {};
  TReading reading;
  reading.Caret = text->cursorPosition();
  int start = 0, end = 0;
  reading.Line = text->textAtOffset(reading.Caret, QAccessible::LineBoundary, &start, &end);
  return reading;
}

TEST_F(AssistedEditing, AKeyAtTheEndOfALongFileCostsWhatOneAtTheTopDoes) {
  // A two-byte letter on every line: an offset counted in bytes anywhere
  // shows as a wrong caret or line.
  constexpr int Lines = 200000;
  std::string text;
  for (int i = 0; i < Lines; ++i) text += "  WriteLn('\xC3\xA4', " + std::to_string(i) + ");\n";
  Load(text);
  TReading reading;
  // The best of a few runs of keys and input method texts typed at the end
  // of Line, each read as a screen reader reads it; top and end take turns, so that a busy machine
  // weighs on both alike. A run starts once the text up to the line is
  // styled: a key at the top leaves the rest of the file to style again in
  // idle time, which is no cost of the keys at the end.
  const auto typeAt = [&](int Line) {
    Editor->SetCaret(Line, int(Editor->LineText(Line).size()) + 1);
    const long lineStart = Editor->SendScintilla(QsciScintillaBase::SCI_POSITIONFROMLINE, (unsigned long)(Line - 1));
    const QDeadlineTimer deadline(60000);
    while (Editor->SendScintilla(QsciScintillaBase::SCI_GETENDSTYLED) < lineStart && !deadline.hasExpired())
      QApplication::processEvents();
    QApplication::processEvents();
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < 10; ++i) {
      if (i % 2 == 0) {
        Key(Qt::Key_X, Qt::NoModifier, "x");
      } else {
        QInputMethodEvent commit;
        commit.setCommitString("\u00e4");
        QApplication::sendEvent(Editor.get(), &commit);
      }
      QApplication::processEvents();
      reading = Read(Editor.get());
    }
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  };
  double top = 1e9, end = 1e9;
  for (int run = 0; run < 5; ++run)
    for (const int line : {1, Lines}) {
      const double seconds = typeAt(line);
      (line == 1 ? top : end) = std::min(line == 1 ? top : end, seconds);
      // What it was told and what it reads agree with the text.
      TakeTold();
      const std::string now = Editor->Text();
      ASSERT_EQ(Known.toStdString(), now) << "line " << line;
      const long caret = Editor->SendScintilla(QsciScintillaBase::SCI_GETCURRENTPOS);
      const int caretOffset = int(QString::fromStdString(now.substr(0, size_t(caret))).size());
      EXPECT_EQ(ToldCaret, caretOffset) << "line " << line;
      EXPECT_EQ(reading.Caret, caretOffset) << "line " << line;
      EXPECT_EQ(reading.Line, QString::fromStdString(Editor->LineText(line) + "\n")) << "line " << line;
    }
  QAccessibleTextInterface* accessibleText = QAccessible::queryAccessibleInterface(Editor.get())->textInterface();
  EXPECT_EQ(accessibleText->characterCount(), Known.size());
  RecordProperty("key_top_us", int(top * 1e5));
  RecordProperty("key_end_us", int(end * 1e5));
  EXPECT_LT(end, 4 * top) << "a key at the top " << top * 100 << " ms, at the end " << end * 100 << " ms";
}

}  // namespace

int main(int argc, char** argv) { return RunTestsOnAnAccessibilityBus(argc, argv, BusStarted, Active); }
