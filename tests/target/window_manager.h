// A window manager of a test's own on a display of its own (openbox,
// fluxbox), started as a desktop session starts one, with a home folder of
// its own so that it reads and writes no user's settings.
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include <X11/Xlib.h>

extern char** environ;

class TWindowManager {
public:
  // Starts Program (found on PATH) on Display and waits until it manages:
  // it names its check window on the root, as every EWMH manager does.
  TWindowManager(const std::string& display, const std::string& program) {
    if (std::system(("command -v " + program + " >/dev/null 2>&1").c_str()) != 0) return;
    char home[] = "/tmp/tavik_wm_home_XXXXXX";
    if (!::mkdtemp(home)) return;
    Home = home;
    // fluxbox's first start in a new home writes its settings there, and
    // its wallpaper setter, finding no program to set one with, shows a
    // window that says so, which would take the focus: settings of the
    // current version are there before it starts, and a setter that does
    // nothing comes first on its path.
    std::string path = "PATH=" + Home + "/bin:" + (std::getenv("PATH") ? std::getenv("PATH") : "/usr/bin:/bin");
    if (program == "fluxbox") {
      const std::string folder = Home + "/.fluxbox/";
      std::filesystem::create_directories(folder);
      std::ofstream(folder + "init") << "session.configVersion: 13\n"
                                        "session.screen0.toolbar.visible: false\n";
      for (const char* file : {"keys", "apps", "menu"}) std::ofstream(folder + file);
      std::filesystem::create_directories(Home + "/bin");
      std::ofstream(Home + "/bin/fbsetbg") << "#!/bin/sh\nexit 0\n";
      std::filesystem::permissions(Home + "/bin/fbsetbg", std::filesystem::perms::owner_all);
    }
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e)
      if (std::strncmp(*e, "DISPLAY=", 8) != 0 && std::strncmp(*e, "HOME=", 5) != 0 &&
          std::strncmp(*e, "PATH=", 5) != 0)
        env.push_back(*e);
    env.push_back("DISPLAY=" + display);
    env.push_back("HOME=" + Home);
    env.push_back(path);
    std::vector<char*> envp;
    for (std::string& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    std::vector<std::string> args = {program};
    if (program == "openbox") args.push_back("--sm-disable");
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    // A group of its own: what it starts ends with it.
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    posix_spawnattr_setpgroup(&attributes, 0);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
    if (posix_spawnp(&Pid, program.c_str(), &actions, &attributes, argv.data(), envp.data()) != 0) Pid = 0;
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    Display* d = Pid != 0 ? XOpenDisplay(display.c_str()) : nullptr;
    if (!d) return;
    const Atom check = XInternAtom(d, "_NET_SUPPORTING_WM_CHECK", False);
    for (int i = 0; i < 3000 && !Managing; ++i) {
      Managing = RootWindowLong(d, check) != 0;
      if (!Managing) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    XCloseDisplay(d);
  }
  ~TWindowManager() {
    End(SIGTERM);
    if (!Home.empty()) std::filesystem::remove_all(Home);
  }
  TWindowManager(const TWindowManager&) = delete;
  TWindowManager& operator=(const TWindowManager&) = delete;

  // Ends it with Signal (SIGKILL: as a crash does, leaving its properties
  // on the root) and waits for its end, and ends what it started.
  void End(int signal) {
    if (Pid == 0) return;
    ::kill(Pid, signal);
    // fluxbox may hang in its own signal handler (it calls Xlib there): two
    // seconds, then it is killed. Its group goes while its id is still held
    // by it, ended and not yet reaped.
    siginfo_t info{};
    for (int i = 0; i < 200; ++i) {
      info.si_pid = 0;
      if (::waitid(P_PID, static_cast<id_t>(Pid), &info, WEXITED | WNOHANG | WNOWAIT) != 0 || info.si_pid != 0)
        break;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ::kill(-Pid, SIGKILL);
    ::waitpid(Pid, nullptr, 0);
    Pid = 0;
  }

  // The first long of a root window property, 0 when absent.
  static unsigned long RootWindowLong(Display* d, Atom property) {
    Atom type;
    int format = 0;
    unsigned long items = 0, after = 0;
    unsigned char* value = nullptr;
    if (XGetWindowProperty(d, DefaultRootWindow(d), property, 0, 1, False, AnyPropertyType, &type, &format, &items,
                           &after, &value) != Success ||
        !value)
      return 0;
    const unsigned long result = items > 0 ? *reinterpret_cast<unsigned long*>(value) : 0;
    XFree(value);
    return result;
  }

  bool Managing = false;  // it started and manages the display

private:
  pid_t Pid = 0;
  std::string Home;
};
