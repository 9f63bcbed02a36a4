/*
 * Implements the standard controls on top of Qt widgets: buttons, check boxes, labels, edits,
 * memos, list and combo boxes, and panels. Qt signals are connected to lambdas that pass through
 * Dispatch to Click or to handlers such as OnChange, while property setters write straight to the
 * widget. Memo, list box and combo box also keep their lines in a TControlStrings, whose Changed
 * pushes the list to the widget and whose Take brings widget text back without echoing it. Setters
 * that replace a whole list bracket the work with BeginUpdate and EndUpdate, so the widget is
 * filled once. Destructors call Detach before they delete what the control owns.
 */
#include "ide/widgets/gui_stdctrls.h"

#include <QFontMetrics>
#include <QKeyEvent>
#include <QPainter>
#include <QStyledItemDelegate>
#include <QTextBlock>
#include <QTextCursor>
#include <algorithm>

#include "core/base.h"
#include "ide/widgets/gui_application.h"
#include "ide/widgets/gui_forms.h"

namespace gui {

// --- TButton

TButton::TButton(TComponent* owner) : TButtonControl(owner, new TBridged<QPushButton>(this)) {
  SetBounds(0, 0, 75, 25);
  QObject::connect(Button(), &QPushButton::clicked, [this] { Dispatch([this] { Click(); }); });
}

// Works on a button that exists already. Unlike the other constructor, this one sets no bounds and
// connects no signal.
TButton::TButton(TComponent* owner, QWidget* borrowed)
    : TButtonControl(owner, borrowed, [] { return new QPushButton; }) {}

void TButton::SetCaption(const std::string& caption) {
  TControl::SetCaption(caption);
  Button()->setText(QString::fromStdString(caption));
}

// The form gets the result before the click handler runs and is closed after it, so the handler
// can still replace the form's result.
void TButton::Click() {
  // A modal result closes the modal form the button is on.
  if (ModalResult != 0)
    if (auto* form = dynamic_cast<TCustomForm*>(Root())) form->ModalResult = ModalResult;
  TButtonControl::Click();
  // ModalResult is read again here: a handler that sets the button's own ModalResult to 0 keeps
  // the form open.
  if (ModalResult != 0)
    if (auto* form = dynamic_cast<TCustomForm*>(Root())) form->Close();
}

// --- TCheckBox, TRadioButton

void TCustomCheckBox::Init() {
  // toggled fires when the state changes, by the user or by SetChecked; clicked does not fire for
  // SetChecked. On a user's click Qt emits toggled first, so OnChange comes before Click.
  QObject::connect(Box(), &QAbstractButton::toggled, [this] { Dispatch([this] { OnChange(this); }); });
  QObject::connect(Box(), &QAbstractButton::clicked, [this] { Dispatch([this] { Click(); }); });
}

void TCustomCheckBox::SetCaption(const std::string& caption) {
  TControl::SetCaption(caption);
  Box()->setText(QString::fromStdString(caption));
}

bool TCustomCheckBox::Checked() const { return Box()->isChecked(); }
// Setting the value the box already shows emits no toggled signal, so OnChange is not called.
void TCustomCheckBox::SetChecked(bool value) { Box()->setChecked(value); }

// The partial state is tested first because Qt's isChecked is also true for a partially checked
// box.
ECheckBoxState TCustomCheckBox::State() const {
  if (auto* box = qobject_cast<QCheckBox*>(FWidget); box && box->checkState() == Qt::PartiallyChecked)
    return ECheckBoxState::Grayed;
  return Checked() ? ECheckBoxState::Checked : ECheckBoxState::Unchecked;
}

// Grayed needs a QCheckBox. On another widget, such as a radio button, it falls through to the
// comparison at the end and leaves the button unchecked.
void TCustomCheckBox::SetState(ECheckBoxState state) {
  auto* box = qobject_cast<QCheckBox*>(FWidget);
  if (state == ECheckBoxState::Grayed && box != nullptr) {
    box->setTristate(true);
    box->setCheckState(Qt::PartiallyChecked);
    return;
  }
  SetChecked(state == ECheckBoxState::Checked);
}

// Tristate lets the user click through to the grayed state as well. A widget that is not a
// QCheckBox only has the flag recorded.
void TCustomCheckBox::SetAllowGrayed(bool value) {
  FAllowGrayed = value;
  if (auto* box = qobject_cast<QCheckBox*>(FWidget)) box->setTristate(value);
}

// --- TLabel

TLabel::TLabel(TComponent* owner) : TGraphicControl(owner) {
  // The label draws through a QLabel in place of the plain widget.
  delete FWidget;
  // Both pointers have to move to the new widget, since the old one is gone. The other methods
  // cast FWidget to QLabel without a check and rely on this replacement.
  auto* label = new TBridged<QLabel>(this);
  FWidget = label;
  FBridge = label;
  SetAutoSize(true);
  ApplyAlignment();
}

void TLabel::SetCaption(const std::string& caption) {
  TControl::SetCaption(caption);
  static_cast<QLabel*>(FWidget)->setText(QString::fromStdString(caption));
  // Asked for after the text is set, because new text can need a different size.
  RequestLayout();
}

void TLabel::SetColor(TColor color) { TControl::SetColor(color); }
bool TLabel::WordWrap() const { return static_cast<QLabel*>(FWidget)->wordWrap(); }
void TLabel::SetWordWrap(bool value) { static_cast<QLabel*>(FWidget)->setWordWrap(value); }

// Alignment counts left, right, centre and Layout top, centre, bottom. Both index a table, so they
// are clamped: an Alignment of 7 acts as 2 and centres the text.
void TLabel::ApplyAlignment() {
  static constexpr Qt::Alignment horizontal[] = {Qt::AlignLeft, Qt::AlignRight, Qt::AlignHCenter};
  static constexpr Qt::Alignment vertical[] = {Qt::AlignTop, Qt::AlignVCenter, Qt::AlignBottom};
  static_cast<QLabel*>(FWidget)->setAlignment(horizontal[std::clamp(Alignment, 0, 2)] | vertical[std::clamp(Layout, 0, 2)]);
}

// Finds the largest pixel size at which the caption fits the label by trying 1, 2, 3 and so on up
// to 500. If 14 fits and 15 does not, the font gets 14, and the result is true only when its
// height was something else. An empty caption or a label without area leaves the font alone.
bool TLabel::AdjustFontForOptimalFill() {
  if (Caption().empty() || Width() <= 0 || Height() <= 0) return false;
  const QString text = QString::fromStdString(Caption());
  // A copy, so the trial sizes do not touch the label on screen.
  QFont font = FWidget->font();
  // Stays 1 when not even the smallest size fits.
  int32_t best = 1;
  for (int32_t size = 1; size <= 500; ++size) {
    font.setPixelSize(size);
    const QSize need = QFontMetrics(font).size(0, text);
    if (need.width() > Width() || need.height() > Height()) break;
    best = size;
  }
  // Compared before the height is set; afterwards the two would agree.
  const bool changed = best != Font().Height();
  Font().SetHeight(best);
  return changed;
}

// --- TSpeedButton

TSpeedButton::TSpeedButton(TComponent* owner) : TGraphicControl(owner), FGlyph(new TBitmap) {
  delete FWidget;
  // Takes the place of the plain widget just deleted, so FWidget and FBridge are both pointed at
  // it before anything calls Button().
  auto* button = new TBridged<QToolButton>(this);
  FWidget = button;
  FBridge = button;
  // Qt ignores setChecked on a button that is not checkable, and Down depends on it.
  button->setCheckable(true);
  SetBounds(0, 0, 23, 22);
  ApplyLook();
}

TSpeedButton::~TSpeedButton() {
  Detach();
  delete FGlyph;
}

void TSpeedButton::SetCaption(const std::string& caption) {
  TControl::SetCaption(caption);
  ApplyLook();
}

// Copies the image into the button's own bitmap, so the caller keeps ownership of its glyph.
void TSpeedButton::SetGlyph(const TBitmap& glyph) {
  FGlyph->Image() = glyph.Image();
  ApplyLook();
}

bool TSpeedButton::Down() const { return Button()->isChecked(); }
void TSpeedButton::SetDown(bool value) { Button()->setChecked(value); }
bool TSpeedButton::Flat() const { return Button()->autoRaise(); }
void TSpeedButton::SetFlat(bool value) { Button()->setAutoRaise(value); }

void TSpeedButton::SetLayout(EButtonLayout layout) {
  FLayout = layout;
  ApplyLook();
}

void TSpeedButton::SetShowCaption(bool value) {
  FShowCaption = value;
  ApplyLook();
}

// Works out text, icon, style and direction afresh from the stored caption, glyph, layout and
// flag. Setters that change one of these store it first and then call this.
void TSpeedButton::ApplyLook() {
  QToolButton& b = *Button();
  b.setText(FShowCaption ? QString::fromStdString(Caption()) : QString());
  b.setIcon(FGlyph->Empty() ? QIcon() : QIcon(QPixmap::fromImage(FGlyph->Image())));
  const bool vertical = FLayout == EButtonLayout::GlyphTop || FLayout == EButtonLayout::GlyphBottom;
  // The order of the tests matters: without a glyph the button is text only, whatever FShowCaption
  // says, and the layout counts only when both glyph and caption show.
  b.setToolButtonStyle(FGlyph->Empty() ? Qt::ToolButtonTextOnly
                       : !FShowCaption  ? Qt::ToolButtonIconOnly
                       : vertical       ? Qt::ToolButtonTextUnderIcon
                                        : Qt::ToolButtonTextBesideIcon);
  // Qt puts the icon before the text in reading order, so right-to-left places it on the right.
  b.setLayoutDirection(FLayout == EButtonLayout::GlyphRight ? Qt::RightToLeft : Qt::LeftToRight);
}

// The handler runs before the event goes on to the base class.
bool TSpeedButton::HandleEvent(QEvent* event) {
  // The toolkit draws the button itself; OnPaint is told of each paint.
  if (event->type() == QEvent::Paint) OnPaint(this);
  return TGraphicControl::HandleEvent(event);
}

// --- TCustomEdit, TMemo

namespace {

QString QText(const std::string& s) { return QString::fromStdString(s); }

// From here on come pairs of overloads, one for QLineEdit and one for QPlainTextEdit. They give
// both widgets one set of names, so the generic lambdas passed to Visit compile for either; a new
// operation that differs between the two needs both.
std::string TextOf(const QLineEdit& e) { return e.text().toStdString(); }
std::string TextOf(const QPlainTextEdit& e) { return e.toPlainText().toStdString(); }
void SetTextOf(QLineEdit& e, const std::string& s) { e.setText(QText(s)); }
void SetTextOf(QPlainTextEdit& e, const std::string& s) { e.setPlainText(QText(s)); }
bool CanUndoOf(const QLineEdit& e) { return e.isUndoAvailable(); }
// A plain text edit keeps its undo and modified state in its document, not in the widget.
bool CanUndoOf(const QPlainTextEdit& e) { return e.document()->isUndoAvailable(); }
bool ModifiedOf(const QLineEdit& e) { return e.isModified(); }
bool ModifiedOf(const QPlainTextEdit& e) { return e.document()->isModified(); }
void SetModifiedOf(QLineEdit& e, bool v) { e.setModified(v); }
void SetModifiedOf(QPlainTextEdit& e, bool v) { e.document()->setModified(v); }

// Selection as (start, length); the caret when nothing is selected.
std::pair<int32_t, int32_t> SelectionOf(const QLineEdit& e) {
  // Without a selection QLineEdit reports -1 as the start, so the caret stands in.
  if (!e.hasSelectedText()) return {e.cursorPosition(), 0};
  return {e.selectionStart(), e.selectionLength()};
}
std::pair<int32_t, int32_t> SelectionOf(const QPlainTextEdit& e) {
  const QTextCursor c = e.textCursor();
  // The start is never after the end here, even when the user selected backwards.
  return {c.selectionStart(), c.selectionEnd() - c.selectionStart()};
}
void SelectOf(QLineEdit& e, int32_t start, int32_t length) {
  // Moving the caret also drops any selection.
  if (length == 0) e.setCursorPosition(start);
  else e.setSelection(start, length);
}
void SelectOf(QPlainTextEdit& e, int32_t start, int32_t length) {
  QTextCursor c = e.textCursor();
  // Qt counts a closing paragraph separator, so the last caret position is one less: "abc" counts
  // 4 and ends at 3, and an empty document ends at 0.
  const int32_t end = e.document()->characterCount() - 1;
  c.setPosition(std::clamp(start, 0, end));
  // KeepAnchor leaves the anchor at the start, which makes the span a selection. In "abc", start 2
  // with length 9 is cut to 3 and selects "c".
  c.setPosition(std::clamp(start + length, 0, end), QTextCursor::KeepAnchor);
  e.setTextCursor(c);
}
std::string SelTextOf(const QLineEdit& e) { return e.selectedText().toStdString(); }
std::string SelTextOf(const QPlainTextEdit& e) {
  // Qt marks line breaks in a selection with the paragraph separator.
  return e.textCursor().selectedText().replace(QChar(0x2029), '\n').toStdString();
}
// Inserting replaces the selected text, or adds at the caret when nothing is selected.
void SetSelTextOf(QLineEdit& e, const std::string& s) { e.insert(QText(s)); }
void SetSelTextOf(QPlainTextEdit& e, const std::string& s) { e.textCursor().insertText(QText(s)); }
TPoint CaretOf(const QLineEdit& e) { return {e.cursorPosition(), 0}; }
// X is the column within the block and Y the block's number. A block is a whole paragraph, so a
// line wrapped on screen still counts as one.
TPoint CaretOf(const QPlainTextEdit& e) {
  const QTextCursor c = e.textCursor();
  return {c.positionInBlock(), c.blockNumber()};
}
void SetCaretOf(QLineEdit& e, TPoint p) { e.setCursorPosition(p.X); }
void SetCaretOf(QPlainTextEdit& e, TPoint p) {
  // A negative row counts as the first. A row past the end gives an invalid block and the caret
  // stays where it is.
  const QTextBlock block = e.document()->findBlockByNumber(std::max(0, p.Y));
  if (!block.isValid()) return;
  QTextCursor c(block);
  // The block's length includes its separator, so on "abc" X is held to 0 through 3, where 3 is
  // the end of the line.
  c.setPosition(block.position() + std::clamp(p.X, 0, block.length() - 1));
  e.setTextCursor(c);
}

}  // namespace

TCustomEdit::TCustomEdit(TComponent* owner) : TWinControl(owner, new TBridged<QLineEdit>(this)) {
  auto* edit = static_cast<QLineEdit*>(FWidget);
  SetBounds(0, 0, 80, edit->sizeHint().height());
  // textChanged fires for SetText as well as for typing, so OnChange hears both; editingFinished
  // comes with Return or when the focus leaves.
  QObject::connect(edit, &QLineEdit::textChanged, [this] { Dispatch([this] { OnChange(this); }); });
  QObject::connect(edit, &QLineEdit::editingFinished, [this] { Dispatch([this] { OnEditingDone(this); }); });
}

// This and the methods below hand a generic lambda to Visit, which lets one body serve the
// single-line edit and the memo.
std::string TCustomEdit::Text() const { return Visit([](auto& e) { return TextOf(e); }); }
// Replacing the whole text also clears Qt's undo history and its modified mark.
void TCustomEdit::SetText(const std::string& text) { Visit([&](auto& e) { SetTextOf(e, text); }); }
bool TCustomEdit::ReadOnly() const { return Visit([](auto& e) { return e.isReadOnly(); }); }
void TCustomEdit::SetReadOnly(bool value) { Visit([&](auto& e) { e.setReadOnly(value); }); }
void TCustomEdit::SelectAll() { Visit([](auto& e) { e.selectAll(); }); }
bool TCustomEdit::CanUndo() const { return Visit([](auto& e) { return CanUndoOf(e); }); }
void TCustomEdit::Undo() { Visit([](auto& e) { e.undo(); }); }
void TCustomEdit::CopyToClipboard() { Visit([](auto& e) { e.copy(); }); }
void TCustomEdit::CutToClipboard() { Visit([](auto& e) { e.cut(); }); }
void TCustomEdit::PasteFromClipboard() { Visit([](auto& e) { e.paste(); }); }
bool TCustomEdit::Modified() const { return Visit([](auto& e) { return ModifiedOf(e); }); }
void TCustomEdit::SetModified(bool value) { Visit([&](auto& e) { SetModifiedOf(e, value); }); }
TPoint TCustomEdit::CaretPos() const { return Visit([](auto& e) { return CaretOf(e); }); }
void TCustomEdit::SetCaretPos(TPoint p) { Visit([&](auto& e) { SetCaretOf(e, p); }); }
int32_t TCustomEdit::SelStart() const { return Visit([](auto& e) { return SelectionOf(e).first; }); }
int32_t TCustomEdit::SelLength() const { return Visit([](auto& e) { return SelectionOf(e).second; }); }
// Drops the selection, so the start has to be set before the length: start 3, then length 4,
// selects positions 3 to 6.
void TCustomEdit::SetSelStart(int32_t start) { Visit([&](auto& e) { SelectOf(e, start, 0); }); }
// Keeps the current start, or the caret when nothing is selected. A negative length counts as 0
// and leaves just the caret.
void TCustomEdit::SetSelLength(int32_t length) {
  Visit([&](auto& e) { SelectOf(e, SelectionOf(e).first, std::max(0, length)); });
}
std::string TCustomEdit::SelText() const { return Visit([](auto& e) { return SelTextOf(e); }); }
void TCustomEdit::SetSelText(const std::string& text) { Visit([&](auto& e) { SetSelTextOf(e, text); }); }
// Deletes the selected text rather than merely deselecting it.
void TCustomEdit::ClearSelection() { SetSelText(""); }

// 0 means no limit and is turned into 32767, QLineEdit's own default. For a memo the value is only
// recorded.
void TCustomEdit::SetMaxLength(int32_t value) {
  FMaxLength = std::max(0, value);
  if (auto* line = qobject_cast<QLineEdit*>(FWidget)) line->setMaxLength(FMaxLength == 0 ? 32767 : FMaxLength);
}

// Any character but 0 switches to password echo. Qt chooses the mask it draws, so the character
// itself is only stored.
void TCustomEdit::SetPasswordChar(char c) {
  FPasswordChar = c;
  if (auto* line = qobject_cast<QLineEdit*>(FWidget)) line->setEchoMode(c == 0 ? QLineEdit::Normal : QLineEdit::Password);
}

// Takes over text that the widget already shows. While FTaking is set, Changed does nothing, so
// the text is not written back into the widget it came from. The flag is cleared on a throw too;
// left set, it would cut the list off from its widget for good.
void TControlStrings::Take(const std::string& text) {
  FTaking = true;
  try {
    SetText(text);
  } catch (...) {
    FTaking = false;
    throw;
  }
  FTaking = false;
}

// Switching on sorts the present items at once by way of Changed; switching off leaves them in the
// order they have.
void TControlStrings::SetSorted(bool value) {
  FSorted = value;
  if (value) Changed();
}

// Compares without regard to case and is stable, so "b", "A", "a" becomes "A", "a", "b". Whole
// items are moved, not just their text.
void TControlStrings::Sort() {
  std::stable_sort(FItems.begin(), FItems.end(), [](const TItem& a, const TItem& b) {
    return QString::compare(QString::fromStdString(a.Text), QString::fromStdString(b.Text), Qt::CaseInsensitive) < 0;
  });
}

void TControlStrings::Changed() {
  // Silent while an update is open or text is being taken. Sorting comes after this test and
  // before the callback, so the widget is filled in the final order.
  if (FUpdateCount != 0 || FTaking) return;
  if (FSorted) Sort();
  // Lists are changed on the script's thread; the widget belongs to the GUI
  // thread.
  Sync(FChanged);
}

TMemo::TMemo(TComponent* owner)
    : TCustomEdit(owner, new TBridged<QPlainTextEdit>(this)), FLines(new TControlStrings([this] {
        // Lines without the line feed after the last.
        std::string text = FLines->Text();
        if (!text.empty()) text.pop_back();
        Memo()->setPlainText(QString::fromStdString(text));
      })) {
  SetBounds(0, 0, 150, 90);
  // Turns both bars off, where Qt by default shows them as needed.
  SetScrollBars(EScrollStyle::None);
  // The list takes the text before OnChange runs, so a handler that reads the lines finds the new
  // ones.
  QObject::connect(Memo(), &QPlainTextEdit::textChanged, [this] {
    Dispatch([this] {
      const std::string text = Memo()->toPlainText().toStdString();
      // Puts back the line feed that the callback above strips: "a\nb" in the widget becomes
      // "a\nb\n" in the list. Empty text stays empty, which means no lines rather than one blank
      // line.
      FLines->Take(text.empty() ? text : text + "\n");
      OnChange(this);
    });
  });
}

TMemo::~TMemo() {
  Detach();
  // The widget goes after this destructor: no more text to take.
  QObject::disconnect(Memo(), nullptr, nullptr, nullptr);
  delete FLines;
}

// The open update holds the callback back, so the memo is filled once and not line by line.
void TMemo::SetLines(const TStrings& lines) {
  FLines->BeginUpdate();
  FLines->Clear();
  FLines->AddStrings(lines);
  FLines->EndUpdate();
}

void TMemo::SetScrollBars(EScrollStyle style) {
  FScrollBars = style;
  // Works out one bar at a time: Vertical gives the vertical bar always on and the horizontal one
  // off, AutoBoth gives both as needed.
  const auto policy = [style](bool horizontal) {
    using S = EScrollStyle;
    if (style == S::Both || style == (horizontal ? S::Horizontal : S::Vertical)) return Qt::ScrollBarAlwaysOn;
    if (style == S::AutoBoth || style == (horizontal ? S::AutoHorizontal : S::AutoVertical)) return Qt::ScrollBarAsNeeded;
    return Qt::ScrollBarAlwaysOff;
  };
  Memo()->setHorizontalScrollBarPolicy(policy(true));
  Memo()->setVerticalScrollBarPolicy(policy(false));
}

bool TMemo::WordWrap() const { return Memo()->lineWrapMode() != QPlainTextEdit::NoWrap; }
void TMemo::SetWordWrap(bool value) { Memo()->setLineWrapMode(value ? QPlainTextEdit::WidgetWidth : QPlainTextEdit::NoWrap); }

bool TMemo::HandleEvent(QEvent* event) {
  // Return and tab keys only reach the text when the memo wants them.
  if (event->type() == QEvent::KeyPress) {
    const int key = static_cast<QKeyEvent*>(event)->key();
    // The wanted keys and all others fall through to the ordinary handling below.
    if (((key == Qt::Key_Return || key == Qt::Key_Enter) && !WantReturns) || (key == Qt::Key_Tab && !WantTabs)) {
      // An ignored key event is offered by Qt to the parent widget, so the form can still make use
      // of the key.
      event->ignore();
      // The base class still sees the key, but its answer is dropped: the result is true in either
      // case.
      return TCustomEdit::HandleEvent(event) || true;
    }
  }
  return TCustomEdit::HandleEvent(event);
}

// --- TGroupBox

TGroupBox::TGroupBox(TComponent* owner) : TWinControl(owner, new TBridged<QGroupBox>(this)) { SetBounds(0, 0, 185, 105); }

void TGroupBox::SetCaption(const std::string& caption) {
  TControl::SetCaption(caption);
  static_cast<QGroupBox*>(FWidget)->setTitle(QString::fromStdString(caption));
}

// --- TListBox

namespace {

// Hands owner-drawn items to their list box.
class TOwnerDrawDelegate : public QStyledItemDelegate {
public:
  // The list widget is the Qt parent and deletes the delegate with itself; FBox is a plain pointer
  // that the delegate does not own.
  explicit TOwnerDrawDelegate(TCustomListBox* box) : QStyledItemDelegate(box->Widget()), FBox(box) {}

  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    TOwnerDrawState state = 0;
    // Bit 0 is selected, bit 2 disabled and bit 4 focused, so a selected item with the focus gives
    // 1 + 16 = 17.
    if (option.state & QStyle::State_Selected) state |= 1u << 0;
    if (!(option.state & QStyle::State_Enabled)) state |= 1u << 2;
    if (option.state & QStyle::State_HasFocus) state |= 1u << 4;
    // DrawItem answers false when it has drawn nothing, and Qt's own painting steps in.
    if (!FBox->DrawItem(*painter, option.rect, index.row(), state)) QStyledItemDelegate::paint(painter, option, index);
  }

  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    QSize size = QStyledItemDelegate::sizeHint(option, index);
    // Only this style asks for a height item by item. The width stays as Qt computed it, and a
    // negative height becomes 0.
    if (FBox->Style() == EListBoxStyle::OwnerDrawVariable) {
      int32_t height = size.height();
      Dispatch([&] { FBox->MeasureItem(index.row(), height); });
      size.setHeight(std::max(0, height));
    }
    return size;
  }

private:
  TCustomListBox* FBox;
};

}  // namespace

