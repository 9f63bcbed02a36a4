/*
 * Adapts Qt's spin box, date-time edits and line edit to the widget layer, and adds a list filter
 * and a dialog button strip built from smaller widgets. The edits' Qt change signals run OnChange
 * inside Dispatch, so a throwing handler cannot unwind through Qt. Dates cross this layer as a
 * double counting days, which ToDateTime and FromDateTime convert at the Qt boundary. The filter
 * keeps a full copy of a box's lines and rebuilds the box from it, while the button strip redraws
 * its state from two bit masks.
 */
#include "ide/widgets/gui_misc.h"

#include <QApplication>
#include <QStyle>
#include <cmath>

#include "core/base.h"
#include "ide/widgets/gui_application.h"

namespace gui {

// --- Spin edits

TCustomFloatSpinEdit::TCustomFloatSpinEdit(TComponent* owner) : TCustomEdit(owner, new TBridged<QDoubleSpinBox>(this)) {
  // Qt clamps a value to the range, so raise the maximum before setting a larger value: 150 under
  // this default range is stored as 100.
  Spin()->setRange(0, 100);
  Spin()->setDecimals(2);
  Spin()->setSingleStep(1);
  SetBounds(0, 0, 75, Spin()->sizeHint().height());
  // A value changed from code fires OnChange too, not just one the user types.
  QObject::connect(Spin(), &QDoubleSpinBox::textChanged, [this] { Dispatch([this] { OnChange(this); }); });
}

double TCustomFloatSpinEdit::Value() const { return Spin()->value(); }

void TCustomFloatSpinEdit::SetValue(double v) {
  // The empty text goes before the value is set; otherwise a value equal to the minimum, such as 0
  // in the default range, would still show as blank.
  FValueEmpty = false;
  Spin()->setSpecialValueText(QString());
  Spin()->setValue(v);
}

// Qt keeps the range valid by moving the other bound: a minimum of 200 over a maximum of 100 gives
// 200 to 200, and the value follows.
void TCustomFloatSpinEdit::SetMinValue(double v) { Spin()->setMinimum(v); }
void TCustomFloatSpinEdit::SetMaxValue(double v) { Spin()->setMaximum(v); }

void TCustomFloatSpinEdit::SetValueEmpty(bool value) {
  FValueEmpty = value;
  // The minimum shows as the empty text while the value is empty.
  Spin()->setSpecialValueText(value ? QStringLiteral(" ") : QString());
  // Qt shows the special text just at the minimum, so the value has to move there; the number held
  // before is lost.
  if (value) Spin()->setValue(Spin()->minimum());
}

// With no decimals Qt rounds what it stores, so setting 2.6 makes Value return 3.
TCustomSpinEdit::TCustomSpinEdit(TComponent* owner) : TCustomFloatSpinEdit(owner) { Spin()->setDecimals(0); }

// --- Dates and times

namespace {

constexpr int64_t DayZero = 2415019;  // the Julian day of 30 December 1899
constexpr double MsPerDay = 86400000.0;

}  // namespace

// Noon on 1 January 1900 is Julian day 2415021, so the result is 2 + 0.5 = 2.5. Times before day
// zero still add a positive fraction: 18:00 on 29 December 1899 gives -1 + 0.75 = -0.25.
double ToDateTime(const QDateTime& t) {
  return static_cast<double>(t.date().toJulianDay() - DayZero) + t.time().msecsSinceStartOfDay() / MsPerDay;
}

QDateTime FromDateTime(double value) {
  // Floor, not truncation, keeps the fraction from 0 to 1 for negative values: -0.25 splits into
  // day -1 and 0.75, the inverse of ToDateTime.
  const double day = std::floor(value);
  const int ms = static_cast<int>(std::llround((value - day) * MsPerDay));
  // Rounding can yield 86400000 for a fraction just below 1, which is no valid time of day, so it
  // is capped at the day's last millisecond.
  return QDateTime(QDate::fromJulianDay(static_cast<int64_t>(day) + DayZero), QTime::fromMSecsSinceStartOfDay(std::min(ms, 86399999)));
}

// Maps letter by letter: "yyyy-mm-dd" with time false becomes "yyyy-MM-dd", and "hh:nn:ss" becomes
// "hh:mm:ss". Separators and letters without a case pass through unchanged.
QString QtDateTimeFormat(const std::string& format, bool time) {
  QString out;
  for (char c : format) {
    switch (c) {
      case 'm': case 'M': out += time ? 'm' : 'M'; break;  // month in dates, minutes in times
      case 'n': case 'N': out += 'm'; break;
      case 'D': out += 'd'; break;
      case 'Y': out += 'y'; break;
      case 'H': out += 'h'; break;
      case 'S': out += 's'; break;
      default: out += QChar::fromLatin1(c);
    }
  }
  return out;
}

TDateTimeEditControl::TDateTimeEditControl(TComponent* owner, QDateTimeEdit* edit) : TCustomControl(owner), FEdit(edit) {
  // The edit becomes a Qt child of the control's widget, which then deletes it; HandleEvent keeps
  // it the same size.
  edit->setParent(FWidget);
  SetBounds(0, 0, 103, edit->sizeHint().height());
  QObject::connect(edit, &QDateTimeEdit::dateTimeChanged, [this] { Dispatch([this] { OnChange(this); }); });
}

// The text must match the display format now in force. Text that cannot be parsed raises before
// the edit is touched, so the old value stays.
void TDateTimeEditControl::SetText(const std::string& text) {
  const QDateTime t = QDateTime::fromString(QString::fromStdString(text), FEdit->displayFormat());
  if (!t.isValid()) {
    // A time edit's format holds no date: try the time alone.
    const QTime time = QTime::fromString(QString::fromStdString(text), FEdit->displayFormat());
    if (!time.isValid()) RaiseTavikException("\"%s\" is not a valid date or time", text);
    FEdit->setTime(time);
    return;
  }
  FEdit->setDateTime(t);
}

bool TDateTimeEditControl::HandleEvent(QEvent* event) {
  const bool handled = TCustomControl::HandleEvent(event);
  if (event->type() == QEvent::Resize) FEdit->setGeometry(FWidget->rect());
  return handled;
}

TDateEdit::TDateEdit(TComponent* owner) : TDateTimeEditControl(owner, new QDateEdit) {
  FEdit->setCalendarPopup(true);
  // The stored default format has to be pushed to Qt here, or the edit would show Qt's own locale
  // format.
  SetDateFormat(FFormat);
}

double TDateEdit::Date() const { return std::floor(ToDateTime(FEdit->dateTime())); }
// The fraction is dropped: 2.75 sets 1 January 1900.
void TDateEdit::SetDate(double value) { FEdit->setDate(FromDateTime(value).date()); }
double TDateEdit::MinDate() const { return ToDateTime(QDateTime(FEdit->minimumDate(), QTime(0, 0))); }
void TDateEdit::SetMinDate(double value) { FEdit->setMinimumDate(FromDateTime(value).date()); }
double TDateEdit::MaxDate() const { return ToDateTime(QDateTime(FEdit->maximumDate(), QTime(0, 0))); }
void TDateEdit::SetMaxDate(double value) { FEdit->setMaximumDate(FromDateTime(value).date()); }

void TDateEdit::SetDateFormat(const std::string& format) {
  FFormat = format;
  FEdit->setDisplayFormat(QtDateTimeFormat(format, false));
}

// Today's date is read once, at this call; turning the flag off leaves the shown date alone.
void TDateEdit::SetDefaultToday(bool value) {
  FDefaultToday = value;
  if (value) FEdit->setDate(QDate::currentDate());
}

TTimeEdit::TTimeEdit(TComponent* owner) : TDateTimeEditControl(owner, new QTimeEdit) { SetTimeFormat(FFormat); }

double TTimeEdit::Time() const { return FEdit->time().msecsSinceStartOfDay() / MsPerDay; }
// Whole days are ignored, so 0.75 and 2.75 both set 18:00.
void TTimeEdit::SetTime(double value) { FEdit->setTime(FromDateTime(value).time()); }

void TTimeEdit::SetTimeFormat(const std::string& format) {
  FFormat = format;
  FEdit->setDisplayFormat(QtDateTimeFormat(format, true));
}

void TTimeEdit::SetDefaultNow(bool value) {
  FDefaultNow = value;
  if (value) FEdit->setTime(QTime::currentTime());
}

// --- TListFilterEdit

TListFilterEdit::TListFilterEdit(TComponent* owner)
    : TCustomControl(owner), FEdit(new QLineEdit(FWidget)), FButton(new QToolButton(FWidget)), FAll(new TStringList) {
  FButton->setText("x");
  SetBounds(0, 0, 150, FEdit->sizeHint().height());
  QObject::connect(FEdit, &QLineEdit::textChanged, [this] {
    Dispatch([this] {
      // Filtering comes first, so an OnChange handler sees the box already narrowed; OnAfterFilter
      // has run by then as well.
      ApplyFilter();
      OnChange(this);
    });
  });
  // Clearing the text raises textChanged, which brings the full list back through the handler
  // above.
  QObject::connect(FButton, &QToolButton::clicked, [this] { FEdit->clear(); });
}

TListFilterEdit::~TListFilterEdit() {
  Detach();
  // Cut the edit's signals before freeing FAll, since a late text change would run ApplyFilter
  // over a deleted list.
  QObject::disconnect(FEdit, nullptr, nullptr, nullptr);
  delete FAll;
}

// FBox is not reset when the box is freed elsewhere, so use this check rather than reading FBox
// directly.
TCustomListBox* TListFilterEdit::FilteredListBox() const { return TObject::IsLive(FBox) ? FBox : nullptr; }

void TListFilterEdit::SetFilteredListBox(TCustomListBox* box) {
  FBox = box;
  FAll->Clear();
  // The lines must be copied before ApplyFilter, which clears the box. With a null box FAll stays
  // empty and ApplyFilter returns at once.
  if (box != nullptr) FAll->AddStrings(box->Items());
  ApplyFilter();
}

std::string TListFilterEdit::Filter() const { return FEdit->text().toStdString(); }
void TListFilterEdit::SetFilter(const std::string& filter) { FEdit->setText(QString::fromStdString(filter)); }
bool TListFilterEdit::Flat() const { return FButton->autoRaise(); }
void TListFilterEdit::SetFlat(bool value) { FButton->setAutoRaise(value); }
std::string TListFilterEdit::ButtonCaption() const { return FButton->text().toStdString(); }
void TListFilterEdit::SetButtonCaption(const std::string& caption) { FButton->setText(QString::fromStdString(caption)); }
std::string TListFilterEdit::TextHint() const { return FEdit->placeholderText().toStdString(); }
void TListFilterEdit::SetTextHint(const std::string& hint) { FEdit->setPlaceholderText(QString::fromStdString(hint)); }

void TListFilterEdit::SetButtonWidth(int32_t width) {
  FButtonWidth = std::max(0, width);
  PlaceParts();
}

void TListFilterEdit::PlaceParts() {
  const QRect r = FWidget->rect();
  // Capping the button at the control's width keeps the edit from going negative: at width 15 the
  // button takes 15 and the edit 0; at 150 they take 23 and 127.
  const int32_t bw = std::min(FButtonWidth, r.width());
  FEdit->setGeometry(0, 0, r.width() - bw, r.height());
  FButton->setGeometry(r.width() - bw, 0, bw, r.height());
}

// Rebuilds from FAll, not from the lines now showing, so shortening the filter brings lines back
// in their original order with their objects.
void TListFilterEdit::ApplyFilter() {
  TCustomListBox* box = FilteredListBox();
  if (box == nullptr) return;
  const QString filter = FEdit->text();
  TStrings& items = box->Items();
  items.BeginUpdate();
  items.Clear();
  for (int32_t i = 0; i < FAll->Count(); ++i)
    if (filter.isEmpty() || QString::fromStdString(FAll->Get(i)).contains(filter, Qt::CaseInsensitive))
      items.AddObject(FAll->Get(i), FAll->GetObject(i));
  items.EndUpdate();
  OnAfterFilter(this);
}

bool TListFilterEdit::HandleEvent(QEvent* event) {
  const bool handled = TCustomControl::HandleEvent(event);
  if (event->type() == QEvent::Resize) PlaceParts();
  return handled;
}

// --- TButtonPanel

namespace {

// A row's index is also its bit in FShow and FGlyphs and its slot in FButtons, so moving a row
// changes what the bits mean.
struct TPanelButton {
  const char* Caption;
  int32_t ModalResult;
  QStyle::StandardPixmap Glyph;
  EAlign Side;
};

// In bit order; the right-hand ones are placed from the edge inwards.
constexpr TPanelButton PanelButtons[] = {
    {"&OK", 1, QStyle::SP_DialogOkButton, EAlign::Right},
    {"Cancel", 2, QStyle::SP_DialogCancelButton, EAlign::Right},
    {"&Close", 11, QStyle::SP_DialogCloseButton, EAlign::Right},
    {"&Help", 0, QStyle::SP_DialogHelpButton, EAlign::Left},
};

}  // namespace

TButtonPanel::TButtonPanel(TComponent* owner) : TCustomPanel(owner) {
  BevelOuter = EBevelCut::None;
  SetAlign(EAlign::Bottom);
  SetHeight(Scale96ToScreen(36));
  for (size_t i = 0; i < FButtons.size(); ++i) {
    auto* b = new TButton(this);
    b->SetParent(this);
    b->SetCaption(PanelButtons[i].Caption);
    b->ModalResult = PanelButtons[i].ModalResult;
    b->SetAlign(PanelButtons[i].Side);
    b->BorderSpacing().Around = 6;
    b->BorderSpacing().Changed();
    FButtons[i] = b;
  }
  FButtons[0]->Default = true;
  FButtons[1]->Cancel = true;
  // Apply uses all four slots, so it has to wait until the loop has filled them.
  Apply();
}

void TButtonPanel::SetShowButtons(TPanelButtons buttons) {
  // Bits above the four buttons are dropped: 0x1F is stored, and read back, as 0xF.
  FShow = buttons & 0xF;
  Apply();
}

void TButtonPanel::SetShowGlyphs(TPanelButtons buttons) {
  FGlyphs = buttons & 0xF;
  Apply();
}

void TButtonPanel::Apply() {
  for (size_t i = 0; i < FButtons.size(); ++i) {
    // The shift binds before the mask, so FShow 0x9 shows slots 0 and 3. Hidden buttons still
    // exist, and Button keeps returning them.
    FButtons[i]->SetVisible((FShow >> i & 1) != 0);
    auto* push = static_cast<QPushButton*>(FButtons[i]->Widget());
    push->setIcon((FGlyphs >> i & 1) != 0 ? QApplication::style()->standardIcon(PanelButtons[i].Glyph) : QIcon());
  }
}

}  // namespace gui
