// The headless runner: compiles one script, runs it unless only a compile
// was asked for, prints how long each step took, reports errors and what the
// script left behind. Execute is the body of the runner thread that
// RunHeadless starts; the reader of state codes on standard input lives as
// long as the run.
#pragma once

#include <memory>
#include <string>

#include "host/script.h"

class TTavikScriptRunner {
public:
  // For a script file; the channel client is made only when channelID is
  // not empty.
  TTavikScriptRunner(const std::string& fileName, const std::string& channelID, const std::string& target,
                     bool compileOnly, bool hints);
  // For a script without a file: its text comes from the IDE over the
  // channel, which therefore must exist.
  TTavikScriptRunner(const std::string& channelID, const std::string& target, bool compileOnly, bool hints);

  // Compile, run, timing lines, errors, leak report; frees the script.
  void Execute();
  // The process ends after Execute: the script ends with EndWithProcess.
  bool EndsWithProcess = false;

  TTavikScript* Script() const { return FScript.get(); }

private:
  std::unique_ptr<TTavikScript> FScript;
  bool FCompileOnly;

  void Configure(const std::string& target, bool compileOnly, bool hints);
};
