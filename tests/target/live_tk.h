// A live Tk text widget (wish) of a test's own on a display it names: Tk
// reads its keys with Xlib's own keyboard handling and looks each key up as
// it takes it in, as programs written with Tk (and plain Xlib) do. It
// writes what it holds to a file of its own a few times a second.
#pragma once

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include <X11/Xlib.h>

extern char** environ;

class TLiveTk {
public:
  // Starts wish on Display and waits until its text is shown; Id stays 0
  // when there is no wish or it showed nothing within a minute.
  explicit TLiveTk(const std::string& display) {
    if (std::system("command -v wish >/dev/null 2>&1") != 0) return;
    char folder[] = "/tmp/tavik_live_tk_XXXXXX";
    if (!::mkdtemp(folder)) return;
    Folder = folder;
    std::ofstream(Folder + "/text.tcl") << Program;
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e)
      if (std::string(*e).rfind("DISPLAY=", 0) != 0) env.push_back(*e);
    env.push_back("DISPLAY=" + display);
    env.push_back("TAVIK_TK_FOLDER=" + Folder);
    std::vector<char*> envp;
    for (std::string& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    std::string wish = "wish", script = Folder + "/text.tcl";
    char* argv[] = {wish.data(), script.data(), nullptr};
    if (::posix_spawnp(&Pid, "wish", nullptr, nullptr, argv, envp.data()) != 0) {
      Pid = 0;
      return;
    }
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::minutes(1);
    while (Id == 0 && std::chrono::steady_clock::now() < giveUp && Running()) {
      std::ifstream id(Folder + "/id");
      std::string hex;
      if (id >> hex && id.eof()) Id = std::stoul(hex, nullptr, 16);
      if (Id == 0) std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
  }
  ~TLiveTk() {
    // Our own child, not yet waited for: its pid is no other process's.
    if (Pid > 0) {
      ::kill(Pid, SIGTERM);
      ::waitpid(Pid, nullptr, 0);
    }
    if (!Folder.empty()) std::filesystem::remove_all(Folder);
  }
  TLiveTk(const TLiveTk&) = delete;
  TLiveTk& operator=(const TLiveTk&) = delete;

  // What the text holds, as Tk wrote it last.
  std::string Text() const {
    std::ifstream file(Folder + "/text", std::ios::binary);
    return {std::istreambuf_iterator<char>(file), {}};
  }
  // Waits until the text holds as many characters as Expected (or more),
  // at most a minute; what it holds then.
  std::string WaitForText(const std::string& expected) const {
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::minutes(1);
    std::string text = Text();
    while (Count(text) < Count(expected) && std::chrono::steady_clock::now() < giveUp) {
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
      text = Text();
    }
    // A last writing after the keys: what came late comes with it.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    return Text();
  }

  Window Id = 0;  // the top-level window that takes the keys

private:
  static size_t Count(const std::string& utf8) {
    size_t n = 0;
    for (unsigned char c : utf8) n += (c & 0xC0) != 0x80;
    return n;
  }
  // Whether wish still runs; once it has ended and been waited for, its pid
  // is forgotten (it may be another process's by then).
  bool Running() {
    if (Pid > 0 && ::waitpid(Pid, nullptr, WNOHANG) != 0) Pid = 0;
    return Pid > 0;
  }

  // The text takes the focus once shown; then its window's id is written,
  // and what it holds every 50 ms (a new file each time, put in place
  // whole).
  static constexpr const char* Program = R"(wm title . "tavik live tk"
text .t -width 100 -height 30
pack .t
focus -force .t
proc dump {} {
  set f [open $::env(TAVIK_TK_FOLDER)/text.new w]
  fconfigure $f -translation lf -encoding utf-8
  puts -nonewline $f [.t get 1.0 end-1c]
  close $f
  file rename -force $::env(TAVIK_TK_FOLDER)/text.new $::env(TAVIK_TK_FOLDER)/text
  after 50 dump
}
tkwait visibility .t
focus -force .t
dump
set f [open $::env(TAVIK_TK_FOLDER)/id.new w]
puts -nonewline $f [format %x [winfo id .]]
close $f
file rename -force $::env(TAVIK_TK_FOLDER)/id.new $::env(TAVIK_TK_FOLDER)/id
)";

  std::string Folder;
  pid_t Pid = 0;
};
