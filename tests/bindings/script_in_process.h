// Runs a script in the test's own process, for tests of script forms that
// need the widgets of this process.
#pragma once

#include <exception>
#include <string>

#include "core/base.h"
#include "host/script.h"

// What the script writes, and "error: ..." for what it raises.
inline std::string RunInProcess(const std::string& text) {
  std::string out;
  // Write hands over its pieces, and each line end is an empty line.
  OutputLineHook = [&out](const std::string& piece) { out += piece.empty() ? "\n" : piece; };
  TTavikScript script;
  script.ScriptText = text;
  script.ScriptFile = "test.tavik";
  try {
    if (script.Compile()) script.Run();
  } catch (const std::exception& e) {
    out += std::string("error: ") + e.what() + "\n";
  }
  OutputLineHook = nullptr;
  return out;
}
