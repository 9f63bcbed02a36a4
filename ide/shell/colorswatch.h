// The colour lists of the tools (pick history, DTM editor, colour aid) draw each
// top-level row as a swatch of the row's colour followed by its text.
#pragma once

#include <functional>

#include "image/colormath.h"

class QTreeWidgetItem;
class TTavikTreeView;

// Draws the tree's top-level rows so, each in the colour ColorOf gives, and
// makes them as wide as swatch and text take, so that no caption is cut
// whatever the column's other rows hold (collapsed ones count for nothing).
// The swatch is its height times WidthFactor wide; the text starts five
// pixels after it.
void ShowColorSwatchRows(TTavikTreeView& Tree, std::function<TColor(QTreeWidgetItem*)> ColorOf, double WidthFactor);
