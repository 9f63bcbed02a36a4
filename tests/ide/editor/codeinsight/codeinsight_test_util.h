// Shared by the code-insight tests: the keyword table exists before any
// lexer, and log lines are collected instead of printed.
#pragma once

#include <string>
#include <vector>

#include "ide/editor/codeinsight/paslexer.h"

namespace codeinsight_test {

inline const bool KeywordsReady = [] {
  codeinsight::CreateKeywordDictionary();
  return true;
}();

// Collects code-insight log lines while alive.
struct TLogCapture {
  TLogCapture() {
    codeinsight::SetCodetoolsLogHandler([this](const std::string& line) { Lines.push_back(line); });
  }
  ~TLogCapture() { codeinsight::SetCodetoolsLogHandler(nullptr); }
  std::vector<std::string> Lines;
};

}  // namespace codeinsight_test

#include "core/base.h"

namespace codeinsight_test {

// Collects output lines (the include cache's and the loader's) while alive.
struct TOutputCapture {
  TOutputCapture() {
    OutputLineHook = [this](const std::string& line) { Lines.push_back(line); };
  }
  ~TOutputCapture() { OutputLineHook = nullptr; }
  std::vector<std::string> Lines;
};

}  // namespace codeinsight_test
