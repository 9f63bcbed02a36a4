#include "host/scriptcommunication.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <set>

#include "tests/host/recordingserver.h"

namespace {


std::set<int> OpenPipeDescriptors() {
  std::set<int> fds;
  DIR* dir = ::opendir("/proc/self/fd");
  while (dirent* entry = ::readdir(dir)) {
    char target[64] = {};
    std::string path = std::string("/proc/self/fd/") + entry->d_name;
    if (::readlink(path.c_str(), target, sizeof target - 1) > 0 && std::string(target).rfind("pipe:", 0) == 0)
      fds.insert(std::atoi(entry->d_name));
  }
  ::closedir(dir);
  return fds;
}

}  // namespace

TEST(ScriptMessages, NamesFollowTheIds) {
  EXPECT_EQ(SCRIPT_MESSAGE_COUNT, 14);
  EXPECT_EQ(ScriptMessageName(0), "SET_TITLE");
  EXPECT_EQ(ScriptMessageName(5), "SCRIPT_ERROR");
  EXPECT_EQ(ScriptMessageName(13), "DEBUG_MATRIX_DRAW");
  EXPECT_EQ(ScriptMessageName(14), "");
  EXPECT_EQ(ScriptMessageName(-1), "");
}

TEST(ScriptCommunication, OperationsSendTheirFieldsInOrder) {
  TRecordingServer server;
  TTavikScriptCommunication channel(server.LocalClientID());

  channel.SetTitle("");
  channel.ScriptError("Unknown declaration \"x\"", 3, 5, "/tmp/a.tavik");
  channel.ScriptStateChanged(7);
  channel.ShowTrayNotification("Title", "Text", 3000);
  channel.DebugImageSetMaxSize(800, 600);
  channel.DebugImageClose();
  channel.DebugImageDisplay(640, 480);
  channel.DebugImageDisplayXY(-10, 20, 640, 480);

  using M = ETavikScriptMessage;
  const std::pair<M, std::string> expected[] = {
      {M::SET_TITLE, Int32Bytes(0)},
      // The file name travels before line and column.
      {M::SCRIPT_ERROR, StringBytes("Unknown declaration \"x\"") + StringBytes("/tmp/a.tavik") + Int32Bytes(3) +
                            Int32Bytes(5)},
      {M::SCRIPT_STATE_CHANGED, Int32Bytes(7)},
      {M::SHOW_TRAY_NOTIFICATION, StringBytes("Title") + StringBytes("Text") + Int32Bytes(3000)},
      {M::DEBUG_IMAGE_SET_MAX_SIZE, Int32Bytes(800) + Int32Bytes(600)},
      {M::DEBUG_IMAGE_CLOSE, ""},
      {M::DEBUG_IMAGE_DISPLAY, Int32Bytes(640) + Int32Bytes(480)},
      {M::DEBUG_IMAGE_DISPLAY_XY, Int32Bytes(-10) + Int32Bytes(20) + Int32Bytes(640) + Int32Bytes(480)},
  };
  std::vector<TRecord> records = server.Records();
  ASSERT_EQ(records.size(), std::size(expected));
  for (size_t i = 0; i < records.size(); i++) {
    EXPECT_EQ(records[i].ID, static_cast<int32_t>(expected[i].first)) << i;
    EXPECT_EQ(records[i].Payload, expected[i].second) << ScriptMessageName(records[i].ID);
  }
}

TEST(ScriptCommunication, QueriesReadTheirReplies) {
  TRecordingServer server;
  TTavikScriptCommunication channel(server.LocalClientID());
  EXPECT_EQ(channel.GetPID(), ::getpid());
  EXPECT_EQ(channel.GetTargetPID(), 4242);
  EXPECT_EQ(channel.GetTargetWindow(), 0x1234567890ull);
  TScriptSource source = channel.GetScript();
  EXPECT_EQ(source.Name, "Untitled");
  EXPECT_EQ(source.Text, "begin\nend.");
  for (const TRecord& r : server.Records()) EXPECT_EQ(r.Payload, "") << ScriptMessageName(r.ID);
}

