/*
 * Covers the editor for points, boxes, polygons and paths drawn over an image. The first tests
 * work on bare shapes: creation clicks, handles, distances and the text form. The rest go through
 * a shown shape box, adding shapes by call or by synthetic mouse and key events and reading them
 * back as text or records. The fixture collects the printed output lines, so a test can tell both
 * what was reported and that a quiet operation reported nothing.
 */
#include "ide/imageviewer/component_shapebox.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QKeyEvent>
#include <QListWidget>
#include <QMouseEvent>
#include <filesystem>

#include "core/base.h"
#include "core/fs.h"

namespace {

TEST(ShapeBoxShapes, BoxCreationDragAndText) {
  TTavikShapeBoxShape_Box box(nullptr);
  // The first click is the bottom right corner and the second the top left, yet the finished box
  // reads 10,10,50,40: creation orders the corners.
  box.CreationMouseDown(Qt::LeftButton, {}, {50, 40});
  box.CreationMouseDown(Qt::LeftButton, {}, {10, 10});
  EXPECT_EQ(box.ToString(), "10,10,50,40");
  // The right side is 100 - 50 = 50 away and the bottom 100 - 40 = 60, so the answer is 50, where
  // the corner itself is about 78 away.
  EXPECT_EQ(box.DistanceTo({100, 100}), 50);  // the nearest side lines, taken as infinite lines
  ASSERT_TRUE(box.BeginDrag({11, 9}));
  EXPECT_EQ(box.DragHandle, 1);
  // The corner lands on the mouse point itself; the offset of (1, -1) from grabbing at (11, 9) is
  // not carried along.
  box.DragMove({60, 50});
  EXPECT_EQ(box.ToString(), "60,50,50,40");  // corners left unordered
  // The margin is inclusive: 50 - 4 = 46 and 40 - 4 = 36 are still inside, and 45 is one too far.
  EXPECT_TRUE(box.Contains({46, 36}, 4));     // the ordered box (50, 40, 60, 50) grown by 4
  EXPECT_FALSE(box.Contains({45, 36}, 4));
  // With the corners left as 60,50,50,40, the handles keep to the stored coordinates and not to
  // the screen sides: 1 is (X1, Y1), 2 is (X2, Y1), 3 is (X1, Y2) and 4 is (X2, Y2). The point
  // (50, 46) is 4 from handle 2 and 6 from handle 4, so it gives 2. Zero means no handle is near.
  struct {
    TPoint P;
    int Handle;
  } handles[] = {{{60, 50}, 1}, {{50, 46}, 2}, {{63, 40}, 3}, {{50, 40}, 4}, {{0, 0}, 0}};
  for (const auto& h : handles) EXPECT_EQ(box.HandleAt(h.P), h.Handle) << h.P.X;
  // Reading stops at the first part that is no number: 1 and 2 are taken, and the valid 4 after
  // the x is not, so the second corner stays 50,40.
  box.FromString("1,2,x,4");
  EXPECT_EQ(box.ToString(), "1,2,50,40");
}

TEST(ShapeBoxShapes, PolygonsAndPaths) {
  TTavikShapeBoxShape_Poly poly(nullptr);
  for (TPoint p : {TPoint{0, 0}, TPoint{10, 0}, TPoint{10, 10}}) poly.CreationMouseDown(Qt::LeftButton, {}, p);
  int key = Qt::Key_Delete;
  // Delete removes the vertex nearest to the mouse, here (10, 0) at distance 1. The key is passed
  // by reference and set to 0 to show it was used.
  poly.CreationKeyDown(key, {}, {10, 1});
  EXPECT_EQ(key, 0);
  EXPECT_EQ(poly.ToString(), "[0,0], [10,10]");
  poly.CreationMouseDown(Qt::LeftButton, {}, {2, 3});  // within 4 of the first vertex: finishes, adds nothing
  EXPECT_EQ(poly.Points.size(), 2u);
  // One polygon reads all the texts in turn, so the empty results also show that each read drops
  // the earlier vertices. A bad number inside brackets becomes 0, while numbers without brackets
  // give no vertex.
  struct {
    const char* Text;
    std::string Expected;
  } texts[] = {{"[1,2], [3,4]", "[1,2], [3,4]"}, {"[5,x]", "[5,0]"}, {"1,2", ""}, {"", ""}};
  for (const auto& t : texts) {
    poly.FromString(t.Text);
    EXPECT_EQ(poly.ToString(), t.Expected) << t.Text;
  }
  TTavikShapeBoxShape_Path path(nullptr);
  // Without points there is nothing to measure to, and the large answer keeps an empty path from
  // looking near.
  EXPECT_EQ(path.DistanceTo({0, 0}), 16777215);
  path.FromString("[0,0], [10,0]");
  EXPECT_EQ(path.DistanceTo({5, 3}), 3);
  // Even with a margin of 0 a path can be hit up to 4 away, since a bare line would be hard to
  // click.
  EXPECT_TRUE(path.Contains({5, 4}, 0));
  EXPECT_FALSE(path.Contains({5, 5}, 0));
  EXPECT_EQ(path.Clone()->TypeName, "Path");
}

// Gives each test a shown shape box over a 300 by 200 image, a file name of its own and the output
// lines printed meanwhile. Mouse and Key send events straight to the scroll box, so their effect
// is complete when they return. Mouse points are view coordinates, which equal image coordinates
// here as nothing is zoomed or scrolled.
class ShapeBoxTest : public ::testing::Test {
protected:
  void SetUp() override {
    Box = std::make_unique<TTavikShapeBox>(nullptr, 4);
    Box->resize(500, 400);
    Box->SetImage(new TTavikImage(300, 200), true);
    Box->show();
    QCoreApplication::processEvents();
    // The process id keeps test binaries that run at the same time from sharing the file.
    File = (std::filesystem::temp_directory_path() / ("tavik_shapes_" + std::to_string(getpid()) + ".json")).string();
    OutputLineHook = [this](const std::string& line) { Lines.push_back(line); };
  }
  void TearDown() override {
    // The hook is global and captures this fixture, so it has to go before the fixture does.
    OutputLineHook = nullptr;
    std::filesystem::remove(File);
  }
  QWidget& View() { return *Box->ScrollBox(); }
  void Mouse(QEvent::Type type, QPoint at) {
    // A release event carries the buttons still held after it, hence NoButton there, while the
    // button that caused it stays the left one.
    QMouseEvent e(type, QPointF(at), View().mapToGlobal(QPointF(at)), Qt::LeftButton,
                  type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&View(), &e);
  }
  void Key(int key) {
    QKeyEvent e(QEvent::KeyPress, key, Qt::NoModifier);
    QCoreApplication::sendEvent(&View(), &e);
  }

