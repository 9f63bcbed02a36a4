// The script's requests to the IDE, from scripts run by the real executable:
// the test plays the IDE's end of the channel over real pipes and checks
// what arrives, byte for byte. Without a channel the routines raise, and
// PauseScript still pauses until the IDE's resume code on standard input.
#include <unistd.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/fs.h"
#include "tests/host/recordingserver.h"
#include "tests/host/tavikprocess.h"
#include "tests/temp_dir.h"

namespace {

using M = ETavikScriptMessage;

// Runs text as the IDE's script over a fresh channel; returns the output.
std::string RunOverChannel(TRecordingServer& server, const std::string& text) {
  server.ScriptName = "Tab 1";
  server.ScriptText = text;
  auto client = server.ClientDescriptors();
  TTavikRunOptions options;
  options.Inherit = {client[0], client[1]};
  options.FeedInput = [&server](int, int, std::string&) { server.ReleaseClientDescriptors(); };
  TTavikRun run = RunTavik({"--tavikcommunication=" + server.ClientID(), "--run"}, options);
  server.Stop();
  EXPECT_EQ(run.ExitCode, 0) << run.Out << run.Err;
  return run.Out;
}

TEST(MiscChannel, RequestsArriveWithTheirFieldsAndRepliesReachTheScript) {
  TRecordingServer server;
  const std::string out = RunOverChannel(server, R"(begin
  WriteLn('pid ', GetTavikPID(), ' target ', GetTavikTargetPID(), ' window ', GetTavikTargetWindow());
  SetTavikTitle('Busy');
  ShowTrayNotification('Done', 'All found');
  ShowTrayNotification('Again', '', 500);
  DebugImageSetMaxSize(800, 600);
  DebugImageDisplay(640, 480);
  DebugImageDisplay(-5, 7, 320, 200);
  DebugImageClose();
  ClearTavikOutput();
end.)");
  EXPECT_NE(out.find("pid " + std::to_string(::getpid()) + " target 4242 window 78187493520\n"), std::string::npos)
      << out;
  EXPECT_NE(out.find(EncodeOutputLineFlags(static_cast<EOutputLineFlags>(EOutputLineFlag::CLEAR)) + "\n"),
            std::string::npos);

  const std::vector<std::pair<M, std::string>> expected = {
      {M::GET_SCRIPT, ""},
      {M::GET_PID, ""},
      {M::GET_TARGET_PID, ""},
      {M::GET_TARGET_WINDOW, ""},
      {M::SET_TITLE, StringBytes("Busy")},
      {M::SHOW_TRAY_NOTIFICATION, StringBytes("Done") + StringBytes("All found") + Int32Bytes(3000)},
      {M::SHOW_TRAY_NOTIFICATION, StringBytes("Again") + StringBytes("") + Int32Bytes(500)},
      {M::DEBUG_IMAGE_SET_MAX_SIZE, Int32Bytes(800) + Int32Bytes(600)},
      {M::DEBUG_IMAGE_DISPLAY, Int32Bytes(640) + Int32Bytes(480)},
      {M::DEBUG_IMAGE_DISPLAY_XY, Int32Bytes(-5) + Int32Bytes(7) + Int32Bytes(320) + Int32Bytes(200)},
      {M::DEBUG_IMAGE_CLOSE, ""},
  };
  const std::vector<TRecord> records = server.Records();
  ASSERT_EQ(records.size(), expected.size());
  for (size_t i = 0; i < records.size(); ++i) {
    EXPECT_EQ(records[i].ID, static_cast<int32_t>(expected[i].first)) << i;
    EXPECT_EQ(records[i].Payload, expected[i].second) << ScriptMessageName(records[i].ID);
  }
}

// Images and matrices travel with their show and ensure-visible flags;
// empty ones send nothing. Show(Box) sends an image from (0, 0) to the
// box's far corner with the box drawn where its coordinates say.
TEST(MiscChannel, DebugImagesAndMatricesStreamTheirPixels) {
  TRecordingServer server;
  RunOverChannel(server, R"(var
  Img: TImage;
begin
  Show(TBox([10, 10, 19, 19]));
  Show(TBox([2, 1, 5, 3]), True);
  Img := new TImage(3, 2);
  Img.Pixel[1, 1] := $00FF00;
  DebugImageUpdate(Img);
  DebugImageShow(Img, False);
  Img.Show();
  DebugImageShow(new TImage());
  DebugMatrixShow([[1.5, 2], [3, 4]], 5);
  DebugMatrixUpdate([[7]]);
  DebugMatrixShow([], 1);
  Show(TIntegerMatrix([[$0000FF, 0], [0, $FF0000]]));
  Show(TPointArray([[1, 2], [3, 4]]));
  Show(T2DPointArray([[[1, 1]], [[6, 2]]]));
  Show(TQuad([[0, 0], [4, 0], [4, 2], [0, 2]]), True);
  Target.SetImage(new TImage(8, 6));
  ShowOnTarget(TBox([1, 1, 3, 3]));
end.)");
  std::vector<int32_t> ids;
  for (const TRecord& r : server.Records()) ids.push_back(r.ID);
  const auto draw = static_cast<int32_t>(M::DEBUG_IMAGE_DRAW), matrix = static_cast<int32_t>(M::DEBUG_MATRIX_DRAW);
  EXPECT_EQ(ids, (std::vector<int32_t>{int32_t(M::GET_SCRIPT), draw, draw, draw, draw, draw, matrix, matrix, draw, draw,
                                         draw, draw, draw}));

  struct Expected {
    int32_t Width, Height;
    bool Show, EnsureVisible;
  };
  const Expected images[] = {{20, 20, true, true}, {6, 4, true, true}, {3, 2, false, false}, {3, 2, true, false},
                             {3, 2, true, true},   {2, 2, true, true}, {4, 5, true, true}, {7, 3, true, true},
                             {5, 3, true, true},   {8, 6, true, true}};
  ASSERT_EQ(server.Images.size(), std::size(images));
  for (size_t i = 0; i < std::size(images); ++i) {
    const TDebugImageData& got = server.Images[i];
    EXPECT_EQ(got.Width, images[i].Width) << i;
    EXPECT_EQ(got.Height, images[i].Height) << i;
    EXPECT_EQ(got.Show, images[i].Show) << i;
    EXPECT_EQ(got.EnsureVisible, images[i].EnsureVisible) << i;
  }
  auto pixel = [](const TDebugImageData& image, int32_t x, int32_t y) { return image.Pixels[y * image.Width + x]; };
  auto same = [](TColorBGRA a, TColorBGRA b) { return a.R == b.R && a.G == b.G && a.B == b.B; };
  // The outline of [10, 10, 19, 19] in the bottom-right quarter, nothing
  // inside it or in the other quarters.
  const TDebugImageData& box = server.Images[0];
  const TColorBGRA background = pixel(box, 0, 0), line = pixel(box, 10, 10);
  EXPECT_FALSE(same(background, line));
  for (auto [x, y] : {std::pair{19, 10}, {10, 19}, {19, 19}, {14, 10}}) EXPECT_TRUE(same(pixel(box, x, y), line)) << x;
  for (auto [x, y] : {std::pair{15, 15}, {9, 9}, {5, 15}, {15, 5}})
    EXPECT_TRUE(same(pixel(box, x, y), background)) << x;
  // Filled: the inside too.
  EXPECT_TRUE(same(pixel(server.Images[1], 3, 2), pixel(server.Images[1], 2, 1)));
  EXPECT_FALSE(same(pixel(server.Images[1], 1, 1), pixel(server.Images[1], 2, 1)));
  EXPECT_EQ(pixel(server.Images[2], 1, 1).G, 255);
  EXPECT_EQ(pixel(server.Images[5], 0, 0).R, 255);
  EXPECT_EQ(pixel(server.Images[5], 1, 1).B, 255);
  // On the target's picture: the box drawn over it, the rest as captured.
  const TDebugImageData& onTarget = server.Images[9];
  EXPECT_FALSE(same(pixel(onTarget, 1, 1), pixel(onTarget, 0, 0)));
  EXPECT_TRUE(same(pixel(onTarget, 2, 2), pixel(onTarget, 0, 0)));

  ASSERT_EQ(server.Matrices.size(), 2u);
  EXPECT_EQ(server.Matrices[0].Matrix, (TSingleMatrix{{1.5f, 2}, {3, 4}}));
  EXPECT_EQ(server.Matrices[0].ColorMapType, 5);
  EXPECT_TRUE(server.Matrices[0].Show && server.Matrices[0].EnsureVisible);
  EXPECT_EQ(server.Matrices[1].Matrix, (TSingleMatrix{{7}}));
  EXPECT_EQ(server.Matrices[1].ColorMapType, 0);
  EXPECT_FALSE(server.Matrices[1].Show || server.Matrices[1].EnsureVisible);
}

// Without the IDE: every channel routine names itself, and PauseScript
// pauses (the pause handlers run) until the resume code arrives on standard
// input.
TEST(MiscChannel, WithoutTheChannelRoutinesRaiseAndPauseScriptStillPauses) {
  const TTempDir dir("tavik_misc");
  const std::string file = (dir.Path / "pause.tavik").string();
  TTavikFile::FileWrite(file, R"(procedure Paused; begin WriteLn('paused'); end;
procedure Resumed; begin WriteLn('resumed'); end;
procedure Check(Name: String);
begin
  try
    case Name of
      'GetTavikPID': GetTavikPID();
      'GetTavikTargetPID': GetTavikTargetPID();
      'GetTavikTargetWindow': GetTavikTargetWindow();
      'SetTavikTitle': SetTavikTitle('x');
      'ShowTrayNotification': ShowTrayNotification('a', 'b');
      'DebugImageClose': DebugImageClose();
      'DebugMatrixShow': DebugMatrixShow([[1]]);
      'Show': Show(TPointArray([[4, 4]]));
    end;
  except
    WriteLn(GetExceptionMessage());
  end;
end;
var
  Name: String;
begin
  for Name in ['GetTavikPID', 'GetTavikTargetPID', 'GetTavikTargetWindow', 'SetTavikTitle',
               'ShowTrayNotification', 'DebugImageClose', 'DebugMatrixShow', 'Show'] do
    Check(Name);
  ClearTavikOutput();
  AddOnPause(@Paused);
  AddOnResume(@Resumed);
  PauseScript();
  WriteLn('after');
end.
)");
  TTavikRunOptions options;
  options.FeedInput = [](int in, int out, std::string& soFar) {
    ASSERT_TRUE(WaitForOutput(out, soFar, "paused\n"));
    ASSERT_EQ(::write(in, Int32Bytes(int32_t(ETavikScriptState::STATE_RUNNING)).data(), 4), 4);
  };
  const TTavikRun run = RunTavik({"--run", file}, options);
  EXPECT_EQ(run.ExitCode, 0) << run.Out << run.Err;
  std::string expected;
  for (const char* name : {"GetTavikPID", "GetTavikTargetPID", "GetTavikTargetWindow", "SetTavikTitle",
                           "ShowTrayNotification", "DebugImageClose", "DebugMatrixShow", "Show"})
    expected += std::string(name) + " requires Tavik communication\n";
  // A terminal cannot be cleared: nothing is printed for it.
  expected += "paused\nresumed\nafter\n";
  EXPECT_NE(run.Out.find("\n" + expected + "Succesfully executed"), std::string::npos) << run.Out;
}

}  // namespace
