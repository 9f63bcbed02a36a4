#include "core/fs.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <grp.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <future>
#include <optional>
#include <set>
#include <thread>

#include "core/digest.h"
#include "core/env.h"
#include "core/vartype_string.h"
#include "tests/folder_lock.h"
#include "tests/temp_dir.h"
#include "tests/small_disk.h"

using FsTest = TempFolderTest;

TEST_F(FsTest, WriteReadAppend) {
  const std::string f = Root + "a.txt";
  EXPECT_TRUE(TTavikFile::FileWrite(f, "hello"));
  EXPECT_TRUE(TTavikFile::FileAppend(f, " world"));
  EXPECT_EQ(TTavikFile::FileRead(f), "hello world");
  EXPECT_TRUE(TTavikFile::FileWrite(f, "hi"));  // replaces, no leftover tail
  EXPECT_EQ(TTavikFile::FileRead(f), "hi");
  EXPECT_TRUE(TTavikFile::FileWrite(f, ""));  // empty text empties the file
  EXPECT_TRUE(TTavikFile::FileExists(f));
  EXPECT_EQ(TTavikFile::FileSize(f), 0);
  const std::string fresh = Root + "fresh.txt";  // and makes a missing one
  EXPECT_TRUE(TTavikFile::FileWrite(fresh, ""));
  EXPECT_TRUE(TTavikFile::FileExists(fresh));
  EXPECT_EQ(TTavikFile::FileSize(fresh), 0);
  EXPECT_EQ(TTavikFile::FileReadEx(Root + "missing", 0, 3), "");
  EXPECT_FALSE(TTavikFile::FileWrite(Root + "no/such/folder/x", "x"));
  EXPECT_EQ(TTavikFile::FileRead(Root), "");  // a folder is not a file
}

// Writers appending to one file at once, threads of one process or
// processes side by side, lose no line and cut none: each call's text lands
// whole at the end, through FileAppend and FileAppendBytes alike.
TEST_F(FsTest, WritersAppendingAtOnceKeepEveryLineWhole) {
  constexpr int WRITERS = 8, LINES = 500;
  const std::string f = Root + "log.txt";
  const auto line = [](int writer, int i) {
    return "writer " + std::to_string(writer) + " line " + std::to_string(i) + " " + std::string(120, 'a' + writer) +
           "\n";
  };
  const auto append = [&](int writer) {
    for (int i = 0; i < LINES; i++) {
      const std::string text = line(writer, i);
      const bool ok = writer % 2 == 0 ? TTavikFile::FileAppend(f, text)
                                      : TTavikFile::FileAppendBytes(f, TByteArray(text.begin(), text.end()));
      if (!ok) return false;
    }
    return true;
  };
  const auto expectEveryLine = [&](const char* writers) {
    std::multiset<std::string> kept;
    for (const std::string& l : TTavikFile::FileReadLines(f)) kept.insert(l + "\n");
    EXPECT_EQ(kept.size(), size_t(WRITERS * LINES)) << writers;
    int missing = 0;
    for (int writer = 0; writer < WRITERS; writer++)
      for (int i = 0; i < LINES; i++) missing += kept.count(line(writer, i)) != 1;
    EXPECT_EQ(missing, 0) << writers;
    std::filesystem::remove(f);
  };

  std::vector<std::thread> threads;
  std::atomic<int> failed{0};
  for (int writer = 0; writer < WRITERS; writer++)
    threads.emplace_back([&, writer] { failed += !append(writer); });
  for (std::thread& t : threads) t.join();
  EXPECT_EQ(failed, 0);
  expectEveryLine("threads");

  std::vector<pid_t> children;
  for (int writer = 0; writer < WRITERS; writer++) {
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) _exit(append(writer) ? 0 : 1);
    children.push_back(child);
  }
  for (pid_t child : children) {
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_EQ(WEXITSTATUS(status), 0);
  }
  expectEveryLine("processes");
}

TEST_F(FsTest, PartialReads) {
  const std::string f = Root + "digits";
  TTavikFile::FileWrite(f, "0123456789abcdef");
  EXPECT_EQ(TTavikFile::FileReadEx(f, 2, 4), "234");
  EXPECT_EQ(TTavikFile::FileReadEx(f, 10, 5), "");
  EXPECT_EQ(TTavikFile::FileReadEx(f, 10, 8), "");  // a count of -1 is not "the whole file" here
  EXPECT_EQ(TTavikFile::FileReadEx(f, 14, 100), "ef");
  EXPECT_EQ(TTavikFile::FileReadEx(f, 100, 200), "");
  EXPECT_EQ(TTavikFile::FileReadBytesEx(f, 0, 1), (TByteArray{'0', '1'}));
  TTavikFile::FileCreate(Root + "empty");
  EXPECT_TRUE(TTavikFile::FileReadBytes(Root + "empty").empty());
  TTavikFile::FileWrite(Root + "lines", "a\r\nb\n\nc\n");
  EXPECT_EQ(TTavikFile::FileReadLines(Root + "lines"), (TStringArray{"a", "b", "", "c"}));
}

TEST_F(FsTest, ReadsFilesBeyondSixteenMegabytesWhole) {
  const std::string f = Root + "big";
  std::string big(16777215 + 1000, 'x');
  big.back() = 'y';
  ASSERT_TRUE(TTavikFile::FileWrite(f, big));
  const std::string back = TTavikFile::FileRead(f);
  EXPECT_EQ(back.size(), big.size());
  EXPECT_EQ(back.back(), 'y');
}

TEST_F(FsTest, AtomicWriteReplacesWithoutLeftovers) {
  const std::string f = Root + "settings.ini";
  TTavikFile::FileWrite(f, "old content that is long");
  chmod(f.c_str(), 0600);
  EXPECT_TRUE(TTavikFile::FileWriteAtomic(f, "new"));
  EXPECT_EQ(TTavikFile::FileRead(f), "new");
  struct stat st {};
  stat(f.c_str(), &st);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  EXPECT_EQ(TTavikDir::DirList(Root).size(), 1u);  // no temporary file left
  EXPECT_FALSE(TTavikFile::FileWriteAtomic(Root + "missing/x.ini", "x"));
}

// Every entry of the folder, hidden ones included.
std::vector<std::string> Entries(const std::string& Folder) {
  std::vector<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(Folder)) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

using EStep = TTavikFile::EAtomicWriteStep;
EStep StopAt;

