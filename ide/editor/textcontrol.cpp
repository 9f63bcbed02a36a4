/*
 * Implements the editor's text control on top of QsciScintilla, with scroll bars, colours and
 * accessibility notices of its own. Lines and columns are 1-based in the public methods, columns
 * count bytes, and the component's positions are 0-based byte offsets. The component's change
 * notices drive the rest: they keep the longest line known, from which UpdateScrollBars sets the
 * horizontal range. WithChangesAnnouncedAfter holds these notices back while a change runs, has
 * HoldChange record them, then sends them and reports the net difference to assistive technology.
 * Scroll bars and view set each other, with FUpdatingBars breaking the circle.
 */
#include "ide/editor/textcontrol.h"

#include <Qsci/qscilexer.h>

#include <QAccessible>
#include <QResizeEvent>
#include <algorithm>
#include <string_view>
#include <utility>

#include "core/settings.h"
#include "ide/controls/colors.h"
#include "ide/controls/component_scrollbar.h"
#include "ide/controls/component_theme.h"
#include "ide/editor/textcontrol_accessible.h"

namespace {

// The component's own accessible interface counts the characters from the
// document's start for every question and every caret move, which makes a
// key at the end of a long file slow: our controls get one of their own.
QAccessibleInterface* TextControlAccessible(const QString&, QObject* Object) {
  // Null lets Qt ask the next factory. The cast fails while the base class is still being built,
  // since the object is not yet a TTavikTextControl then.
  auto* control = dynamic_cast<TTavikTextControl*>(Object);
  return control != nullptr ? new TTextControlAccessible(control) : nullptr;
}

// Every bit a change's own notice carries; the notices before a change
// carry others as well.
constexpr long ANNOUNCED_CHANGE_BITS =
    QsciScintillaBase::SC_MOD_INSERTTEXT | QsciScintillaBase::SC_MOD_DELETETEXT | QsciScintillaBase::SC_PERFORMED_USER |
    QsciScintillaBase::SC_PERFORMED_UNDO | QsciScintillaBase::SC_PERFORMED_REDO |
    QsciScintillaBase::SC_MULTISTEPUNDOREDO | QsciScintillaBase::SC_LASTSTEPINUNDOREDO |
    QsciScintillaBase::SC_STARTACTION | QsciScintillaBase::SC_MULTILINEUNDOREDO;

}  // namespace

// A mask of -1 means that nothing was changed and nothing is to be restored; this is the case
// while assistive technology is active, unless Always is set. The notices before a change still
// arrive because their own bits stay in the mask, and HoldChange depends on them.
TQuietTextChanges::TQuietTextChanges(QsciScintilla* Text, bool Always)
    : FText(Text),
      FMask(!Always && QAccessible::isActive() ? -1 : Text->SendScintilla(QsciScintillaBase::SCI_GETMODEVENTMASK)) {
  if (FMask >= 0)
    FText->SendScintilla(QsciScintillaBase::SCI_SETMODEVENTMASK, (unsigned long)(FMask & ~ANNOUNCED_CHANGE_BITS));
}

TQuietTextChanges::~TQuietTextChanges() {
  if (FMask >= 0) FText->SendScintilla(QsciScintillaBase::SCI_SETMODEVENTMASK, (unsigned long)FMask);
}

