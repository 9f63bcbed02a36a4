/*
 * Turns the text control into a plain view by zeroing five margins and, on request, wrapping at
 * words.
 */
#include "ide/editor/memo.h"

#include "ide/controls/component_scrollbar.h"

TTavikMemo::TTavikMemo(QWidget* Owner, bool LineWrap) : TTavikTextControl(Owner) {
  for (int margin = 0; margin < 5; ++margin) setMarginWidth(margin, 0);
  setEdgeMode(EdgeNone);
  if (LineWrap) {
    HorzScrollBar->hide();
    SetScrollPastEndOfLine(false);
    setWrapMode(WrapWord);
  }
}
