// A script tab's file: what goes in comes out byte for byte, a save changes
// the file whole or not at all, and nothing the tab reads can block it.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <fcntl.h>
#include <unistd.h>
#include <utime.h>

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QTemporaryDir>
#include <QTimer>
#include <cerrno>
#include <ctime>
#include <filesystem>
#include <functional>

#include "core/fs.h"
#include "core/settings.h"
#include "ide/controls/component_button.h"
#include "ide/controls/dialog.h"
#include "ide/editor/editor.h"
#include "ide/shell/form_tabs.h"
#include "ide/shell/ide_tab.h"
#include "ide/widgets/gui_application.h"

namespace {

// Presses the button of that caption on the next dialog and keeps the
// dialog's message for the test.
std::shared_ptr<std::string> AnswerNextDialog(const std::string& Caption) {
  auto message = std::make_shared<std::string>("(no dialog)");
  QTimer::singleShot(0, [Caption, message] {
    for (QWidget* w : QApplication::topLevelWidgets()) {
      auto* dialog = dynamic_cast<TTavikDialog*>(w);
      if (dialog == nullptr || !dialog->isVisible()) continue;
      message->clear();
      for (QLabel* label : dialog->findChildren<QLabel*>()) *message += label->text().toStdString();
      for (TTavikButton* b : ChildrenOfClass<TTavikButton>(dialog->findChild<QWidget*>("buttons")))
        if (b->Caption() == Caption) b->Click();
    }
  });
  return message;
}

// Presses the key on the next dialog where the user's key goes, its focus
// widget, and keeps the caption of the button that had the focus.
std::shared_ptr<std::string> PressOnNextDialog(Qt::Key Key) {
  auto focused = std::make_shared<std::string>("(no dialog)");
  QTimer::singleShot(0, [Key, focused] {
    for (QWidget* w : QApplication::topLevelWidgets()) {
      auto* dialog = dynamic_cast<TTavikDialog*>(w);
      if (dialog == nullptr || !dialog->isVisible()) continue;
      auto* button = dynamic_cast<TTavikButton*>(dialog->focusWidget());
      *focused = button != nullptr ? button->Caption() : "(none)";
      QKeyEvent press(QEvent::KeyPress, Key, Qt::NoModifier);
      QApplication::sendEvent(dialog->focusWidget() != nullptr ? dialog->focusWidget() : dialog, &press);
      if (dialog->isVisible()) dialog->close();
    }
  });
  return focused;
}

// Sets the file's modification time that many seconds ahead, as another
// program writing it later would.
void TouchLater(const std::string& File, int Seconds) {
  struct stat st {};
  ASSERT_EQ(stat(File.c_str(), &st), 0);
  const struct utimbuf times {st.st_atime, st.st_mtime + Seconds};
  ASSERT_EQ(utime(File.c_str(), &times), 0);
}

class ScriptTabFiles : public ::testing::Test {
protected:
  void SetUp() override {
    CreateTavikSettings();
    Tabs = new TTavikTabsForm(&Main);
    Tab = Tabs->GetCurrentTab();
    if (Tab == nullptr) Tab = Tabs->AddTab();
    Dir = Folder.path().toStdString() + "/";
  }
  void TearDown() override {
    TTavikFile::AtomicWriteHook = nullptr;
    for (int i = 0; i < Tabs->GetTabCount(); i++) Tabs->GetTab(i)->MarkSaved();
    delete Tabs;
    FreeTavikSettings();
  }

  // Loads the bytes from a new file of that name; the tab keeps it.
  std::string LoadNew(const std::string& Name, const std::string& Bytes) {
    const std::string file = Dir + Name;
    EXPECT_TRUE(TTavikFile::FileWrite(file, Bytes));
    EXPECT_TRUE(Tab->Load(file)) << Name;
    return file;
  }

  void PressReturn() {
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, "\r");
    QApplication::sendEvent(Tab->Editor(), &press);
  }

  QWidget Main;
  TTavikTabsForm* Tabs = nullptr;
  TTavikScriptTab* Tab = nullptr;
  QTemporaryDir Folder;
  std::string Dir;
};

