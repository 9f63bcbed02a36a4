/*
 * Lays out, paints and hit-tests a row of tabs without storing any positions: painting, hit tests
 * and scrolling add up the tab widths anew from captions, images and close buttons, then shift
 * them by one scroll offset. A left press activates a tab or notes a possible close or drag, and
 * the release carries that out through the public delete and move methods. Activating, deleting
 * and moving change the list or the active index first, then correct the scroll offset, and tell
 * the owner of the change last.
 */
#include "ide/controls/component_tabstrip.h"

#include <QContextMenuEvent>
#include <QMouseEvent>
#include <QPainter>
#include <algorithm>

#include "ide/controls/colors.h"
#include "ide/controls/component_theme.h"
#include "ide/controls/imagelist.h"
#include "ide/widgets/gui_application.h"

namespace {
constexpr int CloseSize = 8;  // the cross, at 96 PPI
}  // namespace

// The colours are copied here, so the theme must exist before a strip is made, and a later change
// to it does not reach this strip. Mouse tracking makes moves arrive with no button down, which
// the hover colour needs.
TTavikTabStrip::TTavikTabStrip(QWidget* Parent) : QWidget(Parent) {
  setAttribute(Qt::WA_OpaquePaintEvent);
  setMouseTracking(true);
  const TTavikComponentTheme& t = *TavikComponentTheme;
  ColorBg = t.ColorFrame;
  ColorFont = ColorSeparator = t.ColorFont;
  ColorTabActive = ColorTabOver = t.ColorActive;
  ColorCloseX = t.ColorLine;
}

// Raises no event, even when the first tab becomes active here, and does not scroll to the new
// tab.
void TTavikTabStrip::AddTab(const TTavikStripTab& Tab) {
  FTabs.push_back(Tab);
  if (FTabIndex < 0) FTabIndex = 0;  // the first tab is active from the start
  update();
}

// With widths 100, 120 and 80 in a strip of 200 and the last tab active, left is 220 and right is
// 300, so the offset goes from 0 to 100.
void TTavikTabStrip::ScrollToActive(bool KeepActiveInView) {
  int total = 0;
  for (int i = 0; i < TabCount(); ++i) total += TabWidth(i);
  int scroll = FScroll;
  if (KeepActiveInView && FTabIndex >= 0 && FTabIndex < TabCount()) {
    int left = 0;
    for (int i = 0; i < FTabIndex; ++i) left += TabWidth(i);
    const int right = left + TabWidth(FTabIndex);
    if (right - scroll > width()) scroll = right - width();
    // Tested after the right edge, so that a tab wider than the strip shows its start.
    if (left - scroll < 0) scroll = left;
  }
  // No blank beyond the last tab while tabs are out of view on the left.
  scroll = std::clamp(scroll, 0, std::max(0, total - width()));
  if (scroll != FScroll) {
    FScroll = scroll;
    update();
  }
}

// A resize leaves the view where it is (no jump to the active tab) and only
// takes away a blank beyond the last tab.
void TTavikTabStrip::resizeEvent(QResizeEvent*) { ScrollToActive(false); }

// The owner may refuse through canClose before anything has changed.
bool TTavikTabStrip::DeleteTab(int Index) {
  if (Index < 0 || Index >= TabCount()) return false;
  bool canClose = true, canContinue = true;
  if (OnTabClose) OnTabClose(this, Index, canClose, canContinue);
  if (!canClose) return false;
  FTabs.erase(FTabs.begin() + Index);
  // The indexes have shifted under the pointer; the next mouse move finds the hovered tab again.
  FHotIndex = -1;
  // The tab right of the closed one takes its place; the last closes to
  // its left neighbour.
  if (FTabIndex >= TabCount() || FTabIndex > Index) --FTabIndex;
  if (FTabIndex < 0 && TabCount() > 0) FTabIndex = 0;
  ScrollToActive();
  update();
  // Raised even when the same tab stays active, as with A B C, C active and A deleted: its index
  // drops from 2 to 1. After the only tab goes, the index is -1.
  if (OnTabChanged) OnTabChanged(this);
  return true;
}