TTavikTextControl::TTavikTextControl(QWidget* Owner) : QsciScintilla(Owner) {
  // Installed after the component's factory (its base constructor installs
  // it), so this one is asked first. The interface the component made while
  // it was being built goes, so that the next query comes here.
  static const bool installed = (QAccessible::installFactory(TextControlAccessible), true);
  (void)installed;
  if (QAccessibleInterface* made = QAccessible::queryAccessibleInterface(this))
    QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(made));
  SendScintilla(SCI_SETCODEPAGE, SC_CP_UTF8);
  setUtf8(true);
  // Both bars must exist before the first UpdateScrollBars, which SetScrollPastEndOfFile and
  // ApplyFont call further down.
  VertScrollBar = new TTavikScrollBar(Qt::Vertical, this);
  HorzScrollBar = new TTavikScrollBar(Qt::Horizontal, this);
  VertScrollBar->ForwardWheelTo = viewport();
  HorzScrollBar->ForwardWheelTo = viewport();
  VertScrollBar->OnChange = [this] {
    // UpdateScrollBars moves the bar too; without the flag that would scroll the view in turn.
    if (!FUpdatingBars) SetTopLine(VertScrollBar->Position());
  };
  HorzScrollBar->OnChange = [this] {
    if (!FUpdatingBars) SetLeftColumn(HorzScrollBar->Position());
  };

  setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  SendScintilla(SCI_SETVSCROLLBAR, 0UL);
  SendScintilla(SCI_SETHSCROLLBAR, 0UL);
  setFrameStyle(QFrame::NoFrame);
  SetScrollPastEndOfFile(false);

  // Has to come before the theme's colours are read just below and in ApplyColors.
  EnsureTavikComponentTheme();
  FColor = TavikComponentTheme->ColorBackground;
  FFontColor = TavikComponentTheme->ColorFont;
  ApplyColors();

  QFont font(QString::fromStdString(TavikEditorDefaultFontName));
  if (TavikEditorDefaultFontName.empty()) font = QFont("monospace");
  font.setStyleHint(QFont::Monospace);
  // QFont does not accept a point size below 1.
  font.setPointSize(std::max(1, TavikEditorDefaultFontSize));
  FFont = font;
  // Goes through ApplyFont, so FFont has to be complete by now.
  SetFontAntialiasing(true);

  connect(this, &QsciScintillaBase::SCN_UPDATEUI, this, [this](int updated) {
    UpdateScrollBars();
    // Plain scrolling moves the bars but not the caret, so it is not reported.
    if (updated & (SC_UPDATE_CONTENT | SC_UPDATE_SELECTION)) TellCaret();
  });
  connect(this, &QsciScintillaBase::SCN_MODIFIED, this,
          [this](int position, int type, const char*, int length, int added, int, int, int, int, int) {
            // FHold is set only while WithChangesAnnouncedAfter runs its change; the notices it
            // sends later find it null and take the ordinary way below.
            if (FHold != nullptr && (type & (SC_MOD_BEFOREINSERT | SC_MOD_BEFOREDELETE)))
              HoldChange(position, type, length);
            bool grew = false;
            if (type & SC_MOD_INSERTTEXT) grew = MeasureLines(position, added);
            if (type & SC_MOD_DELETETEXT) grew = NoteDeletion(position);
            // Typing inside a line that is not the longest changes neither range, so the bars are
            // left alone.
            if (grew || added != 0) UpdateScrollBars();
            // The highlighter sets a fold level per line: one update for
            // all of them once it is done, not one per line.
            if ((type & SC_MOD_CHANGEFOLD) && !FBarsQueued) {
              FBarsQueued = true;
              // Bound to this control, so the queued call is dropped if the control is destroyed
              // first.
              QMetaObject::invokeMethod(
                  this,
                  [this] {
                    FBarsQueued = false;
                    UpdateScrollBars();
                  },
                  Qt::QueuedConnection);
            }
          });
}

TTavikTextControl::~TTavikTextControl() = default;

void TTavikTextControl::SetFontAntialiasing(bool Value) {
  FAntialiasing = Value;
  ApplyFont();
}

void TTavikTextControl::SetEditorFont(const QFont& Font) {
  FFont = Font;
  ApplyFont();
}

void TTavikTextControl::SetEditorFontSize(int PointSize) {
  if (PointSize < 1) return;
  QFont font = FFont;
  font.setPointSize(PointSize);
  SetEditorFont(font);
}

void TTavikTextControl::SetEditorFontName(const std::string& Name) {
  QFont font = FFont;
  font.setFamily(QString::fromStdString(Name));
  SetEditorFont(font);
}

void TTavikTextControl::ApplyFont() {
  QFont font = FFont;
  font.setStyleStrategy(FAntialiasing ? QFont::PreferAntialias : QFont::NoAntialias);
  // Keeps the smoothing choice in FFont, from which the size and name setters start.
  FFont = font;
  setFont(font);
  SendScintilla(SCI_SETFONTQUALITY,
                FAntialiasing ? (unsigned long)SC_EFF_QUALITY_LCD_OPTIMIZED : (unsigned long)SC_EFF_QUALITY_NON_ANTIALIASED);
  setMarginsFont(font);
  // A new font changes the character width and the lines that fit, and with them both ranges.
  UpdateScrollBars();
}