void TCustomListBox::SetStyle(EListBoxStyle style) {
  FStyle = style;
  List()->setItemDelegate(style == EListBoxStyle::Standard ? new QStyledItemDelegate(List()) : new TOwnerDrawDelegate(this));
  // Filled again so that the rows are built with the new delegate in place.
  Refill();
}

// The handler draws into an image as large as the viewport, so it can use the item's own
// coordinates unshifted; afterwards just the item's rectangle is copied to the screen. Returns
// false when the style is standard or no handler is set.
bool TCustomListBox::DrawItem(QPainter& painter, const QRect& r, int32_t index, TOwnerDrawState state) {
  if (FStyle == EListBoxStyle::Standard || !OnDrawItem) return false;
  // The item's background comes first, as the handler is told by bit 13.
  const QSize size = List()->viewport()->size();
  // The image is kept between calls and made anew only when the viewport changes size.
  if (FItemImage.size() != size) FItemImage = QImage(size, QImage::Format_RGB32);
  const QPalette& palette = List()->palette();
  FItemImage.fill((state & 1u) != 0 ? palette.highlight().color() : palette.base().color());
  FCanvas->SetTarget(&FItemImage);
  // QRect's right and bottom are the last pixels inside, TRect's lie one past them: an item at top
  // 20 and 18 high has bottom 37 in Qt and 38 here. The shift binds before the or, so state 17 is
  // passed as 8209.
  Dispatch([&] { OnDrawItem(this, index, TRect{r.left(), r.top(), r.right() + 1, r.bottom() + 1}, state | 1u << 13); });
  painter.drawImage(r, FItemImage, r);
  return true;
}

