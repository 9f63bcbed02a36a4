// A fresh folder under the system's temporary folder per test, removed
// afterwards; Root ends with "/".
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>

class TempFolderTest : public ::testing::Test {
protected:
  void SetUp() override {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    Root = (std::filesystem::temp_directory_path() /
            ("tavik_" + std::string(info->test_suite_name()) + "_" + info->name() + "_" + std::to_string(getpid())))
               .string() +
           "/";
    std::filesystem::remove_all(Root);
    std::filesystem::create_directories(Root);
  }
  void TearDown() override { std::filesystem::remove_all(Root); }
  std::string Root;
};