// A save killed before any of its steps leaves the old bytes until the
// rename and the new ones from then on, never a mix or an empty file.
TEST_F(FsTest, AnAtomicWriteKilledAtAnyStepLeavesTheOldOrTheNewBytes) {
  const std::string f = Root + "script.tavik";
  const std::string old(100000, 'o'), fresh = "new lines\n";
  const std::pair<EStep, const std::string*> cases[] = {
      {EStep::WRITE, &old}, {EStep::SYNC, &old}, {EStep::CLOSE, &old},
      {EStep::RENAME, &old}, {EStep::SYNC_FOLDER, &fresh},
  };
  for (const auto& [step, expected] : cases) {
    ASSERT_TRUE(TTavikFile::FileWrite(f, old));
    StopAt = step;
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      TTavikFile::AtomicWriteHook = [](EStep s) {
        if (s == StopAt) _exit(9);
        return 0;
      };
      TTavikFile::FileWriteAtomic(f, fresh);
      _exit(0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_EQ(WEXITSTATUS(status), 9) << int(step);
    EXPECT_TRUE(TTavikFile::FileRead(f) == *expected) << int(step);
    for (const std::string& name : Entries(Root))
      if (name != "script.tavik") std::filesystem::remove(Root + name);  // what the kill left
  }
}

// A full disk or any other failing step changes nothing and says why.
TEST_F(FsTest, AFailedAtomicWriteLeavesTheOldFileAndGivesTheReason) {
  const std::string f = Root + "script.tavik";
  for (EStep step : {EStep::WRITE, EStep::SYNC, EStep::CLOSE, EStep::RENAME}) {
    ASSERT_TRUE(TTavikFile::FileWrite(f, "old text that is longer than the new"));
    StopAt = step;
    TTavikFile::AtomicWriteHook = [](EStep s) { return s == StopAt ? ENOSPC : 0; };
    std::string error;
    EXPECT_FALSE(TTavikFile::FileWriteAtomic(f, "new", error)) << int(step);
    TTavikFile::AtomicWriteHook = nullptr;
    EXPECT_EQ(error, "No space left on device");
    EXPECT_EQ(TTavikFile::FileRead(f), "old text that is longer than the new");
    EXPECT_EQ(Entries(Root), std::vector<std::string>{"script.tavik"}) << int(step);
  }
  std::string error;
  EXPECT_FALSE(TTavikFile::FileWriteAtomic(Root + "missing/x.tavik", "x", error));
  EXPECT_EQ(error, "No such file or directory");
}

// The same on a real full disk, where the system allows mounting a small
// one.
TEST_F(FsTest, AnAtomicWriteOnAFullDiskLeavesTheOldFile) {
  const TSmallDisk disk(Root);
  TAVIK_REQUIRE_SMALL_DISK(disk);
  const std::string f = Root + "script.tavik", old(3000, 'o');
  ASSERT_TRUE(TTavikFile::FileWrite(f, old));
  disk.Fill();
  std::string error;
  EXPECT_FALSE(TTavikFile::FileWriteAtomic(f, std::string(16 * 1024, 'n'), error));
  EXPECT_EQ(error, "No space left on device");
  EXPECT_EQ(TTavikFile::FileRead(f), old);
  EXPECT_EQ(Entries(Root), (std::vector<std::string>{"filler", "script.tavik"}));
}

// A link stays a link and its target gets the text; a pipe or a device is
// never opened, so nothing can block on it.
TEST_F(FsTest, AnAtomicWriteFollowsLinksAndReplacesOnlyRegularFiles) {
  std::filesystem::create_directories(Root + "real");
  ASSERT_TRUE(TTavikFile::FileWrite(Root + "real/s.tavik", "old"));
  std::filesystem::create_symlink("real/s.tavik", Root + "hop");
  std::filesystem::create_symlink(Root + "hop", Root + "link.tavik");
  EXPECT_TRUE(TTavikFile::FileWriteAtomic(Root + "link.tavik", "new"));
  EXPECT_TRUE(std::filesystem::is_symlink(Root + "link.tavik"));
  EXPECT_TRUE(std::filesystem::is_symlink(Root + "hop"));
  EXPECT_EQ(TTavikFile::FileRead(Root + "real/s.tavik"), "new");
  EXPECT_EQ(Entries(Root + "real"), std::vector<std::string>{"s.tavik"});

  ASSERT_EQ(mkfifo((Root + "pipe.tavik").c_str(), 0600), 0);
  std::string error;
  EXPECT_FALSE(TTavikFile::FileWriteAtomic(Root + "pipe.tavik", "x", error));
  EXPECT_EQ(error, "Not a regular file");
  EXPECT_FALSE(TTavikFile::FileWriteAtomic("/dev/null", "x", error));
  EXPECT_TRUE(std::filesystem::is_fifo(Root + "pipe.tavik"));

  const std::pair<std::string, bool> regular[] = {
      {Root + "real/s.tavik", true}, {Root + "link.tavik", true}, {Root + "real", false},
      {Root + "pipe.tavik", false},  {"/dev/zero", false},         {Root + "missing", false},
  };
  for (const auto& [path, expected] : regular) EXPECT_EQ(TTavikFile::FileIsRegular(path), expected) << path;
}

// Points the program's temporary folder (the data folder's Temp) at a
// folder of the test for as long as it lives.
struct TTempFolder {
  explicit TTempFolder(const std::string& Path) : Saved(TavikEnv::TempPath) {
    std::filesystem::create_directories(Path);
    chmod(Path.c_str(), 0777);
    TavikEnv::TempPath = Path;
  }
  ~TTempFolder() { TavikEnv::TempPath = Saved; }
  std::string Saved;
};

ino_t Inode(const std::string& File) {
  struct stat st {};
  return stat(File.c_str(), &st) == 0 ? st.st_ino : 0;
}

// Another name of the file sees the new text: the file is written where it
// is, not replaced by a new one; its old bytes went aside only for the
// write and are gone.
TEST_F(FsTest, AnAtomicWriteKeepsHardLinks) {
  const TTempFolder temp(Root + "Temp/");
  const std::string f = Root + "work.tavik", other = Root + "other.tavik";
  ASSERT_TRUE(TTavikFile::FileWrite(f, "old text that is longer"));
  ASSERT_EQ(link(f.c_str(), other.c_str()), 0);
  const ino_t inode = Inode(f);
  EXPECT_TRUE(TTavikFile::FileWriteAtomic(f, "new"));
  EXPECT_EQ(TTavikFile::FileRead(other), "new");
  EXPECT_EQ(Inode(f), inode);
  EXPECT_EQ(Entries(Root), (std::vector<std::string>{"Temp", "other.tavik", "work.tavik"}));
  EXPECT_TRUE(Entries(Root + "Temp").empty());
}

// A file made read-only after it was read is refused, also to root, and
// stays as it was.
TEST_F(FsTest, AnAtomicWriteRefusesAReadOnlyFile) {
  const std::string f = Root + "work.tavik";
  ASSERT_TRUE(TTavikFile::FileWrite(f, "old"));
  EXPECT_TRUE(TTavikFile::FileIsWritable(f));
  chmod(f.c_str(), 0444);
  EXPECT_FALSE(TTavikFile::FileIsWritable(f));
  std::string error;
  EXPECT_FALSE(TTavikFile::FileWriteAtomic(f, "new", error));
  EXPECT_EQ(error, "Permission denied");
  EXPECT_EQ(TTavikFile::FileRead(f), "old");
  EXPECT_EQ(Entries(Root), std::vector<std::string>{"work.tavik"});
  EXPECT_FALSE(TTavikFile::FileIsWritable(Root + "missing"));
}

// An ordinary user saves a file of their own in a folder they may not
// write, and one whose group they are not in: both are written in place,
// owner and group kept. Run as the user "nobody" in a child when the test
// may switch users.
TEST_F(FsTest, AnotherUsersSaveKeepsTheFileItsFolderAndItsGroup) {
  constexpr uid_t NOBODY = 65534;
  if (geteuid() != 0) GTEST_SKIP() << "cannot switch to another user";
  const TTempFolder temp(Root + "Temp/");
  ASSERT_EQ(chown((Root + "Temp").c_str(), NOBODY, NOBODY), 0);  // the user's own, as their IDE made it
  chmod(Root.c_str(), 0755);
  std::filesystem::create_directories(Root + "locked");
  chmod((Root + "locked").c_str(), 0755);
  std::filesystem::create_directories(Root + "open");
  chmod((Root + "open").c_str(), 0777);
  const std::string inLocked = Root + "locked/work.tavik", grouped = Root + "open/group.tavik";
  for (const auto& [file, group] : {std::pair{inLocked, NOBODY}, std::pair{grouped, gid_t(0)}}) {
    ASSERT_TRUE(TTavikFile::FileWrite(file, "old"));
    ASSERT_EQ(chown(file.c_str(), NOBODY, group), 0);
    chmod(file.c_str(), 0664);
  }
  const ino_t inode = Inode(inLocked);
  const pid_t child = fork();
  if (child == 0) {
    if (setgroups(0, nullptr) != 0 || setgid(NOBODY) != 0 || setuid(NOBODY) != 0) _exit(2);
    std::string error;
    if (!TTavikFile::FileWriteAtomic(inLocked, "new", error)) _exit(3);
    _exit(TTavikFile::FileWriteAtomic(grouped, "new", error) ? 0 : 4);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_EQ(TTavikFile::FileRead(inLocked), "new");
  EXPECT_EQ(Inode(inLocked), inode);
  EXPECT_EQ(TTavikFile::FileRead(grouped), "new");
  struct stat st {};
  stat(grouped.c_str(), &st);
  EXPECT_EQ(st.st_uid, NOBODY);
  EXPECT_EQ(st.st_gid, 0u);
  EXPECT_EQ(Entries(Root + "locked"), std::vector<std::string>{"work.tavik"});
  EXPECT_EQ(Entries(Root + "open"), std::vector<std::string>{"group.tavik"});
  EXPECT_TRUE(Entries(Root + "Temp").empty());
}

// Written in place on a full disk, the file gets its old bytes back.
TEST_F(FsTest, AnInPlaceWriteOnAFullDiskPutsTheOldBytesBack) {
  const TTempFolder temp(Root + "Temp/");
  const std::string disk = Root + "disk/";
  std::filesystem::create_directories(disk);
  const TSmallDisk small(disk);
  TAVIK_REQUIRE_SMALL_DISK(small);
  const std::string f = disk + "script.tavik", old(3000, 'o');
  ASSERT_TRUE(TTavikFile::FileWrite(f, old));
  ASSERT_EQ(link(f.c_str(), (disk + "again.tavik").c_str()), 0);
  small.Fill();
  std::string error;
  EXPECT_FALSE(TTavikFile::FileWriteAtomic(f, std::string(16 * 1024, 'n'), error));
  EXPECT_EQ(error, "No space left on device");
  EXPECT_TRUE(TTavikFile::FileRead(f) == old);
  EXPECT_TRUE(TTavikFile::FileRead(disk + "again.tavik") == old);
  EXPECT_EQ(Entries(disk), (std::vector<std::string>{"again.tavik", "filler", "script.tavik"}));
  EXPECT_TRUE(Entries(Root + "Temp").empty());
}

// The permission bits of a path, without following a link.
unsigned ModeOf(const std::string& Path) {
  struct stat st {};
  return lstat(Path.c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
}

// What the steps of a write saw of the modes: of each temporary and copy
// made so far (by the kind in its name), of the temporary folder, and of a
// temporary beside the file.
std::set<std::string> SeenModes;
std::string SeenFolder;
int RecordModes(EStep) {
  if (std::filesystem::exists(TavikEnv::TempPath)) {
    SeenModes.insert("folder " + std::to_string(ModeOf(TavikEnv::TempPath)));
    for (const std::string& name : Entries(TavikEnv::TempPath))
      SeenModes.insert(name.substr(name.find(".tavik-") + 7, 3) + " " + std::to_string(ModeOf(TavikEnv::TempPath + name)));
  }
  for (const std::string& name : Entries(SeenFolder))
    if (name.find(".tavik-tmp-") != std::string::npos)
      SeenModes.insert("beside " + std::to_string(ModeOf(SeenFolder + name)));
  return 0;
}

// A private file's bytes are never readable by others on their way, also
// under a umask that lets everyone read: the temporaries and the copy of
// the old bytes are 0600 (384), the temporary folder 0700 (448), made again
// when it was removed, and a rename's temporary beside the file is 0600
// until it takes the file's mode.
TEST_F(FsTest, CopiesOfAFileOnTheirWayAreTheUsersAlone) {
  const TTempFolder temp(Root + "Data/Temp/");
  const std::string f = Root + "work.tavik", other = Root + "other.tavik", single = Root + "single.tavik";
  const mode_t saved = umask(0);
  SeenFolder = Root;
  for (const mode_t mask : {mode_t(0), mode_t(022), mode_t(0777)})
    for (const bool removed : {false, true}) {
      if (removed) std::filesystem::remove_all(Root + "Data");
      umask(0);
      for (const std::string& file : {f, single}) {
        ASSERT_TRUE(TTavikFile::FileWrite(file, "old private text"));
        chmod(file.c_str(), 0600);
      }
      if (!std::filesystem::exists(other)) {
        ASSERT_EQ(link(f.c_str(), other.c_str()), 0);
      }
      umask(mask);
      SeenModes.clear();
      TTavikFile::AtomicWriteHook = RecordModes;
      EXPECT_TRUE(TTavikFile::FileWriteAtomic(f, "new private text"));
      EXPECT_TRUE(TTavikFile::FileWriteAtomic(single, "new private text"));
      TTavikFile::AtomicWriteHook = nullptr;
      EXPECT_EQ(SeenModes, (std::set<std::string>{"beside 384", "folder 448", "old 384", "tmp 384"}))
          << "umask " << mask << (removed ? ", folder removed" : "");
      EXPECT_EQ(ModeOf(single), 0600u);
      EXPECT_EQ(TTavikFile::FileRead(other), "new private text");
      EXPECT_TRUE(Entries(Root + "Data/Temp").empty());
    }
  umask(saved);
}

// The temporary folder full: the save fails with a reason that names that
// folder, not the script's disk, and leaves the file and the folder as they
// were. A failure over the file itself puts the old bytes back.
TEST_F(FsTest, AnInPlaceWriteThatCannotKeepTheOldBytesNamesTheTemporaryFolder) {
  const TTempFolder temp(Root + "Data/Temp/");
  const std::string folder = Root + "Data/Temp";
  const std::string f = Root + "work.tavik", old(3000, 'o'), fresh(16 * 1024, 'n');
  ASSERT_TRUE(TTavikFile::FileWrite(f, old));
  ASSERT_EQ(link(f.c_str(), (Root + "other.tavik").c_str()), 0);
  const std::string full = "No space left on device";
  const std::pair<EStep, std::string> cases[] = {
      {EStep::WRITE, "cannot write in the temporary folder \"" + folder + "\": " + full},
      {EStep::KEEP_OLD, "cannot keep the old content in \"" + folder + "\": " + full},
      {EStep::OVERWRITE, full},
  };
  for (const auto& [step, reason] : cases) {
    StopAt = step;
    TTavikFile::AtomicWriteHook = [](EStep s) { return s == StopAt ? ENOSPC : 0; };
    std::string error;
    EXPECT_FALSE(TTavikFile::FileWriteAtomic(f, fresh, error));
    TTavikFile::AtomicWriteHook = nullptr;
    EXPECT_EQ(error, reason);
    EXPECT_TRUE(TTavikFile::FileRead(f) == old) << int(step);
    EXPECT_TRUE(Entries(folder).empty()) << int(step);
  }

  const TSmallDisk disk(folder);
  TAVIK_REQUIRE_SMALL_DISK(disk);
  disk.Fill();
  std::string error;
  EXPECT_FALSE(TTavikFile::FileWriteAtomic(f, fresh, error));
  EXPECT_EQ(error, "cannot write in the temporary folder \"" + folder + "\": " + full);
  EXPECT_TRUE(TTavikFile::FileRead(f) == old);
  EXPECT_EQ(Entries(folder), std::vector<std::string>{"filler"});
  // Room for the new bytes (one page) but not for the old ones as well.
  std::filesystem::resize_file(folder + "/filler", 60 * 1024);
  EXPECT_FALSE(TTavikFile::FileWriteAtomic(f, std::string(3000, 'n'), error));
  EXPECT_EQ(error, "cannot keep the old content in \"" + folder + "\": " + full);
}

// A process id that no process has any more.
pid_t GonePid() {
  const pid_t child = fork();
  if (child == 0) _exit(0);
  waitpid(child, nullptr, 0);
  return child;
}

// The copies of old bytes in the temporary folder, without their side files.
std::vector<std::string> KeptCopies(const std::string& Folder) {
  std::vector<std::string> copies;
  for (const std::string& name : Entries(Folder))
    if (name.find(".tavik-old-") != std::string::npos && !name.ends_with(".file")) copies.push_back(name);
  return copies;
}

// The names of one kind (".tavik-tmp-", ".tavik-old-") in the folder.
std::vector<std::string> Named(const std::string& Folder, const std::string& Kind) {
  std::vector<std::string> names;
  for (const std::string& name : Entries(Folder))
    if (name.find(Kind) != std::string::npos) names.push_back(name);
  return names;
}

std::string TouchedFile, TouchedBytes;

// A writer killed while it writes a file in place: the copy of the old
// bytes is named with its file, and so is the new text it was writing,
// while the file holds neither whole. Both go, and nothing is named, when
// the file holds the old bytes (the kill came before it was touched) or the
// new ones whole (the kill came while they were flushed, or after); what
// the writer had in the temporary folder goes with them. Whatever is left
// there is named, and it goes after the next good write.
TEST_F(FsTest, TheOldBytesAKilledInPlaceWriteKeptAreNamedOrRemoved) {
  const TTempFolder temp(Root + "Data/Temp/");
  const std::string folder = Root + "Data/Temp/";
  const std::string f = Root + "work.tavik", old(200000, 'o'), fresh(100000, 'n');
  ASSERT_TRUE(TTavikFile::FileWrite(f, old));
  ASSERT_EQ(link(f.c_str(), (Root + "other.tavik").c_str()), 0);
  // The last writers name their file relative to a folder of their own:
  // the copy still names the file wherever the next start runs.
  const struct {
    EStep At;
    std::string Touched;  // what the file holds when the writer is killed; empty: as it was
    bool Named, Relative;
  } cases[] = {{EStep::WRITE, "", false, false},
               {EStep::KEEP_OLD, "", false, false},
               {EStep::OVERWRITE, "", false, false},
               {EStep::OVERWRITE, "the first new bytes", true, false},
               {EStep::OVERWRITE, "the first new bytes", true, true},
               {EStep::OVERWRITE, fresh, false, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(int(c.At)) + " " + c.Touched.substr(0, 20));
    ASSERT_TRUE(TTavikFile::FileWrite(f, old));
    StopAt = c.At;
    TouchedFile = c.Touched.empty() ? "" : f;
    TouchedBytes = c.Touched;
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      TTavikFile::AtomicWriteHook = [](EStep s) {
        if (s != StopAt) return 0;
        if (!TouchedFile.empty()) TTavikFile::FileWrite(TouchedFile, TouchedBytes);
        raise(SIGKILL);
        return 0;
      };
      if (c.Relative && chdir(Root.c_str()) != 0) _exit(2);
      TTavikFile::FileWriteAtomic(c.Relative ? "work.tavik" : f, fresh);
      _exit(0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status));
    const TStringArray notices = TTavikFile::KeptOldContents();
    if (c.Named) {
      const std::vector<std::string> copies = KeptCopies(folder), saving = Named(folder, ".tavik-tmp-");
      ASSERT_EQ(copies.size(), 1u);
      ASSERT_EQ(saving.size(), 1u);
      const TStringArray notice = {
          "Tavik was stopped while it saved \"" + f + "\": the file may be incomplete.",
          "Its content from before that save is kept in \"" + folder + copies[0] + "\".",
          "The text that save was writing is kept in \"" + folder + saving[0] + "\".",
      };
      EXPECT_EQ(notices, notice);
      EXPECT_TRUE(TTavikFile::FileRead(folder + copies[0]) == old);
      EXPECT_TRUE(TTavikFile::FileRead(folder + saving[0]) == fresh);
      // Nothing else: the side file lies beside its copy.
      std::vector<std::string> named = {copies[0], copies[0] + ".file", saving[0]};
      std::sort(named.begin(), named.end());
      EXPECT_EQ(Entries(folder), named);
      EXPECT_EQ(TTavikFile::KeptOldContents(), notice);  // told again until it is dealt with
    } else {
      EXPECT_TRUE(notices.empty()) << StringJoin(" ", notices);
      EXPECT_TRUE(Entries(folder).empty()) << StringJoin(" ", Entries(folder));
    }
    EXPECT_TRUE(TTavikFile::FileWriteAtomic(f, "saved"));
    EXPECT_TRUE(Entries(folder).empty());
  }

  // What other writers left: a copy without its side file (of an older
  // Tavik) is named by the file's name, with the text its writer was
  // saving; a side file without its copy goes, and so do temporaries whose
  // writer is gone (the archive library's own too); what a running writer
  // has is not touched, also by a good write of its file. This process's
  // own copy that a failed write could not put back goes with the next
  // good write.
  const std::string gone = std::to_string(GonePid()), self = std::to_string(getpid());
  const std::string legacy = ".old.tavik.tavik-old-" + gone + "-4", orphan = ".x.tavik.tavik-old-" + gone + "-6.file";
  const std::string legacyText = ".old.tavik.tavik-tmp-" + gone + "-9";
  // A copy without its side file that is empty (a writer killed as it
  // began) goes too.
  const std::string begun = ".work.tavik.tavik-old-" + gone + "-8";
  ASSERT_TRUE(TTavikFile::FileWrite(folder + begun, ""));
  const std::string running[] = {".work.tavik.tavik-old-1-5", ".work.tavik.tavik-old-1-5.file",
                                 ".work.tavik.tavik-tmp-1-5"};
  const std::string own[] = {".work.tavik.tavik-old-" + self + "-7", ".work.tavik.tavik-old-" + self + "-7.file"};
  const std::string stale[] = {".gone.tavik.tavik-tmp-" + gone + "-3", ".Untitled.zip.tavik-tmp-" + gone + "-5.Ab12Cd"};
  for (const std::string& name : {legacy, orphan, legacyText, running[0], running[1], running[2], own[0], own[1],
                                  stale[0], stale[1]})
    ASSERT_TRUE(TTavikFile::FileWrite(folder + name, "3\n" + f));
  EXPECT_TRUE(TTavikFile::FileWriteAtomic(f, "saved again"));
  EXPECT_EQ(TTavikFile::KeptOldContents(),
            (TStringArray{"A save of a file named \"old.tavik\" was stopped: the file may be incomplete.",
                          "Its content from before that save is kept in \"" + folder + legacy + "\".",
                          "The text that save was writing is kept in \"" + folder + legacyText + "\"."}));
  std::vector<std::string> left = {legacy, legacyText, running[0], running[1], running[2]};
  std::sort(left.begin(), left.end());
  EXPECT_EQ(Entries(folder), left);
}

// The in-place road is taken where another user owns the file's folder,
// who may put a link or another file under the name between the steps of a
// save: the save refuses to write anything but the file it found, and
// leaves both files and the temporary folder as they were.
TEST_F(FsTest, AnInPlaceWriteWritesOnlyTheFileItFound) {
  const TTempFolder temp(Root + "Data/Temp/");
  std::filesystem::create_directories(Root + "shared");
  std::filesystem::create_directories(Root + "mine");
  const std::string f = Root + "shared/work.tavik", victim = Root + "mine/work.tavik";
  const std::string swaps[] = {
      "ln -sf " + victim + " " + f,
      "cp " + victim + " " + f + ".new && mv " + f + ".new " + f,
      "mv " + Root + "shared " + Root + "moved && ln -s " + Root + "mine " + Root + "shared",
  };
  for (const std::string& swap : swaps) {
    SCOPED_TRACE(swap);
    std::filesystem::remove_all(Root + "moved");
    std::filesystem::remove_all(Root + "shared");  // a link: only the link
    std::filesystem::create_directories(Root + "shared");
    ASSERT_TRUE(TTavikFile::FileWrite(f, "the shared script"));
    ASSERT_EQ(link(f.c_str(), (Root + "shared/again.tavik").c_str()), 0);
    ASSERT_TRUE(TTavikFile::FileWrite(victim, "the user's own script, never opened"));
    static std::string Swap;
    Swap = swap;
    TTavikFile::AtomicWriteHook = [](EStep s) { return s == EStep::WRITE && std::system(Swap.c_str()) != 0 ? EIO : 0; };
    std::string error;
    EXPECT_FALSE(TTavikFile::FileWriteAtomic(f, "new text", error));
    TTavikFile::AtomicWriteHook = nullptr;
    EXPECT_EQ(error, "the file was replaced by another while it was saved");
    EXPECT_EQ(TTavikFile::FileRead(victim), "the user's own script, never opened");
    const std::string kept = std::filesystem::exists(Root + "moved") ? Root + "moved/again.tavik" : Root + "shared/again.tavik";
    EXPECT_EQ(TTavikFile::FileRead(kept), "the shared script");
    EXPECT_TRUE(Entries(Root + "Data/Temp").empty());
  }
}

// A temporary folder that another user owns is not used: they could read
// the copies of a private file, or put links in their place. Saves that
// need it fail and say why; what lies in it is neither named nor removed.
TEST_F(FsTest, ATemporaryFolderOfAnotherUserIsNotUsed) {
  constexpr uid_t NOBODY = 65534;
  if (geteuid() != 0) GTEST_SKIP() << "cannot give a folder to another user";
  const TTempFolder temp(Root + "Data/Temp/");
  const std::string folder = Root + "Data/Temp";
  ASSERT_EQ(chown(folder.c_str(), NOBODY, NOBODY), 0);
  const std::string f = Root + "work.tavik";
  ASSERT_TRUE(TTavikFile::FileWrite(f, "old"));
  ASSERT_EQ(link(f.c_str(), (Root + "other.tavik").c_str()), 0);
  const std::string planted[] = {"/.work.tavik.tavik-old-" + std::to_string(GonePid()) + "-1",
                                 "/.work.tavik.tavik-tmp-" + std::to_string(GonePid()) + "-1"};
  ASSERT_TRUE(TTavikFile::FileWrite(folder + planted[0], "planted"));
  ASSERT_TRUE(TTavikFile::FileWrite(folder + planted[0] + ".file", "7\n" + f));
  ASSERT_TRUE(TTavikFile::FileWrite(folder + planted[1], "planted"));
  std::string error;
  EXPECT_FALSE(TTavikFile::FileWriteAtomic(f, "new", error));
  EXPECT_EQ(error, "cannot write in the temporary folder \"" + folder + "\": it belongs to another user");
  EXPECT_EQ(TTavikFile::FileRead(f), "old");
  EXPECT_TRUE(TTavikFile::KeptOldContents().empty());
  EXPECT_EQ(Entries(folder).size(), 3u);
  // A file that a rename replaces needs no temporary folder.
  EXPECT_TRUE(TTavikFile::FileWriteAtomic(Root + "single.tavik", "new"));
}

// A save removes what killed saves of that file left, beside it and in the
// temporary folder, and nothing else: not the temporaries of a writer that
// still runs, of another file, of another program, nor an old content kept
// aside with the new text its save was writing.
TEST_F(FsTest, ASaveRemovesOnlyTheStaleTemporariesOfItsFile) {
  const TTempFolder temp(Root + "Temp/");
  const std::string gone = std::to_string(GonePid()), keeper = std::to_string(GonePid());
  const std::string stale[] = {
      ".work.tavik.tavik-tmp-" + gone + "-12",
      ".work.tavik.tavik-tmp-" + gone + "-7.Ab12Cd",  // the archive library's, made from ours
      "Temp/.work.tavik.tavik-tmp-" + gone + "-3",
  };
  const std::string kept[] = {
      ".work.tavik.tavik-tmp-1-5",  // its writer runs
      "work.tavik.tmp123456",
      ".other.tavik.tavik-tmp-" + gone + "-1",
      ".work.tavik.tavik-tmp-" + gone,
      "Temp/.work.tavik.tavik-old-" + keeper + "-2",
      "Temp/.work.tavik.tavik-tmp-" + keeper + "-4",
  };
  for (const std::string& name : stale) ASSERT_TRUE(TTavikFile::FileWrite(Root + name, "left"));
  for (const std::string& name : kept) ASSERT_TRUE(TTavikFile::FileWrite(Root + name, "left"));
  ASSERT_TRUE(TTavikFile::FileWriteAtomic(Root + "work.tavik", "saved"));
  for (const std::string& name : stale) EXPECT_FALSE(TTavikPath::PathExists(Root + name)) << name;
  for (const std::string& name : kept) EXPECT_TRUE(TTavikPath::PathExists(Root + name)) << name;
  EXPECT_EQ(TTavikFile::FileRead(Root + "work.tavik"), "saved");
}

// Updates of files in one folder take turns, across threads and processes;
// a holder in one folder does not hold up a file of another, and a thread
// that holds a folder may take it again, for the same file, another file
// there or another name of the folder.
TEST_F(FsTest, FileUpdateLocksHoldTheirFolderOnly) {
  // The IDE's settings and a backup archive.
  const std::string data = Root + "Data";
  std::filesystem::create_directories(data + "/Backups");
  std::filesystem::create_directory_symlink(data, Root + "also-data");
  {
    std::optional<TTavikFileUpdateLock> held(std::in_place, data + "/Backups/Untitled.zip");
    std::future<bool> other = std::async(std::launch::async, [&] {
      const TTavikFileUpdateLock lock(data + "/settings.ini");
      return true;
    });
    const bool free = other.wait_for(std::chrono::seconds(30)) == std::future_status::ready;
    held.reset();  // lets a lock that waited go on
    EXPECT_TRUE(free) << "a lock of another folder waited";
    other.get();
  }

  // Nested on one thread; in a child, so that a deadlock fails the test.
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    const TTavikFileUpdateLock outer(data + "/settings.ini");
    const TTavikFileUpdateLock same(data + "/settings.ini");
    const TTavikFileUpdateLock sibling(data + "/other.ini");
    const TTavikFileUpdateLock alias(Root + "also-data/settings.ini");
    _exit(AnotherProcessMayLock(data) ? 3 : 0);
  }
  int status = -1;
  for (int i = 0; i < 3000 && waitpid(child, &status, WNOHANG) == 0; i++) usleep(10000);
  if (status == -1) {
    kill(child, SIGKILL);
    waitpid(child, &status, 0);
  }
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "nested holders deadlocked or let another in";
  EXPECT_TRUE(AnotherProcessMayLock(data));

  // Read, change and write back: no increment is lost.
  const std::string counter = data + "/counter";
  ASSERT_TRUE(TTavikFile::FileWrite(counter, "0"));
  const auto count = [&] {
    for (int i = 0; i < 50; i++) {
      const TTavikFileUpdateLock lock(counter);
      TTavikFile::FileWriteAtomic(counter, std::to_string(std::stoi(TTavikFile::FileRead(counter)) + 1));
    }
  };
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; t++) threads.emplace_back(count);
  for (std::thread& t : threads) t.join();
  EXPECT_EQ(TTavikFile::FileRead(counter), "200");
}