TCustomListBox::TCustomListBox(TComponent* owner)
    : TWinControl(owner, new TBridged<QListWidget>(this)),
      FItems(new TControlStrings([this] { Refill(); })),
      FCanvas(new TCanvas) {
  SetBounds(0, 0, 100, 100);
  Connect();
}

TCustomListBox::TCustomListBox(TComponent* owner, QListWidget* borrowed)
    : TWinControl(owner, borrowed, [] { return new QListWidget; }),
      FItems(new TControlStrings([this] { Refill(); })),
      FCanvas(new TCanvas) {
  Connect();
  // Takes in the rows that the borrowed widget already holds; the connections below then keep the
  // list in step with later ones.
  FollowRows();
  QAbstractItemModel* rows = borrowed->model();
  const auto follow = [this] {
    // Refill changes these same rows itself, and following it halfway would overwrite FItems with
    // a partly filled list.
    if (!FRefilling && Borrowing()) FollowRows();
  };
  FConnections.push_back(QObject::connect(rows, &QAbstractItemModel::rowsInserted, follow));
  FConnections.push_back(QObject::connect(rows, &QAbstractItemModel::rowsRemoved, follow));
  FConnections.push_back(QObject::connect(rows, &QAbstractItemModel::rowsMoved, follow));
  FConnections.push_back(QObject::connect(rows, &QAbstractItemModel::dataChanged, follow));
  FConnections.push_back(QObject::connect(rows, &QAbstractItemModel::modelReset, follow));
}

