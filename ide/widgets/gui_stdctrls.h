// Standard controls: buttons, labels, edits and memos, check boxes and
// radio buttons, list and combo boxes, group boxes and panels.
#pragma once

#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QToolButton>
#include <functional>

#include "ide/widgets/gui_controls.h"
#include "ide/widgets/gui_strings.h"

namespace gui {

class TButtonControl : public TWinControl {
  GUI_CLASS(TButtonControl, TWinControl)
protected:
  using TWinControl::TWinControl;
  bool ClicksOnMouseUp() const override { return false; }
};

class TButton : public TButtonControl {
  GUI_CLASS(TButton, TButtonControl)
public:
  explicit TButton(TComponent* owner);
  void SetCaption(const std::string& caption) override;
  int32_t ModalResult = 0;
  bool Default = false, Cancel = false;
  void Click() override;

protected:
  // Over a borrowed widget of any kind (see TControl); a plain button
  // stands in once it is gone.
  TButton(TComponent* owner, QWidget* borrowed);

private:
  QPushButton* Button() const { return static_cast<QPushButton*>(FWidget); }
};

enum class ECheckBoxState : int32_t { Unchecked, Checked, Grayed };

class TCustomCheckBox : public TButtonControl {
  GUI_CLASS(TCustomCheckBox, TButtonControl)
public:
  explicit TCustomCheckBox(TComponent* owner) : TCustomCheckBox(owner, new TBridged<QCheckBox>(this)) {}
  void SetCaption(const std::string& caption) override;
  bool Checked() const;
  void SetChecked(bool value);
  ECheckBoxState State() const;
  void SetState(ECheckBoxState state);
  bool AllowGrayed() const { return FAllowGrayed; }
  void SetAllowGrayed(bool value);
  TNotifyEvent OnChange;

protected:
  template <class W>
  TCustomCheckBox(TComponent* owner, TBridged<W>* widget) : TButtonControl(owner, widget) { Init(); }

private:
  bool FAllowGrayed = false;
  void Init();
  QAbstractButton* Box() const { return static_cast<QAbstractButton*>(FWidget); }
};

class TCheckBox : public TCustomCheckBox {
  GUI_CLASS(TCheckBox, TCustomCheckBox)
public:
  using TCustomCheckBox::TCustomCheckBox;
};

// Radio buttons with the same parent exclude each other.
class TRadioButton : public TCustomCheckBox {
  GUI_CLASS(TRadioButton, TCustomCheckBox)
public:
  explicit TRadioButton(TComponent* owner) : TCustomCheckBox(owner, new TBridged<QRadioButton>(this)) {}
};

class TLabel : public TGraphicControl {
  GUI_CLASS(TLabel, TGraphicControl)
public:
  explicit TLabel(TComponent* owner);
  void SetCaption(const std::string& caption) override;
  void SetColor(TColor color) override;
  bool WordWrap() const;
  void SetWordWrap(bool value);
  int32_t Alignment = 0;  // left, right, center
  int32_t Layout = 0;     // top, center, bottom
  void ApplyAlignment();
  bool Transparent = true;
  bool OptimalFill = false;
  // The largest font size at which the caption still fits the bounds.
  bool AdjustFontForOptimalFill();
};

enum class EButtonLayout : int32_t { GlyphLeft, GlyphRight, GlyphTop, GlyphBottom };

class TSpeedButton : public TGraphicControl {
  GUI_CLASS(TSpeedButton, TGraphicControl)
public:
  explicit TSpeedButton(TComponent* owner);
  ~TSpeedButton() override;
  void SetCaption(const std::string& caption) override;
  TBitmap& Glyph() { return *FGlyph; }
  void SetGlyph(const TBitmap& glyph);
  bool Down() const;
  void SetDown(bool value);
  bool Flat() const;
  void SetFlat(bool value);
  EButtonLayout Layout() const { return FLayout; }
  void SetLayout(EButtonLayout layout);
  bool ShowCaption() const { return FShowCaption; }
  void SetShowCaption(bool value);
  int32_t Margin = -1, Spacing = 4;
  bool Transparent = true;
  TNotifyEvent OnPaint;
  bool HandleEvent(QEvent* event) override;

private:
  TBitmap* FGlyph;
  EButtonLayout FLayout = EButtonLayout::GlyphLeft;
  bool FShowCaption = true;
  QToolButton* Button() const { return static_cast<QToolButton*>(FWidget); }
  void ApplyLook();
};

// A single-line edit, or (TMemo) a multi-line one: the members that both
// share work on either widget.
class TCustomEdit : public TWinControl {
  GUI_CLASS(TCustomEdit, TWinControl)
public:
  explicit TCustomEdit(TComponent* owner);
  std::string Text() const;
  void SetText(const std::string& text);
  std::string Caption() const override { return Text(); }
  void SetCaption(const std::string& caption) override { SetText(caption); }
  bool ReadOnly() const;
  void SetReadOnly(bool value);
  int32_t MaxLength() const { return FMaxLength; }
  void SetMaxLength(int32_t value);
  char PasswordChar() const { return FPasswordChar; }
  void SetPasswordChar(char c);
  bool CanUndo() const;
  // Column and line of the caret.
  TPoint CaretPos() const;
  void SetCaretPos(TPoint p);
  bool Modified() const;
  void SetModified(bool value);
  int32_t SelStart() const;
  void SetSelStart(int32_t start);
  int32_t SelLength() const;
  void SetSelLength(int32_t length);
  std::string SelText() const;
  void SetSelText(const std::string& text);
  bool HideSelection = true;
  void Clear() { SetText(""); }
  void SelectAll();
  // Deletes the selected text.
  void ClearSelection();
  void CopyToClipboard();
  void CutToClipboard();
  void PasteFromClipboard();
  void Undo();
  TNotifyEvent OnChange, OnEditingDone;

protected:
  template <class W>
  TCustomEdit(TComponent* owner, TBridged<W>* widget) : TWinControl(owner, widget) {}
  // Calls f with the line edit or the memo's text edit.
  // (A spin box edits through a line edit of its own.)
  template <class F>
  decltype(auto) Visit(F&& f) const {
    if (auto* plain = qobject_cast<QPlainTextEdit*>(FWidget)) return f(*plain);
    if (auto* line = qobject_cast<QLineEdit*>(FWidget)) return f(*line);
    return f(*FWidget->findChild<QLineEdit*>());
  }

private:
  char FPasswordChar = 0;
  int32_t FMaxLength = 0;
};

class TEdit : public TCustomEdit {
  GUI_CLASS(TEdit, TCustomEdit)
public:
  using TCustomEdit::TCustomEdit;
};

// A control's own lines: every change reaches the widget through Changed.
class TControlStrings : public TStrings {
  GUI_CLASS(TControlStrings, TStrings)
public:
  explicit TControlStrings(std::function<void()> changed) : FChanged(std::move(changed)) {}
  // Takes the widget's lines without handing them back to it.
  void Take(const std::string& text);
  // Kept in case-insensitive order.
  void SetSorted(bool value);
  bool Sorted() const { return FSorted; }

protected:
  void Changed() override;

private:
  std::function<void()> FChanged;
  bool FTaking = false;
  bool FSorted = false;
  void Sort();
};

enum class EScrollStyle : int32_t { None, Horizontal, Vertical, Both, AutoHorizontal, AutoVertical, AutoBoth };

class TControlScrollBar;

class TMemo : public TCustomEdit {
  GUI_CLASS(TMemo, TCustomEdit)
public:
  explicit TMemo(TComponent* owner);
  ~TMemo() override;
  TStrings& Lines() { return *FLines; }
  void SetLines(const TStrings& lines);
  void Append(const std::string& line) { FLines->Add(line); }
  EScrollStyle ScrollBars() const { return FScrollBars; }
  void SetScrollBars(EScrollStyle style);
  bool WantReturns = true, WantTabs = false;
  bool WordWrap() const;
  void SetWordWrap(bool value);
  // The memo's scroll bar objects: stored as given, nothing is copied.
  TControlScrollBar* HorzScrollBar = nullptr;
  TControlScrollBar* VertScrollBar = nullptr;
  bool HandleEvent(QEvent* event) override;

private:
  TControlStrings* FLines;
  EScrollStyle FScrollBars = EScrollStyle::None;
  QPlainTextEdit* Memo() const { return static_cast<QPlainTextEdit*>(FWidget); }
};

class TGroupBox : public TWinControl {
  GUI_CLASS(TGroupBox, TWinControl)
public:
  explicit TGroupBox(TComponent* owner);
  void SetCaption(const std::string& caption) override;
};

enum class EListBoxStyle : int32_t { Standard, OwnerDrawFixed, OwnerDrawVariable, Virtual };
// The owner-draw state of an item: selected is bit 0, background painted
// bit 13.
using TOwnerDrawState = uint32_t;
using TDrawItemEvent = TEvent<TWinControl*, int32_t, TRect, TOwnerDrawState>;
using TMeasureItemEvent = TEvent<TWinControl*, int32_t, int32_t*>;
using TSelectionChangeEvent = TEvent<TObject*, bool>;

class TCustomListBox : public TWinControl {
  GUI_CLASS(TCustomListBox, TWinControl)
public:
  explicit TCustomListBox(TComponent* owner);
  ~TCustomListBox() override;
  TStrings& Items() { return *FItems; }
  void SetItems(const TStrings& items);
  int32_t Count() const { return FItems->Count(); }
  int32_t ItemIndex() const;
  void SetItemIndex(int32_t index);
  bool MultiSelect() const;
  void SetMultiSelect(bool value);
  bool ExtendedSelect = true;
  bool Selected(int32_t index) const;
  void SetSelected(int32_t index, bool value);
  int32_t SelCount() const;
  bool Sorted() const { return FItems->Sorted(); }
  void SetSorted(bool value) { FItems->SetSorted(value); }
  // The list box's option set; draw-focus-rectangle is its only member.
  static constexpr uint32_t loDrawFocusRect = 1;
  uint32_t Options = loDrawFocusRect;
  bool ClickOnSelChange = true;
  int32_t Columns = 0, ScrollWidth = 0;
  int32_t ItemHeight() const;
  void SetItemHeight(int32_t height);
  int32_t TopIndex() const;
  void SetTopIndex(int32_t index);
  // Owner-draw styles hand each item to OnDrawItem (and, variable, ask
  // OnMeasureItem for its height).
  EListBoxStyle Style() const { return FStyle; }
  void SetStyle(EListBoxStyle style);
  TCanvas& Canvas() { return *FCanvas; }
  // Paints item index over r through OnDrawItem; false when the list box
  // draws it itself.
  bool DrawItem(QPainter& painter, const QRect& r, int32_t index, TOwnerDrawState state);