void TTavikTextControl::SetEditorColor(TColor Color) {
  FColor = Color;
  ApplyColors();
}

void TTavikTextControl::SetFontColor(TColor Color) {
  FFontColor = Color;
  ApplyColors();
}

void TTavikTextControl::ApplyColors() {
  setSelectionBackgroundColor(ToQColor(TavikComponentTheme->ColorActive));
  setPaper(ToQColor(FColor));
  setColor(ToQColor(FFontColor));
  setMarginsBackgroundColor(ToQColor(FColor));
  setMarginsForegroundColor(ToQColor(FFontColor));
  // With a lexer attached, all its styles (-1) take the background, while the text colours stay
  // the lexer's. Without one, the default style gets both colours directly.
  if (lexer() != nullptr) {
    lexer()->setDefaultPaper(ToQColor(FColor));
    lexer()->setPaper(ToQColor(FColor), -1);
  } else {
    SendScintilla(SCI_STYLESETBACK, STYLE_DEFAULT, ToQColor(FColor));
    SendScintilla(SCI_STYLESETFORE, STYLE_DEFAULT, ToQColor(FFontColor));
  }
}

void TTavikTextControl::SetScrollPastEndOfLine(bool Value) {
  FScrollPastEol = Value;
  UpdateScrollBars();
}

void TTavikTextControl::SetScrollPastEndOfFile(bool Value) {
  FScrollPastEof = Value;
  // The message means the opposite of Value: 1 stops scrolling at the last line, 0 lets it go on.
  SendScintilla(SCI_SETENDATLASTLINE, Value ? 0UL : 1UL);
  UpdateScrollBars();
}

std::string TTavikTextControl::Text() const {
  const long length = SendScintilla(SCI_GETLENGTH);
  // The cut keeps the result to the length asked for, and NUL bytes within it stay.
  return bytes(0, int(length)).toStdString().substr(0, size_t(length));
}

namespace {

// The line end the text starts with; a text without one keeps the mode.
int EolModeOf(const std::string& Text, int Current) {
  const size_t at = Text.find_first_of("\r\n");
  if (at == std::string::npos) return Current;
  if (Text[at] == '\n') return QsciScintillaBase::SC_EOL_LF;
  // `a\r\nb` gives CRLF and `a\rb` gives CR; a `\r` as the last character counts as CR too.
  return at + 1 < Text.size() && Text[at + 1] == '\n' ? QsciScintillaBase::SC_EOL_CRLF : QsciScintillaBase::SC_EOL_CR;
}

}  // namespace

void TTavikTextControl::SetText(const std::string& Text) {
  // Read-only keeps the user's hands off; the program's own text still goes
  // in (the component would drop it).
  const bool readOnly = isReadOnly();
  if (readOnly) SendScintilla(SCI_SETREADONLY, 0UL);
  {
    // By length, not as a C string: a NUL byte is text too, and the file
    // must come back out whole.
    TUndoBlock undo(this);
    // The target spans the whole document, so the replacement below swaps the full text at once.
    SendScintilla(SCI_SETTARGETRANGE, 0UL, SendScintilla(SCI_GETLENGTH));
    SendScintilla(SCI_REPLACETARGET, (unsigned long)Text.size(), Text.data());
  }
  // New lines follow the line ends the text came with.
  SendScintilla(SCI_SETEOLMODE, (unsigned long)EolModeOf(Text, int(SendScintilla(SCI_GETEOLMODE))));
  if (readOnly) SendScintilla(SCI_SETREADONLY, 1UL);
}

int TTavikTextControl::LineCount() const { return int(SendScintilla(SCI_GETLINECOUNT)); }

// Returns the line without its line break. A line outside 1 to LineCount() gives an empty string,
// just as an empty line does.
std::string TTavikTextControl::LineText(int Line) const {
  if (Line < 1 || Line > LineCount()) return {};
  const long start = SendScintilla(SCI_POSITIONFROMLINE, (unsigned long)(Line - 1));
  const long end = SendScintilla(SCI_GETLINEENDPOSITION, (unsigned long)(Line - 1));
  if (end <= start) return {};
  return bytes(int(start), int(end)).toStdString().substr(0, size_t(end - start));
}

int TTavikTextControl::CaretLine() const {
  return int(SendScintilla(SCI_LINEFROMPOSITION, (unsigned long)SendScintilla(SCI_GETCURRENTPOS))) + 1;
}

