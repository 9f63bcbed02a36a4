/*
 * Implements a single-line text edit, a row that puts a caption and an optional control beside it,
 * and the timer that blinks its caret. Key presses that change the text open a TUserEdit scope and
 * pass the new text to UserChanged, which records the undo step before ApplyText stores the text
 * and fires OnChange. SetText goes straight to ApplyText and drops the history, while Undo and
 * Redo go through Restore. Painting also decides the scroll offset, which mouse hit tests then
 * read. The caret timer lives only between two start-up stages, so edits check its pointer before
 * use.
 */
#include "ide/controls/component_edit.h"

#include <QApplication>
#include <QBoxLayout>
#include <QClipboard>
#include <QKeyEvent>
#include <QPainter>
#include <algorithm>

#include "core/initializations.h"
#include "ide/controls/colors.h"
#include "ide/controls/component_theme.h"
#include "ide/controls/fonthelpers.h"

TCaretFlasher* EditCaretFlasher = nullptr;

namespace {

// In milliseconds. A tick repaints and so flips the caret, which makes a full blink last one
// second.
constexpr int FlashInterval = 500;

// UTF-8 continuation bytes have the bit form 10xxxxxx. In the two bytes C3 A9 of one character, C3
// masks to C0 and starts it, while A9 masks to 80 and continues it.
bool IsContinuation(char C) { return (static_cast<unsigned char>(C) & 0xC0) == 0x80; }

// Steps past the byte at P and then past its continuation bytes: from 0 in C3 A9 it goes to 1,
// sees A9 and returns 2. At or beyond the end it returns the size.
int NextChar(const std::string& S, int P) {
  if (P >= int(S.size())) return int(S.size());
  ++P;
  while (P < int(S.size()) && IsContinuation(S[size_t(P)])) ++P;
  return P;
}

// The mirror of NextChar: from 2 in C3 A9 it lands on A9, goes on to C3 and returns 0.
int PrevChar(const std::string& S, int P) {
  if (P <= 0) return 0;
  --P;
  while (P > 0 && IsContinuation(S[size_t(P)])) --P;
  return P;
}

QString ToQ(const std::string& S) { return QString::fromUtf8(S.data(), qsizetype(S.size())); }

// The editing keys the edit answers itself, before any window's shortcut of
// the same keys (the Edit menu's act on the script, undo and redo too).
QKeySequence::StandardKey EditingKey(const QKeyEvent* Event) {
  for (QKeySequence::StandardKey key : {QKeySequence::SelectAll, QKeySequence::Copy, QKeySequence::Cut,
                                        QKeySequence::Paste, QKeySequence::Undo, QKeySequence::Redo})
    if (Event->matches(key)) return key;
  return QKeySequence::UnknownKey;
}

}  // namespace

// Border and selection colours are read from the theme here, once, while paintEvent reads the
// background and font colours at each paint. The theme must exist before an edit is created.
TTavikEdit::TTavikEdit(QWidget* Parent)
    : QWidget(Parent),
      ColorBorder(TavikComponentTheme->ColorBackground),
      ColorBorderActive(TavikComponentTheme->ColorActive),
      ColorSelection(TavikComponentTheme->ColorActive) {
  setAttribute(Qt::WA_OpaquePaintEvent);
  setCursor(Qt::IBeamCursor);
  setFocusPolicy(Qt::StrongFocus);
  setAttribute(Qt::WA_InputMethodEnabled);
  CalculateHeight();
}

TTavikEdit::~TTavikEdit() {
  // The flasher keeps plain pointers, so a dying edit must leave its list before the next tick.
  if (EditCaretFlasher != nullptr) EditCaretFlasher->Remove(this);
}

int TTavikEdit::TextWidth(const std::string& Text) const {
  QFont font = this->font();
  return QFontMetrics(font).horizontalAdvance(ToQ(Text));
}

void TTavikEdit::CalculateHeight() {
  QFont font = this->font();
  font.setPointSize(GetFontSize(this, 1));
  setFixedHeight(QFontMetrics(font).height() + 2 * BorderWidth);
  // The cache compares only text, so widths measured in the old font would otherwise still count
  // as current.
  FPaintCache = {};
}

void TTavikEdit::changeEvent(QEvent* Event) {
  if (Event->type() == QEvent::FontChange) CalculateHeight();
  QWidget::changeEvent(Event);
}