int TTavikTabStrip::FindObject(const void* Object) const {
  for (int i = 0; i < TabCount(); ++i)
    if (FTabs[i].Object == Object) return i;
  return -1;
}

// Does not ask OnTabChangeQuery; only a mouse press does, before it calls this.
void TTavikTabStrip::SetTabIndex(int Index) {
  if (Index < 0 || Index >= TabCount() || Index == FTabIndex) return;
  FTabIndex = Index;
  ScrollToActive();
  update();
  if (OnTabChanged) OnTabChanged(this);
}

// To is the tab's final index, counted after its removal: moving 0 to 2 in A B C D gives B C A D.
// The moved tab becomes the active one.
void TTavikTabStrip::MoveTab(int From, int To) {
  if (From < 0 || From >= TabCount() || To < 0 || To >= TabCount() || From == To) return;
  TTavikStripTab tab = FTabs[From];
  FTabs.erase(FTabs.begin() + From);
  FTabs.insert(FTabs.begin() + To, tab);
  FTabIndex = To;
  ScrollToActive();
  update();
  if (OnTabMove) OnTabMove(this, From, To);
  if (OnTabChanged) OnTabChanged(this);
}

// Index must be a valid tab. A new caption changes the tab's width, so the scroll offset is worked
// out again.
void TTavikTabStrip::SetCaption(int Index, const std::string& Caption) {
  FTabs[Index].Caption = Caption;
  ScrollToActive();
  update();
}

void TTavikTabStrip::SetImageIndex(int Index, int ImageIndex) {
  FTabs[Index].ImageIndex = ImageIndex;
  update();
}

int TTavikTabStrip::ImageWidth() const {
  return Images == nullptr ? 0 : Images->WidthForPPI(Images->Width96(), gui::ScreenPixelsPerInch());
}

// The one source of widths for layout, scrolling and hit tests. At 96 PPI a 50-pixel caption with
// a close button and no image takes 12 + 50 + 12 + 8 + 6 = 88.
int TTavikTabStrip::TabWidth(int Index) const {
  const TTavikStripTab& tab = FTabs[Index];
  int width = SpaceBeforeText + fontMetrics().horizontalAdvance(QString::fromStdString(tab.Caption)) + SpaceAfterText;
  if (tab.ImageIndex >= 0 && Images != nullptr) width += ImageWidth() + SpaceBetweenIconCaption;
  if (ShowCloseButtons) width += gui::Scale96ToScreen(CloseSize) + SpaceAfterText / 2;
  return width;
}

QRect TTavikTabStrip::TabRect(int Index) const {
  int left = -FScroll;
  for (int i = 0; i < Index; ++i) left += TabWidth(i);
  return {left, 0, TabWidth(Index), height()};
}

// In a tab covering pixels 0 to 87 the cross covers 68 to 75 at 96 PPI, which leaves
// SpaceAfterText free on its right. The + 1 is there because QRect::right() is the last pixel
// inside.
QRect TTavikTabStrip::CloseRect(int Index) const {
  const QRect tab = TabRect(Index);
  const int size = gui::Scale96ToScreen(CloseSize);
  return {tab.right() - SpaceAfterText - size + 1, tab.top() + (tab.height() - size) / 2, size, size};
}

int TTavikTabStrip::HitTest(const QPoint& P) const {
  if (!rect().contains(P)) return -1;
  int left = -FScroll;
  for (int i = 0; i < TabCount(); ++i) {
    const int right = left + TabWidth(i);
    // Left edge included, right edge not, so a pixel on a border belongs to one tab.
    if (P.x() >= left && P.x() < right) return i;
    left = right;
  }
  return EmptySpace;
}

bool TTavikTabStrip::IsOverCloseButton(int Index, const QPoint& P) const {
  return ShowCloseButtons && Index >= 0 && Index < TabCount() && CloseRect(Index).contains(P);
}

