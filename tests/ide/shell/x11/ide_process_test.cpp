// The IDE as a user starts and drives it: the real executable and its GUI
// library in a program folder of their own (settings land in its Data
// folder), keys typed with xdotool, the screen read back from the display.
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "tests/target/x11_fixture.h"

// Last: Xlib's macros would clash with the names above.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace {

namespace fs = std::filesystem;

std::string ReadFile(const fs::path& File) {
  std::ifstream in(File);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

struct TPixel {
  int R, G, B;
};

// One row or column of the root window's pixels.
class TScreen {
public:
  TScreen() : FDisplay(XOpenDisplay(nullptr)) {}
  ~TScreen() {
    if (FDisplay != nullptr) XCloseDisplay(FDisplay);
  }
  TPixel At(int X, int Y) const {
    XImage* image = XGetImage(FDisplay, DefaultRootWindow(FDisplay), X, Y, 1, 1, AllPlanes, ZPixmap);
    if (image == nullptr) return {-1, -1, -1};
    const unsigned long p = XGetPixel(image, 0, 0);
    XDestroyImage(image);
    return {int((p >> 16) & 0xFF), int((p >> 8) & 0xFF), int(p & 0xFF)};
  }

private:
  Display* FDisplay;
};

bool IsDesktop(const TPixel& P) { return P.R == 0 && P.G == 0 && P.B == 0; }
// The theme's frame colour, $00262628, which the dock separators are
// painted in.
bool IsFrame(const TPixel& P) { return P.R == 0x28 && P.G == 0x26 && P.B == 0x26; }

// The middle columns of the runs of separator width (6 pixels) in the
// frame colour along one row of the window.
std::vector<int> SeparatorCentres(const TScreen& Screen, int X, int Y, int W) {
  std::vector<int> centres;
  int start = -1;
  for (int col = 0; col <= W; col++) {
    const bool frame = col < W && IsFrame(Screen.At(X + col, Y));
    if (frame && start < 0) start = col;
    if (!frame && start >= 0) {
      if (col - start == 6) centres.push_back((start + col - 1) / 2);
      start = -1;
    }
  }
  return centres;
}
// The theme's active colour, $00854F31.
bool IsActiveBand(const TPixel& P) { return P.R == 0x31 && P.G == 0x4F && P.B == 0x85; }

class IDEProcess : public ::testing::Test {
protected:
  void SetUp() override {
    TAVIK_REQUIRE_DISPLAY();
    char name[] = "/tmp/tavik_ideprocess_XXXXXX";
    ASSERT_NE(::mkdtemp(name), nullptr);
    Folder = name;
    for (const char* file : {TAVIK_EXECUTABLE, TAVIK_GUI_MODULE}) {
      const fs::path to = Folder / fs::path(file).filename();
      std::error_code linked;
      fs::create_hard_link(file, to, linked);
      if (linked) fs::copy_file(file, to);
    }
  }

  void TearDown() override {
    Stop();
    if (!Folder.empty()) fs::remove_all(Folder);
  }

  void Start(std::vector<std::string> Args = {}) {
    std::vector<std::string> all = {(Folder / "tavik").string()};
    all.insert(all.end(), Args.begin(), Args.end());
    std::vector<char*> argv;
    for (std::string& a : all) argv.push_back(a.data());
    argv.push_back(nullptr);
    // Under the sanitizers the IDE's exit is checked for errors, not leaks:
    // LeakSanitizer cannot walk the dynamic TLS of the threads Qt's
    // libraries (opened with the GUI library) leave at exit. The leaks of
    // the IDE's own code are checked by the in-process session test.
    std::vector<std::string> env;
    for (char** e = environ; *e != nullptr; e++)
      if (!std::string(*e).starts_with("ASAN_OPTIONS=")) env.push_back(*e);
    env.push_back("ASAN_OPTIONS=detect_leaks=0");
    std::vector<char*> envp;
    for (std::string& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    ASSERT_EQ(posix_spawn(&Pid, argv[0], nullptr, nullptr, argv.data(), envp.data()), 0);
    Window = RunTool("xdotool search --sync --onlyvisible --pid " + std::to_string(Pid) + " --name '^Tavik 2.0$'");
    Window = Window.substr(0, Window.find('\n'));
    ASSERT_FALSE(Window.empty()) << "no \"Tavik 2.0\" window";
    RunTool("xdotool windowactivate --sync " + Window);
    // The first layout settles on the main loop after the window shows;
    // a busy machine may take a while to paint it.
    std::this_thread::sleep_for(std::chrono::milliseconds(700));
    int x, y, w, h;
    Geometry(x, y, w, h);
    WaitUntil([&] {
      TScreen screen;
      return !IsDesktop(screen.At(x + w / 2, y + 5)) && !IsDesktop(screen.At(x + w / 2, y + h - 5));
    }, 10000);
  }

  // Keys as a user types them into the focused IDE.
  void Keys(const std::string& Keys) { RunTool("xdotool windowactivate --sync " + Window + " key --delay 30 " + Keys); }
  // Text without double quotes, "$", "`" or "\\": it is quoted for the shell.
  void Type(const std::string& Text) {
    RunTool("xdotool windowactivate --sync " + Window + " type --delay 20 \"" + Text + "\"");
  }

  int WaitExit(int TimeoutMs = 20000) {
    int status = 0;
    if (WaitForExit(Pid, &status, TimeoutMs) != Pid) return -1;
    Pid = 0;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

  void Stop() {
    if (Pid <= 0) return;
    kill(Pid, SIGKILL);
    WaitForExit(Pid, nullptr);
    Pid = 0;
  }

  // The window's client area on the screen.
  void Geometry(int& X, int& Y, int& W, int& H) {
    const std::string info = RunTool("xwininfo -id " + Window);
    X = ToolValue(info, "Absolute upper-left X:");
    Y = ToolValue(info, "Absolute upper-left Y:");
    W = ToolValue(info, "Width:");
    H = ToolValue(info, "Height:");
  }

  std::string Settings() { return ReadFile(Folder / "Data" / "settings.ini"); }

  fs::path Folder;
  pid_t Pid = 0;
  std::string Window;
};

TEST_F(IDEProcess, OpensWithTheDefaultLayoutAndKeepsItsOwn) {
  Start();
  int x, y, w, h;
  Geometry(x, y, w, h);
  EXPECT_EQ(w, 1200);
  EXPECT_EQ(h, 850);
  TScreen screen;
  // Menu and tool bar on top and the status bar at the bottom differ from
  // the black desktop; between them two tab strips end in their active
  // band: the editor's under the tool bar, the output's under the
  // separator near y 500.
  EXPECT_FALSE(IsDesktop(screen.At(x + 600, y + 5)));
  EXPECT_FALSE(IsDesktop(screen.At(x + 600, y + h - 5)));
  std::vector<int> bands;
  for (int row = 0; row < h; row++)
    if (IsActiveBand(screen.At(x + 600, y + row))) {
      // Rows of one band lie close together.
      if (bands.empty() || row - bands.back() > 8) bands.push_back(row);
    }
  ASSERT_EQ(bands.size(), 2u) << ::testing::PrintToString(bands);
  EXPECT_LT(bands[0], 120);
  EXPECT_GT(bands[1], 500);
  EXPECT_LT(bands[1], 560);

  // The separators beside the editor, in theme colour 3, 6 pixels wide.
  EXPECT_EQ(SeparatorCentres(screen, x, y + 300, w), (std::vector<int>{249, 949}));

  Keys("ctrl+q");
  EXPECT_EQ(WaitExit(), 0);
  const std::string settings = Settings();
  const size_t layout = settings.find("Layout=");
  ASSERT_NE(layout, std::string::npos) << settings;
  EXPECT_NE(settings.substr(layout, settings.find('\n', layout) - layout), "Layout=") << settings;

  // A restart takes the stored layout, including a size of the user's.
  Start();
  RunTool("xdotool windowsize --sync " + Window + " 1000 700");
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  Keys("ctrl+q");
  EXPECT_EQ(WaitExit(), 0);
  Start();
  Geometry(x, y, w, h);
  EXPECT_EQ(w, 1000);
  EXPECT_EQ(h, 700);
}

TEST_F(IDEProcess, RunsTheEditedScriptAndStopsALoopingOne) {
  const fs::path script = Folder / "Scripts" / "edit.tavik";
  fs::create_directories(script.parent_path());
  const fs::path marker = Folder / "marker.txt";
  std::ofstream(script) << "begin\n  FileWrite('" + marker.string() + "', 'old');\nend.\n";
  Start({script.string()});
  // The script is open: replace its text and run it.
  Keys("ctrl+a");
  Type("begin FileWrite('" + marker.string() + "', 'typed'); end.");
  Keys("alt+r");
  EXPECT_TRUE(WaitUntil([&] { return ReadFile(marker) == "typed"; }, 20000)) << ReadFile(marker);
  // Run saved the tab's file first.
  EXPECT_NE(ReadFile(script).find("'typed'"), std::string::npos);

  // A loop writes its marker, then Alt+S stops it: the marker stays as is
  // once the process has gone.
  fs::remove(marker);
  Keys("ctrl+a");
  Type("begin FileWrite('" + marker.string() + "', 'looping'); while True do Sleep(10); end.");
  Keys("alt+r");
  ASSERT_TRUE(WaitUntil([&] { return ReadFile(marker) == "looping"; }, 20000));
  const std::string children = "pgrep -P " + std::to_string(Pid);
  EXPECT_FALSE(RunTool(children).empty());
  Keys("alt+s");
  EXPECT_TRUE(WaitUntil([&] { return RunTool(children).empty(); }, 20000)) << RunTool(children);
  Stop();
}

TEST_F(IDEProcess, OpenRunStartsTheFile) {
  const fs::path script = Folder / "run.tavik";
  const fs::path marker = Folder / "ran.txt";
  std::ofstream(script) << "begin\n  FileWrite('" + marker.string() + "', 'ran');\nend.\n";
  Start({"--open", "--run", script.string()});
  EXPECT_TRUE(WaitUntil([&] { return ReadFile(marker) == "ran"; }, 20000));
}

// Its process is there and not yet a zombie.
bool ProcessAlive(pid_t Pid) {
  const std::string stat = ReadFile("/proc/" + std::to_string(Pid) + "/stat");
  const size_t close = stat.rfind(')');
  return close != std::string::npos && close + 2 < stat.size() && stat[close + 2] != 'Z';
}

// Killed, the IDE takes its running script with it: the script stops as
// for a stop, its terminate procedures run, and it does not go on alone.
TEST_F(IDEProcess, KilledItLeavesNoScriptRunning) {
  const fs::path script = Folder / "loop.tavik";
  const fs::path running = Folder / "running.txt", stopped = Folder / "stopped.txt";
  std::ofstream(script) << "procedure Stopped; begin FileWrite('" + stopped.string() + "', 'stopped'); end;\n"
                        << "var N: Int64;\nbegin\n  AddOnUserTerminate(@Stopped);\n"
                        << "  FileWrite('" + running.string() + "', 'running');\n  while True do N := N + 1;\nend.\n";
  Start({"--open", "--run", script.string()});
  ASSERT_TRUE(WaitUntil([&] { return ReadFile(running) == "running"; }, 20000));
  const std::string children = RunTool("pgrep -P " + std::to_string(Pid));
  ASSERT_FALSE(children.empty());
  const pid_t child = std::stoi(children);
  Stop();
  EXPECT_TRUE(WaitUntil([&] { return !ProcessAlive(child); }, 20000));
  if (ProcessAlive(child)) kill(child, SIGKILL);
  EXPECT_EQ(ReadFile(stopped), "stopped");
}

// A script's title of 20 MB leaves the IDE running, its caption cut.
TEST_F(IDEProcess, AHugeTitleLeavesItRunning) {
  const fs::path script = Folder / "title.tavik";
  const fs::path marker = Folder / "titled.txt";
  std::ofstream(script) << "begin\n  SetTavikTitle(StringOfChar('T', 20 * 1024 * 1024));\n"
                        << "  FileWrite('" + marker.string() + "', 'titled');\nend.\n";
  Start({"--open", "--run", script.string()});
  ASSERT_TRUE(WaitUntil([&] { return ReadFile(marker) == "titled"; }, 20000));
  std::string title;
  WaitUntil([&] { return (title = RunTool("xdotool getwindowname " + Window)).starts_with("TTT"); }, 10000);
  EXPECT_EQ(title, std::string(500, 'T') + "\u2026\n");
  EXPECT_TRUE(ProcessAlive(Pid));
}

}  // namespace