// A thread that must not wait tries the lock: another process or another
// thread holding the folder makes the try busy and it holds nothing; the
// lock's holder is told. A lock one thread waited for and lent to another
// is that one's to take again, and goes when the lender ends it.
TEST_F(FsTest, ATriedUpdateLockNeverWaitsAndALentOneIsTheBorrowers) {
  const std::string data = Root + "Data";
  std::filesystem::create_directories(data);
  const std::string settings = data + "/settings.ini";
  EXPECT_EQ(TTavikFileUpdateLock::Holder(settings), 0);

  TFolderLockHolder holder(data);
  ASSERT_TRUE(holder.Held);
  {
    const TTavikFileUpdateLock tried(settings, TTavikFileUpdateLock::ETry::NOW);
    EXPECT_TRUE(tried.Busy());
    EXPECT_EQ(TTavikFileUpdateLock::Holder(settings), holder.Pid);
  }
  holder.Release();
  {
    const TTavikFileUpdateLock tried(settings, TTavikFileUpdateLock::ETry::NOW);
    EXPECT_FALSE(tried.Busy());
    EXPECT_FALSE(AnotherProcessMayLock(data));
    EXPECT_EQ(TTavikFileUpdateLock::Holder(settings), getpid());
  }
  EXPECT_TRUE(AnotherProcessMayLock(data));

  // Another thread here holds it; then one lends it to this thread.
  std::promise<void> taken, finished;
  std::thread other([&] {
    const TTavikFileUpdateLock lock(data + "/other.ini");
    taken.set_value();
    finished.get_future().wait();
  });
  taken.get_future().wait();
  EXPECT_TRUE(TTavikFileUpdateLock(settings, TTavikFileUpdateLock::ETry::NOW).Busy());
  finished.set_value();
  other.join();

  std::promise<void> handed, returned;
  const std::thread::id self = std::this_thread::get_id();
  std::thread lender([&] {
    TTavikFileUpdateLock lock(settings);
    lock.LendTo(self);
    handed.set_value();
    returned.get_future().wait();
  });
  handed.get_future().wait();
  {
    const TTavikFileUpdateLock again(settings, TTavikFileUpdateLock::ETry::NOW);
    EXPECT_FALSE(again.Busy());
    const TTavikFileUpdateLock waited(data + "/other.ini");  // takes it again without a wait
  }
  EXPECT_FALSE(AnotherProcessMayLock(data));
  returned.set_value();
  lender.join();
  EXPECT_TRUE(AnotherProcessMayLock(data));
}

