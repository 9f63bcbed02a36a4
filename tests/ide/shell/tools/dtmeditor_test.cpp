/*
 * Drives the DTM editor through its mouse handlers, edit boxes and text loading, without real
 * input events. Results are read mostly from each point's caption, which lists x, y, colour,
 * tolerance and area size. Messages and printed lines are captured through hooks.
 */
#include "ide/shell/tools/dtmeditor.h"

#include <gtest/gtest.h>

#include "core/base.h"
#include "ide/controls/component_edit.h"
#include "ide/imageviewer/component_imagebox.h"

namespace {

// A 20 x 20 image whose pixel (x, y) has the colour x + 256 * y.
TTavikImage* Gradient() {
  // The colour encodes the position, so a caption shows which pixel was read: (5, 5) gives 5 + 256
  // * 5 = $000505.
  auto* image = new TTavikImage(20, 20);
  for (int y = 0; y < 20; y++)
    for (int x = 0; x < 20; x++) image->SetPixel(x, y, TColor(x + 256 * y));
  return image;
}

struct Editor {
  Editor() {
    dtm.ShowMessage = [this](const std::string& Text) { messages.push_back(Text); };
    dtm.ImageBox->SetImage(Gradient(), true);
  }
  void Press(int X, int Y) { dtm.DoImgMouseDown(dtm.ImageBox, Qt::LeftButton, {}, X, Y); }
  void Move(int X, int Y) { dtm.DoImgMouseMove(dtm.ImageBox, {}, X, Y); }
  void Release(int X, int Y) { dtm.DoImgMouseUp(dtm.ImageBox, Qt::LeftButton, {}, X, Y); }
  std::string Edit(int Which) { return dtm.Edits[Which]->Edit->Text(); }
  std::string Caption(int Index) { return dtm.Point(Index)->text(0).toStdString(); }

  TTavikDTMEditorNew dtm{nullptr};
  std::vector<std::string> messages;
};

TEST(DTMEditor, ClickAddsDragMovesAndRereadsTheColour) {
  Editor e;
  e.Press(5, 5);
  e.Release(5, 5);
  ASSERT_EQ(e.dtm.PointCount(), 1);
  EXPECT_EQ(e.Caption(0), "5, 5, $000505, 0.0, 0");
  // Inside the point's square (one pixel with area size 0) a press selects.
  e.Move(6, 4);
  e.Press(6, 4);
  EXPECT_EQ(e.dtm.PointCount(), 1);
  e.Move(10, 12);
  // The point was grabbed at (6, 4), one pixel off its centre, yet lands exactly under the
  // pointer: that offset is not kept during the drag.
  EXPECT_EQ(e.Caption(0), "10, 12, $000C0A, 0.0, 0");
  e.Release(10, 12);
  EXPECT_EQ(e.Edit(TTavikDTMEditorNew::EDIT_X), "10");
  EXPECT_EQ(e.Edit(TTavikDTMEditorNew::EDIT_COLOR), "$000C0A");
  // Two pixels off is outside: a new point.
  e.Move(12, 12);
  e.Press(12, 12);
  EXPECT_EQ(e.dtm.PointCount(), 2);
  // (11, 13) is one pixel diagonally from the first point, now at (10, 12), and still hits it.
  EXPECT_EQ(e.dtm.PointAt(11, 13), e.dtm.Point(0));
}

TEST(DTMEditor, EditsWriteTheSelectedPoint) {
  Editor e;
  e.dtm.AddPoint(3, 4, 0x010203);
  const struct {
    int Edit;
    const char* Text;
    const char* Caption;
  } cases[] = {
      {TTavikDTMEditorNew::EDIT_COLOR, "$", "3, 4, $010203, 0.0, 0"},
      {TTavikDTMEditorNew::EDIT_COLOR, "$FF", "3, 4, $0000FF, 0.0, 0"},
      {TTavikDTMEditorNew::EDIT_COLOR, "65280", "3, 4, $00FF00, 0.0, 0"},
      {TTavikDTMEditorNew::EDIT_TOLERANCE, "2.5", "3, 4, $00FF00, 2.5, 0"},
      {TTavikDTMEditorNew::EDIT_TOLERANCE, "2,5", "3, 4, $00FF00, 2.5, 0"},
      {TTavikDTMEditorNew::EDIT_SIZE, "3", "3, 4, $00FF00, 2.5, 3"},
      {TTavikDTMEditorNew::EDIT_X, "-7", "-7, 4, $00FF00, 2.5, 3"},
      {TTavikDTMEditorNew::EDIT_Y, "x1", "-7, 4, $00FF00, 2.5, 3"},
  };
  // The cases share one point and build on each other, so their order matters. Text that is no
  // number ("$", "x1") leaves the old value, and a comma works as the decimal separator.
  for (const auto& c : cases) {
    e.dtm.Edits[c.Edit]->Edit->SetText(c.Text);
    EXPECT_EQ(e.Caption(0), c.Caption) << c.Text;
  }
}

TEST(DTMEditor, PrintedLineLoadsBackNormalised) {
  std::vector<std::string> lines;
  OutputLineHook = [&](const std::string& Line) { lines.push_back(Line); };
  Editor e;
  e.dtm.AddPoint(10, 10, 0x0000FF);
  e.dtm.AddPoint(14, 7, 0x00FF00);
  // Goes to the point added last; the first keeps tolerance 0.
  e.dtm.Edits[TTavikDTMEditorNew::EDIT_TOLERANCE]->Edit->SetText("1.237");
  e.dtm.PrintDTM();
  // The hook refers to the local lines, so it is cleared before a failing ASSERT can leave the
  // test.
  OutputLineHook = nullptr;
  ASSERT_EQ(lines.size(), 1u);
  const std::string line = lines[0].substr(lines[0].find("DTM := "));
  ASSERT_EQ(line.rfind("DTM := TDTM.CreateFromString('DTM:", 0), 0u) << line;
  ASSERT_EQ(line.substr(line.size() - 3), "');");

  // Both the whole printed statement and the bare string inside it must load.
  for (const std::string& text : {line, ExtractDTMString(line)}) {
    e.dtm.LoadDTM(text);
    ASSERT_EQ(e.dtm.PointCount(), 2) << text;
    EXPECT_EQ(e.Caption(0), "0, 0, $0000FF, 0.0, 0");
    // Loaded points are relative to the first: (14 - 10, 7 - 10) is (4, -3).
    EXPECT_EQ(e.Caption(1), "4, -3, $00FF00, 1.2, 0");
    // Printing rounds 1.237 to two decimals; the caption shows only one.
    EXPECT_FLOAT_EQ(e.dtm.Point(1)->Point.Tolerance, 1.24f);
  }
  e.dtm.OffsetPoints(5, 6);
  EXPECT_EQ(e.Caption(1), "9, 3, $00FF00, 1.2, 0");
  EXPECT_TRUE(e.messages.empty());

  e.dtm.LoadDTM("DTM := TDTM.CreateFromString('nonsense');");
  // A failed load also removes the points that were there before.
  EXPECT_EQ(e.dtm.PointCount(), 0);
  EXPECT_EQ(e.messages, std::vector<std::string>{"Invalid DTM String: nonsense"});

  TDTM single;
  single.AddPoint({1, 2, 3, 0, 0});
  e.dtm.LoadDTM(single.ToString());
  // A DTM with a single point leaves the editor empty too.
  EXPECT_EQ(e.dtm.PointCount(), 0);
}

}  // namespace
