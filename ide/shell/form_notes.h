// The notes pad: free text kept in General.Notes between IDE runs (read
// when the window is made, written when it goes).
#pragma once

#include <QWidget>

class TTavikMemo;

class TTavikNotesForm : public QWidget {
public:
  explicit TTavikNotesForm(QWidget* Parent = nullptr);
  ~TTavikNotesForm() override;
  TTavikMemo* Memo;  // wraps its lines
};
