// The bar of Ok / Cancel / Close buttons along the bottom of the IDE's
// dialog-like windows. Buttons flow from the right edge: Cancel sits at the
// right and Ok to its left; Close starts hidden.
#pragma once

#include "ide/controls/component_button.h"

class TTavikButtonPanel;

class TButtonPanelButton : public TTavikButton {
public:
  explicit TButtonPanelButton(TTavikButtonPanel* Panel);
  // Sets the window's result (Ok 1, Cancel 2, Close 11) and closes it as the
  // panel says, then fires the click event.
  void Click() override;
  // The position among the panel's buttons, counted from the right edge.
  int GetControlIndex() const;
  bool SetControlIndex(int Index);

private:
  TTavikButtonPanel* FPanel;
};

class TTavikButtonPanel : public QWidget {
public:
  explicit TTavikButtonPanel(QWidget* Parent = nullptr);
  TButtonPanelButton* AddButton();

  QWidget* FlowPanel;
  TButtonPanelButton* ButtonCancel;
  TButtonPanelButton* ButtonOk;
  TButtonPanelButton* ButtonClose;
  bool CloseOnCancel = true;
  bool CloseOnOk = true;

private:
  friend class TButtonPanelButton;
  class QBoxLayout* FFlow;
};

// Lays Window out as Content over Panel, edge to edge: a margin or a gap
// would show the platform's light window colour between the themed parts.
void LayOutOverButtonPanel(QWidget* Window, QWidget* Content, TTavikButtonPanel* Panel);

// The modal results the panel's buttons give their window.
constexpr int ModalResultOk = 1, ModalResultCancel = 2, ModalResultClose = 11;
