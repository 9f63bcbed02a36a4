/*
 * Draws a row of titles and drops each title's popup menu below it. MeasureTitles works out the
 * edges that hit testing, painting and menu placement all read. FPopupIndex is the title whose
 * menu is open and FHotIndex the highlighted one, which falls back to the open one. While a menu
 * is open a timer polls the pointer, and closing that menu and opening the next go through
 * FQueued, so the state is reset before the new menu sets it.
 */
#include "ide/controls/component_menubar.h"

#include <QCursor>
#include <QEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QTimer>
#include <algorithm>

#include "ide/controls/colors.h"
#include "ide/controls/component_theme.h"
#include "ide/controls/fonthelpers.h"

namespace {
constexpr int TitleGap = 5;       // left of every title
constexpr int TitlePadding = 10;  // added to the text width
constexpr int TrackInterval = 100;

QFont SizedFont(const QWidget* Bar, int Increment) {
  QFont font = Bar->font();
  font.setPointSize(GetFontSize(Bar, Increment));
  return font;
}
}  // namespace

TTavikMenuBar::TTavikMenuBar(QWidget* Parent) : QWidget(Parent) {
  setAttribute(Qt::WA_OpaquePaintEvent);
  setFocusPolicy(Qt::NoFocus);
  setMouseTracking(true);
  TrackTimer = new QTimer(this);
  TrackTimer->setInterval(TrackInterval);
  QObject::connect(TrackTimer, &QTimer::timeout, this, [this] { TrackAt(mapFromGlobal(QCursor::pos())); });
  MeasureTitles();
}

TTavikMenuBar::~TTavikMenuBar() {
  // The lambda on aboutToHide uses FQueued, a member that is destroyed before the QObject base
  // drops its connections, so they are cut here first. The bar holds plain pointers: a menu has to
  // live as long as the bar does.
  for (TTavikMenuBarItem& item : FMenuItems) QObject::disconnect(item.Menu, nullptr, this, nullptr);
}

void TTavikMenuBar::AddMenu(const std::string& Title, QMenu* Menu) {
  for (const TTavikMenuBarItem& item : FMenuItems)
    if (item.Menu == Menu) return;
  FMenuItems.push_back({Title, 0, 0, 0, 0, Menu});
  // aboutToHide comes however the menu closes, by a choice, Escape, a click elsewhere or the
  // hide() in TrackAt, so they all end in the same reset.
  QObject::connect(Menu, &QMenu::aboutToHide, this, [this] { DoMenuClosed(); });
  MeasureTitles();
  update();
}

std::vector<QMenu*> TTavikMenuBar::GetMenus() const {
  std::vector<QMenu*> menus;
  for (const TTavikMenuBarItem& item : FMenuItems) menus.push_back(item.Menu);
  return menus;
}

void TTavikMenuBar::MeasureTitles() {
  // The height first, so the titles span the bar they are measured for.
  setFixedHeight(QFontMetrics(SizedFont(this, 3)).height());
  const QFontMetrics metrics(SizedFont(this, 0));
  int left = TitleGap;
  // Text widths of 30 and 40 give the first title 5 to 45 and the second 50 to 100.
  for (TTavikMenuBarItem& item : FMenuItems) {
    item.Left = left;
    item.Right = left + metrics.horizontalAdvance(QString::fromStdString(item.Text)) + TitlePadding;
    item.Top = 0;
    item.Bottom = height();
    left = item.Right + TitleGap;
  }
}

void TTavikMenuBar::SetHotIndex(int Index) {
  // With no menu open FPopupIndex is -1 too, so -1 then really clears the highlight.
  FHotIndex = Index == -1 ? FPopupIndex : Index;
  update();
}

int TTavikMenuBar::IndexAt(int X, int Y) const {
  for (size_t i = 0; i < FMenuItems.size(); ++i) {
    const TTavikMenuBarItem& item = FMenuItems[i];
    // The gaps belong to no title: with one ending at 45 and the next starting at 50, columns 46
    // to 49 give -1.
    if (item.Left <= X && X <= item.Right && 0 <= Y && Y < item.Bottom - item.Top) return int(i);
  }
  return -1;
}

void TTavikMenuBar::OpenMenu(int Index) {
  if (Index == FPopupIndex) return;
  // Stored before the range check so that a press beside the titles records -1; TrackAt checks the
  // range itself before it uses the index.
  FPopupIndex = Index;
  if (Index < 0 || Index >= MenuCount()) return;
  // popup() returns at once, and the open menu then takes the mouse events, so the bar needs the
  // timer to follow the pointer.
  TrackTimer->start();
  FMenuItems[Index].Menu->popup(mapToGlobal(QPoint(FMenuItems[Index].Left, height())));
}

void TTavikMenuBar::OpenMenuAsync(int Index) {
  FQueued.Queue([this, Index] { OpenMenu(Index); });
}

void TTavikMenuBar::TrackAt(const QPoint& P) {
  const int index = IndexAt(P.x(), P.y());
  SetHotIndex(index);
  if (index == -1 || index == FPopupIndex) return;
  // Close the open menu first: its close queues the reset, which then runs
  // ahead of the opening queued here.
  if (FPopupIndex >= 0 && FPopupIndex < MenuCount()) FMenuItems[FPopupIndex].Menu->hide();
  // Going from title 0 to 1, the reset sets FPopupIndex to -1 and OpenMenu(1) then sets it to 1
  // and restarts the timer. In the other order the reset would forget the menu just opened.
  OpenMenuAsync(index);
}

void TTavikMenuBar::DoMenuClosed() {
  TrackTimer->stop();
  FQueued.Queue([this] { ResetMenuState(); });
}

void TTavikMenuBar::ResetMenuState() {
  // Cleared first, because SetHotIndex(-1) falls back to this index and would keep the closed
  // menu's title lit.
  FPopupIndex = -1;
  SetHotIndex(-1);
}

void TTavikMenuBar::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.fillRect(rect(), ToQColor(TavikComponentTheme->ColorFrame));
  painter.setFont(SizedFont(this, 0));
  painter.setPen(ToQColor(TavikComponentTheme->ColorFont));
  for (size_t i = 0; i < FMenuItems.size(); ++i) {
    const TTavikMenuBarItem& item = FMenuItems[i];
    const QRect title(QPoint(item.Left, 0), QPoint(item.Right - 1, height() - 1));
    if (int(i) == FHotIndex)
      painter.fillRect(QRect(QPoint(item.Left, 2), QPoint(item.Right - 1, height() - 3)),
                       ToQColor(TavikComponentTheme->ColorActive));
    painter.drawText(title, Qt::AlignCenter, QString::fromStdString(item.Text));
  }
  painter.setPen(ToQColor(BlendHalf(TavikComponentTheme->ColorFrame, TavikComponentTheme->ColorLine)));
  painter.drawLine(0, height() - 1, width(), height() - 1);
}

void TTavikMenuBar::mouseMoveEvent(QMouseEvent* Event) {
  SetHotIndex(IndexAt(Event->position().toPoint().x(), Event->position().toPoint().y()));
}

void TTavikMenuBar::mousePressEvent(QMouseEvent* Event) {
  OpenMenu(IndexAt(Event->position().toPoint().x(), Event->position().toPoint().y()));
}

void TTavikMenuBar::leaveEvent(QEvent*) {
  // With a menu open the highlight is left to the timer's tracking.
  if (FPopupIndex == -1) SetHotIndex(-1);
}

void TTavikMenuBar::changeEvent(QEvent* Event) {
  if (Event->type() == QEvent::FontChange) MeasureTitles();
  QWidget::changeEvent(Event);
}
