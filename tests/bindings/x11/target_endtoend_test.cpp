// The main road through a script process: find the helper window, target it,
// capture, find the red quadrant, move there like a human and click; the
// helper's log must show the press inside that quadrant on a found point.
#include <cstdio>
#include <fstream>
#include <string>

#include "tests/host/tavikprocess.h"
#include "tests/target/x11_fixture.h"

namespace {

struct TRun {
  std::string Output;
  int Code = -1;
};

TRun RunScript(const std::string& source, const std::string& option = "") {
  const std::string file = "/tmp/tavik_e2e_" + std::to_string(getpid()) + ".tavik";
  std::ofstream(file) << source;
  std::vector<std::string> args;
  if (!option.empty()) args.push_back(option);
  args.insert(args.end(), {"--run", file});
  const TTavikRun run = RunTavik(args);
  std::remove(file.c_str());
  return {run.Out + run.Err, run.ExitCode};
}

// The press the log holds, "<B1D x,y>".
bool LoggedPress(const std::string& log, int& x, int& y) {
  return std::sscanf(log.c_str(), "<B1D %d,%d>", &x, &y) == 2;
}

// The window's bounds run to one past its last pixel.
const char* const FindAndClick = R"(
procedure Run;
var
  W: TWindowHandle;
  Img: TImage;
  B: TBox;
  Found: TPointArray;
  P: TPoint;
begin
  if {FIND} then
    Target.SetWindow(W);
  B := W.GetBounds();
  Img := Target.GetImage();
  WriteLn('size ', Img.Width = B.X2 - B.X1, ' ', Img.Height = B.Y2 - B.Y1);
  Found := Target.FindColor($0000FF, 0);
  WriteLn('found ', Length(Found) > 0);
  P := Found[Length(Found) div 2];
  Target.MouseMove(P);
  Target.MouseClick(EMouseButton.LEFT);
  WriteLn('at ', P.X, ',', P.Y, ' of ', Img.Width, 'x', Img.Height);
  Img.Destroy();
end;

begin
  Run();
end.
)";
std::string Script(const std::string& find) {
  std::string s = FindAndClick;
  s.replace(s.find("{FIND}"), 6, find);
  return s;
}

void CheckClick(const TTestWindow& win, const TRun& run) {
  ASSERT_EQ(run.Code, 0) << run.Output;
  EXPECT_NE(run.Output.find("size True True"), std::string::npos) << run.Output;
  EXPECT_NE(run.Output.find("found True"), std::string::npos) << run.Output;
  int px = -1, py = -1, w = 0, h = 0;
  const size_t at = run.Output.find("at ");
  ASSERT_NE(at, std::string::npos) << run.Output;
  ASSERT_EQ(std::sscanf(run.Output.c_str() + at, "at %d,%d of %dx%d", &px, &py, &w, &h), 4) << run.Output;
  ASSERT_TRUE(WaitUntil([&] { return win.Log().find('>') != std::string::npos; }, 10000)) << run.Output;
  int lx = -1, ly = -1;
  ASSERT_TRUE(LoggedPress(win.Log(), lx, ly)) << win.Log();
  EXPECT_EQ(lx, px);
  EXPECT_EQ(ly, py);
  EXPECT_TRUE(lx >= 0 && lx < w / 2 && ly >= 0 && ly < h / 2) << lx << "," << ly;
}

}  // namespace

TEST(TargetEndToEnd, FindWindowCaptureFindColorMoveAndClick) {
  TAVIK_REQUIRE_DISPLAY();
  TTestWindow win("Tavik E2E Find", {"--positions", "1"});
  CheckClick(win, RunScript(Script("FindWindow('Tavik E2E Find', W)")));
}

TEST(TargetEndToEnd, TargetOptionGivesTheWindow) {
  TAVIK_REQUIRE_DISPLAY();
  TTestWindow win("Tavik E2E Option", {"--positions", "1"});
  // The script does not look for the window: Target starts on it.
  std::string source = Script("False");
  source.replace(source.find("B := W.GetBounds();"), 19, "W := " + std::to_string(win.Window) + "; B := W.GetBounds();");
  ASSERT_NE(source.find("W := "), std::string::npos);
  CheckClick(win, RunScript(source, "--target=" + std::to_string(win.Window)));
}

// Texts that are not a whole decimal number leave Target on the desktop, and
// none of them reaches the set-up source (each compiles).
TEST(TargetEndToEnd, TargetOptionTexts) {
  TAVIK_REQUIRE_DISPLAY();
  TTestWindow win("Tavik E2E Texts");
  const std::string id = std::to_string(win.Window);
  struct Case {
    std::string Option;
    bool OnWindow;
  };
  const Case cases[] = {{"--target=" + id, true},   {"--target= " + id + " ", true}, {"--target=", false},
                        {"--target=abc", false}, {"--target=0x10", false},        {"--target=1);Halt;(", false}};
  const std::string source =
      "begin\n  WriteLn('window ', Pos('Handle=" + id + ",', Target.ToString()) > 0);\nend.\n";
  for (const Case& c : cases) {
    const TRun run = RunScript(source, c.Option);
    EXPECT_EQ(run.Code, 0) << c.Option << "\n" << run.Output;
    EXPECT_NE(run.Output.find(c.OnWindow ? "window True" : "window False"), std::string::npos)
        << c.Option << "\n" << run.Output;
  }
}

// MOUSE_TELEPORT reaches a script handler once per teleport, per MouseXY
// write and per MouseX or MouseY write, with the new position; the handler
// may use the same target (the input lock is re-entrant).
TEST(TargetEndToEnd, TeleportEventsReachTheScript) {
  TAVIK_REQUIRE_DISPLAY();
  TTestWindow win("Tavik E2E Events");
  const TRun run = RunScript(
      "type TWatch = record Count: Integer; end;\n"
      "procedure TWatch.Moved(Target: TTarget; Data: TTargetEventData);\n"
      "begin\n  Inc(Self.Count);\n"
      "  WriteLn('teleport ', Data.MouseTeleport.X, ',', Data.MouseTeleport.Y, ' ', Target.IsValid());\nend;\n"
      "var W: TWatch;\nbegin\n  Target.SetWindow(" + std::to_string(win.Window) + ");\n"
      "  Target.AddEvent(ETargetEvent.MOUSE_TELEPORT, @W.Moved);\n"
      "  Target.MouseTeleport([5, 6]);\n  Target.MouseXY := [7, 8];\n  Target.MouseX := 9;\n  Target.MouseY := 10;\n"
      "  WriteLn('count ', W.Count, ' at ', Target.MouseXY);\nend.\n");
  EXPECT_EQ(run.Code, 0) << run.Output;
  EXPECT_NE(run.Output.find("teleport 5,6 True\nteleport 7,8 True\nteleport 9,8 True\nteleport 9,10 True\n"
                            "count 4 at {X = 9, Y = 10}"),
            std::string::npos)
      << run.Output;
}
