#include "ide/editor/editor_modifiedlines.h"

#include <QMouseEvent>
#include <QPainter>
#include <algorithm>

#include "ide/controls/colors.h"
#include "ide/editor/editor.h"

namespace {
constexpr int MarkOverhang = 2;  // marks reach this far above and below their line
}

TTavikEditorModifiedLinesGutter::TTavikEditorModifiedLinesGutter(TTavikEditor* Editor)
    : QWidget(Editor), FEditor(Editor) {
  setAttribute(Qt::WA_OpaquePaintEvent);
  setCursor(Qt::ArrowCursor);
}

void TTavikEditorModifiedLinesGutter::AddMark(int Line, TColor Color) { FMarks.push_back({Line, Color}); }

void TTavikEditorModifiedLinesGutter::ShowMarks() {
  FMarksVisible = true;
  update();
}

void TTavikEditorModifiedLinesGutter::HideMarks() {
  FMarksVisible = false;
  update();
}

void TTavikEditorModifiedLinesGutter::Fit(int LineCount) {
  FLines.resize(size_t(std::max(1, LineCount)), ELineState::Unchanged);
}

void TTavikEditorModifiedLinesGutter::TextInserted(int Line, int LinesAdded) {
  Fit(int(FLines.size()));
  const size_t at = size_t(std::clamp(Line, 1, int(FLines.size())) - 1);
  FLines[at] = ELineState::Modified;
  FLines.insert(FLines.begin() + long(at) + 1, size_t(std::max(0, LinesAdded)), ELineState::Modified);
  update();
}

void TTavikEditorModifiedLinesGutter::TextDeleted(int Line, int LinesRemoved) {
  Fit(int(FLines.size()));
  const size_t at = size_t(std::clamp(Line, 1, int(FLines.size())) - 1);
  const size_t removed = std::min(size_t(std::max(0, LinesRemoved)), FLines.size() - at - 1);
  FLines.erase(FLines.begin() + long(at) + 1, FLines.begin() + long(at + removed) + 1);
  FLines[at] = ELineState::Modified;
  update();
}

void TTavikEditorModifiedLinesGutter::Reset(int LineCount) {
  FLines.assign(size_t(std::max(1, LineCount)), ELineState::Unchanged);
  update();
}

void TTavikEditorModifiedLinesGutter::MarkSaved() {
  for (ELineState& s : FLines)
    if (s == ELineState::Modified) s = ELineState::Saved;
  update();
}

TTavikEditorModifiedLinesGutter::ELineState TTavikEditorModifiedLinesGutter::LineState(int Line) const {
  return Line >= 1 && Line <= int(FLines.size()) ? FLines[size_t(Line - 1)] : ELineState::Unchanged;
}

int TTavikEditorModifiedLinesGutter::LineTop(int Line) const {
  const int lines = std::max(1, FEditor->LineCount());
  return int(int64_t(Line - 1) * height() / lines);
}

void TTavikEditorModifiedLinesGutter::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.fillRect(rect(), ToQColor(Color));
  // One rectangle per run of lines in the same state: a pasted or long
  // changed stretch costs one fill, not one per line.
  for (size_t i = 0, end; i < FLines.size(); i = end) {
    const ELineState state = FLines[i];
    for (end = i + 1; end < FLines.size() && FLines[end] == state;) ++end;
    if (state == ELineState::Unchanged) continue;
    const int top = LineTop(int(i) + 1);
    painter.fillRect(0, top, width(), std::max(1, LineBottom(int(end)) - top),
                     ToQColor(state == ELineState::Modified ? ModifiedColor : SavedColor));
  }
  if (!FMarksVisible) return;
  for (const TMark& m : FMarks) {
    const int top = LineTop(m.Line) - MarkOverhang, bottom = LineBottom(m.Line) + MarkOverhang;
    painter.fillRect(0, top, width(), bottom - top, ToQColor(m.Color));
  }
}

void TTavikEditorModifiedLinesGutter::mousePressEvent(QMouseEvent* Event) {
  if (Event->button() != Qt::LeftButton || height() <= 0) return;
  const int line = int(int64_t(Event->position().y()) * std::max(1, FEditor->LineCount()) / height()) + 1;
  FEditor->SetTopLine(line - FEditor->LinesInWindow() / 2);
}
