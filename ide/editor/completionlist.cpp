/*
 * Provides the popup list behind code completion and the plugin that opens it and writes the
 * chosen text. The form does not take the keyboard focus; while shown it hooks the editor's keys,
 * and KeyDown moves the selection, edits filter text and document together, or calls a callback
 * such as OnValidate or OnCancel. A changed filter goes through OnSearchPosition, which can set
 * the item count and the row to select. The constructors here do not create the form, so a derived
 * class has to call CreateForm before it uses Form().
 */
#include "ide/editor/completionlist.h"

#include <QApplication>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QPainter>
#include <QScreen>
#include <algorithm>

#include "ide/controls/colors.h"
#include "ide/controls/component_scrollbar.h"
#include "ide/editor/editor.h"

namespace {

// Takes a single UTF-16 unit, so a character that needs two does not count. For ASCII, | 32 folds
// upper case to lower: 'A' (65) becomes 97.
bool IsIdentifierText(const QString& text) {
  if (text.size() != 1) return false;
  const QChar c = text[0];
  if (c.unicode() < 128) return c == '_' || (c >= '0' && c <= '9') || ((c.unicode() | 32) >= 'a' && (c.unicode() | 32) <= 'z');
  return c.isLetterOrNumber();
}

// Hides the form when the editor loses the focus to something else.
class TFocusWatch : public QObject {
public:
  explicit TFocusWatch(TTavikCompletionForm* Form) : FForm(Form) {}
  // Returns false so that the editor still gets the event.
  bool eventFilter(QObject*, QEvent* Event) override {
    if (Event->type() == QEvent::FocusOut && FForm->isVisible()) FForm->Close();
    return false;
  }

private:
  TTavikCompletionForm* FForm;
};

constexpr Qt::WindowFlags PopupFlags = Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint |
                                       Qt::WindowDoesNotAcceptFocus;

}  // namespace

// ---- item hint ----

TTavikCompletionItemHint::TTavikCompletionItemHint(TTavikCompletionForm* Form)
    : QWidget(nullptr, Qt::ToolTip | Qt::FramelessWindowHint | Qt::WindowDoesNotAcceptFocus), FForm(Form) {
  setAttribute(Qt::WA_ShowWithoutActivating);
  setFocusPolicy(Qt::NoFocus);
}

QRect TTavikCompletionItemHint::GetItemRect(int) { return {}; }

// ---- size grip ----

TTavikCompletionSizeGrip::TTavikCompletionSizeGrip(TTavikCompletionForm* Form) : QWidget(Form), FForm(Form) {
  setCursor(Qt::SizeFDiagCursor);
  setFocusPolicy(Qt::NoFocus);
}

void TTavikCompletionSizeGrip::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  if (OnPaint) {
    OnPaint(painter, rect());
    return;
  }
  painter.fillRect(rect(), palette().button());
  painter.setPen(palette().dark().color());
  for (int d = 2; d < height() - 3; d += 3) painter.drawLine(width() - d, height() - 2, width() - 1, height() - d - 1);
}

void TTavikCompletionSizeGrip::mousePressEvent(QMouseEvent* Event) {
  // Positions are kept in the form's coordinates, because the grip itself moves as the form is
  // resized. The hint stays hidden until the release.
  FPress = FLast = mapTo(FForm, Event->position().toPoint());
  FWidthAtPress = FForm->width();
  FHeightAtPress = FForm->height();
  FForm->LockHint(true);
}

void TTavikCompletionSizeGrip::mouseMoveEvent(QMouseEvent* Event) {
  if (FPress.y() < 0) return;
  const QPoint point = mapTo(FForm, Event->position().toPoint());
  if (point == FLast) return;
  FLast = point;
  FForm->resize(std::max(FWidthAtPress + point.x() - FPress.x(), 100), FForm->height());
  // The height follows in whole lines, at least 3: pressed at 170 pixels with 20-pixel rows, a
  // drag of 25 down gives 195 / 20 = 9 lines.
  FForm->SetNbLinesInWindow(std::max((FHeightAtPress + point.y() - FPress.y()) / FForm->FontHeight(), 3));
}

void TTavikCompletionSizeGrip::mouseReleaseEvent(QMouseEvent*) {
  if (FPress.y() < 0) return;
  // A negative y marks that no drag is under way; the move and release handlers test it.
  FPress.setY(-1);
  FForm->LockHint(false);
  if ((FForm->width() != FWidthAtPress || FForm->height() != FHeightAtPress) && FForm->OnDragResized)
    FForm->OnDragResized();
}

