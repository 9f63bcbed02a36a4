// The colour lists of the tools (pick history, DTM editor, colour aid) draw each
// top-level row as a swatch of the row's colour followed by its text.
#pragma once

#include <QRect>

#include "image/colormath.h"

class QPainter;
class TTavikTreeView;
class QTreeWidgetItem;

// Widths are the swatch's height times WidthFactor; the text starts five
// pixels after the swatch.
void DrawColorSwatchRow(TTavikTreeView& Tree, QPainter& Canvas, QTreeWidgetItem* Node, TColor Color,
                        double WidthFactor);
