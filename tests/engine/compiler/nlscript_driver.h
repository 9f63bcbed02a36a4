// Shared driver for language tests written as small scripts: a folder of
// NAME.tavik files, each compiled and run, whose output must equal NAME.expected.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "engine/compiler/nlcompiler.h"
#include "engine/foundation/nlcoderunner.h"

namespace nlscript_driver {

namespace fs = std::filesystem;

inline std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// The output of the script, or its compile or run error as the last line.
// Prepare registers what the scripts expect of the host before compiling.
template <typename Prepare>
std::string RunScript(const std::string& script, const std::string& fileName, Prepare&& prepare) {
  testing::internal::CaptureStdout();
  try {
    TNoltCompiler compiler;
    prepare(compiler);
    compiler.Compile(script, fileName);
    TNoltCodeRunner runner(compiler.Emitter);
    runner.Run(0, {});
  } catch (const nlException& e) {
    std::fflush(stdout);
    return testing::internal::GetCapturedStdout() + "Error: " + e.what() + "\n";
  }
  std::fflush(stdout);
  return testing::internal::GetCapturedStdout();
}

// The stems of every .tavik file in dir, sorted so test names are stable.
inline std::vector<std::string> ScriptNames(const fs::path& dir) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(dir))
    if (entry.path().extension() == ".tavik") names.push_back(entry.path().stem().string());
  std::sort(names.begin(), names.end());
  return names;
}

inline std::string ParamName(const testing::TestParamInfo<std::string>& info) { return info.param; }

}  // namespace nlscript_driver