// ---- form ----

TTavikCompletionForm::TTavikCompletionForm(TTavikCompletionCore* Completion)
    : QWidget(nullptr, PopupFlags), Completion(Completion), FFocusWatch(std::make_unique<TFocusWatch>(this)) {
  setAttribute(Qt::WA_ShowWithoutActivating);
  setFocusPolicy(Qt::NoFocus);
  setWindowTitle("Completion");
  ScrollBar = new TTavikScrollBar(Qt::Vertical, this);
  ScrollBar->setFocusPolicy(Qt::NoFocus);
  ScrollBar->OnChange = [this] { ScrollChanged(); };
  SizeDrag = new TTavikCompletionSizeGrip(this);
  SizeDrag->setVisible(false);
  // Comes last, because it sizes the scroll bar and grip created above. Inside this constructor
  // the virtual call stays in this class.
  FontChanged();
}

TTavikCompletionForm::~TTavikCompletionForm() {
  // The hooks capture this, so they must go before the form does, and the editor has to be alive
  // still. Hint has no Qt parent and is deleted by hand.
  HookEditor(false);
  delete Hint;
}

void TTavikCompletionForm::SetCurrentString(const std::string& Value) {
  FCurrentString = Value;
  if (OnSearchPosition) {
    int position = FPosition;
    OnSearchPosition(position);
    SetPosition(position);
  }
}

// Clamps to the list; 0 or more on an empty list gives -1, no selection. The window scrolls just
// far enough: with 8 lines and scroll position 0, selecting item 10 scrolls to 3.
void TTavikCompletionForm::SetPosition(int Value) {
  int v = Value;
  if (v < 0)
    v = 0;
  else if (v > FItemCount - 1)
    v = FItemCount - 1;
  if (v != FPosition) {
    // Stored before scrolling, because the bar's OnChange calls ScrollChanged, which would
    // otherwise find the old position outside the window and select another row.
    FPosition = v;
    if (v < ScrollPosition())
      SetScrollPosition(v);
    else if (v - FNbLinesInWindow + 1 > ScrollPosition())
      SetScrollPosition(v - FNbLinesInWindow + 1);
    Repaint();
    if (OnPositionChanged) OnPositionChanged();
  }
  // Done even when the row number is unchanged, as filtering may have put another item there.
  if (isVisible()) ShowItemHint(FPosition);
}

void TTavikCompletionForm::SetItemCount(int Value) {
  if (Value == FItemCount) return;
  FItemCount = Value;
  UpdateScrollRange();
  SetPosition(FPosition);
}

void TTavikCompletionForm::SetNbLinesInWindow(int Value) {
  // The lock keeps resizeEvent from working the line count out of the new height again. With
  // border 5 and 20-pixel rows, 8 lines make 170 pixels.
  ++FResizeLock;
  FNbLinesInWindow = Value;
  resize(width(), 2 * FDrawBorderWidth + FFontHeight * Value);
  UpdateScrollRange();
  --FResizeLock;
}

// The bar's last position is its maximum less its page: the first item
// of the last full window.
void TTavikCompletionForm::UpdateScrollRange() {
  ScrollBar->SetPageSize(FNbLinesInWindow);
  // The maximum is at least one page, so a short list cannot scroll: 3 items in 8 lines give a
  // last position of 8 - 8 = 0.
  ScrollBar->SetMax(std::max(FItemCount, FNbLinesInWindow));
}

void TTavikCompletionForm::SetDrawBorderWidth(int Value) {
  if (Value == FDrawBorderWidth) return;
  FDrawBorderWidth = Value;
  SetNbLinesInWindow(FNbLinesInWindow);
  LayoutChildren();
}

void TTavikCompletionForm::SetShowSizeDrag(bool Value) {
  if (Value == FShowSizeDrag) return;
  FShowSizeDrag = Value;
  SizeDrag->setVisible(Value);
  LayoutChildren();
}

void TTavikCompletionForm::SetBackgroundColor(TColor Value) {
  FBackgroundColor = Value;
  update();
  if (Hint) Hint->update();
}

// The scroll bar is where the scroll position is kept; the form has no copy of its own.
int TTavikCompletionForm::ScrollPosition() const { return ScrollBar->Position(); }
void TTavikCompletionForm::SetScrollPosition(int Value) { ScrollBar->SetPosition(Value); }