// Used by both constructors. The connections are stored so that the destructor can undo them.
void TCustomListBox::Connect() {
  FConnections.push_back(QObject::connect(List(), &QListWidget::itemSelectionChanged, [this] {
    if (FSelectionLock == 0) Dispatch([this] { OnSelectionChange(this, true); });
  }));
  FConnections.push_back(QObject::connect(List(), &QListWidget::itemClicked, [this] {
    if (ClickOnSelChange) Dispatch([this] { Click(); });
  }));
}

// Rebuilds the whole list from the rows. Take keeps this from setting off a Refill of the widget
// just read.
void TCustomListBox::FollowRows() {
  std::string text;
  for (int row = 0; row < List()->count(); ++row) text += List()->item(row)->text().toStdString() + "\n";
  FItems->Take(text);
}

TCustomListBox::~TCustomListBox() {
  Detach();
  // A borrowed list may live longer than this object, and its signals would then call into freed
  // memory.
  for (const QMetaObject::Connection& c : FConnections) QObject::disconnect(c);
  delete FItems;
  delete FCanvas;
}

// Rebuilds the rows from FItems and puts the current row back by number. If row 4 was current and
// only three items remain, none is made current.
void TCustomListBox::Refill() {
  // Silences the list widget only. Its model still emits row signals, which is why FRefilling is
  // needed as well.
  const QSignalBlocker block(List());
  FRefilling = true;
  // Clears the flag on every way out, a throw included; left set, it would stop the box from
  // following a borrowed list.
  struct TDone {
    bool& Flag;
    ~TDone() { Flag = false; }
  } done{FRefilling};
  // Read before clear(), which loses the current row.
  const int32_t index = ItemIndex();
  List()->clear();
  for (const std::string& line : FItems->ToStringArray()) List()->addItem(QString::fromStdString(line));
  if (index < List()->count()) List()->setCurrentRow(index);
  Decorate();
}