int TTavikTextControl::CaretColumn() const {
  const long pos = SendScintilla(SCI_GETCURRENTPOS);
  const long line = SendScintilla(SCI_LINEFROMPOSITION, (unsigned long)pos);
  // With a line starting at 10 and the caret at 14, the column is 5. A character of several UTF-8
  // bytes takes up as many columns.
  return int(pos - SendScintilla(SCI_POSITIONFROMLINE, (unsigned long)line)) + 1;
}

int TTavikTextControl::Offset(int Line, int Column) const {
  Line = std::clamp(Line, 1, LineCount());
  const long start = SendScintilla(SCI_POSITIONFROMLINE, (unsigned long)(Line - 1));
  const long end = SendScintilla(SCI_GETLINEENDPOSITION, (unsigned long)(Line - 1));
  // Keeps the position within the line: for a line from 10 to 14, column 99 gives 14 and column 0
  // gives 10.
  return int(std::clamp<long>(start + Column - 1, start, end));
}

// The reverse of Offset. A negative offset counts as 0; there is no upper limit for the column
// here.
void TTavikTextControl::OffsetToLineColumn(int Offset, int& Line, int& Column) const {
  const long line = SendScintilla(SCI_LINEFROMPOSITION, (unsigned long)std::max(0, Offset));
  Line = int(line) + 1;
  Column = int(std::max(0, Offset) - SendScintilla(SCI_POSITIONFROMLINE, (unsigned long)line)) + 1;
}

void TTavikTextControl::SetCaret(int Line, int Column) {
  // This message also drops the selection and scrolls the caret into view.
  SendScintilla(SCI_GOTOPOS, (unsigned long)Offset(Line, Column));
}

bool TTavikTextControl::HasSelection() const {
  return SendScintilla(SCI_GETSELECTIONSTART) != SendScintilla(SCI_GETSELECTIONEND);
}

void TTavikTextControl::SelectionBounds(int& StartLine, int& StartColumn, int& EndLine, int& EndColumn) const {
  // The start is the smaller position, whichever end the caret is at.
  OffsetToLineColumn(int(SendScintilla(SCI_GETSELECTIONSTART)), StartLine, StartColumn);
  OffsetToLineColumn(int(SendScintilla(SCI_GETSELECTIONEND)), EndLine, EndColumn);
}

// Counts display lines, so lines hidden by folding are left out; LinePixelTop and LineAtPixel
// convert to and from document lines.
int TTavikTextControl::TopLine() const { return int(SendScintilla(SCI_GETFIRSTVISIBLELINE)) + 1; }

void TTavikTextControl::SetTopLine(int Line) { SendScintilla(SCI_SETFIRSTVISIBLELINE, (unsigned long)std::max(0, Line - 1)); }

int TTavikTextControl::LinesInWindow() const { return int(SendScintilla(SCI_LINESONSCREEN)); }

int TTavikTextControl::CharWidth() const {
  // Several methods divide by this, hence the minimum of 1.
  return std::max(1, int(SendScintilla(SCI_TEXTWIDTH, (unsigned long)STYLE_DEFAULT, "W")));
}

int TTavikTextControl::LeftColumn() const { return int(SendScintilla(SCI_GETXOFFSET)) / CharWidth() + 1; }

void TTavikTextControl::SetLeftColumn(int Column) {
  // The reverse of LeftColumn: with 8 pixels per character, column 4 is offset 24, and 24 / 8 + 1
  // is 4 again.
  SendScintilla(SCI_SETXOFFSET, (unsigned long)(std::max(0, Column - 1) * CharWidth()));
}

int TTavikTextControl::CharsInWindow() const {
  int margins = 0;
  // The margins take their width from the viewport, so they are subtracted before counting
  // characters.
  for (int i = 0; i < 5; ++i) margins += int(SendScintilla(SCI_GETMARGINWIDTHN, (unsigned long)i));
  return std::max(0, (viewport()->width() - margins) / CharWidth());
}

int TTavikTextControl::LineHeightPixels() const { return std::max(1, int(SendScintilla(SCI_TEXTHEIGHT, 0UL))); }

int TTavikTextControl::LinePixelTop(int Line) const {
  const long visible = SendScintilla(SCI_VISIBLEFROMDOCLINE, (unsigned long)std::max(0, Line - 1));
  return int(visible - SendScintilla(SCI_GETFIRSTVISIBLELINE)) * LineHeightPixels();
}