// Scrolling takes the selection along to keep it visible: with 8 lines scrolled to 5, position 2
// becomes 5 and position 15 becomes 12.
void TTavikCompletionForm::ScrollChanged() {
  if (FPosition < ScrollPosition())
    SetPosition(ScrollPosition());
  else if (FPosition > ScrollPosition() + FNbLinesInWindow - 1)
    SetPosition(ScrollPosition() + FNbLinesInWindow - 1);
  Repaint();
}

void TTavikCompletionForm::LayoutChildren() {
  const int b = FDrawBorderWidth, bar = ScrollBar->Thickness();
  const int gripHeight = FShowSizeDrag ? SizeDrag->height() : 0;
  SizeDrag->setGeometry(width() - b - bar, height() - b - gripHeight, bar, gripHeight);
  ScrollBar->setGeometry(width() - b - bar, b, bar, std::max(0, height() - 2 * b - gripHeight));
}

void TTavikCompletionForm::resizeEvent(QResizeEvent* Event) {
  QWidget::resizeEvent(Event);
  LayoutChildren();
  // Only a resize made outside the lock sets the line count, rounded up so that a partly visible
  // line counts: height 175 with border 5 and 20-pixel rows gives (165 + 19) / 20 = 9.
  if (FResizeLock == 0 && FFontHeight > 0) {
    FNbLinesInWindow = (height() - 2 * FDrawBorderWidth + FFontHeight - 1) / FFontHeight;
    UpdateScrollRange();
  }
  Repaint();
}

void TTavikCompletionForm::changeEvent(QEvent* Event) {
  QWidget::changeEvent(Event);
  if (Event->type() == QEvent::FontChange) FontChanged();
}

void TTavikCompletionForm::FontChanged() {
  ++FResizeLock;
  FFontHeight = fontMetrics().height() + 2;
  SetNbLinesInWindow(FNbLinesInWindow);
  // The grip's height comes first, since LayoutChildren reads it back from the widget.
  SizeDrag->resize(SizeDrag->width(), std::max(7, FFontHeight * 2 / 3));
  LayoutChildren();
  --FResizeLock;
}

void TTavikCompletionForm::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.fillRect(rect(), ToQColor(FBackgroundColor));
  PaintRows(painter);
}

void TTavikCompletionForm::PaintRows(QPainter&) {}

void TTavikCompletionForm::wheelEvent(QWheelEvent* Event) {
  // A wheel notch is 120 units. Finer wheels send less at a time, so the rest is carried over:
  // three events of 50 make one step and leave 30.
  const int a = Event->angleDelta().y() + FWheelRemainder;
  FWheelRemainder = a % 120;
  SetScrollPosition(
      std::max(0, std::min(FItemCount - FNbLinesInWindow, ScrollPosition() - (a / 120) * QApplication::wheelScrollLines())));
  Event->accept();
}

// The result may lie outside the list: SetPosition clamps it and ShowItemHint hides the hint. With
// border 5, 20-pixel rows and scroll position 10, y 47 is item 12.
int TTavikCompletionForm::ItemAtY(int Y) const { return (Y - FDrawBorderWidth) / FFontHeight + ScrollPosition(); }

void TTavikCompletionForm::mousePressEvent(QMouseEvent* Event) {
  SetPosition(ItemAtY(int(Event->position().y())));
}

void TTavikCompletionForm::mouseDoubleClickEvent(QMouseEvent* Event) {
  const int item = ItemAtY(int(Event->position().y()));
  // The press before has already selected the clicked item. Below the last item the clamped
  // position differs from item, so nothing is accepted.
  if (DoubleClickSelects && item == FPosition && OnValidate) OnValidate("", Event->modifiers());
}

void TTavikCompletionForm::mouseMoveEvent(QMouseEvent* Event) {
  const int x = int(Event->position().x()), y = int(Event->position().y());
  if (ScrollBar->isVisible() && x > ScrollBar->x()) return;
  if (y < FDrawBorderWidth || y >= height() - FDrawBorderWidth) return;
  const int item = ItemAtY(y);
  // Skips an item whose hint is already up, so that the hint is not hidden and shown again on each
  // mouse move.
  if (!Hint || Hint->Index != item || !Hint->isVisible()) ShowItemHint(item);
}