TEST(ScriptCommunication, StreamsImagesAndMatricesAndSkipsEmptyOnes) {
  TRecordingServer server;
  TTavikScriptCommunication channel(server.LocalClientID());

  TTavikImage image(2, 3);
  for (int32_t i = 0; i < 6; i++) image.Data()[i] = TColorBGRA{uint8_t(i), uint8_t(10 + i), uint8_t(20 + i), 255};
  channel.DebugImageDraw(&image, true, false);
  channel.DebugMatrixDraw({{1, 2, 3, 4}, {5, 6, 7, 8}, {9, 10, 11, 12.5f}}, 3, false, true);

  TTavikImage empty;
  channel.DebugImageDraw(&empty, true, true);
  channel.DebugImageDraw(nullptr, true, true);
  channel.DebugMatrixDraw({}, 0, true, true);
  channel.DebugMatrixDraw({{}}, 0, true, true);
  EXPECT_THROW(channel.DebugMatrixDraw({{1, 2}, {3}}, 0, true, true), ETavikException);
  // Exactly the streamed bytes were consumed: the channel still frames
  // the next exchange right.
  EXPECT_EQ(channel.GetTargetPID(), 4242);

  std::vector<TRecord> records = server.Records();
  ASSERT_EQ(records.size(), 3u);
  EXPECT_EQ(records[0].ID, 8);
  EXPECT_EQ(records[0].Payload, "");
  EXPECT_EQ(records[1].ID, 13);
  ASSERT_EQ(server.Images.size(), 1u);
  const TDebugImageData& got = server.Images[0];
  EXPECT_EQ(got.Width, 2);
  EXPECT_EQ(got.Height, 3);
  EXPECT_TRUE(got.Show);
  EXPECT_FALSE(got.EnsureVisible);
  ASSERT_EQ(got.Pixels.size(), 6u);
  EXPECT_EQ(std::memcmp(got.Pixels.data(), image.Data(), 24), 0);

  ASSERT_EQ(server.Matrices.size(), 1u);
  const TDebugMatrixData& m = server.Matrices[0];
  EXPECT_EQ(m.Width, 4);
  EXPECT_EQ(m.Height, 3);
  EXPECT_FALSE(m.Show);
  EXPECT_TRUE(m.EnsureVisible);
  EXPECT_EQ(m.ColorMapType, 3);
  EXPECT_EQ(m.Matrix, (TSingleMatrix{{1, 2, 3, 4}, {5, 6, 7, 8}, {9, 10, 11, 12.5f}}));
}

TEST(ScriptCommunication, ReceiverRefusesBadDimensionsBeforeAllocating) {
  struct Case {
    bool Matrix;
    int32_t Width, Height;
  };
  const Case cases[] = {{false, -1, 3}, {false, 2, 0}, {false, 65536, 65536}, {false, INT32_MAX, INT32_MAX},
                        {true, 4, -3},  {true, 0, 1},  {true, 100000, 100000}};
  for (const Case& c : cases) {
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    TTavikIPCInputStream input(fds[0]);
    {
      TTavikIPCOutputStream output(fds[1]);
      output.WriteInt32(c.Width);
      output.WriteInt32(c.Height);
      output.WriteBoolean(true);
      output.WriteBoolean(true);
      if (c.Matrix) output.WriteInt32(0);
    }
    try {
      if (c.Matrix) ReadDebugMatrix(input);
      else ReadDebugImage(input);
      ADD_FAILURE() << c.Width << " x " << c.Height;
    } catch (const ETavikException& e) {
      EXPECT_EQ(e.Message, Format("Invalid debug %s size %d x %d", c.Matrix ? "matrix" : "image", c.Width, c.Height));
    }
  }
}

// The IDE's side of a real script process: the child inherits exactly the two
// descriptors of its id, and its exchanges arrive byte for byte.
TEST(ScriptCommunication, ChildProcessTalksOverInheritedDescriptors) {
  std::set<int> before = OpenPipeDescriptors();
  TRecordingServer server;
  auto client = server.ClientDescriptors();
  std::vector<std::string> args = {CHANNEL_PEER, server.ClientID()};
  for (int fd : OpenPipeDescriptors())
    if (!before.count(fd) && fd != client[0] && fd != client[1]) args.push_back(std::to_string(fd));
  ASSERT_EQ(args.size(), 6u);  // request read, reply write and the wake pipe
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);

  pid_t pid = ::fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    TTavikIPCServer::InheritDescriptor(client[0]);
    TTavikIPCServer::InheritDescriptor(client[1]);
    ::execv(argv[0], argv.data());
    ::_exit(127);
  }
  server.ReleaseClientDescriptors();
  int status = 0;
  ASSERT_EQ(::waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);

  std::vector<TRecord> records = server.Records();
  std::vector<int32_t> ids;
  for (const TRecord& r : records) ids.push_back(r.ID);
  EXPECT_EQ(ids, (std::vector<int32_t>{4, 0, 5, 6, 8, 13, 3, 7, 1}));
  ASSERT_EQ(records.size(), 9u);
  EXPECT_EQ(records[1].Payload, StringBytes("Untitled!"));
  EXPECT_EQ(records[2].Payload, StringBytes("Boom") + StringBytes("Untitled") + Int32Bytes(3) + Int32Bytes(5));
  EXPECT_EQ(records[3].Payload, Int32Bytes(7));
  EXPECT_EQ(records[7].Payload, StringBytes("T") + StringBytes(std::to_string(0x1234567890ull)) + Int32Bytes(3000));
  ASSERT_EQ(server.Images.size(), 1u);
  EXPECT_EQ(server.Images[0].Pixels[5].G, 2);
  ASSERT_EQ(server.Matrices.size(), 1u);
  EXPECT_EQ(server.Matrices[0].Matrix[2][3], 12.0f);
  EXPECT_EQ(server.Matrices[0].ColorMapType, 2);
}
