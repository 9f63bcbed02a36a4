// The accessible text of the IDE's text controls, as an assistive technology
// reads and edits it. Offsets count characters, as the component's own
// interface counts them; each is found from its line's start through the
// document's index of the characters before each line, so a question (the
// caret's offset, the text of a line, the character count) costs the same
// at the end of a long file as at its top. The component's own interface
// counted the characters from the document's start for each, and for
// every change and caret move.
#pragma once

#include <QAccessibleWidget>

class QsciScintillaBase;
class TTavikTextControl;

// The offset in characters of a byte position, and the byte position of an
// offset (clamped to the text). The first use on a document makes its index
// (one pass); the component keeps it up to date with every change.
int CharacterOffset(const QsciScintillaBase* Text, long Position);
long CharacterPosition(const QsciScintillaBase* Text, int Offset);
int CharacterCount(const QsciScintillaBase* Text);

class TTextControlAccessible : public QAccessibleWidget,
                               public QAccessibleTextInterface,
                               public QAccessibleEditableTextInterface {
public:
  explicit TTextControlAccessible(TTavikTextControl* Control);

  void* interface_cast(QAccessible::InterfaceType Type) override;
  QAccessible::State state() const override;

  void selection(int SelectionIndex, int* StartOffset, int* EndOffset) const override;
  int selectionCount() const override;
  void addSelection(int StartOffset, int EndOffset) override;
  void removeSelection(int SelectionIndex) override;
  void setSelection(int SelectionIndex, int StartOffset, int EndOffset) override;
  int cursorPosition() const override;
  void setCursorPosition(int Position) override;
  QString text(QAccessible::Text Type) const override { return QAccessibleWidget::text(Type); }
  QString text(int StartOffset, int EndOffset) const override;
  QString textBeforeOffset(int Offset, QAccessible::TextBoundaryType Boundary, int* StartOffset,
                           int* EndOffset) const override;
  QString textAfterOffset(int Offset, QAccessible::TextBoundaryType Boundary, int* StartOffset,
                          int* EndOffset) const override;
  QString textAtOffset(int Offset, QAccessible::TextBoundaryType Boundary, int* StartOffset,
                       int* EndOffset) const override;
  int characterCount() const override;
  QRect characterRect(int Offset) const override;
  int offsetAtPoint(const QPoint& Point) const override;
  void scrollToSubstring(int StartIndex, int EndIndex) override;
  QString attributes(int Offset, int* StartOffset, int* EndOffset) const override;

  void deleteText(int StartOffset, int EndOffset) override;
  void insertText(int Offset, const QString& Text) override;
  void replaceText(int StartOffset, int EndOffset, const QString& Text) override;

private:
  TTavikTextControl* Control() const;
  // The piece of Boundary's kind around byte Position, in bytes.
  void PieceAt(long Position, QAccessible::TextBoundaryType Boundary, long& Start, long& End) const;
  // The text of bytes Start..End, and its bounds as offsets.
  QString Piece(long Start, long End, int* StartOffset, int* EndOffset) const;
};