void TTavikCompletionForm::LockHint(bool Lock) {
  // Locks nest; the hint returns when the last one is released.
  FHintLock += Lock ? 1 : -1;
  if (FHintLock > 0 && Hint) Hint->hide();
  if (FHintLock == 0) ShowItemHint(FPosition);
}

void TTavikCompletionForm::ShowItemHint(int Index) {
  if (!Hint) return;
  if (!isVisible() || Index < 0 || Index >= FItemCount || FHintLock > 0) {
    Hint->hide();
    return;
  }
  Hint->Index = Index;
  QRect r = Hint->GetItemRect(Index);
  if (r.width() <= 0 || r.height() <= 0) {
    Hint->hide();
    return;
  }
  Hint->hide();
  if (const QScreen* screen = this->screen(); screen && r.right() > screen->geometry().right())
    r.setRight(screen->geometry().right());
  Hint->setGeometry(r);
  Hint->show();
  Hint->update();
}

void TTavikCompletionForm::Open(int X, int Y) {
  move(X, Y);
  show();
  raise();
  // Now that the form is visible, this brings up the hint for the current row.
  SetPosition(FPosition);
}

void TTavikCompletionForm::Close() {
  if (Hint) Hint->hide();
  hide();
}

void TTavikCompletionForm::showEvent(QShowEvent* Event) {
  QWidget::showEvent(Event);
  HookEditor(true);
}

void TTavikCompletionForm::hideEvent(QHideEvent* Event) {
  QWidget::hideEvent(Event);
  HookEditor(false);
  if (Hint) Hint->hide();
}

// Follows the form's visibility. Whatever one branch adds the other has to take off, since the
// handlers capture this.
void TTavikCompletionForm::HookEditor(bool Hook) {
  if (!CurrentEditor) return;
  if (!Hook) {
    CurrentEditor->RemoveKeyPreHandler(this);
    CurrentEditor->RemoveStatusChangeHandler(this);
    CurrentEditor->removeEventFilter(FFocusWatch.get());
    QObject::disconnect(FAppState);
    return;
  }
  CurrentEditor->AddKeyPreHandler(this, [this](QKeyEvent* Event) {
    return isVisible() && Event->type() == QEvent::KeyPress && KeyDown(Event);
  });
  CurrentEditor->AddStatusChangeHandler(this, [this](int Changes) {
    // The popup stands at a fixed place on the screen, so scrolled text would move away from under
    // it.
    if ((Changes & scTopLine) && isVisible() && OnCancel) OnCancel();
  });
  CurrentEditor->installEventFilter(FFocusWatch.get());
  // The connection has no receiver object, so Qt does not end it with the form; FAppState is kept
  // to disconnect it by hand.
  FAppState = QObject::connect(qApp, &QGuiApplication::applicationStateChanged, [this](Qt::ApplicationState State) {
    if (State != Qt::ApplicationActive && isVisible()) Close();
  });
}

// Returns true for a key it has dealt with, even when the callback is not set, and false only for
// other keys that carry no text, such as Shift alone.
bool TTavikCompletionForm::KeyDown(QKeyEvent* Event) {
  const Qt::KeyboardModifiers shift = Event->modifiers();
  const bool noShift = !(shift & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier));
  const auto call = [](const std::function<void()>& f) {
    if (f) f();
  };
  switch (Event->key()) {
    case Qt::Key_Backspace:
      // With an empty filter or a modifier held the key is taken but deletes nothing.
      if (noShift && !FCurrentString.empty()) {
        call(OnKeyDelete);
        DeleteCharLeft();
      }
      break;
    case Qt::Key_Tab: call(OnKeyCompletePrefix); break;
    case Qt::Key_Return:
    case Qt::Key_Enter:
      if (OnValidate) OnValidate("", shift);
      break;
    case Qt::Key_Escape: call(OnCancel); break;
    case Qt::Key_PageUp:
      for (int i = 0; i < FNbLinesInWindow; ++i)
        if (FPosition > 0) SetPosition(FPosition - 1);
      break;
    case Qt::Key_PageDown:
      for (int i = 0; i < FNbLinesInWindow; ++i)
        if (FPosition < FItemCount - 1) SetPosition(FPosition + 1);
      break;
    case Qt::Key_End: SetPosition(FItemCount - 1); break;
    case Qt::Key_Home: SetPosition(0); break;
    case Qt::Key_Left:
      if (noShift && !FCurrentString.empty() && OnKeyPrevChar) OnKeyPrevChar();
      break;
    case Qt::Key_Up:
      if (shift & Qt::ControlModifier)
        SetPosition(0);
      else if (FPosition > 0)
        SetPosition(FPosition - 1);
      break;
    case Qt::Key_Right: call(OnKeyNextChar); break;
    case Qt::Key_Down:
      if (shift & Qt::ControlModifier)
        SetPosition(FItemCount - 1);
      else if (FPosition < FItemCount - 1)
        SetPosition(FPosition + 1);
      break;
    case Qt::Key_Delete:
      call(OnKeyDelete);
      DeleteCharRight();
      break;
    default: {
      // One event carries both the key and its text: identifier characters
      // filter, control characters cancel, any other character accepts the
      // item followed by that character.
      const QString text = Event->text();
      if (text.isEmpty()) return false;
      // The last branch passes no modifiers, so the Shift needed to type "(" on many keyboards
      // does not change how much Validate replaces.
      if (IsIdentifierText(text))
        InsertChar(text.toStdString());
      else if (text.size() == 1 && text[0].unicode() < 32)
        call(OnCancel);
      else if (OnValidate)
        OnValidate(text.toStdString(), {});
      break;
    }
  }
  Repaint();
  return true;
}