// Opening is no edit: nothing to undo, nothing to save; an edit undone
// is saved text again.
TEST_F(ScriptTabFiles, LoadedAndDefaultTextIsSavedWithNothingToUndo) {
  EXPECT_FALSE(Tab->IsModified());
  Tab->Editor()->undo();
  EXPECT_EQ(Tab->GetScript(), TavikSettings().Editor.DefaultScript->AsString());

  const std::string file = LoadNew("mine.tavik", "begin\n  WriteLn('mine');\nend.\n");
  Tab->Editor()->undo();
  EXPECT_EQ(Tab->GetScript(), "begin\n  WriteLn('mine');\nend.\n");
  EXPECT_FALSE(Tab->IsModified());
  EXPECT_EQ(Tab->Caption(), "mine");

  Tab->Editor()->SetCaret(3, 5);
  Tab->Editor()->SendScintilla(QsciScintillaBase::SCI_ADDTEXT, 1UL, "!");
  EXPECT_TRUE(Tab->IsModified());
  EXPECT_EQ(Tab->Caption(), "*mine");
  Tab->Editor()->undo();
  EXPECT_FALSE(Tab->IsModified());
  EXPECT_EQ(Tab->Caption(), "mine");
  // The state is the editor's save point, not a comparison of texts: an
  // edit taken back by hand is still an edit.
  Tab->Editor()->SendScintilla(QsciScintillaBase::SCI_ADDTEXT, 1UL, "!");
  Tab->Editor()->SendScintilla(QsciScintillaBase::SCI_DELETEBACK);
  EXPECT_EQ(Tab->GetScript(), "begin\n  WriteLn('mine');\nend.\n");
  EXPECT_TRUE(Tab->IsModified());
  Tab->Editor()->undo();
  Tab->Editor()->undo();
  EXPECT_FALSE(Tab->IsModified());
  ASSERT_TRUE(Tab->Save(file));
  EXPECT_EQ(TTavikFile::FileRead(file), "begin\n  WriteLn('mine');\nend.\n");
}

// Every byte comes back out; a file that is not text is shown read-only.
TEST_F(ScriptTabFiles, FilesComeBackByteForByteAndNonTextIsReadOnly) {
  const std::string png("\x89PNG\r\n\x1a\n\0\0\0\rIHDR\0\0\0\x10", 20);
  const std::string utf16("\xFF\xFEW\0r\0i\0t\0e\0\n\0", 14);
  const struct {
    const char* Name;
    std::string Bytes;
    bool ReadOnly;
  } cases[] = {
      {"image.png", png, true},
      {"utf16.tavik", utf16, true},
      {"nul.tavik", std::string("begin\0end.", 10), true},
      {"latin1.tavik", "// caf\xE9\r\nbegin end.", false},
      {"bom.tavik", "\xEF\xBB\xBF" "begin end.\r", false},
  };
  for (const auto& c : cases) {
    const std::string file = LoadNew(c.Name, c.Bytes);
    EXPECT_EQ(Tab->GetScript(), c.Bytes) << c.Name;
    EXPECT_EQ(Tab->Editor()->isReadOnly(), c.ReadOnly) << c.Name;
    EXPECT_FALSE(Tab->IsModified()) << c.Name;
    ASSERT_TRUE(Tab->Save(file));
    EXPECT_EQ(TTavikFile::FileRead(file), c.Bytes) << c.Name;
  }
  LoadNew("again.png", png);
  bool notice = false;
  for (QLabel* label : Tab->Editor()->findChildren<QLabel*>())
    notice |= label->text() == "This file is read only!" && label->isVisibleTo(Tab->Editor());
  EXPECT_TRUE(notice);
}

// A failed save says why and leaves the file and the tab as they were.
TEST_F(ScriptTabFiles, AFailedSaveChangesNothingAndGivesTheReason) {
  const std::string file = LoadNew("keep.tavik", "old text, longer than the new one");
  Tab->Editor()->SetText("new");
  TTavikFile::AtomicWriteHook = [](TTavikFile::EAtomicWriteStep s) {
    return s == TTavikFile::EAtomicWriteStep::WRITE ? ENOSPC : 0;
  };
  auto message = AnswerNextDialog("Ok");
  EXPECT_FALSE(Tab->Save(file));
  EXPECT_EQ(*message, "Unable to save script: No space left on device");
  EXPECT_EQ(TTavikFile::FileRead(file), "old text, longer than the new one");
  EXPECT_TRUE(Tab->IsModified());
  TTavikFile::AtomicWriteHook = nullptr;

  message = AnswerNextDialog("Ok");
  EXPECT_FALSE(Tab->Save(Dir + "missing/folder.tavik"));
  EXPECT_EQ(*message, "Unable to save script: No such file or directory");
  EXPECT_EQ(Tab->FileName(), file);
}

