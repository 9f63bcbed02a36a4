// The area selector: a translucent green rectangle on top of everything that
// the user moves and resizes with the pointer; when it closes (Enter, Escape
// or a double click) its bounds are printed relative to the target window.
#pragma once

#include <QRect>
#include <QWidget>
#include <string>

#include "geometry/box.h"

// Where the pointer is on the rectangle: 0 inside (moves it), 1 left,
// 2 right, 3 top, 4 bottom edge, 5 top-left, 6 top-right, 7 bottom-left,
// 8 bottom-right corner.
int AreaHitZone(int X, int Y, const QRect& Client);
Qt::CursorShape AreaZoneCursor(int Zone);
// The window's bounds after a drag step with the pointer at (PX, PY) on the
// screen; (DownX, DownY) is where the drag began in the window.
QRect AreaDragBounds(int Zone, const QRect& Bounds, int PX, int PY, int DownX, int DownY);
// "Area picked: [x1, y1, x2, y2]" of Bounds relative to the target's bounds.
std::string AreaPickedText(const QRect& Bounds, const TBox& Target);

class TAreaSelectorForm : public QWidget {
public:
  TAreaSelectorForm();
  // Shows the rectangle and returns when it has closed.
  void RunModal();

protected:
  void mousePressEvent(QMouseEvent* Event) override;
  void mouseReleaseEvent(QMouseEvent* Event) override;
  void mouseMoveEvent(QMouseEvent* Event) override;
  void mouseDoubleClickEvent(QMouseEvent* Event) override;
  void keyPressEvent(QKeyEvent* Event) override;
  void closeEvent(QCloseEvent* Event) override;

private:
  int FDragZone = 0;
  int FDownX = 0, FDownY = 0;
  bool FDragging = false;
  bool FOpen = false;
};

class TTavikAreaSelector {
public:
  ~TTavikAreaSelector();
  // Returns after the rectangle closed; errors become a dialog.
  void Select();

  // Made on the first selection and kept, so the next one starts where the
  // last one ended.
  TAreaSelectorForm* Form = nullptr;
};

extern TTavikAreaSelector* TavikAreaSelector;