void TTavikCompletionForm::InsertChar(const std::string& Char) {
  // KeyDown takes the key from the editor, so the character is put into the document by command,
  // in step with the filter.
  SetCurrentString(FCurrentString + Char);
  if (CurrentEditor) CurrentEditor->ExecuteCommand(ecChar, Char);
}

void TTavikCompletionForm::DeleteCharRight() {
  if (CurrentEditor) CurrentEditor->ExecuteCommand(ecDeleteChar);
}

void TTavikCompletionForm::DeleteCharLeft() {
  if (CurrentEditor) CurrentEditor->ExecuteCommand(ecDeleteLastChar);
  // A UTF-8 character goes as a whole: of the bytes C3 A9 the loop drops the continuation byte A9
  // and the last pop_back the lead byte C3.
  std::string s = FCurrentString;
  while (!s.empty() && (static_cast<unsigned char>(s.back()) & 0xC0) == 0x80) s.pop_back();
  if (!s.empty()) s.pop_back();
  SetCurrentString(s);
}

// ---- core ----

TTavikCompletionCore::TTavikCompletionCore(TTavikEditor* Editor) : TTavikEditorPlugin(Editor) {}

TTavikCompletionCore::~TTavikCompletionCore() { delete FForm; }

void TTavikCompletionCore::CreateForm() {
  FForm = GetCompletionForm();
  FForm->Hint = GetCompletionHint(FForm);
  FForm->resize(Width, FForm->height());
  FForm->CurrentEditor = Editor;
}

TTavikCompletionForm* TTavikCompletionCore::GetCompletionForm() { return new TTavikCompletionForm(this); }

TTavikCompletionItemHint* TTavikCompletionCore::GetCompletionHint(TTavikCompletionForm* Form) {
  return new TTavikCompletionItemHint(Form);
}

// OnBeforeExecute may change the text and place, or abort before anything is filtered. After that
// a single match may be accepted without a window, an empty list is cancelled if OnCancel is set,
// and otherwise the list opens at its first row.
void TTavikCompletionCore::Execute(const std::string& S, int X, int Y) {
  FForm->SetCurrentStringSilently("");
  std::string current = S;
  int position = -1, x = X, y = Y;
  TOnBeforeExeucteFlags flags = 0;
  if (OnBeforeExecute) OnBeforeExecute(this, current, position, x, y, flags);
  if (flags & befAbort) return;
  FForm->SetCurrentString(current);
  FForm->SetPosition(0);
  if (OnExecute) OnExecute();
  if (ItemCount() == 1 && FForm->OnValidate && AutoUseSingleIdent) {
    FForm->OnValidate("", {});
  } else if (ItemCount() != 0 || !FForm->OnCancel) {
    FForm->Open(x, y);
  } else {
    FForm->OnCancel();
  }
}

// ---- completion ----

TTavikCompletion::TTavikCompletion(TTavikEditor* Editor) : TTavikCompletionCore(Editor) {}