void TCustomListBox::SetItems(const TStrings& items) {
  FItems->BeginUpdate();
  FItems->Clear();
  FItems->AddStrings(items);
  FItems->EndUpdate();
}

int32_t TCustomListBox::ItemIndex() const { return List()->currentRow(); }

// Any negative index means no current item and is not an error; an index of Count() or more
// raises.
void TCustomListBox::SetItemIndex(int32_t index) {
  if (index >= Count()) RaiseTavikException("List index (" + std::to_string(index) + ") out of bounds");
  {
    // Blocked so that the connected handler does not report this as the user's choice; the call
    // below reports it with false instead.
    const QSignalBlocker block(List());
    List()->setCurrentRow(index);
  }
  // A selection the program makes is not the user's.
  if (FSelectionLock == 0) OnSelectionChange(this, false);
}

bool TCustomListBox::MultiSelect() const { return List()->selectionMode() == QAbstractItemView::ExtendedSelection; }
void TCustomListBox::SetMultiSelect(bool value) {
  List()->setSelectionMode(value ? QAbstractItemView::ExtendedSelection : QAbstractItemView::SingleSelection);
}

bool TCustomListBox::Selected(int32_t index) const {
  FItems->Get(index);  // the range check
  return List()->item(index)->isSelected();
}

void TCustomListBox::SetSelected(int32_t index, bool value) {
  // Raises for a bad index before item(), which would return null, is used.
  FItems->Get(index);
  List()->item(index)->setSelected(value);
}

