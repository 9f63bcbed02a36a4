/*
 * Drives real bar widgets and checks their geometry, their painted pixels and the calls they
 * postpone. Controls put off work such as repaints and menu switches in a queue that
 * gui::RunAsyncCalls or the event loop empties, so a test runs one of these before it looks at the
 * effect. Colours are compared with the shared theme instead of fixed values. Screen density is
 * global to the process, so the test that forces one also takes it back.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QMenu>
#include <QTimer>
#include <QScrollBar>
#include <QWheelEvent>

#include "ide/controls/colors.h"
#include "ide/controls/component_divider.h"
#include "ide/controls/component_menubar.h"
#include "ide/controls/component_splitter.h"
#include "ide/controls/component_scrollbar.h"
#include "ide/controls/component_statusbar.h"
#include "ide/controls/component_theme.h"
#include "ide/controls/component_toolbar.h"
#include "ide/controls/queuedcalls.h"
#include "ide/widgets/gui_application.h"

namespace {

class BarsTest : public ::testing::Test {
protected:
  void SetUp() override {
  }
};

TEST_F(BarsTest, StatusBarQueuesOneRepaintPerChange) {
  TTavikStatusBar bar;
  bar.SetPanelCount(3);
  bar.SetPanelMeasureText(0, "(1235, 1234)");
  bar.SetPanelMeasureText(1, "1234 x 1234");
  bar.resize(400, bar.height());
  bar.show();
  // Empties the queue of what the setup and the first show put there, so that the count below
  // covers only the two text changes.
  QCoreApplication::processEvents();
  bar.SetPanelText(1, "8 x 6");
  bar.SetPanelText(1, "8 x 6");
  EXPECT_EQ(gui::RunAsyncCalls(), 1);
  QCoreApplication::processEvents();
  // Only the rectangle of panel 1 is dirty here, so a count of 1 shows that painting skips the
  // panels outside it.
  bar.repaint(bar.PanelRect(1));
  EXPECT_EQ(bar.LastPaintedPanels(), 1);
  bar.repaint();
  EXPECT_EQ(bar.LastPaintedPanels(), 3);
  // Panels with measure texts keep their widths; the last reaches the edge.
  EXPECT_EQ(bar.PanelRect(1).left(), bar.PanelWidth(0) + 1);
  // QRect::right() is the last column inside the rectangle, so at width 400 the last panel reaches
  // column 400, one past the widget's own last column, 399.
  EXPECT_EQ(bar.PanelRect(2).right(), bar.width());
  try {
    // Valid indexes are 0 to 2. FAIL is reached only if nothing was thrown, and it returns from
    // the test without throwing, so the handler below cannot swallow it.
    bar.PanelRect(3);
    FAIL();
  } catch (const std::exception& e) {
    EXPECT_STREQ(e.what(), "TTavikStatusBar.CheckIndex: Index 3 out of range");
  }
}

TEST_F(BarsTest, DestroyedControlsLoseTheirQueuedCalls) {
  int ran = 0;
  {
    TTavikStatusBar bar;
    bar.SetPanelCount(1);
    bar.SetPanelText(0, "x");  // queues a repaint of the bar
    // Goes out of scope with its call still queued, as does the bar with its repaint.
    TQueuedCalls calls;
    calls.Queue([&] { ran += 1; });
  }
  TQueuedCalls kept;
  // Adds 10 where the dropped call would add 1, so the sum tells which ran: 10 for this one alone,
  // 11 for both.
  kept.Queue([&] { ran += 10; });
  EXPECT_EQ(kept.Pending(), 1);
  EXPECT_EQ(gui::RunAsyncCalls(), 1);  // only the kept call still waited
  EXPECT_EQ(ran, 10);
  EXPECT_EQ(kept.Pending(), 0);
}

TEST_F(BarsTest, ScrollBarSizesAndAssign) {
  gui::SetScreenPixelsPerInch(144);
  EXPECT_EQ(TTavikSplitter(Qt::Horizontal).handleWidth(), 11);
  {
    TTavikScrollBar bar(Qt::Vertical);
    EXPECT_EQ(bar.width(), 27);
    // The new size lands in the shared scroll bar theme, while the width of the bar stays as it
    // was.
    bar.DoScrollBarArrowSizeChanged(4);
    EXPECT_EQ(ScrollBarTheme().ArrowSize, 4);
    EXPECT_EQ(bar.width(), 27);
  }
  // Ends the forced density, which would otherwise carry over into the tests that follow.
  gui::SetScreenPixelsPerInch(0);
  TTavikScrollBar bar(Qt::Horizontal);
  QScrollBar source(Qt::Horizontal);
  source.setRange(0, 100);
  source.setPageStep(10);
  source.setValue(30);
  // QScrollBar's maximum is the last value it can take, while Max here is one past it, hence 101
  // for 100.
  bar.Assign(source);
  EXPECT_EQ(bar.Max(), 101);
  EXPECT_EQ(bar.PageSize(), 10);
  EXPECT_EQ(bar.Position(), 30);
  // Out of range on purpose: the position is held to Max - PageSize, 101 - 10 = 91.
  bar.SetPosition(500);
  EXPECT_EQ(bar.Position(), 91);
}

TEST_F(BarsTest, ScrollBarForwardsWheelTurns) {
  // Sums the turns, so an event delivered twice would show as 240, not 120.
  struct TTarget : QWidget {
    int Delta = 0;
    void wheelEvent(QWheelEvent* e) override { Delta += e->angleDelta().y(); }
  } target;
  TTavikScrollBar bar(Qt::Vertical);
  auto turn = [&] {
    QWheelEvent e(QPointF(1, 1), QPointF(1, 1), QPoint(), QPoint(0, 120), Qt::NoButton, Qt::NoModifier,
                  Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(&bar, &e);
    return e.isAccepted();
  };
  EXPECT_FALSE(turn());
  bar.ForwardWheelTo = &target;
  EXPECT_TRUE(turn());
  EXPECT_EQ(target.Delta, 120);
}

TEST_F(BarsTest, DividerHasRoundedEnds) {
  TTavikDivider divider;
  divider.resize(20, 10);
  // The resize asked for 10, but the divider holds its own height.
  EXPECT_EQ(divider.height(), 4);
  const QImage shot = divider.grab().toImage();
  const TTavikComponentTheme& t = *TavikComponentTheme;
  const char* rows[] = {"ob", "b.", "b.", "ob"};  // the left end: outside, blend, bar
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 2; ++x) {
      const TColor expected = rows[y][x] == 'o' ? t.ColorFrame : rows[y][x] == 'b' ? BlendHalf(t.ColorControl, t.ColorFrame) : t.ColorControl;
      EXPECT_EQ(shot.pixel(x, y) & 0xFFFFFF, ToQColor(expected).rgb() & 0xFFFFFF) << x << "," << y;
    }
}

TEST_F(BarsTest, ToolbarSizesFollowTheImageSize) {
  TTavikToolbar bar(nullptr);
  TTavikToolButton* button = bar.AddButton(0, "Run", nullptr);
  TTavikDropToolButton* drop = bar.AddDropdownButton("", nullptr);
  TTavikToolButtonDivider* divider = bar.AddDivider();
  EXPECT_EQ(button->toolTip(), "Run");
  EXPECT_TRUE(drop->toolTip().isEmpty());
  // Buttons are one and a half times the image, with halves going to the even number: 15 gives
  // 22.5 and so 22, 25 gives 37.5 and so 38. The drop button moves in steps instead: 10 for 15 and
  // 16, 15 for 24, 20 for 25 and 32.
  struct {
    int ImageSize, Button, Drop, Triangle;
  } cases[] = {{16, 24, 10, 1}, {15, 22, 10, 1}, {24, 36, 15, 2}, {25, 38, 20, 2}, {32, 48, 20, 2}};
  for (const auto& c : cases) {
    bar.SetImageSize(c.ImageSize);
    EXPECT_EQ(button->sizeHint(), QSize(c.Button, c.Button)) << c.ImageSize;
    EXPECT_EQ(drop->sizeHint(), QSize(c.Drop, c.Button)) << c.ImageSize;
    EXPECT_EQ(drop->TriangleExtent(), c.Triangle) << c.ImageSize;
    EXPECT_EQ(divider->sizeHint(), QSize(1, c.Button)) << c.ImageSize;
    EXPECT_EQ(button->GetImageSize(), QSize(c.ImageSize, c.ImageSize));
  }
  bar.SetImageSize(24);
  bar.SetVertical(true);
  EXPECT_EQ(divider->sizeHint(), QSize(36, 1));

  // The drop button's triangle spans 4e pixels around the centre, in the
  // font colour, on the bar's frame colour.
  drop->resize(15, 36);
  const QImage shot = drop->grab().toImage();
  const QRgb font = ToQColor(TavikComponentTheme->ColorFont).rgb(), frame = ToQColor(TavikComponentTheme->ColorFrame).rgb();
  // The centre of 15 x 36 is (7, 18) and the extent is 2 at image size 24, so the top edge runs
  // from x 3 to 11 at y 16, with the tip at (7, 20).
  const int cx = 7, top = 18 - 2;
  EXPECT_EQ(shot.pixel(cx - 4, top), font);
  EXPECT_EQ(shot.pixel(cx + 4, top), font);
  EXPECT_EQ(shot.pixel(cx, top + 4), font);
  EXPECT_EQ(shot.pixel(cx - 5, top), frame);
  EXPECT_EQ(shot.pixel(cx + 5, top), frame);

  // A click on the drop button runs its click event, then drops its menu
  // below it.
  QMenu menu;
  menu.addAction("First");
  drop->DropdownMenu = &menu;
  bool clicked = false;
  // Records true only if the menu is not up yet, which proves the order of event and menu.
  drop->OnClick = [&](TTavikButton*) { clicked = !menu.isVisible(); };
  bar.show();
  drop->Click();
  EXPECT_TRUE(clicked);
  EXPECT_TRUE(menu.isVisible());
  EXPECT_EQ(menu.pos(), drop->mapToGlobal(QPoint(0, drop->height())));
  menu.hide();
}

TEST_F(BarsTest, MenuBarSwitchesOpenMenus) {
  QWidget window;
  // On the heap because the test deletes it before its parent; the deletion also takes it off the
  // window's list of children.
  auto* bar = new TTavikMenuBar(&window);
  QMenu file, image;
  file.addAction("Open");
  image.addAction("Load");
  bar->AddMenu("File", &file);
  bar->AddMenu("Image", &image);
  // A menu that is already on the bar is not added again, so the count stays 2.
  bar->AddMenu("Again", &file);
  ASSERT_EQ(bar->MenuCount(), 2);
  const auto& items = bar->MenuItems();
  EXPECT_EQ(items[0].Left, 5);
  EXPECT_EQ(items[1].Left, items[0].Right + 5);
  EXPECT_EQ(items[0].Bottom, bar->height());
  // Right still belongs to the title, but the row at the bar's height does not. The columns
  // between two titles hit neither and give -1.
  EXPECT_EQ(bar->IndexAt(items[0].Right, 0), 0);
  EXPECT_EQ(bar->IndexAt(items[1].Left, bar->height() - 1), 1);
  EXPECT_EQ(bar->IndexAt(items[0].Right + 1, 0), -1);
  EXPECT_EQ(bar->IndexAt(items[0].Left, bar->height()), -1);
  window.resize(300, 100);
  bar->resize(300, bar->height());
  window.show();

  bar->OpenMenu(0);
  EXPECT_TRUE(file.isVisible());
  EXPECT_TRUE(bar->TrackTimer->isActive());
  // Feeds a position in directly instead of waiting for the timer. The old menu closes at once,
  // but the new one opens from a queued call, so events must run before the checks.
  bar->TrackAt(QPoint(items[1].Left + 1, 1));
  EXPECT_FALSE(file.isVisible());
  QCoreApplication::processEvents();
  EXPECT_EQ(bar->PopupIndex(), 1);
  EXPECT_TRUE(image.isVisible());
  bar->TrackAt(QPoint(200, 50));  // off the bar: the open title stays hot
  EXPECT_EQ(bar->HotIndex(), 1);
  image.hide();
  QCoreApplication::processEvents();
  EXPECT_EQ(bar->PopupIndex(), -1);
  EXPECT_EQ(bar->HotIndex(), -1);
  EXPECT_FALSE(bar->TrackTimer->isActive());

  // A bar that goes with calls still queued takes them along.
  bar->OpenMenuAsync(0);
  // The opening of the File menu is still queued here; running events afterwards must neither open
  // it nor touch the deleted bar.
  delete bar;
  QCoreApplication::processEvents();
  EXPECT_FALSE(file.isVisible());
}

}  // namespace