void TTavikCompletion::CreateForm() {
  TTavikCompletionCore::CreateForm();
  Form()->OnValidate = [this](const std::string& KeyChar, Qt::KeyboardModifiers Shift) { Validate(KeyChar, Shift); };
  Form()->OnCancel = [this] { Cancel(); };
  Editor->AddCommandHook(Form(), [this](bool After, bool& Handled, int& Command, std::string&) {
    // Acts before the command runs and then marks it handled. An ExecCommandID of 0 switches this
    // hook off.
    if (After || Handled || ExecCommandID == 0 || Command != ExecCommandID || Editor->isReadOnly()) return;
    const int pos = int(Editor->SendScintilla(QsciScintilla::SCI_GETCURRENTPOS));
    const int x = int(Editor->SendScintilla(QsciScintilla::SCI_POINTXFROMPOSITION, 0UL, long(pos)));
    const int y = int(Editor->SendScintilla(QsciScintilla::SCI_POINTYFROMPOSITION, 0UL, long(pos)));
    const QPoint screen = Editor->viewport()->mapToGlobal(QPoint(x, y + Editor->LineHeightPixels() + 1));
    Execute(GetPreviousToken(), screen.x(), screen.y());
    Handled = true;
  });
}

// The form is the hook's key and still exists here; the core's destructor, which runs later,
// deletes it.
TTavikCompletion::~TTavikCompletion() { Editor->RemoveCommandHook(Form()); }

// Finds the word at the caret in 1-based columns, lets OnCodeCompletion turn it into the new text
// and replaces it. In "x := GetMouse" with the caret at column 11 the start is 6 and the end 11,
// or 14 if the whole word is taken.
void TTavikCompletion::Validate(const std::string& KeyChar, Qt::KeyboardModifiers Shift) {
  const int line = Editor->CaretLine();
  const std::string text = Editor->LineText(line);
  const auto identAt = [&](int column) {  // 1-based column of the character
    return column >= 1 && column <= int(text.size()) && TTavikTextControl::IsIdentChar((unsigned char)text[column - 1]);
  };
  QPoint start(Editor->CaretColumn(), line), end = start;
  while (identAt(start.x() - 1)) start.rx()--;
  // With ToggleReplaceWhole false, the part right of the caret is replaced too unless Shift is
  // held; with true, only if Shift is held.
  if (bool(Shift & Qt::ShiftModifier) == ToggleReplaceWhole)
    while (identAt(end.x())) end.rx()++;
  TTavikCompletionForm* form = Form();
  if (form->Position() >= 0 && OnCodeCompletion) {
    std::string value;
    const std::string source = text.substr(size_t(start.x() - 1), size_t(end.x() - start.x()));
    OnCodeCompletion(value, source, start, end, KeyChar, Shift);
    if (start != end || !value.empty()) {
      // Worked out after the callback, which may have moved start or end.
      const int from = Editor->Offset(start.y(), start.x()), to = Editor->Offset(end.y(), end.x());
      // Makes replacement and caret move one undo step. Replacing the target does not place the
      // caret, so GOTOPOS puts it behind the new text.
      Editor->SendScintilla(QsciScintilla::SCI_BEGINUNDOACTION);
      Editor->SendScintilla(QsciScintilla::SCI_SETTARGETSTART, from);
      Editor->SendScintilla(QsciScintilla::SCI_SETTARGETEND, to);
      Editor->SendScintilla(QsciScintilla::SCI_REPLACETARGET, value.size(), value.c_str());
      Editor->SendScintilla(QsciScintilla::SCI_GOTOPOS, from + int(value.size()));
      Editor->SendScintilla(QsciScintilla::SCI_ENDUNDOACTION);
    }
    form->Close();
    Editor->setFocus();
  } else if (form->Position() < 0 && form->ItemCount() == 0) {
    Cancel();
  }
}

void TTavikCompletion::Cancel() {
  Form()->Close();
  Editor->setFocus();
}

std::string TTavikCompletion::GetPreviousToken() const {
  const std::string line = Editor->LineText(Editor->CaretLine());
  const int column = Editor->CaretColumn();
  if (int(line.size()) < column - 1) return {};
  int start = column - 1;
  // Stops at a space, a control character or one listed in EndOfTokenChr. The unsigned cast keeps
  // the bytes of non-ASCII characters in the token, which a signed char would turn negative.
  while (start > 0 && (unsigned char)line[size_t(start - 1)] > ' ' && EndOfTokenChr.find(line[size_t(start - 1)]) == std::string::npos)
    --start;
  return line.substr(size_t(start), size_t(column - 1 - start));
}
