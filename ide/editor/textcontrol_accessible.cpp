/*
 * Presents the text control to assistive technologies, translating between their character offsets
 * and the component's byte positions. Calls that take an offset turn it into a position first,
 * work in bytes, and turn results back into offsets at the end. Both directions rest on a per-line
 * character index kept by the component, so only part of one line has to be counted. The text
 * queries before, at and after an offset share one routine that finds the piece around a position.
 * All edits end in a single replace routine; nothing is cached here, so each answer reflects the
 * text at the time of the call.
 */
#include "ide/editor/textcontrol_accessible.h"

#include <algorithm>

#include "ide/editor/textcontrol.h"

namespace {

using B = QsciScintillaBase;

// Only a UTF-8 document has the index; every other counts a byte a
// character.
bool HasCharacterIndex(const QsciScintillaBase* Text) {
  // The index is allocated at first need and not released here. Asking whether it exists comes
  // first because Scintilla counts allocations, and each repeated request would raise that count.
  if (Text->SendScintilla(B::SCI_GETLINECHARACTERINDEX) & B::SC_LINECHARACTERINDEX_UTF32) return true;
  if (Text->SendScintilla(B::SCI_GETCODEPAGE) != B::SC_CP_UTF8) return false;
  Text->SendScintilla(B::SCI_ALLOCATELINECHARACTERINDEX, (unsigned long)B::SC_LINECHARACTERINDEX_UTF32);
  return (Text->SendScintilla(B::SCI_GETLINECHARACTERINDEX) & B::SC_LINECHARACTERINDEX_UTF32) != 0;
}

long Length(const QsciScintillaBase* Text) { return Text->SendScintilla(B::SCI_GETLENGTH); }

// Number of characters before the line's start. Line may equal the line count, which gives the
// total for the document.
long LineIndex(const QsciScintillaBase* Text, long Line) {
  return Text->SendScintilla(B::SCI_INDEXPOSITIONFROMLINE, (unsigned long)Line, long(B::SC_LINECHARACTERINDEX_UTF32));
}

}  // namespace

// Byte position to character offset; positions outside the text are clamped. Say a line "añb" plus
// a line feed starts at byte 10 with 9 characters before it, and the next line starts at byte 15
// with 13 before it. Position 13 is 3 bytes from the start and 2 from the end, so the 2 characters
// up to byte 15 are taken from 13, giving 11.
int CharacterOffset(const QsciScintillaBase* Text, long Position) {
  Position = std::clamp(Position, 0L, Length(Text));
  if (!HasCharacterIndex(Text)) return int(Position);
  // Counted from the nearer end of the line: a key at the end of a long
  // line costs what one at its start does.
  const long line = Text->SendScintilla(B::SCI_LINEFROMPOSITION, (unsigned long)Position);
  const long start = Text->SendScintilla(B::SCI_POSITIONFROMLINE, (unsigned long)line);
  long next = Text->SendScintilla(B::SCI_POSITIONFROMLINE, (unsigned long)(line + 1));
  // A result below Position cannot be the end of this line, so the document's end takes its place.
  if (next < Position) next = Length(Text);
  if (Position - start <= next - Position)
    return int(LineIndex(Text, line) + Text->SendScintilla(B::SCI_COUNTCHARACTERS, (unsigned long)start, Position));
  return int(LineIndex(Text, line + 1) - Text->SendScintilla(B::SCI_COUNTCHARACTERS, (unsigned long)Position, next));
}