  void AddItem(const std::string& item, TObject* object) { FItems->AddObject(item, object); }
  void Clear() { FItems->Clear(); }
  void ClearSelection();
  void SelectAll();
  int32_t GetIndexAtXY(int32_t x, int32_t y) const;
  int32_t GetIndexAtY(int32_t y) const { return GetIndexAtXY(0, y); }
  std::string GetSelectedText() const;
  // The item at p; with existing false, the count when p is past the last.
  int32_t ItemAtPos(TPoint p, bool existing) const;
  TRect ItemRect(int32_t index) const;
  bool ItemVisible(int32_t index) const;
  bool ItemFullyVisible(int32_t index) const;
  void LockSelectionChange() { ++FSelectionLock; }
  void UnlockSelectionChange() { FSelectionLock = std::max(0, FSelectionLock - 1); }
  void MakeCurrentVisible();
  void MeasureItem(int32_t index, int32_t& height);

  TSelectionChangeEvent OnSelectionChange;
  TDrawItemEvent OnDrawItem;
  TMeasureItemEvent OnMeasureItem;

protected:
  // Over a borrowed list (see TControl): the items follow the list's rows,
  // whoever changes them.
  TCustomListBox(TComponent* owner, QListWidget* borrowed);
  // After the widget's rows were made again from the items.
  virtual void Decorate() {}
  QListWidget* List() const { return static_cast<QListWidget*>(FWidget); }

private:
  TControlStrings* FItems;
  TCanvas* FCanvas;
  QImage FItemImage;  // what the canvas draws an item on
  EListBoxStyle FStyle = EListBoxStyle::Standard;
  int32_t FSelectionLock = 0;
  bool FRefilling = false;
  // Made to a widget that may outlive this control.
  std::vector<QMetaObject::Connection> FConnections;
  void Refill();
  void Connect();
  // Takes the rows as they are into the items.
  void FollowRows();
};

class TListBox : public TCustomListBox {
  GUI_CLASS(TListBox, TCustomListBox)
public:
  using TCustomListBox::TCustomListBox;
};

enum class EComboBoxStyle : int32_t {
  DropDown, Simple, DropDownList, OwnerDrawFixed, OwnerDrawVariable, OwnerDrawEditableFixed, OwnerDrawEditableVariable
};

class TCustomComboBox : public TWinControl {
  GUI_CLASS(TCustomComboBox, TWinControl)
public:
  explicit TCustomComboBox(TComponent* owner);
  ~TCustomComboBox() override;
  TStrings& Items() { return *FItems; }
  void SetItems(const TStrings& items);
  int32_t ItemIndex() const;
  void SetItemIndex(int32_t index);
  std::string Text() const;
  void SetText(const std::string& text);
  EComboBoxStyle Style() const { return FStyle; }
  void SetStyle(EComboBoxStyle style);
  bool DroppedDown() const { return FDroppedDown; }
  void SetDroppedDown(bool value);
  int32_t DropDownCount() const;
  void SetDropDownCount(int32_t count);
  bool ReadOnly = false;
  bool AutoComplete = true, AutoDropDown = false, AutoSelect = true, AutoSelected = false, ArrowKeysTraverseList = true;
  int32_t SelStart() const;
  void SetSelStart(int32_t start);
  int32_t SelLength() const;
  void SetSelLength(int32_t length);
  std::string SelText() const;
  void SetSelText(const std::string& text);
  TCanvas& Canvas() { return *FCanvas; }