int32_t TCustomListBox::SelCount() const { return static_cast<int32_t>(List()->selectedItems().size()); }
void TCustomListBox::ClearSelection() { List()->clearSelection(); }
void TCustomListBox::SelectAll() {
  // With single selection the call does nothing.
  if (MultiSelect()) List()->selectAll();
}

// The first row speaks for the others; an empty list falls back on the height of its font.
int32_t TCustomListBox::ItemHeight() const {
  return List()->count() > 0 ? List()->visualItemRect(List()->item(0)).height() : List()->fontMetrics().height();
}

// Sets the height on the rows present now, one by one.
void TCustomListBox::SetItemHeight(int32_t height) {
  for (int32_t i = 0; i < List()->count(); ++i) List()->item(i)->setSizeHint(QSize(-1, height));
}

int32_t TCustomListBox::TopIndex() const {
  // Looks just inside the viewport's top left corner. Where no item lies there, indexAt gives row
  // -1, which is returned as 0.
  const int32_t row = List()->indexAt(QPoint(1, 1)).row();
  return std::max(0, row);
}

void TCustomListBox::SetTopIndex(int32_t index) {
  if (index >= 0 && index < List()->count()) List()->scrollToItem(List()->item(index), QAbstractItemView::PositionAtTop);
}

// Callers count from the corner of the list box, Qt from that of the viewport inside its frame:
// with a frame of one pixel, (5, 5) becomes (4, 4). The result is -1 where there is no item.
int32_t TCustomListBox::GetIndexAtXY(int32_t x, int32_t y) const {
  return List()->indexAt(List()->viewport()->mapFrom(List(), QPoint(x, y))).row();
}