TEST_F(FsTest, CopyRenameDeleteCreate) {
  const std::string a = Root + "a";
  TTavikFile::FileWrite(a, "data");
  EXPECT_TRUE(TTavikFile::FileCopy(a, Root + "sub/dir/b"));  // destination folder created
  EXPECT_EQ(TTavikFile::FileRead(Root + "sub/dir/b"), "data");
  EXPECT_FALSE(TTavikFile::FileCopy(a, Root + "sub/dir/b", false));
  EXPECT_FALSE(TTavikFile::FileCopy(Root + "missing", Root + "c"));
  EXPECT_TRUE(TTavikFile::FileRename(a, Root + "renamed"));
  EXPECT_FALSE(TTavikFile::FileExists(a));
  EXPECT_TRUE(TTavikFile::FileDelete(Root + "renamed"));
  EXPECT_FALSE(TTavikFile::FileDelete(Root + "renamed"));
  EXPECT_TRUE(TTavikFile::FileCreate(Root + "new"));
  EXPECT_EQ(TTavikFile::FileSize(Root + "new"), 0);
  EXPECT_EQ(TTavikFile::FileSize(Root + "missing"), -1);
  EXPECT_EQ(TTavikFile::FileLastWriteTime(Root + "missing"), 0);
  EXPECT_NEAR(TTavikFile::FileLastWriteTime(Root + "new"), Now(), 1.0 / 24);
  EXPECT_FALSE(TTavikFile::FileExists(Root));
  EXPECT_TRUE(TTavikFile::FileExists(Root + "sub\\dir\\b"));  // either separator
  EXPECT_EQ(TTavikFile::FileHash(Root + "sub/dir/b", EHashAlgo::MD5), HashString(EHashAlgo::MD5, "data"));
}