// The cache key is the measured prefix itself, so an edit behind the caret costs no new
// measurement. Each use has its own slot, so that the caret and the two selection ends don't evict
// one another within one paint.
int TTavikEdit::CachedWidth(EPaintCache Entry, int Length) {
  auto& [text, width] = FPaintCache[Entry];
  const std::string part = FText.substr(0, size_t(std::clamp(Length, 0, int(FText.size()))));
  if (part != text || (part.empty() && width != 0)) {
    text = part;
    width = TextWidth(part);
  }
  return width;
}

void TTavikEdit::SetText(const std::string& Text) {
  FUndo.clear();
  FRedo.clear();
  FRunKind = EEditKind::OTHER;
  ApplyText(Text);
  // Set by a handler in the middle of a user edit: what the edit changes
  // after it is undone back to this text.
  if (FEditDepth > 0) {
    // Taken after ApplyText, which may have pulled the caret back to fit the new text.
    FBeforeEdit = State();
    // The next UserChanged then opens a fresh step. If none follows, the closing TUserEdit leaves
    // the emptied FUndo alone instead of reading its last element.
    FEditRecorded = false;
  }
}

// The common end of programmatic, user and undo changes. Text and caret are both settled before
// OnChange fires, so a handler sees them agree.
void TTavikEdit::ApplyText(const std::string& Text) {
  FText = Text;
  FCaretPos = std::min(FCaretPos, int(FText.size()));
  update();
  if (OnChange) OnChange(this);
}

// Only the outermost scope takes the snapshot and sets the kind. Typing over a selection opens
// TYPING first, and the OTHER scope inside DeleteSelection just raises the depth.
TTavikEdit::TUserEdit::TUserEdit(TTavikEdit& Edit, EEditKind Kind) : FEdit(Edit) {
  if (Edit.FEditDepth++ > 0) return;
  Edit.FBeforeEdit = Edit.State();
  Edit.FEditKind = Kind;
  Edit.FEditRecorded = false;
}

TTavikEdit::TUserEdit::~TUserEdit() {
  if (--FEdit.FEditDepth > 0 || !FEdit.FEditRecorded) return;
  // After is written when the outermost scope closes, with the final caret and selection. When the
  // edit continued a run, this is the earlier step: its Before stays and its After moves on.
  FEdit.FUndo.back().After = FEdit.State();
  FEdit.FRunKind = FEdit.FEditKind;
  FEdit.FRunCaret = FEdit.FCaretPos;
}

// Callers move the caret before calling this, because the handlers fire from inside it.
void TTavikEdit::UserChanged(const std::string& Text) {
  // The first change of an edit opens its undo step, unless the edit goes
  // on the run of the step before.
  if (FEditDepth > 0 && !FEditRecorded) {
    FEditRecorded = true;
    const TState& before = FBeforeEdit;
    // Typing a, b, c into an empty edit gives one step: a leaves the caret at 1, b starts at 1
    // with the same kind and joins it, and so does c. A selection, a moved caret or another kind
    // starts a new step.
    const bool goesOn = FEditKind != EEditKind::OTHER && FEditKind == FRunKind && before.CaretPos == FRunCaret &&
                        before.SelectionStart == before.SelectionEnd && !FUndo.empty();
    // The second state is a placeholder until ~TUserEdit fills in After.
    if (!goesOn) FUndo.push_back({before, before});
    // A new edit branches off here, so the undone steps no longer fit the text.
    FRedo.clear();
  }
  ApplyText(Text);
  if (OnUserChange) OnUserChange(this);
}

// Bypasses UserChanged, so that stepping through the history neither records a step nor clears the
// redo list.
void TTavikEdit::Restore(TState State) {
  // Typing after an undo must open its own step rather than extend the one now on top.
  FRunKind = EEditKind::OTHER;
  FSelecting = false;
  FSelectionStart = State.SelectionStart;
  FSelectionEnd = State.SelectionEnd;
  FCaretPos = State.CaretPos;
  ApplyText(State.Text);
  if (OnUserChange) OnUserChange(this);
}

void TTavikEdit::Undo() {
  if (FUndo.empty()) return;
  // The step changes stacks before Restore fires the handlers, so a handler already finds the
  // history in its new position.
  FRedo.push_back(std::move(FUndo.back()));
  FUndo.pop_back();
  Restore(FRedo.back().Before);
}