  void AddItem(const std::string& item, TObject* object) { FItems->AddObject(item, object); }
  // Puts item first (moving it there when present), keeps at most
  // maxCount items, and optionally shows it as the text.
  void AddHistoryItem(const std::string& item, TObject* object, int32_t maxCount, bool setAsText, bool caseSensitive);
  void Clear();
  void ClearSelection();
  void SelectAll();
  TNotifyEvent OnChange;

private:
  TControlStrings* FItems;
  TCanvas* FCanvas;
  EComboBoxStyle FStyle = EComboBoxStyle::DropDown;
  bool FDroppedDown = false;
  QComboBox* Combo() const { return static_cast<QComboBox*>(FWidget); }
  void Refill();
};

class TComboBox : public TCustomComboBox {
  GUI_CLASS(TComboBox, TCustomComboBox)
public:
  using TCustomComboBox::TCustomComboBox;
};

enum class EBevelCut : int32_t { None, Lowered, Raised, Space };

class TCustomPanel : public TCustomControl {
  GUI_CLASS(TCustomPanel, TCustomControl)
public:
  explicit TCustomPanel(TComponent* owner);
  EBevelCut BevelOuter = EBevelCut::Raised;
  EBevelCut BevelInner = EBevelCut::None;
  int32_t BevelWidth = 1;
  int32_t Alignment = 2;  // centre

protected:
  // Over a borrowed widget (see TControl), which keeps its own look.
  TCustomPanel(TComponent* owner, QWidget* borrowed);
  void Paint() override;
};

class TPanel : public TCustomPanel {
  GUI_CLASS(TPanel, TCustomPanel)
public:
  using TCustomPanel::TCustomPanel;
  bool WordWrap = false;
};

}  // namespace gui
