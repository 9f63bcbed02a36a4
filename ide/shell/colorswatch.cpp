#include "ide/shell/colorswatch.h"

#include <QPainter>
#include <cmath>

#include "ide/controls/colors.h"
#include "ide/controls/component_theme.h"
#include "ide/controls/component_treeview.h"

void DrawColorSwatchRow(TTavikTreeView& Tree, QPainter& Canvas, QTreeWidgetItem* Node, TColor Color,
                        double WidthFactor) {
  if (Node->parent() != nullptr) return;
  QRect text = Tree.Tree->visualItemRect(Node);
  if (text.isEmpty()) return;
  const int top = text.top() + 5, bottom = text.bottom() - 5;
  if (bottom <= top) return;
  const int swatchWidth = int(std::lround((bottom - top) * WidthFactor));
  const QRect swatch(text.left() + 5, top, swatchWidth, bottom - top);
  const QColor background = ToQColor(Node->isSelected() ? TavikComponentTheme->ColorActive
                                                        : TavikComponentTheme->ColorBackground);
  Canvas.save();
  Canvas.fillRect(text, background);
  text.setLeft(swatch.right() + 5);
  Canvas.fillRect(swatch, ToQColor(Color));
  Canvas.setPen(ToQColor(TavikComponentTheme->ColorFont));
  Canvas.drawRect(swatch);
  Canvas.drawText(text, Qt::AlignVCenter | Qt::AlignLeft, Node->text(0));
  Canvas.restore();
}