void TTavikEdit::Redo() {
  if (FRedo.empty()) return;
  FUndo.push_back(std::move(FRedo.back()));
  FRedo.pop_back();
  Restore(FUndo.back().After);
}

void TTavikEdit::SetHintText(const std::string& Text) {
  if (Text == FHintText) return;
  FHintText = Text;
  update();
}

// The caret stays where it is; DeleteSelection allows for that.
void TTavikEdit::SelectAll() {
  FRunKind = EEditKind::OTHER;
  FSelecting = false;
  FSelectionStart = 0;
  FSelectionEnd = int(FText.size());
  update();
}

// An equal pair means no selection, whatever its value. This doesn't repaint; its callers in the
// edit see to that.
void TTavikEdit::ClearSelection() { FSelectionStart = FSelectionEnd = 0; }

std::string TTavikEdit::GetSelectedText() const {
  // A drag to the left leaves the start greater than the end, so the two are ordered first.
  const int a = std::min(FSelectionStart, FSelectionEnd), b = std::max(FSelectionStart, FSelectionEnd);
  return FText.substr(size_t(a), size_t(b - a));
}

void TTavikEdit::SetCaretPos(int Pos) {
  // Any caret placement ends the undo run, even one that lands on the same position.
  FRunKind = EEditKind::OTHER;
  // Clamps to the text but doesn't look for a character start. The key and mouse handlers pass
  // positions that are already character boundaries.
  FCaretPos = std::clamp(Pos, 0, int(FText.size()));
  update();
}

int TTavikEdit::CharIndexAt(int X) const {
  // Starts from the scroll offset of the last paint. With offset 4 and characters 10 pixels wide,
  // X 8 gives 0 because the first middle is at 9, and X 10 gives 1.
  int x = FTextOffset;
  for (int i = 0; i < int(FText.size()); i = NextChar(FText, i)) {
    const int w = TextWidth(FText.substr(size_t(i), size_t(NextChar(FText, i) - i)));
    x += w;
    if (x - w / 2 >= X) return i;
  }
  return int(FText.size());
}

void TTavikEdit::InsertChar(const std::string& Char) {
  // Without the unsigned cast, the lead byte of a non-ASCII character would be negative where char
  // is signed, and would be dropped as a control character.
  if (Char.empty() || static_cast<unsigned char>(Char[0]) < 32) return;
  // Opened before the selection is deleted, so that deletion and typed character undo together.
  TUserEdit edit(*this, EEditKind::TYPING);
  if (HasSelection()) DeleteSelection();
  std::string text = FText;
  text.insert(size_t(FCaretPos), Char);
  FCaretPos += int(Char.size());
  UserChanged(text);
}

void TTavikEdit::InsertText(const std::string& Text, bool ReplaceSelection) {
  // OTHER never joins a run, so each paste is an undo step of its own, including the selection it
  // replaced.
  TUserEdit edit(*this, EEditKind::OTHER);
  if (ReplaceSelection) DeleteSelection();
  std::string text = FText;
  text.insert(size_t(FCaretPos), Text);
  FCaretPos += int(Text.size());
  UserChanged(text);
}

void TTavikEdit::DeleteCharBeforeCaret() {
  if (FCaretPos <= 0 || int(FText.size()) < FCaretPos) return;
  TUserEdit edit(*this, EEditKind::BACKSPACE);
  const int start = PrevChar(FText, FCaretPos);
  std::string text = FText;
  text.erase(size_t(start), size_t(FCaretPos - start));
  FCaretPos = start;
  UserChanged(text);
}

void TTavikEdit::DeleteSelection() {
  if (!HasSelection()) return;
  TUserEdit edit(*this, EEditKind::OTHER);
  const int a = std::min(FSelectionStart, FSelectionEnd), b = std::max(FSelectionStart, FSelectionEnd);
  std::string text = FText;
  text.erase(size_t(a), size_t(b - a));
  // After a drag from 2 to 8 the caret is at 8 and must move back 6, to 2. After a drag from 8 to
  // 2 it already stands at the left end.
  if (FSelectionStart < FSelectionEnd) FCaretPos -= b - a;
  // After SelectAll the caret can be anywhere: at 3 in a text of 10 the subtraction gives -7,
  // which becomes 0.
  FCaretPos = std::clamp(FCaretPos, 0, int(text.size()));
  // The old offsets refer to the old text, so they go before the handlers run.
  ClearSelection();
  UserChanged(text);
}