// The inverse of CharacterOffset, walking whole characters from the nearer end of the line. In the
// example there, offset 11 lies 2 characters from either end; the tie goes to the start, and two
// characters on from byte 10 is byte 13.
long CharacterPosition(const QsciScintillaBase* Text, int Offset) {
  if (!HasCharacterIndex(Text)) return std::clamp(long(Offset), 0L, Length(Text));
  // The clamp keeps the line lookup within the index; an offset equal to the count maps to the
  // document's end.
  Offset = std::clamp(Offset, 0, CharacterCount(Text));
  const long line = Text->SendScintilla(B::SCI_LINEFROMINDEXPOSITION, (unsigned long)Offset,
                                        long(B::SC_LINECHARACTERINDEX_UTF32));
  const long start = Text->SendScintilla(B::SCI_POSITIONFROMLINE, (unsigned long)line);
  const long before = LineIndex(Text, line), after = LineIndex(Text, line + 1);
  if (Offset == before) return start;
  long next = Text->SendScintilla(B::SCI_POSITIONFROMLINE, (unsigned long)(line + 1));
  if (next < start) next = Length(Text);
  if (Offset - before <= after - Offset)
    return Text->SendScintilla(B::SCI_POSITIONRELATIVE, (unsigned long)start, long(Offset - before));
  return Text->SendScintilla(B::SCI_POSITIONRELATIVE, (unsigned long)next, -long(after - Offset));
}

int CharacterCount(const QsciScintillaBase* Text) {
  if (!HasCharacterIndex(Text)) return int(Length(Text));
  // The index's entry after the last line is the count of them all.
  return int(LineIndex(Text, Text->SendScintilla(B::SCI_GETLINECOUNT)));
}

TTextControlAccessible::TTextControlAccessible(TTavikTextControl* Control)
    : QAccessibleWidget(Control, QAccessible::EditableText) {}

// The cast holds because the constructor accepts no other kind of widget.
TTavikTextControl* TTextControlAccessible::Control() const { return static_cast<TTavikTextControl*>(widget()); }

// Qt finds the text interfaces through this call. Each cast to the exact interface must come
// before the conversion to void*, since the bases lie at different addresses within the object.
void* TTextControlAccessible::interface_cast(QAccessible::InterfaceType Type) {
  if (Type == QAccessible::TextInterface) return static_cast<QAccessibleTextInterface*>(this);
  if (Type == QAccessible::EditableTextInterface) return static_cast<QAccessibleEditableTextInterface*>(this);
  return QAccessibleWidget::interface_cast(Type);
}

QAccessible::State TTextControlAccessible::state() const {
  QAccessible::State state = QAccessibleWidget::state();
  const bool readOnly = Control()->isReadOnly();
  state.readOnly = readOnly;
  state.editable = !readOnly;
  state.multiLine = true;
  state.selectableText = true;
  return state;
}

void TTextControlAccessible::selection(int SelectionIndex, int* StartOffset, int* EndOffset) const {
  *StartOffset = *EndOffset = 0;
  // The outputs are already zero here, so an unknown index or an empty selection reads as 0..0.
  if (SelectionIndex != 0 || selectionCount() == 0) return;
  *StartOffset = CharacterOffset(Control(), Control()->SendScintilla(B::SCI_GETSELECTIONSTART));
  *EndOffset = CharacterOffset(Control(), Control()->SendScintilla(B::SCI_GETSELECTIONEND));
}

int TTextControlAccessible::selectionCount() const { return Control()->HasSelection() ? 1 : 0; }

void TTextControlAccessible::addSelection(int StartOffset, int EndOffset) { setSelection(0, StartOffset, EndOffset); }

// The caret stays where it is; only the selected range collapses onto it.
void TTextControlAccessible::removeSelection(int SelectionIndex) {
  if (SelectionIndex == 0)
    Control()->SendScintilla(B::SCI_SETEMPTYSELECTION, Control()->SendScintilla(B::SCI_GETCURRENTPOS));
}

void TTextControlAccessible::setSelection(int SelectionIndex, int StartOffset, int EndOffset) {
  if (SelectionIndex != 0) return;
  // StartOffset becomes the anchor and EndOffset the caret. Both are clamped, so the negative
  // values to which SCI_SETSEL gives special meanings never reach it.
  Control()->SendScintilla(B::SCI_SETSEL, (unsigned long)CharacterPosition(Control(), StartOffset),
                           CharacterPosition(Control(), EndOffset));
}

int TTextControlAccessible::cursorPosition() const {
  return CharacterOffset(Control(), Control()->SendScintilla(B::SCI_GETCURRENTPOS));
}

void TTextControlAccessible::setCursorPosition(int Position) {
  Control()->SendScintilla(B::SCI_GOTOPOS, (unsigned long)CharacterPosition(Control(), Position));
}

