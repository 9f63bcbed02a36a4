#include "ide/shell/scriptbackup.h"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QApplication>
#include <QDir>
#include <QDockWidget>
#include <QMainWindow>
#include <QLabel>
#include <QMouseEvent>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <optional>
#include <thread>

#include "core/digest.h"
#include "core/env.h"
#include "core/fs.h"
#include "core/threading.h"
#include "core/settings.h"
#include "core/zip.h"
#include "ide/controls/colors.h"
#include "ide/controls/component_buttonpanel.h"
#include "ide/controls/component_splitter.h"
#include "ide/controls/component_theme.h"
#include "ide/controls/component_treeview.h"
#include "ide/ide_events.h"
#include "ide/editor/editor.h"
#include "ide/editor/editor_modifiedlines.h"
#include "ide/shell/form_backups.h"
#include "tests/ide/pump_events.h"
#include "tests/ide/resident_memory.h"

namespace {

std::string EntryText(const std::string& Archive, const std::string& Name) {
  const TByteArray data = ZipExtractEntry(Archive, Name);
  return std::string(data.begin(), data.end());
}

// Four bytes that, appended to Prefix, give the text the CRC-32 Wanted.
std::string ForgeCRC(const std::string& Prefix, uint32_t Wanted) {
  uint32_t table[256], reverse[256];
  for (uint32_t i = 0; i < 256; i++) {
    uint32_t c = i;
    for (int k = 0; k < 8; k++) c = c & 1 ? 0xEDB88320u ^ (c >> 1) : c >> 1;
    table[i] = c;
  }
  for (uint32_t i = 0; i < 256; i++) reverse[table[i] >> 24] = (table[i] << 8) ^ i;
  uint32_t x = Wanted ^ 0xFFFFFFFFu;
  for (int i = 0; i < 4; i++) x = (x << 8) ^ reverse[x >> 24];
  x ^= CRC32(Prefix.data(), int64_t(Prefix.size())) ^ 0xFFFFFFFFu;
  std::string patch;
  for (int i = 0; i < 4; i++) patch.push_back(char((x >> (8 * i)) & 0xFF));
  return Prefix + patch;
}

class Backups : public ::testing::Test {
protected:
  void SetUp() override {
    OutputLineHook = [this](const std::string& Line) {
      std::lock_guard lock(FLock);
      Lines.push_back(Line);
    };
  }
  void TearDown() override { OutputLineHook = nullptr; }
  std::vector<std::string> Take() {
    std::lock_guard lock(FLock);
    return std::exchange(Lines, {});
  }
  std::string Archive(const std::string& Title) { return Folder.path().toStdString() + "/" + Title + ".zip"; }
  void Pass(const std::vector<TScriptSnapshot>& Snapshot) {
    TTavikScriptBackup::Backup(Snapshot, Folder.path().toStdString());
  }

