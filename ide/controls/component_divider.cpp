#include "ide/controls/component_divider.h"

#include <QPainter>

#include "ide/controls/colors.h"
#include "ide/controls/component_theme.h"

TTavikDivider::TTavikDivider(QWidget* Parent) : QWidget(Parent) {
  setAttribute(Qt::WA_OpaquePaintEvent);
  setFocusPolicy(Qt::NoFocus);
  setFixedHeight(BarHeight);
}

void TTavikDivider::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  const QColor bar = ToQColor(TavikComponentTheme->ColorControl);
  const QColor outside = ToQColor(TavikComponentTheme->ColorFrame);
  painter.fillRect(rect(), bar);
  // Rounded ends: the corner pixels take the surrounding frame colour and
  // their neighbours the half-way blend, which reads as a one-pixel radius.
  const QColor blend = ToQColor(BlendHalf(TavikComponentTheme->ColorControl, TavikComponentTheme->ColorFrame));
  const int r = width() - 1, b = height() - 1;
  for (const QPoint& corner : {QPoint(0, 0), QPoint(r, 0), QPoint(0, b), QPoint(r, b)}) {
    painter.setPen(outside);
    painter.drawPoint(corner);
    painter.setPen(blend);
    painter.drawPoint(corner.x() == 0 ? 1 : r - 1, corner.y());
    painter.drawPoint(corner.x(), corner.y() == 0 ? 1 : b - 1);
  }
}