// A file made read-only after it was opened is not replaced unasked.
TEST_F(ScriptTabFiles, SavingAFileMadeReadOnlyAsks) {
  const std::string file = LoadNew("locked.tavik", "old");
  ASSERT_EQ(chmod(file.c_str(), 0444), 0);
  Tab->Editor()->SetText("new");
  auto message = AnswerNextDialog("No");
  EXPECT_FALSE(Tab->Save(file));
  EXPECT_EQ(*message, "File \"" + file + "\" is read-only.\nSave the script under another name?");
  EXPECT_EQ(TTavikFile::FileRead(file), "old");
  EXPECT_TRUE(Tab->IsModified());
  chmod(file.c_str(), 0644);
}

// Saving over a file another program changed asks first.
TEST_F(ScriptTabFiles, SaveAsksBeforeOverwritingAFileChangedOnDisk) {
  const std::string file = LoadNew("shared.tavik", "mine");
  Tab->Editor()->SetText("mine, edited");
  ASSERT_TRUE(TTavikFile::FileWrite(file, "theirs"));
  TouchLater(file, 10);

  auto message = AnswerNextDialog("Cancel");
  EXPECT_FALSE(Tab->Save(file));
  EXPECT_NE(message->find("has changed on disk"), std::string::npos) << *message;
  EXPECT_EQ(TTavikFile::FileRead(file), "theirs");
  EXPECT_TRUE(Tab->IsModified());

  AnswerNextDialog("Yes");  // reload
  EXPECT_FALSE(Tab->Save(file));
  EXPECT_EQ(Tab->GetScript(), "theirs");
  EXPECT_FALSE(Tab->IsModified());

  Tab->Editor()->SetText("mine again");
  ASSERT_TRUE(TTavikFile::FileWrite(file, "theirs again"));
  TouchLater(file, 20);
  AnswerNextDialog("No");  // overwrite
  EXPECT_TRUE(Tab->Save(file));
  EXPECT_EQ(TTavikFile::FileRead(file), "mine again");
  // Saved now: the next save asks nothing.
  Tab->Editor()->SetText("mine, once more");
  message = AnswerNextDialog("Cancel");
  EXPECT_TRUE(Tab->Save(file));
  EXPECT_EQ(*message, "(no dialog)");
}

// Run and Compile ask about a file changed on disk as Save does. Escape
// and Cancel write nothing, run nothing and ask again next time; with
// unsaved edits Return is Cancel too; Yes reloads as one edit that Ctrl+Z
// takes back; No overwrites (the run's save follows) and asks no more.
TEST_F(ScriptTabFiles, RunAsksAboutAFileChangedOnDiskAsSaveDoes) {
  const std::string file = LoadNew("shared.tavik", "mine");
  Tab->Editor()->SetText("mine, edited");
  ASSERT_TRUE(TTavikFile::FileWrite(file, "theirs"));
  TouchLater(file, 10);

  PressOnNextDialog(Qt::Key_Escape);
  EXPECT_TRUE(Tabs->CheckFileChanged());
  EXPECT_EQ(TTavikFile::FileRead(file), "theirs");
  EXPECT_EQ(Tab->GetScript(), "mine, edited");

  auto focused = PressOnNextDialog(Qt::Key_Return);
  EXPECT_TRUE(Tabs->CheckFileChanged());
  EXPECT_EQ(*focused, "Cancel");
  EXPECT_EQ(TTavikFile::FileRead(file), "theirs");
  EXPECT_EQ(Tab->GetScript(), "mine, edited");

  auto message = AnswerNextDialog("Yes");
  EXPECT_TRUE(Tabs->CheckFileChanged());
  EXPECT_NE(message->find("No overwrites it with this script; Cancel saves nothing."), std::string::npos) << *message;
  EXPECT_EQ(Tab->GetScript(), "theirs");
  EXPECT_FALSE(Tab->IsModified());
  QKeyEvent undo(QEvent::KeyPress, Qt::Key_Z, Qt::ControlModifier);
  QApplication::sendEvent(Tab->Editor(), &undo);
  EXPECT_EQ(Tab->GetScript(), "mine, edited");
  EXPECT_TRUE(Tab->IsModified());

  ASSERT_TRUE(TTavikFile::FileWrite(file, "theirs again"));
  TouchLater(file, 20);
  AnswerNextDialog("No");
  EXPECT_FALSE(Tabs->CheckFileChanged());
  message = AnswerNextDialog("Cancel");
  EXPECT_FALSE(Tabs->CheckFileChanged());
  QCoreApplication::processEvents();  // the unused answer goes now, not into the next dialog
  EXPECT_EQ(*message, "(no dialog)");

  // Without edits nothing is lost: Return reloads.
  Tab->MarkSaved();
  ASSERT_TRUE(TTavikFile::FileWrite(file, "theirs, third"));
  focused = PressOnNextDialog(Qt::Key_Return);
  EXPECT_TRUE(Tabs->CheckFileChanged());
  EXPECT_EQ(*focused, "Yes");
  EXPECT_EQ(Tab->GetScript(), "theirs, third");
}