  QTemporaryDir Folder;
  std::mutex FLock;
  std::vector<std::string> Lines;
};

TEST_F(Backups, NewTextsOnlyNumberedInOrder) {
  Pass({{"a", "one"}, {"b", ""}});
  Pass({{"a", "one"}});  // unchanged
  Pass({{"a", "two"}, {"a", "two"}});  // one entry for both tabs
  Pass({{"a", "one"}});  // back to a stored state
  Pass({{"a", "three"}, {"a", "four"}});
  EXPECT_EQ(ZipReadEntries(Archive("a")), (TStringArray{"0", "1", "2", "3"}));
  EXPECT_EQ(EntryText(Archive("a"), "0"), "one");
  EXPECT_EQ(EntryText(Archive("a"), "3"), "four");
  EXPECT_EQ(Take(), (std::vector<std::string>{"Backed up a", "Backed up a", "Backed up a", "Backed up a"}));
  EXPECT_FALSE(std::filesystem::exists(Archive("b")));
}

TEST_F(Backups, ACollidingTextIsStoredAndNothingIsReplaced) {
  const std::string first = "begin WriteLn('first'); end.";
  const std::string forged = ForgeCRC("begin WriteLn('other'); end.", CRC32(first.data(), int64_t(first.size())));
  ASSERT_EQ(CRC32(forged.data(), int64_t(forged.size())), CRC32(first.data(), int64_t(first.size())));
  Pass({{"x", first}, {"x", forged}});
  EXPECT_EQ(ZipReadEntries(Archive("x")), (TStringArray{"0", "1"}));
  EXPECT_EQ(EntryText(Archive("x"), "1"), forged);

  // An entry removed by hand leaves "1" as the last; the next copy takes a
  // free number instead of replacing it.
  ZipAppend(Archive("y"), "1", "kept");
  Pass({{"y", "new"}});
  EXPECT_EQ(EntryText(Archive("y"), "1"), "kept");
  EXPECT_EQ(ZipReadEntries(Archive("y")).size(), 2u);
}

TEST_F(Backups, AnUnwritableArchiveIsReportedAndThePassGoesOn) {
  if (geteuid() == 0) {
    // Permissions do not stop root: a folder where the archive should be
    // makes the write fail instead.
    std::filesystem::create_directory(Archive("x"));
  } else {
    ASSERT_EQ(chmod(Folder.path().toStdString().c_str(), 0500), 0);
  }
  Pass({{"x", "text"}, {"ok", "more"}});
  chmod(Folder.path().toStdString().c_str(), 0700);
  const std::vector<std::string> lines = Take();
  ASSERT_GE(lines.size(), 1u);
  EXPECT_EQ(lines[0].rfind("Failed to backup \"", 0), 0u) << lines[0];
  if (geteuid() == 0) {
    EXPECT_EQ(lines.back(), "Backed up ok");
  }
}

// An archive is replaced as the IDE's other files are: a write failing at
// any step after libzip made the new archive leaves the old one whole and
// no temporary file, and a linked archive is written at its target, with
// its permissions.
TEST_F(Backups, AFailedArchiveWriteKeepsTheOldArchive) {
  using EStep = TTavikFile::EAtomicWriteStep;
  static EStep stopAt;
  const std::string archive = Archive("a");
  ASSERT_TRUE(TTavikScriptBackup::BackupScript(archive, "old"));
  const std::string old = TTavikFile::FileRead(archive);
  for (EStep step : {EStep::SYNC, EStep::CLOSE, EStep::RENAME}) {
    stopAt = step;
    TTavikFile::AtomicWriteHook = [](EStep s) { return s == stopAt ? ENOSPC : 0; };
    EXPECT_THROW(TTavikScriptBackup::BackupScript(archive, "new"), std::exception) << int(step);
    TTavikFile::AtomicWriteHook = nullptr;
    EXPECT_TRUE(TTavikFile::FileRead(archive) == old) << int(step);
    EXPECT_EQ(QDir(Folder.path()).entryList(QDir::Files).join(","), "a.zip") << int(step);
  }

  std::filesystem::create_directory(Folder.path().toStdString() + "/real");
  const std::string target = Folder.path().toStdString() + "/real/l.zip";
  ASSERT_TRUE(TTavikScriptBackup::BackupScript(target, "one"));
  ASSERT_EQ(chmod(target.c_str(), 0640), 0);
  std::filesystem::create_symlink("real/l.zip", Archive("l"));
  ASSERT_TRUE(TTavikScriptBackup::BackupScript(Archive("l"), "two"));
  EXPECT_TRUE(std::filesystem::is_symlink(Archive("l")));
  EXPECT_EQ(ZipReadEntries(target), (TStringArray{"0", "1"}));
  struct stat st {};
  ASSERT_EQ(stat(target.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0640u);
  EXPECT_EQ(QDir(Folder.path() + "/real").entryList(QDir::Files).join(","), "l.zip");
}

TEST_F(Backups, BackToBackTicksKeepTheArchiveValid) {
  CreateTavikSettings();
  const std::string saved = TavikEnv::BackupsPath;
  TavikEnv::BackupsPath = Folder.path().toStdString();
  {
    TTavikScriptBackup backup;
    int started = 0;
    for (int i = 0; i < 20; i++) {
      // Ticks while a pass runs are skipped.
      if (backup.StartPass({{"busy", "text " + std::to_string(i)}})) started++;
    }
    backup.WaitForPass();
    EXPECT_GE(started, 1);
    const TStringArray names = ZipReadEntries(Archive("busy"));
    EXPECT_EQ(names.size(), size_t(started));
    for (const std::string& name : names) EXPECT_EQ(EntryText(Archive("busy"), name).rfind("text ", 0), 0u);
  }
  TavikEnv::BackupsPath = saved;
  FreeTavikSettings();
}

// Two IDEs on one data folder back up the same title at the same moments:
// every copy of both lands in the archive, none replaces another's.
TEST_F(Backups, TwoProcessesAppendingToOneArchiveKeepEveryCopy) {
  constexpr int COPIES = 15;
  const std::string archive = Archive("shared");
  const auto append = [&](const std::string& Who) {
    for (int i = 0; i < COPIES; i++) TTavikScriptBackup::BackupScript(archive, Who + " " + std::to_string(i));
  };
  const pid_t child = fork();
  if (child == 0) {
    try {
      append("child");
    } catch (...) {
      _exit(1);
    }
    _exit(0);
  }
  append("parent");
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_EQ(WEXITSTATUS(status), 0);
  std::vector<std::string> texts;
  for (const std::string& name : ZipReadEntries(archive)) texts.push_back(EntryText(archive, name));
  std::sort(texts.begin(), texts.end());
  std::vector<std::string> expected;
  for (const char* who : {"child", "parent"})
    for (int i = 0; i < COPIES; i++) expected.push_back(std::string(who) + " " + std::to_string(i));
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(texts, expected);
}

// A pass killed while it writes leaves two temporaries beside the archive
// (ours, and the archive library's made from it); the next start removes
// them, and nothing else: no file of the user's that looks alike, no
// temporary of a writer that still runs, no folder or link by such a name.
TEST_F(Backups, TheNextStartRemovesWhatAKilledPassLeft) {
  const std::string folder = Folder.path().toStdString();
  const auto temporaries = [&] {
    std::vector<std::string> found;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
      if (entry.path().filename().string().starts_with(".big.zip.tavik-tmp-")) found.push_back(entry.path().string());
    return found;
  };
  pid_t child = 0;
  for (int attempt = 0; attempt < 5 && temporaries().size() != 2; attempt++) {
    child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      // Bytes that do not pack, so that the library writes for a while.
      std::string big(size_t(48) << 20, '\0');
      uint64_t x = 88172645463325252ull;
      for (char& c : big) {
        x ^= x << 13, x ^= x >> 7, x ^= x << 17;
        c = char(x);
      }
      TTavikScriptBackup::Backup({{"big", big}}, folder);
      _exit(0);
    }
    // Stopped once both are there, and then killed.
    bool caught = false;
    while (!caught && waitpid(child, nullptr, WNOHANG) == 0) {
      if (temporaries().size() < 2) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        continue;
      }
      kill(child, SIGSTOP);
      caught = temporaries().size() == 2;
      if (!caught) kill(child, SIGCONT);
    }
    kill(child, SIGKILL);
    waitpid(child, nullptr, 0);
  }
  ASSERT_EQ(temporaries().size(), 2u);
  const std::string gone = std::to_string(child);
  const std::string kept[] = {
      "big.zip.tmp",
      ".big.zip.tavik-tmp-1-5",  // its writer runs
      ".notes.txt.tavik-tmp-",
      "mine.zip",
  };
  for (const std::string& name : kept) ASSERT_TRUE(TTavikFile::FileWrite(folder + "/" + name, "mine"));
  std::filesystem::create_directory(folder + "/.dir.zip.tavik-tmp-" + gone + "-1");
  std::filesystem::create_symlink("mine.zip", folder + "/.link.zip.tavik-tmp-" + gone + "-2");