void TTavikEdit::SelectWordAtCaret() {
  ClearSelection();
  // Read as a 1-based index, the caret offset names the character just left of the caret. At 0
  // there is none, and nothing is selected.
  const int len = int(FText.size()), p = FCaretPos;
  if (len > 0 && p >= 1 && p <= len) {
    // 1-based character indexes, as the word rule is stated over them.
    auto blank = [this](int i) { return static_cast<unsigned char>(FText[size_t(i - 1)]) <= ' '; };
    // The 1-based index of a blank equals the offset just after it. In "foo bar" with the caret at
    // 5, the scan back stops at the blank 4 and the scan forward meets none, so 4 to 7 selects
    // "bar".
    int start = 0;
    for (int i = p; i >= 1; --i)
      if (blank(i)) {
        start = i;
        break;
      }
    int end = len;
    for (int i = p; i <= len; ++i)
      if (blank(i)) {
        end = i - 1;
        break;
      }
    FSelectionStart = start;
    FSelectionEnd = end;
    FCaretPos = end;
  }
  update();
}

bool TTavikEdit::event(QEvent* Event) {
  if (Event->type() == QEvent::ShortcutOverride &&
      EditingKey(static_cast<QKeyEvent*>(Event)) != QKeySequence::UnknownKey) {
    // Once accepted, Qt sends the key on as an ordinary key press, which keyPressEvent handles,
    // instead of triggering the shortcut.
    Event->accept();
    return true;
  }
  return QWidget::event(Event);
}

void TTavikEdit::keyPressEvent(QKeyEvent* Event) {
  const bool ctrl = Event->modifiers() & Qt::ControlModifier;
  const int key = Event->key();
  const QKeySequence::StandardKey editing = EditingKey(Event);
  if (editing == QKeySequence::SelectAll) {
    SelectAll();
  } else if (editing == QKeySequence::Copy || editing == QKeySequence::Cut) {
    // Nothing selected leaves the clipboard as it is.
    if (HasSelection()) QApplication::clipboard()->setText(ToQ(GetSelectedText()));
    if (editing == QKeySequence::Cut) DeleteSelection();
  } else if (editing == QKeySequence::Paste) {
    InsertText(QApplication::clipboard()->text().toStdString(), true);
  } else if (editing == QKeySequence::Undo) {
    Undo();
  } else if (editing == QKeySequence::Redo) {
    Redo();
  } else if (key == Qt::Key_Backspace) {
    if (HasSelection())
      DeleteSelection();
    else
      DeleteCharBeforeCaret();
  } else if (key == Qt::Key_Left) {
    SetCaretPos(PrevChar(FText, FCaretPos));
  } else if (key == Qt::Key_Right) {
    SetCaretPos(NextChar(FText, FCaretPos));
  } else if (key == Qt::Key_Delete) {
    DeleteSelection();
  } else if (!Event->text().isEmpty() && !ctrl) {
    // The whole committed text, every byte of it; control characters are
    // consumed without effect.
    InsertChar(Event->text().toStdString());
  } else {
    // The base class ignores the event, which lets it travel on to the parent widget.
    QWidget::keyPressEvent(Event);
    return;
  }
  Event->accept();
}

void TTavikEdit::mousePressEvent(QMouseEvent* Event) {
  QWidget::mousePressEvent(Event);
  if (focusPolicy() != Qt::NoFocus) setFocus();
  // Qt delivers the second press of a double click as its own event.
  FDoubleClicked = false;
  const int p = CharIndexAt(int(Event->position().x()));
  SetCaretPos(p);
  FSelecting = true;
  // The start is the fixed anchor of a drag; moves and the release change only the end.
  FSelectionStart = FSelectionEnd = p;
}

void TTavikEdit::mouseMoveEvent(QMouseEvent* Event) {
  if (!FSelecting) return;
  const int p = CharIndexAt(int(Event->position().x()));
  SetCaretPos(p);
  FSelectionEnd = p;
  update();
}

