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

// A window id in decimal or in hexadecimal (as window tools print it)
// targets that window, an empty text the desktop, and any other text is
// refused before the script runs: a mistyped id must not leave the script
// driving the desktop.
TEST(TargetEndToEnd, TargetOptionTexts) {
  TAVIK_REQUIRE_DISPLAY();
  TTestWindow win("Tavik E2E Texts");
  const std::string id = std::to_string(win.Window);
  char hex[32];
  std::snprintf(hex, sizeof hex, "0x%lx", static_cast<unsigned long>(win.Window));
  char upperHex[32];
  std::snprintf(upperHex, sizeof upperHex, "0X%lX", static_cast<unsigned long>(win.Window));
  enum EOutcome { WINDOW, DESKTOP, REFUSED };
  struct Case {
    std::string Text;
    EOutcome Outcome;
  };
  const Case cases[] = {{id, WINDOW},         {" " + id + " ", WINDOW}, {hex, WINDOW},        {upperHex, WINDOW},
                        {"", DESKTOP},        {"  ", DESKTOP},          {"abc", REFUSED},     {"0x", REFUSED},
                        {"0x10g", REFUSED},   {"0x-10", REFUSED},       {id + "abc", REFUSED}, {"1);Halt;(", REFUSED},
                        {"99999999999999999999", REFUSED}};
  const std::string source =
      "begin\n  WriteLn('window ', Pos('Handle=" + id + ",', Target.ToString()) > 0);\nend.\n";
  for (const Case& c : cases) {
    const TRun run = RunScript(source, "--target=" + c.Text);
    if (c.Outcome == REFUSED) {
      EXPECT_EQ(run.Code, 1) << c.Text << "\n" << run.Output;
      EXPECT_EQ(run.Output, "Invalid target \"" + c.Text + "\"\n") << c.Text;
      continue;
    }
    EXPECT_EQ(run.Code, 0) << c.Text << "\n" << run.Output;
    EXPECT_NE(run.Output.find(c.Outcome == WINDOW ? "window True" : "window False"), std::string::npos)
        << c.Text << "\n" << run.Output;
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

// A daily script: several finds on one capture of the helper window (each
// quadrant, the grey inner control, a DTM across a colour border, a template
// and an image cut from the capture), bounds on and past the image's edges,
// then a click on what was found.
TEST(TargetEndToEnd, SeveralFindsAndEdgesInOneScript) {
  TAVIK_REQUIRE_DISPLAY();
  TTestWindow win("Tavik E2E Several", {"--positions", "1"});
  const TRun run = RunScript(R"(
var
  W: TWindowHandle;
  Img, Part: TImage;
  D: TDTM;
  M: Single;
  Wd, Ht, I: Integer;
  Shades: array of TColor = [$0000FF, $00FF00, $FF0000, $FFFFFF, $808080];
  P: TPoint;
begin
  if not FindWindow('Tavik E2E Several', W) then Exit;
  Target.SetWindow(W);
  Img := Target.GetImage();
  Wd := Img.Width;
  Ht := Img.Height;
  WriteLn('size ', Wd, 'x', Ht);
  for I := 0 to High(Shades) do
    WriteLn('shade ', I, ' ', Target.CountColor(Shades[I], 0), ' ', Target.FindColor(Shades[I], 0).Bounds);
  WriteLn('last pixel ', Target.FindColor($FFFFFF, 0, [Wd - 1, Ht - 1, Wd - 1, Ht - 1]));
  WriteLn('first pixel ', Target.FindColor($0000FF, 0, [0, 0, 0, 0]));
  WriteLn('past the edge ', Length(Target.FindColor($FFFFFF, 0, [Wd - 2, Ht - 2, Wd + 50, Ht + 50])));
  WriteLn('before the edge ', Length(Target.FindColor($0000FF, 0, [-20, -20, 1, 1])));
  WriteLn('outside ', Length(Target.FindColor($FFFFFF, 0, [Wd + 10, Ht + 10, Wd + 20, Ht + 20])));
  D.AddPoint(0, 0, $0000FF, 0, 0);
  D.AddPoint(1, 0, $00FF00, 0, 0);
  WriteLn('dtm ', Target.FindDTM(D), ' ', Length(Target.FindDTMEx(D)));
  Part := Img.Copy([Wd div 2 - 5, Ht div 2 - 5, Wd div 2 + 4, Ht div 2 + 4]);
  P := Target.FindTemplate(Part, M);
  WriteLn('template ', P, ' ', M > 0.99, ' image ', Target.FindImage(Part, 0));
  Part.Destroy();
  P := Target.FindColor($00FF00, 0).Bounds.Center;
  Target.MouseMove(P);
  Target.MouseClick(EMouseButton.LEFT);
  WriteLn('clicked ', P.X, ',', P.Y);
  Img.Destroy();
end.
)");
  ASSERT_EQ(run.Code, 0) << run.Output;
  // The grey control is 20 x 20 in the white quadrant's corner.
  const char* const expected =
      "size 300x200\n"
      "shade 0 15000 {X1 = 0, Y1 = 0, X2 = 149, Y2 = 99}\n"
      "shade 1 15000 {X1 = 150, Y1 = 0, X2 = 299, Y2 = 99}\n"
      "shade 2 15000 {X1 = 0, Y1 = 100, X2 = 149, Y2 = 199}\n"
      "shade 3 14600 {X1 = 150, Y1 = 100, X2 = 299, Y2 = 199}\n"
      "shade 4 400 {X1 = 270, Y1 = 170, X2 = 289, Y2 = 189}\n"
      "last pixel [{X = 299, Y = 199}]\n"
      "first pixel [{X = 0, Y = 0}]\n"
      "past the edge 4\n"
      "before the edge 4\n"
      "outside 0\n"
      "dtm {X = 149, Y = 0} 100\n"
      "template {X = 145, Y = 95} True image {X = 145, Y = 95}\n"
      "clicked ";
  EXPECT_NE(run.Output.find(expected), std::string::npos) << run.Output;
  int px = -1, py = -1;
  const size_t at = run.Output.find("clicked ");
  ASSERT_NE(at, std::string::npos) << run.Output;
  ASSERT_EQ(std::sscanf(run.Output.c_str() + at, "clicked %d,%d", &px, &py), 2) << run.Output;
  ASSERT_TRUE(WaitUntil([&] { return win.Log().find('>') != std::string::npos; }, 10000)) << run.Output;
  int lx = -1, ly = -1;
  ASSERT_TRUE(LoggedPress(win.Log(), lx, ly)) << win.Log();
  EXPECT_EQ(lx, px);
  EXPECT_EQ(ly, py);
  EXPECT_TRUE(lx >= 150 && ly < 100) << lx << "," << ly;
}

// The targeted window goes away mid-script: finds raise a catchable "Target
// is invalid", and an uncaught one ends the run with its position, exit 1.
TEST(TargetEndToEnd, WindowThatWentAwayEndsClearly) {
  TAVIK_REQUIRE_DISPLAY();
  TTestWindow win("Tavik E2E Gone");
  const TRun run = RunScript(R"(
var
  W: TWindowHandle;
  Tries: Integer;
  Valid: Boolean;
begin
  if not FindWindow('Tavik E2E Gone', W) then Exit;
  Target.SetWindow(W);
  WriteLn('valid before ', Target.IsValid());
  W.Kill();
  while W.IsValid() and (Tries < 500) do
  begin
    Sleep(10);
    Inc(Tries);
  end;
  // Asked before the line starts: the failed X call writes a line of its own.
  Valid := Target.IsValid();
  WriteLn('valid after ', Valid);
  try
    Target.FindColor($0000FF, 0);
  except
    WriteLn('caught ', Pos('Target is invalid', GetExceptionMessage()) = 1);
  end;
  Target.GetImage();
  WriteLn('not reached');
end.
)");
  EXPECT_EQ(run.Code, 1) << run.Output;
  for (const char* part : {"valid before True\n", "valid after False\n", "caught True\n",
                           "Runtime error: \"Target is invalid", "at line 24, column"})
    EXPECT_NE(run.Output.find(part), std::string::npos) << part << "\n" << run.Output;
  EXPECT_EQ(run.Output.find("not reached"), std::string::npos) << run.Output;
}

namespace {

// The desktop pointer's position as the independent tool sees it.
std::string PointerLocation() {
  const std::string loc = RunTool("xdotool getmouselocation");
  return std::to_string(ToolValue(loc, "x:")) + "," + std::to_string(ToolValue(loc, "y:"));
}

}  // namespace

// No input reaches the desktop through a window target whose window does not
// exist: each kind of input raises "Target is invalid" before anything moves.
TEST(TargetEndToEnd, InputOnAWindowThatDoesNotExistRaises) {
  TAVIK_REQUIRE_DISPLAY();
  RunTool("xdotool mousemove 321 234");
  const std::string before = PointerLocation();
  const char* const inputs[] = {
      "Target.MouseMove(Point(10, 10))",       "Target.MouseTeleport(Point(10, 10))",
      "Target.MouseClick(EMouseButton.LEFT)",  "Target.MouseDown(EMouseButton.RIGHT)",
      "Target.MouseScroll(3)",                 "WriteLn(Target.MouseXY)",
      "Target.MouseX := 5",                    "WriteLn(Target.MousePressed(EMouseButton.LEFT))",
      "Target.KeyPress(EKeyCode.A)",           "Target.KeySend('ab')",
      "WriteLn(Target.KeyPressed(EKeyCode.A))"};
  for (const char* input : inputs) {
    const TRun run = RunScript(std::string("begin\n  Target.SetWindow(0);\n  ") + input + ";\n  WriteLn('after');\nend.\n");
    EXPECT_EQ(run.Code, 1) << input << "\n" << run.Output;
    EXPECT_NE(run.Output.find("Runtime error: \"Target is invalid: "), std::string::npos) << input << "\n" << run.Output;
    EXPECT_NE(run.Output.find("at line 3, column"), std::string::npos) << input << "\n" << run.Output;
    EXPECT_EQ(run.Output.find("after"), std::string::npos) << input << "\n" << run.Output;
  }
  EXPECT_EQ(PointerLocation(), before);
}

// The window closes while the script uses it: the move and the click after
// that raise, and the pointer stays where the script last put it.
const char* const TeleportCloseClick = R"(
var
  W: TWindowHandle;
  Tries: Integer;
  Closed: Boolean;
{HANDLER}
begin
  W := {WINDOW};
  Target.SetWindow(W);
  Target.MouseTeleport(Point(10, 10));
  Target.SetDesktop();
  WriteLn('pointer ', Target.MouseX, ',', Target.MouseY);
  Target.SetWindow(W);
  W.Kill();
  while W.IsValid() and (Tries < 500) do
  begin
    Sleep(10);
    Inc(Tries);
  end;
  // Asked before the line starts: the failed X call writes a line of its own.
  Closed := not W.IsValid();
  WriteLn('closed ', Closed);
  Target.MouseMove(Point(40, 30));
  Target.MouseClick(EMouseButton.LEFT);
  WriteLn('after');
end.
)";

std::string CloseScript(TWindowHandle window, const std::string& handler) {
  std::string s = TeleportCloseClick;
  s.replace(s.find("{HANDLER}"), 9, handler);
  s.replace(s.find("{WINDOW}"), 8, std::to_string(window));
  return s;
}

TEST(TargetEndToEnd, InputAfterTheWindowClosedRaises) {
  TAVIK_REQUIRE_DISPLAY();
  TTestWindow win("Tavik E2E Closing", {"--positions", "1"});
  const TRun run = RunScript(CloseScript(win.Window, ""));
  EXPECT_EQ(run.Code, 1) << run.Output;
  EXPECT_NE(run.Output.find("closed True\n"), std::string::npos) << run.Output;
  EXPECT_NE(run.Output.find("Runtime error: \"Target is invalid: "), std::string::npos) << run.Output;
  EXPECT_EQ(run.Output.find("after"), std::string::npos) << run.Output;
  const size_t at = run.Output.find("pointer ");
  ASSERT_NE(at, std::string::npos) << run.Output;
  EXPECT_EQ(run.Output.substr(at + 8, run.Output.find('\n', at) - at - 8), PointerLocation());
  EXPECT_EQ(win.Log(), "");
}

// A TARGET_INVALID handler that sets another window repairs the target: the
// move and the click after the close land in that window.
TEST(TargetEndToEnd, InvalidHandlerRedirectsInputToANewWindow) {
  TAVIK_REQUIRE_DISPLAY();
  TTestWindow win("Tavik E2E Closing First", {"--positions", "1"});
  TTestWindow other("Tavik E2E Taking Over", {"--positions", "1"});
  const std::string handler =
      "type TRepair = record Count: Integer; end;\n"
      "procedure TRepair.Invalid(Target: TTarget; Data: TTargetEventData);\n"
      "begin\n  Inc(Self.Count);\n  WriteLn('repair');\n  Target.SetWindow(" + std::to_string(other.Window) + ");\nend;\n"
      "var Repair: TRepair;\n";
  std::string source = CloseScript(win.Window, handler);
  source.replace(source.find("  Target.SetWindow(W);\n  W.Kill"), 0,
                 "  Target.AddEvent(ETargetEvent.TARGET_INVALID, @Repair.Invalid);\n");
  const TRun run = RunScript(source);
  EXPECT_EQ(run.Code, 0) << run.Output;
  // Lines of failed X calls may come between.
  const size_t closed = run.Output.find("closed True\n"), repair = run.Output.find("repair\n");
  ASSERT_NE(closed, std::string::npos) << run.Output;
  EXPECT_TRUE(repair != std::string::npos && repair > closed) << run.Output;
  EXPECT_NE(run.Output.find("after\n", repair), std::string::npos) << run.Output;
  EXPECT_EQ(run.Output.find("repair", repair + 1), std::string::npos) << run.Output;
  EXPECT_EQ(win.Log(), "");
  ASSERT_TRUE(WaitUntil([&] { return other.Log().find("<B1U>") != std::string::npos; }, 10000)) << run.Output;
  EXPECT_EQ(other.Log(), "<B1D 40,30><B1U>");
}