  CreateTavikSettings();
  const std::string saved = TavikEnv::BackupsPath;
  TavikEnv::BackupsPath = folder;
  {
    TTavikScriptBackup backup;
    backup.WaitForPass();
  }
  TavikEnv::BackupsPath = saved;
  FreeTavikSettings();
  std::vector<std::string> left;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) left.push_back(entry.path().filename().string());
  std::sort(left.begin(), left.end());
  EXPECT_EQ(left, (std::vector<std::string>{".big.zip.tavik-tmp-1-5", ".dir.zip.tavik-tmp-" + gone + "-1",
                                            ".link.zip.tavik-tmp-" + gone + "-2", ".notes.txt.tavik-tmp-",
                                            "big.zip.tmp", "mine.zip"}));
}

TEST_F(Backups, TheTimerFollowsTheSettings) {
  CreateTavikSettings();
  {
    TTavikScriptBackup backup;
    EXPECT_TRUE(backup.Timer->isActive());
    EXPECT_EQ(backup.Timer->interval(), 3 * 60000);
    TavikSettings().ScriptBackup.Interval->SetValue(int64_t(0));
    EXPECT_FALSE(backup.Timer->isActive());
    TavikSettings().ScriptBackup.Interval->SetValue(int64_t(5));
    EXPECT_TRUE(backup.Timer->isActive());
    EXPECT_EQ(backup.Timer->interval(), 5 * 60000);
    TavikSettings().ScriptBackup.Enabled->SetValue(false);
    EXPECT_FALSE(backup.Timer->isActive());
  }
  FreeTavikSettings();
}

