// A text view without margins for read-only style text (the output box,
// find-in-files results); optionally wrapping its lines.
#pragma once

#include "ide/editor/textcontrol.h"

class TTavikMemo : public TTavikTextControl {
public:
  explicit TTavikMemo(QWidget* Owner = nullptr, bool LineWrap = false);
};