TEST_F(FsTest, TextDetectionAndLocks) {
  struct Case { std::string content; bool text; };
  const Case cases[] = {
      {"plain text\r\n\twith tabs", true},
      {std::string("ends with zero\0", 15), true},
      {std::string("zero\0inside", 11), false},
      {"bell\x07", false},
      {std::string("\xFF\xFEh\0i\0", 6), true},  // UTF-16 with its mark
      {"\xEF\xBB\xBFutf-8 \xC3\xA9", true},
  };
  for (const Case& c : cases) {
    TTavikFile::FileWrite(Root + "t", c.content);
    EXPECT_EQ(TTavikFile::FileIsText(Root + "t"), c.text) << c.content;
  }
  TTavikFileLock* lock = TTavikFile::FileLock(Root + "t");
  ASSERT_NE(lock, nullptr);
  EXPECT_EQ(TTavikFile::FileLock(Root + "t"), nullptr);  // held exclusively
  TTavikFile::FileUnlock(lock);
  TTavikFileLock* again = TTavikFile::FileLock(Root + "t");
  EXPECT_NE(again, nullptr);
  TTavikFile::FileUnlock(again);
  TTavikFile::FileUnlock(nullptr);
  EXPECT_EQ(TTavikFile::FileLock(Root + "missing"), nullptr);
}

