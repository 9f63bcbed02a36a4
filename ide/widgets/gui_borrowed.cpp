#include "ide/widgets/gui_borrowed.h"

namespace gui {

TBorrowedButton::TBorrowedButton(TComponent* owner, QWidget* widget, THooks hooks)
    : TButton(owner, widget), FHooks(std::move(hooks)) {}

std::string TBorrowedButton::Caption() const { return Borrowing() ? FHooks.Caption() : TButton::Caption(); }

void TBorrowedButton::SetCaption(const std::string& caption) {
  if (Borrowing())
    FHooks.SetCaption(caption);
  else
    TButton::SetCaption(caption);
}

void TBorrowedButton::Click() {
  if (Borrowing()) FHooks.Click();
  TButton::Click();
}

}  // namespace gui
