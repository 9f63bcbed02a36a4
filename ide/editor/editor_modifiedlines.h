// The strip at the editor's right edge: the whole text at its height, with
// changed lines (modified since the last save, or saved) and search marks.
// A press scrolls the editor to the line under it.
#pragma once

#include <QWidget>
#include <cstdint>
#include <vector>

#include "image/colormath.h"

class TTavikEditor;

class TTavikEditorModifiedLinesGutter : public QWidget {
public:
  explicit TTavikEditorModifiedLinesGutter(TTavikEditor* Editor);

  enum class ELineState : uint8_t { Unchanged, Modified, Saved };

  void AddMark(int Line, TColor Color);
  void ClearMarks() { FMarks.clear(); }
  void ShowMarks();
  void HideMarks();
  bool MarksVisible() const { return FMarksVisible; }
  int MarkCount() const { return int(FMarks.size()); }

  TColor ModifiedColor = 0x00DDFE, SavedColor = 0x008000, Color = 0;

  // Follows the editor's edits (called from its change notification).
  void TextInserted(int Line, int LinesAdded);
  void TextDeleted(int Line, int LinesRemoved);
  void Reset(int LineCount);
  void MarkSaved();
  ELineState LineState(int Line) const;

  // The strip's pixel rows of a line: [top, bottom).
  int LineTop(int Line) const;
  int LineBottom(int Line) const { return LineTop(Line + 1); }

protected:
  void paintEvent(QPaintEvent* Event) override;
  void mousePressEvent(QMouseEvent* Event) override;

private:
  void Fit(int LineCount);
  struct TMark {
    int Line;
    TColor Color;
  };
  TTavikEditor* FEditor;
  std::vector<TMark> FMarks;
  bool FMarksVisible = false;
  std::vector<ELineState> FLines;  // index: line - 1
};
