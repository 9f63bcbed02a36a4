// The IDE as a user starts and drives it: the real executable and its GUI
// library in a program folder of their own (settings land in its Data
// folder), keys typed with xdotool, the screen read back from the display.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <optional>
#include <functional>
#include <map>
#include <fstream>
#include <sstream>

#include <QLabel>
#include <QtTest/QTest>

#include "core/encoding.h"
#include "core/ini.h"
#include "ide/controls/component_theme.h"
#include "ide/controls/dialog.h"
#include "ide/widgets/gui_application.h"
#include "tests/target/x11_fixture.h"
#include "tests/temp_dir.h"

// Last: Xlib's macros would clash with the names above.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <poll.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>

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
  bool operator==(const TPixel&) const = default;
};

// One row or column of the root window's pixels.
class TScreen {
public:
  TScreen() : FDisplay(XOpenDisplay(nullptr)) {}
  ~TScreen() {
    if (FDisplay != nullptr) XCloseDisplay(FDisplay);
  }
  // The pixels of a rectangle, row by row (empty when it cannot be read).
  std::vector<TPixel> Grab(int X, int Y, int W, int H) const {
    std::vector<TPixel> pixels;
    XImage* image = XGetImage(FDisplay, DefaultRootWindow(FDisplay), X, Y, W, H, AllPlanes, ZPixmap);
    if (image == nullptr) return pixels;
    for (int row = 0; row < H; row++)
      for (int col = 0; col < W; col++) {
        const unsigned long p = XGetPixel(image, col, row);
        pixels.push_back({int((p >> 16) & 0xFF), int((p >> 8) & 0xFF), int(p & 0xFF)});
      }
    XDestroyImage(image);
    return pixels;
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

// Whether the window's program answers a ping (_NET_WM_PING) within the
// time: Qt answers it on its GUI thread, so a thread that waits for a lock
// answers none.
bool AnswersPing(const std::string& Id, int TimeoutMs) {
  Display* d = XOpenDisplay(nullptr);
  if (d == nullptr) return false;
  static long stamp = 1000;
  const long mine = ++stamp;
  const ::Window w = std::stoul(Id), root = DefaultRootWindow(d);
  const Atom ping = XInternAtom(d, "_NET_WM_PING", False);
  // Qt sends its answer to the clients that hear the root window itself.
  XSelectInput(d, root, StructureNotifyMask);
  XEvent e{};
  e.xclient.type = ClientMessage;
  e.xclient.window = w;
  e.xclient.message_type = XInternAtom(d, "WM_PROTOCOLS", False);
  e.xclient.format = 32;
  e.xclient.data.l[0] = long(ping);
  e.xclient.data.l[1] = mine;
  e.xclient.data.l[2] = long(w);
  XSendEvent(d, w, False, NoEventMask, &e);
  XFlush(d);
  bool answered = false;
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(TimeoutMs);
  while (!answered && std::chrono::steady_clock::now() < end) {
    if (XPending(d) == 0) {
      pollfd wait{ConnectionNumber(d), POLLIN, 0};
      poll(&wait, 1, 50);
      continue;
    }
    XEvent got;
    XNextEvent(d, &got);
    answered = got.type == ClientMessage && Atom(got.xclient.data.l[0]) == ping && got.xclient.data.l[1] == mine;
  }
  XCloseDisplay(d);
  return answered;
}

// The processes that hold or wait for the lock of a folder, as the
// system's table of locks lists them.
struct TFolderLocks {
  std::vector<pid_t> Holders, Waiters;
};
TFolderLocks FolderLocks(const std::filesystem::path& Folder) {
  TFolderLocks locks;
  struct stat st {};
  if (stat(Folder.c_str(), &st) != 0) return locks;
  char inode[64];
  std::snprintf(inode, sizeof(inode), " %02x:%02x:%llu ", major(st.st_dev), minor(st.st_dev),
                static_cast<unsigned long long>(st.st_ino));
  std::ifstream table("/proc/locks");
  for (std::string line; std::getline(table, line);) {
    line += ' ';
    const size_t at = line.find(inode);
    if (at == std::string::npos || line.find(" FLOCK ") == std::string::npos) continue;
    const pid_t pid = std::atoi(line.c_str() + line.find_last_of(' ', at - 1) + 1);
    (line.find("->") != std::string::npos ? locks.Waiters : locks.Holders).push_back(pid);
  }
  return locks;
}

// The text lines drawn in a screen rectangle: for each run of rows holding
// pixels other than the rectangle's most common colour (its background),
// the run's middle row and its rightmost such pixel, in screen coordinates.
// Runs whose every row is filled across the whole width (bands, the caret
// line's highlight) are no text and are left out; a text line may well run
// past the rectangle's right edge.
struct TInkLine {
  int Y, Right;
};
std::vector<TInkLine> InkLines(const TScreen& Screen, int X, int Y, int W, int H) {
  const std::vector<TPixel> pixels = Screen.Grab(X, Y, W, H);
  std::vector<TInkLine> lines;
  if (pixels.empty()) return lines;
  std::map<int, int> counts;
  for (const TPixel& p : pixels) counts[(p.R << 16) | (p.G << 8) | p.B]++;
  int background = 0;
  for (const auto& [colour, n] : counts)
    if (n > counts[background]) background = colour;
  int start = -1, right = -1;
  bool text = false;
  for (int row = 0; row <= H; row++) {
    int rowRight = -1, inked = 0;
    for (int col = 0; row < H && col < W; col++) {
      const TPixel& p = pixels[size_t(row * W + col)];
      if (((p.R << 16) | (p.G << 8) | p.B) != background) {
        rowRight = col;
        inked++;
      }
    }
    if (rowRight >= 0) {
      if (start < 0) start = row;
      right = std::max(right, rowRight);
      text = text || inked < W;
    } else if (start >= 0) {
      if (text) lines.push_back({Y + (start + row - 1) / 2, X + right});
      start = right = -1;
      text = false;
    }
  }
  return lines;
}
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
    Folder = Dir.emplace("tavik_ideprocess").Path;
    for (const char* file : {TAVIK_EXECUTABLE, TAVIK_GUI_MODULE}) {
      const fs::path to = Folder / fs::path(file).filename();
      std::error_code linked;
      fs::create_hard_link(file, to, linked);
      if (linked) fs::copy_file(file, to);
    }
  }

