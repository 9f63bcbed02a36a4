// An accessibility bus of this process's own, for the tests and benchmarks
// that need Qt's accessibility active as a screen reader makes it: a
// private session bus with the AT-SPI bus launcher on it, and Qt told to
// take part without a screen reader. Made before the application object,
// which must be on a platform with the AT-SPI bridge (xcb). The bus
// processes form one process group that goes with the object; the launcher
// runs without the display, so that it leaves no bus address on the shared
// display's root window for other programs to find, and with a runtime
// folder of its own, where it makes its bus's socket (the default is one
// path for all of the user's processes, which concurrent runs would share).
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QAccessible>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

extern char** environ;

class TAccessibilityBus {
public:
  static constexpr const char* Launcher = "/usr/libexec/at-spi-bus-launcher";

  TAccessibilityBus() {
    if (access(Launcher, X_OK) != 0) return;
    int address[2];
    if (pipe2(address, O_CLOEXEC) != 0) return;
    // The daemon writes its address to the pipe's end, which it inherits as
    // descriptor 3.
    posix_spawn_file_actions_t files;
    posix_spawn_file_actions_init(&files);
    posix_spawn_file_actions_adddup2(&files, address[1], 3);
    const int daemon = Spawn("dbus-daemon", {"dbus-daemon", "--session", "--nofork", "--print-address=3"}, &files,
                             environ);
    posix_spawn_file_actions_destroy(&files);
    close(address[1]);
    std::string text;
    char buffer[256];
    for (ssize_t n; daemon > 0 && text.find('\n') == std::string::npos &&
                    (n = read(address[0], buffer, sizeof(buffer))) > 0;)
      text.append(buffer, size_t(n));
    close(address[0]);
    if (daemon <= 0 || text.find('\n') == std::string::npos) return;
    text.resize(text.find('\n'));
    setenv("DBUS_SESSION_BUS_ADDRESS", text.c_str(), 1);
    setenv("QT_LINUX_ACCESSIBILITY_ALWAYS_ON", "1", 1);
    char runtime[] = "/tmp/tavik-a11y-XXXXXX";  // made private
    if (mkdtemp(runtime) == nullptr) return;
    FRuntime = runtime;
    std::vector<std::string> launcherEnvironment{"XDG_RUNTIME_DIR=" + FRuntime};
    for (char** e = environ; *e != nullptr; ++e)
      if (std::string(*e).rfind("DISPLAY=", 0) != 0 && std::string(*e).rfind("XDG_RUNTIME_DIR=", 0) != 0)
        launcherEnvironment.emplace_back(*e);
    std::vector<char*> env;
    for (std::string& e : launcherEnvironment) env.push_back(e.data());
    env.push_back(nullptr);
    Spawn(Launcher, {Launcher}, nullptr, env.data());
  }
  ~TAccessibilityBus() {
    if (FGroup > 0) {
      kill(-FGroup, SIGTERM);
      for (const pid_t child : FChildren) waitpid(child, nullptr, 0);
      // The bus the launcher started, and the registry on it, end a moment
      // after it.
      const QDeadlineTimer deadline(10000);
      while (kill(-FGroup, 0) == 0 && !deadline.hasExpired()) usleep(10000);
      kill(-FGroup, SIGKILL);
    }
    std::error_code ignored;
    if (!FRuntime.empty()) std::filesystem::remove_all(FRuntime, ignored);
  }
  TAccessibilityBus(const TAccessibilityBus&) = delete;
  TAccessibilityBus& operator=(const TAccessibilityBus&) = delete;

  bool Started() const { return FChildren.size() == 2; }

  // Runs the events until Qt's bridge has come up on the bus.
  static bool WaitUntilActive(int Seconds = 60) {
    const QDeadlineTimer deadline(Seconds * 1000);
    while (!QAccessible::isActive() && !deadline.hasExpired())
      QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    return QAccessible::isActive();
  }

private:
  pid_t Spawn(const char* Program, std::vector<std::string> Args, posix_spawn_file_actions_t* Files, char** Env) {
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
    posix_spawnattr_setpgroup(&attributes, FGroup > 0 ? FGroup : 0);
    std::vector<char*> argv;
    for (std::string& a : Args) argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    const int failed = posix_spawnp(&pid, Program, Files, &attributes, argv.data(), Env);
    posix_spawnattr_destroy(&attributes);
    if (failed != 0) return -1;
    if (FGroup <= 0) FGroup = pid;
    FChildren.push_back(pid);
    return pid;
  }

  pid_t FGroup = 0;
  std::vector<pid_t> FChildren;
  std::string FRuntime;  // the launcher's runtime folder
};