int TTavikTextControl::LineAtPixel(int Y) const {
  // Lines start at 1, so 0 means that no line is there.
  if (Y < 0) return 0;
  const long visible = SendScintilla(SCI_GETFIRSTVISIBLELINE) + Y / LineHeightPixels();
  return int(SendScintilla(SCI_DOCLINEFROMVISIBLE, (unsigned long)visible)) + 1;
}

std::string TTavikTextControl::WordAt(int Line, int Column, int* Start, int* End) const {
  const std::string line = LineText(Line);
  // Both ends start in the gap before Column and move outward, so a column just after a word still
  // finds it. In `foo bar`, column 4 gives `foo` with Start 1 and End 4, End being the column
  // after the word. With no word on either side the result is empty and Start equals End.
  int s = std::clamp(Column, 1, int(line.size()) + 1) - 1, e = s;
  while (s > 0 && IsIdentChar((unsigned char)line[s - 1])) --s;
  while (e < int(line.size()) && IsIdentChar((unsigned char)line[e])) ++e;
  if (Start) *Start = s + 1;
  if (End) *End = e + 1;
  return line.substr(s, e - s);
}

void TTavikTextControl::WithChangesAnnouncedAfter(const std::function<void()>& Change) {
  // A nested call joins the hold that is running, so the outermost call announces everything.
  if (FHold != nullptr) {
    Change();
    return;
  }
  THold hold;
  // Asked once, so that the whole hold either collects the span or does not, even if this changes
  // midway.
  hold.Assistive = QAccessible::isActive();
  {
    FHold = &hold;
    // FHold points at a local variable, so it must be cleared on every way out, an exception
    // included. As `quiet` is declared later, it goes first: the event mask is back and the hold
    // is over before anything is announced.
    struct TRelease {
      TTavikTextControl* Control;
      ~TRelease() { Control->FHold = nullptr; }
    } release{this};
    TQuietTextChanges quiet(this, true);
    Change();
  }
  // Changes come one after the other: the lines a change added are the
  // difference between the line counts before it and before the next.
  const std::vector<THeldChange>& held = hold.Changes;
  for (size_t i = 0; i < held.size(); ++i) {
    const THeldChange& c = held[i];
    // If this change began with 10 lines and the next with 12, it added 2. The last one is
    // compared with the present count.
    const int linesAfter = i + 1 < held.size() ? held[i + 1].LinesBefore : LineCount();
    emit SCN_MODIFIED(c.Position, c.Type, nullptr, c.Length, linesAfter - c.LinesBefore, c.Line, 0, 0, 0, 0);
  }
  if (hold.Assistive && !held.empty()) TellAccessibility(hold);
}

namespace {

// Gives a view into the component's own buffer, not a copy, so it holds only until the text
// changes again. HoldChange therefore copies what it keeps.
std::string_view TextRange(const QsciScintillaBase* Text, long Start, long End) {
  if (End <= Start) return {};
  return {reinterpret_cast<const char*>(Text->SendScintilla(QsciScintillaBase::SCI_GETRANGEPOINTER,
                                                            (unsigned long)Start, End - Start)),
          size_t(End - Start)};
}

}  // namespace

// Runs on the notice before a change, while text about to be deleted can still be read and
// LineCount() still gives the old count. The span From to To covers what has been touched, in
// positions of the current text; Ahead and Known gather what stood there before the hold.
void TTavikTextControl::HoldChange(int Position, int Type, int Length) {
  THold& hold = *FHold;
  const bool insert = (Type & SC_MOD_BEFOREINSERT) != 0;
  if (hold.Assistive) {
    // The span grows over the text this change touches; what it takes in
    // from outside is as the assistive technology knows it still.
    const long end = insert ? Position : long(Position) + Length;
    if (hold.Changes.empty()) hold.From = hold.To = Position;
    if (Position < hold.From) {
      hold.Ahead.emplace_back(TextRange(this, Position, hold.From));
      hold.From = Position;
    }
    if (end > hold.To) {
      hold.Known += TextRange(this, hold.To, end);
      hold.To = end;
    }
    // Moves the end along with the text. Deleting `cd` from `abcdef` sets From and To to 2, stores
    // `cd` in Known, raises To to 4 and brings it back to 2. Inserting `X` there makes To 3, so
    // the span holds `X` where `cd` was.
    hold.To += insert ? Length : -Length;
  }
  const int performed = Type & (SC_PERFORMED_USER | SC_PERFORMED_UNDO | SC_PERFORMED_REDO);
  // Stored as the finished kind of change, since it is sent after the fact; the user, undo and
  // redo bits are carried over.
  hold.Changes.push_back({Position, (insert ? SC_MOD_INSERTTEXT : SC_MOD_DELETETEXT) | performed, Length, LineCount(),
                          int(SendScintilla(SCI_LINEFROMPOSITION, (unsigned long)Position))});
}

