// A fresh folder under /tmp for one test, removed with everything in it:
// TTempDir where a test or helper makes one itself, TempFolderTest for a
// fixture whose every test gets one (Root, ending with "/").
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <filesystem>
#include <optional>
#include <string>

struct TTempDir {
  std::filesystem::path Path;
  // Prefix names the folder after its test: /tmp/PREFIX_XXXXXX.
  explicit TTempDir(const std::string& Prefix) {
    std::string name = "/tmp/" + Prefix + "_XXXXXX";
    if (::mkdtemp(name.data()) == nullptr) ADD_FAILURE() << "cannot make " << name;
    Path = name;
  }
  ~TTempDir() {
    std::error_code ignored;
    std::filesystem::remove_all(Path, ignored);
  }
  TTempDir(const TTempDir&) = delete;
  TTempDir& operator=(const TTempDir&) = delete;
};

// A folder of this process's own, made on first use and removed at exit,
// for files a test names itself: two test runs at once (a release and a
// sanitizer suite, say) never share one.
inline const std::filesystem::path& ProcessTempFolder() {
  static const TTempDir folder("tavik_test");
  return folder.Path;
}

class TempFolderTest : public ::testing::Test {
protected:
  void SetUp() override {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string name = "tavik_" + std::string(info->test_suite_name()) + "_" + info->name();
    std::replace(name.begin(), name.end(), '/', '_');  // parameterised tests
    Folder.emplace(name);
    Root = Folder->Path.string() + "/";
  }
  void TearDown() override { Folder.reset(); }
  std::string Root;

private:
  std::optional<TTempDir> Folder;
};
