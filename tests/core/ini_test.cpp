#include "core/ini.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <thread>
#include <vector>

#include "core/fs.h"

namespace {

class IniTest : public ::testing::Test {
protected:
  void SetUp() override {
    Dir = (std::filesystem::temp_directory_path() / ("tavik_ini_" + std::to_string(getpid()))).string() + "/";
    std::filesystem::remove_all(Dir);
    std::filesystem::create_directories(Dir);
    File = Dir + "test.ini";
  }
  void TearDown() override { std::filesystem::remove_all(Dir); }
  std::string Dir, File;
};

}  // namespace

TEST_F(IniTest, RoutinesReadWriteDelete) {
  EXPECT_EQ(INIFileRead(File, "S", "K", "def"), "def");  // missing file
  EXPECT_TRUE(INIFileWrite(File, "General", "Name", "Tavik"));
  EXPECT_TRUE(INIFileWrite(File, "General", "Size", "3"));
  EXPECT_TRUE(INIFileWrite(File, "Other", "X", "1"));
  EXPECT_EQ(INIFileRead(File, "general", "NAME", "def"), "Tavik");  // names ignore case
  EXPECT_EQ(INIFileKeys(File, "General"), (TStringArray{"Name", "Size"}));
  EXPECT_EQ(INIFileSections(File), (TStringArray{"General", "Other"}));
  EXPECT_TRUE(INIFileWrite(File, "General", "Name", "Changed"));
  EXPECT_EQ(INIFileRead(File, "General", "Name", ""), "Changed");
  EXPECT_TRUE(INIFileDelete(File, "General", "Size"));
  EXPECT_EQ(INIFileKeys(File, "General"), (TStringArray{"Name"}));
  EXPECT_TRUE(INIFileDelete(File, "General", ""));  // the whole section
  EXPECT_EQ(INIFileSections(File), (TStringArray{"Other"}));
  EXPECT_FALSE(INIFileWrite(Dir + "missing/x.ini", "S", "K", "V"));
  EXPECT_TRUE(INIFileKeys(Dir + "missing/x.ini", "S").empty());
}

TEST_F(IniTest, KeepsOrderCommentsAndUnknownLines) {
  const std::string original =
      "; leading comment\n"
      "[B]\n"
      "z = last one \n"
      "a=first\n"
      "\n"
      "# about C\n"
      "[C]\n"
      "not a key line\n"
      "k=v=w\n";
  TTavikFile::FileWrite(File, original);
  EXPECT_EQ(INIFileRead(File, "B", "z", ""), "last one");  // spaces around names and values dropped
  EXPECT_EQ(INIFileRead(File, "C", "k", ""), "v=w");
  EXPECT_TRUE(INIFileWrite(File, "B", "new", "1"));
  EXPECT_TRUE(INIFileWrite(File, "D", "x", "2"));
  EXPECT_EQ(TTavikFile::FileRead(File),
            "; leading comment\n"
            "[B]\n"
            "z=last one\n"
            "a=first\n"
            "new=1\n"
            "\n"
            "# about C\n"
            "[C]\n"
            "not a key line\n"
            "k=v=w\n"
            "\n"
            "[D]\n"
            "x=2\n");
}

TEST_F(IniTest, CachedUpdatesWriteOnFlush) {
  {
    TTavikIniFile ini(File, true);
    EXPECT_TRUE(ini.WriteBool("S", "On", true));
    EXPECT_FALSE(TTavikFile::FileExists(File));  // still in memory
    EXPECT_TRUE(ini.ReadBool("S", "On", false));
  }
  EXPECT_EQ(INIFileRead(File, "S", "On", ""), "True");
  EXPECT_TRUE(TTavikIniFile(File).ReadBool("S", "On", false));
  EXPECT_FALSE(TTavikIniFile(File).ReadBool("S", "Missing", false));
}

TEST_F(IniTest, UnreadableFileIsNeverOverwritten) {
  if (geteuid() == 0) GTEST_SKIP() << "root reads every file";
  TTavikFile::FileWrite(File, "[S]\nkeep=me\n");
  chmod(File.c_str(), 0200);
  EXPECT_FALSE(INIFileWrite(File, "S", "K", "V"));
  EXPECT_EQ(INIFileRead(File, "S", "keep", "def"), "");
  chmod(File.c_str(), 0600);
  EXPECT_EQ(TTavikFile::FileRead(File), "[S]\nkeep=me\n");
}

// Processes and threads that update one file at the same time keep every
// key: each read, change and write back happens under the folder's lock.
TEST_F(IniTest, ConcurrentWritersLoseNoKeys) {
  constexpr int kProcesses = 4, kThreads = 2, kKeys = 10;
  auto writeKeys = [&](int writer) {
    for (int k = 0; k < kKeys; ++k)
      INIFileWrite(File, "s", "w" + std::to_string(writer) + "k" + std::to_string(k), "v");
  };
  std::vector<pid_t> children;
  for (int p = 0; p < kProcesses; ++p) {
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      std::vector<std::thread> threads;
      for (int t = 0; t < kThreads; ++t) threads.emplace_back(writeKeys, p * kThreads + t);
      for (std::thread& t : threads) t.join();
      _exit(0);
    }
    children.push_back(pid);
  }
  for (pid_t pid : children) {
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }
  EXPECT_EQ(INIFileKeys(File, "s").size(), size_t{kProcesses * kThreads * kKeys});
}

// A write that would add a line, a section or a key of its own, or whose key
// would read back as another, is refused and leaves the file as it was.
TEST_F(IniTest, WritesThatWouldInjectAreRefused) {
  ASSERT_TRUE(INIFileWrite(File, "User", "name", "bob"));
  const std::string before = TTavikFile::FileRead(File);
  const struct {
    const char *Section, *Key, *Value, *Error;
  } cases[] = {
      {"User", "name", "bob\n[Admin]\nenabled=1", "Invalid setting value \"bob\n[Admin]\nenabled=1\""},
      {"User", "name", "bob\r\n[Admin]", "Invalid setting value \"bob\r\n[Admin]\""},
      {"User", "name", "bob\r[Admin]", "Invalid setting value \"bob\r[Admin]\""},
      {"User", "a=b", "c", "Invalid setting name \"a=b\""},
      {"User", " a", "c", "Invalid setting name \" a\""},
      {"User", "a ", "c", "Invalid setting name \"a \""},
      {"User", "k\nx", "c", "Invalid setting name \"k\nx\""},
      {"User", "[a", "]", "Invalid setting name \"[a\""},
      {"User", ";a", "c", "Invalid setting name \";a\""},
      {"Admin]\nenabled=1\n[x", "k", "v", "Invalid setting section \"Admin]\nenabled=1\n[x\""},
      {"a]", "k", "v", "Invalid setting section \"a]\""},
      {"[a", "k", "v", "Invalid setting section \"[a\""},
  };
  for (const auto& c : cases) {
    try {
      INIFileWrite(File, c.Section, c.Key, c.Value);
      ADD_FAILURE() << "written: " << c.Section << " / " << c.Key << " / " << c.Value;
    } catch (const ETavikException& e) {
      EXPECT_STREQ(e.what(), c.Error);
    }
  }
  EXPECT_EQ(TTavikFile::FileRead(File), before);
  // What a line holds as it is still goes in.
  EXPECT_TRUE(INIFileWrite(File, "Se ction.1", "key with spaces", "a = b ; [c]"));
  EXPECT_EQ(INIFileRead(File, "Se ction.1", "key with spaces", ""), "a = b ; [c]");
}
