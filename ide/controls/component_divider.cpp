/*
 * Paints a fixed-height, unfocusable bar in the theme's control colour and then rounds its
 * corners.
 */
#include "ide/controls/component_divider.h"

#include <QPainter>

#include "ide/controls/colors.h"
#include "ide/controls/component_theme.h"

TTavikDivider::TTavikDivider(QWidget* Parent) : QWidget(Parent) {
  // Qt skips erasing the background, so paintEvent has to fill the whole rectangle.
  setAttribute(Qt::WA_OpaquePaintEvent);
  setFocusPolicy(Qt::NoFocus);
  setFixedHeight(BarHeight);
}

void TTavikDivider::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  const QColor bar = ToQColor(TavikComponentTheme->ColorControl);
  painter.fillRect(rect(), bar);
  PaintRoundedCorners(painter, rect(), TavikComponentTheme->ColorFrame, TavikComponentTheme->ColorControl);
}
