#include "ide/editor/editor_carethistory.h"

#include <QMouseEvent>
#include <algorithm>

#include "ide/editor/editor.h"
#include "ide/editor/editor_tab.h"
#include "ide/ide_events.h"

TTavikEditorCaretHistory* TavikEditorCaretHistory = nullptr;

void CreateTavikEditorCaretHistory() {
  if (TavikEditorCaretHistory == nullptr) TavikEditorCaretHistory = new TTavikEditorCaretHistory();
}

void FreeTavikEditorCaretHistory() {
  delete TavikEditorCaretHistory;
  TavikEditorCaretHistory = nullptr;
}

namespace {
void OnTabClosed(void* Self, void* Sender) {
  static_cast<TTavikEditorCaretHistory*>(Self)->RemoveTab(SenderTab(Sender));
}
void OnCaretMoved(void* Self, void* Sender) { static_cast<TTavikEditorCaretHistory*>(Self)->Add(SenderTab(Sender)); }
}  // namespace

TTavikEditorCaretHistory::TTavikEditorCaretHistory() {
  if (TavikIDEEvents != nullptr) {
    FOnClosed = TavikIDEEvents->RegisterManaged(ETavikIDEEvent::TAB_CLOSED, {&OnTabClosed, this});
    FOnCaretMoved = TavikIDEEvents->RegisterManaged(ETavikIDEEvent::TAB_CARETMOVED, {&OnCaretMoved, this});
  }
}

TTavikEditorCaretHistory::~TTavikEditorCaretHistory() = default;

void TTavikEditorCaretHistory::Add(TTavikEditorTab* Tab) {
  if (FMoving || Tab == nullptr || Tab->GetEditor() == nullptr) return;
  const TTavikEditor* editor = Tab->GetEditor();
  const QPoint caret(editor->CaretColumn(), editor->CaretLine());
  if (caret == QPoint(1, 1)) return;
  if (History.Count() > 0 && Index > 0) {
    const THistoryPoint current = History[Index - 1];
    if (current.Tab == Tab && std::abs(current.Caret.y() - caret.y()) < NearLines) return;
  }
  if (Index < History.Count()) {
    const THistoryPoint next = History[Index];
    if (next.Tab == Tab && next.Caret.y() == caret.y()) {
      ++Index;  // walked forward onto a recorded point
      return;
    }
    for (int i = History.Count() - 1; i >= Index; --i) History.Delete(i);
  }
  History.Add({Tab, caret});
  ++Index;
  if (MaxPoints > 0)
    while (History.Count() > MaxPoints) History.Delete(0);
  Index = std::min(History.Count(), std::max(Index, 0));
}

void TTavikEditorCaretHistory::RemoveTab(TTavikEditorTab* Tab) {
  for (int i = History.Count() - 1; i >= 0; --i) {
    if (History[i].Tab != Tab) continue;
    History.Delete(i);
    if (i < Index) --Index;
  }
}

void TTavikEditorCaretHistory::Show(const THistoryPoint& Point) {
  Point.Tab->MakeCurrent();
  TTavikEditor* editor = Point.Tab->GetEditor();
  if (editor == nullptr) return;
  editor->SetCaret(Point.Caret.y(), Point.Caret.x());
  editor->SetTopLine(Point.Caret.y() - editor->LinesInWindow() / 2);
}

void TTavikEditorCaretHistory::Back() {
  if (Index < 2) return;
  FMoving = true;
  try {
    while (true) {
      --Index;
      if (Index == 0) break;
      const THistoryPoint a = History[Index - 1], b = History[Index];
      if (a.Caret.y() != b.Caret.y() || a.Tab != b.Tab) break;
    }
    if (Index == 0) Index = 1;
    Show(History[Index - 1]);
  } catch (...) {
    FMoving = false;
    throw;
  }
  FMoving = false;
}

void TTavikEditorCaretHistory::Forward() {
  if (Index >= History.Count()) return;
  while (true) {
    ++Index;
    if (Index >= History.Count() || Index == 1) break;
    const THistoryPoint a = History[Index - 1], b = History[Index - 2];
    if (a.Caret.y() != b.Caret.y() || a.Tab != b.Tab) break;
  }
  if (Index > History.Count()) Index = History.Count();
  Show(History[Index - 1]);
}

TTavikEditorPlugin_History::TTavikEditorPlugin_History(TTavikEditor* Editor) : TTavikEditorPlugin(Editor) {
  Editor->viewport()->installEventFilter(this);
}

bool TTavikEditorPlugin_History::eventFilter(QObject*, QEvent* Event) {
  if (Event->type() != QEvent::MouseButtonPress) return false;
  const Qt::MouseButton button = static_cast<QMouseEvent*>(Event)->button();
  if (button != Qt::BackButton && button != Qt::ForwardButton) return false;
  Editor->QueuedCalls().Queue([button] {
    if (TavikEditorCaretHistory == nullptr) return;
    if (button == Qt::BackButton) TavikEditorCaretHistory->Back();
    else TavikEditorCaretHistory->Forward();
  });
  return true;
}
