// The IDE's benchmarks with an assistive technology's bus beside those
// without. Qt's bridge to the AT-SPI bus needs the X display and is on for
// the whole process, so with DISPLAY set the program runs the accessible
// cases after the others in a process of its own (itself with --accessible),
// with a bus of its own.
#pragma once

#include <spawn.h>
#include <sys/wait.h>

#include <QAccessible>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "ide_bench.h"
#include "tests/ide/accessibility_bus.h"

namespace accessible_bench {

// This program again with --accessible and the arguments; its exit code.
inline int RunAccessible(const char* Program, std::vector<std::string> Arguments) {
  Arguments.insert(Arguments.begin(), {Program, "--accessible"});
  std::vector<char*> args;
  for (std::string& a : Arguments) args.push_back(a.data());
  args.push_back(nullptr);
  std::fflush(stdout);
  pid_t child = 0;
  if (posix_spawn(&child, "/proc/self/exe", nullptr, nullptr, args.data(), environ) != 0) return 1;
  int status = 0;
  waitpid(child, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : 1;
}

}  // namespace accessible_bench

// Register adds the cases under the name it is given: Name, and in the
// accessible process Name + "Accessible".
inline int RunIdeBenchmarksWithAndWithoutAccessibility(int argc, char** argv, const std::string& Name,
                                                       const std::function<void(const char*)>& Register) {
  const std::string accessible = Name + "Accessible";
  if (argc > 1 && std::string(argv[1]) == "--accessible") {
    argv[1] = argv[0];
    ++argv, --argc;
    TAccessibilityBus bus;
    if (!bus.Started()) {
      std::fprintf(stderr, "%s skipped: no AT-SPI bus (%s and dbus-daemon)\n", accessible.c_str(),
                   TAccessibilityBus::Launcher);
      return 0;
    }
    qputenv("QT_QPA_PLATFORM", "xcb");
    Register(accessible.c_str());
    return RunIdeBenchmarks(argc, argv, [] {
      if (TAccessibilityBus::WaitUntilActive()) return;
      std::fprintf(stderr, "The accessibility bridge did not come up on the bus\n");
      std::exit(1);
    });
  }
  // The benchmark library takes its own arguments out of argv.
  const std::vector<std::string> arguments(argv + 1, argv + argc);
  const std::string program = argv[0];
  Register(Name.c_str());
  const int result = RunIdeBenchmarks(argc, argv);
  if (result != 0 || std::getenv("DISPLAY") == nullptr) return result;
  return accessible_bench::RunAccessible(program.c_str(), arguments);
}
