// The dragable panel's zones and drags, memo lines and the page control,
// on the "offscreen" platform with real mouse events.
#include <gtest/gtest.h>

#include <QApplication>
#include <QMouseEvent>
#include <cstdlib>

#include "ide/widgets/gui_application.h"
#include "ide/widgets/gui_comctrls.h"
#include "ide/widgets/gui_extctrls.h"
#include "ide/widgets/gui_forms.h"

using namespace gui;

namespace {

class GuiExtCtrls : public ::testing::Test {
protected:
  static void SetUpTestSuite() {
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    EnsureApplication();
  }
};

TEST(DragablePanelZones, ZoneOfEachPosition) {
  const TRect client{0, 0, 100, 50};
  struct Case {
    int32_t X, Y, Edge, Zone;
  } cases[] = {
      {0, 6, 5, 5},    // distance 6 < 7: top-left corner
      {0, 7, 5, 1},    // left edge
      {7, 0, 5, 3},    // top edge
      {96, 25, 5, 2},  // 96 > 95: right edge
      {95, 25, 5, 0},  // inside
      {97, 47, 5, 8},  // distance 4: bottom-right corner
      {94, 1, 5, 6},   // top-right corner beats the top edge
      {3, 46, 5, 7},   // bottom-left corner beats both edges
      {50, 47, 5, 4},  // bottom edge
      {1, 1, 0, 5},    // no edges, corners within 2
      {50, 0, 0, 0},   // no edges: the border is inside
      {0, 0, -2, 0},   // no zones at all
  };
  for (const Case& c : cases)
    EXPECT_EQ(TDragablePanel::ZoneAt(c.X, c.Y, client, c.Edge), c.Zone) << c.X << "," << c.Y << " E=" << c.Edge;
}

void Send(TControl& c, QEvent::Type type, QPoint at, Qt::MouseButton button, Qt::MouseButtons held) {
  const QPointF local(at), global(c.Widget()->mapToGlobal(at));
  QMouseEvent e(type, local, global, button, held, Qt::NoModifier);
  QApplication::sendEvent(c.Widget(), &e);
}

void CountDown(void* data, TObject*, EMouseButton, TShiftState, int32_t, int32_t) { ++*static_cast<int*>(data); }

TEST_F(GuiExtCtrls, DragablePanelMovesResizesAndHonoursItsSwitches) {
  TForm form(nullptr);
  form.SetBounds(0, 0, 400, 300);
  auto* panel = new TDragablePanel(&form);
  panel->SetParent(&form);
  panel->SetBounds(50, 50, 100, 50);
  int downs = 0;
  panel->OnMouseDown = TMethod{reinterpret_cast<void*>(&CountDown), &downs};

  // Hovering sets the zone's cursor.
  Send(*panel, QEvent::MouseMove, {97, 47}, Qt::NoButton, Qt::NoButton);
  EXPECT_EQ(panel->Cursor(), -30);

  // Inside: the grabbed point stays under the mouse (right button too).
  Send(*panel, QEvent::MouseButtonPress, {40, 20}, Qt::RightButton, Qt::RightButton);
  Send(*panel, QEvent::MouseMove, {60, 30}, Qt::NoButton, Qt::RightButton);
  EXPECT_EQ(downs, 1);
  EXPECT_EQ(panel->Left(), 70);
  EXPECT_EQ(panel->Top(), 60);
  EXPECT_EQ(panel->Width(), 100);
  Send(*panel, QEvent::MouseButtonRelease, {60, 30}, Qt::RightButton, Qt::NoButton);

  // The left edge dragged past the right edge: width 0, then the minimum.
  Send(*panel, QEvent::MouseButtonPress, {1, 25}, Qt::LeftButton, Qt::LeftButton);
  Send(*panel, QEvent::MouseMove, {150, 25}, Qt::NoButton, Qt::LeftButton);
  EXPECT_EQ(panel->Left(), 220);
  EXPECT_EQ(panel->Width(), 10);
  Send(*panel, QEvent::MouseButtonRelease, {150, 25}, Qt::LeftButton, Qt::NoButton);

  // Resizing off: the edge cursor still shows, an edge drag does nothing,
  // moving by the inside still works.
  panel->SetBounds(50, 50, 100, 50);
  panel->AllowResizing = false;
  Send(*panel, QEvent::MouseMove, {1, 25}, Qt::NoButton, Qt::NoButton);
  EXPECT_EQ(panel->Cursor(), -26);
  Send(*panel, QEvent::MouseButtonPress, {98, 25}, Qt::LeftButton, Qt::LeftButton);
  Send(*panel, QEvent::MouseMove, {130, 25}, Qt::NoButton, Qt::LeftButton);
  Send(*panel, QEvent::MouseButtonRelease, {130, 25}, Qt::LeftButton, Qt::NoButton);
  EXPECT_EQ(panel->Width(), 100);
  Send(*panel, QEvent::MouseButtonPress, {50, 25}, Qt::LeftButton, Qt::LeftButton);
  Send(*panel, QEvent::MouseMove, {55, 25}, Qt::NoButton, Qt::LeftButton);
  EXPECT_EQ(panel->Left(), 55);
}

TEST_F(GuiExtCtrls, MemoLinesAndTextAgree) {
  TMemo memo(nullptr);
  memo.Lines().Add("one");
  memo.Lines().Add("two");
  EXPECT_EQ(memo.Text(), "one\ntwo");
  memo.SetText("a\r\nb\nc");
  ASSERT_EQ(memo.Lines().Count(), 3);
  EXPECT_EQ(memo.Lines().Get(2), "c");
  memo.SetText("");
  EXPECT_EQ(memo.Lines().Count(), 0);
  memo.SetCaretPos({1, 0});
  memo.Lines().SetText("abc\ndef\n");
  memo.SetCaretPos({2, 1});
  EXPECT_EQ(memo.CaretPos().X, 2);
  EXPECT_EQ(memo.CaretPos().Y, 1);
  memo.SetSelStart(1);
  memo.SetSelLength(5);
  EXPECT_EQ(memo.SelText(), "bc\nde");
}

}  // namespace

namespace {

TEST_F(GuiExtCtrls, PageControlCountsVisibleTabsAndFillsBelowTheBar) {
  TForm form(nullptr);
  form.SetBounds(0, 0, 300, 200);
  auto* pages = new TPageControl(&form);
  pages->SetParent(&form);
  pages->SetAlign(EAlign::Client);
  TTabSheet* sheets[] = {pages->AddTab(), pages->AddTab(), pages->AddTab()};
  sheets[0]->SetTabVisible(false);
  EXPECT_EQ(sheets[0]->TabIndex(), -1);
  EXPECT_EQ(sheets[1]->TabIndex(), 0);
  EXPECT_EQ(sheets[2]->TabIndex(), 1);
  EXPECT_EQ(pages->TabCount(), 3);  // hidden tabs count as pages
  pages->SetActiveTabIndex(1);
  EXPECT_EQ(pages->ActiveTab(), sheets[2]);
  // The active page fills the control under its tab bar.
  const TRect bar = pages->TabRect(0);
  EXPECT_GT(bar.Bottom, 0);
  EXPECT_EQ(sheets[2]->Top(), bar.Bottom);
  EXPECT_EQ(sheets[2]->Width(), 300);
  EXPECT_EQ(sheets[2]->Top() + sheets[2]->Height(), 200);
  delete sheets[2];  // a freed page leaves, and another becomes active
  EXPECT_EQ(pages->TabCount(), 2);
  EXPECT_EQ(pages->ActiveTab(), sheets[1]);
}

}  // namespace
