/*
 * Sends images and matrices through a real script channel and checks what the two debug windows
 * then show. A script thread writes to the channel, the server end hands each draw message to its
 * window, and the test thread meanwhile serves the main-thread queue. Assertions run after that
 * thread has been joined, so they see the finished state.
 */
#include "ide/shell/tools/debugimage.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <atomic>
#include <thread>

#include "core/threading.h"
#include "host/scriptcommunication.h"
#include "ide/imageviewer/component_imagebox.h"
#include "image/image.h"

namespace {

// The IDE's end of a channel, handing the streamed messages to the windows
// as the shell's handlers do.
class DebugServer final : public TTavikIPCServer {
public:
  DebugServer(TTavikDebugImageForm& Image, TTavikDebugMatrixForm& Matrix) : FImage(Image), FMatrix(Matrix) {}
  ~DebugServer() override { Stop(); }
  std::string LocalClientID() const {
    // Duplicated descriptors give the script side handles of its own: closing them leaves the
    // server's pair open for the next Send.
    return EncodeChannelID(::dup(ClientDescriptors()[0]), ::dup(ClientDescriptors()[1]));
  }

protected:
  void OnMessage(int32_t id, TTavikMemoryStream&, TTavikMemoryStream&) override {
    if (id == int32_t(ETavikScriptMessage::DEBUG_IMAGE_DRAW)) FImage.ReceiveImage(RequestInput());
    if (id == int32_t(ETavikScriptMessage::DEBUG_MATRIX_DRAW)) FMatrix.ReceiveImage(RequestInput());
  }

private:
  TTavikDebugImageForm& FImage;
  TTavikDebugMatrixForm& FMatrix;
};

class DebugWindows : public ::testing::Test {
protected:
  // A script's side sends on its own thread while this one serves the
  // main-thread calls the reception waits for.
  void Send(const std::function<void(TTavikScriptCommunication&)>& Body) {
    // Written by the script thread and polled by the loop below, hence atomic.
    std::atomic<bool> done = false;
    std::thread script([&] {
      TTavikScriptCommunication channel(server.LocalClientID());
      Body(channel);
      done = true;
    });
    while (!done) {
      DrainMainThreadQueue();
      std::this_thread::yield();
    }
    script.join();
    // Picks up calls queued between the loop's last drain and the thread's end.
    DrainMainThreadQueue();
  }

  TTavikDebugImageForm image;
  TTavikDebugMatrixForm matrix;
  // Declared last, so destroyed first: its destructor stops the server while the windows it refers
  // to still exist.
  DebugServer server{image, matrix};
};

TEST_F(DebugWindows, PixelsReachTheBoxAndShowGrowsUpToTheMaximum) {
  image.resize(200, 100);
  TTavikImage sent(3, 2);
  sent.SetPixel(0, 0, 0x0000FF);
  sent.SetPixel(2, 1, 0x123456);
  Send([&](TTavikScriptCommunication& c) { c.DebugImageDraw(&sent, false, false); });
  const QImage& shown = image.ImageBox->Background();
  ASSERT_EQ(shown.size(), QSize(3, 2));
  EXPECT_EQ(shown.pixel(0, 0) & 0xFFFFFF, 0xFF0000u);  // QRgb is 0xRRGGBB
  // TColor keeps red in the low byte, so 0x123456 is R 0x56, G 0x34, B 0x12 and reads 0x563412 as
  // a QRgb.
  EXPECT_EQ(shown.pixel(2, 1) & 0xFFFFFF, 0x563412u);
  EXPECT_EQ(shown.pixel(1, 0) & 0xFFFFFF, 0u);
  EXPECT_EQ(image.size(), QSize(200, 100));  // Show clear: the size stays

  TTavikImage big(2000, 1500);
  Send([&](TTavikScriptCommunication& c) { c.DebugImageDraw(&big, true, false); });
  EXPECT_EQ(image.ImageBox->Background().size(), QSize(2000, 1500));
  EXPECT_EQ(image.size(), QSize(1500, 1000));
  // Never shrinks.
  image.SetSize(10, 10, false);
  EXPECT_EQ(image.size(), QSize(1500, 1000));
}

TEST_F(DebugWindows, EnsureVisibleAloneKeepsTheSize) {
  image.resize(120, 90);
  // Larger than the window in both directions, so an unwanted resize would show in the size check.
  TTavikImage sent(400, 300);
  Send([&](TTavikScriptCommunication& c) { c.DebugImageDraw(&sent, false, true); });
  EXPECT_TRUE(image.isVisible());
  EXPECT_EQ(image.size(), QSize(120, 90));
}

TEST_F(DebugWindows, MatrixCellsReportRowThenColumn) {
  // Eight rows of four values give an image 4 wide and 8 high. CellText takes x before y, while
  // its text names the row first.
  TSingleMatrix sent(8, TSingleArray(4, 1.0f));
  sent[7][3] = 3.0f;
  sent[0][0] = 0.0f;
  Send([&](TTavikScriptCommunication& c) { c.DebugMatrixDraw(sent, 0, true, false); });
  EXPECT_EQ(matrix.ImageBox->Background().size(), QSize(4, 8));
  EXPECT_EQ(matrix.CellText(3, 7), "Matrix[7,3] := 1.00000");
  // Values are rescaled from the range 0 to 3 onto 0 to 1, so an untouched 1.0 reads 1/3.
  EXPECT_EQ(matrix.CellText(1, 1), "Matrix[1,1] := 0.33333");
  // Column 4 and row 8 lie one past the last cell and give an empty text.
  EXPECT_EQ(matrix.CellText(4, 7), "");
  EXPECT_EQ(matrix.CellText(3, 8), "");

  // A constant matrix rescales to one value everywhere.
  Send([&](TTavikScriptCommunication& c) { c.DebugMatrixDraw(TSingleMatrix(2, TSingleArray(2, 5.0f)), 0, false, false); });
  EXPECT_EQ(matrix.CellText(0, 0), "Matrix[0,0] := 0.00000");
  EXPECT_EQ(matrix.CellText(1, 1), "Matrix[1,1] := 0.00000");
}

}  // namespace
