// The base of every text view of the IDE: the text component with the IDE's
// look. Its own scroll bars are off; two themed bars sit at its right and
// bottom edges and follow the view. Lines and columns of this interface are
// 1-based, columns and offsets count UTF-8 bytes (the component's unit).
#pragma once

#include <Qsci/qsciscintilla.h>

#include <functional>
#include <string>
#include <vector>

#include "image/colormath.h"

class TTavikScrollBar;

// One undo step for everything done to the text while it lives.
class TUndoBlock {
public:
  explicit TUndoBlock(QsciScintilla* Text) : FText(Text) { FText->beginUndoAction(); }
  ~TUndoBlock() { FText->endUndoAction(); }
  TUndoBlock(const TUndoBlock&) = delete;
  TUndoBlock& operator=(const TUndoBlock&) = delete;

private:
  QsciScintilla* FText;
};

// While it lives and no assistive technology listens, the control's text
// changes are not announced as changes: the component's accessibility
// support counts the characters from the document's start for each one.
// The notices before each change still come. Always quiets them while an
// assistive technology listens too: the caller then tells it of the
// changes itself.
class TQuietTextChanges {
public:
  explicit TQuietTextChanges(QsciScintilla* Text, bool Always = false);
  ~TQuietTextChanges();
  TQuietTextChanges(const TQuietTextChanges&) = delete;
  TQuietTextChanges& operator=(const TQuietTextChanges&) = delete;

private:
  QsciScintilla* FText;
  long FMask;
};

class TTavikTextControl : public QsciScintilla {
public:
  explicit TTavikTextControl(QWidget* Owner = nullptr);
  ~TTavikTextControl() override;

  TTavikScrollBar* VertScrollBar = nullptr;
  TTavikScrollBar* HorzScrollBar = nullptr;

  // The horizontal range ends here when scrolling past line ends.
  static constexpr int MaxLeftChar = 1024;

  void SetFontAntialiasing(bool Value);
  bool FontAntialiasing() const { return FAntialiasing; }
  // The one font of every style; subclasses with a lexer re-apply it there.
  virtual void SetEditorFont(const QFont& Font);
  QFont EditorFont() const { return FFont; }
  void SetEditorFontSize(int PointSize);
  void SetEditorFontName(const std::string& Name);

  // Background of the text area (the "editor colour").
  TColor EditorColor() const { return FColor; }
  virtual void SetEditorColor(TColor Color);
  TColor FontColor() const { return FFontColor; }
  void SetFontColor(TColor Color);

  bool ScrollPastEndOfLine() const { return FScrollPastEol; }
  void SetScrollPastEndOfLine(bool Value);
  bool ScrollPastEndOfFile() const { return FScrollPastEof; }
  void SetScrollPastEndOfFile(bool Value);

  // Text and positions.
  std::string Text() const;
  void SetText(const std::string& Text);
  int LineCount() const;
  // Without the line break; '' outside 1..LineCount.
  std::string LineText(int Line) const;
  int LineLength(int Line) const { return int(LineText(Line).size()); }
  int CaretLine() const;
  int CaretColumn() const;
  // Columns past the line's end stay at the end.
  void SetCaret(int Line, int Column);
  int Offset(int Line, int Column) const;  // 0-based byte offset
  void OffsetToLineColumn(int Offset, int& Line, int& Column) const;
  bool HasSelection() const;
  void SelectionBounds(int& StartLine, int& StartColumn, int& EndLine, int& EndColumn) const;
  int TopLine() const;
  void SetTopLine(int Line);
  int LinesInWindow() const;
  int LeftColumn() const;
  void SetLeftColumn(int Column);
  int CharsInWindow() const;
  int CharWidth() const;
  // 1-based line of the pixel row; 0 above the text.
  int LineAtPixel(int Y) const;
  int LinePixelTop(int Line) const;
  int LineHeightPixels() const;
  // The word (identifier characters) around the position, and its bounds.
  std::string WordAt(int Line, int Column, int* Start = nullptr, int* End = nullptr) const;
  std::string WordAtCaret() const { return WordAt(CaretLine(), CaretColumn()); }
  static bool IsIdentChar(unsigned char C) { return C == '_' || (C >= '0' && C <= '9') || ((C | 32) >= 'a' && (C | 32) <= 'z') || C >= 0x80; }
  // A byte inside a character, not at its start: no column falls there.
  static bool IsUtf8Continuation(unsigned char C) { return (C & 0xC0) == 0x80; }

  // Vertical: Min 1, Max the view's line count + 1 (+ the page - 1 past
  // the end of file), page the lines in the window, position the top line.
  // Horizontal: Min 1, Max the longest line + 1 (at least MaxLeftChar + 1
  // past line ends), page the characters in the window, position the left
  // column.
  void UpdateScrollBars();

  // Runs Change (a typed key's work, a Replace All, an undo) with its text
  // changes announced after it, to every listener but the component's
  // accessibility support: a key then costs the same at the end of a long
  // file as at its top. While an assistive technology listens, it is told
  // of them once after, as the one change of the span they cover: a key's
  // changes cost their span, thousands of replacements one pass over
  // theirs, not a count of the characters from the document's start each.
  void WithChangesAnnouncedAfter(const std::function<void()>& Change);

protected:
  void resizeEvent(QResizeEvent* Event) override;
  void showEvent(QShowEvent* Event) override;
  // An input method's text is typed as a key's is.
  void inputMethodEvent(QInputMethodEvent* Event) override;
  void ApplyColors();
  // Applies FFont and the antialiasing to the component's styles.
  virtual void ApplyFont();
  // The longest line in bytes as a running maximum over inserted text.
  int LongestLine() const { return FLongestLine; }
  // Raises the maximum to Length; true when it grew.
  bool NoteLineLength(int Length);
  void PlaceScrollBars();
  // A strip placed between the text and the vertical scroll bar (not owned).
  QWidget* RightStrip = nullptr;
  int RightStripWidth = 0;

private:
  // A change as its notice before it told, announced once it is done.
  struct THeldChange {
    int Position, Type, Length, LinesBefore, Line;
  };
  // What WithChangesAnnouncedAfter holds while Change runs.
  struct THold {
    std::vector<THeldChange> Changes;
    // With an assistive technology listening: the span of the text now
    // that the changes so far cover, From..To (bytes), and the text it
    // held before them, which is what the assistive technology knows: the
    // pieces taken in at its start (the latest last) and then Known. A
    // key's changes cost their span, not the document.
    bool Assistive = false;
    long From = 0, To = 0;
    std::vector<std::string> Ahead;
    std::string Known;
  };
  void HoldChange(int Position, int Type, int Length);
  // Tells the assistive technology of the held changes, as one change.
  void TellAccessibility(const THold& Hold);
  // Tells it of the caret's offset when that moved.
  void TellCaret();
  int LineLengthAt(long Line) const;  // 0-based line
  bool MeasureLines(long Position, int Added);
  bool NoteDeletion(long Position);

  QFont FFont;
  TColor FColor = 0, FFontColor = 0xFFFFFF;
  bool FAntialiasing = true;
  bool FScrollPastEol = false, FScrollPastEof = false;
  bool FUpdatingBars = false;
  bool FBarsQueued = false;
  THold* FHold = nullptr;  // while a change is held
  int FToldCaret = -1;     // the caret's offset the assistive technology knows
  int FLongestLine = 0;
};
