#include "ide/shell/tools/areaselector.h"

#include <QApplication>
#include <QCloseEvent>
#include <QCursor>
#include <QEventLoop>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QScreen>
#include <cmath>

#include "core/base.h"
#include "ide/controls/dialog.h"
#include "ide/shell/ide_maintoolbar.h"
#include "target/platform/windowhandle.h"

TTavikAreaSelector* TavikAreaSelector = nullptr;

namespace {

constexpr int Grip = 10;

bool Near(int X, int Y, int CX, int CY) { return std::lround(std::hypot(double(X - CX), double(Y - CY))) < Grip; }

}  // namespace

int AreaHitZone(int X, int Y, const QRect& Client) {
  // Right and bottom as one past the last pixel, the way the client
  // rectangle's edges are given.
  const int l = Client.left(), t = Client.top(), r = Client.left() + Client.width(),
            b = Client.top() + Client.height();
  if (Near(X, Y, l, t)) return 5;
  if (Near(X, Y, r, t)) return 6;
  if (Near(X, Y, l, b)) return 7;
  if (Near(X, Y, r, b)) return 8;
  if (X < Grip) return 1;
  if (Y < Grip) return 3;
  if (X > (r - l) - Grip) return 2;
  if (Y > (b - t) - Grip) return 4;
  return 0;
}

Qt::CursorShape AreaZoneCursor(int Zone) {
  static constexpr Qt::CursorShape shapes[] = {Qt::SizeAllCursor, Qt::SizeHorCursor, Qt::SizeHorCursor,
                                               Qt::SizeVerCursor, Qt::SizeVerCursor, Qt::SizeFDiagCursor,
                                               Qt::SizeBDiagCursor, Qt::SizeBDiagCursor, Qt::SizeFDiagCursor};
  return Zone >= 0 && Zone <= 8 ? shapes[Zone] : Qt::ArrowCursor;
}

QRect AreaDragBounds(int Zone, const QRect& Bounds, int PX, int PY, int DownX, int DownY) {
  int left = Bounds.x(), top = Bounds.y(), right = left + Bounds.width(), bottom = top + Bounds.height();
  switch (Zone) {
    case 0: return QRect(PX - DownX, PY - DownY, Bounds.width(), Bounds.height());
    case 1: left = PX; break;
    case 2: right = PX; break;
    case 3: top = PY; break;
    case 4: bottom = PY; break;
    case 5: left = PX, top = PY; break;
    case 6: right = PX, top = PY; break;
    case 7: left = PX, bottom = PY; break;
    case 8: right = PX, bottom = PY; break;
  }
  return QRect(left, top, right - left, bottom - top);
}

std::string AreaPickedText(const QRect& Bounds, const TBox& Target) {
  return Format("Area picked: [%d, %d, %d, %d]", Bounds.x() - Target.X1, Bounds.y() - Target.Y1,
                Bounds.x() + Bounds.width() - Target.X1, Bounds.y() + Bounds.height() - Target.Y1);
}

TAreaSelectorForm::TAreaSelectorForm()
    : QWidget(nullptr, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint) {
  setStyleSheet("background-color: #008000;");
  setAttribute(Qt::WA_StyledBackground);
  // Translucency needs a compositing window manager; without one the
  // rectangle is opaque but works the same.
  setWindowOpacity(80 / 255.0);
  setMouseTracking(true);
  setFocusPolicy(Qt::StrongFocus);
  const QRect work = QApplication::primaryScreen() ? QApplication::primaryScreen()->availableGeometry() : QRect();
  const int cx = work.left() + (work.right() - work.left()) / 2, cy = work.top() + (work.bottom() - work.top()) / 2;
  setGeometry(cx - 200, cy - 200, 400, 400);
}

void TAreaSelectorForm::RunModal() {
  FOpen = true;
  setWindowModality(Qt::ApplicationModal);
  show();
  raise();
  activateWindow();
  QEventLoop loop;
  while (FOpen && isVisible()) loop.processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 50);
  FOpen = false;
  hide();
}

void TAreaSelectorForm::mousePressEvent(QMouseEvent* Event) {
  const QPoint p = Event->position().toPoint();
  FDragZone = AreaHitZone(p.x(), p.y(), rect());
  FDownX = p.x();
  FDownY = p.y();
  FDragging = true;
}

void TAreaSelectorForm::mouseReleaseEvent(QMouseEvent*) { FDragging = false; }

void TAreaSelectorForm::mouseMoveEvent(QMouseEvent* Event) {
  const QPoint p = Event->position().toPoint();
  setCursor(AreaZoneCursor(AreaHitZone(p.x(), p.y(), rect())));
  if (!FDragging) return;
  const QPoint screen = Event->globalPosition().toPoint();
  setGeometry(AreaDragBounds(FDragZone, geometry(), screen.x(), screen.y(), FDownX, FDownY));
}

void TAreaSelectorForm::mouseDoubleClickEvent(QMouseEvent*) { close(); }

void TAreaSelectorForm::keyPressEvent(QKeyEvent* Event) {
  // Escape does not cancel: the area is printed either way.
  if (Event->key() == Qt::Key_Return || Event->key() == Qt::Key_Enter || Event->key() == Qt::Key_Escape) close();
  Event->accept();
}

void TAreaSelectorForm::closeEvent(QCloseEvent* Event) {
  FOpen = false;
  FDragging = false;
  Event->accept();
}

TTavikAreaSelector::~TTavikAreaSelector() { delete Form; }

void TTavikAreaSelector::Select() {
  try {
    const TBox target = WindowGetBounds(WindowGetValidOrDesktop(ToolbarSelectedWindow()));
    if (Form == nullptr) Form = new TAreaSelectorForm();
    Form->RunModal();
    OutputLine(EOutputLineFlag::FOCUS, AreaPickedText(Form->geometry(), target));
  } catch (const std::exception& e) {
    if (Form != nullptr) Form->close();
    TavikMessageDlg("Area Selector", Format("Exception while selecting %s", e.what()));
  }
}