  std::unique_ptr<TTavikShapeBox> Box;
  std::string File;
  std::vector<std::string> Lines;
};

TEST_F(ShapeBoxTest, FileRoundTripAndPrintLines) {
  Box->ManualAddPoint({5, 6}, "spot");
  // Without a name the shape is called after its type, as the printed Box and Path lines show. The
  // corners are given in reverse order on purpose, for the checks after loading.
  Box->ManualAddBox({10, 10, 5, 5});
  Box->ManualAddPoly({{1, 2}, {3, 4}, {5, 1}}, "area");
  Box->ManualAddPath({{0, 0}, {9, 9}});
  Box->SaveToFile(File);
  Box->PrintShapes();
  const std::string focus = EncodeOutputLineFlags(uint32_t(EOutputLineFlag::FOCUS));
  EXPECT_EQ(Lines, (std::vector<std::string>{focus + "spot := [5,6];", focus + "Box := [10,10,5,5];",
                                             focus + "area := [[1,2], [3,4], [5,1]];", focus + "Path := [[0,0], [9,9]];"}));
  // Counting starts after the shapes were added, so the 1 below means that loading four shapes
  // reports a single selection change, with the last shape selected. The count of 4, not 8, shows
  // that loading replaces what was there.
  int changes = 0;
  Box->OnSelectionChange = [&](TTavikShapeBox*) { ++changes; };
  Box->LoadFromFile(File);
  EXPECT_EQ(changes, 1);
  ASSERT_EQ(Box->GetCount(), 4);
  EXPECT_EQ(Box->SelectedIndex(), 3);
  EXPECT_TRUE(Box->GetShape(1).IsBox);
  EXPECT_EQ(Box->GetShape(1).Box.X1, 5);  // the record orders the corners
  EXPECT_EQ(Box->Shape(1)->ToString(), "10,10,5,5");
  EXPECT_EQ(Box->GetShape(2).Name, "area");
  EXPECT_EQ(Box->GetShape(3).Path.size(), 2u);
  // An index past the end gives a record with no kind set instead of failing.
  EXPECT_FALSE(Box->GetShape(9).IsPoint);

  // Clearing and saving keeps the file cleared.
  Box->Clear();
  Box->SaveToFile(File);
  EXPECT_EQ(TTavikFile::FileRead(File), "[]");
  // This point is there to be dropped: loading the saved empty list must remove it. The missing
  // file then adds no output line, so the total stays at the four printed before.
  Box->ManualAddPoint({1, 1});
  Box->LoadFromFile(File);
  EXPECT_EQ(Box->GetCount(), 0);
  Box->LoadFromFile(File + ".missing");
  EXPECT_EQ(Box->GetCount(), 0);
  EXPECT_EQ(Lines.size(), 4u);
}

// A save that fails (here a full disk at the flush) keeps the shapes saved
// before and says why.
TEST_F(ShapeBoxTest, AFailedSaveKeepsTheOldFile) {
  Box->ManualAddPoint({5, 6}, "kept");
  Box->SaveToFile(File);
  const std::string old = TTavikFile::FileRead(File);
  Box->ManualAddBox({10, 10, 5, 5});
  // The hook returns an errno value for the step that is to fail and 0 for the others. It is
  // static, so it is reset right after the save, or later writes would fail too.
  TTavikFile::AtomicWriteHook = [](TTavikFile::EAtomicWriteStep s) {
    return s == TTavikFile::EAtomicWriteStep::SYNC ? ENOSPC : 0;
  };
  Box->SaveToFile(File);
  TTavikFile::AtomicWriteHook = nullptr;
  EXPECT_EQ(TTavikFile::FileRead(File), old);
  ASSERT_EQ(Lines.size(), 1u);
  EXPECT_EQ(Lines[0], "TTavikShapeBox.SaveToFile: Unable to create file \"" + File + "\": No space left on device");
}

TEST_F(ShapeBoxTest, BadElementsAreSkipped) {
  // The four elements between a and e each break one rule: an unknown shape, a value that is no
  // text, no value at all, and no object. They are passed over without an output line, which the
  // count of 1 further down confirms.
  TTavikFile::FileWrite(File, R"([{"shape": "Point", "name": "a", "value": "1,2"},
    {"shape": "Circle", "name": "b", "value": "1,2"},
    {"shape": "Point", "name": "c", "value": 5},
    {"shape": "Box", "name": "d"},
    7,
    {"shape": "Box", "name": "e", "value": "1,2,3,4"}])");
  Box->LoadFromFile(File);
  ASSERT_EQ(Box->GetCount(), 2);
  EXPECT_EQ(Box->GetShape(0).Name, "a");
  EXPECT_EQ(Box->GetShape(1).Name, "e");
  // Text that is not valid JSON loads nothing, not even the good element before the fault, and the
  // two shapes from the earlier load are gone as well.
  TTavikFile::FileWrite(File, "[{\"shape\": \"Point\", \"name\": \"a\", \"value\": \"1,2\"}, oops");
  Box->LoadFromFile(File);
  EXPECT_EQ(Box->GetCount(), 0);
  ASSERT_EQ(Lines.size(), 1u);
  EXPECT_EQ(Lines[0].rfind("TTavikShapeBox.LoadFromFile: ", 0), 0u);
}

