#include "ide/shell/colorswatch.h"

#include <QPainter>
#include <cmath>

#include "ide/controls/colors.h"
#include "ide/controls/component_theme.h"
#include "ide/controls/component_treeview.h"

namespace {

// A row's swatch leaves about five pixels above, below and left of it.
int SwatchWidth(int RowHeight, double WidthFactor) { return int(std::lround((RowHeight - 11) * WidthFactor)); }

QRect SwatchRect(const QRect& Row, double WidthFactor) {
  return QRect(Row.left() + 5, Row.top() + 5, SwatchWidth(Row.height(), WidthFactor), Row.height() - 11);
}

void DrawColorSwatchRow(TTavikTreeView& Tree, QPainter& Canvas, QTreeWidgetItem* Node, TColor Color,
                        double WidthFactor) {
  if (Node->parent() != nullptr) return;
  const QRect row = Tree.Tree->visualItemRect(Node);
  if (row.isEmpty() || row.height() <= 11) return;
  const QRect swatch = SwatchRect(row, WidthFactor);
  const QColor background = ToQColor(Node->isSelected() ? TavikComponentTheme->ColorActive
                                                        : TavikComponentTheme->ColorBackground);
  Canvas.save();
  Canvas.fillRect(row, background);
  Canvas.fillRect(swatch, ToQColor(Color));
  Canvas.setPen(ToQColor(TavikComponentTheme->ColorFont));
  Canvas.drawRect(swatch);
  QRect text = row;
  text.setLeft(swatch.right() + 5);
  Canvas.drawText(text, Qt::AlignVCenter | Qt::AlignLeft, Node->text(0));
  Canvas.restore();
}

}  // namespace

void ShowColorSwatchRows(TTavikTreeView& Tree, std::function<TColor(QTreeWidgetItem*)> ColorOf, double WidthFactor) {
  Tree.OnAfterNodePaint = [ColorOf = std::move(ColorOf), WidthFactor](TTavikTreeView* View, QPainter& Canvas,
                                                                      TTavikTreeNode* Node) {
    DrawColorSwatchRow(*View, Canvas, Node, ColorOf(Node), WidthFactor);
  };
  Tree.OnMeasureNode = [WidthFactor](TTavikTreeView*, TTavikTreeNode* Node, QSize& Size) {
    if (Node->parent() == nullptr) Size.rwidth() += SwatchWidth(Size.height(), WidthFactor) + 9;
  };
}