namespace {

bool IsUtf8Continuation(char C) { return TTavikTextControl::IsUtf8Continuation(static_cast<unsigned char>(C)); }

// The bytes two texts share at their start and, after that, at their end,
// both ending between characters.
std::pair<size_t, size_t> SharedEnds(std::string_view A, std::string_view B) {
  const size_t most = std::min(A.size(), B.size());
  size_t head = size_t(std::mismatch(A.begin(), A.begin() + long(most), B.begin()).first - A.begin());
  // Steps back to the start of a character. `é` and `è` share their first UTF-8 byte, and a cut
  // after it would leave half a character on both sides.
  while (head > 0 &&
         ((head < A.size() && IsUtf8Continuation(A[head])) || (head < B.size() && IsUtf8Continuation(B[head]))))
    head--;
  // Limited to what the head left over, so the two parts cannot overlap. From `aa` to `aaa` the
  // head is 2 and the tail 0, which leaves one inserted `a`.
  size_t tail = size_t(std::mismatch(A.rbegin(), A.rbegin() + long(most - head), B.rbegin()).first - A.rbegin());
  while (tail > 0 && IsUtf8Continuation(A[A.size() - tail])) tail--;
  return {head, tail};
}

}  // namespace

void TTavikTextControl::TellAccessibility(const THold& Hold) {
  std::string before;
  // Each later piece lies further to the left, so reading them backwards restores the order of the
  // text.
  for (auto piece = Hold.Ahead.rbegin(); piece != Hold.Ahead.rend(); ++piece) before += *piece;
  before += Hold.Known;
  // Read in place: for a single key's change this leaves the component's
  // gap where the key put it.
  const std::string_view now = TextRange(this, Hold.From, Hold.To);
  const auto [head, tail] = SharedEnds(before, now);
  const QString removed = QString::fromUtf8(before.data() + head, qsizetype(before.size() - tail - head));
  const QString inserted = QString::fromUtf8(now.data() + head, qsizetype(now.size() - tail - head));
  // Changes that cancel each other out, such as an insertion deleted again within the hold, are
  // not reported.
  if (removed.isEmpty() && inserted.isEmpty()) return;
  // From and head are byte counts, while the events take an offset in characters.
  const int offset = CharacterOffset(this, Hold.From + long(head));
  if (removed.isEmpty()) {
    QAccessibleTextInsertEvent event(this, offset, inserted);
    QAccessible::updateAccessibility(&event);
  } else if (inserted.isEmpty()) {
    QAccessibleTextRemoveEvent event(this, offset, removed);
    QAccessible::updateAccessibility(&event);
  } else {
    QAccessibleTextUpdateEvent event(this, offset, removed, inserted);
    QAccessible::updateAccessibility(&event);
  }
}

void TTavikTextControl::TellCaret() {
  if (!QAccessible::isActive()) return;
  const int offset = CharacterOffset(this, SendScintilla(SCI_GETCURRENTPOS));
  // The update notice also comes for content changes that leave the caret where it was; the last
  // offset told filters these out.
  if (offset == FToldCaret) return;
  FToldCaret = offset;
  QAccessibleTextCursorEvent event(this, offset);
  QAccessible::updateAccessibility(&event);
}

// Takes a 0-based line, unlike the public methods, and counts bytes without the line break.
int TTavikTextControl::LineLengthAt(long Line) const {
  return int(SendScintilla(SCI_GETLINEENDPOSITION, (unsigned long)Line) -
             SendScintilla(SCI_POSITIONFROMLINE, (unsigned long)Line));
}