TEST_F(ShapeBoxTest, ShapeAtPrefersTheNearestThenTheLater) {
  Box->ManualAddBox({0, 0, 100, 100}, "outer");
  Box->ManualAddBox({20, 20, 60, 60}, "inner");
  Box->ManualAddBox({20, 20, 60, 60}, "twin");
  // The point is 2 from the left side of inner and twin and 22 from that of outer, so outer loses
  // although it contains the point. The two equal boxes tie, and the one added later wins.
  EXPECT_EQ(Box->ShapeAt({22, 40})->Name, "twin");
  EXPECT_EQ(Box->ShapeAt({2, 40})->Name, "outer");
  EXPECT_EQ(Box->ShapeAt({200, 150}), nullptr);
}

TEST_F(ShapeBoxTest, DragsAndArrowKeys) {
  Box->ManualAddBox({10, 10, 50, 40});
  // The point is over 4 from each corner, so no handle is taken. The move by (5, 7) is added to
  // both corners.
  Mouse(QEvent::MouseButtonPress, {30, 20});  // inside: the whole box moves
  Mouse(QEvent::MouseMove, {35, 27});
  Mouse(QEvent::MouseButtonRelease, {35, 27});
  EXPECT_EQ(Box->Shape(0)->ToString(), "15,17,55,47");
  EXPECT_EQ(Box->Dragging(), nullptr);
  Key(Qt::Key_Right);
  Key(Qt::Key_Down);
  Key(Qt::Key_Down);
  EXPECT_EQ(Box->Shape(0)->ToString(), "16,19,56,49");

  Box->NewShape("Box");
  EXPECT_EQ(Box->Status(), "Selecting box: Click to set top left then again for bottom left");
  Key(Qt::Key_Left);  // goes to the shape being created
  EXPECT_EQ(Box->Shape(0)->ToString(), "16,19,56,49");
  // The second press completes the box without waiting for its release, and the corners come out
  // ordered although the bottom right was clicked first.
  Mouse(QEvent::MouseButtonPress, {90, 80});
  Mouse(QEvent::MouseButtonRelease, {90, 80});
  Mouse(QEvent::MouseButtonPress, {70, 60});
  EXPECT_EQ(Box->Creating(), nullptr);
  EXPECT_EQ(Box->Shape(1)->ToString(), "70,60,90,80");
  EXPECT_EQ(Box->Status(), "");
}

