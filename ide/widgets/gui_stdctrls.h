// Standard controls: button, label, edit, check box, list box and panel.
#pragma once

#include <QCheckBox>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>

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

private:
  QPushButton* Button() const { return static_cast<QPushButton*>(FWidget); }
};

class TCustomCheckBox : public TButtonControl {
  GUI_CLASS(TCustomCheckBox, TButtonControl)
public:
  explicit TCustomCheckBox(TComponent* owner);
  void SetCaption(const std::string& caption) override;
  bool Checked() const;
  void SetChecked(bool value);
  TNotifyEvent OnChange;
};

class TCheckBox : public TCustomCheckBox {
  GUI_CLASS(TCheckBox, TCustomCheckBox)
public:
  using TCustomCheckBox::TCustomCheckBox;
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
};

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
  int32_t MaxLength() const;
  void SetMaxLength(int32_t value);
  char PasswordChar() const { return FPasswordChar; }
  void SetPasswordChar(char c);
  void Clear() { SetText(""); }
  void SelectAll();
  TNotifyEvent OnChange;

private:
  char FPasswordChar = 0;
  QLineEdit* Edit() const { return static_cast<QLineEdit*>(FWidget); }
};

class TEdit : public TCustomEdit {
  GUI_CLASS(TEdit, TCustomEdit)
public:
  using TCustomEdit::TCustomEdit;
};

class TCustomListBox;

// A list box's items: every change reaches the widget.
class TListBoxStrings : public TStrings {
  GUI_CLASS(TListBoxStrings, TStrings)
public:
  explicit TListBoxStrings(TCustomListBox* box) : FBox(box) {}

protected:
  void Changed() override;

private:
  TCustomListBox* FBox;
};

class TCustomListBox : public TWinControl {
  GUI_CLASS(TCustomListBox, TWinControl)
public:
  explicit TCustomListBox(TComponent* owner);
  ~TCustomListBox() override;
  TStrings& Items() { return *FItems; }
  void SetItems(const TStrings& items);
  int32_t ItemIndex() const;
  void SetItemIndex(int32_t index);
  bool MultiSelect() const;
  void SetMultiSelect(bool value);
  bool Selected(int32_t index) const;
  void SetSelected(int32_t index, bool value);
  int32_t SelCount() const;
  bool Sorted = false;
  void Clear() { FItems->Clear(); }
  TNotifyEvent OnSelectionChange;

private:
  friend class TListBoxStrings;
  TListBoxStrings* FItems;
  QListWidget* List() const { return static_cast<QListWidget*>(FWidget); }
  void Refill();
};

class TListBox : public TCustomListBox {
  GUI_CLASS(TListBox, TCustomListBox)
public:
  using TCustomListBox::TCustomListBox;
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
  void Paint() override;
};

class TPanel : public TCustomPanel {
  GUI_CLASS(TPanel, TCustomPanel)
public:
  using TCustomPanel::TCustomPanel;
};

}  // namespace gui