TEST(Path, TextOperations) {
  using P = TTavikPath;
  EXPECT_EQ(P::PathExtractName("/a/b.txt"), "b.txt");
  EXPECT_EQ(P::PathExtractName("c:\\x\\y.pas"), "y.pas");
  EXPECT_EQ(P::PathExtractNameWithoutExt("/d/a.txt.txt"), "a");
  EXPECT_EQ(P::PathExtractNameWithoutExt("/d/noext"), "noext");
  EXPECT_EQ(P::PathExtractExt("/d.x/file"), "");
  EXPECT_EQ(P::PathExtractExt("a.tar.gz"), ".gz");
  EXPECT_EQ(P::PathExtractDir("/a/b/"), "/a");
  EXPECT_EQ(P::PathExtractDir("/a/b.txt"), "/a");
  EXPECT_EQ(P::PathExtractDir("/a"), "/");
  EXPECT_EQ(P::PathExtractDir("name"), "");
  EXPECT_EQ(P::PathJoin({"a/", "/b"}), "a/b");
  EXPECT_EQ(P::PathJoin({"a", "", "b\\c"}), "a/b/c");
  EXPECT_EQ(P::PathJoin({"", "b"}), "b");
  EXPECT_EQ(P::PathSetSeperators("a\\b/c"), "a/b/c");
  EXPECT_EQ(P::PathIncludeTrailingSep(""), "/");
  EXPECT_EQ(P::PathIncludeLeadingSep("a"), "/a");
  EXPECT_EQ(P::PathExcludeTrailingSep("a/"), "a");
  EXPECT_EQ(P::PathExcludeLeadingSep("/a"), "a");
  EXPECT_EQ(P::PathChangeExt("/x/a.txt", ".ini"), "/x/a.ini");
  EXPECT_EQ(P::PathChangeExt("/x/a", ".ini"), "/x/a.ini");
  EXPECT_EQ(P::PathNormalize("/a/./b//c/../d"), "/a/b/d");
  EXPECT_EQ(P::PathNormalize("/../.."), "/");
  EXPECT_EQ(P::PathNormalize("/a/b/"), "/a/b/");
  EXPECT_EQ(P::PathExtractRelative("/a/b", "/a/c/d.txt"), "../c/d.txt");
  EXPECT_EQ(P::PathExtractRelative("/a/b/", "/a/b/c"), "c");
  EXPECT_TRUE(P::PathIsInDir("/a/b/c", "/a/b"));
  EXPECT_TRUE(P::PathIsInDir("/a/b", "/a/b/"));  // a folder lies in itself
  EXPECT_FALSE(P::PathIsInDir("/a/bc", "/a/b"));
  EXPECT_FALSE(P::PathIsInDir("/a/b/../c", "/a/b"));
  EXPECT_TRUE(P::PathHasExt("x.PAS", {".pas", ".PAS"}));
  EXPECT_FALSE(P::PathHasExt("x.Pas", {".pas"}));
}

