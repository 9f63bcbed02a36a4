// Controls over widgets that something else made and owns, so that a script
// reaches a viewer's own buttons, list and panels through the ordinary
// button, list box and panel classes. Each never frees its widget, follows
// its state, and forgets it once it is destroyed (see TControl's borrowing
// constructor). The owner of the widget frees these controls first.
#pragma once

#include <functional>
#include <string>

#include "ide/widgets/gui_stdctrls.h"

namespace gui {

// A button of any widget kind: the caption and the click go through the
// hooks, which know the widget's own class.
class TBorrowedButton : public TButton {
  GUI_CLASS(TBorrowedButton, TButton)
public:
  struct THooks {
    std::function<std::string()> Caption;
    std::function<void(const std::string&)> SetCaption;
    std::function<void()> Click;  // what pressing the widget does
  };
  TBorrowedButton(TComponent* owner, QWidget* widget, THooks hooks);
  std::string Caption() const override;
  void SetCaption(const std::string& caption) override;
  // The widget's own action, then the control's OnClick.
  void Click() override;

private:
  THooks FHooks;
};

class TBorrowedListBox : public TListBox {
  GUI_CLASS(TBorrowedListBox, TListBox)
public:
  TBorrowedListBox(TComponent* owner, QListWidget* widget) : TListBox(owner, widget) {}
};

class TBorrowedPanel : public TPanel {
  GUI_CLASS(TBorrowedPanel, TPanel)
public:
  TBorrowedPanel(TComponent* owner, QWidget* widget) : TPanel(owner, widget) {}
};

}  // namespace gui