// Joins the selected rows with line feeds and none after the last. Row numbers are used for FItems
// too, so the two must be in step.
std::string TCustomListBox::GetSelectedText() const {
  std::string text;
  for (int32_t i = 0; i < List()->count(); ++i)
    if (List()->item(i)->isSelected()) text += FItems->Get(i) + "\n";
  if (!text.empty()) text.pop_back();
  return text;
}

// For a point on no item, existing decides: true gives -1, false gives Count(), the place after
// the last item.
int32_t TCustomListBox::ItemAtPos(TPoint p, bool existing) const {
  const int32_t index = GetIndexAtXY(p.X, p.Y);
  if (index >= 0 || existing) return index;
  return Count();
}

TRect TCustomListBox::ItemRect(int32_t index) const {
  if (index < 0 || index >= List()->count()) return {0, 0, 0, 0};
  // Shifted by the viewport's position, so the result counts from the corner of the list box, as
  // GetIndexAtXY expects.
  const QRect r = List()->visualItemRect(List()->item(index)).translated(List()->viewport()->pos());
  return {r.left(), r.top(), r.right() + 1, r.bottom() + 1};
}

// True when any part of the row shows. A bad index gives an empty rectangle, which the first test
// rejects.
bool TCustomListBox::ItemVisible(int32_t index) const {
  const TRect r = ItemRect(index);
  const QRect view = List()->viewport()->geometry();
  return r.Bottom > r.Top && r.Bottom > view.top() && r.Top <= view.bottom();
}

bool TCustomListBox::ItemFullyVisible(int32_t index) const {
  const TRect r = ItemRect(index);
  const QRect view = List()->viewport()->geometry();
  // Bottom lies one past the last pixel, hence the + 1. With a view from 1 to 100, a row from 83
  // to 101 is fully visible, while one from 100 to 118 is visible only in part.
  return r.Bottom > r.Top && r.Top >= view.top() && r.Bottom <= view.bottom() + 1;
}

void TCustomListBox::MakeCurrentVisible() {
  if (auto* item = List()->currentItem()) List()->scrollToItem(item);
}

// The usual height goes in first, so it stands when the handler leaves it alone.
void TCustomListBox::MeasureItem(int32_t index, int32_t& height) {
  height = ItemHeight();
  OnMeasureItem(this, index, &height);
}

// --- TComboBox

TCustomComboBox::TCustomComboBox(TComponent* owner)
    : TWinControl(owner, new TBridged<QComboBox>(this)),
      FItems(new TControlStrings([this] { Refill(); })),
      FCanvas(new TCanvas) {
  // Comes before sizeHint is asked, so the height is measured for a combo with an edit.
  Combo()->setEditable(true);
  // Otherwise Qt would add typed text to the widget's rows on Return, and they would no longer
  // match FItems.
  Combo()->setInsertPolicy(QComboBox::NoInsert);
  SetBounds(0, 0, 100, Combo()->sizeHint().height());
  QObject::connect(Combo(), &QComboBox::currentTextChanged, [this] { Dispatch([this] { OnChange(this); }); });
}

TCustomComboBox::~TCustomComboBox() {
  Detach();
  delete FItems;
  delete FCanvas;
}

// Rebuilds the rows without calling OnChange, since the combo's signals are blocked throughout.
void TCustomComboBox::Refill() {
  const QSignalBlocker block(Combo());
  // Saved first, because clearing the rows also loses the text shown.
  const QString text = Combo()->currentText();
  Combo()->clear();
  // Qt makes the first row added to an empty combo current, so the index has to be set again after
  // the loop.
  for (const std::string& line : FItems->ToStringArray()) Combo()->addItem(QString::fromStdString(line));
  // The edit keeps its text; the selection follows it.
  Combo()->setCurrentIndex(Combo()->findText(text));
  // Text that matches no item, such as something half typed, is put back here.
  if (Combo()->isEditable()) Combo()->setEditText(text);
}

void TCustomComboBox::SetItems(const TStrings& items) {
  FItems->BeginUpdate();
  FItems->Clear();
  FItems->AddStrings(items);
  FItems->EndUpdate();
}

int32_t TCustomComboBox::ItemIndex() const { return Combo()->currentIndex(); }

// A negative index deselects and also empties the edit; an index past the last item raises.
void TCustomComboBox::SetItemIndex(int32_t index) {
  if (index >= FItems->Count()) RaiseTavikException("List index (" + std::to_string(index) + ") out of bounds");
  Combo()->setCurrentIndex(index < 0 ? -1 : index);
  if (index < 0 && Combo()->isEditable()) Combo()->setEditText("");
}

std::string TCustomComboBox::Text() const { return Combo()->currentText().toStdString(); }