TEST_F(FsTest, FolderListings) {
  TTavikDir::DirCreate(Root + "sub/deeper");
  TTavikFile::FileWrite(Root + "sub/inner.txt", "x");
  TTavikFile::FileWrite(Root + "top.pas", "x");
  TTavikFile::FileWrite(Root + ".hidden", "x");
  std::filesystem::create_directory_symlink(Root + "sub", Root + "loop");  // never descended into
  symlink(Root.c_str(), (Root + "sub/back").c_str());

  TStringArray all = TTavikDir::DirList(Root, true);
  auto pos = [&](const std::string& p) { return std::find(all.begin(), all.end(), Root + p) - all.begin(); };
  EXPECT_EQ(all.size(), 6u);  // sub, sub/deeper, sub/inner.txt, sub/back, top.pas, loop, and nothing hidden
  EXPECT_LT(pos("sub/inner.txt"), pos("sub"));  // contents before the folder
  EXPECT_LT(pos("sub/deeper"), pos("sub"));
  EXPECT_EQ(std::count(all.begin(), all.end(), Root + ".hidden"), 0);

  TStringArray files = TTavikDir::DirListFiles(Root, true);
  std::sort(files.begin(), files.end());
  EXPECT_EQ(files, (TStringArray{Root + "sub/inner.txt", Root + "top.pas"}));
  EXPECT_EQ(TTavikDir::DirListDirectories(Root, false).size(), 2u);  // sub and loop
  EXPECT_EQ(TTavikDir::DirSearch(Root, "*.txt;*.inc", true), (TStringArray{Root + "sub/inner.txt"}));
  EXPECT_EQ(TTavikDir::DirSearch(Root + "sub;" + Root, "*.pas", false), (TStringArray{Root + "top.pas"}));
  EXPECT_EQ(TTavikDir::DirList(Root + "missing").size(), 0u);

  TTavikDir::DirCreate(Root + "onlyhidden");
  TTavikFile::FileWrite(Root + "onlyhidden/.x", "x");
  EXPECT_TRUE(TTavikDir::DirIsEmpty(Root + "onlyhidden"));
  EXPECT_FALSE(TTavikDir::DirIsEmpty(Root + "sub"));
  EXPECT_GT(TTavikDir::DirSize(Root + "sub"), 0);
  EXPECT_EQ(TTavikDir::DirParent(Root + "sub/deeper"), Root + "sub");
  EXPECT_EQ(TTavikDir::DirParent("/"), "/");
}