// Raises the known maximum and tells whether it rose, which is what makes the caller update the
// bars.
bool TTavikTextControl::NoteLineLength(int Length) {
  if (Length <= FLongestLine) return false;
  FLongestLine = Length;
  return true;
}

bool TTavikTextControl::MeasureLines(long Position, int Added) {
  // Only the lines the insertion touched can have grown: a key costs the
  // same at the top and the end of any file.
  const long first = SendScintilla(SCI_LINEFROMPOSITION, (unsigned long)Position);
  bool grew = false;
  for (long line = first; line <= first + std::max(0, Added); ++line) grew |= NoteLineLength(LineLengthAt(line));
  return grew;
}

bool TTavikTextControl::NoteDeletion(long Position) {
  // The maximum stays a bound for what is left (a shorter line does not
  // make the range shrink, which would need a pass over every line); a
  // deleted line break can join two lines into a longer one.
  const int length = int(SendScintilla(SCI_GETLENGTH));
  // No line can be longer than the whole text, so clearing the text brings the maximum down to 0.
  if (FLongestLine > length) FLongestLine = length;
  return NoteLineLength(LineLengthAt(SendScintilla(SCI_LINEFROMPOSITION, (unsigned long)Position)));
}

void TTavikTextControl::UpdateScrollBars() {
  // Setting a bar's values can call back into the control, so a call from within this method
  // returns at once.
  if (VertScrollBar == nullptr || HorzScrollBar == nullptr || FUpdatingBars) return;
  FUpdatingBars = true;
  const int lines = LinesInWindow();
  // Folded lines are not counted. With 100 display lines and 30 in the window the maximum is 101,
  // or 130 when scrolling past the end is on.
  int vmax = int(SendScintilla(SCI_VISIBLEFROMDOCLINE, (unsigned long)LineCount())) + 1;
  if (FScrollPastEof) vmax += lines - 1;
  VertScrollBar->SetMin(1);
  VertScrollBar->SetMax(vmax);
  VertScrollBar->SetPageSize(lines);
  VertScrollBar->LargeChange = std::max(1, lines);
  VertScrollBar->SetPosition(TopLine());

  int hmax = LongestLine() + 1;
  // MaxLeftChar widens the range but does not limit it: a longer line keeps its own length.
  if (FScrollPastEol && hmax < MaxLeftChar + 1) hmax = MaxLeftChar + 1;
  const int chars = CharsInWindow();
  HorzScrollBar->SetMin(1);
  HorzScrollBar->SetMax(hmax);
  HorzScrollBar->SetPageSize(chars);
  HorzScrollBar->LargeChange = std::max(1, chars);
  HorzScrollBar->SetPosition(LeftColumn());
  FUpdatingBars = false;
}

void TTavikTextControl::PlaceScrollBars() {
  const int v = VertScrollBar->isVisibleTo(this) ? VertScrollBar->Thickness() : 0;
  const int h = HorzScrollBar->isVisibleTo(this) ? HorzScrollBar->Thickness() : 0;
  const int strip = RightStrip != nullptr ? RightStripWidth : 0;
  // Keeps the text clear of the bars and the strip; a hidden bar takes no room.
  setViewportMargins(0, 0, v + strip, h);
  VertScrollBar->setGeometry(width() - v, 0, v, height() - h);
  // The strip stands between text and bar: at a width of 400 with a bar of 16 and a strip of 20,
  // it starts at 364 and the bar at 384.
  if (RightStrip != nullptr) RightStrip->setGeometry(width() - v - strip, 0, strip, height() - h);
  HorzScrollBar->setGeometry(0, height() - h, width() - v, h);
}

void TTavikTextControl::resizeEvent(QResizeEvent* Event) {
  QsciScintilla::resizeEvent(Event);
  // Placing comes first because it sets the viewport's margins, and CharsInWindow reads the
  // viewport's width for the new range.
  PlaceScrollBars();
  UpdateScrollBars();
}

void TTavikTextControl::inputMethodEvent(QInputMethodEvent* Event) {
  // Composing a character can take several deletions and insertions; held together, they reach
  // assistive technology as one net change.
  WithChangesAnnouncedAfter([&] { QsciScintilla::inputMethodEvent(Event); });
}

void TTavikTextControl::showEvent(QShowEvent* Event) {
  QsciScintilla::showEvent(Event);
  PlaceScrollBars();
  UpdateScrollBars();
}
