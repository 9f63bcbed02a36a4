// Controls on the "offscreen" platform: painting checked on grabbed pixels,
// the layout's exact bounds, hit tests, cursors and the async queue.
#include <gtest/gtest.h>

#include <QApplication>
#include <cstdlib>

#include "core/base.h"

#include "ide/widgets/gui_application.h"
#include "ide/widgets/gui_forms.h"
#include "ide/widgets/gui_stdctrls.h"

using namespace gui;

namespace {

class GuiWidgets : public ::testing::Test {
protected:
  // Runs once, before the first test of the suite. Qt reads the platform name when the application
  // is created, so the variable has to be set first.
  static void SetUpTestSuite() {
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    EnsureApplication();
  }
};

// Wraps a handler of whatever signature as a TMethod. The cast drops the type, so the compiler
// can't tell whether the function fits the event: it must take data first, then exactly the
// event's own parameters.
template <class F>
TMethod MethodOf(F* function, void* data) {
  return {reinterpret_cast<void*>(function), data};
}

// Pending events are handled first, so that shows and repaints already queued are done before the
// pixel is taken. x and y count from the control's own corner.
QColor PixelAt(TControl& control, int x, int y) {
  ProcessMessages();
  return control.Widget()->grab().toImage().pixelColor(x, y);
}

void FillRed(void*, TObject* sender) {
  TCanvas& canvas = *static_cast<TCustomControl*>(sender)->Canvas();
  // Colours hold red in the lowest byte, so 0x0000FF reads back as QColor(255, 0, 0).
  canvas.Brush().Color = 0x0000FF;
  canvas.FillRect(0, 0, 10, 10);
}

TEST_F(GuiWidgets, OnPaintFillsAndDrawingOutsidePaintIsKept) {
  TForm form(nullptr);
  auto* box = new TCustomControl(&form);
  box->SetParent(&form);
  box->SetBounds(0, 0, 20, 20);
  box->OnPaint = MethodOf(&FillRed, nullptr);
  form.Show();
  EXPECT_EQ(PixelAt(*box, 5, 5), QColor(255, 0, 0));

  // With the handler gone, red at (5, 5) can only come from the earlier paint. The green square
  // covers 10 to 20 and leaves that pixel alone.
  box->OnPaint = TMethod{};
  box->Canvas()->Brush().Color = 0x00FF00;
  box->Canvas()->FillRect(10, 10, 20, 20);
  EXPECT_EQ(PixelAt(*box, 15, 15), QColor(0, 255, 0));
  EXPECT_EQ(PixelAt(*box, 5, 5), QColor(255, 0, 0));  // the earlier paint stays
}

TEST_F(GuiWidgets, XorPenLineInvertsAndRestores) {
  TBitmap bitmap;
  bitmap.SetSize(8, 3);
  bitmap.Canvas().Brush().Color = 0x102030;
  bitmap.Canvas().FillRect(0, 0, 8, 3);
  bitmap.Canvas().Pen().Mode = EPenMode::Xor;
  bitmap.Canvas().Pen().Color = 0xFFFFFF;
  // White flips every bit: 0x102030 becomes 0xEFDFCF. The same line drawn again flips them back,
  // and row 0 shows that nothing beside the line is touched.
  bitmap.Canvas().Line(0, 1, 8, 1);
  EXPECT_EQ(bitmap.Canvas().GetPixel(3, 1), 0xFFFFFF ^ 0x102030);
  EXPECT_EQ(bitmap.Canvas().GetPixel(3, 0), 0x102030);
  bitmap.Canvas().Line(0, 1, 8, 1);
  EXPECT_EQ(bitmap.Canvas().GetPixel(3, 1), 0x102030);
}

TEST_F(GuiWidgets, LayoutPlacesChildrenExactly) {
  TForm form(nullptr);
  form.SetBounds(0, 0, 200, 100);
  // Each child starts at (10, 10). Alignment later replaces what it governs; the unaligned ones
  // keep the rest of these bounds.
  auto child = [&](EAlign align, int w, int h) {
    auto* c = new TWinControl(&form);
    c->SetParent(&form);
    c->SetBounds(10, 10, w, h);
    c->SetAlign(align);
    return c;
  };
  TWinControl* top = child(EAlign::Top, 50, 20);
  TWinControl* bottom = child(EAlign::Bottom, 50, 10);
  TWinControl* left = child(EAlign::Left, 30, 5);
  TWinControl* right = child(EAlign::Right, 40, 5);
  TWinControl* client = child(EAlign::Client, 1, 1);
  TWinControl* anchored = child(EAlign::None, 20, 10);
  TWinControl* spaced = child(EAlign::None, 20, 10);
  bottom->BorderSpacing().Around = 2;
  bottom->BorderSpacing().Changed();
  right->Constraints().MaxWidth = 25;
  right->Constraints().Changed();
  anchored->SetAnchors(AnchorBit(akRight) | AnchorBit(akBottom));
  spaced->AnchorSide(akLeft).SetControl(left);
  // For a left anchor, Bottom means the far edge of the sibling, here its right one: 30 plus the
  // spacing of 3 gives 33. The top stays at 10.
  spaced->AnchorSide(akLeft).SetSide(EAnchorSideReference::Bottom);
  spaced->BorderSpacing().Left = 3;
  spaced->BorderSpacing().Changed();

  struct TCase {
    const char* Name;
    TControl* Control;
    TRect Bounds;
  };
  // Top and bottom strips are placed first. The bottom one ends at 100 - 2 = 98 and starts at 88,
  // and its upper spacing leaves the side strips 20 to 86. The right strip wants 40 but is capped
  // at 25, so it starts at 175, and the client fills 30 to 175.
  const TCase cases[] = {
      {"top strip", top, {0, 0, 200, 20}},
      {"bottom strip with spacing around", bottom, {2, 88, 198, 98}},
      {"left strip between them", left, {0, 20, 30, 86}},
      {"right strip held by its constraint", right, {175, 20, 200, 86}},
      {"client gets the rest", client, {30, 20, 175, 86}},
      {"anchored to the left strip", spaced, {33, 10, 53, 20}},
  };
  for (const TCase& c : cases) {
    const TRect r = c.Control->BoundsRect();
    EXPECT_EQ((std::array{r.Left, r.Top, r.Right, r.Bottom}),
              (std::array{c.Bounds.Left, c.Bounds.Top, c.Bounds.Right, c.Bounds.Bottom}))
        << c.Name;
  }
  // The anchored child ended at (30, 20), that is 170 and 80 from the form's edges, so it moves to
  // 300 - 170 - 20 = 110 and 150 - 80 - 10 = 60 without growing.
  form.SetBounds(0, 0, 300, 150);  // right and bottom anchors keep their distance
  EXPECT_EQ(anchored->Left(), 110);
  EXPECT_EQ(anchored->Top(), 60);
  EXPECT_EQ(right->Left(), 275);

  // Centred on a sibling, and auto-size from the preferred size.
  auto* label = new TLabel(&form);
  label->SetParent(&form);
  label->SetCaption("Tay");
  const QSize preferred = label->PreferredSize();
  EXPECT_EQ(label->Width(), preferred.width());
  label->AnchorSide(akLeft).SetControl(client);
  label->AnchorSide(akLeft).SetSide(EAnchorSideReference::Center);
  // The client now spans 30 to 275, so both middles are at 30 + 245 / 2 = 152.
  EXPECT_EQ(label->Left() + label->Width() / 2, client->Left() + client->Width() / 2);
}

TEST_F(GuiWidgets, ControlAtPosWithAndWithoutRecursion) {
  TForm form(nullptr);
  form.SetBounds(0, 0, 200, 200);
  auto* panel = new TPanel(&form);
  panel->SetParent(&form);
  panel->SetBounds(10, 10, 100, 100);
  auto* button = new TButton(&form);
  button->SetParent(panel);
  button->SetBounds(5, 5, 50, 20);
  // The button's bounds are relative to the panel: on the form it covers 15 to 65 across and 15 to
  // 35 down. Without recursion the search stops at the form's direct child.
  EXPECT_EQ(form.ControlAtPos({20, 20}, true), button);
  EXPECT_EQ(form.ControlAtPos({20, 20}, false), panel);
  EXPECT_EQ(form.ControlAtPos({150, 150}, true), nullptr);
  // The button is owned by the form but parented to the panel. Freeing the panel frees it too, and
  // the form must drop both from its components.
  delete panel;  // the parent's list and the owner's both let go
  EXPECT_EQ(form.ControlCount(), 0);
  EXPECT_EQ(form.ComponentCount(), 0);
  EXPECT_FALSE(TObject::IsLive(button));
}

TEST_F(GuiWidgets, CursorTableBothWays) {
  EXPECT_EQ(CursorValue(27), -21);  // HandPoint
  EXPECT_EQ(CursorOrdinal(-21), 27);
  EXPECT_EQ(CursorOrdinal(-17), 0);  // not in the table: Default
  EXPECT_EQ(CursorOrdinal(-5), 0);
  // The round trip also proves that the 28 values are all different.
  for (int32_t i = 0; i < 28; ++i) EXPECT_EQ(CursorOrdinal(CursorValue(i)), i);
}

void Count(void* data) { ++*static_cast<int*>(data); }

TEST_F(GuiWidgets, AsyncCallsRunInOrderAndCanBeWithdrawn) {
  int calls = 0;
  int owner = 0;
  // Both entries share function and data and differ only in the last argument, the tag by which
  // RemoveAsyncCalls picks what to drop.
  QueueAsyncCall(&Count, &calls, &owner);
  QueueAsyncCall(&Count, &calls, nullptr);
  RemoveAsyncCalls(&owner);
  EXPECT_EQ(RunAsyncCalls(), 1);
  EXPECT_EQ(calls, 1);
}

void ClickCount(void* data, TObject*) { ++*static_cast<int*>(data); }

TEST_F(GuiWidgets, ButtonClickAndHandlersFromOtherThreads) {
  TForm form(nullptr);
  auto* button = new TButton(&form);
  int clicks = 0;
  button->OnClick = MethodOf(&ClickCount, &clicks);
  button->Click();
  EXPECT_EQ(clicks, 1);
  // Work from another thread runs here, and its errors come back.
  bool onMain = false;
  std::exception_ptr error;
  // The lambdas write to locals of this test by reference, so the test may not return before the
  // thread has finished.
  TThreaded* thread = RunInThread(
      [&] {
        Sync([&] { onMain = IsMainThread(); });
        try {
          Sync([] { RaiseTavikException("boom"); });
        } catch (...) {
          // The error raised on the main thread is thrown again out of Sync on this one. It is
          // kept as a pointer and checked after the thread's end.
          error = std::current_exception();
        }
      },
      false);
  // Sync waits for the main thread to run its work, so a plain wait here would leave both threads
  // waiting for each other.
  while (!thread->Finished()) {
    DrainMainThreadQueue();
    ProcessMessages();
  }
  delete thread;
  EXPECT_TRUE(onMain);
  ASSERT_TRUE(error);
}

}  // namespace
