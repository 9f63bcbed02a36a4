// The window selector: while the left button is held after a press on the
// tool bar's "Target Selector", the window under the pointer is framed in
// green; on release it becomes the selected target, its particulars go to
// the output and TARGET_SELECTED tells the listeners.
#pragma once

#include <QRect>
#include <array>
#include <memory>

#include "geometry/box.h"
#include "target/platform/nativeinterface.h"

class QWidget;

// The four bars (left, right, top, bottom) three pixels thick, just outside B.
std::array<QRect, 4> HighlightBarBounds(const TBox& B);

// Four stay-on-top outline windows, shown from creation, freed with it.
class TWindowHighlighter {
public:
  TWindowHighlighter();
  ~TWindowHighlighter();
  void Highlight(TWindowHandle Window);
  // The window under the pointer, never one of the bars.
  TWindowHandle WindowAtCursor() const;

  std::array<std::unique_ptr<QWidget>, 4> Bars;
  TWindowHandleArray OwnWindows;
};

class TTavikWindowSelector {
public:
  // Returns after the left button was released; errors become a dialog.
  void Select();
  // Prints the window's particulars, makes it the tool bar's target and
  // fires TARGET_SELECTED.
  static void Report(TWindowHandle Window);
};

extern TTavikWindowSelector* TavikWindowSelector;
