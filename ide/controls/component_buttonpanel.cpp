#include "ide/controls/component_buttonpanel.h"

#include <QBoxLayout>
#include <QDialog>

#include "ide/controls/component_theme.h"
#include "ide/controls/stockglyphs.h"
#include "ide/widgets/gui_application.h"

namespace {
constexpr int ButtonSpacing = 5;
}  // namespace

TButtonPanelButton::TButtonPanelButton(TTavikButtonPanel* Panel) : TTavikButton(Panel->FlowPanel), FPanel(Panel) {}

void TButtonPanelButton::Click() {
  QWidget* window = this->window();
  if (window != nullptr && window != this) {
    int result = 0;
    bool close = false;
    if (this == FPanel->ButtonOk) {
      result = ModalResultOk;
      close = FPanel->CloseOnOk;
    } else if (this == FPanel->ButtonCancel) {
      result = ModalResultCancel;
      close = FPanel->CloseOnCancel;
    } else if (this == FPanel->ButtonClose) {
      result = ModalResultClose;
      close = true;
    }
    if (result != 0) {
      auto* dialog = qobject_cast<QDialog*>(window);
      if (dialog != nullptr && close)
        dialog->done(result);
      else if (dialog != nullptr)
        dialog->setResult(result);
      // The panel's own form, not its top-level window: a form docked into
      // the main window has the main window as its top level, and closing
      // that would end the IDE. A docked form's site closes with its form.
      else if (close)
        (FPanel->parentWidget() != nullptr ? FPanel->parentWidget() : window)->close();
    }
  }
  TTavikButton::Click();
}

int TButtonPanelButton::GetControlIndex() const {
  if (parentWidget() != FPanel->FlowPanel) return -1;
  return FPanel->FFlow->indexOf(this);
}

bool TButtonPanelButton::SetControlIndex(int Index) {
  if (parentWidget() != FPanel->FlowPanel || Index < 0 || Index >= FPanel->FFlow->count() - 1) return false;
  FPanel->FFlow->removeWidget(this);
  FPanel->FFlow->insertWidget(Index, this);
  return true;
}

TTavikButtonPanel::TTavikButtonPanel(QWidget* Parent) : QWidget(Parent) {
  SetThemeColors(this, TavikComponentTheme->ColorFrame);
  FFlow = AddFlowPanel(this, QBoxLayout::RightToLeft, FlowPanel);
  // Every button has the spacing on all its sides.
  const int spacing = gui::Scale96ToScreen(ButtonSpacing);
  FFlow->setContentsMargins(spacing, spacing, spacing, spacing);
  FFlow->setSpacing(2 * spacing);
  FFlow->addStretch(1);  // the buttons gather at the right edge

  ButtonCancel = AddButton();
  ButtonCancel->SetCaption("Cancel");
  ButtonCancel->SetButtonGlyph(int(ETavikStockGlyph::CANCEL));
  ButtonOk = AddButton();
  ButtonOk->SetCaption("Ok");
  ButtonOk->SetButtonGlyph(int(ETavikStockGlyph::OK));
  ButtonClose = AddButton();
  ButtonClose->SetCaption("Close");
  ButtonClose->hide();
  setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

TButtonPanelButton* TTavikButtonPanel::AddButton() {
  auto* button = new TButtonPanelButton(this);
  // Ahead of the stretch, which stays last (the far left).
  FFlow->insertWidget(FFlow->count() - 1, button);
  return button;
}

void LayOutOverButtonPanel(QWidget* Window, QWidget* Content, TTavikButtonPanel* Panel) {
  auto* layout = new QVBoxLayout(Window);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  layout->addWidget(Content, 1);
  layout->addWidget(Panel);
}