TEST_F(ShapeBoxTest, CopiesAndNameQueries) {
  const uint32_t data = 0xABCD1234;
  Box->ManualAddPoint({3, 4}, "p", &data);
  EXPECT_EQ(Box->Copy(5), -1);
  EXPECT_EQ(Box->Copy(0), 1);
  const TShapeBoxShapeRecord copy = Box->GetShape(1);
  // The copy has a data block of its own with the same contents, so the two shapes do not share a
  // pointer.
  EXPECT_NE(copy.UserData, Box->GetShape(0).UserData);
  EXPECT_EQ(*static_cast<uint32_t*>(copy.UserData), data);
  EXPECT_EQ(copy.Name, "p");
  // With QueryName set, a name is asked for first. A false answer means cancelled: Copy returns -1
  // and the list stays at two shapes. When accepted, the text left in the third argument becomes
  // the name.
  Box->QueryName = true;
  Box->InputQuery = [](const std::string&, const std::string&, std::string&) { return false; };
  EXPECT_EQ(Box->Copy(0), -1);
  Box->NewShape("Point");
  EXPECT_EQ(Box->GetCount(), 2);
  Box->InputQuery = [](const std::string&, const std::string&, std::string& v) {
    v = "named";
    return true;
  };
  EXPECT_EQ(Box->Copy(0), 2);
  EXPECT_EQ(Box->ListBox()->item(2)->text().toStdString(), "named");
  Box->EndUpdate();  // unmatched: nothing happens
  Box->Delete(0);
  EXPECT_EQ(Box->GetCount(), 2);
}

}  // namespace