QString TTextControlAccessible::text(int StartOffset, int EndOffset) const {
  // -1 for the end, as the bus has it.
  if (EndOffset < 0) EndOffset = characterCount();
  const long start = CharacterPosition(Control(), StartOffset), end = CharacterPosition(Control(), EndOffset);
  // The cut to end - start bytes keeps anything the returned buffer holds beyond the range, such
  // as a terminating zero, out of the string.
  return end > start ? QString::fromUtf8(Control()->bytes(int(start), int(end)).left(int(end - start))) : QString();
}

// Sets Start and End to the byte range, End exclusive, of the piece containing Position. At the
// document's end the character and word pieces are empty.
void TTextControlAccessible::PieceAt(long Position, QAccessible::TextBoundaryType Boundary, long& Start,
                                     long& End) const {
  const TTavikTextControl* c = Control();
  const long length = Length(c);
  switch (Boundary) {
    case QAccessible::CharBoundary:
      Start = Position;
      End = Position < length ? c->SendScintilla(B::SCI_POSITIONAFTER, (unsigned long)Position) : Position;
      break;
    case QAccessible::WordBoundary:
      // A run of word characters, of white space or of other characters.
      End = c->SendScintilla(B::SCI_WORDENDPOSITION, (unsigned long)Position, 0L);
      // The start is searched back from End, not from Position, because a backward search looks at
      // the character before it. In "foo bar" with Position 4, End is 7 and the search from there
      // gives 4; from 4 it would run over the space to 3.
      Start = End > Position ? c->SendScintilla(B::SCI_WORDSTARTPOSITION, (unsigned long)End, 0L) : Position;
      Start = std::min(Start, Position);
      break;
    case QAccessible::NoBoundary:
      Start = 0;
      End = length;
      break;
    default: {
      // A script's sentences and paragraphs are its lines; a line ends
      // after its line break.
      const long line = c->SendScintilla(B::SCI_LINEFROMPOSITION, (unsigned long)Position);
      Start = c->SendScintilla(B::SCI_POSITIONFROMLINE, (unsigned long)line);
      End = c->SendScintilla(B::SCI_POSITIONFROMLINE, (unsigned long)(line + 1));
      if (End < Start) End = length;
      break;
    }
  }
}

// Both offsets are set even when the range is empty and the text is too.
QString TTextControlAccessible::Piece(long Start, long End, int* StartOffset, int* EndOffset) const {
  *StartOffset = CharacterOffset(Control(), Start);
  *EndOffset = CharacterOffset(Control(), End);
  return End > Start ? QString::fromUtf8(Control()->bytes(int(Start), int(End)).left(int(End - Start))) : QString();
}

QString TTextControlAccessible::textAtOffset(int Offset, QAccessible::TextBoundaryType Boundary, int* StartOffset,
                                             int* EndOffset) const {
  long start = 0, end = 0;
  PieceAt(CharacterPosition(Control(), Offset), Boundary, start, end);
  return Piece(start, end, StartOffset, EndOffset);
}

QString TTextControlAccessible::textBeforeOffset(int Offset, QAccessible::TextBoundaryType Boundary,
                                                 int* StartOffset, int* EndOffset) const {
  long start = 0, end = 0;
  PieceAt(CharacterPosition(Control(), Offset), Boundary, start, end);
  // Nothing precedes the first piece, and the whole text has no neighbour: the answer is an empty
  // piece at 0.
  if (start == 0 || Boundary == QAccessible::NoBoundary) return Piece(0, 0, StartOffset, EndOffset);
  // One character back from the piece's start lies in the preceding piece. For words in "foo bar",
  // offset 5 finds 4..7, steps to 3 and returns the space.
  PieceAt(Control()->SendScintilla(B::SCI_POSITIONBEFORE, (unsigned long)start), Boundary, start, end);
  return Piece(start, end, StartOffset, EndOffset);
}