TEST_F(Backups, TheWindowListsArchivesAndPreviewsCopies) {
  Pass({{"first", "one"}, {"first", "two"}, {"second.zip.old", "three"}});
  ASSERT_TRUE(TTavikFile::FileWrite(Folder.path().toStdString() + "/broken.zip", "not a zip"));
  std::vector<TBackupFile> backups = LoadBackups(Folder.path().toStdString());
  std::sort(backups.begin(), backups.end(), [](auto& a, auto& b) { return a.Name < b.Name; });
  ASSERT_EQ(backups.size(), 3u);
  EXPECT_EQ(backups[0].Name, "broken");
  EXPECT_TRUE(backups[0].Entries.empty());
  EXPECT_EQ(backups[1].Name, "first");
  ASSERT_EQ(backups[1].Entries.size(), 2u);
  EXPECT_EQ(backups[1].Entries[1].Entry, "1");
  EXPECT_EQ(backups[1].Entries[1].Size, 3);
  // "Short date, long time": 2026-12-27 18:30:00 under the program's format.
  EXPECT_EQ(std::count(backups[1].Entries[0].Name.begin(), backups[1].Entries[0].Name.end(), ':'), 2);
  EXPECT_EQ(backups[2].Name, "second.old");

  const std::string saved = TavikEnv::BackupsPath;
  TavikEnv::BackupsPath = Folder.path().toStdString();
  TTavikBackupsForm form;
  form.Refresh();
  while (form.Loading()) {
    DrainMainThreadQueue();
    QApplication::processEvents();
  }
  EXPECT_EQ(form.TreeView->Tree->topLevelItemCount(), 3);
  // Within a minute of the last load the list stays as it is.
  Pass({{"third", "four"}});
  form.Refresh();
  EXPECT_FALSE(form.Loading());
  EXPECT_EQ(form.TreeView->Tree->topLevelItemCount(), 3);
  TavikEnv::BackupsPath = saved;

  QTreeWidgetItem* first = nullptr;
  for (int i = 0; i < 3; i++)
    if (form.TreeView->Tree->topLevelItem(i)->text(0) == "first") first = form.TreeView->Tree->topLevelItem(i);
  ASSERT_NE(first, nullptr);
  form.TreeView->SetSelected(first->child(1));
  // Read on a worker, shown when read.
  EXPECT_TRUE(Pump([&] { return !form.Editor->isHidden(); }));
  EXPECT_EQ(form.Editor->Text(), "two");
  EXPECT_TRUE(form.Editor->isReadOnly());
  form.TreeView->SetSelected(first);
  EXPECT_TRUE(form.Editor->isHidden());
  EXPECT_EQ(form.RightPanel->text().toStdString(), "(no file selected)");
}

}  // namespace