void TTavikEdit::mouseReleaseEvent(QMouseEvent* Event) {
  // The release that ends a double click would otherwise overwrite the end of the word just
  // selected.
  if (FDoubleClicked) {
    FDoubleClicked = false;
    return;
  }
  FSelecting = false;
  FSelectionEnd = CharIndexAt(int(Event->position().x()));
}

void TTavikEdit::mouseDoubleClickEvent(QMouseEvent*) {
  FDoubleClicked = true;
  FSelecting = false;
  SelectWordAtCaret();
}

void TTavikEdit::focusInEvent(QFocusEvent* Event) {
  QWidget::focusInEvent(Event);
  if (EditCaretFlasher != nullptr) EditCaretFlasher->Add(this);
}

void TTavikEdit::focusOutEvent(QFocusEvent* Event) {
  QWidget::focusOutEvent(Event);
  if (EditCaretFlasher != nullptr) EditCaretFlasher->Remove(this);
  ClearSelection();
  update();
}

void TTavikEdit::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.fillRect(rect(), ToQColor(TavikComponentTheme->ColorBackground));
  const bool focused = hasFocus();
  int caretX = 0;
  if (!FText.empty()) {
    caretX = CachedWidth(TEXT, FCaretPos);
    const int visibleX = FTextOffset + CachedWidth(CARET_VISIBLE, FCaretPos);
    // Scrolls only when the caret has left the widget. At width 100, offset 4 and caret width 150
    // it would be at 154, so the offset becomes 100 - 4 - 150 = -54 and the caret shows at 96. A
    // caret width that fits resets the offset to 0.
    if (visibleX < 0 || visibleX > width()) FTextOffset = caretX > width() ? width() - 2 * BorderWidth - caretX : 0;
    // Zero stands for unscrolled and turns into the left padding.
    if (FTextOffset == 0) FTextOffset = 2 * BorderWidth;
    if (HasSelection()) {
      const int x1 = FTextOffset + CachedWidth(SEL_START, FSelectionStart);
      const int x2 = FTextOffset + CachedWidth(SEL_END, FSelectionEnd);
      // A QRect built from two points includes both corners, hence the subtracted ones: ends at 4
      // and 24 fill pixels 4 to 23.
      painter.fillRect(QRect(QPoint(std::min(x1, x2), BorderWidth), QPoint(std::max(x1, x2) - 1, height() - BorderWidth - 1)),
                       ToQColor(ColorSelection));
    }
    painter.setPen(ToQColor(TavikComponentTheme->ColorFont));
    painter.drawText(QRect(FTextOffset, 0, std::max(0, width() * 4), height()), Qt::AlignVCenter | Qt::AlignLeft,
                     ToQ(FText));
    // Covers scrolled text that runs into the two edge strips, so it must come after the text and
    // before the border.
    painter.fillRect(0, 0, 2, height(), ToQColor(TavikComponentTheme->ColorBackground));
    painter.fillRect(width() - 2, 0, 2, height(), ToQColor(TavikComponentTheme->ColorBackground));
  } else if (!FHintText.empty()) {
    QFont italic = font();
    italic.setItalic(true);
    painter.setFont(italic);
    painter.setPen(ToQColor(HintTextColor));
    painter.drawText(QRect(2 * BorderWidth, 0, width(), height()), Qt::AlignVCenter | Qt::AlignLeft, ToQ(FHintText));
    painter.setFont(font());
  }
  if (focused) {
    // Any repaint flips the caret, not just one from the timer.
    ++FCaretFlashCount;
    painter.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
    // Under XOR, white inverts the pixels below and black leaves them unchanged, so odd counts
    // show the caret and even ones hide it.
    painter.setPen(FCaretFlashCount % 2 == 1 ? Qt::white : Qt::black);
    const int x = FText.empty() ? 2 * BorderWidth : FTextOffset + caretX - 1;
    painter.drawLine(x, 2 * BorderWidth, x, height() - 2 * BorderWidth);
    painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
  }
  painter.setPen(ToQColor(focused ? ColorBorderActive : ColorBorder));
  painter.setBrush(Qt::NoBrush);
  // A one-pixel outline extends one pixel beyond the rectangle's size, so it is shrunk to keep the
  // right and bottom lines inside.
  painter.drawRect(rect().adjusted(0, 0, -1, -1));
}

