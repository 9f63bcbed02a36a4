#include "ide/ide_utils.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <optional>

#include "core/env.h"
#include "core/fs.h"
#include "target/platform/process.h"
#include "tests/temp_dir.h"

namespace {

namespace fs = std::filesystem;

class DumpTest : public ::testing::Test {
protected:
  void SetUp() override {
    FSavedDumps = TavikEnv::DumpsPath;
    FSavedExecutable = TavikExecutable();
    FFolder = FDir.emplace("tavik_dumps").Path;
    TavikEnv::DumpsPath = FFolder.string() + "/";
    // A file of its own, so no earlier cache can answer.
    FDescribed = (FFolder / "described.bin").string();
    TTavikFile::FileWrite(FDescribed, "described " + std::to_string(getpid()));
  }
  void TearDown() override {
    TavikEnv::DumpsPath = FSavedDumps;
    TavikExecutable() = FSavedExecutable;
    FDir.reset();
  }
  // Every file of the Dumps folder except the described one.
  size_t CacheFiles() const {
    size_t n = 0;
    for (const auto& entry : fs::directory_iterator(FFolder)) n += entry.path() != FDescribed;
    return n;
  }
  std::string Error(const TStringArray& Args) {
    try {
      RunDump(FDescribed, Args);
    } catch (const std::exception& e) {
      return e.what();
    }
    return "(no error)";
  }

  std::optional<TTempDir> FDir;
  fs::path FFolder;
  std::string FDescribed, FSavedDumps, FSavedExecutable;
};

TEST_F(DumpTest, RealDumpIsCachedAndReadBack) {
  TavikExecutable() = TAVIK_EXECUTABLE;
  const TStringArray first = RunDump(TAVIK_EXECUTABLE, {"--dumpcompiler"});
  ASSERT_FALSE(first.empty());
  EXPECT_EQ(CacheFiles(), 1u);
  TavikExecutable() = "/bin/false";  // a second child would fail
  EXPECT_EQ(RunDump(TAVIK_EXECUTABLE, {"--dumpcompiler"}), first);
}

TEST_F(DumpTest, FailingChildrenLeaveNoCache) {
  TavikExecutable() = "/bin/sh";
  struct TCase {
    TStringArray Args;
    std::string Expected;
  } cases[] = {
      {{"-c", "printf oops; exit 1"}, "Dump failed (exit code 1): oops"},
      {{"-c", "exit 3"}, "Dump failed (exit code 3)"},
      {{"-c", "exit 0"}, "Unable to open file"},  // succeeded but wrote nothing
      // Far past the dump's time limit in every build, however busy the
      // machine: the limit, not the child, ends it.
      {{"-c", "printf 'x\\0' > \"$0\"; printf late; exec sleep 600"}, "Timed out: late"},
  };
  for (const TCase& c : cases) {
    EXPECT_EQ(Error(c.Args).rfind(c.Expected, 0), 0u) << Error(c.Args);
    EXPECT_EQ(CacheFiles(), 0u) << c.Expected;
  }
}

TEST(DumpItems, SplitAtZeroBytes) {
  using namespace std::string_literals;
  EXPECT_EQ(SplitDumpItems(""), TStringArray{});
  EXPECT_EQ(SplitDumpItems("a\0b\0"s), (TStringArray{"a", "b"}));
  EXPECT_EQ(SplitDumpItems("a\0\0b"s), (TStringArray{"a", "", "b"}));
}

TEST(RunInThread, ResultsAndMissingProcedures) {
  EXPECT_EQ(TApplicationHelper::RunInThread(nullptr), "Proc=nil");
  EXPECT_EQ(TApplicationHelper::RunInThread([] {}), "");
  EXPECT_EQ(TApplicationHelper::RunInThread([] { throw std::runtime_error("boom"); }), "boom");
  bool ran = false;
  EXPECT_EQ(TApplicationHelper::RunInThreadAndWait([&] { ran = true; }, nullptr), "IdleProc=nil");
  EXPECT_EQ(TApplicationHelper::RunInThreadAndWait(nullptr, nullptr), "Proc=nil");
  EXPECT_FALSE(ran);
  std::atomic<bool> done{false};
  int idles = 0;
  EXPECT_EQ(TApplicationHelper::RunInThreadAndWait([&] { done = true; }, [&] { ++idles; }), "");
  EXPECT_TRUE(done);
}

TEST(RunInThread, ManyWorkersAllRun) {
  TApplicationHelper::RunInThreadsAndWait({});
  std::atomic<int> count{0};
  std::vector<TApplicationHelper::TProc> procs(4, [&] { ++count; });
  procs.push_back([] { throw std::runtime_error("dropped"); });
  TApplicationHelper::RunInThreadsAndWait(procs);
  EXPECT_EQ(count, 4);
}

}  // namespace