// An editable combo takes any text, and its index becomes -1 when no item matches. A fixed list
// can show only its items, so unknown text changes nothing.
void TCustomComboBox::SetText(const std::string& text) {
  const QString q = QString::fromStdString(text);
  const int32_t index = Combo()->findText(q);
  if (Combo()->isEditable()) {
    // The index goes first because setting it overwrites the edit's text.
    Combo()->setCurrentIndex(index);
    Combo()->setEditText(q);
  } else if (index >= 0) {
    Combo()->setCurrentIndex(index);
  }
}

void TCustomComboBox::SetStyle(EComboBoxStyle style) {
  FStyle = style;
  // Read before the edit is added or removed, then set again under the rules of the new style.
  const std::string text = Text();
  Combo()->setEditable(style != EComboBoxStyle::DropDownList && style != EComboBoxStyle::OwnerDrawFixed &&
                       style != EComboBoxStyle::OwnerDrawVariable);
  if (Combo()->isEditable()) Combo()->setInsertPolicy(QComboBox::NoInsert);
  SetText(text);
}

void TCustomComboBox::SetDroppedDown(bool value) {
  FDroppedDown = value;
  if (value) Combo()->showPopup();
  else Combo()->hidePopup();
}

int32_t TCustomComboBox::DropDownCount() const { return Combo()->maxVisibleItems(); }
// At least one row is shown, so 0 or a negative count becomes 1.
void TCustomComboBox::SetDropDownCount(int32_t count) { Combo()->setMaxVisibleItems(std::max(1, count)); }

int32_t TCustomComboBox::SelStart() const {
  // A combo that is not editable has no line edit; the getters then answer 0 or empty text and the
  // setters do nothing.
  const QLineEdit* e = Combo()->lineEdit();
  return e == nullptr ? 0 : SelectionOf(*e).first;
}
int32_t TCustomComboBox::SelLength() const {
  const QLineEdit* e = Combo()->lineEdit();
  return e == nullptr ? 0 : SelectionOf(*e).second;
}
void TCustomComboBox::SetSelStart(int32_t start) {
  if (QLineEdit* e = Combo()->lineEdit()) SelectOf(*e, start, 0);
}
void TCustomComboBox::SetSelLength(int32_t length) {
  if (QLineEdit* e = Combo()->lineEdit()) SelectOf(*e, SelectionOf(*e).first, std::max(0, length));
}
std::string TCustomComboBox::SelText() const {
  const QLineEdit* e = Combo()->lineEdit();
  return e == nullptr ? std::string() : SelTextOf(*e);
}
void TCustomComboBox::SetSelText(const std::string& text) {
  if (QLineEdit* e = Combo()->lineEdit()) SetSelTextOf(*e, text);
}
// As in the edits, this deletes the selected text.
void TCustomComboBox::ClearSelection() { SetSelText(""); }
void TCustomComboBox::SelectAll() {
  if (QLineEdit* e = Combo()->lineEdit()) e->selectAll();
}

void TCustomComboBox::Clear() {
  FItems->Clear();
  // Needed on its own, because Refill keeps the edit's text when the items go.
  SetText("");
}

// Moves the item to the top, or adds it there, and trims from the end. With "a", "b", "c", adding
// "b" with maxCount 3 gives "b", "a", "c". A negative maxCount means no limit, and 0 leaves the
// list empty.
void TCustomComboBox::AddHistoryItem(const std::string& item, TObject* object, int32_t maxCount, bool setAsText,
                                     bool caseSensitive) {
  FItems->BeginUpdate();
  // Runs backwards so that a deletion does not shift the items still to be looked at.
  for (int32_t i = FItems->Count() - 1; i >= 0; --i) {
    const bool same = caseSensitive ? FItems->Get(i) == item : SameText(FItems->Get(i), item);
    if (same) FItems->Delete(i);
  }
  FItems->InsertObject(0, item, object);
  while (maxCount >= 0 && FItems->Count() > maxCount) FItems->Delete(FItems->Count() - 1);
  FItems->EndUpdate();
  // Comes after EndUpdate so that the widget has its new rows when SetText looks for the item.
  if (setAsText) SetText(item);
}

// --- TCustomPanel

TCustomPanel::TCustomPanel(TComponent* owner) : TCustomControl(owner) { SetBounds(0, 0, 170, 50); }

TCustomPanel::TCustomPanel(TComponent* owner, QWidget* borrowed)
    : TCustomControl(owner, borrowed, [] { return new QWidget; }) {}

// Paints from back to front: background, bevel, caption, then the base class, whose drawing ends
// up on top.
void TCustomPanel::Paint() {
  TCanvas& canvas = *Canvas();
  canvas.Brush().Color = Color() == clDefault ? 0xF0F0F0 : Color();
  canvas.Brush().Style = EBrushStyle::Solid;
  // Without a pen the fill gets no outline; the frame below sets the pen it needs itself.
  canvas.Pen().Style = EPenStyle::Clear;
  canvas.FillRect(0, 0, Width(), Height());
  if (BevelOuter != EBevelCut::None) {
    canvas.Pen().Style = EPenStyle::Solid;
    canvas.Pen().Color = BevelOuter == EBevelCut::Raised ? 0xFFFFFF : 0xA0A0A0;
    canvas.Pen().Mode = EPenMode::Copy;
    canvas.Frame(0, 0, Width(), Height());
  }
  // Centred both ways: a caption 50 wide on a panel 170 wide starts at 60. One wider than the
  // panel starts at a negative x and is cut at both ends alike.
  if (!Caption().empty()) canvas.TextOut((Width() - canvas.TextWidth(Caption())) / 2,
                                         (Height() - canvas.TextHeight(Caption())) / 2, Caption());
  TCustomControl::Paint();
}

}  // namespace gui
