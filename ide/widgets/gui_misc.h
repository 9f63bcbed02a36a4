// Spin edits, date and time edits, the list filter edit and the button
// panel.
#pragma once

#include <QDateTimeEdit>
#include <QDoubleSpinBox>

#include "ide/widgets/gui_stdctrls.h"

namespace gui {

// A number edit with up and down steps. The whole-number spin edit is the
// same edit with no decimals.
class TCustomFloatSpinEdit : public TCustomEdit {
  GUI_CLASS(TCustomFloatSpinEdit, TCustomEdit)
public:
  explicit TCustomFloatSpinEdit(TComponent* owner);
  double Value() const;
  void SetValue(double v);
  double MinValue() const { return Spin()->minimum(); }
  void SetMinValue(double v);
  double MaxValue() const { return Spin()->maximum(); }
  void SetMaxValue(double v);
  double Increment() const { return Spin()->singleStep(); }
  void SetIncrement(double v) { Spin()->setSingleStep(v); }
  int32_t DecimalPlaces() const { return Spin()->decimals(); }
  void SetDecimalPlaces(int32_t n) { Spin()->setDecimals(std::max(0, n)); }
  // Shows no number; Value reads as the minimum meanwhile.
  bool ValueEmpty() const { return FValueEmpty; }
  void SetValueEmpty(bool value);

protected:
  QDoubleSpinBox* Spin() const { return static_cast<QDoubleSpinBox*>(FWidget); }

private:
  bool FValueEmpty = false;
};

class TFloatSpinEdit : public TCustomFloatSpinEdit {
  GUI_CLASS(TFloatSpinEdit, TCustomFloatSpinEdit)
public:
  using TCustomFloatSpinEdit::TCustomFloatSpinEdit;
};

class TCustomSpinEdit : public TCustomFloatSpinEdit {
  GUI_CLASS(TCustomSpinEdit, TCustomFloatSpinEdit)
public:
  explicit TCustomSpinEdit(TComponent* owner);
};

class TSpinEdit : public TCustomSpinEdit {
  GUI_CLASS(TSpinEdit, TCustomSpinEdit)
public:
  using TCustomSpinEdit::TCustomSpinEdit;
};

// Days since 30 December 1899, the day's time as the fraction.
double ToDateTime(const QDateTime& t);
QDateTime FromDateTime(double value);
// A date-time format of d, m, y, h, n, s letters in Qt's letters.
QString QtDateTimeFormat(const std::string& format, bool time);

// A date or time edit: a Qt date-time edit filling the control.
class TDateTimeEditControl : public TCustomControl {
  GUI_CLASS(TDateTimeEditControl, TCustomControl)
public:
  std::string Text() const { return FEdit->text().toStdString(); }
  void SetText(const std::string& text);
  bool ReadOnly() const { return FEdit->isReadOnly(); }
  void SetReadOnly(bool v) { FEdit->setReadOnly(v); }
  bool DirectInput = true, NumbersOnly = false;
  TNotifyEvent OnChange;
  bool HandleEvent(QEvent* event) override;

protected:
  TDateTimeEditControl(TComponent* owner, QDateTimeEdit* edit);
  QDateTimeEdit* FEdit;
};

class TDateEdit : public TDateTimeEditControl {
  GUI_CLASS(TDateEdit, TDateTimeEditControl)
public:
  explicit TDateEdit(TComponent* owner);
  double Date() const;
  void SetDate(double value);
  double MinDate() const;
  void SetMinDate(double value);
  double MaxDate() const;
  void SetMaxDate(double value);
  std::string DateFormat() const { return FFormat; }
  void SetDateFormat(const std::string& format);
  bool DefaultToday() const { return FDefaultToday; }
  void SetDefaultToday(bool value);

private:
  std::string FFormat = "yyyy-mm-dd";
  bool FDefaultToday = false;
};

class TTimeEdit : public TDateTimeEditControl {
  GUI_CLASS(TTimeEdit, TDateTimeEditControl)
public:
  explicit TTimeEdit(TComponent* owner);
  // The fraction of a day.
  double Time() const;
  void SetTime(double value);
  std::string TimeFormat() const { return FFormat; }
  void SetTimeFormat(const std::string& format);
  bool DefaultNow() const { return FDefaultNow; }
  void SetDefaultNow(bool value);
  bool SimpleLayout = true;

private:
  std::string FFormat = "hh:nn:ss";
  bool FDefaultNow = false;
};

// An edit that filters a list box: the box shows only the lines of its
// own list that hold the filter text (any case). The full list is taken
// when the box is given and handed back when the filter is emptied.
class TListFilterEdit : public TCustomControl {
  GUI_CLASS(TListFilterEdit, TCustomControl)
public:
  explicit TListFilterEdit(TComponent* owner);
  ~TListFilterEdit() override;
  TCustomListBox* FilteredListBox() const;
  void SetFilteredListBox(TCustomListBox* box);
  std::string Filter() const;
  void SetFilter(const std::string& filter);
  bool Flat() const;
  void SetFlat(bool value);
  std::string ButtonCaption() const;
  void SetButtonCaption(const std::string& caption);
  int32_t ButtonWidth() const { return FButtonWidth; }
  void SetButtonWidth(int32_t width);
  std::string TextHint() const;
  void SetTextHint(const std::string& hint);
  TNotifyEvent OnAfterFilter, OnChange;
  bool HandleEvent(QEvent* event) override;

private:
  QLineEdit* FEdit;
  QToolButton* FButton;
  int32_t FButtonWidth = 23;
  TCustomListBox* FBox = nullptr;
  TStringList* FAll;
  void ApplyFilter();
  void PlaceParts();
};

// Bits of the button set: OK 0, Cancel 1, Close 2, Help 3.
using TPanelButtons = uint32_t;

// A bottom strip with the dialog buttons: Help at the left, OK, Cancel and
// Close at the right (OK outermost); each closes a modal form with its
// result.
class TButtonPanel : public TCustomPanel {
  GUI_CLASS(TButtonPanel, TCustomPanel)
public:
  explicit TButtonPanel(TComponent* owner);
  TPanelButtons ShowButtons() const { return FShow; }
  void SetShowButtons(TPanelButtons buttons);
  TPanelButtons ShowGlyphs() const { return FGlyphs; }
  void SetShowGlyphs(TPanelButtons buttons);
  TButton* Button(int32_t bit) const { return FButtons[static_cast<size_t>(bit)]; }

private:
  std::array<TButton*, 4> FButtons{};
  TPanelButtons FShow = 0xF, FGlyphs = 0xF;
  void Apply();
};

}  // namespace gui
