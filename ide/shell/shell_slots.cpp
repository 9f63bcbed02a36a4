#include "ide/shell/shell_slots.h"

#include <QWidget>

TTavikShellSlots& ShellSlots() {
  static TTavikShellSlots table;
  return table;
}

void RunShellAction(EShellAction Action) {
  const auto& action = ShellSlots().Actions[int(Action)];
  if (action) action();
}

void ShowShellForm(EShellForm Form) {
  if (QWidget* made = ShellSlots().Made[int(Form)]) {
    made->show();
    made->raise();
    made->activateWindow();
  }
}