namespace {

TEST(BackupsWindow, DockedItHasNoCancel) {
  TavikIDEEvents = new TTavikIDEEvents();
  {
    QDockWidget site;
    auto* form = new TTavikBackupsForm();
    site.setWidget(form);
    TavikIDEEvents->Notify(ETavikIDEEvent::DOCK_DOCKED, &site);
    EXPECT_TRUE(form->ButtonPanel->ButtonCancel->isHidden());
    TavikIDEEvents->Notify(ETavikIDEEvent::DOCK_FLOATING, &site);
    EXPECT_FALSE(form->ButtonPanel->ButtonCancel->isHidden());
    QWidget other;
    TavikIDEEvents->Notify(ETavikIDEEvent::DOCK_DOCKED, &other);  // another site's move
    EXPECT_FALSE(form->ButtonPanel->ButtonCancel->isHidden());
    while (form->Loading()) {
      DrainMainThreadQueue();
      QApplication::processEvents();
    }
  }
  delete TavikIDEEvents;
  TavikIDEEvents = nullptr;
}

// A layout docks the window without a dock event: shown docked, it has no
// Cancel, loads its list at once, and a previewed copy fills its panel.
TEST(BackupsWindow, ShownDockedByALayoutItLoadsAndPreviewsAtFullSize) {
  QTemporaryDir folder;
  ZipAppend(folder.filePath("script.zip").toStdString(), "", "begin end.");
  const std::string saved = TavikEnv::BackupsPath;
  TavikEnv::BackupsPath = folder.path().toStdString() + "/";
  QMainWindow main;
  main.setCentralWidget(new QWidget(&main));
  auto* site = new QDockWidget(&main);
  auto* form = new TTavikBackupsForm();
  site->setWidget(form);
  main.addDockWidget(Qt::BottomDockWidgetArea, site);
  main.resize(800, 600);
  main.show();
  QTreeWidget* tree = form->TreeView->Tree;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while ((tree->topLevelItemCount() == 0 || form->Loading()) && std::chrono::steady_clock::now() < deadline) {
    DrainMainThreadQueue();
    QApplication::processEvents();
  }
  TavikEnv::BackupsPath = saved;
  EXPECT_TRUE(form->ButtonPanel->ButtonCancel->isHidden());
  ASSERT_EQ(tree->topLevelItemCount(), 1);
  ASSERT_EQ(tree->topLevelItem(0)->childCount(), 1);
  form->TreeView->SetSelected(tree->topLevelItem(0)->child(0));
  ASSERT_TRUE(Pump([&] { return !form->Editor->isHidden(); }));
  EXPECT_EQ(form->Editor->Text(), "begin end.");
  EXPECT_EQ(form->Editor->ModifiedLinesGutter()->LineState(1), TTavikEditorModifiedLinesGutter::ELineState::Unchanged);
  EXPECT_EQ(form->Editor->size(), form->Editor->parentWidget()->size());
  EXPECT_GT(form->Editor->width(), form->width() / 2);
}

// The list is read from the archives' directories: no copy is unpacked
// until it is chosen, and one too long to preview is not unpacked for it.
TEST(BackupsWindow, ACopyIsReadOnlyWhenChosenAndALongOneIsNotPreviewed) {
  QTemporaryDir folder;
  const std::string archive = folder.filePath("big.zip").toStdString();
  const int64_t mib = int64_t{1} << 20;
  const size_t longSize = size_t(TTavikBackupsForm::PreviewLimit + 1), shownSize = size_t(48 * mib);
  ZipAppend(archive, "", "begin end.");
  ZipAppend(archive, "", std::string(longSize, 'x'));
  ZipAppend(archive, "", std::string(shownSize, 'y'));
  const std::string saved = TavikEnv::BackupsPath;
  TavikEnv::BackupsPath = folder.path().toStdString() + "/";
  TTavikBackupsForm form;
  ResetPeakResident();
  const int64_t before = ResidentBytes();
  form.Refresh();
  while (form.Loading()) {
    DrainMainThreadQueue();
    QApplication::processEvents();
  }
  TavikEnv::BackupsPath = saved;
  QTreeWidget* tree = form.TreeView->Tree;
  ASSERT_EQ(tree->topLevelItemCount(), 1);
  ASSERT_EQ(tree->topLevelItem(0)->childCount(), 3);
  // 112 MiB of copies, read neither by the loader nor by the tree.
  EXPECT_LT(PeakResidentBytes() - before, 24 * mib);

  QTreeWidgetItem* copies = tree->topLevelItem(0);
  ResetPeakResident();
  const int64_t listed = ResidentBytes();
  form.TreeView->SetSelected(copies->child(1));
  EXPECT_TRUE(form.Editor->isHidden());
  EXPECT_NE(form.RightPanel->text().toStdString().find("too long to preview"), std::string::npos)
      << form.RightPanel->text().toStdString();
  EXPECT_LT(PeakResidentBytes() - listed, 24 * mib);

  form.TreeView->SetSelected(copies->child(2));
  ASSERT_TRUE(Pump([&] { return !form.Editor->isHidden(); }));
  EXPECT_TRUE(form.Editor->Text() == std::string(shownSize, 'y'));
  form.TreeView->SetSelected(copies->child(0));
  EXPECT_TRUE(Pump([&] { return !form.Editor->isHidden() && form.Editor->Text() == "begin end."; }));
  form.TreeView->SetSelected(copies);
  EXPECT_TRUE(form.Editor->isHidden());
  EXPECT_EQ(form.RightPanel->text().toStdString(), "(no file selected)");
}

// Whether a thread of this process waits in flock(), as a reader does for
// the backup writer of another IDE.
bool AThreadWaitsForALock() {
  for (const auto& task : std::filesystem::directory_iterator("/proc/self/task")) {
    std::ifstream file(task.path() / "syscall");
    long number = -1;
    if (file >> number && number == SYS_flock) return true;
  }
  return false;
}

// Another IDE's backup writer in the midst of an append: it holds the
// archives' lock while the archive is half written, until Finish.
class THalfWrittenArchive {
public:
  explicit THalfWrittenArchive(const std::string& Archive) : FArchive(Archive), FSound(TTavikFile::FileRead(Archive)) {
    EXPECT_EQ(pipe(FHeld), 0);
    EXPECT_EQ(pipe(FGo), 0);
    const std::string folderName = TTavikPath::PathExtractDir(Archive);
    FWriter = fork();
    if (FWriter == 0) {
      // Only system calls here: the folder's lock as the writer takes it.
      const int folder = open(folderName.c_str(), O_RDONLY | O_DIRECTORY);
      const int file = open(Archive.c_str(), O_WRONLY | O_TRUNC);
      char go = 0;
      const bool ready = folder >= 0 && flock(folder, LOCK_EX) == 0 && file >= 0 &&
                         write(file, FSound.data(), FSound.size() / 2) == ssize_t(FSound.size() / 2) &&
                         write(FHeld[1], "h", 1) == 1 && read(FGo[0], &go, 1) == 1;
      _exit(ready && pwrite(file, FSound.data(), FSound.size(), 0) == ssize_t(FSound.size()) ? 0 : 1);
    }
    char held = 0;
    EXPECT_EQ(read(FHeld[0], &held, 1), 1);
  }
  // The append done: the archive whole again, the lock given back.
  void Finish() {
    if (FWriter <= 0) return;
    EXPECT_EQ(write(FGo[1], "g", 1), 1);
    int status = -1;
    EXPECT_EQ(waitpid(std::exchange(FWriter, 0), &status, 0) > 0 && WIFEXITED(status) ? WEXITSTATUS(status) : -1, 0);
  }
  ~THalfWrittenArchive() {
    Finish();
    for (int fd : {FHeld[0], FHeld[1], FGo[0], FGo[1]}) close(fd);
  }

private:
  std::string FArchive, FSound;
  int FHeld[2] = {-1, -1}, FGo[2] = {-1, -1};
  pid_t FWriter = 0;
};

// The window reads an archive, for its list or a copy's preview, while no
// backup writer changes it: an archive being appended to is read once the
// append is done, whole, not while it is half written (which looks like a
// damaged archive). Meanwhile the window says that it waits, where the list
// or the preview would be.
TEST(BackupsWindow, AnArchiveBeingAppendedToIsReadOnceTheAppendIsDone) {
  QTemporaryDir folder;
  const std::string archive = folder.filePath("copy.zip").toStdString();
  ZipAppend(archive, "", "the stored text");
  const std::string saved = TavikEnv::BackupsPath;
  TavikEnv::BackupsPath = folder.path().toStdString() + "/";
  TTavikBackupsForm form;
  const auto panel = [&] { return form.RightPanel->text().toStdString(); };
  const std::string waiting = "(waiting for another Tavik that is using the Backups folder)";

  std::optional<THalfWrittenArchive> writer(std::in_place, archive);
  form.Refresh();
  ASSERT_TRUE(Pump([&] { return !form.Loading() || AThreadWaitsForALock(); }));
  EXPECT_TRUE(Pump([&] { return panel() == waiting; }, 5000)) << panel();
  EXPECT_TRUE(form.Loading());
  writer.reset();
  ASSERT_TRUE(Pump([&] { return !form.Loading(); }));
  TavikEnv::BackupsPath = saved;
  QTreeWidget* tree = form.TreeView->Tree;
  ASSERT_EQ(tree->topLevelItemCount(), 1);
  ASSERT_EQ(tree->topLevelItem(0)->childCount(), 1);
  EXPECT_EQ(panel(), "(no file selected)");

  const auto read = [&] { return (panel() != "(reading)" && panel() != waiting) || !form.Editor->isHidden(); };
  writer.emplace(archive);
  form.TreeView->SetSelected(tree->topLevelItem(0)->child(0));
  ASSERT_TRUE(Pump([&] { return read() || AThreadWaitsForALock(); }));
  EXPECT_TRUE(Pump([&] { return panel() == waiting; }, 5000)) << panel();
  writer.reset();
  ASSERT_TRUE(Pump(read));
  EXPECT_FALSE(form.Editor->isHidden()) << form.RightPanel->text().toStdString();
  EXPECT_EQ(form.Editor->Text(), "the stored text");
}

// The splitter is flat in the panel colour; under the pointer an inset of
// 3 pixels takes the hover colour.
TEST(BackupsWindow, TheSplitterIsPaintedInTheTheme) {
  TTavikBackupsForm form;
  form.resize(400, 300);
  form.show();
  QApplication::processEvents();
  QWidget* handle = form.Splitter->handle(1);
  ASSERT_NE(handle, nullptr);
  ASSERT_GT(handle->width(), 6);
  const QPoint middle(handle->width() / 2, handle->height() / 2), edge(1, handle->height() / 2);
  const QColor panel = ToQColor(TavikComponentTheme->ColorFrame), hover = ToQColor(TavikComponentTheme->ColorActive);
  ASSERT_NE(panel, hover);
  QImage plain = handle->grab().toImage();
  EXPECT_EQ(plain.pixelColor(middle), panel);
  EXPECT_EQ(plain.pixelColor(edge), panel);
  handle->setAttribute(Qt::WA_UnderMouse, true);
  QImage hovered = handle->grab().toImage();
  EXPECT_EQ(hovered.pixelColor(middle), hover);
  EXPECT_EQ(hovered.pixelColor(edge), panel);
  while (form.Loading()) {
    DrainMainThreadQueue();
    QApplication::processEvents();
  }
}

// A click on the empty preview reloads the list, as activating the window does.
TEST(BackupsWindow, AClickOnThePreviewPanelReloads) {
  TTavikBackupsForm form;
  ASSERT_FALSE(form.Loading());
  QMouseEvent click(QEvent::MouseButtonRelease, QPointF(5, 5), QPointF(5, 5), Qt::LeftButton, Qt::NoButton,
                    Qt::NoModifier);
  QApplication::sendEvent(form.RightPanel, &click);
  EXPECT_TRUE(form.Loading());
  while (form.Loading()) {
    DrainMainThreadQueue();
    QApplication::processEvents();
  }
}

}  // namespace