// The file's times as they were, to the nanosecond, as cp -p, tar x and
// rsync -t leave them on the bytes they write.
void SetTimes(const std::string& File, const struct stat& Times) {
  const struct timespec times[2] = {Times.st_atim, Times.st_mtim};
  ASSERT_EQ(utimensat(AT_FDCWD, File.c_str(), times, 0), 0);
}

// Another program's change is asked about before a save whatever it did
// to the time stamp, and so is a name that now leads to another file; a
// file only touched, or written again with the same bytes, asks nothing.
TEST_F(ScriptTabFiles, SaveAsksAboutEveryOutsideChangeAndOnlyAboutThose) {
  const std::string mine = "mine!!";
  const std::string older = Dir + "older.tavik";
  const struct {
    const char* Change;
    std::function<void(const std::string& File, const struct stat& Loaded)> Make;
    bool Asks;
  } cases[] = {
      {"same size and time (cp -p)",
       [](const std::string& File, const struct stat& Loaded) {
         ASSERT_TRUE(TTavikFile::FileWrite(File, "THEIRS"));
         SetTimes(File, Loaded);
       },
       true},
      {"an older time",
       [](const std::string& File, const struct stat& Loaded) {
         ASSERT_TRUE(TTavikFile::FileWrite(File, "theirs, longer"));
         struct stat earlier = Loaded;
         earlier.st_mtim.tv_sec -= 3600;
         SetTimes(File, earlier);
       },
       true},
      {"a link to an older file",
       [&](const std::string& File, const struct stat& Loaded) {
         ASSERT_TRUE(TTavikFile::FileWrite(older, "an older file"));
         struct stat earlier = Loaded;
         earlier.st_mtim.tv_sec -= 3600;
         SetTimes(older, earlier);
         ASSERT_EQ(unlink(File.c_str()), 0);
         ASSERT_EQ(symlink(older.c_str(), File.c_str()), 0);
       },
       true},
      {"touched, the same bytes",
       [](const std::string& File, const struct stat& Loaded) {
         struct stat later = Loaded;
         later.st_mtim.tv_sec += 10;
         SetTimes(File, later);
       },
       false},
      {"the same bytes written anew under the old time",
       [&](const std::string& File, const struct stat& Loaded) {
         ASSERT_TRUE(TTavikFile::FileWrite(File + ".new", mine));
         SetTimes(File + ".new", Loaded);
         ASSERT_EQ(rename((File + ".new").c_str(), File.c_str()), 0);
       },
       false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Change);
    unlink(older.c_str());
    const std::string file = LoadNew("shared.tavik", mine);
    struct stat loaded {};
    ASSERT_EQ(lstat(file.c_str(), &loaded), 0);
    Tab->Editor()->SetText("edited");
    c.Make(file, loaded);
    const std::string before = TTavikFile::FileRead(file);

    auto message = AnswerNextDialog("Cancel");
    EXPECT_EQ(Tab->Save(file), !c.Asks);
    QCoreApplication::processEvents();  // an unused answer goes now
    EXPECT_EQ(*message != "(no dialog)", c.Asks) << *message;
    EXPECT_EQ(TTavikFile::FileRead(file), c.Asks ? before : "edited");
    struct stat now {};
    ASSERT_EQ(lstat(file.c_str(), &now), 0);
    EXPECT_EQ(S_ISLNK(now.st_mode), S_ISLNK(loaded.st_mode) || std::string(c.Change).find("link") != std::string::npos);
    if (S_ISLNK(now.st_mode)) {
      EXPECT_EQ(TTavikFile::FileRead(older), "an older file");
    }
    unlink(file.c_str());
  }
}