TEST_F(FsTest, FolderCreateAndDelete) {
  EXPECT_TRUE(TTavikDir::DirCreate(Root + "a/b/c"));
  EXPECT_TRUE(TTavikDir::DirCreate(Root + "a/b/c"));
  TTavikFile::FileWrite(Root + "a/b/c/f", "x");
  TTavikFile::FileWrite(Root + "a/.h", "x");
  EXPECT_TRUE(TTavikDir::DirDelete(Root + "a", true));
  EXPECT_TRUE(TTavikDir::DirExists(Root + "a"));
  EXPECT_TRUE(std::filesystem::is_empty(Root + "a"));  // hidden entries go too
  EXPECT_TRUE(TTavikDir::DirDelete(Root + "a", false));
  EXPECT_FALSE(TTavikDir::DirExists(Root + "a"));
  EXPECT_FALSE(TTavikDir::DirDelete(Root + "a", false));
  TTavikFile::FileWrite(Root + "file", "x");
  EXPECT_FALSE(TTavikDir::DirCreate(Root + "file/sub"));
}

// An empty name must never stand for the working folder, and a NUL must not
// cut a name short: routines that write or remove refuse both; the others
// find nothing.
TEST_F(FsTest, PathsThatNameNothing) {
  TTavikFile::FileWrite(Root + "keep", "x");
  char previous[4096];
  ASSERT_NE(getcwd(previous, sizeof previous), nullptr);
  ASSERT_EQ(chdir(Root.c_str()), 0);
  const std::string nul = std::string("a") + '\0' + ".txt";
  const std::pair<const char*, std::function<void(const std::string&)>> writers[] = {
      {"DirDelete", [](const std::string& p) { TTavikDir::DirDelete(p, false); }},
      {"DirDelete children", [](const std::string& p) { TTavikDir::DirDelete(p, true); }},
      {"FileWrite", [](const std::string& p) { TTavikFile::FileWrite(p, "x"); }},
      {"FileAppend", [](const std::string& p) { TTavikFile::FileAppend(p, "x"); }},
      {"FileWriteAtomic", [](const std::string& p) { TTavikFile::FileWriteAtomic(p, "x"); }},
      {"FileCreate", [](const std::string& p) { TTavikFile::FileCreate(p); }},
      {"FileDelete", [](const std::string& p) { TTavikFile::FileDelete(p); }},
      {"FileRename from", [](const std::string& p) { TTavikFile::FileRename(p, "b"); }},
      {"FileRename to", [](const std::string& p) { TTavikFile::FileRename("keep", p); }},
      {"FileCopy to", [](const std::string& p) { TTavikFile::FileCopy("keep", p); }},
  };
  for (const auto& [name, write] : writers)
    for (const std::string& path : {std::string(), nul}) {
      try {
        write(path);
        ADD_FAILURE() << name << " took \"" << path << "\"";
      } catch (const ETavikException& e) {
        EXPECT_STREQ(e.what(), "Invalid path") << name;
      }
    }
  EXPECT_FALSE(TTavikFile::FileExists(nul));
  EXPECT_EQ(TTavikFile::FileSize(nul), -1);
  EXPECT_TRUE(TTavikDir::DirList(nul).empty());
  ASSERT_EQ(chdir(previous), 0);
  EXPECT_EQ(TTavikFile::FileRead(Root + "keep"), "x");
  EXPECT_FALSE(TTavikFile::FileExists(Root + "a"));
  EXPECT_FALSE(TTavikFile::FileExists(Root + "b"));
}