QString TTextControlAccessible::textAfterOffset(int Offset, QAccessible::TextBoundaryType Boundary, int* StartOffset,
                                                int* EndOffset) const {
  const long length = Length(Control());
  long start = 0, end = 0;
  PieceAt(CharacterPosition(Control(), Offset), Boundary, start, end);
  if (end >= length || Boundary == QAccessible::NoBoundary) return Piece(length, length, StartOffset, EndOffset);
  // End is exclusive, so it is already the first position of the following piece.
  PieceAt(end, Boundary, start, end);
  return Piece(start, end, StartOffset, EndOffset);
}

int TTextControlAccessible::characterCount() const { return CharacterCount(Control()); }

QRect TTextControlAccessible::characterRect(int Offset) const {
  const TTavikTextControl* c = Control();
  const long position = CharacterPosition(c, Offset);
  const long after = c->SendScintilla(B::SCI_POSITIONAFTER, (unsigned long)position);
  const int x = int(c->SendScintilla(B::SCI_POINTXFROMPOSITION, 0UL, position));
  const int y = int(c->SendScintilla(B::SCI_POINTYFROMPOSITION, 0UL, position));
  // The next character's x gives the width only on the same line. At a line break or the
  // document's end, the control's general character width is used.
  const bool sameLine = after > position && c->SendScintilla(B::SCI_LINEFROMPOSITION, (unsigned long)after) ==
                                                c->SendScintilla(B::SCI_LINEFROMPOSITION, (unsigned long)position);
  const int width = sameLine ? int(c->SendScintilla(B::SCI_POINTXFROMPOSITION, 0UL, after)) - x : c->CharWidth();
  const int height =
      int(c->SendScintilla(B::SCI_TEXTHEIGHT, c->SendScintilla(B::SCI_LINEFROMPOSITION, (unsigned long)position)));
  return QRect(c->viewport()->mapToGlobal(QPoint(x, y)), QSize(std::max(1, width), height));
}

int TTextControlAccessible::offsetAtPoint(const QPoint& Point) const {
  const QPoint local = Control()->viewport()->mapFromGlobal(Point);
  const long position =
      Control()->SendScintilla(B::SCI_POSITIONFROMPOINTCLOSE, (unsigned long)local.x(), long(local.y()));
  // Scintilla reports a negative position when the point is not close to any text, and that
  // becomes -1.
  return position < 0 ? -1 : CharacterOffset(Control(), position);
}

void TTextControlAccessible::scrollToSubstring(int StartIndex, int EndIndex) {
  // The second argument is the one SCI_SCROLLRANGE favours, so the start stays in view when the
  // range does not fit.
  Control()->SendScintilla(B::SCI_SCROLLRANGE, (unsigned long)CharacterPosition(Control(), EndIndex),
                           CharacterPosition(Control(), StartIndex));
}

QString TTextControlAccessible::attributes(int, int* StartOffset, int* EndOffset) const {
  // One run without attributes: a reader that walks the runs steps over
  // the whole text at once.
  *StartOffset = 0;
  *EndOffset = characterCount();
  return {};
}

void TTextControlAccessible::deleteText(int StartOffset, int EndOffset) { replaceText(StartOffset, EndOffset, {}); }

void TTextControlAccessible::insertText(int Offset, const QString& Text) { replaceText(Offset, Offset, Text); }

void TTextControlAccessible::replaceText(int StartOffset, int EndOffset, const QString& Text) {
  TTavikTextControl* c = Control();
  if (c->isReadOnly()) return;
  // An end before the start gives an empty range at the start, so -1 does not mean the text's end
  // here as it does in text(). Both positions are computed before the change, while the offsets
  // still fit the text.
  const long start = CharacterPosition(c, StartOffset), end = CharacterPosition(c, std::max(StartOffset, EndOffset));
  const QByteArray bytes = Text.toUtf8();
  c->WithChangesAnnouncedAfter([&] {
    // The undo step closes when the lambda returns, so removal and insertion are undone together.
    TUndoBlock undo(c);
    c->SendScintilla(B::SCI_SETTARGETRANGE, (unsigned long)start, end);
    // The length is passed in bytes, so zero characters within the text do not cut it short.
    c->SendScintilla(B::SCI_REPLACETARGET, (unsigned long)bytes.size(), bytes.constData());
  });
}
