// The IDE's own single-line edit, painted in the theme: typing, a caret
// moved with Left and Right, mouse and word selection, select all, copy,
// cut, paste, undo and redo of the user's edits, a hint text while empty,
// and scrolling that keeps the caret in view. Positions are byte offsets
// into the UTF-8 text; caret moves, deletes and hit tests step over whole
// characters.
#pragma once

#include <QTimer>
#include <QWidget>
#include <array>
#include <functional>
#include <string>
#include <vector>

#include "image/colormath.h"

class TTavikEdit : public QWidget {
public:
  explicit TTavikEdit(QWidget* Parent = nullptr);
  ~TTavikEdit() override;

  static constexpr int BorderWidth = 2;

  const std::string& Text() const { return FText; }
  // Fires OnChange, not OnUserChange. A text set by the program starts a
  // new history: what the user did before it is no longer undone.
  void SetText(const std::string& Text);
  void Clear() { SetText(""); }
  void SelectAll();
  void ClearSelection();
  bool HasSelection() const { return FSelectionStart != FSelectionEnd; }
  std::string GetSelectedText() const;
  int CaretPos() const { return FCaretPos; }
  void SetCaretPos(int Pos);
  void InsertText(const std::string& Text, bool ReplaceSelection);
  // The position before the character whose middle lies right of X.
  int CharIndexAt(int X) const;
  int TextOffset() const { return FTextOffset; }
  int SelectionStart() const { return FSelectionStart; }
  int SelectionEnd() const { return FSelectionEnd; }
  // Step back through the user's edits and forward again; each fires
  // OnChange and OnUserChange. Nothing to step to does nothing.
  void Undo();
  void Redo();

  void SetHintText(const std::string& Text);
  std::string HintText() const { return FHintText; }
  TColor HintTextColor = 0xC0C0C0;
  TColor ColorBorder, ColorBorderActive, ColorSelection;

  std::function<void(TTavikEdit*)> OnChange, OnUserChange;

protected:
  bool event(QEvent* Event) override;
  void paintEvent(QPaintEvent* Event) override;
  void keyPressEvent(QKeyEvent* Event) override;
  void mousePressEvent(QMouseEvent* Event) override;
  void mouseMoveEvent(QMouseEvent* Event) override;
  void mouseReleaseEvent(QMouseEvent* Event) override;
  void mouseDoubleClickEvent(QMouseEvent* Event) override;
  void focusInEvent(QFocusEvent* Event) override;
  void focusOutEvent(QFocusEvent* Event) override;
  void changeEvent(QEvent* Event) override;

private:
  enum EPaintCache { TEXT, CARET_VISIBLE, SEL_START, SEL_END };
  // Width of the first Length bytes, re-measured only when they change.
  int CachedWidth(EPaintCache Entry, int Length);
  int TextWidth(const std::string& Text) const;
  void CalculateHeight();
  void InsertChar(const std::string& Char);
  void DeleteCharBeforeCaret();
  void DeleteSelection();
  void SelectWordAtCaret();
  void UserChanged(const std::string& Text);
  void ApplyText(const std::string& Text);

  // What undo brings back, and redo.
  struct TState {
    std::string Text;
    int CaretPos = 0, SelectionStart = 0, SelectionEnd = 0;
  };
  struct TStep {
    TState Before, After;
  };
  TState State() const { return {FText, FCaretPos, FSelectionStart, FSelectionEnd}; }
  // By value: the handlers it fires may change the history.
  void Restore(TState State);
  // Typing, and deleting backwards, go on one undo step while each key
  // continues where the last one left the caret, as in the script editor.
  enum class EEditKind { OTHER, TYPING, BACKSPACE };
  // One user edit: one undo step from the state before it to the state
  // after it, however many changes of the text it makes (typing over a
  // selection deletes it first).
  class TUserEdit {
  public:
    TUserEdit(TTavikEdit& Edit, EEditKind Kind);
    ~TUserEdit();

  private:
    TTavikEdit& FEdit;
  };

  std::string FText, FHintText;
  std::vector<TStep> FUndo, FRedo;
  int FEditDepth = 0;
  TState FBeforeEdit;
  EEditKind FEditKind = EEditKind::OTHER;
  bool FEditRecorded = false;
  // The kind of the last recorded edit and where it left the caret; OTHER
  // once the caret moves, so that the next edit starts a step of its own.
  EEditKind FRunKind = EEditKind::OTHER;
  int FRunCaret = 0;
  std::array<std::pair<std::string, int>, 4> FPaintCache{};
  int FCaretPos = 0;
  int FCaretFlashCount = 0;
  int FTextOffset = 0;
  bool FSelecting = false;
  bool FDoubleClicked = false;
  int FSelectionStart = 0, FSelectionEnd = 0;
};

// A caption left of an edit, and optionally a control right of it. A column
// of labeled edits gives its labels the same measure text so the edits
// line up.
class TTavikLabeledEdit : public QWidget {
public:
  explicit TTavikLabeledEdit(QWidget* Parent = nullptr);

  const std::string& Caption() const { return FCaption; }
  void SetCaption(const std::string& Caption);
  // Measured instead of the caption for the label's width.
  void SetLabelMeasureText(const std::string& Text);
  // Not owned; the previous one is detached (left without a parent).
  void SetRightControl(QWidget* Control);
  QWidget* RightControl() const { return FRightControl; }

  QWidget* LabelPanel;
  TTavikEdit* Edit;

protected:
  void changeEvent(QEvent* Event) override;

private:
  void UpdateLabelWidth();

  class QHBoxLayout* FRow;
  std::string FCaption, FLabelMeasureText;
  QWidget* FRightControl = nullptr;
};

// The one timer that blinks the caret of the focused edit.
class TCaretFlasher {
public:
  void Add(TTavikEdit* Edit);
  void Remove(TTavikEdit* Edit);
  bool Running() const { return FTimer != nullptr && FTimer->isActive(); }

private:
  std::unique_ptr<QTimer> FTimer;
  std::vector<TTavikEdit*> FEdits;
};

// Exists from start-up stage 4 to stage 5.
extern TCaretFlasher* EditCaretFlasher;
void RegisterEditCaretFlasher();