// A name that now leads to another file (a link put in its place) is asked
// about as such: the question names the file a save would write into, and
// neither Cancel nor Yes (which loads it) changes that file.
TEST_F(ScriptTabFiles, ANameThatNowLeadsToAnotherFileIsAskedAboutByThatFile) {
  const std::string file = LoadNew("shared.tavik", "mine");
  const std::string other = std::filesystem::canonical(Dir).string() + "/other.tavik";
  ASSERT_TRUE(TTavikFile::FileWrite(other, "another file"));
  Tab->Editor()->SetText("edited");
  ASSERT_EQ(unlink(file.c_str()), 0);
  ASSERT_EQ(symlink(other.c_str(), file.c_str()), 0);
  const std::string question = "File \"" + file + "\" now leads to another file, \"" + other +
                               "\".\nDo you want to load that file?\n\nNo overwrites \"" + other +
                               "\" with this script; Cancel saves nothing.";
  auto message = AnswerNextDialog("Cancel");
  EXPECT_FALSE(Tab->Save(file));
  EXPECT_EQ(*message, question);
  EXPECT_EQ(TTavikFile::FileRead(other), "another file");
  message = AnswerNextDialog("Yes");
  EXPECT_TRUE(Tabs->CheckFileChanged());
  EXPECT_EQ(*message, question);
  EXPECT_EQ(Tab->GetScript(), "another file");
  EXPECT_EQ(TTavikFile::FileRead(other), "another file");
  EXPECT_TRUE(std::filesystem::is_symlink(file));
}

// Once the coarse clock that stamps file times has passed the file's last
// change: a look at the file from then on cannot take a change in that
// tick for one of its own.
bool PassChangeTick(const std::string& File) {
  struct stat st {};
  if (stat(File.c_str(), &st) != 0) return false;
  for (struct timespec now {};;) {
    clock_gettime(CLOCK_REALTIME_COARSE, &now);
    if (now.tv_sec > st.st_ctim.tv_sec || (now.tv_sec == st.st_ctim.tv_sec && now.tv_nsec > st.st_ctim.tv_nsec))
      return true;
    usleep(1000);
  }
}

// A tool that rewrites the file as soon as it is saved (a formatter, a
// sync tool), right after the save's rename and before the tab looks at
// what it saved: its version is asked about at the next save, not taken
// for the tab's own and overwritten.
TEST_F(ScriptTabFiles, AChangeRightAfterTheSaveIsAskedAbout) {
  static std::string File;
  File = LoadNew("formatted.tavik", "mine");
  Tab->Editor()->SetText("mine, edited");
  TTavikFile::AtomicWriteHook = [](TTavikFile::EAtomicWriteStep s) {
    if (s == TTavikFile::EAtomicWriteStep::SYNC_FOLDER && !(TTavikFile::FileWrite(File, "MINE, EDITED") && PassChangeTick(File)))
      return EIO;
    return 0;
  };
  ASSERT_TRUE(Tab->Save(File));
  TTavikFile::AtomicWriteHook = nullptr;
  ASSERT_EQ(TTavikFile::FileRead(File), "MINE, EDITED");
  Tab->Editor()->SetText("mine, edited again");
  auto message = AnswerNextDialog("Cancel");
  EXPECT_FALSE(Tab->Save(File));
  EXPECT_NE(message->find("has changed on disk"), std::string::npos) << *message;
  EXPECT_EQ(TTavikFile::FileRead(File), "MINE, EDITED");
}

// A pipe, a device or a folder is never opened: a clear message instead
// of an IDE blocked for ever in open().
TEST_F(ScriptTabFiles, OnlyRegularFilesAreOpenedOrSaved) {
  const std::string pipe = Dir + "pipe.tavik";
  ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
  auto message = AnswerNextDialog("Ok");
  EXPECT_FALSE(Tabs->Open(pipe, true));
  EXPECT_EQ(*message, "Unable to load script: \"" + pipe + "\" is not a regular file");
  message = AnswerNextDialog("Ok");
  EXPECT_FALSE(Tabs->Open("/dev/zero", true));
  EXPECT_EQ(*message, "Unable to load script: \"/dev/zero\" is not a regular file");
  message = AnswerNextDialog("Ok");
  EXPECT_FALSE(Tab->Save(pipe));
  EXPECT_EQ(*message, "Unable to save script: Not a regular file");
}

// Return inserts the line end the file was loaded with.
TEST_F(ScriptTabFiles, NewLinesFollowTheFilesLineEnds) {
  const std::pair<const char*, const char*> cases[] = {
      {"x := 1;\r\ny := 2;", "x := 1;\r\n\r\ny := 2;"},
      {"x := 1;\ny := 2;", "x := 1;\n\ny := 2;"},
      {"x := 1;\ry := 2;", "x := 1;\r\ry := 2;"},
  };
  for (const auto& [loaded, expected] : cases) {
    LoadNew("eol.tavik", loaded);
    Tab->Editor()->SetCaret(1, 8);
    PressReturn();
    EXPECT_EQ(Tab->GetScript(), expected) << loaded;
  }
}

}  // namespace