void TTavikTabStrip::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  // The widget is marked opaque, so Qt clears nothing and the whole area must be filled here.
  painter.fillRect(rect(), ToQColor(ColorBg));
  for (int i = 0; i < TabCount(); ++i) {
    const QRect r = TabRect(i);
    if (i == FTabIndex)
      painter.fillRect(r, ToQColor(ColorTabActive));
    else if (i == FHotIndex)
      painter.fillRect(r, ToQColor(ColorTabOver));
    int x = r.left() + SpaceBeforeText;
    const TTavikStripTab& tab = FTabs[i];
    if (tab.ImageIndex >= 0 && Images != nullptr) {
      const int w = ImageWidth();
      Images->Draw(painter, x, r.top() + (r.height() - w) / 2, tab.ImageIndex, w);
      x += w + SpaceBetweenIconCaption;
    }
    painter.setPen(ToQColor(ColorFont));
    painter.drawText(QRect(x, r.top(), r.right() - x, r.height()), Qt::AlignLeft | Qt::AlignVCenter,
                     QString::fromStdString(tab.Caption));
    if (ShowCloseButtons) {
      const QRect c = CloseRect(i);
      painter.setPen(ToQColor(ColorCloseX));
      painter.drawLine(c.topLeft(), c.bottomRight());
      painter.drawLine(c.topRight(), c.bottomLeft());
    }
    // Separators stand only between two inactive tabs: with five tabs and tab 2 active, after tabs
    // 0 and 3.
    if (i != FTabIndex && i + 1 != FTabIndex && i + 1 < TabCount()) {
      painter.setPen(ToQColor(ColorSeparator));
      painter.drawLine(r.right(), r.top() + 4, r.right(), r.bottom() - 4);
    }
  }
}

void TTavikTabStrip::mousePressEvent(QMouseEvent* Event) {
  if (OnTabMouseDown) OnTabMouseDown(this, Event);
  if (Event->button() != Qt::LeftButton) return;
  const QPoint at = Event->position().toPoint();
  const int index = HitTest(at);
  FClickingClose = IsOverCloseButton(index, at);
  // Both "no tab" answers of the hit test are negative. A press on a cross neither activates its
  // tab nor starts a drag.
  if (index < 0 || FClickingClose) return;
  bool canChange = true;
  if (OnTabChangeQuery) OnTabChangeQuery(this, index, canChange);
  if (!canChange) return;
  SetTabIndex(index);
  FDragIndex = MouseDragEnabled ? index : -1;
}

void TTavikTabStrip::mouseMoveEvent(QMouseEvent* Event) {
  if (OnTabMouseMove) OnTabMouseMove(this, Event);
  const int index = HitTest(Event->position().toPoint());
  const int hot = index >= 0 ? index : -1;
  if (hot != FHotIndex) {
    FHotIndex = hot;
    update();
  }
}

void TTavikTabStrip::mouseReleaseEvent(QMouseEvent* Event) {
  const QPoint at = Event->position().toPoint();
  const int index = HitTest(at);
  if (Event->button() == Qt::LeftButton) {
    // A close needs press and release both on a cross, so sliding off before letting go cancels
    // it. A drag let go over the empty area moves nothing.
    if (FClickingClose && IsOverCloseButton(index, at)) DeleteTab(index);
    else if (FDragIndex >= 0 && index >= 0 && index != FDragIndex) MoveTab(FDragIndex, index);
  }
  // Cleared only after the deletion, so that close handlers still see IsClickingCloseButton() as
  // true, while OnTabMouseUp already sees false.
  FClickingClose = false;
  FDragIndex = -1;
  if (OnTabMouseUp) OnTabMouseUp(this, Event);
}

void TTavikTabStrip::mouseDoubleClickEvent(QMouseEvent* Event) {
  if (Event->button() == Qt::LeftButton && DoubleClickAddsTab && HitTest(Event->position().toPoint()) == EmptySpace &&
      OnTabPlusClick)
    OnTabPlusClick(this);
}

void TTavikTabStrip::leaveEvent(QEvent*) {
  FHotIndex = -1;
  update();
  if (OnTabMouseLeave) OnTabMouseLeave(this);
}

void TTavikTabStrip::contextMenuEvent(QContextMenuEvent* Event) {
  bool handled = false;
  if (OnContextPopup) OnContextPopup(this, Event->pos(), handled);
  // An event left unaccepted goes on to the parent widget.
  Event->setAccepted(handled);
}
