// A real save of the executable killed at one of the system calls of its
// write, as a power cut or the kill of a session would stop it: every name
// of the file then reads its old bytes or its new ones, or the next start
// names the file and the copy of its old bytes; nothing else that the write
// made is left unnamed, and what is left is the user's alone.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "core/env.h"
#include "core/fs.h"
#include "core/vartype_string.h"
#include "tests/temp_dir.h"

namespace {

namespace fs = std::filesystem;

// Whether strace can stop a child at a system call here (it is missing, or
// the system refuses to trace, in some sandboxes).
bool CanInjectKills() {
  return std::system("strace -f -qq -o /dev/null -e trace=getpid -e inject=getpid:signal=SIGKILL:when=1 "
                     "/bin/true 2>/dev/null") == 0;
}

unsigned ModeOf(const fs::path& Path) {
  struct stat st {};
  return lstat(Path.c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
}

// The names in a folder (hidden ones too) that this program's writes make.
std::vector<std::string> WriteLeftovers(const fs::path& Folder) {
  std::vector<std::string> names;
  std::error_code ec;
  for (const auto& e : fs::directory_iterator(Folder, ec)) {
    const std::string name = e.path().filename().string();
    if (name.find(".tavik-tmp-") != std::string::npos || name.find(".tavik-old-") != std::string::npos)
      names.push_back(name);
  }
  std::sort(names.begin(), names.end());
  return names;
}

class KilledSave : public TempFolderTest {
protected:
  void SetUp() override {
    TempFolderTest::SetUp();
    // A program folder of the test's own: its Data/Temp is no other test's.
    Program = fs::path(Root) / "program";
    fs::create_directories(Program);
    for (const fs::path& from : {fs::path(TAVIK_EXECUTABLE), fs::path(TAVIK_EXECUTABLE).parent_path() / "libtavik_gui.so"}) {
      std::error_code linked;
      fs::create_hard_link(from, Program / from.filename(), linked);
      if (linked) fs::copy_file(from, Program / from.filename());
    }
    Temp = Program / "Data" / "Temp";
    SavedTemp = TavikEnv::TempPath;
    TavikEnv::TempPath = Temp.string() + "/";
  }
  void TearDown() override {
    TavikEnv::TempPath = SavedTemp;
    TempFolderTest::TearDown();
  }

  // The executable's own write of its declarations into File, killed at
  // the Nth call of Syscall (not at all when it makes fewer), or not
  // stopped at all.
  void DumpKilledAt(const fs::path& File, const std::string& Syscall, int N) {
    Dump("strace -f -qq -o /dev/null -e trace=" + Syscall + " -e inject=" + Syscall +
         ":signal=SIGKILL:when=" + std::to_string(N) + " ", File);
  }
  void Dump(const std::string& Before, const fs::path& File) {
    const std::string command =
        Before + (Program / "tavik").string() + " --dumpcompiler=" + File.string() + " >/dev/null 2>&1";
    [[maybe_unused]] const int status = std::system(command.c_str());
  }

  fs::path Program, Temp;
  std::string SavedTemp;
};

// Kills at each step of both roads: replaced by a rename (one name), and
// written in place (a second name links the file).
TEST_F(KilledSave, EveryNameReadsTheOldOrTheNewBytesOrTheNextStartNamesTheFile) {
  if (!CanInjectKills()) GTEST_SKIP() << "strace cannot stop a process at a system call here";
  const fs::path work = fs::path(Root) / "work";
  fs::create_directories(work);
  const fs::path file = work / "dump.txt", other = work / "again.txt";
  Dump("", work / "fresh.txt");
  const std::string fresh = TTavikFile::FileRead((work / "fresh.txt").string());
  ASSERT_FALSE(fresh.empty());
  fs::remove(work / "fresh.txt");
  const std::string old(3000, 'o');

  for (const bool inPlace : {false, true})
    for (const char* syscall : {"fsync", "pwrite64", "rename", "unlink", "ftruncate"})
      for (int n = 1; n <= 5; n++) {
        SCOPED_TRACE(std::string(inPlace ? "in place, " : "renamed, ") + syscall + " " + std::to_string(n));
        fs::remove(other);
        ASSERT_TRUE(TTavikFile::FileWrite(file.string(), old));
        fs::permissions(file, fs::perms::owner_read | fs::perms::owner_write);
        if (inPlace) fs::create_hard_link(file, other);
        DumpKilledAt(file, syscall, n);

        const TStringArray notices = TTavikFile::KeptOldContents();
        bool whole = true;
        for (const fs::path& name : inPlace ? std::vector{file, other} : std::vector{file}) {
          const std::string bytes = TTavikFile::FileRead(name.string());
          whole = whole && (bytes == old || bytes == fresh);
          EXPECT_EQ(ModeOf(name), 0600u) << name;
        }
        // A file with neither is named, and the copy holds its old bytes.
        const std::vector<std::string> kept = WriteLeftovers(Temp);
        if (whole) {
          EXPECT_TRUE(notices.empty()) << StringJoin("\n", notices);
          EXPECT_TRUE(kept.empty()) << StringJoin(" ", kept);
        } else {
          ASSERT_TRUE(inPlace);
          ASSERT_GE(notices.size(), 2u);
          EXPECT_EQ(notices[0], "Tavik was stopped while it saved \"" + file.string() + "\": the file may be incomplete.");
        }
        for (const std::string& name : kept) {
          const std::string path = (Temp / name).string();
          EXPECT_NE(StringJoin("\n", notices).find(path.ends_with(".file") ? path.substr(0, path.size() - 5) : path),
                    std::string::npos)
              << name << " is not named";
          EXPECT_EQ(ModeOf(Temp / name), 0600u) << name;
          if (name.find(".tavik-old-") != std::string::npos && !name.ends_with(".file")) {
            EXPECT_TRUE(TTavikFile::FileRead(path) == old);
          }
        }
        if (fs::exists(Temp) && !kept.empty()) {
          EXPECT_EQ(ModeOf(Temp), 0700u);
        }
        // A temporary beside the file (a rename's) is private too, and goes
        // with the next good write, as all the rest does.
        for (const std::string& name : WriteLeftovers(work)) EXPECT_EQ(ModeOf(work / name), 0600u) << name;
        ASSERT_TRUE(TTavikFile::FileWriteAtomic(file.string(), old));
        EXPECT_TRUE(WriteLeftovers(work).empty()) << StringJoin(" ", WriteLeftovers(work));
        EXPECT_TRUE(WriteLeftovers(Temp).empty()) << StringJoin(" ", WriteLeftovers(Temp));
      }
}

}  // namespace