  void TearDown() override {
    Stop();
    Dir.reset();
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
    // A search walks every window of the display and ends with BadWindow
    // when one goes meanwhile, as other clients' windows do on a busy
    // display: it is made again until the window shows or the IDE is gone.
    WaitUntil([&] {
      Window = RunTool("xdotool search --all --onlyvisible --pid " + std::to_string(Pid) + " --name '^Tavik 2.0$' 2>/dev/null");
      Window = Window.substr(0, Window.find('\n'));
      return !Window.empty() || !Alive();
    }, 60000);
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

  // The visible window of this IDE with exactly that caption, empty when
  // there is none.
  std::string WindowNamed(const std::string& Caption) {
    const std::string found =
        RunTool("xdotool search --all --onlyvisible --pid " + std::to_string(Pid) + " --name '^" + Caption + "$'");
    return found.substr(0, found.find('\n'));
  }

  // A window of this IDE by its caption, as a user sees it: on screen, its
  // frame's size and centre.
  struct TPlaced {
    int X, Y, W, H;
  };
  TPlaced Placed(const std::string& Id) {
    const std::string info = RunTool("xwininfo -id " + Id);
    return {ToolValue(info, "Absolute upper-left X:"), ToolValue(info, "Absolute upper-left Y:"),
            ToolValue(info, "Width:"), ToolValue(info, "Height:")};
  }

  // Centred on the screen (the test display has no panels), and at least
  // the size its content asks for plus its header.
  void ExpectCentredAtSize(const std::string& Caption, int W, int H) {
    std::string id;
    ASSERT_TRUE(WaitUntil([&] { return !(id = WindowNamed(Caption)).empty(); }, 10000)) << Caption;
    const std::string root = RunTool("xwininfo -root");
    const int screenW = ToolValue(root, "Width:"), screenH = ToolValue(root, "Height:");
    const TPlaced at = Placed(id);
    EXPECT_GE(at.W, W) << Caption;
    EXPECT_LE(at.W, W + 10) << Caption;
    EXPECT_GE(at.H, H) << Caption;
    EXPECT_LE(at.H, H + 40) << Caption;
    EXPECT_LE(std::abs(at.X + at.W / 2 - screenW / 2), 2) << Caption << " at " << at.X;
    EXPECT_LE(std::abs(at.Y + at.H / 2 - screenH / 2), 2) << Caption << " at " << at.Y;
  }

  bool Alive() { return Pid > 0 && waitpid(Pid, nullptr, WNOHANG) == 0; }

  std::optional<TTempDir> Dir;

  // Opens and runs Script in a new IDE, and waits until the script has
  // written Text into Marker: the id of the script's process, 0 when none.
  // The IDE has other children at times (its declaration dump): the
  // script's is the one that talks to it over the channel.
  pid_t RunScriptUntil(const fs::path& Script, const fs::path& Marker, const std::string& Text) {
    Start({"--open", "--run", Script.string()});
    if (!WaitUntil([&] { return ReadFile(Marker) == Text; }, 20000)) return 0;
    const std::string children = RunTool("pgrep -P " + std::to_string(Pid) + " -f -- --tavikcommunication=");
    return children.empty() ? 0 : std::stoi(children);
  }

  // The editor's long lines, with the caret moved away from the text first,
  // once there are Count of them (none after the deadline). The editor lies
  // between the dock separators, under its tab strip; short lines end in
  // its gutter, left of the rectangle read.
  std::vector<TInkLine> EditorLongLines(size_t Count) {
    int x, y, w, h;
    Geometry(x, y, w, h);
    Keys("ctrl+End");
    std::vector<TInkLine> lines;
    const bool shown = WaitUntil([&] {
      lines = InkLines(TScreen(), x + 400, y + 80, 510, 400);
      return lines.size() == Count;
    }, 10000);
    return shown ? lines : std::vector<TInkLine>{};
  }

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

// Opening a file is no edit: Ctrl+Z right after it has nothing to undo,
// so the save that follows writes the file's own bytes. The edit typed
// after proves both keys were handled before the last save.
TEST_F(IDEProcess, UndoRightAfterOpeningKeepsTheFile) {
  const fs::path script = Folder / "mine.tavik";
  const std::string mine = "begin\r\n  WriteLn('mine');\r\nend.";
  std::ofstream(script, std::ios::binary) << mine;
  Start({script.string()});
  Keys("ctrl+z ctrl+s ctrl+End");
  Type("//x");
  Keys("Return ctrl+s");
  EXPECT_TRUE(WaitUntil([&] { return ReadFile(script) != mine; }, 20000));
  // Return followed the file's CRLF line ends.
  EXPECT_EQ(ReadFile(script), mine + "//x\r\n");
  Stop();
}

// Find Declaration as a user reaches it: Ctrl+click on a routine's name,
// and the editor's popup on it. Each selects the routine's declaration,
// which the test then overtypes and saves, to read the result in the file.
TEST_F(IDEProcess, CtrlClickAndThePopupGoToTheDeclaration) {
  const fs::path script = Folder / "nav.tavik";
  const std::string rest = "\nbegin\n  GreetEveryoneOnThisLineOfTheScript;\nend.\n\n\n\n";
  std::ofstream(script) << "procedure GreetEveryoneOnThisLineOfTheScript;\nbegin\nend;" + rest;
  Start({script.string()});
  // The declaration and, under it, the call.
  const std::vector<TInkLine> lines = EditorLongLines(2);
  ASSERT_EQ(lines.size(), 2u);
  const std::string at = std::to_string(lines[1].Right - 60) + " " + std::to_string(lines[1].Y);
  const auto saved = [&](const std::string& First) {
    return WaitUntil([&] { return ReadFile(script) == First + rest; }, 10000);
  };
  // The lookup runs after the click's event, so keys typed at once may come
  // first: the test types once the declaration's line shows the selection.
  const auto declarationLine = [&] { return TScreen().Grab(lines[0].Right - 300, lines[0].Y - 4, 300, 9); };
  const std::vector<TPixel> unselected = declarationLine();
  const auto selected = [&] { return WaitUntil([&] { return declarationLine() != unselected; }, 10000); };

  RunTool("xdotool mousemove " + at + " keydown ctrl click 1 keyup ctrl");
  ASSERT_TRUE(selected()) << "no jump to the declaration";
  Type("X");
  Keys("ctrl+s");
  EXPECT_TRUE(saved("X")) << ReadFile(script);

  // Back to the declaration, then the popup's first item on the call.
  Keys("ctrl+z");
  const auto shown = [&] { return RunTool("xdotool search --onlyvisible --pid " + std::to_string(Pid) + " ."); };
  const std::string windows = shown();
  RunTool("xdotool mousemove " + at + " click 1");
  // The caret has left the declaration's line.
  ASSERT_TRUE(WaitUntil([&] { return declarationLine() == unselected; }, 10000));
  RunTool("xdotool click 3");
  ASSERT_TRUE(WaitUntil([&] { return shown() != windows; }, 10000)) << "no popup menu";
  // Straight to the menu: activating the main window would close it.
  RunTool("xdotool key --delay 30 Down Return");
  ASSERT_TRUE(selected()) << "no jump to the declaration";
  Type("Y");
  Keys("ctrl+s");
  EXPECT_TRUE(saved("Y")) << ReadFile(script);
}

// The output's tab strip shows no close button (no cross in the theme's
// line colour), and a click where one would be closes nothing: a run
// afterwards still writes into its box and the IDE quits cleanly.
TEST_F(IDEProcess, OutputTabsHaveNoCloseButtons) {
  const fs::path script = Folder / "out.tavik";
  const fs::path marker = Folder / "out.txt";
  std::ofstream(script) << "begin\n  WriteLn('ran');\n  FileWrite('" + marker.string() + "', 'ran');\nend.\n";
  Start({script.string()});
  int x, y, w, h;
  Geometry(x, y, w, h);
  TScreen screen;
  // The output's strip lies just above its active band, the lower of the two.
  int band = -1;
  for (int row = h / 2; row < h && band < 0; row++)
    if (IsActiveBand(screen.At(x + 600, y + row))) band = row;
  ASSERT_GT(band, 0);
  const auto isCross = [](const TPixel& P) { return P.R == 0x76 && P.G == 0x70 && P.B == 0x65; };
  // The columns of the crosses, right to left, one per cross.
  std::vector<int> crosses;
  for (int col = w - 1; col >= 0; col--)
    for (int row = band - 20; row < band; row++)
      if (isCross(screen.At(x + col, y + row))) {
        if (crosses.empty() || crosses.back() - col > 10) crosses.push_back(col);
        break;
      }
  EXPECT_TRUE(crosses.empty()) << ::testing::PrintToString(crosses);
  for (const int col : crosses) {
    for (int row = band - 20; row < band; row++)
      if (isCross(screen.At(x + col, y + row))) {
        RunTool("xdotool mousemove " + std::to_string(x + col) + " " + std::to_string(y + row) + " click 1 sleep 0.5");
        break;
      }
  }
  Keys("alt+r");
  EXPECT_TRUE(WaitUntil([&] { return ReadFile(marker) == "ran"; }, 20000));
  EXPECT_TRUE(Alive());
  // The script's process ends a moment after its last line: quitting
  // before that would rightly ask whether to stop it.
  const std::string children = "pgrep -P " + std::to_string(Pid);
  EXPECT_TRUE(WaitUntil([&] { return RunTool(children).empty(); }, 20000)) << RunTool(children);
  Keys("ctrl+q");
  EXPECT_EQ(WaitExit(), 0);
}

// Find in Files opens as a window of its own, centred at 700 x 400; its
// Close closes that window and the IDE carries on. Backups opens at
// 800 x 600, the colour-pick history at 500 x 400.
TEST_F(IDEProcess, FindInFilesAndBackupsOpenCentredAndCloseAlone) {
  Start();
  Keys("ctrl+shift+f");
  ExpectCentredAtSize("Find In Files", 700, 400);
  const TPlaced find = Placed(WindowNamed("Find In Files"));
  // The Close button sits at the right end of the bottom bar.
  RunTool("xdotool mousemove " + std::to_string(find.X + find.W - 49) + " " + std::to_string(find.Y + find.H - 21) +
          " click 1");
  EXPECT_TRUE(WaitUntil([&] { return WindowNamed("Find In Files").empty(); }, 10000));
  EXPECT_TRUE(Alive());
  EXPECT_EQ(RunTool("xwininfo -id " + Window).find("IsViewable") != std::string::npos, true);

  // View, then its ninth item: Backups.
  Keys("alt Right Right Right Right Right Return");
  Keys("Down Down Down Down Down Down Down Down Down Return");
  ExpectCentredAtSize("Backups", 800, 600);
  // Its second item: the colour-pick history.
  Keys("alt Right Right Right Right Right Return");
  Keys("Down Down Return");
  ExpectCentredAtSize("Colour Picker History", 500, 400);
  Keys("ctrl+q");
  EXPECT_EQ(WaitExit(), 0);
  EXPECT_NE(Settings().find("FindInFilesWidth=700"), std::string::npos) << Settings();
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
  const pid_t child = RunScriptUntil(script, running, "running");
  ASSERT_GT(child, 0);
  Stop();
  EXPECT_TRUE(WaitUntil([&] { return !ProcessAlive(child); }, 20000));
  if (ProcessAlive(child)) kill(child, SIGKILL);
  EXPECT_EQ(ReadFile(stopped), "stopped");
}

// The first Stop of a script that waits in RunProcess ends the program it
// waits for too, as Ctrl+C in a terminal would: nothing of the run is left
// behind, and the IDE runs on.
TEST_F(IDEProcess, StopEndsTheProgramAScriptWaitsFor) {
  const fs::path script = Folder / "waits.tavik";
  const fs::path waiting = Folder / "waiting.txt", finished = Folder / "finished.txt";
  std::ofstream(script) << "begin\n  FileWrite('" + waiting.string() + "', 'waiting');\n"
                        << "  RunProcess('/bin/sleep', ['600']);\n"
                        << "  FileWrite('" + finished.string() + "', 'finished');\nend.\n";
  const pid_t child = RunScriptUntil(script, waiting, "waiting");
  ASSERT_GT(child, 0);
  const std::string sleeping = "pgrep -P " + std::to_string(child);
  ASSERT_TRUE(WaitUntil([&] { return !RunTool(sleeping).empty(); }, 20000));
  const std::string group = "pgrep -g " + std::to_string(child);
  Keys("alt+s");
  EXPECT_TRUE(WaitUntil([&] { return RunTool(group).empty(); }, 20000)) << RunTool(group);
  EXPECT_TRUE(Alive());
  EXPECT_FALSE(fs::exists(finished));
  ::kill(-child, SIGKILL);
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


// --- The tool windows' keys and the View menu's ticks

// The managed windows' ids from bottom to top, as the window manager
// stacks them.
std::vector<unsigned long> Stacking() {
  const std::string text = RunTool("xprop -root _NET_CLIENT_LIST_STACKING");
  std::vector<unsigned long> ids;
  for (size_t at = text.find("0x"); at != std::string::npos; at = text.find("0x", at + 2))
    ids.push_back(std::stoul(text.substr(at), nullptr, 16));
  return ids;
}

// Whether the window Id lies above the window Other.
bool StackedAbove(const std::string& Id, const std::string& Other) {
  const std::vector<unsigned long> ids = Stacking();
  const auto top = std::find(ids.begin(), ids.end(), std::stoul(Id));
  const auto under = std::find(ids.begin(), ids.end(), std::stoul(Other));
  return top != ids.end() && under != ids.end() && top > under;
}

// View's items from the top: 2 the colour-pick history, 4 Debug Matrix,
// 6 Notes, 9 Backups.
constexpr const char* ViewMenu = "alt Right Right Right Right Right Return";
std::string Downs(int N) {
  std::string keys;
  for (int i = 0; i < N; i++) keys += "Down ";
  return keys + "Return";
}

// Escape closes each of the five tool windows and the IDE goes on; Return
// in Find in Files' search field searches, and in Open Example it opens the
// selected example in a new tab and closes the window.
TEST_F(IDEProcess, EscapeClosesTheToolWindowsAndReturnDoesTheirAction) {
  fs::create_directories(Folder / "Data");
  // No build archive and no package list to reach: Download Tavik shows its
  // error page at once, and Packages an empty list.
  std::ofstream(Folder / "Data" / "settings.ini") << "[General]\nBuildArchiveReadmeURL=http://127.0.0.1:9/README.md\n"
                                                  << "PackageListURL=http://127.0.0.1:9/packages\n";
  const fs::path hay = Folder / "hay";
  fs::create_directories(hay);
  std::ofstream(hay / "a.txt") << "one\nthe needle is here\n";
  Start();
  const struct {
    const char* Caption;
    const char* Menu;  // "" for the shortcut in Open
    std::string Open;
  } windows[] = {{"Open Example", "alt Return", Downs(4)},
                 {"Backups", ViewMenu, Downs(9)},
                 {"Find In Files", "", "ctrl+shift+f"},
                 {"Download Tavik", "alt Right Right Right Right Return", "Up Return"},
                 {"Tavik Packages", "alt Right Right Right Right Return", "Down Down Return"}};
  const auto open = [&](const auto& W) {
    if (*W.Menu != '\0') Keys(W.Menu);
    Keys(W.Open);
    std::string id;
    EXPECT_TRUE(WaitUntil([&] { return !(id = WindowNamed(W.Caption)).empty(); }, 10000)) << W.Caption;
    return id;
  };
  for (const auto& w : windows) {
    const std::string id = open(w);
    if (id.empty()) continue;
    RunTool("xdotool windowactivate --sync " + id + " key Escape");
    EXPECT_TRUE(WaitUntil([&] { return WindowNamed(w.Caption).empty(); }, 10000)) << w.Caption;
    EXPECT_TRUE(Alive()) << w.Caption;
  }

  // Find in Files: the folder into Location, the text into Search, then
  // Return; the results list the file and its match.
  const std::string find = open(windows[2]);
  ASSERT_FALSE(find.empty());
  const TPlaced at = Placed(find);
  const auto clickAt = [&](int X, int Y) {
    RunTool("xdotool mousemove " + std::to_string(at.X + X) + " " + std::to_string(at.Y + Y) + " click 1");
  };
  const auto results = [&] { return InkLines(TScreen(), at.X + 10, at.Y + 255, at.W - 40, 90); };
  clickAt(at.W / 2, 55);
  RunTool("xdotool type --delay 20 \"" + hay.string() + "\"");
  clickAt(at.W / 2, 30);
  RunTool("xdotool type --delay 20 needle");
  EXPECT_TRUE(results().empty());
  RunTool("xdotool key Return");
  EXPECT_TRUE(WaitUntil([&] { return results().size() == 2; }, 10000)) << results().size();
  RunTool("xdotool key Escape");
  ASSERT_TRUE(WaitUntil([&] { return WindowNamed("Find In Files").empty(); }, 10000));

  // Open Example: a click on "Form" (the fourth example under "Tavik")
  // previews it, Return opens it; its many lines fill the editor.
  int x, y, w, h;
  Geometry(x, y, w, h);
  const auto editorLines = [&] { return InkLines(TScreen(), x + 400, y + 80, 510, 400).size(); };
  const size_t before = editorLines();
  const std::string examples = open(windows[0]);
  ASSERT_FALSE(examples.empty());
  const TPlaced list = Placed(examples);
  RunTool("xdotool mousemove " + std::to_string(list.X + 64) + " " + std::to_string(list.Y + 80) + " click 1");
  RunTool("xdotool key Return");
  EXPECT_TRUE(WaitUntil([&] { return WindowNamed("Open Example").empty(); }, 10000));
  EXPECT_TRUE(WaitUntil([&] { return editorLines() > before + 5; }, 10000)) << before << " " << editorLines();
  EXPECT_TRUE(Alive());
}

// A restart shows the windows that were open at quit in front of the main
// window, each View item ticked as its window shows: one click on the item
// closes the window, the next shows it again. A window that was closed is
// unticked: one click shows it.
TEST_F(IDEProcess, WindowsOpenAtQuitShowInFrontAtTheNextStart) {
  Start();
  Keys("ctrl+shift+f");
  Keys(ViewMenu);
  Keys(Downs(6));
  Keys(ViewMenu);
  Keys(Downs(9));
  for (const char* caption : {"Find In Files", "Notes", "Backups"})
    ASSERT_TRUE(WaitUntil([&] { return !WindowNamed(caption).empty(); }, 10000)) << caption;
  Keys("ctrl+q");
  ASSERT_EQ(WaitExit(), 0);

  Start();
  for (const char* caption : {"Find In Files", "Notes", "Backups"}) {
    std::string id;
    ASSERT_TRUE(WaitUntil([&] { return !(id = WindowNamed(caption)).empty(); }, 10000)) << caption;
    EXPECT_TRUE(WaitUntil([&] { return StackedAbove(id, Window); }, 10000)) << caption;
  }
  Keys(ViewMenu);
  Keys(Downs(6));
  EXPECT_TRUE(WaitUntil([&] { return WindowNamed("Notes").empty(); }, 10000));
  Keys(ViewMenu);
  Keys(Downs(6));
  EXPECT_TRUE(WaitUntil([&] { return !WindowNamed("Notes").empty(); }, 10000));
  EXPECT_TRUE(WindowNamed("Debug Matrix").empty());
  Keys(ViewMenu);
  Keys(Downs(4));
  EXPECT_TRUE(WaitUntil([&] { return !WindowNamed("Debug Matrix").empty(); }, 10000));
  Keys("ctrl+q");
  EXPECT_EQ(WaitExit(), 0);
}

// Keys typed ahead of a menu go to it. The IDE, busy (stopped here), reads
// the keys that open View and those that choose its Notes item in one
// batch: the menu must be open before the keys after Return are handled,
// or they move the caret and break a line in the script instead.
TEST_F(IDEProcess, KeysTypedAheadOfAMenuGoToIt) {
  Start();
  kill(Pid, SIGSTOP);
  RunTool("xdotool key --delay 30 " + std::string(ViewMenu) + " " + Downs(6));
  kill(Pid, SIGCONT);
  EXPECT_TRUE(WaitUntil([&] { return !WindowNamed("Notes").empty(); }, 10000));
}

// ---- What a killed IDE keeps ----

// Killed, the IDE has already written what the session changed a few
// seconds earlier: the notes typed and the recent files.
TEST_F(IDEProcess, KilledItKeepsTheNotesAndRecentFilesOfTheSession) {
  const fs::path script = Folder / "recent.tavik";
  std::ofstream(script) << "begin\nend.\n";
  Start({script.string()});
  const fs::path file = Folder / "Data" / "settings.ini";
  const auto stored = [&](const char* Key) {
    return BaseDecode(EBaseEncoding::b64, INIFileRead(file.string(), "General", Key, ""));
  };
  // The file opens after the window shows; once it is listed the IDE has
  // settled and the menus take the keys.
  EXPECT_TRUE(WaitUntil([&] { return stored("RecentFiles") == script.string() + "\n"; }, 20000))
      << stored("RecentFiles");
  // View, then its sixth item: Notes.
  Keys("alt Right Right Right Right Right Return");
  Keys("Down Down Down Down Down Down Return");
  std::string notes;
  ASSERT_TRUE(WaitUntil([&] { return !(notes = WindowNamed("Notes")).empty(); }, 10000));
  const TPlaced at = Placed(notes);
  RunTool("xdotool mousemove " + std::to_string(at.X + at.W / 2) + " " + std::to_string(at.Y + at.H / 2) + " click 1");
  RunTool("xdotool windowactivate --sync " + notes + " type --delay 20 \"kept notes\"");
  EXPECT_TRUE(WaitUntil([&] { return stored("Notes") == "kept notes"; }, 20000)) << stored("Notes");
  Stop();
  EXPECT_EQ(stored("Notes"), "kept notes");
  EXPECT_EQ(stored("RecentFiles"), script.string() + "\n");
}

// A script of the same Tavik folder sets its keys in a loop and is stopped
// (Ctrl+Z) while it holds the data folder's lock. The IDE opens a file and
// owes the write of its recent files: the window goes on answering, and
// the write lands once the script goes on. A quit meanwhile says why it
// waits; Cancel keeps the IDE, and a quit that waits ends once the script
// lets go.
TEST_F(IDEProcess, AScriptStoppedWithTheSettingsLockKeepsTheWindowAnswering) {
  const fs::path data = Folder / "Data", settings = data / "settings.ini";
  const fs::path setter = Folder / "setter.tavik", opened = Folder / "opened.tavik";
  std::ofstream(setter) << "var I: Int32;\nbegin\n  while True do\n  begin\n"
                           "    SetSetting('Script', 'Count', IntToStr(I));\n    Inc(I);\n  end;\nend.\n";
  std::ofstream(opened) << "begin\nend.\n";
  std::string tavik = (Folder / "tavik").string(), silent = "--silent", run = "--run", file = setter.string();
  char* argv[] = {tavik.data(), silent.data(), run.data(), file.data(), nullptr};
  posix_spawn_file_actions_t quiet;
  posix_spawn_file_actions_init(&quiet);
  posix_spawn_file_actions_addopen(&quiet, 1, "/dev/null", O_WRONLY, 0);
  pid_t script = 0;
  ASSERT_EQ(posix_spawn(&script, argv[0], &quiet, nullptr, argv, environ), 0);
  posix_spawn_file_actions_destroy(&quiet);
  struct TEnd {
    pid_t Pid;
    ~TEnd() {
      kill(Pid, SIGKILL);
      waitpid(Pid, nullptr, 0);
    }
  } end{script};
  ASSERT_TRUE(WaitUntil([&] { return INIFileRead(settings.string(), "Scripts.Script", "Count", "") != ""; }, 30000));
  // Stopped at a moment it holds the lock: tried again until it is one.
  const auto stopHolding = [&] {
    for (int i = 0; i < 1000; i++) {
      kill(script, SIGSTOP);
      WaitUntil([&] { return RunTool("ps -o stat= -p " + std::to_string(script)).starts_with("T"); }, 10000);
      if (FolderLocks(data).Holders == std::vector<pid_t>{script}) return true;
      kill(script, SIGCONT);
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return false;
  };
  ASSERT_TRUE(stopHolding());

  Start({opened.string()});
  // The write, a second after the file opened, waits in the system's queue.
  ASSERT_TRUE(WaitUntil([&] { return FolderLocks(data).Waiters == std::vector<pid_t>{Pid}; }, 30000));
  EXPECT_TRUE(AnswersPing(Window, 20000)) << "the window waits for the lock";
  const auto recent = [&] {
    return BaseDecode(EBaseEncoding::b64, INIFileRead(settings.string(), "General", "RecentFiles", ""));
  };
  EXPECT_EQ(recent(), "");
  kill(script, SIGCONT);
  EXPECT_TRUE(WaitUntil([&] { return recent() == opened.string() + "\n"; }, 30000)) << recent();

  // A quit while it is held: the question says why the IDE waits.
  const std::string waiting = "Tavik is waiting to save its settings";
  ASSERT_TRUE(stopHolding());
  Keys("ctrl+q");
  std::string dialog;
  ASSERT_TRUE(WaitUntil([&] { return !(dialog = WindowNamed(waiting)).empty(); }, 30000));
  EXPECT_TRUE(AnswersPing(Window, 20000));
  RunTool("xdotool windowactivate --sync " + dialog + " key Escape");
  EXPECT_TRUE(WaitUntil([&] { return WindowNamed(waiting).empty(); }, 20000));
  EXPECT_TRUE(Alive());
  EXPECT_TRUE(AnswersPing(Window, 20000));

  // Once the script goes on, the waiting quit ends the IDE with its settings.
  Keys("ctrl+q");
  ASSERT_TRUE(WaitUntil([&] { return !WindowNamed(waiting).empty(); }, 30000));
  kill(script, SIGCONT);
  EXPECT_EQ(WaitExit(), 0);
  EXPECT_NE(INIFileRead(settings.string(), "General", "Layout", ""), "");
  EXPECT_EQ(recent(), opened.string() + "\n");
  EXPECT_NE(INIFileRead(settings.string(), "Scripts.Script", "Count", ""), "");
}

// --- editing: the changed-on-disk question, the search boxes' own keys,
// the declaration chooser, Goto Line. Keys typed into one of the IDE's
// other windows go to it.

class IDEEditing : public IDEProcess {
protected:
  // The visible window of that caption, once it is there (empty after the deadline).
  std::string AwaitWindow(const std::string& Caption) {
    std::string id;
    WaitUntil([&] { return !(id = WindowNamed(Caption)).empty(); }, 20000);
    return id;
  }
  void KeysTo(const std::string& Id, const std::string& Keys) {
    RunTool("xdotool windowactivate --sync " + Id + " key --delay 30 " + Keys);
  }
  void TypeTo(const std::string& Id, const std::string& Text) {
    RunTool("xdotool windowactivate --sync " + Id + " type --delay 20 \"" + Text + "\"");
  }
  void ClickAt(const std::string& Id, int X, int Y) {
    const TPlaced at = Placed(Id);
    RunTool("xdotool windowactivate --sync " + Id + " mousemove --sync " + std::to_string(at.X + X) + " " +
            std::to_string(at.Y + Y) + " click 1");
  }
  // A script that writes Tag into the marker file.
  std::string Writer(const std::string& Tag) const {
    return "begin FileWrite('" + (Folder / "ran.txt").string() + "', '" + Tag + "'); end.";
  }
};

// Another program rewrote the script while the tab holds unsaved edits.
// Run asks first: Escape, and Return (the default is Cancel while there
// are edits), leave their version on disk and run nothing. Yes reloads
// it; Ctrl+Z gives the typed text back, and the save and the run that
// follow are the user's.
TEST_F(IDEEditing, RunAfterAnOutsideChangeKeepsBothVersionsUntilTheUserChooses) {
  const fs::path script = Folder / "shared.tavik";
  const fs::path marker = Folder / "ran.txt";
  std::ofstream(script) << Writer("disk") << "\n";
  Start({script.string()});
  Keys("ctrl+a");
  Type(Writer("typed"));
  const std::string theirs = Writer("theirs") + "\n";
  std::ofstream(script) << theirs;
  fs::last_write_time(script, fs::last_write_time(script) + std::chrono::seconds(10));

  for (const char* answer : {"Escape", "Return"}) {
    SCOPED_TRACE(answer);
    Keys("alt+r");
    const std::string question = AwaitWindow("Tavik");
    ASSERT_FALSE(question.empty());
    KeysTo(question, answer);
    ASSERT_TRUE(WaitUntil([&] { return WindowNamed("Tavik").empty(); }, 20000));
    EXPECT_EQ(ReadFile(script), theirs);
  }

  Keys("alt+r");
  const std::string question = AwaitWindow("Tavik");
  ASSERT_FALSE(question.empty());
  KeysTo(question, "shift+Tab shift+Tab space");  // from Cancel back to Yes
  ASSERT_TRUE(WaitUntil([&] { return WindowNamed("Tavik").empty(); }, 20000));
  Keys("ctrl+z ctrl+s");
  ASSERT_TRUE(WaitUntil([&] { return ReadFile(script).find("'typed'") != std::string::npos; }, 20000))
      << ReadFile(script);
  EXPECT_EQ(ReadFile(script).find("'theirs'"), std::string::npos) << ReadFile(script);
  EXPECT_FALSE(fs::exists(marker));
  Keys("alt+r");
  EXPECT_TRUE(WaitUntil([&] { return ReadFile(marker) == "typed"; }, 20000)) << ReadFile(marker);
  Stop();
}

// Ctrl+S and Run ask before they write over another program's version
// whatever that program did to the time stamp: cp -p of other bytes under
// the same time and size, and the name replaced by a link to an older
// file. Escape writes nothing and runs nothing.
TEST_F(IDEEditing, AnOutsideChangeUnderAnOldTimeIsAskedAbout) {
  const fs::path script = Folder / "shared.tavik";
  std::ofstream(script) << Writer("disk") << "\n";
  Start({script.string()});
  Keys("ctrl+a");
  Type(Writer("typed"));
  const auto escapeTheQuestion = [&] {
    const std::string question = AwaitWindow("Tavik");
    ASSERT_FALSE(question.empty());
    KeysTo(question, "Escape");
    ASSERT_TRUE(WaitUntil([&] { return WindowNamed("Tavik").empty(); }, 20000));
  };

  const fs::path other = Folder / "other.tavik";
  const std::string theirs = Writer("DISK") + "\n";
  std::ofstream(other) << theirs;
  RunTool("touch -r " + script.string() + " " + other.string() + " && cp -p " + other.string() + " " +
          script.string());
  Keys("ctrl+s");
  escapeTheQuestion();
  EXPECT_EQ(ReadFile(script), theirs);

  const fs::path older = Folder / "older.tavik";
  const std::string old = Writer("older") + "\n";
  std::ofstream(older) << old;
  RunTool("touch -d 2020-01-01 " + older.string() + " && ln -sf " + older.string() + " " + script.string());
  for (const char* keys : {"ctrl+s", "alt+r"}) {
    SCOPED_TRACE(keys);
    Keys(keys);
    escapeTheQuestion();
    EXPECT_EQ(ReadFile(older), old);
    EXPECT_TRUE(fs::is_symlink(script));
  }
  EXPECT_FALSE(fs::exists(Folder / "ran.txt"));
  Stop();
}

// A window's client area as the screen shows it.
struct TShot {
  int W = 0, H = 0;
  std::vector<TPixel> Pixels;
  // The pixels of a rectangle of it.
  std::vector<TPixel> Part(const QRect& R) const {
    std::vector<TPixel> part;
    for (int y = R.top(); y <= R.bottom() && y < H; y++)
      for (int x = R.left(); x <= R.right() && x < W; x++) part.push_back(Pixels[size_t(y * W + x)]);
    return part;
  }
};

// Whether a question the IDE showed (Shot, taken while it showed) holds
// exactly Message: its message's pixels against those of the program's
// own dialog made here with that message, in the same theme and fonts on
// the same display. Made after the IDE's has gone, where it stood.
bool ShowsMessage(const TShot& Shot, const std::string& Message) {
  gui::EnsureApplication();
  if (TavikComponentTheme == nullptr) TavikComponentTheme = new TTavikComponentTheme();
  TTavikDialog dialog(ETavikDialogIcon::WARNING,
                      DialogButton(ETavikDialogButton::YES) | DialogButton(ETavikDialogButton::NO) |
                          DialogButton(ETavikDialogButton::CANCEL),
                      "Tavik", Message, ETavikDialogButton::CANCEL);
  dialog.show();
  dialog.raise();
  if (!QTest::qWaitForWindowExposed(&dialog)) return false;
  QRect label;
  for (QLabel* l : dialog.findChildren<QLabel*>())
    if (l->text().toStdString() == Message) label = QRect(l->mapTo(&dialog, QPoint(0, 0)), l->size());
  if (label.isEmpty() || dialog.width() != Shot.W || dialog.height() != Shot.H) {
    ADD_FAILURE() << "the question is " << Shot.W << "x" << Shot.H << ", one with the message " << dialog.width()
                  << "x" << dialog.height();
    return false;
  }
  const std::string id = std::to_string(dialog.winId());
  // Painted by Qt's loop, which runs here only while this waits.
  return WaitUntil([&] {
    QApplication::processEvents();
    const std::string info = RunTool("xwininfo -id " + id);
    const int x = ToolValue(info, "Absolute upper-left X:"), y = ToolValue(info, "Absolute upper-left Y:");
    const TShot mine{Shot.W, Shot.H, TScreen().Grab(x, y, Shot.W, Shot.H)};
    return mine.Part(label) == Shot.Part(label);
  }, 10000);
}

// The name of an open script replaced by a link to another file: Ctrl+S
// and Run ask about that file by its name, and neither Escape nor Yes
// writes into it. Yes loads it, and the next Run runs it.
TEST_F(IDEEditing, ANameThatNowLeadsToAnotherFileIsAskedAboutByThatFile) {
  const fs::path script = Folder / "shared.tavik", marker = Folder / "ran.txt";
  std::ofstream(script) << Writer("disk") << "\n";
  Start({script.string()});
  Keys("ctrl+a");
  Type(Writer("typed"));
  const fs::path other = fs::canonical(Folder) / "other.tavik";
  const std::string theirs = Writer("other") + "\n";
  std::ofstream(other) << theirs;
  RunTool("ln -sf " + other.string() + " " + script.string());
  const std::string question = "File \"" + script.string() + "\" now leads to another file, \"" + other.string() +
                               "\".\nDo you want to load that file?\n\nNo overwrites \"" + other.string() +
                               "\" with this script; Cancel saves nothing.";
  // The question as the screen shows it, then answered with those keys.
  const auto answer = [&](const std::string& Keys) {
    TShot shot;
    const std::string id = AwaitWindow("Tavik");
    EXPECT_FALSE(id.empty());
    if (id.empty()) return shot;
    const TPlaced at = Placed(id);
    shot = {at.W, at.H, {}};
    // Shown once its text is drawn.
    WaitUntil([&] { return !InkLines(TScreen(), at.X, at.Y, at.W, at.H / 2).empty(); }, 10000);
    shot.Pixels = TScreen().Grab(at.X, at.Y, at.W, at.H);
    KeysTo(id, Keys);
    EXPECT_TRUE(WaitUntil([&] { return WindowNamed("Tavik").empty(); }, 20000));
    return shot;
  };
  for (const char* keys : {"ctrl+s", "alt+r"}) {
    SCOPED_TRACE(keys);
    Keys(keys);
    const TShot shot = answer("Escape");
    EXPECT_TRUE(ShowsMessage(shot, question));
    EXPECT_EQ(ReadFile(other), theirs);
  }
  Keys("alt+r");
  answer("shift+Tab shift+Tab space");  // from Cancel back to Yes
  EXPECT_EQ(ReadFile(other), theirs);
  EXPECT_TRUE(fs::is_symlink(script));
  EXPECT_FALSE(fs::exists(marker));
  Keys("alt+r");
  EXPECT_TRUE(WaitUntil([&] { return ReadFile(marker) == "other"; }, 20000)) << ReadFile(marker);
  EXPECT_EQ(ReadFile(other), theirs);
  Stop();
}

// A Run whose save failed (a read-only file, and no other name wanted)
// runs nothing: the file on disk is not what the editor shows. The next
// Run, with the save possible again, runs the typed script.
TEST_F(IDEEditing, NothingRunsAfterAFailedSave) {
  const fs::path script = Folder / "locked.tavik";
  const fs::path marker = Folder / "runs.txt";
  const auto appender = [&](const std::string& Tag) {
    return "begin FileAppend('" + marker.string() + "', '" + Tag + " '); end.";
  };
  std::ofstream(script) << appender("disk") << "\n";
  Start({script.string()});
  Keys("ctrl+a");
  Type(appender("typed"));
  fs::permissions(script, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
  Keys("alt+r");
  const std::string question = AwaitWindow("Tavik");  // "... is read-only. Save the script under another name?"
  ASSERT_FALSE(question.empty());
  KeysTo(question, "Escape");
  ASSERT_TRUE(WaitUntil([&] { return WindowNamed("Tavik").empty(); }, 20000));
  fs::permissions(script, fs::perms::owner_write, fs::perm_options::add);
  Keys("alt+r");
  EXPECT_TRUE(WaitUntil([&] { return ReadFile(marker).find("typed") != std::string::npos; }, 20000)) << ReadFile(marker);
  EXPECT_EQ(ReadFile(marker), "typed ");
  Stop();
}

// Run pressed within a few milliseconds of Stop, while the stopped script
// still ends (its terminate procedure takes a moment), runs it again once
// it has ended; every time.
TEST_F(IDEProcess, RunRightAfterStopRunsAgain) {
  const fs::path script = Folder / "again.tavik";
  const fs::path marker = Folder / "runs.txt";
  std::ofstream(script) << "procedure Ending; begin Sleep(300); end;\nbegin\n  AddOnUserTerminate(@Ending);\n"
                        << "  FileAppend('" + marker.string() + "', 'run ');\n  while True do Sleep(10);\nend.\n";
  Start({"--open", "--run", script.string()});
  std::string runs = "run ";
  ASSERT_TRUE(WaitUntil([&] { return ReadFile(marker) == runs; }, 20000)) << ReadFile(marker);
  for (int round = 1; round <= 3; round++) {
    SCOPED_TRACE(round);
    Keys("alt+s alt+r");
    runs += "run ";
    ASSERT_TRUE(WaitUntil([&] { return ReadFile(marker) == runs; }, 20000)) << ReadFile(marker);
  }
  Stop();
}

// While a Run waits for a stopped script's end, Stop cancels that Run and
// nothing else: the script's terminate procedure (held here until the test
// lets it go) runs to its end, and the script ends by itself.
TEST_F(IDEProcess, StopWhileARunWaitsLeavesTheEndingScriptAlone) {
  const fs::path script = Folder / "ending.tavik";
  const fs::path running = Folder / "running.txt", ending = Folder / "ending.txt";
  const fs::path release = Folder / "release", ended = Folder / "ended.txt";
  std::ofstream(script) << "procedure Ending;\nbegin\n  FileWrite('" + ending.string() + "', 'ending');\n"
                        << "  while not FileExists('" + release.string() + "') do Sleep(10);\n"
                        << "  FileWrite('" + ended.string() + "', 'ended');\nend;\n"
                        << "begin\n  AddOnUserTerminate(@Ending);\n  FileWrite('" + running.string() + "', 'running');\n"
                        << "  while True do Sleep(10);\nend.\n";
  const pid_t child = RunScriptUntil(script, running, "running");
  ASSERT_GT(child, 0);
  Keys("alt+s");
  ASSERT_TRUE(WaitUntil([&] { return ReadFile(ending) == "ending"; }, 20000));
  // Run waits for the end, Stop cancels it; the keys typed and saved after
  // them show on disk once the IDE has taken both.
  Keys("alt+r alt+s ctrl+Home");
  Type("{taken}");
  Keys("ctrl+s");
  ASSERT_TRUE(WaitUntil([&] { return ReadFile(script).starts_with("{taken}"); }, 20000)) << ReadFile(script);
  EXPECT_TRUE(ProcessAlive(child));
  std::ofstream(release) << "go";
  EXPECT_TRUE(WaitUntil([&] { return ReadFile(ended) == "ended"; }, 20000));
  EXPECT_TRUE(WaitUntil([&] { return !ProcessAlive(child); }, 20000));
  if (ProcessAlive(child)) ::kill(-child, SIGKILL);
  EXPECT_TRUE(Alive());
}

// A window manager that focuses the window clicked holds each press in a
// grab until it has come to it, and one busy with earlier work (a change of
// the keyboard mapping has it grab all its keys and buttons anew) comes
// late. The test holds the press as such a manager does, for a second: the
// click the script sends after its teleport reaches the window under the
// pointer, and the script goes on only once it has.
TEST_F(IDEProcess, AClickTheWindowManagerHoldsReachesTheWindowBeforeTheScriptGoesOn) {
  TTestWindow window("held click", {"--x", "1600", "--y", "100", "--positions", "1"});
  ASSERT_NE(window.Child, 0u);
  // The hold: a synchronous grab of the first button on the window's inner
  // child (20 x 20, 30 from the right and bottom of the 300 x 200 window),
  // beneath the window manager's own grab on the window.
  Display* manager = XOpenDisplay(nullptr);
  ASSERT_NE(manager, nullptr);
  XGrabButton(manager, Button1, AnyModifier, window.Child, False, ButtonPressMask, GrabModeSync, GrabModeAsync, None,
              None);
  XSync(manager, False);
  const fs::path script = Folder / "click.tavik";
  const fs::path clicked = Folder / "clicked.txt";
  std::ofstream(script) << "begin\n  Target.SetWindow(" << window.Window << ");\n"
                        << "  Target.MouseTeleport(TPoint.Create(280, 180));\n"
                        << "  Target.MouseClick(EMouseButton.LEFT);\n"
                        << "  FileWrite('" + clicked.string() + "', 'clicked');\nend.\n";
  Start({script.string()});
  Keys("alt+r");
  const bool held = WaitUntil([&] {
    XEvent event;
    return XCheckTypedEvent(manager, ButtonPress, &event) == True;
  }, 20000);
  const bool wentOn = held && WaitUntil([&] { return fs::exists(clicked); }, 1000);
  XAllowEvents(manager, ReplayPointer, CurrentTime);
  XSync(manager, False);
  XCloseDisplay(manager);
  ASSERT_TRUE(held) << "no press reached the window";
  EXPECT_FALSE(wentOn) << "the script went on while its click was held";
  EXPECT_TRUE(WaitUntil([&] { return ReadFile(clicked) == "clicked"; }, 20000));
  EXPECT_TRUE(WaitUntil([&] { return window.Log() == "<B1D 280,180><B1U>"; }, 20000)) << window.Log();
}

// Alt+R starts the run while the user still holds its Alt, and a script
// that clicks at once must not click with it: openbox takes an Alt-click
// on a window as the start of a move, and the window never sees it. The
// click waits until the user has let go.
TEST_F(IDEProcess, AClickRightAfterAltRWaitsUntilAltIsUp) {
  TTestWindow window("alt click", {"--x", "1600", "--y", "100", "--positions", "1"});
  const fs::path script = Folder / "altclick.tavik";
  const fs::path there = Folder / "there.txt", clicked = Folder / "clicked.txt";
  std::ofstream(script) << "begin\n  Target.SetWindow(" << window.Window << ");\n"
                        << "  Target.MouseTeleport(TPoint.Create(150, 100));\n"
                        << "  FileWrite('" + there.string() + "', 'there');\n"
                        << "  Target.MouseClick(EMouseButton.LEFT);\n"
                        << "  FileWrite('" + clicked.string() + "', 'clicked');\nend.\n";
  Start({script.string()});
  RunTool("xdotool windowactivate --sync " + Window + " keydown alt key r");
  const bool ran = WaitUntil([&] { return fs::exists(there); }, 20000);
  // The user lets go of Alt a moment after the script is at its click.
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  RunTool("xdotool keyup alt");
  ASSERT_TRUE(ran);
  EXPECT_TRUE(WaitUntil([&] { return ReadFile(clicked) == "clicked"; }, 20000));
  EXPECT_TRUE(WaitUntil([&] { return window.Log() == "<B1D 150,100><B1U>"; }, 20000)) << window.Log();
}

// The editing keys in a one-line field act on the field, never on the
// script: in the find panel, the function list's and the file browser's
// search boxes and both Find in Files fields. Each field gets a text,
// then Ctrl+A Ctrl+X, three pastes, two undos and a redo, Ctrl+A Ctrl+C:
// the field holds the text twice, and so does the clipboard, which the
// editor then pastes at the script's end and saves (an undo that reached
// the script would take back its last paste).
TEST_F(IDEEditing, EditingKeysInOneLineFieldsLeaveTheScript) {
  const fs::path script = Folder / "fields.tavik";
  std::string expected = "begin\n  WriteLn(1);\nend.\n";
  std::ofstream(script) << expected;
  Start({script.string()});
  int x, y, w, h;
  Geometry(x, y, w, h);
  const auto focusEditor = [&] { ClickAt(Window, w / 2, 150); };
  const struct {
    const char* Field;
    std::function<std::string()> Focus;  // focuses the field, gives its window
    std::function<void()> Leave;
  } fields[] = {
      {"find panel", [&] { Keys("ctrl+f"); return Window; }, [&] { Keys("Escape"); }},
      {"function list", [&] { ClickAt(Window, 80, h - 39); return Window; }, focusEditor},
      {"file browser", [&] { ClickAt(Window, w - 150, h - 39); return Window; }, focusEditor},
      {"find in files search",
       [&] {
         Keys("ctrl+shift+f");
         const std::string find = AwaitWindow("Find In Files");
         ClickAt(find, 400, 30);
         return find;
       },
       focusEditor},
      {"find in files location",
       [&] {
         const std::string find = AwaitWindow("Find In Files");
         ClickAt(find, 400, 55);
         return find;
       },
       focusEditor},
  };
  int n = 0;
  for (const auto& field : fields) {
    SCOPED_TRACE(field.Field);
    const std::string text = "field" + std::to_string(++n);
    const std::string id = field.Focus();
    ASSERT_FALSE(id.empty());
    TypeTo(id, text);
    KeysTo(id, "ctrl+a ctrl+x ctrl+v ctrl+v ctrl+v ctrl+z ctrl+z ctrl+shift+z ctrl+a ctrl+c");
    field.Leave();
    Keys("ctrl+End ctrl+v ctrl+s");
    expected += text + text;
    EXPECT_TRUE(WaitUntil([&] { return ReadFile(script) == expected; }, 20000)) << ReadFile(script);
  }
  Stop();
}

// The notes read at the start are no edit: Ctrl+Z right after the start
// takes nothing out of the pad, and nothing empty is stored. A typed edit
// is undone, and redone with Ctrl+Shift+Z; the settings file, written a
// moment after each change, shows each key handled in turn.
TEST_F(IDEEditing, UndoInTheNotesGoesBackToTheNotesReadAtTheStart) {
  fs::create_directories(Folder / "Data");
  const fs::path file = Folder / "Data" / "settings.ini";
  std::ofstream(file) << "[General]\nNotes=" << BaseEncode(EBaseEncoding::b64, "kept notes") << "\n";
  const auto stored = [&] { return BaseDecode(EBaseEncoding::b64, INIFileRead(file.string(), "General", "Notes", "")); };
  Start();
  Keys(ViewMenu);
  Keys(Downs(6));
  const std::string notes = AwaitWindow("Notes");
  ASSERT_FALSE(notes.empty());
  const TPlaced at = Placed(notes);
  ClickAt(notes, at.W / 2, at.H / 2);
  KeysTo(notes, "ctrl+End ctrl+z");
  TypeTo(notes, " more");
  EXPECT_TRUE(WaitUntil([&] { return stored() == "kept notes more"; }, 20000)) << stored();
  KeysTo(notes, "ctrl+z");
  EXPECT_TRUE(WaitUntil([&] { return stored() == "kept notes"; }, 20000)) << stored();
  // Nothing older to undo; the redo gives the typed text back.
  KeysTo(notes, "ctrl+z ctrl+shift+z");
  EXPECT_TRUE(WaitUntil([&] { return stored() == "kept notes more"; }, 20000)) << stored();
  Keys("ctrl+q");
  EXPECT_EQ(WaitExit(), 0);
  EXPECT_EQ(stored(), "kept notes more");
}

// Find Declaration on an overloaded routine asks which overload is meant:
// Down and Return in the chooser open the second, whose declaration is
// then selected; the test overtypes it and saves, to read the result in the
// file.
TEST_F(IDEEditing, ReturnInTheDeclarationChooserOpensTheChosenOverload) {
  const fs::path script = Folder / "overloads.tavik";
  const std::string first = "procedure GreetEveryoneOnThisLineOfTheScript(A: Int32); overload;\nbegin\nend;\n";
  const std::string second = "procedure GreetEveryoneOnThisLineOfTheScript(S: String); overload;\nbegin\nend;";
  const std::string rest = "\nbegin\n  GreetEveryoneOnThisLineOfTheScript(1);\nend.\n\n\n\n";
  std::ofstream(script) << first + second + rest;
  Start({script.string()});
  // The two declarations and the call.
  const std::vector<TInkLine> lines = EditorLongLines(3);
  ASSERT_EQ(lines.size(), 3u);
  RunTool("xdotool mousemove " + std::to_string(lines[2].Right - 80) + " " + std::to_string(lines[2].Y) +
          " keydown ctrl click 1 keyup ctrl");
  const std::string chooser = AwaitWindow("Open Declaration");
  ASSERT_FALSE(chooser.empty());
  KeysTo(chooser, "Down Return");
  ASSERT_TRUE(WaitUntil([&] { return WindowNamed("Open Declaration").empty(); }, 10000));
  Type("X");
  Keys("ctrl+s");
  EXPECT_TRUE(WaitUntil([&] { return ReadFile(script) == first + "X" + rest; }, 10000)) << ReadFile(script);
}

// Goto Line takes the caret to the start of the line: what is typed next
// lands there, however far away the caret was.
TEST_F(IDEEditing, GotoLineTypesOnTheChosenLine) {
  const fs::path script = Folder / "long.tavik";
  {
    std::ofstream out(script);
    for (int i = 1; i <= 5000; i++) out << "// line " << i << "\n";
  }
  Start({script.string()});
  Keys("ctrl+End ctrl+g");
  const std::string input = AwaitWindow("Goto line");
  ASSERT_FALSE(input.empty());
  TypeTo(input, "2500");
  KeysTo(input, "Return");
  ASSERT_TRUE(WaitUntil([&] { return WindowNamed("Goto line").empty(); }, 20000));
  Type("X");
  Keys("ctrl+s");
  ASSERT_TRUE(WaitUntil([&] { return ReadFile(script).find("X// line") != std::string::npos; }, 20000));
  std::istringstream lines(ReadFile(script));
  std::string line;
  for (int i = 1; i <= 2500 && std::getline(lines, line); i++) {
  }
  EXPECT_EQ(line, "X// line 2500");
  Stop();
}

}  // namespace
