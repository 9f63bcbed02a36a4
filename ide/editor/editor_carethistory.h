// Where the caret has been, across all script tabs, so that the mouse's
// back and forward buttons can walk there as in a web browser. One global
// history records the caret from the tab events; a plug-in of every script
// editor binds the two buttons.
#pragma once

#include <QPoint>
#include <memory>

#include "core/containers.h"
#include "ide/editor/editor_plugins.h"

class TManagedEvent;
class TTavikEditorTab;

struct THistoryPoint {
  TTavikEditorTab* Tab = nullptr;  // not owned
  QPoint Caret;                    // x column, y line
};

class TTavikEditorCaretHistory {
public:
  TTavikEditorCaretHistory();
  ~TTavikEditorCaretHistory();

  // TAB_CARETMOVED: records the tab's caret unless it stays near the
  // current point; a new point drops the forward part.
  void Add(TTavikEditorTab* Tab);
  // TAB_CLOSED: forgets the tab's points, keeping the current one current.
  void RemoveTab(TTavikEditorTab* Tab);
  void Back();
  void Forward();

  TTavikList<THistoryPoint> History;
  int Index = 0;  // points behind the current position; the current is History[Index - 1]
  int MaxPoints = 128;
  // Points closer than this to the current one (same tab) are not recorded.
  static constexpr int NearLines = 15;

private:
  void Show(const THistoryPoint& Point);
  bool FMoving = false;
  std::unique_ptr<TManagedEvent> FOnClosed, FOnCaretMoved;
};

// Exists from the end of form creation to the main window's destruction.
extern TTavikEditorCaretHistory* TavikEditorCaretHistory;
void CreateTavikEditorCaretHistory();
void FreeTavikEditorCaretHistory();

// The mouse's back and forward buttons walk the global history (queued, so
// the walk runs after the click is over).
class TTavikEditorPlugin_History : public TTavikEditorPlugin {
public:
  explicit TTavikEditorPlugin_History(TTavikEditor* Editor);

protected:
  bool eventFilter(QObject* Watched, QEvent* Event) override;
};