void TCaretFlasher::Add(TTavikEdit* Edit) {
  if (std::find(FEdits.begin(), FEdits.end(), Edit) == FEdits.end()) FEdits.push_back(Edit);
  // The timer is made on first use and owned by the flasher, so the captured this cannot outlive
  // it.
  if (FTimer == nullptr) {
    FTimer = std::make_unique<QTimer>();
    FTimer->setInterval(FlashInterval);
    QObject::connect(FTimer.get(), &QTimer::timeout, [this] {
      for (TTavikEdit* edit : FEdits) edit->update();
    });
  }
  // Starting a running timer restarts its interval.
  FTimer->start();
}

void TCaretFlasher::Remove(TTavikEdit* Edit) {
  std::erase(FEdits, Edit);
  if (FEdits.empty() && FTimer != nullptr) FTimer->stop();
}

namespace {

void CreateCaretFlasher() { EditCaretFlasher = new TCaretFlasher(); }

void FreeCaretFlasher() {
  delete EditCaretFlasher;
  // Edits destroyed after this stage test the pointer and skip the flasher.
  EditCaretFlasher = nullptr;
}

}  // namespace

void RegisterEditCaretFlasher() {
  // The static initialiser runs once, so repeated calls register the two methods only once.
  static const bool registered = [] {
    AddInitMethod(4, &CreateCaretFlasher, "EditCaretFlasher", 0);
    AddInitMethod(5, &FreeCaretFlasher, "EditCaretFlasher", 0);
    return true;
  }();
  (void)registered;
}

namespace {

constexpr int LabelGap = 5;

// Paints its labeled edit's caption, left-aligned and vertically centred.
class TLabelPanel final : public QWidget {
public:
  TLabelPanel(TTavikLabeledEdit* Owner) : QWidget(Owner), FOwner(Owner) {}

protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setPen(ToQColor(TavikComponentTheme->ColorFont));
    // Reads the caption at paint time, so a changed caption needs only a repaint.
    painter.drawText(rect(), Qt::AlignLeft | Qt::AlignVCenter, QString::fromStdString(FOwner->Caption()));
  }

private:
  TTavikLabeledEdit* FOwner;
};

}  // namespace

TTavikLabeledEdit::TTavikLabeledEdit(QWidget* Parent) : QWidget(Parent) {
  // Not opaque: nothing here paints behind the caption and the gaps, so the
  // parent's background shows there (an opaque control that paints nothing
  // shows what was on screen before: a caption seen twice after a move).
  FRow = new QHBoxLayout(this);
  FRow->setContentsMargins(0, 0, 0, 0);
  FRow->setSpacing(LabelGap);
  LabelPanel = new TLabelPanel(this);
  Edit = new TTavikEdit(this);
  FRow->addWidget(LabelPanel);
  FRow->addWidget(Edit, 1);
  UpdateLabelWidth();
}

void TTavikLabeledEdit::SetCaption(const std::string& Caption) {
  FCaption = Caption;
  UpdateLabelWidth();
  LabelPanel->update();
}

void TTavikLabeledEdit::SetLabelMeasureText(const std::string& Text) {
  if (Text == FLabelMeasureText) return;
  FLabelMeasureText = Text;
  UpdateLabelWidth();
}

// With a measure text set, the caption no longer affects the width, and a longer one is not given
// more room.
void TTavikLabeledEdit::UpdateLabelWidth() {
  const std::string& text = FLabelMeasureText.empty() ? FCaption : FLabelMeasureText;
  LabelPanel->setFixedWidth(fontMetrics().horizontalAdvance(QString::fromStdString(text)));
}

void TTavikLabeledEdit::SetRightControl(QWidget* Control) {
  if (Control == FRightControl) return;
  if (FRightControl != nullptr) {
    FRow->removeWidget(FRightControl);
    // Without this the old control would remain a child of this widget and be deleted with it.
    FRightControl->setParent(nullptr);
  }
  FRightControl = Control;
  if (Control != nullptr) {
    Control->setParent(this);
    FRow->addWidget(Control);
    // Changing a widget's parent hides it, so it has to be shown again.
    Control->show();
  }
}

void TTavikLabeledEdit::changeEvent(QEvent* Event) {
  if (Event->type() == QEvent::FontChange) UpdateLabelWidth();
  QWidget::changeEvent(Event);
}
